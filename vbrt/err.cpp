// The Err object, On Error and the HRESULT checks the compiled game makes
// after every method call.
// Emulates: the process-wide Err state, the ErrObject class (Number, Source,
// Description, HelpFile, HelpContext, Raise, Clear, LastDllError), the HRESULT
// check that turns a failed call into Err.Number, the On Error / exit
// bookkeeping entries and the stack probe.
// Subset: errors are always soft (Resume Next); the game's handlers are never
// entered. Left out: error handler jumps, Err.Raise's optional Variants,
// LastDllError (always 0).
#include "vbrt/err.h"
#include "vbrt/bstr.h"
#include "vbrt/vbc.h"
#include "machine/gheap.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include <SDL2/SDL_log.h>

vb_err_state g_err;

static const char k_err_class_name[] = "ErrObject";
static vbc* k_err;
static uint32_t g_err_obj;
static int g_hresult_fails;

void vb_err_clear() {
    g_err.number = 0;
    g_err.help_context = 0;
    bstr_free(g_err.source);
    bstr_free(g_err.description);
    bstr_free(g_err.help_file);
    g_err.source = g_err.description = g_err.help_file = 0;
}

void vb_err_set(int32_t number, const char* description_utf8) {
    vb_err_clear();
    g_err.number = number;
    if (description_utf8) g_err.description = bstr_from_utf8(description_utf8);
}

int32_t vb_err_number() { return g_err.number; }

int32_t vb_err_from_hresult(uint32_t hr) {
    if ((hr & 0xFFFF0000u) == 0x800A0000u) return (int32_t)(hr & 0xFFFFu);
    return (int32_t)hr;
}

void vb_err_reset_for_tests() {
    g_err = vb_err_state{};
    k_err = nullptr;
    g_err_obj = 0;
    g_hresult_fails = 0;
}

// ---- ErrObject methods: [esp+4] this, then the arguments ---------------------

static void err_get_long(guest_cpu* cpu, int32_t v) {
    uint32_t out = ARG(1);
    if (out) gm_wr32(out, (uint32_t)v);
    RET(2, 0);
}

// A getter hands out a new copy; an unset string reads as an allocated empty one.
static void err_get_str(guest_cpu* cpu, uint32_t s) {
    uint32_t out = ARG(1);
    uint32_t copy = s ? bstr_dup(s) : bstr_alloc_len(nullptr, 0);
    if (out) gm_wr32(out, copy);
    else bstr_free(copy);
    RET(2, 0);
}

static void err_let_str(guest_cpu* cpu, uint32_t* field) {
    uint32_t v = bstr_dup(ARG(1));
    bstr_free(*field);
    *field = v;
    RET(2, 0);
}

static void err_number_get(guest_cpu* cpu) { err_get_long(cpu, g_err.number); }
static void err_number_let(guest_cpu* cpu) { g_err.number = ARGI(1); RET(2, 0); }
static void err_source_get(guest_cpu* cpu) { err_get_str(cpu, g_err.source); }
static void err_source_let(guest_cpu* cpu) { err_let_str(cpu, &g_err.source); }
static void err_desc_get(guest_cpu* cpu) { err_get_str(cpu, g_err.description); }
static void err_desc_let(guest_cpu* cpu) { err_let_str(cpu, &g_err.description); }
static void err_helpfile_get(guest_cpu* cpu) { err_get_str(cpu, g_err.help_file); }
static void err_helpfile_let(guest_cpu* cpu) { err_let_str(cpu, &g_err.help_file); }
static void err_helpctx_get(guest_cpu* cpu) { err_get_long(cpu, g_err.help_context); }
static void err_helpctx_let(guest_cpu* cpu) { g_err.help_context = ARGI(1); RET(2, 0); }
static void err_lastdll_get(guest_cpu* cpu) { err_get_long(cpu, 0); }

static void err_raise(guest_cpu* cpu) {
    int32_t n = ARGI(1);
    SDL_Log("vb: Err.Raise %d (de 0x%08x): seguindo como Resume Next", n, hf_retaddr(cpu));
    vb_err_clear();
    g_err.number = n;
    RET(6, 0);
}

static void err_clear(guest_cpu* cpu) {
    vb_err_clear();
    RET(1, 0);
}

// The class and its one instance. A test's fresh machine forgets every class
// and heap block, so they are made again when ours is no longer registered.
static int err_obj_alive() {
    if (!k_err || k_err->index >= g_nclasses || g_classes[k_err->index] != k_err || k_err->name != k_err_class_name)
        return 0;
    return g_err_obj && gheap_is_block(g_err_obj) && vbo_class(g_err_obj) == k_err;
}

uint32_t vb_err_obj() {
    if (err_obj_alive()) return g_err_obj;
    k_err = vbc_create(k_err_class_name, ERR_SLOTS);
    if (!k_err) {
        rt_fatal(&g_cpu, "rtcErrObj: não foi possível criar a classe ErrObject");
        return 0;
    }
    vbc_iunknown(k_err);
    static const struct { uint32_t off; host_fn fn; } k_slots[] = {
        {0x1C, err_number_get},   {0x20, err_number_let},   {0x24, err_source_get}, {0x28, err_source_let},
        {0x2C, err_desc_get},     {0x30, err_desc_let},     {0x34, err_helpfile_get}, {0x38, err_helpfile_let},
        {0x3C, err_helpctx_get},  {0x40, err_helpctx_let},  {0x44, err_raise},      {0x48, err_clear},
        {0x4C, err_lastdll_get},
    };
    for (const auto& s : k_slots) vbc_set(k_err, s.off, s.fn);
    g_err_obj = vbo_new(k_err, ERR_OBJ_SIZE);
    if (!g_err_obj) rt_fatal(&g_cpu, "rtcErrObj: heap do guest esgotado");
    return g_err_obj;
}

// ---- imports -----------------------------------------------------------------

void rtc_ErrObj(guest_cpu* cpu) {
    uint32_t o = vb_err_obj();
    if (o) gm_wr32(o + 4, gm_rd32(o + 4) + 1);
    RET(0, o);
}

void vba_OnError(guest_cpu* cpu) {
    vb_err_clear();
    RET(1, 0);
}

void vba_HresultCheckObj(guest_cpu* cpu) {
    uint32_t hr = ARG(0), obj = ARG(1), off = ARG(3);
    if ((int32_t)hr < 0) {
        if (g_hresult_fails < ERR_HRESULT_LOG_MAX) {
            vbc* c = (obj && gmem_is_committed(obj, 4)) ? vbo_class(obj) : nullptr;
            SDL_Log("vb: HRESULT 0x%08x em %s+0x%X (chamado de 0x%08x): Err.Number definido", hr,
                    c ? c->name : "objeto do jogo", off, hf_retaddr(cpu));
        }
        g_hresult_fails++;
        vb_err_clear();
        g_err.number = vb_err_from_hresult(hr);
    }
    RET(4, hr);
}

void vba_ExitProc(guest_cpu* cpu) { RET(0, 0); }

void vba_SetSystemError(guest_cpu* cpu) { RET(0, 0); }

// The stack probe: eax bytes below the caller's stack pointer are reserved
// and zeroed; the return address is consumed, so the caller resumes with its
// esp lowered by exactly eax. Any size from 0 up is a valid probe as long as
// the new stack pointer stays inside the stack region (64-bit arithmetic, so
// a huge eax cannot wrap around to a plausible address).
void vba_Chkstk(guest_cpu* cpu) {
    uint32_t n = cpu->eax;
    int64_t s = cpu->esp;
    int64_t t = s + 4 - (int64_t)n;
    if (t < (int64_t)GM_STACK_BASE || t > s + 4) {
        rt_fatal(cpu, "__vbaChkstk: estouro de pilha (%u bytes)", n);
        RET(0, 0);  // outside a run: drop the return address only
        return;
    }
    gmem_fill((uint32_t)t, 0, n & ~3u, "__vbaChkstk");
    cpu->esp = (uint32_t)t;  // the probe itself is the stack adjustment
    cpu->eax = 0;
}
