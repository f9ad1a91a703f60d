// Object references of the run-time library: Set, Set Nothing, the release
// of object temporaries and the cast of an object to another interface.
// Emulates: COM reference counting through each object's own vtable, so host
// classes and the game's classes behave alike. Subset: casts by
// QueryInterface only. Left out: late binding (Variant objects).
#include "vbrt/objref.h"
#include "machine/gheap.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"

static uint32_t obj_slot_call(guest_cpu* cpu, uint32_t obj, uint32_t off) {
    uint32_t fn = gm_rd32(gm_rd32(obj) + off);
    return rt_call(cpu, fn, 1, &obj);
}

uint32_t obj_addref(guest_cpu* cpu, uint32_t obj) { return obj ? obj_slot_call(cpu, obj, OBJ_VT_ADDREF) : 0; }
uint32_t obj_release(guest_cpu* cpu, uint32_t obj) { return obj ? obj_slot_call(cpu, obj, OBJ_VT_RELEASE) : 0; }

static void free_obj_var(guest_cpu* cpu, uint32_t var) {
    uint32_t old = gm_rd32(var);
    if (!old) return;
    gm_wr32(var, 0);
    obj_release(cpu, old);
}

void vba_FreeObj(guest_cpu* cpu) {
    free_obj_var(cpu, cpu->ecx);
    RET(0, 0);
}

void vba_FreeObjList(guest_cpu* cpu) {
    uint32_t n = ARG(0);
    if (n > OBJ_FREE_LIST_MAX) n = OBJ_FREE_LIST_MAX;
    uint32_t vars[OBJ_FREE_LIST_MAX];
    for (uint32_t i = 0; i < n; i++) vars[i] = ARG(1 + (int)i);
    for (uint32_t i = 0; i < n; i++) free_obj_var(cpu, vars[i]);
    RET(0, 0);
}

void vba_ObjSet(guest_cpu* cpu) {
    uint32_t var = ARG(0), obj = ARG(1);
    uint32_t old = gm_rd32(var);
    gm_wr32(var, obj);
    obj_release(cpu, old);
    RET(2, obj);
}

void vba_ObjSetAddref(guest_cpu* cpu) {
    uint32_t var = ARG(0), obj = ARG(1);
    obj_addref(cpu, obj);
    uint32_t old = gm_rd32(var);
    gm_wr32(var, obj);
    obj_release(cpu, old);
    RET(2, obj);
}

void vba_CastObj(guest_cpu* cpu) {
    uint32_t obj = ARG(0), iid = ARG(1);
    if (!obj) { RET(2, 0); return; }
    uint32_t cell = gheap_alloc(4);
    if (!cell) {
        rt_fatal(cpu, "__vbaCastObj: heap do guest esgotado");
        RET(2, 0);
        return;
    }
    uint32_t args[3] = {obj, iid, cell};
    uint32_t hr = rt_call(cpu, gm_rd32(gm_rd32(obj) + OBJ_VT_QI), 3, args);
    uint32_t v = gm_rd32(cell);
    gheap_free(cell);
    if ((int32_t)hr < 0 || !v) {
        rt_fatal(cpu, "__vbaCastObj: QueryInterface falhou (0x%08x)", hr);
        RET(2, 0);
        return;
    }
    RET(2, v);
}
