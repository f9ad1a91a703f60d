// The sprite-quad table's writers (corners, texture coordinates, colour, the
// whole quad with rotation, dropping the last entry) and the quad drawing's
// state cache against a recording Direct3D device.
#include "media_fixture.h"

using namespace mediat;

namespace {

class MediaQuads : public MediaTest {
protected:
    // The quad is 128 bytes, four vertices of 32 bytes, and each 4-byte field is filled with
    // 0xA5A50000 plus its own offset in the quad. A field that a writer skips can then be
    // recognized by value.
    void SetUp() override {
        MediaTest::SetUp();
        sprite_table(2);
        // A pattern in every vertex field, to see which fields a writer leaves alone.
        for (int i = 0; i < 2; i++)
            for (uint32_t o = 0; o < 128; o += 4) gm_wr32(entry(i) + SD::Quad + o, 0xA5A50000u + o);
    }
    static uint32_t field(int i, int k, uint32_t off) { return gm_rd32(vtx(i, k) + off); }
    // The value SetUp left in a field: vertex 1 at offset 16 holds 0xA5A50000 + 32 + 16 =
    // 0xA5A50030.
    static uint32_t pattern(int k, uint32_t off) { return 0xA5A50000u + 32u * (uint32_t)k + off; }
};

// The four writers run one after another on entry 1, so each step can also check what the earlier
// ones left behind.
TEST_F(MediaQuads, CornersTextureAndColourWritersTouchOnlyTheirFields) {
    // The size 32 by 16 matters, since the first writer is given just a point and takes the far
    // corner from the entry.
    set_entry(1, 0, 32, 16, 0, 0, 32, 16);
    method(f1::g_005060E0, {lng(1), f2u(10.5f), f2u(20.25f)}, 4);
    // Vertices go left-bottom, left-top, right-bottom, right-top. With the point (10.5, 20.25) and
    // the size 32 by 16 the right edge is 10.5 + 32 = 42.5 and the bottom 20.25 + 16 = 36.25.
    const float px[4][2] = {{10.5f, 36.25f}, {10.5f, 20.25f}, {42.5f, 36.25f}, {42.5f, 20.25f}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(vx(1, k), px[k][0]) << k;
        EXPECT_EQ(vy(1, k), px[k][1]) << k;
        for (uint32_t off : {TL::Sz, TL::Rhw, TL::Color, TL::Specular, TL::Tu, TL::Tv}) EXPECT_EQ(field(1, k, off), pattern(k, off));
    }
    // The procedure keeps the width and height it used in static variables, which outlast the
    // call.
    EXPECT_EQ(gm_rdf(statics + st::QuadPointWidth), 32.0f);
    EXPECT_EQ(gm_rdf(statics + st::QuadPointHeight), 16.0f);

    // This writer takes all four edges as left, top, right, bottom and ignores the entry's size:
    // 1, 2, 3, 4 puts vertex 0 at (1, 4).
    method(f1::g_00506270, {lng(1), f2u(1), f2u(2), f2u(3), f2u(4)}, 6);
    const float rc[4][2] = {{1, 4}, {1, 2}, {3, 4}, {3, 2}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(vx(1, k), rc[k][0]) << k;
        EXPECT_EQ(vy(1, k), rc[k][1]) << k;
    }

    // The texture edges come in the same order, left, top, right, bottom, and are stored as given,
    // without dividing by the texture size.
    method(f1::g_005063A0, {lng(1), sng(0.25f), sng(0), sng(0.5f), sng(1)}, 6);
    const float uv[4][2] = {{0.25f, 1}, {0.25f, 0}, {0.5f, 1}, {0.5f, 0}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(u2f(field(1, k, TL::Tu)), uv[k][0]) << k;
        EXPECT_EQ(u2f(field(1, k, TL::Tv)), uv[k][1]) << k;
        EXPECT_EQ(vx(1, k), rc[k][0]) << "positions stay";
    }

    // Components scaled by 255 and rounded (127.5 to the even 128); alpha above 127 packed through the bias.
    method(f1::g_005064E0, {lng(1), f2u(1), f2u(0.5f), f2u(0), f2u(1)}, 6);
    // Red 1, green 0.5, blue 0 and alpha 1 pack to FF, 80, 00 and FF, with alpha in the top byte,
    // so the word is 0xFFFF8000 in all four vertices.
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(field(1, k, TL::Color), 0xFFFF8000u) << k;
        EXPECT_EQ(field(1, k, TL::Specular), pattern(k, TL::Specular));
    }
    EXPECT_EQ(gm_rd32(statics + st::QuadColourWord), 0xFFFF8000u);
    for (int k = 0; k < 4; k++) EXPECT_EQ(field(0, k, TL::Sx), pattern(k, TL::Sx)) << "entry 0 untouched";
}

// Entries 0 and 1 exist, so 2 is the first index past the end and -1 the first below it. The
// procedures return normally and leave a log line instead of raising an error.
TEST_F(MediaQuads, IndexOutsideTheTableWritesNothing) {
    // The entries lie side by side in guest memory, so one read from entry 0 covers the whole
    // table, including fields outside the quads.
    std::vector<uint8_t> before(2 * SD::SIZE);
    gmem_read(before.data(), entry(0), (uint32_t)before.size(), "test");
    for (int32_t bad : {2, -1, 1000}) {
        method(f1::g_005060E0, {lng(bad), f2u(1), f2u(1)}, 4);
        method(f1::g_00506270, {lng(bad), f2u(1), f2u(2), f2u(3), f2u(4)}, 6);
        method(f1::g_005063A0, {lng(bad), sng(1), sng(1), sng(1), sng(1)}, 6);
        method(f1::g_005064E0, {lng(bad), f2u(1), f2u(1), f2u(1), f2u(1)}, 6);
        method(f1::g_005065F0, {(uint32_t)bad, dx_rect(0, 0, 1, 1), dx_rect(0, 0, 1, 1), sng(1), sng(1), sng(1), sng(1), 30}, 9);
        method(f1::g_005072D0, {(uint32_t)bad, intv(0)}, 3);
    }
    std::vector<uint8_t> after(before.size());
    gmem_read(after.data(), entry(0), (uint32_t)after.size(), "test");
    EXPECT_EQ(before, after);
    // The angle passed above is 30, which would need lookups, so the index is tested before any
    // rotation work starts.
    EXPECT_EQ(gi_call_count("sin"), 0);
    // Three bad calls per procedure give one line each, since a site is logged the first time and
    // then stays silent.
    for (const char* site : {"g_005060E0", "g_00506270", "g_005063A0", "g_005064E0", "g_005065F0", "g_005072D0"})
        EXPECT_EQ(kit_log_count(site), 1) << site << "\n" << kit_log_text();
}

// The same source and destination are written unrotated, then at two angles, so the rotated
// corners can be compared with the plain ones.
TEST_F(MediaQuads, WholeQuadWithoutAndWithRotation) {
    lookup_doubles();
    gi_lit_r8(lit::PivotDivisor, 2.0);
    // The surface is 128 by 64 while the source rectangle is 64 by 32, so the texture coordinates
    // end at 64 / 128 = 0.5 and 32 / 64 = 0.5 rather than at 1.
    set_entry(0, 0x1234, 128, 64, 0, 0, 64, 32);
    gm_wr32(gd::DirectXObject, 0);   // made before the first vertex
    dx7_class_desc();
    uint32_t src = dx_rect(0, 0, 64, 32), dst = dx_rect(100, 50, 132, 82);
    // The last argument is the angle; 0 takes the short path that makes no sine or cosine lookup.
    // Alpha 0.2 becomes 0.2 * 255 = 51, the 0x33 in the colour word below.
    method(f1::g_005065F0, {0, src, dst, sng(1), sng(1), sng(1), sng(0.2f), 0}, 9);
    EXPECT_NE(gm_rd32(gd::DirectXObject), 0u);
    EXPECT_EQ(gi_call_count("sin") + gi_call_count("cos"), 0);
    const float pos[4][2] = {{100, 82}, {100, 50}, {132, 82}, {132, 50}};
    const float uv[4][2] = {{0, 0.5f}, {0, 0}, {0.5f, 0.5f}, {0.5f, 0}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(vx(0, k), pos[k][0]) << k;
        EXPECT_EQ(vy(0, k), pos[k][1]) << k;
        EXPECT_EQ(u2f(field(0, k, TL::Tu)), uv[k][0]) << k;
        EXPECT_EQ(u2f(field(0, k, TL::Tv)), uv[k][1]) << k;
        EXPECT_EQ(u2f(field(0, k, TL::Sz)), 0.0f);
        EXPECT_EQ(u2f(field(0, k, TL::Rhw)), 1.0f);
        EXPECT_EQ(field(0, k, TL::Color), 0x33FFFFFFu);
        // Unlike the single-purpose writers, this one also fills depth, reciprocal w and specular,
        // so no pattern value is left in the fields checked here.
        EXPECT_EQ(field(0, k, TL::Specular), 1u);
    }
    // Pivot (115.5, 65.5); -90 looks up angle 0, +90 angle 180: quarter turns about it.
    struct row { int32_t angle; float p[4][2]; };
    // Worked for corner 0, (100, 82), which lies (-15.5, 16.5) from the pivot. At -90 it turns to
    // (16.5, 15.5), giving (132, 81); at 90 it turns to (-16.5, -15.5), giving (99, 50).
    const row rows[] = {
        {-90, {{132, 81}, {100, 81}, {132, 49}, {100, 49}}},
        {90, {{99, 50}, {131, 50}, {99, 82}, {131, 82}}},
    };
    for (const row& r : rows) {
        gi_calls_clear();
        method(f1::g_005065F0, {0, src, dst, sng(1), sng(1), sng(1), sng(1), (uint32_t)r.angle}, 9);
        // Eight lookups for four corners, two sines and two cosines per corner; none is kept for
        // reuse.
        EXPECT_EQ(gi_call_count("sin"), 8);
        EXPECT_EQ(gi_call_count("cos"), 8);
        // The tables are indexed by the angle plus 90, so an angle of -90 is the lowest that gives
        // an index of zero or more.
        for (const gi_call& c : gi_calls())
            if (c.name == "sin" || c.name == "cos") { EXPECT_EQ((int32_t)c.args[1], r.angle + 90); }
        for (int k = 0; k < 4; k++) {
            EXPECT_FLOAT_EQ(vx(0, k), r.p[k][0]) << r.angle << " corner " << k;
            EXPECT_FLOAT_EQ(vy(0, k), r.p[k][1]) << r.angle << " corner " << k;
        }
        // The pivot is half a pixel short of the rectangle's middle: the edges 100 and 132 have
        // their middle at 116, but the pivot is at 115.5.
        EXPECT_EQ(gm_rdf(statics + st::QuadPivotX), 115.5f);
        EXPECT_EQ(gm_rdf(statics + st::QuadPivotY), 65.5f);
    }
    // A zero-width destination still makes every lookup.
    gi_calls_clear();
    method(f1::g_005065F0, {0, src, dx_rect(10, 10, 10, 20), sng(1), sng(1), sng(1), sng(1), 45}, 9);
    EXPECT_EQ(gi_call_count("sin"), 8);
    EXPECT_EQ(kit_log_count("HRESULT"), 0) << kit_log_text();
}

// The sprite table and the folder list shrink together or apart, depending on the argument. The
// test runs both down past empty, where a plain ReDim would ask for an impossible upper bound.
TEST_F(MediaQuads, DropTheLastEntryAndFolder) {
    uint32_t a = surface(8, 8), b = surface(8, 8);
    set_entry(0, a, 8, 8, 0, 0, 8, 8);
    set_entry(1, b, 8, 8, 0, 0, 8, 8);
    uint32_t folders = gi_declared_dyn("me", me, me::ExtractionFolders, 2);
    gi_str(gk_elem(folders, 0), "first");
    gi_str(gk_elem(folders, 1), "second");
    // -1 is Visual Basic's True and asks for the last folder name to go along with the last entry.
    method(f1::g_005296B0, {intv(-1)}, 2);
    EXPECT_EQ(dx_rec(b), nullptr) << "the dropped entry's surface is released";
    EXPECT_NE(dx_rec(a), nullptr);
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), 0);
    EXPECT_NE(entry(0), 0u);
    EXPECT_EQ(entry(1), 0u);
    // The list is looked up again through its field, because shrinking an array may leave the
    // field pointing to a different one than before the call.
    uint32_t f = gk_dyn(me + me::ExtractionFolders);
    EXPECT_NE(gk_elem(f, 0), 0u);
    EXPECT_EQ(gk_elem(f, 1), 0u);
    EXPECT_EQ(gi_read_str(gk_elem(f, 0)), "first");
    // DropFolder False leaves the names; the last entry leaves an empty table.
    method(f1::g_005296B0, {intv(0)}, 2);
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), -1);
    EXPECT_EQ(entry(0), 0u);
    EXPECT_NE(gk_elem(gk_dyn(me + me::ExtractionFolders), 0), 0u);
    // An empty table, and no folder name left: nothing happens, the run goes on.
    method(f1::g_005296B0, {intv(-1)}, 2);
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), -1);
    // The table has to be refilled, since with no entry to drop the call would stop before it
    // reaches the folder names.
    sprite_table(1);
    method(f1::g_005296B0, {intv(-1)}, 2);   // the last name goes
    sprite_table(1);
    method(f1::g_005296B0, {intv(-1)}, 2);   // none left: UBound -1, no ReDim to 0 To -2
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), -1);
    EXPECT_EQ(kit_log_count("ReDim"), 0) << kit_log_text();
}

// ---- quad drawing and its state cache ----------------------------------------------------------

class MediaQuadDraw : public MediaQuads {
protected:
    uint32_t dev = 0;
    // The surfaces are plain numbers, not objects, because the recording device just writes them
    // down. In the trace they appear in decimal: 0x5000 is 20480, 0x6000 is 24576 and 0x7000 is
    // 28672.
    void SetUp() override {
        MediaQuads::SetUp();
        dev = recording_device();
        set_entry(0, 0x5000, 32, 32, 0, 0, 32, 32);
        set_entry(1, 0x6000, 32, 32, 0, 0, 32, 32);
        gm_wr32(me + me::BackBuffer, 0x7000);
        // The additive destination factor is 7 and the ordinary one 6, so the trace shows which
        // blend was set.
        gm_wr32(me + me::DestBlendFactor, 7);
    }
    void draw(int32_t i, int16_t additive) { method(f1::g_005072D0, {(uint32_t)i, intv(additive)}, 3); }
    // The trace line for a quad holds the guest address of its first vertex, which ties the call
    // to the entry: the vertices are drawn in place, not from a copy.
    std::string prim(int32_t i) const { return "DrawPrimitive 5 452 " + std::to_string((int32_t)(entry(i) + SD::Quad)) + " 4 0"; }
};

TEST_F(MediaQuadDraw, OpeningAGroupSetsTheKnownStateAndTheCacheSkipsRepeats) {
    // Set to True beforehand to show that opening a group puts the filter back to 0 and the
    // device's filter state to 1.
    gm_wr16(me + me::TextureFilterLinear, 0xFFFF);
    method(f1::g_00506EA0, {}, 1);
    EXPECT_EQ(device_trace(), (std::vector<std::string>{
                                  "Begin", "SetRenderState 27 -1", "SetRenderState 41 -1", "SetRenderState 144 -1",
                                  "SetRenderState 19 5", "SetRenderState 20 6", "SetRenderState 22 1",
                                  "SetRenderState 2 0", "SetRenderState 152 0", "SetRenderState 7 0",
                                  "SetTextureStageState 0 4 4", "SetTextureStageState 0 18 2",
                                  "SetTextureStageState 0 16 1", "SetRenderTarget 28672"}));
    // -1 matches no entry, so the first draw after opening is bound to set a texture.
    EXPECT_EQ(gm_rdi32(me + me::CurTexture), -1);
    EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), 0u);
    gi_calls_clear();
    draw(0, 0);
    draw(0, 0);
    // Opening already set blend and filter to what these draws need, so the first adds just the
    // texture and the second nothing but the primitive.
    EXPECT_EQ(device_trace(), (std::vector<std::string>{"SetTexture 0 20480", prim(0), prim(0)}));
    // A linear filter is applied once; another entry changes the texture.
    gi_calls_clear();
    gm_wr16(me + me::TextureFilterLinear, 0xFFFF);
    draw(1, 0);
    draw(1, 0);
    EXPECT_EQ(device_trace(), (std::vector<std::string>{"SetTextureStageState 0 16 2", "SetTexture 0 24576", prim(1),
                                                         prim(1)}));
    // Closing does not reset the cache.
    gi_calls_clear();
    method(f1::g_005071C0, {}, 1);
    // Entry 1 is still the cached texture after the group is closed, so the draw sends the
    // primitive alone.
    draw(1, 0);
    EXPECT_EQ(device_trace(), (std::vector<std::string>{"SetRenderState 144 0", "SetRenderState 41 0",
                                                         "SetRenderState 27 0", "End", prim(1)}));
}

TEST_F(MediaQuadDraw, AdditiveBlendIsCachedAsTrueOnly) {
    method(f1::g_00506EA0, {}, 1);
    draw(0, 0);
    gi_calls_clear();
    draw(0, -1);
    draw(0, -1);
    EXPECT_EQ(device_trace(), (std::vector<std::string>{"SetRenderState 19 5", "SetRenderState 20 7", prim(0), prim(0)}));
    // The cache stores True, 0xFFFF, and the next call compares its argument with that, so -1
    // matches and the blend is skipped.
    EXPECT_EQ(gm_rd16(me + me::CurBlendOn), 0xFFFFu);
    // 1 is not the stored -1: the blend is set again on every call.
    gi_calls_clear();
    draw(0, 1);
    draw(0, 1);
    EXPECT_EQ(device_trace(), (std::vector<std::string>{"SetRenderState 19 5", "SetRenderState 20 7", prim(0),
                                                         "SetRenderState 19 5", "SetRenderState 20 7", prim(0)}));
    gi_calls_clear();
    // Leaving additive mode is a change like entering it: the ordinary factors 5 and 6 are set
    // once more and the cache returns to 0.
    draw(0, 0);
    EXPECT_EQ(device_trace(), (std::vector<std::string>{"SetRenderState 19 5", "SetRenderState 20 6", prim(0)}));
    EXPECT_EQ(gm_rd16(me + me::CurBlendOn), 0u);
}

TEST_F(MediaQuadDraw, KeyToggleSetsEverythingOnEveryCall) {
    method(f1::g_00506EA0, {}, 1);
    // With this toggle on, the cache is bypassed: states that opening the group has just set, such
    // as the filter, are sent again.
    gm_wr16(me + me::KeyToggle51C, 0xFFFF);
    gi_calls_clear();
    for (int n = 0; n < 2; n++) draw(0, 1);
    const std::vector<std::string> one = {"SetRenderState 19 5", "SetRenderState 20 7", "SetTextureStageState 0 4 4",
                                          "SetTextureStageState 0 16 1", "SetTexture 0 20480",
                                          "SetTextureStageState 0 18 2", prim(0)};
    // The expected trace is the seven lines of one draw twice over, so nothing from the first call
    // spares the second any work.
    std::vector<std::string> two = one;
    two.insert(two.end(), one.begin(), one.end());
    EXPECT_EQ(device_trace(), two);
    EXPECT_EQ(gm_rd16(me + me::CurBlendOn), 1u) << "the additive value itself";
    // The cache holds the entry's index, not its surface: 0 here stands for entry 0, while the
    // trace shows texture 20480.
    EXPECT_EQ(gm_rdi32(me + me::CurTexture), 0);
}

}  // namespace
