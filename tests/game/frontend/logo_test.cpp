// The logo screens: phase lengths and pacing of the three calls, late
// frames, a menu key held at entry, the trace lines; and the light polygon
// drawer: blend and texture caches, the regular grid, a wobbling grid bit
// for bit, DirectXObject made on first use, a grid of no cells.
#include <array>
#include <cmath>
#include <cstdio>
#include "fe_kit.h"
#include "game/frontend/frontend.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace fek;

namespace {

enum : uint32_t { LOGO_SPRITE = 7, LOGO_SOUND = 9 };

const uint32_t kTraceTexts[] = {0x413F38, 0x413F5C, 0x413F80, 0x413FA0, 0x413FBC, 0x413FD4, 0x413FF4, 0x414008,
                                0x41401C, 0x414040, 0x414064, 0x414084, 0x4140A8, 0x4140BC, 0x4140D4};

std::string tag4(uint32_t a) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", a & 0xFFFFu);
    return b;
}

// Front-end kit plus the logo's image constants, angle tables, surfaces and doubles.
class LogoTest : public FrontEndTest {
public:
    uint32_t dim_surface = 0, pic_surface = 0, bb = 0;
    int folders = 0;                       // entries the extraction doubles registered
    std::vector<bool> draw_script;         // DrawThisFrame after each pacing, repeated
    std::vector<std::array<int32_t, 4>> bb_rects;  // source rectangles of the back buffer's BltFast
    int paces = 0;

    void SetUp() override {
        FrontEndTest::SetUp();
        for (uint32_t a : {0x40F86Cu, 0x40EA64u, 0x413F20u}) gi_lit_bstr(a, tag4(a).c_str());
        for (uint32_t a : kTraceTexts) gi_lit_bstr(a, tag4(a).c_str());
        gi_lit_r4(0x401410, 360.0f);
        gi_lit_r4(0x401750, 3.0f);
        gi_lit_r4(0x4023C8, 2.0f);
        gi_lit_r4(0x4024B8, 8.0f);
        gi_lit_r4(0x401738, 16.0f);
        gi_lit_r4(0x4024B4, 4.0f);
        gi_lit_r8(0x401860, 0.5);
        gi_lit_r4(0x401768, 5.0f);
        gi_lit_r8(0x401758, 600.0);
        gi_lit_r8(0x401418, 180.0);
        gi_lit_r4(0x40268C, 100.0f);
        gi_lit_r8(0x401398, 1.0);
        gi_lit_r4(0x4016D0, 1.0f);
        uint32_t s = gi_declared_array("me", me, me::SinTable);
        uint32_t c = gi_declared_array("me", me, me::CosTable);
        for (int d = 0; d < 360; d++) {
            gm_wrf(s + 4u * (uint32_t)d, (float)std::sin(d * M_PI / 180.0));
            gm_wrf(c + 4u * (uint32_t)d, (float)std::cos(d * M_PI / 180.0));
        }
        for (const char* n : {"__vbaRedim", "__vbaFreeVarList", "__vbaCopyBytes", "__vbaAryDestruct"}) gi_import(n);
        // Surfaces: the screen-dimming sprite's, the logo picture's and the back buffer.
        auto surface = [this](const char* label) {
            // The back buffer's BltFast keeps the source rectangle of each call.
            gi_hook rect = nullptr;
            if (std::string(label) == "bb")
                rect = [this](guest_cpu*, const std::vector<uint32_t>& a) {
                    std::array<int32_t, 4> r;
                    for (uint32_t k = 0; k < 4; k++) r[k] = gm_rdi32(a[4] + 4 * k);
                    bb_rects.push_back(r);
                    return 0u;
                };
            return gi_object("Surface",
                             {gi_method(0x18, "blt", ".v.v.", nullptr, 0, true),
                              gi_method(0x20, "bltfast", "vvv.v.", rect, 0, true)},
                             64, label);
        };
        dim_surface = surface("dim");
        pic_surface = surface("pic");
        bb = surface("bb");
        gm_wr32(me + me::BackBuffer, bb);
        gm_wr32(sprite(Q_SCREENDIM), dim_surface);
        gm_wr32(sprite(LOGO_SPRITE), pic_surface);
        gm_wr32(gd::SpriteDefHighest, 6);
        // Doubles of the media and effects procedures.
        gi_trace_form1(f1::g_004A7170, "extract", "SSI.", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            if (gm_rd16(a[3])) folders++;
            gm_wr32(a[4], bstr_from_utf8("F\\"));
            return 0u;
        });
        gi_trace_form1(f1::g_004F3700, "load_picture", "SI....I.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(gd::SpriteDefHighest, gm_rd32(gd::SpriteDefHighest) + 1);
            gm_wr32(a[8], LOGO_SPRITE);
            return 0u;
        });
        gi_trace_form1(f1::g_004A8250, "drop_folder", "S");
        gi_trace_form1(f1::g_005296B0, "release", "I", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            if (gm_rd16(a[1])) {
                gm_wr32(gd::SpriteDefHighest, gm_rd32(gd::SpriteDefHighest) - 1);
                folders--;
            }
            return 0u;
        });
        gi_trace_form1(f1::g_004EE2E0, "load_sound", "SSLL.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[5], LOGO_SOUND);
            return 0u;
        });
        gi_trace_form1(f1::g_004EEF50, "sound_stop", "L");
        gi_trace_form1(f1::g_00552FB0, "poly", "FFFFLFFFFFFLI");
        gi_trace_form1(f1::g_004FEBC0, "flash_fx", "F");
        gi_trace_form1(f1::g_00538CF0, "scene", "L");
        gi_trace_form1(f1::g_004E9D50, "cos", "v.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            int32_t d = (((int32_t)a[1] % 360) + 360) % 360;
            gm_wrf(a[2], (float)std::cos(d * M_PI / 180.0));
            return 0u;
        });
        gi_trace_form1(f1::g_00505950, "pace", "L", [this](guest_cpu*, const std::vector<uint32_t>&) {
            if (!draw_script.empty()) {
                gm_wr16(me + me::DrawThisFrame, draw_script[(size_t)paces % draw_script.size()] ? GK_TRUE : GK_FALSE);
            }
            paces++;
            gi_frame_tick("the logo's pacing");
            return 0u;
        });
        gi_frame_cap(1000);
    }

    // One call as the driver makes it.
    gi_result logo(uint32_t picture, int32_t hold, bool first) {
        uint32_t a = kit_alloc(24);
        gm_wr32(a, bstr_from_utf8("425C"));
        gm_wr32(a + 4, bstr_from_utf8(tag4(picture).c_str()));
        gm_wr32(a + 8, (uint32_t)hold);
        gm_wr32(a + 12, 30);
        gm_wr16(a + 16, GK_FALSE);
        gm_wr16(a + 20, first ? GK_TRUE : GK_FALSE);
        return gi_run(0x553730, {me, a, a + 4, a + 8, a + 12, a + 16, a + 20});
    }
    void three() {
        ASSERT_EQ(logo(0x414274, 42, true).exit, 0);
        ASSERT_EQ(logo(0x4142A4, 40, false).exit, 0);
        ASSERT_EQ(logo(0x4142C8, 40, false).exit, 0);
    }
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> v;
        for (const std::string& l : trace)
            if (l.compare(0, prefix.size(), prefix) == 0) v.push_back(l);
        return v;
    }
    // Indices of the lines that start with `prefix`.
    std::vector<size_t> where(const std::string& prefix) const {
        std::vector<size_t> v;
        for (size_t i = 0; i < trace.size(); i++)
            if (trace[i].compare(0, prefix.size(), prefix) == 0) v.push_back(i);
        return v;
    }
};

TEST_F(LogoTest, PhasesRunTheirFramesAtTheirPaceAndEachCallRemovesItsPicture) {
    gm_wr16(gd::LogEnabled, GK_FALSE);
    // The logo sound: flags 0, position an Integer 0, SoundVolume by reference, frequency and pan omitted.
    std::vector<std::vector<uint32_t>> played;
    gi_trace_form1(f1::g_004EEAA0, "sound", "L.....", [&played](guest_cpu*, const std::vector<uint32_t>& a) {
        played.push_back({gm_rd32(a[2]), gm_rd16(a[3]), gm_rd32(a[3] + 8), gm_rd16(a[4]), gm_rd32(a[4] + 8),
                          gm_rd16(a[5]), gm_rd32(a[5] + 8), gm_rd16(a[6]), gm_rd32(a[6] + 8)});
        return 0u;
    });
    ASSERT_EQ(logo(0x414274, 42, true).exit, 0);
    EXPECT_EQ(played, (std::vector<std::vector<uint32_t>>{{0, VT_I2, 0, VT_I4 | VT_BYREF, gd::SoundVolume, VT_ERROR,
                                                            VAR_MISSING, VT_ERROR, VAR_MISSING}}));
    // 91 light frames at 31 ms, then 72 picture frames at 25 ms, then the transition and the sound stop.
    EXPECT_EQ(count("pace 31"), 91);
    EXPECT_EQ(count("pace 25"), 72);
    EXPECT_EQ(count("pace 16"), 0);
    EXPECT_EQ(count_prefix("poly "), 3 * 91);
    EXPECT_EQ(count("present -1"), 91);
    EXPECT_EQ(count("present 0"), 72);
    ASSERT_FALSE(where("pace").empty());
    size_t last_pace = where("pace").back(), tr = gi_trace_find("transition 0 -1");
    size_t stop = gi_trace_find("sound_stop 9"), rel = gi_trace_find("release -1");
    EXPECT_LT(last_pace, tr);
    EXPECT_LT(tr, stop);
    EXPECT_LT(stop, rel);
    EXPECT_EQ(rel, trace.size() - 1);
    EXPECT_EQ(count("sound 9"), 1);
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 72);
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), 6);
    EXPECT_EQ(folders, 0);
    // The three polygons of the first frame: its first draws, 0.3125 and 0.8671875 of a
    // full turn, give LoopK 112 and the other angle 312; polygon 1 wobbles by sin 312 / 8
    // and sin 112 / 16. The third, 0.0546875, holds them for CLng(3 + 2 r) = 3 more frames:
    // the angles are renewed on drawn frames 0, 4, 8, 12, 18, 23, ..., the last on frame 87
    // from draw 5445 (mod 13: 11), 0.8046875 of a turn: LoopK 289.
    std::vector<std::string> polys = only("poly ");
    ASSERT_EQ(polys.size(), 3u * 91u);
    EXPECT_EQ(gm_rdi32(me + me::LoopK), 289);
    // Polygon 2 wobbles by sin(clock + 312) / 4 and sin(clock + 112) / 4, clock 0 in the first frame.
    const struct { size_t poly; double u, v; } wobble[] = {
        {0, std::sin(312 * M_PI / 180.0) / 8, std::sin(112 * M_PI / 180.0) / 16},
        {1, std::sin(312 * M_PI / 180.0) / 4, std::sin(112 * M_PI / 180.0) / 4},
    };
    for (const auto& w : wobble) {
        float v[13];
        ASSERT_EQ(std::sscanf(polys[w.poly].c_str(), "poly %f %f %f %f %f %f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2],
                              &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12]),
                  13);
        EXPECT_NEAR(v[9], w.u, 1e-5) << w.poly;
        EXPECT_NEAR(v[10], w.v, 1e-5) << w.poly;
    }
    // The first frame's flash: its draw (the fourth, 0.6328125) times 0.5, plus sin 0 / 4.
    // Its ripple (clock 0: no swing) shifts a band by CLng(3 r) of its own draw, the
    // draws 4 to 64; only 0.8671875 and 0.9609375 make more than 2, bands 10, 23, 36,
    // 49 and 1, 14, 27, 40, 53.
    {
        const size_t first_present = gi_trace_find("present -1");
        ASSERT_LT(first_present, trace.size());
        std::vector<std::string> flash, shifted;
        for (size_t i = 0; i < first_present; i++) {
            if (trace[i].rfind("flash_fx ", 0) == 0) flash.push_back(trace[i]);
            if (trace[i].rfind("bb.bltfast ", 0) == 0) shifted.push_back(trace[i].substr(0, trace[i].find(' ', 15)));
        }
        EXPECT_EQ(flash, (std::vector<std::string>{"flash_fx 0.316406"}));
        std::vector<std::string> want;
        for (int band : {1, 10, 14, 23, 27, 36, 40, 49, 53}) want.push_back("bb.bltfast 3 " + std::to_string(90 + 7 * band));
        EXPECT_EQ(shifted, want);
    }
    EXPECT_NE(polys[1].find(" -1"), std::string::npos);
    EXPECT_EQ(polys[0].substr(polys[0].size() - 4), " 2 0");

    // Logos 2 and 3: 70 picture frames at 25 ms, 50 fly-out frames at 16 ms, no sound, no transition.
    trace.clear();
    ASSERT_EQ(logo(0x4142A4, 40, false).exit, 0);
    EXPECT_EQ(count("pace 25"), 70);
    EXPECT_EQ(count("pace 16"), 50);
    EXPECT_EQ(count_prefix("transition"), 0);
    EXPECT_EQ(count_prefix("sound"), 0);
    EXPECT_EQ(count_prefix("overlays"), 50);
    EXPECT_EQ(count_prefix("bb.blt "), 50);
    EXPECT_EQ(count("colour 1 0 0 0 0.1"), 50) << "each fly-out frame darkens by a tenth";
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 120);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 0), 16);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 8), 784);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 12), 584);
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), 6);
    EXPECT_EQ(folders, 0);
}

// Later light frames, with every Rnd at 0 (no jitter, the angles 0): the
// flash is sin(2 clock) / 4, and the ripple's amplitude 5 - 5 cos(4 clock)
// swings each band by CLng(sin(CLng(row / 600 * 180)) * amplitude), the band
// shifted when that is more than 2.
TEST_F(LogoTest, LightFramesFlashAndRippleWithTheClock) {
    gm_wr16(gd::LogEnabled, GK_FALSE);
    rnd.assign(20000, 0.0f);
    ASSERT_EQ(logo(0x414274, 42, true).exit, 0);
    uint32_t sin_table = gk_fixed_sa(me + me::SinTable);
    auto table = [&](int32_t d) { return (double)gm_rdf(gk_elem(sin_table, d)); };
    auto g = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return std::string(b);
    };
    for (int32_t clock : {20, 45, 60}) {
        SCOPED_TRACE(clock);
        std::vector<std::string> flash, shifted;
        int presents = 0;
        for (const std::string& l : trace) {
            if (l == "present -1" && ++presents > clock) break;
            if (presents != clock) continue;
            if (l.rfind("flash_fx ", 0) == 0) flash.push_back(l);
            if (l.rfind("bb.bltfast ", 0) == 0) {
                size_t a = l.find(' ', 11);
                shifted.push_back(l.substr(0, l.find(' ', a + 1)));
            }
        }
        EXPECT_EQ(flash, std::vector<std::string>{"flash_fx " + g((float)(table(2 * clock) / 4.0f))});
        const float amp = (float)(5.0 - 5.0 * (float)std::cos(((4 * clock) % 360) * M_PI / 180.0));
        std::vector<std::string> want;
        for (int32_t row = 90; row <= 510; row += 7) {
            int32_t idx = (int32_t)std::nearbyint((double)row / 600.0 * 180.0);
            int32_t j = (int32_t)std::nearbyint(table(idx) * amp);
            if (j > 2) want.push_back("bb.bltfast " + std::to_string(j) + " " + std::to_string(row));
        }
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(shifted, want);
    }
    // Each shifted band is its own seven rows, cut short on the right by its shift.
    ASSERT_FALSE(bb_rects.empty());
    for (const auto& r : bb_rects) {
        EXPECT_EQ(r[0], 0);
        EXPECT_EQ((r[1] - 90) % 7, 0) << r[1];
        EXPECT_EQ(r[3], r[1] + 7);
        EXPECT_GT(800 - r[2], 2) << "a shift of more than 2";
        EXPECT_LE(800 - r[2], 10) << "at most the amplitude";
    }
}

TEST_F(LogoTest, FadeQuadStepsDownThirtyTimesThenStays) {
    gm_wr16(gd::LogEnabled, GK_FALSE);
    std::vector<float> alphas;
    gi_trace_form1(f1::g_005064E0, "colour", "Lffff", [&alphas](guest_cpu*, const std::vector<uint32_t>& a) {
        alphas.push_back(gk_arg_r4(a[5]));
        return 0u;
    });
    ASSERT_EQ(logo(0x4142A4, 40, false).exit, 0);
    // The picture frames colour the black quad twice each: opaque, then at the fade level.
    std::vector<float> levels;
    for (size_t i = 1; i < 140 && i < alphas.size(); i += 2) levels.push_back(alphas[i]);
    ASSERT_GE(levels.size(), 70u);
    float f = 1.0f;
    for (int k = 0; k < 70; k++) {
        EXPECT_EQ(levels[(size_t)k], f) << k;
        if (k < 30) f = (float)((double)f - 1.0 / 30);
    }
}

TEST_F(LogoTest, RunSceneStepsTheScriptedSequenceInEveryDrawnPictureFrame) {
    gm_wr16(gd::LogEnabled, GK_FALSE);
    uint32_t a = kit_alloc(24);
    gm_wr32(a, bstr_from_utf8("425C"));
    gm_wr32(a + 4, bstr_from_utf8("42A4"));
    gm_wr32(a + 8, 40);
    gm_wr32(a + 12, 30);
    gm_wr16(a + 16, GK_TRUE);
    gm_wr16(a + 20, GK_FALSE);
    // The picture phase's clock starts at CLng(Rnd x 100): the scene sees 25, 26, ...
    rnd = {0.25f};
    std::vector<int32_t> clocks;
    gi_trace_form1(f1::g_00538CF0, "scene", "L", [&](guest_cpu*, const std::vector<uint32_t>&) {
        clocks.push_back(gm_rdi32(me + me::StageClock));
        return 0u;
    });
    ASSERT_EQ(gi_run(0x553730, {me, a, a + 4, a + 8, a + 12, a + 16, a + 20}).exit, 0);
    ASSERT_GE(clocks.size(), 2u);
    EXPECT_EQ(clocks[0], 25);
    EXPECT_EQ(clocks[1], 26);
    EXPECT_EQ(count("scene 1"), 70);
    EXPECT_EQ(gm_rd16(me + me::ScriptSceneFlag), GK_TRUE);
    EXPECT_EQ(gm_rdi32(me + me::ScriptSceneValue), 4);
    // The step comes between the picture and the fade quad.
    std::vector<std::string> f = frame(0);
    size_t pic = 0, scene = 0, fade = 0;
    for (size_t i = 0; i < f.size(); i++) {
        if (f[i].rfind("at ", 0) == 0) pic = i;
        if (f[i] == "scene 1") scene = i;
        if (f[i].rfind("colour ", 0) == 0) fade = i;  // the last: the fade quad
    }
    EXPECT_LT(pic, scene);
    EXPECT_LT(scene, fade);
}

TEST_F(LogoTest, LateFramesDrawNothingAndDoNotCountTheAngleHold) {
    gm_wr16(gd::LogEnabled, GK_FALSE);
    draw_script = {false, true};  // every second frame is late
    ASSERT_EQ(logo(0x414274, 42, true).exit, 0);
    // Light: frames 0, 2, ..., 90 drawn (46), the clock and the limits unchanged.
    EXPECT_EQ(count("pace 31"), 91);
    EXPECT_EQ(count_prefix("poly "), 3 * 46);
    EXPECT_EQ(count("present -1"), 46);
    // Rnd: the hold (3 + 2 r, renewed after it ran down to 0) renews the angles on drawn
    // frames 0, 4, 8, 12, 18, 23, 28, 34, 39 and 44 (holds 3, 3, 3, 5, 4, 4, 5, 4, 4 from the
    // kit's sequence): 10 times 3 draws, 46 flashes and 46 x 61 ripple bands; then the
    // picture phase's start.
    EXPECT_EQ(rnd_calls, 10 * 3 + 46 * 62 + 1);
    // The picture phase starts drawn whatever the last pacing said, then alternates: 37 of 72.
    EXPECT_EQ(count("pace 25"), 72);
    EXPECT_EQ(count("present 0"), 37);
}

TEST_F(LogoTest, MenuKeyHeldAtEntryRunsNoFrame) {
    gm_wr16(gd::LogEnabled, GK_FALSE);
    now.menu = true;
    gm_wr16(gd::BlendCompatMode, GK_FALSE);
    ASSERT_EQ(logo(0x414274, 42, true).exit, 0);
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "extract 425CF86C4274EA64 A\\ -1", "load_picture F\\4274 0 -1", "drop_folder F\\",
                         "rect 1 0 0 800 600", "load_sound 008C 3F20 0 44100", "sound 9", "dim.bltfast 0 0 " +
                         std::to_string(pic_surface) + " 16", "menu_key", "menu_key", "transition 0 -1",
                         "sound_stop 9", "release -1"}));
    trace.clear();
    gm_wr16(gd::BlendCompatMode, GK_TRUE);
    ASSERT_EQ(logo(0x4142A4, 40, false).exit, 0);
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "extract 425CF86C42A4EA64 A\\ -1", "load_picture F\\42A4 0 -1", "drop_folder F\\",
                         "rect 1 0 0 800 600", "menu_key", "dim.blt " + std::to_string(pic_surface) + " 16777216",
                         "menu_key", "release -1"}));
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), 6);
    EXPECT_EQ(folders, 0);
}

TEST_F(LogoTest, TraceLinesOnlyWhileNotDoneAndLogging) {
    three();
    std::vector<std::string> want;
    for (const char* t : {"3F38", "3F5C", "3F80", "3FA0", "3FBC", "3FD4", "3FF4", "4008",  // light, first frame
                          "401C", "4040", "4064", "4084", "4008",                          // picture of logo 1
                          "40A8", "40BC", "40D4", "4008",                                  // fly-out of logo 2
                          "40A8", "40BC", "40D4", "4008"})                                 // fly-out of logo 3
        want.push_back(std::string("log ") + t);
    EXPECT_EQ(only("log "), want);

    SetUp();
    gm_wr16(gd::LogEnabled, GK_FALSE);
    three();
    EXPECT_TRUE(only("log ").empty());
}

// ---- the light polygon drawer ------------------------------------------------------

class PolyTest : public LogoTest {
public:
    uint32_t dev = 0, dx = 0, args = 0;
    std::vector<std::vector<float>> draws;  // per DrawPrimitive: sx, sy, tu, tv of its vertices
    void SetUp() override {
        LogoTest::SetUp();
        gi_proc_double(0x577E70, "pack_colour", 4, 0x54FFFFFFu);
        dev = gi_object("Device",
                        {gi_method(0x98, "state", "vv", nullptr, 0, true), gi_method(0xA0, "texture", "vv", nullptr, 0, true),
                         gi_method(0x38, "draw", "vv.vv", [this](guest_cpu*, const std::vector<uint32_t>& a) {
                             std::vector<float> v;
                             for (uint32_t i = 0; i < a[4]; i++)
                                 for (uint32_t off : {0u, 4u, 0x18u, 0x1Cu}) v.push_back(gm_rdf(a[3] + 32 * i + off));
                             draws.push_back(v);
                             return 0u;
                         }, 0, true)});
        gm_wr32(gd::Direct3DDeviceObject, dev);
        dx = make_dx();
        gm_wr32(gd::DirectXObject, dx);
        gm_wr32(me + me::DestBlendFactor, 2);
        gm_wr32(me + me::CurTexture, 0xFFFFFFFFu);
        gm_wr32(sprite(Q_SCREENDIM), 0x5151);
        args = kit_alloc(56);
    }
    static uint32_t make_dx() {
        return gi_object("DirectX7", {gi_method(0xDC, "vertex", 9, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
                             uint32_t v = a[9];
                             if (!v) return 0u;
                             for (uint32_t i = 0; i < 8; i++) gm_wr32(v + 4 * i, a[1 + i]);
                             return 0u;
                         })});
    }
    gi_result poly(float l, float t, float w, float h, int32_t cells, float wu, float wv, int32_t tex, bool additive) {
        float v[] = {l, t, w, h, 0, 1.0f, 1.0f, 1.0f, 0.33f, wu, wv};
        for (int i = 0; i < 11; i++) gm_wrf(args + 4u * (uint32_t)i, v[i]);
        gm_wr32(args + 16, (uint32_t)cells);
        gm_wr32(args + 44, (uint32_t)tex);
        gm_wr16(args + 48, additive ? GK_TRUE : GK_FALSE);
        return gi_run(0x552FB0, {me, args, args + 4, args + 8, args + 12, args + 16, args + 20, args + 24, args + 28,
                                 args + 32, args + 36, args + 40, args + 44, args + 48});
    }
};

TEST_F(PolyTest, BlendFactorsAndTextureOnlyOnAChange) {
    struct { bool additive; uint16_t cur; std::vector<std::string> states; uint16_t after; } cases[] = {
        {false, GK_FALSE, {}, GK_FALSE},
        {true, GK_TRUE, {}, GK_TRUE},
        {true, GK_FALSE, {"Device.state 19 5", "Device.state 20 2"}, GK_TRUE},
        {false, GK_TRUE, {"Device.state 19 5", "Device.state 20 6"}, GK_FALSE},
    };
    for (auto& c : cases) {
        trace.clear();
        gm_wr16(me + me::CurBlendOn, c.cur);
        ASSERT_EQ(poly(0, 0, 800, 600, 20, 0, 0, Q_SCREENDIM, c.additive).exit, 0);
        EXPECT_EQ(only("Device.state"), c.states) << c.additive << " " << c.cur;
        EXPECT_EQ(gm_rd16(me + me::CurBlendOn), c.after);
    }
    // The texture was set once, in the first call's first row; every call draws 20 strips.
    EXPECT_EQ(count_prefix("Device.texture"), 0);
    EXPECT_EQ(gm_rdi32(me + me::CurTexture), (int32_t)Q_SCREENDIM);
    EXPECT_EQ(draws.size(), 80u);
    EXPECT_EQ(gm_rd16(me + me::CurTextureFilter), GK_TRUE);

    SetUp();
    ASSERT_EQ(poly(0, 0, 800, 600, 20, 0, 0, Q_SCREENDIM, false).exit, 0);
    ASSERT_EQ(poly(0, 0, 800, 600, 20, 0, 0, Q_SCREENDIM, false).exit, 0);
    EXPECT_EQ(only("Device.texture"), (std::vector<std::string>{"Device.texture 0 20817"}));
    ASSERT_LT(gi_trace_find("Device.texture 0 20817") + 1, trace.size());
    EXPECT_EQ(trace[gi_trace_find("Device.texture 0 20817") + 1], "Device.draw 5 452 42 0");
}

TEST_F(PolyTest, RegularGridWithoutWobble) {
    ASSERT_EQ(poly(10, 20, 800, 600, 20, 0, 0, Q_SCREENDIM, false).exit, 0);
    // 43 vertices, white and alpha 0.33 packed by the colour procedure.
    uint32_t sa = gm_rd32(me + me::PolyVertices);
    ASSERT_NE(sa, 0u);
    EXPECT_EQ(gm_rd32(sa + 16), 43u);
    EXPECT_EQ(gm_rd32(gk_elem(sa, 32) + 0x10), 0x54FFFFFFu);
    EXPECT_EQ(gi_call_count("DirectX7.vertex"), 43);
    ASSERT_EQ(draws.size(), 20u);
    for (int j = 1; j <= 20; j++) {
        const std::vector<float>& v = draws[(size_t)j - 1];
        ASSERT_EQ(v.size(), 42u * 4);
        for (int k = 0; k <= 20; k++) {
            const float* lo = &v[(size_t)(2 * k) * 4];
            const float* up = &v[(size_t)(2 * k + 1) * 4];
            EXPECT_FLOAT_EQ(lo[0], 10.0f + 40.0f * k);
            EXPECT_FLOAT_EQ(up[0], lo[0]);
            EXPECT_FLOAT_EQ(lo[1], 20.0f + 30.0f * j);
            EXPECT_FLOAT_EQ(up[1], 20.0f + 30.0f * (j - 1));
            EXPECT_FLOAT_EQ(lo[2], k / 20.0f);
            EXPECT_FLOAT_EQ(lo[3], j / 20.0f);
            EXPECT_FLOAT_EQ(up[3], (j - 1) / 20.0f);
        }
    }
    EXPECT_EQ(draws[0][1 * 4 + 1], 20.0f);      // row 1's upper edge at Top
    EXPECT_EQ(draws[19][0 * 4 + 1], 620.0f);    // the last row ends at Top + Height
}

TEST_F(PolyTest, WobbleMatchesSingleStepsBitForBit) {
    const float wu = 0.123f, wv = -0.0371f;
    ASSERT_EQ(poly(0, 0, 800, 600, 20, wu, wv, Q_SCREENDIM, true).exit, 0);
    auto S = [&](int d) { return (double)gm_rdf(gk_fixed_elem(me + me::SinTable, d)); };
    auto C = [&](int d) { return (double)gm_rdf(gk_fixed_elem(me + me::CosTable, d)); };
    auto ang = [](int m) { return (int)std::nearbyint(180.0 * m / 20.0); };
    auto dsp = [&](int a, float w, int b) {
        float p1 = (float)(S(a) * w);
        float p2 = (float)(p1 * S(b));
        float p3 = (float)(p2 * C(a));
        return (float)(p3 * C(b));
    };
    const double cell = 1.0 / 20.0;
    int bad = 0;
    for (int j = 1; j <= 20; j++)
        for (int k = 0; k <= 20; k++) {
            const float* lo = &draws[(size_t)j - 1][(size_t)(2 * k) * 4];
            const float* up = &draws[(size_t)j - 1][(size_t)(2 * k + 1) * 4];
            int a = ang(k), b = ang(j), b1 = ang(j - 1);
            float want[4] = {(float)(cell * k - dsp(a, wu, b)), (float)(cell * j - dsp(a, wv, b)),
                             (float)(cell * k - dsp(a, wu, b1)), (float)(cell * (j - 1) - dsp(a, wv, b1))};
            bad += lo[2] != want[0] || lo[3] != want[1] || up[2] != want[2] || up[3] != want[3];
        }
    EXPECT_EQ(bad, 0);
    // The wobble is visible: an inner grid point moved.
    EXPECT_NE(draws[4][(size_t)(2 * 5) * 4 + 2], 5 / 20.0f);
}

TEST_F(PolyTest, DirectXObjectIsMadeOnFirstUseAndKept) {
    gm_wr32(gd::DirectXObject, 0);
    uint32_t made = make_dx();
    gi_import_double("__vbaNew2", 2, 0, [made](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr32(a[1], made);
        return 0u;
    });
    ASSERT_EQ(poly(0, 0, 800, 600, 20, 0, 0, Q_SCREENDIM, false).exit, 0);
    EXPECT_EQ(gi_call_count("__vbaNew2"), 1);
    EXPECT_EQ(gm_rd32(gd::DirectXObject), made);
    EXPECT_EQ(gi_call_count("DirectX7.vertex"), 43);
    EXPECT_EQ(draws.size(), 20u);
}

TEST_F(PolyTest, NoCellsSetsTheBlendAndDrawsNothing) {
    gm_wr16(me + me::CurBlendOn, GK_FALSE);
    ASSERT_EQ(poly(0, 0, 800, 600, 0, 0, 0, Q_SCREENDIM, true).exit, 0);
    EXPECT_EQ(only("Device.state").size(), 2u);
    EXPECT_EQ(gm_rd32(me + me::PolyVertices), 0u);
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(gi_call_count("DirectX7.vertex"), 0);
}

}  // namespace
