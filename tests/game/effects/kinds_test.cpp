// The eighteen kind bodies: one row per kind (and per branch of the kinds
// that have several) with the record before, the calls the body makes, the
// Rnd draws it takes and the record after; then the same rows with drawing
// skipped for the frame. The debris kind has tests of its own.
#include "fx_kit.h"

namespace fxt {
namespace {

// One table entry fed to both kind tests. The rnd values are handed out in order, and their number
// is also the exact number of draws the body must take.
struct kind_row {
    const char* name;
    particle before;                  // Life is taken down by one in the common step
    std::vector<float> rnd;
    std::vector<std::string> calls;
    particle after;
    int16_t lin_after_body;           // TextureFilterLinear when the body is done (before the update clears it)
};

// The base record: at (10, 20), 16 pixels, Param 2, life 4 of 8 (3 of 8 = 0.375 after the step).
particle base(int kind) {
    particle p;
    // With these numbers a body works on life 3 of 8, and the quarters, halves and eighths that
    // follow have exact float values, so most expected results can be written down plainly. Three
    // different colour values make a swapped channel show up.
    p.x = 10; p.y = 20; p.size = 16; p.param = 2; p.life = 4; p.max_life = 8; p.kind = kind;
    p.red = 1; p.green = 0.5f; p.blue = 0.25f;
    return p;
}
// The record comes in by value, so f changes a copy and one base record can serve both the before
// and the after column.
particle with(particle p, std::function<void(particle&)> f) {
    f(p);
    return p;
}
// The after column for a kind whose body leaves the record alone: only the common step has run,
// taking life from 4 to 3. A waiting row starts from base instead, because a delayed record does
// not age.
particle aged(int kind) { return with(base(kind), [](particle& p) { p.life = 3; }); }

// The part of the arc call that is the same in each arc row, so that these rows differ only in the
// two end points.
const char* kArcTail = " w 8 seg 2 j 5 rgb 1 0.5 0.25 missing flag -1";

// The first draw of kind 0 picks the branch: 0.1 gives a vertical arc, 0.9 a horizontal one, and
// both limits, 0.25 and 0.75, fall to the diagonal. A straight arc takes three draws and a
// diagonal five. Each end point is a draw times Param across or times size down: 10 + 0.5 * 2 = 11
// and 20 + 0.25 * 16 = 24.
std::vector<kind_row> rows() {
    // A std::string is needed here because two C string literals or pointers cannot be joined with
    // +.
    std::string tail = kArcTail;
    // The glow of kind 2 is drawn at its old size and then grows: the quad spans 10 to 26, alpha
    // is 0.375 / 2 = 0.1875, and only then size becomes 18 and x 9, which keeps the centre at 18.
    // Kinds 6 and 9 change first and draw the new square, so the order of the two steps shows in
    // the corners. Kind 10 takes the square root of 0.375 as its alpha.
    return {
        {"0 vertical arc", base(0), {0.1f, 0.5f, 0.25f}, {"arc 11 20 10.5 36" + tail}, aged(0), -1},
        {"0 diagonal arc", base(0), {0.5f, 0.5f, 0.25f, 0.75f, 0.5f}, {"arc 11 24 11.5 28" + tail}, aged(0), -1},
        {"0 threshold is diagonal", base(0), {0.75f, 0, 0, 0, 0}, {"arc 10 20 10 20" + tail}, aged(0), -1},
        {"0 vertical threshold is diagonal", base(0), {0.25f, 0.5f, 0.25f, 0.75f, 0.5f}, {"arc 11 24 11.5 28" + tail},
         aged(0), -1},
        {"0 horizontal arc", base(0), {0.9f, 0.5f, 0.25f}, {"arc 10 28 12 24" + tail}, aged(0), -1},
        {"1 full-screen glow", base(1), {},
         {"corners 2 10 20 26 36", "colour 2 1 0.5 0.25 alpha 0.1875", "draw 2 add 0 lin -1"},
         with(aged(1), [](particle& p) { p.size = 18; p.x = 9; p.y = 19; }), -1},
        {"2 glow", base(2), {},
         {"corners 7 10 20 26 36", "colour 7 1 0.5 0.25 alpha 0.1875", "draw 7 add 0 lin -1"},
         with(aged(2), [](particle& p) { p.size = 18; p.x = 9; p.y = 19; }), -1},
        {"3 stretching glow", base(3), {},
         {"corners 7 10 20 12 36", "colour 7 1 0.5 0.25 alpha 0.375", "draw 7 add 0 lin -1"},
         with(aged(3), [](particle& p) { p.param = 6; p.size = 24; p.x = 8; p.y = 16; }), -1},
        {"4 rotating ring", base(4), {},
         {"rot 5 src 5 10 21 18 dst 10 20 26 36 rgb 1 0.5 0.25 alpha 0.2 angle 2", "draw 5 add -1 lin -1"},
         with(aged(4), [](particle& p) { p.x = 5; p.size = 26; p.y = 15; }), -1},
        {"5 scaling ring", base(5), {},
         {"rot 5 src 5 10 21 18 dst 10 20 26 36 rgb 1 0.5 0.25 alpha 0.5625 angle 2", "draw 5 add -1 lin -1"},
         with(aged(5), [](particle& p) { p.x = 6; p.size = 24; p.y = 16; }), -1},
        {"6 moving puff", base(6), {},
         {"corners 10 8.5 18.5 25.5 35.5", "colour 10 1 0.5 0.25 alpha 0.375", "draw 10 add -1 lin -1"},
         with(aged(6), [](particle& p) { p.x = 8.5f; p.size = 17; p.y = 18.5f; }), -1},
        {"9 waiting puff", with(base(9), [](particle& p) { p.delay = 3; }), {},
         {"corners 13 8 18 28 38", "colour 13 1 0.5 0.25 alpha 0.5", "draw 13 add -1 lin -1"},
         with(base(9), [](particle& p) { p.delay = 2; p.x = 8; p.size = 20; p.y = 18; }), -1},
        {"10 explosion", base(10), {},
         {"corners 18 10 20 26 36", "colour 18 1 0.5 0.25 alpha 0.6123725", "draw 18 add 0 lin -1"},
         with(aged(10), [](particle& p) { p.size = 18; p.x = 9; p.y = 19; }), -1},
        {"11 stretched grab", with(base(11), [](particle& p) { p.vx = 1; p.vy = 2; }), {},
         {"Blt overlay dst 0 0 22 14 from back 6 12 22 28 flags 16777216", "corners 6 1 12 37 48", "uv 6 0 0 1 1",
          "colour 6 1 0.5 0.25 alpha 0.375", "draw 6 add 0 lin -1"},
         with(aged(11), [](particle& p) { p.vx = 1; p.vy = 2; p.x = 11; p.y = 22; }), -1},
        {"11 unscaled grab", with(base(11), [](particle& p) { p.size = 14; p.param = 0; }), {},
         {"BltFast overlay at 0 0 from back 10 20 24 34 flags 16", "corners 6 10 20 24 34", "uv 6 0 0 1 1",
          "colour 6 1 0.5 0.25 alpha 0.375", "draw 6 add 0 lin 0"},
         with(aged(11), [](particle& p) { p.size = 14; p.param = 0; }), -1},
        {"13 rotating glow", base(13), {},
         {"rot 8 src 8 16 24 24 dst 10 20 26 36 rgb 1 0.5 0.25 alpha 0.1875 angle 2", "draw 8 add 0 lin -1"},
         with(aged(13), [](particle& p) { p.x = 6; p.size = 24; p.y = 16; }), -1},
        {"14 spinning glow", base(14), {},
         {"rot 1 src 1 2 17 10 dst 10 20 26 36 rgb 1 0.5 0.25 alpha 0.375 angle 20", "draw 1 add -1 lin -1"},
         with(aged(14), [](particle& p) { p.size = 18; p.x = 9; p.y = 19; }), -1},
        {"15 still ring", base(15), {},
         {"rot 5 src 5 10 21 18 dst 10 20 26 36 rgb 1 0.5 0.25 alpha 0.375 angle 2", "draw 5 add -1 lin -1"},
         aged(15), -1},
        {"15 waiting ring", with(base(15), [](particle& p) { p.delay = 3; }), {}, {},
         with(base(15), [](particle& p) { p.delay = 2; }), -1},
        {"16 additive glow", base(16), {},
         {"corners 2 10 20 26 36", "colour 2 1 0.5 0.25 alpha 0.1875", "draw 2 add -1 lin -1"},
         with(aged(16), [](particle& p) { p.size = 18; p.x = 9; p.y = 19; }), -1},
        {"17 masked unscaled grab", with(base(17), [](particle& p) { p.size = 12; p.param = 0; }), {},
         {"BltFast lens at 0 0 from back 10 20 22 32 flags 16", "BltFast lens at 0 0 from mask 3 6 19 14 flags 17",
          "blend_on", "corners 4 10 20 22 32", "uv 4 0 0 1 1", "colour 4 1 0.5 0.25 alpha 0.375",
          "draw 4 add 0 lin 0"},
         with(aged(17), [](particle& p) { p.size = 12; p.param = 0; }), -1},
        {"17 masked stretched grab", base(17), {},
         {"Blt lens dst 0 0 20 12 from back 10 20 26 36 flags 16777216",
          "BltFast lens at 0 0 from mask 3 6 19 14 flags 17", "blend_on", "corners 4 0 10 36 46", "uv 4 0 0 1 1",
          "colour 4 1 0.5 0.25 alpha 0.375", "draw 4 add 0 lin -1"},
         aged(17), -1},
        {"17 waiting grab", with(base(17), [](particle& p) { p.delay = 2; }), {}, {},
         with(base(17), [](particle& p) { p.delay = 1; }), -1},
    };
}

// Compares the fields one by one with non-fatal checks, so a single run reports each wrong field
// of a row. Floats are compared exactly, with no tolerance.
void expect_record(const particle& got, const particle& want, const std::string& what) {
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.vx, want.vx) << what;
    EXPECT_EQ(got.vy, want.vy) << what;
    EXPECT_EQ(got.red, want.red) << what;
    EXPECT_EQ(got.green, want.green) << what;
    EXPECT_EQ(got.blue, want.blue) << what;
    EXPECT_EQ(got.size, want.size) << what;
    EXPECT_EQ(got.delay, want.delay) << what;
    // Together with delay this tells the two paths apart: a waiting record loses one from delay
    // and keeps its life at 4, while a running one goes to 3.
    EXPECT_EQ(got.life, want.life) << what;
    EXPECT_EQ(got.max_life, want.max_life) << what;
    EXPECT_EQ(got.kind, want.kind) << what;
    EXPECT_EQ(got.param, want.param) << what;
}

class KindTest : public FxTest {
public:
    // One body through a whole update; the linear filter is watched through a
    // record of kind 99 placed after it (its update reads no field of the form).
    void run(const kind_row& row, bool drawing) {
        // The rows share one fixture, so the log, the queue of draws and the pool are all reset
        // here; otherwise calls and counts of an earlier row would leak into the next.
        trace.clear();
        rnd.assign(row.rnd.begin(), row.rnd.end());
        rnd_calls = 0;
        // This is -1 as a signed number, the mark of an empty pool. It has to come before put:
        // written afterwards, it would leave record 0 above the end that the update visits.
        gm_wr32(me + me::ParticleHighestUsed, 0xFFFFFFFFu);
        gm_wr32(me + me::ParticleFirstFree, 0);
        // Flags are 16-bit, with all bits set for true and 0 for false.
        gm_wr16(me + me::DrawThisFrame, drawing ? 0xFFFF : 0);
        // Starting with the filter off means that a "lin -1" in the log can only come from the
        // update itself. The unscaled grabs log "lin 0" because they draw with it off.
        gm_wr16(me + me::TextureFilterLinear, 0);
        put(0, row.before);
        frame();
    }
};

TEST_F(KindTest, EveryKindDrawsAndChangesItsRecordAsItsBodySays) {
    gm_wr32(me + me::StageClock, 95);
    for (const kind_row& row : rows()) {
        run(row, true);
        EXPECT_EQ(trace, row.calls) << row.name;
        // Checked apart from the calls, since a body could take a draw too many and still log the
        // right ones.
        EXPECT_EQ(rnd_calls, (int)row.rnd.size()) << row.name;
        expect_record(get(0), row.after, row.name);
        EXPECT_EQ(gm_rd16(me + me::TextureFilterLinear), 0u) << row.name << ": off after the loop";
    }
}

TEST_F(KindTest, WithoutDrawingOnlyTheArcsAreCalledAndTheRecordsChangeAlike) {
    gm_wr32(me + me::StageClock, 95);
    for (const kind_row& row : rows()) {
        run(row, false);
        std::vector<std::string> want;
        // In a skipped frame the other kinds must log nothing at all, so want stays empty for
        // them.
        if (row.before.kind == 0) want = row.calls;  // the arc drawer decides on drawing itself
        EXPECT_EQ(trace, want) << row.name;
        // Skipping the drawing must not change how many random numbers are used, or later random
        // choices would depend on which frames were drawn.
        EXPECT_EQ(rnd_calls, (int)row.rnd.size()) << row.name;
        expect_record(get(0), row.after, row.name);
    }
}

TEST_F(KindTest, TheExplosionFrameClimbsWithAgeAndAFramePastTheTableIsNotDrawn) {
    // Frames over a life of 12: CLng(6 - 6 Life / 12), ties to even.
    particle p = base(10);
    // Life starts one above the maximum because the common step runs before the body: the first
    // frame sees 12 of 12 and the twelfth sees 1. A Param of 0 keeps the size fixed.
    p.life = 13; p.max_life = 12; p.param = 0;
    put(0, p);
    std::vector<int> frames;
    for (int f = 0; f < 12; f++) {
        trace.clear();
        frame();
        // "corners " is eight characters long, so the two characters after it are the picture
        // number. A frame that drew nothing adds no entry and makes the list too short.
        if (!trace.empty()) frames.push_back(std::stoi(trace[0].substr(8, 2)) - SPR_EXPLOSION0);
    }
    // Life 11 gives 0.5, which rounds to 0, life 9 gives 1.5, which rounds to 2, and life 7 gives
    // 2.5, which also rounds to 2. That is why 2 and 4 appear three times and 1, 3 and 5 once.
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6}));

    // A last-frame literal beyond the seven pictures: the body skips the draw and still grows.
    gi_lit_r8(0x402530, 9.0);
    p.life = 2; p.max_life = 8; p.param = 2;
    put(0, p);
    trace.clear();
    frame();
    EXPECT_TRUE(trace.empty());
    // The frame number is worked out and stored even though nothing is drawn; 8 lies past the last
    // picture, 6.
    EXPECT_EQ(gm_rdi32(statics + st::ParticleScratch), 8);
    EXPECT_EQ(get(0).size, 18);
}

// ---- debris ----------------------------------------------------------------------

class DebrisTest : public FxTest {
public:
    uint32_t sets = 0;
    void SetUp() override {
        FxTest::SetUp();
        // Set 1 has three entries; entry 2 shows picture 21 (37 x 29, source (21, 42)-(37, 50)).
        sets = gi_declared_dyn("gd", 0, gd::SpriteSets, 2);
        uint32_t entries = gi_declared_dyn("rec.SpriteSetRecord", gk_elem(sets, 1), rec::SpriteSetRecord::Entries, 3);
        // Only entry 2 shows the debris picture, so a 21 in the log proves that the body used the
        // entry the stepper moved to.
        for (int k = 0; k < 3; k++)
            gm_wr32(gk_elem(entries, k) + rec::SpriteSetEntry::SpriteIndex, (uint32_t)(k == 2 ? SPR_DEBRIS : 0));
        gm_wrf(me + me::MotionFactor, 0.5f);
        gi_form1_slot(f1::g_004EABE0, gi_double_thunk("burst", 5, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            trace.push_back("burst " + num(gm_rdf(a[1])) + " " + num(gm_rdf(a[2])) + " " + num(gm_rdf(a[3])) + " " +
                            num(gm_rdf(a[4])));
            return 0u;
        }));
        // The stepper moves the animation to entry 2.
        on_anim = [](const std::vector<uint32_t>& a) { gm_wrf(gm_rd32(a[2] + 8), 2.0f); };
    }
    // Goes through the array descriptor: the data pointer is at offset 12 and a set takes 24
    // bytes, so this is the address of element 1. Within the set, offset 4 holds the quad flag and
    // offset 8 the entries array.
    uint32_t set1() const { return gm_rd32(sets + 12) + 24; }
    // Debris gives some fields another meaning: size is the sprite set number, red the angle and
    // green the position in the animation. Life picks the case, since the body sees one less: 4 is
    // a plain frame, 5 trails a puff and 2 is the last frame.
    particle debris(int32_t life) const {
        particle p;
        p.kind = 12; p.size = 1; p.x = 100; p.y = 200; p.vx = 1; p.vy = 2; p.red = 30; p.param = 6;
        p.life = life; p.max_life = 8;
        return p;
    }
};

TEST_F(DebrisTest, FallsTurnsAndShrinksOrRotatesByItsSet) {
    put(0, debris(4));
    frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"anim 1 type 4004 type 4004", "stretch 21 107 206 113 210 quad 0"}));
    particle q = get(0);
    EXPECT_EQ(q.x, 102.0f);  // moved twice by VX
    EXPECT_EQ(q.y, 204.0f);
    // Gravity is added after both moves, so y goes from 200 to 204 with the old speed of 2.
    EXPECT_EQ(q.vy, 2.5f);   // gravity
    EXPECT_EQ(q.red, 27.0f);
    EXPECT_EQ(q.green, 2.0f);
    EXPECT_EQ(gm_rdi32(statics + st::ParticleScratch), SPR_DEBRIS);
    // At 3/8 of its life the 16 by 8 picture loses 5/8 of its size, half of that on each side: 16
    // * 0.625 / 2 = 5 and 8 * 0.625 / 2 = 2.5, kept as 2. The drawn rectangle is therefore 102 + 5
    // to 118 - 5 and 204 + 2 to 212 - 2.
    EXPECT_EQ(gm_rdi32(statics + st::ParticleHalfW), 5);
    EXPECT_EQ(gm_rdi32(statics + st::ParticleHalfH), 2);
    // Life is 3 in the body, an odd number, so no puff is made and no draw is taken.
    EXPECT_EQ(rnd_calls, 0);

    gm_wr16(set1() + 4, 0xFFFF);  // the set draws as quads: rotated by Red, white, alpha 2 frac
    put(0, debris(4));
    trace.clear();
    frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"anim 1 type 4004 type 4004",
                                               "rot 21 src 21 42 37 50 dst 102 204 118 212 rgb 1 1 1 alpha 0.75 angle 27",
                                               "draw 21 add 0 lin -1"}));
}

TEST_F(DebrisTest, TheLastFrameBurstsOverThePictureAndPlaysTheSound) {
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    put(0, debris(2));
    frame();
    // Fatal on purpose: the next lines index the log and would read past its end if it were
    // shorter.
    ASSERT_GE(trace.size(), 3u);
    // The burst covers the place after the move, (102, 204), plus the picture's 16 by 8.
    EXPECT_EQ(trace[1], "burst 102 204 118 212");
    EXPECT_EQ(trace[2], "sound 77 (element 0) 0 pos type 2 value 0 vol byref SoundVolume missing missing");
    EXPECT_EQ(trace.size(), 4u);  // then the drawing

    gm_wr16(gd::SoundEnabled, 0);
    put(0, debris(2));
    trace.clear();
    frame();
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const std::string& s) { return s.rfind("sound", 0) == 0; }),
              0);
    // Life goes from 1 to 0 here, and the common step frees the record before its body runs.
    frame();  // freed in the next frame
    EXPECT_EQ(gm_rd16(particle_at(0) + 0x30), 0u);
}

TEST_F(DebrisTest, AnEvenLifeTrailsAPuffThatTheFrameVisitsOnlyBelowItsEnd) {
    // The debris at 0 and a long-lived record at 9: the puff goes to 1, inside the captured end.
    put(0, debris(5));
    particle idle;
    idle.life = 100; idle.max_life = 100;
    put(9, idle);
    // The hint sends the puff to record 1, which the loop has still to reach in this frame because
    // record 9 sets the end.
    gm_wr32(me + me::ParticleFirstFree, 1);
    rnd = {0.75f, 0.25f};
    frame();
    EXPECT_EQ(rnd_calls, 2);
    particle puff = get(1);
    EXPECT_EQ(puff.kind, 10);
    EXPECT_EQ(puff.size, 6);
    EXPECT_EQ(puff.max_life, 12);
    EXPECT_EQ(puff.life, 11);            // visited: aged once
    EXPECT_EQ(puff.x, 117.5f);           // (102 + 37 \ 2 - 6 \ 2) moved by 2 r1 - 1
    EXPECT_EQ(puff.y, 214.5f);           // (204 + 29 \ 2 - 3) moved by 2 r2 - 1
    EXPECT_EQ(puff.red, 1.0f);
    EXPECT_EQ(puff.delay, 0);

    // The debris as the highest record: its puff lands above the end and waits.
    DebrisTest::SetUp();
    put(9, debris(5));
    gm_wr32(me + me::ParticleFirstFree, 10);
    rnd = {0.75f, 0.25f};
    frame();
    EXPECT_EQ(highest(), 10);
    EXPECT_EQ(get(10).life, 12);
    // Not yet moved: 102 + 18 - 3 = 117. The half pixel from the first draw is added only when the
    // update visits the puff.
    EXPECT_EQ(get(10).x, 117.0f);
}

TEST_F(DebrisTest, AMissingSetEntryOrPictureDrawsNothingAndStillMoves) {
    struct miss { const char* name; std::function<void()> spoil; const char* log; };
    // Each case breaks one link on the way from record to picture: set 7 of two, entry 5 of three,
    // or picture 99. In the last one, 32 skips two entries of 16 bytes and 4 reaches the picture
    // number.
    const miss cases[] = {
        {"set", [this] { gm_wr32(particle_at(0) + 0x20, 7); }, "debris sprite set"},
        {"entry", [this] { on_anim = [](const std::vector<uint32_t>& a) { gm_wrf(gm_rd32(a[2] + 8), 5.0f); }; },
         "debris sprite-set entry"},
        {"picture", [this] { gm_wr32(gm_rd32(gm_rd32(set1() + 8) + 12) + 32 + 4, 99); }, "debris picture"},
    };
    for (const miss& m : cases) {
        // The record is written before spoil, because the set case changes a field in it that put
        // would overwrite.
        put(0, debris(2));
        m.spoil();
        trace.clear();
        frame();
        // Life is put back to 2 so that the second frame runs the body again, instead of freeing
        // the record.
        put(0, with(get(0), [](particle& p) { p.life = 2; }));
        frame();
        // Two frames met the same miss, so a count of 1 shows that it is logged once and not in
        // each frame.
        EXPECT_EQ(kit_log_count(m.log), 1) << m.name;
        // Only the stepper and the burst over a picture of size 0 at the debris' place.
        ASSERT_EQ(trace.size(), 4u) << m.name;
        EXPECT_EQ(trace[0].substr(0, 4), "anim") << m.name;
        EXPECT_EQ(trace[1], "burst 102 204 102 204") << m.name;
        // The second frame moves twice with the speed gravity left behind: 204 + 2 * 2.5 = 209.
        EXPECT_EQ(trace[3], "burst 104 209 104 209") << m.name;
        EXPECT_EQ(get(0).vy, 3.0f) << m.name;
        // Rebuilds the sets and the stepper that the case has spoiled, so the next one starts with
        // only its own link broken.
        DebrisTest::SetUp();
    }
}

}  // namespace
}  // namespace fxt
