// Out-of-line parts of the toolkit: import lookup failures, the Nothing rule,
// the HRESULT check, literal copies, the checked array accessors, strings,
// the built-in objects and the game log.
#include "game/common/gk.h"
#include <SDL.h>
#include <cstdio>
#include "game/common/gamedata.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"
#include "vbrt/safearray.h"

// Backs the inline helpers of the toolkit with the work that is rare or too long to inline. Calls
// into guest code push their arguments on the guest stack, go through dispatch_call and put esp
// back, while results travel in eax or in a cell of a gk_frame. Failures follow a few paths: array
// misses are logged and yield address 0, a call on Nothing sets error 91, and bad divisions or a
// bad Mid$ start go to the run-time's error routines. The log limits share one set of counters and
// a generation number, which gk_logs_reset renews together.
gk_esp_check_fn g_gk_esp_check = nullptr;
gk_lit_check_fn g_gk_lit_check = nullptr;

namespace {
int g_nothing_logs = 0;
int g_site_logs = 0;
// Starts at 1 so that a site whose mark is still 0 counts as not yet logged.
int g_site_generation = 1;  // a site has logged in this generation when its mark equals it
enum : int { GK_NOTHING_LOG_MAX = 20 };

void site_miss(gk_site* site, uint32_t sa, int32_t i, int32_t j, int dims) {
    if (!site || site->logged == g_site_generation) return;
    // Marked before the cap is tested, so a site that finds all 64 lines used stays silent and
    // leaves at the first test on later misses.
    site->logged = g_site_generation;
    if (g_site_logs >= (int)GK_LOG_SITES_MAX) return;
    g_site_logs++;
    if (dims == 1)
        SDL_Log("jogo: %s: índice %d fora dos limites do array 0x%08x (ignorado)", site->name ? site->name : "?", i, sa);
    else
        SDL_Log("jogo: %s: índice (%d, %d) fora dos limites do array 0x%08x (ignorado)", site->name ? site->name : "?", i, j,
                sa);
}
}  // namespace

// Uses the same mark as site_miss, so one gk_site gives one line through either route. Lines
// worded by the caller don't count towards GK_LOG_SITES_MAX.
int gk_site_once(gk_site* site) {
    if (!site || site->logged == g_site_generation) return 0;
    site->logged = g_site_generation;
    return 1;
}

void gk_logs_reset() {
    // Raising the generation makes every earlier mark stale at once, with no list of sites to
    // walk.
    g_site_generation++;
    g_site_logs = 0;
    g_nothing_logs = 0;
}

uint32_t gk_import_slot(guest_cpu* cpu, const char* key) {
    uint32_t slot = imports_slot(key);
    if (__builtin_expect(slot == 0, 0)) rt_fatal_nr(cpu, "import %s ausente na imagem do jogo", key ? key : "?");
    return slot;
}

uint32_t gk_declare(guest_cpu* cpu, uint32_t stub, std::initializer_list<uint32_t> args) {
    uint32_t r = gk_call(cpu, stub, args);
    // The __vbaSetSystemError call below goes through the same registers, so both result registers
    // of the declared function are kept and put back after it.
    uint32_t edx = cpu->edx;
    gk_import(cpu, "__vbaSetSystemError", {});
    cpu->eax = r;
    cpu->edx = edx;
    return r;
}

uint32_t gk_nothing(guest_cpu* cpu, uint32_t slot, uint32_t iface) {
    (void)cpu;
    // The cap silences only the log line; error 91 and the failing status are set on every call.
    if (g_nothing_logs < GK_NOTHING_LOG_MAX) {
        g_nothing_logs++;
        SDL_Log("jogo: método +0x%03X (interface 0x%08x) chamado em Nothing: erro 91", slot, iface);
    }
    vb_err_set(91, nullptr);
    cpu->eax = GK_E_NOTHING;
    return GK_E_NOTHING;
}

void gk_hresult_check(guest_cpu* cpu, uint32_t hr, uint32_t obj, uint32_t iface, uint32_t slot) {
    gk_import(cpu, "__vbaHresultCheckObj", {hr, obj, iface, slot});
    // The import's own eax replaced the status, and callers such as gk_form1_into read the status
    // from there.
    cpu->eax = hr;
}

uint32_t gk_lit_bstr_dup(uint32_t addr) {
    gk_lit_seen(addr, 0, 's');
    return addr ? bstr_dup(addr) : 0;
}


uint32_t gk_elem2(uint32_t sa, int32_t i, int32_t j) {
    // The index list below has exactly two entries, so a descriptor with another number of
    // dimensions must not reach sa_elem.
    if (!sa || gm_rd16(sa + SA_CDIMS) != 2) return 0;
    int32_t idx[2] = {i, j};
    return sa_elem(sa, idx);
}

uint32_t gk_elem_miss(uint32_t sa, int32_t i, gk_site* site) {
    site_miss(site, sa, i, 0, 1);
    return 0;
}

uint32_t gk_elem2_checked(uint32_t sa, int32_t i, int32_t j, gk_site* site) {
    uint32_t a = gk_elem2(sa, i, j);
    if (__builtin_expect(a == 0, 0)) site_miss(site, sa, i, j, 2);
    return a;
}

namespace {
// The result cell of a Form1 function, appended to its arguments.
void form1_result(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args, uint32_t cell) {
    size_t n = args.size();
    const uint32_t* a = args.begin();
    // Leaves before anything is pushed, so the result cell keeps its old content: the zero of a
    // fresh frame for the typed helpers below.
    if (__builtin_expect(me == 0, 0)) { gk_nothing(cpu, slot, GK_IFACE_FORM1); return; }
    uint32_t esp0 = cpu->esp;
    // Pushed first so that it ends up highest. For arguments {x, y} the callee finds, upwards from
    // esp: return address, me, x, y, cell.
    gk_push(cpu, cell);
    for (size_t i = n; i-- > 0;) gk_push(cpu, a[i]);
    gk_push(cpu, me);
    gk_push(cpu, GK_RET);
    uint32_t target = gm_rd32(gm_rd32(me) + slot);
    dispatch_call(cpu, target);
    if (__builtin_expect(g_gk_esp_check != nullptr, 0)) g_gk_esp_check(cpu, target, esp0);
    cpu->esp = esp0;
    uint32_t hr = cpu->eax;
    if (__builtin_expect((int32_t)hr < 0, 0)) gk_hresult_check(cpu, hr, me, GK_IFACE_FORM1, slot);
}
}  // namespace

uint32_t gk_form1_into(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args, uint32_t cell) {
    form1_result(cpu, me, slot, args, cell);
    return cpu->eax;
}
// The cell is read whatever the status was, so a call that fails before writing it gives 0. The
// value is taken before the frame's destructor restores esp.
int32_t gk_form1_i16(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args) {
    gk_frame f(cpu, 4);
    form1_result(cpu, me, slot, args, f.at(0));
    return gm_rdi16(f.at(0));
}
int32_t gk_form1_i32(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args) {
    gk_frame f(cpu, 4);
    form1_result(cpu, me, slot, args, f.at(0));
    return gm_rdi32(f.at(0));
}
float gk_form1_r4(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args) {
    gk_frame f(cpu, 4);
    form1_result(cpu, me, slot, args, f.at(0));
    return gm_rdf(f.at(0));
}
double gk_form1_r8(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args) {
    gk_frame f(cpu, 8);
    form1_result(cpu, me, slot, args, f.at(0));
    return gm_rdd(f.at(0));
}
uint32_t gk_form1_str(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args) {
    gk_frame f(cpu, 4);
    form1_result(cpu, me, slot, args, f.at(0));
    return gm_rd32(f.at(0));
}
void gk_form1_var(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args, uint32_t dest) {
    gk_frame f(cpu, 16);
    form1_result(cpu, me, slot, args, f.at(0));
    // A plain 16-byte move hands over whatever the Variant owns; the frame's copy is dropped
    // without being cleared.
    gmem_move(dest, f.at(0), 16, "gk_form1_var");
}

uint32_t gk_temp_array(uint32_t at, uint32_t data, uint32_t cb, uint32_t count, int32_t lbound) {
    gm_wr16(at + SA_CDIMS, 1);
    gm_wr16(at + SA_FEATURES, FADF_AUTO | FADF_FIXEDSIZE);
    gm_wr32(at + SA_CBELEMENTS, cb);
    gm_wr32(at + SA_CLOCKS, 0);
    gm_wr32(at + SA_PVDATA, data);
    gm_wr32(at + SA_BOUNDS, count);
    gm_wr32(at + SA_BOUNDS + 4, (uint32_t)lbound);
    // The descriptor takes bytes 0 to 23 and the array variable the word at 24, which makes the 28
    // of GK_TEMP_ARRAY_BYTES. Both live only as long as the caller's frame.
    gm_wr32(at + 24, at);
    return at + 24;
}

void gk_for_overflow(uint32_t counter) {
    rt_fatal(&g_cpu, "For: Overflow (erro 6) no passo do contador em 0x%08x", counter);
}

int32_t gk_idiv(guest_cpu* cpu, int32_t a, int32_t b, uint32_t where) {
    // -2147483648 / -1 would be 2147483648, which doesn't fit; like a zero divisor it is undefined
    // in C++ and faults in an x86 idiv.
    if (__builtin_expect(b == 0 || (b == -1 && a == INT32_MIN), 0)) { rt_div_error(cpu, where); return 0; }
    return a / b;
}
int32_t gk_imod(guest_cpu* cpu, int32_t a, int32_t b, uint32_t where) {
    // The remainder for a divisor of -1 would be 0, but idiv computes the quotient too and
    // overflows there, so the same pair is an error here. Otherwise -7 Mod 3 gives -1.
    if (__builtin_expect(b == 0 || (b == -1 && a == INT32_MIN), 0)) { rt_div_error(cpu, where); return 0; }
    return a % b;
}
int16_t gk_idiv16(guest_cpu* cpu, int16_t a, int16_t b, uint32_t where) {
    // The host divides these as int without trouble, but -32768 / -1 = 32768 would wrap back to
    // -32768 in the cast, so the 16-bit overflow is caught explicitly.
    if (__builtin_expect(b == 0 || (b == -1 && a == INT16_MIN), 0)) { rt_div_error(cpu, where); return 0; }
    return (int16_t)(a / b);
}
int16_t gk_imod16(guest_cpu* cpu, int16_t a, int16_t b, uint32_t where) {
    if (__builtin_expect(b == 0 || (b == -1 && a == INT16_MIN), 0)) { rt_div_error(cpu, where); return 0; }
    return (int16_t)(a % b);
}

void gk_str_put(uint32_t var, uint32_t bstr) {
    uint32_t old = gm_rd32(var);
    // Freeing when both are the same would leave the variable pointing at a released string. The
    // variable must already hold 0 or a BSTR, since its old value is read.
    if (old != bstr) bstr_free(old);
    gm_wr32(var, bstr);
}

const uint16_t* gk_units(uint32_t bstr, uint32_t* len) {
    uint32_t n = bstr ? bstr_len(bstr) : 0;
    *len = n;
    // An empty string also gives null, so callers must look at the length before touching the
    // units.
    return n ? bstr_units(bstr) : nullptr;
}

uint32_t gk_substr(uint32_t b, uint32_t from, uint32_t n) {
    uint32_t len = 0;
    const uint16_t* u = gk_units(b, &len);
    // This test comes first: it keeps len - from below from wrapping and keeps a null u out of the
    // pointer arithmetic.
    if (from >= len || n == 0) return bstr_alloc_len(nullptr, 0);
    // Compared with the remainder because from + n could wrap. With len 5, from 3 and n
    // 0x7FFFFFFF, n becomes 2.
    if (n > len - from) n = len - from;
    return bstr_alloc_len(u + from, n);
}

uint32_t gk_left(uint32_t b, uint32_t count) {
    uint32_t n = 0;
    gk_units(b, &n);
    return gk_substr(b, 0, count < n ? count : n);
}

uint32_t gk_right(uint32_t b, uint32_t count) {
    uint32_t n = 0;
    gk_units(b, &n);
    // Clamping first keeps n - k from going below zero: a count of 9 on a 3-unit string gives k =
    // 3 and start 0.
    uint32_t k = count < n ? count : n;
    return gk_substr(b, n - k, k);
}

uint32_t gk_mid(guest_cpu* cpu, uint32_t b, int32_t start, uint32_t len) {
    if (start < 1) {
        rt_fatal(cpu, "Mid$: início inválido");
        return bstr_alloc_len(nullptr, 0);
    }
    // Mid$ counts from 1, units from 0: start 2 copies from unit 1. A start past the end gives an
    // empty string.
    return gk_substr(b, (uint32_t)start - 1u, len);
}

uint32_t gk_cat_free(uint32_t a, uint32_t b) {
    uint32_t r = bstr_concat(a, b);
    // Freed only after the copy is made, so a must be a string the caller owns, never a literal's
    // address.
    bstr_free(a);
    return r;
}

int gk_str_eq(uint32_t a, uint32_t b) { return bstr_cmp(a, b, 0) == 0; }

uint32_t gk_trim(uint32_t b) {
    uint32_t n = 0;
    const uint16_t* u = gk_units(b, &n);
    // Only the space 0x20 is removed, so tabs stay. In a string of spaces a climbs to e, the
    // second loop does nothing and the result is a new empty BSTR.
    uint32_t a = 0, e = n;
    while (a < e && u[a] == 0x20) a++;
    while (e > a && u[e - 1] == 0x20) e--;
    return gk_substr(b, a, e - a);
}

uint32_t gk_int_text(int32_t v) {
    // The longest text, -2147483648, needs 11 characters and the terminator.
    char buf[16];
    snprintf(buf, sizeof buf, "%d", v);
    return bstr_from_ascii(buf);
}

uint32_t gk_global(guest_cpu* cpu) { return gk_auto_new(cpu, gd::VbGlobalObject, lit::GlobalClass); }

uint32_t gk_app(guest_cpu* cpu, uint32_t var) {
    gk_method(cpu, gk_global(cpu), GK_GLOBAL_APP, {var}, GK_IFACE_GLOBAL);
    return gm_rd32(var);
}

uint32_t gk_form_control(guest_cpu* cpu, uint32_t form, uint32_t index, uint32_t var) {
    // The getter returns the object itself in eax, not a status, so this is a plain gk_call: a
    // status check would take an address with the top bit set for an error. Control 2 is at 0x2F8
    // + 8 = 0x300. The form must not be Nothing.
    uint32_t ctl = gk_call(cpu, gm_rd32(gm_rd32(form) + GK_FORM_CONTROL + 4u * index), {form});
    gk_obj_set(cpu, var, ctl);
    return ctl;
}

namespace {
enum : uint32_t { ERR_NUMBER_GET = 0x1Cu, ERR_DESCRIPTION_GET = 0x2Cu, ERR_CLEAR = 0x48u };
// One member of the Err object; `out` (0 for none) receives its value.
void err_member(guest_cpu* cpu, uint32_t member, uint32_t out_bytes, uint32_t* out) {
    gk_frame f(cpu, 8);  // +0 the Err object, +4 the value
    gm_wr32(f.at(0), gk_import(cpu, "#685", {}));
    // out_bytes only decides whether the member gets a result address; Clear takes none.
    if (out_bytes) gk_method(cpu, gm_rd32(f.at(0)), member, {f.at(4)}, GK_IFACE_ERROBJECT);
    else gk_method(cpu, gm_rd32(f.at(0)), member, {}, GK_IFACE_ERROBJECT);
    // Copied out before the object is released and the frame given back.
    if (out) *out = gm_rd32(f.at(4));
    gk_obj_free(cpu, f.at(0));
}
}  // namespace

int32_t gk_err_number(guest_cpu* cpu) {
    uint32_t v = 0;
    err_member(cpu, ERR_NUMBER_GET, 4, &v);
    return (int32_t)v;
}

uint32_t gk_err_description(guest_cpu* cpu) {
    uint32_t v = 0;
    err_member(cpu, ERR_DESCRIPTION_GET, 4, &v);
    return v;
}

void gk_err_clear(guest_cpu* cpu) { err_member(cpu, ERR_CLEAR, 0, nullptr); }

void gk_log(guest_cpu* cpu, uint32_t text) {
    enum : uint32_t { GAME_LOG = 0x005761A0u };  // the game's log procedure (one line, ByRef String)
    gk_frame f(cpu, 4);
    // The procedure takes its String ByRef, so it needs the address of a cell holding the BSTR
    // rather than the BSTR itself.
    gm_wr32(f.at(0), text);
    gk_call(cpu, GAME_LOG, {f.at(0)});
}

int gk_log_on() { return gm_rd16(gd::LogEnabled) != 0; }

void gk_log_cat(guest_cpu* cpu, uint32_t a, uint32_t b) {
    // The joined text is built whether or not the log is on, so callers wanting to spare that work
    // test gk_log_on first.
    uint32_t t = bstr_concat(a, b);
    gk_log(cpu, t);
    bstr_free(t);
}
