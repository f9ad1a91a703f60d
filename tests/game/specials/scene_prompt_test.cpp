// The key prompt: 300 frames of a text naming the key of one action, fading
// in and out, drawn once or once per player; the prefix of the language.
#include "scene_kit.h"
#include "game/specials/specials.h"

using namespace spk;

namespace {

// Runs the prompt scene through the kit's pass() and checks what it leaves: the trace of draw
// calls, the built texts, and the scene's timer and brightness in guest memory. SetUp fills a key
// table whose codes tell row, action and main or alternate key apart, so an expected text shows
// which cell was read. The tests then vary the frame count, player count, language and action.
// Trace lines pile up across passes, so tests that look at one frame clear the trace first.
class Prompt : public SceneTest {
public:
    void SetUp() override {
        SceneTest::SetUp();
        gi_lit_bstr(0x41254C, "Prompt Face");
        gi_lit_bstr(0x410600, "EN");
        gi_lit_bstr(0x40F814, "DE");
        gi_lit_bstr(0x411414, "FR");
        gi_lit_bstr(0x41281C, "Press ");
        gi_lit_bstr(0x412834, "Taste ");
        gi_lit_bstr(0x412848, "Touche ");
        gi_str(gd::LanguageCode, "EN");
        for (uint32_t r = 0; r < 3; r++)
            for (uint32_t a = 0; a < 10; a++) {
                // A row is ten 4-byte codes, hence the stride of 40. Row 1, action 9 lies at
                // offset 76 and holds 119, its alternate 219.
                gm_wr32(gd::KeyConfig + 40 * r + 4 * a, 100 + 10 * r + a);
                gm_wr32(gd::KeyConfig + rec::KeyConfigRecord::AlternateKeys + 40 * r + 4 * a, 200 + 10 * r + a);
            }
        gm_wr32(gd::LastPlayerIndex, 0);
        table({1, 0, 2, 3, 4, 5, 6, 7});  // scene 0 is the prompt
        start(0);
        // The first scene variable is the action, here 4; the one after it holds the brightness.
        gm_wr32(me + me::SceneVars, 4);
        gm_wr32(me + me::SceneVars + 4, 77);  // overwritten on the first frame
    }
    std::vector<std::string> text_lines() const {
        std::vector<std::string> v;
        for (const std::string& l : trace)
            if (l.compare(0, 5, "text ") == 0) v.push_back(l);
        return v;
    }
};

// Brightness is 4 per frame up to 248, holds there, then follows 1200 - 4 * frame down to 0 at
// frame 300. Frame 301 draws nothing and clears the scene flag.
TEST_F(Prompt, FadesOverThreeHundredFramesAndSwitchesItselfOff) {
    std::vector<int32_t> bright;
    for (int frame = 1; frame <= 301; frame++) {
        trace.clear();
        ASSERT_EQ(pass(1).exit, 0);
        bright.push_back(gm_rdi32(me + me::SceneVars + 4));
        if (frame == 1) {
            const std::vector<std::string> t = text_lines();
            ASSERT_EQ(t.size(), 3u);
            EXPECT_EQ(texts.back(), "Press K104/204");
            // black, black, grey; the outline around the body
            EXPECT_EQ(t[0], "text Press K104/204 10 450 4660 0 0 0");
            EXPECT_EQ(t[1], "text Press K104/204 12 452 4660 0 0 0");
            // The brightness fills all three colour bytes: 4 gives 0x040404. The body comes last,
            // one pixel inside both black copies, so it lies on top of them.
            EXPECT_EQ(t[2], "text Press K104/204 11 451 4660 " + std::to_string(4 * 0x010101) + " 0 0");
            EXPECT_EQ(count("blend_off"), 1);
            EXPECT_EQ(trace.front(), "blend_off");
            EXPECT_EQ(trace.back(), "blend_on");
            EXPECT_EQ(count("keyname"), 0);  // a plain double: no trace line
            EXPECT_EQ(count("font 4660 Prompt Face 70"), 1);  // the face at height 70
        }
        if (frame == 301) { EXPECT_TRUE(trace.empty()); }
    }
    // The index is the frame less one: bright[61] is frame 62, 4 * 62 = 248, and bright[238] is
    // frame 239, 1200 - 956 = 244.
    EXPECT_EQ(bright[0], 4);
    EXPECT_EQ(bright[61], 248);
    EXPECT_EQ(bright[62], 248);
    EXPECT_EQ(bright[150], 248);
    EXPECT_EQ(bright[236], 248);  // frame 237: still held (1200 - 4 * 237 would be 252)
    EXPECT_EQ(bright[237], 248);
    EXPECT_EQ(bright[238], 244);
    EXPECT_EQ(bright[299], 0);
    EXPECT_EQ(gm_rd16(me + me::ScriptSceneFlag), GK_FALSE);
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 301);
    // This counter spans the whole test, unlike the trace cleared each frame: three calls per
    // drawn frame, none on frame 301.
    EXPECT_EQ(gi_call_count("keyname"), 300 * 3);
}

TEST_F(Prompt, SkippedFramesCountAndTwoPlayersUseRowsOneAndTwo) {
    gm_wr16(me + me::DrawThisFrame, GK_FALSE);
    for (int k = 0; k < 10; k++) pass(1);
    EXPECT_EQ(gm_rdi32(me + me::SceneTimer), 10);
    EXPECT_EQ(gm_rdi32(me + me::SceneVars + 4), 40);
    EXPECT_TRUE(texts.empty());
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    gm_wr32(gd::LastPlayerIndex, 1);
    gm_wr32(me + me::SceneVars, 9);
    trace.clear();
    // The eleventh frame, so brightness is 4 * 11 = 44 although the first ten were not drawn.
    pass(1);
    const std::vector<std::string> t = text_lines();
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0], "text Press K119/219 10 360 4660 0 0 0");
    EXPECT_EQ(t[2], "text Press K119/219 11 361 4660 " + std::to_string(44 * 0x010101) + " 0 0");
    EXPECT_EQ(t[3], "text Press K129/229 10 450 4660 0 0 0");
    EXPECT_EQ(t[5], "text Press K129/229 11 451 4660 " + std::to_string(44 * 0x010101) + " 0 0");
}

// The order matters: the first XX pass must run before any language has matched, while the stored
// prefix is still empty.
TEST_F(Prompt, PrefixOfTheLanguageKeptWhenNoCodeMatches) {
    // Never matched: the key name alone.
    gi_str(gd::LanguageCode, "XX");
    pass(1);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "K104/204");
    gi_str(gd::LanguageCode, "FR");
    pass(1);
    EXPECT_EQ(texts.back(), "Touche K104/204");
    gi_str(gd::LanguageCode, "XX");
    pass(1);
    EXPECT_EQ(texts.back(), "Touche K104/204");
    gi_str(gd::LanguageCode, "DE");
    pass(1);
    EXPECT_EQ(texts.back(), "Taste K104/204");
    EXPECT_EQ(gi_read_str(statics + st::PromptPrefix), "Taste ");
}

TEST_F(Prompt, AnActionOutsideTheTableNamesKeyCodeZero) {
    // Action 10 is the first past the row; unchecked, its offset of 40 would reach row 1 and name
    // K110/210.
    for (int32_t a : {12, -1, 10}) {
        gm_wr32(me + me::SceneVars, (uint32_t)a);
        pass(1);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), "Press K0/0") << a;
    }
    EXPECT_EQ(kit_log_count("g_00538CF0 KeyConfig (key prompt)"), 1);
}

}  // namespace
