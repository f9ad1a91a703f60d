// Host classes: the vtables the game calls COM-style, the class dispatcher,
// and the IUnknown/IDispatch stubs every class shares. Objects are never
// freed; reference counts are kept only because the game reads them back.
// Left out: type information and late binding (GetTypeInfo, GetIDsOfNames and
// Invoke answer E_NOTIMPL), and freeing objects at a count of 0.
#include "vbrt/vbc.h"
#include "machine/dispatch.h"
#include "machine/gheap.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include <cstdlib>
#include <SDL2/SDL_log.h>

// Calls the game makes through a vtable reach host functions in two steps. vbc_create fills a
// guest vtable with dispatch entries tagged with class index and slot offset; vbc_dispatch decodes
// that tag from g_dispatch_ud and runs whatever vbc_set stored for the slot. Objects from vbo_new
// hold the vtable address at +0, by which vbo_class identifies them, and the reference count at
// +4. Tags hold positions in g_classes, so entries must not be reordered.
vbc* g_classes[VBC_MAX_CLASSES];
int g_nclasses;

static uint32_t g_survey_seen[256];
static int g_nsurvey;

vbc* vbc_create(const char* name, int n) {
    if (n < 0 || n > VBC_MAX_SLOTS || g_nclasses >= VBC_MAX_CLASSES) return nullptr;
    vbc* c = (vbc*)calloc(1, sizeof(vbc));
    if (!c) return nullptr;
    c->name = name;
    c->index = g_nclasses;
    c->nslots = n;
    // A class without slots still gets 4 bytes, giving it a vtable address for vbo_class to match.
    c->vtable = gheap_alloc(4ull * (uint64_t)(n ? n : 1));
    if (!c->vtable) {  // small heap exhausted: no class rather than a vtable at guest 0
        free(c);
        return nullptr;
    }
    for (int i = 0; i < n; i++) {
        // Class 2, slot 3 gets the tag 0x0002000C: index in the high half, byte offset in the low.
        uint32_t t = dispatch_register_host_ud(name, vbc_dispatch, (uint32_t)(4 * i) | ((uint32_t)c->index << 16));
        gm_wr32(c->vtable + 4u * (uint32_t)i, t);
    }
    g_classes[g_nclasses++] = c;
    return c;
}

// Takes effect on the next call, since the guest vtable leads to the dispatcher and not to fn.
// Offsets beyond the last slot are ignored.
void vbc_set(vbc* c, uint32_t off, host_fn fn) {
    if (!c || off / 4 >= (uint32_t)c->nslots) return;
    c->fns[off / 4] = fn;
}

void vbc_iunknown(vbc* c) {
    // Array order is vtable order, offsets 0x00 to 0x18.
    static const host_fn stubs[7] = {iu_qi, iu_addref, iu_release, id_typeinfocount, id_notimpl4, id_notimpl6, id_notimpl9};
    for (int i = 0; i < 7; i++) vbc_set(c, 4u * (uint32_t)i, stubs[i]);
}

uint32_t vbo_new(vbc* c, uint32_t size) {
    // The header needs 8 bytes, even if the caller asks for less.
    uint32_t o = gheap_alloc(size < 8 ? 8 : size);
    if (!o) return 0;
    gm_wr32(o, c->vtable);
    gm_wr32(o + 4, 1);
    return o;
}

vbc* vbo_class(uint32_t obj) {
    if (!obj) return nullptr;
    uint32_t vt = gm_rd32(obj);
    for (int i = 0; i < g_nclasses; i++)
        if (g_classes[i]->vtable == vt) return g_classes[i];
    return nullptr;
}

void vbc_dispatch(guest_cpu* cpu) {
    uint32_t ud = g_dispatch_ud;
    uint32_t idx = ud >> 16, off = ud & 0xFFFF;
    vbc* c = idx < (uint32_t)g_nclasses ? g_classes[idx] : nullptr;
    if (c && off / 4 < (uint32_t)c->nslots && c->fns[off / 4]) {
        c->fns[off / 4](cpu);
        return;
    }
    const char* name = c ? c->name : "?";
    if (getenv("QUORB_SURVEY")) {
        int seen = 0;
        for (int i = 0; i < g_nsurvey; i++) if (g_survey_seen[i] == ud) { seen = 1; break; }
        // After 256 distinct slots, new ones are no longer logged.
        if (!seen && g_nsurvey < 256) {
            g_survey_seen[g_nsurvey++] = ud;
            SDL_Log("FALTA: %s vtable +0x%03X (chamado de 0x%08x, args %08x %08x)", name, off, gm_rd32(cpu->esp),
                    gm_rd32(cpu->esp + 8), gm_rd32(cpu->esp + 12));
        }
        RET(2, 0);
        return;
    }
    rt_fatal(cpu, "%s: vtable +0x%03X ainda não implementado (chamado de 0x%08x, this=0x%08x, args %08x %08x %08x)", name,
             off, gm_rd32(cpu->esp), ARG(0), ARG(1), ARG(2), ARG(3));
}

// Indices restart at 0, so class pointers and guest objects made earlier must not be used
// afterwards.
void vbc_reset_for_tests() {
    for (int i = 0; i < g_nclasses; i++) free(g_classes[i]);
    g_nclasses = 0;
    g_nsurvey = 0;
}

// ---- IUnknown / IDispatch ---------------------------------------------------

void iu_qi(guest_cpu* cpu) {
    uint32_t obj = ARG(0), out = ARG(2);
    if (out) gm_wr32(out, obj);
    gm_wr32(obj + 4, gm_rd32(obj + 4) + 1);
    RET(3, 0);
}

void iu_addref(guest_cpu* cpu) {
    uint32_t obj = ARG(0), n = gm_rd32(obj + 4) + 1;
    gm_wr32(obj + 4, n);
    RET(1, n);
}

void iu_release(guest_cpu* cpu) {
    uint32_t obj = ARG(0), n = gm_rd32(obj + 4);
    // Stops at 0 instead of wrapping to 0xFFFFFFFF.
    if (n > 0) n--;
    gm_wr32(obj + 4, n);
    RET(1, n);
}

void id_typeinfocount(guest_cpu* cpu) {
    uint32_t out = ARG(1);
    if (out) gm_wr32(out, 0);
    RET(2, 0);
}

// The callee removes its arguments, so each argument count, this included, needs its own stub.
void id_notimpl4(guest_cpu* cpu) { RET(4, 0x80004001u); }
void id_notimpl6(guest_cpu* cpu) { RET(6, 0x80004001u); }
void id_notimpl9(guest_cpu* cpu) { RET(9, 0x80004001u); }
