// The desktop folder chooser: found on PATH, run with an argument vector (no
// shell) beside the caller, its answer read from its output when it ends;
// without one the user is told how to import.
#include <gtest/gtest.h>
#include <SDL.h>
#include <cstdlib>
#include <string>
#include "kit/kit.h"
#include "kit/launcher_kit.h"
#include "launcher/import.h"
#include "platform/paths.h"

namespace {

struct ChooserTest : ::testing::Test {
    std::string base, bin, port, saved_path;
    void SetUp() override {
        kit_log_begin();
        base = kit_tempdir();
        bin = base + "/bin";
        port = base + "/port";
        kit_mkdirs(bin);
        ASSERT_EQ(paths_init_at((base + "/nogame").c_str(), port.c_str(), nullptr), 0);
        const char* p = getenv("PATH");
        saved_path = p ? p : "";
        // Only our fake choosers are found, never a real chooser this machine
        // has installed (it would wait for a user); the scripts name their
        // shell and tools by full path.
        setenv("PATH", bin.c_str(), 1);
        unsetenv("QUORB_IMPORT_FROM");
    }
    void TearDown() override {
        import_shutdown();
        setenv("PATH", saved_path.c_str(), 1);
    }
    std::vector<std::string> args() {
        std::string s = kit_read(bin + "/args.txt");
        std::vector<std::string> v;
        size_t a = 0;
        for (size_t b; (b = s.find('\n', a)) != std::string::npos; a = b + 1) v.push_back(s.substr(a, b - a));
        return v;
    }
    int finish(std::string* msg) {
        char buf[IMPORT_MSG_MAX];
        import_poll();
        int st = import_state(buf, sizeof buf);
        for (int i = 0; i < 2000 && (st == IMPORT_CHOOSING || st == IMPORT_COPYING); i++) {
            SDL_Delay(5);
            import_poll();
            st = import_state(buf, sizeof buf);
        }
        import_shutdown();
        *msg = buf;
        import_reset();
        return st;
    }
};

TEST_F(ChooserTest, ZenityAnswerIsImportedWithoutAShell) {
    // A folder name a shell would act on: it must arrive as plain text.
    std::string odd = base + "/jogo $(touch pwned); `touch pwned2` 'x'";
    kit_game g = kit_make_game(odd);
    kit_fake_chooser(bin, "zenity", g.chosen, 0);
    kit_fake_chooser(bin, "kdialog", "/nowhere", 0);  // zenity comes first
    import_start(nullptr);
    std::string msg;
    EXPECT_EQ(finish(&msg), IMPORT_DONE) << msg;
    std::vector<std::string> expect = {"--file-selection", "--directory",
                                       "--title=Escolha a pasta onde o Quorb: The Vantrel está instalado"};
    EXPECT_EQ(args(), expect);
    EXPECT_TRUE(kit_exists(port + "/Quorb/Quorb.exe"));
    EXPECT_FALSE(kit_exists("pwned"));
    EXPECT_FALSE(kit_exists(base + "/pwned"));
}

TEST_F(ChooserTest, OutcomesOfTheChooser) {
    struct Case { const char* prog; std::string out; int code; int state; const char* msg; };
    const Case cases[] = {
        {"zenity", "", 1, IMPORT_CANCELLED, "Importação cancelada"},
        {"kdialog", "", 1, IMPORT_CANCELLED, "Importação cancelada"},
        {"zenity", "", 0, IMPORT_FAILED, "Pasta inválida"},
        {"zenity", "/x", 5, IMPORT_FAILED, "Pasta inválida"},
        {"kdialog", "/nao/existe", 0, IMPORT_FAILED, "Quorb.exe não encontrado na pasta escolhida"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prog) + " -> " + c.out + " exit " + std::to_string(c.code));
        unlink((bin + "/zenity").c_str());
        unlink((bin + "/kdialog").c_str());
        kit_fake_chooser(bin, c.prog, c.out, c.code);
        import_start(nullptr);
        std::string msg;
        EXPECT_EQ(finish(&msg), c.state);
        EXPECT_EQ(msg, c.msg);
        if (std::string(c.prog) == "kdialog") {
            auto a = args();
            ASSERT_GE(a.size(), 3u);
            EXPECT_EQ(a[2], "--getexistingdirectory");
        }
    }
}

TEST_F(ChooserTest, WithoutAChooserTheUserIsToldHowToImport) {
    // Only the empty fake folder is searched, whatever this machine has installed.
    setenv("PATH", bin.c_str(), 1);
    import_start(nullptr);
    std::string msg;
    EXPECT_EQ(finish(&msg), IMPORT_FAILED);
    EXPECT_NE(msg.find("instale o zenity"), std::string::npos) << msg;
    EXPECT_NE(msg.find("QUORB_IMPORT_FROM"), std::string::npos) << msg;
    EXPECT_NE(msg.find("primeiro argumento"), std::string::npos) << msg;
}

TEST_F(ChooserTest, ImportFromVariableWinsOverTheChooser) {
    kit_game g = kit_make_game(base + "/escolhida");
    kit_fake_chooser(bin, "zenity", "/nowhere", 0);
    setenv("QUORB_IMPORT_FROM", g.chosen.c_str(), 1);
    import_start(nullptr);
    unsetenv("QUORB_IMPORT_FROM");
    std::string msg;
    EXPECT_EQ(finish(&msg), IMPORT_DONE) << msg;
    EXPECT_FALSE(kit_exists(bin + "/args.txt"));
}

}  // namespace
