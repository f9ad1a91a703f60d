// Internals of subsystem 13 shared by its files: constants of the game image
// the line drawers and overlays read, the vertex fields of a quad, the frame
// of a SUPERNOVA detonation with the helpers its blast kinds share, and the
// bodies of the scripted scenes with the helpers they share.
#pragma once
#include "game/specials/specials.h"
#include "game/common/gk.h"
#include "game/common/gamedata.h"
#include "machine/rt.h"

namespace spc {

// Constants of the game image.
enum : uint32_t {
    LIT_SAVED_RANDOM_RANGE = 0x40268Cu,  // Single: range of the Rnd value a bolt saves before it seeds
    LIT_SHIFT_BOUND = 0x4016D0u,         // Single: subtracted from LastIndex for the ribbon's shift loop
    LIT_ALPHA_FLOOR = 0x401400u,         // Single: floor of every overlay alpha
    LIT_ECHO_CAP = 0x401838u,            // Single: an echo alpha below it rises, else it is held at 0.5
    LIT_ECHO_RISE = 0x404590u,           // Double: rise of an echo alpha per drawn call
    LIT_FADE_FALL = 0x403848u,           // Double: fall of an echo alpha and of the crossfade per call
};

// Module procedures called directly.
enum : uint32_t {
    PROC_PACK_COLOUR = 0x577E70u,        // (&r, &g, &b, &a): the packed Direct3D colour
};

// DirectSoundBuffer member and status.
enum : uint32_t {
    DSB_GETSTATUS = 0x34u,               // GetStatus(&status)
    DSB_STATUS_LOOPING = 5u,             // playing and looping
};

// The four vertices of a SpriteDefRecord quad: x, y and colour of vertex k.
static inline uint32_t vtx(int k) { return rec::SpriteDefRecord::Quad + rec::TLVertexRecord::SIZE * (uint32_t)k; }
static inline uint32_t vx(int k) { return vtx(k) + rec::TLVertexRecord::Sx; }
static inline uint32_t vy(int k) { return vtx(k) + rec::TLVertexRecord::Sy; }
static inline uint32_t vc(int k) { return vtx(k) + rec::TLVertexRecord::Color; }

// ---- SUPERNOVA -------------------------------------------------------------------
// One call of the detonation frame: Form1, its Static block and the scratch
// cells of the call's guest frame (SN_F_*), which the helpers below pass by
// reference. A kind that needs cells of its own opens a frame of its own.
struct sn_ctx {
    guest_cpu* cpu;
    uint32_t me, st, fr;
    uint32_t at(uint32_t off) const { return fr + off; }
};
enum : uint32_t {
    SN_F_ROW = 0,        // Long: key-configuration row of the action test
    SN_F_DOWN = 4,       // Integer: the action test's answer
    SN_F_FLAGS = 8,      // Long 0: play once
    SN_F_FALSE = 12,     // 32-bit 0: the quad drawer's blend flag False
    SN_F_POS = 16,       // Variant: start position Integer 0
    SN_F_VOL = 32,       // Variant: by reference to SoundVolume
    SN_F_MISSING = 48,   // Variant: a missing argument (Rnd, frequency, pan)
    SN_F_VX = 64,        // Singles and Longs a particle takes by reference
    SN_F_VY = 68,
    SN_F_R = 72,
    SN_F_G = 76,
    SN_F_B = 80,
    SN_F_WAIT = 84,
    SN_F_LIFE = 88,
    SN_F_KIND = 92,
    SN_F_LAST = 96,
    SN_F_TRIG = 100,     // Single: a cosine or sine looked up
    SN_F_BOX = 104,      // four Singles: a box by reference (104, 108, 112, 116)
    SN_F_TRUE = 120,     // 32-bit -1: the blend flag True
    SN_F_LOCK = 124,     // lock temporary of SpriteDefs
    SN_F_RGBA = 128,     // four Singles: a colour by reference (128 .. 140)
    SN_F_CELLS = 144,    // Longs by reference (144 .. 156)
    SN_F_BYTES = 160,
};
// How a kind's frame goes on: straight to the shared countdown, or through
// the scene reset (SceneFlagA cleared on the last frame) first.
enum sn_tail { SN_TAIL_SHARED = 0, SN_TAIL_SCENE = 1 };

// Constants of the game image the trigger and the kinds read.
enum : uint32_t {
    LIT_SN_FORCE_RANGE = 0x4024B8u,   // Single: range of a Force ship's random kind
    LIT_SN_FORCE_BASE = 0x4024B0u,    // Single: base of a Force ship's random kind
    LIT_SN_STEP = 0x4016D0u,          // Single: decrement of every countdown per frame
    LIT_SN_THRESHOLD = 0x401400u,     // Single: countdown and hit-point threshold
    LIT_SN_DAMAGE = 0x4044C8u,        // Double: hit points taken at a hit
    LIT_SN_LATE = 0x4023C8u,          // Single: ring end-time margin; marker countdown limit
    LIT_SN_RING_GROWTH = 0x4024B4u,   // Single: growth of the ring radius per frame
    LIT_SN_RING_TURN = 0x401738u,     // Single: turn of the ring per frame
    LIT_SN_SPARK_SCALE = 0x401410u,   // Single: scale of the last value of the shock's particles
    LIT_SN_MARKER_HALF = 0x401718u,   // Single: half size of the strike marker; size of the dash's sparks
    LIT_SN_STRIKE_END = 0x402668u,    // Double: time after the last arrival of the strike
    LIT_SN_FLIGHT_ANGLE = 0x402388u,  // Single: angle scale of a strike flight
    LIT_SN_FLIGHT_OFFSET = 0x401898u, // Double: offset of a flight particle
    LIT_SN_LAUNCH_END = 0x4016B0u,    // Double: ShipX beyond which the dash's launch ends
    LIT_SN_DASH_RISE = 0x401848u,     // Single: ShipY above a crossed target's centre
    LIT_SN_DASH_SPEED = 0x402378u,    // Single: ShipX of a crossing per frame of it
    LIT_SN_DASH_JOLT = 0x401768u,     // Single: scale of the ship's random jolt
    LIT_SN_TRAIL_SPREAD = 0x4016C8u,  // Double: divisor of the trail's vertical spread
    LIT_SN_ECHO_ALPHA = 0x401730u,    // Double: alpha step of the afterimages
    LIT_SN_RETURN_ANGLE = 0x404488u,  // Double: degrees per remaining frame of the return
};

// The kind branches. Each runs one frame (initialising itself while
// SupernovaTimer is -1) and says how the frame goes on.
sn_tail sn_kind_ring(const sn_ctx& c);       // kind 0
sn_tail sn_kind_shock(const sn_ctx& c);      // negative kinds
sn_tail sn_kind_default(const sn_ctx& c);    // 5 and above 7: the strike, or the dash for 8
sn_tail sn_kind_dash(const sn_ctx& c);       // 8
sn_tail sn_kind_storm(const sn_ctx& c);      // 1
sn_tail sn_kind_orbit(const sn_ctx& c);      // 2
sn_tail sn_kind_chain(const sn_ctx& c);      // 3
sn_tail sn_kind_ripple(const sn_ctx& c);     // 4
sn_tail sn_kind_hunt(const sn_ctx& c);       // 6
sn_tail sn_kind_spokes(const sn_ctx& c);     // 7

// Helpers every kind shares.
// ObjectTable(i); past the table's end 0, with one log line (a restored
// ObjectHighestUsed is not trusted): every object loop stops there.
extern gk_site sn_object_site;
uint32_t sn_object(int32_t i);
// A blast target: a used slot whose BlastExempt is 0.
bool sn_is_target(uint32_t o);
// Frozen on a kind's first frame: Dying, DeathMode 0 for a blast target and
// -1 for any other slot.
void sn_freeze(uint32_t o);
// Centre of an object: x + HitWidth \ 2, y + HitHeight \ 2.
double sn_centre_x(uint32_t o);
double sn_centre_y(uint32_t o);
// The object's box (x, y, x + HitWidth, y + HitHeight) to the burst.
void sn_burst(const sn_ctx& c, uint32_t o);
// ScoreValue at the centre to SupernovaPlayer.
void sn_score(const sn_ctx& c, uint32_t o);
// Burst, score and removal from the table (with its guns) of slot i.
void sn_score_and_remove(const sn_ctx& c, int32_t i, uint32_t o);
// HitPoints lowered by the damage; true when they reach the threshold.
bool sn_damage(uint32_t o);
// A sound slot (a Long cell) played once at SoundVolume, only while sound is
// on; `rewind` passes the start position 0, else it is missing.
void sn_sound(const sn_ctx& c, uint32_t slot_cell, bool rewind);
// Element n of SndExplosion played (rewound first or not).
void sn_explosion_sound(const sn_ctx& c, int32_t n, bool rewind);
// Quads by reference: the cell that holds a SpriteDefs index.
void sn_quad_colour(const sn_ctx& c, uint32_t quad_cell, float r, float g, float b, float a);
void sn_quad_rect(const sn_ctx& c, uint32_t quad_cell, double l, double t, double r, double b);
void sn_quad_draw(const sn_ctx& c, uint32_t quad_cell, bool additive);
// Where the detonation sits: the detonated particle's position, or for a
// detonation without one (a Force ship) the Force device's.
void sn_anchor(const sn_ctx& c, int32_t* x, int32_t* y);
// One particle of the pool, the values after x and y in parameter order.
void sn_particle(const sn_ctx& c, float x, float y, float vx, float vy, float r, float g, float b, int32_t size,
                 int32_t wait, int32_t life, int32_t kind, float last);
// The two particles most kinds create at the detonated particle on their
// first frame; the first waits `wait` frames.
void sn_first_particles(const sn_ctx& c, int32_t wait);
double sn_cos(const sn_ctx& c, int32_t deg);
double sn_sin(const sn_ctx& c, int32_t deg);
double sn_rnd(const sn_ctx& c);
void sn_screen_reset(const sn_ctx& c);
// SupernovaObjectTime(i) and SupernovaValues(i) (i from 0 to 100).
static inline uint32_t sn_object_time(const sn_ctx& c, int32_t i) { return c.me + me::SupernovaObjectTime + 4u * (uint32_t)i; }
static inline uint32_t sn_value(const sn_ctx& c, int32_t i) { return c.me + me::SupernovaValues + 4u * (uint32_t)i; }
// A countdown Single lowered by the step, formed in double and stored.
float sn_count_down(uint32_t cell);
// Every blast target struck at once: its hit points lowered, destroyed ones
// burst, scored and removed, the others only burst.
void sn_blast(const sn_ctx& c);
// A two-colour beam between the Singles at x1 .. y2 (cells passed on as they
// are), the near and far colours red, green, blue and alpha.
void sn_beam(const sn_ctx& c, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, float half, const float near[4],
             const float far[4], bool glow);

// ---- scripted scenes ------------------------------------------------------------
// Guest addresses of the late-pass scene bodies, the targets of the image's
// table of scenes.
enum : uint32_t {
    SCENE_FLYIN = 0x538DD1u,
    SCENE_PROMPT = 0x539D0Au,
    SCENE_BAND = 0x53A4AAu,
    SCENE_RIPPLE = 0x53A69Bu,
    SCENE_CRUISE = 0x53B1C4u,
    SCENE_JUMP = 0x53B5D4u,
    SCENE_EXPLOSION = 0x53B620u,
    SCENE_NONE = 0x53D0D8u,  // the end of the procedure: no body
};

// The scene bodies; each works on Form1 (me) and returns to the scene procedure.
void scene_flyin(guest_cpu* cpu, uint32_t me);
void scene_prompt(guest_cpu* cpu, uint32_t me);
void scene_glow(guest_cpu* cpu, uint32_t me);       // early pass of scene 2
void scene_lightning(guest_cpu* cpu, uint32_t me);  // early pass of scene 3
void scene_band(guest_cpu* cpu, uint32_t me);
void scene_ripple(guest_cpu* cpu, uint32_t me);
void scene_cruise(guest_cpu* cpu, uint32_t me);
void scene_jump(guest_cpu* cpu, uint32_t me);
void scene_explosion(guest_cpu* cpu, uint32_t me);

// Rnd with the missing argument: the next number of the sequence.
float scene_rnd(guest_cpu* cpu);
// One particle of the pool (0x7EC), every argument as the scenes give it.
struct scene_particle {
    float x, y, dx, dy, red, green, blue;
    int32_t size, p9, life, kind;
    float p12;
};
void scene_spawn(guest_cpu* cpu, uint32_t me, const scene_particle& p);
// A sound of slot `slot_var` (a Long cell) through 0x808: play flags, start
// position 0 as an Integer Variant, the volume a Variant referring to
// SoundVolume (or, with `quieter`, a Long Variant of SoundVolume - 500), the
// frequency a Variant referring to `freq_cell` or missing (0), pan missing.
// Callers test SoundEnabled themselves where the game does.
void scene_sound(guest_cpu* cpu, uint32_t me, uint32_t slot_var, int32_t flags, bool quieter, uint32_t freq_cell);
// Copies `src_rect` of BackBuffer into the texture of QuadOverlay, stretched
// into the texture's own rectangle (Blt with `flags`).
void scene_capture(guest_cpu* cpu, uint32_t me, uint32_t src_rect, uint32_t flags);
// Four Longs into the SrcRect cells.
void scene_src_rect(uint32_t me, int32_t l, int32_t t, int32_t r, int32_t b);

}  // namespace spc

// The DirectSoundBuffer object of buffer 0 of a sound slot, or 0 when the slot
// is outside the loaded slots (0 to SoundHighestSlot), the table or the slot's
// buffer array is empty or the buffer is Nothing: nothing may be read through it.
uint32_t spc_sound_first_buffer(int32_t slot);
// GetStatus of that buffer into the Long `cell` (with the HRESULT check);
// returns 0 and calls nothing when there is no such buffer.
int spc_sound_status(guest_cpu* cpu, int32_t slot, uint32_t cell);
