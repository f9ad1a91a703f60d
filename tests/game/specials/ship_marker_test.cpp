// The F11 ship marker: one press, however long held, shows the marker for 40
// calls from the next one on, around the first player's ship, with one sound.
#include "layers_kit.h"
#include "game/specials/specials.h"
#include "vbrt/variant.h"

using namespace spk;

namespace {

enum : uint32_t { Q_MARKER = 8 };

class ShipMarker : public LayersTest {
public:
    void SetUp() override {
        LayersTest::SetUp();
        gm_wr32(me + me::QuadShipMarker, Q_MARKER);
        gm_wr32(me + me::SndObjectC, 6);
        gm_wr16(gd::SoundEnabled, GK_TRUE);
        gi_lit_r4(0x402688, -10.0f);
        gi_lit_r4(0x4044E0, 74.0f);
        gi_lit_r4(0x401848, 30.0f);
        gi_lit_r4(0x401718, 40.0f);
        ship(0, 100, 200);
        ship(1, 500, 300);
        gm_wr32(gd::LastPlayerIndex, 1);
    }
    void f11(bool down) { gm_wr16(keys + 2 * 87, down ? GK_TRUE : GK_FALSE); }
    void call() { gi_run(0x533150, {me}); }
};

TEST_F(ShipMarker, AHeldKeyStartsTheMarkerOnceDrawnFromTheNextCallAroundShipZero) {
    f11(true);
    call();
    EXPECT_EQ(gm_rdi32(statics + st::MarkerFrames), 40);
    EXPECT_TRUE(draws.empty());  // not in the frame of the press
    ASSERT_EQ(count("play"), 1);
    EXPECT_LT(gi_trace_find("play 6 0"), trace.size());
    for (int k = 0; k < 45; k++) call();  // held throughout: never restarted
    EXPECT_EQ(count("play"), 1);
    ASSERT_EQ(draws.size(), 40u);
    EXPECT_EQ(count("quad_rect 8 90 190 174 270"), 40);  // ship 0, in a two-player game
    for (const quad_draw& d : draws) {
        EXPECT_EQ(d.index, (int32_t)Q_MARKER);
        EXPECT_EQ(d.flag, GK_TRUE);  // destination blend
    }
    EXPECT_EQ(gm_rdi32(statics + st::MarkerFrames), 0);
    // Released and pressed again after the marker ended: anew, with the sound.
    f11(false);
    call();
    f11(true);
    call();
    EXPECT_EQ(count("play"), 2);
    EXPECT_EQ(gm_rdi32(statics + st::MarkerFrames), 40);
}

TEST_F(ShipMarker, APressWhileShownChangesNothingAndSkippedFramesCountDown) {
    f11(true);
    call();
    f11(false);
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    call();
    call();
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(gm_rdi32(statics + st::MarkerFrames), 38);
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    f11(true);
    call();
    EXPECT_EQ(gm_rdi32(statics + st::MarkerFrames), 37);
    EXPECT_EQ(count("play"), 1);
    EXPECT_EQ(draws.size(), 1u);
    // On its last frame a new press starts it again in the same call, once it has counted down to 0.
    f11(false);
    call();
    gm_wr32(statics + st::MarkerFrames, 1);
    f11(true);
    draws.clear();
    call();
    EXPECT_EQ(draws.size(), 1u);
    EXPECT_EQ(gm_rdi32(statics + st::MarkerFrames), 40);
    EXPECT_EQ(count("play"), 2);
    // Sound off: the marker still starts, silently.
    gm_wr32(statics + st::MarkerFrames, 0);
    gm_wr16(gd::SoundEnabled, GK_FALSE);
    f11(false);
    call();
    f11(true);
    call();
    EXPECT_EQ(gm_rdi32(statics + st::MarkerFrames), 40);
    EXPECT_EQ(count("play"), 2);
}

// A press while two frames are left counts down to 1 and does not restart;
// the sound's volume is a reference to SoundVolume, start, frequency and pan missing.
TEST_F(ShipMarker, APressWithTwoFramesLeftDoesNotRestartAndTheSoundTakesTheVolume) {
    std::vector<std::string> args;
    gi_trace_form1(f1::g_004EEAA0, "play", "LL....", [&args](guest_cpu*, const std::vector<uint32_t>& a) {
        auto v = [](uint32_t var) {
            const uint16_t vt = gm_rd16(var);
            if (vt == VT_ERROR) return std::string("missing");
            if (vt == (VT_I4 | VT_BYREF) && gm_rd32(var + 8) == gd::SoundVolume) return std::string("volume");
            return "type " + std::to_string(vt);
        };
        args.push_back(v(a[3]) + " " + v(a[4]) + " " + v(a[5]) + " " + v(a[6]));
        return 0u;
    });
    gm_wr32(statics + st::MarkerFrames, 2);
    f11(true);
    call();
    EXPECT_EQ(gm_rdi32(statics + st::MarkerFrames), 1);
    EXPECT_TRUE(args.empty());
    f11(false);
    call();
    f11(true);
    call();
    EXPECT_EQ(gm_rdi32(statics + st::MarkerFrames), 40);
    EXPECT_EQ(args, std::vector<std::string>{"missing volume missing missing"});
}

}  // namespace
