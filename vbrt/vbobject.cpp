// Object creation and declared functions.
// Emulates: __vbaNew2 for the game's own forms (class built once from the
// image's structures, a new instance per New), for the DirectX7 root object
// and for VB.Global; DllFunctionCall binding a Declare statement's DLL and
// function names to the host function of the binding tables, one host thunk
// per Declare descriptor.
// Left out: New of class modules and user controls (fatal), other COM
// classes (fatal), loading real DLLs.
#include "vbrt/vbobject.h"
#include "vbrt/controls.h"
#include "vbrt/forms.h"
#include "vbrt/vbglobal.h"
#include "dx7/dx7.h"
#include "machine/dispatch.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include <SDL2/SDL_log.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

new_form_entry g_new_forms[NEW_FORM_CACHE_MAX];
int g_nnew_forms;
declare_entry g_declares[DECLARE_CACHE_MAX];
int g_ndeclares;

// Class ids recognised by New (their first three fields).
enum : uint32_t {
    CLSID_DX7_D1 = 0xE1211353u, CLSID_DX7_D2 = 0x8E94, CLSID_DX7_D3 = 0x11D1,
    CLSID_GLOBAL_D1 = 0xFCFB3D23u, CLSID_GLOBAL_D2 = 0xA0FA, CLSID_GLOBAL_D3 = 0x1068,
};

uint32_t vb_new_form(guest_cpu* cpu, uint32_t info) {
    new_form_entry* e = nullptr;
    for (int i = 0; i < g_nnew_forms; i++) if (g_new_forms[i].info == info) { e = &g_new_forms[i]; break; }
    if (!e) {
        uint32_t d = vb_find_info(info), flags = 0, na = 0;
        if (!d || g_nnew_forms >= (int)NEW_FORM_CACHE_MAX)
            rt_fatal_nr(cpu, "__vbaNew2: ObjectInfo 0x%08x desconhecido", info);
        char name[VB_NAME_MAX] = "?";
        if (!vbi_rd32(d + VB_OD_NAME, &na) || !na || vbi_str(na, name, sizeof name) < 0) snprintf(name, sizeof name, "?");
        if (!vbi_rd8(d + VB_OD_FLAGS, &flags) || !(flags & VB_OD_FLAG_FORM))
            rt_fatal_nr(cpu, "__vbaNew2: classe %s (não é form) ainda não implementada", name);
        e = &g_new_forms[g_nnew_forms];
        memset(e, 0, sizeof *e);
        snprintf(e->name, sizeof e->name, "%s", name);
        e->info = info;
        e->cls = vbc_create_vb(e->name, VB_FORM_BASE, &e->size);
        if (!e->cls) rt_fatal_nr(cpu, "__vbaNew2: classe %s não pôde ser criada", e->name);
        vb_form_controls(e->cls);
        vb_form_builtins(e->cls);
        g_nnew_forms++;
    }
    uint32_t inst = vbo_new(e->cls, e->size == 0xFFFF ? (uint32_t)NEW_INSTANCE_UNSIZED : e->size + 256);
    if (!inst) rt_fatal_nr(cpu, "__vbaNew2: sem memória para %s", e->name);
    vb_init_instance_arrays(e->name, inst);
    SDL_Log("vb: New %s -> 0x%08x", e->name, inst);
    return inst;
}

void vb_New2(guest_cpu* cpu) {
    uint32_t d = ARG(0), v = ARG(1), kind = 0, obj = 0;
    if (!vbi_rd32(d + 4, &kind)) rt_fatal_nr(cpu, "__vbaNew2: descritor 0x%08x ilegível", d);
    uint32_t ot = vb_object_table();
    if (ot && kind == ot) {
        obj = vb_new_form(cpu, d);
    } else {
        uint32_t d1 = 0, d2 = 0, d3 = 0;
        if (!vbi_rd32(kind, &d1) || !vbi_rd16(kind + 4, &d2) || !vbi_rd16(kind + 6, &d3))
            rt_fatal_nr(cpu, "__vbaNew2: descritor 0x%08x ilegível", d);
        if (d1 == CLSID_DX7_D1 && d2 == CLSID_DX7_D2 && d3 == CLSID_DX7_D3) obj = dx7_create();
        else if (d1 == CLSID_GLOBAL_D1 && d2 == CLSID_GLOBAL_D2 && d3 == CLSID_GLOBAL_D3) obj = vbglobal_new();
        else
            rt_fatal_nr(cpu, "__vbaNew2: classe %08X-%04X-%04X não implementada (chamado de 0x%08x)", d1, d2, d3,
                        hf_retaddr(cpu));
    }
    if (v && gmem_is_committed(v, 4)) gm_wr32(v, obj);
    RET(2, obj);
}

void vb_DllFunctionCall(guest_cpu* cpu) {
    uint32_t d = ARG(0);
    for (int i = 0; i < g_ndeclares; i++)
        if (g_declares[i].desc == d) { RET(1, g_declares[i].thunk); return; }
    uint32_t dll_a = 0, fn_a = 0;
    char dll[DECLARE_DLL_MAX], fn[DECLARE_FN_MAX];
    if (!vbi_rd32(d, &dll_a) || !vbi_rd32(d + 4, &fn_a) || vbi_str(dll_a, dll, sizeof dll) < 0 ||
        vbi_str(fn_a, fn, sizeof fn) < 0)
        rt_fatal_nr(cpu, "DllFunctionCall: descritor Declare 0x%08x ilegível", d);
    char* dot = strrchr(dll, '.');
    if (dot) *dot = 0;
    host_fn host = rt_find_import(dll, fn);
    size_t n = strlen(dll) + strlen(fn) + sizeof "Declare !";
    char* name = (char*)malloc(n);  // thunk names live for the rest of the process
    if (!name) rt_fatal_nr(cpu, "DllFunctionCall: sem memória");
    snprintf(name, n, "Declare %s!%s", dll, fn);
    if (!host) SDL_Log("vb: Declare %s!%s ainda não implementado", dll, fn);
    // A Declare without a host function still gets its thunk: the first call
    // of it ends the run naming the function.
    uint32_t thunk = dispatch_register_host(name, host);
    if (!thunk) rt_fatal_nr(cpu, "DllFunctionCall: tabela de thunks cheia (%s)", name);
    if (g_ndeclares < (int)DECLARE_CACHE_MAX) g_declares[g_ndeclares++] = {d, thunk};
    RET(1, thunk);
}

void vbobject_reset_for_tests() {
    memset(g_new_forms, 0, sizeof g_new_forms);
    g_nnew_forms = 0;
    memset(g_declares, 0, sizeof g_declares);
    g_ndeclares = 0;
}
