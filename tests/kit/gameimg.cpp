// The game-image kit (see gameimg.h).
#include "gameimg.h"
#include "gamesig.h"
#include "effects.h"
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include "game/common/gamedata.h"
#include "game/common/gamedata_map.h"
#include "game/common/gk.h"
#include "game/mainloop/mainloop_internal.h"
#include "machine/imports.h"
#include "machine/registry.h"
#include "dx7/dx7.h"
#include "dx7/present.h"
#include "platform/input.h"
#include "vbimage.h"
#include "vbrt/bstr.h"
#include "vbrt/forms.h"
#include "vbrt/rtc.h"
#include "vbrt/datetime.h"
#include "vbrt/variant.h"
#include "vbrt/vbc.h"
#include "vbrt/typedio.h"
#include "vbrt/vbfile.h"
#include "vbrt/vbobject.h"

namespace {

// Imports bound without a slot of their own start after the image's
// type-library block (0x401000 to 0x401074), which tests bind at its fixed slots.
enum : uint32_t { SLOT_FIRST = 0x401078u, SLOT_END = 0x401380u, DOUBLES_MAX = 512, PROC_DOUBLES_MAX = 64 };

struct double_rec {
    std::string name;
    int words;
    uint32_t result;
    gi_hook hook;
    const char* fmt = nullptr;   // trace format (null: no trace line)
    bool method = false;         // the first word is the object, not in fmt
    bool checked = false;        // argument count checked after game-code calls
    uint32_t proc = 0;           // the translated procedure it stands for (0: none)
};

struct frame_cap_stop {};  // thrown by gi_frame_tick past the cap, caught by gi_run

std::vector<gi_call> g_calls;
std::vector<std::string> g_trace;
std::set<std::string> g_names;
std::set<uint32_t> g_esp_reported;
int g_frames = 0, g_frame_cap = GI_FRAME_CAP_DEFAULT;
uint32_t g_now = 0, g_slept = 0, g_last_read = 0;
int g_repeats = 0;
bool g_watched = false;
std::vector<double_rec> g_doubles;
uint32_t g_next_slot = SLOT_FIRST;
std::map<std::string, double_rec> g_declare_doubles;
std::map<uint32_t, uint32_t> g_declare_thunks;  // descriptor -> double thunk
bool g_clock_set = false;
int g_pump_count = 0;

std::string num(double v) {
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return b;
}

// A Variant as a trace line shows it: its text, its number or its type.
std::string var_text(uint32_t v) {
    uint16_t vt = gm_rd16(v) & 0xBFFF;
    if (gm_rd16(v) & 0x4000) v = gm_rd32(v + 8);  // by reference: the value it points at
    switch (vt & 0x0FFF) {
    case VT_EMPTY: return "Empty";
    case VT_I2: case VT_BOOL: return std::to_string(gm_rdi16(v + 8));
    case VT_I4: return std::to_string(gm_rdi32(v + 8));
    case VT_R4: return num(gm_rdf(v + 8));
    case VT_R8: return num(gm_rdd(v + 8));
    case VT_BSTR: return kit_read_bstr(gm_rd32(v + 8));
    case VT_ERROR: return gm_rd32(v + 8) == VAR_MISSING ? "Missing" : "Error";
    default: return "<type " + std::to_string(vt) + ">";
    }
}

void trace_line(const double_rec& d, const std::vector<uint32_t>& a) {
    std::string line = d.name;
    size_t first = d.method ? 1 : 0;
    for (size_t k = 0; d.fmt[k]; k++) {
        if (first + k >= a.size()) break;
        uint32_t w = a[first + k];
        float f;
        // A by-reference reading of an address that holds nothing shows the address
        // (the call check reports the caller) instead of ending the test program.
        if (strchr("LIFDSV", d.fmt[k]) && !gmem_is_committed(w, d.fmt[k] == 'V' ? 16 : d.fmt[k] == 'D' ? 8 : 2)) {
            char b[32];
            snprintf(b, sizeof b, " <no memory at 0x%X>", w);
            line += b;
            continue;
        }
        switch (d.fmt[k]) {
        case 'v': case 'a': line += " " + std::to_string((int32_t)w); break;
        case 'i': line += " " + std::to_string((int16_t)w); break;
        case 'f': memcpy(&f, &w, 4); line += " " + num(f); break;
        case 'd': line += " " + num(gk_arg_r8(w, first + k + 1 < a.size() ? a[first + k + 1] : 0)); break;
        case 's': line += " " + kit_read_bstr(w); break;
        case 'L': line += " " + std::to_string(gm_rdi32(w)); break;
        case 'I': line += " " + std::to_string((int16_t)gm_rd16(w)); break;
        case 'F': line += " " + num(gm_rdf(w)); break;
        case 'D': line += " " + num(gm_rdd(w)); break;
        case 'S': line += " " + kit_read_bstr(gm_rd32(w)); break;
        case 'V': line += " " + var_text(w); break;
        default: break;
        }
    }
    gi_effects_trace(line);
    g_trace.push_back(line);
}

// A double over a procedure with a row reads its arguments as the row says:
// its word count and the letters of its trace format are checked against it
// (the reading may turn a ByVal Integer's 'v' into the 16-bit 'i').
bool row_words(uint32_t proc, bool with_me, const char* name, int* words) {
    const gsig_proc* p = proc ? gs_find(proc) : nullptr;
    if (!p) return true;
    int n = gs_double_words(p, with_me);
    if (*words != n) {
        char g[16];
        snprintf(g, sizeof g, "g_%08X", proc);
        ADD_FAILURE() << "double \"" << name << "\" over " << g << ": " << *words << " argument words, its row ("
                      << p->where << ") takes " << n
                      << (p->call == GSIG_METHOD && !with_me ? " after Me" : "");
        *words = n;
        return false;
    }
    return true;
}
std::string row_format(uint32_t proc, bool with_me, const char* name, const char* fmt) {
    const gsig_proc* p = proc ? gs_find(proc) : nullptr;
    if (!p) return fmt;
    std::string reading;
    int words = 0;
    std::string fault = gs_double_format(p, with_me, fmt, &reading, &words);
    if (!fault.empty()) {
        ADD_FAILURE() << "double \"" << name << "\": " << fault;
        return std::string((size_t)words, '.');
    }
    return reading;
}

void run_double(guest_cpu* cpu, const double_rec& d) {
    gi_call c;
    c.name = d.name;
    for (int i = 0; i < d.words; i++) c.args.push_back(hf_arg(cpu, i));
    gi_effects_call(c);
    g_calls.push_back(c);
    if (d.fmt) trace_line(d, c.args);
    // The hook may run guest code that records further calls: give it a copy.
    double_rec self = d;
    uint32_t r = self.hook ? self.hook(cpu, c.args) : self.result;
    hf_ret(cpu, self.words, r);
}

void double_fn(guest_cpu* cpu) { run_double(cpu, g_doubles[g_dispatch_ud]); }

// The recording double behind a host thunk, or null.
double_rec* double_of(uint32_t thunk) {
    if (thunk < GM_THUNK_BASE) return nullptr;
    uint32_t i = (thunk - GM_THUNK_BASE) / 16;
    if (i >= (uint32_t)g_host_count || g_host[i] != double_fn || g_host_ud[i] >= g_doubles.size()) return nullptr;
    return &g_doubles[g_host_ud[i]];
}

// Procedure doubles: a fixed pool of trampolines, one per registered address.
double_rec g_proc_doubles[PROC_DOUBLES_MAX];
int g_nproc_doubles = 0;
template <int N>
void proc_tramp(guest_cpu* cpu) { run_double(cpu, g_proc_doubles[N]); }
template <int... N>
struct tramp_table {
    static constexpr guest_fn fns[sizeof...(N)] = {proc_tramp<N>...};
};
template <int... N>
constexpr guest_fn tramp_table<N...>::fns[sizeof...(N)];
template <int... I>
constexpr auto make_tramps(std::integer_sequence<int, I...>) { return tramp_table<I...>{}; }
const guest_fn* tramps() { return decltype(make_tramps(std::make_integer_sequence<int, PROC_DOUBLES_MAX>{}))::fns; }

// DllFunctionCall as the kit binds it: recorded, then a double of the declared
// function when one is set, else the real binding.
void kit_dllcall(guest_cpu* cpu) {
    uint32_t desc = ARG(0);
    g_calls.push_back(gi_call{"DllFunctionCall", {desc}});
    gi_effects_call(g_calls.back());
    uint32_t fn_a = gm_rd32(desc + 4);
    char fn[128] = {0};
    for (int i = 0; i < 127 && fn_a; i++) {
        fn[i] = (char)gm_rd8(fn_a + (uint32_t)i);
        if (!fn[i]) break;
    }
    auto it = g_declare_doubles.find(fn);
    if (it != g_declare_doubles.end()) {
        auto t = g_declare_thunks.find(desc);
        uint32_t thunk = t != g_declare_thunks.end() ? t->second
                                                      : gi_double_thunk(it->second.name.c_str(), it->second.words,
                                                                        it->second.result, it->second.hook);
        g_declare_thunks[desc] = thunk;
        RET(1, thunk);
        return;
    }
    vb_DllFunctionCall(cpu);
}

// The next slot no import of the list holds.
uint32_t next_free_slot() {
    for (;;) {
        uint32_t slot = g_next_slot;
        g_next_slot += 4;
        EXPECT_LT(slot, (uint32_t)SLOT_END) << "import slots full";
        bool used = false;
        for (int i = 0; i < g_import_count; i++) used |= g_imports[i].slot == slot;
        if (!used && gm_rd32(slot) == 0) return slot;
    }
}

// The fake clock as the game reads it: a watched clock read again and again
// without other work moves on by 1 ms.
uint32_t read_clock() {
    if (!g_watched) return g_now;
    uint32_t v = g_now;
    if (v == g_last_read) {
        if (++g_repeats >= 3) {
            g_now++;
            g_repeats = 0;
        }
    } else {
        g_last_read = v;
        g_repeats = 1;
    }
    return v;
}

void clock_fn(guest_cpu* cpu) { RET(0, read_clock()); }

// The run-time's own clock on the fake one: a fixed local date and time at
// ms 0, moving on with the fake milliseconds (Timer, Now, Date$, Time$ and
// every tick count the run-time reads).
void clock_local(rtc_clock_time* out) {
    const int64_t s = (int64_t)GI_LOCAL_START_SECOND + g_now / 1000u;
    rtc_civil_from_days(rtc_days_from_civil(GI_LOCAL_START_YEAR, GI_LOCAL_START_MONTH, GI_LOCAL_START_DAY) + s / 86400,
                        &out->year, &out->month, &out->day);
    out->hour = (int)(s % 86400 / 3600);
    out->minute = (int)(s % 3600 / 60);
    out->second = (int)(s % 60);
}
uint64_t clock_ticks() { return read_clock(); }

void fake_sleep(uint32_t ms) {
    g_slept += ms;
    g_now += ms;
}

// Whether game code's calls of target must leave esp where the callee's
// convention does: translated procedures (and the doubles over them) and
// the kit's slot and method doubles; not the run-time's imports.
bool esp_checked(uint32_t target, std::string* name) {
    if (target >= GM_THUNK_BASE) {
        const double_rec* d = double_of(target);
        if (!d) return false;
        *name = d->name;
        return d->checked;
    }
    if (!dispatch_find_guest(target)) return false;
    char b[16];
    snprintf(b, sizeof b, "g_%08X", target);
    *name = b;
    return true;
}

void esp_check(guest_cpu* cpu, uint32_t target, uint32_t expected) {
    gs_after_call(cpu, target, expected);
    if (cpu->esp == expected) return;
    std::string name;
    if (!esp_checked(target, &name) || !g_esp_reported.insert(target).second) return;
    int32_t off = (int32_t)(cpu->esp - expected);
    ADD_FAILURE() << "argument count: after the call of " << name << " esp is " << off << " bytes off: the callee "
                  << (off < 0 ? "removed " + std::to_string(-off) + " bytes too few" : "removed " + std::to_string(off) + " bytes too many");
}

int g_present_count = 0;
void count_present(const gfx_tex*, const void* rgba, int w, int h) {
    g_present_count++;
    gi_effects_frame(rgba, w, h);
}

// The platform's pump answers 0 for a quit request: the stand-in asks for none.
int count_pump() {
    g_pump_count++;
    return 1;
}

}  // namespace

void gi_machine() {
    kit_machine();
    vbi_reset();
    guest_register_all();
    imports_clear();
    vbfile_reset_for_tests();
    vbobject_reset_for_tests();
    gk_logs_reset();
    g_calls.clear();
    gi_effects_trace_cleared(g_trace);
    g_trace.clear();
    g_esp_reported.clear();
    g_gk_esp_check = esp_check;
    gs_begin();
    g_frames = 0;
    g_frame_cap = GI_FRAME_CAP_DEFAULT;
    g_now = g_slept = g_last_read = 0;
    g_repeats = 0;
    g_watched = false;
    stage_set_delay(nullptr);
    // Nothing a test sees may depend on the tests before it or on the day it
    // runs: counters kept for the whole run start again, and Date and Time
    // read the fixed start of the fake clock (gi_clock moves it).
    stage_pacing_reset_for_tests();
    tio_reset_for_tests();
    rtc_set_clock_for_tests(clock_local, nullptr);
    g_doubles.clear();
    g_doubles.reserve(DOUBLES_MAX);
    g_nproc_doubles = 0;
    g_next_slot = SLOT_FIRST;
    g_declare_doubles.clear();
    g_declare_thunks.clear();
    g_clock_set = false;
    g_pump_count = 0;
    g_rt_pump = count_pump;
    g_present_count = 0;
    dd_set_present_sink(count_present);
    g_cls_form1 = nullptr;
    g_form1 = 0;
    memset(g_dik, 0, sizeof g_dik);
    gi_effects_arm();
}

uint32_t gi_import_fn(const char* name, host_fn fn, uint32_t slot) {
    uint32_t existing = imports_find(name);
    if (!slot) slot = existing;
    if (!slot) slot = next_free_slot();
    size_t n = strlen(name) + sizeof "MSVBVM60.DLL!";
    char* full = (char*)malloc(n);  // thunk names live for the process
    snprintf(full, n, "MSVBVM60.DLL!%s", name);
    uint32_t thunk = dispatch_register_host(full, fn);
    gm_wr32(slot, thunk);
    if (!existing || existing != slot) imports_add(slot, "MSVBVM60.DLL", name);
    return slot;
}

uint32_t gi_import(const char* name, uint32_t slot) {
    host_fn fn = rt_find_import("MSVBVM60.DLL", name);
    EXPECT_NE(fn, nullptr) << "no host function for " << name;
    return gi_import_fn(name, fn, slot);
}

uint32_t gi_double_thunk(const char* name, int words, uint32_t result, gi_hook hook) {
    EXPECT_LT(g_doubles.size(), (size_t)DOUBLES_MAX);
    g_doubles.push_back(double_rec{name, words, result, hook});
    return dispatch_register_host_ud(gi_name(name), double_fn, (uint32_t)(g_doubles.size() - 1));
}

uint32_t gi_import_double(const char* name, int words, uint32_t result, gi_hook hook, uint32_t slot) {
    uint32_t thunk = gi_double_thunk(name, words, result, hook);
    uint32_t existing = imports_find(name);
    if (!slot) slot = existing;
    if (!slot) slot = next_free_slot();
    gm_wr32(slot, thunk);
    if (existing != slot) imports_add(slot, "MSVBVM60.DLL", name);
    return slot;
}

void gi_proc_double(uint32_t addr, const char* name, int words, uint32_t result, gi_hook hook) {
    ASSERT_LT(g_nproc_doubles, (int)PROC_DOUBLES_MAX);
    row_words(addr, true, name, &words);
    g_proc_doubles[g_nproc_doubles] = double_rec{name, words, result, hook};
    g_proc_doubles[g_nproc_doubles].proc = addr;
    dispatch_register_guest(addr, tramps()[g_nproc_doubles]);
    g_nproc_doubles++;
}

void gi_checks_off() {
    g_gk_esp_check = nullptr;
    gs_off();
}

const char* gi_name(const std::string& name) { return g_names.insert(name).first->c_str(); }

std::vector<std::string>& gi_trace() { return g_trace; }

void gi_trace_proc(uint32_t addr, const char* name, const char* args, gi_hook hook, uint32_t result) {
    ASSERT_LT(g_nproc_doubles, (int)PROC_DOUBLES_MAX);
    std::string reading = row_format(addr, true, name, args);
    double_rec d{name, (int)reading.size(), result, hook};
    d.fmt = gi_name(reading);
    d.proc = addr;
    g_proc_doubles[g_nproc_doubles] = d;
    dispatch_register_guest(addr, tramps()[g_nproc_doubles]);
    g_nproc_doubles++;
}

namespace {
uint32_t method_thunk(const std::string& name, const char* args, gi_hook hook, uint32_t result, bool trace,
                      uint32_t proc = 0) {
    EXPECT_LT(g_doubles.size(), (size_t)DOUBLES_MAX);
    std::string reading = args;
    if (trace) {
        reading = row_format(proc, false, name.c_str(), args);
    } else {
        int words = (int)reading.size();
        if (!row_words(proc, false, name.c_str(), &words)) reading.assign((size_t)words, '.');
    }
    double_rec d{name, 1 + (int)reading.size(), result, hook};
    d.fmt = trace ? gi_name(reading) : nullptr;
    d.method = true;
    d.checked = true;
    d.proc = proc;
    g_doubles.push_back(d);
    return dispatch_register_host_ud(gi_name(name), double_fn, (uint32_t)(g_doubles.size() - 1));
}
}  // namespace

void gi_trace_form1(uint32_t slot, const char* name, const char* args, gi_hook hook, uint32_t result) {
    gi_form1_slot(slot, method_thunk(name, args, hook, result, true, ml_slot_target(ML_FORM1, slot)));
}

void gi_method_double(uint32_t obj, uint32_t off, const char* name, int words, gi_hook hook, uint32_t result) {
    ASSERT_NE(obj, 0u);
    // Over one of Form1's slots the double stands for the procedure of the slot.
    uint32_t proc = g_form1 && obj == g_form1 ? ml_slot_target(ML_FORM1, off) : 0;
    gm_wr32(gm_rd32(obj) + off, method_thunk(name, std::string((size_t)words, '.').c_str(), hook, result, false, proc));
}

void gi_form1_double(uint32_t off, const char* name, int words, gi_hook hook, uint32_t result) {
    ASSERT_NE(g_form1, 0u);
    gi_method_double(g_form1, off, name, words, hook, result);
}

uint32_t gi_object(const char* cls, std::initializer_list<gi_method> methods, uint32_t size, const char* label) {
    uint32_t top = 0x300u;  // room for the members of forms and controls a test leaves out
    for (const gi_method& m : methods) top = m.off + 4 > top ? m.off + 4 : top;
    vbc* c = vbc_create(gi_name(cls), top / 4 + 1);
    EXPECT_NE(c, nullptr);
    if (!c) return 0;
    vbc_iunknown(c);
    // An object of one of the game's own classes: its methods stand for the
    // procedures of their slots.
    int object = -1;
    for (int i = 0; i < ML_OBJECT_COUNT; i++)
        if (strcmp(g_ml_objects[i].name, cls) == 0) object = i;
    for (const gi_method& m : methods) {
        uint32_t base = object == ML_DRAWN ? (uint32_t)ML_DRAWN_BASE : 0u;
        uint32_t proc = object >= 0 && m.off >= base ? ml_slot_target(object, m.off - base) : 0;
        gm_wr32(c->vtable + m.off, method_thunk(std::string(label ? label : cls) + "." + m.name, m.args.c_str(), m.hook,
                                                m.result, m.trace, proc));
    }
    return vbo_new(c, size);
}

size_t gi_trace_find(const std::string& line, size_t start) {
    for (size_t i = start; i < g_trace.size(); i++)
        if (g_trace[i] == line) return i;
    return g_trace.size();
}

std::vector<std::string> gi_trace_slice(const std::string& from, const std::string& until, size_t start) {
    size_t a = gi_trace_find(from, start);
    size_t b = a < g_trace.size() ? gi_trace_find(until, a + 1) : g_trace.size();
    return std::vector<std::string>(g_trace.begin() + (long)std::min(a, g_trace.size()), g_trace.begin() + (long)b);
}

gi_result gi_run_v(uint32_t target, const std::vector<uint32_t>& args) {
    gi_result r{0, 0, false, false};
    int removed = 0;
    gs_run_words(target, args.size());
    try {
        r.eax = kit_call_v(target, args, &removed);
    } catch (const guest_exit& e) {
        r.exit = e.code;
        return r;
    } catch (const frame_cap_stop&) {
        r.capped = true;
        return r;
    } catch (const gs_stop&) {
        r.stopped = true;
        return r;
    }
    EXPECT_EQ(removed, 4 * (int)args.size()) << "argument count: " << std::hex << "0x" << target << std::dec
                                              << " removed " << removed << " bytes of arguments, not "
                                              << 4 * args.size();
    return r;
}

gi_result gi_run(uint32_t target, std::initializer_list<uint32_t> args) {
    return gi_run_v(target, std::vector<uint32_t>(args));
}

void gi_frame_cap(int frames) { g_frame_cap = frames; }
int gi_frames() { return g_frames; }

int gi_frame_tick(const char* where) {
    g_frames++;
    if (g_frame_cap > 0 && g_frames > g_frame_cap) {
        std::string last;
        for (size_t i = g_trace.size() > 8 ? g_trace.size() - 8 : 0; i < g_trace.size(); i++) last += " | " + g_trace[i];
        ADD_FAILURE() << "frame cap: more than " << g_frame_cap << " frames, stopped at " << (where ? where : "?")
                      << " in frame " << g_frames << "; last trace lines:" << last;
        throw frame_cap_stop{};
    }
    return g_frames;
}

const std::vector<gi_call>& gi_calls() { return g_calls; }
std::vector<std::string> gi_call_names() {
    std::vector<std::string> v;
    for (const gi_call& c : g_calls) v.push_back(c.name);
    return v;
}
int gi_call_count(const std::string& name) {
    int n = 0;
    for (const gi_call& c : g_calls) n += c.name == name;
    return n;
}
void gi_calls_clear() { g_calls.clear(); }

void gi_imports_std() {
    static const char* const names[] = {
        "__vbaHresultCheckObj", "__vbaSetSystemError", "__vbaStrCat", "__vbaStrCopy", "__vbaStrMove",
        "__vbaFreeStr", "__vbaFreeVar", "__vbaFileOpen", "__vbaFileClose", "__vbaPrintFile",
        "#648" /* FreeFile */, "#645" /* Dir */, "#531" /* MkDir */, "#595" /* MsgBox */,
    };
    for (const char* n : names) gi_import(n);
    gi_import("#607", 0x401234);  // String(n, character): the game calls it through its fixed slot
    gi_import_fn("DllFunctionCall", kit_dllcall);
    // The image's jump stub of DllFunctionCall.
    uint32_t slot = imports_find("DllFunctionCall");
    gm_wr8(ML_DLLCALL_STUB, 0xFF);
    gm_wr8(ML_DLLCALL_STUB + 1, 0x25);
    gm_wr32(ML_DLLCALL_STUB + 2, slot);
}

void gi_declares() {
    for (int i = 0; i < ML_DECLARE_COUNT; i++) {
        const ml_declare& d = g_ml_declares[i];
        uint32_t desc = d.stub - 0x18u;
        uint32_t dll = vbi_cstr(d.dll ? d.dll : "nodll");
        uint32_t fn = vbi_cstr(d.fn ? d.fn : "NoFunction");
        gm_wr32(desc, dll);
        gm_wr32(desc + 4, fn);
    }
}

void gi_declare_double(const char* fn, int words, uint32_t result, gi_hook hook) {
    g_declare_doubles[fn] = double_rec{fn, words, result, hook};
}

void gi_lit_bstr(uint32_t addr, const char* utf8) {
    uint32_t tmp = bstr_from_utf8(utf8);
    uint32_t n = bstr_len(tmp);
    gm_wr32(addr - 4, 2 * n);
    if (n) gmem_move(addr, tmp, 2ull * n, "gi_lit_bstr");
    gm_wr16(addr + 2 * n, 0);
    bstr_free(tmp);
}
void gi_lit_r4(uint32_t addr, float v) { gm_wrf(addr, v); }
void gi_lit_r8(uint32_t addr, double v) { gm_wrd(addr, v); }
void gi_lit_jump(uint32_t table, std::initializer_list<uint32_t> targets) {
    uint32_t a = table;
    for (uint32_t t : targets) { gm_wr32(a, t); a += 4; }
}

uint32_t gi_form1(uint32_t size) {
    vbc* c = vbc_create("Form1", 0xA14 / 4 + 1);
    EXPECT_NE(c, nullptr);
    if (!c) return 0;
    vbc_iunknown(c);
    ml_vtable_fill(ML_FORM1, c->vtable);
    g_cls_form1 = c;
    g_form1 = vbo_new(c, size);
    return g_form1;
}

void gi_form1_slot(uint32_t offset, uint32_t target) {
    ASSERT_NE(g_cls_form1, nullptr);
    // A recording double put into a slot stands for the slot's procedure: its
    // words are checked against the row and its callers by the call check.
    double_rec* d = double_of(target);
    if (d && !d->proc && !d->method) {
        d->proc = ml_slot_target(ML_FORM1, offset);
        d->checked = true;
        int words = d->words;
        if (!row_words(d->proc, true, d->name.c_str(), &words)) d->words = words;
    }
    gm_wr32(g_cls_form1->vtable + offset, target);
}

void gi_str(uint32_t var, const char* utf8) { gm_wr32(var, bstr_from_utf8(utf8)); }
std::string gi_read_str(uint32_t var) { return kit_read_bstr(gm_rd32(var)); }

uint32_t gi_fixed_array(uint32_t at, uint32_t cb, std::initializer_list<kit_dim> dims) {
    uint32_t sa = kit_sa_fixed(cb, dims);
    uint32_t bytes = 16 + 8 * (uint32_t)dims.size();
    gmem_move(at - 12, sa, bytes, "gi_fixed_array");
    return gm_rd32(at);
}

uint32_t gi_dyn_array(uint32_t var, uint32_t cb, std::initializer_list<kit_dim> dims, uint16_t features) {
    uint32_t sa = kit_sa_new(features, cb, dims);
    gm_wr32(var, sa);
    return sa;
}

uint32_t gi_var_str(const char* utf8) {
    uint32_t v = kit_alloc(16);
    var_set_bstr(v, bstr_from_utf8(utf8));
    return v;
}
uint32_t gi_var_missing() {
    uint32_t v = kit_alloc(16);
    var_set_error(v, VAR_MISSING);
    return v;
}
std::string gi_var_text(uint32_t var) {
    if (gm_rd16(var) != VT_BSTR) return "<type " + std::to_string(gm_rd16(var)) + ">";
    return kit_read_bstr(gm_rd32(var + 8));
}

void gi_clock(uint32_t ms) {
    g_now = ms;
    if (!g_clock_set) {
        g_clock_set = true;
        rtc_set_clock_for_tests(clock_local, clock_ticks);
        g_declare_doubles["GetTickCount"] = double_rec{"GetTickCount", 0, 0, [](guest_cpu*, const std::vector<uint32_t>&) {
                                                           return read_clock();
                                                       }};
        gi_import_fn("GetTickCount", clock_fn);
    }
}

void gi_fake_clock(uint32_t ms) {
    gi_clock(ms);
    g_watched = true;
    stage_set_delay(fake_sleep);
    uint32_t dx = gi_object("DirectX7", {{GK_DX7_TICKCOUNT, "TickCount", ".", [](guest_cpu*, const std::vector<uint32_t>& a) {
                                              gm_wr32(a[1], read_clock());
                                              return 0u;
                                          }}}, 16);
    gm_wr32(gd::DirectXObject, dx);
}

void gi_fake_clock_dx(uint32_t ms) {
    gi_clock(ms);
    g_watched = true;
    stage_set_delay(fake_sleep);
    g_dx7_hooks.ticks = read_clock;
}

uint32_t& gi_now() { return g_now; }
uint32_t& gi_slept() { return g_slept; }

void gi_rnd_seed(uint32_t seed) { g_rnd = seed & 0xFFFFFF; }

double gi_rnd_irregular(uint32_t k) {
    static const double seq[] = {0.3125, 0.8671875, 0.0546875, 0.6328125, 0.4453125, 0.9609375, 0.1796875,
                                 0.7265625, 0.2421875, 0.5703125, 0.0234375, 0.8046875, 0.3828125};
    return seq[k % (sizeof seq / sizeof seq[0])];
}

void gi_key(int dik, bool down) {
    if (dik >= 0 && dik < (int)INPUT_KEYS) g_dik[dik] = down ? 0x80 : 0;
}

int gi_pumps() { return g_pump_count; }
int gi_presents() { return g_present_count; }
const uint8_t* gi_frame(int* w, int* h) {
    if (w) *w = g_fw;
    if (h) *h = g_fh;
    return g_frame;
}

uint32_t gi_double_proc(uint32_t thunk) {
    const double_rec* d = double_of(thunk);
    return d ? d->proc : 0;
}
