#include "stage_kit.h"
#include <cstring>
#include "game/mainloop/mainloop_internal.h"
#include "vbrt/vbc.h"

namespace stgt {

namespace {
StageTest* g_test = nullptr;
uint32_t g_last_read = 0;
int g_repeats = 0;

// The fake clock as the game reads it: a clock that is read again and again
// without other work moves on by 1 ms, as a real one does while it is watched.
uint32_t read_clock() {
    uint32_t v = g_test->now;
    if (v == g_last_read) {
        if (++g_repeats >= 3) {
            g_test->now++;
            g_repeats = 0;
        }
    } else {
        g_last_read = v;
        g_repeats = 1;
    }
    return v;
}

void fake_sleep(uint32_t ms) {
    g_test->slept += ms;
    g_test->now += ms;
}

char* keep(const std::string& s) { return strdup(s.c_str()); }  // thunk names live for the process
}  // namespace

void StageTest::SetUp() {
    g_test = this;
    g_last_read = 0;
    g_repeats = 0;
    gi_machine();
    gi_imports_std();
    gi_declares();
    for (const char* n : {"__vbaErase", "__vbaRedim", "__vbaRecAssign", "__vbaAryLock", "__vbaAryUnlock",
                          "__vbaVarMove", "__vbaNew2", "#546", "#545", "#542", "#593", "#536"})
        gi_import(n);
    me = gi_form1();
    gi_fixed_array(me + me::Players, 112, {{2, 0}});
    // Record descriptors: the object type (a String at +8) and the player (its name at +0x68).
    uint32_t type_desc = kit_rec(96).str(8).build();
    gmem_move(lit::ObjectTypeDescriptor, type_desc, 64, "test");
    uint32_t player_desc = kit_rec(112).str(0x68).build();
    gmem_move(lit::PlayerDescriptor, player_desc, 64, "test");

    stage_set_delay(fake_sleep);
    // DirectX7 with its tick count on the fake clock.
    vbc* dx = vbc_create("DirectX7", 0xB4 / 4 + 1);
    vbc_iunknown(dx);
    gm_wr32(dx->vtable + 0xB0, gi_double_thunk("TickCount", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr32(a[1], read_clock());
        return 0u;
    }));
    gm_wr32(gd::DirectXObject, vbo_new(dx, 16));
    gi_declare_double("GetTickCount", 0, 0, [](guest_cpu*, const std::vector<uint32_t>&) { return read_clock(); });
    gi_proc_double(0x585110u, "pump", 0);
}

void StageTest::TearDown() {
    stage_set_delay(nullptr);
    g_test = nullptr;
}

void StageTest::slot_double(uint32_t slot, const char* name, int words, int ref,
                            std::function<void(const std::vector<uint32_t>&)> hook) {
    std::string n = name;
    gi_form1_slot(slot, gi_double_thunk(keep(n), words, 0, [this, n, ref, hook](guest_cpu*, const std::vector<uint32_t>& a) {
        std::string e = n;
        if (ref == 1) e += " " + std::to_string(gm_rdi32(a[1]));
        if (ref == 2) e += " " + std::to_string((int16_t)gm_rd16(a[1]));
        trace.push_back(e);
        if (hook) hook(a);
        auto w = when.find(n);
        if (w != when.end() && w->second) w->second(a);
        return 0u;
    }));
}

void StageTest::run_doubles() {
    struct plain { uint32_t slot; const char* name; int words; int ref; };
    static const plain kPlain[] = {
        {0x708, "reset", 1, 0}, {0x714, "respawn", 2, 1}, {0x8A4, "pools_fill", 1, 0}, {0x8E4, "save_write", 2, 1},
        {0x880, "type_walk", 1, 0}, {0x8A0, "timeline", 1, 0}, {0x874, "blend_on", 1, 0}, {0x8A8, "background", 1, 0},
        {0x7DC, "pool", 2, 1}, {0x730, "effects", 2, 1}, {0x94C, "sequence", 2, 1}, {0x8F0, "save_point", 2, 1},
        {0x888, "ships", 1, 0}, {0x7C0, "pyro_arrange", 1, 0}, {0x7C8, "chain", 1, 0}, {0x7CC, "main_gun", 1, 0},
        {0x7B0, "shots", 2, 1}, {0x800, "sparks", 2, 1}, {0x7A8, "items", 1, 0}, {0x88C, "ships_draw", 1, 0},
        {0x764, "objects", 1, 0}, {0x8B0, "puffs", 1, 0}, {0x7C4, "pyro_contact", 1, 0}, {0x73C, "guns", 1, 0},
        {0x8D8, "beams", 1, 0}, {0x92C, "supernova", 1, 0}, {0x7F8, "particles", 1, 0}, {0x74C, "projectiles", 1, 0},
        {0x7BC, "force", 1, 0}, {0x8C0, "popups", 1, 0}, {0x930, "small_step", 1, 0}, {0x940, "sprite_step", 1, 0},
        {0x934, "spawner", 1, 0}, {0x944, "effect_sprites", 1, 0}, {0x924, "scatter", 1, 0}, {0x968, "text_panel", 1, 0},
        {0x948, "blit_effects", 2, 0}, {0x864, "quad_place", 6, 0}, {0x86C, "quad_colour", 6, 0},
        {0x87C, "quad_draw", 3, 0}, {0x878, "blend_off", 1, 0}, {0x8C8, "text_line", 1, 0}, {0x920, "rumble", 1, 0},
        {0x900, "thumbnail", 1, 0}, {0x908, "pause_menu", 1, 0}, {0x89C, "loop_sounds", 1, 0},
        {0x8EC, "save_load", 1, 0}, {0x890, "burst", 4, 1}, {0x8CC, "sound_slot", 1, 0}, {0x8DC, "save_delete", 1, 0},
        {0x838, "script_effect", 7, 1},
    };
    for (const plain& p : kPlain) slot_double(p.slot, p.name, p.words, p.ref);
    slot_double(0x794, "present", 2, 2, [this](const std::vector<uint32_t>&) { drawn.back() = 1; });
    slot_double(0x8D4, "status", 1, 0, [this](const std::vector<uint32_t>&) {
        frames++;
        drawn.push_back(0);
        now += (uint32_t)work_ms;
        if (on_frame) on_frame(frames);
    });
    slot_double(0x898, "death", 1, 0);
    slot_double(0x9B8, "menu_key", 2, 0, [this](const std::vector<uint32_t>& a) { gm_wr16(a[1], (uint16_t)menu_key); });
    slot_double(0x904, "game_over", 2, 0,
                [this](const std::vector<uint32_t>& a) { gm_wr16(a[1], (uint16_t)continue_answer); });
    gi_proc_double(0x5780C0u, "poll", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        trace.push_back("poll");
        return 0u;
    });
    gi_proc_double(0x5761A0u, "log", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        logs.push_back(kit_read_bstr(gm_rd32(a[0])));
        return 0u;
    });
    gi_declare_double("PlayOggFile", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        trace.push_back("PlayOggFile");
        return 0xFFFFFFFFu;
    });
    gi_declare_double("OggIsPlaying", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        return (uint32_t)ogg_playing;
    });
    gi_declare_double("UpdateOgg", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        trace.push_back("UpdateOgg");
        return 1u;
    });
    gi_declare_double("StopOgg", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        trace.push_back("StopOgg");
        return 1u;
    });
    gi_declare_double("SetOggVolume", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        volumes.push_back((int32_t)a[0]);
        return 1u;
    });
    gi_declare_double("GetFocus", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) { return focus; });
    gm_wr32(gd::MainWindowHandle, WINDOW);
}

size_t StageTest::find(const std::string& name, size_t start) const {
    for (size_t i = start; i < trace.size(); i++)
        if (trace[i] == name) return i;
    return trace.size();
}

std::vector<std::string> StageTest::slice(const std::string& from, const std::string& until, size_t start) const {
    size_t a = find(from, start);
    size_t b = a < trace.size() ? find(until, a + 1) : trace.size();
    return std::vector<std::string>(trace.begin() + (long)std::min(a, trace.size()), trace.begin() + (long)b);
}

}  // namespace stgt
