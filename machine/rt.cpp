// Game run: binds the image's imports to host thunks, prepares the thread
// block, the CPU and the stack, and calls the entry point. Every way out of
// the game (End, ExitProcess, a quit request, a fatal error) throws guest_exit,
// caught only here, so the host frames in between unwind normally. An access
// violation in the guest space while the game runs writes the crash report
// and exits with 3; a fault elsewhere is the host's own, logged with the
// host's stack and then handled as any fault outside a run.
// Left out: resuming a run after it ended, and crash reports for threads other
// than the one that installed the handler (only that thread has the
// alternate signal stack; game code runs on it alone).
#include "machine/rt.h"
#include "machine/dispatch.h"
#include "machine/gmem.h"
#include "machine/imports.h"
#include "machine/loader.h"
#include <csignal>
#include <dlfcn.h>
#include <execinfo.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <SDL2/SDL_log.h>

uint8_t g_running;
int (*g_rt_pump)();
void (*g_rt_run_end)(int result);

static int g_trap_reports;
static const char* g_stub_seen[256];
static int g_nstub_seen;

static const rt_import* const k_tables[] = {
    g_rt_imports, g_rt_imports_file, g_rt_imports_vba, g_rt_imports_rtc, g_rt_imports_var,
    g_rt_imports_win32, g_rt_imports_array, g_rt_imports_gdi, g_rt_imports_sound,
};

// DLL names compare without case, each ending at its NUL or first '.'.
static int dll_match(const char* a, const char* b) {
    for (;; a++, b++) {
        char ca = (*a == '.') ? 0 : *a, cb = (*b == '.') ? 0 : *b;
        if (ca >= 'A' && ca <= 'Z') ca = (char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = (char)(cb - 'A' + 'a');
        if (ca != cb) return 0;
        if (!ca) return 1;
    }
}

host_fn rt_find_import(const char* dll, const char* fn) {
    if (!dll || !fn) return nullptr;
    for (const rt_import* t : k_tables)
        for (const rt_import* r = t; r->name; r++)
            if (strcmp(r->name, fn) == 0 && dll_match(r->dll, dll)) return r->fn;
    return nullptr;
}

static void log_regs(guest_cpu* c, int with_top) {
    if (with_top)
        SDL_Log("rtvb:   eax=%08x ecx=%08x edx=%08x ebx=%08x esp=%08x ebp=%08x esi=%08x edi=%08x [esp]=%08x", c->eax,
                c->ecx, c->edx, c->ebx, c->esp, c->ebp, c->esi, c->edi,
                gmem_is_committed(c->esp, 4) ? gm_rd32(c->esp) : 0u);
    else
        SDL_Log("rtvb:   eax=%08x ecx=%08x edx=%08x ebx=%08x esp=%08x ebp=%08x esi=%08x edi=%08x", c->eax, c->ecx,
                c->edx, c->ebx, c->esp, c->ebp, c->esi, c->edi);
}

static void fatal_v(guest_cpu* cpu, const char* fmt, va_list ap) {
    char msg[512];
    vsnprintf(msg, sizeof msg, fmt, ap);
    SDL_Log("rtvb: %s", msg);
    if (cpu) log_regs(cpu, 1);
}

void rt_fatal(guest_cpu* cpu, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fatal_v(cpu, fmt, ap);
    va_end(ap);
    if (g_running) throw guest_exit{2};
}

void rt_fatal_nr(guest_cpu* cpu, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fatal_v(cpu, fmt, ap);
    va_end(ap);
    // For callers that cannot carry on: outside a run the exception reaches
    // whoever called into the host (a test), never a half-done operation.
    throw guest_exit{2};
}

void rt_exit(guest_cpu* cpu, uint32_t code) {
    SDL_Log("rtvb: saída com código %u", code);
    if (g_running) throw guest_exit{1};
}

int rt_pump_events() {
    int r = g_rt_pump ? g_rt_pump() : 1;
    if (r == 0) {
        SDL_Log("rtvb: saída pedida pelo usuário");
        if (g_running) throw guest_exit{1};
    }
    return r;
}

void rt_trap(guest_cpu* cpu, uint32_t addr, const char* text) {
    if (g_trap_reports < 64) {
        g_trap_reports++;
        SDL_Log("TRAP guest 0x%08x: %s (esp=0x%08x eax=0x%08x)", addr, text, cpu->esp, cpu->eax);
    }
    rt_fatal(cpu, "trap no código traduzido em 0x%08x", addr);
}

void rt_div_error(guest_cpu* cpu, uint32_t addr) { rt_trap(cpu, addr, "divisão por zero / overflow em idiv"); }

static void push32(guest_cpu* cpu, uint32_t v) {
    cpu->esp -= 4;
    gm_wr32(cpu->esp, v);
}

uint32_t guest_call(guest_cpu* cpu, uint32_t addr, int n, const uint32_t* values) {
    if (!dispatch_has_guest(addr)) {
        rt_fatal(cpu, "guest_call: 0x%08x não foi traduzida", addr);
        return 0;
    }
    uint32_t esp0 = cpu->esp;
    for (int i = n - 1; i >= 0; i--) push32(cpu, values[i]);
    push32(cpu, GM_FAKE_RET);
    dispatch_call(cpu, addr);
    if (cpu->esp != esp0)
        SDL_Log("rtvb: guest_call 0x%08x deixou a pilha desalinhada (%d bytes)", addr, (int)(cpu->esp - esp0));
    cpu->esp = esp0;
    return cpu->eax;
}

uint32_t rt_call(guest_cpu* cpu, uint32_t target, int n, const uint32_t* values) {
    if (target < GM_THUNK_BASE) return guest_call(cpu, target, n, values);
    uint32_t esp0 = cpu->esp;
    for (int i = n - 1; i >= 0; i--) push32(cpu, values[i]);
    push32(cpu, GM_FAKE_RET);
    dispatch_call(cpu, target);
    cpu->esp = esp0;
    return cpu->eax;
}

void rt_reset_stub_memory() { g_nstub_seen = 0; }
void rt_reset_trap_reports() { g_trap_reports = 0; }

// Stubbed exports whose first argument is a result Variant the caller goes
// on to read (a late-bound property get, a late-bound call, StrConv): the
// stub leaves an Empty there, so the caller converts 0 / the empty String
// instead of whatever bytes the temporary held.
static const char* const k_stub_result_variant[] = {
    "__vbaLateMemCallLd", "__vbaLateIdCallLd", "rtcStrConvVar", "rtcStrConvVar2",
};

static void stub_empty_result(guest_cpu* cpu, const vb_export* e) {
    for (const char* n : k_stub_result_variant) {
        if (strcmp(e->name, n) != 0) continue;
        if (!gmem_is_committed(cpu->esp + 4, 4)) return;
        uint32_t res = gm_rd32(cpu->esp + 4);
        if (res && gmem_is_committed(res, 16)) gmem_fill(res, 0, 16, "stub");  // type 0: Empty
        return;
    }
}

void on_missing(guest_cpu* cpu, const char* name) {
    uint32_t ret = gm_rd32(cpu->esp);
    const char* bang = name ? strchr(name, '!') : nullptr;
    const vb_export* e = nullptr;
    if (bang && strncasecmp(name, "MSVBVM60", 8) == 0) e = vb_export_find(bang + 1);
    if (!e) {
        rt_fatal(cpu, "import não implementado: %s (chamado de 0x%08x)", name ? name : "(null)", ret);
        return;
    }
    int seen = 0;
    for (int i = 0; i < g_nstub_seen; i++) if (g_stub_seen[i] == name) { seen = 1; break; }
    if (!seen && g_nstub_seen < 256) {
        g_stub_seen[g_nstub_seen++] = name;
        SDL_Log("rtvb: AVISO import não implementado %s (%s, %d args) virou stub (de 0x%08x)", name, e->name, e->words, ret);
    }
    stub_empty_result(cpu, e);
    cpu->eax = 0;
    cpu->esp += 4u + 4u * (uint32_t)e->words;
}

void rt_dump_trace() {
    uint32_t n = g_trace_n < 12 ? g_trace_n : 12;
    for (uint32_t k = g_trace_n - n; k != g_trace_n; k++) {
        uint32_t i = k & (TRACE_RING - 1);
        const char* nm = dispatch_host_name(g_trace_tgt[i]);
        SDL_Log("rtvb:   chamada de 0x%08x -> %s (0x%08x)", g_trace_ret[i], nm ? nm : "guest", g_trace_tgt[i]);
    }
    char buf[512];
    buf[0] = 0;
    size_t len = 0;
    uint32_t esp = g_cpu.esp;
    uint32_t from = esp - 64;
    if (from >= GM_STACK_BASE && from < GM_STACK_END) {
        for (uint32_t a = from; a != esp + 512 && a >= GM_STACK_BASE && a + 4 <= GM_STACK_END && len <= 487; a += 4) {
            if (!gmem_is_committed(a, 4)) break;
            uint32_t v = gm_rd32(a);
            if (v - GM_SECTIONS <= 0x18EFFFu) {
                int w = snprintf(buf + len, sizeof buf - len, " %s%08x", a < esp ? "-" : "", v);
                if (w > 0) len += (size_t)w;
            }
        }
    }
    SDL_Log("rtvb:   pilha (ret?):%s", buf);
}

// ---- crash handler ---------------------------------------------------------

static struct sigaction g_old_segv, g_old_bus;

// A fault outside a run belongs to whoever handled the signal before us
// (the default action, or a sanitizer's report): hand it on.
static void crash_pass_on(int sig, siginfo_t* si, void* uctx) {
    const struct sigaction* old = sig == SIGBUS ? &g_old_bus : &g_old_segv;
    if ((old->sa_flags & SA_SIGINFO) && old->sa_sigaction) {
        old->sa_sigaction(sig, si, uctx);
        return;
    }
    if (old->sa_handler != SIG_DFL && old->sa_handler != SIG_IGN && old->sa_handler) {
        old->sa_handler(sig);
        return;
    }
    // Default action: restore it; the faulting instruction repeats and ends the process.
    signal(sig, SIG_DFL);
}

// A fault of the host's own code while the game runs (its address outside
// the guest space and its guard): no guest crash report, which would name a
// meaningless guest address, but the host's address and stack; then the
// fault goes on as any fault outside a run.
static void host_fault(int sig, siginfo_t* si, void* uctx) {
    SDL_Log("rtvb: falha do host (fora da memória do jogo): sinal %d no endereço %p", sig, si->si_addr);
    void* frames[48];
    int n = backtrace(frames, 48);
    for (int i = 0; i < n; i++) {
        Dl_info info;
        if (dladdr(frames[i], &info) && info.dli_fname)
            SDL_Log("rtvb:   host %p %s(%s+0x%lx)", frames[i], info.dli_fname, info.dli_sname ? info.dli_sname : "?",
                    (unsigned long)((uintptr_t)frames[i] - (uintptr_t)(info.dli_sname ? info.dli_saddr : info.dli_fbase)));
        else
            SDL_Log("rtvb:   host %p", frames[i]);
    }
    log_regs(&g_cpu, 0);
    rt_dump_trace();
    crash_pass_on(sig, si, uctx);
}

static void on_crash(int sig, siginfo_t* si, void* uctx) {
    if (!g_running || !g_mem) {
        crash_pass_on(sig, si, uctx);
        return;
    }
    if (!gmem_host_in_reservation(si->si_addr)) {
        host_fault(sig, si, uctx);
        return;
    }
    uint32_t ga = (uint32_t)((uintptr_t)si->si_addr - (uintptr_t)g_mem);
    int write = 0;
#if defined(__x86_64__)
    ucontext_t* uc = (ucontext_t*)uctx;
    write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    (void)uctx;
#endif
    const char* thunk = ga >= GM_THUNK_BASE ? dispatch_host_name(ga) : nullptr;
    SDL_Log("rtvb: acesso inválido à memória: guest 0x%08x (%s)%s%s", ga, write ? "escrita" : "leitura",
            thunk ? " = thunk " : "", thunk ? thunk : "");
    log_regs(&g_cpu, 0);
    rt_dump_trace();
    _exit(3);
}

void rt_crash_install() {
    static int installed;
    if (installed) return;
    installed = 1;
    // The first backtrace loads its unwinder; done here, not in the handler.
    void* warm[1];
    backtrace(warm, 1);
    // The report is written from the handler, possibly after a stack overflow
    // of the host: give it a stack of its own, large enough for the log path
    // (and for sanitizer-instrumented builds).
    static uint8_t altstack[256 * 1024];
    stack_t ss;
    memset(&ss, 0, sizeof ss);
    ss.ss_sp = altstack;
    ss.ss_size = sizeof altstack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_crash;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, &g_old_segv);
    sigaction(SIGBUS, &sa, &g_old_bus);
}

// ---- the run ---------------------------------------------------------------

void rt_bind_imports(loader_rec* rec) {
    int found = 0;
    for (int i = 0; i < rec->nimports; i++) {
        const loader_import* im = &rec->imports[i];
        host_fn fn = rt_find_import(im->dll, im->name);
        size_t n = strlen(im->dll) + strlen(im->name) + 2;
        char* name = (char*)malloc(n);  // lives for the rest of the process
        if (!name) continue;
        snprintf(name, n, "%s!%s", im->dll, im->name);
        uint32_t thunk = dispatch_register_host(name, fn);
        // The slot address comes from the executable: write only inside the image.
        if (im->slot - GM_IMAGE_BASE > GM_IMAGE_SIZE - 4 || !gmem_is_committed(im->slot, 4)) {
            SDL_Log("rtvb: slot de import fora da imagem 0x%08x (%s)", im->slot, name);
            continue;
        }
        gm_wr32(im->slot, thunk);
        if (fn) found++;
    }
    SDL_Log("rtvb: IAT ligada: %d de %d imports implementados", found, rec->nimports);
}

void rt_prepare_cpu(guest_cpu* cpu) {
    // Without the page (a failed commit, logged by gmem) the game's first fs
    // access becomes the crash report instead of a host fault here.
    if (gmem_commit(GM_TIB, 4096) == 0 && gmem_fill(GM_TIB, 0, 4096, "rtvb: TIB") == 0) {
        gm_wr32(GM_TIB + 0x00, 0xFFFFFFFFu);
        gm_wr32(GM_TIB + 0x04, GM_STACK_END);
        gm_wr32(GM_TIB + 0x08, GM_STACK_BASE);
        gm_wr32(GM_TIB + 0x18, GM_TIB);
    }
    cpu_reset(cpu);
}

int run_game(const char* path) {
    loader_rec rec;
    if (loader_load(path, &rec) != 0) return -1;
    rt_bind_imports(&rec);
    imports_set(&rec);
    g_dispatch_missing = on_missing;
    if (getenv("QUORB_CHECK_ARGC")) g_dispatch_argc = rt_vb_argc;
    rt_prepare_cpu(&g_cpu);
    rt_crash_install();
    int result = 0;
    g_running = 1;
    try {
        SDL_Log("rtvb: entrando no OEP 0x%08x", rec.entry);
        push32(&g_cpu, GM_FAKE_RET);
        dispatch_call(&g_cpu, rec.entry);
        SDL_Log("rtvb: OEP retornou (eax=0x%08x)", g_cpu.eax);
    } catch (const guest_exit& e) {
        if (e.code == 1) {
            SDL_Log("rtvb: jogo encerrado normalmente");
        } else {
            SDL_Log("rtvb: execução interrompida (traps no dispatch: %d)", dispatch_trap_count());
            result = 2;
        }
    } catch (...) {
        // A host failure that is not a way out of the game: leave the run state
        // clean before it travels on.
        g_running = 0;
        loader_free(&rec);
        throw;
    }
    g_running = 0;
    if (g_rt_run_end) g_rt_run_end(result);
    loader_free(&rec);
    return result;
}
