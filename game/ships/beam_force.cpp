// The Force ship's flying beam: a cloud of blue particles over its front,
// launch particles and ribbons by charge and level, smoke below the ground
// line; it pierces what it destroys until its strength is used up, leaves the
// screen, or (released below the cap) meets an object head-on.
#include "game/ships/beam_flight.h"

namespace shp {
namespace fly {
namespace {

const float kCloudRed = 0.2f, kCloudGreen = 0.2f, kFlashRed = 0.1f, kFlashGreen = 0.1f;
enum : int32_t { CLOUD_SIZE = 32, FLASH_DELAY = 5, FLASH_KIND = 4 };

int32_t h_of(const beam_pass& b) { return gk_fpi4(b.cpu, gm_rdf(b.bs + BS::Size)) / 2; }

void cloud_over_front(const beam_pass& b) {
    const double r = rnd(b.cpu);
    const double x = gm_rdf(b.bs + BS::HeadX), y = gm_rdf(b.bs + BS::HeadY);
    gk_frame f(b.cpu, 32);
    gm_wrf(f.at(0), gk_r4(y - h_of(b)));
    gm_wrf(f.at(4), gk_r4(x + gm_rdf(b.bs + BS::Size)));
    gm_wrf(f.at(8), gk_r4(y + h_of(b)));
    gm_wrf(f.at(12), kCloudRed);
    gm_wrf(f.at(16), kCloudGreen);
    gm_wrf(f.at(20), 1.0f);
    gm_wr32(f.at(24),
            (uint32_t)gk_fpi4(b.cpu, (double)gm_rdf(b.bs + BS::ChargeAtRelease) / gk_lit_r4(LIT_DELAY_DIV)));
    gm_wr32(f.at(28), (uint32_t)gk_fpi4(b.cpu, gk_lit_r4(LIT_SMOKE_RANGE) + 2.0 * r));
    // X1 is the record's HeadX itself.
    gk_form1(b.cpu, b.me, f1::g_004EA920,
             {b.bs + BS::HeadX, f.at(0), f.at(4), f.at(8), f.at(12), f.at(16), f.at(20), (uint32_t)CLOUD_SIZE, f.at(24),
              f.at(28)});
}

void launch_flash(const beam_pass& b) {
    if (!gk_eq(gm_rdf(b.bs + BS::ChargeAtRelease), gk_lit_r4(LIT_BEAM_CAP))) return;
    const double r1 = rnd(b.cpu), r2 = rnd(b.cpu);
    const double size = gm_rdf(b.bs + BS::Size);
    particle(b.cpu, b.me, gm_rdf(b.bs + BS::HeadX), gk_r4((double)gm_rdf(b.bs + BS::HeadY) - size), 0.0f, 0.0f,
             kFlashRed, kFlashGreen, 1.0f, gk_fpi4(b.cpu, size + size), FLASH_DELAY,
             gk_fpi4(b.cpu, gk_lit_r4(LIT_TRAIL_LIFE) + 2.0 * r1), FLASH_KIND, gk_r4(gk_lit_r4(LIT_TRAIL_EXTRA) * r2));
}

void hits(const beam_pass& b) {
    // 1. The screen's edge: nothing is hit, the front still advances.
    if (off_screen(b)) {
        advance(b);
        return;
    }
    // 2. Released below the cap, the beam stops at the first object it meets;
    // this frame's passes still run.
    if (gk_lt(gm_rdf(b.bs + BS::ChargeAtRelease), gk_lit_r4(LIT_BEAM_CAP)) && contact(b)) {
        gm_wr16(b.bs + BS::InFlight, GK_FALSE);
        chain_reset(b);
        front_flash(b, 0);
    }
    // 3. Taken back by the tail.
    chain_count(b, 1);
    // 4. The passes; each destroys at most one object, so they end.
    for (;;) {
        const int32_t strength = gm_rdi32(b.bs + BS::Strength);
        hit_pass(b, strength);
        const double left = gm_rdf(b.st + st::BeamStrengthLeft);
        if (gk_eq(left, gk_lit_r4(LIT_BEAM_EMPTY))) {
            // 5. Used up.
            gm_wr32(b.bs + BS::EndTimer, END_FRAMES);
            gm_wr16(b.bs + BS::InFlight, GK_FALSE);
            chain_reset(b);
            exhaustion(b);
            break;
        }
        if (gk_eq(left, (double)strength)) break;  // nothing hit
        chain_raise(b);
        gm_wr32(b.bs + BS::Strength, (uint32_t)gk_fpi4(b.cpu, left));
    }
    tail(b);
}

}  // namespace

void force_beam(const beam_pass& b) {
    if (beam_min_charge_cancel(b)) return;
    hit_box(b);
    cloud_over_front(b);
    launch_flash(b);
    level3_particle(b);
    ribbons(b);
    ground_smoke(b);
    hits(b);
}

}  // namespace fly
}  // namespace shp
