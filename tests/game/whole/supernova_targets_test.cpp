// The SUPERNOVA of every kind fired at a field full of objects, with every
// game procedure real: tough ones that outlast its hits, weak ones its first
// hit destroys and ones it passes by; each kind locks onto, strikes and
// scores the targets it finds.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"

namespace wgk {
namespace {

typedef rec::PlayerRecord PR;
typedef rec::ObjectRecord OR;
typedef rec::PyrocoreParticleRecord PP;
enum : int32_t {
    ACT_RIGHT = 2, ACT_SHOOT = 4, ACT_SUPERNOVA = 9,
    SHIP_LINE = 280,
    EV_ITEM = 2, V_PARTICLE = 0,
    T_BLAST_EXEMPT = 6,   // the Long of an object type that keeps it out of a SUPERNOVA's reach
    FIELD_FULL_AT = 140,  // the stage frame by which the first wave has entered
    WAVE = 250,
    STUTTER_EVERY = 9, STUTTER_MS = 100,
};

class SupernovaTargets : public FrontEndTest, public ::testing::WithParamInterface<std::vector<int32_t>> {
protected:
    rich_stage stage() const {
        rich_stage s;
        const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
        s.scripts.push_back({"drift", {{LABEL, {5}}, {STEP, {-1, 0}}, {GOTO, {5}}}});
        s.scripts.push_back({"spread", {{LABEL, {5}}, {STEP, {-2, 1}}, {GOTO, {5}}}});
        auto type = [](const char* name, int32_t points, bool exempt) {
            stage_type t;
            t.name = name;
            t.hit_points = points;
            t.parts[0].hit_points = points;
            if (exempt) t.longs[T_BLAST_EXEMPT] = 1;
            return t;
        };
        s.types = {type("tough", 100000, false), type("weak", 20, false), type("exempt", 100000, true)};
        // Off the ship's line, above and below it: the ship's own shots hit none of them.
        const int32_t lines[] = {60, 140, 200, 360, 430, 480};
        // A wave of twelve every WAVE frames.
        for (int w = 0; w < 12; w++)
            for (int k = 0; k < 12; k++) s.tracks[4].push_back({10 + WAVE * w + 10 * k, 0, k % 3, 0, lines[k % 6]});
        // Two particles fly in on the ship's line.
        s.scroll[0] = 8;
        s.tracks[0].push_back({10, EV_ITEM, V_PARTICLE, 16, SHIP_LINE});
        s.tracks[0].push_back({18, EV_ITEM, V_PARTICLE, 16, SHIP_LINE});
        s.length = 20000;
        return s;
    }
    bool detonating() const { return gm_rdi16(g_form1 + me::BehaviourFlag) != 0; }
    // The objects in play, by type name.
    std::multiset<std::string> objects() const {
        std::multiset<std::string> m;
        for (int32_t i = 0; i <= gm_rdi32(gd::ObjectHighestUsed); i++) {
            const uint32_t o = gk_fixed_elem(gd::ObjectTable, i);
            if (o && gm_rd16(o + OR::InUse) != 0) m.insert(kit_read_bstr(gm_rd32(o + OR::TypeName)));
        }
        return m;
    }
};

TEST_P(SupernovaTargets, EachKindStrikesTheObjectsOnTheField) {
    write_stage_pack(*this, stage());
    typing = "ACE\r";
    const std::vector<int32_t> kinds = GetParam();
    size_t next = 0;          // the kind fired next
    int phase = 0;            // 0 waiting for a full field, 1 held until it fires, 2 running, 3 let go
    int since = 0;
    std::vector<int32_t> fired;
    std::vector<int32_t> score_gain;
    std::vector<size_t> weak_before, weak_after, tough_before, tough_after, exempt_before, exempt_after;
    int32_t score0 = 0;
    std::vector<std::string> timed_out;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int n = frame - stage_at;
        if (n % STUTTER_EVERY == 0) gi_now() += STUTTER_MS;   // the machine falls behind: a frame goes undrawn
        if (n == 0) keys.push_back({frame + 1, {key_of(ACT_RIGHT), key_of(ACT_SHOOT)}});
        if (n == 20) keys.push_back({frame + 1, {key_of(ACT_SHOOT)}});
        since++;
        if (phase == 0) {
            if (n < FIELD_FULL_AT || gm_rdi32(ship() + PR::SelectedParticle) < 0 || objects().count("weak") < 3) return false;
            keys.push_back({frame + 1, {key_of(ACT_SUPERNOVA)}});
            phase = 1;
            since = 0;
            const std::multiset<std::string> m = objects();
            weak_before.push_back(m.count("weak"));
            tough_before.push_back(m.count("tough"));
            exempt_before.push_back(m.count("exempt"));
            score0 = gm_rdi32(ship() + PR::Score);
        } else if (phase == 1) {
            if (!detonating()) {
                const int32_t sel = gm_rdi32(ship() + PR::SelectedParticle);
                if (sel >= 0)
                    gm_wr32(gk_fixed_elem(g_form1 + me::PyrocoreParticles, (uint32_t)sel) + PP::ParticleType,
                            (uint32_t)kinds[next]);
                if (since > 10) {
                    timed_out.push_back("fire " + std::to_string(kinds[next]));
                    return true;
                }
                return false;
            }
            fired.push_back(gm_rdi32(g_form1 + me::SupernovaKind));
            if (getenv("WHOLE_STEPS")) printf("fired %d at %d, %d objects\n", fired.back(), n, (int)objects().size());
            keys.push_back({frame + 1, {}});
            phase = 2;
            since = 0;
        } else if (phase == 2) {
            if (detonating()) {
                if (since > 1200) {
                    timed_out.push_back("end " + std::to_string(kinds[next]));
                    return true;
                }
                return false;
            }
            const std::multiset<std::string> m = objects();
            weak_after.push_back(m.count("weak"));
            tough_after.push_back(m.count("tough"));
            exempt_after.push_back(m.count("exempt"));
            if (getenv("WHOLE_STEPS")) printf("ended at %d after %d\n", n, since);
            score_gain.push_back(gm_rdi32(ship() + PR::Score) - score0);
            next++;
            if (next == kinds.size()) return true;
            phase = 0;
        }
        return false;
    };
    max_frames = 5000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(timed_out, std::vector<std::string>{});
    EXPECT_EQ(fired, kinds);
    // Every weak target on the field was destroyed and scored (its points are its hit points); the tough
    // ones outlasted the hits and the exempt ones were passed by.
    ASSERT_EQ(score_gain.size(), kinds.size());
    for (size_t k = 0; k < kinds.size(); k++) {
        if (getenv("WHOLE_STEPS"))
            printf("kind %d weak %zu -> %zu tough %zu -> %zu exempt %zu -> %zu score +%d\n", fired[k], weak_before[k],
                   weak_after[k], tough_before[k], tough_after[k], exempt_before[k], exempt_after[k], score_gain[k]);
        EXPECT_GE(score_gain[k], 20 * (int32_t)weak_before[k]) << "kind " << kinds[k];
        EXPECT_GE(tough_after[k], tough_before[k]) << "kind " << kinds[k];
        EXPECT_GE(exempt_after[k], exempt_before[k]) << "kind " << kinds[k];
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SupernovaTargets,
                         ::testing::Values(std::vector<int32_t>{-1, 1, 2}, std::vector<int32_t>{3, 4, 5},
                                           std::vector<int32_t>{6, 7, 8}, std::vector<int32_t>{0}));

}  // namespace
}  // namespace wgk
