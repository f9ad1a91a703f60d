// Sound slots: loading from a pack or the sound folder, the rotation of
// starts over a slot's buffers and what a start does with its optional
// arguments, stopping, releasing every slot, dropping the newest one, and
// slots whose buffers are Nothing or missing.
#include <filesystem>
#include "sounds_fixture.h"
#include "machine/rt.h"
#include "vbrt/err.h"

namespace mdt {
namespace {

namespace fs = std::filesystem;
typedef rec::SoundSlotRecord SR;

class SoundsTest : public MediaTest {};

TEST_F(SoundsTest, ALoadFromThePackGivesASlotWithItsBuffersAndRemovesTheFolder) {
    gm_wr16(gd::LogEnabled, 0xFFFF);
    write_pack("snd.kpa", {{"Boom.wav", wav_text()}, {"other.wav", wav_text()}});
    // The upper bound 2 asks for buffers 0 to 2, three in all, and the result is the index of the
    // new slot. The name is given in lower case while the pack holds "Boom.wav", so the lookup
    // must not depend on case.
    EXPECT_EQ(load("snd.kpa", "boom.wav", 2), 0);
    EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), 0);
    uint32_t r = record(0);
    EXPECT_EQ(gm_rdi32(r + SR::BufferUpper), 2);
    EXPECT_EQ(gm_rdi32(r + SR::BufferCursor), 0);
    EXPECT_EQ(gi_read_str(r + SR::SoundName), "BOOM.WAV");
    for (int i = 0; i < 3; i++) {
        uint32_t b = buffer(0, i);
        ASSERT_NE(buf_rec(b), nullptr) << i;
        EXPECT_EQ(gm_rd32(b + 4), 1u) << i;  // the slot holds the only reference
        EXPECT_EQ(buf_rec(b)->frames, 8u);
    }
    // One index past the upper bound reads as 0xFFFFFFFF, which keeps "no such element" apart from
    // 0, an element that is Nothing.
    EXPECT_EQ(buffer(0, 3), 0xFFFFFFFFu);
    EXPECT_FALSE(fs::exists(roots.temp + "/kpx"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(logs, (std::vector<std::string>{"load boom.wav", "extract snd.kpa" PK_SEP "boom.wav" PK_INCLUDE " r False",
                                              "slot 0", "remove"}));

    // The same file again: a slot of its own.
    EXPECT_EQ(load("snd.kpa", "boom.wav", 0), 1);
    EXPECT_EQ(gi_read_str(record(1) + SR::SoundName), "BOOM.WAV");
    // Loading the same name twice shares nothing: the second slot gets a buffer object of its own.
    EXPECT_NE(buffer(1, 0), buffer(0, 0));
}

TEST_F(SoundsTest, ALooseFileComesFromTheSoundFolderUnderItsTrimmedUpperCaseName) {
    loose(" quiet.wav");
    EXPECT_EQ(load("", " quiet.wav", 0), 0);
    EXPECT_EQ(gi_read_str(record(0) + SR::SoundName), "QUIET.WAV");
    EXPECT_NE(buf_rec(buffer(0, 0)), nullptr);
    EXPECT_EQ(gi_call_count("temp_folder"), 0);  // no extraction
}

TEST_F(SoundsTest, AMissingFileGivesMinusOneAndAMessageLine) {
    gm_wr16(gd::LogEnabled, 0xFFFF);
    EXPECT_EQ(load("", "ghost.wav", 1), -1);
    write_pack("snd.kpa", {{"other.wav", wav_text()}});
    EXPECT_EQ(load("snd.kpa", "ghost.wav", 1), -1);
    EXPECT_EQ(messages, (std::vector<std::string>{"miss ghost.wav", "miss ghost.wav"}));
    // A failed load uses up no slot: the highest index stays -1 and the buffer table is still
    // unallocated after both attempts.
    EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), -1);
    EXPECT_EQ(gm_rd32(gd::SoundBuffers), 0u);
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "miss 0"), 2);
    EXPECT_TRUE(fs::is_directory(folder_host("snd.kpa")));  // the next load from the pack removes it

    // Quitting: nothing is done and the result is 0.
    gm_wr32(gd::GameState, 10);
    loose("here.wav");
    gi_calls_clear();
    logs.clear();
    // The 0 returned while quitting looks the same as a valid slot index 0, so the checks below
    // rely on the highest slot, the log and the message count to show that nothing was loaded.
    EXPECT_EQ(load("", "here.wav", 1, 77), 0);
    EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), -1);
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(SoundsTest, TheBlockAlignOfZeroOverZeroEndsTheRun) {
    // Both operands of the division are literals in guest memory; setting them to zero makes it
    // 0/0, which Visual Basic reports as Overflow instead of producing a NaN.
    gi_lit_r8(0x4013C8, 0.0);
    gi_lit_r8(0x4026A0, 0.0);
    loose("a.wav");
    // With the run marked as active, the fatal error arrives here as a guest_exit. If nothing were
    // thrown, code would stay 0 and the check for 2 would fail.
    g_running = 1;
    int code = 0;
    try {
        load("", "a.wav", 0);
    } catch (const guest_exit& e) {
        code = e.code;
    }
    g_running = 0;
    EXPECT_EQ(code, 2);
    EXPECT_EQ(kit_log_count("Overflow (CInt)"), 1);
}

TEST_F(SoundsTest, StartsRotateOverTheBuffersOfASlot) {
    // The list gives the upper bound of each slot: slot 0 has buffers b0 to b5, slot 1 the single
    // buffer b10.
    fake_slots({5, 0});
    for (int i = 0; i < 6; i++) start(0);
    start(1);
    start(1);
    // The cursor moves on before the buffer is played, so the first start uses b1. The sixth start
    // goes from 5 back to b0 and leaves the cursor at 0. A slot with one buffer wraps onto itself
    // each time.
    EXPECT_EQ(gi_trace(), (std::vector<std::string>{"b1.Play 0", "b2.Play 0", "b3.Play 0", "b4.Play 0", "b5.Play 0",
                                                   "b0.Play 0", "b10.Play 0", "b10.Play 0"}));
    EXPECT_EQ(gm_rdi32(record(0) + SR::BufferCursor), 0);
}

TEST_F(SoundsTest, AStartAppliesTheArgumentsItIsGiven) {
    fake_slots({1});
    gm_wr32(gd::SoundVolume, (uint32_t)-1200);
    // The volume goes in by reference, so -1200 in the trace shows that the value was read through
    // the pointer to the global cell.
    start(0, 1, var_i2(0), var_ref_i4(gd::SoundVolume));
    // The plain 0 in the volume's place stands for an argument left out: b0 gets a position, a
    // frequency and a pan but no SetVolume.
    start(0, 0, var_i4(200), 0, var_i4(22050), var_i4(-300));
    // A start without optional arguments only plays. The rotation is back at b1, and the earlier
    // volume and position are not applied to it again.
    start(0);
    EXPECT_EQ(gi_trace(), (std::vector<std::string>{"b1.Stop", "b1.SetPosition 0", "b1.SetVolume -1200", "b1.Play 1",
                                                   "b0.SetPosition 200", "b0.SetFrequency 22050", "b0.SetPan -300",
                                                   "b0.Play 0", "b1.Play 0"}));
}

TEST_F(SoundsTest, SlotsOutOfRangeAreLoggedByTheStartAndIgnoredByTheStop) {
    fake_slots({0, 0});
    // With two slots the valid indexes are 0 and 1, so -1 and 2 lie just outside on either side.
    // Two log lines for four calls mean one for each start and none for the stops.
    for (int32_t s : {-1, 2}) {
        start(s);
        EXPECT_EQ(kit_call(STOP, {me, kit_var((uint32_t)s)}), 0u);
    }
    EXPECT_TRUE(gi_trace().empty());
    EXPECT_EQ(logs, (std::vector<std::string>{"bad slot", "bad slot"}));  // with logging off
}

TEST_F(SoundsTest, StoppingOneSlotOrAll) {
    fake_slots({2, 0, 1});
    int removed = 0;
    EXPECT_EQ(kit_call(STOP, {me, kit_var(0)}, &removed), 0u);
    // The callee removes its own arguments from the stack: two of 4 bytes here, and only the 4
    // bytes of the object for the stop of all slots below.
    EXPECT_EQ(removed, 8);
    // Slot 0 has the upper bound 2, and a For loop leaves its counter one past the bound, hence 3.
    EXPECT_EQ(gm_rdi32(gk_form1_statics(me) + 0x464), 3);  // the Static counter ran to the bound
    EXPECT_EQ(gi_trace(), (std::vector<std::string>{"b0.Stop", "b1.Stop", "b2.Stop"}));
    gi_trace().clear();
    EXPECT_EQ(kit_call(STOP_ALL, {me}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    // Buffer names are the slot times ten plus the buffer index, so b20 and b21 are the two
    // buffers of slot 2.
    EXPECT_EQ(gi_trace(), (std::vector<std::string>{"b0.Stop", "b1.Stop", "b2.Stop", "b10.Stop", "b20.Stop", "b21.Stop"}));
}

TEST_F(SoundsTest, BuffersThatAreNothingOrMissingAreNeverCalled) {
    // One WAV the emulation refuses: every buffer of its slot stays Nothing.
    loose("float.wav", 3);
    // The load still succeeds and gives slot 0, although neither of its two buffers could be made;
    // the log has one HRESULT line for each.
    EXPECT_EQ(load("", "float.wav", 1), 0);
    EXPECT_EQ(buffer(0, 0), 0u);
    EXPECT_EQ(buffer(0, 1), 0u);
    EXPECT_EQ(kit_log_count("vb: HRESULT 0x80070002"), 2);
    // An upper bound of -1: the slot has no buffers at all.
    loose("a.wav");
    // A slot without buffers still takes up an index of its own, here 1.
    EXPECT_EQ(load("", "a.wav", -1), 1);
    EXPECT_EQ(buffer(1, 0), 0xFFFFFFFFu);

    vb_err_clear();
    start(0, 0, var_i2(0), var_i4(-100));
    // Error 91 is Visual Basic's "Object variable not set". The start records it for a Nothing
    // buffer and still returns.
    EXPECT_EQ(vb_err_number(), 91);
    EXPECT_EQ(kit_call(STOP, {me, kit_var(0)}), 0u);
    // Cleared again so that the 0 checked below speaks for the slot without buffers alone.
    vb_err_clear();
    start(1, 0, var_i2(0));
    EXPECT_EQ(kit_call(STOP, {me, kit_var(1)}), 0u);
    EXPECT_EQ(vb_err_number(), 0);
    EXPECT_EQ(gm_rdi32(record(1) + SR::BufferCursor), 0);
    // The release has to get past both kinds of slot, Nothing buffers and no buffers, and still
    // empty the table.
    EXPECT_EQ(kit_call(RELEASE, {me}), 0u);
    EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), -1);
}

TEST_F(SoundsTest, ReleaseFreesEveryBufferAndEmptiesTheTable) {
    loose("a.wav");
    load("", "a.wav", 2);
    load("", "a.wav", 0);
    // The buffer addresses are collected first, because after the release there is no table left
    // to look them up in.
    uint32_t b[4] = {buffer(0, 0), buffer(0, 1), buffer(0, 2), buffer(1, 0)};
    gm_wr32(me + me::MessageVoiceSlot, 1);
    logs.clear();
    int removed = 0;
    EXPECT_EQ(kit_call(RELEASE, {me}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    for (uint32_t x : b) EXPECT_EQ(buf_rec(x), nullptr);
    // Counting the whole emulated buffer pool also catches a buffer that was created during a load
    // but never stored in a slot.
    int live = 0;
    for (const snd_rec& r : g_snd) live += r.in_use != 0;
    EXPECT_EQ(live, 0);
    EXPECT_EQ(gm_rd32(gd::SoundBuffers), 0u);
    EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), -1);
    EXPECT_EQ(gm_rd32(me + me::MessageVoiceSlot), 0u);
    EXPECT_EQ(logs, (std::vector<std::string>{"release"}));  // with logging off

    // An empty table: only the line and the two cells.
    gm_wr32(me + me::MessageVoiceSlot, 3);
    EXPECT_EQ(kit_call(RELEASE, {me}), 0u);
    EXPECT_EQ(gm_rd32(me + me::MessageVoiceSlot), 0u);
    EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), -1);
    // The second release adds exactly one more line to the one logged before.
    EXPECT_EQ(logs.size(), 2u);
}

TEST_F(SoundsTest, TheDropStopsTheVoiceAndDropsTheNewestSlot) {
    loose("a.wav");
    // Slots 0, 1 and 2 get one, two and three buffers. The voice is put in slot 1, so the slot
    // that is stopped and the newest slot that is dropped are different ones.
    for (int upper : {0, 1, 2}) load("", "a.wav", upper);
    uint32_t kept = buffer(1, 0), kept1 = buffer(1, 1), dropped[3] = {buffer(2, 0), buffer(2, 1), buffer(2, 2)};
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    gm_wr32(me + me::MessageVoiceSlot, 1);
    ASSERT_NE(buf_rec(kept), nullptr);
    buf_rec(kept)->playing = 1;
    int removed = 0;
    EXPECT_EQ(kit_call(DROP, {me}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    ASSERT_NE(buf_rec(kept), nullptr);  // ... and kept
    EXPECT_EQ(buf_rec(kept)->playing, 0u);  // the voice's slot was stopped ...
    EXPECT_NE(buf_rec(kept1), nullptr);
    for (uint32_t x : dropped) EXPECT_EQ(buf_rec(x), nullptr);
    EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), 1);
    EXPECT_EQ(gk_elem(gm_rd32(gd::SoundBuffers), 2), 0u);
    EXPECT_EQ(gm_rd32(me + me::MessageVoiceSlot), 0u);
    // One past the upper bound 2 of the dropped slot, as a finished For loop leaves it.
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 3);

    // No voice (0, or the -1 of a voice file that was missing), or sound
    // off: nothing happens, and the newest slot, a stage sound, stays.
    buf_rec(kept)->playing = 1;
    for (int32_t voice : {0, -1}) {
        gm_wr32(me + me::MessageVoiceSlot, (uint32_t)voice);
        EXPECT_EQ(kit_call(DROP, {me}), 0u);
        EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), 1) << voice;
        EXPECT_NE(buf_rec(kept1), nullptr) << voice;
        ASSERT_NE(buf_rec(kept), nullptr) << voice;
        EXPECT_EQ(buf_rec(kept)->playing, 1u) << voice;
        EXPECT_EQ(gm_rdi32(me + me::MessageVoiceSlot), voice);
    }
    gm_wr16(gd::SoundEnabled, 0);
    // With sound off even a valid voice slot is left alone: the cell keeps its 1 and is not reset
    // to 0.
    gm_wr32(me + me::MessageVoiceSlot, 1);
    EXPECT_EQ(kit_call(DROP, {me}), 0u);
    EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), 1);
    EXPECT_EQ(gm_rd32(me + me::MessageVoiceSlot), 1u);
    ASSERT_NE(buf_rec(kept), nullptr);
    EXPECT_EQ(buf_rec(kept)->playing, 1u);
}

}  // namespace
}  // namespace mdt
