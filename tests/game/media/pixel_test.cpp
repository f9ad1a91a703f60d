// The pixel-format and surface helpers: colour-mask factors, colour bytes and
// native colours, the raster-operation test against the emulated back
// buffer, the display-ready test, and the two small wrappers.
#include "media_fixture.h"

using namespace mediat;

namespace {

class MediaPixel : public MediaTest {};

TEST_F(MediaPixel, MaskFactorsFollowTheLowestRunOfSetBits) {
    struct row { uint32_t mask; int32_t divisor, multiplier; };
    const row rows[] = {
        {0xF800, 8, 2048}, {0x07E0, 4, 32}, {0x001F, 8, 1}, {0xFF0000, 1, 65536}, {0xFF, 1, 1},
        {0xF0F0, 16, 16},                // only the lowest run counts
        {0xFF000000u, 128, 16777216},    // halving a negative Long reaches -1, then 0
        {0x1FF, 0, 1},                   // nine bits: 2 ^ -1 rounds to the even 0
        {0, 256, 1},                     // no run at all: returns instead of looping
    };
    for (const row& r : rows) {
        uint32_t d = lng(-7), m = lng(-7);
        method(f1::g_004D0AB0, {r.mask, d, m}, 4);
        EXPECT_EQ(gm_rdi32(d), r.divisor) << std::hex << r.mask;
        EXPECT_EQ(gm_rdi32(m), r.multiplier) << std::hex << r.mask;
    }
}

TEST_F(MediaPixel, ColourBytesAndNativeColour) {
    struct row { int32_t colour, middle, low; };
    for (const row& r : {row{0x123456, 0x34, 0x56}, row{-1, 0, 255}, row{-256, 255, 0}}) {
        uint32_t ret = lng(99);
        method(f1::g_004D09C0, {lng(r.colour), ret}, 3);
        EXPECT_EQ(gm_rdi32(ret), r.middle) << r.colour;
        method(f1::g_004D0A40, {lng(r.colour), ret}, 3);
        EXPECT_EQ(gm_rdi32(ret), r.low) << r.colour;
    }
    // 5-6-5 factors as the start-up derives them from the masks.
    const int32_t f[6] = {2048, 8, 32, 4, 1, 8};
    for (int i = 0; i < 6; i++) gm_wr32(me + me::RedMultiplier + 4u * (uint32_t)i, (uint32_t)f[i]);
    vb_err_set(5, nullptr);
    uint32_t ret = lng(0);
    method(f1::g_004D08D0, {lng(255), lng(128), lng(64), ret}, 5);
    EXPECT_EQ(gm_rdi32(ret), 31 * 2048 + 32 * 32 + 8);
    EXPECT_EQ(vb_err_number(), 0) << "On Error Resume Next clears Err";
}

TEST_F(MediaPixel, RasterOperationTestInvertsThroughTheEmulation) {
    uint32_t back = surface(800, 600);
    dx_fill_all(back, 0x00112233);
    uint32_t ret = intv(7);
    method(f1::g_004D0720, {lng((int32_t)back), lng(0x550009), ret}, 4);
    // The emulation inverts the destination whatever the source, so the test answers True.
    EXPECT_EQ(gm_rd16(ret), 0xFFFFu);
    EXPECT_EQ(gm_rd32(me + me::TextRenderValue), 0x550009u);
    EXPECT_EQ(dx_px(back, 0, 0) & 0xFFFFFFu, 0xEEDDCCu);
    EXPECT_EQ(dx_px(back, 1, 0), 0x00112233u);
    EXPECT_EQ(dx_px(back, 0, 1), 0x00112233u);
    EXPECT_EQ(kit_log_count("HRESULT"), 0) << kit_log_text();
    // The source copy is refused by the emulation (any operation but source copy is).
    method(f1::g_004D0720, {lng((int32_t)back), lng(0x660046), ret}, 4);
    EXPECT_EQ(gm_rd16(ret), 0u);
}

TEST_F(MediaPixel, DisplayReadyOverLevelWindowStateAndGameState) {
    struct row { uint32_t level; int16_t window; uint32_t game; bool ready; };
    const row rows[] = {
        {0, 0, 0, true},  {0, 2, 0, true},  {0, 1, 0, false}, {0, 1, 10, true},
        {0x887601C2u, 0, 0, false}, {0x887601C2u, 0, 10, true}, {0x887601C2u, 1, 3, false},
    };
    uint32_t level = 0;
    int16_t window = 0;
    auto test_level = [&](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr32(a[1], level);
        return 0u;
    };
    gm_wr32(gd::DirectDrawObject, gi_object("dd", {{0x7C, "TestCooperativeLevel", 1, 0, test_level}}));
    gi_form1_double(0x98, "WindowState", 1, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr16(a[1], (uint16_t)window);
        return 0u;
    });
    for (const row& r : rows) {
        level = r.level;
        window = r.window;
        gm_wr32(gd::GameState, r.game);
        uint32_t ret = intv(7);
        method(f1::g_004D0CD0, {ret}, 2);
        EXPECT_EQ(gm_rd16(ret), r.ready ? 0xFFFFu : 0u) << std::hex << r.level << " " << r.window << " " << r.game;
    }
}

TEST_F(MediaPixel, LogAndLowerPriorityAndRestore) {
    gi_lit_bstr(lit::LowerPriorityLog, "lower");
    std::string line;
    gi_proc_double(0x5761A0, "log", 1, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        line = kit_read_bstr(gm_rd32(a[0]));
        return 0u;
    });
    gi_proc_double(0x529550, "lower priority", 1);
    method(f1::g_004D0B40, {}, 1);
    gm_wr16(gd::LogEnabled, 0xFFFF);
    method(f1::g_004D0B40, {}, 1);
    EXPECT_EQ(gi_call_names(), (std::vector<std::string>{"lower priority", "log", "lower priority"}));
    EXPECT_EQ(line, "lower");
    gi_calls_clear();
    gm_wr32(gd::DirectDrawObject, gi_object("dd", {{0x6C, "RestoreAllSurfaces", 0, 0, nullptr}}));
    method(f1::g_004D0C00, {}, 1);
    EXPECT_EQ(gi_call_count("dd.RestoreAllSurfaces"), 1);
}

}  // namespace
