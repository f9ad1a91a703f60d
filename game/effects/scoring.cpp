// Score awards and the pop-up numbers that show the larger ones.
#include "game/effects/effects_internal.h"

namespace {
typedef rec::PopupRecord PR;
typedef rec::PlayerRecord PL;

gk_site s_award_player = {"g_0050F750 Players", 0};
gk_site s_free_popup = {"g_0050F930 NumberPopups", 0};
gk_site s_digit = {"g_0050FA00 DigitQuads", 0};

// Gives 0 for an index outside the array, so callers test the result before they use it.
uint32_t popup(uint32_t me, int32_t i) { return gk_fixed_elem(me + me::NumberPopups, i); }
}  // namespace

// Adds value times the player's multiplier, over a divisor, to the score, and may open a pop-up.
// HitTally grows by whole 500s of the raw value, before multiplier and divisor: 1500 adds 3, 1499
// adds nothing.
void g_0050F750(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const int32_t value = (int32_t)ARG(1);
    const float x = ARGF(2), y = ARGF(3), speed_y = ARGF(4);
    const uint32_t player_a = ARG(5);
    // 1. A negative player is no award; one past the players' array is refused the same way.
    if (gm_rdi32(player_a) < 0) return RET(6, 0);
    gk_ref pl = gk_index(gk_fixed_sa(me + me::Players), gm_rdi32(player_a), &s_award_player);  // logs once
    // Multiplier, chain count and chain bonus sit in arrays apart from the player record. All four
    // lookups must succeed before the first write, so a refused award changes nothing.
    const uint32_t mult_a = gk_fixed_elem(me + me::ScoreMultiplier, gm_rdi32(player_a));
    const uint32_t chain_a = gk_fixed_elem(me + me::ChainCounter, gm_rdi32(player_a));
    const uint32_t bonus_a = gk_fixed_elem(me + me::ChainBonus, gm_rdi32(player_a));
    if (!pl.ok() || !mult_a || !chain_a || !bonus_a) return RET(6, 0);

    // Score and chain bonus share this divisor, which varies with LastPlayerIndex; the pop-up's
    // number leaves it out.
    const double divisor =
        gm_rdi32(gd::LastPlayerIndex) * gk_lit_r8(FX_D_PLAYER_DIVISOR) + gk_lit_r8(FX_D_AWARD_DIVISOR);
    // 2.
    pl.wr32(PL::Score, (uint32_t)gk_fpi4(cpu, pl.rdi32(PL::Score) + (double)value * gm_rdf(mult_a) / divisor));
    // 3. The part of the award the multiplier added collects while a chain runs.
    if (gm_rdi32(chain_a) >= 1)
        gm_wr32(bonus_a, (uint32_t)gk_fpi4(cpu, gm_rdi32(bonus_a) +
                                                    ((double)value * gm_rdf(mult_a) - value) / divisor));
    else
        gm_wr32(bonus_a, 0);
    // 4.
    if (value > 1499) gm_wr32(me + me::HitTally, (uint32_t)gk_add32(gm_rdi32(me + me::HitTally), value / 500));
    // 5.
    if (gk_gt(gm_rdf(mult_a), gk_lit_r4(FX_S_POPUP_MULT)) || value > 999) {
        // The local st does not hide the namespace st: a name before :: is looked up only among
        // namespaces and types.
        const uint32_t st = gk_form1_statics(me);
        // With no free record from the hint up, the pop-up is dropped, but the score already
        // stands.
        for (gk_for l(st + st::PopupAllocIndex, gm_rdi32(me + me::PopupFirstFree), FX_POPUP_LAST); l.test();
             l.next()) {
            const int32_t i = l.i();
            const uint32_t r = popup(me, i);
            if (!r || gm_rd16(r + PR::Active) != 0) continue;
            gm_wrf(r + PR::Y, gk_r4((double)y - gk_lit_r4(FX_S_POPUP_RISE)));
            gm_wr16(r + PR::Active, GK_TRUE);
            gm_wrf(r + PR::X, x);
            gm_wrf(r + PR::SpeedY, speed_y);
            gm_wr32(r + PR::Age, 0);
            // The undivided award: value 1000 at multiplier 2 shows 2000 whatever the divisor.
            gm_wr32(r + PR::Value, (uint32_t)gk_fpi4(cpu, (double)value * gm_rdf(mult_a)));
            if (i > gm_rdi32(me + me::PopupHighestUsed)) gm_wr32(me + me::PopupHighestUsed, (uint32_t)i);
            // Everything below the hint is in use: the search passed only active records, and
            // g_0050F930 lowers the hint when a lower one is freed.
            gm_wr32(me + me::PopupFirstFree, (uint32_t)gk_add32(i, 1));
            break;
        }
    }
    RET(6, 0);
}

// Frees one pop-up and repairs both bounds that the search and the drawing loop rely on. An index
// outside the array is ignored.
void g_0050F930(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const int32_t index = (int32_t)ARG(1);
    gk_ref r = gk_index(gk_fixed_sa(me + me::NumberPopups), index, &s_free_popup);
    if (r.ok()) {
        // 1.-2.
        if (index < gm_rdi32(me + me::PopupFirstFree)) gm_wr32(me + me::PopupFirstFree, (uint32_t)index);
        // Must come before the scan, which starts at this same record and would otherwise stop on
        // it at once.
        r.wr16(PR::Active, 0);
        // 3. The highest record still open, or -1.
        if (index == gm_rdi32(me + me::PopupHighestUsed)) {
            // With 0, 2 and 5 open, freeing 5 passes 5, 4 and 3 and stops at 2.
            gk_for j(gk_form1_statics(me) + st::PopupScanIndex, index, 0, -1);
            for (; j.test(); j.next()) {
                const uint32_t x = popup(me, j.i());
                if (x && gm_rd16(x + PR::Active) != 0) break;
            }
            gm_wr32(me + me::PopupHighestUsed, (uint32_t)j.i());
        }
    }
    RET(2, 0);
}

// Draws, moves, ages and finally frees the open pop-ups. DrawThisFrame holds back only the
// drawing, so movement and lifetime keep their pace on undrawn frames.
void g_0050FA00(guest_cpu* cpu) {
    enum : uint32_t { FLAG = 0, END = 4 };  // the blit flag: 0 keys the digit's colour, no quad
    gk_frame f(cpu, END);
    const uint32_t me = f.arg(0);
    // 1.
    const int32_t last = gm_rdi32(me + me::PopupHighestUsed);
    const uint32_t digits = gk_fixed_sa(me + me::DigitQuads);
    for (gk_for l(me + me::LoopI, 0, last); l.test(); l.next()) {
        const uint32_t r = popup(me, l.i());
        if (!r || gm_rd16(r + PR::Active) == 0) continue;
        // 2. Lowest digit first at X - 4, each higher one 8 further left. A negative
        // value has negative remainders: those have no picture and are skipped.
        gm_wr32(me + me::LoopJ, gm_rd32(r + PR::Value));
        gm_wr32(me + me::LoopK, 4);
        // The body runs before the test, so a value of 0 still draws one digit. 250 draws 0 at X -
        // 4, 5 at X - 12 and 2 at X - 20.
        do {
            if (gm_rd16(me + me::DrawThisFrame) != 0) {
                const uint32_t e = gk_elem_checked(digits, gm_rdi32(me + me::LoopJ) % 10, &s_digit);
                if (e) {
                    gm_wr16(f.at(FLAG), 0);
                    gk_form1(cpu, me, f1::g_004D1190,
                             {e, (uint32_t)gk_fpi4(cpu, (double)gm_rdf(r + PR::X) - gm_rdi32(me + me::LoopK)),
                              (uint32_t)gk_fpi4(cpu, gm_rdf(r + PR::Y)), f.at(FLAG)});
                }
            }
            gm_wr32(me + me::LoopK, (uint32_t)gk_add32(gm_rdi32(me + me::LoopK), 8));
            // Division truncates toward zero, so a negative value never turns positive and ends
            // after one pass.
            gm_wr32(me + me::LoopJ, (uint32_t)(gm_rdi32(me + me::LoopJ) / 10));
        } while (gm_rdi32(me + me::LoopJ) > 0);
        // 3.
        gm_wrf(r + PR::Y, gk_r4((double)gm_rdf(r + PR::Y) + gm_rdf(r + PR::SpeedY)));
        // Ageing follows drawing, so a pop-up is still drawn in the pass that frees it.
        gm_wr32(r + PR::Age, (uint32_t)gk_add32(gm_rdi32(r + PR::Age), 1));
        // 4.
        if (gm_rdi32(r + PR::Age) == FX_POPUP_LIFE) gk_form1(cpu, me, f1::g_0050F930, {(uint32_t)l.i()});
    }
    f.ret(1, 0);
}
