// An object's script that runs every instruction the interpreter has, with
// every game procedure real: the values, the arithmetic, the looks, the
// guns, the effects, particles and drifting puffs, the sounds, the message,
// the tests and their blocks and the wait; the object
// then flies on left. What the script stores in the game's variables and
// what it starts is seen in guest memory.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/scripts/scripts_internal.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

typedef rec::ObjectRecord OR;
enum : int32_t { SHIP_LINE = 280, PLAY_FRAMES = 260, FIRST_MARK = 10 };

class Scripts : public FrontEndTest {};

TEST_F(Scripts, AnObjectsScriptRunsEveryInstruction) {
    rich_stage s;
    const int32_t LABEL = 11, END_IF = 15, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
    std::vector<stage_op> ops;
    const int32_t SET_GLOBAL = opcode_of(0x4AECBCu);
    // After each step a mark: global variable k (from 10 on) set to k, so the highest one set tells how far
    // the script got.
    int32_t marks = 0;
    std::vector<std::string> steps;
    auto mark = [&](const std::string& step) {
        steps.push_back(step);
        ops.push_back({SET_GLOBAL, {(float)(FIRST_MARK + marks), (float)(FIRST_MARK + marks)}});
        marks++;
    };
    auto op = [&](int32_t code, std::vector<float> a) {
        a.resize(16, 0.0f);
        ops.push_back({code, a});
    };
    // Every body of the interpreter but the flow ones, in its order, with operands of 0: slot, index or
    // value 0 wherever the body takes one.
    const std::set<uint32_t> flow = {0x4ACDAEu, 0x4ADD00u, 0x4AE010u, 0x4AE589u, 0x4AE79Du, 0x4B2108u,
                                     0x4B2BECu, 0x4B4282u, 0x4B4845u, 0x4B52A2u, 0x4B3B20u};
    for (const gk_case<sc_ctx>& b : sc_bodies) {
        if (flow.count(b.addr) || (b.addr >= 0x4B11A0u && b.addr <= 0x4B12C8u)) continue;
        op(opcode_of(b.addr), {});
        char t[16];
        snprintf(t, sizeof t, "%X", b.addr);
        mark(t);
    }
    // The tests with their blocks (a comparison with an else) and the wait.
    const int32_t IF = 13, ELSE = 14, IF_OBSTACLE = 16, IF_GONE = 44;
    const int32_t WAIT = opcode_of(0x4B52A2u);
    op(IF, {});
    op(STEP, {});
    op(ELSE, {});
    op(STEP, {});
    op(END_IF, {});
    mark("if");
    op(IF_OBSTACLE, {});
    op(STEP, {});
    op(END_IF, {});
    mark("if obstacle");
    op(IF_GONE, {});
    op(STEP, {});
    op(END_IF, {});
    mark("if gone");
    op(WAIT, {3});
    mark("wait");
    op(LABEL, {5});
    op(STEP, {-2, 0});
    op(GOTO, {5});
    s.scripts.push_back({"every", ops});
    s.scripts.push_back({"spread", {{LABEL, {5}}, {STEP, {-2, 1}}, {GOTO, {5}}}});
    stage_type t;
    t.hit_points = 5000;
    t.parts[0].hit_points = 5000;
    t.parts[0].gun = 1;
    s.types.push_back(t);
    s.tracks[4].push_back({20, 0, 0, 0, SHIP_LINE});
    s.sounds = {"st.wav"};
    s.message_file = "msg";
    s.messages = {"hello"};
    s.length = 4000;
    write_stage_pack(*this, s, {{"msgE.txt", "[hello]\r\n2|v.wav|320|HELLO\r\n"}});
    vfs_write(game_file("Data/Stage1" + image_text(0x4156A8u)), kit_kpa_bytes({{"v.wav", short_sound()}}));
    typing = "ACE\r";
    bool entered = false;
    float x_last = 0;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const uint32_t o = gk_fixed_elem(gd::ObjectTable, 0);
        if (o && gm_rd16(o + OR::InUse) != 0) {
            entered = true;
            x_last = gm_rdf(o + OR::X);
        }
        return frame - stage_at >= PLAY_FRAMES;
    };
    max_frames = 2000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_TRUE(entered);
    // The script went through every step, each mark set, then flew the object on left.
    const int32_t last = gm_rdi32(g_form1 + me::ScriptVarCount) - FIRST_MARK;
    EXPECT_EQ(last, marks - 1) << "the script stopped after " << (last >= 0 && last < marks ? steps[(size_t)last] : "?");
    for (int32_t k = 0; k < marks && k <= last; k++) {
        const uint32_t v = gk_elem(gk_dyn(g_form1 + me::ScriptVars), FIRST_MARK + k);
        ASSERT_NE(v, 0u);
        EXPECT_EQ(gm_rdf(v), (float)(FIRST_MARK + k)) << steps[(size_t)k];
    }
    EXPECT_LT(x_last, 700.0f);
}

}  // namespace
}  // namespace wgk
