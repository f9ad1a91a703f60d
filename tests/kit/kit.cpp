#include "kit.h"
#include "game/common/gk.h"
#include "vbrt/vbc.h"
#include "vbrt/err.h"
#include "vbrt/datetime.h"
#include "vbrt/rtc.h"
#include "vbrt/vbtimer.h"
#include <SDL2/SDL_log.h>
#include <SDL2/SDL_stdinc.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

static std::vector<std::string> g_kit_lines;
static std::vector<std::string> g_kit_dirs;
// Worker threads log too (the import, the sound threads, the raster pool),
// and SDL calls the output function without a lock of its own.
static std::mutex g_kit_log_lock;

static void kit_log_out(void*, int, SDL_LogPriority, const char* msg) {
    std::lock_guard<std::mutex> hold(g_kit_log_lock);
    g_kit_lines.emplace_back(msg);
    if (getenv("KIT_LOG_ECHO")) fprintf(stderr, "log: %s\n", msg);
}

void kit_log_begin() {
    std::lock_guard<std::mutex> hold(g_kit_log_lock);
    g_kit_lines.clear();
    SDL_LogSetOutputFunction(kit_log_out, nullptr);
}

const std::vector<std::string>& kit_log() { return g_kit_lines; }

int kit_log_count(const char* s) {
    std::lock_guard<std::mutex> hold(g_kit_log_lock);
    int n = 0;
    for (auto& l : g_kit_lines) if (l.find(s) != std::string::npos) n++;
    return n;
}

std::string kit_log_text() {
    std::lock_guard<std::mutex> hold(g_kit_log_lock);
    std::string t;
    for (auto& l : g_kit_lines) { t += l; t += '\n'; }
    return t;
}

namespace {
// Every test program runs without a sound card: SDL's dummy audio driver,
// chosen before any test opens audio (a later choice would not take, once
// SDL's audio has started with another driver).
struct kit_audio_env {
    kit_audio_env() { SDL_setenv("SDL_AUDIODRIVER", "dummy", 0); }
} g_kit_audio_env;

struct kit_cleanup {
    ~kit_cleanup() {
        for (auto& d : g_kit_dirs) { std::error_code ec; std::filesystem::remove_all(d, ec); }
    }
} g_kit_cleanup;
}

int kit_machine_reset() {
    if (!g_mem && gmem_init() != 0) return -1;
    if (gmem_commit(GM_STACK_BASE, GM_STACK_END - GM_STACK_BASE) != 0) return -1;
    if (gmem_commit(GM_IMAGE_BASE, GM_IMAGE_SIZE) != 0) return -1;
    memset(g_mem + GM_STACK_BASE, 0, GM_STACK_END - GM_STACK_BASE);
    memset(g_mem + GM_IMAGE_BASE, 0, GM_IMAGE_SIZE);
    dispatch_init();
    gheap_reset_for_tests();
    vbc_reset_for_tests();
    vb_err_reset_for_tests();
    // The run-time's Rnd state and clocks as at the program's start: Randomize
    // keeps part of the old state, and Timer keeps the base of its first read.
    rtc_reset_for_tests();
    rtc_datetime_reset_for_tests();
    vbtimer_reset_for_tests();
    rt_reset_stub_memory();
    g_dispatch_missing = nullptr;
    g_dispatch_argc = nullptr;
    g_dispatch_check = nullptr;
    g_gk_esp_check = nullptr;
    g_gk_lit_check = nullptr;
    g_running = 0;
    cpu_reset(&g_cpu);
    return 0;
}

void kit_machine() {
    kit_log_begin();
    ASSERT_EQ(kit_machine_reset(), 0);
}

uint32_t kit_call_v(uint32_t target, const std::vector<uint32_t>& args, int* removed) {
    for (size_t i = args.size(); i-- > 0;) { g_cpu.esp -= 4; gm_wr32(g_cpu.esp, args[i]); }
    g_cpu.esp -= 4;
    gm_wr32(g_cpu.esp, GM_FAKE_RET);
    uint32_t before = g_cpu.esp;
    dispatch_call(&g_cpu, target);
    if (removed) *removed = (int)(g_cpu.esp - before) - 4;
    return g_cpu.eax;
}

uint32_t kit_call(uint32_t target, std::initializer_list<uint32_t> args, int* removed) {
    return kit_call_v(target, std::vector<uint32_t>(args), removed);
}

uint32_t kit_alloc(uint32_t n) { return gheap_alloc(n); }

uint32_t kit_bstr(const char* s) {
    if (!s) return 0;
    std::u16string w;
    // Decode UTF-8 (BMP only is enough for fixtures).
    for (const unsigned char* p = (const unsigned char*)s; *p;) {
        uint32_t c = *p++;
        if (c >= 0xE0 && p[0] && p[1]) { c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F); p += 2; }
        else if (c >= 0xC0 && p[0]) { c = ((c & 0x1F) << 6) | (p[0] & 0x3F); p += 1; }
        w.push_back((char16_t)c);
    }
    uint32_t bytes = (uint32_t)w.size() * 2;
    uint32_t blk = gheap_alloc(4 + bytes + 2);
    gm_wr32(blk, bytes);
    for (size_t i = 0; i < w.size(); i++) gm_wr16(blk + 4 + 2 * (uint32_t)i, (uint16_t)w[i]);
    return blk + 4;
}

std::string kit_read_bstr(uint32_t b) {
    std::string out;
    if (!b) return out;
    uint32_t n = gm_rd32(b - 4) / 2;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t c = gm_rd16(b + 2 * i);
        if (c < 0x80) out += (char)c;
        else if (c < 0x800) { out += (char)(0xC0 | (c >> 6)); out += (char)(0x80 | (c & 0x3F)); }
        else { out += (char)(0xE0 | (c >> 12)); out += (char)(0x80 | ((c >> 6) & 0x3F)); out += (char)(0x80 | (c & 0x3F)); }
    }
    return out;
}

std::string kit_tempdir() {
    char tmpl[] = "/tmp/quorb_test_XXXXXX";
    char* d = mkdtemp(tmpl);
    if (!d) return "";
    g_kit_dirs.emplace_back(d);
    return d;
}
