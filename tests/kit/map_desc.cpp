/*
 * Turns the field list of a game-data record into a descriptor in guest memory. kit_map_rec asks
 * kit_map_managed whether the record needs one, then adds its fields to a kit_rec builder, calling
 * itself for nested records. The map of finished descriptors is shared by those calls and holds
 * guest addresses, so a fresh machine needs an empty map.
 */
#include "map_desc.h"

const gdmap_record* kit_map_record(const std::string& name) {
    for (const gdmap_record& r : gdmap_records)
        if (name == r.name) return &r;
    return nullptr;
}

std::vector<const gdmap_cell*> kit_map_fields(const std::string& record) {
    std::vector<const gdmap_cell*> v;
    std::string base = "rec." + record;
    for (const gdmap_cell& c : gdmap_cells)
        if (base == c.base) v.push_back(&c);
    return v;
}

bool kit_map_managed(const std::string& record, int depth) {
    // Bounds the recursion should a record contain itself; levels 0 to 8 are examined.
    if (depth > 8) return false;
    for (const gdmap_cell* f : kit_map_fields(record)) {
        if (f->kind == 1 || f->kind == 2 || f->kind == 3 || f->kind == 5) return true;
        if ((f->kind == 9 || (f->kind == 6 && f->elem_kind == 9)) && kit_map_managed(f->record, depth + 1)) return true;
        if (f->kind == 6 && f->elem_kind >= 1 && f->elem_kind <= 3) return true;
    }
    return false;
}

uint32_t kit_map_rec(const std::string& record, std::map<std::string, uint32_t>& made, kit_rec* top) {
    auto it = made.find(record);
    // A caller wanting the builder can't be served from the map, which keeps addresses only, so
    // the record is built again and its entry replaced.
    if (it != made.end() && !top) return it->second;
    // A plain record is remembered as 0, and top is left untouched.
    if (!kit_map_managed(record)) return made[record] = 0;
    const gdmap_record* r = kit_map_record(record);
    kit_rec d((uint16_t)r->size);
    for (const gdmap_cell* f : kit_map_fields(record)) {
        uint16_t off = (uint16_t)f->offset;
        switch (f->kind) {
        case 1: d.str(off); break;
        case 2: d.variant(off); break;
        case 3: d.object(off); break;
        case 5: {
            bool rec_elems = f->elem_kind == 9 && kit_map_managed(f->record);
            // Elements with nothing to release, plain records among them, are passed as kind 6
            // with no descriptor.
            d.dyn_array(off, rec_elems || (f->elem_kind >= 1 && f->elem_kind <= 3) ? f->elem_kind : 6,
                        rec_elems ? kit_map_rec(f->record, made) : 0);
            break;
        }
        case 9: {
            uint32_t nd = kit_map_rec(f->record, made);
            if (nd) d.record(off, nd);
            break;
        }
        case 6:
            // The element count is derived from the sizes: 40 bytes of 4-byte elements give 10.
            if (f->elem_kind == 1 || f->elem_kind == 2 || f->elem_kind == 3 ||
                (f->elem_kind == 9 && kit_map_managed(f->record)))
                d.inline_array(off, f->elem_kind, f->elem_size, f->size / f->elem_size,
                               f->elem_kind == 9 ? kit_map_rec(f->record, made) : 0);
            break;
        default: break;
        }
    }
    if (top) *top = d;
    return made[record] = d.build();
}
