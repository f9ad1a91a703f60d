// The message request and the animation step of a sprite set.
//
// A request names a MessageDefs element; an index outside the table (or a
// table the stage never filled) is refused like a used-up message. The
// animation step works in the caller's own numeric type (Long or Single
// state passed by reference through Variants); an entry outside the set
// counts as an unnamed frame of length 0, so the animation moves on and
// wraps instead of reading past the set.
#include "game/scripts/scripts_internal.h"
#include "vbrt/variant.h"

namespace {
gk_site s_msg = {"g_004AC700 MessageDefs", 0};
gk_site s_anim_set = {"g_004B5520 SpriteSets", 0};
gk_site s_anim_entry = {"g_004B5520 SpriteSetRecord.Entries", 0};

using MD = rec::MessageDefRecord;
using MH = rec::MessageHistoryRecord;
using SE = rec::SpriteSetEntry;

// A numeric Variant the caller hands by reference: the variable it refers
// to (or the Variant's own value) and its type.
struct num_ref {
    uint32_t cell;
    uint16_t vt;
    double get() const {
        switch (vt) {
        case VT_I2: return gm_rdi16(cell);
        case VT_R4: return gm_rdf(cell);
        case VT_R8: return gm_rdd(cell);
        default: return gm_rdi32(cell);
        }
    }
    void put(double v) const {
        switch (vt) {
        case VT_I2: gm_wr16(cell, (uint16_t)(int16_t)v); break;
        case VT_R4: gm_wrf(cell, gk_r4(v)); break;
        case VT_R8: gm_wrd(cell, v); break;
        default: gm_wr32(cell, (uint32_t)(int32_t)v); break;
        }
    }
};
num_ref num_of(uint32_t var) {
    const uint16_t t = gm_rd16(var);
    if (t & VT_BYREF) return num_ref{gm_rd32(var + 8), (uint16_t)(t & ~VT_BYREF)};
    return num_ref{var + 8, t};
}
}  // namespace

void g_004AC700(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const int32_t m = gm_rdi32(ARG(1));
    gk_ref D = gk_index(gk_dyn(gd::MessageDefs), m, &s_msg);
    if (!D.ok()) { RET(2, 0); return; }
    bool allowed = true;
    const int32_t limit = D.rdi32(MD::ShowLimit);
    const int32_t hi = gm_rdi32(me + me::MessageShownHighest);
    if (limit != 0 && hi >= 0) {
        const uint32_t table = gk_dyn(me + me::MessageShownTable);
        for (int32_t k = 0; k <= hi; k++) {
            const uint32_t h = gk_elem(table, k);
            if (!h) break;
            if (gm_rdi32(h + MH::MessageDef) == m && gm_rdi32(h + MH::TimesShown) >= limit) {
                allowed = false;
                break;
            }
        }
    }
    if (allowed && D.rdi32(MD::TextSection) >= 0) {
        gm_wr16(me + me::MessagePending, GK_TRUE);
        gm_wr32(me + me::MessagePartTimer, 0);
        gm_wr32(me + me::MessagePart, 0);
        gm_wr32(me + me::MessageIndex, (uint32_t)m);
    }
    RET(2, 0);
}

void g_004B5520(guest_cpu* cpu) {
    const int32_t set = gm_rdi32(ARG(1));
    const num_ref entry = num_of(ARG(2)), time = num_of(ARG(3));
    if (gk_lt(time.get(), 0)) { RET(4, 0); return; }
    time.put(time.get() + 1);

    gk_ref S = gk_index(gk_dyn(gd::SpriteSets), set, &s_anim_set);
    const uint32_t entries = S.a ? gk_dyn(S.a + rec::SpriteSetRecord::Entries) : 0;
    auto frames = [&](int32_t k) { return gk_index(entries, k, &s_anim_entry).rdi32(SE::Frames); };
    auto is_marker = [&](int32_t k) {
        gk_ref e = gk_index(entries, k, &s_anim_entry);
        uint32_t len = 0;
        if (e.ok() && e.rd32(SE::PictureName)) gk_units(e.rd32(SE::PictureName), &len);
        return len == 1;
    };
    if (gk_ge(time.get(), frames(gk_fpi4(cpu, entry.get())))) {
        time.put(0);
        entry.put(entry.get() + 1);
        if (gk_gt(entry.get(), S.rdi32(rec::SpriteSetRecord::LastEntry, -1))) {
            entry.put(0);
        } else if (is_marker(gk_fpi4(cpu, entry.get()))) {
            do entry.put(entry.get() - 1);
            while (gk_gt(entry.get(), 0) && !is_marker(gk_fpi4(cpu, entry.get())));
            if (gk_ne(entry.get(), 0)) entry.put(entry.get() + 1);
        }
    }
    RET(4, 0);
}
