// The ambient layer: where each kind starts and recycles its records, the
// one-time loading of the sprites, the sway phase, what leaves the layer
// armed, and kind 3's loop sound, which is tested only through a loaded
// buffer.
#include "layers_kit.h"
#include "game/specials/specials.h"

using namespace spk;

namespace {

using R = rec::WeatherRecord;

// A number as the tracing doubles write it.
std::string num(double v) {
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return b;
}
enum : int32_t { Q_CLOUD = 9 };

class Ambient : public LayersTest {
public:
    uint32_t records = 0, weather = 0;
    std::vector<std::string> loaded;   // file names given to the loader
    int next_sprite = 1;

    void SetUp() override {
        LayersTest::SetUp();
        records = gi_declared_array("me", me, me::EffectSeqValue);
        weather = gi_declared_array("me", me, me::WeatherSprites);
        for (int k = 0; k < 3; k++) gm_wr32(weather + 4u * (uint32_t)k, (uint32_t)-1);
        uint32_t puffs = gi_declared_array("me", me, me::QuadPuffSprites);
        gm_wr32(puffs, (uint32_t)Q_CLOUD);
        for (int i = 1; i <= 3; i++) {
            gm_wr32(sprite(i) + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Right, 32);
            gm_wr32(sprite(i) + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Bottom, 16);
        }
        gi_lit_r4(0x4024B8, 10.0f);    // phase step
        gi_lit_r4(0x401410, 360.0f);   // phase period
        gi_lit_r8(0x4016C8, 4.0);      // kind 1 divisor
        gi_lit_r4(0x404570, 600.0f);   // bottom
        gi_lit_r4(0x404574, 900.0f);   // back up; right wrap edge
        gi_lit_r4(0x404578, 1280.0f);  // wrap width
        gi_lit_r4(0x40457C, -256.0f);  // left wrap edge
        gi_lit_r8(0x4016B0, 800.0);    // kind 2: x range
        gi_lit_r8(0x401758, 600.0);
        gi_lit_r8(0x402668, 100.0);
        gi_lit_r4(0x403790, -1.0f);
        gi_lit_r4(0x4023C8, 2.0f);
        gi_lit_r8(0x4013F0, 0.5);
        gi_lit_r4(0x401768, 50.0f);
        gi_lit_r4(0x404404, 300.0f);
        gi_lit_r4(0x402378, 60.0f);
        gi_lit_bstr(0x412758, "fall pack");
        gi_lit_bstr(0x4127BC, "\\fall");
        gi_lit_bstr(0x4112A4, ".bmp");
        gi_lit_bstr(0x4127D0, "slant pack");
        gi_lit_bstr(0x412800, "\\slant.bmp");
        gi_str(gd::AppFolder, "C:\\game");
        gi_trace_form1(f1::g_004A7170, "extract", "SSI.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[4], kit_bstr("C:\\tmp"));
            return 0u;
        });
        gi_trace_form1(f1::g_004F3700, "load", "SI....IL", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            loaded.push_back(kit_read_bstr(gm_rd32(a[1])));
            gm_wr32(a[8], (uint32_t)next_sprite++);
            return 0u;
        });
        gi_trace_form1(f1::g_004A8250, "delete", "S");
        gi_trace_form1(f1::g_005060E0, "quad_at", "Lff");
        gm_wr16(me + me::EffectSeqActive, GK_TRUE);
    }
    uint32_t rec_(int i, int j) const { return records + R::SIZE * (uint32_t)(i + 3 * j); }
    float x(int i, int j) const { return gm_rdf(rec_(i, j) + R::X); }
    float y(int i, int j) const { return gm_rdf(rec_(i, j) + R::Y); }
    void kind(int32_t k) { gm_wr32(me + me::StageEventValue, (uint32_t)k); }
    void call() { gi_run(0x537150, {me}); }
};

TEST_F(Ambient, KindOneLoadsItsSpritesOnceAndStartsEveryLayerOnTheGrid) {
    kind(1);
    script_rnd({0.0f});  // the phase stays 0: no sway
    call();
    EXPECT_LT(gi_trace_find("extract fall pack C:\\game 0"), trace.size());
    EXPECT_EQ(loaded, (std::vector<std::string>{"C:\\tmp\\fall1.bmp", "C:\\tmp\\fall2.bmp", "C:\\tmp\\fall3.bmp"}));
    ASSERT_EQ(setups.size(), 3u);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(setups[k].index, k + 1);
        EXPECT_EQ(setups[k].tex[2], 32);
        EXPECT_EQ(setups[k].scr[3], 16);
        EXPECT_EQ(setups[k].rgba[0], 1.0f);   // white
        EXPECT_EQ(setups[k].rgba[1], 1.0f);
        EXPECT_EQ(setups[k].rgba[2], 1.0f);
        EXPECT_EQ(setups[k].rgba[3], 0.8f);
        EXPECT_EQ(setups[k].angle, 0);
    }
    EXPECT_NE(gi_trace_find("delete C:\\tmp"), trace.size());
    // (J Mod 5) * 256, (J \ 5) * 256, moved by vx = (2I - 6) / 4, vy = (7 - 2I) / 4 + 4.
    EXPECT_EQ(x(0, 7), 512.0f - 1.5f);
    EXPECT_EQ(y(0, 7), 256.0f + 5.75f);
    EXPECT_EQ(x(2, 7), 512.0f - 0.5f);
    EXPECT_EQ(y(2, 12), 512.0f + 4.75f);
    // The last row starts at or past the bottom: at once back up by 900.
    EXPECT_EQ(x(0, 19), 1024.0f - 1.5f);
    EXPECT_EQ(y(2, 19), 768.0f - 900.0f + 4.75f);
    ASSERT_EQ(draws.size(), 60u);
    EXPECT_EQ(draws[0].flag, GK_TRUE);
    // Each record is placed through its own layer's sprite, at its x and y.
    EXPECT_LT(gi_trace_find("quad_at 1 -1.5 5.75"), trace.size());
    EXPECT_LT(gi_trace_find("quad_at 3 511.5 260.75"), trace.size());
    EXPECT_EQ(gm_rd16(me + me::EffectSeqActive), GK_FALSE);
    // The phase sways them, layer 0 most.
    gm_wrf(statics + st::WeatherPhase, 85.0f);
    script_rnd({0.5f});   // 85 + 5 = 90: sin 1
    draws.clear();
    call();
    EXPECT_EQ(st_f(st::WeatherPhase), 90.0f);
    EXPECT_EQ(x(0, 19), 1022.5f - 1.5f - 0.75f);   // sway (3 - 0) / 4
    EXPECT_EQ(x(2, 18), 768.0f - 0.5f - 0.5f - 0.25f);
    EXPECT_EQ(y(0, 19), 768.0f - 900.0f + 5.75f + 5.75f);
    // A step longer than the period is taken off as often as it fits: 90 + 0.75 x 1000 = 840, less 360 twice.
    gi_lit_r4(0x4024B8, 1000.0f);
    script_rnd({0.75f});
    call();
    EXPECT_EQ(st_f(st::WeatherPhase), 120.0f);
    gi_lit_r4(0x4024B8, 10.0f);
    // Re-armed with the sprites loaded: re-initialised, nothing loaded again.
    gm_wr16(me + me::EffectSeqActive, GK_TRUE);
    script_rnd({0.0f});
    gm_wrf(statics + st::WeatherPhase, 0.0f);
    call();
    EXPECT_EQ(loaded.size(), 3u);
    EXPECT_EQ(count("extract"), 1);
    EXPECT_EQ(x(0, 7), 510.5f);
    // Re-armed with the first sprite gone but the second still loaded: the first decides, all load again.
    gm_wr32(weather, (uint32_t)-1);
    gm_wr16(me + me::EffectSeqActive, GK_TRUE);
    script_rnd({0.0f});
    call();
    EXPECT_EQ(count("extract"), 2);
    EXPECT_EQ(loaded.size(), 6u);
}

TEST_F(Ambient, OtherKindsOrNoBackgroundLeaveTheLayerArmed) {
    script_rnd({});
    for (int32_t k : {4, 0, -1, 1}) {
        kind(k);
        gm_wr32(me + me::StageBackgroundKind, k == 1 ? 0u : 1u);
        call();
        EXPECT_EQ(gm_rd16(me + me::EffectSeqActive), GK_TRUE) << k;
    }
    EXPECT_EQ(rnd_calls, 0);
    EXPECT_TRUE(trace.empty());
}

TEST_F(Ambient, KindTwoRecyclesFurtherLeftForDeeperLayers) {
    kind(2);
    gm_wr16(me + me::EffectSeqActive, GK_FALSE);
    const float limit[3] = {-300.0f, -320.0f, -340.0f};
    for (int i = 0; i < 3; i++) {
        gm_wrf(rec_(i, 0) + R::X, limit[i] + 0.5f);   // stays
        gm_wrf(rec_(i, 0) + R::VX, -1.0f);
        gm_wrf(rec_(i, 1) + R::X, limit[i] - 0.5f);   // recycles
        gm_wrf(rec_(i, 1) + R::VX, -1.0f);
    }
    script_rnd({});  // the kit's sequence: k 0 the phase, then y, vx, vy of each recycled record
    auto r = [](uint32_t k) { return (float)gi_rnd_irregular(k); };
    call();
    float want_x[3], want_y[3];
    for (int i = 0; i < 3; i++) {
        // y = Rnd * 600 - 100, vx = -1 - 2 Rnd, vy = Rnd - 0.5; then x = 800 + vx, y = y + vy.
        const uint32_t k = 1 + 3u * (uint32_t)i;
        want_x[i] = (float)(800.0 + (float)(-1.0f - 2.0f * r(k + 1)));
        want_y[i] = (float)((double)(float)(r(k) * 600.0 - 100.0) + (float)(r(k + 2) - 0.5));
        EXPECT_EQ(x(i, 0), limit[i] - 0.5f) << i;
        EXPECT_EQ(x(i, 1), want_x[i]) << i;
        EXPECT_EQ(y(i, 1), want_y[i]) << i;
    }
    EXPECT_EQ(rnd_calls, 1 + 3 * 3);
    ASSERT_EQ(draws.size(), 60u);
    EXPECT_EQ(draws[0].index, Q_CLOUD);
    EXPECT_EQ(draws[0].flag, GK_FALSE);
    EXPECT_NE(gi_trace_find("quad_colour 9 1 1 1 0.3"), trace.size());
    // Layer 2, record 1: left x, top y - 50, right 100 + 300 + x, bottom 60 + y.
    const std::string rect = "quad_rect 9 " + num(want_x[2]) + " " + num((float)(want_y[2] - 50.0)) + " " +
                             num((float)(400.0 + want_x[2])) + " " + num((float)(60.0 + want_y[2]));
    EXPECT_NE(gi_trace_find(rect), trace.size()) << rect;
    // Armed: four Rnd values per record.
    gm_wr16(me + me::EffectSeqActive, GK_TRUE);
    rnd_calls = 0;
    call();
    EXPECT_EQ(rnd_calls, 1 + 60 * 4);
    // Layer 1, record 5 is the 26th record of the frame: x = Rnd * 800 from its first draw, plus
    // vx = -1 - 2 Rnd from its third (the sequence goes on at k 10 with the phase).
    const uint32_t k = 11 + 25 * 4;
    EXPECT_EQ(x(1, 5), (float)((double)(float)(r(k) * 800.0) + (float)(-1.0f - 2.0f * r(k + 2))));
}

TEST_F(Ambient, KindThreeShiftsLayerOneAndRestartsItsSoundOnlyThroughALoadedBuffer) {
    kind(3);
    gm_wr32(me + me::SndEffectSeq, 1);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    gm_wr32(gd::SoundHighestSlot, (uint32_t)-1);
    script_rnd({0.0f});
    call();  // sound on before any sound was loaded: nothing read, nothing played
    EXPECT_EQ(count("play"), 0);
    EXPECT_LT(gi_trace_find("extract slant pack C:\\game 0"), trace.size());
    EXPECT_EQ(loaded, (std::vector<std::string>(3, "C:\\tmp\\slant.bmp")));
    ASSERT_FALSE(setups.empty());
    EXPECT_EQ(setups[0].rgba[3], 0.4f);
    EXPECT_EQ(x(0, 1), 256.0f - 7.0f);
    EXPECT_EQ(x(1, 1), 0.0f - 3.0f);       // a cell to the left
    EXPECT_EQ(y(1, 5), 256.0f + 9.0f);
    EXPECT_EQ(x(2, 1), 0.0f);              // layer 2 is not used
    EXPECT_EQ(draws.size(), 40u);
    EXPECT_LT(gi_trace_find("quad_at 1 249 7"), trace.size());
    EXPECT_LT(gi_trace_find("quad_at 2 -259 265"), trace.size());
    // A loaded slot: restarted for every record while not looping.
    sounds(2);
    buffer_status = 1;
    script_rnd({0.0f});
    call();
    EXPECT_EQ(status_calls, 40);
    EXPECT_EQ(count("play 1 1"), 40);
    ASSERT_EQ(play_args.size(), 40u);
    EXPECT_EQ(play_args[0], "i2 0 volume missing missing");   // from the start, at SoundVolume
    buffer_status = 5;
    call();
    EXPECT_EQ(status_calls, 80);
    EXPECT_EQ(count("play"), 40);
    // A slot above the loaded ones.
    buffer_status = 1;
    gm_wr32(me + me::SndEffectSeq, 2);
    call();
    EXPECT_EQ(status_calls, 80);
    EXPECT_EQ(count("play"), 40);
    // Undrawn: still moves and plays, draws nothing.
    gm_wr32(me + me::SndEffectSeq, 0);
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    draws.clear();
    float before = y(0, 0);
    call();
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(count("play 0 1"), 40);
    EXPECT_EQ(y(0, 0), before + 7.0f);
}

// Every edge is passed only beyond it: a phase of exactly one period goes
// back to 0; a cloud exactly at its layer's left limit and a slanting sprite
// exactly at a wrap edge move on without being recycled or wrapped; a falling
// sprite exactly at the bottom is recycled, one just above it is not.
TEST_F(Ambient, EdgesAreCrossedOnlyBeyondThem) {
    gm_wr16(me + me::EffectSeqActive, GK_FALSE);
    kind(1);
    gm_wrf(statics + st::WeatherPhase, 360.0f);
    gm_wrf(rec_(0, 1) + R::X, 77.0f);
    gm_wrf(rec_(0, 1) + R::Y, 600.0f);
    gm_wrf(rec_(0, 1) + R::VX, 9.0f);
    gm_wrf(rec_(0, 1) + R::VY, 9.0f);
    gm_wrf(rec_(1, 1) + R::X, 77.0f);
    gm_wrf(rec_(1, 1) + R::Y, 599.5f);
    gm_wrf(rec_(1, 1) + R::VX, 0.25f);
    gm_wrf(rec_(1, 1) + R::VY, 2.0f);
    script_rnd({0.0f});
    call();
    EXPECT_EQ(st_f(st::WeatherPhase), 0.0f);
    // Recycled: back to its column (256), up by 900, the speeds of layer 0 (-1.5, 5.75).
    EXPECT_EQ(x(0, 1), 256.0f - 1.5f);
    EXPECT_EQ(y(0, 1), 600.0f - 900.0f + 5.75f);
    EXPECT_EQ(x(1, 1), 77.25f);
    EXPECT_EQ(y(1, 1), 601.5f);

    kind(2);
    gm_wrf(rec_(0, 0) + R::X, -300.0f);
    gm_wrf(rec_(0, 0) + R::VX, -1.0f);
    gm_wrf(rec_(2, 0) + R::X, -340.0f);
    gm_wrf(rec_(2, 0) + R::VX, -1.0f);
    script_rnd({});
    rnd_calls = 0;
    call();
    EXPECT_EQ(x(0, 0), -301.0f);
    EXPECT_EQ(x(2, 0), -341.0f);
    EXPECT_EQ(rnd_calls, 1);  // the phase only: nothing recycled

    // Kind 3, layers 0 and 1 of record 0 side by side (speeds -7 and -3): the
    // right edge is also the one the left wrap lands on, so a sprite wrapped at
    // exactly the left edge would stay at the right edge. Layer 1 sways by
    // -sine, layer 0 not at all. From the bottom (600) on, a sprite goes back up
    // by the right edge's value and takes its layer's speeds again (layer 1
    // falls 9 then, not the 7 it had).
    kind(3);
    struct slant_row { float x, right, phase, y, x0, x1, y0, y1; } rows[] = {
        {900.0f, 900.0f, 0.0f, 0.0f, 893.0f, 897.0f, 7.0f, 7.0f},
        {-256.0f, 1024.0f, 0.0f, 0.0f, -263.0f, -259.0f, 7.0f, 7.0f},
        {-256.5f, 1024.0f, 0.0f, 0.0f, 1016.5f, 1020.5f, 7.0f, 7.0f},
        {900.5f, 900.0f, 0.0f, 0.0f, -386.5f, -382.5f, 7.0f, 7.0f},
        {100.0f, 900.0f, 90.0f, 0.0f, 93.0f, 96.0f, 7.0f, 7.0f},
        {100.0f, 900.0f, 210.0f, 0.0f, 93.0f, 97.5f, 7.0f, 7.0f},
        {100.0f, 1024.0f, 0.0f, 599.5f, 93.0f, 97.0f, 606.5f, 606.5f},
        {100.0f, 1024.0f, 0.0f, 600.0f, 93.0f, 97.0f, -417.0f, -415.0f},
    };
    for (const slant_row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << " " << r.phase << " " << r.y);
        gi_lit_r4(0x404574, r.right);
        gm_wrf(statics + st::WeatherPhase, r.phase);
        for (int i = 0; i < 2; i++) {
            gm_wrf(rec_(i, 0) + R::X, r.x);
            gm_wrf(rec_(i, 0) + R::Y, r.y);
            gm_wrf(rec_(i, 0) + R::VX, i ? -3.0f : -7.0f);
            gm_wrf(rec_(i, 0) + R::VY, 7.0f);
        }
        script_rnd({0.0f});
        call();
        EXPECT_EQ(x(0, 0), r.x0);
        EXPECT_EQ(x(1, 0), r.x1);
        EXPECT_EQ(y(0, 0), r.y0);
        EXPECT_EQ(y(1, 0), r.y1);
    }
}

}  // namespace
