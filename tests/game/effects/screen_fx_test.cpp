// The screen effects: the distortion grid (capture and clipping, the vertex
// arrays of both patterns, the cosine lookups, the overlay, the render-state
// records, the guard against a Cells outside its contract), the fade reset
// and the flash tiles.
#include <cmath>
#include <cstring>
#include <limits>
#include "fx_kit.h"

using namespace fxt;

namespace {
uint32_t fbits(float v) {
    uint32_t u;
    memcpy(&u, &v, 4);
    return u;
}

class Grid : public FxTest {
public:
    uint32_t cells_x = 0;
    void SetUp() override {
        FxTest::SetUp();
        gi_import("__vbaRedim");
        gi_import("__vbaErase");
        gi_proc_double(0x00577E70u, "colour_proc", 4, 0xFFFFFFFFu);
        // The cosine lookup: records the angle, answers angle / 1000.
        gi_form1_slot(f1::g_004E9D50, gi_double_thunk("cos", 3, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
                          trace.push_back("cos " + num((int32_t)a[1]));
                          gm_wrf(a[2], (float)((int32_t)a[1] / 1000.0));
                          return 0u;
                      }));
        // Real tables, so that the displacement vanishes at the border.
        for (int i = 0; i < 360; i++) {
            gm_wrf(sin_table + 4u * i, (float)std::sin(i * M_PI / 180));
            gm_wrf(cos_table + 4u * i, (float)std::cos(i * M_PI / 180));
        }
        gm_wr32(me + me::CurTexture, 5);
    }
    gi_result grid(float x, float y, float size, float strength, float cells, bool product) {
        return gi_run(GRID, {me, kit_var(fbits(x)), kit_var(fbits(y)), kit_var(fbits(size)), kit_var(fbits(strength)),
                             kit_var(fbits(cells)), kit_var(product ? 0xFFFFu : 0u)});
    }
    std::vector<std::string> lines(const char* prefix) const {
        std::vector<std::string> v;
        for (auto& l : trace)
            if (l.compare(0, strlen(prefix), prefix) == 0) v.push_back(l);
        return v;
    }
};

// The square is clipped to the 800 x 550 play field and copied into the
// capture picture at the offset of what was cut off on the left and top.
TEST_F(Grid, CaptureAndClipping) {
    struct Row {
        float x, y, size;
        const char* bltfast;
    } rows[] = {
        {-10, 20, 50, "BltFast capture at 10 0 from back 0 20 40 70 flags 32"},
        {780, 530, 50, "BltFast capture at 0 0 from back 780 530 800 550 flags 32"},
        {100, 100, 10, "BltFast capture at 0 0 from back 100 100 111 111 flags 32"},  // below the minimum size
        {-20, -30, 16, "BltFast capture at 20 30 from back 0 0 -4 -14 flags 32"},     // passed on unchecked
    };
    for (const Row& row : rows) {
        trace.clear();
        EXPECT_EQ(grid(row.x, row.y, row.size, 0, 9, true).exit, 0);
        ASSERT_GE(trace.size(), 4u);
        EXPECT_EQ(trace[0], "BltColorFill capture 23 46 39 54 value 0");   // the picture's own rectangle, black
        EXPECT_EQ(trace[1], "blend_off");
        EXPECT_EQ(trace[2], row.bltfast);
        EXPECT_EQ(trace[3], "blend_on");
    }
    // The picture's rectangle itself is kept for later draws.
    EXPECT_EQ(gm_rdi32(sprite(SPR_CAPTURE) + 0x14), 39);
}

// Strength 0 gives the regular texture coordinates in both patterns; nine
// strips of n vertices, one texture bind, the states kept in step.
TEST_F(Grid, RegularGridInBothPatterns) {
    for (bool product : {true, false}) {
        SCOPED_TRACE(product ? "product" : "cosine");
        trace.clear();
        prims.clear();
        tl_vertices = 0;
        gm_wr32(me + me::CurTexture, 5);
        gm_wr16(me + me::CurBlendOn, 0xFFFF);
        gm_wr16(me + me::BehaviourFlag, 0xFFFF);   // no overlay
        EXPECT_EQ(grid(100, 50, 90, 0, 9, product).exit, 0);
        EXPECT_EQ(tl_vertices, 21);                // n = CLng(9 + 9 + 2) = 20: elements 0 To 20
        ASSERT_EQ(prims.size(), 9u);
        const double q = 1.25 / 10.0, d = product ? 32.0 : 16.0;
        auto U = [&](int m) { return (float)(q + m * (90.0 / d) / 9.0); };
        for (int j = 1; j <= 9; j++) {
            const std::vector<tl_vertex>& v = prims[(size_t)j - 1];
            ASSERT_EQ(v.size(), 20u);
            for (int i = 0; i <= 9; i++) {
                SCOPED_TRACE("row " + std::to_string(j) + " column " + std::to_string(i));
                const tl_vertex &lo = v[(size_t)(2 * i)], &hi = v[(size_t)(2 * i + 1)];
                EXPECT_EQ(lo.sx, 100.0f + 10 * i);
                EXPECT_EQ(hi.sx, 100.0f + 10 * i);
                EXPECT_EQ(lo.sy, 50.0f + 10 * j);
                EXPECT_EQ(hi.sy, 50.0f + 10 * (j - 1));
                EXPECT_EQ(lo.rhw, 1.0f);
                EXPECT_EQ(lo.color, 0xFFFFFFFFu);
                EXPECT_EQ(lo.tu, U(i));
                EXPECT_EQ(hi.tu, U(i));
                EXPECT_EQ(lo.tv, U(j));
                EXPECT_EQ(hi.tv, U(j - 1));
            }
        }
        ASSERT_EQ(lines("prim").size(), 9u);
        EXPECT_EQ(lines("prim")[0], "prim 5 452 n 20 flags 1");
        EXPECT_EQ(lines("texture"), (std::vector<std::string>{"texture 0 capture"}));
        EXPECT_EQ(lines("rs"), (std::vector<std::string>{"rs 19 5", "rs 20 6"}));
        EXPECT_EQ(lines("tss"), (std::vector<std::string>{"tss 0 16 2"}));
        EXPECT_EQ(lines("corners").size(), 0u);
        EXPECT_EQ(gm_rdi32(me + me::CurTexture), SPR_CAPTURE);
        EXPECT_EQ(gm_rdi16(me + me::CurBlendOn), 0);
        EXPECT_EQ(gm_rdi16(me + me::CurTextureFilter), -1);
        EXPECT_EQ(gm_rdi32(me + me::LoopI), 10);
        EXPECT_EQ(gm_rd32(me + me::PolyVertices), 0u);   // erased
        EXPECT_EQ(lines("cos").size(), product ? 0u : 360u);
    }
}

// The cosine pattern asks the lookup for c(i), c(i), c(j), c(j - 1) before
// the four values of each column, with w(m) = CLng(720 m / Cells); the
// displacement follows the tables and vanishes on the border.
TEST_F(Grid, CosinePatternLookupsAndDisplacement) {
    gm_wr16(me + me::BehaviourFlag, 0xFFFF);
    EXPECT_EQ(grid(100, 50, 90, 0.5f, 9, false).exit, 0);
    std::vector<std::string> cos = lines("cos");
    ASSERT_EQ(cos.size(), 360u);
    std::vector<std::string> row1(cos.begin(), cos.begin() + 40), want;
    for (int i = 0; i <= 9; i++)
        for (int w : {80 * i, 80 * i, 80, 0}) want.push_back("cos " + std::to_string(w));
    EXPECT_EQ(row1, want);
    EXPECT_EQ(cos[40 * 8 + 2], "cos 720");   // row 9: c(9)
    EXPECT_EQ(cos[40 * 8 + 3], "cos 640");   // c(8)

    ASSERT_EQ(prims.size(), 9u);
    ASSERT_EQ(prims[0].size(), 20u);  // one strip of 20 vertices
    const double q = 0.125;
    auto U = [&](int m) { return q + m * (90.0 / 16.0) / 9.0; };
    auto sn = [&](int m) { return (double)(float)std::sin(20 * m * M_PI / 180); };
    const tl_vertex& border = prims[0][0];              // column 0: sin(a(0)) = 0
    EXPECT_EQ(border.tu, (float)U(0));
    EXPECT_EQ(border.tv, (float)U(1));
    // Row 1, column 1, lower edge: U(1) - c(1) * (Strength * sin(a(1)) as a Single) * sin(a(1)).
    const double e = (double)(float)(0.5 * sn(1)) * sn(1);
    EXPECT_EQ(prims[0][2].tu, (float)(U(1) - (float)0.08 * e));
    EXPECT_EQ(prims[0][2].tv, (float)(U(1) - (float)0.08 * e));
    // Its upper edge lies on row 0, where sin(a(0)) = 0.
    EXPECT_EQ(prims[0][3].tu, (float)U(1));
    EXPECT_EQ(prims[0][3].tv, (float)U(0));
}

// The product pattern: each partial product a Single, the upper edge of
// row 1 undisplaced.
TEST_F(Grid, ProductPatternDisplacement) {
    EXPECT_EQ(grid(100, 50, 90, 0.5f, 9, true).exit, 0);
    ASSERT_EQ(prims.size(), 9u);
    ASSERT_EQ(prims[0].size(), 20u);
    auto U = [&](int m) { return 0.125 + m * (90.0 / 32.0) / 9.0; };
    auto sn = [&](int m) { return (double)(float)std::sin(20 * m * M_PI / 180); };
    auto cs = [&](int m) { return (double)(float)std::cos(20 * m * M_PI / 180); };
    // Column 2 of row 1.
    float p = (float)(0.5 * sn(2));
    p = (float)(p * sn(1));
    p = (float)(p * cs(2));
    const double P = p * cs(1);
    EXPECT_EQ(prims[0][4].tu, (float)(U(2) - P));
    EXPECT_EQ(prims[0][4].tv, (float)(U(1) - P));
    EXPECT_EQ(prims[0][5].tu, (float)U(2));
    EXPECT_EQ(prims[0][5].tv, (float)U(0));
    EXPECT_TRUE(lines("cos").empty());
}

// The white overlay belongs to the cosine pattern and only while no
// behaviour runs; it lies Strength x Cells lower and blends additively.
TEST_F(Grid, OverlayOnlyForTheCosinePatternWithoutBehaviour) {
    struct Row {
        bool product;
        uint16_t flag;
        bool overlay;
    } rows[] = {{false, 0, true}, {false, 0xFFFF, false}, {true, 0, false}};
    for (const Row& row : rows) {
        trace.clear();
        gm_wr16(me + me::BehaviourFlag, row.flag);
        EXPECT_EQ(grid(100, 50, 90, 0.5f, 9, row.product).exit, 0);
        std::vector<std::string> tail(trace.end() - 3, trace.end());
        if (row.overlay) {
            EXPECT_EQ(tail, (std::vector<std::string>{"corners 2 100 54.5 190 144.5", "colour 2 1 1 1 alpha 0.1",
                                                      "draw 2 add -1 lin 0"}));
        } else {
            EXPECT_TRUE(lines("corners").empty());
            ASSERT_FALSE(trace.empty());
            EXPECT_EQ(trace.back(), "prim 5 452 n 20 flags 1");
        }
    }
}

// A frame that is not drawn changes nothing; a missing DirectX7 object is
// made first; Cells outside the contract (negative, NaN) stops after the
// capture instead of a fatal ReDim.
TEST_F(Grid, UndrawnFrameNewDirectXAndCellsOutsideTheContract) {
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wr32(me + me::LoopI, 77);
    EXPECT_EQ(grid(100, 50, 90, 0.5f, 9, false).exit, 0);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rdi32(me + me::CurTexture), 5);
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 77);

    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    gm_wr32(gd::DirectXObject, 0);
    int news = 0;
    gi_import_double("__vbaNew2", 2, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        EXPECT_EQ(a[0], lit::DirectX7Class);
        gm_wr32(a[1], directx);
        news++;
        return 0u;
    });
    EXPECT_EQ(grid(100, 50, 90, 0, 9, true).exit, 0);
    EXPECT_EQ(news, 1);
    EXPECT_EQ(tl_vertices, 21);

    for (float cells : {-5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        trace.clear();
        prims.clear();
        EXPECT_EQ(grid(100, 50, 90, 0.5f, cells, false).exit, 0);
        EXPECT_EQ(trace.size(), 3u);                // the capture only
        EXPECT_TRUE(prims.empty());
        EXPECT_EQ(gm_rd32(me + me::PolyVertices), 0u);
    }
}

// The fade reset writes its three fields and nothing else of the form.
TEST_F(FxTest, FadeResetWritesThreeFields) {
    for (uint32_t o = 0x100; o < 0x1280; o++) gm_wr8(me + o, (uint8_t)(o * 7 + 3));
    std::vector<uint8_t> before(0x1400), after(0x1400);
    gmem_read(before.data(), me, 0x1400, "t");
    EXPECT_EQ(gi_run(FADE_RESET, {me}).exit, 0);
    gmem_read(after.data(), me, 0x1400, "t");
    EXPECT_EQ(gm_rdf(me + me::ScreenFade), 0.0f);
    EXPECT_EQ(gm_rd32(me + me::ScreenFade), 0u);
    EXPECT_EQ(gm_rdi16(me + me::ScreenFadeOn), -1);
    EXPECT_EQ(gm_rdi16(me + me::MenuStateReset), -1);
    for (uint32_t o : {(uint32_t)me::ScreenFade, me::ScreenFade + 1, me::ScreenFade + 2, me::ScreenFade + 3, (uint32_t)me::ScreenFadeOn,
                       me::ScreenFadeOn + 1, (uint32_t)me::MenuStateReset, me::MenuStateReset + 1})
        after[o] = before[o];
    EXPECT_TRUE(before == after);
}

class Flash : public FxTest {
public:
    gi_result flash(float alpha) { return gi_run(FLASH, {me, kit_var(fbits(alpha))}); }
};

// At the threshold or for a NaN nothing is drawn, no number drawn and the
// Static cells keep their values.
TEST_F(Flash, NothingAtTheThresholdOrForNaN) {
    for (float alpha : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        gm_wr32(statics + st::FlashColumn, 77);
        gm_wr32(statics + st::FlashRow, 78);
        EXPECT_EQ(flash(alpha).exit, 0);
        EXPECT_EQ(rnd_calls, 0);
        EXPECT_TRUE(trace.empty());
        EXPECT_EQ(gm_rdi32(statics + st::FlashColumn), 77);
        EXPECT_EQ(gm_rdi32(statics + st::FlashRow), 78);
    }
}

// Twelve tiles column by column, each set from four Rnd and drawn; windows
// that run backwards mirror the tile; the .5 values round to even.
TEST_F(Flash, TwelveTilesColumnByColumn) {
    gi_lit_r4(0x4016D0, 0.5f);   // the mirror offset: edges 255 x (-0.5) or 255 x 1.5 away
    for (int t = 0; t < 12; t++) {
        if (t % 2 == 0) rnd.insert(rnd.end(), {0.5f, 0.25f, 0.25f, 0.75f});   // 127.5 -> 128, 64; 0.5 -> 0; 446.5 -> 446
        else rnd.insert(rnd.end(), {0.25f, 0.5f, 0.75f, 0.25f});              // 64, 128; 446.5 -> 446; 0.5 -> 0
    }
    EXPECT_EQ(flash(0.5f).exit, 0);
    EXPECT_EQ(rnd_calls, 48);
    std::vector<std::string> want;
    int t = 0;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 3; r++, t++) {
            std::string src = t % 2 == 0 ? "128 64 0 446" : "64 128 446 0";
            want.push_back("rot 24 src " + src + " dst " + std::to_string(256 * c) + " " + std::to_string(256 * r) +
                           " " + std::to_string(256 * c + 256) + " " + std::to_string(256 * r + 256) +
                           " rgb 1 1 1 alpha 0.5 angle 0");
            want.push_back("draw 24 add 0 lin 0");
        }
    EXPECT_EQ(trace, want);
    EXPECT_EQ(gm_rdi32(statics + st::FlashColumn), 4);
    EXPECT_EQ(gm_rdi32(statics + st::FlashRow), 3);
    const uint32_t tile = statics + st::FlashTileRect;
    EXPECT_EQ(gm_rdi32(tile), 768);
    EXPECT_EQ(gm_rdi32(tile + 4), 512);
    EXPECT_EQ(gm_rdi32(tile + 8), 1024);
    EXPECT_EQ(gm_rdi32(tile + 12), 768);
    EXPECT_EQ(gm_rdi32(statics + st::FlashSourceRect + 8), 446);
}
}  // namespace
