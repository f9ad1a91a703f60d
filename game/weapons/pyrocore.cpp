// The Pyrocore particles of a kind-0 ship: the selection of the particle
// SUPERNOVA detonates, and the per-frame arrangement of the four slots round
// the ship (the orbiting ring, the plain column and the swinging pods), with
// their lag, approach, snap, push out of solid objects and contact sparks.
#include <SDL.h>
#include <cmath>
#include "game/weapons/weapons_internal.h"
#include "machine/hostfn.h"

namespace {
typedef rec::PyrocoreParticleRecord PP;
typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord WR;

enum : uint32_t {
    PY_D_TARGET_X = 0x4013C8u,   // D: ship centre to a particle's left edge
    PY_S_ZERO = 0x401400u,       // S: still SwingSpeed; lower bound of Swing
    PY_S_SWING_TOP = 0x401414u,  // S: upper bound of Swing
    PY_S_POD_AIM = 0x402388u,    // S: base aim of the pods in slots 2 and 3
    PY_D_APPROACH_DIV = 0x402648u,
    PY_D_APPROACH_ADD = 0x401398u,
    PY_JT_RING = 0x4E099Cu,      // the ring offsets, entry LoopI
};
// These are the code addresses an entry of the ring table can hold. g_004DFE20 turns each of them
// straight into an offset in degrees and calls any other address it finds there.
enum : uint32_t { R_PLUS0 = 0x4E0175u, R_PLUS180 = 0x4E017Du, R_PLUS90 = 0x4E018Du, R_PLUS270 = 0x4E019Au };
// PUSHES steps of PUSH_STEP move a blocked particle at most 40 units on each axis in one frame.
enum : int32_t { SLOTS_LAST = 3, FLASH = 50, LINK_STEP = 8, FULL_TURN = 360, BOX = 32, PUSHES = 20,
                 PUSH_STEP = 2, SNAP_NEAR = 5, SNAP_FAR = 20, CLASS_STEP = 6 };
// At kTurn a frame, 45 frames carry Swing from 0 to kSwingTop.
const float kSwingTop = 180.0f, kTurn = 4.0f;

gk_site g_select_player = {"g_004DD3D0 Players", 0};
gk_site g_slot_site = {"PyrocoreParticles", 0};
gk_site g_owner_site = {"g_004DFE20 Players", 0};
gk_site g_trig_site = {"g_004DFE20 SinTable", 0};
// One line each per run (and per fresh machine in tests).
gk_site g_selected_log = {"g_004DD3D0 SelectedParticle", 0};
gk_site g_angle_log = {"g_004DFE20 Swing", 0};

// Gives the address of slot i's record, or 0 when the element check fails, so a caller has to rule
// out 0 before reading or writing through it.
uint32_t slot(uint32_t me, int32_t i) { return gk_elem_checked(gk_fixed_sa(me + me::PyrocoreParticles), i, &g_slot_site); }
bool present(uint32_t me, int32_t i) {
    const uint32_t P = slot(me, i);
    return P && gm_rdi16(P + PP::Present) != 0;
}

// A table angle from a saved Swing can be any number: the tables are read
// at the angle wrapped into one turn.
double trig(uint32_t me, uint32_t table, int32_t j) {
    // The remainder keeps the sign of j, hence the second step: -90 stays -90 and becomes 270,
    // while 725 becomes 5 at once.
    int32_t k = j % FULL_TURN;
    if (k < 0) k += FULL_TURN;
    if (k != j && gk_site_once(&g_angle_log)) {
        SDL_Log("jogo: g_004DFE20: ângulo %d fora da tabela, usado %d", j, k);
    }
    const uint32_t e = gk_elem_checked(gk_fixed_sa(me + table), k, &g_trig_site);
    // A failed table lookup counts as 0.0, which puts the target level with the centre on that
    // axis instead of stopping the frame.
    return e ? gm_rdf(e) : 0.0;
}
}  // namespace

// Moves the player's selection to the next occupied slot, going round from slot 3 to slot 0, and
// starts that particle's flash. The second argument is the address of the player index, not the
// index itself. The sound is played before the slots are looked at, so it is requested even when
// all four are empty.
void g_004DD3D0(guest_cpu* cpu) {
    const uint32_t me = ARG(0), player_var = ARG(1);
    wp_play(cpu, me, me + me::SndPartSelect, 0);
    const uint32_t P = gk_elem_checked(gk_fixed_sa(me + me::Players), gm_rdi32(player_var), &g_select_player);
    if (!P) { RET(2, 0); return; }
    // The empty slots are counted first because the search below ends only on an occupied one;
    // with four empty slots it would go round forever.
    int empty = 0;
    for (int32_t i = 0; i <= SLOTS_LAST; i++)
        if (!present(me, i)) empty++;
    if (empty < SLOTS_LAST + 1) {
        int32_t sel = gm_rdi32(P + PR::SelectedParticle);
        // A saved selection outside the four slots would walk past them.
        if (sel < -1 || sel > SLOTS_LAST) {
            if (gk_site_once(&g_selected_log)) {
                SDL_Log("jogo: g_004DD3D0: partícula seleccionada %d fora de -1 a 3, tratada como -1", sel);
            }
            sel = -1;
        }
        // The step comes before the test, so the current particle is chosen again only when it is
        // the sole one. With slots 0 and 2 occupied, a selection of 3 goes to 4, wraps to 0 and
        // stops there.
        do {
            sel++;
            if (sel == SLOTS_LAST + 1) sel = 0;
            gm_wr32(P + PR::SelectedParticle, (uint32_t)sel);
        } while (!present(me, sel));
        // present() has just succeeded for sel, so slot() cannot give 0 here.
        gm_wr32(slot(me, sel) + PP::SelectFlash, FLASH);
    } else {
        // With -1 stored, the next search starts at slot 0 once a particle exists.
        gm_wr32(P + PR::SelectedParticle, (uint32_t)-1);
    }
    RET(2, 0);
}

// Picks the owning ship, handles the two inputs (next selection, swing reversal), then places each
// occupied slot: angle, target, snap or approach, and last the solid objects. LoopJ is shared
// scratch that holds in turn the angle, the distance class, the approach step and the push count,
// so the order of the steps matters. The target statics are likewise reused for the ship centre in
// the last step.
void g_004DFE20(guest_cpu* cpu) {
    enum : uint32_t { L_ROW = 0, L_DOWN = 4, L_X1 = 8, L_Y1 = 12, L_EXCLUDED = 16, L_FOUND = 20, L_SPARK_ROW = 24,
                      L_FLAG = 28, L_END = 32 };
    gk_frame f(cpu, L_END);
    const uint32_t me = f.arg(0), s = gk_form1_statics(me), l = f.at(0);
    const int32_t last = gm_rdi32(gd::LastPlayerIndex);
    const uint32_t W0 = gk_fixed_elem(me + me::PlayerWeapons, 0);
    // Player 1 is taken only when there is a second player and player 0's ship is not of kind 0.
    // If both ships are of kind 0, player 0 is the owner. The ship chosen is still checked for its
    // kind below.
    const int32_t p = last != 0 && W0 && gm_rdi32(W0 + WR::ShipKind) != 0 ? 1 : 0;
    gm_wr32(s + st::PyrocoreOwner, (uint32_t)p);
    const uint32_t P = gk_elem_checked(gk_fixed_sa(me + me::Players), p, &g_owner_site);
    const uint32_t W = gk_elem_checked(gk_fixed_sa(me + me::PlayerWeapons), p, &g_owner_site);
    if (!P || !W || gm_rdi32(P + PR::DeathCounter) != 0 || gm_rdi32(W + WR::ShipKind) != 0) { f.ret(1, 0); return; }

    // The row is 0 with one player, and 1 or 2 with two players, so each combination has a row of
    // its own.
    gm_wr32(l + L_ROW, (uint32_t)gk_add32(p, last));
    gm_wr16(l + L_DOWN, 0);
    gk_form1(cpu, me, f1::g_00550060, {l + L_ROW, l + L_DOWN});
    if (gm_rdi16(l + L_DOWN) == 0) {
        gm_wr16(s + st::PyrocoreForceLatch, 0);
    } else if (gm_rdi16(s + st::PyrocoreForceLatch) == 0) {
        // The latch lets one press select one particle. It is cleared only in a frame where the
        // input reads as up, so holding it down does not run through the slots.
        gm_wr16(s + st::PyrocoreForceLatch, GK_TRUE);
        gk_form1(cpu, me, f1::g_004DD3D0, {s + st::PyrocoreOwner});
    }

    gm_wr32(l + L_ROW, (uint32_t)gk_add32(gm_rdi32(s + st::PyrocoreOwner), last));
    gm_wr16(l + L_DOWN, 0);
    gk_form1(cpu, me, f1::g_00550110, {l + L_ROW, l + L_DOWN});
    const double zero = gk_lit_r4(PY_S_ZERO);
    if (gm_rdi16(l + L_DOWN) == 0) {
        gm_wr16(s + st::PyrocoreRotationLatch, 0);
    } else if (gm_rdi16(s + st::PyrocoreRotationLatch) == 0) {
        wp_play(cpu, me, me + me::SndWeaponLink, 0);
        gm_wr16(s + st::PyrocoreRotationLatch, GK_TRUE);
        // A moving swing is reversed; one at rest starts upward from 0 and downward from anywhere
        // else. A press while Swing is 60 and rising by 4 sends it back toward 0. Empty slots are
        // turned too, since Present is not tested here.
        for (gk_for i(me + me::LoopI, 0, SLOTS_LAST); i.test(); i.next()) {
            const uint32_t Q = slot(me, i.i());
            if (!Q) continue;
            const double speed = gm_rdf(Q + PP::SwingSpeed);
            if (gk_ne(speed, zero)) gm_wrf(Q + PP::SwingSpeed, gk_r4(-speed));
            else gm_wrf(Q + PP::SwingSpeed, gk_eq((double)gm_rdf(Q + PP::Swing), zero) ? kTurn : -kTurn);
        }
    }

    // Advances every frame, whatever the input, so the ring makes a full turn in 45 frames. The
    // value itself is not wrapped here; the Angle derived from it is.
    gm_wr32(me + me::WeaponLinkValue, (uint32_t)gk_add32(gm_rdi32(me + me::WeaponLinkValue), LINK_STEP));

    // H supplies the position the lag step compares with the ship's current one. If it cannot be
    // found, only the lag is left out.
    const uint32_t H = gk_elem_checked(gk_fixed_sa(me + me::ShipHistory), p + 20, &g_owner_site);
    const double tx_off = gk_lit_r8(PY_D_TARGET_X);
    auto cx = [&] {
        // Half the hit box size is an integer division: a width of 45 adds 22.
        return (double)gm_rdf(P + PR::ShipX) +
               (double)(gk_add32(gm_rdi32(W + WR::HitBoxRight), -gm_rdi32(W + WR::HitBoxLeft)) / 2);
    };
    auto cy = [&] {
        return (double)gm_rdf(P + PR::ShipY) +
               (double)(gk_add32(gm_rdi32(W + WR::HitBoxBottom), -gm_rdi32(W + WR::HitBoxTop)) / 2);
    };
    const uint32_t loop_j = me + me::LoopJ;
    // The target is read back from its static at each use because the lag step changes it between
    // uses. What comes back is the single-precision value.
    auto tx = [&] { return (double)gm_rdf(s + st::PyrocoreTargetX); };
    auto ty = [&] { return (double)gm_rdf(s + st::PyrocoreTargetY); };
    for (gk_for i(me + me::LoopI, 0, SLOTS_LAST); i.test(); i.next()) {
        const uint32_t Q = slot(me, i.i());
        if (!Q || gm_rdi16(Q + PP::Present) == 0) continue;
        const int32_t type = gm_rdi32(Q + PP::ParticleType);
        auto X = [&] { return gm_rdi32(Q + PP::X); };
        auto Y = [&] { return gm_rdi32(Q + PP::Y); };
        auto distance = [&] {
            const double dx = X() - tx(), dy = Y() - ty();
            return std::sqrt(dx * dx + dy * dy);
        };

        // a. The placement angle.
        if (type == -1) {
            const uint32_t e = (uint32_t)i.i();
            if (e <= (uint32_t)SLOTS_LAST) {
                const uint32_t body = gk_lit_jump(PY_JT_RING, e);
                // An offset of -1 marks an address that is not one of the four known ones. That
                // code is then called, and Angle is not set here.
                int32_t off = -1;
                if (body == R_PLUS0) off = 0;
                else if (body == R_PLUS180) off = 180;
                else if (body == R_PLUS90) off = 90;
                else if (body == R_PLUS270) off = 270;
                if (off >= 0) gm_wr32(Q + PP::Angle, (uint32_t)gk_add32(gm_rdi32(me + me::WeaponLinkValue), off));
                else gk_call(cpu, body, {});
            }
            // A link value of 352 with the offset 270 gives 622, stored as 262. Only the upper
            // side is wrapped here; trig() copes with a negative angle.
            if (gm_rdi32(Q + PP::Angle) > FULL_TURN - 1)
                gm_wr32(Q + PP::Angle, (uint32_t)(gm_rdi32(Q + PP::Angle) % FULL_TURN));
            gm_wr32(loop_j, gm_rd32(Q + PP::Angle));
        } else {
            // Even slots start at angle 0, above the centre in the sense of a smaller Y, and odd
            // slots at 180 on the opposite side.
            gm_wr32(loop_j, (uint32_t)((i.i() % 2) * 180));
            if (type > 0) {
                gm_wrf(Q + PP::Swing, gk_r4((double)gm_rdf(Q + PP::Swing) + gm_rdf(Q + PP::SwingSpeed)));
                if (gk_lt((double)gm_rdf(Q + PP::Swing), zero)) {
                    gm_wrf(Q + PP::SwingSpeed, 0.0f);
                    gm_wrf(Q + PP::Swing, 0.0f);
                }
                // The test is strict, so a Swing exactly on the bound keeps its speed for one more
                // frame; the overshoot is then cut back and the swing stops.
                if (gk_gt((double)gm_rdf(Q + PP::Swing), gk_lit_r4(PY_S_SWING_TOP))) {
                    gm_wrf(Q + PP::SwingSpeed, 0.0f);
                    gm_wrf(Q + PP::Swing, kSwingTop);
                }
                const double aim = gk_lit_r4(PY_S_POD_AIM), swing = gm_rdf(Q + PP::Swing);
                // Slots 2 and 3 swing as mirror images: they share the base aim at Swing 0 and
                // stand 60 to either side of it at Swing 60. Slots 0 and 1 keep the fixed angle
                // set above.
                if (i.i() == 2) gm_wr32(loop_j, (uint32_t)gk_fpi4(cpu, aim - swing));
                if (i.i() == 3) gm_wr32(loop_j, (uint32_t)gk_fpi4(cpu, swing + aim));
            }
            if (gm_rdi32(loop_j) < 0) gm_wr32(loop_j, (uint32_t)gk_add32(gm_rdi32(loop_j), FULL_TURN));
        }

        // b. The target on the ring or in the column.
        const double rx = type == -1 ? 52.0 : 40.0;
        // The larger radius for slots 2 and 3 stacks four plain particles in one column, at 22 and
        // 42 on both sides of the centre. With one radius, two pairs would share the same places.
        const double ry = type < 0 || (i.i() > 1 && type == 0) ? 42.0 : 22.0;
        gm_wrf(s + st::PyrocoreTargetX, gk_r4((cx() - tx_off) + trig(me, me::SinTable, gm_rdi32(loop_j)) * rx));
        gm_wrf(s + st::PyrocoreTargetY, gk_r4(cy() - trig(me, me::CosTable, gm_rdi32(loop_j)) * ry));

        // c, d. The distance class; a snap when far, or near for all but plain particles.
        gm_wr32(loop_j, (uint32_t)(gk_fpi4(cpu, distance()) / CLASS_STEP + 1));
        // Class 5 ends at distance 29 and class 21 begins at 120. Ring and pod particles therefore
        // glide only from 30 to 119 and otherwise sit on the target, while plain ones glide at any
        // distance below 120.
        if ((gm_rdi32(loop_j) <= SNAP_NEAR && type != 0) || gm_rdi32(loop_j) > SNAP_FAR) {
            gm_wr32(Q + PP::X, (uint32_t)gk_fpi4(cpu, tx()));
            gm_wr32(Q + PP::Y, (uint32_t)gk_fpi4(cpu, ty()));
        } else {
            // e. The lag against this frame's motion of the ship.
            if (H) {
                const double speed = gm_rdf(P + PR::ShipSpeed);
                const double sx = gm_rdf(P + PR::ShipX), sy = gm_rdf(P + PR::ShipY);
                const double hx = gm_rdf(H + PR::ShipX), hy = gm_rdf(H + PR::ShipY);
                // The lag holds back the slot on the leading side. With H at Y 200, the ship at
                // 196 and a speed of 4, the targets of slots 0 and 2 move back by 4. Sideways,
                // only slots 2 and 3 lag.
                if (gk_lt(sy, hy) && i.i() % 2 == 0) gm_wrf(s + st::PyrocoreTargetY, gk_r4(ty() + speed));
                if (gk_gt(sy, hy) && i.i() % 2 == 1) gm_wrf(s + st::PyrocoreTargetY, gk_r4(ty() - speed));
                if (gk_lt(sx, hx) && i.i() > 1) gm_wrf(s + st::PyrocoreTargetX, gk_r4(tx() + speed));
                if (gk_gt(sx, hx) && i.i() > 1) gm_wrf(s + st::PyrocoreTargetX, gk_r4(tx() - speed));
            }
            // f. The approach.
            gm_wr32(loop_j, (uint32_t)gk_fpi4(cpu, distance() / gk_lit_r8(PY_D_APPROACH_DIV) +
                                                       gk_lit_r8(PY_D_APPROACH_ADD)));
            const int32_t st_ = gm_rdi32(loop_j);
            // The second test of each pair sees the coordinate the first has just written, so it
            // is not an else. From X 10 with target 7 and step 5, X goes to 5 and then back to 10.
            if (gk_gt(X(), tx())) gm_wr32(Q + PP::X, (uint32_t)gk_add32(X(), -st_));
            if (gk_lt(X(), tx())) gm_wr32(Q + PP::X, (uint32_t)gk_add32(X(), st_));
            if (gk_gt(Y(), ty())) gm_wr32(Q + PP::Y, (uint32_t)gk_add32(Y(), -st_));
            if (gk_lt(Y(), ty())) gm_wr32(Q + PP::Y, (uint32_t)gk_add32(Y(), st_));
        }

        // g. Solid objects: pushed toward the ship centre, or sparks.
        auto touching = [&] {
            gm_wr32(l + L_X1, (uint32_t)gk_add32(X(), BOX));
            gm_wr32(l + L_Y1, (uint32_t)gk_add32(Y(), BOX));
            gm_wr32(l + L_EXCLUDED, (uint32_t)-1);
            gm_wr16(l + L_FOUND, 0);
            gk_form1(cpu, me, f1::g_004C5EE0,
                     {(uint32_t)X(), (uint32_t)Y(), l + L_X1, l + L_Y1, l + L_EXCLUDED, l + L_FOUND});
            return gm_rdi16(l + L_FOUND) != 0;
        };
        if (type != -1) {
            gm_wrf(s + st::PyrocoreTargetX, gk_r4(cx() - tx_off));
            gm_wrf(s + st::PyrocoreTargetY, gk_r4(cy()));
            gm_wr32(loop_j, 0);
            // The cap is needed because a solid object may cover the centre as well; after 20
            // pushes the particle stays where it is, even if still touching.
            while (touching() && gm_rdi32(loop_j) < PUSHES) {
                gm_wr32(loop_j, (uint32_t)(gm_rdi32(loop_j) + 1));
                if (gk_gt(X(), tx())) gm_wr32(Q + PP::X, (uint32_t)gk_add32(X(), -PUSH_STEP));
                if (gk_lt(X(), tx())) gm_wr32(Q + PP::X, (uint32_t)gk_add32(X(), PUSH_STEP));
                if (gk_gt(Y(), ty())) gm_wr32(Q + PP::Y, (uint32_t)gk_add32(Y(), -PUSH_STEP));
                if (gk_lt(Y(), ty())) gm_wr32(Q + PP::Y, (uint32_t)gk_add32(Y(), PUSH_STEP));
            }
        } else if (touching()) {
            gm_wr32(l + L_SPARK_ROW, 1);
            gm_wr32(l + L_X1, (uint32_t)gk_add32(X(), BOX));
            gm_wr32(l + L_Y1, (uint32_t)gk_add32(Y(), BOX));
            gm_wr16(l + L_FLAG, GK_TRUE);
            gk_form1(cpu, me, f1::g_004EDAE0,
                     {l + L_SPARK_ROW, 2u, (uint32_t)gk_add32(X(), BOX), (uint32_t)gk_add32(Y(), BOX), l + L_X1,
                      l + L_Y1, l + L_FLAG});
        }
    }
    f.ret(1, 0);
}
