// The screen shake and the box brackets on the back buffer, and the rumble
// queue with its per-frame run over the force-feedback procedures.
#include "media_fixture.h"

using namespace mediat;

namespace {

// Formats the four Longs at r as left,top-right,bottom, for example "0,0-794,544".
std::string rect_text(uint32_t r) {
    return std::to_string(gm_rdi32(r)) + "," + std::to_string(gm_rdi32(r + 4)) + "-" + std::to_string(gm_rdi32(r + 8)) +
           "," + std::to_string(gm_rdi32(r + 12));
}

// Records blits and rumble requests instead of carrying them out, so a test can compare what was
// asked for and in which order. The tests clear both lists between calls.
class MediaDecor : public MediaTest {
protected:
    std::vector<std::string> blits;
    std::vector<int32_t> rumble;   // level, frames, player of each request

    void SetUp() override {
        MediaTest::SetUp();
        // The procedures blit only while this flag is set; tests of a skipped frame write 0 after
        // this.
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        gi_proc_double(0x529870, "rumble", 4, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // Word 0 is the object, so the loop starts at 1; the three arguments come by reference
            // and are read through their pointers.
            for (int i = 1; i <= 3; i++) rumble.push_back(gm_rdi32(a[(size_t)i]));
            return 0u;
        });
    }
    // Installs an object with just the two vtable methods at 0x1C and 0x20 as the back buffer.
    // Each call is stored as one line of text. BltFast's line says "self" when the source surface
    // is the object itself, as the shake copies the back buffer onto itself.
    uint32_t recording_back_buffer() {
        uint32_t back = gi_object(
            "back",
            {{0x1C, "BltColorFill", 3, 0,
              [this](guest_cpu*, const std::vector<uint32_t>& a) {
                  blits.push_back(rect_text(a[1]) + " " + std::to_string(a[2]));
                  return 0u;
              }},
             {0x20, "BltFast", 6, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
                  blits.push_back(std::to_string((int32_t)a[1]) + "," + std::to_string((int32_t)a[2]) + " " +
                                  rect_text(a[4]) + " src " + (a[3] == a[0] ? "self" : "other") + " flags " +
                                  std::to_string(a[5]));
                  return 0u;
              }}});
        gm_wr32(me + me::BackBuffer, back);
        return back;
    }
    // The next Rnd of the run-time (the same generator the shake draws from).
    static double rnd() {
        // Rnd returns its value on the FPU stack, so it is popped here. Each call advances the
        // generator, which is why tests that look ahead set the seed again before running the
        // shake.
        uint32_t slot = gi_import("#593");
        kit_call(gm_rd32(slot), {gi_var_missing()});
        return fpu_pop(&g_cpu);
    }
};

// The tally is lowered first and the thresholds apply to the lowered value: 51 becomes 50 and
// gives level 5, 50 becomes 49 and gives 3, 20 becomes 19 and still gives 3, 19 becomes 18 and
// gives 1. With both factors 0 the strong offset is -6 on each axis, so the source ends at 800 - 6
// = 794 and 550 - 6 = 544 and lands at 6,6.
TEST_F(MediaDecor, ShakeStrengthFollowsTheHitTally) {
    recording_back_buffer();
    gi_lit_r4(lit::ShakeStrong, 0.0f);   // no randomness: the offsets alone tell strong from weak
    gi_lit_r4(lit::ShakeWeak, 0.0f);
    struct row { int32_t tally, level; const char* blit; };
    const row rows[] = {
        {51, 5, "6,6 0,0-794,544 src self flags 32"}, {50, 3, "6,6 0,0-794,544 src self flags 32"},
        {20, 3, "6,6 0,0-794,544 src self flags 32"}, {19, 1, "3,3 0,0-797,547 src self flags 32"},
        {1, 1, "3,3 0,0-797,547 src self flags 32"},
    };
    for (const row& r : rows) {
        blits.clear();
        rumble.clear();
        gm_wr32(me + me::HitTally, (uint32_t)r.tally);
        method(f1::g_00529BC0, {}, 1);
        // One frame for player -1, which the queue stores once for each player.
        EXPECT_EQ(rumble, (std::vector<int32_t>{r.level, 1, -1})) << r.tally;
        EXPECT_EQ(gm_rdi32(me + me::HitTally), r.tally - 1);
        EXPECT_EQ(blits, std::vector<std::string>{r.blit}) << r.tally;
    }
    // Spent: nothing happens; a negative tally stays as it is.
    for (int32_t t : {0, -3}) {
        blits.clear();
        rumble.clear();
        gm_wr32(me + me::HitTally, (uint32_t)t);
        method(f1::g_00529BC0, {}, 1);
        EXPECT_TRUE(rumble.empty() && blits.empty());
        EXPECT_EQ(gm_rdi32(me + me::HitTally), t);
    }
    // A skipped frame still rumbles and counts down, draws no random number and blits nothing.
    gi_rnd_seed(777);
    // Keeps the first number of this seed. If the skipped frame drew one, the final rnd() would
    // return the second number and differ.
    double first = rnd();
    gi_rnd_seed(777);
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wr32(me + me::HitTally, 30);
    blits.clear();
    rumble.clear();
    method(f1::g_00529BC0, {}, 1);
    EXPECT_EQ(rumble, (std::vector<int32_t>{3, 1, -1}));
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 29);
    EXPECT_TRUE(blits.empty());
    EXPECT_EQ(rnd(), first);
}

// Predicts each frame's offsets from the same seed, then checks the stored offsets and the blit.
// The factors 12 and 6 with offsets 6 and 3 give ranges of -6 to 6 and -3 to 3.
TEST_F(MediaDecor, ShakeOffsetsComeFromRndAndPickTheShiftedPart) {
    recording_back_buffer();
    const float k1 = 12.0f, k2 = 6.0f;
    gi_lit_r4(lit::ShakeStrong, k1);
    gi_lit_r4(lit::ShakeWeak, k2);
    gi_rnd_seed(12345);
    int cases[5] = {0, 0, 0, 0, 0};
    for (int n = 0; n < 120; n++) {
        // Alternates the strengths: 60 is lowered to 59 and shakes strongly, 10 is lowered to 9
        // and shakes weakly.
        int32_t tally = n % 2 ? 60 : 10;
        // The two numbers this frame will draw.
        gi_rnd_seed(12345 + 7919 * (uint32_t)n);
        // The order matters: the first number makes dx, the second dy.
        double r1 = rnd(), r2 = rnd();
        gi_rnd_seed(12345 + 7919 * (uint32_t)n);
        double k = tally - 1 < 19 ? k2 : k1;
        int32_t off = tally - 1 < 19 ? 3 : 6;
        // Rounds to the nearest whole number before subtracting: with k = 12 and r1 = 0.25, dx is
        // 3 - 6 = -3.
        int32_t dx = (int32_t)std::nearbyint(k * r1) - off, dy = (int32_t)std::nearbyint(k * r2) - off;
        gm_wr32(me + me::HitTally, (uint32_t)tally);
        blits.clear();
        method(f1::g_00529BC0, {}, 1);
        ASSERT_EQ(gm_rdi32(statics + st::DecorDX), dx);
        ASSERT_EQ(gm_rdi32(statics + st::DecorDY), dy);
        std::string want;
        auto b = [](int32_t px, int32_t py, int32_t l, int32_t t, int32_t r, int32_t bb) {
            return std::to_string(px) + "," + std::to_string(py) + " " + std::to_string(l) + "," + std::to_string(t) +
                   "-" + std::to_string(r) + "," + std::to_string(bb) + " src self flags 32";
        };
        if (dx > 0 && dy >= 0) cases[0]++, want = b(0, 0, dx, dy, 800, 550);
        else if (dx > 0) cases[1]++, want = b(0, -dy, dx, 0, 800, 550 + dy);
        else if (dy > 0) cases[2]++, want = b(-dx, 0, 0, dy, 800 + dx, 550);
        else if (dx != 0 || dy != 0) cases[3]++, want = b(-dx, -dy, 0, 0, 800 + dx, 550 + dy);
        else cases[4]++;
        // With both offsets 0 the picture would land on itself, and no blit is expected.
        if (want.empty()) EXPECT_TRUE(blits.empty()) << n;
        else EXPECT_EQ(blits, std::vector<std::string>{want}) << n << ": " << dx << "," << dy;
    }
    // Guards the test itself: a seed or factor change that leaves one of the five cases undrawn
    // fails here.
    for (int c = 0; c < 5; c++) EXPECT_GT(cases[c], 0) << "case " << c << " never drawn";
}

// Uses a real surface to see the copy's effect on pixels. Each pixel holds y * 1000 + x, and x
// stays below 1000, so a value tells where the pixel came from.
TEST_F(MediaDecor, ShakeMovesThePictureOnTheBackBuffer) {
    uint32_t back = surface(800, 600);
    gm_wr32(me + me::BackBuffer, back);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) dx_set_px(back, x, y, (uint32_t)(y * 1000 + x));
    gi_lit_r4(lit::ShakeStrong, 12.0f);
    gi_lit_r4(lit::ShakeWeak, 6.0f);
    gi_rnd_seed(4242);
    // Stops after the first frame with a nonzero offset. A further shake would move an already
    // moved picture, and the pixel check below would no longer hold.
    for (int n = 0; n < 20 && !(gm_rdi32(statics + st::DecorDX) || gm_rdi32(statics + st::DecorDY)); n++) {
        gm_wr32(me + me::HitTally, 60);
        method(f1::g_00529BC0, {}, 1);
    }
    int32_t dx = gm_rdi32(statics + st::DecorDX), dy = gm_rdi32(statics + st::DecorDY);
    // With dx = 2 and dy = -3, for example, the pixel at 100,100 must hold 97 * 1000 + 102 =
    // 97102.
    ASSERT_TRUE(dx != 0 || dy != 0);
    // Inside the shaken area, a pixel shows what was dx, dy away from it.
    for (int y : {100, 300, 500})
        for (int x : {100, 400, 700}) EXPECT_EQ(dx_px(back, x, y), (uint32_t)((y + dy) * 1000 + (x + dx))) << x << "," << y;
    EXPECT_EQ(dx_px(back, 400, 580), (uint32_t)(580 * 1000 + 400)) << "below line 550 nothing moves";
}

// The arguments are left, top, right, bottom, arm length 10, thickness 5 and colour (0x1234 is
// 4660). Each corner gets a 10 x 5 and a 5 x 10 bar lying inside the box: the top right one starts
// at 300 - 10 = 290 for the flat bar and 300 - 5 = 295 for the upright one. The fill order is
// checked too.
TEST_F(MediaDecor, BracketsFillEightBars) {
    recording_back_buffer();
    method(f1::g_00529FD0, {lng(100), lng(100), lng(300), lng(200), lng(10), lng(5), lng(0x1234)}, 8);
    EXPECT_EQ(blits, (std::vector<std::string>{"100,100-110,105 4660", "290,100-300,105 4660", "290,195-300,200 4660",
                                               "100,195-110,200 4660", "100,100-105,110 4660", "100,190-105,200 4660",
                                               "295,190-300,200 4660", "295,100-300,110 4660"}));
    blits.clear();
    gm_wr16(me + me::DrawThisFrame, 0);
    method(f1::g_00529FD0, {lng(100), lng(100), lng(300), lng(200), lng(10), lng(5), lng(0x1234)}, 8);
    EXPECT_TRUE(blits.empty());
}

// ---- rumble requests ---------------------------------------------------------------------------------

enum : uint32_t { SCHEME = gd::KeyConfig + rec::KeyConfigRecord::ControlScheme };   // Long(0 To 2), per input row

// request() stores level, frames and player at one index of three parallel arrays; frame() turns
// the stored requests into a level per device and starts or stops the effects. The doubles log
// those calls in ff.
class MediaRumble : public MediaTest {
protected:
    uint32_t levels = 0;                 // data of the Static device-level array
    std::vector<std::string> ff;         // "start <device> <magnitude>" / "stop <device>"

    void SetUp() override {
        MediaTest::SetUp();
        for (uint32_t a : {me::RumbleRequestLevel, me::RumbleRequestFrames, me::RumbleRequestPlayer})
            gi_declared_array("me", me, a);
        gi_declared_array("me", me, me::RumbleStrength);
        // The strengths are the magnitudes of level 1. Higher levels rise in four equal steps to
        // 10000 at level 5.
        gm_wr32(gk_fixed_elem(me + me::RumbleStrength, 0), 2000);
        gm_wr32(gk_fixed_elem(me + me::RumbleStrength, 1), 1000);
        gi_declared_array("gd", 0, gd::ForceEffectState);
        levels = gi_declared_array("st", statics, st::RumbleDeviceLevels);
        gi_lit_r8(lit::RumbleLevelSteps, 4.0);
        // A scheme is the device number plus one, and 0 means no device.
        gm_wr32(SCHEME, 1);       // row 0: device 0
        gm_wr32(SCHEME + 4, 2);   // row 1: device 1
        gm_wr32(SCHEME + 8, 0);   // row 2: none
        // The force-feedback procedures as they behave for enabled devices.
        auto device = [](uint32_t var) { return gm_rdi32(gm_rd32(var + 8)); };
        // The magnitude is a Long by reference; the device is a Variant whose value field, 8 bytes
        // in, points to the Long.
        gi_proc_double(0x57A190, "ff start", 2, 0, [this, device](guest_cpu*, const std::vector<uint32_t>& a) {
            int32_t d = device(a[1]), m = gm_rdi32(a[0]);
            ff.push_back("start " + std::to_string(d) + " " + std::to_string(m));
            // The doubles keep ForceEffectState up to date, the magnitude on a start and 0 on a
            // stop, so the next frame() begins from the state the last one left.
            gm_wr32(gk_fixed_elem(gd::ForceEffectState, d), (uint32_t)m);
            return 0u;
        });
        gi_proc_double(0x57A3C0, "ff stop", 1, 0, [this, device](guest_cpu*, const std::vector<uint32_t>& a) {
            int32_t d = device(a[0]);
            ff.push_back("stop " + std::to_string(d));
            gm_wr32(gk_fixed_elem(gd::ForceEffectState, d), 0);
            return 0u;
        });
    }
    void request(int32_t level, int32_t frames, int32_t player) { method(f1::g_00529870, {lng(level), lng(frames), lng(player)}, 4); }
    void frame() { method(f1::g_005299B0, {}, 1); }
    int32_t slot(uint32_t array, int32_t i) const { return gm_rdi32(gk_fixed_elem(me + array, i)); }
};

// A slot is free while its frame count is 0. There are 21 slots, 0 to 20, with no share reserved
// for either player.
TEST_F(MediaRumble, RequestsTakeFreeSlotsSharedByBothPlayers) {
    request(4, 10, -1);
    EXPECT_EQ(slot(me::RumbleRequestPlayer, 0), 0);
    EXPECT_EQ(slot(me::RumbleRequestPlayer, 1), 1);
    EXPECT_EQ(slot(me::RumbleRequestFrames, 1), 10);
    EXPECT_EQ(slot(me::RumbleRequestLevel, 1), 4);
    request(1, 0, 0);   // no frames: stored, but the slot stays free
    EXPECT_EQ(slot(me::RumbleRequestFrames, 2), 0);
    EXPECT_EQ(slot(me::RumbleRequestLevel, 2), 1);
    // Nineteen requests fill slots 2 to 20, the first of them overwriting the request of zero
    // frames in slot 2.
    for (int i = 2; i < 21; i++) request(2, 5, 1);
    EXPECT_EQ(slot(me::RumbleRequestFrames, 20), 5);
    request(5, 9, 0);   // the 22nd: dropped
    for (int i = 0; i < 21; i++) EXPECT_NE(slot(me::RumbleRequestFrames, i), 9) << i;
    // The search index ends one past the last slot when none is free.
    EXPECT_EQ(gm_rdi32(statics + st::RumbleSearchSlot), 21);
}

// Players 0 and 1 take one slot; a player past either end, one request per player.
TEST_F(MediaRumble, APlayerOutsideZeroToOneQueuesForBoth) {
    const struct { int32_t player; std::vector<int32_t> players; } rows[] = {
        {-1, {0, 1}}, {0, {0}}, {1, {1}}, {2, {0, 1}},
    };
    for (const auto& r : rows) {
        // Zeroing the frame counts alone empties the queue for the next row; old levels and
        // players may stay.
        for (int i = 0; i < 21; i++) gm_wr32(gk_fixed_elem(me + me::RumbleRequestFrames, i), 0);
        request(4, 10, r.player);
        std::vector<int32_t> got;
        // Stops at the first slot without the 10 frames, so requests must fill the queue from slot
        // 0 without a gap.
        for (int i = 0; i < 21 && slot(me::RumbleRequestFrames, i) == 10; i++) {
            got.push_back(slot(me::RumbleRequestPlayer, i));
            EXPECT_EQ(slot(me::RumbleRequestLevel, i), 4) << r.player;
        }
        EXPECT_EQ(got, r.players) << r.player;
    }
}

// Two requests of level 3 on one device add up to 6 and count as 5: 2000 + 8000 x 4 / 4 = 10000.
// Level 1 adds no step, so device 1 gets its plain 1000.
TEST_F(MediaRumble, LevelsSumPerDeviceCapAtFiveAndStartOncePerMagnitude) {
    request(3, 2, 0);
    request(3, 2, 0);   // 6 on device 0: capped to 5, full force
    request(1, 1, 1);   // device 1, level 1 for one frame: its strength option
    frame();
    EXPECT_EQ(ff, (std::vector<std::string>{"start 0 10000", "start 1 1000"}));
    EXPECT_EQ(gm_rdi32(levels), 5);
    ff.clear();
    frame();   // device 0 unchanged: no call; device 1's request is spent: stopped once
    EXPECT_EQ(ff, (std::vector<std::string>{"stop 1"}));
    ff.clear();
    // Both requests on device 0 asked for two frames, so the third frame stops it.
    frame();
    EXPECT_EQ(ff, (std::vector<std::string>{"stop 0"}));
    ff.clear();
    // A device already stopped gets no second stop.
    frame();
    EXPECT_TRUE(ff.empty());
    // Level 2 on device 0: 2000 + 8000 x 1 / 4.
    request(2, 3, 0);
    frame();
    EXPECT_EQ(ff, (std::vector<std::string>{"start 0 4000"}));
}

// The row a player reads depends on LastPlayerIndex: in the test above player 1 reached device 1
// through row 1, here the same player lands on row 2.
TEST_F(MediaRumble, RowsFollowThePlayerCountAndBadSchemesCountForNothing) {
    // Two players: player 1 reads row 2, which has no device.
    gm_wr32(gd::LastPlayerIndex, 1);
    request(2, 1, 1);
    frame();
    EXPECT_TRUE(ff.empty());
    // A control scheme of 3 (or more) from the options file: no device, nothing written past the levels.
    uint8_t before[16], after[16];
    // Snapshots the 16 bytes right behind the two Long levels. Scheme 3 would mean device 2, whose
    // level would fall on the first of these bytes.
    gmem_read(before, levels + 8, 16, "test");
    gm_wr32(gd::LastPlayerIndex, 0);
    gm_wr32(SCHEME, 3);
    gm_wr32(SCHEME + 4, 0x7FFFFFFF);
    request(5, 2, 0);
    request(5, 2, 1);
    frame();
    gmem_read(after, levels + 8, 16, "test");
    EXPECT_EQ(memcmp(before, after, 16), 0);
    EXPECT_EQ(gm_rdi32(levels), 0);
    EXPECT_EQ(gm_rdi32(levels + 4), 0);
    EXPECT_TRUE(ff.empty());
    EXPECT_EQ(slot(me::RumbleRequestFrames, 0), 1) << "the request still counts down";
}

}  // namespace
