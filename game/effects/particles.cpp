// The particle pool: 4001 records inside Form1, a first-free hint and the
// highest used index. Any code takes a record with one call; one update per
// frame delays, moves, ages and frees them and runs each kind's body.
#include "game/effects/effects_internal.h"

namespace {
typedef rec::ParticleRecord PR;
const float kSpare = 1.0f;  // written into every record taken; nothing reads it
}  // namespace

void g_004EA7E0(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    // The first free record at or above the hint; a full pool drops the request.
    for (int32_t i = gm_rdi32(me + me::ParticleFirstFree); i <= FX_PARTICLE_LAST; i++) {
        uint32_t r = fx_particle(me, i);
        if (gm_rd16(r + PR::Active) != 0) continue;
        gm_wr32(r + PR::X, ARG(1));
        gm_wr32(r + PR::Y, ARG(2));
        gm_wr32(r + PR::VX, gm_rd32(ARG(3)));
        gm_wr32(r + PR::VY, gm_rd32(ARG(4)));
        gm_wr32(r + PR::Red, gm_rd32(ARG(5)));
        gm_wr32(r + PR::Green, gm_rd32(ARG(6)));
        gm_wr32(r + PR::Blue, gm_rd32(ARG(7)));
        gm_wr32(r + PR::Size, ARG(8));
        gm_wr32(r + PR::Delay, gm_rd32(ARG(9)));
        gm_wr32(r + PR::Life, gm_rd32(ARG(10)));
        gm_wr32(r + PR::MaxLife, gm_rd32(ARG(10)));
        gm_wr32(r + PR::Kind, gm_rd32(ARG(11)));
        gm_wr32(r + PR::Param, gm_rd32(ARG(12)));
        gm_wr16(r + PR::Active, GK_TRUE);
        gm_wrf(r + PR::Spare, kSpare);
        if (i > gm_rdi32(me + me::ParticleHighestUsed)) gm_wr32(me + me::ParticleHighestUsed, (uint32_t)i);
        gm_wr32(me + me::ParticleFirstFree, (uint32_t)(i + 1));
        break;
    }
    RET(13, 0);
}

void g_004EB7E0(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    gk_frame f(cpu, FX_KIND_FRAME);
    fx_kind_frame_init(f.base);
    const uint32_t statics = gk_form1_statics(me);

    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    // The end is read once: records a body takes above it wait for the next frame.
    const int32_t end = gm_rdi32(me + me::ParticleHighestUsed);
    for (int32_t i = 0; i <= end; i++) {
        uint32_t r = fx_particle(me, i);
        if (gm_rd16(r + PR::Active) == 0) continue;
        int32_t delay = gm_rdi32(r + PR::Delay);
        if (delay > 0) {
            gm_wr32(r + PR::Delay, (uint32_t)(delay - 1));
        } else {
            gm_wrf(r + PR::X, gm_rdf(r + PR::X) + gm_rdf(r + PR::VX));
            gm_wrf(r + PR::Y, gm_rdf(r + PR::Y) + gm_rdf(r + PR::VY));
            gm_wr32(r + PR::Life, (uint32_t)gk_add32(gm_rdi32(r + PR::Life), -1));
        }
        const int32_t life_now = gm_rdi32(r + PR::Life);
        if (life_now < 1) {
            // Freed before its body runs: the hint comes down, and the highest
            // used index down to the next active record below.
            gm_wr16(r + PR::Active, 0);
            if (i < gm_rdi32(me + me::ParticleFirstFree)) gm_wr32(me + me::ParticleFirstFree, (uint32_t)i);
            if (i == gm_rdi32(me + me::ParticleHighestUsed)) {
                int32_t j = i;
                while (j >= 0 && gm_rd16(fx_particle(me, j) + PR::Active) == 0) j--;
                gm_wr32(statics + st::ParticleScratch, (uint32_t)j);
                gm_wr32(me + me::ParticleHighestUsed, (uint32_t)j);
            }
            continue;
        }
        fx_kind_body(cpu, me, f.base, r, life_now);
    }
    gm_wr16(me + me::TextureFilterLinear, 0);
    f.ret(1, 0);
}
