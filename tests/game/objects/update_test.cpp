// The object update: the loop over the table, the object's script and its
// destruction start, the part steps (script, image, aim, contact, drawing,
// gun) and the death-sequence dispatch, over the object kit with the script
// interpreter as a double whose scripts end on chosen frames.
#include <map>
#include "object_kit.h"
#include "machine/gheap.h"

namespace {

using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using obk::part;
using namespace obk;  // the body addresses and the fire-mode map


class UpdateTest : public obk::ObjectTest {
public:
    int frame = 0;
    // Script number -> the frame on which it reports its end (scripts not listed run on).
    std::map<int32_t, int> ends;
    // What the interpreter double saw, one line per call.
    std::vector<std::string> script_calls;

    void SetUp() override {
        ObjectTest::SetUp();
        static UpdateTest* self;
        self = this;
        scripts({});
        gi_trace_form1(f1::g_004ACC70, "script", "L.L................", [](guest_cpu*, const std::vector<uint32_t>& a) {
            // a[1] kind, a[2] object index cell, a[4] script number, a[10] Vars, a[18] Params, a[19] Result.
            const int32_t no = gm_rdi32(a[4]);
            const uint32_t vars = gm_rd32(a[10]), params = gm_rd32(a[18]);
            char b[160];
            const uint32_t obj = self->object(gm_rdi32(a[2]));
            // The record fields the arguments must be: the object's own for an object script; for a
            // part script the part's (the one a[14] names), with the object's clock and target.
            bool fields;
            if (gm_rdi32(a[1]) == 0) {
                fields = a[3] == obj + OR::Ip && a[4] == obj + OR::ScriptNo && a[5] == obj + OR::X &&
                         a[6] == obj + OR::Y && a[7] == obj + OR::VelX && a[8] == obj + OR::VelY &&
                         a[9] == obj + OR::WaitCount && a[13] == obj + OR::Speed && a[14] == obj + OR::SpawnY &&
                         a[15] == obj + OR::SpawnClock && a[16] == obj + OR::HitPoints &&
                         a[17] == obj + OR::TargetPlayer;
            } else {
                const uint32_t P = self->part_at(gm_rdi32(a[2]), gm_rdi32(a[14]));
                fields = a[3] == P + OP::Ip && a[4] == P + OP::ScriptNo && a[5] == P + OP::OffsetX &&
                         a[6] == P + OP::OffsetY && a[7] == P + OP::VelX && a[8] == P + OP::VelY &&
                         a[9] == P + OP::WaitCount && a[13] == P + OP::Speed && a[15] == obj + OR::SpawnClock &&
                         a[16] == P + OP::HitPoints && a[17] == obj + OR::TargetPlayer;
            }
            snprintf(b, sizeof b, "kind %d obj %d script %d vars %s params %s w %d h %d tag %d%s", gm_rdi32(a[1]),
                     gm_rdi32(a[2]), no, kit_sa_data(vars) == a[3] + 16 ? "ok" : "WRONG",
                     kit_sa_data(params) == obj + OR::Params ? "ok" : "WRONG", gm_rdi32(a[11]), gm_rdi32(a[12]),
                     gm_rdi32(a[14]), fields ? "" : " FIELDS WRONG");
            self->script_calls.push_back(b);
            auto it = self->ends.find(no);
            gm_wr16(a[19], it != self->ends.end() && self->frame >= it->second ? 0xFFFF : 0);
            return 0u;
        });
        gi_trace_form1(f1::g_004AA6A0, "mount", "LLLIL");
    }
    void update() {
        frame++;
        gi_run(obk::UPDATE, {me});
    }
};

TEST_F(UpdateTest, EmptyTableRunsNothing) {
    put(0, 0, 0, 16, 16, {part{}});
    gm_wr32(gd::ObjectHighestUsed, (uint32_t)-1);
    update();
    EXPECT_TRUE(trace.empty());
}

const sct::gun_part kGun{0, 1, 1, false, -1, 0, 0, 1, 1, 0, 0, 0, false, false};

TEST_F(UpdateTest, ThreeObjectStageFrameByFrame) {
    gun_types({{kGun}, {kGun}});
    // (a) scripted object 0 (script 5 runs on); part #0 runs script 6, which ends on frame 25, and has a gun
    // like part #1: both fire every 25 frames.
    // Part #0 shows image 5 of its own set: source (2, 3)-(20, 12), solid box to (19, 11), so that its
    // script box is 19 - 2 by 11 - 3; the object's hit box is 18 x 14.
    sprite_sets({{1}, {2, 3}, {5}, {6}});
    solid_image(5, 20, 12);
    gm_wr32(gk_elem(defs, 5) + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Left, 2);
    gm_wr32(gk_elem(defs, 5) + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Top, 3);
    part scripted; scripted.fire_mode = FM_EVERY25; scripted.gun_type = 1; scripted.set = 2;
    part gunner = scripted; gunner.ox = 20; gunner.set = 0;
    uint32_t a = put(0, 100, 100, 18, 14, {scripted, gunner});
    gm_wr32(a + OR::ScriptNo, 5);
    gm_wr32(a + OR::SpawnY, 40);   // the object's own tag; its part's tag is the part index
    gm_wr16(part_at(0, 0) + OP::RunsScript, 0xFFFF);
    gm_wr32(part_at(0, 0) + OP::ScriptNo, 6);
    ends[6] = 25;
    // (b) object 1 breaks on touch; the scan finds a solid object under it.
    // Its hit box is 17 x 12: the centre it breaks up at is (300 + 17 \ 2, 100 + 12 \ 2).
    // Its first part shows image 6 (set 3), solid from (1, 2) to (14, 15): the scan takes each edge.
    part touching; touching.set = 3;
    solid_image(6, 15, 16);
    gm_wr32(gk_elem(defs, 6) + rec::SpriteDefRecord::OutlineLeft, 1);
    gm_wr32(gk_elem(defs, 6) + rec::SpriteDefRecord::OutlineTop, 2);
    uint32_t b = put(1, 300, 100, 17, 12, {touching, part{}});
    gm_wr32(b + OR::BreaksOnTouch, 1);
    gm_wr32(b + OR::BreakUp, 1023);
    obstacle = -1;
    // (c) object 2 rams object 3 with RamInset 3 and 5 hit points: exactly used up.
    uint32_t c = put(2, 500, 100, 16, 16, {part{}});
    gm_wr32(c + OR::RamInset, 3);
    gm_wrf(c + OR::HitPoints, 5.0f);
    part target; target.hp = 5;
    uint32_t d = put(3, 500, 100, 16, 16, {target});
    gm_wr32(d + OR::ScoreValue, 800);

    update();
    EXPECT_EQ(script_calls, (std::vector<std::string>{
                                "kind 0 obj 0 script 5 vars ok params ok w 18 h 14 tag 40",
                                "kind 1 obj 0 script 6 vars ok params ok w 17 h 8 tag 0",
                                "kind 0 obj 1 script 0 vars ok params ok w 17 h 12 tag 0",
                                "kind 0 obj 2 script 0 vars ok params ok w 16 h 16 tag 0",
                            }));
    EXPECT_EQ(lines("obstacle"), (std::vector<std::string>{"obstacle 301 102 314 115 1"}))
        << "one scan: the break-up skips part #1";
    EXPECT_EQ(lines("made"), std::vector<std::string>(4, "made type 2 script 1 clock 77 y 100 x 303"));
    EXPECT_EQ(lines("draw"), (std::vector<std::string>{"draw 5 100 100 0", "draw 1 120 100 0"}))
        << "only object 0 is drawn";
    EXPECT_EQ(gm_rd16(b + OR::InUse), 0);
    EXPECT_EQ(gm_rd16(c + OR::InUse), 0) << "the rammer's strength is used up: it breaks up";
    EXPECT_EQ(gm_rd16(d + OR::InUse), 0) << "its victim explodes at once";
    EXPECT_TRUE(lines("points").size() == 1 && lines("points")[0] == "points 0 507 107 -1 -1")
        << "only the part's points, for no player";
    EXPECT_EQ(kit_log_count("pendente"), 0) << kit_log_text();
    EXPECT_TRUE(lines("mount").empty());
    // Object 1's break-up and the rammer's have the large explosion sound; between them the victim's
    // part goes (sound 0) and the victim itself, worth 800, with the small one.
    EXPECT_EQ(lines("sound"), (std::vector<std::string>{"sound 32 0", "sound 30 0", "sound 31 0", "sound 32 0"}));
    // Each with an Integer 0 position and the volume on SoundVolume.
    EXPECT_EQ(sound_args, (std::vector<std::string>{"32 0 0 -300 Missing Missing", "30 0 0 -300 Missing Missing",
                                                    "31 0 0 -300 Missing Missing", "32 0 0 -300 Missing Missing"}));

    for (int k = 2; k <= 24; k++) update();
    EXPECT_TRUE(lines("mount").empty());
    trace.clear();
    update();   // frame 25
    EXPECT_EQ(lines("mount"), (std::vector<std::string>{"mount 1 0 1 0 0"})) << "the hidden part does not fire";
    EXPECT_EQ(lines("draw"), (std::vector<std::string>{"draw 1 120 100 0"}));
    EXPECT_EQ(gm_rd16(part_at(0, 0) + OP::Visible), 0);
    EXPECT_EQ(gm_rdi32(part_at(0, 1) + OP::FireCounter), 0);

    // The smallest break-up, 1: two objects of type 0 (10 x 4) with script 0.
    SetUp();
    uint32_t one = put(1, 300, 100, 17, 16, {part{}});
    gm_wr32(one + OR::BreaksOnTouch, 1);
    gm_wr32(one + OR::BreakUp, 1);
    obstacle = -1;
    update();
    EXPECT_EQ(lines("made"), std::vector<std::string>(2, "made type 0 script 0 clock 77 y 106 x 303"));
    EXPECT_EQ(gm_rd16(one + OR::InUse), 0);

    // Two parts at different offsets: each explodes where it is.
    SetUp();
    part near_part, far_part; far_part.ox = 40; far_part.oy = 24;
    uint32_t two = put(1, 300, 100, 17, 16, {near_part, far_part});
    gm_wr32(two + OR::BreaksOnTouch, 1);
    obstacle = -1;
    update();
    EXPECT_EQ(lines("sparks"), (std::vector<std::string>{"sparks 1 150 304 104 312 111 0",
                                                          "sparks 1 150 344 128 352 135 0"}));
    EXPECT_EQ(lines("burst"), (std::vector<std::string>{"burst 300 100 316 115", "burst 340 124 356 139"}));
    EXPECT_EQ(gm_rd16(two + OR::InUse), 0);
}

TEST_F(UpdateTest, RammerHitsWithItsBoxShrunk) {
    struct row { int32_t inset; float hp; int32_t rect_l, rect_r; const char* what; };
    for (row r : {row{1, 2.5f, 500, 515, "inset 1: the whole solid box; 2.5 hit points hit with 2"},
                  row{3, 2.5f, 502, 513, "inset 3: 2 pixels less on every side"},
                  row{10, 2.5f, 509, 506, "turned inside out: handed over as it is"}}) {
        SetUp();
        uint32_t c = put(2, 500, 100, 16, 16, {part{}});
        gm_wr32(c + OR::RamInset, (uint32_t)r.inset);
        gm_wrf(c + OR::HitPoints, r.hp);
        static std::vector<int32_t> got;
        got.clear();
        gi_trace_form1(f1::g_004C3E10, "hit", "vvvvvIILLILL", [](guest_cpu*, const std::vector<uint32_t>& a) {
            got = {(int32_t)a[1], (int32_t)a[3], (int32_t)a[5]};
            gm_wr32(a[12], a[5]);   // nothing hit: the full strength comes back
            return 0u;
        });
        update();
        ASSERT_EQ(got.size(), 3u) << r.what;
        EXPECT_EQ(got[0], r.rect_l) << r.what;
        EXPECT_EQ(got[1], r.rect_r) << r.what;
        EXPECT_EQ(got[2], 2) << r.what;
        EXPECT_EQ(gm_rdf(c + OR::HitPoints), 2.0f) << r.what << ": CLng of the strength comes back";
        EXPECT_EQ(gm_rd16(c + OR::InUse), 0xFFFF) << r.what;
        const int32_t d = r.inset - 1;
        EXPECT_EQ(lines("hit"), (std::vector<std::string>{"hit " + std::to_string(r.rect_l) + " " +
                                                          std::to_string(100 + d) + " " + std::to_string(r.rect_r) +
                                                          " " + std::to_string(115 - d) + " 2 -1 0 2 0 0 -1 0"}))
            << r.what << ": sparks -1, piercing 0, itself excluded, player -1";
    }
}

TEST_F(UpdateTest, DrawingTable) {
    // Set 0: blits of image 1 with flash image 4; set 1: quads of image 2.
    sprite_sets({{1}, {2}});
    const uint32_t sets = kit_sa_data(gm_rd32(gd::SpriteSets));
    gm_wr32(kit_sa_data(gm_rd32(sets + rec::SpriteSetRecord::Entries)) + rec::SpriteSetEntry::AltSpriteIndex, 4);
    gm_wr16(sets + 24 + rec::SpriteSetRecord::DrawAsQuad, 0xFFFF);
    solid_image(2, 24, 12);
    def(2, 3, 5, 27, 17, false);   // 24 x 12 from (3, 5): the rotated quad's rectangle keeps its size
    struct row {
        int32_t set; float x, angle; int32_t flash; bool no_flash_image, drawn;
        std::vector<std::string> want; const char* what; float y = 50;
    };
    const std::string col = "colour 2 0.25 0.5 0.75 1", plain = "quad 2 0", lit = "quad 2 -1";
    for (row r : {row{1, 10, 0, 0, false, true, {col, "place 2 10 50", plain}, "an unrotated quad"},
                  row{1, 10, 0, 2, false, true, {col, "place 2 10 50", plain, lit, lit}, "flashing: twice more"},
                  row{1, 10, 0, 1, false, true, {col, "place 2 10 50", plain, lit, lit},
                      "the last frame of a flash: twice more too"},
                  row{1, 2.5f, 0.3f, 1, false, true, {"rotated 2 0.25 0.5 0.75 1 0", plain, lit},
                      "0.3 degrees: rotated, by 0"},
                  row{0, -0.5f, 0, 0, false, true, {"draw 1 -1 50 0"}, "a blit at the floor"},
                  row{0, 3, 0, 0, false, true, {"draw 1 3 -4 0"}, "a blit at the floor of y too", -3.5f},
                  row{0, 3, 0, 2, false, true, {"draw 4 3 50 0"}, "a flashing blit shows the flash image"},
                  row{0, 3, 0, 2, true, true, {"draw 1 3 50 0"}, "NoFlashImage keeps the image"},
                  row{0, 3, 0, 2, false, false, {}, "a skipped frame draws nothing"}}) {
        trace.clear();
        // The object stands at (0, 20), so that its x and y differ; the part's offset puts it at (x, y).
        part q; q.set = r.set; q.ox = r.x; q.oy = r.y - 20;
        put(0, 0, 20, 16, 16, {q});
        const uint32_t p = part_at(0, 0);
        gm_wrf(p + OP::Tint, 0.25f);
        gm_wrf(p + OP::Tint + 4, 0.5f);
        gm_wrf(p + OP::Tint + 8, 0.75f);
        gm_wrf(p + OP::Tint + 12, 1.0f);
        gm_wrf(p + OP::Angle, r.angle);
        gm_wr32(p + OP::FlashFrames, (uint32_t)r.flash);
        gm_wr16(p + OP::NoFlashImage, r.no_flash_image ? 0xFFFF : 0);
        gm_wr16(me + me::DrawThisFrame, r.drawn ? 0xFFFF : 0);
        update();
        std::vector<std::string> got;
        for (const std::string& l : trace)
            if (l.rfind("colour", 0) == 0 || l.rfind("place", 0) == 0 || l.rfind("quad", 0) == 0 ||
                l.rfind("rotated", 0) == 0 || l.rfind("draw", 0) == 0)
                got.push_back(l);
        EXPECT_EQ(got, r.want) << r.what;
        EXPECT_EQ(gm_rdi32(p + OP::FlashFrames), r.flash > 0 ? r.flash - 1 : 0) << r.what << ": counted down";
        if (r.angle != 0) {
            const uint32_t R = me + me::SrcRect;
            EXPECT_EQ(gm_rdi32(R), 2) << "CLng(2.5) is 2";
            EXPECT_EQ(gm_rdi32(R + 4), 50);
            EXPECT_EQ(gm_rdi32(R + 8), 26);
            EXPECT_EQ(gm_rdi32(R + 12), 62);
        }
    }
    // A two-frame flash over two skipped frames is never seen.
    trace.clear();
    gm_wr32(part_at(0, 0) + OP::FlashFrames, 2);
    update();
    update();
    EXPECT_TRUE(lines("draw").empty());
    EXPECT_EQ(gm_rdi32(part_at(0, 0) + OP::FlashFrames), 0);
}

TEST_F(UpdateTest, FacingTable) {
    sprite_sets({{1, 1, 1, 1, 1, 1, 1, 1}});
    struct row { float vx, vy; int32_t want; };
    // T1 0.5, T2 2: |vx / vy| below 0.5 straight, up to 2 diagonal, else sideways; in each quadrant a
    // ratio of exactly T1 and exactly T2 is diagonal.
    for (row r : {row{0, -1, 0}, row{1, -1, 1}, row{1, 0, 2}, row{1, 1, 3}, row{0, 1, 4}, row{-1, 1, 5},
                  row{-1, 0, 6}, row{-1, -1, 7}, row{-0.2f, -1, 0}, row{3, -1, 2}, row{-3, 1, 6}, row{0.2f, 1, 4},
                  row{0, 0, 5},
                  row{-0.5f, -1, 7}, row{-2, -1, 7}, row{-2.25f, -1, 6},
                  row{-0.5f, 1, 5}, row{-2, 1, 5}, row{-0.25f, 1, 4},
                  row{0.5f, -1, 1}, row{2, -1, 1}, row{0.25f, -1, 0}, row{2.25f, -1, 2},
                  row{0.5f, 1, 3}, row{2, 1, 3}, row{2.25f, 1, 2}}) {
        uint32_t o = put(0, 0, 0, 16, 16, {part{}});
        gm_wr32(o + OR::FacingMode, 1);
        gm_wrf(o + OR::VelX, r.vx);
        gm_wrf(o + OR::VelY, r.vy);
        gm_wr32(part_at(0, 0) + OP::SpriteEntry, 5);
        update();
        EXPECT_EQ(gm_rdi32(part_at(0, 0) + OP::SpriteEntry), r.want) << r.vx << ", " << r.vy;
        EXPECT_EQ(gm_rdi32(part_at(0, 0) + OP::AnimCounter), -10);
    }
    // FacingMode 0 animates instead: the motion picks no image and the counter counts on.
    uint32_t o = put(0, 0, 0, 16, 16, {part{}});
    gm_wr32(o + OR::FacingMode, 0);
    gm_wrf(o + OR::VelX, 1.0f);
    gm_wr32(part_at(0, 0) + OP::SpriteEntry, 5);
    gm_wr32(part_at(0, 0) + OP::AnimCounter, 0);
    update();
    EXPECT_NE(gm_rdi32(part_at(0, 0) + OP::SpriteEntry), 2);
    EXPECT_NE(gm_rdi32(part_at(0, 0) + OP::AnimCounter), -10);

    // The stepper gets the part's set (a Long), then its entry, then its counter (Variants by
    // reference to the part's Longs).
    std::vector<std::string> anim;
    gi_trace_form1(f1::g_004B5520, "anim", "L..", [&anim](guest_cpu*, const std::vector<uint32_t>& a) {
        auto long_of = [](uint32_t v) {
            return gm_rd16(v) == (VT_I4 | VT_BYREF) ? gm_rdi32(gm_rd32(v + 8)) : gm_rdi32(v + 8);
        };
        anim.push_back(std::to_string(gm_rdi32(a[1])) + " " + std::to_string(long_of(a[2])) + " " +
                       std::to_string(long_of(a[3])));
        return 0u;
    });
    trace.clear();
    gm_wr32(part_at(0, 0) + OP::SpriteSet, 1);
    gm_wr32(part_at(0, 0) + OP::SpriteEntry, 0);
    gm_wr32(part_at(0, 0) + OP::AnimCounter, 3);
    update();
    EXPECT_EQ(anim, (std::vector<std::string>{"1 0 3"})) << "set, entry, counter";
}

TEST_F(UpdateTest, FireModeTable) {
    gun_types({{kGun}});
    struct row {
        int32_t mode, counter, last_player; std::vector<float> rnd;
        int shots, rnd_used, counter_after; const char* what;
    };
    for (row r : {row{FM_EVERY25, 23, 0, {}, 0, 0, 24, "24th frame"},
                  row{FM_EVERY25, 24, 0, {}, 1, 0, 0, "25th frame"},
                  row{FM_EVERY50, 49, 0, {}, 1, 0, 0, "every 50"},
                  row{FM_EVERY100, 98, 0, {}, 0, 0, 99, "every 100, not yet"},
                  row{FM_ONCE, 0, 0, {}, 1, 0, 1, "once"},
                  row{FM_ONCE, 1, 0, {}, 0, 0, 1, "once, fired"},
                  row{FM_RANDOM_A, 7, 0, {0.49f}, 1, 1, 7, "A: below 0.5"},
                  row{FM_RANDOM_A, 7, 0, {0.5f}, 0, 1, 7, "A: equal does not fire"},
                  row{FM_RANDOM_A, 7, 1, {0.7f}, 1, 1, 7, "A, two players: below 0.75"},
                  row{FM_RANDOM_B, 7, 0, {0.24f}, 1, 1, 7, "B: below 0.25"},
                  row{FM_RANDOM_B, 7, 1, {0.49f}, 1, 1, 7, "B, two players: below 0.5"},
                  row{FM_RANDOM_B, 7, 0, {0.25f}, 0, 1, 7, "B: 0.25 does not fire"},
                  row{FM_RANDOM_B, 7, 0, {0.3f}, 0, 1, 7, "B: between its chance and A's does not fire"},
                  row{FM_RANDOM_B, 7, 1, {0.6f}, 0, 1, 7, "B, two players: 0.6 does not fire"},
                  row{FM_RANDOM_C, 7, 0, {0.125f}, 0, 1, 7, "C: 0.125 does not fire"},
                  row{FM_RANDOM_C, 7, 1, {0.3f}, 1, 1, 7, "C, two players: below 0.375"},
                  row{0, 24, 0, {}, 0, 0, 24, "mode 0"},
                  row{8, 24, 0, {}, 0, 0, 24, "mode 8"},
                  row{-1, 24, 0, {}, 0, 0, 24, "mode -1"}}) {
        trace.clear();
        rnd_calls = 0;
        rnd = std::deque<float>(r.rnd.begin(), r.rnd.end());
        gm_wr32(gd::LastPlayerIndex, (uint32_t)r.last_player);
        part q; q.fire_mode = r.mode;
        put(0, 0, 0, 16, 16, {q});
        gm_wr32(part_at(0, 0) + OP::FireCounter, (uint32_t)r.counter);
        update();
        EXPECT_EQ((int)lines("mount").size(), r.shots) << r.what;
        EXPECT_EQ(rnd_calls, r.rnd_used) << r.what;
        EXPECT_EQ(gm_rdi32(part_at(0, 0) + OP::FireCounter), r.counter_after) << r.what;
    }
    // Two random parts draw one number each per frame.
    trace.clear();
    rnd_calls = 0;
    part q; q.fire_mode = FM_RANDOM_B;
    put(0, 0, 0, 16, 16, {q, q});
    update();
    EXPECT_EQ(rnd_calls, 2);
    // A gun of type -1 makes the object GunSpawn names, centred on the part's image.
    object_types(6);
    trace.clear();
    // The spawner shows image 5 of its own set: source (3, 5)-(21, 11), 18 x 6.
    sprite_sets({{1}, {2, 3}, {5}});
    solid_image(5, 21, 11);
    gm_wr32(gk_elem(defs, 5) + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Left, 3);
    gm_wr32(gk_elem(defs, 5) + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Top, 5);
    part spawner; spawner.fire_mode = FM_ONCE; spawner.gun_type = -1; spawner.ox = 4; spawner.set = 2;
    uint32_t o = put(0, 100, 100, 16, 16, {spawner});
    gm_wr32(o + OR::GunSpawn, 2005);
    // An odd width: half of it is a whole number before it is taken from the centre.
    gm_wr32(types + 96u * 5 + rec::ObjectTypeRecord::HitWidth, 13);
    update();
    // Type 5 is 13 x 24: x = 104 + 18 \ 2 - 13 \ 2, y = 100 + 6 \ 2 - 12.
    EXPECT_EQ(lines("made"), (std::vector<std::string>{"made type 5 script 2 clock 77 y 91 x 107"}));
}

TEST_F(UpdateTest, ScriptEndAndDestructionStartTable) {
    struct row {
        bool ends; float hp; int32_t score, fragments, part_by_part, ring, solid, exempt; bool beam0, beam1;
        bool in_use; int16_t dying; int32_t mode; std::vector<std::string> want; const char* what;
    };
    const std::string sparks = "sparks 1 150 104 104 112 111 0", burst = "burst 100 100 116 115";
    for (row r : {row{true, 10, 0, 0, 0, 0, 0, 0, true, false, false, 0, 0, {}, "the script ends: released, no effect"},
                  row{true, 10, 0, 0, 0, 0, 1, 0, true, true, false, 0, 0, {}, "a solid object keeps the chains"},
                  row{true, 10, 0, 0, 0, 0, 0, 0, false, true, false, 0, 0, {},
                      "the script ends: the second player's beam chain is reset"},
                  row{true, 10, 0, 0, 0, 0, 0, 1, true, true, false, 0, 0, {}, "an exempt object keeps the chains"},
                  row{false, -1, 1499, 0, 0, 0, 0, 0, false, false, false, 0, 0, {"sound 31 0", sparks, burst},
                      "hit points out: explodes, released"},
                  row{false, -1, 1500, 1, 0, 0, 0, 0, false, false, true, -1, 3, {"sound 32 0", sparks, burst},
                      "with fragments: DeathMode 3"},
                  row{false, -1, 0, 1, 1, 0, 0, 0, false, false, true, -1, 7, {"sound 33 0"},
                      "part by part: only the slow sound"},
                  row{false, -1, 0, 1, 1, 4, 0, 0, false, false, true, -1, 7,
                      {"ring -1 0 4 108 107 0", "particle 76 75 0 0 1 1 1 64 0 4 13 90", "sound 33 0"},
                      "a shock ring first"}}) {
        SetUp();
        ends.clear();
        rnd = {0.25f};
        const uint32_t mul = gm_rd32(me + me::ScoreMultiplier), chain = gm_rd32(me + me::ChainCounter);
        const uint32_t bonus = gm_rd32(me + me::ChainBonus), beams = gm_rd32(me + me::BeamStates);
        for (int p = 0; p < 2; p++) {
            gm_wrf(mul + 4u * p, 3.0f);
            gm_wr32(chain + 4u * p, 5);
            gm_wr32(bonus + 4u * p, 6);
        }
        gm_wr16(beams + rec::BeamStateRecord::BeamFiring, r.beam0 ? 0xFFFF : 0);
        gm_wr16(beams + 52 + rec::BeamStateRecord::BeamFiring, r.beam1 ? 0xFFFF : 0);
        part q; q.oy = 0;
        part hidden; hidden.visible = false;
        // A hit box of odd width and another height: the ring sits at (100 + 17 \ 2, 100 + 14 \ 2).
        uint32_t o = put(0, 100, 100, 17, 14, {q, hidden});
        gm_wr32(o + OR::ScriptNo, 5);
        if (r.ends) ends[5] = 1;
        gm_wrf(o + OR::HitPoints, r.hp);
        gm_wr32(o + OR::ScoreValue, (uint32_t)r.score);
        gm_wr32(o + OR::FragmentSet, (uint32_t)r.fragments);
        gm_wr32(o + OR::PartByPartDeath, (uint32_t)r.part_by_part);
        gm_wr32(o + OR::ShockRingSize, (uint32_t)r.ring);
        gm_wr32(o + OR::Solid, (uint32_t)r.solid);
        gm_wr32(o + OR::ChainExempt, (uint32_t)r.exempt);
        gm_wr32(o + OR::StateTimer, 9);
        update();
        std::vector<std::string> got;
        for (const std::string& l : trace)
            if (l.rfind("script", 0) != 0 && l.rfind("draw", 0) != 0) got.push_back(l);
        // Image 1: source 0..16, outline rows 0..15; the inset is 4.
        EXPECT_EQ(got, r.want) << r.what;
        EXPECT_EQ(gm_rd16(o + OR::InUse) != 0, r.in_use) << r.what;
        if (r.in_use) {
            EXPECT_EQ((int16_t)gm_rd16(o + OR::Dying), r.dying) << r.what;
            EXPECT_EQ(gm_rdi32(o + OR::DeathMode), r.mode) << r.what;
            EXPECT_EQ(gm_rdi32(o + OR::StateTimer), r.mode == 3 ? 0 : 9) << r.what;
            EXPECT_EQ(lines("draw").size(), 1u) << r.what << ": still drawn this frame";
        } else {
            EXPECT_TRUE(lines("draw").empty()) << r.what;
        }
        const bool reset = r.ends && r.solid == 0 && r.exempt == 0;
        EXPECT_EQ(gm_rdf(mul), reset && r.beam0 ? 1.0f : 3.0f) << r.what;
        EXPECT_EQ(gm_rdi32(chain), reset && r.beam0 ? 0 : 5) << r.what;
        EXPECT_EQ(gm_rdi32(bonus), reset && r.beam0 ? 0 : 6) << r.what;
        EXPECT_EQ(gm_rdf(mul + 4), reset && r.beam1 ? 1.0f : 3.0f) << r.what;
        EXPECT_EQ(gm_rdi32(chain + 4), reset && r.beam1 ? 0 : 5) << r.what;
        EXPECT_EQ(gm_rdi32(bonus + 4), reset && r.beam1 ? 0 : 6) << r.what;
        EXPECT_EQ(rnd_calls, r.ring ? 1 : 0) << r.what;
    }
}

TEST_F(UpdateTest, PartScriptEndAndPartDestruction) {
    part q; q.hp = -1; q.blast = 1500;
    uint32_t o = put(0, 100, 100, 16, 16, {q, part{}});
    gm_wr16(part_at(0, 0) + OP::RunsScript, 0xFFFF);
    gm_wr32(part_at(0, 0) + OP::ScriptNo, 6);
    ends[6] = 1;
    update();
    EXPECT_EQ(lines("sound"), (std::vector<std::string>{"sound 32 0"}));
    EXPECT_EQ(lines("sparks"), (std::vector<std::string>{"sparks 1 150 104 104 112 111 0"}));
    EXPECT_EQ(lines("draw").size(), 1u) << "only part #1";
    EXPECT_EQ(gm_rdf(o + OR::HitPoints), 10.0f) << "the object is not hurt";
    EXPECT_TRUE(lines("points").empty());
    // A part with hit points out but no script of its own is not destroyed here.
    SetUp();
    put(0, 100, 100, 16, 16, {q});
    update();
    EXPECT_NE(gm_rd16(part_at(0, 0) + OP::Visible), 0);
    EXPECT_TRUE(lines("sparks").empty());

    // After its script the part blows up while its hit points are below 0, the sound by its blast value.
    struct row { float hp; bool ends; int32_t blast; std::vector<std::string> sound; bool sparks, visible; const char* what; };
    for (row r : {row{0, false, 1500, {}, false, true, "exactly 0 hit points: still there"},
                  row{0, true, 1500, {}, false, false, "the script ends at 0 hit points: hidden without a blast"},
                  row{-0.5f, false, 1499, {"sound 31 0"}, true, false, "below 0, blast 1499: the small sound"},
                  row{-0.5f, false, 1500, {"sound 32 0"}, true, false, "below 0, blast 1500: the large sound"}}) {
        SetUp();
        ends.clear();
        part z; z.hp = r.hp; z.blast = r.blast;
        put(0, 100, 100, 16, 16, {z, part{}});
        gm_wr16(part_at(0, 0) + OP::RunsScript, 0xFFFF);
        gm_wr32(part_at(0, 0) + OP::ScriptNo, 6);
        if (r.ends) ends[6] = 1;
        // Image 1's solid rows start at row 2: the blast's top is the outline's, not the source's.
        const uint32_t d1 = gk_elem(defs, 1);
        gm_wr32(d1 + rec::SpriteDefRecord::OutlineTop, 2);
        for (uint32_t k = 0; k < 2; k++) {
            gm_wr32(kit_sa_data(gm_rd32(d1 + rec::SpriteDefRecord::OutlineRowStart)) + 4u * k, (uint32_t)-1);
            gm_wr32(kit_sa_data(gm_rd32(d1 + rec::SpriteDefRecord::OutlineRowEnd)) + 4u * k, (uint32_t)-1);
        }
        update();
        EXPECT_EQ(lines("sound"), r.sound) << r.what;
        EXPECT_EQ(lines("sparks"), r.sparks ? std::vector<std::string>{"sparks 1 150 104 106 112 111 0"}
                                            : std::vector<std::string>{}) << r.what;
        EXPECT_EQ(lines("burst"), r.sparks ? std::vector<std::string>{"burst 100 102 116 115"}
                                           : std::vector<std::string>{}) << r.what;
        EXPECT_EQ(gm_rd16(part_at(0, 0) + OP::Visible) != 0, r.visible) << r.what;
        EXPECT_EQ(lines("draw").size(), r.visible ? 2u : 1u) << r.what;
    }
}

TEST_F(UpdateTest, LoopBookkeeping) {
    // Object 1 creates object 5 (above the bound) and object 1's parts grow during the loop.
    put(0, 0, 0, 16, 16, {part{}});
    uint32_t one = put(1, 0, 0, 16, 16, {part{}, part{}});
    gm_wr32(one + OR::ScriptNo, 7);
    static UpdateTest* self;
    self = this;
    gi_trace_form1(f1::g_004ACC70, "script", "L.L................", [](guest_cpu*, const std::vector<uint32_t>& a) {
        char b[64];
        snprintf(b, sizeof b, "ran %d", gm_rdi32(a[2]));
        self->script_calls.push_back(b);
        if (gm_rdi32(a[4]) == 7 && gm_rdi32(a[1]) == 0) {
            self->put(5, 0, 0, 16, 16, {part{}});
            gm_wr32(self->object(1) + OR::LastPart, 1);
        }
        gm_wr16(a[19], 0);
        return 0u;
    });
    gm_wr32(object(1) + OR::LastPart, 0);
    update();
    EXPECT_EQ(script_calls, (std::vector<std::string>{"ran 0", "ran 1"})) << "object 5 waits a frame";
    EXPECT_EQ(lines("draw").size(), 3u) << "the new LastPart counts from this frame: objects 0 and 1";
    // Dying objects outside the eight modes stay and are skipped.
    SetUp();
    for (int32_t k : {0, 1}) {
        uint32_t o = put(k, 0, 0, 16, 16, {part{}});
        gm_wr16(o + OR::Dying, 0xFFFF);
        gm_wr32(o + OR::DeathMode, k == 0 ? 8u : (uint32_t)-1);
    }
    update();
    EXPECT_TRUE(trace.empty());
    EXPECT_NE(gm_rd16(object(0) + OR::InUse), 0);
    EXPECT_NE(gm_rd16(object(1) + OR::InUse), 0);
    EXPECT_EQ(kit_log_count("desconhecido"), 0) << "no entry past the table is dispatched: " << kit_log_text();

    // A part whose script leaves its object released is neither drawn nor fires.
    SetUp();
    gun_types({{kGun}});
    part g; g.fire_mode = FM_ONCE;
    put(0, 0, 0, 16, 16, {g});
    gm_wr16(part_at(0, 0) + OP::RunsScript, 0xFFFF);
    gi_trace_form1(f1::g_004ACC70, "script", "L.L................", [](guest_cpu*, const std::vector<uint32_t>& a) {
        if (gm_rdi32(a[1]) == 1) gm_wr16(self->object(0) + OR::InUse, 0);
        gm_wr16(a[19], 0);
        return 0u;
    });
    update();
    EXPECT_TRUE(lines("draw").empty());
    EXPECT_TRUE(lines("mount").empty());
    EXPECT_EQ(gm_rdi32(part_at(0, 0) + OP::FireCounter), 0);
}

TEST_F(UpdateTest, DeathModeDispatchReachesTheFinalDestruction) {
    uint32_t o = put(0, 0, 0, 16, 16, {part{}});
    gm_wr16(o + OR::Dying, 0xFFFF);
    gm_wr32(o + OR::DeathMode, 4);
    gm_wrf(o + OR::X, 12.0f);   // cells the sequence's locals reuse hold other steps' values
    gm_wr16(me + me::DrawThisFrame, 0);
    gm_wr16(gd::SoundEnabled, 0);
    update();
    EXPECT_EQ(gm_rdi32(o + OR::StateTimer), 1) << kit_log_text();
    EXPECT_NE(gm_rd16(o + OR::InUse), 0);
    EXPECT_TRUE(script_calls.empty());
}

TEST_F(UpdateTest, BreakUpUnlocksThePartsAndFramesLeaveTheHeapAlone) {
    // A break-up releases the object (and its part array) with no lock left on it.
    uint32_t b = put(1, 300, 100, 16, 16, {part{}, part{}});
    gm_wr32(b + OR::BreaksOnTouch, 1);
    obstacle = -1;
    uint32_t desc = kit_rec(96).dyn_array(0, 6).str(8).build();
    gmem_move(lit::ObjectTypeDescriptor, desc, 64, "test");
    update();
    EXPECT_EQ(gm_rd16(b + OR::InUse), 0);
    EXPECT_EQ(gm_rd32(b + OR::Parts), 0u) << "the part array is released";
    EXPECT_EQ(kit_log_count("pendente"), 0) << kit_log_text();
    // A busy frame: scripts on object and part, a gun, drawing.
    obstacle = 0;
    gun_types({{kGun}});
    part q; q.fire_mode = FM_EVERY25;
    put(0, 100, 100, 16, 16, {q, part{}});
    gm_wr16(part_at(0, 0) + OP::RunsScript, 0xFFFF);
    update();
    const uint32_t top = g_top;
    for (int k = 0; k < 100; k++) update();
    EXPECT_EQ(g_top, top);
}

TEST_F(UpdateTest, BadStageData) {
    // BreakUp and GunSpawn naming types past ObjectTypes (4 records), a part whose entry is past its set.
    uint32_t b = put(0, 300, 100, 16, 16, {part{}});
    gm_wr32(b + OR::BreaksOnTouch, 1);
    gm_wr32(b + OR::BreakUp, 1093);
    obstacle = -1;
    part spawner; spawner.fire_mode = FM_ONCE; spawner.gun_type = -1;
    uint32_t g = put(1, 100, 100, 16, 16, {spawner});
    gm_wr32(g + OR::GunSpawn, -3);
    part bad; bad.entry = 7;
    uint32_t still = put(2, 100, 100, 16, 16, {bad});
    gm_wr32(still + OR::FacingMode, 1);   // standing still: the entry stays where it is
    update();
    update();
    EXPECT_TRUE(lines("made").empty());
    EXPECT_EQ(kit_log_count("g_004B5850 ObjectTypes (break-up)"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("g_004B5850 ObjectTypes (gun)"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("g_004B5850 SpriteSetRecord.Entries"), 1) << kit_log_text();
    EXPECT_EQ(lines("draw").size(), 2u) << "object 1 in both frames, never the part without an image";
    EXPECT_EQ(gm_rd16(b + OR::InUse), 0) << "the break-up goes on without its objects";
}

TEST_F(UpdateTest, TurningGunAimsAtTheShipsBoxCentre) {
    sct::gun_part turning = kGun;
    gun_types({{kGun}, {turning}});
    const uint32_t types = kit_sa_data(gm_rd32(gd::PoolATypes));
    gm_wr16(types + 16 + rec::PoolATypeRecord::TurnsWithPart, 0xFFFF);
    ship(1, 200, 300);
    using WR = rec::PlayerWeaponRecord;
    gm_wr32(weapons(1) + WR::HitBoxLeft, (uint32_t)-10);
    gm_wr32(weapons(1) + WR::HitBoxTop, (uint32_t)-20);
    gm_wr32(weapons(1) + WR::HitBoxRight, 11);
    gm_wr32(weapons(1) + WR::HitBoxBottom, 1);
    // The aimer shows image 5 of its own set: source (3, 5)-(28, 16), 25 x 11. The sizes here and of
    // the ship's box (21 x 21) are odd: each half is a whole number before it is added.
    sprite_sets({{1}, {2, 3}, {5}});
    solid_image(5, 28, 16);
    gm_wr32(gk_elem(defs, 5) + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Left, 3);
    gm_wr32(gk_elem(defs, 5) + rec::SpriteDefRecord::SrcRect + rec::RectRecord::Top, 5);
    part aimer; aimer.gun_type = 1; aimer.ox = 4; aimer.set = 2;
    part fixed; fixed.gun_type = 0;
    part stray; stray.gun_type = 9;
    uint32_t o = put(0, 100, 100, 16, 16, {aimer, fixed, stray});
    gm_wr32(o + OR::TargetPlayer, 1);
    for (int j = 0; j < 3; j++) gm_wrf(part_at(0, j) + OP::Angle, 33.0f);
    update();
    // From the image's centre (100 + 4 + 25 \ 2, 100 + 11 \ 2) to the box's centre
    // (200 - 10 + 21 \ 2, 300 - 20 + 21 \ 2) = (200, 290).
    uint32_t want = F(0);
    gi_run(0x4A7070u, {me, F(84), F(185), want});
    EXPECT_EQ(gm_rdf(part_at(0, 0) + OP::Angle), gm_rdf(want));
    EXPECT_EQ(stf(st::ObjWorkX), 84.0f);
    EXPECT_EQ(stf(st::ObjWorkY), 185.0f);
    EXPECT_EQ(sti(st::ObjWork180), 1);
    EXPECT_EQ(gm_rdf(part_at(0, 1) + OP::Angle), 33.0f) << "a gun that does not turn";
    EXPECT_EQ(gm_rdf(part_at(0, 2) + OP::Angle), 33.0f) << "a gun type past PoolATypes does not aim";
    EXPECT_EQ(kit_log_count("g_004B5850 PoolATypes (aim)"), 1) << kit_log_text();
    // Gun type 0 is a gun like any other: once it turns, its part aims.
    gm_wr16(types + rec::PoolATypeRecord::TurnsWithPart, 0xFFFF);
    update();
    EXPECT_NE(gm_rdf(part_at(0, 1) + OP::Angle), 33.0f) << "a turning gun of type 0";
}

}  // namespace
