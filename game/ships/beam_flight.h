// The flying kind-0 beams of the chain ship and the Force ship: their two
// sections and the steps they share (the hit box at the front, the ribbons,
// the ground smoke, the off-screen end, the hit passes' call, the exhaustion
// burst and the front advance); the minimum-charge cancel is the charge
// beam's own. Everything reads and writes guest memory at every use, as the
// rest of the charge beam does.
#pragma once
#include "game/ships/beam.h"

namespace shp {
namespace fly {

// Constants of the image the flying beams read (Single unless marked Double).
enum : uint32_t {
    LIT_HIT_REACH = 0x40378Cu,               // how far the hit box reaches behind the front
    LIT_OFF_SCREEN = lit::SetupOpeningDivisor, // Double: x beyond which the front has left the screen
    LIT_FRONT_STEP = LIT_TALLY_DIV,          // step of the front per frame; speed of the fan's shots
    LIT_TRAIL_LIFE = LIT_TAIL_LENGTH,        // base life of the trail particles
    LIT_TRAIL_EXTRA = 0x401410u,             // scale of the trail particles' Extra; of the sparks'
    LIT_LEVEL3_X = 0x402528u,                // x offset of the full-charge particle
    LIT_PHASE_A = 0x403970u,                 // Double: degrees of ribbon phase per pixel, pair 1
    LIT_PHASE_B = lit::PlayerFactorStep,     // Double: the same, pair 2
    LIT_AMPLITUDE_A = lit::LoadLineGap,      // ribbon amplitudes of the two pairs
    LIT_AMPLITUDE_B = lit::SetBarTravel,
    LIT_SMOKE = LIT_CHARGE_PER_PIXEL,        // smoke offset and base size; debris speed offset
    LIT_SMOKE_RANGE = LIT_FLASH_OFFSET,      // scale of the smoke size; of the debris speed
    LIT_MULT_STEP = lit::PlayerFactorStep,   // Double: score multiplier per damaging pass
    LIT_DELAY_DIV = 0x4013C0u,               // charge per frame of cloud delay
    LIT_CHAIN_KEEP = 0x403968u,              // added to what a chain-ship pass leaves
    LIT_BURST_FLASH_X = 0x4013D0u,           // Double: offsets of the burst's flash particles
    LIT_BURST_FLASH_Y = 0x401848u,
    LIT_BODY_FADE = 0x403980u,               // Double: -EndTimer per unit of the strip's alpha
    LIT_GLOW_FADE = 0x403978u,               // Double: the same for the glow
    LIT_SPARKS_X = lit::FadeRemainingDivisor, // Double: x offset of the spark debris
    LIT_SPARKS_Y = 0x40171Cu,                // y offset and speed offset of the spark debris
    LIT_DEBRIS_VY = 0x4024B0u,               // vertical speed scale of the debris
    LIT_DEBRIS_VX = lit::BannerRowShrink,    // horizontal speed offset of the plain debris
};

// Values of the procedure.
enum : int32_t {
    CHAIN_STRENGTH_OFF = 2100,   // a chain-ship pass strikes with Strength less this
    BURST_FRAMES = 100,          // EndTimer of a struck chain-ship beam
    FAN_FIRST = 110, FAN_LAST = 250, FAN_STEP = 20,
    FAN_LIST = 1, FAN_KIND = 14, FAN_DIVISOR = 7,
    CHAIN_PASS_LIMIT = 1000,     // hit passes of one frame before the chain ship's loop is stopped
    GROUND_Y = 550,
};

// Whether ChargeAtRelease is exactly the full charge.
bool released_full(const beam_pass& b);
// The green of the beam's colour at the player's weapon level.
float level_green(const beam_pass& b);
// The hit box at the front into SrcRect.
void hit_box(const beam_pass& b);
// Level 3 and a full release: the particle thrown back from the front.
void level3_particle(const beam_pass& b);
// Level 2 and a release at the cap value: four ribbons with glowing heads.
void ribbons(const beam_pass& b);
// The four ribbons swinging about the front in two mirrored pairs, each head
// with its glow (the Pyrocore ship's beam draws them from level 3).
void ribbon_heads(const beam_pass& b);
// A puff of smoke while the whole hit box lies below the ground line.
void ground_smoke(const beam_pass& b);
// The flash particle at the front (Delay 0 for a contact, 1 for the burst);
// the Pyrocore ship's beam flashes the same.
void front_flash(const beam_pass& b, int32_t delay);
// ScoreMultiplier 1.0, ChainCounter 0, ChainBonus 0 of the player.
void chain_reset(const beam_pass& b);
// ChainCounter(p) + d; ScoreMultiplier(p) + the step of a damaging pass.
void chain_count(const beam_pass& b, int32_t d);
void chain_raise(const beam_pass& b);
// Whether the front has left the screen; then InFlight False and the chain
// reset (the caller goes on with the front advance alone).
bool off_screen(const beam_pass& b);
// The object scan over SrcRect, Right and Bottom passed as the Form1 cells.
bool contact(const beam_pass& b);
// One hit pass over SrcRect with `strength`: the strength left, also stored
// in BeamStrengthLeft (every flying beam's passes use it).
int32_t hit_pass(const beam_pass& b, int32_t strength);
// The burst of a used-up beam: the flash and Round(ChargeAtRelease) \ 5 + 1 debris.
void exhaustion(const beam_pass& b);
// The chain tail (ChainCounter - 1) and the front advance.
void tail(const beam_pass& b);
void advance(const beam_pass& b);

// The two sections.
void chain_beam(const beam_pass& b);
void force_beam(const beam_pass& b);

}  // namespace fly
}  // namespace shp
