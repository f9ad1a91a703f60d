// The explosion sequence: a scene without a timer of its own whose events
// follow the stage clock. Explosion sounds and red flashes at random, a
// stream of particles from the left edge, the slow-motion value around frame
// 230, the picture torn by column copies between frames 601 and 689, fixed
// particle events, and shield lost by every ship that drifts to the left edge.
#include "game/specials/specials_internal.h"
#include "vbrt/vbnum.h"

using namespace spc;

namespace {

// Constants of the game image.
enum : uint32_t {
    LIT_SOUND_CHANCE = 0x4045CCu,  // Single: chance per frame of a random explosion sound
    LIT_SOUND_SLOTS = 0x4024B8u,   // Single: explosion slots to choose from; base speed; base drop of a tear
    LIT_EDGE_Y_RANGE = 0x4045C8u,  // Single: y of the edge particles: range * Rnd - offset
    LIT_EDGE_Y_OFFSET = 0x403944u, // Single
    LIT_SPEED_A = 0x4024B4u,       // Single: speed terms of the edge particles
    LIT_SPEED_B = 0x401750u,       // Single
    LIT_EDGE_GREEN = 0x4016C8u,    // Double: green divisor of the edge particles
    LIT_EDGE_BLUE = 0x402648u,     // Double: blue divisor of the edge particles
    LIT_TIME_DIV = 0x402668u,      // Double: divisor of the time scale
    LIT_FLASH_CHANCE = 0x4038E0u,  // Single: chance per frame of a red flash
    LIT_FLASH_RANGE_A = 0x4016B0u, // Double: ranges of the two values drawn before a flash
    LIT_FLASH_RANGE_B = 0x402540u, // Double
    LIT_TEAR_DROP = 0x4023C8u,     // Single: random part of a tear's drop
    LIT_TEAR_X_RANGE = 0x4045C0u,  // Double: range of a tear's column
    LIT_LEFT_EDGE = 0x4023ACu,     // Single: ShipX below it is at the left edge
    LIT_SHIELD_DRAIN = 0x401730u,  // Double: shield lost per frame at the left edge
};

enum : uint32_t {
    DSB_GETSTATUS = 0x34u,         // DirectSoundBuffer.GetStatus (&status)
    DSB_PLAYING_LOOPED = 5u,       // its answer for a buffer playing in a loop
    BLTFAST_TEAR_FLAGS = 0x20u,    // the flags of the tearing copies
    PLAY_LOOPING = 1u,
};

enum : int32_t { TEARS_LAST = 100, RUMBLE_KIND = 5, RUMBLE_STRENGTH = 1 };

float S(uint32_t a) { return gk_lit_r4(a); }

// A burst of explosion particles over the left strip of the field.
void burst(guest_cpu* cpu, uint32_t me) {
    gk_frame f(cpu, 16);
    gm_wrf(f.at(0), -20.0f);
    gm_wrf(f.at(4), -20.0f);
    gm_wrf(f.at(8), 100.0f);
    gm_wrf(f.at(12), 570.0f);
    gk_form1(cpu, me, f1::g_004EABE0, {f.at(0), f.at(4), f.at(8), f.at(12)});
}

// One explosion sound of a slot chosen with a fresh Rnd.
void explosion_sound(guest_cpu* cpu, uint32_t me, bool quieter) {
    static gk_site s_slot = {"g_00538CF0 SndExplosion", 0};
    const int32_t k = (int32_t)vb_floor_i4((double)S(LIT_SOUND_SLOTS) * scene_rnd(cpu));
    const uint32_t slot = gk_elem_checked(gk_fixed_sa(me + me::SndExplosion), k, &s_slot);
    if (slot) scene_sound(cpu, me, slot, 0, quieter, 0);
}

void spawn_fixed(guest_cpu* cpu, uint32_t me, float r, float g, float b, int32_t life, int32_t kind) {
    scene_particle p{};
    p.x = -50.0f, p.y = 275.0f;
    p.red = r, p.green = g, p.blue = b;
    p.size = 1, p.p9 = 50, p.life = life, p.kind = kind, p.p12 = 10.0f;
    scene_spawn(cpu, me, p);
}

}  // namespace

void spc::scene_explosion(guest_cpu* cpu, uint32_t me) {
    enum : uint32_t { F_STATUS = 0, F_BB = 4, F_RESULT = 8, F_LAYER = 12, F_RIGHT = 16, F_BOTTOM = 20, F_FLAG = 24,
                      F_FIVE = 28, F_ONE = 32, END = 36 };
    gk_frame f(cpu, END);
    const bool sound = gk_is_true16(gd::SoundEnabled);
    auto clock = [me] { return gm_rdi32(me + me::StageClock); };

    // 1. Both echo overlays held on.
    gm_wr16(me + me::SceneFlagB, GK_TRUE);
    gm_wr16(me + me::SceneFlagA, GK_TRUE);
    // 2. The first frame: a burst, and the background loop unless it already plays.
    if (gk_is_true16(me + me::SceneActive)) {
        gm_wr16(me + me::SceneActive, GK_FALSE);
        burst(cpu, me);
        const int32_t slot = gm_rdi32(me + me::SndScriptedB);
        if (sound && slot >= 0) {
            const uint32_t buf = spc_sound_first_buffer(slot);
            if (buf) {
                gm_wr32(f.at(F_STATUS), 0);
                gk_method(cpu, buf, DSB_GETSTATUS, {f.at(F_STATUS)}, GK_IFACE_DSBUFFER);
                if (gm_rd32(f.at(F_STATUS)) != DSB_PLAYING_LOOPED)
                    scene_sound(cpu, me, me + me::SndScriptedB, PLAY_LOOPING, true, 0);
            }
        }
    }
    // 3. A random explosion sound.
    if (gk_lt(scene_rnd(cpu), S(LIT_SOUND_CHANCE)) && sound) explosion_sound(cpu, me, true);
    // 4. The stream from the left edge.
    {
        const int32_t c = clock();
        if ((c > 20 && c < 800) || (c > 920 && c < 950)) {
            gm_wr32(me + me::LoopI, (uint32_t)gk_fpi4(cpu, scene_rnd(cpu)));
            float r2 = scene_rnd(cpu), r3 = scene_rnd(cpu), r4 = scene_rnd(cpu);
            const double n = gm_rdi32(me + me::LoopI);
            scene_particle p{};
            p.x = -80.0f;
            p.y = gk_r4((double)S(LIT_EDGE_Y_RANGE) * r2 - S(LIT_EDGE_Y_OFFSET));
            p.dx = gk_r4((double)S(LIT_SOUND_SLOTS) + (double)S(LIT_SPEED_A) * r3);
            p.dy = gk_r4((double)S(LIT_SPEED_B) * r4 - S(LIT_SPEED_A));
            p.red = gk_r4(n);
            p.green = gk_r4(n / gk_lit_r8(LIT_EDGE_GREEN));
            p.blue = gk_r4(n / gk_lit_r8(LIT_EDGE_BLUE));
            p.size = 80, p.p9 = 0, p.life = 50, p.kind = 10, p.p12 = 5.0f;
            scene_spawn(cpu, me, p);
            gm_wr32(f.at(F_LAYER), 1);
            gm_wr32(f.at(F_RIGHT), 800);
            gm_wr32(f.at(F_BOTTOM), 600);
            gm_wr16(f.at(F_FLAG), GK_FALSE);
            gk_form1(cpu, me, f1::g_004EDAE0,
                     {f.at(F_LAYER), 5, 0, 0, f.at(F_RIGHT), f.at(F_BOTTOM), f.at(F_FLAG)});
        }
    }
    // 5. The signal, whatever the sound option says.
    if (clock() == 200) scene_sound(cpu, me, me + me::SndScriptedA, 0, false, 0);
    // 6. Slow motion rising to frame 230 and falling back by 260.
    {
        const int32_t c = clock();
        if (c >= 200 && c <= 260) {
            const int32_t d = c - 230;
            gm_wrf(me + me::ScriptTimeScale, gk_r4((double)(30 - (d < 0 ? -d : d)) / gk_lit_r8(LIT_TIME_DIV)));
        }
    }
    // 7. A red flash.
    {
        const float r = scene_rnd(cpu);
        const int32_t c = clock();
        if (c > 400 && c < 800 && gk_lt(r, S(LIT_FLASH_CHANCE))) {
            gm_wr32(me + me::LoopI, (uint32_t)gk_fpi4(cpu, scene_rnd(cpu) * gk_lit_r8(LIT_FLASH_RANGE_A)));
            gm_wr32(me + me::LoopJ, (uint32_t)gk_fpi4(cpu, scene_rnd(cpu) * gk_lit_r8(LIT_FLASH_RANGE_B)));
            scene_particle p{};
            p.red = 1.0f;
            p.size = 550, p.p9 = 0, p.life = 10, p.kind = 0, p.p12 = 800.0f;
            scene_spawn(cpu, me, p);
        }
    }
    // 8. 9. Fixed particle events.
    if (clock() == 800 || clock() == 200) spawn_fixed(cpu, me, 1.0f, 0.1f, 0.0f, 250, 1);
    if (clock() == 850) spawn_fixed(cpu, me, 0.6f, 0.7f, 0.3f, 200, 16);
    // 10.
    if (clock() == 900) {
        burst(cpu, me);
        if (sound)
            for (int k = 0; k < 3; k++) explosion_sound(cpu, me, false);
    }
    // 11.
    if (clock() == 500) gm_wr32(me + me::HitTally, 100);
    // 12. The tearing, also on a skipped frame: columns two pixels wide copied down onto themselves.
    if (clock() > 600 && clock() < 690) {
        for (gk_for l(me + me::LoopI, 0, TEARS_LAST); l.test(); l.next()) {
            gm_wr32(me + me::LoopJ, (uint32_t)gk_fpi4(cpu, (double)S(LIT_SOUND_SLOTS) + (double)S(LIT_TEAR_DROP) * scene_rnd(cpu)));
            const int32_t x = gk_fpi4(cpu, scene_rnd(cpu) * gk_lit_r8(LIT_TEAR_X_RANGE));
            const int32_t dy = gm_rdi32(me + me::LoopJ);
            scene_src_rect(me, x, 0, gk_add32(x, 2), gk_add32(550, -dy));
            gk_obj_set_addref(cpu, f.at(F_BB), gm_rd32(me + me::BackBuffer));
            gk_method(cpu, gm_rd32(me + me::BackBuffer), GK_DDSURFACE7_BLTFAST,
                      {(uint32_t)x, (uint32_t)dy, gm_rd32(f.at(F_BB)), me + me::SrcRect, BLTFAST_TEAR_FLAGS, f.at(F_RESULT)},
                      GK_IFACE_DDSURFACE7);
            gk_obj_free(cpu, f.at(F_BB));
        }
    }
    // 13. The left edge drains the shield and rumbles.
    gm_wr32(f.at(F_FIVE), RUMBLE_KIND);
    gm_wr32(f.at(F_ONE), RUMBLE_STRENGTH);
    for (gk_for l(me + me::LoopI, 0, gm_rdi32(gd::LastPlayerIndex)); l.test(); l.next()) {
        const uint32_t s = gk_fixed_elem(me + me::Players, l.i());
        if (gk_lt(gm_rdf(s + rec::PlayerRecord::ShipX), S(LIT_LEFT_EDGE))) {
            gm_wrf(s + rec::PlayerRecord::Shield,
                   gk_r4((double)gm_rdf(s + rec::PlayerRecord::Shield) - gk_lit_r8(LIT_SHIELD_DRAIN)));
            gk_form1(cpu, me, f1::g_00529870, {f.at(F_FIVE), f.at(F_ONE), me + me::LoopI});
            if (gm_rdi32(me + me::HitTally) == 0) gm_wr32(me + me::HitTally, 1);
        }
    }
}
