// The Pyrocore particles' contact and drawing: the orbiting particles' hit
// and projectile clearing, the animation and picture steps, the tint and the
// drawing angle, frames not drawn, and a saved negative picture.
#include "force_kit.h"
#include "game/common/gk.h"

using namespace wpt;
typedef rec::PyrocoreParticleRecord PP;
typedef rec::PoolBRecord PB;

namespace {
enum : uint32_t { CONTACT = 0x004E09B0u };
}

class PyroContactTest : public ForceTest {
public:
    uint32_t pods = 0, frames = 0;
    void SetUp() override {
        ForceTest::SetUp();
        pods = gi_declared_array("me", me, me::PyrocoreParticles);
        frames = gi_declared_array("me", me, me::PyrocoreFrameQuads);
        for (int k = 0; k < 14; k++) gm_wr32(frames + 4u * k, (uint32_t)(1 + k % 8));
        gi_lit_r8(0x402668, 25.0);
        gi_lit_r8(0x402660, 0.5);
        gi_trace_form1(f1::g_004AA830, "free", "v", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr16(gk_fixed_elem(g_force->me + me::PoolB, (int32_t)a[1]) + PB::Active, 0);
            return 0u;
        });
        ship(0, 0, 2, 200.0f, 300.0f, 10, 10);
        gm_wr32(gd::LastPlayerIndex, 0);
    }
    uint32_t pod_at(int j) const { return gk_fixed_elem(me + me::PyrocoreParticles, j); }
    void put_pod(int j, int32_t type, int32_t x, int32_t y, int32_t shown = 11, float swing = 0) {
        const uint32_t P = pod_at(j);
        gm_wr32(P + PP::X, (uint32_t)x);
        gm_wr32(P + PP::Y, (uint32_t)y);
        gm_wr16(P + PP::Present, 0xFFFF);
        gm_wr32(P + PP::ParticleType, (uint32_t)type);
        gm_wrf(P + PP::Swing, swing);
        gm_wr32(P + PP::ShownFrame, (uint32_t)shown);
    }
    int contact() { return gi_run(CONTACT, {me}).exit; }
};

// Two orbiting particles over the same projectiles: the hit of 50 over each
// box; the one projectile that overlaps strictly, is in use, not negative and
// not unblockable is scored once, by slot 0, at its centre, and released by
// value; a plain particle and a pod over it do nothing.
TEST_F(PyroContactTest, OrbitingParticlesClearProjectiles) {
    put_pod(0, -1, 100, 100);
    put_pod(1, -1, 100, 100);
    put_pod(2, 0, 100, 100);
    put_pod(3, 2, 100, 100);
    projectile(0, 120.0f, 120.0f, 49.6f);                     // overlaps: scored
    gm_wr16(projectile(1, 120.0f, 120.0f) + PB::Active, 0);        // not in use
    gm_wr32(projectile(2, 120.0f, 120.0f) + PB::ShotNumber, (uint32_t)-1);  // a shock ring
    projectile(3, 132.0f, 120.0f);                            // touches the edge only
    projectile(4, 90.0f, 91.0f, 50, 0, 0, 10, 9);             // bottom at 100: not strictly below
    const uint32_t e5 = projectile(5, 120.0f, 120.0f);
    gm_wr32(e5 + PB::GunPart, 0);
    gm_wr16(part(1, 0) + rec::PoolAPartRecord::Unblockable, 0xFFFF);                       // unblockable part
    ASSERT_EQ(contact(), 0);
    EXPECT_EQ(lines("score"), std::vector<std::string>{"score 50 116 116 -1 0"});
    EXPECT_EQ(lines("free"), std::vector<std::string>{"free 0"});
    const std::vector<std::string> hits = lines("hit");
    ASSERT_EQ(hits.size(), 2u) << "only the orbiting particles hit";
    for (const std::string& h : hits) EXPECT_EQ(h.substr(0, 36), "hit 100 100 132 132 50 0 0 -1 0 0 0 ");
    for (int k = 1; k <= 5; k++) EXPECT_EQ(gm_rd16(gk_fixed_elem(me + me::PoolB, k) + PB::Active), k == 1 ? 0 : 0xFFFF) << k;

    // A particle apart on x and y, showing picture 13 (the last kept): its hit box and the score at its
    // centre by their own axis; projectiles touching its bottom or top edge only pass.
    SetUp();
    put_pod(0, -1, 100, 140, 13);
    projectile(0, 110.0f, 131.0f, 50, 0, 0, 10, 9);   // bottom at 140
    projectile(1, 110.0f, 172.0f);                   // top at 172
    projectile(2, 110.0f, 150.0f, 30);
    ASSERT_EQ(contact(), 0);
    ASSERT_EQ(lines("hit").size(), 1u);
    EXPECT_EQ(lines("hit")[0].substr(0, 36), "hit 100 140 132 172 50 0 0 -1 0 0 0 ");
    EXPECT_EQ(lines("score"), std::vector<std::string>{"score 30 116 156 -1 0"});
    EXPECT_EQ(lines("free"), std::vector<std::string>{"free 2"});
    EXPECT_EQ(gm_rdi32(pod_at(0) + PP::ShownFrame), 13);
    EXPECT_EQ(lines("draw"), std::vector<std::string>{"draw 6 0"});
}

// The owner: player 1 when there are two players and player 0's ship is not
// of kind 0, else player 0; the owner's ship must be of kind 0 and alive.
// Its number is what the hit and the score credit.
TEST_F(PyroContactTest, OwnerByPlayersAndShipKinds) {
    struct row { int32_t last, kind0, kind1, dead1, owner; };
    const row rows[] = {
        {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 1, 0, 0}, {1, 1, 0, 0, 1}, {1, 2, 0, 0, 1},
        {1, 1, 1, 0, -1}, {1, 1, 0, 3, -1},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(std::to_string(w.last) + " kinds " + std::to_string(w.kind0) + "," + std::to_string(w.kind1) +
                     " dead " + std::to_string(w.dead1));
        SetUp();
        ship(1, w.kind1, 2, 200.0f, 300.0f, 10, 10);
        gm_wr32(player(1) + rec::PlayerRecord::DeathCounter, (uint32_t)w.dead1);
        gm_wr32(weapon(0) + rec::PlayerWeaponRecord::ShipKind, (uint32_t)w.kind0);
        gm_wr32(gd::LastPlayerIndex, (uint32_t)w.last);
        put_pod(0, -1, 100, 140, 13);
        projectile(0, 110.0f, 150.0f, 30);
        ASSERT_EQ(contact(), 0);
        if (w.owner < 0) {
            EXPECT_TRUE(lines("hit").empty());
            EXPECT_TRUE(lines("score").empty());
            EXPECT_EQ(gm_rdi32(pod_at(0) + PP::AnimTick), 0) << "nothing runs";
            continue;
        }
        EXPECT_EQ(lines("hit"), std::vector<std::string>{"hit 100 140 132 172 50 0 0 -1 0 0 " + std::to_string(w.owner) +
                                                         " 0"});
        EXPECT_EQ(lines("score"), std::vector<std::string>{"score 30 116 156 -1 " + std::to_string(w.owner)});
    }
}

// The animation runs 6 frames of 5 ticks; the picture steps once per 5 calls:
// a pod follows its frame and wraps 5 to 0; an orbiting particle walks from 11
// through 12 to 13; the flash counts down; frames not drawn still step.
TEST_F(PyroContactTest, AnimationAndPictureSteps) {
    put_pod(0, 1, 100, 100, 4);
    gm_wr32(pod_at(0) + PP::AnimFrame, 4);   // AnimFrame 4
    gm_wr32(pod_at(0) + PP::AnimTick, 4);   // the next call steps it
    put_pod(1, -1, 300, 300, 11);
    gm_wr32(pod_at(1) + PP::SelectFlash, 50);
    gm_wr32(pod_at(0), 7);
    // Plain particles walk to picture 11 from below and from above, and stay.
    put_pod(2, 0, 500, 300, 9);
    put_pod(3, 0, 500, 400, 13);
    gm_wr16(me + me::DrawThisFrame, 0);
    std::vector<int32_t> anim, shown0, shown1, shown2, shown3;
    for (int k = 0; k < 15; k++) {
        ASSERT_EQ(contact(), 0);
        anim.push_back(gm_rdi32(pod_at(0) + PP::AnimFrame));
        shown0.push_back(gm_rdi32(pod_at(0) + PP::ShownFrame));
        shown1.push_back(gm_rdi32(pod_at(1) + PP::ShownFrame));
        shown2.push_back(gm_rdi32(pod_at(2) + PP::ShownFrame));
        shown3.push_back(gm_rdi32(pod_at(3) + PP::ShownFrame));
    }
    EXPECT_EQ(shown2, (std::vector<int32_t>{9, 9, 9, 9, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11}));
    EXPECT_EQ(shown3, (std::vector<int32_t>{13, 13, 13, 13, 12, 12, 12, 12, 12, 11, 11, 11, 11, 11, 11}));
    EXPECT_EQ(anim, (std::vector<int32_t>{5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(shown0, (std::vector<int32_t>{5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(shown1, (std::vector<int32_t>{11, 11, 11, 11, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13}));
    EXPECT_EQ(gm_rdi32(pod_at(1) + PP::SelectFlash), 35);
    EXPECT_EQ(gm_rdi32(pod_at(0)), 7 - 15) << "the pod's countdown, without a floor";
    EXPECT_TRUE(lines("rotated").empty());
    EXPECT_EQ(lines("hit").size(), 15u) << "frames not drawn still hit (only the orbiting particle)";
}

// Drawing: the box as destination, the tint from the flash, the angle's sign
// by slot parity, picture 14 and above wrapped to 0, and a saved negative
// picture that draws nothing for its slot.
TEST_F(PyroContactTest, DrawingTintAngleAndBadPicture) {
    put_pod(0, 1, 100, 100, 3, 10.0f);
    gm_wr32(pod_at(0) + PP::AnimFrame, 3);
    gm_wr32(pod_at(0) + PP::SelectFlash, 50);
    put_pod(1, 1, 200, 100, 3, 10.0f);
    gm_wr32(pod_at(1) + PP::AnimFrame, 3);
    put_pod(2, 0, 0, 0, 20);          // wrapped to picture 0 (index 1)
    gm_wr32(pod_at(2) + PP::AnimTick, 1);
    put_pod(3, 0, 7, 3, -3);          // saved negative: not drawn
    gm_wr32(pod_at(3) + PP::AnimTick, 1);
    ASSERT_EQ(contact(), 0);
    const std::vector<std::string> rot = lines("rotated");
    ASSERT_EQ(rot.size(), 3u);
    const int32_t src4 = (int32_t)(gk_elem(gk_dyn(gd::SpriteDefs), 4) + rec::SpriteDefRecord::SrcRect);
    const int32_t dest = (int32_t)(me + me::SrcRect);
    EXPECT_EQ(rot[0], "rotated 4 " + std::to_string(src4) + " " + std::to_string(dest) + " 0.04 1 0.04 1 5");
    EXPECT_EQ(rot[1], "rotated 4 " + std::to_string(src4) + " " + std::to_string(dest) + " 2 1 2 1 -5");
    EXPECT_EQ(rot[2].substr(0, 10), "rotated 1 ");
    EXPECT_EQ(lines("draw"), (std::vector<std::string>{"draw 4 0", "draw 4 0", "draw 1 0"}));
    EXPECT_EQ(gm_rdi32(pod_at(2) + PP::ShownFrame), 0);
    EXPECT_EQ((std::vector<int32_t>{gm_rdi32(me + me::SrcRect), gm_rdi32(me + me::SrcRect + 4),
                                    gm_rdi32(me + me::SrcRect + 8), gm_rdi32(me + me::SrcRect + 12)}),
              (std::vector<int32_t>{7, 3, 39, 35}))
        << "the last box drawn is slot 3's (its 32-pixel square), whose quad was skipped";
}
