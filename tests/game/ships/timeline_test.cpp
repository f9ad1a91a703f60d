// The stage timeline and its catch-up over a synthetic stage: seven tracks of
// five-Long events, the image's table of actions shuffled, run frame by frame
// to the stage length.
#include <cmath>
#include <climits>
#include "ships_kit.h"
#include "machine/cpu.h"
#include "vbrt/variant.h"

namespace shipt {
namespace {

typedef rec::SlotPoolSettingRecord TR;
typedef rec::SlotPoolEntry EV;

enum : uint32_t {
    POOL = 0x50CAF6u, EFFECT = 0x50CB93u, SAVE1P = 0x50CC2Du, SAVE2P = 0x50CCDEu, ITEM = 0x50CDB2u,
    STRAY = 0x50CE40u,  // an address of the table that names no action
    NO_SCROLL = 0x401400u, CATCH_UP = 0x403820u, NEW_OBJECT = 0x575FF0u,
};
struct Ev { int32_t time, kind, a, b, c; };

class TimelineTest : public ShipsTest {
public:
    uint32_t types = 0, sounds = 0;
    void SetUp() override {
        ShipsTest::SetUp();
        // Kinds 0..7 lead to the actions in an order of the fixture's own.
        gi_lit_jump(lit::TimelineKindTable, {EFFECT, POOL, ITEM, SAVE2P, SAVE1P, ITEM, STRAY, POOL});
        gi_lit_r4(CATCH_UP, 100.0f);
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        types = kit_sa_data(gi_declared_dyn("gd", 0, gd::ObjectTypes, 3));
        sounds = kit_sa_data(gi_declared_dyn("gd", 0, gd::StageSoundSlots, 3));
        for (uint32_t i = 0; i < 3; i++) gm_wr32(sounds + 4 * i, 70 + i);
        gm_wr32(gd::StageSoundCount, 2);
        for (int l = 0; l < 7; l++) events(l, {});
        gi_trace_form1(f1::g_004EA200, "pool", "LLLLL");
        gi_trace_form1(f1::g_004A88E0, "effect", "LLL.", [](guest_cpu*, const std::vector<uint32_t>& v) {
            gi_trace().back() += gm_rd16(v[4]) == VT_ERROR ? " missing" : " present";
            return 0u;
        });
        gi_trace_form1(f1::g_005202B0, "save", "LLL");
        gi_trace_form1(f1::g_004D16E0, "item", "vfffFff");
        gi_trace_form1(f1::g_004AC700, "message", "L");
        // Position, frequency and pan shown; the volume by its address.
        gi_trace_form1(f1::g_004EEAA0, "sound", "LLV.VV", [](guest_cpu*, const std::vector<uint32_t>& v) {
            bool vol = gm_rd16(v[4]) == (VT_I4 | VT_BYREF) && gm_rd32(v[4] + 8) == gd::MessageSoundVolume;
            gi_trace().back() += vol ? " msgvol" : " ?vol";
            return 0u;
        });
        gi_trace_proc(NEW_OBJECT, "new_object", ".LLLL", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            gi_trace().back() += " type " + std::to_string((int32_t)(v[0] - types) / (int32_t)rec::ObjectTypeRecord::SIZE);
            return 0u;
        });
        gi_trace_proc(STRAY, "stray", "");
    }
    uint32_t track(int l) const { return gm_rd32(gd::SlotPoolSettings) + TR::SIZE * (uint32_t)l; }
    void events(int l, std::vector<Ev> evs, float speed = 1.0f, float offset = 0.0f) {
        uint32_t t = track(l);
        uint32_t d = kit_sa_data(gi_declared_dyn("rec.SlotPoolSettingRecord", t, TR::Events, (uint32_t)evs.size()));
        for (size_t i = 0; i < evs.size(); i++) {
            uint32_t e = d + EV::SIZE * (uint32_t)i;
            const Ev& v = evs[i];
            for (uint32_t k = 0; k < 5; k++) gm_wr32(e + 4 * k, (uint32_t)(&v.time)[k]);
        }
        gm_wr32(t + TR::LastEntry, (uint32_t)((int)evs.size() - 1));
        gm_wr32(t + TR::NextEntry, 0);
        gm_wrf(t + TR::Speed, speed);
        gm_wrf(t + TR::ScrollFraction, offset);
    }
    int32_t next(int l) const { return gm_rdi32(track(l) + TR::NextEntry); }
    void stage() {
        events(0, {{1, 1, 1, 1, 1}, {3, 1, 11, 0, 100}, {3, 1, 12, 5, 110}, {5, 8, 0, 0, 0}, {6, -1, 0, 0, 0}}, 2.0f);
        events(1, {{4, 0, 7, 21, 200}, {5, 2, 30, 40, 250}, {6, 5, 31, 41, 260}}, 3.0f, 4.0f);
        events(2, {{7, 4, -51, 0, 300}, {7, 3, 61, 0, 310}}, 1.0f, 0.5f);
        events(3, {{3, 6, 0, 0, 0}});
        events(4, {{2, 0, 1, 9, 320}, {3, 1, 2, 1, 0}, {4, 1, 2, 2, 0}, {4, 1, 0, 0, 0}, {5, 1, 1, 3, 0},
                   {5, 2, 6, 0, 0}, {6, 0, 2, 4, 330}});
        events(6, {{8, 7, 1, 0, 50}});
        gm_wr32(me + me::StageClock, 2);
        gm_wr32(me + me::StageLength, 158);
    }
    // Frames until StageOutcome is set (at most `cap`); the clock at which the
    // exit locks appeared.
    int run(int cap, int* locked_at = nullptr) {
        int frames = 0;
        while (gm_rdi32(me + me::StageOutcome) == 0 && frames < cap) {
            gi_run(0x0050C9F0u, {me});
            frames++;
            if (locked_at && *locked_at < 0 && gm_rdi32(player(0) + PR::ControlsLocked) == 1)
                *locked_at = gm_rdi32(me + me::StageClock);
        }
        return frames;
    }
};

// The whole stage in a one-player game: every action with its arguments, in
// the order of the tracks within a frame; the locks 150 frames before the end;
// the end exactly at the stage length.
TEST_F(TimelineTest, OnePlayerStageToTheEnd) {
    stage();
    int locked_at = -1;
    EXPECT_EQ(run(500, &locked_at), 156);
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 158);
    EXPECT_EQ(gm_rdi32(me + me::StageOutcome), 2);
    EXPECT_EQ(locked_at, 8);
    EXPECT_EQ(gm_rdi32(player(1) + PR::ControlsLocked), 1);
    EXPECT_EQ(gm_rdi32(st + st::TimelineTrack), 7);
    EXPECT_EQ(trace, (std::vector<std::string>{
                         // clock 2
                         "new_object 9 2 320 800 type 1",
                         // clock 3: both events of track 0 of this time, in array order
                         "pool 0 11 100 800 0", "pool 0 12 110 800 5", "stray", "sound 72 1 Missing Missing Missing msgvol",
                         // clock 4
                         "effect 1 21 200 missing", "sound_stop 72", "sound 70 0 Missing Missing Missing msgvol",
                         // clock 5: item kind 0 at SpawnOffsetX + the image's 796 (the others enter at 800)
                         "item 0 800 250 -3 0 30 40", "message 6",
                         // clock 6: Kind -1 of track 0 does nothing; the object type 2
                         "item 3 800 260 -3 0 31 41", "new_object 4 6 330 800 type 2",
                         // clock 7: only the one-player save point, x = 0.5 + 800 + (-51 \ 2)
                         "save 776 300 -51",
                         // clock 8
                         "pool 6 1 50 800 0"}));
    const int32_t last[7] = {5, 3, 2, 1, 7, 0, 1};
    for (int l = 0; l < 7; l++) EXPECT_EQ(next(l), last[l]) << l;
}

// Two players: the other save point (830.5 rounds to even); the sounds are
// left out without SoundEnabled; a stage shorter than 150 frames never locks.
TEST_F(TimelineTest, TwoPlayersNoSoundShortStage) {
    stage();
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr16(gd::SoundEnabled, 0);
    gm_wr32(me + me::StageLength, 120);
    int locked_at = -1;
    EXPECT_EQ(run(500, &locked_at), 118);
    EXPECT_EQ(locked_at, -1);
    EXPECT_EQ(lines("save"), (std::vector<std::string>{"save 830 310 61"}));
    EXPECT_EQ(count("sound") + count("sound_stop"), 0);
    EXPECT_EQ(next(4), 7);
}

// The clock counts on past the stage length: the end and the locks are written
// at the exact values only; a frame with nothing due only advances the clock.
TEST_F(TimelineTest, ExactValuesOnly) {
    gm_wr32(me + me::StageLength, 200);
    gm_wr32(me + me::StageClock, 49);
    gi_run(0x0050C9F0u, {me});
    EXPECT_EQ(gm_rdi32(player(0) + PR::ControlsLocked), 1);
    gm_wr32(player(0) + PR::ControlsLocked, 3);
    gi_run(0x0050C9F0u, {me});
    EXPECT_EQ(gm_rdi32(player(0) + PR::ControlsLocked), 3);
    gm_wr32(me + me::StageClock, 200);
    gi_run(0x0050C9F0u, {me});
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 201);
    EXPECT_EQ(gm_rdi32(me + me::StageOutcome), 0);
    EXPECT_TRUE(trace.empty());
}

// Indices from the stage file: an object type past the array, a sound in a
// stage without sounds and an event index past the array are skipped with one
// log line each; NextEntry moves on.
TEST_F(TimelineTest, StageFileIndicesChecked) {
    events(4, {{0, 0, 99, 0, 0}, {0, 1, 0, 0, 0}, {0, 2, 3, 0, 0}});
    gm_wr32(gd::StageSoundCount, (uint32_t)-1);
    events(1, {{0, 1, 5, 0, 9}});
    gm_wr32(track(1) + TR::LastEntry, 3);  // claims more events than the array holds
    gi_run(0x0050C9F0u, {me});
    EXPECT_EQ(trace, (std::vector<std::string>{"pool 1 5 9 800 0", "message 3"}));
    EXPECT_EQ(next(4), 3);
    EXPECT_EQ(next(1), 4);
    EXPECT_EQ(kit_log_count("g_0050C9F0 ObjectTypes"), 1);
    EXPECT_EQ(kit_log_count("g_0050C9F0 Entries"), 1);
    EXPECT_EQ(kit_log_count("fase sem sons"), 1);

    // A StageSoundCount of 0 is a stage with one sound: its event plays.
    SetUp();
    gm_wr32(gd::StageSoundCount, 0);
    events(4, {{0, 1, 0, 0, 0}});
    gi_run(0x0050C9F0u, {me});
    EXPECT_EQ(trace, (std::vector<std::string>{"sound 70 0 Missing Missing Missing msgvol"}));
    EXPECT_EQ(kit_log_count("fase sem sons"), 0);
}

// ---- catch-up ------------------------------------------------------------------

// The literal loop of the catch-up, step by step, as the reference.
struct Model {
    std::vector<std::string> calls;
    int32_t t_cell = 0, x_cell = 0;
    void run(int l, const std::vector<Ev>& ev, int32_t* nexte, int32_t last_entry, float speed, float no_scroll,
             float dist, int32_t clock) {
        if (speed == no_scroll) return;
        double v = (double)clock - std::floor((double)dist / (double)speed);
        int32_t first = (v >= 2147483647.5 || v < -2147483648.5 || std::isnan(v)) ? INT_MIN : (int32_t)std::nearbyint(v);
        int64_t t = first;
        for (; t <= clock - 1; t++) {
            double x = 796.0 - std::floor((double)speed * (double)(clock - (int32_t)t));  // the image's Double
            x_cell = (x >= 2147483647.5 || x < -2147483648.5) ? INT_MIN : (int32_t)std::nearbyint(x);
            while (*nexte <= last_entry) {
                const Ev& e = ev[(size_t)*nexte];
                if (e.time > t) break;
                if (e.time == t && l != 4 && e.kind == 0)
                    calls.push_back("pool " + std::to_string(l) + " " + std::to_string(e.a) + " " + std::to_string(e.c) +
                                    " " + std::to_string(x_cell) + " 0");
                ++*nexte;
            }
        }
        t_cell = (int32_t)t;
    }
};

// Rows of track speeds: the no-scroll speed (never caught up, but its offset
// cleared), 2.0 and a tiny speed that reaches back 10^8 frames; each against
// the literal loop.
TEST_F(TimelineTest, CatchUpAgainstTheLiteralLoop) {
    // 3 makes a reach of Int(100 / 3) = 33 steps: the event at 966 is one step too early for it.
    // 2.5 puts a step 3 back at 7.5 pixels: Int takes 7 off the entry x, where
    // rounding the difference alone would take 8 (half to even).
    const float speeds[] = {kS(NO_SCROLL), 2.0f, 1e-6f, 3.0f, 2.5f};
    for (float speed : speeds) {
        SCOPED_TRACE(speed);
        SetUp();
        const int32_t clock = 1000;
        std::vector<Ev> a = {{-5000, 0, 1, 0, 10}, {930, 0, 2, 0, 20}, {950, 1, 3, 0, 30}, {950, 0, 4, 0, 40},
                             {966, 0, 9, 0, 90}, {999, 0, 5, 0, 50}, {1000, 0, 6, 0, 60}};
        if (speed == 2.5f) a.insert(a.end() - 2, Ev{997, 0, 10, 0, 100});
        std::vector<Ev> b = {{960, 0, 7, 0, 70}, {970, 2, 8, 0, 80}};
        events(0, a, speed, 9.0f);
        events(4, a, speed, 9.0f);
        events(5, b, 3.0f, 9.0f);
        gm_wr32(me + me::StageClock, (uint32_t)clock);
        Model m;
        int32_t n[7] = {0, 0, 0, 0, 0, 0, 0};
        const std::vector<Ev> none;
        for (int l = 0; l < 7; l++) {
            const std::vector<Ev>& ev = l == 0 || l == 4 ? a : l == 5 ? b : none;
            const float sp = l == 0 || l == 4 ? speed : l == 5 ? 3.0f : 1.0f;
            m.run(l, ev, &n[l], (int32_t)ev.size() - 1, sp, kS(NO_SCROLL), 100.0f, clock);
        }
        gi_run(0x0050D230u, {me});
        EXPECT_EQ(lines("pool"), m.calls);
        if (speed == 2.0f) {
            EXPECT_EQ(m.calls, (std::vector<std::string>{"pool 0 4 40 696 0", "pool 0 9 90 728 0", "pool 0 5 50 794 0"}));
        }
        if (speed == 3.0f) {
            EXPECT_EQ(m.calls, (std::vector<std::string>{"pool 0 5 50 793 0"}));
        }
        if (speed == 2.5f) {
            EXPECT_EQ(m.calls, (std::vector<std::string>{"pool 0 9 90 711 0", "pool 0 10 100 789 0", "pool 0 5 50 794 0"}));
        }
        for (int l = 0; l < 7; l++) EXPECT_EQ(next(l), n[l]) << l;
        const uint32_t sb = st;
        EXPECT_EQ(gm_rdi32(sb + st::CatchUpTrack), 7);
        EXPECT_EQ(gm_rdi32(sb + st::CatchUpTime), m.t_cell);
        EXPECT_EQ(gm_rdi32(sb + st::CatchUpX), m.x_cell);
        for (int l = 0; l < 7; l++) EXPECT_EQ(gm_rdf(track(l) + TR::ScrollFraction), 0.0f) << l;
        if (speed == kS(NO_SCROLL)) {
            EXPECT_EQ(next(0), 0);
        } else {
            EXPECT_GT(next(0), 0);
        }
    }
}

}  // namespace
}  // namespace shipt
