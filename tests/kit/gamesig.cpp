// The call check and the doubles' reading of the signature table (see gamesig.h).
#include "gamesig.h"
#include "effects.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>
#include <vector>
#include "game/mainloop/mainloop_internal.h"
#include "machine/dispatch.h"
#include "machine/gmem.h"
#include "machine/registry.h"
#include "vbrt/safearray.h"
#include "vbrt/variant.h"

namespace {

enum : size_t { NPROCS = sizeof gsig_procs / sizeof gsig_procs[0] };

// One call in progress: where its arguments are and what it enters.
struct call_rec {
    uint32_t esp;     // at entry: [esp] the return address
    uint32_t target;
    uint32_t proc;    // the translated procedure it enters (or a double of one), 0 for host code
};

std::vector<call_rec> g_calls_open;
call_rec g_last_done{0, 0, 0};
std::set<std::tuple<uint32_t, uint32_t, int>> g_reported;
bool g_fault = false;  // the call being checked has a bad argument (reported or not)

std::string hex8(uint32_t v) {
    char b[16];
    snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

std::string proc_name(uint32_t a) {
    char b[16];
    snprintf(b, sizeof b, "g_%08X", a);
    return b;
}

// Who made a call: the procedure in progress, the host function in progress, or the test.
std::string caller_text() {
    if (g_calls_open.empty()) return "the test";
    const call_rec& c = g_calls_open.back();
    if (c.proc) return proc_name(c.proc);
    const char* h = dispatch_host_name(c.target);
    return h ? std::string("host ") + h : "host " + hex8(c.target);
}

uint32_t caller_proc() { return g_calls_open.empty() ? 0 : g_calls_open.back().proc; }

// One of the method thunks, which pass the call on unchanged.
bool is_thunk(uint32_t target) {
    static uint32_t lo = 0, hi = 0;
    if (!hi) {
        lo = 0xFFFFFFFFu;
        for (int i = 0; i < ML_THUNK_COUNT; i++) {
            lo = std::min(lo, g_ml_thunks[i].addr);
            hi = std::max(hi, g_ml_thunks[i].addr);
        }
    }
    return target >= lo && target <= hi && ml_thunk_find(target);
}

// The translated procedure a call target enters: the target itself when a
// procedure (or a double over its address) is registered there, the
// procedure a kit double over a vtable slot stands for; 0 for host code, the
// method thunks and unresolved targets.
uint32_t entered(uint32_t target) {
    if (target >= GM_THUNK_BASE) return gi_double_proc(target);
    if (!dispatch_find_guest(target) || is_thunk(target)) return 0;
    return target;
}

// A procedure of the game (the registration list), not an address a test
// registered code at (a stray jump target, say).
bool game_procedure(uint32_t a) {
    int lo = 0, hi = g_guest_count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (g_guest_list[mid].addr < a) lo = mid + 1;
        else hi = mid;
    }
    return lo < g_guest_count && g_guest_list[lo].addr == a;
}

void report(uint32_t callee, int param, const std::string& what) {
    g_fault = true;
    if (!g_reported.insert(std::make_tuple(caller_proc(), callee, param)).second) return;
    ADD_FAILURE() << "call check: " << caller_text() << " calls " << proc_name(callee) << ": " << what;
}

bool committed(uint32_t a, uint32_t n) { return a != 0 && gmem_is_committed(a, n ? n : 1); }

// A BSTR: 0, or its length word and text (and the terminating NUL) committed.
bool bstr_ok(uint32_t b) {
    if (b == 0) return true;
    if (!committed(b - 4, 4)) return false;
    uint32_t len = gm_rd32(b - 4);
    return len < 0x10000000u && gmem_is_committed(b, (uint64_t)len + 2);
}

// An object: Nothing, or its vtable word and its vtable's first entries committed.
bool object_ok(uint32_t o) {
    if (o == 0) return true;
    if (!committed(o, 8)) return false;
    uint32_t vt = gm_rd32(o);
    return committed(vt, 12);
}

bool vt_ok(uint16_t vt) {
    uint16_t base = vt & 0x0FFF, flags = vt & 0xF000;
    if (flags & 0x1000) return false;
    if (base == VT_VARIANT) return (flags & (VT_BYREF | VT_ARRAY)) != 0;
    return base <= 14 || (base >= 16 && base <= 23) || base == 36;
}

std::string bool_text(uint32_t v) { return std::to_string((int32_t)v) + " (" + hex8(v) + ")"; }

// A parameter named in a report; its words are built only when there is one.
struct arg_ref {
    const gsig_proc* p;
    int i;
    std::string text() const { return "parameter " + std::to_string(i + 1) + " (" + gs_param_text(p, i) + ")"; }
};

void check_byref(uint32_t callee, const arg_ref& who, const gsig_param& q, uint32_t a) {
    const int i = who.i;
    if (!committed(a, q.size)) {
        report(callee, i, who.text() + " is " + hex8(a) + ": not the address of " + std::to_string(q.size) +
                              " bytes of committed guest memory");
        return;
    }
    if (q.align > 1 && a % q.align) {
        report(callee, i, who.text() + " is " + hex8(a) + ": not aligned to " + std::to_string(q.align) + " bytes");
        return;
    }
    switch (q.kind) {
    case GSIG_BOOLEAN: {
        uint16_t v = gm_rd16(a);
        if (v != 0 && v != 0xFFFF)
            report(callee, i,
                   who.text() + " points at the Integer " + std::to_string((int16_t)v) + ", not a Boolean (0 or -1)");
        break;
    }
    case GSIG_STRING:
        if (!bstr_ok(gm_rd32(a)))
            report(callee, i, who.text() + " points at " + hex8(gm_rd32(a)) + ", which is neither 0 nor a BSTR");
        break;
    case GSIG_VARIANT:
        if (!vt_ok(gm_rd16(a)))
            report(callee, i,
                   who.text() + " points at 16 bytes whose type word " + hex8(gm_rd16(a)) + " is no VARIANT type");
        break;
    case GSIG_OBJECT:
        if (!object_ok(gm_rd32(a)))
            report(callee, i,
                   who.text() + " points at " + hex8(gm_rd32(a)) + ", which is neither Nothing nor an object");
        break;
    case GSIG_ARRAY: {
        uint32_t sa = gm_rd32(a);
        if (sa == 0) break;
        if (!committed(sa, 24)) {
            report(callee, i, who.text() + " points at " + hex8(sa) + ", which is neither 0 nor an array descriptor");
            break;
        }
        uint32_t cb = gm_rd32(sa + SA_CBELEMENTS);
        if (q.elem && cb != q.elem)
            report(callee, i, who.text() + " holds an array of " + std::to_string(cb) + "-byte elements, not " +
                                  std::to_string(q.elem));
        break;
    }
    default:
        break;
    }
}

void check_byval(uint32_t callee, const arg_ref& who, const gsig_param& q, uint32_t w) {
    const int i = who.i;
    switch (q.kind) {
    case GSIG_INTEGER:
        if (w > 0xFFFFu && w < 0xFFFF8000u) report(callee, i, who.text() + " is " + hex8(w) + ": not within 16 bits");
        break;
    case GSIG_BOOLEAN:
        if (w != 0 && w != 0xFFFFu && w != 0xFFFFFFFFu)
            report(callee, i, who.text() + " is " + bool_text(w) + ", not 0 or -1");
        break;
    case GSIG_BYTE:
        if (w > 0xFFu) report(callee, i, who.text() + " is " + hex8(w) + ": not within 8 bits");
        break;
    case GSIG_STRING:
        if (!bstr_ok(w)) report(callee, i, who.text() + " is " + hex8(w) + ", which is neither 0 nor a BSTR");
        break;
    case GSIG_OBJECT:
        if (!object_ok(w))
            report(callee, i, who.text() + " is " + hex8(w) + ", which is neither Nothing nor an object");
        break;
    case GSIG_VARIANT:
        if (!vt_ok((uint16_t)w))
            report(callee, i, who.text() + " has the type word " + hex8(w & 0xFFFF) + ", no VARIANT type");
        break;
    default:
        break;
    }
}

void check_call(guest_cpu* cpu, uint32_t callee, const gsig_proc* p) {
    uint32_t at = cpu->esp + 4;  // the first argument word
    if (p->call == GSIG_METHOD) {
        uint32_t me = gm_rd32(at) & ~1u;  // an event handler's object may carry the event flag
        if (!committed(me, 8) || !committed(gm_rd32(me), 12))
            report(callee, -1, "Me is " + hex8(me) + ", which is no object");
        at += 4;
    }
    for (int i = 0; i < p->nparams; i++) {
        const gsig_param& q = gsig_params[p->first + i];
        const arg_ref who{p, i};
        uint32_t w = gm_rd32(at);
        if (q.byref) check_byref(callee, who, q, w);
        else check_byval(callee, who, q, w);
        at += 4u * q.words;
    }
    if (p->call == GSIG_METHOD && p->result != GSIG_NONE) {
        uint32_t r = gm_rd32(at);
        uint32_t align = p->rsize >= 4 ? 4 : p->rsize;
        if (!committed(r, p->rsize) || (align > 1 && r % align))
            report(callee, 99, "the result address " + hex8(r) + " is not " + std::to_string(p->rsize) +
                                   " aligned bytes of committed guest memory");
    }
}

// Closes the call record on every exit, an exception's included.
struct open_call {
    explicit open_call(const call_rec& c) { g_calls_open.push_back(c); }
    ~open_call() {
        g_last_done = g_calls_open.back();
        g_calls_open.pop_back();
    }
};

void check_dispatch(guest_cpu* cpu, uint32_t target) {
    uint32_t proc = entered(target);
    const gsig_proc* row = proc ? gs_find(proc) : nullptr;
    gi_effects_dispatch(cpu, target, row ? (int)row->words : -1);
    if (proc) {
        if (row) {
            g_fault = false;
            check_call(cpu, proc, row);
            // Reported once, stopped every time: the callee would read or
            // write through the bad argument.
            if (g_fault) throw gs_stop();
        } else if (caller_proc() && game_procedure(proc))
            report(proc, -2, "the procedure has no row in the signature table (tools/signatures)");
    }
    open_call c(call_rec{cpu->esp, target, proc});
    dispatch_route(cpu, target);
}

}  // namespace

const gsig_proc* gs_find(uint32_t addr) {
    size_t lo = 0, hi = NPROCS;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (gsig_procs[mid].addr < addr) lo = mid + 1;
        else hi = mid;
    }
    return lo < NPROCS && gsig_procs[lo].addr == addr ? &gsig_procs[lo] : nullptr;
}

std::string gs_param_text(const gsig_proc* p, int i) {
    const gsig_param& q = gsig_params[p->first + i];
    return std::string(q.byref ? "ByRef " : "ByVal ") + q.name + " As " + q.type;
}

void gs_begin() {
    g_calls_open.clear();
    g_last_done = call_rec{0, 0, 0};
    g_reported.clear();
    g_fault = false;
    g_dispatch_check = check_dispatch;
}

void gs_off() { g_dispatch_check = nullptr; }

void gs_after_call(guest_cpu* cpu, uint32_t target, uint32_t esp0) {
    (void)cpu;
    if (g_dispatch_check == nullptr || g_last_done.target != target || !g_last_done.proc) return;
    const gsig_proc* p = gs_find(g_last_done.proc);
    if (!p) return;
    uint32_t pushed = (esp0 - g_last_done.esp - 4u) / 4u;
    if (pushed != p->words)
        report(g_last_done.proc, -3,
               "the caller pushed " + std::to_string(pushed) + " argument words, the procedure takes " +
                   std::to_string(p->words) + " (" + p->where + ")");
}

void gs_run_words(uint32_t target, size_t words) {
    if (g_dispatch_check == nullptr) return;
    uint32_t proc = entered(target);
    const gsig_proc* p = proc ? gs_find(proc) : nullptr;
    if (p && words != p->words)
        ADD_FAILURE() << "call check: the test runs " << proc_name(proc) << " with " << words
                      << " argument words, the procedure takes " << (int)p->words << " (" << p->where << ")";
}

int gs_double_words(const gsig_proc* p, bool with_me) {
    return p->words - (p->call == GSIG_METHOD && !with_me ? 1 : 0);
}

namespace {
// The trace letters that read a value of this type through its address.
char byref_letter(uint8_t kind) {
    switch (kind) {
    case GSIG_LONG: return 'L';
    case GSIG_INTEGER: case GSIG_BOOLEAN: return 'I';
    case GSIG_SINGLE: return 'F';
    case GSIG_DOUBLE: return 'D';
    case GSIG_STRING: return 'S';
    case GSIG_VARIANT: return 'V';
    default: return 0;
    }
}
}  // namespace

std::string gs_double_format(const gsig_proc* p, bool with_me, const std::string& fmt, std::string* reading,
                             int* words) {
    *words = gs_double_words(p, with_me);
    std::string where = proc_name(p->addr) + " (" + p->where + ")";
    if ((int)fmt.size() != *words)
        return "the double has " + std::to_string(fmt.size()) + " argument words, " + where + " takes " +
               std::to_string(*words) + (p->call == GSIG_METHOD && !with_me ? " after Me" : "");
    reading->assign(fmt);
    size_t k = 0;
    if (p->call == GSIG_METHOD && with_me) {
        if (fmt[0] != '.' && fmt[0] != 'v' && fmt[0] != 'a')
            return "argument word 1 reads '" + std::string(1, fmt[0]) + "', but it is " + where +
                   "'s Me (letters: v, a or .)";
        k = 1;
    }
    for (int i = 0; i < p->nparams; i++) {
        const gsig_param& q = gsig_params[p->first + i];
        // The letters that read this parameter as the procedure does.
        std::string ok;
        if (q.byref) {
            ok = "a";
            if (char c = byref_letter(q.kind)) ok += c;
        } else {
            switch (q.kind) {
            case GSIG_SINGLE: ok = "f"; break;
            case GSIG_DOUBLE: ok = "d"; break;
            case GSIG_STRING: ok = "vs"; break;
            default: ok = "v"; break;
            }
        }
        for (int w = 0; w < q.words; w++, k++) {
            char c = fmt[k];
            if (c == '.') continue;
            if (w > 0 || ok.find(c) == std::string::npos)
                return "argument word " + std::to_string(k + 1) + " reads '" + std::string(1, c) + "', but " + where +
                       " takes parameter " + std::to_string(i + 1) + " as " + gs_param_text(p, i) +
                       " (letters: " + (w > 0 ? std::string(".") : ok + " or .") + ")";
            if (c == 'v' && !q.byref && (q.kind == GSIG_INTEGER || q.kind == GSIG_BOOLEAN)) (*reading)[k] = 'i';
        }
    }
    if (p->call == GSIG_METHOD && p->result != GSIG_NONE) {
        // The result cell: its address, or what it holds when the call is made.
        char c = fmt[k], r = byref_letter(p->result);
        if (c != '.' && c != 'a' && (r == 0 || c != r))
            return "argument word " + std::to_string(k + 1) + " reads '" + std::string(1, c) + "', but it is " + where +
                   "'s result address (letters: a" + (r ? std::string(", ") + r : std::string()) + " or .)";
    }
    return "";
}
