// Run-time exits, traps, host-to-guest calls, the stub for unimplemented
// run-time exports, import lookup, the trace dump and the crash handler.
#include "kit/kit.h"
#include "machine/loader.h"
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>

namespace {

// Runs f as if the game were running; returns the guest_exit code, or 0 when
// f returned normally.
template <class F> int while_running(F f) {
    g_running = 1;
    int code = 0;
    try { f(); } catch (const guest_exit& e) { code = e.code; }
    g_running = 0;
    return code;
}

}  // namespace

TEST_F(KitTest, FatalLogsAndLeavesOnlyWhileRunning) {
    g_cpu.eax = 0x11; g_cpu.esp = GM_STACK_TOP; gm_wr32(GM_STACK_TOP, 0xABCDEF01);
    rt_fatal(&g_cpu, "falha %d", 7);  // not running: returns
    EXPECT_EQ(kit_log_count("rtvb: falha 7"), 1);
    EXPECT_EQ(kit_log_count("rtvb:   eax=00000011 ecx=00000000 edx=00000000 ebx=00000000 esp=003fff00 ebp=00000000 "
                            "esi=00000000 edi=00000000 [esp]=abcdef01"),
              1)
        << kit_log_text();
    EXPECT_EQ(while_running([] { rt_fatal(&g_cpu, "de novo"); }), 2);
    EXPECT_EQ(kit_log_count("rtvb: de novo"), 1);
    // Without a CPU record there is no register line.
    kit_log_begin();
    rt_fatal(nullptr, "sem cpu");
    EXPECT_EQ(kit_log().size(), 1u);
}

TEST_F(KitTest, FatalMessageIsCutAt511Characters) {
    std::string longtext(700, 'x');
    rt_fatal(nullptr, "%s", longtext.c_str());
    ASSERT_EQ(kit_log().size(), 1u);
    EXPECT_EQ(kit_log()[0], "rtvb: " + std::string(511, 'x'));
}

TEST_F(KitTest, ExitAndPumpLeaveOnlyWhileRunning) {
    rt_exit(&g_cpu, 5);
    EXPECT_EQ(kit_log_count("rtvb: saída com código 5"), 1);
    EXPECT_EQ(while_running([] { rt_exit(&g_cpu, 0); }), 1);

    int (*saved)() = g_rt_pump;
    g_rt_pump = [] { return 1; };
    EXPECT_EQ(while_running([] { EXPECT_EQ(rt_pump_events(), 1); }), 0);
    g_rt_pump = [] { return 0; };
    EXPECT_EQ(rt_pump_events(), 0);  // not running: only logged
    EXPECT_EQ(kit_log_count("rtvb: saída pedida pelo usuário"), 1);
    EXPECT_EQ(while_running([] { rt_pump_events(); }), 1);
    EXPECT_EQ(kit_log_count("rtvb: saída pedida pelo usuário"), 2);
    g_rt_pump = saved;
}

TEST_F(KitTest, TrapsReportTheirFirst64AndAreFatal) {
    rt_reset_trap_reports();
    g_cpu.eax = 0x99;
    rt_trap(&g_cpu, 0x4A5D50, "instrução inválida");
    EXPECT_EQ(kit_log_count("TRAP guest 0x004a5d50: instrução inválida (esp=0x003fff00 eax=0x00000099)"), 1)
        << kit_log_text();
    EXPECT_EQ(kit_log_count("rtvb: trap no código traduzido em 0x004a5d50"), 1);
    rt_div_error(&g_cpu, 0x4A5D60);
    EXPECT_EQ(kit_log_count("TRAP guest 0x004a5d60: divisão por zero / overflow em idiv"), 1);
    EXPECT_EQ(while_running([] { rt_div_error(&g_cpu, 0x4A5D70); }), 2);
    for (int i = 0; i < 70; i++) rt_trap(&g_cpu, 0x4A0000, "x");
    EXPECT_EQ(kit_log_count("TRAP guest"), 64);  // the counter is shared by both kinds
    EXPECT_EQ(kit_log_count("rtvb: trap no código traduzido"), 73);
}

namespace {
uint32_t g_args[4];
uint32_t g_ret_seen;
void takes_two(guest_cpu* cpu) {  // stdcall, 2 words
    g_ret_seen = gm_rd32(cpu->esp);
    g_args[0] = gm_rd32(cpu->esp + 4);
    g_args[1] = gm_rd32(cpu->esp + 8);
    cpu->eax = g_args[0] - g_args[1];
    cpu->esp += 12;
}
void removes_too_little(guest_cpu* cpu) { cpu->eax = 5; cpu->esp += 4; }
void removes_too_much(guest_cpu* cpu) { cpu->eax = 6; cpu->esp += 20; }
void host_leaves_stack(guest_cpu* cpu) { cpu->eax = gm_rd32(cpu->esp + 4) * 2; }
}  // namespace

TEST_F(KitTest, GuestCallPushesArgumentsAndRestoresTheStack) {
    dispatch_register_guest(0x4A5D50, takes_two);
    dispatch_register_guest(0x4A5E00, removes_too_little);
    dispatch_register_guest(0x4A5F00, removes_too_much);
    uint32_t v[2] = {10, 3};
    EXPECT_EQ(guest_call(&g_cpu, 0x4A5D50, 2, v), 7u);
    EXPECT_EQ(g_ret_seen, GM_FAKE_RET);
    EXPECT_EQ(g_args[0], 10u);
    EXPECT_EQ(g_args[1], 3u);
    EXPECT_EQ(g_cpu.esp, GM_STACK_TOP);
    EXPECT_EQ(kit_log_count("desalinhada"), 0);

    struct { uint32_t addr; const char* line; } cases[] = {
        {0x4A5E00, "rtvb: guest_call 0x004a5e00 deixou a pilha desalinhada (-8 bytes)"},
        {0x4A5F00, "rtvb: guest_call 0x004a5f00 deixou a pilha desalinhada (8 bytes)"},
    };
    for (auto& c : cases) {
        guest_call(&g_cpu, c.addr, 2, v);
        EXPECT_EQ(kit_log_count(c.line), 1) << kit_log_text();
        EXPECT_EQ(g_cpu.esp, GM_STACK_TOP);
    }
}

TEST_F(KitTest, GuestCallOfAnUntranslatedAddressIsFatal) {
    EXPECT_EQ(guest_call(&g_cpu, 0x4A5D50, 0, nullptr), 0u);
    EXPECT_EQ(kit_log_count("rtvb: guest_call: 0x004a5d50 não foi traduzida"), 1);
    EXPECT_EQ(g_cpu.esp, GM_STACK_TOP);
    EXPECT_EQ(while_running([] { guest_call(&g_cpu, 0x4A5D50, 0, nullptr); }), 2);
}

TEST_F(KitTest, RtCallReachesGuestAndHostTargets) {
    dispatch_register_guest(0x4A5D50, takes_two);
    uint32_t t = dispatch_register_host("X!dobra", host_leaves_stack);
    uint32_t v[2] = {21, 1};
    EXPECT_EQ(rt_call(&g_cpu, 0x4A5D50, 2, v), 20u);
    EXPECT_EQ(rt_call(&g_cpu, t, 2, v), 42u);  // a host that removes nothing: esp put back, no line
    EXPECT_EQ(g_cpu.esp, GM_STACK_TOP);
    EXPECT_EQ(kit_log_count("desalinhada"), 0);
}

// ---- stubs for unimplemented exports -----------------------------------------

TEST_F(KitTest, UnimplementedRunTimeExportsBecomeStubs) {
    g_dispatch_missing = on_missing;
    struct { const char* name; const char* export_name; int words; } cases[] = {
        {"MSVBVM60.DLL!__vbaNew", "__vbaNew", 1},
        {"MSVBVM60.DLL!__vbaLateIdSt", "__vbaLateIdSt", 6},
        {"msvbvm60.dll!#644", "VarPtr", 1},
        {"MSVBVM60.DLL!__vbaFreeVarList", "__vbaFreeVarList", 0},
        {"MSVBVM60.DLL!#100", "ThunRTMain", 0},
    };
    for (auto& c : cases) {
        uint32_t t = dispatch_register_host(c.name, nullptr);
        for (int call = 0; call < 3; call++) {
            g_cpu.esp = GM_STACK_TOP;
            g_cpu.eax = 0x1234;
            int removed = -1;
            EXPECT_EQ(kit_call(t, {1, 2, 3, 4, 5, 6, 7}, &removed), 0u) << c.name;
            EXPECT_EQ(removed, 4 * c.words) << c.name;
        }
        char line[256];
        snprintf(line, sizeof line, "rtvb: AVISO import não implementado %s (%s, %d args) virou stub (de 0x%08x)", c.name,
                 c.export_name, c.words, GM_FAKE_RET);
        EXPECT_EQ(kit_log_count(line), 1) << kit_log_text();
    }
    EXPECT_EQ(kit_log_count("rtvb: AVISO"), 5);
    EXPECT_EQ(g_traps, 0);
}

// The imports the game reaches that stay stubs: each answers eax 0 (Nothing)
// and removes its arguments; those whose caller reads a result Variant leave
// an Empty there (a String or Long conversion of it then gives "" or 0).
TEST_F(KitTest, StubbedCallsLeaveAnEmptyResultVariantWhereOneIsRead) {
    g_dispatch_missing = on_missing;
    struct { const char* name; int words; bool result; } cases[] = {
        {"MSVBVM60.DLL!__vbaNew", 1, false},            // video body, user control, thunk classes
        {"MSVBVM60.DLL!__vbaLateIdSt", 6, false},       // late-bound put: nothing to read back
        {"MSVBVM60.DLL!__vbaRaiseEvent", 0, false},     // cdecl: the caller removes its 12 bytes
        {"MSVBVM60.DLL!__vbaLateMemCallLd", 0, true},   // cdecl; its result goes to __vbaI4Var
        {"MSVBVM60.DLL!__vbaLateIdCallLd", 0, true},    // the late-bound get of the font Charset
        {"MSVBVM60.DLL!rtcStrConvVar2", 4, true},       // StrConv(..., 128) of a class name
        {"MSVBVM60.DLL!rtcStrConvVar", 3, true},
    };
    uint32_t res = 0x3F0000;
    for (auto& c : cases) {
        for (uint32_t k = 0; k < 16; k += 4) gm_wr32(res + k, 0xA5A5A5A5u);
        uint32_t t = dispatch_register_host(c.name, nullptr);
        g_cpu.esp = GM_STACK_TOP;
        g_cpu.eax = 0x1234;
        int removed = -1;
        EXPECT_EQ(kit_call(t, {res, 0x00BEEF00, 8, 0, 5, 6, 7}, &removed), 0u) << c.name;
        EXPECT_EQ(removed, 4 * c.words) << c.name;
        for (uint32_t k = 0; k < 16; k += 4)
            EXPECT_EQ(gm_rd32(res + k), c.result ? 0u : 0xA5A5A5A5u) << c.name << " +" << k;
    }
    // A result address outside guest memory is left alone, and the call still returns.
    uint32_t t = dispatch_register_host("MSVBVM60.DLL!__vbaLateIdCallLd", nullptr);
    g_cpu.esp = GM_STACK_TOP;
    EXPECT_EQ(kit_call(t, {0xFFFFFFF8u, 0, 8, 0}), 0u);
    EXPECT_EQ(g_traps, 0);
}

TEST_F(KitTest, StubAnnouncementsAreRememberedFor256Names) {
    g_dispatch_missing = on_missing;
    static char names[300][40];
    for (int i = 0; i < 300; i++) {
        snprintf(names[i], sizeof names[i], "MSVBVM60.DLL!__vbaNew");  // same text, distinct thunks
        uint32_t t = dispatch_register_host(names[i], nullptr);
        g_cpu.esp = GM_STACK_TOP;
        kit_call(t, {0});
        g_cpu.esp = GM_STACK_TOP;
        kit_call(t, {0});
    }
    EXPECT_EQ(kit_log_count("rtvb: AVISO"), 256);
}

TEST_F(KitTest, OtherMissingImportsAreFatal) {
    g_dispatch_missing = on_missing;
    const char* names[] = {
        "USER32.DLL!GetSystemMetrics",  // another DLL
        "MSVBVM60.DLL!__vbaNoSuchThing",  // not an export of the run-time
        "MSVBVM60.DLL!#99999",
        "MSVBVM60.DLL!__vbanew",          // export names are case-sensitive
        "Declare kernel32!Sleep",
    };
    for (const char* n : names) {
        uint32_t t = dispatch_register_host(n, nullptr);
        kit_log_begin();
        g_cpu.esp = GM_STACK_TOP;
        kit_call(t, {1});
        EXPECT_EQ(kit_log_count(("rtvb: import não implementado: " + std::string(n) + " (chamado de 0xfffffff0)").c_str()), 1)
            << kit_log_text();
        EXPECT_EQ(kit_log_count("AVISO"), 0);
        g_cpu.esp = GM_STACK_TOP;
        EXPECT_EQ(while_running([&] { kit_call(t, {1}); }), 2);
    }
    // An unresolved target always ends the run.
    g_cpu.esp = GM_STACK_TOP;
    EXPECT_EQ(while_running([] { kit_call(0x00123456u, {}); }), 2);
    EXPECT_EQ(kit_log_count("rtvb: import não implementado: alvo desconhecido (não traduzido)"), 1);
}

// ---- import lookup ------------------------------------------------------------

TEST_F(KitTest, FindImportMatchesDllNamesUpToTheDot) {
    host_fn end = rt_find_import("MSVBVM60.DLL", "__vbaEnd");
    host_fn exitp = rt_find_import("KERNEL32.DLL", "ExitProcess");
    ASSERT_NE(end, nullptr) << "the __vbaEnd row is missing from the binding tables";
    ASSERT_NE(exitp, nullptr) << "the ExitProcess row is missing from the binding tables";
    struct { const char* dll; const char* fn; host_fn want; } cases[] = {
        {"msvbvm60.dll", "__vbaEnd", end},
        {"MsVbVm60", "__vbaEnd", end},
        {"MSVBVM60.xyz", "__vbaEnd", end},
        {"msvbvm60.", "__vbaEnd", end},
        {"MSVBVM6", "__vbaEnd", nullptr},
        {"MSVBVM600.DLL", "__vbaEnd", nullptr},
        {"MSVBVM60.DLL", "__vbaend", nullptr},   // function names are exact
        {"MSVBVM60.DLL", "__vbaEnd ", nullptr},
        {"kernel32", "ExitProcess", exitp},
        {"Kernel32.Dll", "ExitProcess", exitp},
        {"USER32.DLL", "ExitProcess", nullptr},
        {"KERNEL32.DLL", "exitprocess", nullptr},
        {nullptr, "ExitProcess", nullptr},
        {"KERNEL32.DLL", nullptr, nullptr},
    };
    for (auto& c : cases)
        EXPECT_EQ(rt_find_import(c.dll, c.fn), c.want) << (c.dll ? c.dll : "(null)") << "!" << (c.fn ? c.fn : "(null)");
}

TEST_F(KitTest, FindImportAnswersEveryRowWithTheEarliestTable) {
    const rt_import* tables[] = {g_rt_imports, g_rt_imports_file, g_rt_imports_vba, g_rt_imports_rtc, g_rt_imports_var,
                                 g_rt_imports_win32, g_rt_imports_array, g_rt_imports_gdi, g_rt_imports_sound};
    int rows = 0;
    for (int ti = 0; ti < 9; ti++) {
        for (const rt_import* r = tables[ti]; r->name; r++, rows++) {
            // The expected answer: the first row over all tables, in order, that matches.
            host_fn want = nullptr;
            for (int tj = 0; tj < 9 && !want; tj++)
                for (const rt_import* q = tables[tj]; q->name && !want; q++) {
                    if (strcmp(q->name, r->name) != 0) continue;
                    const char *a = q->dll, *b = r->dll;
                    bool same = true;
                    for (;; a++, b++) {
                        char ca = *a == '.' ? 0 : (char)tolower((unsigned char)*a);
                        char cb = *b == '.' ? 0 : (char)tolower((unsigned char)*b);
                        if (ca != cb) { same = false; break; }
                        if (!ca) break;
                    }
                    if (same) want = q->fn;
                }
            EXPECT_EQ(rt_find_import(r->dll, r->name), want) << r->dll << "!" << r->name;
        }
    }
    SUCCEED() << rows << " rows";
}

// ---- trace dump -----------------------------------------------------------------

TEST_F(KitTest, TraceDumpListsTheLast12CallsAndLikelyReturnAddresses) {
    dispatch_reset_reports();
    uint32_t t = dispatch_register_host("MSVBVM60.DLL!__vbaStrCat", [](guest_cpu* cpu) { cpu->esp += 4; });
    dispatch_register_guest(0x4A5D50, [](guest_cpu* cpu) { cpu->esp += 4; });
    for (uint32_t i = 0; i < 14; i++) {
        g_cpu.esp -= 4;
        gm_wr32(g_cpu.esp, 0x401000 + i);
        dispatch_call(&g_cpu, (i & 1) ? t : 0x4A5D50);
    }
    g_cpu.esp = 0x3FF000;
    gm_wr32(0x3FF000 - 8, 0x00401234);   // below esp
    gm_wr32(0x3FF000 + 4, 0x0058FFFF);   // the last section byte counts
    gm_wr32(0x3FF000 + 8, 0x00590000);   // past the sections
    gm_wr32(0x3FF000 + 12, 0x00400FFF);  // the headers, not code
    gm_wr32(0x3FF000 + 512, 0x00401111); // just past the scanned words
    gm_wr32(0x3FF000 - 68, 0x00402222);  // just below them
    kit_log_begin();
    rt_dump_trace();
    ASSERT_EQ(kit_log().size(), 13u) << kit_log_text();
    EXPECT_EQ(kit_log()[0], "rtvb:   chamada de 0x00401002 -> guest (0x004a5d50)");
    EXPECT_EQ(kit_log()[1], "rtvb:   chamada de 0x00401003 -> MSVBVM60.DLL!__vbaStrCat (0xfff00000)");
    EXPECT_EQ(kit_log()[11], "rtvb:   chamada de 0x0040100d -> MSVBVM60.DLL!__vbaStrCat (0xfff00000)");
    EXPECT_EQ(kit_log()[12], "rtvb:   pilha (ret?): -00401234 0058ffff");
}

TEST_F(KitTest, TraceDumpStackScanStaysInsideTheStackAndItsBuffer) {
    // esp - 64 outside the stack: no scan at all.
    g_cpu.esp = GM_STACK_BASE + 32;
    rt_dump_trace();
    EXPECT_EQ(kit_log_count("rtvb:   pilha (ret?):"), 1);
    EXPECT_EQ(kit_log().back(), "rtvb:   pilha (ret?):");
    // Near the top of the stack the scan stops at its end; a stack full of
    // return addresses fills the line up to its limit and no further.
    for (uint32_t a = GM_STACK_END - 0x400; a < GM_STACK_END; a += 4) gm_wr32(a, 0x401000);
    g_cpu.esp = GM_STACK_END - 16;
    kit_log_begin();
    rt_dump_trace();
    std::string line = kit_log().back();
    EXPECT_EQ(line, "rtvb:   pilha (ret?): -00401000 -00401000 -00401000 -00401000 -00401000 -00401000 -00401000 "
                    "-00401000 -00401000 -00401000 -00401000 -00401000 -00401000 -00401000 -00401000 -00401000 "
                    "00401000 00401000 00401000 00401000");
    g_cpu.esp = GM_STACK_END - 0x300;
    kit_log_begin();
    rt_dump_trace();
    line = kit_log().back();
    size_t list = line.size() - strlen("rtvb:   pilha (ret?):");
    EXPECT_GT(list, 487u);
    EXPECT_LE(list, 497u);
}

// ---- crash handler ---------------------------------------------------------------

namespace {
void crash_setup() {
    setenv("KIT_LOG_ECHO", "1", 1);
    rt_crash_install();
    g_running = 1;
}
}  // namespace

TEST_F(KitTest, CrashOnAWriteReportsItAndExits3) {
    g_cpu.eax = 0x1234;
    EXPECT_EXIT(
        {
            crash_setup();
            gm_wr32(0x0BADF00Cu, 1);  // never committed
        },
        ::testing::ExitedWithCode(3),
        "acesso inválido à memória: guest 0x0badf00c \\(escrita\\)(.|\n)*eax=00001234(.|\n)*pilha \\(ret\\?\\)");
}

TEST_F(KitTest, CrashAcrossFourGiBFaultsInsideTheGuard) {
    ASSERT_EQ(gmem_commit(0xFFFFF000u, 0x1000), 0);
    EXPECT_EXIT(
        {
            crash_setup();
            volatile uint32_t v = gm_rd32(0xFFFFFFFEu);  // two bytes in the last page, two past the end
            (void)v;
        },
        ::testing::ExitedWithCode(3), "acesso inválido à memória: guest 0x00000000 \\(leitura\\)");
}

TEST_F(KitTest, CrashOnAThunkAddressNamesTheThunk) {
    dispatch_register_host("MSVBVM60.DLL!__vbaStrCat", nullptr);
    EXPECT_EXIT(
        {
            crash_setup();
            volatile uint8_t v = gm_rd8(0xFFF00004u);
            (void)v;
        },
        ::testing::ExitedWithCode(3),
        "guest 0xfff00004 \\(leitura\\) = thunk MSVBVM60.DLL!__vbaStrCat");
}

// A fault of host code during a run, at an address outside the guest space:
// reported as the host's, with its stack, and passed on (the process dies of
// the signal), never as a guest access with a made-up guest address.
namespace {
void host_fault_in_a_run() {
    crash_setup();
    volatile uintptr_t wild_at = 16;  // through a variable: a constant address reads as an empty array to GCC
    volatile uint32_t* wild = (volatile uint32_t*)wild_at;
    uint32_t v = *wild;
    fprintf(stderr, "still alive %u\n", v);
    _exit(0);
}
}  // namespace

TEST_F(KitTest, AHostFaultDuringARunIsReportedAsTheHosts) {
    EXPECT_DEATH(host_fault_in_a_run(), "falha do host \\(fora da memória do jogo\\): sinal 11(.|\n)*rtvb:   host 0x");
    EXPECT_EXIT(host_fault_in_a_run(), [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 3; }, "");
}

TEST_F(KitTest, FaultOutsideARunIsPassedOn) {
    EXPECT_DEATH(
        {
            setenv("KIT_LOG_ECHO", "1", 1);
            rt_crash_install();
            g_running = 0;
            volatile uint32_t v = gm_rd32(0x0BADF00Cu);
            (void)v;
            fprintf(stderr, "still alive\n");
            _exit(0);
        },
        "");
}

// ---- thread block and CPU at the start of a run ---------------------------------

TEST_F(KitTest, PreparedRunHasTheThreadBlockAndAFreshCpu) {
    // Whatever an earlier run left in the page and the registers is gone.
    ASSERT_EQ(gmem_commit(GM_TIB, 4096), 0);
    ASSERT_EQ(gmem_fill(GM_TIB, 0xAA, 4096, "test"), 0);
    g_cpu.eax = 1; g_cpu.ebp = 2; g_cpu.df = 1; g_cpu.top = 5; g_cpu.fcw = 0; g_cpu.esp = 0x200000;
    rt_prepare_cpu(&g_cpu);
    const struct { uint32_t off, value; } words[] = {
        {0x00, 0xFFFFFFFFu}, {0x04, 0x400000u}, {0x08, 0x100000u}, {0x0C, 0}, {0x10, 0}, {0x14, 0},
        {0x18, 0x7FFDE000u}, {0x1C, 0}, {0x30, 0}, {0xFFC, 0},
    };
    for (const auto& w : words) EXPECT_EQ(gm_rd32(0x7FFDE000u + w.off), w.value) << std::hex << w.off;
    int nonzero = 0;
    for (uint32_t a = 0x7FFDE01C; a < 0x7FFDF000; a++) nonzero += gm_rd8(a) != 0;
    EXPECT_EQ(nonzero, 0);
    EXPECT_EQ(g_cpu.esp, 0x3FFF00u);
    EXPECT_EQ(g_cpu.fs_base, 0x7FFDE000u);
    EXPECT_EQ(g_cpu.fcw, 0x27F);
    EXPECT_EQ(g_cpu.eax | g_cpu.ebp | g_cpu.df | g_cpu.top, 0u);
}

// ---- import binding ----------------------------------------------------------------

TEST_F(KitTest, BindingGivesEveryImportItsOwnThunk) {
    loader_import im[] = {
        {0x401000, "MSVBVM60.DLL", "__vbaEnd"},
        {0x401004, "MSVBVM60.DLL", "__vbaEnd"},      // the same import again: a thunk of its own
        {0x401008, "USER32.DLL", "getdc"},           // no table lists it
        {0x58FFFD, "KERNEL32.DLL", "ExitProcess"},   // slot word would leave the image
        {0x00300000, "KERNEL32.DLL", "ExitProcess"}, // slot in the stack, not the image
    };
    loader_rec rec{0x4087A4, 5, im};
    rt_bind_imports(&rec);
    uint32_t t0 = gm_rd32(0x401000), t1 = gm_rd32(0x401004), t2 = gm_rd32(0x401008);
    ASSERT_GE(t0, GM_THUNK_BASE);
    EXPECT_NE(t0, t1);
    EXPECT_STREQ(dispatch_host_name(t0), "MSVBVM60.DLL!__vbaEnd");
    EXPECT_STREQ(dispatch_host_name(t2), "USER32.DLL!getdc");
    EXPECT_EQ(g_host[(t0 - GM_THUNK_BASE) / 16], rt_find_import("MSVBVM60.DLL", "__vbaEnd"));
    EXPECT_EQ(g_host[(t2 - GM_THUNK_BASE) / 16], nullptr);
    EXPECT_EQ(gm_rd32(0x00300000), 0u);
    EXPECT_EQ(kit_log_count("rtvb: slot de import fora da imagem"), 2);
    int found = rt_find_import("MSVBVM60.DLL", "__vbaEnd") ? 2 : 0;
    char line[80];
    snprintf(line, sizeof line, "rtvb: IAT ligada: %d de 5 imports implementados", found);
    EXPECT_EQ(kit_log_count(line), 1) << kit_log_text();
}
