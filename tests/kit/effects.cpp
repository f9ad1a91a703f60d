// Recorded effects (see effects.h).
#include "effects.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include "gameimg.h"
#include "kit.h"
#include "machine/cpu.h"
#include "machine/dispatch.h"
#include "machine/gheap.h"
#include "machine/gmem.h"

namespace {

enum { D_CALLS, D_TRACE, D_MEMORY, D_LOG, D_FRAMES, D_COUNT };
const char* const k_digest_names[D_COUNT] = {"calls", "trace", "memory", "log", "frames"};

struct digest {
    uint64_t h = 0x6A09E667F3BCC909ull;
    void word(uint64_t w) {
        h ^= w;
        h *= 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    void bytes(const void* p, size_t n) {
        const uint8_t* b = (const uint8_t*)p;
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            memcpy(&w, b + i, 8);
            word(w);
        }
        uint64_t tail = 0;
        memcpy(&tail, b + i, n - i);
        word(tail ^ ((uint64_t)n << 56));
    }
    void text(const std::string& s) { bytes(s.data(), s.size()); }
};

struct watch_state {
    bool armed = false;
    digest d[D_COUNT];
    std::string dump;       // the full effects when QUORB_DUMP_EFFECTS is set
};
watch_state g_w;
// Argument words of the run-time's exports, by thunk address (the thunks are
// numbered afresh on every machine, so the table starts again with it).
std::unordered_map<uint32_t, int> g_export_words;

// The random part of kit_tempdir()'s names, as ASCII and as UTF-16.
const char k_temp_stem[] = "quorb_test_";
enum { TEMP_RANDOM = 6 };

void mask_temp_names(uint8_t* p, size_t n) {
    const size_t stem = sizeof k_temp_stem - 1;
    for (size_t i = 0; i + stem + TEMP_RANDOM <= n;) {
        uint8_t* q = (uint8_t*)memmem(p + i, n - i, k_temp_stem, stem);
        if (!q || (size_t)(q - p) + stem + TEMP_RANDOM > n) break;
        memset(q + stem, '*', TEMP_RANDOM);
        i = (size_t)(q - p) + stem + TEMP_RANDOM;
    }
    uint8_t wide[2 * (sizeof k_temp_stem - 1)];
    for (size_t k = 0; k < stem; k++) {
        wide[2 * k] = (uint8_t)k_temp_stem[k];
        wide[2 * k + 1] = 0;
    }
    for (size_t i = 0; i + 2 * (stem + TEMP_RANDOM) <= n;) {
        uint8_t* q = (uint8_t*)memmem(p + i, n - i, wide, sizeof wide);
        if (!q || (size_t)(q - p) + 2 * (stem + TEMP_RANDOM) > n) break;
        for (int k = 0; k < TEMP_RANDOM; k++) q[sizeof wide + 2 * k] = '*';
        i = (size_t)(q - p) + 2 * (stem + TEMP_RANDOM);
    }
}

std::string masked(const std::string& s) {
    std::string t = s;
    mask_temp_names((uint8_t*)&t[0], t.size());
    return t;
}

// Read once: it is asked at every recorded call.
bool dumping() {
    static const bool on = getenv("QUORB_DUMP_EFFECTS") && *getenv("QUORB_DUMP_EFFECTS");
    return on;
}

void hash_region(digest& d, uint32_t a, uint32_t end, std::string* dump) {
    static std::vector<uint8_t> buf;
    if (end <= a) return;
    buf.resize(end - a);
    if (gmem_read(buf.data(), a, end - a, "recorded effects") != 0) {
        d.word(0xDEADu);
        return;
    }
    mask_temp_names(buf.data(), buf.size());
    d.word(a);
    d.bytes(buf.data(), buf.size());
    if (!dump) return;
    char range[48];
    snprintf(range, sizeof range, "region %08X-%08X\n", (unsigned)a, (unsigned)end);
    *dump += range;
    // Rows of 32 bytes that hold anything, as hex.
    char line[16 + 3 * 32 + 2];
    for (size_t r = 0; r < buf.size(); r += 32) {
        size_t n = buf.size() - r < 32 ? buf.size() - r : 32;
        bool any = false;
        for (size_t k = 0; k < n; k++) any |= buf[r + k] != 0;
        if (!any) continue;
        int at = snprintf(line, sizeof line, "%08X", (unsigned)(a + r));
        for (size_t k = 0; k < n; k++) at += snprintf(line + at, sizeof line - (size_t)at, " %02X", buf[r + k]);
        *dump += "mem ";
        *dump += line;
        *dump += '\n';
    }
}

std::string hex(uint64_t v) {
    char b[20];
    snprintf(b, sizeof b, "%016llx", (unsigned long long)v);
    return b;
}

// The recorded file of this program, from its name: test_game_ships reads
// tests/game/ships/recorded_effects.txt.
std::string recorded_path() {
    const char* prog = program_invocation_short_name;
    const char* prefix = "test_game_";
    if (strncmp(prog, prefix, strlen(prefix)) != 0) return "";
    return std::string(QUORB_SOURCE_DIR) + "/tests/game/" + (prog + strlen(prefix)) + "/recorded_effects.txt";
}

// name -> the five digests; loaded once. Empty path: the program is not watched.
struct recorded {
    bool loaded = false;
    bool watched = false;
    std::string path;
    std::map<std::string, std::vector<std::string>> rows;
};
recorded g_rec;

void load_recorded() {
    if (g_rec.loaded) return;
    g_rec.loaded = true;
    g_rec.path = recorded_path();
    if (g_rec.path.empty()) return;
    std::ifstream in(g_rec.path);
    if (!in) return;
    g_rec.watched = true;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        std::string name, v;
        std::vector<std::string> ds;
        ss >> name;
        while (ss >> v) ds.push_back(v);
        g_rec.rows[name] = ds;
    }
}

class effects_listener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { g_w = watch_state(); }
    void OnTestEnd(const ::testing::TestInfo& info) override;
};

// The digests of everything up to now: the running ones with the memory, the
// trace as it stands and the log folded in (the running state is left as it is).
std::vector<uint64_t> digests_now(std::string* dump) {
    digest d[D_COUNT];
    for (int k = 0; k < D_COUNT; k++) d[k] = g_w.d[k];
    hash_region(d[D_MEMORY], GM_IMAGE_BASE, GM_IMAGE_BASE + GM_IMAGE_SIZE, dump);
    hash_region(d[D_MEMORY], GM_HEAP_BASE, g_top, dump);
    hash_region(d[D_MEMORY], GM_BIG_BASE, g_big_top, dump);
    for (const std::string& l : gi_trace()) {
        std::string t = masked(l);
        d[D_TRACE].text(t);
        if (dump) *dump += "trace-end " + t + "\n";
    }
    for (const std::string& l : kit_log()) {
        std::string t = masked(l);
        d[D_LOG].text(t);
        if (dump) *dump += "log " + t + "\n";
    }
    std::vector<uint64_t> r;
    for (int k = 0; k < D_COUNT; k++) r.push_back(d[k].h);
    return r;
}

std::vector<uint64_t> finish(const std::string& name) {
    if (!dumping()) return digests_now(nullptr);
    std::string dump = g_w.dump;
    std::vector<uint64_t> r = digests_now(&dump);
    std::string dir = getenv("QUORB_DUMP_EFFECTS");
    mkdir(dir.c_str(), 0755);
    std::string file = name;  // parameterised names hold '/'
    for (char& c : file)
        if (c == '/') c = '_';
    std::ofstream out(dir + "/" + file + ".txt");
    out << dump;
    return r;
}

void effects_listener::OnTestEnd(const ::testing::TestInfo& info) {
    if (!g_w.armed) return;
    g_w.armed = false;
    const ::testing::TestResult* r = info.result();
    if (!r || r->Failed() || r->Skipped()) return;
    std::string name = std::string(info.test_suite_name()) + "." + info.name();
    std::vector<std::string> now;
    for (uint64_t v : finish(name)) now.push_back(hex(v));
    const char* record = getenv("QUORB_RECORD_EFFECTS");
    if (record && *record) {
        FILE* f = fopen(record, "a");
        if (!f) {
            ADD_FAILURE() << "cannot write the recorded effects to " << record << ": " << strerror(errno);
            return;
        }
        fprintf(f, "%s", name.c_str());
        for (const std::string& v : now) fprintf(f, " %s", v.c_str());
        fprintf(f, "\n");
        fclose(f);
        return;
    }
    auto it = g_rec.rows.find(name);
    if (it == g_rec.rows.end()) {
        ADD_FAILURE() << "no recorded effects for " << name << " in " << g_rec.path
                      << ": record them with tools/record_effects.sh";
        return;
    }
    std::string differ;
    for (int k = 0; k < D_COUNT; k++) {
        if (k < (int)it->second.size() && it->second[(size_t)k] == now[(size_t)k]) continue;
        differ += differ.empty() ? "" : ", ";
        differ += k_digest_names[k];
    }
    if (!differ.empty())
        ADD_FAILURE() << "the test's effects differ from those recorded in " << g_rec.path << " (" << differ
                      << "). If the change is meant, record them again with tools/record_effects.sh; "
                         "QUORB_DUMP_EFFECTS=<folder> writes each run's effects out to compare.";
}

}  // namespace

void gi_effects_arm() {
    static bool registered = false;
    const char* check = getenv("QUORB_EFFECTS_CHECK");
    const char* record = getenv("QUORB_RECORD_EFFECTS");
    load_recorded();
    bool listen = !(check && strcmp(check, "0") == 0) &&
                  (g_rec.watched || (record && *record && !g_rec.path.empty()));
    if (listen && !registered) {
        // Registered during the first watched test, after the default printer,
        // so that a difference found at the test's end is printed with the test.
        registered = true;
        ::testing::UnitTest::GetInstance()->listeners().Append(new effects_listener);
    }
    // Without the listener nothing starts the digests again at a test's start.
    if (!registered) g_w = watch_state();
    g_export_words.clear();
    g_w.armed = true;
}

std::vector<uint64_t> gi_effects_now() { return digests_now(nullptr); }

namespace {
// An argument word that points into the stack or a heap: the range it lies in.
bool guest_ref_range(uint32_t a, uint32_t* lo, uint32_t* hi) {
    if (a >= GM_STACK_BASE && a < GM_STACK_END) {
        *lo = GM_STACK_BASE, *hi = GM_STACK_END;
        return true;
    }
    if (a >= GM_HEAP_BASE && a < g_top) {
        *lo = GM_HEAP_BASE, *hi = g_top;
        return true;
    }
    if (a >= GM_BIG_BASE && a < g_big_top) {
        *lo = GM_BIG_BASE, *hi = g_big_top;
        return true;
    }
    return false;
}

// What a by-reference argument points at when the call is made: a callee of
// another subsystem reads a Variant, a String or a rectangle there, and a
// stack temporary is gone by the end of the test, so the memory digest never
// sees it.
enum { REF_BYTES = 16, REF_BEFORE = 40 };  // the window before: enough to mask a temporary name the bytes start inside

void digest_ref(digest& d, uint32_t a, std::string* dump) {
    uint32_t lo, hi;
    if (!guest_ref_range(a, &lo, &hi)) return;
    uint32_t from = a - lo >= REF_BEFORE ? a - REF_BEFORE : lo;
    uint32_t to = hi - a >= REF_BYTES ? a + REF_BYTES : hi;
    uint8_t buf[REF_BEFORE + REF_BYTES];
    if (gmem_read(buf, from, to - from, "recorded effects") != 0) return;
    mask_temp_names(buf, to - from);
    d.bytes(buf + (a - from), to - a);
    if (!dump) return;
    char line[24 + 3 * REF_BYTES];
    int at = snprintf(line, sizeof line, "  ref %08X", (unsigned)a);
    for (uint32_t k = a - from; k < to - from; k++) at += snprintf(line + at, sizeof line - (size_t)at, " %02X", buf[k]);
    *dump += line;
    *dump += '\n';
}

// An argument word: one that points into the stack, as its distance above the
// call's esp, so that a frame laid out a few bytes lower (no effect: its
// cells are the callee's to read where the caller wrote them) moves nothing.
void digest_arg(digest& d, uint32_t a, uint32_t esp) {
    if (a >= GM_STACK_BASE && a < GM_STACK_END) d.word(0x500000000ull | (uint32_t)(a - esp));
    else d.word(a);
}
}  // namespace

void gi_effects_call(const gi_call& c) {
    if (!g_w.armed) return;
    digest& d = g_w.d[D_CALLS];
    d.text(c.name);
    for (uint32_t a : c.args) digest_arg(d, a, g_cpu.esp);
    d.word(c.args.size());
    if (dumping()) {
        g_w.dump += "call " + c.name;
        for (uint32_t a : c.args) g_w.dump += " " + hex(a).substr(8);
        g_w.dump += "\n";
    }
    for (uint32_t a : c.args) digest_ref(d, a, dumping() ? &g_w.dump : nullptr);
}

namespace {

int export_words(uint32_t target) {
    auto it = g_export_words.find(target);
    if (it != g_export_words.end()) return it->second;
    int n = rt_vb_argc(dispatch_host_name(target));
    return g_export_words[target] = n < 0 ? 0 : n;
}
}  // namespace

void gi_effects_dispatch(guest_cpu* cpu, uint32_t target, int words) {
    if (!g_w.armed) return;
    digest& d = g_w.d[D_CALLS];
    const char* name = target >= GM_THUNK_BASE ? dispatch_host_name(target) : nullptr;
    if (name) d.text(name);
    else d.word(target);
    if (words < 0) words = name ? export_words(target) : 0;
    const bool dump = dumping();
    if (dump) {
        char b[16];
        snprintf(b, sizeof b, "%08X", (unsigned)target);
        g_w.dump += std::string("dispatch ") + (name ? name : b);
    }
    uint32_t args[32];
    if (words > 32) words = 32;
    if (words && gmem_read(args, cpu->esp + 4u, 4u * (uint32_t)words, "recorded effects") != 0) words = 0;
    d.word((uint64_t)words);
    for (int i = 0; i < words; i++) {
        // A thunk's address is the host function's name: the thunks are numbered
        // by registration, which a test's set-up order decides.
        const char* host = args[i] >= GM_THUNK_BASE ? dispatch_host_name(args[i]) : nullptr;
        if (host) d.text(host);
        else digest_arg(d, args[i], cpu->esp);
        if (dump) g_w.dump += " " + (host ? std::string(host) : hex(args[i]).substr(8));
    }
    // The run-time's exports that take ecx and edx (__vbaFreeStr, __vbaStrMove,
    // __vbaVarMove, ...): the two registers as arguments too.
    const bool regs = name && strncmp(name, "MSVBVM60.DLL!", 13) == 0;
    if (regs) {
        digest_arg(d, cpu->ecx, cpu->esp);
        digest_arg(d, cpu->edx, cpu->esp);
        if (dump) g_w.dump += " ecx=" + hex(cpu->ecx).substr(8) + " edx=" + hex(cpu->edx).substr(8);
    }
    if (dump) g_w.dump += "\n";
    for (int i = 0; i < words; i++) digest_ref(d, args[i], dump ? &g_w.dump : nullptr);
    if (regs) {
        digest_ref(d, cpu->ecx, dump ? &g_w.dump : nullptr);
        digest_ref(d, cpu->edx, dump ? &g_w.dump : nullptr);
    }
}

void gi_effects_trace(const std::string& line) {
    if (!g_w.armed) return;
    std::string t = masked(line);
    g_w.d[D_TRACE].text(t);
    if (dumping()) g_w.dump += "trace " + t + "\n";
}

void gi_effects_trace_cleared(const std::vector<std::string>& trace) {
    if (!g_w.armed) return;
    for (const std::string& l : trace) {
        std::string t = masked(l);
        g_w.d[D_TRACE].text(t);
        if (dumping()) g_w.dump += "trace-cleared " + t + "\n";
    }
}

void gi_effects_frame(const void* rgba, int w, int h) {
    if (!g_w.armed || !rgba || w <= 0 || h <= 0) return;
    digest& d = g_w.d[D_FRAMES];
    d.word(((uint64_t)(uint32_t)w << 32) | (uint32_t)h);
    d.bytes(rgba, (size_t)w * (size_t)h * 4);
    if (dumping()) {
        digest one;
        one.bytes(rgba, (size_t)w * (size_t)h * 4);
        g_w.dump += "frame " + std::to_string(w) + "x" + std::to_string(h) + " " + hex(one.h) + "\n";
    }
}
