// The thumbnail mosaic: the frame's 200 x 150 copy in the cell of the
// counter, a cleared mosaic when there is none, only 16 wrapping, nothing of
// a lost back buffer, and the old mosaic kept when it cannot be written.
#include "screens_kit.h"
#include <sys/stat.h>
#include "kit/dx7_kit.h"
#include "vbrt/err.h"
#include "vbrt/bstr.h"
#include "vbrt/picture.h"

namespace svt {
namespace {

class Thumbnail : public ScreenTest {
public:
    void run() { EXPECT_EQ(gi_run(0x520F50u, {me}).exit, 0); }
    // The mosaic's colour at (x, y), failing the test when it is not an 800 x 600 picture.
    std::vector<uint32_t> mosaic() {
        int w = 0, h = 0;
        std::vector<uint32_t> px = bmp("Mosaico.bmp", &w, &h);
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);
        if (w != 800 || h != 600) px.assign(800 * 600, 0xBAD);
        return px;
    }
    // The frame's quadrants, a quarter of their size, at (x0, y0).
    static void expect_cell(const std::vector<uint32_t>& px, int x0, int y0, const std::string& what) {
        const int probes[4][2] = {{50, 37}, {150, 37}, {50, 112}, {150, 112}};
        for (const auto& q : probes)
            EXPECT_EQ(px[(size_t)(y0 + q[1]) * 800 + (size_t)(x0 + q[0])], pattern(q[0] * 4, q[1] * 4))
                << what << " at " << x0 + q[0] << ", " << y0 + q[1];
    }
};

TEST_F(Thumbnail, WithoutAMosaicTheCellGoesIntoAClearedOne) {
    gm_wr32(me + me::ThumbnailCounter, 5);
    run();
    std::vector<uint32_t> px = mosaic();
    expect_cell(px, 200, 150, "cell 5");
    int lit = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            if (!(x >= 200 && x < 400 && y >= 150 && y < 300)) lit += px[(size_t)y * 800 + (size_t)x] != 0;
    EXPECT_EQ(lit, 0) << "the rest of a new mosaic is cleared";
    EXPECT_EQ(gm_rdi32(me + me::ThumbnailCounter), 6);
    EXPECT_FALSE(vfs_exists(data_file("Mosaico.bmp.quorbtmp")));
}

// A mosaic made by the test: each counter's cell gets the frame, the others
// keep what they held; 15 is the last cell and wraps to 0.
TEST_F(Thumbnail, EachCounterFillsItsCellOfTheMosaic) {
    const struct { int32_t k, x, y, next; } cases[] = {{0, 0, 0, 1}, {6, 400, 150, 7}, {14, 400, 450, 15}, {15, 600, 450, 0}};
    for (const auto& c : cases) {
        vfs_write(data_file("Mosaico.bmp"), dx_bmp24(800, 600, [](int, int) { return 0x404040u; }));
        gm_wr32(me + me::ThumbnailCounter, (uint32_t)c.k);
        run();
        std::vector<uint32_t> px = mosaic();
        expect_cell(px, c.x, c.y, "cell " + std::to_string(c.k));
        EXPECT_EQ(px[(size_t)((c.y + 75 + 150) % 600) * 800 + (size_t)c.x + 100], 0x404040u) << "the cell below";
        EXPECT_EQ(gm_rdi32(me + me::ThumbnailCounter), c.next) << c.k;
    }
}

// A counter read from the options file outside 0..15 is used as it stands:
// only 16 wraps.
TEST_F(Thumbnail, OnlySixteenWraps) {
    gm_wr32(me + me::ThumbnailCounter, 20);
    run();
    EXPECT_EQ(gm_rdi32(me + me::ThumbnailCounter), 21);
    std::vector<uint32_t> px = mosaic();
    int lit = 0;
    for (uint32_t c : px) lit += c != 0;
    EXPECT_EQ(lit, 0) << "cell 20 lies below the picture";
}

TEST_F(Thumbnail, LostBackBufferGivesNothing) {
    gi_method_double(bb, 0xA8, "isLost", 1, [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr32(a[1], 1);
        return 0u;
    });
    gm_wr32(me + me::ThumbnailCounter, 3);
    run();
    EXPECT_FALSE(vfs_exists(data_file("Mosaico.bmp")));
    EXPECT_EQ(gm_rdi32(me + me::ThumbnailCounter), 3);
}

// The appdata folder cannot take the new mosaic: the old file stays whole.
TEST_F(Thumbnail, UnwritableMosaicKeepsTheOld) {
    std::string old = dx_bmp24(800, 600, [](int, int) { return 0x404040u; });
    vfs_write(data_file("Mosaico.bmp"), old);
    ASSERT_EQ(mkdir(data_file("Mosaico.bmp.quorbtmp").c_str(), 0755), 0);
    run();
    EXPECT_EQ(vfs_read(data_file("Mosaico.bmp")), old);
    EXPECT_EQ(vb_err_number(), 75);
}

}  // namespace
}  // namespace svt

namespace svt {
namespace {

class Screenshot : public ScreenTest {
public:
    void SetUp() override {
        ScreenTest::SetUp();
        gi_str(gd::AppFolder, "C:\\QUORB\\");
        gi_lit_bstr(lit::ScreenshotFolderName, "Fotos\\");
        gi_lit_bstr(lit::ScreenshotNumberPrefix, "000");
        gi_lit_bstr(lit::ScreenshotExtension, ".bmp");
        gi_lit_r4(0x402378u, 100.0f);   // the full view
        gi_lit_r4(0x4016D0u, 1.0f);     // zoom and timer step
        gi_lit_r4(0x401748u, 20.0f);    // the smallest zoom
        gi_lit_r8(0x4016B0u, 800.0);
        gi_lit_r8(0x401758u, 600.0);
        // The zoom rectangle's centre offset and edge offset apart from each
        // other, around a ship 0 off the round numbers.
        gi_lit_r4(0x401848u, 16.0f);
        gi_lit_r8(0x4013D0u, 24.0);
        gm_wrf(player(0) + rec::PlayerRecord::ShipX, 210.5f);
        gm_wrf(player(0) + rec::PlayerRecord::ShipY, 140.25f);
        gm_wr32(me + me::FrameBoxColour, 0xC0FFEEu);
        gm_wrf(me + me::ShotZoomX, 100.0f);
        gm_wrf(me + me::ShotZoomY, 100.0f);
        gi_declared_array("gd", 0, gd::KeyState);
    }
    std::string shot(const char* name) const { return roots.game + "/Fotos/" + name; }
};

// The names for 0 to 3 are taken: the first screenshot of the run writes
// number 4, the next one number 5; the box is 800 x 600 again afterwards.
TEST_F(Screenshot, TakesTheFirstFreeNumberAndKeepsIt) {
    for (const char* n : {"0000.bmp", "0001.bmp", "0002.bmp", "0003.bmp"}) vfs_write(shot(n), "x");
    kit_log_begin();
    EXPECT_EQ(gi_run(0x520360u, {me}).exit, 0);
    EXPECT_EQ(gi_run(0x520360u, {me}).exit, 0);
    EXPECT_EQ(kit_log_count("free inv"), 0) << "every string freed was one made";
    EXPECT_EQ(vfs_read(shot("0003.bmp")), "x");
    int w = 0, h = 0;
    std::vector<uint32_t> px = bmp("../game/Fotos/0004.bmp", &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    if (px.size() == 640u * 480u) {
        EXPECT_EQ(px[100 * 640 + 100], pattern(125, 125)) << "the full view scaled into 640 x 480";
        EXPECT_EQ(px[400 * 640 + 600], pattern(750, 500));
    }
    EXPECT_TRUE(vfs_exists(shot("0005.bmp")));
    EXPECT_EQ(gm_rdi32(statics + st::ScreenshotNumber), 5);
    const pic_rec* image = picbox_image(&g_cpu, box);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, 800);
}

// Every one of the 10000 names taken (Dir finds every path): each name is
// probed once, wrapping from 9999 to 0000 at its last four digits, nothing is
// saved and the number ends one round further on.
TEST_F(Screenshot, EveryNameTakenSavesNothing) {
    std::vector<std::string> probes;
    gi_import_double("#645", 2, 0, [&probes](guest_cpu*, const std::vector<uint32_t>& a) {
        std::string path = gi_var_text(a[0]);
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0) probes.push_back(path.substr(path.size() - 8));
        return bstr_from_utf8("x");
    });
    gm_wr32(statics + st::ScreenshotNumber, 9990);
    kit_log_begin();
    EXPECT_EQ(gi_run(0x520360u, {me}).exit, 0);
    EXPECT_EQ(gm_rdi32(statics + st::ScreenshotNumber), 19990);
    ASSERT_EQ(probes.size(), 10000u);
    EXPECT_EQ(probes[0], "9990.bmp");
    EXPECT_EQ(probes[9], "9999.bmp");
    EXPECT_EQ(probes[10], "0000.bmp");
    EXPECT_EQ(probes.back(), "9989.bmp");
    EXPECT_EQ(kit_log_count("nomes de captura de tela est"), 1);
    EXPECT_FALSE(vfs_exists(shot("9990.bmp")));
    const pic_rec* image = picbox_image(&g_cpu, box);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, 800);
}

// The interval keys (a later one wins), the zoom keys inside their limits,
// and a timed screenshot once the timer reaches the interval.
TEST_F(Screenshot, ControllerKeysIntervalAndZoom) {
    uint32_t flag = kit_alloc(4);
    auto key = [](int code, bool down) { gm_wr16(gk_fixed_elem(gd::KeyState, code), down ? 0xFFFF : 0); };
    key(0x40, true);  // F6: every 2 steps
    key(0x43, true);  // F9: zoom in
    EXPECT_EQ(gi_run(0x520C30u, {me, flag}).exit, 0);
    EXPECT_EQ(gm_rdf(me + me::ShotInterval), 2.0f);
    EXPECT_EQ(gm_rd16(me + me::FrameLimiterOn), 0xFFFFu);
    EXPECT_EQ(gm_rdf(me + me::ShotZoomX), 99.0f);
    EXPECT_EQ(gm_rdf(me + me::ShotTimer), 1.0f);
    key(0x40, false);
    key(0x43, false);
    gm_wr32(flag, 1);
    EXPECT_EQ(gi_run(0x520C30u, {me, flag}).exit, 0);
    EXPECT_EQ(gm_rdf(me + me::ShotTimer), 0.0f) << "the timer reached the interval";
    EXPECT_TRUE(vfs_exists(shot("0000.bmp")));
    ASSERT_FALSE(trace.empty());
    // The zoom frame below the full view: zoom 0.99 around (210.5 + 16, 140.25 + 16):
    // CLng(226.5 x 0.01), CLng(156.25 x 0.01), CLng(226.5 + 0.99 x (800 - 210.5 - 24)),
    // CLng(156.25 + 0.99 x (600 - 140.25 - 24)), widths 10 and 5, the frame colour.
    EXPECT_EQ(trace.back(), "frame_box 2 2 786 588 10 5 12648430");
    EXPECT_EQ(gm_rdi32(me + me::DestRect + 8), 786);
    // Each axis zooms by its own value around its own coordinate of the ship:
    // 0.5 across around 226.5, 0.8 down around 156.25.
    gm_wrf(me + me::ShotZoomX, 50.0f);
    gm_wrf(me + me::ShotZoomY, 80.0f);
    trace.clear();
    EXPECT_EQ(gi_run(0x520C30u, {me, flag}).exit, 0);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "frame_box 113 31 509 505 10 5 12648430");
    // F5 switches the timed screenshots off; F10 stops at the full view.
    key(0x3F, true);
    key(0x44, true);
    gm_wrf(me + me::ShotZoomX, 100.0f);
    gm_wrf(me + me::ShotZoomY, 100.0f);
    gm_wrf(me + me::ShotTimer, 0.5f);
    trace.clear();
    EXPECT_EQ(gi_run(0x520C30u, {me, flag}).exit, 0);
    EXPECT_EQ(gm_rdf(me + me::ShotInterval), 0.0f);
    EXPECT_EQ(gm_rd16(me + me::FrameLimiterOn), 0u);
    EXPECT_EQ(gm_rdf(me + me::ShotTimer), 0.5f) << "an interval of 0 is off: the timer stands";
    EXPECT_FALSE(vfs_exists(shot("0001.bmp")));
    EXPECT_EQ(gm_rdf(me + me::ShotZoomY), 100.0f);
    EXPECT_TRUE(trace.empty()) << "no frame at the full view";
    // Both limits are tested on the vertical zoom (the horizontal one set apart
    // from it): one step off, on the limit, one step past it.
    key(0x3F, false);
    struct { int code; float y, want_y; } rows[] = {
        {0x43, 21.0f, 20.0f}, {0x43, 20.0f, 20.0f}, {0x43, 19.0f, 19.0f},    // F9 down to 20
        {0x44, 99.0f, 100.0f}, {0x44, 100.0f, 100.0f}, {0x44, 101.0f, 101.0f}, // F10 up to 100
    };
    for (auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.code << " at " << r.y);
        key(0x43, r.code == 0x43);
        key(0x44, r.code == 0x44);
        gm_wrf(me + me::ShotZoomX, 60.0f);
        gm_wrf(me + me::ShotZoomY, r.y);
        EXPECT_EQ(gi_run(0x520C30u, {me, flag}).exit, 0);
        EXPECT_EQ(gm_rdf(me + me::ShotZoomY), r.want_y);
        EXPECT_EQ(gm_rdf(me + me::ShotZoomX), 60.0f + (r.want_y - r.y));
    }
    // Each interval key with its limiter; of two keys held, the later one in
    // F5..F8 order wins. No key leaves both as they were.
    key(0x43, false);
    key(0x44, false);
    struct { std::vector<int> codes; float interval; uint16_t limiter; } keys[] = {
        {{0x3F}, 0.0f, 0}, {{0x40}, 2.0f, 0xFFFF}, {{0x41}, 3.0f, 0xFFFF}, {{0x42}, 6.0f, 0xFFFF},
        {{0x42, 0x3F}, 6.0f, 0xFFFF}, {{0x3F, 0x41}, 3.0f, 0xFFFF}, {{}, 9.0f, 0x1234},
    };
    gm_wr32(flag, 0);
    for (auto& k : keys) {
        SCOPED_TRACE(testing::Message() << k.codes.size() << " keys, interval " << k.interval);
        for (int c : k.codes) key(c, true);
        gm_wrf(me + me::ShotInterval, 9.0f);
        gm_wr16(me + me::FrameLimiterOn, 0x1234);
        gm_wrf(me + me::ShotTimer, 0.0f);
        EXPECT_EQ(gi_run(0x520C30u, {me, flag}).exit, 0);
        EXPECT_EQ(gm_rdf(me + me::ShotInterval), k.interval);
        EXPECT_EQ(gm_rd16(me + me::FrameLimiterOn), k.limiter);
        for (int c : k.codes) key(c, false);
    }
}

}  // namespace
}  // namespace svt
