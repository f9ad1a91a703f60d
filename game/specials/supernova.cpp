// The SUPERNOVA detonation: the per-player trigger, one frame of the running
// blast kind, and the countdown that ends the detonation and releases the
// frozen field. Only one detonation runs at a time for both players; it
// starts in the frame of the press.
#include "game/specials/specials_internal.h"
#include <cmath>
#include "vbrt/variant.h"

using namespace spc;

namespace {

typedef rec::ObjectRecord OR;

enum : int32_t {
    SHIP_PYROCORE = 0, SHIP_FORCE = 1,   // PlayerWeaponRecord.ShipKind
    DEATH_BLOCKS = 4,                    // a dying object in this DeathMode holds the trigger back
    POOLB_LAST = 500,
    PYROCORE_LAST = 3,
    MUSIC_DIM = 10,                      // the music plays at a tenth during a detonation
    BEAM_PLAYERS_LAST = 1,
};

gk_site s_player = {"g_0052A230 Players", 0};
gk_site s_weapons = {"g_0052A230 PlayerWeapons", 0};
gk_site s_particle = {"g_0052A230 PyrocoreParticles", 0};

// The music volume through the Ogg library.
void music_volume(const sn_ctx& c, int32_t v) {
    gk_declare(c.cpu, 0x0040D2A0u, {(uint32_t)v});
}

// A: the trigger of one player; false when a dying object holds the whole
// call back.
bool trigger(const sn_ctx& c, int32_t player) {
    // Steps 1 to 6 decide and steps 7 to 11 start the detonation. A refused attempt returns before
    // step 7 sets the latch, so a key that stays down is tested again on the next call and can
    // fire once the conditions hold.
    const uint32_t me = c.me, st = c.st;
    // 1.
    gm_wr32(c.at(SN_F_ROW), (uint32_t)gk_add32(player, gm_rdi32(gd::LastPlayerIndex)));
    // The callee gets the address of this cell, and for player 1 it would still hold the answer
    // for player 0, so it is reset before the call.
    gm_wr16(c.at(SN_F_DOWN), GK_FALSE);
    gk_form1(c.cpu, me, f1::g_005501C0, {c.at(SN_F_ROW), c.at(SN_F_DOWN)});
    // 2.
    if (!gk_is_true16(c.at(SN_F_DOWN))) {
        // Releasing the key rearms the trigger; the latch set in step 7 would otherwise block
        // later presses.
        gm_wr16(st + st::SupernovaKeyLatch, GK_FALSE);
        return true;
    }
    // 3.
    if (gk_is_true16(st + st::SupernovaKeyLatch)) return true;
    // 4.
    const gk_ref ship = gk_index(gk_fixed_sa(me + me::Players), player, &s_player);
    const gk_ref weapons = gk_index(gk_fixed_sa(me + me::PlayerWeapons), player, &s_weapons);
    const int32_t k = weapons.rdi32(rec::PlayerWeaponRecord::ShipKind);
    // A ShipKind of 0 needs a selected particle and 1 an active Force device. A value above 1
    // passes without a condition of its own, and step 8 then leaves SupernovaKind and
    // SupernovaSlot as they were.
    if (k <= SHIP_PYROCORE) {
        if (ship.rdi32(rec::PlayerRecord::SelectedParticle) < 0) return true;
    } else if (k == SHIP_FORCE) {
        if (!gk_is_true16(me + me::ForceDevice + rec::ForceDevice::Active)) return true;
    }
    // 5.
    if (gk_is_true16(me + me::BehaviourFlag) || ship.rdi32(rec::PlayerRecord::DeathCounter) != 0) return true;
    // 6.
    for (gk_for l(st + st::BehaviourStep, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
        // The counter lives in BehaviourStep because BehaviourIndex still holds the caller's
        // player loop, which steps 8 and 9 read. Counting in BehaviourIndex here would store the
        // wrong player and disturb that loop.
        const uint32_t o = sn_object(l.i());
        if (!o) break;
        // Returning false makes g_0052A230 leave before it runs a frame. It cannot interrupt a
        // running detonation, because step 5 has already returned true when BehaviourFlag is set.
        if (gk_is_true16(o + OR::Dying) && gm_rdi32(o + OR::DeathMode) == DEATH_BLOCKS) return false;
    }
    // 7.
    gm_wr16(st + st::SupernovaKeyLatch, GK_TRUE);
    // From here to the end of the countdown this flag makes step 5 refuse both players, which
    // keeps a single detonation running.
    gm_wr16(me + me::BehaviourFlag, GK_TRUE);
    // 8.
    if (k == SHIP_PYROCORE) {
        const int32_t slot = ship.rdi32(rec::PlayerRecord::SelectedParticle);
        gm_wr32(me + me::SupernovaSlot, (uint32_t)slot);
        const gk_ref p = gk_index(gk_fixed_sa(me + me::PyrocoreParticles), slot, &s_particle);
        // The type has to be read before the branches below zero it, since it selects the blast. A
        // particle of type 3 starts kind 3 and stays present with type 0, while one of type 0
        // starts the ring and loses its Present flag.
        const int32_t type = p.rdi32(rec::PyrocoreParticleRecord::ParticleType);
        gm_wr32(me + me::SupernovaKind, (uint32_t)type);
        if (type == 0) {
            p.wr16(rec::PyrocoreParticleRecord::Present, GK_FALSE);
            p.wr32(rec::PyrocoreParticleRecord::ParticleType, 0);
            gk_form1(c.cpu, me, f1::g_004DD3D0, {st + st::BehaviourIndex});
        } else {
            p.wr32(rec::PyrocoreParticleRecord::ParticleType, 0);
        }
    } else if (k == SHIP_FORCE) {
        gm_wr16(me + me::ForceDevice + rec::ForceDevice::Active, GK_FALSE);
        // Slot -1 tells sn_anchor that no particle was detonated, so it takes the position of the
        // Force device.
        gm_wr32(me + me::SupernovaSlot, (uint32_t)-1);
        const double r = sn_rnd(c);
        // Rnd returns at least 0 and less than 1, so the floor gives whole steps upward from the
        // base, and the full range is not reached.
        const double v = std::floor(r * (double)gk_lit_r4(LIT_SN_FORCE_RANGE)) + (double)gk_lit_r4(LIT_SN_FORCE_BASE);
        gm_wr32(me + me::SupernovaKind, (uint32_t)gk_fpi4(c.cpu, v));
    }
    // 9.
    gm_wr32(st + st::SupernovaPlayer, gm_rd32(st + st::BehaviourIndex));
    // The value -1 asks the kind to initialise itself. This happens later in the same call, when
    // g_0052A230 goes on to run_kind.
    gm_wr32(me + me::SupernovaTimer, (uint32_t)-1);
    // The background must be saved before it is set to 0 below, because the end of the countdown
    // restores it from this cell.
    gm_wr32(me + me::SavedBackgroundKind, gm_rd32(me + me::StageBackgroundKind));
    gm_wrf(me + me::SupernovaOriginX, ship.rdf(rec::PlayerRecord::ShipX));
    gm_wrf(me + me::SupernovaOriginY, ship.rdf(rec::PlayerRecord::ShipY));
    gm_wr32(me + me::StageBackgroundKind, 0);
    // 10.
    for (gk_for l(st + st::BehaviourStep, 0, POOLB_LAST); l.test(); l.next())
        if (const uint32_t e = gk_fixed_elem(me + me::PoolB, l.i())) gm_wr16(e + rec::PoolBRecord::Active, GK_FALSE);
    // With elements 0 to 500 inactive, a highest index of -1 marks the pool as empty and the
    // search for a free element starts at 0 again.
    gm_wr32(me + me::PoolBHighestUsed, (uint32_t)-1);
    gm_wr32(me + me::PoolBFirstFree, 0);
    // 11.
    if (gk_is_true16(gd::SoundEnabled)) {
        // This is an integer division, so a volume of 75 becomes 7. MusicVolume itself stays
        // unchanged, and the end of the detonation sets the full value from it.
        music_volume(c, gm_rdi32(gd::MusicVolume) / MUSIC_DIM);
        gk_form1(c.cpu, me, f1::g_0050C790, {});
        sn_sound(c, me + me::SndSupernovaA, true);
        sn_sound(c, me + me::SndSupernovaB, true);
    }
    // The caller continues with the next player even after a start; BehaviourFlag then prevents a
    // second one.
    return true;
}

// D.2.2: every buffer of the per-player sound slots back at SoundVolume. A
// slot that does not exist, or has no buffers, is passed over.
void restore_beam_volumes(const sn_ctx& c) {
    const uint32_t slots = gk_dyn(gd::SoundBuffers);
    for (gk_for l(c.st + st::BehaviourIndex, 0, BEAM_PLAYERS_LAST); l.test(); l.next()) {
        const int32_t slot = gm_rdi32(gk_fixed_elem(c.me + me::SndBeamB, l.i()));
        // The slot number is compared with the loaded slots before it is used as an index, as in
        // spc_sound_first_buffer.
        if (slot < 0 || slot > gm_rdi32(gd::SoundHighestSlot)) continue;
        const uint32_t record = gk_elem(slots, slot);
        if (!record) continue;
        const uint32_t buffers = gk_dyn(record + rec::SoundSlotRecord::Buffers);
        const int32_t upper = gm_rdi32(record + rec::SoundSlotRecord::BufferUpper);
        // BufferUpper is an inclusive bound: 2 covers buffers 0, 1 and 2, and -1 covers none.
        for (int32_t b = 0; b <= upper; b++) {
            const uint32_t var = gk_elem(buffers, b);
            if (!var) break;
            gk_method(c.cpu, gm_rd32(var), GK_DSBUFFER_SETVOLUME, {gm_rd32(gd::SoundVolume)}, GK_IFACE_DSBUFFER);
        }
    }
}

// B: one frame of the running kind.
sn_tail run_kind(const sn_ctx& c) {
    const int32_t kind = gm_rdi32(c.me + me::SupernovaKind);
    // Negative kinds are taken out first, because the default branch of the switch would otherwise
    // run them as the strike.
    if (kind < 0) return sn_kind_shock(c);
    switch (kind) {
    case 0: return sn_kind_ring(c);
    case 1: return sn_kind_storm(c);
    case 2: return sn_kind_orbit(c);
    case 3: return sn_kind_chain(c);
    case 4: return sn_kind_ripple(c);
    case 6: return sn_kind_hunt(c);
    case 7: return sn_kind_spokes(c);
    // Kind 5 and those above 7 arrive here. Kind 8 has no case of its own, as sn_kind_default
    // chooses between the strike and the dash.
    default: return sn_kind_default(c);
    }
}

}  // namespace

// One call tests the trigger of both players, runs one frame of the active kind and then lowers
// SupernovaTimer. The kind sees the timer before it is lowered: one that starts at 70 runs with
// 70, 69 and so on down to 0, which makes 71 frames, and the decrement to -1 after the last one
// ends the detonation.
void g_0052A230(guest_cpu* cpu) {
    gk_frame f(cpu, SN_F_BYTES);
    const uint32_t me = f.arg(0);
    const sn_ctx c{cpu, me, gk_form1_statics(me), f.base};
    // These scratch cells are filled once per call and passed by reference by the helpers, so a
    // kind must not overwrite them.
    var_set_i2(c.at(SN_F_POS), 0);
    gm_wr16(c.at(SN_F_VOL), VT_I4 | VT_BYREF);
    // The Variant holds the address of SoundVolume at offset 8, so it refers to the current
    // setting and not to a copy.
    gm_wr32(c.at(SN_F_VOL) + 8, gd::SoundVolume);
    var_set_error(c.at(SN_F_MISSING), VAR_MISSING);
    gm_wr32(c.at(SN_F_TRUE), 0xFFFFFFFFu);

    // A.
    for (gk_for l(c.st + st::BehaviourIndex, 0, gm_rdi32(gd::LastPlayerIndex)); l.test(); l.next())
        if (!trigger(c, l.i())) {
            f.ret(1, 0);
            return;
        }
    // B.
    if (!gk_is_true16(me + me::BehaviourFlag)) {
        // The flag may have been set by the trigger just above, in which case the first frame of
        // the blast runs in this same call.
        f.ret(1, 0);
        return;
    }
    // C.
    if (run_kind(c) == SN_TAIL_SCENE && gm_rdi32(me + me::SupernovaTimer) == 0)
        gm_wr16(me + me::SceneFlagA, GK_FALSE);
    // D.
    gm_wr32(me + me::SupernovaTimer, (uint32_t)gk_add32(gm_rdi32(me + me::SupernovaTimer), -1));
    // The kind must have replaced the starting -1 by now; otherwise the decrement gives -2 and the
    // detonation ends in its first frame.
    if (gm_rdi32(me + me::SupernovaTimer) < 0) {
        gm_wr16(me + me::BehaviourFlag, GK_FALSE);
        gm_wr32(me + me::StageBackgroundKind, gm_rd32(me + me::SavedBackgroundKind));
        if (gk_is_true16(gd::SoundEnabled)) {
            // The volumes are put back only while sound is on, matching the condition under which
            // the trigger dimmed the music.
            music_volume(c, gm_rdi32(gd::MusicVolume));
            restore_beam_volumes(c);
        }
        for (gk_for l(c.st + st::BehaviourIndex, 0, gm_rdi32(gd::ObjectHighestUsed)); l.test(); l.next()) {
            const uint32_t o = sn_object(l.i());
            if (!o) break;
            if (gm_rd16(o + OR::InUse) == 0) continue;
            // This undoes the freeze made on a kind's first frame: survivors stop counting as
            // dying and their DeathMode returns to 0.
            gm_wr16(o + OR::Dying, GK_FALSE);
            gm_wr32(o + OR::DeathMode, 0);
        }
    }
    f.ret(1, 0);
}

// ---- helpers the kinds share ------------------------------------------------------------------
namespace spc {

gk_site sn_object_site = {"g_0052A230 ObjectTable", 0};

uint32_t sn_object(int32_t i) { return gk_elem_checked(gk_fixed_sa(gd::ObjectTable), i, &sn_object_site); }

bool sn_is_target(uint32_t o) { return gm_rd16(o + OR::InUse) != 0 && gm_rdi32(o + OR::BlastExempt) == 0; }

void sn_freeze(uint32_t o) {
    gm_wr16(o + OR::Dying, GK_TRUE);
    // The two DeathMode values keep blast targets (0) apart from the other frozen slots (-1). Both
    // differ from 4, the mode that holds the trigger back.
    gm_wr32(o + OR::DeathMode, sn_is_target(o) ? 0u : (uint32_t)-1);
}

// The half width is an integer division: at x 10 with a width of 33 the centre is 10 + 16 = 26.
double sn_centre_x(uint32_t o) { return (double)gm_rdf(o + OR::X) + (double)(gm_rdi32(o + OR::HitWidth) / 2); }
double sn_centre_y(uint32_t o) { return (double)gm_rdf(o + OR::Y) + (double)(gm_rdi32(o + OR::HitHeight) / 2); }

void sn_burst(const sn_ctx& c, uint32_t o) {
    const double x = gm_rdf(o + OR::X), y = gm_rdf(o + OR::Y);
    // The four edges lie in adjacent cells and are passed by address. The full width is added
    // here, so x 10 and width 33 give the edges 10 and 43.
    const uint32_t b = c.at(SN_F_BOX);
    gm_wrf(b + 0, gk_r4(x));
    gm_wrf(b + 4, gk_r4(y));
    gm_wrf(b + 8, gk_r4(x + gm_rdi32(o + OR::HitWidth)));
    gm_wrf(b + 12, gk_r4(y + gm_rdi32(o + OR::HitHeight)));
    gk_form1(c.cpu, c.me, f1::g_004EABE0, {b, b + 4, b + 8, b + 12});
}

void sn_score(const sn_ctx& c, uint32_t o) {
    // The coordinates travel as the bit patterns of Singles, while the player is passed as the
    // address of the SupernovaPlayer cell.
    gk_form1(c.cpu, c.me, f1::g_0050F750,
             {gm_rd32(o + OR::ScoreValue), gk_r4_arg(gk_r4(sn_centre_x(o))), gk_r4_arg(gk_r4(sn_centre_y(o))),
              gk_r4_arg(-1.0f), c.st + st::SupernovaPlayer});
}

void sn_score_and_remove(const sn_ctx& c, int32_t i, uint32_t o) {
    // Burst and score read the object's record, so the removal has to come last.
    sn_burst(c, o);
    sn_score(c, o);
    gk_form1(c.cpu, c.me, f1::g_004AC810, {(uint32_t)i});
}

bool sn_damage(uint32_t o) {
    // The difference is formed in double and stored as a Single; the test below reads the stored
    // value back, so it judges the same hit points that later code sees.
    gm_wrf(o + OR::HitPoints, gk_r4((double)gm_rdf(o + OR::HitPoints) - gk_lit_r8(LIT_SN_DAMAGE)));
    return gk_le(gm_rdf(o + OR::HitPoints), gk_lit_r4(LIT_SN_THRESHOLD));
}

void sn_sound(const sn_ctx& c, uint32_t slot_cell, bool rewind) {
    if (!gk_is_true16(gd::SoundEnabled)) return;
    // The flags go by reference too, so the cell is set again for each sound.
    gm_wr32(c.at(SN_F_FLAGS), 0);
    const uint32_t missing = c.at(SN_F_MISSING);
    gk_form1(c.cpu, c.me, f1::g_004EEAA0,
             {slot_cell, c.at(SN_F_FLAGS), rewind ? c.at(SN_F_POS) : missing, c.at(SN_F_VOL), missing, missing});
}

void sn_explosion_sound(const sn_ctx& c, int32_t n, bool rewind) {
    const uint32_t cell = gk_fixed_elem(c.me + me::SndExplosion, n);
    // A zero address means there is no such element, and no sound is played.
    if (cell) sn_sound(c, cell, rewind);
}

void sn_quad_colour(const sn_ctx& c, uint32_t quad_cell, float r, float g, float b, float a) {
    gk_form1(c.cpu, c.me, f1::g_005064E0, {quad_cell, gk_r4_arg(r), gk_r4_arg(g), gk_r4_arg(b), gk_r4_arg(a)});
}
void sn_quad_rect(const sn_ctx& c, uint32_t quad_cell, double l, double t, double r, double b) {
    gk_form1(c.cpu, c.me, f1::g_00506270,
             {quad_cell, gk_r4_arg(gk_r4(l)), gk_r4_arg(gk_r4(t)), gk_r4_arg(gk_r4(r)), gk_r4_arg(gk_r4(b))});
}
void sn_quad_draw(const sn_ctx& c, uint32_t quad_cell, bool additive) {
    // The drawer takes the SpriteDefs index itself, whereas the colour and rectangle helpers pass
    // on the address of the cell that holds it.
    gk_form1(c.cpu, c.me, f1::g_005072D0, {gm_rd32(quad_cell), c.at(additive ? SN_F_TRUE : SN_F_FALSE)});
}

void sn_anchor(const sn_ctx& c, int32_t* x, int32_t* y) {
    const int32_t slot = gm_rdi32(c.me + me::SupernovaSlot);
    // A slot outside 0 to 3, including the -1 of a Force ship, gives no particle and leads to the
    // Force device below. Its position is stored as Singles and converted to Longs, while a
    // particle's Longs are copied directly.
    const uint32_t p = slot >= 0 && slot <= PYROCORE_LAST ? gk_fixed_elem(c.me + me::PyrocoreParticles, slot) : 0;
    if (p) {
        *x = gm_rdi32(p + rec::PyrocoreParticleRecord::X);
        *y = gm_rdi32(p + rec::PyrocoreParticleRecord::Y);
        return;
    }
    const uint32_t force = c.me + me::ForceDevice;
    *x = gk_fpi4(c.cpu, gm_rdf(force + rec::ForceDevice::X));
    *y = gk_fpi4(c.cpu, gm_rdf(force + rec::ForceDevice::Y));
}

void sn_particle(const sn_ctx& c, float x, float y, float vx, float vy, float r, float g, float b, int32_t size,
                 int32_t wait, int32_t life, int32_t kind, float last) {
    // Position and size go by value and the other values by address. The cells are shared by
    // successive particles, so all nine are rewritten for each call.
    gm_wrf(c.at(SN_F_VX), vx);
    gm_wrf(c.at(SN_F_VY), vy);
    gm_wrf(c.at(SN_F_R), r);
    gm_wrf(c.at(SN_F_G), g);
    gm_wrf(c.at(SN_F_B), b);
    gm_wr32(c.at(SN_F_WAIT), (uint32_t)wait);
    gm_wr32(c.at(SN_F_LIFE), (uint32_t)life);
    gm_wr32(c.at(SN_F_KIND), (uint32_t)kind);
    gm_wrf(c.at(SN_F_LAST), last);
    gk_form1(c.cpu, c.me, f1::g_004EA7E0,
             {gk_r4_arg(x), gk_r4_arg(y), c.at(SN_F_VX), c.at(SN_F_VY), c.at(SN_F_R), c.at(SN_F_G), c.at(SN_F_B),
              (uint32_t)size, c.at(SN_F_WAIT), c.at(SN_F_LIFE), c.at(SN_F_KIND), c.at(SN_F_LAST)});
}

void sn_first_particles(const sn_ctx& c, int32_t wait) {
    int32_t px, py;
    sn_anchor(c, &px, &py);
    // The offset of 8 is half the difference between the sizes 32 and 16, so the two particles
    // share a centre when measured from their corners.
    sn_particle(c, gk_r4((double)px + 8), gk_r4((double)py + 8), 0, 0, 0.5f, 0.5f, 1.0f, 16, wait, 10, 1, 0.0f);
    sn_particle(c, (float)px, (float)py, 0, 0, 0.5f, 0.5f, 1.0f, 32, 10, 10, 2, 2.0f);
}

double sn_cos(const sn_ctx& c, int32_t deg) {
    // Cosine and sine share one result cell, so the value is read out before another lookup can
    // replace it.
    gk_form1(c.cpu, c.me, f1::g_004E9D50, {(uint32_t)deg, c.at(SN_F_TRIG)});
    return gm_rdf(c.at(SN_F_TRIG));
}
double sn_sin(const sn_ctx& c, int32_t deg) {
    gk_form1(c.cpu, c.me, f1::g_004E9DF0, {(uint32_t)deg, c.at(SN_F_TRIG)});
    return gm_rdf(c.at(SN_F_TRIG));
}
// This relies on the missing-argument Variant that g_0052A230 prepares at the start of the call.
double sn_rnd(const sn_ctx& c) { return gk_import_fp(c.cpu, "#593", {c.at(SN_F_MISSING)}); }

void sn_screen_reset(const sn_ctx& c) { gk_form1(c.cpu, c.me, f1::g_004A9FA0, {}); }

float sn_count_down(uint32_t cell) {
    // The returned value is the rounded Single that was stored, so a caller can compare it
    // exactly. Nothing stops the countdown at the threshold; it continues below it.
    const float v = gk_r4((double)gm_rdf(cell) - (double)gk_lit_r4(LIT_SN_STEP));
    gm_wrf(cell, v);
    return v;
}

}  // namespace spc
