// The final destruction: for 500 frames the object stays drawn under hull
// blasts, debris and sparks, with white screen flashes, particle and burst
// rings, centre blasts, seven sounds of its own and the scene flags other
// code reads; on frame 500 every visible part blows up, on frame 520 the
// stage clock is put 151 frames before the stage's end, and on frame 570
// the object is released.
#include "game/objects/objects_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {
using SD = rec::SpriteDefRecord;
using RR = rec::RectRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using PR = rec::PlayerRecord;
using BS = rec::BeamStateRecord;

enum : uint32_t {
    LIT_ZERO = 0x401400u,           // Single: below it a hull blast lies at the edge
    LIT_HULL_BURST = 0x401718u,     // Single: the hull blast's burst size
    LIT_DEBRIS_BLUE = 0x401738u,    // Single: divides the debris' random blue
    LIT_CHANCE = 0x40184Cu,         // Single: the per-frame chance of the rumbling sound
    LIT_RING_BURST = 0x401848u,     // Single: a burst ring's burst size
    LIT_RING_RADIUS = 0x401850u,    // Single: distance of the ring particles from the centre
    LIT_RING_SPEED = 0x401854u,     // Single: speed of the ring particles
    LIT_RING_DELAY = 0x401868u,     // Single: scale of the ring particles' random delay
    LIT_BURST_BIAS = 0x4016D0u,     // Single: added to the burst ring's sine and cosine
    LIT_RING_SPREAD = 0x4018A0u,    // Single: scale of ring A's random angle
    LIT_ONE = 0x401398u,            // Double: full flash; the closing particle's offset
    LIT_FLASH_FADE = 0x401870u,     // Double: frames over which a flash fades
    LIT_HULL_MAX_Y = 0x401878u,     // Double: lowest hull blast
    LIT_HULL_MAX_X = 0x401880u,     // Double: rightmost hull blast
    LIT_RING_OFFSET = 0x401890u,    // Double: the ring particles' offset from the centre
    LIT_RING_GREEN = 0x4013F0u,     // Double: scale of ring A's random green
    LIT_CENTRE_OFFSET = 0x401840u,  // Double: the centre blast's offset
    LIT_RING_GREEN_BASE = 0x401858u,  // Double: ring A's least green
    LIT_RING_BLUE = 0x401860u,      // Double: scale of ring A's random blue
    LIT_HALF = 0x4016C8u,           // Double: the hit box over it is its centre
};
enum : int32_t {
    HULL_UNTIL = 500, OPENING_UNTIL = 20, OPENING_PEAK = 10, CLOSING_FROM = 480, CLOSING_PEAK = 500,
    RINGS_AT = 120, RUMBLE_AFTER = 130, RUMBLE_BEFORE = 160,
    SIREN_ON = 170, SIREN_OFF = 260, SHAKE_ON = 290, SHAKE_OFF = 340, FLASH_FLAG_UNTIL = 350,
    BURSTS_FROM = 151, BURSTS_UNTIL = 239, BURST_EVERY = 10, BURST_RADIUS_BASE = 280,
    START = 1, BASE_AT = 2, CLOSING_AT = 430, BLAST_AT = 500, CLOCK_AT = 520, LENGTH = 570,
    CLOCK_LEFT = 151, CLOSING_TALLY = 70,
    SOUNDS = 7, SOUND_BUFFERS = 2, SAMPLE_RATE = 44100,
    INVULNERABLE = 600, BEAM_RELEASE = 500, BEAM_STOPPABLE = 1,
    ANGLES = 360, RING_STEP = 15,
    HULL_SIZE = 64, HULL_MAX_X = 736, HULL_MAX_Y = 486,
    DEBRIS_W = 8, DEBRIS_H = 16,
    SPARK_GROUP = 1, HULL_SPARKS = 1,
    ONCE = 0, LOOP = 1,
};
// The sequence's sounds, elements of SequenceSounds.
enum : int32_t { S_BLAST = 0, S_SIREN = 1, S_RUMBLE = 2, S_SHAKE = 3, S_HUM = 4, S_CLOSING = 5, S_END = 6 };
const int32_t CENTRE_BLASTS[] = {325, 365, 395, 415, 425, 427, 429};

// A particle spawn's arguments, as the particle table of the sequence lists them.
struct spawn_args {
    float vx, vy, c1, c2, c3;
    int32_t size, delay, life, kind;
    float param;
};
// Code immediates of the particles.
const spawn_args HULL_BLAST = {0.0f, -1.0f, 1.0f, 1.0f, 1.0f, HULL_SIZE, 0, 20, 11, 0.0f};
const spawn_args CENTRE = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 2000, 15, 5, 2, -100.0f};
const spawn_args CLOSING = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2, 50, 15, 1, 15.0f};
const float DEBRIS_VY = -2.0f, RING_B_GREEN = 0.8f, RING_B_BLUE = 0.3f, BASE_RED = 0.1f, BASE_GREEN = 0.2f;
const int32_t DEBRIS_LIFE = 16, DEBRIS_KIND = 10, RING_SIZE = 30, RING_LIFE = 40, RING_KIND = 15, BASE_KIND = 0;
const float FLASH_RIGHT = 800.0f, FLASH_BOTTOM = 550.0f;

void spawn(guest_cpu* cpu, ob_upd* u, double x, double y, const spawn_args& s) {
    gm_wrf(u->at(OBU_A), s.vx);
    gm_wrf(u->at(OBU_B), s.vy);
    gm_wrf(u->at(OBU_C), s.c1);
    gm_wrf(u->at(OBU_D), s.c2);
    gm_wrf(u->at(OBU_E), s.c3);
    gm_wr32(u->at(OBU_F), (uint32_t)s.delay);
    gm_wr32(u->at(OBU_G), (uint32_t)s.life);
    gm_wr32(u->at(OBU_H), (uint32_t)s.kind);
    gm_wrf(u->at(OBU_ANGLE), s.param);
    gk_form1(cpu, u->me, f1::g_004EA7E0,
             {gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), u->at(OBU_A), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D),
              u->at(OBU_E), (uint32_t)s.size, u->at(OBU_F), u->at(OBU_G), u->at(OBU_H), u->at(OBU_ANGLE)});
}

double rnd(guest_cpu* cpu, ob_upd* u) {
    var_set_error(u->at(OBU_MISSING), VAR_MISSING);
    return gk_import_fp(cpu, "#593", {u->at(OBU_MISSING)});
}

// A burst over (l, t) to (l + size, t + size), the near corner in the Static block's work cells.
void burst(guest_cpu* cpu, ob_upd* u, double size) {
    const uint32_t bx = u->st + st::ObjWorkX, by = u->st + st::ObjWorkY;
    gm_wrf(u->at(OBU_C), gk_r4((double)gm_rdf(bx) + size));
    gm_wrf(u->at(OBU_D), gk_r4((double)gm_rdf(by) + size));
    gk_form1(cpu, u->me, f1::g_004EABE0, {bx, by, u->at(OBU_C), u->at(OBU_D)});
}

// ---- sounds -----------------------------------------------------------------------------------
uint32_t element(ob_upd* u, int32_t k) { return gk_fixed_elem(u->me + me::SndObjectSeries, k); }
bool sound_on() { return gm_rd16(gd::SoundEnabled) != 0; }

// Plays element k with the flags (once or looping) `times` times, while sound is on.
void play(guest_cpu* cpu, ob_upd* u, int32_t k, int32_t flags, int times = 2) {
    const uint32_t slot = element(u, k);
    for (int n = 0; n < times && slot && sound_on(); n++) {
        gm_wr32(u->at(OBU_H), (uint32_t)flags);
        var_set_i2(u->at(OBU_POS), 0);
        gmem_fill(u->at(OBU_VOL), 0, 16, "final destruction");
        gm_wr16(u->at(OBU_VOL), VT_I4 | VT_BYREF);
        gm_wr32(u->at(OBU_VOL) + 8, gd::SoundVolume);
        var_set_error(u->at(OBU_MISSING), VAR_MISSING);
        gk_form1(cpu, u->me, f1::g_004EEAA0,
                 {slot, u->at(OBU_H), u->at(OBU_POS), u->at(OBU_VOL), u->at(OBU_MISSING), u->at(OBU_MISSING)});
        var_clear(cpu, u->at(OBU_POS));
        var_clear(cpu, u->at(OBU_VOL));
        var_clear(cpu, u->at(OBU_MISSING));
    }
}
void stop(guest_cpu* cpu, ob_upd* u, int32_t k) {
    const uint32_t slot = element(u, k);
    if (slot && sound_on()) gk_form1(cpu, u->me, f1::g_004EEF50, {slot});
}
// The seven sounds from their pack into SequenceSounds.
void load_sounds(guest_cpu* cpu, ob_upd* u) {
    const uint32_t pack = u->at(OBU_A), name = u->at(OBU_B), buffers = u->at(OBU_C), rate = u->at(OBU_D);
    gm_wr32(pack, 0);   // the cells hold other steps' values, not Strings
    gm_wr32(name, 0);
    for (gk_for k(u->st + st::ObjPartIndex, 0, SOUNDS - 1); k.test(); k.next()) {
        uint32_t n = gk_int_text(k.i() + 1);
        gk_str_put(name, gk_cat_free(gk_cat_free(gk_lit_bstr_dup(lit::SequenceSoundPrefix), n),
                                     gk_lit_bstr(lit::SequenceSoundSuffix)));
        bstr_free(n);
        gk_str_put(pack, gk_lit_bstr_dup(lit::SequenceSoundPack));
        gm_wr32(buffers, SOUND_BUFFERS);
        gm_wr32(rate, SAMPLE_RATE);
        const int32_t slot = gk_form1_i32(cpu, u->me, f1::g_004EE2E0, {pack, name, buffers, rate});
        if (const uint32_t e = element(u, k.i())) gm_wr32(e, (uint32_t)slot);
        gk_str_put(name, 0);
        gk_str_put(pack, 0);
    }
}

// ---- effects ----------------------------------------------------------------------------------
struct box { double x, y; int32_t w, h; };
box hit_box(uint32_t o) {
    return {gm_rdf(o + OR::X), gm_rdf(o + OR::Y), gm_rdi32(o + OR::HitWidth), gm_rdi32(o + OR::HitHeight)};
}

void hull_blast(guest_cpu* cpu, ob_upd* u, const box& b) {
    const uint32_t bx = u->st + st::ObjWorkX, by = u->st + st::ObjWorkY;
    const double r1 = rnd(cpu, u);
    gm_wrf(bx, gk_r4(b.x + r1 * (b.w - HULL_SIZE)));
    const double r2 = rnd(cpu, u);
    gm_wrf(by, gk_r4(b.y + r2 * (b.h - HULL_SIZE)));
    const double zero = gk_lit_r4(LIT_ZERO);
    if (gk_lt(gm_rdf(bx), zero)) gm_wrf(bx, 0.0f);
    if (gk_lt(gm_rdf(by), zero)) gm_wrf(by, 0.0f);
    if (gk_gt(gm_rdf(bx), gk_lit_r8(LIT_HULL_MAX_X))) gm_wrf(bx, (float)HULL_MAX_X);
    if (gk_gt(gm_rdf(by), gk_lit_r8(LIT_HULL_MAX_Y))) gm_wrf(by, (float)HULL_MAX_Y);
    spawn(cpu, u, gm_rdf(bx), gm_rdf(by), HULL_BLAST);
    burst(cpu, u, gk_lit_r4(LIT_HULL_BURST));
}

void hull_debris(guest_cpu* cpu, ob_upd* u, const box& b) {
    for (int n = 0; n < 2; n++) {
        const double r1 = rnd(cpu, u), r2 = rnd(cpu, u), r3 = rnd(cpu, u), r4 = rnd(cpu, u);
        const spawn_args d = {0.0f, DEBRIS_VY, 1.0f, gk_r4(r3), gk_r4(r4 / gk_lit_r4(LIT_DEBRIS_BLUE)),
                              DEBRIS_W, 0, DEBRIS_LIFE, DEBRIS_KIND, 0.0f};
        spawn(cpu, u, b.x + r1 * (b.w - DEBRIS_W), b.y + r2 * (b.h - DEBRIS_H), d);
    }
}

void hull_spark(guest_cpu* cpu, ob_upd* u, const box& b) {
    gm_wr32(u->at(OBU_A), (uint32_t)SPARK_GROUP);
    gm_wr32(u->at(OBU_B), (uint32_t)gk_fpi4(cpu, b.x + b.w));
    gm_wr32(u->at(OBU_C), (uint32_t)gk_fpi4(cpu, b.y + b.h));
    gm_wrf(u->at(OBU_D), 0.0f);
    gk_form1(cpu, u->me, f1::g_004EDAE0,
             {u->at(OBU_A), (uint32_t)HULL_SPARKS, (uint32_t)gk_fpi4(cpu, b.x), (uint32_t)gk_fpi4(cpu, b.y), u->at(OBU_B),
              u->at(OBU_C), u->at(OBU_D)});
}

// The white screen flash, brightest at frame `peak`; drawn whether or not the frame is.
void flash(guest_cpu* cpu, ob_upd* u, int32_t peak, int32_t c, bool opening) {
    const uint32_t me = u->me, quad = me + me::QuadBackground;
    if (opening) gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    gk_form1(cpu, me, f1::g_00506270,
             {quad, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(FLASH_RIGHT), gk_r4_arg(FLASH_BOTTOM)});
    const int32_t d = peak > c ? peak - c : c - peak;
    const float alpha = gk_r4(gk_lit_r8(LIT_ONE) - d / gk_lit_r8(LIT_FLASH_FADE));
    gk_form1(cpu, me, f1::g_005064E0, {quad, gk_r4_arg(1.0f), gk_r4_arg(1.0f), gk_r4_arg(1.0f), gk_r4_arg(alpha)});
    gm_wr16(u->at(OBU_FLAG), 0);
    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(quad), u->at(OBU_FLAG)});
    if (opening) gm_wr16(me + me::TextureFilterLinear, GK_FALSE);
}

// An entry of the 360-entry angle tables; an angle of 360 or more is the same
// direction as its remainder, so the tables are never read past their end.
double table(ob_upd* u, uint32_t cell, int32_t a) {
    const int32_t i = ((a % ANGLES) + ANGLES) % ANGLES;
    return gm_rdf(gm_rd32(u->me + cell) + 4u * (uint32_t)i);
}

// A ring particle at angle a around the box centre.
void ring_particle(guest_cpu* cpu, ob_upd* u, const box& b, int32_t a, double c2, double c3, double r_delay) {
    const double cs = table(u, me::CosTable, a), sn = table(u, me::SinTable, a);
    const double radius = gk_lit_r4(LIT_RING_RADIUS), speed = gk_lit_r4(LIT_RING_SPEED);
    const double half = gk_lit_r8(LIT_HALF), offset = gk_lit_r8(LIT_RING_OFFSET);
    const spawn_args s = {gk_r4(speed * cs), gk_r4(speed * sn), 1.0f, gk_r4(c2), gk_r4(c3), RING_SIZE,
                          gk_fpi4(cpu, gk_lit_r4(LIT_RING_DELAY) * r_delay), RING_LIFE, RING_KIND, (float)a};
    spawn(cpu, u, radius * cs + b.x + b.w / half - offset, radius * sn + b.y + b.h / half - offset, s);
}

void particle_rings(guest_cpu* cpu, ob_upd* u, const box& b) {
    const uint32_t a_cell = u->st + st::ObjPartIndex;
    for (gk_for k(u->st + st::ObjInnerIndex, 0, ANGLES - 1, RING_STEP); k.test(); k.next()) {
        gm_wr32(a_cell, (uint32_t)gk_fpi4(cpu, gk_lit_r4(LIT_RING_SPREAD) * rnd(cpu, u)));
        const double r2 = rnd(cpu, u), r3 = rnd(cpu, u), r4 = rnd(cpu, u);
        ring_particle(cpu, u, b, gm_rdi32(a_cell), r2 * gk_lit_r8(LIT_RING_GREEN) + gk_lit_r8(LIT_RING_GREEN_BASE),
                      r3 * gk_lit_r8(LIT_RING_BLUE), r4);
    }
    for (gk_for a(a_cell, 0, ANGLES - 1, RING_STEP); a.test(); a.next()) {
        const double r1 = rnd(cpu, u);
        ring_particle(cpu, u, b, a.i(), RING_B_GREEN, RING_B_BLUE, r1);
    }
}

void burst_ring(guest_cpu* cpu, ob_upd* u, const box& b, int32_t t) {
    const uint32_t rho_cell = u->st + st::ObjInnerIndex;
    gm_wr32(rho_cell, (uint32_t)(2 * t - BURST_RADIUS_BASE));
    const double half = gk_lit_r8(LIT_HALF), bias = gk_lit_r4(LIT_BURST_BIAS);
    for (gk_for a(u->st + st::ObjPartIndex, 0, ANGLES - 1, RING_STEP); a.test(); a.next()) {
        const double rho = gm_rdi32(rho_cell);
        gm_wrf(u->st + st::ObjWorkX, gk_r4(b.x + (rho + b.w / half) * (bias + table(u, me::SinTable, a.i())) - rho));
        gm_wrf(u->st + st::ObjWorkY, gk_r4(b.y + (rho + b.h / half) * (bias + table(u, me::CosTable, a.i())) - rho));
        burst(cpu, u, gk_lit_r4(LIT_RING_BURST));
    }
}

void base_particles(guest_cpu* cpu, ob_upd* u, const box& b, int32_t life) {
    const spawn_args s = {0.0f, 0.0f, BASE_RED, BASE_GREEN, 1.0f, b.h, 0, life, BASE_KIND, (float)b.w};
    for (int n = 0; n < 3; n++) spawn(cpu, u, b.x, b.y, s);
}

// Frame 1: the sounds, the guns, both ships shielded, and a beam of player 0 that would outlast the object.
void start(guest_cpu* cpu, ob_upd* u) {
    const uint32_t me = u->me;
    if (sound_on()) {
        load_sounds(cpu, u);
        play(cpu, u, S_HUM, LOOP);
    }
    ob_release_guns(cpu, u);
    for (int32_t k = 0; k < 2; k++)
        if (const uint32_t p = gk_fixed_elem(me + me::Players, k)) gm_wr32(p + PR::InvulnerableFrames, INVULNERABLE);
    const uint32_t beam = gk_fixed_elem(me + me::BeamStates, 0);
    if (beam && gm_rdi32(gd::LastPlayerIndex) == 0 && gm_rd16(beam + BS::InFlight) != 0 &&
        gm_rdi16(beam + BS::BeamKind) == BEAM_STOPPABLE) {
        gm_wr32(beam + BS::ReleaseFrames, BEAM_RELEASE);
        gm_wr32(me + me::StageBackgroundKind, gm_rd32(beam + BS::Strength));
        gm_wrf(beam + BS::Charge, 0.0f);
        gm_wr16(beam + BS::BeamFiring, GK_FALSE);
    }
}

// Frame 500: every visible part blows up over its solid rows.
void final_blast(guest_cpu* cpu, ob_upd* u, uint32_t o) {
    for (gk_for j(u->st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
        const uint32_t parts = gk_dyn(o + OR::Parts);
        gk_import(cpu, "__vbaAryLock", {u->at(OBU_PART_LOCK), parts});
        const uint32_t p = gk_elem(parts, j.i());
        if (p && gm_rd16(p + OP::Visible) != 0) {
            const uint32_t D = ob_take_image(u, p);
            if (D) {
                const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
                const double py = (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY);
                ob_part_blast(cpu, u, p, px + gm_rdi32(D + SD::SrcRect + RR::Left), py + gm_rdi32(D + SD::OutlineTop),
                              px + gm_rdi32(D + SD::SrcRect + RR::Right), py + gm_rdi32(D + SD::OutlineBottom));
            } else {
                ob_blast_tally(cpu, u, p);   // an empty image leaves no sparks or burst
            }
        }
        gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_PART_LOCK)});
    }
}
}  // namespace

int ob_death_final(guest_cpu* cpu, ob_upd* u) {
    const uint32_t me = u->me, o = u->object();
    const int32_t t = gm_rdi32(o + OR::StateTimer);
    const box b = hit_box(o);
    // 1. The hull, drawn only on drawn frames; its effects in every frame.
    if (t < HULL_UNTIL) {
        if (gm_rd16(me + me::DrawThisFrame) != 0) ob_draw_visible_parts(cpu, u);
        if (t % 2 == 0) hull_blast(cpu, u, b);
        hull_debris(cpu, u, b);
        hull_spark(cpu, u, b);
    }
    // 2 and 3.
    if (t < OPENING_UNTIL) flash(cpu, u, OPENING_PEAK, t, true);
    if (t == RINGS_AT) particle_rings(cpu, u, b);
    // 4. A random rumble while the rings spread; Rnd is drawn in every frame.
    const double r = rnd(cpu, u);
    const int16_t g = (int16_t)(gk_bool(gk_lt(r, gk_lit_r4(LIT_CHANCE))) & gk_bool(t < RUMBLE_BEFORE) &
                                gk_bool(t > RUMBLE_AFTER) & (int16_t)gm_rd16(gd::SoundEnabled));
    if (g != 0) play(cpu, u, S_RUMBLE, ONCE);
    // 5 to 10.
    if (t == SIREN_ON) {
        gm_wr16(me + me::SceneFlagA, GK_TRUE);
        gm_wr16(me + me::ScreenFlashFlag, GK_FALSE);
        play(cpu, u, S_SIREN, LOOP);
    }
    if (t == SHAKE_ON) {
        gm_wr16(me + me::SceneFlagB, GK_TRUE);
        gm_wr16(me + me::SceneFlagA, GK_TRUE);
        play(cpu, u, S_SHAKE, ONCE);
    }
    if (t >= BURSTS_FROM && t <= BURSTS_UNTIL && t % BURST_EVERY == 0) burst_ring(cpu, u, b, t);
    if (t >= SHAKE_ON && t <= FLASH_FLAG_UNTIL) gm_wr16(me + me::ScreenFlashFlag, GK_TRUE);
    if (t == SHAKE_OFF) {
        gm_wr16(me + me::SceneFlagB, GK_FALSE);
        gm_wr16(me + me::SceneFlagA, GK_FALSE);
    }
    if (t == SIREN_OFF) {
        gm_wr16(me + me::SceneFlagA, GK_FALSE);
        stop(cpu, u, S_SIREN);
    }
    // 11. The sequence frame u.
    const int32_t n = t + 1;
    gm_wr32(o + OR::StateTimer, (uint32_t)n);
    // 12 to 19.
    if (n == START) start(cpu, u);
    if (n == BASE_AT) {
        base_particles(cpu, u, b, 450);
        gm_wrf(o + OR::Vars, (float)gm_rdi32(me + me::StageBackgroundKind));
        gm_wr32(me + me::StageBackgroundKind, 0);
    }
    for (int32_t c : CENTRE_BLASTS) {
        if (n != c) continue;
        const double k = gk_lit_r8(LIT_CENTRE_OFFSET);
        spawn(cpu, u, b.x + b.w / 2 - k, b.y + b.h / 2 - k, CENTRE);
        play(cpu, u, S_BLAST, ONCE);
    }
    if (n == CLOSING_AT) {
        const double k = gk_lit_r8(LIT_ONE);
        spawn(cpu, u, b.x + b.w / 2 - k, b.y + b.h / 2 - k, CLOSING);
        gm_wr32(me + me::HitTally, (uint32_t)(gm_rdi32(me + me::HitTally) + CLOSING_TALLY));
        play(cpu, u, S_CLOSING, ONCE);
    }
    if (n > CLOSING_FROM) flash(cpu, u, CLOSING_PEAK, n, false);
    if (n == BLAST_AT) {
        stop(cpu, u, S_HUM);
        gm_wr16(me + me::SceneFlagA, GK_FALSE);
        gm_wr32(me + me::StageBackgroundKind, (uint32_t)gk_fpi4(cpu, gm_rdf(o + OR::Vars)));
        final_blast(cpu, u, o);
    }
    if (n == CLOCK_AT) gm_wr32(me + me::StageClock, (uint32_t)(gm_rdi32(me + me::StageLength) - CLOCK_LEFT));
    if (n == LENGTH) {
        play(cpu, u, S_END, ONCE, 3);
        base_particles(cpu, u, b, 10);
        return OB_RELEASE;
    }
    return OB_NEXT;
}
