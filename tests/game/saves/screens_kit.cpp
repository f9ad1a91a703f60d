/*
 * Surrounds each screen test with an emulated machine it can steer and inspect. SetUp clears the
 * media modules, runs the base fixture, then builds in dependency order: guest arrays, the
 * DirectDraw object, the back buffer created on it, the picture box, and last the doubles that
 * stand in for the game's procedures. During a run the present double counts a frame and calls
 * on_present, where a test may change the inputs, focus or answers that later calls read. Results
 * come back as trace lines, inserts, logs and surface pixels.
 */
#include "screens_kit.h"
#include <cmath>
#include <stb_image.h>
#include "kit/dx7_kit.h"
#include "dx7/d3d.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/gdi_draw.h"
#include "dx7/gdi_text.h"
#include "dx7/lock.h"
#include "machine/dispatch.h"
#include "vbrt/picture.h"
#include "vbrt/vbc.h"
#include "vbrt/vbglobal.h"

namespace svt {

uint32_t pattern(int x, int y) {
    // The middle column and row belong to the right and lower quadrants: (399, 299) is red, (400,
    // 299) green, (399, 300) blue and (400, 300) yellow.
    if (y < 300) return x < 400 ? 0xFF0000u : 0x00FF00u;
    return x < 400 ? 0x0000FFu : 0xFFFF00u;
}

namespace {
void reset_media() {
    dx7_reset_for_tests();
    d3d_reset_for_tests();
    lock_reset_for_tests();
    gdi_reset_for_tests();
    gdi_text_reset_for_tests();
    gdi_draw_reset_for_tests();
}
// Writes a VB Boolean, which is 16 bits wide with True as 0xFFFF, and leaves the two bytes after
// it alone. The 0 is handed on as the return value of the input doubles.
uint32_t set_bool(uint32_t cell, bool v) {
    gm_wr16(cell, v ? 0xFFFFu : 0u);
    return 0;
}
}  // namespace

uint32_t ScreenTest::surface(int32_t w, int32_t h) {
    dx_surf_req q;
    q.w = w;
    q.h = h;
    q.caps = DDSCAPS_OFFSCREENPLAIN;
    uint32_t s = dx_create(dd, q);
    // A value-returning function cannot use ASSERT, so a failed creation is reported here and 0
    // still reaches the caller.
    EXPECT_NE(s, 0u);
    return s;
}

void ScreenTest::sprites(int32_t n) {
    gi_declared_dyn("gd", 0, gd::SpriteDefs, (uint32_t)n);
    // This is the last valid index, not the size: sprites(4) stores 3 for entries 0 to 3.
    gm_wr32(gd::SpriteDefHighest, (uint32_t)(n - 1));
}

void ScreenTest::sprite(int32_t i, int32_t w, int32_t h) {
    uint32_t e = gk_elem(gk_dyn(gd::SpriteDefs), i);
    // The table must already exist through sprites(). A failed ASSERT leaves only this helper; the
    // calling test carries on.
    ASSERT_NE(e, 0u);
    gm_wr32(e + rec::SpriteDefRecord::Surface, surface(w, h));
    // Offsets 8 and 12 are the rectangle's right and bottom; left and top are not written here.
    gm_wr32(e + rec::SpriteDefRecord::SrcRect + 8, (uint32_t)w);
    gm_wr32(e + rec::SpriteDefRecord::SrcRect + 12, (uint32_t)h);
}

int ScreenTest::count(const std::string& line) const {
    int n = 0;
    // The whole line has to match, arguments included: "SetOggVolume" does not count a line
    // "SetOggVolume -100".
    for (const std::string& t : trace) n += t == line;
    return n;
}

std::vector<uint32_t> ScreenTest::bmp(const std::string& name, int* w, int* h) const {
    std::vector<uint32_t> v;
    int n = 0;
    unsigned char* px = stbi_load(data_file(name.c_str()).c_str(), w, h, &n, 3);
    if (!px) return v;
    // Three channels are forced at loading, so pixel (x, y) starts at byte 3 * (y * w + x), and
    // the bytes 12 34 56 become 0x123456.
    for (int i = 0; i < *w * *h; i++) v.push_back((uint32_t)px[3 * i] << 16 | (uint32_t)px[3 * i + 1] << 8 | px[3 * i + 2]);
    stbi_image_free(px);
    return v;
}

void ScreenTest::SetUp() {
    reset_media();
    SavesTest::SetUp();
    for (const char* n : {"__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj", "__vbaNew2", "__vbaAryConstruct2",
                          "__vbaAryDestruct", "#645", "#531", "#580", "#712"})
        gi_import(n);
    lock_install();
    gi_declares();
    statics = gi_form1_statics(me);
    gi_declared_array("me", me, me::Players);
    gi_declared_array("gd", 0, gd::ForceEffectState);
    gi_declared_array("me", me, me::SinTable);
    // Indexed by whole degrees and stored as singles: entry 30 holds 0.5 and entry 90 holds 1.
    for (int d = 0; d < 360; d++) gm_wrf(gk_fixed_elem(me + me::SinTable, d), (float)std::sin(d * M_PI / 180.0));
    gi_declared_array("me", me, me::GreyLevelColours);
    gm_wr32(gk_fixed_elem(me + me::GreyLevelColours, 255), 0xFFFFFFu);
    gm_wr32(gd::MainWindowHandle, WINDOW);
    gi_lit_bstr(lit::MissingField, " ");
    gi_lit_bstr(lit::MosaicFileName, "Mosaico.bmp");
    gi_lit_bstr(lit::PauseFrameFileName, "Pausa.bmp");

    // DirectDraw and the patterned back buffer.
    dx = dx7_create();
    ASSERT_NE(dx, 0u);
    uint32_t res = dx_result();
    // The call returns a status, 0 for success, and delivers the object through the cell at res.
    // dd has to be read from there before the first surface() call, which creates on it.
    ASSERT_EQ(dx_call(dx, 0x10, {0, res}), 0u);
    dd = gm_rd32(res);
    gm_wr32(gd::DirectDrawObject, dd);
    bb = surface(FRAME_W, FRAME_H);
    for (int y = 0; y < (int)FRAME_H; y++)
        for (int x = 0; x < (int)FRAME_W; x++) dx_set_px(bb, x, y, pattern(x, y));
    gm_wr32(me + me::BackBuffer, bb);
    gm_wr32(me + me::BlitRectA + 8, FRAME_W);
    gm_wr32(me + me::BlitRectA + 12, FRAME_H);

    // The picture box behind Form1's control getter and the VB Global object.
    vbglobal_reset_for_tests();
    picture_reset_for_tests();
    g_pic_image_dc = [](uint32_t* px, int w, int h) { return gdi_image_dc(px, w, h); };
    g_pic_release_dc = [](uint32_t dc) { gdi_release_dc(dc); };
    global = vbglobal_new();
    gm_wr32(gd::VbGlobalObject, global);
    vbc* c = vbc_create("TestPictureBox", 0x300 / 4);
    vbc_iunknown(c);
    picbox_install(c);
    box = vbo_new(c, 64);
    gi_form1_double(0x308, "picture box", 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        gm_wr32(box + 4, gm_rd32(box + 4) + 1);  // the getter hands out a reference
        return box;
    });

    // The frame pacing runs on the fake clock from a seeded frame start.
    gi_fake_clock(1000);
    // Equal to the fake clock's start, so no time is left to wait before the first frame.
    gm_wr32(me + me::NextFrameTick, 1000);
    gi_proc_double(0x585110u, "pump", 0);

    // Media, text, input, sound and score doubles.
    struct plain { uint32_t slot; const char* name; const char* args; };
    static const plain kPlain[] = {
        {f1::g_00506EA0, "blend_on", ""},        {f1::g_005071C0, "blend_off", ""},
        {f1::g_005064E0, "colour", "Lffff"},     {f1::g_00506270, "rect", "Lffff"},
        {f1::g_005072D0, "draw", "vI"},          {f1::g_005065F0, "quad", "v..FFFFv"},
        {f1::g_004D1190, "sprite", "LvvI"},      {f1::g_005294A0, "priority_raise", ""},
        {f1::g_00529550, "priority_idle", ""},   {f1::g_00529600, "priority_normal", ""},
        {f1::g_0050C790, "stop_sounds", ""},     {f1::g_004EEAA0, "sound", "L....."},
        {f1::g_004EEF50, "stop_slot", "L"},      {f1::g_004A8250, "delete_folder", "S"},
        {f1::g_005296B0, "remove_sprite", "I"},  {f1::g_00535B70, "segment", "FFFFFFFFFFFFFI"},
        {f1::g_00529FD0, "frame_box", "LLLLLLL"},
    };
    // These doubles get no handler, so a call leaves only its trace; procedures that must write a
    // result or run test code are registered separately below.
    for (const plain& p : kPlain) gi_trace_form1(p.slot, p.name, p.args);
    gi_trace_form1(f1::g_004D0D80, "present", "I", [this](guest_cpu*, const std::vector<uint32_t>&) {
        gi_frame_tick("a screen's present");
        // Counting comes before the callback, so the callback sees the number of the frame being
        // presented.
        presents++;
        if (on_present) on_present(presents);
        return 0u;
    });
    // Keeps a pointer to the fixture's member rather than a copy, so a test can assign or replace
    // the function after SetUp. While it is empty the answer is False.
    auto input = [](std::function<bool()>* f) {
        return [f](guest_cpu*, const std::vector<uint32_t>& a) { return set_bool(a[2], *f && (*f)()); };
    };
    gi_trace_form1(f1::g_00550340, "confirm", "..", input(&confirm));
    gi_trace_form1(f1::g_005506C0, "back", "..", input(&back));
    gi_trace_form1(f1::g_005504B0, "up", "..", input(&up));
    gi_trace_form1(f1::g_00550610, "down", "..", input(&down));
    gi_trace_form1(f1::g_004E9D50, "cos", "..", [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wrf(a[2], (float)std::cos((int32_t)a[1] * M_PI / 180.0));
        return 0u;
    });
    gi_trace_proc(0x577A90u, "insert", "SLL", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        inserts.push_back(kit_read_bstr(gm_rd32(a[0])) + " " + std::to_string(gm_rdi32(a[1])) + " " +
                          std::to_string(gm_rdi32(a[2])));
        // Answers are used up from the front, and 11 is the fallback: places = {3, 1} yields 3,
        // then 1, then 11 for each further insert.
        uint32_t place = places.empty() ? 11u : (uint32_t)places.front();
        if (!places.empty()) places.erase(places.begin());
        return place;
    });
    gi_trace_proc(0x5780C0u, "poll", "");
    gi_trace_proc(0x57A3C0u, "rumble_stop", ".");
    gi_trace_proc(0x57A190u, "rumble_set", "L.");
    gi_trace_proc(0x57DE40u, "font", ".Sv");
    gi_trace_proc(0x57DD50u, "text", "Svv.L..", [](guest_cpu*, const std::vector<uint32_t>& a) {
        // These screens draw every text over a transparent background: back colour 0, opaque False.
        EXPECT_EQ(gm_rdi32(a[5]), 0);
        EXPECT_EQ(gm_rd16(a[6]), 0);
        return 0u;
    });
    gi_trace_proc(0x57DF40u, "font_drop", ".");
    gi_trace_proc(0x57DF80u, "width", ".S..", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // Width grows with the string's length alone: at the default 10 per character, "Pausa"
        // measures 50. The second result is set to 0.
        gm_wrf(a[2], char_width * (float)kit_read_bstr(gm_rd32(a[1])).size());
        gm_wrf(a[3], 0.0f);
        return 0u;
    });
    gi_proc_double(0x5761A0u, "log", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        logs.push_back(kit_read_bstr(gm_rd32(a[0])));
        return 0u;
    });
    gi_declare_double("GetFocus", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) { return focus; });
    gi_declare_double("PlayOggFile", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        trace.push_back("PlayOggFile");
        return (uint32_t)ogg_answer;
    });
    gi_declare_double("StopOgg", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        trace.push_back("StopOgg");
        return 0u;
    });
    gi_declare_double("UpdateOgg", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        trace.push_back("UpdateOgg");
        return 0u;
    });
    gi_declare_double("SetOggVolume", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // The cast keeps the sign, so 0xFFFFFF9C is traced as -100.
        trace.push_back("SetOggVolume " + std::to_string((int32_t)a[0]));
        return 0u;
    });
}

void ScreenTest::TearDown() {
    picture_reset_for_tests();
    reset_media();
}

}  // namespace svt
