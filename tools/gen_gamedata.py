#!/usr/bin/env python3
"""Writes game/common/gamedata.h (the names of the shared game data) and
game/common/gamedata_map.h (the same cells as a table, for the map's checks)
from the source tables in tools/gamedata/*.tsv.

Run:  python3 tools/gen_gamedata.py              (rewrites both headers)
      python3 tools/gen_gamedata.py --out DIR    (writes them into DIR instead)
      python3 tools/gen_gamedata.py --tables DIR (reads the tables from DIR)

One row per cell, tab-separated, columns in the order of the header line:
  base     gd (module data, offset = guest address), me (Form1, offset from
           Me), st (Form1's Static block, offset from gk_form1_statics(Me)),
           slotalloc (the module Static block at [gd::SlotAllocStatics]),
           lit (a literal or descriptor of the image, offset = guest
           address), rec (a record: the row defines it, size = its size),
           rec.NAME (a field of record NAME, offset within the record), or
           the namespace of another object's fields (setupform, drawn,
           classa, classb; a new one needs its title in BASE_TITLES).
  offset   hex (0x...); empty for a rec row.
  name     the canonical name (an identifier).
  type     Byte Integer Boolean Long Single Double Currency Date String
           Variant Object, String * N (a fixed-length String of N UTF-16
           units, inline), a record name, Untyped (size required), or an
           array: T(0 To 1), T(0 To 1, 0 To 1000) (at most two
           dimensions), T() (dynamic: the cell holds the descriptor's
           address).
           A fixed array of gd/me/st/object bases is named by its
           data-pointer word; the 16 bytes below it are the array variable
           (the descriptor's address) and the descriptor's first 12 bytes,
           its bounds follow the data pointer. Inside a record the elements
           lie inline. T[N]: N elements inline, in any base (no
           descriptor). lit types: String, Single, Double, Long, Integer,
           Untyped, Class, ImportSlot, JumpTable,
           PrintDescriptor, RecordDescriptor(NAME) (the descriptor Erase and
           record copies walk), FileDescriptor(NAME) or FileDescriptor (the
           typed-record file I/O descriptor of a record or of an array),
           ArrayTemplate(T(0 To 7)) (the descriptor template of a local
           fixed array: element type and bounds).
  size     bytes; empty when the type gives it (must agree when given).
  aliases  names other code gives the same cell, comma-separated. An alias
           OUTER.FIELD says the cell is field FIELD of the record-typed cell
           OUTER of the same base (the only way two cells may overlap
           besides one naming the other as an alias).
  by       the subsystem(s) that fill the cell (numbers, comma-separated).
  chosen   "chosen" when the game's description gives the cell no offset
           and one was picked here, in space nothing else uses; else empty.
  note     free text for the comment.
  uses     arrays only, table data the headers never show: every place of the
           game's description that gives the array's bounds or indexes it,
           "; "-separated, each "WHERE: (BOUNDS) how it indexes" or
           "WHERE: how it indexes", BOUNDS written as in the type
           ("0 To 2, 0 To 7"). WHERE names the place: a section number
           such as 7.203, N.M@F for section N.M of the description's file F
           (a number several files use), ov@F for that file's overview.
  settled  when the places' bounds differ from one another or from the
           type's: "(BOUNDS) why", BOUNDS those of the type, the choice
           that settles them. A difference without it fails the table.
Lines starting with "#" and empty lines are ignored. A row goes in the
table of a subsystem that fills the cell (s00 for subsystems 1 to 4).
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(ROOT, 'tools', 'gamedata')
COLUMNS = ['base', 'offset', 'name', 'type', 'size', 'aliases', 'by', 'chosen', 'note', 'uses', 'settled']

SCALARS = {'Byte': 1, 'Integer': 2, 'Boolean': 2, 'Long': 4, 'Single': 4, 'Double': 8,
           'Currency': 8, 'Date': 8, 'String': 4, 'Variant': 16, 'Object': 4}
# Record-descriptor kinds of the cells (what Erase, record copies and file
# I/O must know of a field): 0 plain data, 1 String, 2 Variant, 3 object,
# 5 dynamic array, 6 inline array, 9 nested record.
KIND = {'String': 1, 'Variant': 2, 'Object': 3}
LIT_TYPES = {'String', 'Single', 'Double', 'Long', 'Integer', 'Untyped', 'Class', 'ImportSlot',
             'JumpTable', 'PrintDescriptor', 'FileDescriptor'}
IDENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
ARRAY = re.compile(r'^([A-Za-z_][A-Za-z0-9_]*)\((.*)\)$')


class Fail(Exception):
    pass


def read_tables(tables=TABLES, columns=COLUMNS):
    """The rows of every *.tsv table in `tables`, whose header line must be `columns`."""
    rows = []
    files = sorted(f for f in os.listdir(tables) if f.endswith('.tsv'))
    for fn in files:
        path = os.path.join(tables, fn)
        cols = None
        with open(path, encoding='utf-8') as fh:
            for ln, line in enumerate(fh, 1):
                line = line.rstrip('\r\n')
                if not line.strip() or line.startswith('#'):
                    continue
                cells = line.split('\t')
                if cols is None:
                    cols = cells
                    if cols != columns:
                        raise Fail('%s:%d: header must be: %s' % (fn, ln, '\t'.join(columns)))
                    continue
                if len(cells) > len(cols):
                    raise Fail('%s:%d: %d columns, at most %d' % (fn, ln, len(cells), len(cols)))
                cells += [''] * (len(cols) - len(cells))
                r = {k: v.strip() for k, v in zip(cols, cells)}
                r['file'], r['line'] = fn, ln
                rows.append(r)
    return rows


def where(r):
    return '%s:%d' % (r['file'], r['line'])


def parse_dims(text, r):
    """Bounds of an array type: a list of (count, lower), first dimension first."""
    dims = []
    for d in text.split(','):
        d = d.strip()
        m = re.match(r'^(-?\d+)\s+To\s+(-?\d+)$', d)
        if m:
            lo, hi = int(m.group(1)), int(m.group(2))
        elif re.match(r'^\d+$', d):
            lo, hi = 0, int(d)
        else:
            raise Fail('%s: bad array bounds "%s"' % (where(r), d))
        if hi < lo:
            raise Fail('%s: upper bound below lower bound in "%s"' % (where(r), d))
        dims.append((hi - lo + 1, lo))
    return dims


PLACE = re.compile(r'^((?:\d+\.\d+|ov)(?:@\d+)?):\s*(.*)$')
BOUNDS = re.compile(r'^\((\s*-?\d+\s+To\s+-?\d+\s*(?:,\s*-?\d+\s+To\s+-?\d+\s*)*)\)\s*(.*)$')


def bounds_text(dims):
    return ', '.join('%d To %d' % (lo, lo + c - 1) for c, lo in dims)


def check_uses(r, dims, is_array):
    """The uses and settled columns of an array row: every place's bounds are
    the type's, or a settled choice names the type's bounds and says why."""
    uses = [u.strip() for u in r['uses'].split(';') if u.strip()]
    if not is_array:
        if uses or r['settled']:
            raise Fail('%s: uses and settled belong to array rows' % where(r))
        return
    given = []
    for u in uses:
        m = PLACE.match(u)
        if not m:
            raise Fail('%s: a use is "PLACE: (BOUNDS) how" or "PLACE: how", not "%s"' % (where(r), u))
        if not m.group(2):
            raise Fail('%s: the use of %s says nothing' % (where(r), m.group(1)))
        b = BOUNDS.match(m.group(2))
        if b:
            given.append((m.group(1), parse_dims(b.group(1), r)))
    fixed = bool(dims)
    if fixed:
        differ = [(p, d) for p, d in given if d != dims]
    else:
        differ = given if len({tuple(d) for _, d in given}) > 1 else []
    if r['settled']:
        s = BOUNDS.match(r['settled'])
        if not s or not s.group(2):
            raise Fail('%s: settled is "(BOUNDS) why"' % where(r))
        if fixed and parse_dims(s.group(1), r) != dims:
            raise Fail('%s: settled on (%s), the type has (%s)' % (where(r), s.group(1).strip(), bounds_text(dims)))
    elif differ:
        raise Fail('%s: %s: %s, the type (%s); settle the bounds in the settled column' % (
            where(r), r['name'], ', '.join('%s gives (%s)' % (p, bounds_text(d)) for p, d in differ),
            bounds_text(dims) if fixed else 'dynamic'))


def build(rows):
    recs = {}
    for r in rows:
        if r['base'] == 'rec':
            if not IDENT.match(r['name']):
                raise Fail('%s: bad record name' % where(r))
            if r['name'] in recs:
                raise Fail('%s: record %s defined twice (%s)' % (where(r), r['name'], where(recs[r['name']])))
            if r['type'] != 'Record':
                raise Fail('%s: a rec row has type Record' % where(r))
            if not re.match(r'^\d+$', r['size']):
                raise Fail('%s: record %s needs its size in bytes' % (where(r), r['name']))
            r['nsize'] = int(r['size'])
            recs[r['name']] = r
    cells = []
    seen = {}
    for r in rows:
        if r['base'] == 'rec':
            continue
        base, name, t = r['base'], r['name'], r['type']
        if not re.match(r'^(gd|me|st|lit|rec\.[A-Za-z_][A-Za-z0-9_]*|[a-z][a-z0-9]*)$', base):
            raise Fail('%s: bad base "%s"' % (where(r), base))
        if base.startswith('rec.') and base[4:] not in recs:
            raise Fail('%s: record %s has no rec row' % (where(r), base[4:]))
        if not IDENT.match(name) or name == 'SIZE':
            raise Fail('%s: bad name "%s"' % (where(r), name))
        if (base, name) in seen:
            raise Fail('%s: %s::%s defined twice (%s)' % (where(r), base, name, where(seen[(base, name)])))
        seen[(base, name)] = r
        if not re.match(r'^0x[0-9A-Fa-f]+$', r['offset']):
            raise Fail('%s: offset must be hex (0x...)' % where(r))
        r['noff'] = int(r['offset'], 16)
        if r['chosen'] not in ('', 'chosen'):
            raise Fail('%s: chosen is "chosen" or empty' % where(r))
        if not re.match(r'^(\d+(,\d+)*)$', r['by']):
            raise Fail('%s: by lists the filling subsystems (numbers)' % where(r))
        for a in filter(None, (x.strip() for x in r['aliases'].split(','))):
            if not IDENT.match(a) and not re.match(r'^[A-Za-z_][A-Za-z0-9_]*\.[A-Za-z_][A-Za-z0-9_]*$', a):
                raise Fail('%s: bad alias "%s"' % (where(r), a))
        given = int(r['size']) if re.match(r'^\d+$', r['size']) else None
        if r['size'] and given is None:
            raise Fail('%s: size must be a number of bytes' % where(r))
        below, size, kind, esize, ekind, erec, ndims = 0, None, 0, 0, 0, '', 0
        tdims = []
        if base == 'lit':
            m = re.match(r'^(?:RecordDescriptor|FileDescriptor)\(([A-Za-z_][A-Za-z0-9_]*)\)$', t)
            tm = re.match(r'^ArrayTemplate\(([A-Za-z_][A-Za-z0-9_]*)\((.+)\)\)$', t)
            if m:
                if m.group(1) not in recs:
                    raise Fail('%s: no record %s' % (where(r), m.group(1)))
                erec = m.group(1)
            elif tm:
                if tm.group(1) not in SCALARS:
                    raise Fail('%s: an array template of "%s"' % (where(r), tm.group(1)))
                esize, ekind = SCALARS[tm.group(1)], KIND.get(tm.group(1), 0)
                tdims = parse_dims(tm.group(2), r)
                ndims = len(tdims)
                if ndims > 2:
                    raise Fail('%s: at most two dimensions' % where(r))
            elif t not in LIT_TYPES:
                raise Fail('%s: bad literal type "%s"' % (where(r), t))
            size = given or 0
        else:
            inl = re.match(r'^([A-Za-z_][A-Za-z0-9_]*)\[(\d+)\]$', t)
            m = ARRAY.match(t)
            elem = inl.group(1) if inl else (m.group(1) if m else t)
            if elem in SCALARS:
                esize, ekind = SCALARS[elem], KIND.get(elem, 0)
            elif elem in recs:
                esize, ekind, erec = recs[elem]['nsize'], 9, elem
            elif elem == 'Untyped' and not m:
                if given is None:
                    raise Fail('%s: Untyped needs a size' % where(r))
                esize = given
            elif re.match(r'^String \* \d+$', t):
                esize = 2 * int(t.split('*')[1])      # a fixed-length String: UTF-16 units inline
            else:
                raise Fail('%s: bad type "%s"' % (where(r), t))
            dims = []
            if inl:
                ndims = 1
                dims = [(int(inl.group(2)), 0)]
                size, kind = int(inl.group(2)) * esize, 6     # N elements inline, no descriptor
            elif not m:
                size, kind = esize, ekind
            elif m.group(2).strip() == '':
                size, kind = 4, 5                      # dynamic array variable
            else:
                dims = parse_dims(m.group(2), r)
                ndims = len(dims)
                if ndims > 2:
                    raise Fail('%s: at most two dimensions' % where(r))
                if base.startswith('rec.'):
                    n = 1
                    for c, _ in dims:
                        n *= c
                    size, kind = n * esize, 6
                else:
                    below, size, kind = 16, 4 + 8 * ndims, 6   # variable and descriptor below, bounds above
            if given is not None and given != size:
                raise Fail('%s: size %d, the type gives %d' % (where(r), given, size))
            if given is not None:
                size = given
        if base == 'lit':
            dims = tdims
        check_uses(r, dims, bool(m or inl) if base != 'lit' else False)
        r.update(below=below, nsize=size, kind=kind, esize=esize, ekind=ekind, erec=erec, ndims=ndims, dims=dims)
        cells.append(r)
    return recs, cells


def hexv(v):
    return '0x%Xu' % v


def comment(r, with_type=True):
    parts = []
    if with_type and r['type']:
        parts.append(r['type'] + (' (%s bytes)' % r['size'] if r['type'] == 'Untyped' else ''))
    if r['note']:
        parts.append(r['note'])
    if r['aliases']:
        parts.append('also: ' + ', '.join(a.strip() for a in r['aliases'].split(',')))
    if r['chosen']:
        parts.append('offset chosen here')
    return '; '.join(parts)


BASE_TITLES = {
    'gd': 'Module globals (guest addresses).',
    'me': 'Form1 fields (byte offsets from Me).',
    'st': 'Form1\'s Static block (byte offsets from gk_form1_statics(Me), the block whose address is at Me+0x1288).',
    'lit': 'Literals, constants and descriptors of the game image (read or passed at run time).',
    'setupform': 'SetupForm (the options window) fields, offsets from its Me.',
    'drawn': 'DrawnControl (the window-effect user control) fields, offsets from its Me.',
    'drawnst': 'DrawnControl\'s Static cells, offsets from the block whose address is at drawn::ControlStatics.',
    'classa': 'ThunkClassA (window-class and window helper) fields, offsets from its Me.',
    'classb': 'ThunkClassB (window subclasser) fields, offsets from its Me.',
    'slotalloc': 'The object-slot allocator\'s Static cells, offsets from the module Static block whose address is at gd::SlotAllocStatics.',
}


def emit_header(recs, cells):
    out = ['// Generated by tools/gen_gamedata.py from tools/gamedata/*.tsv; do not edit.',
           '// The shared game data: module globals (gd), Form1 fields (me), the Static',
           '// block of Form1 (st), other objects\' fields, the record layouts (rec) and',
           '// the image\'s literals (lit). One canonical name per cell: the name given',
           '// by the code that fills it; the names other code uses follow "also:".',
           '//',
           '// Fixed arrays: the named cell is the array\'s data-pointer word; its inline',
           '// SAFEARRAY descriptor starts 12 bytes below (gk_fixed_sa). Dynamic arrays:',
           '// the named cell holds the descriptor\'s address (gk_dyn).',
           '#pragma once',
           '#include <cstdint>',
           '']
    bases = []
    for b in ['gd', 'me', 'st']:
        bases.append(b)
    others = sorted({c['base'] for c in cells} - {'gd', 'me', 'st', 'lit'} - {c['base'] for c in cells if c['base'].startswith('rec.')})
    bases += others
    for b in bases:
        rows = sorted((c for c in cells if c['base'] == b), key=lambda c: (c['noff'], c['name']))
        out.append('// ' + BASE_TITLES.get(b, 'Fields of the %s object (byte offsets from its Me).' % b))
        out.append('namespace %s {' % b)
        out.append('enum : uint32_t {')
        for c in rows:
            cm = comment(c)
            out.append('    %s = %s,%s' % (c['name'], hexv(c['noff']), ('  // ' + cm) if cm else ''))
        if not rows:
            out.append('    %s_none_ = 0u,' % b)
        out.append('};')
        out.append('}  // namespace %s' % b)
        out.append('')
    out.append('// Record layouts (byte offsets within one record, and the record\'s SIZE).')
    out.append('namespace rec {')
    for name in sorted(recs):
        r = recs[name]
        if r['note']:
            out.append('// ' + r['note'])
        out.append('struct %s {' % name)
        out.append('    enum : uint32_t {')
        out.append('        SIZE = %du,' % r['nsize'])
        fields = sorted((c for c in cells if c['base'] == 'rec.' + name), key=lambda c: (c['noff'], c['name']))
        for c in fields:
            cm = comment(c)
            out.append('        %s = %s,%s' % (c['name'], hexv(c['noff']), ('  // ' + cm) if cm else ''))
        out.append('    };')
        out.append('};')
    out.append('}  // namespace rec')
    out.append('')
    rows = sorted((c for c in cells if c['base'] == 'lit'), key=lambda c: (c['noff'], c['name']))
    out.append('// ' + BASE_TITLES['lit'])
    out.append('namespace lit {')
    out.append('enum : uint32_t {')
    for c in rows:
        cm = comment(c)
        out.append('    %s = %s,%s' % (c['name'], hexv(c['noff']), ('  // ' + cm) if cm else ''))
    out.append('};')
    out.append('}  // namespace lit')
    return '\n'.join(out) + '\n'


def cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def emit_map(recs, cells):
    out = ['// Generated by tools/gen_gamedata.py from tools/gamedata/*.tsv; do not edit.',
           '// Every cell of gamedata.h as a row, for the checks of the map.',
           '#pragma once',
           '#include <cstdint>',
           '',
           'struct gdmap_dim {',
           '    uint32_t count;',
           '    int32_t lower;',
           '};',
           '',
           'struct gdmap_cell {',
           '    const char* base;     // gd, me, st, lit, rec.NAME or another object',
           '    const char* name;',
           '    uint32_t offset;      // guest address or offset from the base',
           '    uint32_t below;       // bytes below offset that belong to the cell (a fixed array\'s variable and descriptor)',
           '    uint32_t size;        // bytes from offset on (a fixed array: data pointer and bounds)',
           '    const char* type;',
           '    uint8_t kind;         // 0 plain, 1 String, 2 Variant, 3 object, 5 dynamic array, 6 fixed array, 9 record',
           '    uint8_t elem_kind;    // arrays: the kind of an element',
           '    uint32_t elem_size;   // arrays: bytes per element',
           '    uint32_t dims;        // arrays: dimension count (0 for dynamic ones)',
           '    const char* record;   // the record type of the cell or of its elements; a descriptor\'s record',
           '    const char* aliases;  // comma-separated',
           '    const char* by;       // filling subsystems',
           '    bool chosen;          // offset chosen by the table, not given by the game\'s description',
           '    const char* where;    // table file and line',
           '    gdmap_dim dim[2];     // fixed and inline arrays: (count, lower bound) per dimension, first dimension first',
           '};',
           '',
           'struct gdmap_record {',
           '    const char* name;',
           '    uint32_t size;',
           '    const char* by;',
           '    const char* where;',
           '};',
           '',
           'static const gdmap_record gdmap_records[] = {']
    for name in sorted(recs):
        r = recs[name]
        out.append('    {%s, %du, %s, %s},' % (cstr(name), r['nsize'], cstr(r['by']), cstr(where(r))))
    out.append('};')
    out.append('')
    out.append('static const gdmap_cell gdmap_cells[] = {')
    for c in sorted(cells, key=lambda c: (c['base'], c['noff'], c['name'])):
        dims = list(c['dims']) + [(0, 0)] * (2 - len(c['dims']))
        out.append('    {%s, %s, 0x%Xu, %du, %du, %s, %d, %d, %du, %du, %s, %s, %s, %s, %s, {%s}},' % (
            cstr(c['base']), cstr(c['name']), c['noff'], c['below'], c['nsize'], cstr(c['type']),
            c['kind'], c['ekind'], c['esize'], c['ndims'], cstr(c['erec']),
            cstr(','.join(a.strip() for a in c['aliases'].split(',') if a.strip())), cstr(c['by']),
            'true' if c['chosen'] else 'false', cstr(where(c)),
            ', '.join('{%du, %d}' % d for d in dims)))
    out.append('};')
    return '\n'.join(out) + '\n'


def main(argv):
    global TABLES
    out_dir = os.path.join(ROOT, 'game', 'common')
    args = argv[1:]
    while args:
        if len(args) >= 2 and args[0] == '--out':
            out_dir = args[1]
        elif len(args) >= 2 and args[0] == '--tables':
            TABLES = args[1]
        else:
            sys.stderr.write('usage: gen_gamedata.py [--out DIR] [--tables DIR]\n')
            return 2
        args = args[2:]
    try:
        recs, cells = build(read_tables(TABLES))
    except Fail as e:
        sys.stderr.write('gen_gamedata: %s\n' % e)
        return 1
    for fn, text in (('gamedata.h', emit_header(recs, cells)), ('gamedata_map.h', emit_map(recs, cells))):
        path = os.path.join(out_dir, fn)
        old = None
        if os.path.exists(path):
            with open(path, encoding='utf-8') as fh:
                old = fh.read()
        if old != text:
            with open(path, 'w', encoding='utf-8', newline='\n') as fh:
                fh.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
