// The program itself, started headless the way a user starts it: with a game
// folder that holds the data pack but no executable it shows the test scene
// and writes its screenshot; without the pack it stops with the message.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "kit/kit.h"

namespace {

std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs ./quorb (the tests run in the build folder) with extra environment
// values; returns the exit status.
int run_program(const std::vector<std::string>& env) {
    pid_t pid = fork();
    if (pid == 0) {
        unsetenv("CI");
        for (auto& e : env) putenv(strdup(e.c_str()));
        if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        freopen("/dev/null", "w", stdout);
        execl("./quorb", "quorb", (char*)nullptr);
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

void touch(const std::string& p) { std::ofstream(p) << "x"; }

}  // namespace

TEST(Program, TestSceneWithoutExecutable) {
    std::string root = kit_tempdir();
    std::string game = root + "/game", port = root + "/port", shot = root + "/shot.bmp";
    ASSERT_EQ(system(("mkdir -p '" + game + "/Data' '" + port + "'").c_str()), 0);
    touch(game + "/Data/Zevovuro.kpa");
    int rc = run_program({"QUORB_DIR=" + game, "QUORB_PORT_DIR=" + port, "QUORB_SKIP_LAUNCHER=1",
                          "QUORB_AUTOTEST=" + shot, "QUORB_WINDOW=640x480", "CI=1"});
    std::string log = slurp(port + "/quorb_log.txt");
    ASSERT_EQ(rc, 0) << log;
    std::string bmp = slurp(shot);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The start-up lines come in their order.
    const char* order[] = {"paths: game=", "gl ok", "fonte ok", "guest: memória ok", "funções traduzidas registradas",
                           "input ok", "Quorb.exe não encontrado", "asset: não achou", "autoteste: "};
    size_t at = 0;
    for (const char* line : order) {
        size_t p = log.find(line, at);
        ASSERT_NE(p, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = p;
    }
    // Every line carries its tick count.
    std::istringstream in(log);
    std::string l;
    while (std::getline(in, l)) {
        unsigned t = 0;
        char c = 0;
        EXPECT_EQ(sscanf(l.c_str(), "%u%c", &t, &c), 2) << l;
    }
}

TEST(Program, MissingPackStopsWithMessage) {
    std::string root = kit_tempdir();
    std::string game = root + "/game", port = root + "/port";
    ASSERT_EQ(system(("mkdir -p '" + game + "' '" + port + "'").c_str()), 0);
    int rc = run_program({"QUORB_DIR=" + game, "QUORB_PORT_DIR=" + port, "QUORB_SKIP_LAUNCHER=1", "CI=1"});
    EXPECT_EQ(rc, 1);
    EXPECT_NE(slurp(port + "/quorb_log.txt").find("Arquivos do Quorb não encontrados."), std::string::npos);
}
