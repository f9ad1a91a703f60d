// The particle mosaic: the scans of a 4 x 4 picture growing by 2, the
// particles of the building and the last steps at both colour depths, the
// release, a failed load and the refused steps after it.
#include "screens_kit.h"
#include "game/screens/screens.h"
#include "dx7/ddraw.h"
#include "kit/dx7_kit.h"
#include "kit/vfs_fixture.h"
#include "machine/rt.h"

using namespace spk;

namespace {

// One blue level per quadrant, so that any shrink keeps it: 255 top left, 127 (the
// last dark level) top right, 128 (the first bright one) bottom left, 0 bottom right.
uint32_t quadrant(int x, int y) {
    if (y < 2) return x < 2 ? 0x0000FFu : 0x00007Fu;
    return x < 2 ? 0x000080u : 0x000000u;
}

struct spawn { float x, y, vx, vy; int32_t size, wait, life, kind; float last; };

class Mosaic : public SpecialsTest {
public:
    vfs_fixture_roots roots;
    std::vector<spawn> spawns;
    std::vector<std::string> game_log;
    uint32_t mx = 0, my = 0, scale = 0, period = 0, life = 0, file = 0;
    void SetUp() override {
        SpecialsTest::SetUp();
        roots = vfs_make_roots();
        gi_import("__vbaCastObj");
        gi_import("__vbaAryDestruct");
        gi_import("#685");  // the Err object
        gi_lit_r8(0x405728, 2.0);                    // growth
        gi_lit_r4(0x401404, 1.0f);                   // the word after the floor (Single 0): read as a Double, not 0
        gi_lit_bstr(0x412E7C, "no picture: ");
        gi_str(gd::AppFolder, "C:\\QUORB\\");
        surface(8, 8);                               // DirectDraw
        gm_wr32(gd::DirectDrawObject, dd);
        vfs_write(roots.game + "/pics/m.bmp", dx_bmp24(4, 4, quadrant));
        gi_trace_form1(f1::g_004EA7E0, "particle", "ffFFFFFvLLLF", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            spawns.push_back({gk_arg_r4(a[1]), gk_arg_r4(a[2]), gm_rdf(a[3]), gm_rdf(a[4]), (int32_t)a[8],
                              gm_rdi32(a[9]), gm_rdi32(a[10]), gm_rdi32(a[11]), gm_rdf(a[12])});
            EXPECT_EQ(gm_rdf(a[5]) + gm_rdf(a[6]) + gm_rdf(a[7]), 3.0f);
            return 0u;
        });
        gi_trace_proc(0x5761A0u, "game_log", "S", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            game_log.push_back(kit_read_bstr(gm_rd32(a[0])));
            return 0u;
        });
        mx = kit_alloc(4); my = kit_alloc(4); scale = kit_alloc(4); period = kit_alloc(4); life = kit_alloc(4);
        gm_wrf(mx, 100.0f);
        gm_wrf(my, 50.0f);
        gm_wrf(scale, 3.0f);
        gm_wr32(period, 2);
        gm_wr32(life, 30);
        file = kit_alloc(4);
    }
    void load(const char* name) {
        gi_str(file, name);
        gi_result r = gi_run(0x549B10, {me, file});
        EXPECT_EQ(r.exit, 0) << kit_log_text();
    }
    void frame(int32_t clock) {
        gm_wr32(me + me::StageClock, (uint32_t)clock);
        gi_result r = gi_run(0x549F20, {me, mx, my, scale, period, life});
        EXPECT_EQ(r.exit, 0) << kit_log_text();
    }
    std::vector<size_t> after_each;  // the number of spawns after each frame of run_frames
    // Runs frames 1 to 8; the number of spawns after each scan frame.
    std::vector<size_t> run_frames() {
        std::vector<size_t> after;
        after_each.clear();
        for (int32_t c = 1; c <= 8; c++) {
            frame(c);
            after_each.push_back(spawns.size());
            if (c % 2 == 0) after.push_back(spawns.size());
        }
        return after;
    }
};

TEST_F(Mosaic, ThreeScansBuildThenBurstAndReleaseAtBothDepths) {
    for (int32_t depth : {32, 16}) {
        SCOPED_TRACE(depth);
        spawns.clear();
        g_dd_bpp = depth;
        gm_wr32(gd::ColorDepth, (uint32_t)depth);
        // Eight chosen draws (the ends 0 and 1 among them), then the kit's sequence.
        screens_rnd(*this, {0.5f, 0.25f, 1.0f, 0.0f, 0.5f, 0.5f, 0.75f, 0.125f});
        rnd_calls = 0;
        load("C:\\QUORB\\pics\\m.bmp");
        EXPECT_EQ(gm_rdi32(me + me::PictureRect + 8), 4);
        EXPECT_EQ(gm_rdi32(me + me::PictureRect + 12), 4);
        EXPECT_EQ(gm_rd16(me + me::PictureLoaded), GK_TRUE);
        ASSERT_NE(gm_rd32(me + me::PictureSurface), 0u);
        ASSERT_NE(gm_rd32(me + me::MosaicSurface), 0u);
        // Scans at factors 2 and 4, the last at the width 4; odd frames do nothing; then nothing more.
        // The left half is bright (255 and 128), the right half dark (127 and 0).
        kit_log_begin();
        EXPECT_EQ(run_frames(), (std::vector<size_t>{2, 10, 18, 18}));
        EXPECT_EQ(after_each, (std::vector<size_t>{0, 2, 2, 10, 10, 18, 18, 18})) << "only frames the period divides";
        EXPECT_EQ(kit_log_text().find("g_00549F20"), std::string::npos) << "a finished mosaic steps no more, silently";
        ASSERT_EQ(spawns.size(), 18u);
        EXPECT_EQ(rnd_calls, 16);
        EXPECT_EQ(gm_rdf(me + me::MosaicFactor), 4.0f);
        EXPECT_EQ(gm_rdf(me + me::MosaicDone), 255.0f);
        EXPECT_EQ(gm_rdi32(me + me::SrcRect + 8), 4);
        EXPECT_EQ(st_f(st::MosaicCellSize), 3.0f);
        // Factor 2: the two left cells of 4 / 2 * 3 = 6 pixels.
        const spawn& a = spawns[0];
        EXPECT_EQ(a.x, 100.0f);
        EXPECT_EQ(a.y, 50.0f);
        EXPECT_EQ(a.vx, -0.3f);
        EXPECT_EQ(a.vy, -0.3f);
        EXPECT_EQ(a.size, 6);
        EXPECT_EQ(a.wait, 0);
        EXPECT_EQ(a.life, 20);
        EXPECT_EQ(a.kind, 2);
        EXPECT_EQ(a.last, 1.5f);  // 6 / (1 + 3)
        EXPECT_EQ(spawns[1].x, 100.0f);
        EXPECT_EQ(spawns[1].y, 56.0f);
        // Factor 4: the bright half's eight cells of 3 pixels, row by row.
        const float xs[8] = {100, 103, 100, 103, 100, 103, 100, 103}, ys[8] = {50, 50, 53, 53, 56, 56, 59, 59};
        for (int k = 0; k < 8; k++) {
            EXPECT_EQ(spawns[2 + k].x, xs[k]) << k;
            EXPECT_EQ(spawns[2 + k].y, ys[k]) << k;
            EXPECT_EQ(spawns[2 + k].size, 3) << k;
            EXPECT_EQ(spawns[2 + k].last, 0.75f) << k;
        }
        // The last step: shifted by 4, speed Rnd * (255 \ 64), waiting 255 frames.
        const float r1[8] = {0.5f, 1.0f, 0.5f, 0.75f, 0.3125f, 0.0546875f, 0.4453125f, 0.1796875f};
        const float r2[8] = {0.25f, 0.0f, 0.5f, 0.125f, 0.8671875f, 0.6328125f, 0.9609375f, 0.7265625f};
        for (int k = 0; k < 8; k++) {
            const spawn& b = spawns[10 + k];
            EXPECT_EQ(b.x, xs[k] - 4) << k;
            EXPECT_EQ(b.y, ys[k] - 4) << k;
            EXPECT_EQ(b.vx, r1[k] * 3) << k;
            EXPECT_EQ(b.vy, r2[k] * 3) << k;
            EXPECT_EQ(b.size, depth == 16 ? 6 : 7) << k;
            EXPECT_EQ(b.wait, 255) << k;
            EXPECT_EQ(b.life, 30) << k;
            EXPECT_EQ(b.kind, 1) << k;
            EXPECT_EQ(b.last, 0.0f) << k;  // CLng(3) \ CLng(4)
        }
        EXPECT_EQ(gm_rd32(me + me::PictureSurface), 0u);
        EXPECT_EQ(gm_rd32(me + me::MosaicSurface), 0u);
        EXPECT_EQ(gm_rd16(me + me::PictureLoaded), GK_FALSE);
    }
}

// A picture bright to its last column and row spawns from every cell; at 16
// bits the green bits do not make a pixel bright; a factor between whole
// numbers cuts the square at CLng (2.5 to 2); a picture wider than high
// scans to its width; a floor other than 0 holds the armed effect until
// MosaicDone stands at it.
TEST_F(Mosaic, EveryCellToTheLastColumnAndAFactorBetweenWholeNumbers) {
    vfs_write(roots.game + "/pics/b.bmp", dx_bmp24(4, 4, [](int, int) { return 0x0000FFu; }));
    g_dd_bpp = 32;
    gm_wr32(gd::ColorDepth, 32);
    load("C:\\QUORB\\pics\\b.bmp");
    EXPECT_EQ(run_frames(), (std::vector<size_t>{4, 20, 36, 36}));
    // At 16 bits only the blue bits of the pixel's first byte count: green 28
    // fills the byte's top three bits, and the picture is still dark.
    vfs_write(roots.game + "/pics/g.bmp", dx_bmp24(4, 4, [](int, int) { return 0x001C00u; }));
    g_dd_bpp = 16;
    gm_wr32(gd::ColorDepth, 16);
    spawns.clear();
    load("C:\\QUORB\\pics\\g.bmp");
    EXPECT_EQ(run_frames(), (std::vector<size_t>{0, 0, 0, 0}));
    g_dd_bpp = 32;
    gm_wr32(gd::ColorDepth, 32);
    gi_lit_r8(0x405728, 2.5);
    spawns.clear();
    load("C:\\QUORB\\pics\\b.bmp");
    frame(2);
    EXPECT_EQ(gm_rdf(me + me::MosaicFactor), 2.5f);
    ASSERT_FALSE(spawns.empty());
    EXPECT_EQ(spawns[0].size, 5) << "cells of 4 / 2.5 x 3 = 4.8 pixels: CLng, not cut";
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 8), 2);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 12), 2);
    // 6 x 4: the rectangle is the picture's own, and a cell is 6 / 2 x 3 = 9 pixels.
    gi_lit_r8(0x405728, 2.0);
    vfs_write(roots.game + "/pics/w.bmp", dx_bmp24(6, 4, [](int, int) { return 0x0000FFu; }));
    spawns.clear();
    load("C:\\QUORB\\pics\\w.bmp");
    EXPECT_EQ(gm_rdi32(me + me::PictureRect + 8), 6);
    EXPECT_EQ(gm_rdi32(me + me::PictureRect + 12), 4);
    frame(2);
    ASSERT_EQ(spawns.size(), 4u);
    EXPECT_EQ(spawns[0].size, 9);
    EXPECT_EQ(spawns[3].x, 109.0f);
    // A floor of 0.1: the load's MosaicDone 0 is not at it, so nothing steps;
    // at 0.1 the step builds (kind 2).
    gi_lit_r4(0x401400, 0.1f);
    spawns.clear();
    load("C:\\QUORB\\pics\\b.bmp");
    frame(2);
    EXPECT_TRUE(spawns.empty());
    EXPECT_EQ(gm_rdf(me + me::MosaicFactor), 1.0f);
    gm_wrf(me + me::MosaicDone, 0.1f);
    frame(4);
    EXPECT_EQ(gm_rdf(me + me::MosaicFactor), 2.0f);
    ASSERT_EQ(spawns.size(), 4u);
    EXPECT_EQ(spawns[0].kind, 2);
    EXPECT_EQ(gm_rdf(me + me::MosaicDone), 0.1f);
}

TEST_F(Mosaic, AFailedLoadLogsTheNameAndItsStepsAreRefused) {
    gm_wr16(gd::LogEnabled, GK_TRUE);
    load("C:\\QUORB\\pics\\gone.bmp");
    EXPECT_EQ(game_log, (std::vector<std::string>{"no picture: pics\\gone.bmp"}));
    EXPECT_EQ(gm_rdi32(me + me::PictureRect + 8), 0);
    EXPECT_EQ(gm_rdf(me + me::MosaicFactor), 1.0f);
    EXPECT_EQ(gm_rd16(me + me::PictureLoaded), GK_TRUE);
    kit_log_begin();
    run_frames();
    EXPECT_TRUE(spawns.empty());
    EXPECT_EQ(gm_rdf(me + me::MosaicFactor), 1.0f);
    std::string log = kit_log_text();
    EXPECT_NE(log.find("g_00549F20"), std::string::npos) << log;
    EXPECT_EQ(log.find("g_00549F20"), log.rfind("g_00549F20")) << log;
    // An empty name arms the effect without loading or logging.
    game_log.clear();
    load("");
    EXPECT_TRUE(game_log.empty());
    EXPECT_EQ(gm_rd16(me + me::PictureLoaded), GK_TRUE);
}

TEST_F(Mosaic, APeriodOfZeroIsADivisionError) {
    load("C:\\QUORB\\pics\\m.bmp");
    gm_wr32(period, 0);
    kit_log_begin();
    g_running = 1;
    gm_wr32(me + me::StageClock, 2);
    gi_result r = gi_run(0x549F20, {me, mx, my, scale, period, life});
    g_running = 0;
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(kit_log_text().find("0x00549f20"), std::string::npos) << kit_log_text();
}

}  // namespace
