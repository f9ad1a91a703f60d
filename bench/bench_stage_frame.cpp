// One busy stage frame through the translated procedures, as the stage's
// frame loop runs it (stage_frame, the loop's body, in its fixed order):
// 101 objects of four parts, each with a script (one part with its own
// script, one with a gun), 500 enemy projectiles, 200 particles and their
// emitters, 50 player shots, two ships, the scenery pools and the status
// display, on the emulated DirectX 7 with a real flipping primary surface,
// an 800x600 back buffer, a Direct3D device and a 32x32 surface for every
// sprite definition; the keyboard comes from the game's own DirectInput
// set-up. The state is built with the object, gun and projectile tests'
// kit; its tracing doubles are then replaced by the real procedures again,
// and the warm-up checks that no double of a kit is reached. Stand-ins only
// for the platform: the clock (each read moves it 1 ms on, the pacing's
// sleep advances it), an event pump without quit requests, the Declare
// bridge. Sound and the game's own log are off, as a player may set them.
//
// Two benchmarks side by side:
//   BM_StageFrameLogic  the frame with DrawThisFrame False, as the game runs a
//                       late frame (the pacing step skips the drawing):
//                       target under 1 ms of one core;
//   BM_StageFrameDrawn  the whole frame with the software drawing and the
//                       page flip: target under 8 ms; /0 with the
//                       rasteriser's worker pool as the game starts it
//                       (wall time: target at most 4 ms, and at most half
//                       of /1), /1 with the rasteriser on the game's thread
//                       alone. The "threads" counter says how many.
// Thirty warm-up frames, drawn and not by turns, run first under the
// argument-count check (esp after every call game code makes); a fault is
// printed and counted in esp_faults, a fatal stop fails both benchmarks.
//
// Share of each subsystem: every procedure the frame body calls directly is
// re-registered at its guest address behind a timing shim that reads the
// steady clock around the real procedure when it is entered from the frame
// body itself (nested calls are not timed again: a procedure called by
// another one counts for its caller's subsystem). The time of each is added
// to the subsystem whose source folder holds it (the stage timeline and
// background, in the ships' folder, count apart as "background"); what no
// top-level call covers (the frame body's own steps, the script-event
// drain) is "frame". The shares are counters in percent of the frame, and
// the five hottest procedures of each mode are printed after the run. The
// shims cost two clock reads per top-level call (about fifty a frame).
// Every procedure the frame body calls must be translated: one that is not
// is named and fails both benchmarks.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include "game/objects/object_kit.h"
#include "game/common/gk.h"
#include "game/mainloop/mainloop_internal.h"
#include "kit/dx7_kit.h"
#include "dx7/d3d.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/classes.h"
#include "dx7/dinput.h"
#include "dx7/raster.h"
#include "dx7/raster_pool.h"
#include "../tests/game/input/input_fixture.h"
#include "vbrt/forms.h"
#include "vbrt/vbc.h"
#include "vbrt/variant.h"
#include "machine/registry.h"

namespace {

// ---- subsystem timing ---------------------------------------------------------------

enum { SUB_FRAME, SUB_BACKGROUND, SUB_SHIPS, SUB_STATUS, SUB_EFFECTS, SUB_OBJECTS, SUB_SCRIPTS, SUB_WEAPONS, SUB_SPECIALS,
       SUB_MEDIA, SUB_SCREENS, SUB_SAVES, SUB_MAINLOOP, SUB_COUNT };
const char* const kSubName[SUB_COUNT] = {"frame%", "background%", "ships%", "status%", "effects%", "objects%", "scripts%",
                                         "weapons%", "specials%", "media%", "screens%", "saves%", "mainloop%"};

struct top_call { uint32_t addr; int sub; };
// The procedures the frame body calls, with the subsystem (source folder) of each.
const top_call kTop[] = {
    {0x005780C0u, SUB_MAINLOOP}, {0x00507780u, SUB_SHIPS},   {0x0050C9F0u, SUB_BACKGROUND}, {0x00506EA0u, SUB_MEDIA},
    {0x0050D490u, SUB_BACKGROUND},    {0x004E9F70u, SUB_EFFECTS}, {0x004A8BB0u, SUB_EFFECTS},  {0x00538CF0u, SUB_SPECIALS},
    {0x00507DB0u, SUB_SHIPS},    {0x004DFE20u, SUB_WEAPONS}, {0x004E0ED0u, SUB_WEAPONS},  {0x004E2C20u, SUB_WEAPONS},
    {0x004D37C0u, SUB_WEAPONS},  {0x004EDF80u, SUB_EFFECTS}, {0x004D1910u, SUB_EFFECTS},  {0x00509110u, SUB_SHIPS},
    {0x004B5850u, SUB_OBJECTS},  {0x0050F430u, SUB_EFFECTS}, {0x004E09B0u, SUB_WEAPONS},  {0x004AA0D0u, SUB_SCRIPTS},
    {0x00513940u, SUB_SHIPS},    {0x0052A230u, SUB_SPECIALS}, {0x004EB7E0u, SUB_EFFECTS}, {0x004AAFE0u, SUB_SCRIPTS},
    {0x004DD5F0u, SUB_WEAPONS},  {0x0050FA00u, SUB_EFFECTS}, {0x00533150u, SUB_SPECIALS}, {0x00536970u, SUB_SPECIALS},
    {0x004FBB20u, SUB_EFFECTS},  {0x00533390u, SUB_SPECIALS}, {0x00537150u, SUB_SPECIALS}, {0x00529BC0u, SUB_MEDIA},
    {0x005492E0u, SUB_SCREENS},  {0x0050B710u, SUB_SHIPS},   {0x00538260u, SUB_SPECIALS}, {0x00510E10u, SUB_STATUS},
    {0x005071C0u, SUB_MEDIA},    {0x0050FCC0u, SUB_SCREENS}, {0x004D0D80u, SUB_MEDIA},    {0x005299B0u, SUB_MEDIA},
    {0x00505950u, SUB_MAINLOOP}, {0x00550790u, SUB_MAINLOOP}, {0x0051FAA0u, SUB_SAVES},
};
enum { TOP_COUNT = sizeof kTop / sizeof kTop[0] };

typedef std::chrono::steady_clock clk;
guest_fn g_real[TOP_COUNT];
double g_spent[SUB_COUNT];   // ns per subsystem since the last reset
double g_proc[TOP_COUNT];    // ns per top-level procedure since the last reset
int g_depth = 0;             // top-level calls in progress (0 inside the frame body itself)
bool g_timing = false;
bool g_broken = false;       // a fatal stop, a procedure missing or a double reached

template <int K>
void shim(guest_cpu* cpu) {
    if (!g_timing || g_depth > 0) {
        g_real[K](cpu);
        return;
    }
    g_depth++;
    clk::time_point t0 = clk::now();
    g_real[K](cpu);
    const double ns = (double)std::chrono::duration_cast<std::chrono::nanoseconds>(clk::now() - t0).count();
    g_spent[kTop[K].sub] += ns;
    g_proc[K] += ns;
    g_depth--;
}
template <int... K>
void install_shims(std::integer_sequence<int, K...>) {
    const guest_fn fns[] = {shim<K>...};
    for (int k = 0; k < TOP_COUNT; k++) {
        g_real[k] = dispatch_find_guest(kTop[k].addr);
        if (g_real[k]) {
            dispatch_register_guest(kTop[k].addr, fns[k]);
        } else {
            fprintf(stderr, "the frame calls g_%08X, which is not translated\n", kTop[k].addr);
            g_broken = true;
        }
    }
}

// ---- argument-count check of the warm-up frames -------------------------------------

std::set<uint32_t> g_esp_reported;
int g_esp_faults = 0;
void esp_report(guest_cpu* cpu, uint32_t target, uint32_t expected) {
    if (cpu->esp == expected) return;
    const char* host = target >= GM_THUNK_BASE ? dispatch_host_name(target) : nullptr;
    static const char* const caller_cleaned[] = {"FreeStrList", "FreeObjList", "FreeVarList", "Redim", "PrintFile"};
    for (const char* c : caller_cleaned)
        if (host && strstr(host, c)) return;
    if (!g_esp_reported.insert(target).second) return;
    g_esp_faults++;
    fprintf(stderr, "argument count: after the call of 0x%08X (%s) esp is %d bytes off\n", target,
            host ? host : "procedure", (int)(cpu->esp - expected));
}


// The DirectX7 tick count on the fake clock; every read moves it on by one
// millisecond, so the pacing's wait for the next frame ends.
uint32_t fake_ticks() { return gi_now()++; }
// The platform's event pump: no quit request.
int no_quit() { return 1; }

// ---- the fixture --------------------------------------------------------------------

struct stage : obk::ObjectTest {
    uint32_t locals = 0, back = 0, primary = 0, dev = 0;
    void TestBody() override {}

    void up() {
        using namespace sct;
        dx7_reset_for_tests();
        d3d_reset_for_tests();
        di_reset_for_tests();
        SetUp();
        // Every translated procedure back in the dispatch table and in
        // Form1's vtable (the kits put tracing doubles over the services).
        guest_register_all();
        ml_vtable_fill(ML_FORM1, g_cls_form1->vtable);
        for (const char* n : {"#593", "__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj", "__vbaNew2",
                              "__vbaAryLock", "__vbaAryUnlock", "__vbaRedimPreserve", "__vbaUbound", "__vbaOnError",
                              "#685", "__vbaRecAssign", "__vbaCopyBytes", "__vbaBoolVarNull", "__vbaVarMove",
                              "__vbaErase"})
            gi_import(n);
        gitest::input_imports();
        gitest::module_arrays();
        gi_import("#593", lit::RndSlot);
        gi_import("__vbaFPFix", lit::WholePartSlot);
        gi_import("__vbaVarCmpGe", lit::ExtraLifeCompareSlot);
        gi_import("__vbaVarAnd", lit::ExtraLifeAndSlot);
        gi_import("__vbaVarMul", lit::ExtraLifeDoubleSlot);
        gi_declares();
        gm_wr32(gd::PumpMessageStatics, kit_alloc(28));  // the message pump's Static MSG record, as the run time links it
        gi_fake_clock(100000);
        gi_rnd_seed(0x50000);

        directx();
        literals();
        objects();
        projectiles();
        particles();
        player_shots();
        ships_and_status();
        locals = kit_alloc(STAGE_FRAME_BYTES);
        gm_wr32(gd::MainWindowHandle, gk_declare(&g_cpu, STAGE_DECL_GETFOCUS, {}));
        g_cpu.esp = GM_STACK_TOP;
        gi_calls_clear();
        gi_trace().clear();
    }

    void directx() {
        g_dx7_hooks.ticks = fake_ticks;
        di_install();
        uint32_t dx = dx7_create();
        gm_wr32(gd::DirectXObject, dx);
        uint32_t res = dx_result();
        dx_call(dx, 0x10, {0, res});
        uint32_t dd = gm_rd32(res);
        gm_wr32(gd::DirectDrawObject, dd);
        d3d_install();
        dx_surf_req q;
        q.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        q.backbuffers = 1;
        primary = dx_create(dd, q);
        dx_call(primary, 0x50, {kit_alloc(16), res});
        back = gm_rd32(res);
        dx_call(dd, 0x38, {res});
        uint32_t d3d = gm_rd32(res);
        dx_call(d3d, D3D_CREATEDEVICE, {kit_bstr("IID_IDirect3DHALDevice"), back, res});
        dev = gm_rd32(res);
        gm_wr32(gd::Direct3DDeviceObject, dev);
        gm_wr32(me + me::PrimarySurface, primary);
        gm_wr32(me + me::BackBuffer, back);
        gm_wr32(me + me::DestBlendFactor, 7);
        // The keyboard through the game's own DirectInput set-up.
        gi_lit_bstr(lit::KeyboardGuid, "GUID_SysKeyboard");
        gm_wr32(gd::MainWindowHandle, 0x10001);
        kit_call(0x577F60u, {});
        // Sprite surfaces: every sprite definition the kits made gets a 32x32
        // keyed picture of its own.
        uint32_t sd = gk_dyn(gd::SpriteDefs);
        int32_t n = (int32_t)gm_rd32(sd + 16);  // the element count of its one dimension
        gm_wr32(gd::SpriteDefHighest, (uint32_t)(n - 1));
        for (int32_t i = 0; i < n; i++) {
            dx_surf_req s;
            s.w = 32;
            s.h = 32;
            s.key = 1;
            uint32_t surf = dx_create(dd, s);
            dx_fill_all(surf, 0x00104080u + 0x000800u * (uint32_t)i);
            gm_wr32(gk_elem(sd, i) + rec::SpriteDefRecord::Surface, surf);
        }
    }

    void literals() {
        gi_lit_r4(lit::ColourScale, 255.0f);
        gi_lit_r8(lit::ColourBias, 2147483648.0);
        gi_lit_r8(lit::PivotDivisor, 2.0);
        gi_lit_r8(0x4016B0u, 800.0);
        gi_lit_r8(0x402540u, 600.0);
        gi_lit_r8(0x403980u, 100.0);
        gi_lit_r8(0x402668u, 50.0);
        gi_lit_r4(0x404BFCu, 0.0f);
        gi_lit_jump(lit::PyrocoreSlotsOnePlayer, {0x51211Eu, 0x51213Au, 0x51214Cu, 0x512168u});
        gi_lit_jump(lit::PyrocoreSlotsTwoPlayers, {0x5128F2u, 0x51290Au, 0x512918u, 0x512930u});
        gi_lit_jump(lit::TimelineKindTable,
                    {0x50CAF6u, 0x50CB93u, 0x50CDB2u, 0x50CC2Du, 0x50CCDEu, 0x50CDB2u, 0x50CB93u, 0x50CAF6u});
        gi_lit_jump(lit::BackgroundKindTable, {0x50D4FBu, 0x50D9C4u, 0x50E0A6u, 0x50E582u, 0x50E62Du, 0x50EF40u,
                                               0x50F070u, 0x50F19Du, 0x50F258u});
        gi_lit_jump(0x4DD0D0u, {0x4D3FCAu, 0x4D4083u, 0x4D413Cu, 0x4D41F5u});
        gi_lit_jump(0x4DD0E0u, {0x4D447Cu, 0x4D452Du, 0x4D45D7u, 0x4D4688u});
        gi_lit_r8(0x401870u, 4.0);   // ticker units per character
        gi_lit_bstr(0x412020u, "");
        gi_lit_bstr(0x412034u, " ");
        gi_lit_bstr(0x412044u, "Arial");
        gi_lit_bstr(lit::PortraitHidden, "-");
        gi_lit_bstr(lit::PortraitNoiseOnly, "=");
    }

    void objects() {
        using namespace sct;
        scripts({{{OP_NOP, {}}, {OP_NOP, {}}, {OP_NOP, {}}, {OP_WAIT, {{1e9f, 0}}}}});
        sprite_sets({{1, 2}, {3}});
        gun_part g = {0, 1, 1, false, -1, 0, 0, 1, 1, 0, 0, 0, false, false};
        gun_part straight = {0, -1, 0, true, -1, 0, 0, 1.0f, 0.0f, 0.0f, 0.0f, 0, false, false};
        gun_types({{g}, std::vector<gun_part>(11, straight)});
        shot_type look0 = {0, 0, 0, 16, 16, false, 0, 0, 0, false, 1, 1, 1, 0, -1};
        shot_types({look0});
        for (int k = 0; k <= 100; k++) {
            obk::part plain;
            obk::part gun = plain;
            gun.ox = 16;
            gun.fire_mode = obk::FM_EVERY25;
            obk::part b = plain, c = plain;
            b.ox = 32;
            c.ox = 48;
            put(k, (float)(k % 10) * 70.0f + 20.0f, 20.0f + (float)(k / 10) * 40.0f, 64, 16, {plain, gun, b, c});
            gm_wr16(part_at(k, 0) + rec::ObjectPartRecord::RunsScript, GK_TRUE);
            gm_wr32(object(k) + rec::ObjectRecord::ScoreValue, 100);
        }
        uint32_t sn = kit_alloc(360 * 4), cs = kit_alloc(360 * 4);
        for (int a = 0; a < 360; a++) {
            gm_wrf(sn + 4u * (uint32_t)a, (float)std::sin(a * M_PI / 180.0));
            gm_wrf(cs + 4u * (uint32_t)a, (float)std::cos(a * M_PI / 180.0));
        }
        gm_wr32(me + me::SinTable, sn);
        gm_wr32(me + me::CosTable, cs);
    }

    void projectiles() {
        // 400 built-in shots and 100 scripted ones, in rows over the play area.
        for (int k = 0; k < 500; k++)
            create(0, 0, 0, 20.0f + (float)(k % 40) * 19.0f, 60.0f + (float)(k / 40) * 30.0f, 0);
    }

    void particles() {
        uint32_t d = gi_fixed_array(me + me::Particles, 60, {{4001, 0}});
        gi_fixed_array(me + me::Drifters, 20, {{201, 0}});
        gm_wr32(me + me::DrifterHighestUsed, 0xFFFFFFFFu);
        for (uint32_t i = 0; i < 200; i++) {
            uint32_t r = d + 60 * i;
            typedef rec::ParticleRecord PR;
            gm_wrf(r + PR::X, (float)(i * 4 % 800));
            gm_wrf(r + PR::Y, (float)(i * 7 % 550));
            gm_wrf(r + PR::Red, 1.0f);
            gm_wrf(r + PR::Green, 0.5f);
            gm_wrf(r + PR::Blue, 0.25f);
            gm_wr32(r + PR::Size, 16);
            gm_wr32(r + PR::Life, 1000000000);
            gm_wr32(r + PR::MaxLife, 1000000000);
            gm_wr16(r + PR::Active, GK_TRUE);
            gm_wr32(r + PR::Kind, 2);
        }
        gm_wr32(me + me::ParticleHighestUsed, 199);
        gm_wr32(me + me::ParticleFirstFree, 200);
    }

    void player_shots() {
        gi_fixed_array(me + me::PlayerShots, rec::ShotRecord::SIZE, {{2, 0}, {1001, 0}});
        gi_fixed_array(me + me::ShotFirstFree, 4, {{2, 0}});
        gi_fixed_array(me + me::ShotHighestUsed, 4, {{2, 0}});
        uint32_t quads = gi_fixed_array(me + me::ShotQuadsA, 4, {{4, 0}});
        for (int i = 0; i < 4; i++) gm_wr32(quads + 4u * i, (uint32_t)i);
        arm_shots();
    }
    // 50 main-gun shots of the four kinds in pool 0, climbing through the
    // gap right of the objects (put back before every frame, so that none
    // leaves the field or meets an object and the load stays the same).
    void arm_shots() {
        typedef rec::ShotRecord SR;
        uint32_t shots = gm_rd32(me + me::PlayerShots);
        for (uint32_t n = 0; n < 50; n++) {
            uint32_t r = shots + SR::SIZE * (2u * n);
            gm_wr32(r + SR::Kind, (uint32_t)((int32_t)(n % 4) - 2));
            gm_wrf(r + SR::Level, 2.0f);
            gm_wrf(r + SR::Strength, 1.0f);
            gm_wrf(r + SR::VelX, 0.0f);
            gm_wrf(r + SR::VelY, -8.0f);
            gm_wrf(r + SR::PosX, 730.0f + (float)(n % 5) * 12.0f);
            gm_wrf(r + SR::PosY, 520.0f - (float)(n / 5) * 40.0f);
            gm_wr16(r + SR::Active, GK_TRUE);
        }
        gm_wr32(gm_rd32(me + me::ShotFirstFree), 50);
        gm_wr32(gm_rd32(me + me::ShotHighestUsed), 49);
        gm_wr32(gm_rd32(me + me::ShotHighestUsed) + 4, 0xFFFFFFFFu);
    }
    int shots_alive() const {
        int n = 0;
        for (uint32_t k = 0; k < 50; k++)
            n += gm_rd16(gm_rd32(me + me::PlayerShots) + rec::ShotRecord::SIZE * (2u * k) + rec::ShotRecord::Active) != 0;
        return n;
    }
    int objects_alive() const {
        int n = 0;
        for (int k = 0; k <= 100; k++) n += gm_rd16(object(k) + rec::ObjectRecord::InUse) != 0;
        return n;
    }
    int projectiles_alive() const {
        int n = 0;
        for (int k = 0; k <= 500; k++) n += active(k);
        return n;
    }

    void ships_and_status() {
        ship(0, 300.0f, 500.0f);
        ship(1, 500.0f, 500.0f);
        gm_wr32(gd::LastPlayerIndex, 1);
        gi_fixed_array(me + me::ShipHistory, rec::PlayerRecord::SIZE, {{22, 0}});
        gi_fixed_array(me + me::PyrocoreParticles, rec::PyrocoreParticleRecord::SIZE, {{4, 0}});
        gi_fixed_array(me + me::DisplayedScore, 4, {{2, 0}});
        for (uint32_t field : {me::DigitQuads, me::LivesSprites, me::BeamBarSprites, me::BeamModeSprites,
                               me::PickupLevelSprites, me::HudGlowQuads, me::ParticleTypeSprites,
                               me::SlotFrameSprites, me::PortraitSprites})
            gi_fixed_array(me + field, 4, {{32, 0}});
        gi_fixed_array(me + me::ForceSprites, 4, {{3, 0}, {8, 0}});
        var_set_i4(me + me::SessionVariant, 1000000);  // the next extra life, far away
        for (int p = 0; p < 2; p++) {
            uint32_t s = player(p);
            gm_wr32(s + rec::PlayerRecord::Score, 123456 + 1000 * p);
            gm_wrf(s + rec::PlayerRecord::MaxShield, 100.0f);
            gm_wrf(s + rec::PlayerRecord::ShipSpeed, 4.0f);
            gm_wr32(s + rec::PlayerRecord::WeaponLevel, 3);
            gm_wr32(s + rec::PlayerRecord::Lives, 3);
            gm_wrf(gk_fixed_elem(me + me::ScoreMultiplier, p), 1.0f);
            gm_wr32(s + rec::PlayerRecord::TiltFrame, 2);
        }
        // The stage timeline: seven tracks, each with one event far in the future.
        typedef rec::SlotPoolSettingRecord TR;
        gi_fixed_array(gd::SlotPoolSettings, TR::SIZE, {{7, 0}});
        for (uint32_t l = 0; l < 7; l++) {
            uint32_t t = gm_rd32(gd::SlotPoolSettings) + TR::SIZE * l;
            uint32_t e = kit_sa_data(gi_dyn_array(t + TR::Events, rec::SlotPoolEntry::SIZE, {{1, 0}}));
            gm_wr32(e + rec::SlotPoolEntry::Time, 0x7FFFFFF0u);
            gm_wr32(t + TR::LastEntry, 0);
            gm_wr32(t + TR::NextEntry, 0);
            gm_wrf(t + TR::Speed, 1.0f);
        }
        // The scenery pools: 16 entries in pool 3, low on the screen.
        gi_fixed_array(gd::SlotPools, 16, {{7, 0}});
        uint32_t pool = gm_rd32(gd::SlotPools) + 48;
        uint32_t en = kit_sa_data(gi_dyn_array(pool + rec::SlotPoolHeader::Entries, 24, {{16, 0}}));
        gm_wr32(pool + rec::SlotPoolHeader::HighestUsed, 15);
        for (uint32_t k = 0; k < 16; k++) {
            gm_wrf(en + 24 * k + rec::SlotPoolRecord::X, 50.0f * (float)k);
            gm_wrf(en + 24 * k + rec::SlotPoolRecord::Y, 450.0f);
            gm_wr16(en + 24 * k + rec::SlotPoolRecord::Active, GK_TRUE);
        }
        for (uint32_t p = 0; p < 7; p++)
            if (p != 3) gm_wr32(gm_rd32(gd::SlotPools) + 16 * p + rec::SlotPoolHeader::HighestUsed, 0xFFFFFFFFu);
        uint32_t stb = gm_rd32(me + me::StaticBlock);
        gi_fixed_array(stb + st::TiltTimer, 4, {{2, 0}});
        gi_fixed_array(stb + st::KeyFrameCount, 4, {{2, 0}});
        gi_fixed_array(stb + st::Gliding, 2, {{2, 0}});
        // Sound and the game's own log are the player's options: both off.
        gm_wr16(gd::SoundEnabled, 0);
        gm_wr16(gd::LogEnabled, 0);
        gi_fixed_array(me + me::BackgroundStars, rec::BackgroundStarRecord::SIZE, {{101, 0}});
        uint32_t puffs = gi_fixed_array(me + me::QuadPuffSprites, 4, {{4, 0}});
        for (uint32_t i = 0; i < 4; i++) gm_wr32(puffs + 4 * i, 4 + i);
        gm_wr32(me + me::QuadStageLayer, 6);
        gm_wr32(me + me::QuadOverlay, 7);
        gm_wr32(me + me::StageLength, 0x7FFFFFFF);
        gm_wr32(me + me::ScriptEventCount, 0xFFFFFFFFu);
        gi_fixed_array(st + st::ForceModeLatch, 2, {{2, 0}});
        gm_wr32(me + me::MessageCount, 0xFFFFFFFFu);
        gm_wr32(me + me::StageBackgroundKind, 2);
        gm_wr16(me + me::BackgroundReset, GK_TRUE);
        gm_wr16(me + me::FrameLimiterOn, GK_TRUE);
    }

    // One frame; false when the game stopped (its exit code in *code).
    bool frame(bool draw, int* code) {
        arm_shots();
        gm_wr16(me + me::DrawThisFrame, draw ? (uint16_t)GK_TRUE : (uint16_t)0);
        gm_wr32(me + me::NextFrameTick, gi_now());
        g_cpu.esp = GM_STACK_TOP;
        g_rt_pump = no_quit;
        g_running = 1;   // a fatal stop leaves the frame
        try {
            stage_frame(&g_cpu, me, locals);
        } catch (const guest_exit& e) {
            g_running = 0;
            *code = e.code;
            return false;
        }
        g_running = 0;
        return true;
    }
};

stage* g_stage = nullptr;
std::string g_hottest[2];

stage& fixture() {
    if (g_stage) return *g_stage;
    g_stage = new stage;
    g_stage->up();
    install_shims(std::make_integer_sequence<int, TOP_COUNT>());
    // Warm-up frames under the argument-count check, drawn and not.
    g_gk_esp_check = esp_report;
    int code = 0;
    for (int i = 0; i < 30 && !g_broken; i++)
        if (!g_stage->frame(i % 2 == 0, &code)) {
            fprintf(stderr, "the warm-up frame %d stopped the game (code %d)\n", i, code);
            g_broken = true;
        }
    gi_checks_off();
    // No recording or tracing double of the kits may have been reached
    // (the Declare bridge and the fake clock stand for the platform).
    for (const gi_call& c : gi_calls())
        if (c.name != "DllFunctionCall" && c.name != "GetTickCount") {
            fprintf(stderr, "a double was called: %s\n", c.name.c_str());
            g_broken = true;
        }
    for (const std::string& l : gi_trace()) fprintf(stderr, "a tracing double was called: %s\n", l.c_str());
    if (!gi_trace().empty()) g_broken = true;
    std::set<std::string> seen;
    for (const std::string& l : kit_log())
        if (seen.insert(l).second) fprintf(stderr, "log: %s\n", l.c_str());
    return *g_stage;
}

void run(benchmark::State& st, bool draw) {
    stage& f = fixture();
    if (g_broken) {
        st.SkipWithError("the frame stopped the game");
        return;
    }
    for (double& s : g_spent) s = 0;
    for (double& s : g_proc) s = 0;
    g_timing = true;
    double total = 0;
    int code = 0;
    const int presents = gi_presents();
    for (auto _ : st) {
        clk::time_point t0 = clk::now();
        if (!f.frame(draw, &code)) {
            st.SkipWithError("the frame stopped the game");
            break;
        }
        total += (double)std::chrono::duration_cast<std::chrono::nanoseconds>(clk::now() - t0).count();
    }
    g_timing = false;
    double covered = 0;
    for (int s = 1; s < SUB_COUNT; s++) covered += g_spent[s];
    g_spent[SUB_FRAME] = total - covered;
    for (int s = 0; s < SUB_COUNT; s++)
        if (total > 0) st.counters[kSubName[s]] = 100.0 * g_spent[s] / total;
    // The five hottest procedures of the last run, for the table after the benchmarks.
    std::vector<std::pair<double, int>> hot;
    for (int k = 0; k < TOP_COUNT; k++) hot.push_back({g_proc[k], k});
    std::sort(hot.rbegin(), hot.rend());
    std::string& out = g_hottest[draw ? 1 : 0];
    out.clear();
    char line[96];
    for (size_t i = 0; i < 5 && total > 0; i++) {
        snprintf(line, sizeof line, "  g_%08X  %-9s %5.1f%%  %7.1f us\n", kTop[hot[i].second].addr,
                 kSubName[kTop[hot[i].second].sub], 100.0 * hot[i].first / total,
                 hot[i].first / 1000.0 / (double)st.iterations());
        out += line;
    }
    // What the last frame left: the load must not have thinned out.
    st.counters["objects"] = f.objects_alive();
    st.counters["projectiles"] = f.projectiles_alive();
    st.counters["particles"] = gm_rdi32(f.me + me::ParticleHighestUsed) + 1;
    st.counters["shots"] = f.shots_alive();
    if (f.objects_alive() != 101 || f.projectiles_alive() < 500 || f.shots_alive() != 50)
        st.SkipWithError("the frame's load thinned out");
    if (draw && gi_presents() - presents != (int)st.iterations()) st.SkipWithError("a frame was not presented");
    st.counters["esp_faults"] = g_esp_faults;
    st.counters["target_ms"] = draw ? 8.0 : 1.0;
}

void BM_StageFrameLogic(benchmark::State& st) { run(st, false); }
BENCHMARK(BM_StageFrameLogic)->Unit(benchmark::kMicrosecond);

void BM_StageFrameDrawn(benchmark::State& st) {
    const int threads = st.range(0) == 0 ? rpool_threads_wanted() : (int)st.range(0);
    raster_set_threads(threads, RASTER_POOL_MIN_AREA, 4);
    const int flushes = g_raster_flushes, pooled = g_raster_pool_batches;
    run(st, true);
    st.counters["threads"] = rpool_threads();
    // How the frame's drawing was queued: queues drawn per frame, and of those the ones the pool took.
    const double frames = st.iterations() ? (double)st.iterations() : 1.0;
    st.counters["queues"] = (g_raster_flushes - flushes) / frames;
    st.counters["pooled"] = (g_raster_pool_batches - pooled) / frames;
}
BENCHMARK(BM_StageFrameDrawn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The hottest top-level procedures of each frame (share of the frame, time per frame).
    const char* const title[2] = {"logic frame", "drawn frame"};
    for (int m = 0; m < 2; m++)
        if (!g_hottest[m].empty()) printf("hottest procedures of the %s:\n%s", title[m], g_hottest[m].c_str());
    return 0;
}
