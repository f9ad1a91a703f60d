/*
 * Prepares the simulated machine and form that the stage tests run on, and replaces guest routines
 * with doubles that record their calls. SetUp gives every fixture the form, two record
 * descriptors, a fake clock and a doubled event pump. A test then replaces single routines through
 * slot_double, or nearly everything around the stage loop through run_doubles. The doubles share
 * the fixture's state: they append to the trace, logs and volumes, move the clock on and read
 * their answers from fields that a test may change while the run is going on.
 */
#include "stage_kit.h"
#include "game/mainloop/mainloop_internal.h"

namespace stgt {

void StageTest::SetUp() {
    gi_machine();
    gi_imports_std();
    gi_declares();
    // Imports needed in addition to the standard set, among them those for erasing, resizing and
    // locking arrays and for copying records.
    for (const char* n : {"__vbaErase", "__vbaRedim", "__vbaRecAssign", "__vbaAryLock", "__vbaAryUnlock",
                          "__vbaVarMove", "__vbaNew2", "#546", "#545", "#542", "#593", "#536"})
        gi_import(n);
    me = gi_form1();
    gi_declared_array("me", me, me::Players);
    // Record descriptors: the object type (a String at +8) and the player (its name at +0x68).
    uint32_t type_desc = kit_rec(96).str(8).build();
    // The descriptor is built elsewhere and then copied to the fixed address where guest code
    // expects it. It tells a record copy which fields are Strings, here the one at +8, so that
    // these are duplicated and not shared.
    gmem_move(lit::ObjectTypeDescriptor, type_desc, 64, "test");
    uint32_t player_desc = kit_rec(112).str(0x68).build();
    gmem_move(lit::PlayerDescriptor, player_desc, 64, "test");
    // Time starts at 1000 ms and is under the test's control, so expected ticks can be written as
    // plain numbers.
    gi_fake_clock(1000);
    gi_proc_double(0x585110u, "pump", 0);
}

// The delay hook lives outside the fixture, so it is cleared before the next test.
void StageTest::TearDown() { stage_set_delay(nullptr); }

// Runs the hook given here first, then the test's own entry in when under the same name. That
// entry is looked up at each call, so a test can add or replace it after the double is in place.
// Name and hook are captured by value because the double outlives this call.
void StageTest::slot_double(uint32_t slot, const char* name, const char* args,
                            std::function<void(const std::vector<uint32_t>&)> hook) {
    std::string n = name;
    gi_trace_form1(slot, name, args, [this, n, hook](guest_cpu*, const std::vector<uint32_t>& a) {
        if (hook) hook(a);
        auto w = when.find(n);
        if (w != when.end() && w->second) w->second(a);
        return 0u;
    });
}

// Needs a finished SetUp, since the doubles go onto its machine and form.
void StageTest::run_doubles() {
    // The argument formats: one character per word after Me ('L': a by-reference
    // Long shown in the trace, '.': a word not shown).
    struct plain { uint32_t slot; const char* name; const char* args; };
    static const plain kPlain[] = {
        {f1::g_004A6370, "reset", ""}, {f1::g_004A6F10, "respawn", "L"}, {f1::g_0050D230, "pools_fill", ""},
        {f1::g_0051EA00, "save_write", "L"}, {f1::g_00507780, "type_walk", ""}, {f1::g_0050C9F0, "timeline", ""},
        {f1::g_00506EA0, "blend_on", ""}, {f1::g_0050D490, "background", ""}, {f1::g_004E9F70, "pool", "L"},
        {f1::g_004A8BB0, "effects", "L"}, {f1::g_00538CF0, "sequence", "L"}, {f1::g_0051FAA0, "save_point", "L"},
        {f1::g_00507DB0, "ships", ""}, {f1::g_004DFE20, "pyro_arrange", ""}, {f1::g_004E0ED0, "chain", ""},
        {f1::g_004E2C20, "main_gun", ""}, {f1::g_004D37C0, "shots", "L"}, {f1::g_004EDF80, "sparks", "L"},
        {f1::g_004D1910, "items", ""}, {f1::g_00509110, "ships_draw", ""}, {f1::g_004B5850, "objects", ""},
        {f1::g_0050F430, "puffs", ""}, {f1::g_004E09B0, "pyro_contact", ""}, {f1::g_004AA0D0, "guns", ""},
        {f1::g_00513940, "beams", ""}, {f1::g_0052A230, "supernova", ""}, {f1::g_004EB7E0, "particles", ""},
        {f1::g_004AAFE0, "projectiles", ""}, {f1::g_004DD5F0, "force", ""}, {f1::g_0050FA00, "popups", ""},
        {f1::g_00533150, "small_step", ""}, {f1::g_00536970, "sprite_step", ""}, {f1::g_00533390, "spawner", ""},
        {f1::g_00537150, "effect_sprites", ""}, {f1::g_00529BC0, "scatter", ""}, {f1::g_005492E0, "text_panel", ""},
        {f1::g_00538260, "blit_effects", "."}, {f1::g_00506270, "quad_place", "....."},
        {f1::g_005064E0, "quad_colour", "....."}, {f1::g_005072D0, "quad_draw", ".."},
        {f1::g_005071C0, "blend_off", ""}, {f1::g_0050FCC0, "text_line", ""}, {f1::g_005299B0, "rumble", ""},
        {f1::g_00520F50, "thumbnail", ""}, {f1::g_00524610, "pause_menu", ""}, {f1::g_0050C790, "loop_sounds", ""},
        {f1::g_0051F8E0, "save_load", ""}, {f1::g_0050A620, "burst", "L.."}, {f1::g_00510070, "sound_slot", ""},
        {f1::g_0051DC00, "save_delete", ""}, {f1::g_004FBB20, "script_effect", "......"},
    };
    for (const plain& p : kPlain) slot_double(p.slot, p.name, p.args);
    // Marks the current frame as drawn. The entry it changes is pushed by the status double, which
    // therefore has to run before it in each frame.
    slot_double(f1::g_004D0D80, "present", "I", [this](const std::vector<uint32_t>&) { drawn.back() = 1; });
    // Serves as the beat of the run: counts the frame, opens its entry in drawn as not drawn, lets
    // work_ms pass on the clock and only then calls on_frame, so the test's callback sees the new
    // frame number and time.
    slot_double(f1::g_00510E10, "status", "", [this](const std::vector<uint32_t>&) {
        frames = gi_frame_tick("the status display of the game run");
        drawn.push_back(0);
        now += (uint32_t)work_ms;
        if (on_frame) on_frame(frames);
    });
    slot_double(f1::g_0050B710, "death", "");
    // a[0] is Me, so a[1] is the address of the by-reference answer, a 16-bit value.
    slot_double(f1::g_00550790, "menu_key", ".", [this](const std::vector<uint32_t>& a) { gm_wr16(a[1], (uint16_t)menu_key); });
    slot_double(f1::g_00521790, "game_over", ".",
                [this](const std::vector<uint32_t>& a) { gm_wr16(a[1], (uint16_t)continue_answer); });
    gi_trace_proc(0x5780C0u, "poll", "");
    // Unlike the form's methods this procedure gets no Me: a[0] is already its argument, the
    // address of a String variable, hence the extra read before the text.
    gi_proc_double(0x5761A0u, "log", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        logs.push_back(kit_read_bstr(gm_rd32(a[0])));
        return 0u;
    });
    gi_declare_double("PlayOggFile", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        trace.push_back("PlayOggFile");
        return 0xFFFFFFFFu;
    });
    // Reads ogg_playing at every call, so a test can end the music in mid-run. The query is kept
    // out of the trace.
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
    // Volumes go into their own list, so that they can be checked as a sequence without filling
    // the trace.
    gi_declare_double("SetOggVolume", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        volumes.push_back((int32_t)a[0]);
        return 1u;
    });
    // The focus and the window handle are set independently; a test can thus let the focus be
    // elsewhere.
    gi_declare_double("GetFocus", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) { return focus; });
    gm_wr32(gd::MainWindowHandle, WINDOW);
}

}  // namespace stgt
