#!/usr/bin/env python3
"""Writes game/common/signatures.h (the signature of every translated
procedure that game code calls, as a table for the test builds' call checks
and the tests' doubles) from the source tables in tools/signatures/*.tsv.

Run:    python3 tools/gen_signatures.py             (rewrites the header)
        python3 tools/gen_signatures.py --out DIR   (writes it into DIR instead)
Check:  python3 tools/gen_signatures.py --check     (exit 1 when the header differs
        from the tables or a procedure that game code calls has no row)

One row per procedure, tab-separated, columns in the order of the header line:
  proc     g_XXXXXXXX, the procedure's guest address.
  call     method   a method of one of the game's objects (Form1, SetupForm,
                    the helper classes): Me is the first argument word, the
                    status comes back in eax and a function's value through
                    the hidden result address after the last parameter;
           module   a standard-module procedure: the arguments only, the
                    value in eax (on the x87 stack for Single and Double);
           declare  a Declare stub: the declared function's arguments, its
                    value in eax.
  params   the parameters after Me in declaration order, comma-separated,
           each "ByVal name As Type" or "ByRef name As Type"; empty for none.
           Types: Long Integer Boolean Byte Single Double Currency Date String
           Variant Object, a record of the data map (tools/gamedata, "rec"
           rows), T() an array of such elements (always ByRef), Bytes(N) N
           bytes of memory the callee reads or writes (ByRef, Declare stubs).
           ByVal Double, Currency and Date take two argument words, a ByVal
           Variant four, everything else one.
  result   the function's value type, or "-" for a Sub.
  words    the words of the procedure's own description that the row is
           written from: a short quote of its parameter list (not read here).
  note     why a row reads its description as it does where another
           description of a caller disagrees (not read here).
Lines starting with "#" and empty lines are ignored. A row goes in the table
of the subsystem that owns the procedure.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(ROOT, 'tools', 'signatures')
COLUMNS = ['proc', 'call', 'params', 'result', 'words', 'note']
CALLS = ('method', 'module', 'declare')

sys.path.insert(0, os.path.join(ROOT, 'tools'))
import gen_gamedata  # noqa: E402  (its table reader and the record sizes of the data map)

# type: (code, bytes a ByRef argument points at, alignment, argument words ByVal)
TYPES = {
    'Long': (1, 4, 4, 1), 'Integer': (2, 2, 2, 1), 'Boolean': (3, 2, 2, 1), 'Byte': (4, 1, 1, 1),
    'Single': (5, 4, 4, 1), 'Double': (6, 8, 4, 2), 'Currency': (7, 8, 4, 2), 'Date': (8, 8, 4, 2),
    'String': (9, 4, 4, 1), 'Variant': (10, 16, 4, 4), 'Object': (11, 4, 4, 1),
}
T_ARRAY, T_RECORD, T_BYTES = 12, 13, 14
TYPE_ENUM = ['GSIG_LONG', 'GSIG_INTEGER', 'GSIG_BOOLEAN', 'GSIG_BYTE', 'GSIG_SINGLE', 'GSIG_DOUBLE', 'GSIG_CURRENCY',
             'GSIG_DATE', 'GSIG_STRING', 'GSIG_VARIANT', 'GSIG_OBJECT', 'GSIG_ARRAY', 'GSIG_RECORD', 'GSIG_BYTES']
PARAM = re.compile(r'^(ByVal|ByRef)\s+([A-Za-z_][A-Za-z0-9_]*)\s+As\s+(\S+)$')


Fail = gen_gamedata.Fail


def read_tables():
    rows = gen_gamedata.read_tables(TABLES, COLUMNS)
    for r in rows:
        r['where'] = '%s:%d' % (r['file'], r['line'])
    return rows


def record_sizes():
    recs, _ = gen_gamedata.build(gen_gamedata.read_tables())
    return {name: r['nsize'] for name, r in recs.items()}


def parse_type(t, where, recs):
    """(code, size, align, byval words, element size) of a type."""
    m = re.match(r'^Bytes\((\d+)\)$', t)
    if m:
        return T_BYTES, int(m.group(1)), 1, 0, 0
    m = re.match(r'^([A-Za-z_][A-Za-z0-9_]*)\(\)$', t)
    if m:
        e = m.group(1)
        if e in TYPES:
            esize = TYPES[e][1] if e != 'Variant' else 16
        elif e in recs:
            esize = recs[e]
        else:
            raise Fail('%s: no element type "%s"' % (where, e))
        return T_ARRAY, 4, 4, 0, esize
    if t in TYPES:
        c, size, align, words = TYPES[t]
        return c, size, align, words, 0
    if t in recs:
        return T_RECORD, recs[t], 4, 0, 0
    raise Fail('%s: unknown type "%s"' % (where, t))


def build(rows, recs):
    procs = []
    seen = {}
    for r in rows:
        w = r['where']
        m = re.match(r'^g_([0-9A-F]{8})$', r['proc'])
        if not m:
            raise Fail('%s: proc must be g_ and 8 upper-case hex digits' % w)
        addr = int(m.group(1), 16)
        if addr in seen:
            raise Fail('%s: %s has a row already (%s)' % (w, r['proc'], seen[addr]))
        seen[addr] = w
        if r['call'] not in CALLS:
            raise Fail('%s: call is one of %s' % (w, ', '.join(CALLS)))
        if not r['words']:
            raise Fail('%s: the words column quotes the description the row is written from' % w)
        params = []
        names = set()
        for p in filter(None, (x.strip() for x in r['params'].split(','))):
            pm = PARAM.match(p)
            if not pm:
                raise Fail('%s: bad parameter "%s" (ByVal|ByRef name As Type)' % (w, p))
            byref = pm.group(1) == 'ByRef'
            name, t = pm.group(2), pm.group(3)
            if name in names:
                raise Fail('%s: parameter %s named twice' % (w, name))
            names.add(name)
            code, size, align, words, esize = parse_type(t, w, recs)
            if not byref and code in (T_ARRAY, T_RECORD, T_BYTES):
                raise Fail('%s: %s is passed ByRef only' % (w, t))
            if byref and code == T_BYTES and r['call'] != 'declare':
                raise Fail('%s: Bytes(N) is for the arguments of declared functions' % w)
            params.append({'name': name, 'byref': byref, 'type': t, 'code': code, 'size': size, 'align': align,
                           'words': 1 if byref else words, 'esize': esize})
        res = r['result']
        if res == '-':
            rcode, rsize = 0, 0
        else:
            rcode, rsize, _, _, _ = parse_type(res, w, recs)
            if rcode in (T_ARRAY, T_BYTES):
                raise Fail('%s: result "%s" is not a value type' % (w, res))
            if r['call'] != 'method' and rcode in (T_RECORD, TYPES['Variant'][0]):
                raise Fail('%s: a %s result of a module procedure goes as its first parameter' % (w, res))
        words = sum(p['words'] for p in params)
        if r['call'] == 'method':
            words += 1 + (1 if rcode else 0)
        procs.append({'addr': addr, 'call': r['call'], 'params': params, 'result': res, 'rcode': rcode,
                      'rsize': rsize, 'words': words, 'where': w})
    procs.sort(key=lambda p: p['addr'])
    return procs


def cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def emit(procs):
    out = ['// Generated by tools/gen_signatures.py from tools/signatures/*.tsv; do not edit.',
           '// The signature of every translated procedure that game code calls: its',
           '// parameters in order (ByVal or ByRef, the type, what a ByRef argument',
           '// points at) and its value. The tests check every call against it and',
           '// build their doubles of these procedures from it; the program does not',
           '// include it.',
           '#pragma once',
           '#include <cstdint>',
           '',
           'enum gsig_call : uint8_t { GSIG_METHOD, GSIG_MODULE, GSIG_DECLARE };',
           'enum gsig_type : uint8_t {',
           '    GSIG_NONE,']
    out += ['    %s,' % t for t in TYPE_ENUM]
    out += ['};',
            '',
            'struct gsig_param {',
            '    const char* name;',
            '    const char* type;   // as written: Long, Integer(), PlayerRecord ...',
            '    uint8_t byref;',
            '    uint8_t kind;       // gsig_type',
            '    uint8_t words;      // argument words',
            '    uint8_t align;      // alignment a ByRef argument needs',
            '    uint32_t size;      // bytes a ByRef argument points at',
            '    uint32_t elem;      // arrays: bytes per element',
            '};',
            '',
            'struct gsig_proc {',
            '    uint32_t addr;',
            '    uint8_t call;       // gsig_call',
            '    uint8_t result;     // gsig_type of the value, GSIG_NONE for a Sub',
            '    uint8_t words;      // argument words in all (Me and a method\'s result address included)',
            '    uint8_t nparams;',
            '    uint16_t first;     // index of the first parameter in gsig_params',
            '    uint32_t rsize;     // bytes of the value',
            '    const char* where;  // table file and line',
            '};',
            '',
            'static const gsig_param gsig_params[] = {']
    first = []
    n = 0
    for p in procs:
        first.append(n)
        for q in p['params']:
            out.append('    {%s, %s, %d, %s, %d, %d, %du, %du},' % (
                cstr(q['name']), cstr(q['type']), 1 if q['byref'] else 0, TYPE_ENUM[q['code'] - 1], q['words'],
                q['align'], q['size'], q['esize']))
            n += 1
    if n == 0:
        out.append('    {"", "", 0, GSIG_NONE, 0, 0, 0u, 0u},')
    out.append('};')
    out.append('')
    out.append('// Ascending by address.')
    out.append('static const gsig_proc gsig_procs[] = {')
    for p, f in zip(procs, first):
        out.append('    {0x%08Xu, %s, %s, %d, %d, %d, %du, %s},' % (
            p['addr'], {'method': 'GSIG_METHOD', 'module': 'GSIG_MODULE', 'declare': 'GSIG_DECLARE'}[p['call']],
            TYPE_ENUM[p['rcode'] - 1] if p['rcode'] else 'GSIG_NONE', p['words'], len(p['params']), f, p['rsize'],
            cstr(p['where'])))
    out.append('};')
    return '\n'.join(out) + '\n'


# ---- the called procedures -------------------------------------------------------
SLOT_NS = r'\b(?:f1|setupf|keyrf|errf|clsa|clsb|drawnc)::g_([0-9A-F]{8})\b'
GENERATED = ('slots.h', 'thunks.cpp', 'thunks.h', 'signatures.h')


def called_procedures():
    """Every procedure game code names as a call target: by its slot name, by
    its address (a constant of its caller) or as a Declare stub."""
    defs, texts = set(), {}
    for d, _, files in os.walk(os.path.join(ROOT, 'game')):
        for fn in files:
            if not fn.endswith(('.cpp', '.h')) or fn.endswith('_test.cpp'):
                continue
            path = os.path.join(d, fn)
            with open(path, encoding='utf-8') as fh:
                t = fh.read()
            for m in re.finditer(r'^void g_([0-9A-F]{8})\(guest_cpu', t, re.M):
                defs.add(int(m.group(1), 16))
            if fn not in GENERATED:
                texts[os.path.relpath(path, ROOT)] = t
    called = {}
    for path, t in texts.items():
        for m in re.finditer(SLOT_NS, t):
            called.setdefault(int(m.group(1), 16), path)
        for m in re.finditer(r'\b0x([0-9A-Fa-f]{6,8})u?\b', t):
            a = int(m.group(1), 16)
            if a in defs:
                called.setdefault(a, path)
    return called


def main(argv):
    out_dir = os.path.join(ROOT, 'game', 'common')
    check = False
    if len(argv) == 3 and argv[1] == '--out':
        out_dir = argv[2]
    elif len(argv) == 2 and argv[1] == '--check':
        check = True
    elif len(argv) != 1:
        sys.stderr.write('usage: gen_signatures.py [--out DIR | --check]\n')
        return 2
    try:
        procs = build(read_tables(), record_sizes())
    except Fail as e:
        sys.stderr.write('gen_signatures: %s\n' % e)
        return 1
    path = os.path.join(out_dir, 'signatures.h')
    text = emit(procs)
    old = None
    if os.path.exists(path):
        with open(path, encoding='utf-8') as fh:
            old = fh.read()
    if check:
        faults = []
        if old != text:
            faults.append('game/common/signatures.h differs from the tables: run python3 tools/gen_signatures.py')
        have = {p['addr'] for p in procs}
        for a, where in sorted(called_procedures().items()):
            if a not in have:
                faults.append('g_%08X (named in %s) has no row' % (a, where))
        for f in faults:
            sys.stdout.write('gen_signatures: %s\n' % f)
        return 1 if faults else 0
    if old != text:
        with open(path, 'w', encoding='utf-8', newline='\n') as fh:
            fh.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
