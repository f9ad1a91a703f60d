// What the items do to a Pyrocore ship's four particle slots: a new
// particle, the removal of the selected particle's type, and the upgrade to
// the item's type. With OptionFlagA the items pick the slot themselves and
// move the selection on; without it they act on the selected slot.
#include "game/effects/effects_internal.h"

namespace {
// Applies one item to one particle slot: each entry point looks up the ship with taker, picks a
// slot, writes it and may then pass the selection on with next_selection. The player comes from
// the ItemPlayerIndex static, which is also the loop counter of the item update, so these
// functions must run while that loop stands on the ship that took the item. The choice is kept in
// the player's SelectedParticle, and a slot address of 0 means no slot and is not written.
typedef rec::PyrocoreParticleRecord PP;
typedef rec::PlayerRecord PL;
typedef rec::PlayerWeaponRecord PW;

// Slot j, 0 outside 0 To 3: a selection restored from a save can lie anywhere.
uint32_t slot(uint32_t me, int32_t j) { return gk_fixed_elem(me + me::PyrocoreParticles, j); }
bool holds(uint32_t s) { return s && gm_rd16(s + PP::Present) != 0; }
// Stricter than holds: only -1, the 16-bit True, counts here, while holds accepts any value but 0.
bool present(uint32_t s) { return s && gm_rdi16(s + PP::Present) == -1; }
bool empty_or_plain(uint32_t s) { return s && (gm_rd16(s + PP::Present) == 0 || gm_rdi32(s + PP::ParticleType) == 0); }

// player and weapons are 0 when the index lies outside their tables. p_cell is the address of the
// index itself, because next_selection passes it by reference.
struct who {
    uint32_t me, p_cell, player, weapons;
};
who taker(uint32_t me) {
    const uint32_t cell = gk_form1_statics(me) + st::ItemPlayerIndex;
    return {me, cell, gk_fixed_elem(me + me::Players, gm_rdi32(cell)),
            gk_fixed_elem(me + me::PlayerWeapons, gm_rdi32(cell))};
}
int32_t sel(const who& w) { return gm_rdi32(w.player + PL::SelectedParticle); }
void set_sel(const who& w, int32_t j) { gm_wr32(w.player + PL::SelectedParticle, (uint32_t)j); }
void next_selection(guest_cpu* cpu, const who& w) { gk_form1(cpu, w.me, f1::g_004DD3D0, {w.p_cell}); }

// LoopK = the number of slots that are empty or plain (LoopJ runs over them).
int32_t count_empty_or_plain(uint32_t me) {
    // The total is built up in LoopK itself, so a call overwrites both LoopJ and LoopK.
    gm_wr32(me + me::LoopK, 0);
    for (gk_for j(me + me::LoopJ, 0, FX_PARTICLE_SLOTS - 1); j.test(); j.next())
        if (empty_or_plain(slot(me, j.i()))) gm_wr32(me + me::LoopK, (uint32_t)(gm_rdi32(me + me::LoopK) + 1));
    return gm_rdi32(me + me::LoopK);
}
}  // namespace

void fx_particle_new(guest_cpu* cpu, uint32_t me, uint32_t) {
    const who w = taker(me);
    if (!w.player || !w.weapons) return;
    // 1.
    for (gk_for j(me + me::LoopJ, 0, FX_PARTICLE_SLOTS - 1); j.test(); j.next()) {
        const uint32_t s = slot(me, j.i());
        // Takes the lowest free slot; with all four in use the loop ends without a write.
        if (!s || gm_rd16(s + PP::Present) != 0) continue;
        gm_wr16(s + PP::Present, GK_TRUE);
        gm_wr32(s + PP::ParticleType, 0);
        gm_wr32(s + PP::Angle, 0);
        // Half the hit box's width, cut to a whole number: Left -10 and Right 21 give 31 / 2 = 15.
        const int32_t half_w = gk_add32(gm_rdi32(w.weapons + PW::HitBoxRight), -gm_rdi32(w.weapons + PW::HitBoxLeft)) / 2;
        const int32_t half_h = gk_add32(gm_rdi32(w.weapons + PW::HitBoxBottom), -gm_rdi32(w.weapons + PW::HitBoxTop)) / 2;
        gm_wr32(s + PP::X, (uint32_t)gk_fpi4(cpu, (double)gm_rdf(w.player + PL::ShipX) + half_w -
                                                      gk_lit_r8(FX_D_ITEM_AWARD_AT)));
        gm_wr32(s + PP::Y, (uint32_t)gk_fpi4(cpu, (double)gm_rdf(w.player + PL::ShipY) + half_h -
                                                      gk_lit_r8(FX_D_ITEM_BOX_B)));
        if (j.i() == FX_PARTICLE_SLOTS - 1) {
            // The fourth particle swings opposite the first.
            const uint32_t s0 = slot(me, 0);
            // Slot 0 is in use by now, since slot 3 is reached only when 0, 1 and 2 are taken.
            gm_wrf(s + PP::SwingSpeed, -gm_rdf(s0 + PP::SwingSpeed));
            gm_wrf(s + PP::Swing, gk_r4((double)gk_lit_r4(FX_S_MIRROR_SWING) - gm_rdf(s0 + PP::Swing)));
        }
        break;
    }
    // 2.
    if (sel(w) == -1) next_selection(cpu, w);
}

void fx_particle_strip(guest_cpu* cpu, uint32_t me, uint32_t) {
    const who w = taker(me);
    if (!w.player) return;
    const bool choose = gm_rd16(me + me::OptionFlagA) != 0;
    // 1.
    if (choose) {
        if (count_empty_or_plain(me) == FX_PARTICLE_SLOTS) {
            if (holds(slot(me, 2))) set_sel(w, 2);
            if (holds(slot(me, 3))) set_sel(w, 3);
        } else {
            int32_t found = -1;
            for (gk_for j(me + me::LoopJ, FX_PARTICLE_SLOTS - 1, 0, -1); j.test(); j.next()) {
                const uint32_t s = slot(me, j.i());
                // The loop runs down without a break, so the lowest slot wins: types 3, 0, 2, 0
                // set found to 3, then to 1.
                if (s && gm_rdi32(s + PP::ParticleType) == 0) found = j.i();
            }
            if (found >= 0) set_sel(w, found);
        }
    }
    // 2.
    const uint32_t s = slot(me, sel(w));
    if (s) {
        // -1 marks a particle without a type, as distinct from 0, the plain one that
        // empty_or_plain accepts.
        gm_wr32(s + PP::ParticleType, (uint32_t)-1);
        gm_wr32(s + PP::Level, 0);
    }
    // 3.
    if (choose) {
        // Must run before the search below, whose set_sel has the last word.
        next_selection(cpu, w);
        int32_t n2 = 0;
        for (int32_t j = 0; j < FX_PARTICLE_SLOTS; j++)
            if (present(slot(me, j)) && gm_rdi32(slot(me, j) + PP::ParticleType) != 0) n2++;
        if (n2 == FX_PARTICLE_SLOTS) {
            // All four types differ from 0, but some may be the -1 written above, so the highest
            // slot with a type above 0 is chosen: 2, -1, 3, -1 selects slot 2. If all are -1, the
            // selection stands.
            for (int32_t j = FX_PARTICLE_SLOTS - 1; j >= 0; j--)
                if (present(slot(me, j)) && gm_rdi32(slot(me, j) + PP::ParticleType) > 0) {
                    set_sel(w, j);
                    break;
                }
        }
    }
}

void fx_particle_upgrade(guest_cpu* cpu, uint32_t me, uint32_t item) {
    const who w = taker(me);
    if (!w.player) return;
    // 1.
    if (sel(w) < 0) return;
    // The type to give is the item's Variant moved up by the step. It is reached only with a slot
    // selected, yet body_upgrade releases the item either way.
    const double t = (double)gm_rdf(item + rec::ItemRecord::Variant) + gk_lit_r4(FX_S_SPEED_STEP);
    const bool choose = gm_rd16(me + me::OptionFlagA) != 0;
    // 2.
    if (choose) {
        int32_t n = count_empty_or_plain(me);
        bool done = false;
        if (n == FX_PARTICLE_SLOTS) {
            if (holds(slot(me, 2))) {
                set_sel(w, 2);
                done = true;
            } else {
                gm_wr32(me + me::LoopK, 0);
                // With all four slots empty or plain and slot 2 empty, n goes back to 0 so that
                // the test below lets the search run.
                n = 0;
            }
        }
        if (!done && n < FX_PARTICLE_SLOTS) {
            // A particle of the item's type below the cap, the lowest slot winning.
            bool found = false;
            for (gk_for j(me + me::LoopJ, FX_PARTICLE_SLOTS - 1, 0, -1); j.test(); j.next()) {
                const uint32_t s = slot(me, j.i());
                if (holds(s) && gk_eq(gm_rdi32(s + PP::ParticleType), t) && gm_rdi32(s + PP::Level) < FX_LEVEL_CAP) {
                    set_sel(w, j.i());
                    found = true;
                }
            }
            // Otherwise a plain particle, in the order 2, 3, 0, 1.
            if (!found) {
                // Listed backwards because the last match wins: plain particles in 0 and 3 set
                // cand to 0, then to 3. The start value, one past the last slot, means no match.
                static const int32_t order[FX_PARTICLE_SLOTS] = {1, 0, 3, 2};
                int32_t cand = FX_PARTICLE_SLOTS;
                for (int32_t j : order) {
                    const uint32_t s = slot(me, j);
                    if (holds(s) && gm_rdi32(s + PP::ParticleType) == 0) cand = j;
                }
                if (cand < FX_PARTICLE_SLOTS) set_sel(w, cand);
            }
        }
    }
    // 3.-4.
    const uint32_t s = slot(me, sel(w));
    if (s) {
        // Must come before the type is written below; afterwards the types would match and a
        // changed type would not start at level 1.
        if (gk_eq(gm_rdi32(s + PP::ParticleType), t)) {
            if (gm_rdi32(s + PP::Level) < FX_LEVEL_CAP) gm_wr32(s + PP::Level, (uint32_t)(gm_rdi32(s + PP::Level) + 1));
        } else {
            gm_wr32(s + PP::Level, 1);
        }
        gm_wr32(s + PP::ParticleType, (uint32_t)gk_fpi4(cpu, t));
        gm_wr32(s + PP::Angle, 0);
    }
    // 5.
    if (choose) next_selection(cpu, w);
}
