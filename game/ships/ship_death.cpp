// The life cycle of a ship after a hit: destruction with its effects and the
// fate of its device; the per-frame contact, invulnerability, ramming, death
// count, shared lives and two-player respawn; the arrival effect of a ship
// that comes back.
#include <SDL.h>
#include "game/ships/ships_internal.h"

using namespace shp;

namespace {
// Runs each ship through contact, ramming, death and return. The per-frame procedure g_0050B710
// tests a living ship and calls g_0050B0D0 to destroy it, which sets DeathCounter to 1 and shows
// the effects. From then on the frame step raises that counter until the attempt ends or, with two
// players and a life left, respawn brings the ship back and plays the arrival effect g_0050A620.
// Lives are held in player 0's record for both ships. Player indices travel as addresses of cells,
// and the form's LoopI and LoopJ carry results between steps.
typedef rec::ForceDevice FD;
typedef rec::PyrocoreParticleRecord PP;
// These are addresses of constants in the program's data, read with gk_lit_r4 for the Singles and
// gk_lit_r8 for the Doubles.
enum : uint32_t {
    // Singles
    S_ZERO = 0x401400u, S_WIDTH = 0x401718u, S_RAM_COST = 0x401738u, S_ARRIVAL_OFFSET = 0x401768u,
    S_CENTRE = 0x401848u, S_RING_RADIUS = 0x401850u, S_RING_DELAY = 0x4023C8u, S_RING_CENTRE = 0x402524u,
    S_RING_SPEED = 0x402614u, S_LINK_SEED = 0x40268Cu,
    // Doubles
    D_RESPAWN_Y = 0x401878u, D_RESPAWN_X = 0x401880u,
};
// DeathCounter is 0 for a living ship, 1 when it is destroyed and 2 at its first dying step; 100
// ends the wait. The two MAX values bound loops whose exit depends on game data.
enum : int32_t {
    KEY_DEVELOPER = 87, KEY_1 = 2, KEY_2 = 3, KEY_3 = 4,  // F11 with a number key
    DEV_INVULNERABLE = 200, DEV_CLOCK_BEFORE_END = 151,
    DEATH_START = 1, DEATH_BURSTS = 2, DEATH_END = 100,
    OUTCOME_ATTEMPT_OVER = 1,
    RAM_STRENGTH = 15, RAM_TALLY = 4, RAM_SPARKS = 100,
    PYRO_COUNT = 4, PYRO_SPARKS = 50, PYRO_CENTRE = 32,
    FORCE_STATE_OUT = 1, FORCE_STATE_BACK = 2, FORCE_STATE_HELD = 3, FORCE_STATE_RETURN = 4, FORCE_STATE_FREE = 5,
    KIND_PYROCORE = 0, KIND_FORCE = 1,
    RING_LAST_DEGREE = 350, RING_STEP = 10,
    // A field with no free spot, or a shield that never drops (NaN from a
    // damaged save), would keep these loops going for ever.
    RESPAWN_TRIES_MAX = 10000, RAM_PASSES_MAX = 10000,
};

// KeyState(code): the key table's element, through its data pointer.
bool key_down(int32_t code) {
    const uint32_t e = gk_fixed_elem(gd::KeyState, code);
    return e && gm_rd16(e) != 0;
}

// The ship's box at its position, rounded to Longs.
struct box { int32_t l, t, r, b; };
// Each edge is rounded after the position is added, so the whole box follows the fractional
// position of the ship.
box ship_box(guest_cpu* cpu, uint32_t s, uint32_t w) {
    const double x = gm_rdf(s + PR::ShipX), y = gm_rdf(s + PR::ShipY);
    return {gk_fpi4(cpu, x + gm_rdi32(w + PW::HitBoxLeft)), gk_fpi4(cpu, y + gm_rdi32(w + PW::HitBoxTop)),
            gk_fpi4(cpu, x + gm_rdi32(w + PW::HitBoxRight)), gk_fpi4(cpu, y + gm_rdi32(w + PW::HitBoxBottom))};
}
// Tests the box at a position the ship does not hold yet, so respawn can try the partner's place
// without moving the ship first.
bool box_taken(guest_cpu* cpu, uint32_t me, uint32_t w, double x, double y) {
    return scan(cpu, me, gk_fpi4(cpu, x + gm_rdi32(w + PW::HitBoxLeft)), gk_fpi4(cpu, y + gm_rdi32(w + PW::HitBoxTop)),
                gk_fpi4(cpu, x + gm_rdi32(w + PW::HitBoxRight)), gk_fpi4(cpu, y + gm_rdi32(w + PW::HitBoxBottom)));
}

// One area hit on the ship's box for attacker p; the strength left over.
int32_t ram_hit(guest_cpu* cpu, uint32_t me, const box& b, uint32_t p_cell) {
    gk_frame f(cpu, 28);
    gm_wr32(f.at(8), 0xFFFFFFFFu);  // no object excluded
    gk_form1(cpu, me, f1::g_004C3E10,
             {(uint32_t)b.l, (uint32_t)b.t, (uint32_t)b.r, (uint32_t)b.b, (uint32_t)RAM_STRENGTH, f.at(0), f.at(4),
              f.at(8), f.at(12), f.at(16), p_cell, f.at(20)});
    return gm_rdi32(f.at(20));
}

void destroy(guest_cpu* cpu, uint32_t me, uint32_t p_cell) { gk_form1(cpu, me, f1::g_0050B0D0, {p_cell}); }
void stop_sounds(guest_cpu* cpu, uint32_t me) { gk_form1(cpu, me, f1::g_0050C790, {}); }
// Tests for exactly 100 because the counter keeps rising afterwards: the outcome is set on one
// frame and not again on 101 and later.
void attempt_over(uint32_t me, uint32_t s) {
    if (gm_rdi32(s + PR::DeathCounter) == DEATH_END) {
        gm_wr32(me + me::StageOutcome, OUTCOME_ATTEMPT_OVER);
        gm_wr16(me + me::MenuStateReset, GK_TRUE);
    }
}

// Two-player respawn: a shared life, the beam state cleared, a free spot, the
// history moved along, the arrival effect.
void respawn(guest_cpu* cpu, uint32_t me, int32_t p, uint32_t p_cell) {
    const uint32_t p0 = player(me, 0);
    stop_sounds(cpu, me);
    gm_wr32(p0 + PR::Lives, (uint32_t)(gm_rdi32(p0 + PR::Lives) - 1));
    gk_form1(cpu, me, f1::g_004A6F10, {p_cell});
    // Without these resets a charge or a beam in flight from before the death would carry over to
    // the returning ship.
    const uint32_t b = beam(me, p);
    gm_wrf(b + BS::Charge, 0.0f);
    gm_wr16(b + BS::InFlight, GK_FALSE);
    gm_wr16(b + BS::BeamFiring, GK_FALSE);
    gm_wr32(b + BS::ReleaseFrames, 0);

    const uint32_t s = player(me, p), w = weapons(me, p), mate = player(me, 1 - p);
    // The partner's place is tried first. If it is taken, the ship's own position is tested and
    // then random ones, until one is free or 10000 draws have been made.
    if (!box_taken(cpu, me, w, gm_rdf(mate + PR::ShipX), gm_rdf(mate + PR::ShipY))) {
        gm_wrf(s + PR::ShipX, gm_rdf(mate + PR::ShipX));
        gm_wrf(s + PR::ShipY, gm_rdf(mate + PR::ShipY));
    } else {
        int tries = 0;
        while (box_taken(cpu, me, w, gm_rdf(s + PR::ShipX), gm_rdf(s + PR::ShipY))) {
            if (tries++ == RESPAWN_TRIES_MAX) {
                SDL_Log("jogo: g_0050B710: nenhum lugar livre para a nave %d após %d tentativas (fica no último)", p,
                        RESPAWN_TRIES_MAX);
                break;
            }
            gm_wrf(s + PR::ShipX, gk_r4(rnd(cpu) * gk_lit_r8(D_RESPAWN_X)));
            gm_wrf(s + PR::ShipY, gk_r4(rnd(cpu) * gk_lit_r8(D_RESPAWN_Y)));
        }
    }
    // All history entries get the new position and no push, so nothing that reads the history sees
    // a jump from the place of death.
    for (int32_t k = 0; k <= HISTORY_NEWEST; k++) {
        const uint32_t h = history(me, p, k);
        gm_wrf(h + PR::ShipX, gm_rdf(s + PR::ShipX));
        gm_wrf(h + PR::ShipY, gm_rdf(s + PR::ShipY));
        gm_wrf(h + PR::PushX, 0.0f);
        gm_wrf(h + PR::PushY, 0.0f);
    }
    gk_form1(cpu, me, f1::g_0050A620, {p_cell, s + PR::ShipX, s + PR::ShipY});
}

// The red link between the two ships while the attempt ends.
void link_effect(guest_cpu* cpu, uint32_t me, uint32_t s) {
    gm_wr32(me + me::LoopI, (uint32_t)gk_fpi4(cpu, gk_lit_r4(S_LINK_SEED) * rnd(cpu)));
    if (gm_rd16(me + me::DrawThisFrame) == 0) return;
    const uint32_t quad = me + me::QuadFullScreen;
    const double wdt = gk_lit_r4(S_WIDTH), c = gk_lit_r4(S_CENTRE);
    for (int32_t i = 0; i <= 1; i++) {
        const uint32_t q = player(me, i);
        const double x = gm_rdf(q + PR::ShipX), y = gm_rdf(q + PR::ShipY);
        // The quad is red for g_004D13C0 and white for quad_draw, and white is the colour it keeps
        // after the loop.
        quad_colour(cpu, me, quad, 1.0f, 0.0f, 0.0f, 1.0f);
        gk_frame f(cpu, 4);
        gm_wr16(f.at(0), GK_TRUE);
        gk_form1(cpu, me, f1::g_004D13C0,
                 {quad, gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), gk_r4_arg(gk_r4(x + wdt)), gk_r4_arg(gk_r4(y + wdt)),
                  f.at(0)});
        quad_colour(cpu, me, quad, 1.0f, 1.0f, 1.0f, 1.0f);
        quad_draw(cpu, me, gm_rd32(quad), 1);
    }
    const uint32_t a = player(me, 0), b = player(me, 1);
    const float x1 = gk_r4(c + gm_rdf(a + PR::ShipX)), y1 = gk_r4(c + gm_rdf(a + PR::ShipY)),
                x2 = gk_r4(c + gm_rdf(b + PR::ShipX)), y2 = gk_r4(c + gm_rdf(b + PR::ShipY));
    // The jitter is the death count itself, so the link grows wilder as the count rises.
    const float jitter = (float)gm_rdi32(s + PR::DeathCounter);
    // The wide red bolt is drawn first and the narrow white one after it, with the same ends and
    // the same seed cell.
    bolt(cpu, me, x1, y1, x2, y2, 5.0f, 5, jitter, 1.0f, 0.0f, 0.0f, me + me::LoopI, 1);
    bolt(cpu, me, x1, y1, x2, y2, 2.0f, 5, jitter, 1.0f, 1.0f, 1.0f, me + me::LoopI, 1);
}

// The two ships' kind 17 particles are started before the reddish kind 16 ones. All four start
// where the ships are at that moment and do not move.
void bursts(guest_cpu* cpu, uint32_t me) {
    struct burst { int ship; float g, b; int32_t kind; };
    static const burst kBursts[] = {{0, 1.0f, 1.0f, 17}, {1, 1.0f, 1.0f, 17}, {0, 0.3f, 0.3f, 16}, {1, 0.3f, 0.3f, 16}};
    for (const burst& u : kBursts) {
        const uint32_t q = player(me, u.ship);
        particle(cpu, me, gm_rdf(q + PR::ShipX), gm_rdf(q + PR::ShipY), 0.0f, 0.0f, 1.0f, u.g, u.b, 64, 0, 50, u.kind,
                 1.0f);
    }
}
}  // namespace

// Destroys the ship whose index the second argument points to. It does nothing for a bad index,
// for an invulnerable ship or for one already dying, so repeated calls in one frame start a single
// death. It neither takes a life nor decides the outcome; g_0050B710 does that from the counter
// set here.
void g_0050B0D0(guest_cpu* cpu) {
    const uint32_t me = ARG(0), a_p = ARG(1);
    static gk_site s_ship = {"g_0050B0D0 Players", 0}, s_weapons = {"g_0050B0D0 PlayerWeapons", 0};
    const int32_t p = gm_rdi32(a_p);
    const gk_ref ship = gk_index(gk_fixed_sa(me + me::Players), p, &s_ship);
    const gk_ref wpn = gk_index(gk_fixed_sa(me + me::PlayerWeapons), p, &s_weapons);
    if (!ship.ok() || !wpn.ok()) { RET(2, 0); return; }
    const uint32_t s = ship.a, w = wpn.a;
    if (gm_rdi32(s + PR::InvulnerableFrames) > 0 || gm_rdi32(s + PR::DeathCounter) != 0) { RET(2, 0); return; }

    gm_wr32(s + PR::DeathCounter, DEATH_START);
    rumble(cpu, me, 5, 50, a_p);
    const double x = gm_rdf(s + PR::ShipX), y = gm_rdf(s + PR::ShipY);
    // The edges stay in doubles: the sparks take them rounded to Longs, the cloud as Singles.
    const double l = x + gm_rdi32(w + PW::HitBoxLeft), t = y + gm_rdi32(w + PW::HitBoxTop),
                 r = x + gm_rdi32(w + PW::HitBoxRight), b = y + gm_rdi32(w + PW::HitBoxBottom);
    sparks_box(cpu, me, 500, gk_fpi4(cpu, l), gk_fpi4(cpu, t), gk_fpi4(cpu, r), gk_fpi4(cpu, b), 0);
    sparks_box(cpu, me, 100, gk_fpi4(cpu, l), gk_fpi4(cpu, t), gk_fpi4(cpu, r), gk_fpi4(cpu, b), 1);
    cloud(cpu, me, gk_r4(l), gk_r4(t), gk_r4(r), gk_r4(b), 0.2f, 0.2f, 1.0f, 32, 10, 15);

    const int32_t kind = gm_rdi32(w + PW::ShipKind);
    if (kind == KIND_PYROCORE) {
        for (int32_t i = 0; i < PYRO_COUNT; i++) {
            const uint32_t q = gk_fixed_elem(me + me::PyrocoreParticles, i);
            if (!q || gm_rd16(q + PP::Present) == 0) continue;
            // Both corners are the same point, 32 pixels in from the particle's position: X = 100
            // gives sparks at 132.
            const int32_t px = gm_rdi32(q + PP::X) + PYRO_CENTRE, py = gm_rdi32(q + PP::Y) + PYRO_CENTRE;
            sparks_box(cpu, me, PYRO_SPARKS, px, py, px, py, 1);
        }
    } else if (kind == KIND_FORCE && gm_rd16(me + me::ForceDevice + FD::Active) != 0) {
        const uint32_t force = me + me::ForceDevice;
        // With two players, a Force above level 0 survives its owner once. Level 0 is written
        // below, so another death before it gains a level takes the other branch, where it
        // vanishes in a cloud.
        if (gm_rdi32(gd::LastPlayerIndex) == 1 && gm_rdi32(force + FD::Level) > 0 &&
            gm_rd16(gd::SpecialObjectActive) == 0) {
            // The partner keeps the Force, back at level 0.
            const int32_t state = gm_rdi32(force + FD::State);
            // States OUT (1) and FREE (5) become HELD (3), and BACK (2) becomes RETURN (4). HELD
            // and RETURN stay as they are.
            if (state == FORCE_STATE_OUT || state == FORCE_STATE_FREE) gm_wr32(force + FD::State, FORCE_STATE_HELD);
            else if (state == FORCE_STATE_BACK) gm_wr32(force + FD::State, FORCE_STATE_RETURN);
            gm_wr32(force + FD::Level, 0);
        } else {
            const double fx = gm_rdf(force + FD::X), fy = gm_rdf(force + FD::Y), wdt = gk_lit_r4(S_WIDTH);
            cloud(cpu, me, gk_r4(fx), gk_r4(fy), gk_r4(fx + wdt), gk_r4(fy + wdt), 1.0f, 0.2f, 0.3f, 32, 10, 15);
            gm_wr16(force + FD::Active, GK_FALSE);
        }
    }
    if (gm_rd16(gd::SoundEnabled) != 0) sound(cpu, me, me + me::SndScrape);
    RET(2, 0);
}

// Handles every ship once per call. Two frame cells hold the player index and the partner's index,
// because destroy, ram_hit and respawn take their address.
void g_0050B710(guest_cpu* cpu) {
    gk_frame f(cpu, 8);
    const uint32_t me = f.arg(0), p_cell = f.at(0), mate_cell = f.at(4);
    const uint32_t p0 = player(me, 0);

    // Developer keys: F11 with 2, 1 or 3.
    if (key_down(KEY_DEVELOPER) && key_down(KEY_2)) {
        gm_wr32(p0 + PR::InvulnerableFrames, DEV_INVULNERABLE);
        gm_wr32(p0 + PR::Score, 0);
    }
    if (key_down(KEY_DEVELOPER) && key_down(KEY_1)) {
        // With a StageLength of 5000 the clock jumps to 4849.
        gm_wr32(me + me::StageClock, (uint32_t)(gm_rdi32(me + me::StageLength) - DEV_CLOCK_BEFORE_END));
        gm_wr32(p0 + PR::Score, 0);
    }
    if (key_down(KEY_DEVELOPER) && key_down(KEY_3)) {
        gm_wr32(me + me::StageOutcome, OUTCOME_ATTEMPT_OVER);
        gm_wr32(p0 + PR::Lives, 0);
    }

    const int32_t last = gm_rdi32(gd::LastPlayerIndex);
    for (int32_t p = 0; p <= last; p++) {
        gm_wr32(p_cell, (uint32_t)p);
        const uint32_t s = player(me, p), w = weapons(me, p);
        if (!s || !w) break;
        // A ship with locked controls skips everything below, including its death count.
        if (gm_rdi32(s + PR::ControlsLocked) != 0) continue;
        if (gk_lt((double)gm_rdf(s + PR::ShipX), gk_lit_r4(S_ZERO))) gm_wrf(s + PR::ShipX, 0.0f);

        if (gm_rdi32(s + PR::DeathCounter) == 0) {
            if (gm_rdi32(s + PR::InvulnerableFrames) > 0) {
                // Damage taken while invulnerable comes back.
                gm_wr32(s + PR::InvulnerableFrames, (uint32_t)(gm_rdi32(s + PR::InvulnerableFrames) - 1));
                // The shield is taken from the newest history entry, which history_shift fills
                // from the player record. Contact and ramming are skipped, so an invulnerable ship
                // passes through obstacles.
                gm_wrf(s + PR::Shield, gm_rdf(history(me, p, HISTORY_NEWEST) + PR::Shield));
                continue;
            }
            if (gk_gt(gm_rdf(s + PR::Shield), gm_rdf(s + PR::MaxShield))) gm_wrf(s + PR::Shield, gm_rdf(s + PR::MaxShield));
            const box b = ship_box(cpu, s, w);
            // Contact found by this scan destroys the ship whatever its shield; the shield matters
            // for ramming alone.
            if (scan(cpu, me, b.l, b.t, b.r, b.b)) {
                destroy(cpu, me, p_cell);
                continue;
            }
            // Ramming: every absorbed hit costs shield, until a hit passes or the ship dies.
            gm_wr32(me + me::LoopJ, 0);
            for (int pass = 0;; pass++) {
                if (pass == RAM_PASSES_MAX) {
                    SDL_Log("jogo: g_0050B710: a nave %d bateu %d vezes num só quadro (para)", p, RAM_PASSES_MAX);
                    break;
                }
                // The box is computed once, as the ship does not move during the loop. If the
                // first hit returns 15 the loop ends at no cost. If it returns 0, shield is taken
                // and the hit repeated, so one frame can cost several times S_RAM_COST. A shield
                // that lands exactly on S_ZERO survives.
                gm_wr32(me + me::LoopI, (uint32_t)ram_hit(cpu, me, b, p_cell));
                if (gm_rdi32(me + me::LoopI) < RAM_STRENGTH) {
                    gm_wr32(me + me::LoopJ, 1);
                    gm_wrf(s + PR::Shield, gk_r4((double)gm_rdf(s + PR::Shield) - gk_lit_r4(S_RAM_COST)));
                    if (gk_lt((double)gm_rdf(s + PR::Shield), gk_lit_r4(S_ZERO))) {
                        destroy(cpu, me, p_cell);
                        break;
                    }
                }
                if (gm_rdi32(me + me::LoopI) == RAM_STRENGTH) break;
            }
            if (gm_rdi32(me + me::LoopJ) == 1) {
                // Added once per frame however many hits were absorbed, and also when the last of
                // them destroyed the ship.
                gm_wr32(me + me::HitTally, (uint32_t)(gm_rdi32(me + me::HitTally) + RAM_TALLY));
                const double x = gm_rdf(s + PR::ShipX), y = gm_rdf(s + PR::ShipY);
                const int32_t hl = gm_rdi32(w + PW::HitBoxLeft), ht = gm_rdi32(w + PW::HitBoxTop);
                // The centre of the hit box, with half the width in whole pixels: left 4 and right
                // 31 give 27 / 2 = 13, so the centre lies at x + 17.
                const int32_t cx = gk_fpi4(cpu, x + hl + (gm_rdi32(w + PW::HitBoxRight) - hl) / 2);
                const int32_t cy = gk_fpi4(cpu, y + ht + (gm_rdi32(w + PW::HitBoxBottom) - ht) / 2);
                sparks_around(cpu, me, cx, cy, RAM_SPARKS);
                rumble(cpu, me, 3, 40, p_cell);
            }
            continue;
        }

        // Dying.
        gm_wr32(s + PR::DeathCounter, (uint32_t)(gm_rdi32(s + PR::DeathCounter) + 1));
        const int32_t lives = gm_rdi32(p0 + PR::Lives);
        // A lone ship does not respawn here; its count runs to 100 and sets the outcome. The music
        // fade starts only when no life is left.
        if (gm_rdi32(gd::LastPlayerIndex) != 1) {
            stop_sounds(cpu, me);
            if (gm_rdi32(p0 + PR::Lives) <= 0) gm_wr32(me + me::MusicFadeStep, 0xFFFFFFFFu);
            attempt_over(me, s);
        } else if (lives > 0 && gm_rd16(gd::SpecialObjectActive) == 0) {
            // Tested with >= because the counter can already be beyond 100: a ship that dropped
            // into the branch below while a special object was active can still return once that
            // object is gone.
            if (gm_rdi32(s + PR::DeathCounter) >= DEATH_END) respawn(cpu, me, p, p_cell);
        } else {
            const uint32_t mate = player(me, 1 - p);
            // Reached when no shared life is left or a special object is active, so one death ends
            // the attempt for both ships.
            if (gm_rdi32(mate + PR::DeathCounter) == 0) {
                // The partner goes down with this ship.
                gm_wr32(s + PR::DeathCounter, DEATH_END);
                // destroy returns early for an invulnerable ship, so the partner's frames must be
                // cleared first or it would stay alive.
                gm_wr32(mate + PR::InvulnerableFrames, 0);
                gm_wr32(mate_cell, (uint32_t)(1 - p));
                destroy(cpu, me, mate_cell);
            } else {
                if (gm_rdi32(p0 + PR::Lives) <= 0) gm_wr32(me + me::MusicFadeStep, 0xFFFFFFFFu);
                if (gm_rdi32(s + PR::DeathCounter) == DEATH_BURSTS) bursts(cpu, me);
                attempt_over(me, s);
            }
            link_effect(cpu, me, s);
        }
    }
    f.ret(1, 0);
}

// The position arrives as two addresses, and respawn passes the ship's own cells. X and Y read
// those cells anew each time they are used.
void g_0050A620(guest_cpu* cpu) {
    gk_frame f(cpu, 0);
    const uint32_t me = f.arg(0), a_p = f.arg(1), a_x = f.arg(2), a_y = f.arg(3);
    static gk_site s_weapons = {"g_0050A620 PlayerWeapons", 0};
    const gk_ref wpn = gk_index(gk_fixed_sa(me + me::PlayerWeapons), gm_rdi32(a_p), &s_weapons);
    const double k = gk_lit_r4(S_CENTRE), d = gk_lit_r4(S_ARRIVAL_OFFSET);
    auto X = [&] { return (double)gm_rdf(a_x); };
    auto Y = [&] { return (double)gm_rdf(a_y); };

    particle(cpu, me, gk_r4(X() + k), gk_r4(Y() + k), 0.0f, 0.0f, 1.0f, 0.5f, 0.4f, 0, 0, 50, 14, 16.0f);
    particle(cpu, me, gk_r4(X() + k), gk_r4(Y() + k), 0.0f, 0.0f, 0.9f, 0.4f, 0.3f, 0, 0, 50, 14, 8.0f);
    particle(cpu, me, gk_r4(X() + k), gk_r4(Y() + k), 0.0f, 0.0f, 0.8f, 0.4f, 0.3f, 0, 10, 40, 2, 6.0f);
    // Four flashes start at distance d to the left, above, right and below, each moving one unit
    // per step towards the given position.
    particle(cpu, me, gk_r4(X() - d), gm_rdf(a_y), 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 64, 0, 50, 11, 0.0f);
    particle(cpu, me, gm_rdf(a_x), gk_r4(Y() - d), 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 64, 0, 50, 11, 0.0f);
    particle(cpu, me, gk_r4(X() + d), gm_rdf(a_y), -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 64, 0, 50, 11, 0.0f);
    particle(cpu, me, gm_rdf(a_x), gk_r4(Y() + d), 0.0f, -1.0f, 1.0f, 1.0f, 1.0f, 64, 0, 50, 11, 0.0f);
    const bool pyro = wpn.rdi32(PW::ShipKind) == KIND_PYROCORE;
    // Three identical particles are stacked in one place. Their colour is warm (1, 0.7, 0.5) for
    // the Pyrocore ship and bluish (0.7, 0.7, 1) for other kinds.
    for (int i = 0; i < 3; i++)
        particle(cpu, me, gk_r4(X() - k), gk_r4(Y() - k), 0.0f, 0.0f, pyro ? 1.0f : 0.7f, 0.7f, pyro ? 0.5f : 1.0f, 128,
                 0, 50, 0, 128.0f);

    // The ring, every ten degrees; its counter is a local (callers loop on LoopI and LoopJ).
    const double radius = gk_lit_r4(S_RING_RADIUS), centre = gk_lit_r4(S_RING_CENTRE),
                 speed = gk_lit_r4(S_RING_SPEED);
    // Angles 0 to 350 give 36 particles. The same cosine and sine set both the starting point and
    // the velocity, so each particle travels along its own radius. The random delay keeps them
    // from all appearing at once.
    for (int32_t t = 0; t <= RING_LAST_DEGREE; t += RING_STEP) {
        const double c = gm_rdf(gk_fixed_elem(me + me::CosTable, t)), sn = gm_rdf(gk_fixed_elem(me + me::SinTable, t));
        const int32_t delay = gk_fpi4(cpu, gk_lit_r4(S_RING_DELAY) * rnd(cpu));
        particle(cpu, me, gk_r4(radius * c + X() + k - centre), gk_r4(radius * sn + Y() + k - centre), gk_r4(speed * c),
                 gk_r4(speed * sn), 1.0f, 0.4f, 0.2f, 30, delay, 30, 15, (float)t);
    }
    rumble(cpu, me, 1, 30, a_p);
    if (gm_rd16(gd::SoundEnabled) != 0) sound(cpu, me, me + me::SndShipWreck);
    f.ret(4, 0);
}
