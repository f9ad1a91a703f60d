// Scenery slot pools: the items of the stage layers that enter at a given
// place, drift left with their layer and are freed once off the screen.
#include "game/effects/effects_internal.h"
#include <cmath>

namespace {
typedef rec::SlotPoolHeader PH;
typedef rec::SlotPoolRecord SR;
typedef rec::SlotPoolSettingRecord TR;

gk_site s_alloc_pool = {"g_004EA200 SlotPools", 0};
gk_site s_update_pool = {"g_004E9F70 SlotPools", 0};
gk_site s_update_set = {"g_004E9F70 SpriteSets", 0};
gk_site s_update_entry = {"g_004E9F70 sprite-set entry", 0};
gk_site s_free_pool = {"g_004E9E90 SlotPools", 0};
gk_site s_free_entry = {"g_004E9E90 SlotPool entries", 0};

gk_ref pool_of(int32_t pool, gk_site* site) { return gk_index(gk_fixed_sa(gd::SlotPools), pool, site); }
uint32_t settings_of(int32_t pool) { return gk_fixed_elem(gd::SlotPoolSettings, pool); }
}  // namespace

// Flooring comes first so that a position left of zero goes down: -0.5 becomes -1, where plain
// truncation would give 0.
int32_t fx_int_long(const guest_cpu* cpu, double x) { return gk_fpi4(cpu, std::floor(x)); }

// Puts one item into the first inactive slot at or above a start index. If there is none up to
// UpperBound, the item is dropped and the pool stays as it was.
void g_004EA200(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const int32_t pool = gm_rdi32(ARG(1));
    const uint32_t set_a = ARG(2), posy_a = ARG(3), posx_a = ARG(4), append_a = ARG(5);
    const uint32_t st = gk_form1_statics(me);
    gk_ref p = pool_of(pool, &s_alloc_pool);
    const uint32_t t = settings_of(pool);
    if (p.ok() && t) {
        // 1. Append 0 searches from the first free entry; Append n starts n above the highest in use.
        const int32_t append = gm_rdi32(append_a);
        // With HighestUsed at 4, an Append of 1 starts at slot 5. A pool emptied by g_004E9E90 has
        // HighestUsed at -1, so the same Append starts at slot 0.
        gm_wr32(st + st::SlotAllocStart,
                (uint32_t)(append == 0 ? p.rdi32(PH::FirstFree) : gk_add32(append, p.rdi32(PH::HighestUsed))));
        // 2.
        const uint32_t sa = gk_dyn(p.a + PH::Entries);
        for (gk_for l(st + st::SlotAllocIndex, gm_rdi32(st + st::SlotAllocStart), p.rdi32(PH::UpperBound)); l.test();
             l.next()) {
            const int32_t i = l.i();
            const uint32_t e = gk_elem(sa, i);
            if (!e || gm_rd16(e + SR::Active) != 0) continue;
            gm_wr32(e + SR::SpriteSet, gm_rd32(set_a));
            gm_wr16(e + SR::Active, GK_TRUE);
            gm_wrf(e + SR::VelocityY, 0.0f);
            gm_wrf(e + SR::VelocityX, -gm_rdf(t + TR::Speed));
            // Adding the layer's current scroll fraction keeps the new item in step with the
            // part-pixel movement that g_004E9F70 keeps for the layer.
            gm_wrf(e + SR::X, gk_r4((double)gm_rdf(t + TR::ScrollFraction) + gm_rdi32(posx_a)));
            gm_wrf(e + SR::Y, (float)gm_rdi32(posy_a));
            // g_004E9F70 walks slots 0 to HighestUsed, so an item above that index would neither
            // move nor be drawn.
            if (i > p.rdi32(PH::HighestUsed)) p.wr32(PH::HighestUsed, (uint32_t)i);
            // The hint may move past i here because this search began at the hint and found
            // nothing free before i. With another Append the search starts higher, and free slots
            // may remain below, so the hint has to stay.
            if (gm_rdi32(append_a) == 0) p.wr32(PH::FirstFree, (uint32_t)gk_add32(i, 1));
            break;
        }
    }
    RET(6, 0);
}

// Moves one layer by a frame: first its scroll fraction, then its active items, which are either
// freed at the left or drawn. Movement does not depend on DrawThisFrame.
void g_004E9F70(guest_cpu* cpu) {
    gk_frame f(cpu, 0);
    const uint32_t me = f.arg(0), pool_a = f.arg(1);
    const int32_t pool = gm_rdi32(pool_a);
    const uint32_t st = gk_form1_statics(me);
    gk_ref p = pool_of(pool, &s_update_pool);
    const uint32_t t = settings_of(pool);
    if (!p.ok() || !t) return f.ret(2, 0);

    // 1. The layer's scroll, less its whole part as the run-time bound to the slot computes it.
    gm_wrf(t + TR::ScrollFraction, gk_r4((double)gm_rdf(t + TR::ScrollFraction) - gm_rdf(t + TR::Speed)));
    const double sf = gm_rdf(t + TR::ScrollFraction);
    // The argument travels on the floating-point stack, which is why the call's own argument list
    // is empty.
    fpu_push(cpu, sf);
    const double whole = gk_call_fp(cpu, gm_rd32(lit::WholePartSlot), {});
    gm_wrf(t + TR::ScrollFraction, gk_r4(sf - whole));

    // 2.
    const int32_t n = p.rdi32(PH::HighestUsed);
    const uint32_t sets = gk_dyn(gd::SpriteSets);
    const double left_bound = gk_lit_r8(FX_D_SCENERY_LEFT_BOUND);
    // The counter lives in a guest static because its address is handed to g_004E9E90 as the slot
    // index. That procedure scans with a separate cell, so this loop keeps its place.
    for (gk_for l(st + st::SlotItemIndex, 0, n); l.test(); l.next()) {
        const uint32_t e = gk_elem(gk_dyn(p.a + PH::Entries), l.i());
        if (!e || gm_rd16(e + SR::Active) == 0) continue;
        // 2.1
        gm_wrf(e + SR::X, gk_r4((double)gm_rdf(e + SR::X) + gm_rdf(e + SR::VelocityX)));
        gm_wrf(e + SR::Y, gk_r4((double)gm_rdf(e + SR::Y) + gm_rdf(e + SR::VelocityY)));
        // 2.2 The picture the set shows now; a set or entry the stage does not have gives no width and no draw.
        gk_ref set = gk_index(sets, gm_rdi32(e + SR::SpriteSet), &s_update_set);
        gk_ref entry{0};
        if (set.ok())
            entry = gk_index(gk_dyn(set.a + rec::SpriteSetRecord::Entries), set.rdi32(rec::SpriteSetRecord::AnimEntry),
                             &s_update_entry);
        // Without a picture the width stays 0, and the item is freed once x itself passes the
        // bound. With Left 64 and Right 192 the width is 128.
        int32_t w = 0;
        if (entry.ok()) {
            gm_wr32(st + st::SlotSpriteIndex, entry.rd32(rec::SpriteSetEntry::SpriteIndex));
            const uint32_t d = gk_elem(gk_dyn(gd::SpriteDefs), gm_rdi32(st + st::SlotSpriteIndex));
            if (d)
                w = gk_add32(gm_rdi32(d + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Right),
                             -gm_rdi32(d + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Left));
        }
        // 2.3 Off the screen at the left.
        const float x = gm_rdf(e + SR::X);
        // The right edge is tested, so an item that is still partly visible stays.
        if (gk_lt((double)x + w, left_bound)) {
            gk_form1(cpu, me, f1::g_004E9E90, {pool_a, st + st::SlotItemIndex});
            continue;
        }
        // 2.4
        if ((pool == FX_SCENERY_ALWAYS_DRAWN || gm_rdi32(me + me::StageBackgroundKind) > 0) &&
            gm_rd16(me + me::DrawThisFrame) != 0 && entry.ok()) {
            gk_form1(cpu, me, f1::g_004D1190,
                     {st + st::SlotSpriteIndex, (uint32_t)fx_int_long(cpu, x),
                      (uint32_t)fx_int_long(cpu, gm_rdf(e + SR::Y)), set.a + rec::SpriteSetRecord::DrawAsQuad});
        }
    }
    f.ret(2, 0);
}

// Frees one slot and restores both search limits: FirstFree can only come down here, and
// HighestUsed is recomputed when the top slot goes.
void g_004E9E90(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const int32_t pool = gm_rdi32(ARG(1)), index = gm_rdi32(ARG(2));
    const uint32_t st = gk_form1_statics(me);
    gk_ref p = pool_of(pool, &s_free_pool);
    const uint32_t sa = p.ok() ? gk_dyn(p.a + PH::Entries) : 0;
    gk_ref e = p.ok() ? gk_index(sa, index, &s_free_entry) : gk_ref{0};
    if (e.ok()) {
        // 1.-2.
        if (p.rdi32(PH::FirstFree) > index) p.wr32(PH::FirstFree, (uint32_t)index);
        // This must come before the scan below, which starts at this same slot and would otherwise
        // stop there at once.
        e.wr16(SR::Active, 0);
        // 3. The highest entry still in use, or -1.
        if (index == p.rdi32(PH::HighestUsed)) {
            // With slots 0, 2 and 5 in use, freeing 5 steps over 5, 4 and 3 and stops at 2. If
            // nothing is active the counter runs out at -1, which makes the update loop empty.
            gk_for j(st + st::SlotScanIndex, index, 0, -1);
            for (; j.test(); j.next()) {
                const uint32_t x = gk_elem(sa, j.i());
                if (x && gm_rd16(x + SR::Active) != 0) break;
            }
            p.wr32(PH::HighestUsed, (uint32_t)j.i());
        }
    }
    RET(3, 0);
}
