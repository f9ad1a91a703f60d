// The launcher screen's model without a window: stepping the settings, the
// render heights the GPU allows, the texts in both languages, the touch hit
// test, the stick repeat, the sparks and the layout arithmetic.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include "launcher/import.h"
#include "launcher/launcher.h"

namespace {

// Tests rely on some of these values: the toggles below need smooth and sound to start nonzero,
// lang and touch at 0.
launcher_cfg defaults() {
    launcher_cfg c;
    launcher_defaults(&c);
    return c;
}

TEST(LauncherModel, RenderHeightStepsWrapWithinWhatTheGpuKeepsWhole) {
    // A height maps to the highest step not above it, held to the table's ends: 767 is still step
    // 0, 1000 falls back to step 2 (960), 5000 stops at step 7.
    EXPECT_EQ(launcher_step_of(100), 0);
    EXPECT_EQ(launcher_step_of(767), 0);
    EXPECT_EQ(launcher_step_of(1000), 2);
    EXPECT_EQ(launcher_step_of(5000), 7);
    // 1200 lines would need 1600 columns, beyond a 1500 texture: cut down, so not offered.
    EXPECT_EQ(k_launcher_steps[launcher_top_step(1, 1280, 720, 1500)], 1080);
    EXPECT_EQ(k_launcher_steps[launcher_top_step(1, 1280, 720, 16384)], 2160);
    EXPECT_EQ(launcher_top_step(1, 1280, 720, 100), 0);  // the first step always stays
    // The wide view needs more columns for the same height.
    EXPECT_LT(launcher_top_step(2, 1920, 600, 4096), launcher_top_step(1, 1920, 600, 4096));

    launcher_cfg c = defaults();
    // g_ls is global and launcher_change wraps at its top_step, so the test sets it instead of
    // inheriting whatever an earlier test left.
    g_ls.top_step = 7;
    struct Case { int from, dir, to; };
    // 1000 is not a step itself. It counts as 960, so forward gives 1080 and back gives 768, not
    // 960.
    const Case cases[] = {{600, -1, 2160}, {2160, 1, 600}, {1000, 1, 1080}, {1000, -1, 768}, {1080, 1, 1200}};
    for (const Case& k : cases) {
        c.render_h = k.from;
        launcher_change(&c, 0, k.dir);
        EXPECT_EQ(c.render_h, k.to) << k.from << " " << k.dir;
    }
    // Step 3 is 1080, so the wrap now happens there in both directions although the table goes on
    // to 2160.
    g_ls.top_step = 3;
    c.render_h = 1080;
    launcher_change(&c, 0, 1);
    EXPECT_EQ(c.render_h, 600);
    launcher_change(&c, 0, -1);
    EXPECT_EQ(c.render_h, 1080);
}

TEST(LauncherModel, TogglesAndTheTouchCycle) {
    launcher_cfg c = defaults();
    c.view = 2;
    launcher_change(&c, 1, 1);
    EXPECT_EQ(c.view, 0);
    // The view is a toggle that ignores the direction: 2 went to 0, and stepping back from 0 gives
    // 1, where a three-value cycle would give 2.
    launcher_change(&c, 1, -1);
    EXPECT_EQ(c.view, 1);
    launcher_change(&c, 2, 1);
    EXPECT_EQ(c.smooth, 0);
    launcher_change(&c, 3, 1);
    EXPECT_EQ(c.sound, 0);
    g_ls.lang = 0;
    launcher_change(&c, 4, 1);
    EXPECT_EQ(c.lang, 1);
    EXPECT_EQ(g_ls.lang, 1);  // the screen follows at once
    int seen[4];
    for (int i = 0; i < 4; i++) {
        // The value is read before each change, so four readings show one full cycle and its wrap.
        // The fourth change leaves touch at 1, which is why the step back below ends at 0.
        seen[i] = c.touch;
        launcher_change(&c, 5, 1);
    }
    EXPECT_EQ(std::vector<int>(seen, seen + 4), (std::vector<int>{0, 1, 2, 0}));
    launcher_change(&c, 5, -1);
    EXPECT_EQ(c.touch, 0);
    // Import (6), Play (7) and an item out of range hold no setting, so the whole struct must come
    // through unchanged.
    launcher_cfg before = c;
    launcher_change(&c, 6, 1);
    launcher_change(&c, 7, 1);
    launcher_change(&c, 99, 1);
    EXPECT_EQ(memcmp(&before, &c, sizeof c), 0);
}

TEST(LauncherModel, ValueTexts) {
    launcher_cfg c = defaults();
    char b[LAUNCHER_TEXT];
    struct Case { int view, h; const char* want; };
    const Case cases[] = {
        {1, 1080, "1440 x 1080"}, {1, 1000, "1280 x 960"}, {0, 600, "800 x 600 (original)"},
        {1, 2160, "2880 x 2160 (4K)"}, {1, 768, "1024 x 768"},
        {2, 1080, "1920 x 1080"},  // 1280x720 window: wide logical width 1066
    };
    for (const Case& k : cases) {
        c.view = k.view;
        c.render_h = k.h;
        // The text shows the step, not the stored number: 1000 reads as 960 lines. View 1 is 4:3,
        // so 1080 lines give 1080 * 4 / 3 = 1440 columns.
        launcher_value(0, &c, 0, 1280, 720, b, sizeof b);
        EXPECT_STREQ(b, k.want);
    }
    c.view = 2;
    launcher_value(1, &c, 1, 1280, 720, b, sizeof b);
    EXPECT_STREQ(b, "Widescreen");
    c.touch = 1;
    launcher_value(5, &c, 0, 1280, 720, b, sizeof b);
    EXPECT_STREQ(b, "Sempre visível");
    launcher_value(5, &c, 1, 1280, 720, b, sizeof b);
    EXPECT_STREQ(b, "Always on");
}

TEST(LauncherModel, EveryTextFollowsTheLanguage) {
    launcher_cfg c = defaults();
    for (int item = 0; item < LAUNCHER_ITEMS; item++) {
        EXPECT_STRNE(launcher_help(item, &c, 0), launcher_help(item, &c, 1)) << item;
        // The labels of items 5 and 7 are exempt and may read the same in both languages; their
        // help texts must still differ.
        if (item != 5 && item != 7) {
            EXPECT_STRNE(launcher_label(item, 0), launcher_label(item, 1)) << item;
        }
    }
    EXPECT_STREQ(launcher_label(0, 0), "RESOLUÇÃO");
    EXPECT_STREQ(launcher_label(6, 1), "IMPORT");
    // The importer copies folders only, so the help promises nothing else.
    EXPECT_EQ(std::string(launcher_help(6, &c, 1)).find(".zip"), std::string::npos);
}

TEST(LauncherModel, StatusLinePrecedenceAndColours) {
    launcher_screen s;
    // With everything zeroed no import has a message, so the text depends on play_enabled first
    // and on the gamepad count only after that.
    memset(&s, 0, sizeof s);
    char b[LAUNCHER_TEXT];
    gfx_rgba col;
    s.play_enabled = 0;
    s.lang = 1;
    EXPECT_EQ(launcher_status(&s, 0, b, sizeof b, &col), 0);
    EXPECT_STREQ(b, "Game files not found. Use IMPORT and choose the installed Quorb folder.");
    EXPECT_FLOAT_EQ(col.g, 0.75f);
    s.play_enabled = 1;
    launcher_status(&s, 2, b, sizeof b, &col);
    EXPECT_STREQ(b, "Gamepad connected (2)");
    s.lang = 0;
    launcher_status(&s, 0, b, sizeof b, &col);
    EXPECT_STREQ(b, "Sem controle: controles touch ativos");
    s.imp_st = IMPORT_DONE;
    strcpy(s.imp_msg, "12 arquivos importados");
    // An import's result wins over the gamepad text even with two pads connected. The return value
    // 1 marks this case, and the message is shown as the importer wrote it.
    EXPECT_EQ(launcher_status(&s, 2, b, sizeof b, &col), 1);
    EXPECT_STREQ(b, "12 arquivos importados");
    EXPECT_FLOAT_EQ(col.r, 0.45f);
    s.imp_st = IMPORT_FAILED;
    launcher_status(&s, 2, b, sizeof b, &col);
    EXPECT_FLOAT_EQ(col.b, 0.35f);
}

TEST(LauncherModel, TouchHitTest) {
    struct Case { float x, y; int hit, item, dir, conf; };
    // An item's label runs from x 22 to 208 and its value box on to 404, split at 306. The right
    // column lies 392 units further, so x 620 is 228 in item 6, the left half of its box. Labels
    // step forward and confirm; boxes give a direction without confirming.
    const Case cases[] = {
        {22, 150, 1, 0, 1, 1},           // label's corner
        {207.9f, 205.9f, 1, 0, 1, 1},
        {208, 160, 1, 0, -1, 0},         // value box, left half
        {306, 160, 1, 0, 1, 0},          // from the middle on
        {403.9f, 193.9f, 1, 0, 1, 0},
        {404, 170, 0, 0, 0, 0},          // right edge excluded
        {500, 180, 1, 4, 1, 1},
        {620, 290, 1, 6, -1, 0},         // import's box: selects only
        {300, 420, 1, 7, 1, 1},          // Play
        {547.22f, 420, 0, 0, 0, 0},
        {10, 10, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        int item = 0, dir = 0, conf = 0;
        int hit = launcher_hit(k.x, k.y, &item, &dir, &conf);
        EXPECT_EQ(hit, k.hit) << k.x << "," << k.y;
        // On a miss only the return value counts; the three outputs are not checked.
        if (hit) {
            EXPECT_EQ((std::vector<int>{item, dir, conf}), (std::vector<int>{k.item, k.dir, k.conf})) << k.x << "," << k.y;
        }
    }
}

TEST(LauncherModel, StickMovesAtOnceThenAfter380ThenEvery140) {
    launcher_screen s;
    memset(&s, 0, sizeof s);
    s.stick_y = 0.9f;
    std::vector<uint32_t> steps;
    // The repeat state lives in s, so the same screen is passed on each call. Polling every 10 ms
    // hits each due time exactly: 1000 + 380 = 1380, then 140 more each time up to 1800.
    for (uint32_t t = 1000; t <= 1800; t += 10)
        if (launcher_stick(&s, t) == LAUNCHER_STICK_DOWN) steps.push_back(t);
    EXPECT_EQ(steps, (std::vector<uint32_t>{1000, 1380, 1520, 1660, 1800}));
    s.stick_y = 0;
    EXPECT_EQ(launcher_stick(&s, 1810), LAUNCHER_STICK_NONE);
    s.stick_x = -0.7f;
    EXPECT_EQ(launcher_stick(&s, 1820), LAUNCHER_STICK_LEFT);  // a new direction is due at once
    s.stick_x = 0.5f;  // inside the dead band
    // 580 ms have passed and the direction differs from the last one, so a step would be due if
    // 0.5 counted as a push.
    EXPECT_EQ(launcher_stick(&s, 2400), LAUNCHER_STICK_NONE);
}

TEST(LauncherSparks, RandomSourceCoversItsWholeRange) {
    // A fixed seed repeats the same sequence on each run, so the tolerances below cannot fail by
    // chance.
    launcher_rand_seed(12345);
    double lo = 1, hi = 0, sum = 0;
    int below = 0;
    const int n = 200000;
    for (int i = 0; i < n; i++) {
        double u = launcher_rand01();
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        sum += u;
        // About 12000 of the 200000 draws should fall below 0.06; the tolerance of 0.005 allows
        // 1000 either way.
        below += u < 0.06;
    }
    EXPECT_GE(lo, 0.0);
    EXPECT_LT(hi, 1.0);
    EXPECT_GT(hi, 0.999);
    EXPECT_NEAR(sum / n, 0.5, 0.01);
    EXPECT_NEAR(below / (double)n, 0.06, 0.005);  // the idle sparks' chance per frame
}

TEST(LauncherSparks, BurstsStayInRangeDieWithinASecondAndDropWhatDoesNotFit) {
    // A spark with no life left is a free slot, so zeroing the global pool empties it.
    memset(g_sp, 0, sizeof(launcher_spark) * LAUNCHER_SPARKS);
    launcher_rand_seed(7);
    launcher_spark_burst(100, 100, 150, 420);
    EXPECT_EQ(launcher_sparks_alive(), 150);
    for (const launcher_spark& p : g_sp) {
        if (p.life <= 0) continue;
        EXPECT_GE(p.lifetime, 0.45f);
        EXPECT_LE(p.lifetime, 0.95f);
        EXPECT_GE(p.size, 6.0f);
        EXPECT_LE(p.size, 20.0f);
        // The burst sends sparks out in a circle and lifts them by 0.4 of the speed, here 168.
        // Adding that back leaves the outward speed, at most 1.35 * 420 = 567. This holds only
        // before the first update.
        float v = std::hypot(p.vx, p.vy + 0.4f * 420);
        EXPECT_LE(v, 1.35f * 420 + 0.01f);
    }
    launcher_spark_burst(0, 0, 200, 100);
    EXPECT_EQ(launcher_sparks_alive(), LAUNCHER_SPARKS);  // 10 emitted, the rest dropped
    // Sixty steps make one second, just past the longest lifetime of 0.95 s.
    for (int i = 0; i < 60; i++) launcher_spark_update(1 / 60.0f);
    EXPECT_EQ(launcher_sparks_alive(), 0);
    launcher_spark_burst(0, 0, 10, 160);  // the pool is usable again
    EXPECT_EQ(launcher_sparks_alive(), 10);
    memset(g_sp, 0, sizeof(launcher_spark) * LAUNCHER_SPARKS);
}

TEST(LauncherArt, ColourKeyAndGlow) {
    uint8_t px[] = {7, 7, 7, 255, 8, 0, 0, 255, 0, 0, 0, 200, 10, 200, 30, 255};
    uint8_t key[sizeof px], glow[sizeof px];
    memcpy(key, px, sizeof px);
    memcpy(glow, px, sizeof px);
    launcher_rgba_convert(key, 4, 1);
    // Mode 1 makes a pixel transparent when all its channels are below 8, and opaque otherwise.
    // The second pixel stays because its red is exactly 8; the source alpha of 200 in the third
    // plays no part.
    EXPECT_EQ((std::vector<int>{key[3], key[7], key[11], key[15]}), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(key[4], 8);
    launcher_rgba_convert(glow, 4, 2);
    // Mode 2 turns brightness into alpha: the largest channel becomes the alpha, 200 for (10, 200,
    // 30), and the colour becomes white.
    EXPECT_EQ((std::vector<int>{glow[3], glow[7], glow[11], glow[15]}), (std::vector<int>{7, 8, 0, 200}));
    EXPECT_EQ((std::vector<int>{glow[12], glow[13], glow[14]}), (std::vector<int>{255, 255, 255}));
}

TEST(LauncherArt, LayoutAndEasing) {
    struct Case { int w, h; float s, ox, oy; };
    // The 800 x 600 screen is scaled by the smaller ratio and centred. For 1600 x 900 that is
    // min(2, 1.5) = 1.5, so 1200 columns are used and 200 stay free on each side.
    const Case cases[] = {{1600, 900, 1.5f, 200, 0}, {1024, 1536, 1.28f, 0, 384}, {800, 600, 1, 0, 0}};
    for (const Case& k : cases) {
        float s, ox, oy;
        launcher_layout(k.w, k.h, &s, &ox, &oy);
        EXPECT_FLOAT_EQ(s, k.s);
        EXPECT_FLOAT_EQ(ox, k.ox);
        EXPECT_FLOAT_EQ(oy, k.oy);
    }
    EXPECT_FLOAT_EQ(launcher_ease(-1), 0);
    // The curve is 1 - (1 - t)^3: at 0.5 it gives 1 - 0.125. Input outside 0 to 1 is clamped.
    EXPECT_FLOAT_EQ(launcher_ease(0.5f), 0.875f);
    EXPECT_FLOAT_EQ(launcher_ease(2), 1);
}

float ten_per_byte(const char* s, float) { return 10.0f * (float)strlen(s); }

TEST(LauncherArt, TwoLineWrapBreaksAtTheLastSpaceThatFits) {
    int first = 0;
    // 80 bytes wide at 10 units a byte: the break falls at the last space before 68 bytes.
    std::string text = std::string(60, 'a') + " bbbbbb cccccccccc dd";
    // The space at byte 67 belongs to neither line: the first has 67 bytes and the lower starts at
    // 68. A result of 0 means there is no lower line.
    int lower = launcher_wrap_at(text.c_str(), 19, 684, ten_per_byte, &first);
    EXPECT_EQ(first, 67);
    EXPECT_EQ(text.substr((size_t)lower), "cccccccccc dd");
    EXPECT_EQ(launcher_wrap_at("short text", 19, 684, ten_per_byte, &first), 0);
    EXPECT_EQ(first, 10);
    std::string nospace(100, 'x');
    // Without a space there is no break, and the full length comes back although it is too wide,
    // so the caller has to shorten it.
    EXPECT_EQ(launcher_wrap_at(nospace.c_str(), 19, 684, ten_per_byte, &first), 0);
    EXPECT_EQ(first, 100);
    // The first line is cut at 255 bytes without splitting a character.
    std::string accents;
    for (int i = 0; i < 200; i++) accents += "ã";
    launcher_wrap_at(accents.c_str(), 19, 1e9f, ten_per_byte, &first);
    // Each character takes two bytes, so 255 would split the 128th; the cut moves back to 127
    // whole ones.
    EXPECT_EQ(first, 254);
}

// Half a size unit per character, counted in UTF-8 characters as the font does.
float half_size_per_char(const char* s, float size) {
    float n = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are skipped, so "ã" counts once.
    for (; *s; s++) n += ((unsigned char)*s & 0xC0) != 0x80;
    return 0.5f * size * n;
}

// The status line never leaves the help panel (684 units wide, lower edge at
// 556): a text too wide for one line takes two, shrinking until both fit, and
// what still does not fit is cut with "...". The importer's longest texts
// (the message without a folder chooser, a copy of a file with a long name)
// are among them.
TEST(LauncherArt, StatusLineWrapsInsideThePanel) {
    struct Case { std::string text; float size; int lines; bool cut; };
    std::string word260(260, 'n'), many_words;
    for (int i = 0; i < 20; i++) many_words += std::string(29, (char)('a' + i)) + " ";
    const Case cases[] = {
        {"Controle conectado (1)", 18, 1, false},
        {std::string(76, 'a'), 18, 1, false},                                   // 684 exactly
        {std::string(60, 'a') + " " + std::string(60, 'b'), 17, 2, false},      // two lines at 16
        {std::string(40, 'a') + " " + std::string(40, 'b') + " " + std::string(40, 'c') + " " +
             std::string(40, 'd'), 17, 2, false},                               // two lines only when smaller
        {"Nenhum seletor de pastas instalado (zenity ou kdialog): instale o zenity, ou inicie o port com "
         "QUORB_IMPORT_FROM=pasta ou com a pasta do jogo como primeiro argumento.", 17, 2, false},
        {"Copiando (123): " + word260, 17, 2, true},
        {word260, 17, 1, true},
        {many_words, 17, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        char first[LAUNCHER_TEXT + 4], lower[LAUNCHER_TEXT + 4];
        float size = 0;
        int lines = launcher_fit_status(c.text.c_str(), c.size, half_size_per_char, first, lower, &size);
        EXPECT_EQ(lines, c.lines);
        EXPECT_LE(half_size_per_char(first, size), 684.0f);
        // Shrinking stops at 11, and only then is text cut, which is why a cut text must have
        // exactly this size.
        EXPECT_GE(size, 11.0f);
        std::string shown = first;
        if (lines == 1) {
            EXPECT_STREQ(lower, "");
            if (!c.cut) {
                EXPECT_EQ(size, c.size);
            }
        } else {
            EXPECT_LE(half_size_per_char(lower, size), 684.0f);
            EXPECT_LE(size, 16.0f);
            // At the largest two-line size this is 517 + 34.4 = 551.4, inside the panel.
            EXPECT_LE(517 + 2.15f * size, 556.0f) << "the lower line leaves the panel";
            // The wrap drops the space it breaks at, so joining with one space must give back the
            // whole text when nothing was cut.
            shown += std::string(" ") + lower;
        }
        if (c.cut) {
            EXPECT_EQ(shown.substr(shown.size() - 3), "...");
            EXPECT_EQ(size, 11.0f);
        } else {
            EXPECT_EQ(shown, c.text) << "nothing lost";
        }
    }
}

}  // namespace
