// The importer end to end over test-built game trees: the finished copy, the
// swap that never loses the user's copy, the search for the game, refusals
// (also of a game whose executable or data pack cannot run) and the log.
#include <gtest/gtest.h>
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "kit/kit.h"
#include "kit/input_kpa.h"
#include "kit/launcher_kit.h"
#include "kit/pe_builder.h"
#include "launcher/import.h"
#include "platform/paths.h"
#include "platform/vfs.h"

namespace {

// The worker's step hook as a failure (or a cancel) at one step, from the
// third copied file on for the file step.
int g_fail_step;
bool g_fail_cancels;
// Returning 1 makes the worker's step fail. In cancel mode the hook returns 0, so the step itself
// goes on and the import has to end through the cancel request alone.
int fail_at_step(int step, int files) {
    if (step != g_fail_step || (step == IMPORT_STEP_FILE && files < 3)) return 0;
    if (g_fail_cancels) {
        import_cancel();
        return 0;
    }
    return 1;
}
// Step and mode are set before the hook is installed, so the worker never sees a half-set pair.
// LogSaysHowEachImportEnded passes step 0 for a run that must not fail.
void fail_at(int step, bool cancel) {
    g_fail_step = step;
    g_fail_cancels = cancel;
    g_import_hook = fail_at_step;
}

// Gives each test its own port folder with no game in it: base + "/nogame" is never created. The
// hook and QUORB_IMPORT_FROM belong to the whole process, so they are cleared both before and
// after a test to keep one test from steering the next.
struct ImportTest : ::testing::Test {
    std::string base, port;
    void SetUp() override {
        kit_log_begin();
        base = kit_tempdir();
        port = base + "/port";
        ASSERT_EQ(paths_init_at((base + "/nogame").c_str(), port.c_str(), nullptr), 0);
        vfs_init(g_paths[PATH_GAME], g_paths[PATH_TEMP], g_paths[PATH_APPDATA]);
        g_import_hook = nullptr;
        unsetenv("QUORB_IMPORT_FROM");
    }
    void TearDown() override {
        // The importer is shut down before the hook its worker calls is taken away.
        import_shutdown();
        g_import_hook = nullptr;
        unsetenv("QUORB_IMPORT_FROM");
    }
    // Starts an import of folder and waits for its final state.
    int run(const std::string& folder, std::string* msg = nullptr) {
        // The variable takes precedence over the folder chooser, so no chooser program is involved
        // here.
        setenv("QUORB_IMPORT_FROM", folder.c_str(), 1);
        import_start(nullptr);
        char buf[IMPORT_MSG_MAX];
        int st = 0;
        // Waits at most 2000 * 5 ms, about 10 seconds. The comparison relies on the order of the
        // state values: the final ones (done, failed, cancelled) must not be below IMPORT_DONE.
        for (int i = 0; i < 2000; i++) {
            st = import_state(buf, sizeof buf);
            if (st >= IMPORT_DONE) break;
            SDL_Delay(5);
        }
        import_shutdown();
        // State and message are read again after the shutdown, so the caller gets the settled
        // pair, and msg is filled before import_reset() clears the way for the next run.
        st = import_state(buf, sizeof buf);
        if (msg) *msg = buf;
        import_reset();
        return st;
    }
};

TEST_F(ImportTest, CopiesTheGameExactlyAndReplacesTheOldCopy) {
    kit_game g = kit_make_game(base + "/escolhida");
    kit_make_old_copy(port);
    std::string msg;
    ASSERT_EQ(run(g.chosen, &msg), IMPORT_DONE) << msg;
    EXPECT_EQ(msg, std::to_string(g.files) + " arquivos importados");

    auto src = kit_tree(g.root), dst = kit_tree(port + "/Quorb");
    // Links are neither followed nor copied; everything else is byte for byte.
    src.erase("Data/link_out");
    src.erase("Data/link_file");
    EXPECT_EQ(dst, src);
    // If this file survived, the new tree would have been merged into the old one instead of
    // replacing it.
    EXPECT_FALSE(kit_exists(port + "/Quorb/only_old.txt"));
    EXPECT_FALSE(kit_exists(port + "/Quorb/Data/link_out/secret.txt"));
    EXPECT_FALSE(kit_exists(port + "/Quorb.importando"));
    EXPECT_FALSE(kit_exists(port + "/Quorb.antigo"));
    EXPECT_EQ(kit_read(g.outside + "/secret.txt"), "fora da pasta do jogo");  // the link's target is untouched

    // SetUp pointed the virtual file system at a folder without a game. The guest path below
    // resolves into the new copy only if port_after_import() moves both PATH_GAME and the file
    // system's game root.
    ASSERT_EQ(port_after_import(), 1);
    EXPECT_EQ(std::string(g_paths[PATH_GAME]), port + "/Quorb");
    char host[VFS_HOST_MAX];
    ASSERT_EQ(vfs_resolve("C:\\QUORB\\Data\\Zevovuro.kpa", host, sizeof host), 1);
    EXPECT_EQ(std::string(host), port + "/Quorb/Data/Zevovuro.kpa");
    EXPECT_EQ(kit_log_count("(importado)"), 1);
}

// A failure at any step keeps the old copy whole and removes the staging folder.
TEST_F(ImportTest, FailureOrCancelAtAnyStepKeepsTheOldCopy) {
    // The PLACE case fails the rename of the staging folder to its final name. The old copy then
    // has to be back under its own name, which is why Quorb.antigo is checked as well as the tree.
    struct Case { int step; bool cancel; int state; const char* msg; };
    const Case cases[] = {
        {IMPORT_STEP_FILE, false, IMPORT_FAILED, "Erro ao copiar os arquivos"},
        {IMPORT_STEP_ASIDE, false, IMPORT_FAILED, "Erro ao finalizar a importação"},
        {IMPORT_STEP_PLACE, false, IMPORT_FAILED, "Erro ao finalizar a importação"},
        {IMPORT_STEP_FILE, true, IMPORT_CANCELLED, "Importação cancelada"},
    };
    kit_game g = kit_make_game(base + "/escolhida");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg + std::string(c.cancel ? " (cancel)" : ""));
        // Every case starts from a newly made old copy, so damage done by one case cannot hide in
        // the next one's "before" tree.
        import_delete_tree((port + "/Quorb").c_str());
        kit_make_old_copy(port);
        auto before = kit_tree(port + "/Quorb");
        fail_at(c.step, c.cancel);
        std::string msg;
        EXPECT_EQ(run(g.chosen, &msg), c.state);
        EXPECT_EQ(msg, c.msg);
        EXPECT_EQ(kit_tree(port + "/Quorb"), before);
        EXPECT_FALSE(kit_exists(port + "/Quorb.importando"));
        EXPECT_FALSE(kit_exists(port + "/Quorb.antigo"));
        g_import_hook = nullptr;
    }
}

TEST_F(ImportTest, FindsTheGameUpToTwoLevelsDownFirstInNameOrder) {
    std::string t = base + "/busca";
    // Three levels below t, hence out of reach for a search depth of two.
    kit_put(t + "/g1/g2/g3/Quorb.exe", "deep");
    kit_put(t + "/B/QUORB.EXE", "second");  // letter case of the user's copy does not matter
    kit_put(t + "/a/Quorb.exe", "first");
    kit_put(t + "/link_exe/x", "");
    // The names are built to tell orders apart. In plain byte order "B" (0x42) comes before "a"
    // (0x61), so the expected hit on "a" shows that case is ignored. "0link" (0x30) precedes both
    // and would win if links were followed.
    symlink((t + "/a").c_str(), (t + "/0link").c_str());  // sorts first, but is a link
    char found[IMPORT_PATH_MAX];
    ASSERT_EQ(import_find_root(t.c_str(), found, sizeof found, IMPORT_FIND_DEPTH), 1);
    EXPECT_EQ(std::string(found), t + "/a");
    struct Case { std::string chosen; int hit; };
    // The executable is zero, one and two levels below the first three folders. "g1/.." leads back
    // to t, where "a" is found one level down, and the last folder does not exist.
    const Case cases[] = {
        {t + "/g1/g2/g3", 1}, {t + "/g1/g2", 1}, {t + "/g1", 1}, {t + "/g1/..", 1}, {base + "/nada", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(import_find_root(c.chosen.c_str(), found, sizeof found, 2), c.hit) << c.chosen;
    // The great-grandparent is three levels above the executable.
    std::string lone = base + "/sozinho";
    kit_put(lone + "/x/y/z/Quorb.exe", "");
    EXPECT_EQ(import_find_root(lone.c_str(), found, sizeof found, 2), 0);
}

TEST_F(ImportTest, RefusesWithoutTouchingThePortFolder) {
    kit_make_old_copy(port);
    auto before = kit_tree(port);
    // Data exists here but holds another pack, so the refusal must come from the one missing file.
    // The executable is empty, yet the message is about the pack: missing files are reported
    // before contents are judged.
    std::string nopack = base + "/sem_pack";
    kit_put(nopack + "/Quorb.exe", "");
    kit_put(nopack + "/Data/outro.kpa", "");
    struct Case { std::string folder; const char* msg; };
    const Case cases[] = {
        {base + "/vazia", "Quorb.exe não encontrado na pasta escolhida"},
        {nopack, "Pasta Data incompleta (falta Zevovuro.kpa)"},
        {std::string(IMPORT_PATH_MAX + 10, 'a'), "Pasta inválida"},
    };
    kit_mkdirs(base + "/vazia");
    for (const Case& c : cases) {
        std::string msg;
        EXPECT_EQ(run(c.folder, &msg), IMPORT_FAILED);
        EXPECT_EQ(msg, c.msg);
        EXPECT_EQ(kit_tree(port), before);
    }
}

TEST_F(ImportTest, RefusesAGameFolderThatHoldsThePortFolder) {
    // The game unpacked around the program: copying would copy the staging folder into itself.
    kit_put(base + "/Quorb.exe", "exe");
    kit_put(base + "/Data/Zevovuro.kpa", "pack");
    std::string msg;
    EXPECT_EQ(run(base, &msg), IMPORT_FAILED);
    EXPECT_EQ(msg, "Pasta inválida: ela contém a pasta do port");
    EXPECT_FALSE(kit_exists(port + "/Quorb.importando"));
}

TEST_F(ImportTest, RefusesAPortFolderTooLongForTheGameFolder) {
    kit_game g = kit_make_game(base + "/escolhida");
    std::string saved = g_paths[PATH_PORT];
    // The path is base, a slash and PATHS_MAX - base.size() - 4 letters, PATHS_MAX - 3 characters
    // in total. It still fits its buffer with the terminator, but adding "/Quorb" (6 characters)
    // takes it to PATHS_MAX + 3.
    std::string longp = base + "/" + std::string(PATHS_MAX - base.size() - 4, 'p');
    snprintf(g_paths[PATH_PORT], PATHS_MAX, "%s", longp.c_str());
    std::string msg;
    // These are EXPECT and not ASSERT checks, so a failure still reaches the line that puts the
    // port path back.
    EXPECT_EQ(run(g.chosen, &msg), IMPORT_FAILED);
    EXPECT_EQ(msg, "Pasta inválida: caminho da pasta do port longo demais");
    snprintf(g_paths[PATH_PORT], PATHS_MAX, "%s", saved.c_str());
}

TEST_F(ImportTest, RestoresAnOldCopyLeftAsideByAnInterruptedRun) {
    kit_make_old_copy(port);
    // Leaves the state of a run that stopped between moving the old copy aside and putting the new
    // one in place: Quorb.antigo exists and Quorb does not.
    ASSERT_EQ(rename((port + "/Quorb").c_str(), (port + "/Quorb.antigo").c_str()), 0);
    auto old = kit_tree(port + "/Quorb.antigo");
    // A lambda used as a plain function pointer cannot capture, so the counter is static. It is
    // zeroed separately because a static initializer runs once, even if the test is repeated.
    static int s_calls;
    s_calls = 0;
    // The counter moves only on file steps, because && stops early on others. The first copied
    // file fails, so the tree found under Quorb afterwards can only be the restored old copy.
    g_import_hook = [](int step, int) -> int { return step == IMPORT_STEP_FILE && ++s_calls == 1; };
    kit_game g = kit_make_game(base + "/escolhida");
    EXPECT_EQ(run(g.chosen), IMPORT_FAILED);
    EXPECT_EQ(kit_tree(port + "/Quorb"), old);
    EXPECT_FALSE(kit_exists(port + "/Quorb.antigo"));
}

// The finished state always comes with its own message, never a progress line.
TEST_F(ImportTest, FinishedStateIsNeverPairedWithAProgressMessage) {
    kit_game g = kit_make_game(base + "/escolhida");
    setenv("QUORB_IMPORT_FROM", g.chosen.c_str(), 1);
    import_start(nullptr);
    char buf[IMPORT_MSG_MAX];
    int st;
    // Polls without a delay to sample as many state and message pairs as possible around the
    // moment of finishing. In a do-while, continue jumps to the condition, so the loop goes on
    // while st is IMPORT_COPYING.
    do {
        st = import_state(buf, sizeof buf);
        if (st == IMPORT_COPYING) continue;
        ASSERT_EQ(st, IMPORT_DONE);
        EXPECT_STREQ(buf, (std::to_string(g.files) + " arquivos importados").c_str());
    } while (st == IMPORT_COPYING);
    import_shutdown();
    import_reset();
}

TEST_F(ImportTest, DeleteTreeRemovesReadOnlyContentsAndNeverFollowsLinks) {
    std::string t = base + "/apagar", keep = base + "/manter";
    kit_put(keep + "/k.txt", "k");
    kit_put(t + "/ro/f.txt", "f");
    chmod((t + "/ro/f.txt").c_str(), 0444);
    // Without write permission on the folder an ordinary user cannot unlink its entries, so the
    // delete has to restore that permission first. The file's own 0444 mode does not block
    // unlinking.
    chmod((t + "/ro").c_str(), 0555);
    symlink(keep.c_str(), (t + "/link").c_str());
    EXPECT_EQ(import_delete_tree(t.c_str()), 0);
    EXPECT_FALSE(kit_exists(t));
    EXPECT_EQ(kit_read(keep + "/k.txt"), "k");
}

// A game whose executable the loader would refuse, or whose data pack does
// not read whole, is refused before anything is copied: the old copy stays
// byte for byte, and the log names the chosen folder and the refused file.
TEST_F(ImportTest, RefusesAGameThatCannotRunAndKeepsTheOldCopy) {
    std::string noise(4096, '\0');
    // A fixed pattern, the same in every run. It begins with bytes 7 and 138, so it lacks the "MZ"
    // signature of a Windows program.
    for (size_t i = 0; i < noise.size(); i++) noise[i] = (char)(i * 131 + 7);
    std::string other_windows(2048, '\0');  // headers and one section, no pack header
    {
        std::vector<uint8_t> b(2048, 0);
        b[0] = 'M', b[1] = 'Z';
        // The header offset at 0x3C leads to "PE" at 0x80. From there 0x86 is the section count
        // and 0x94 the optional header size, which puts the section table at 0x98 + 0xE0 = 0x178.
        pe_put32(b, 0x3C, 0x80);
        memcpy(&b[0x80], "PE\0\0", 4);
        pe_put16(b, 0x86, 1);
        pe_put16(b, 0x94, 0xE0);
        memcpy(&b[0x98 + 0xE0], ".text", 5);
        other_windows.assign(b.begin(), b.end());
    }
    std::string exe = kit_game_exe();
    ASSERT_GT(exe.size(), 1024u);
    // The layout comes from a build made here, but its offsets are applied to the bytes of
    // kit_game_exe(). This spec therefore has to stay in step with the one behind that function,
    // or the damage below lands in the wrong place.
    pe_layout lay;
    {
        pe_spec sp;
        sp.image = pe_sample_image(4096, 11);
        pe_import(sp, "MSVBVM60.DLL", "__vbaEnd", 0x00);
        ASSERT_FALSE(pe_build(sp, &lay).empty());
    }
    std::string damaged = exe;  // the stream says one byte more than it gives
    uint32_t u_len = lay.u_len + 1;
    memcpy(&damaged[lay.pack_header + 16], &u_len, 4);
    std::string pack = kit_kpa_bytes({{"Logo.bmp", kit_bmp24(66, 25, 0x3080FF)}, {"Glitzer.bmp", kit_bmp24(8, 8, 0)}});

    const std::string bad_exe = "Quorb.exe recusado: o arquivo ";
    const std::string bad_pack = "Data\\Zevovuro.kpa recusado: o arquivo está danificado ou incompleto";
    // An empty msg means that only the start of the message is compared. exe_named says whether
    // the log must name the executable or the pack; when both are bad, the executable is expected.
    struct Case { const char* what; std::string exe, pack, msg; bool exe_named; };
    const Case cases[] = {
        {"random executable", noise, pack, bad_exe + "não é um programa do Windows", true},
        {"another Windows program", other_windows, pack,
         bad_exe + "não é o executável compactado que o port conhece (outra versão do Quorb?)", true},
        {"damaged packed stream", damaged, pack, bad_exe + "está danificado (o conteúdo compactado não se desempacota)",
         true},
        {"executable cut in half", exe.substr(0, exe.size() / 2), pack, "", true},
        {"random pack", exe, noise, bad_pack, false},
        {"pack cut inside its last member", exe, pack.substr(0, pack.size() - 10), bad_pack, false},
        {"empty pack", exe, "", bad_pack, false},
        {"both random: the executable is named", noise, noise, bad_exe + "não é um programa do Windows", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit_log_begin();
        import_delete_tree((base + "/escolhida").c_str());
        kit_game g = kit_make_game(base + "/escolhida");
        kit_put(g.root + "/Quorb.exe", c.exe);
        kit_put(g.root + "/Data/Zevovuro.kpa", c.pack);
        import_delete_tree((port + "/Quorb").c_str());
        kit_make_old_copy(port);
        // Covers the whole port folder and not just Quorb, so a staging folder left behind would
        // show up too.
        auto before = kit_tree(port);
        std::string msg;
        EXPECT_EQ(run(g.chosen, &msg), IMPORT_FAILED);
        if (c.msg.empty()) EXPECT_EQ(msg.rfind(bad_exe, 0), 0u) << msg;  // the loader's own reason follows
        else EXPECT_EQ(msg, c.msg);
        EXPECT_EQ(kit_tree(port), before);
        EXPECT_EQ(kit_log_count(("launcher: importando da pasta " + g.chosen).c_str()), 1) << kit_log_text();
        std::string file = g.root + (c.exe_named ? "/Quorb.exe" : "/Data/Zevovuro.kpa");
        // The line is built from the message the user gets, so screen and log have to give the
        // same reason.
        EXPECT_EQ(kit_log_count(("launcher: importação recusada: " + msg + " (" + file + ")").c_str()), 1)
            << kit_log_text();
        EXPECT_EQ(kit_log_count("loader: "), 0) << "a check is no load\n" << kit_log_text();
    }
}

// Every way an import ends leaves one line saying how, with the folder that
// was chosen; a finished import leaves none of them (the launcher logs it).
TEST_F(ImportTest, LogSaysHowEachImportEnded) {
    // A null line marks the run that must leave no ending line. detail is the path text, following
    // the port folder, that the ending line must contain.
    struct Case { const char* what; int step; bool cancel; const char* line; const char* detail; };
    const Case cases[] = {
        {"done", 0, false, nullptr, nullptr},
        {"copy fails", IMPORT_STEP_FILE, false, "launcher: importação falhou: Erro ao copiar os arquivos (",
         "/Quorb.importando/"},
        {"rename fails", IMPORT_STEP_PLACE, false,
         "launcher: importação falhou: Erro ao finalizar a importação (renomear ", "/Quorb.importando: "},
        {"cancelled", IMPORT_STEP_FILE, true, "launcher: importação cancelada", nullptr},
    };
    kit_game g = kit_make_game(base + "/escolhida");
    // The cases share one port folder: the first leaves a finished copy there, so the later ones
    // fail or cancel with an old copy present.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit_log_begin();
        fail_at(c.step, c.cancel);
        run(g.chosen);
        g_import_hook = nullptr;
        std::string log = kit_log_text();
        EXPECT_EQ(kit_log_count(("launcher: importando da pasta " + g.chosen).c_str()), 1) << log;
        // Adding up the three kinds also catches a run that logs two different endings.
        int ends = kit_log_count("launcher: importação recusada") + kit_log_count("launcher: importação falhou") +
                   kit_log_count("launcher: importação cancelada");
        EXPECT_EQ(ends, c.line ? 1 : 0) << log;
        if (!c.line) continue;
        size_t at = log.find(c.line);
        ASSERT_NE(at, std::string::npos) << log;
        // Cuts out the one ending line, so that the path and error text cannot be matched in some
        // other log line.
        std::string line = log.substr(at, log.find('\n', at) - at);
        if (c.detail) {
            EXPECT_NE(line.find(port + c.detail), std::string::npos) << line;
            EXPECT_NE(line.find(": Input/output error)"), std::string::npos) << line;  // the hook's stand-in error
        }
    }
}

}  // namespace
