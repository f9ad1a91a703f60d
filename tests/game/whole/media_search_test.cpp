// Start-up without the installation file: the media folder is looked for
// where the pointer file below the program folder names it, recognised by
// its identification file, then on the drives after the current one; a
// media folder found holds the sounds and videos, and none found ends the
// run with a message in the options' language.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"

namespace wgk {
namespace {

class MediaSearch : public WholeGameTest {
protected:
    // The options file in the layout whose language is a flag (other != 0),
    // or in the next one, whose language is its code's characters.
    void options_language(int16_t flag, const char* code) {
        std::string b = code ? "2 " : "1 ";
        const int32_t zero = 0, depth = 16;
        const int16_t on = -1, off = 0;
        b.append((const char*)&zero, 4);
        if (code) b += code;
        else b.append((const char*)&flag, 2);
        b.append((const char*)&off, 2);   // blend
        b.append((const char*)&on, 2);    // windowed
        b.append((const char*)&on, 2);    // sound
        b.append((const char*)&depth, 4);
        vfs_write(roots.appdata + "/config.cfg", b);
    }
};

struct search_case {
    const char* what;
    const char* pointer;     // the pointer file's text (nullptr: no pointer file)
    const char* ident_at;    // folder below the program folder holding the identification file ("." its own, "" none)
    const char* ident;       // its first line
    int16_t language_flag;
    const char* language;    // the language code of a newer layout (nullptr: the flag's layout)
    const char* media;       // the media folder found ("" none)
    const char* message;     // the message when none is found
};

TEST_F(MediaSearch, PointerFileIdentificationAndTheMessageInEachLanguage) {
    const search_case cases[] = {
        {"the pointer file names a folder that identifies itself", "  C:\\QUORB  \r\n", ".", "MEDIA disc one", 0, nullptr,
         "C:\\QUORB\\", nullptr},
        {"the named folder's identification file says otherwise", "C:\\QUORB\\Disc\\", "Disc", "OTHER", 0, nullptr, "",
         "missing zz"},
        {"no pointer file, the other language", nullptr, "", "", 1, nullptr, "", "missing ot"},
        {"no pointer file, the charset language", nullptr, "", "", 0, "R", "", "missing cs"},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        std::remove(game_file("inst").c_str());
        if (c.pointer) vfs_write(game_file(image_text(0x411AC8u)), c.pointer);
        if (*c.ident_at) {
            const std::string at = std::string(c.ident_at) == "." ? "" : std::string(c.ident_at) + "/";
            vfs_write(game_file(at + image_text(0x411AD4u)), std::string(c.ident) + "\r\n");
        }
        options_language(c.language_flag, c.language);
        stop_when = [](int) { return true; };   // the first frame presented
        max_frames = 10;
        run_end r = run();
        // Without a media folder no keyboard was made: the input's release at the end finds Nothing to
        // let go of, under Resume Next.
        const std::vector<std::string> expected = {*c.media ? "(none)" : "(interface 0x0040f818) chamado em Nothing: erro 91"};
        EXPECT_EQ(faults(expected), std::vector<std::string>{}) << kit_log_text();
        EXPECT_EQ(kit_log_count(("vb: Dir(\"C:\\QUORB\\" + image_text(0x411AC8u) + "\"").c_str()), 1) << kit_log_text();
        if (*c.media) {
            // The media folder found: the sounds and videos below it, and the game goes on.
            EXPECT_TRUE(r.stopped) << kit_log_text();
            EXPECT_EQ(kit_log_count(("jogo> " + image_text(0x411BB0u) + c.media).c_str()), 1) << kit_log_text();
            EXPECT_EQ(kit_read_bstr(gm_rd32(gd::SoundFolder)), std::string(c.media) + image_text(0x411BE8u));
            EXPECT_EQ(kit_read_bstr(gm_rd32(gd::VideoFolder)), std::string(c.media) + image_text(0x411C04u));
            EXPECT_EQ(kit_log_count("vb: MsgBox"), 0);
            continue;
        }
        // None found: the message in the options' language, and the run ends before DirectX and any frame.
        EXPECT_EQ(r.exit, 1) << kit_log_text();
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(presented(), 0);
        EXPECT_EQ(kit_log_count(("vb: MsgBox \"" + std::string(c.message) + "\" (botões 0)").c_str()), 1) << kit_log_text();
        EXPECT_EQ(kit_log_count("vb: MsgBox"), 1);
        EXPECT_EQ(kit_log_count("jogo> window"), 0);
        EXPECT_EQ(kit_log_count("jogo> == end =="), 1);
    }
}

}  // namespace
}  // namespace wgk
