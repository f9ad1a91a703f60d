// The stage's radio messages on the roads the single message of the
// every-event stage leaves out, with every game procedure real: messages of
// several parts with each portrait mode (the speaker, noise only, hidden),
// messages with a showing limit asked for again and again (counted in the
// message history until the limit, then no more), and a part with a negative
// length, which ends its message.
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

typedef rec::MessageHistoryRecord MH;
enum : int32_t { EV_MESSAGE = 2, APART = 55, PLAY_FRAMES = 380 };

class Messages : public FrontEndTest {};

TEST_F(Messages, PartsPortraitsLimitsAndANegativeLength) {
    rich_stage s;
    const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
    s.scripts.push_back({"drone", {{LABEL, {5}}, {STEP, {-3, 0}}, {GOTO, {5}}}});
    s.types.push_back(stage_type());
    s.message_file = "msg";
    // Message 0: three parts (speaker, noise only, hidden), shown once at most; message 1: two parts,
    // at most three times; message 2: a part of negative length.
    s.messages = {"three", "two", "bad"};
    s.message_limits = {1, 3, 0};
    const int32_t order[] = {0, 1, 0, 1, 2, 0};
    for (int k = 0; k < 6; k++) s.tracks[4].push_back({20 + APART * k, EV_MESSAGE, order[k], 0, 0});
    s.length = 4000;
    const std::string texts =
        "[three]\r\n2|v.wav|240|FIRST|1|v.wav|160|SECOND|0|v.wav|160|THIRD\r\n"
        "[two]\r\n2|v.wav|160|ONE|1|v.wav|160|TWO\r\n"
        "[bad]\r\n2|v.wav|-32|NEGATIVE\r\n";
    write_stage_pack(*this, s, {{"msgE.txt", texts}});
    vfs_write(game_file("Data/Stage1" + image_text(0x4156A8u)), kit_kpa_bytes({{"v.wav", short_sound()}}));
    typing = "ACE\r";
    std::map<int32_t, int> pending_frames;   // frames each message was pending
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        if (gm_rd16(g_form1 + me::MessagePending) != 0) pending_frames[gm_rdi32(g_form1 + me::MessageIndex)]++;
        return frame - stage_at >= PLAY_FRAMES;
    };
    max_frames = 2000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults({"com duração -2 (termina)"}), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(kit_log_count("parte 1 da mensagem 2 com duração -2 (termina)"), 1) << kit_log_text();
    // The history of the limited messages: message 0 once (its limit), message 1 twice.
    std::map<int32_t, int32_t> shown;
    for (int32_t k = 0; k <= gm_rdi32(g_form1 + me::MessageShownHighest); k++) {
        const uint32_t e = gk_elem(gk_dyn(g_form1 + me::MessageShownTable), k);
        ASSERT_NE(e, 0u);
        shown[gm_rdi32(e + MH::MessageDef)] = gm_rdi32(e + MH::TimesShown);
    }
    // Message 0's three parts of 15, 10 and 10 frames, once; message 1's two of 10, twice; message 2 none.
    EXPECT_NEAR(pending_frames[0], 35, 4);
    EXPECT_NEAR(pending_frames[1], 40, 5);
    EXPECT_EQ(pending_frames.count(2), 0u);
    EXPECT_EQ(shown, (std::map<int32_t, int32_t>{{0, 1}, {1, 2}}));
}

}  // namespace
}  // namespace wgk
