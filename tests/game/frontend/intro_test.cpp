// The intro: scroll length, particles from the bright pixels of the scanned
// edge rows (32- and 16-bit), late frames, the random particle's Rnd order,
// the music fade (also from an out-of-range volume) and sound off; and the
// video call, which the host's stand-in answers.
#include <cstdio>
#include "fe_kit.h"
#include "game/frontend/frontend.h"
#include "vbrt/bstr.h"
#include "vbrt/forms.h"
#include "kit/array_desc.h"

using namespace fek;

namespace {

enum : uint32_t { PIC = 7, W = 12, H = 40, PITCH = 48, DESC_BYTES = 232 };

class IntroTest : public FrontEndTest {
public:
    uint32_t surface = 0, locked = 0, pixels = 0;
    std::vector<bool> draw_script;  // DrawThisFrame after each pacing, repeated
    int paces = 0;

    void SetUp() override {
        FrontEndTest::SetUp();
        for (uint32_t a : {0x414108u, 0x414138u, 0x414154u, 0x414180u}) {
            char t[8];
            std::snprintf(t, sizeof t, "%04X", a & 0xFFFFu);
            gi_lit_bstr(a, t);
        }
        gi_lit_r4(0x4038E0, 0.25f);
        gi_lit_r8(0x4016B0, 800.0);
        gi_lit_r8(0x401758, 600.0);
        gi_lit_r4(0x4023C8, 2.0f);
        for (const char* n : {"__vbaFreeVarList", "__vbaAryDestruct"}) gi_import(n);
        // The picture: 12 x 40, its locked rows as a byte array (byte column, row).
        locked = kit_sa_new(0x0080, 1, {{PITCH, 0}, {H, 0}});
        pixels = gm_rd32(locked + 12);
        // GetSurfaceDesc fills the whole description, as DirectX 7 for Visual Basic lays it out.
        surface = gi_object("Picture", {gi_method(0xA0, "desc", ".", [](guest_cpu*, const std::vector<uint32_t>& a) {
                                            for (uint32_t k = 0; k < DESC_BYTES; k += 4) gm_wr32(a[1] + k, 0xDE5C0000u + k);
                                            gm_wr32(a[1], DESC_BYTES);
                                            return 0u;
                                        }, 0, true),
                                        gi_method(0xAC, "lock", "..v.", nullptr, 0, true),
                                        gi_method(0xF8, "array", ".", [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                            gm_wr32(a[1], locked);
                                            return 0u;
                                        }, 0, true),
                                        gi_method(0xE4, "unlock", ".", nullptr, 0, true)});
        gm_wr32(sprite(PIC), surface);
        gm_wr16(sprite(PIC) + rec::SpriteDefRecord::TexWidth, W);
        gm_wr16(sprite(PIC) + rec::SpriteDefRecord::TexHeight, H);
        gm_wr32(gd::MusicVolume, 5);
        gm_wr32(gd::ColorDepth, 32);
        gi_trace_form1(f1::g_004A7170, "extract", "SSI.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[4], bstr_from_utf8("F\\"));
            return 0u;
        });
        gi_trace_form1(f1::g_004F3700, "load_picture", "SI....I.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[8], PIC);
            return 0u;
        });
        gi_trace_form1(f1::g_004A8250, "drop_folder", "S");
        gi_trace_form1(f1::g_005296B0, "release", "I");
        gi_trace_form1(f1::g_004EA7E0, "particle", "ffFFFFFvLLLF");
        gi_trace_form1(f1::g_00505950, "pace", "L", [this](guest_cpu*, const std::vector<uint32_t>&) {
            if (!draw_script.empty())
                gm_wr16(me + me::DrawThisFrame, draw_script[(size_t)paces % draw_script.size()] ? GK_TRUE : GK_FALSE);
            paces++;
            gi_frame_tick("the intro's pacing");
            return 0u;
        });
        gi_frame_cap(1000);
    }
    void byte(int col, int row, uint8_t v) { gm_wr8(pixels + (uint32_t)(row * PITCH + col), v); }
    bool run() { return gi_run(0x5566C0, {me}).exit == 0; }
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> v;
        for (const std::string& l : trace)
            if (l.compare(0, prefix.size(), prefix) == 0) v.push_back(l);
        return v;
    }
    // The particles thrown from the edge rows, and the random ones (the kit's Rnd
    // sequence spawns those in most frames).
    std::vector<std::string> edges() const { return ending(" 1 1 1 60 3 12 14 0"); }
    std::vector<std::string> randoms() const {
        std::vector<std::string> v;
        for (const std::string& l : only("particle "))
            if (l.find(" 0 0 1 0.7 0.2 0 8 20 14 ") != std::string::npos) v.push_back(l);
        return v;
    }
    std::vector<std::string> ending(const std::string& tail) const {
        std::vector<std::string> v;
        for (const std::string& l : only("particle "))
            if (l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0) v.push_back(l);
        return v;
    }
    static std::string edge(int x, int y) {
        return "particle " + std::to_string(x) + " " + std::to_string(y) + " 0 0 1 1 1 60 3 12 14 0";
    }
};

TEST_F(IntroTest, ScrollsThePictureThrowingParticlesFromBrightEdgeBytes32Bit) {
    byte(24, 6, 200);   // row 6, pixel 6: bright
    byte(0, 6, 100);    // row 6, pixel 0: dark
    byte(0, 9, 128);    // row 9, pixel 0: bright
    byte(0, 7, 255);    // row 7 is never on a scanned edge
    byte(24, 12, 127);  // row 12, pixel 6: the last dark level
    byte(25, 12, 255);  // not the pixel's tested byte
    ASSERT_TRUE(run());
    EXPECT_EQ(count("pace 25"), (int)H + 601);
    EXPECT_EQ(gm_rdi32(me + me::StageClock), (int32_t)H + 601);
    EXPECT_EQ(count("present -1"), (int)H + 601);
    EXPECT_EQ(count("update_ogg"), (int)H + 601);
    // Rows 0, 3, ..., 39 are scanned twice: at the bottom edge (clock r), at the top (clock r + 597).
    EXPECT_EQ(count_prefix("Picture.lock"), 2 * 14);
    EXPECT_EQ(count_prefix("Picture.unlock"), 2 * 14);
    EXPECT_EQ(edges(), (std::vector<std::string>{edge(370, 570), edge(364, 570), edge(370, -27), edge(364, -27)}));
    // The picture enters at the bottom and moves up a pixel a frame.
    std::vector<std::string> at = only("at ");
    ASSERT_EQ(at.size(), (size_t)H + 601);
    EXPECT_EQ(at.front(), "at 7 394 600 0");
    EXPECT_EQ(at.back(), "at 7 394 -40 0");
    // Set-up music, then the fade after the transition and the release.
    EXPECT_EQ(only("play_ogg"), (std::vector<std::string>{"play_ogg S\\4154"}));
    size_t tr = gi_trace_find("transition 1 0"), rel = gi_trace_find("release -1");
    EXPECT_LT(tr, rel);
    std::vector<std::string> tail(trace.begin() + (long)rel + 1, trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"pace 2", "ogg_volume 5", "pace 2", "ogg_volume 4", "pace 2", "ogg_volume 3",
                                              "pace 2", "ogg_volume 2", "pace 2", "ogg_volume 1", "pace 2", "ogg_volume 0",
                                              "stop_ogg"}));
    EXPECT_EQ(count("ogg_volume 5"), 2);
    EXPECT_EQ(count_prefix("log"), 0);  // PlayOggFile answered -1
}

// The surface descriptions the edge scan has filled stay inside the intro's own frame: the caller's
// locals above its arguments are as the caller left them.
TEST_F(IntroTest, TheScannedSurfaceDescriptionStaysInTheIntrosFrame) {
    const uint32_t above = g_cpu.esp;
    for (uint32_t k = 0; k < 2 * DESC_BYTES; k += 4) gm_wr32(above + k, 0x5E471000u + k);
    ASSERT_TRUE(run());
    ASSERT_GT(count_prefix("Picture.desc"), 0);
    for (uint32_t k = 0; k < 2 * DESC_BYTES; k += 4)
        ASSERT_EQ(gm_rd32(above + k), 0x5E471000u + k) << "the caller's stack, " << k << " bytes above the call";
}

// A row at the picture's height is past its last row and is never scanned,
// even where the locked array would still hold it (a picture of 39 rows in
// the 40-row array: rows 36 and 39 bright, only row 36 throws particles).
TEST_F(IntroTest, TheRowAtThePicturesHeightIsNotScanned) {
    gm_wr16(sprite(PIC) + rec::SpriteDefRecord::TexHeight, H - 1);
    byte(0, 36, 255);
    byte(0, 39, 255);
    ASSERT_TRUE(run());
    EXPECT_EQ(edges(), (std::vector<std::string>{edge(364, 570), edge(364, -27)}));
}

TEST_F(IntroTest, SixteenBitTakesTheLowFiveBitsOfEveryOtherByte) {
    gm_wr32(gd::ColorDepth, 16);
    byte(12, 6, 0x10);  // row 6, pixel 6: low bits 16
    byte(0, 9, 0xEF);   // row 9, pixel 0: low bits 15, dark though above 127
    byte(0, 12, 0x1F);  // row 12, pixel 0: bright
    byte(24, 12, 0xFF); // the 32-bit byte of pixel 6: not read
    ASSERT_TRUE(run());
    EXPECT_EQ(edges(), (std::vector<std::string>{edge(370, 570), edge(364, 570), edge(370, -27), edge(364, -27)}));
}

TEST_F(IntroTest, LateFramesSkipPictureAndScanButNotTheClock) {
    byte(24, 6, 200);
    byte(0, 9, 128);
    draw_script = {false, true};  // frames 0, 2, 4, ... are drawn
    ASSERT_TRUE(run());
    EXPECT_EQ(count("pace 25"), (int)H + 601);
    EXPECT_EQ(count("present -1"), ((int)H + 602) / 2);
    EXPECT_EQ(count("particles"), (int)H + 601);
    // A drawn frame puts a band above the screen's top and one over its bottom edge.
    EXPECT_EQ(count("rect 0 0 -50 800 50"), ((int)H + 602) / 2);
    EXPECT_EQ(count("rect 0 0 550 800 650"), ((int)H + 602) / 2);
    // Clock 6 and 606 are drawn, 9 and 603 are not.
    EXPECT_EQ(edges(), (std::vector<std::string>{edge(370, 570), edge(364, -27)}));
}

TEST_F(IntroTest, RandomParticleDrawsTestXYThenItsParameter) {
    // Frame 0 draws the chance itself (0.25): no particle. Frame 1 draws 0.1, then x, y and
    // the parameter. From frame 2 on the kit's sequence answers: its draws below the chance
    // (0.0546875, 0.1796875, 0.0234375) spawn, 478 times in frames 2 to 640, the first in
    // frame 4 from the draws 3 to 5 of the sequence (x 800 r, y 600 r, parameter 2 r).
    rnd = {0.25f, 0.1f, 0.2f, 0.3f, 0.4f};
    ASSERT_TRUE(run());
    const std::vector<std::string> got = randoms();
    ASSERT_EQ(got.size(), 479u);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4),
              (std::vector<std::string>{"particle 160 180 0 0 1 0.7 0.2 0 8 20 14 0.8",
                                        "particle 506.25 267.188 0 0 1 0.7 0.2 0 8 20 14 1.92188",
                                        "particle 581.25 145.312 0 0 1 0.7 0.2 0 8 20 14 1.14062",
                                        "particle 643.75 229.688 0 0 1 0.7 0.2 0 8 20 14 0.625"}));
    EXPECT_EQ(rnd_calls, (int)H + 601 + 3 * 479);
    EXPECT_TRUE(edges().empty());  // a dark picture throws none
}

TEST_F(IntroTest, MenuKeyQuitAndSoundOff) {
    // A key held at entry: nothing drawn, the ending still runs.
    now.menu = true;
    gm_wr16(gd::SoundEnabled, GK_FALSE);
    ASSERT_TRUE(run());
    EXPECT_EQ(count_prefix("pace"), 0);
    EXPECT_EQ(count_prefix("at "), 0);
    EXPECT_EQ(count("transition 1 0"), 1);
    EXPECT_EQ(count("release -1"), 1);
    for (const char* m : {"play_ogg", "ogg_volume", "update_ogg", "stop_ogg"}) EXPECT_EQ(count_prefix(m), 0) << m;

    // A volume out of the options file's range fades from 100: 101 steps.
    SetUp();
    now.menu = true;
    gm_wr32(gd::MusicVolume, 0x7FFFFFFF);
    ASSERT_TRUE(run());
    EXPECT_EQ(count_prefix("ogg_volume"), 102);
    EXPECT_EQ(count("pace 2"), 101);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "stop_ogg");

    // A negative volume skips the fade; a failed start is logged.
    SetUp();
    now.menu = true;
    play_result = 0;
    gm_wr32(gd::MusicVolume, (uint32_t)-3);
    ASSERT_TRUE(run());
    EXPECT_EQ(count("pace 2"), 0);
    EXPECT_EQ(count("log 4180"), 1);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "stop_ogg");

    // Quit during the scroll ends it and the fade; the music is still stopped.
    SetUp();
    gi_trace_proc(0x5780C0, "poll", "", [](guest_cpu*, const std::vector<uint32_t>&) {
        gm_wr32(gd::GameState, 10);
        return 0u;
    });
    ASSERT_TRUE(run());
    EXPECT_EQ(count("pace 25"), 1);
    EXPECT_EQ(count("pace 2"), 0);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "stop_ogg");
}

TEST_F(IntroTest, VideoThroughItsSlotIsSkippedByTheHostStandIn) {
    dispatch_register_guest(VB_PLAYVIDEO, form1_PlayVideo);
    gi_form1_slot(f1::g_00551930, 0x551930);
    uint32_t a = kit_alloc(8);
    gm_wr32(a, bstr_from_utf8("42F4xa32B8"));
    gm_wr32(a + 4, bstr_from_utf8(""));
    gi_result r = gi_run(gm_rd32(gm_rd32(me) + f1::g_00551930), {me, a, a + 4});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.eax, 0u);
    EXPECT_EQ(kit_log_count("vb: vídeo \"42F4xa32B8\" pulado (reprodução de vídeo ainda não implementada)"), 1)
        << kit_log_text();
}

}  // namespace
