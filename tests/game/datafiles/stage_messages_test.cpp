// Sections 9 to 12 of the stage data file and the message texts.
#include "stage_kit.h"
#include "vbrt/vbfile.h"

namespace dft {
namespace {

using MD = rec::MessageDefRecord;
using MT = rec::MessageTextSection;

// Runs the readers in the order their sections lie in the file, since each starts reading where
// the one before it stopped. A nonzero result from a reader ends the run with 1. The texts are
// read only while GameState is still 0: a missing music file sets it to 10 but lets the settings
// reader return 0, so the return value alone doesn't tell the two cases apart.
int sections_9_to_12(guest_cpu* cpu, df_stage* s) {
    if (df_stage_sounds(cpu, s) || df_stage_messages(cpu, s) || df_stage_settings(cpu, s)) return 1;
    if (gm_rd32(gd::GameState) == 0) df_stage_message_texts(cpu, s);
    return 0;
}

// Fixture whose doubles record what the readers ask of the game: sound loads, log lines and
// on-screen messages go into vectors that the tests compare whole, so an extra, absent or
// reordered call fails the test.
class StageMessages : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        for (const char* n : {"#571", "#645", "__vbaLineInputStr", "__vbaRedimPreserve"}) gi_import(n);
        gi_lit_bstr(lit::StageSoundPack, "sounds");
        gi_lit_bstr(lit::StageMusicMissingPrompt, "no music");
        gi_lit_bstr(lit::StageDataReadLogLine, "data read");
        gi_lit_bstr(lit::MessageTextExtension, ".txt");
        gi_lit_bstr(lit::MessageTextLogLine, "texts");
        gi_lit_bstr(lit::MessageSectionOpen, "[");
        gi_lit_bstr(lit::MessageSectionClose, "]");
        gi_lit_bstr(lit::MessageTextMissing, "no texts");
        // 0xFFFF is Visual Basic's True, -1 as a 16-bit integer.
        gm_wr16(gd::SoundEnabled, 0xFFFF);
        gi_str(gd::SoundFolder, "C:\\TEMP\\snd\\");
        gi_str(gd::LanguageCode, "EN");
        // This is the file that the default music name "m.ogg" refers to, under the folder set in
        // SoundFolder. "gone.ogg" is never written, which is how the tests get a missing music
        // file.
        vfs_write(roots.temp + "/snd/m.ogg", "OggS");
        // Releasing the sounds puts the slot counter back to 0. The next double then moves it on
        // by 43, so the first stage sound gets slot 43 only if the reader releases, loads the
        // general sounds and then loads its own.
        gi_form1_double(f1::g_004EF1D0, "release sounds", 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
            next_slot = 0;
            return 0u;
        });
        // The general effects take the slots 0 to 42.
        gi_form1_double(f1::g_004F5F60, "general sounds", 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
            next_slot += 43;
            return 0u;
        });
        // Form doubles have one leading argument that the declared count of 5 leaves out, so the
        // arguments proper are a[1] to a[5]. The two numbers arrive by address, and the slot is
        // handed back through a[5]. The buffer count is read as signed so that -1 shows as -1 in
        // the record.
        gi_form1_double(f1::g_004EE2E0, "load sound", 5, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            sounds.push_back(gi_read_str(a[1]) + "|" + gi_read_str(a[2]) + "|" + std::to_string((int32_t)gm_rd32(a[3])) +
                             "|" + std::to_string(gm_rd32(a[4])));
            gm_wr32(a[5], (uint32_t)next_slot++);
            return 0u;
        });
        // A plain procedure has no such leading argument: its text is a[0].
        gi_proc_double(0x5761A0u, "game log", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            log_lines.push_back(gi_read_str(a[0]));
            return 0u;
        });
        gi_form1_double(f1::g_0050FB90, "on-screen message", 1, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            screen.push_back(gi_read_str(a[1]));
            return 0u;
        });
    }
    // Sections 9 to 12 with the given sounds, definitions and music file.
    StageFile file(const std::vector<std::pair<std::string, int32_t>>& snd, const std::vector<std::string>& defs,
                   const std::string& music = "m.ogg") {
        StageFile f;
        // Counts are stored as the highest index, so an empty list is written as -1.
        f.L((int32_t)snd.size() - 1);
        for (const auto& x : snd) f.R(x.first).L(x.second);
        f.R("msg");
        f.L((int32_t)defs.size() - 1);
        // The four values are read back as PortraitMode, SectionName, Flag and ShowLimit. The flag
        // is 16 bits wide and the limit 32, so a wrong width would shift all that follows.
        for (const auto& d : defs) f.R("p").T(d).I(3).L(4);
        f.L(5000).L(-30).L(9);
        F(f, 1.5f);
        f.R(music).R("other");
        // Writes 11, 22 and so on to 66. The last one, DataColorBBlue, is right only if everything
        // before it was read with the right width.
        for (int k = 1; k <= 6; k++) f.L(k * 11);
        return f;
    }
    int32_t next_slot = 0;
    std::vector<std::string> sounds, log_lines, screen;
};

// Covers trimming ("  line one  " becomes "line one"), a blank line that ends a section, stray
// lines that belong to no section, and a last header with nothing after it.
const char* const kTexts =
    "[intro]\r\n  line one  \r\nline two\r\nline three\r\n\r\nstray one\r\nstray two\r\n[outro]\r\n";

// Stage B's sounds and texts: a stage sound after 43 general loads, two
// definitions linked to one section whatever their letter case.
TEST_F(StageMessages, SoundsDefinitionsSettingsAndTexts) {
    // The name is built from "msg" in the stage file, the language code "EN" and the extension
    // ".txt".
    vfs_write(roots.temp + "/x/msgEN.txt", kTexts);
    // Buffer bounds on each side of the two limits, 15 and -1, and on them.
    StageFile f = file({{"boom.wav", 3}, {"big.wav", 1000}, {"low.wav", -7}, {"top.wav", 15}, {"over.wav", 16},
                        {"none.wav", -1}, {"under.wav", -2}},
                       {"Intro", "INTRO", "none"});
    open(f.b);
    EXPECT_EQ(run(sections_9_to_12), 0) << kit_log_text();
    // Buffer counts are clamped to -1 to 15: 1000 and 16 become 15, -7 and -2 become -1, while 3,
    // 15 and -1 pass unchanged.
    EXPECT_EQ(sounds, (std::vector<std::string>{"sounds|boom.wav|3|44100", "sounds|big.wav|15|44100",
                                                 "sounds|low.wav|-1|44100", "sounds|top.wav|15|44100",
                                                 "sounds|over.wav|15|44100", "sounds|none.wav|-1|44100",
                                                 "sounds|under.wav|-1|44100"}));
    // One log line for each clamped count: 1000, -7, 16 and -2. The limits themselves must not be
    // logged.
    EXPECT_EQ(kit_log_count("limite de buffers"), 4);
    ASSERT_EQ(gm_rdi32(gd::StageSoundCount), 6);
    const uint32_t slots = gk_dyn(gd::StageSoundSlots);
    // The seven sounds take the slots 43 to 49, in file order.
    for (int32_t i = 0; i <= 6; i++) {
        ASSERT_NE(gk_elem(slots, i), 0u) << i;
        EXPECT_EQ(gm_rdi32(gk_elem(slots, i)), 43 + i) << i;
    }
    EXPECT_EQ(gi_read_str(gd::MessageTextFile), "msg");
    const uint32_t d0 = gk_elem(gk_dyn(gd::MessageDefs), 0);
    EXPECT_EQ(str(d0 + MD::PortraitMode), "p");
    EXPECT_EQ(str(d0 + MD::SectionName), "Intro");
    EXPECT_EQ(gm_rdi16(d0 + MD::Flag), 3);
    EXPECT_EQ(gm_rdi32(d0 + MD::ShowLimit), 4);
    EXPECT_EQ(gm_rdi32(me + me::StageLength), 5000);
    EXPECT_EQ(gm_rdi32(me + me::FieldOffsetY), -30);
    EXPECT_EQ(gm_rdi32(me + me::SavedValue1DC), 9);
    EXPECT_EQ(gm_rdf(me + me::MotionFactor), 1.5f);
    EXPECT_EQ(gi_read_str(gd::StageMusicFile), "m.ogg");
    EXPECT_EQ(gi_read_str(gd::DataFileString2), "other");
    EXPECT_EQ(gm_rdi32(gd::DataColorARed), 11);
    EXPECT_EQ(gm_rdi32(gd::DataColorBBlue), 66);
    EXPECT_EQ(log_lines, (std::vector<std::string>{"data read", "texts"}));
    EXPECT_EQ(gm_rd32(gd::GameState), 0u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(screen.empty());

    ASSERT_EQ(gm_rdi32(me + me::MessageTextSectionHighest), 1);
    const uint32_t s0 = gk_elem(gk_dyn(me + me::MessageTextSections), 0);
    const uint32_t s1 = gk_elem(gk_dyn(me + me::MessageTextSections), 1);
    EXPECT_EQ(str(s0 + MT::Name), "intro");
    // LastLine is the highest line index, so 2 means three lines. The stray lines after the blank
    // one would raise it if they were counted.
    ASSERT_EQ(gm_rdi32(s0 + MT::LastLine), 2);
    EXPECT_EQ(str(gk_elem(gk_dyn(s0 + MT::Lines), 0)), "line one");
    EXPECT_EQ(str(gk_elem(gk_dyn(s0 + MT::Lines), 2)), "line three");
    EXPECT_EQ(str(s1 + MT::Name), "outro");
    EXPECT_EQ(gm_rdi32(s1 + MT::LastLine), -1);
    EXPECT_EQ(gm_rdi32(d0 + MD::TextSection), 0);
    EXPECT_EQ(gm_rdi32(gk_elem(gk_dyn(gd::MessageDefs), 1) + MD::TextSection), 0);
    // No section is called "none", so the definition gets -1; section 0 is a real match.
    EXPECT_EQ(gm_rdi32(gk_elem(gk_dyn(gd::MessageDefs), 2) + MD::TextSection), -1);
    // Both files closed.
    EXPECT_EQ(vbfile_find(gm_rd16(st.file)), nullptr);
}

// Stray lines that open a section without closing it end the section; a
// section right before another header has no lines.
TEST_F(StageMessages, HeaderRules) {
    // "before" precedes the first header and is dropped. "[bad" ends section a, so "lost" goes
    // nowhere. "[]" opens a section with an empty name, which still takes an index.
    vfs_write(roots.temp + "/x/msgEN.txt", "before\r\n[a]\r\none\r\n[bad\r\nlost\r\n[]\r\n[b]\r\n[c]\r\ntwo\r\n");
    open(file({}, {"B", "C"}).b);
    EXPECT_EQ(run(sections_9_to_12), 0);
    ASSERT_EQ(gm_rdi32(me + me::MessageTextSectionHighest), 3);
    const uint32_t secs = gk_dyn(me + me::MessageTextSections);
    const struct { const char* name; int32_t last; } want[] = {{"a", 0}, {"", -1}, {"b", -1}, {"c", 0}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(str(gk_elem(secs, k) + MT::Name), want[k].name) << k;
        EXPECT_EQ(gm_rdi32(gk_elem(secs, k) + MT::LastLine), want[k].last) << k;
    }
    EXPECT_EQ(str(gk_elem(gk_dyn(gk_elem(secs, 3) + MT::Lines), 0)), "two");
    // The nameless section holds index 1, so "B" links to 2 and "C" to 3.
    EXPECT_EQ(gm_rdi32(gk_elem(gk_dyn(gd::MessageDefs), 0) + MD::TextSection), 2);
    EXPECT_EQ(gm_rdi32(gk_elem(gk_dyn(gd::MessageDefs), 1) + MD::TextSection), 3);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(gm_rd32(gd::StageSoundSlots), 0u);   // a count of -1 erases the slots
}

TEST_F(StageMessages, MissingMusicSkipsTheTexts) {
    vfs_write(roots.temp + "/x/msgEN.txt", kTexts);
    // A marker value: if the text reader ran, it would replace the 7 with the number of sections
    // it found.
    gm_wr32(me + me::MessageTextSectionHighest, 7);
    StageFile f = file({}, {"Intro"}, "gone.ogg");
    open(f.b);
    EXPECT_EQ(run(sections_9_to_12), 0);
    EXPECT_EQ(gm_rd32(gd::GameState), 10u);
    EXPECT_EQ(boxes, std::vector<std::string>{"no music/0"});
    EXPECT_EQ(gm_rdi32(gd::DataColorBBlue), 66);               // still read to the end
    EXPECT_EQ(gm_rdi32(me + me::MessageTextSectionHighest), 7);
    // Still 0 because no linking took place; a definition that was looked up and not matched would
    // hold -1.
    EXPECT_EQ(gm_rdi32(gk_elem(gk_dyn(gd::MessageDefs), 0) + MD::TextSection), 0);
    EXPECT_TRUE(screen.empty());
}

TEST_F(StageMessages, SoundOffAndNoTextFile) {
    gm_wr16(gd::SoundEnabled, 0);
    StageFile f = file({{"a.wav", 2}, {"b.wav", 2}}, {"Intro"}, "gone.ogg");
    open(f.b);
    EXPECT_EQ(run(sections_9_to_12), 0);
    EXPECT_TRUE(sounds.empty());
    // The slot array is still allocated for both sounds, but its entries stay 0 because nothing
    // was loaded.
    EXPECT_EQ(gm_rdi32(gk_elem(gk_dyn(gd::StageSoundSlots), 1)), 0);
    EXPECT_EQ(gm_rd32(gd::GameState), 0u);                     // the music is not tested
    EXPECT_EQ(gm_rdi32(gd::DataColorBBlue), 66);
    EXPECT_EQ(screen, std::vector<std::string>{"no texts"});
    EXPECT_EQ(gm_rdi32(me + me::MessageTextSectionHighest), -1);
    // Linking runs even without a text file and sets the definition to -1, unlike the
    // missing-music case, where it keeps 0.
    EXPECT_EQ(gm_rdi32(gk_elem(gk_dyn(gd::MessageDefs), 0) + MD::TextSection), -1);
}

}  // namespace
}  // namespace dft
