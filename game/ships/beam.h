// The charge-beam procedure's shared pieces: the pass of one player, the
// image constants its sections read, and the sections themselves. Every
// section works on guest memory only (the Static block, SrcRect, LoopI and
// the quads), so player 1's pass sees what player 0's left.
#pragma once
#include "game/ships/ships_internal.h"

namespace shp {

// Constants of the image the charge beam reads (Single unless marked Double).
enum : uint32_t {
    LIT_BEAM_EMPTY = 0x401400u,         // charge a release, the glow and the common end need
    LIT_BEAM_CAP = 0x4037B0u,           // charge above which a step stores the full charge
    LIT_BEAM_STEP = lit::EntryBarFade,  // Double: charge per charging frame
    LIT_PITCH0_SLOPE = lit::LoadBandY,  // kind-0 charging sound: frequency per unit of charge
    LIT_PITCH0_BASE = 0x40268Cu,
    LIT_PITCH1_SLOPE = lit::PercentScale, // kind-1 charging sound
    LIT_PITCH1_BASE = 0x403988u,
    LIT_RELEASE_SOUND0 = 0x4024A8u,     // kind 0: charge above which the release sounds
    LIT_TALLY_DIV = 0x401748u,          // charge per HitTally point
    LIT_CHARGE_PER_PIXEL = 0x4024B8u,   // kind 0: charge per pixel of thickness
    LIT_FLASH_OFFSET = 0x401750u,       // flash particle offset; half the side of a mote
    LIT_BODY_MARGIN = lit::PivotDivisor, // Double: margin above and below a fading body
    LIT_TAIL_LENGTH = 0x402524u,        // length of the body's tail piece
    LIT_GREEN_FACTOR = lit::SetBarRedScale, // Double: green of the body per weapon level
    LIT_GREEN_OFFSET = lit::SetBarGreenBias, // Double
    LIT_FADE_DIV = 0x401870u,           // Double: EndTimer per unit of alpha; curtain gap
    LIT_RIBBON_DIV = lit::ErrorFormCentreDivisor, // Size per unit of ribbon half width
    LIT_MOTE_SPEED = lit::ExtentSizeBias, // base mote speed; closing factor of the lower band
    LIT_MOTE_SPAWN_TOP = 0x403910u,     // charge up to which new motes appear
    LIT_MOTE_FADE = 0x403918u,          // Double: distance at which a mote is transparent
    LIT_MOTE_ARRIVED = 0x403914u,       // opacity at which a mote has arrived
    LIT_SPAWN_WIDTH = lit::SetupOpeningDivisor, // Double: spawn area
    LIT_SPAWN_HEIGHT = 0x402540u,       // Double
    LIT_CURTAIN_OPAQUE = 0x40390Cu,     // charge of a fully opaque curtain
    LIT_CURTAIN_CLOSE = 0x403908u,      // charge at which the bands start to close
    LIT_CURTAIN_SPAN = lit::LoadBandRise, // charge over which they close
    LIT_BEAM_MIN = lit::LoadBandRise,   // least released charge a kind-0 beam flies with
};

// Values of the procedure itself.
enum : uint32_t {
    FULL_CHARGE_BITS = 0x43250000u,     // 165.0: only this exact Single counts as full
    POW_EXP_LO = 0xA0000000u,           // 1.6 as a Single widened to Double
    POW_EXP_HI = 0x3FF99999u,
};
enum : int32_t {
    SHOTS_PER_STEP = 19,
    PITCH0_FULL = 30000,
    PITCH1_FULL = 18000,
    FULL_STRENGTH = 8500,
    FORCE_EXTRA = 1500,
    FULL_TALLY = 10,
    END_FRAMES = 10,
    MOTES_PER_PLAYER = 5,               // player p: records 5p to 5p + 5
    SCREEN_W = 800,
    CURTAIN_FLOOR = 550,
    STRIP_HALF = 5,
};

// One player's pass: Me, the Static block, p and its records.
struct beam_pass {
    guest_cpu* cpu;
    uint32_t me, st;
    int32_t p;
    uint32_t bs, pl, pw;
    bool sound_on() const { return gm_rd16(gd::SoundEnabled) != 0; }
    bool full() const { return gm_rd32(bs + BS::Charge) == FULL_CHARGE_BITS; }
};

// The cell of SndBeamB or SndBeamC for the current BeamKind; 0 (no sound,
// one log line) when a restored kind lies outside the arrays.
uint32_t beam_sound_cell(const beam_pass& b, uint32_t array);
// The looping charging sound at the frequency in LoopI.
void beam_charge_sound(const beam_pass& b, uint32_t slot_cell);
// Sections in the order of a pass.
void beam_keys(const beam_pass& b);        // FORCEMODE, kind switch, trigger, charging or release
void beam_release(const beam_pass& b);
void beam_end_effect(const beam_pass& b);
void beam_kind1(const beam_pass& b);       // release phases or charging bolts, then the ball
void beam_dispatch(const beam_pass& b);    // the one section of the kind, flight and ship
// A flying kind-0 beam released below the minimum charge ends at once,
// charge and all, unmoved and undrawn: true when it did.
bool beam_min_charge_cancel(const beam_pass& b);
void beam_glow(const beam_pass& b);        // charging glow: rectangle, smoke puff, the ship kind's glow
void beam_pyrocore(const beam_pass& b);    // the Pyrocore ship's flying beam
void beam_common_end(const beam_pass& b);  // motes and curtain

}  // namespace shp
