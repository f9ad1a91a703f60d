// Portuguese for the game's interface texts, and the drawn-text log.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "kit/kit.h"
#include "platform/translate.h"

namespace {

// Returns the translation, or "<none>".
std::string tr(const std::string& text, int size = 256) {
    char out[512];
    memset(out, 'X', sizeof out);
    int n = lang_translate(text.data(), (int)text.size(), out, size);
    if (n == 0) return "<none>";
    EXPECT_EQ(out[n], '\0');
    EXPECT_EQ((int)strlen(out), n);
    return std::string(out, n);
}

TEST(Translate, ExactAndPrefixEntriesInLatin1) {
    g_port_lang = LANG_PT;
    const struct { const char* game; const char* pt; } cases[] = {
        {"Score", "Pontos"},
        {"Scores", "<none>"},                                   // exact entry only
        {"score", "<none>"},
        {"Press any key to start!", "Aperte qualquer tecla para come\xE7" "ar!"},
        {"Player 1: Ana", "Jogador 1: Ana"},
        {"Player 2: ", "Jogador 2: "},
        {"Press: S", "Aperte: S"},
        {"Press:S", "Aperte:S"},
        {" ranked at place 3", " ficou em 3"},
        {". Place!)", "\xBA lugar!)"},
        {"Don't Save", "N\xE3o salvar"},
        {"Pyrocore Particles: Auto-Arrange", "Part\xED" "culas do Pyrocore: Autom\xE1tico"},
        {"Spacestation Bonus", "B\xF4nus da esta\xE7\xE3o espacial"},
        {"Force Feedback: On", "Vibra\xE7\xE3o: On"},
        {"Force Mode: Beam", "Modo de for\xE7" "a: Beam"},
        {"Page Up", "Page Up"},
        {"Game over", "<none>"},
        {"", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(tr(c.game), c.pt) << c.game;
    // A text that is not NUL-terminated is only read up to its length.
    char out[64];
    EXPECT_EQ(lang_translate("ScoreXYZ", 5, out, sizeof out), 6);
    EXPECT_STREQ(out, "Pontos");
}

TEST(Translate, OutputIsCutToTheBuffer) {
    g_port_lang = LANG_PT;
    EXPECT_EQ(tr("Score", 4), "Pon");
    EXPECT_EQ(tr("Player 1: Ana", 13), "Jogador 1: A");
    EXPECT_EQ(tr("Don't Save", 3), "N\xE3");
    EXPECT_EQ(tr("Score", 1), "<none>");                         // room for the terminator only
    char out[1] = {'X'};
    lang_translate("Score", 5, out, 1);
    EXPECT_EQ(out[0], '\0');
}

TEST(Translate, EnglishKeepsTextsButStillLogs) {
    setenv("QUORB_LOG_TEXT", "1", 1);
    lang_reset_for_tests();   // the switch is read at the first text: earlier tests of the process drew some
    kit_log_begin();
    g_port_lang = LANG_EN;
    EXPECT_EQ(tr("Score"), "<none>");
    EXPECT_EQ(tr("Lives: 3"), "<none>");
    EXPECT_EQ(tr("Lives: 7"), "<none>");                        // same text but for its digits
    g_port_lang = LANG_PT;
    EXPECT_EQ(tr("Score"), "Pontos");
    EXPECT_EQ(kit_log_count("texto: \"Score\""), 1);
    EXPECT_EQ(kit_log_count("texto: \"Lives: 3\""), 1);
    EXPECT_EQ(kit_log_count("texto: \"Lives: 7\""), 0);
    EXPECT_EQ(kit_log_count("texto:"), 2);
    // The log remembers a bounded number of texts.
    for (int i = 0; i < 3000; i++) {
        std::string t = "text " + std::string(1, (char)('a' + i % 26)) + std::string(1, (char)('a' + i / 26 % 26)) +
                        std::string(1, (char)('a' + i / 676));
        tr(t);
    }
    EXPECT_EQ(kit_log_count("texto:"), LANG_SEEN_MAX);
    unsetenv("QUORB_LOG_TEXT");
    lang_reset_for_tests();
}

} // namespace
