// The screen ripple: the field copied into the overlay texture and drawn
// back as 20 strips of 42 vertices whose texture coordinates ripple with the
// stage clock, the border undisplaced; the device states and the cache.
#include <cmath>
#include "scene_kit.h"
#include "game/specials/specials.h"

using namespace spk;

namespace {

class Ripple : public SceneTest {
public:
    void SetUp() override {
        SceneTest::SetUp();
        table({3, 1, 2, 0, 4, 5, 6, 7});  // scene 0 is the ripple
        start(0);
        gm_wr32(me + me::BlitRectB + rec::RectRecord::Right, 800);
        gm_wr32(me + me::BlitRectB + rec::RectRecord::Bottom, 550);
        gm_wr32(me + me::CurTexture, 2);
    }
    double u0() const { return 1.0 / 1024.0; }
};

TEST_F(Ripple, AtStageClockZeroTheGridIsRegular) {
    ASSERT_EQ(pass(1).exit, 0);
    const std::vector<std::string> head(trace.begin(), trace.begin() + 7);
    const std::vector<std::string> want = {"blend_off", "Blt texture dst 0 0 1024 512 from back 0 0 800 550 flags 32",
                                           "blend_on", "tss 0 16 2", "rs 19 5", "rs 20 6", "texture 0 overlay"};
    EXPECT_EQ(head, want);
    EXPECT_EQ(count_prefix("texture"), 1);  // bound once, then the cache holds it
    EXPECT_EQ(gm_rdi32(me + me::CurTexture), (int32_t)Q_OVERLAY);
    EXPECT_EQ(gm_rd16(me + me::CurTextureFilter), GK_TRUE);
    EXPECT_EQ(gm_rd16(me + me::CurBlendOn), GK_FALSE);
    EXPECT_EQ(tl_vertices, 43);
    uint32_t sa = gm_rd32(me + me::PolyVertices);
    ASSERT_NE(sa, 0u);
    EXPECT_EQ(gm_rd32(sa + 16), 43u);  // 0 To 42
    ASSERT_EQ(strips.size(), 20u);
    for (int k = 1; k <= 20; k++) {
        const strip& s = strips[k - 1];
        ASSERT_EQ(s.type, 5u);
        ASSERT_EQ(s.format, 0x1C4u);
        ASSERT_EQ(s.count, 42u);
        ASSERT_EQ(s.flags, 1u);
        for (int i = 0; i <= 20; i++) {
            const tl_vertex& lo = s.v[2 * i];
            if (i < 21 && 2 * i + 1 < 42) {
                const tl_vertex& up = s.v[2 * i + 1];
                ASSERT_EQ(up.sx, gk_r4(40.0 * i));
                ASSERT_EQ(up.sy, gk_r4(27.5 * (k - 1)));
                ASSERT_EQ(up.tv, gk_r4(u0() + (k - 1) * ((550.0 / 1024.0) / 20)));
            }
            ASSERT_EQ(lo.sx, gk_r4(40.0 * i)) << k << " " << i;
            ASSERT_EQ(lo.sy, gk_r4(27.5 * k));
            ASSERT_EQ(lo.tu, gk_r4(u0() + i * ((800.0 / 1024.0) / 20))) << k << " " << i;
            ASSERT_EQ(lo.tv, gk_r4(u0() + k * ((550.0 / 1024.0) / 20)));
            ASSERT_EQ(lo.color, 0x4DFFFFFFu);
            ASSERT_EQ(lo.rhw, 1.0f);
        }
    }
    EXPECT_EQ(gm_rd16(me + me::SceneFlagA), GK_TRUE);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagC), GK_TRUE);
    EXPECT_EQ(gm_rdi32(statics + st::RippleVertexCount), 42);
    EXPECT_EQ(st_f(st::RippleAmpX), 0.0f);
}

TEST_F(Ripple, LaterTheInsideMovesAndTheBorderStays) {
    gm_wr32(me + me::StageClock, 150);
    pass(1);
    EXPECT_EQ(st_f(st::RippleAmpX), gk_r4(2.0 * std::sin(150.0 / 90.0)));
    EXPECT_EQ(st_f(st::RippleAmpY), gk_r4(std::sin(150.0 / 60.0)));
    ASSERT_EQ(strips.size(), 20u);
    int moved = 0;
    for (int k = 1; k <= 20; k++) {
        const strip& s = strips[k - 1];
        for (int i = 0; i <= 20; i++) {
            const tl_vertex& lo = s.v[2 * i];
            const float tu0 = gk_r4(u0() + i * ((800.0 / 1024.0) / 20));
            const float tv0 = gk_r4(u0() + k * ((550.0 / 1024.0) / 20));
            if (i == 0 || i == 20 || k == 20) {
                ASSERT_EQ(lo.tu, tu0) << k << " " << i;
                ASSERT_EQ(lo.tv, tv0) << k << " " << i;
            } else {
                moved += lo.tu != tu0 || lo.tv != tv0;
            }
            if (k == 1 && i < 20) { ASSERT_EQ(s.v[2 * i + 1].tu, tu0); }  // grid line 0
        }
    }
    EXPECT_GT(moved, 300);
    // The cosine of up to 720 degrees is asked of the form: 21 x 2 per strip.
    EXPECT_EQ(gi_call_count("cos"), 20 * 21 * 2);
}

// Every texture coordinate of every strip at stage clock 150, the amplitudes
// unequal (x 2 sin(150 / 90), y sin(150 / 60)): the table angles 9 i of
// column i and 9 k of grid line k, the cosine of 36 k asked of the form, and
// the first three factors of the horizontal shift each rounded to a Single.
TEST_F(Ripple, EveryTextureCoordinateFollowsItsColumnAndGridLine) {
    gm_wr32(me + me::StageClock, 150);
    gi_lit_r4(0x402FB4, 2048.0f);  // the texture's height unlike its width
    // The packed colour: each of (&r, &g, &b, &a) in hundredths, one byte each, alpha highest.
    gi_proc_double(0x577E70u, "colour", 4, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        uint32_t v = 0;
        for (int k : {3, 0, 1, 2}) v = (v << 8) | (uint32_t)std::lround(gm_rdf(a[(size_t)k]) * 100.0);
        return v;
    });
    pass(1);
    const double ax = st_f(st::RippleAmpX), ay = st_f(st::RippleAmpY);
    ASSERT_EQ(ax, gk_r4(2.0 * std::sin(150.0 / 90.0)));
    ASSERT_EQ(ay, gk_r4(std::sin(150.0 / 60.0)));
    const double du = (800.0 / 1024.0) / 20, dv = (550.0 / 2048.0) / 20;
    auto shift = [&](int i, int line) {
        float p = gk_r4(ax * table_sin(9 * i));
        p = gk_r4(p * table_sin(9 * line));
        p = gk_r4(p * table_cos(9 * i));
        return (double)p * table_cos(9 * line);
    };
    ASSERT_EQ(strips.size(), 20u);
    for (int k = 1; k <= 20; k++) {
        const strip& s = strips[(size_t)k - 1];
        for (int i = 0; i <= 20; i++) {
            const double pv = gk_r4(ay * table_sin(9 * i));
            const tl_vertex& lo = s.v[(size_t)(2 * i)];
            const tl_vertex& up = s.v[(size_t)(2 * i + 1)];
            ASSERT_EQ(lo.tu, gk_r4(u0() + i * du - shift(i, k))) << k << " " << i;
            ASSERT_EQ(up.tu, gk_r4(u0() + i * du - shift(i, k - 1))) << k << " " << i;
            ASSERT_EQ(lo.tv, gk_r4(u0() + k * dv - (double)table_cos(36 * k) * table_sin(9 * k) * pv)) << k << " " << i;
            ASSERT_EQ(up.tv, gk_r4(u0() + (k - 1) * dv - (double)table_cos(36 * (k - 1)) * table_sin(9 * (k - 1)) * pv))
                << k << " " << i;
            ASSERT_EQ(up.sy, gk_r4(27.5 * (k - 1))) << k << " " << i;
            ASSERT_EQ(lo.color, 0x1E646464u);  // white at 0.3
        }
    }
}

TEST_F(Ripple, SkippedFrameDoesNothingAndDirectXIsMadeOnce) {
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    pass(1);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rd32(me + me::PolyVertices), 0u);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagA), GK_FALSE);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagC), GK_FALSE);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    gm_wr32(gd::DirectXObject, 0);
    int news = 0;
    gi_import_double("__vbaNew2", 2, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        EXPECT_EQ(a[0], lit::DirectX7Class);
        gm_wr32(a[1], directx);
        news++;
        return 0u;
    });
    pass(1);
    EXPECT_EQ(news, 1);
    EXPECT_EQ(tl_vertices, 43);
    // With the texture already bound, it is not bound again.
    trace.clear();
    pass(1);
    EXPECT_EQ(count_prefix("texture"), 0);
    EXPECT_EQ(count("prim"), 20);
}

// A failed draw goes to the status check naming the device's interface and
// the slot; the errors are soft, so the other strips are drawn and the frame
// ends as always.
TEST_F(Ripple, FailedDrawIsCheckedAsTheDevicesAndTheFrameGoesOn) {
    const uint32_t failed = 0x80004005u;
    prim_status = failed;
    gi_import_double("__vbaHresultCheckObj", 4, failed);
    ASSERT_EQ(pass(1).exit, 0);
    EXPECT_EQ(strips.size(), 20u);
    std::vector<std::vector<uint32_t>> checks;
    for (const gi_call& c : gi_calls())
        if (c.name == "__vbaHresultCheckObj") checks.push_back(c.args);
    const std::vector<uint32_t> want = {failed, device, GK_IFACE_D3DDEVICE7, GK_D3DDEVICE7_DRAWPRIMITIVE};
    EXPECT_EQ(checks, std::vector<std::vector<uint32_t>>(20, want));
    EXPECT_EQ(gm_rd16(me + me::SceneFlagA), GK_TRUE);
    EXPECT_EQ(gm_rd16(me + me::SceneFlagC), GK_TRUE);
}

}  // namespace
