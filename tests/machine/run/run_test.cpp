// The game run end to end on a packed image: import binding, calls through
// the image's import-jump stubs, stubbed and missing imports, the normal and
// fatal ways out, and the crash report of a bad guest access.
#include "kit/kit.h"
#include "kit/pe_builder.h"
#include "machine/loader.h"
#include <SDL2/SDL_log.h>
#include <cstdio>

namespace {

const uint32_t kEntry = 0x4087A4;
// Import-jump stubs (FF 25 slot) inside the image, one per import.
const uint32_t kStubEnd = 0x402000, kStubExit = 0x402008, kStubNew = 0x402010, kStubUser = 0x402018,
               kStubLateIdSt = 0x402020;
const uint32_t kRet = 0x4087B0;  // the return address the entry procedure pushes

enum run_mode { M_END, M_EXIT_PROCESS, M_STUBS, M_UNKNOWN_DLL, M_READ_NULL, M_QUIT, M_RETURN, M_ARGC };
run_mode g_mode;
int (*g_argc_seen)(const char*);  // the argument-count oracle installed while the entry ran
int g_after_exit;                  // code after a call that must not return ran
uint32_t g_eax[3];
int g_removed[3];

// Calls target the way translated code does: arguments, return address, dispatch.
void call_stub(guest_cpu* cpu, uint32_t target, std::initializer_list<uint32_t> args, int slot) {
    std::vector<uint32_t> a(args);
    for (size_t i = a.size(); i-- > 0;) { cpu->esp -= 4; gm_wr32(cpu->esp, a[i]); }
    cpu->esp -= 4;
    gm_wr32(cpu->esp, kRet);
    uint32_t before = cpu->esp;
    cpu->eax = 0xDEADBEEF;
    dispatch_call(cpu, target);
    if (slot >= 0) { g_eax[slot] = cpu->eax; g_removed[slot] = (int)(cpu->esp - before); }
}

void entry_proc(guest_cpu* cpu) {
    switch (g_mode) {
    case M_END: call_stub(cpu, kStubEnd, {}, -1); break;
    case M_EXIT_PROCESS: call_stub(cpu, kStubExit, {7}, -1); break;
    case M_STUBS:
        call_stub(cpu, kStubNew, {0x1234}, 0);
        call_stub(cpu, kStubNew, {0x1234}, 1);
        call_stub(cpu, kStubLateIdSt, {1, 2, 3, 4, 5, 6}, 2);
        cpu->eax = 0x77;
        cpu->esp += 4;  // ret
        return;
    case M_UNKNOWN_DLL: call_stub(cpu, kStubUser, {1, 2}, -1); break;
    case M_READ_NULL: cpu->eax = gm_rd32(cpu->eax = 0); break;
    case M_QUIT: rt_pump_events(); break;
    case M_RETURN: cpu->eax = 5; cpu->esp += 4; return;
    case M_ARGC: g_argc_seen = g_dispatch_argc; cpu->esp += 4; return;
    }
    g_after_exit = 1;
    cpu->esp += 4;
}

std::vector<uint8_t> jump_stub(uint32_t slot) {
    std::vector<uint8_t> b = {0xFF, 0x25, 0, 0, 0, 0, 0xCC, 0xCC};
    pe_put32(b, 2, slot);
    return b;
}

class RunTest : public KitTest {
protected:
    std::string path;
    void SetUp() override {
        KitTest::SetUp();
#ifndef QUORB_HAVE_UCL
        GTEST_SKIP() << "libucl is not installed";
#endif
        pe_spec s;
        s.image = pe_sample_image(0x9000, 11);
        auto place = [&](uint32_t at, uint32_t slot) {
            std::vector<uint8_t> b = jump_stub(slot);
            memcpy(&s.image[at - GM_SECTIONS], b.data(), b.size());
        };
        place(kStubEnd, 0x401000);
        place(kStubExit, 0x401020);
        place(kStubNew, 0x401004);
        place(kStubUser, 0x401030);
        place(kStubLateIdSt, 0x401008);
        // The sample code is not filtered here: stubs must stay byte-exact.
        s.filter = false;
        pe_import(s, "MSVBVM60.DLL", "__vbaEnd", 0x00);
        pe_import(s, "MSVBVM60.DLL", "__vbaNew", 0x04);
        pe_import(s, "MSVBVM60.DLL", "__vbaLateIdSt", 0x08);
        pe_import(s, "kernel32.dll", "ExitProcess", 0x20);
        pe_import(s, "USER32.DLL", "NoSuchFunction", 0x30);
        s.entry = kEntry;
        std::vector<uint8_t> file = pe_build(s);
        ASSERT_FALSE(file.empty()) << pe_error();
        path = pe_write_temp(file);
        dispatch_register_guest(kEntry, entry_proc);
        g_after_exit = 0;
        g_rt_pump = nullptr;
        memset(g_eax, 0, sizeof g_eax);
        memset(g_removed, 0, sizeof g_removed);
    }
    void TearDown() override { g_rt_pump = nullptr; }
};

TEST_F(RunTest, EndStatementEndsTheRunNormally) {
    g_mode = M_END;
    EXPECT_EQ(run_game(path.c_str()), 0);
    EXPECT_EQ(g_after_exit, 0);
    EXPECT_EQ(g_running, 0);
    EXPECT_EQ(kit_log_count("rtvb: IAT ligada: 2 de 5 imports implementados"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("rtvb: entrando no OEP 0x004087a4"), 1);
    EXPECT_EQ(kit_log_count("rtvb: saída com código 0"), 1);
    EXPECT_EQ(kit_log_count("rtvb: jogo encerrado normalmente"), 1);
    // Every import got its own thunk in its slot, bound or not.
    const char* names[] = {"MSVBVM60.DLL!__vbaEnd", "MSVBVM60.DLL!__vbaNew", "MSVBVM60.DLL!__vbaLateIdSt",
                           "kernel32.dll!ExitProcess", "USER32.DLL!NoSuchFunction"};
    const uint32_t slots[] = {0x401000, 0x401004, 0x401008, 0x401020, 0x401030};
    for (int i = 0; i < 5; i++) {
        const char* n = dispatch_host_name(gm_rd32(slots[i]));
        ASSERT_NE(n, nullptr) << i;
        EXPECT_STREQ(n, names[i]);
    }
}

TEST_F(RunTest, ExitProcessEndsTheRunNormallyWithItsCode) {
    g_mode = M_EXIT_PROCESS;
    EXPECT_EQ(run_game(path.c_str()), 0);
    EXPECT_EQ(g_after_exit, 0);
    EXPECT_EQ(kit_log_count("rtvb: saída com código 7"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("rtvb: jogo encerrado normalmente"), 1);
}

TEST_F(RunTest, UnboundRuntimeExportsBecomeStubsAnnouncedOnce) {
    g_mode = M_STUBS;
    EXPECT_EQ(run_game(path.c_str()), 0);
    EXPECT_EQ(kit_log_count("rtvb: OEP retornou (eax=0x00000077)"), 1) << kit_log_text();
    for (int i = 0; i < 3; i++) EXPECT_EQ(g_eax[i], 0u) << i;
    EXPECT_EQ(g_removed[0], 8);
    EXPECT_EQ(g_removed[1], 8);
    EXPECT_EQ(g_removed[2], 4 + 4 * 6);
    EXPECT_EQ(kit_log_count("rtvb: AVISO import não implementado MSVBVM60.DLL!__vbaNew (__vbaNew, 1 args) virou stub "
                            "(de 0x004087b0)"),
              1);
    EXPECT_EQ(kit_log_count("rtvb: AVISO import não implementado MSVBVM60.DLL!__vbaLateIdSt (__vbaLateIdSt, 6 args)"),
              1);
}

TEST_F(RunTest, ImportOfAnotherDllIsFatal) {
    g_mode = M_UNKNOWN_DLL;
    EXPECT_EQ(run_game(path.c_str()), 2);
    EXPECT_EQ(g_after_exit, 0);
    EXPECT_EQ(g_running, 0);
    EXPECT_EQ(kit_log_count("rtvb: import não implementado: USER32.DLL!NoSuchFunction (chamado de 0x004087b0)"), 1)
        << kit_log_text();
    EXPECT_EQ(kit_log_count("rtvb: execução interrompida (traps no dispatch: 0)"), 1);
    EXPECT_EQ(kit_log_count("rtvb: jogo encerrado normalmente"), 0);
}

TEST_F(RunTest, QuitRequestEndsTheRunNormally) {
    g_mode = M_QUIT;
    g_rt_pump = []() { return 0; };
    EXPECT_EQ(run_game(path.c_str()), 0);
    EXPECT_EQ(g_after_exit, 0);
    EXPECT_EQ(kit_log_count("rtvb: saída pedida pelo usuário"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("rtvb: jogo encerrado normalmente"), 1);
}

TEST_F(RunTest, EntryReturningEndsTheRun) {
    g_mode = M_RETURN;
    EXPECT_EQ(run_game(path.c_str()), 0);
    EXPECT_EQ(kit_log_count("rtvb: OEP retornou (eax=0x00000005)"), 1) << kit_log_text();
}

// The argument-count check is on only with QUORB_CHECK_ARGC set.
TEST_F(RunTest, ArgumentCountCheckFollowsTheEnvironment) {
    g_mode = M_ARGC;
    unsetenv("QUORB_CHECK_ARGC");
    g_argc_seen = rt_vb_argc;
    EXPECT_EQ(run_game(path.c_str()), 0);
    EXPECT_EQ(g_argc_seen, nullptr);
    setenv("QUORB_CHECK_ARGC", "1", 1);
    EXPECT_EQ(run_game(path.c_str()), 0);
    unsetenv("QUORB_CHECK_ARGC");
    EXPECT_EQ(g_argc_seen, rt_vb_argc);
}

TEST_F(RunTest, DamagedExecutableDoesNotRun) {
    std::vector<uint8_t> junk(2000, 0);
    junk[0] = 'M';
    junk[1] = 'Z';
    std::string bad = pe_write_temp(junk);
    g_mode = M_END;
    EXPECT_EQ(run_game(bad.c_str()), -1);
    EXPECT_EQ(kit_log_count("rtvb: entrando no OEP"), 0);
    EXPECT_EQ(kit_log_count(("loader: falhou ao carregar " + bad).c_str()), 1);
}

TEST_F(RunTest, EndOutsideARunOnlyLogs) {
    // The host functions behave as calls when no run is active (tests, tools).
    int removed = -1;
    kit_call(dispatch_register_host("end", rt_find_import("msvbvm60", "__vbaEnd")), {}, &removed);
    EXPECT_EQ(removed, 0);
    kit_call(dispatch_register_host("exit", rt_find_import("KERNEL32", "ExitProcess")), {3}, &removed);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(kit_log_count("rtvb: saída com código 3"), 1);
}

void log_to_stderr(void*, int, SDL_LogPriority, const char* m) { fprintf(stderr, "%s\n", m); }

TEST_F(RunTest, ReadOfGuestZeroWritesCrashReportAndExits3) {
    g_mode = M_READ_NULL;
    EXPECT_EXIT(
        {
            SDL_LogSetOutputFunction(log_to_stderr, nullptr);
            run_game(path.c_str());
        },
        ::testing::ExitedWithCode(3),
        "rtvb: acesso inválido à memória: guest 0x00000000 \\(leitura\\)\n"
        "rtvb:   eax=00000000 ecx=00000000 [^\n]* esp=003ffefc [^\n]*\n"
        ".*rtvb:   chamada de 0xfffffff0 -> guest \\(0x004087a4\\)\n"
        "rtvb:   pilha \\(ret\\?\\):");
}

}  // namespace
