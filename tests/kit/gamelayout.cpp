// The shared game data laid out as the data map declares it (see gamelayout.h).
#include "gamelayout.h"
#include <cstring>
#include <map>
#include <string>
#include "kit.h"
#include "game/common/gamedata.h"
#include "machine/gmem.h"
#include "vbrt/safearray.h"
#include "vbrt/typedio.h"

namespace {

// Kind 5 is a dynamic array, whose cell is a variable holding a descriptor address; kind 6 is a
// fixed or inline array. fixed_cell and dyn_cell rely on this split to turn away the wrong sort.
bool is_array(const gdmap_cell& c) { return c.kind == 5 || c.kind == 6; }

// Keeps the map's order, first dimension first, and takes at most two dimensions, which is also
// the most place_fixed can lay out.
std::vector<kit_dim> dims_of(const gdmap_cell& c) {
    std::vector<kit_dim> d;
    for (uint32_t i = 0; i < c.dims && i < 2; i++) d.push_back({c.dim[i].count, c.dim[i].lower});
    return d;
}

// Element features of an array of this element kind: what ReDim is given
// for Strings and interfaces; plain data otherwise.
uint16_t elem_features(const gdmap_cell& c) {
    if (c.elem_kind == 1) return FADF_BSTR | FADF_HAVEVARTYPE;
    if (c.elem_kind == 3) return FADF_UNKNOWN | FADF_HAVEIID;
    return FADF_HAVEVARTYPE;
}

// Needs one or two dimensions in d, since a size other than one makes it read d[1]. The descriptor
// is built elsewhere first and then moved, 24 bytes for one dimension or 32 for two, so that its
// word at +12 lands exactly on `at`.
uint32_t place_fixed(uint32_t at, uint32_t cb, const std::vector<kit_dim>& d, uint16_t features) {
    uint32_t sa = d.size() == 1 ? kit_sa_fixed(cb, {d[0]}, features) : kit_sa_fixed(cb, {d[0], d[1]}, features);
    gmem_move(at - 12, sa, 16 + 8 * (uint32_t)d.size(), "gi_declared_array");
    // The data-pointer word came along with the descriptor, so reading it back gives the address
    // of the elements.
    return gm_rd32(at);
}

// Strings and interfaces are stored as 4-byte pointers whatever size the map gives for the
// element. The new descriptor address overwrites what the variable held before.
uint32_t place_dyn(uint32_t var, const gdmap_cell& c, std::initializer_list<kit_dim> dims) {
    uint32_t sa = kit_sa_new(elem_features(c), c.elem_kind == 1 || c.elem_kind == 3 ? 4 : c.elem_size, dims);
    gm_wr32(var, sa);
    return sa;
}

// Accepts a kind 6 row only if it has a descriptor below it; an inline array has `below` at 0 and
// its elements lie in place, so writing a descriptor there would overwrite neighbouring fields.
// Null means the test failure has already been recorded, here or in gi_array_cell, so callers just
// return 0.
const gdmap_cell* fixed_cell(const char* base, uint32_t off) {
    const gdmap_cell* c = gi_array_cell(base, off);
    if (c && (c->kind != 6 || c->below == 0)) {
        ADD_FAILURE() << base << "." << c->name << " is not a fixed array with a descriptor (" << c->type << ")";
        return nullptr;
    }
    return c;
}

const gdmap_cell* dyn_cell(const char* base, uint32_t off) {
    const gdmap_cell* c = gi_array_cell(base, off);
    if (c && c->kind != 5) {
        ADD_FAILURE() << base << "." << c->name << " is not a dynamic array (" << c->type << ")";
        return nullptr;
    }
    return c;
}

}  // namespace

// A row at the same offset that is not an array is passed over, so the caller gets the array row
// or null.
const gdmap_cell* gi_array_cell(const char* base, uint32_t off) {
    for (const gdmap_cell& c : gdmap_cells)
        if (c.offset == off && is_array(c) && strcmp(c.base, base) == 0) return &c;
    ADD_FAILURE() << "the data map has no array at " << base << " + 0x" << std::hex << off;
    return nullptr;
}

gi_shape gi_declared_shape(const gdmap_cell& c) {
    gi_shape s;
    s.elem = c.kind == 5 && (c.elem_kind == 1 || c.elem_kind == 3) ? 4 : c.elem_size;
    s.features = c.kind == 6 ? (uint16_t)(FADF_STATIC | FADF_FIXEDSIZE) : elem_features(c);
    // A dynamic array leaves dims empty, because its bounds come from the caller's count and not
    // from the map.
    if (c.kind == 6) s.dims = dims_of(c);
    return s;
}

uint32_t gi_declared_array(const char* base, uint32_t origin, uint32_t off) {
    const gdmap_cell* c = fixed_cell(base, off);
    if (!c) return 0;
    gi_shape s = gi_declared_shape(*c);
    return place_fixed(origin + off, s.elem, s.dims, s.features);
}

void gi_declared_arrays(const char* base, uint32_t origin) {
    // Inline arrays are skipped quietly here, where fixed_cell would fail the test, since a sweep
    // over a whole base may well meet them.
    for (const gdmap_cell& c : gdmap_cells)
        if (c.kind == 6 && c.below != 0 && strcmp(c.base, base) == 0) {
            gi_shape s = gi_declared_shape(c);
            place_fixed(origin + c.offset, s.elem, s.dims, s.features);
        }
}

uint32_t gi_declared_dyn(const char* base, uint32_t origin, uint32_t off, uint32_t count) {
    const gdmap_cell* c = dyn_cell(base, off);
    return c ? place_dyn(origin + off, *c, {{count, 0}}) : 0;
}

uint32_t gi_misshapen_array(const char* base, uint32_t origin, uint32_t off, std::initializer_list<kit_dim> dims) {
    const gdmap_cell* c = fixed_cell(base, off);
    return c ? place_fixed(origin + off, c->elem_size, std::vector<kit_dim>(dims), FADF_STATIC | FADF_FIXEDSIZE) : 0;
}

uint32_t gi_misshapen_dyn(const char* base, uint32_t origin, uint32_t off, std::initializer_list<kit_dim> dims) {
    const gdmap_cell* c = dyn_cell(base, off);
    return c ? place_dyn(origin + off, *c, dims) : 0;
}

uint32_t gi_array_count(const char* base, uint32_t off, int dim) {
    const gdmap_cell* c = gi_array_cell(base, off);
    if (!c || c->kind != 6 || dim < 0 || (uint32_t)dim >= c->dims) {
        // The stream is switched back to decimal after the offset, or the dimension number would
        // print in hex too.
        ADD_FAILURE() << base << " + 0x" << std::hex << off << " has no fixed dimension " << std::dec << dim;
        return 0;
    }
    return c->dim[dim].count;
}

// The array must have been placed first, because its data address is read from the word at origin
// + off. The length comes from the map: 3 by 4 elements of 2 bytes end 24 bytes after that
// address, even if the array was laid out misshapen.
uint32_t gi_array_end(const char* base, uint32_t origin, uint32_t off) {
    const gdmap_cell* c = fixed_cell(base, off);
    if (!c) return 0;
    uint32_t n = 1;
    for (uint32_t i = 0; i < c->dims; i++) n *= c->dim[i].count;
    return gm_rd32(origin + off) + n * c->elem_size;
}

uint32_t gi_block_size(const char* base) {
    uint32_t end = 0;
    for (const gdmap_cell& c : gdmap_cells)
        if (strcmp(c.base, base) == 0 && c.offset + c.size > end) end = c.offset + c.size;
    // Rounds up to the next 0x100: 0x1234 becomes 0x1300, while 0x1200 stays as it is. A base
    // without cells gives 0.
    return (end + 0xFFu) & ~0xFFu;
}

void gi_joystick_codes() {
    // The second joystick's codes are the first's plus 35, so its directions are 247 to 250 and
    // its buttons start at 251.
    for (int32_t j = 0; j < 2; j++) {
        gm_wr16(gk_fixed_elem(gd::JoyLeftCode, j), (uint16_t)(212 + 35 * j));
        gm_wr16(gk_fixed_elem(gd::JoyUpCode, j), (uint16_t)(213 + 35 * j));
        gm_wr16(gk_fixed_elem(gd::JoyRightCode, j), (uint16_t)(214 + 35 * j));
        gm_wr16(gk_fixed_elem(gd::JoyDownCode, j), (uint16_t)(215 + 35 * j));
        for (int32_t b = 0; b < 32; b++)
            gm_wr16(gk_elem2(gk_fixed_sa(gd::JoyButtonCode), j, b), (uint16_t)(216 + 35 * j + b));
    }
}

// Call this before placing arrays in the Static block: each call allocates a new zeroed block and
// repoints the instance at it, so descriptors laid out in an earlier block are no longer reached
// through Me.
uint32_t gi_form1_statics(uint32_t me) {
    const uint32_t n = gi_block_size("st");
    const uint32_t st = kit_alloc(n);
    gmem_fill(st, 0, n, "gi_form1_statics");
    gm_wr32(me + me::StaticBlock, st);
    return st;
}

// ---- record descriptors ------------------------------------------------------

const gdmap_record* gi_record(const char* record) {
    for (const gdmap_record& r : gdmap_records)
        if (strcmp(record, r.name) == 0) return &r;
    return nullptr;
}

// The pointers refer to rows of the map's own table and follow its row order. An unknown record
// gives an empty list, not a failure.
std::vector<const gdmap_cell*> gi_record_fields(const char* record) {
    std::vector<const gdmap_cell*> v;
    const std::string base = std::string("rec.") + record;
    for (const gdmap_cell& c : gdmap_cells)
        if (base == c.base) v.push_back(&c);
    return v;
}

namespace {

// True when the record holds anything the run-time must release or copy.
bool managed(const char* record, int depth = 0) {
    // Bounds the recursion through nested records; anything deeper counts as plain data.
    if (depth > 8) return false;
    for (const gdmap_cell* f : gi_record_fields(record)) {
        // Strings, Variants, objects and dynamic arrays settle the answer at once, whereas nested
        // records and inline arrays depend on what they contain.
        if (f->kind == 1 || f->kind == 2 || f->kind == 3 || f->kind == 5) return true;
        if ((f->kind == 9 || (f->kind == 6 && f->elem_kind == 9)) && managed(f->record, depth + 1)) return true;
        if (f->kind == 6 && f->elem_kind >= 1 && f->elem_kind <= 3) return true;
    }
    return false;
}

// Declared ahead because rec_desc and rec_desc_of call each other for nested records, sharing
// `made` on the way down.
uint32_t rec_desc(const char* record, std::map<std::string, uint32_t>& made);

// The record descriptor of a record, its nested records' descriptors built in the heap.
kit_rec rec_desc_of(const char* record, std::map<std::string, uint32_t>& made) {
    // The record must be in the map, as its size is read straight from the row.
    const gdmap_record* r = gi_record(record);
    kit_rec d((uint16_t)r->size);
    for (const gdmap_cell* f : gi_record_fields(record)) {
        const uint16_t off = (uint16_t)f->offset;
        switch (f->kind) {
        case 1: d.str(off); break;
        case 2: d.variant(off); break;
        case 3: d.object(off); break;
        case 5: {
            // Elements that need releasing pass their own kind, and managed records their
            // descriptor as well; a dynamic array of plain elements is still described, with 6 and
            // no nested descriptor.
            const bool rec_elems = f->elem_kind == 9 && managed(f->record);
            d.dyn_array(off, rec_elems || (f->elem_kind >= 1 && f->elem_kind <= 3) ? f->elem_kind : 6,
                        rec_elems ? rec_desc(f->record, made) : 0);
            break;
        }
        case 9: {
            const uint32_t nd = rec_desc(f->record, made);
            // A nested record with nothing to release has descriptor 0 and gets no entry.
            if (nd) d.record(off, nd);
            break;
        }
        case 6:
            // Inline arrays of plain elements need no entry. For the others the count comes from
            // the sizes: 40 bytes of 4-byte Strings make 10 elements.
            if (f->elem_kind == 1 || f->elem_kind == 2 || f->elem_kind == 3 || (f->elem_kind == 9 && managed(f->record)))
                d.inline_array(off, f->elem_kind, f->elem_size, f->size / f->elem_size,
                               f->elem_kind == 9 ? rec_desc(f->record, made) : 0);
            break;
        default: break;
        }
    }
    return d;
}

// Builds a record once per `made`, so fields of the same record type share one descriptor. The 0
// of a plain record is remembered too.
uint32_t rec_desc(const char* record, std::map<std::string, uint32_t>& made) {
    auto it = made.find(record);
    if (it != made.end()) return it->second;
    if (!managed(record)) return made[record] = 0;
    return made[record] = rec_desc_of(record, made).build();
}

// Describes a record as runs of raw bytes, each followed by an item needing special handling. `s`
// is the end of the last such item; plain fields leave it alone and so join the next run. With a
// String at 0, a Long at 4 and a String at 8, the first item has raw 0 and the second raw 4. On
// false, `o` may be partly filled.
bool owner_of(const char* record, kit_owner& o, int depth = 0) {
    if (depth > 4) return false;
    uint32_t s = 0;
    for (const gdmap_cell* f : gi_record_fields(record)) {
        if (f->offset < s) return false;  // fields overlap: the map's own test reports that
        const uint32_t raw = f->offset - s;
        if (f->kind == 1) {
            o.str(raw);
            s = f->offset + 4;
        } else if (strncmp(f->type, "String * ", 9) == 0) {
            // The map's size is in bytes at two per character, so a 40-byte field is passed as 20
            // characters.
            o.fixstr(raw, (uint16_t)(f->size / 2));
            s = f->offset + f->size;
        } else if (f->kind == 6 && f->elem_kind == 1) {
            o.str(raw, (int32_t)(f->size / 4));
            s = f->offset + f->size;
        } else if (f->kind == 5) {
            if (f->elem_kind == 1) {
                o.dyn_array(raw, 0);
            } else if (f->elem_kind == 0 || (f->elem_kind == 9 && !managed(f->record))) {
                if (f->elem_size > 255) return false;
                o.dyn_array(raw, 4, (uint16_t)f->elem_size);
            } else {
                return false;
            }
            s = f->offset + 4;
        } else if (f->kind == 9 && managed(f->record)) {
            // The nested record gets its own description with offsets counted from its own start;
            // the outer run then resumes after its whole size.
            kit_owner inner((int32_t)gi_record(f->record)->size);
            if (!owner_of(f->record, inner, depth + 1)) return false;
            o.nested(raw, inner);
            s = f->offset + f->size;
        } else if (f->kind == 2 || f->kind == 3 || (f->kind == 6 && f->elem_kind >= 2 && f->elem_kind != 9) ||
                   (f->kind == 6 && f->elem_kind == 9 && managed(f->record))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool gi_record_managed(const char* record) { return managed(record); }

uint32_t gi_record_rec_desc(const char* record) {
    // A fresh table for each call, so descriptors are shared within one call but not between
    // calls.
    std::map<std::string, uint32_t> made;
    return rec_desc(record, made);
}

bool gi_record_owner(const char* record, kit_owner* out) {
    const gdmap_record* r = gi_record(record);
    if (!r) return false;
    // Built in a local first, so `*out` is left untouched when the record can't be described.
    kit_owner o((int32_t)r->size);
    if (!owner_of(record, o)) return false;
    *out = o;
    return true;
}

uint32_t gi_record_descriptor(uint32_t at) {
    for (const gdmap_cell& c : gdmap_cells) {
        if (strcmp(c.base, "lit") != 0 || c.offset != at || !c.record[0]) continue;
        // A row naming a record the map lacks ends the search and falls through to the failure
        // below.
        if (!gi_record(c.record)) break;
        if (strncmp(c.type, "RecordDescriptor(", 17) == 0) {
            // A record with nothing to release still has its size in the descriptor.
            std::map<std::string, uint32_t> made;
            return rec_desc_of(c.record, made).build_at(at);
        }
        // The size 0 is a placeholder; gi_record_owner replaces the whole object on success.
        kit_owner o(0);
        if (!gi_record_owner(c.record, &o)) {
            ADD_FAILURE() << "the map's layout of " << c.record << " holds what a Get/Put description here leaves out";
            return 0;
        }
        return o.build_at(at);
    }
    ADD_FAILURE() << "the data map has no record descriptor at 0x" << std::hex << at;
    return 0;
}

uint32_t gi_array_file_descriptor(uint32_t at, const char* base, uint32_t off) {
    const gdmap_cell* c = fixed_cell(base, off);
    if (!c) return 0;
    // Counts the first dimension alone, hence the one-dimensional rule: 10 elements of 4 bytes
    // describe 40 bytes in total.
    const int32_t n = (int32_t)c->dim[0].count;
    return kit_owner(n * (int32_t)c->elem_size).item(0, OF_FIXED | OF_HAS_COUNT | OK_BYTES3, n, (uint16_t)c->elem_size).build_at(at);
}

uint32_t gi_byte_array_file_descriptor(uint32_t at) {
    // The described memory is just the 4-byte array variable, with 1-byte elements behind it.
    return kit_owner(4).dyn_array(0, OK_BYTES4, 1, OF_FIXED).build_at(at);
}

void gi_array_template(uint32_t at) {
    for (const gdmap_cell& c : gdmap_cells) {
        if (strcmp(c.base, "lit") != 0 || c.offset != at || strncmp(c.type, "ArrayTemplate(", 14) != 0) continue;
        // Clears the header and 8 bytes of bounds per dimension, 32 bytes for two dimensions, so
        // that header fields not written below, the data pointer among them, stay 0.
        gmem_fill(at, 0, SA_BOUNDS + 8 * c.dims, "gi_array_template");
        gm_wr16(at + SA_CDIMS, (uint16_t)c.dims);
        gm_wr16(at + SA_FEATURES, FADF_AUTO | FADF_FIXEDSIZE);
        gm_wr32(at + SA_CBELEMENTS, c.elem_kind == 1 ? 4 : c.elem_size);
        for (uint32_t i = 0; i < c.dims; i++) {  // the last dimension first
            // With two dimensions, i = 0 takes dim[1] and i = 1 takes dim[0], reversing the map's
            // order.
            const gdmap_dim& d = c.dim[c.dims - 1 - i];
            gm_wr32(at + SA_BOUNDS + 8 * i, d.count);
            gm_wr32(at + SA_BOUNDS + 8 * i + 4, (uint32_t)d.lower);
        }
        return;
    }
    ADD_FAILURE() << "the data map has no array template at 0x" << std::hex << at;
}
