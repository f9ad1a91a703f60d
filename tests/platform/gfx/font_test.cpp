// Font atlas: text decoding, measuring, the font search order and real
// drawing (pixels appear where text is drawn and nowhere else).
#include <SDL.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "kit/gfx_window.h"
#include "kit/kit.h"
#include "platform/font.h"
#include "platform/paths.h"

namespace {

// font_next_char moves the pointer past what it consumed and returns 0 at the terminator, so the
// loop ends there and the list never holds a 0.
std::vector<int> decode(const char* s) {
    std::vector<int> out;
    int c;
    while ((c = font_next_char(&s)) != 0) out.push_back(c);
    return out;
}

TEST(FontDecode, Utf8ToLatin1WithQuestionMarks) {
    // Expected values follow from the UTF-8 bits: C3 A7 gives (3 << 6) | 0x27 = 0xE7, while C4 80
    // gives 0x100, one past Latin-1, hence a single mark. Some literals are split in two because a
    // hex escape swallows every hex digit after it, so a following b or A would join the escape.
    struct { const char* what; const char* text; std::vector<int> chars; } cases[] = {
        { "plain ASCII", "Ab 1", { 'A', 'b', ' ', '1' } },
        { "two-byte Latin-1", "\xC3\xA7\xC3\xA3o", { 0xE7, 0xE3, 'o' } },
        { "bullet becomes the middle dot", "a\xE2\x80\xA2" "b", { 'a', 183, 'b' } },
        { "other three-byte sequences", "\xE2\x82\xAC!", { '?', '!' } },
        { "four-byte lead skips its continuations", "\xF0\x9F\x98\x80x", { '?', 'x' } },
        { "stray continuation bytes, one mark each", "\x80\x80y", { '?', '?', 'y' } },
        { "lead byte before ASCII keeps the ASCII", "\xC3" "A", { '?', 'A' } },
        { "two-byte lead at the end", "z\xC3", { 'z', '?' } },
        { "three-byte lead cut short", "\xE2\x80", { '?' } },
        { "two-byte above Latin-1", "\xC4\x80", { '?' } },
        { "control characters", "\x01\x1F", { '?', '?' } },
        { "empty", "", {} },
    };
    for (auto& c : cases) EXPECT_EQ(decode(c.text), c.chars) << c.what;
}

class Font : public KitGlTest {
protected:
    // The port path is emptied so that a temporary folder set by one test does not steer the font
    // search of the next.
    void TearDown() override {
        font_shutdown();
        g_paths[PATH_PORT][0] = 0;
        KitGlTest::TearDown();
    }
};

TEST_F(Font, MeasuresLatin1AndScalesWithSize) {
    ASSERT_EQ(font_init(), 0);
    EXPECT_EQ(kit_log_count("font: "), 1);
    EXPECT_EQ(font_width("", 48), 0.0f);
    float w48 = font_width("Quorb Port", 48), w24 = font_width("Quorb Port", 24);
    EXPECT_GT(w48, 100.0f);
    // Widths scale linearly with size: nothing is rounded to whole pixels along the way.
    EXPECT_FLOAT_EQ(w24 * 2.0f, w48);
    // "ção" is measured as three real characters, not as replacement marks.
    float cao = font_width("\xC3\xA7\xC3\xA3o", 48);
    // The sum alone would also hold if the accented letters fell back to question marks; the
    // comparison with "?" below rules that out.
    EXPECT_FLOAT_EQ(cao, font_width("\xC3\xA7", 48) + font_width("\xC3\xA3", 48) + font_width("o", 48));
    EXPECT_NE(font_width("\xC3\xA7", 48), font_width("?", 48));
    // The bullet decodes to 183 and C2 B7 is 183 as well, so both measure the same glyph.
    EXPECT_FLOAT_EQ(font_width("\xE2\x80\xA2", 48), font_width("\xC2\xB7", 48));
    EXPECT_FLOAT_EQ(font_width("\xE2\x82\xAC", 48), font_width("?", 48));
}

// Count of lit pixels and their bounds, both ends inclusive. The bounds mean something only when n
// is above 0.
struct ink_box { int n, x0, y0, x1, y1; };

ink_box ink(const std::vector<uint8_t>& px, int w, int h) {
    // The box starts inside out, so the first lit pixel sets all four edges; with no ink it stays
    // that way.
    ink_box b = { 0, w, h, -1, -1 };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t* p = &px[((size_t)y * w + x) * 4];
            // One channel above 40 is enough, so coloured text counts too, while the faintest
            // blended edge pixels are left out.
            if (p[0] > 40 || p[1] > 40 || p[2] > 40) {
                b.n++;
                if (x < b.x0) b.x0 = x;
                if (y < b.y0) b.y0 = y;
                if (x > b.x1) b.x1 = x;
                if (y > b.y1) b.y1 = y;
            }
        }
    return b;
}

TEST_F(Font, DrawsTextInsideItsBox) {
    ASSERT_EQ(font_init(), 0);
    const gfx_rgba white = { 1, 1, 1, 1 };
    gfx_window_begin(win_w, win_h, 0, 0, 0);
    font_draw("", 10, 10, 48, white);
    // Read back before the next draw, so this picture shows the effect of the empty string alone.
    ink_box none = ink(kit_gl_read_window(win_w, win_h), win_w, win_h);
    EXPECT_EQ(none.n, 0);

    font_draw("Quorb \xC3\xA7\xC3\xA3o", 200, 300, 48, white);
    ink_box b = ink(kit_gl_read_window(win_w, win_h), win_w, win_h);
    float w = font_width("Quorb \xC3\xA7\xC3\xA3o", 48);
    EXPECT_GT(b.n, 500);
    EXPECT_GE(b.x0, 198);
    EXPECT_LE(b.x0, 210);
    EXPECT_LE(b.x1, 200 + (int)w + 2);
    // The last glyph's ink may end a little before its advance does, so the right edge may fall up
    // to 20 pixels short of the measured width but only 2 beyond it.
    EXPECT_GE(b.x1, 200 + (int)w - 20);
    EXPECT_GE(b.y0, 300);           // top-left placement: nothing above y
    EXPECT_LE(b.y1, 300 + 60);      // descenders stay within about one line
}

TEST_F(Font, CentredTextIsCentred) {
    ASSERT_EQ(font_init(), 0);
    gfx_window_begin(win_w, win_h, 0, 0, 0);
    font_draw_centered("MMMM", 640, 100, 32, gfx_rgba{ 1, 0.5f, 0, 1 });
    ink_box b = ink(kit_gl_read_window(win_w, win_h), win_w, win_h);
    ASSERT_GT(b.n, 0);
    // Dividing by 2.0 keeps the half pixel: edges at 590 and 689 would give 639.5. The tolerance
    // leaves room for the blank margins around the letters.
    EXPECT_NEAR((b.x0 + b.x1) / 2.0, 640.0, 4.0);
}

TEST_F(Font, PortFontComesFirstAndUnreadableFilesAreSkipped) {
    std::string port = kit_tempdir();
    std::filesystem::create_directories(port + "/fonts");
    snprintf(g_paths[PATH_PORT], PATHS_MAX, "%s", port.c_str());

    // A damaged sans.ttf gives way to mono.ttf.
    { std::ofstream(port + "/fonts/sans.ttf") << "not a font at all"; }
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", port + "/fonts/mono.ttf");
    ASSERT_EQ(font_init(), 0);
    // The damaged file is reported once and the search goes on, instead of font_init failing.
    EXPECT_EQ(kit_log_count("não é uma fonte TrueType legível"), 1);
    EXPECT_EQ(kit_log_count(("font: " + port + "/fonts/mono.ttf").c_str()), 1);
    // Monospaced: every character has the same advance.
    EXPECT_FLOAT_EQ(font_width("iiii", 48), font_width("MMMM", 48));
    font_shutdown();

    // The damaged sans.ttf is still there, and without overwrite_existing copy_file would throw.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", port + "/fonts/sans.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    // Restarts the log, since the complaint about the damaged file would otherwise still be
    // counted below.
    kit_log_begin();
    ASSERT_EQ(font_init(), 0);
    EXPECT_EQ(kit_log_count("legível"), 0);
    EXPECT_EQ(kit_log_count(("font: " + port + "/fonts/sans.ttf").c_str()), 1);
    EXPECT_LT(font_width("iiii", 48), font_width("MMMM", 48));
}

// A folder or FIFO named like a font is skipped like a missing one: never
// handed to a reader that trusts its size or blocks on it.
TEST_F(Font, FoldersAndFifosNamedLikeFontsAreSkipped) {
    std::string port = kit_tempdir();
    std::filesystem::create_directories(port + "/fonts/sans.ttf");
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
    // does. If font_init tried, the alarm below would end the process after 60 seconds instead of
    // leaving the run hanging.
    ASSERT_EQ(mkfifo((port + "/fonts/mono.ttf").c_str(), 0644), 0);
    snprintf(g_paths[PATH_PORT], PATHS_MAX, "%s", port.c_str());
    alarm(60);
    ASSERT_EQ(font_init(), 0);
    alarm(0);
    // No complaint about an unreadable font: these entries are passed over silently, unlike the
    // damaged file in the test above, and the search reaches the system fonts.
    EXPECT_EQ(kit_log_count("legível"), 0);
    EXPECT_EQ(kit_log_count("font: /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"), 1) << kit_log_text();
}

}  // namespace
