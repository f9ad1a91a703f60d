#include "whole_kit.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include "game/common/gamedata.h"
#include "game/common/gamedata_map.h"
#include "game/mainloop/mainloop_internal.h"
#include "game/datafiles/datafiles_internal.h"
#include "game/scripts/scripts_internal.h"
#include "game/media/media_internal.h"
#include "kit/vbimage.h"
#include "kit/image_kit.h"
#include "kit/sound_kit.h"
#include "kit/array_desc.h"
#include "vbrt/safearray.h"
#include "vbrt/typedio.h"
#include "machine/imports.h"
#include "machine/gheap.h"
#include "machine/gmem.h"
#include "machine/dispatch.h"
#include "machine/rt.h"
#include "dx7/ddraw.h"
#include "dx7/d3d.h"
#include "dx7/dinput.h"
#include "dx7/dsound.h"
#include "dx7/gdi.h"
#include "dx7/gdi_draw.h"
#include "dx7/gdi_text.h"
#include "dx7/music.h"
#include "dx7/lock.h"
#include "vbrt/vbfile.h"
#include "dx7/dx7.h"
#include "dx7/present.h"
#include "platform/input.h"
#include "vbrt/app.h"
#include "vbrt/controls.h"
#include "vbrt/datetime.h"
#include "vbrt/forms.h"
#include "vbrt/picture.h"
#include "vbrt/vbglobal.h"
#include "vbrt/vbobject.h"
#include "vbrt/vbtimer.h"

namespace wgk {
namespace {

// The run-time imports the translated procedures call by name.
const char* const kImports[] = {
    "#516", "#520", "#528", "#529", "#530", "#531", "#532", "#533", "#535", "#536", "#542", "#545", "#546", "#554",
    "#570", "#571", "#580", "#581", "#588", "#589", "#592", "#593", "#594", "#595", "#598", "#608", "#609", "#611",
    "#645", "#648", "#670", "#685", "__vbaAryConstruct2", "__vbaAryCopy", "__vbaAryDestruct", "__vbaAryLock",
    "__vbaAryUnlock", "__vbaBoolVar", "__vbaBoolVarNull", "__vbaCastObj", "__vbaCopyBytes", "__vbaEnd", "__vbaErase",
    "__vbaExitProc", "__vbaFPInt", "__vbaFileClose", "__vbaFileOpen", "__vbaFpI2", "__vbaFpUI1", "__vbaFreeObj",
    "__vbaFreeStr", "__vbaFreeVar", "__vbaFreeVarList", "__vbaGet3", "__vbaGetOwner3", "__vbaHresultCheckObj",
    "__vbaI4Var", "__vbaLateIdSt", "__vbaLenBstr", "__vbaLineInputStr", "__vbaLsetFixstr", "__vbaNew2",
    "__vbaObjSet", "__vbaObjSetAddref", "__vbaOnError", "__vbaPowerR8", "__vbaPrintFile", "__vbaPut3",
    "__vbaPutOwner3", "__vbaR4Sgn", "__vbaR4Var", "__vbaRecAssign", "__vbaRecDestruct", "__vbaRedim",
    "__vbaRedimPreserve", "__vbaSetSystemError", "__vbaStrCat", "__vbaStrCmp", "__vbaStrCopy", "__vbaStrI2",
    "__vbaStrR4", "__vbaStrToAnsi", "__vbaStrVarMove", "__vbaUbound", "__vbaVarCat", "__vbaVarCmpEq",
    "__vbaVarMove", "__vbaVarTstEq", "__vbaVarVargNofree", "__vbaStrMove", "__vbaStrCompVar",
};

// The imports the game calls through fixed slots of its image.
struct fixed_import { uint32_t slot; const char* dll; const char* name; };
const fixed_import kFixed[] = {
    {lit::StringSlot, "MSVBVM60.DLL", "#607"}, {ML_THUNRTMAIN_SLOT, "MSVBVM60.DLL", "#100"},
    {lit::HighscoreFoldSlot, "MSVBVM60.DLL", "__vbaVarXor"}, {lit::HighscoreLongSlot, "MSVBVM60.DLL", "__vbaI4Var"},
    {lit::StrBoolSlot, "MSVBVM60.DLL", "__vbaStrBool"}, {lit::OnErrorSlot, "MSVBVM60.DLL", "__vbaOnError"},
    {lit::VarPtrSlot, "MSVBVM60.DLL", "#644"}, {lit::I2VarSlot, "MSVBVM60.DLL", "__vbaI2Var"},
    {lit::LongSignSlot, "MSVBVM60.DLL", "__vbaI4Sgn"}, {lit::VariantAndSlot, "MSVBVM60.DLL", "__vbaVarAnd"},
    {lit::VariantNotEqualSlot, "MSVBVM60.DLL", "__vbaVarCmpNe"}, {lit::ExtraLifeDoubleSlot, "MSVBVM60.DLL", "__vbaVarMul"},
    {lit::RightTrimSlot, "MSVBVM60.DLL", "#524"}, {lit::NewObjectSlot, "MSVBVM60.DLL", "__vbaNew"},
    {0x4011ECu, "MSVBVM60.DLL", "#568"}, {0x4011F4u, "MSVBVM60.DLL", "#569"}, {0x40129Cu, "MSVBVM60.DLL", "#570"},
    {0x401280u, "MSVBVM60.DLL", "__vbaFileSeek"},
    {lit::WholePartSlot, "MSVBVM60.DLL", "__vbaFPFix"}, {lit::ExtraLifeCompareSlot, "MSVBVM60.DLL", "__vbaVarCmpGe"},
    {lit::FileLenSlot, "MSVBVM60.DLL", "#578"}, {lit::ReplaceSlot, "MSVBVM60.DLL", "#712"},
    {lit::ErrorNumberTextSlot, "MSVBVM60.DLL", "#613"},
    {lit::RndSlot, "MSVBVM60.DLL", "#593"}, {lit::SeedVariantSlot, "MSVBVM60.DLL", "__vbaVarAbs"},
    {lit::GetWindowRectSlot, "user32", "GetWindowRect"}, {lit::FillRectSlot, "user32", "FillRect"},
    {lit::MoveWindowSlot, "user32", "MoveWindow"}, {lit::SetWindowLongSlot, "user32", "SetWindowLongA"},
    {lit::SystemParametersSlot, "user32", "SystemParametersInfoA"}, {lit::ShowWindowSlot, "user32", "ShowWindow"},
    {lit::GetDCSlot, "user32", "GetDC"}, {lit::SetTimerSlot, "user32", "SetTimer"},
    {lit::KillTimerSlot, "user32", "KillTimer"}, {lit::MoveMemorySlot, "kernel32", "RtlMoveMemory"},
    {lit::GetModuleHandleSlot, "kernel32", "GetModuleHandleA"}, {lit::GetVersionExSlot, "kernel32", "GetVersionExA"},
    {lit::SelectObjectSlot, "gdi32", "SelectObject"}, {lit::GetDeviceCapsSlot, "gdi32", "GetDeviceCaps"},
    {lit::DeleteDCSlot, "gdi32", "DeleteDC"}, {lit::CreateBrushSlot, "gdi32", "CreateSolidBrush"},
    {lit::CreateCompatibleDCSlot, "gdi32", "CreateCompatibleDC"}, {lit::DeleteObjectSlot, "gdi32", "DeleteObject"},
};

enum : uint32_t {
    MODULE_BASE = 0x588000u,   // the module data block: the game's globals
};

// The fixed arrays of one base as data-descriptor templates, with the bounds
// and element sizes of the shared layout; `origin` is subtracted from the
// cell's data-pointer word (the descriptor lies 12 below).
std::vector<vbi_array> arrays_of(const char* base, uint32_t origin) {
    std::vector<vbi_array> v;
    for (const gdmap_cell& c : gdmap_cells) {
        if (strcmp(c.base, base) != 0 || c.kind != 6 || c.below == 0) continue;  // inline arrays have no descriptor
        const gi_shape s = gi_declared_shape(c);
        vbi_array a;
        for (auto d = s.dims.rbegin(); d != s.dims.rend(); ++d) a.dims.push_back({d->count, d->lbound});  // last dimension first
        a.offset = (uint16_t)(c.offset - 12 - origin);
        a.elem = s.elem;
        a.features = s.features;
        v.push_back(a);
    }
    return v;
}

// The methods of one object of the routing table, each thunk at its image
// address, in slot order from `first`.
std::vector<vbi_method> methods_of(int object, uint32_t first) {
    std::map<uint32_t, uint32_t> slots;  // offset -> target
    for (int i = 0; i < ML_VTABLE_SLOTS; i++)
        if (g_ml_slots[i].object == object) slots[g_ml_slots[i].offset] = g_ml_slots[i].target;
    std::vector<vbi_method> v;
    if (slots.empty()) return v;
    std::set<uint32_t> used;
    for (uint32_t off = first; off <= slots.rbegin()->first; off += 4) {
        vbi_method m;
        auto it = slots.find(off);
        if (it != slots.end()) {
            m.proc = it->second;
            for (int i = 0; i < ML_THUNK_COUNT; i++) {
                const ml_thunk& t = g_ml_thunks[i];
                if (t.object != object || t.target != m.proc || used.count(t.addr)) continue;
                used.insert(t.addr);
                m.at = t.addr;
                m.adjust = (int32_t)t.imm;
                break;
            }
        }
        v.push_back(m);
    }
    return v;
}

void class_desc(uint32_t at, uint32_t d1, uint16_t d2, uint16_t d3) {
    uint32_t id = vbi_alloc(16);
    gm_wr32(id, d1);
    gm_wr16(id + 4, d2);
    gm_wr16(id + 6, d3);
    gm_wr32(at + 4, id);
}

void unbound_slot(guest_cpu* cpu) {
    rt_fatal_nr(cpu, "kit: slot de import 0x%08x sem função", g_dispatch_ud);
}

WholeGameTest* g_test = nullptr;
dd_present_sink g_prev_sink = nullptr;
int g_presented = 0;
struct stop_run {};
enum : int { PUMPS_PER_FRAME_MAX = 10000 };

void apply_keys(int frame) {
    const key_step* now = nullptr;
    for (const key_step& k : g_test->keys)
        if (k.frame <= frame) now = &k;
    memset(g_dik, 0, sizeof g_dik);
    if (now)
        for (int d : now->diks) g_dik[d & 0xFF] = 0x80;
}

int g_pumps_since = 0;  // event pumps since the last presented frame
void sink(const gfx_tex* tex, const void* rgba, int w, int h) {
    (void)tex;  // no window: the frame stays here
    g_presented++;
    g_pumps_since = 0;
    if (rgba && w > 0 && h > 0) {
        g_test->last_frame.assign((const uint8_t*)rgba, (const uint8_t*)rgba + (size_t)w * h * 4);
        g_test->frame_w = w;
        g_test->frame_h = h;
        // A sum of every presented frame, to compare two runs frame by frame.
        if (const char* to = getenv("WHOLE_FRAME_SUMS")) {
            uint64_t sum = 1469598103934665603ull;
            for (uint8_t b : g_test->last_frame) sum = (sum ^ b) * 1099511628211ull;
            if (FILE* f = fopen(to, "a")) {
                const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
                fprintf(f, "%s.%s %d %016llx\n", t->test_suite_name(), t->name(), g_presented, (unsigned long long)sum);
                fclose(f);
            }
        }
    }
    apply_keys(g_presented);
    if (g_test->stop_when && g_test->stop_when(g_presented)) throw stop_run{};
    if (g_presented > g_test->max_frames) {
        ADD_FAILURE() << "the run presented more than " << g_test->max_frames << " frames";
        throw stop_run{};
    }
}

int (*g_prev_pump)() = nullptr;
int pump() {
    const int r = g_prev_pump ? g_prev_pump() : 1;
    // A wait that pumps without presenting (the pause menu's wait for a key's
    // release) ends within a hundred pumps; one that never ends meets this cap.
    if (++g_pumps_since > PUMPS_PER_FRAME_MAX) {
        ADD_FAILURE() << "the run pumped events " << PUMPS_PER_FRAME_MAX << " times without presenting a frame, after frame "
                      << g_presented;
        throw stop_run{};
    }
    if (g_test && g_test->at_pump) {
        g_test->at_pump();
        apply_keys(g_presented);
    }
    return r;
}

}  // namespace

int WholeGameTest::presented() { return g_presented; }

void WholeGameTest::SetUp() {
    g_test = this;
    g_presented = 0;
    g_pumps_since = 0;
    gi_machine();
    write_image();
    forms_reset_for_tests();
    controls_reset_for_tests();
    vbobject_reset_for_tests();
    vbglobal_reset_for_tests();
    picture_reset_for_tests();
    vbtimer_reset_for_tests();
    app_reset_for_tests();
    dx7_reset_for_tests();
    dd_reset_for_tests();
    d3d_reset_for_tests();
    di_reset_for_tests();
    dsound_reset_for_tests();
    music_reset_for_tests();
    gdi_reset_for_tests();
    gdi_text_reset_for_tests();
    gdi_draw_reset_for_tests();
    lock_reset_for_tests();
    // The audio device open and held before the game opens it: SDL's thread
    // never mixes, so no sound's position or end depends on the machine's load.
    ASSERT_TRUE(skit_audio_hold());
    // The DirectX families outside the root object and the file and picture
    // hooks, as the program's start-up installs them.
    ds_install();
    di_install();
    lock_install();
    d3d_install();
    vbfile_install();
    g_pic_image_dc = [](uint32_t* px, int w, int h) { return gdi_image_dc(px, w, h); };
    g_pic_release_dc = gdi_release_dc;
    roots = vfs_make_roots();
    vfs_write(game_file("inst"), "");  // the installation file Form_Load looks for
    write_packs();

    // Imports: those the game calls through fixed slots first, so that no
    // import bound by name takes their slot.
    for (const fixed_import& x : kFixed) {
        host_fn fn = rt_find_import(x.dll, x.name);
        if (fn) gi_import_fn(x.name, fn, x.slot);
    }
    // Every other fixed slot of the image answers with a fatal stop naming it,
    // so that no import bound by name takes it and a road that reaches it is told.
    for (const gdmap_cell& c : gdmap_cells)
        if (strcmp(c.base, "lit") == 0 && strcmp(c.type, "ImportSlot") == 0 && gm_rd32(c.offset) == 0)
            gm_wr32(c.offset, dispatch_register_host_ud(c.name, unbound_slot, c.offset));
    gi_imports_std();
    // An import the run-time does not implement is left unbound, as the
    // loader leaves it a stub: the run names it when the road reaches it.
    for (const char* n : kImports)
        if (rt_find_import("MSVBVM60.DLL", n)) gi_import(n);
    gi_import_fn("ReleaseDC", rt_find_import("user32", "ReleaseDC"));

    // The project: Form1, the other forms at the addresses New is given, the module.
    vbi_image im;
    vbi_object& f = vbi_form(im, "Form1");
    f.methods = methods_of(ML_FORM1, ML_FORM_BASE);
    f.controls = {vbi_control{"Timer2", 1, 0x56A200u, 4735}, vbi_control{"Drive1", 2, 0, 0}, vbi_control{"File1", 3, 0, 0},
                  vbi_control{"Picture1", 4, 0, 0}, vbi_control{"DisplayPicture", 5, 0, 0},
                  vbi_control{"Timer1", 6, VB_TIMER1_TIMER, 4719}};
    f.data = {true, (uint16_t)gi_block_size("me"), arrays_of("me", 0)};
    f.statics = {true, (uint16_t)gi_block_size("st"), arrays_of("st", 0)};
    f.static_off = me::StaticBlock;
    f.info_at = lit::Form1Class;
    struct other { const char* name; int object; uint32_t info; } others[] = {
        {"SetupForm", ML_SETUPFORM, lit::SetupFormClass},
        {"ErrorForm", ML_ERRORFORM, lit::ErrorFormClass},
        {"KeyRelayForm", ML_KEYRELAY, lit::KeyRelayFormClass},
    };
    for (const other& o : others) {
        vbi_object& x = vbi_form(im, o.name);
        x.methods = methods_of(o.object, ML_FORM_BASE);
        x.data = {true, 0x100, {}};
        x.info_at = o.info;
        // The error window's detailed text box and its code, name and title labels.
        if (o.object == ML_ERRORFORM)
            x.controls = {vbi_control{"DetailText", 3, 0, 0}, vbi_control{"CodeLabel", 4, 0, 0},
                          vbi_control{"NameLabel", 7, 0, 0}, vbi_control{"TitleLabel", 8, 0, 0}};
    }
    vbi_object m;
    m.name = "Module1";
    m.form = false;
    m.module_at = MODULE_BASE;
    m.data = {true, (uint16_t)(gi_block_size("gd") - MODULE_BASE), arrays_of("gd", MODULE_BASE)};
    // The object-slot allocator's Static block, linked into the module's globals.
    m.statics = {true, 0x40, {}};
    m.static_block_size = 0x40;
    m.static_off = gd::SlotAllocStatics - MODULE_BASE;
    im.objects.push_back(m);
    // The message pump's module: its Static block is the MSG record the pump
    // hands to PeekMessageA, linked into PumpMessageStatics.
    vbi_object pump_module;
    pump_module.name = "Module2";
    pump_module.form = false;
    pump_module.module_at = MODULE_BASE;
    pump_module.statics = {true, 0x20, {}};
    pump_module.static_block_size = 0x20;
    pump_module.static_off = gd::PumpMessageStatics - MODULE_BASE;
    im.objects.push_back(pump_module);
    vbi_layout lay = vbi_build(im);
    for (size_t i = 0; i < im.objects.size(); i++)
        if (im.objects[i].form) gm_wr32(lay.objects[i].info + 4, lay.objtab);
    gi_declares();  // after the project: both write into the image's scratch area
    class_desc(lit::DirectX7Class, 0xE1211353u, 0x8E94, 0x11D1);
    class_desc(lit::GlobalClass, 0xFCFB3D23u, 0xA0FA, 0x1068);

    gi_fake_clock_dx(1000);
    g_prev_sink = dd_set_present_sink(sink);
    g_prev_pump = g_rt_pump;
    g_rt_pump = pump;
}

void WholeGameTest::TearDown() {
    image_check_off();
    dd_set_present_sink(g_prev_sink);
    g_rt_pump = g_prev_pump;
    g_dx7_hooks.ticks = nullptr;
    g_pic_image_dc = nullptr;
    g_pic_release_dc = nullptr;
    dsound_reset_for_tests();
    music_reset_for_tests();
    picture_reset_for_tests();
    rtc_datetime_reset_for_tests();
    stage_set_delay(nullptr);
    g_rt_run_end = nullptr;
    memset(g_dik, 0, sizeof g_dik);
    g_running = 0;
    g_test = nullptr;
}

run_end WholeGameTest::run() {
    run_end r;
    apply_keys(0);
    g_running = 1;
    try {
        gi_result g = gi_run(ML_ENTRY, {});
        r.exit = g.exit;
        r.returned = g.exit == 0 && !g.capped && !g.stopped;
    } catch (const stop_run&) {
        r.stopped = true;
    }
    g_running = 0;
    if (r.exit > 0 || r.returned) {
        // As the program's run ends: End is a normal end, anything else a fatal one.
        if (at_end) at_end();
        r.result = r.exit == 1 || r.returned ? 0 : 2;
        if (g_rt_run_end) g_rt_run_end(r.result);
    }
    // A look at the run while a test is written.
    if (getenv("WHOLE_LOG")) printf("%s\n%d frames\n", kit_log_text().c_str(), presented());
    return r;
}

uint32_t picture_colour(const std::string& name) {
    uint32_t c = 0x203040u;
    for (char ch : name) c = c * 31u + (uint8_t)ch;
    return c & 0xFFFFFFu;
}

// A small picture of one colour per name, so that a frame shows which one was drawn.
std::string picture_of(const std::string& name, int w, int h) {
    const uint32_t c = picture_colour(name);
    return kit_bmp24_of(w, h, [c](int, int) { return c; });
}

int WholeGameTest::pump_release::step(std::vector<key_step>& keys) {
    if (!armed) return 0;
    if (presented() != frame) {
        frame = presented();
        pumps = 0;
    }
    if (++pumps < 20) return 0;
    armed = false;
    keys.push_back({frame, {}});
    return frame;
}

std::string le16_bytes(uint32_t v) { return std::string{(char)v, (char)(v >> 8)}; }
std::string le32_bytes(uint32_t v) { return le16_bytes(v) + le16_bytes(v >> 16); }
std::string single_bytes(float v) {
    uint32_t b;
    memcpy(&b, &v, 4);
    return le32_bytes(b);
}

std::string outline_cache(int32_t w, int32_t h, int32_t top, int32_t bottom,
                          const std::vector<std::pair<int32_t, int32_t>>& rows) {
    std::string s =
        le32_bytes((uint32_t)w) + le32_bytes((uint32_t)h) + le32_bytes((uint32_t)top) + le32_bytes((uint32_t)bottom);
    for (const auto& r : rows) s += le32_bytes((uint32_t)r.first) + le32_bytes((uint32_t)r.second);
    return s;
}

uint32_t sprite_entry(const std::string& tail) {
    const uint32_t sa = gk_dyn(gd::SpriteDefs);
    for (int32_t i = 0;; i++) {
        const uint32_t e = gk_elem(sa, i);
        if (!e) return 0;
        const std::string f = kit_read_bstr(gm_rd32(e + rec::SpriteDefRecord::FileName));
        if (f.size() >= tail.size() && f.compare(f.size() - tail.size(), tail.size(), tail) == 0) return e;
    }
}

std::string short_sound() {
    skit_wav_spec w;
    w.data = skit_pcm16(std::vector<int16_t>(441, 1000));
    std::vector<uint8_t> b = skit_wav(w);
    return std::string(b.begin(), b.end());
}

std::string image_text(uint32_t addr) {
    for (int i = 0; i < kTextCount; i++)
        if (kTexts[i].addr == addr) return kTexts[i].text;
    ADD_FAILURE() << "no image text at 0x" << std::hex << addr;
    return "";
}

std::vector<std::string> status_picture_names() {
    auto T = [](uint32_t a) { return image_text(a); };
    auto N = [](int i) { return std::to_string(i); };
    const std::string png = T(0x4112A4u), sym = T(0x41141Cu), single = T(0x4114C0u);
    std::set<std::string> v;
    v.insert(T(0x411264u));
    for (int i = 1; i <= 3; i++) v.insert(T(0x411288u) + N(i + 1) + png);
    const int rows[3] = {1, 1, 3};   // picture rows of ship kinds 0, 1 and 2
    for (int kind = 0; kind < 3; kind++) {
        if (kind == 1)
            for (int j = 1; j <= 3; j++)
                for (int k = 0; k <= 7; k++) v.insert(T(0x4112CCu) + N(j) + T(0x4112E0u) + N(k) + png);
        if (kind == 2)
            for (int k = 0; k <= 9; k++) v.insert(T(0x4112ECu) + N(1) + T(lit::NoPictureMarker) + N(k) + png);
        for (int j = 1; j <= 5; j++)
            for (int k = 1; k <= rows[kind]; k++) v.insert(T(0x4112F8u) + N(kind) + N(j) + N(k) + png);
    }
    for (int i = 0; i <= 9; i++) {
        v.insert(T(0x411328u) + N(i) + png);
        v.insert(T(0x411330u) + N(i) + png);
    }
    // The panel sets: one per ship kind of player 1, and the two-player set.
    for (int set = 0; set <= 3; set++) {
        const std::string P = T(0x411340u) + N(set);
        for (uint32_t a : {0x411358u, 0x411374u, 0x4111A8u, 0x411390u, 0x4113A4u}) v.insert(P + T(a));
        for (int i = 0; i <= 1; i++) {
            v.insert(P + T(0x4111C8u) + N(i) + png);
            v.insert(P + T(0x4111D8u) + N(i) + png);
        }
        for (int i = 0; i <= 2; i++) v.insert(P + T(0x4113B8u) + N(i) + png);
    }
    for (int i = 0; i <= 2; i++) {
        v.insert(T(0x4113C8u) + N(i) + png);
        v.insert(T(0x4113ECu) + N(i) + png);
    }
    for (int i = 0; i <= 4; i++) v.insert(T(lit::OtherLanguage) + N(i) + sym);
    v.insert(T(0x41142Cu));
    v.insert(T(0x41144Cu));
    for (int i = 0; i <= 4; i++) {
        for (uint32_t y : {0x41146Cu, 0x41147Cu})
            for (int j = 0; j <= 5; j++) v.insert(T(y) + N(i) + N(j) + png);
        v.insert(T(0x41146Cu) + N(i) + png);
    }
    v.insert(T(0x411490u));
    for (int i = 0; i <= 13; i++) v.insert(T(0x4112B4u) + N(i) + png);
    // The items: one picture per variant, no frames of their own.
    for (int i = 0; i <= 9; i++) v.insert(T(0x4114B4u) + N(i) + single);
    for (uint32_t a : {0x4114D0u, 0x411500u, 0x411530u, 0x411558u, 0x411574u, 0x411590u, 0x4115A8u, 0x4115CCu,
                       0x4115E4u, 0x4115FCu, 0x411614u})
        v.insert(T(a));
    // The ticker's characters, numbered 1 to 32.
    for (int i = 1; i <= 32; i++) v.insert(T(0x41162Cu) + N(i) + png);
    return std::vector<std::string>(v.begin(), v.end());
}

void WholeGameTest::write_packs() {
    std::vector<kit_kpa_member> menu;
    for (const char* n : {"over.png", "dim.png", "dimc.png", "spin.png", "full.png", "back.png", "rot.png",
                          "layer.png", "beam.png", "glow.png", "menu.bmp", "flash.png", "mask.bmp"})
        menu.push_back({n, picture_of(n, 16, 16)});
    for (int i = 0; i < 4; i++) menu.push_back({"puff" + std::to_string(i) + ".png", picture_of("puff", 16, 16)});
    for (int i = 1; i <= 7; i++) menu.push_back({"expl" + std::to_string(i) + ".png", picture_of("expl", 16, 16)});
    vfs_write(game_file("Data/Zevovuro.kpa"), kit_kpa_bytes(menu));
    // The menu pictures: two numbered backgrounds, two ship previews of 37 frames, the named ones.
    std::vector<kit_kpa_member> pics;
    for (int i = 0; i < 2; i++)
        for (const char* n : {"bgf", "bgg"}) pics.push_back({n + std::to_string(i) + ".png", picture_of(n, 32, 32)});
    for (int i = 0; i < 2; i++)
        for (int j = 0; j <= 36; j++) {
            std::string tail = "_0" + std::to_string(j);
            pics.push_back({"ship" + std::to_string(i) + "_0" + tail.substr(tail.size() - 2) + ".png",
                            picture_of("ship", 16, 16)});
        }
    for (const char* n : {"b.png", "c.png", "d0.png", "e0.png", "e1.png", "panel.png", "a.png"})
        pics.push_back({n, picture_of(n, 32, 16)});
    vfs_write(game_file("Data/Menu.kpa"), kit_kpa_bytes(pics));
    // The menu's sounds: short tones.
    std::vector<kit_kpa_member> sounds;
    std::vector<kit_kpa_member> logos;
    for (const char* n : {"logo1.png", "logo2.png", "logo3.png"}) logos.push_back({n, picture_of(n, 64, 32)});
    vfs_write(game_file("Data/Logo.kpa"), kit_kpa_bytes(logos));
    std::set<std::string> sound_names = {"move.wav", "a.wav", "c.wav", "logo.wav", "st.wav", "v.wav"};
    for (const md_sound_row& row : g_md_general_sounds) sound_names.insert(image_text(row.file));
    for (int k = 1; k <= 7; k++)   // the final destruction's seven sounds
        sound_names.insert(image_text(lit::SequenceSoundPrefix) + std::to_string(k) + image_text(lit::SequenceSoundSuffix));
    for (const std::string& n : sound_names) sounds.push_back({n, short_sound()});
    vfs_write(game_file("Data/Sound.kpa"), kit_kpa_bytes(sounds));
    // The campaign script: one stage, then the campaign's end.
    vfs_write(game_file("Data/Camp.kpa"),
              kit_kpa_bytes({{"camp.txt", "Zone Stage1|\r\nCurtain\r\n"}}));
    // The pause menu's picture.
    vfs_write(game_file("Data/Pause.kpa"), kit_kpa_bytes({{"pause.png", picture_of("pause.png", 400, 300)}}));
    // The intro's picture, which scrolls up once over the screen's height.
    vfs_write(game_file("Data/Intro.kpa"), kit_kpa_bytes({{"intro.bmp", picture_of("intro", 800, 120)}}));
    // The status display's pictures: every name its picture set asks for, with both players and all
    // three ship kinds.
    std::vector<kit_kpa_member> status;
    for (const std::string& n : status_picture_names()) status.push_back({n, picture_of(n, 16, 16)});
    vfs_write(game_file("Data/status"), kit_kpa_bytes(status));
    // The stage's music in the sound folder: the file only needs to be there.
    vfs_write(game_file("Sound/m.ogg"), "");
    // The stage's pack: its data file and the pictures its sprite sets name.
    write_stage_pack(*this, stage_opts());
}

void write_stage_pack(const WholeGameTest& t, const stage_opts& o, const std::string& name) {
    vfs_write(t.game_file("Data/" + name + ".kpa"),
              kit_kpa_bytes({{name + ".dat", stage_file(o)}, {"a.png", picture_of("a", 32, 16)}}));
}

void write_stage_pack(const WholeGameTest& t, const rich_stage& s, const std::vector<kit_kpa_member>& more) {
    std::vector<kit_kpa_member> m = {{"Stage1.dat", stage_file(s)}};
    for (const std::string& n : rich_stage_pictures()) m.push_back({n, picture_of(n.substr(0, n.size() - 4), 32, 16)});
    m.insert(m.end(), more.begin(), more.end());
    vfs_write(t.game_file("Data/Stage1.kpa"), kit_kpa_bytes(m));
}

std::string WholeGameTest::game_file(const std::string& rel) const { return roots.game + "/" + rel; }

namespace {
// Where an error-class line starts, or a text it holds.
const char* const kFaultStarts[] = {
    "jogo: ",                        // the game code's guards: indexes, table entries, data out of range
    "dispatch: ",                    // registers not kept, arguments not removed as the callee does
    "heap", "kpa: ", "vfs: caminho", "vfs: componente",
    "dx7: CreateSurfaceFromFile: ",  // a picture that did not open or decode
    "dx7: CreateSurfaceFromFile com tamanho", "dx7: superfície inválida", "d3d: SetTexture com superfície inválida",
    "som: CreateSoundBufferFromFile falhou", "som: formato de .wav", "som: não abriu a música",
    "vb: Err.Raise", "vb: AVISO", "vb: Get/Put: Type", "vb: Get/Put: item", "vb: Get: array", "vb: array ",
    "vb: cópia de array", "vb: Type 0x", "vb: descritor", "vb: objeto ", "vb: gravação inacabada",
};
const char* const kFaultTexts[] = {
    "TRAP", "FALTA: ", "ainda não implementado", "ainda não disponível", "fora dos limites", "intervalo inválido",
    "Err.Number definido", "erro 91", "(erro 9,", "(erro 380)", "-> FALHOU", "\" falhou (erro",
    "não foi possível gravar", "Variant de tipo",
};
// The kit makes no Ogg music: its music files are empty or absent.
const char* const kKitMusic = "som: não abriu a música \"";
}  // namespace

std::vector<std::string> fault_lines(const std::vector<std::string>& log, const std::vector<std::string>& expected) {
    std::vector<std::string> v;
    for (const std::string& l : log) {
        bool fault = l.rfind("rtvb: ", 0) == 0 && l.rfind("rtvb: saída com código 0", 0) != 0;
        for (const char* s : kFaultStarts) fault |= l.rfind(s, 0) == 0;
        for (const char* s : kFaultTexts) fault |= l.find(s) != std::string::npos;
        if (!fault || l.rfind(kKitMusic, 0) == 0) continue;
        bool named = false;
        for (const std::string& e : expected) named |= l.find(e) != std::string::npos;
        if (!named) v.push_back(l);
    }
    return v;
}

std::vector<std::string> WholeGameTest::faults(const std::vector<std::string>& expected) const {
    return fault_lines(kit_log(), expected);
}

uint64_t WholeGameTest::heap_live_bytes() {
    uint64_t live = 0;
    for (uint32_t a = GM_HEAP_BASE; a < g_top;) {
        const uint32_t k = gm_rd32(a);
        if (k < GHEAP_MIN_CLASS || k > GHEAP_MAX_CLASS) {
            ADD_FAILURE() << "small heap: no block header at 0x" << std::hex << a;
            break;
        }
        if (gm_rd32(a + 4) == GHEAP_TAG) live += 1ull << k;
        a += 1u << k;
    }
    return live;
}

int WholeGameTest::luma(uint32_t p) {
    return (299 * (int)(p >> 16) + 587 * (int)((p >> 8) & 0xFF) + 114 * (int)(p & 0xFF)) / 1000;
}

int WholeGameTest::darker_than(uint32_t ref, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) n += luma(pixel(x, y)) < luma(ref) / 2;
    return n;
}

WholeGameTest::title_look WholeGameTest::title_menu_look() const {
    title_look t;
    const uint32_t background = pixel(790, 40);
    t.background = background != 0 && pixel(600, 150) == background && pixel(700, 550) == background;
    t.first_item = darker_than(background, 318, 255, 400, 292);
    t.quit_item = darker_than(background, 312, 525, 395, 560);
    return t;
}

uint32_t WholeGameTest::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= frame_w || y >= frame_h) return 0;
    const uint8_t* p = &last_frame[((size_t)y * frame_w + x) * 4];
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

}  // namespace wgk
