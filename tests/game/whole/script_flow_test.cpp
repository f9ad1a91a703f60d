// An object's script on the roads the every-instruction script leaves out,
// with every game procedure real: every operand code the interpreter knows
// read into a variable and copied into a global one, values stored through
// every target code, counted loops (nested, rising and falling), the five
// comparisons of a test with the nested blocks a skipped test passes over,
// a part test on a missing part, a placement, flights to a point that
// accelerate, run out of speed and end the script, and a part that releases
// another object. What the script computes is read back from the game's
// global script variables.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

typedef rec::ObjectRecord OR;
enum : int32_t {
    SHIP_LINE = 280, PLAY_FRAMES = 330, FIRST_MARK = 10,
    // The operand codes (the image's constants) and the target codes of the store.
    C_VAR0 = 32755, C_VAR1 = 32754, C_VAR5 = 32750, C_VAR7 = 32748, C_PARAM0 = 32770, C_PARAM13 = 32783,
    C_SHIP_KIND = 32786, C_LAST_PLAYER = 32785, C_STRENGTH = 32768, C_MINUS_WIDTH = 32784, C_MINUS_HEIGHT = 32769,
    C_FIELD_W = 32767, C_FIELD_H = 32766, C_SHIP_X = 32763, C_SHIP_Y = 32762, C_BIRTH = 32765, C_TAG = 32764,
    C_POS_X = 32761, C_POS_Y = 32760, C_SPEED = 32757, C_CLOCK = 32756, C_POINT_Y = 32758, C_POINT_X = 32759,
    // Opcodes the interpreter tests itself.
    MOVE_END = 1, MOVE_ACCEL = 3, LABEL = 11, IF = 13, ELSE = 14, END_IF = 15, IF_OBSTACLE = 16, FOR = 35,
    NEXT = 36, IF_GONE = 44,
    // The comparison codes of a test.
    CMP_LT = -2, CMP_LE = -1, CMP_EQ = 0, CMP_GE = 1, CMP_GT = 2,
    T_GUN_SPAWN = 7,
};

class ScriptFlow : public FrontEndTest {};

TEST_F(ScriptFlow, OperandsTargetsLoopsTestsAndFlights) {
    const int32_t SET_VALUE = opcode_of(0x4AD944u), SET_GLOBAL = opcode_of(0x4AECBCu), SET_SPEED = opcode_of(0x4ACE15u),
                  SET_RANDOM = opcode_of(0x4ADAFFu), SET_POSITION = opcode_of(0x4B462Au),
                  PART_IMAGE = opcode_of(0x4ACF17u), FIRE_GUN = opcode_of(0x4AD20Fu),
                  GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
    std::vector<stage_op> ops;
    auto op = [&](int32_t code, std::vector<float> a) {
        a.resize(16, 0.0f);
        ops.push_back({code, a});
    };
    int32_t next_global = FIRST_MARK;
    // A global variable set to what operand code `code` reads, through variable 0.
    std::map<std::string, int32_t> at;
    auto read = [&](const std::string& what, float code) {
        op(SET_VALUE, {(float)C_VAR0, code});
        op(SET_GLOBAL, {(float)next_global, (float)C_VAR0});
        at[what] = next_global++;
    };
    auto global = [&](const std::string& what, float v) {
        op(SET_GLOBAL, {(float)next_global, v});
        at[what] = next_global++;
    };
    op(SET_SPEED, {2});
    // Every code that names something of the object or of the game.
    read("ship kind", C_SHIP_KIND);
    read("last player", C_LAST_PLAYER);
    read("minus width", C_MINUS_WIDTH);
    read("minus height", C_MINUS_HEIGHT);
    read("field width", C_FIELD_W);
    read("field height", C_FIELD_H);
    read("ship x", C_SHIP_X);
    read("ship y", C_SHIP_Y);
    read("birth", C_BIRTH);
    read("tag", C_TAG);
    read("pos y", C_POS_Y);
    read("speed", C_SPEED);
    read("clock", C_CLOCK);
    read("beyond the codes", 40000);
    read("negative", -7);
    read("negated field width", -(float)C_FIELD_W);
    // Every target code: variables 5 and 7, the first and last parameters, the strength, the point and the
    // ship (its own position stored back), and a code that names nothing.
    op(SET_VALUE, {(float)C_VAR5, 55});
    read("var 5", C_VAR5);
    op(SET_VALUE, {(float)C_VAR7, 77});
    read("var 7", C_VAR7);
    op(SET_VALUE, {(float)C_PARAM0, 123});
    read("param 0", C_PARAM0);
    op(SET_VALUE, {(float)C_PARAM13, 45});
    read("param 13", C_PARAM13);
    op(SET_VALUE, {(float)C_STRENGTH, 4000});
    read("strength", C_STRENGTH);
    op(SET_VALUE, {(float)C_POINT_Y, 10});
    op(SET_VALUE, {(float)C_POINT_X, 20});
    op(SET_VALUE, {(float)C_SHIP_X, (float)C_SHIP_X});
    op(SET_VALUE, {(float)C_SHIP_Y, (float)C_SHIP_Y});
    op(SET_VALUE, {5, 99});
    op(SET_RANDOM, {(float)C_VAR0, 10});
    global("random", C_VAR0);
    // Counted loops: variable 0 rising 0..3 around variable 1 falling 2..0; the last values each took
    // inside, and where each ended.
    op(SET_VALUE, {(float)C_VAR5, 0});
    op(FOR, {(float)C_VAR0, 0, 3, 1});
    op(FOR, {(float)C_VAR1, 2, 0, -1});
    global("inner inside", C_VAR1);
    op(NEXT, {});
    global("outer inside", C_VAR0);
    op(NEXT, {});
    global("outer after", C_VAR0);
    global("inner after", C_VAR1);
    // The five comparisons, each once holding and once not; a failing test passes over nested blocks.
    const int32_t cmps[5] = {CMP_LT, CMP_LE, CMP_EQ, CMP_GE, CMP_GT};
    const float holds[5][2] = {{1, 2}, {2, 2}, {3, 3}, {3, 3}, {4, 3}};
    const float fails[5][2] = {{2, 1}, {3, 2}, {3, 4}, {2, 3}, {3, 3}};
    for (int k = 0; k < 5; k++) {
        op(IF, {holds[k][0], (float)cmps[k], holds[k][1]});
        global("holds " + std::to_string(k), 1);
        op(ELSE, {});
        global("else of holds " + std::to_string(k), 1);
        op(END_IF, {});
        op(IF, {fails[k][0], (float)cmps[k], fails[k][1]});
        global("fails " + std::to_string(k), 1);
        op(IF_OBSTACLE, {});
        op(ELSE, {});
        op(END_IF, {});
        op(IF_GONE, {});
        op(END_IF, {});
        op(ELSE, {});
        global("else of fails " + std::to_string(k), 1);
        op(END_IF, {});
    }
    // A part the object does not have counts as gone.
    op(IF_GONE, {5});
    global("part #5 there", 1);
    op(END_IF, {});
    // The part's image chosen and let run again; the part releases the object its type names.
    op(PART_IMAGE, {0, 0});
    op(PART_IMAGE, {0, -1});
    op(FIRE_GUN, {0, -1});
    // Placed, then flown to a point accelerating from rest, then with its speed running out, then to a
    // point off the field, where the script ends.
    op(SET_POSITION, {500, 120});
    read("placed x", C_POS_X);
    op(SET_SPEED, {0});
    op(MOVE_ACCEL, {300, 100, 0.5f});
    read("flown x", C_POS_X);
    global("flown", 1);
    op(SET_SPEED, {2});
    op(MOVE_ACCEL, {100, 100, -0.25f});
    global("slowed", 1);
    op(SET_SPEED, {6});
    op(MOVE_END, {-300, 100, 0});
    global("after the end", 1);

    rich_stage s;
    s.scripts.push_back({"flow", ops});
    s.scripts.push_back({"released", {{LABEL, {5}}, {STEP, {-2, 0}}, {GOTO, {5}}}});
    stage_type t;
    t.hit_points = 5000;
    t.parts[0].hit_points = 5000;
    t.longs[T_GUN_SPAWN] = 1 + 1000 * 1;   // type 1 under script 1
    s.types.push_back(t);
    stage_type released;
    released.name = "released";
    s.types.push_back(released);
    s.tracks[4].push_back({20, 0, 0, 0, SHIP_LINE});
    s.length = 4000;
    write_stage_pack(*this, s);
    typing = "ACE\r";
    bool released_seen = false, ended = false, entered = false;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const uint32_t o = gk_fixed_elem(gd::ObjectTable, 0);
        if (o && gm_rd16(o + OR::InUse) != 0) entered = true;
        else if (entered) ended = true;
        for (int32_t i = 1; i <= gm_rdi32(gd::ObjectHighestUsed); i++) {
            const uint32_t r = gk_fixed_elem(gd::ObjectTable, i);
            if (r && gm_rd16(r + OR::InUse) != 0 && kit_read_bstr(gm_rd32(r + OR::TypeName)) == "released")
                released_seen = true;
        }
        return frame - stage_at >= PLAY_FRAMES;
    };
    max_frames = 2000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    // The part test's guard tells of the missing part it was asked about, once.
    EXPECT_EQ(faults({"g_004ACC70 Parts (part test): "}), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(kit_log_count("g_004ACC70 Parts (part test): "), 1);
    auto g = [&](const std::string& what) -> float {
        const int32_t k = at.at(what);
        if (k > gm_rdi32(g_form1 + me::ScriptVarCount)) return -99999.0f;
        const uint32_t v = gk_elem(gk_dyn(g_form1 + me::ScriptVars), k);
        return v ? gm_rdf(v) : -99999.0f;
    };
    if (getenv("WHOLE_LOG"))
        for (const auto& e : at) printf("%s = %g\n", e.first.c_str(), g(e.first));
    EXPECT_EQ(gm_rdi32(g_form1 + me::ScriptVarCount), at.at("slowed")) << "the script did not get to its end, or ran on past it";
    // The game's fixed values, the single player, the first ship.
    EXPECT_EQ(g("ship kind"), 0.0f);
    EXPECT_EQ(g("last player"), 0.0f);
    EXPECT_EQ(g("field width"), 800.0f);
    EXPECT_EQ(g("field height"), 550.0f);
    EXPECT_EQ(g("negated field width"), -800.0f);
    EXPECT_EQ(g("beyond the codes"), 40000.0f);
    EXPECT_EQ(g("negative"), -7.0f);
    EXPECT_LT(g("minus width"), 0.0f);
    EXPECT_LT(g("minus height"), 0.0f);
    EXPECT_EQ(g("pos y"), (float)SHIP_LINE);
    EXPECT_EQ(g("speed"), 2.0f);
    EXPECT_EQ(g("birth"), 20.0f);   // the stage clock of its event
    EXPECT_GT(g("clock"), 20.0f);
    EXPECT_GT(g("ship x"), 0.0f);
    EXPECT_GT(g("ship y"), 0.0f);
    // What the target codes stored.
    EXPECT_EQ(g("var 5"), 55.0f);
    EXPECT_EQ(g("var 7"), 77.0f);
    EXPECT_EQ(g("param 0"), 123.0f);
    EXPECT_EQ(g("param 13"), 45.0f);
    EXPECT_EQ(g("strength"), 4000.0f);
    EXPECT_GE(g("random"), 1.0f);
    EXPECT_LE(g("random"), 10.0f);
    // The loops' last values inside, and past their ends.
    EXPECT_EQ(g("inner inside"), 0.0f);
    EXPECT_EQ(g("outer inside"), 3.0f);
    EXPECT_EQ(g("outer after"), 4.0f);
    EXPECT_EQ(g("inner after"), -1.0f);
    for (int k = 0; k < 5; k++) {
        const std::string n = std::to_string(k);
        EXPECT_EQ(g("holds " + n), 1.0f) << n;
        EXPECT_EQ(g("else of holds " + n), 0.0f) << n;
        EXPECT_EQ(g("fails " + n), 0.0f) << n;
        EXPECT_EQ(g("else of fails " + n), 1.0f) << n;
    }
    EXPECT_EQ(g("part #5 there"), 1.0f);
    // The flights: placed, flown to its point, slowed to a stop, then off the field where the script ended.
    EXPECT_EQ(g("placed x"), 500.0f);
    EXPECT_EQ(g("flown x"), 300.0f);
    EXPECT_EQ(g("slowed"), 1.0f);
    EXPECT_TRUE(released_seen);
    EXPECT_TRUE(ended) << "the object never left";
}

}  // namespace
}  // namespace wgk
