// Dispatch of guest calls. A target at or above 0xFFF00000 is a host thunk;
// anything else is looked up among the translated procedures (one hash and a
// linear probe). Import-jump stubs (FF 25 [slot]) inside the image are followed
// to the host thunk in their slot.
// Left out: a procedure table that fills up (the game has well under a
// thousand procedures for 16384 slots); such a registration is only logged.
#include "machine/dispatch.h"
#include "machine/gmem.h"
#include <cstring>
#include <cctype>
#include <SDL2/SDL_log.h>

guest_cpu g_cpu;
guest_slot g_slots[DISPATCH_SLOTS];
host_fn g_host[HOST_THUNKS];
const char* g_host_name[HOST_THUNKS];
uint32_t g_host_ud[HOST_THUNKS];
int g_host_count;
uint32_t g_dispatch_ud;
int (*g_dispatch_argc)(const char*);
void (*g_dispatch_missing)(guest_cpu*, const char*);
void (*g_dispatch_check)(guest_cpu*, uint32_t);
uint32_t g_trace_ret[TRACE_RING], g_trace_tgt[TRACE_RING];
uint32_t g_trace_n;
int g_traps;

static int g_reg_reports, g_argc_reports;

void cpu_reset(guest_cpu* c) {
    memset(c, 0, sizeof *c);
    c->esp = GM_STACK_TOP;
    c->fcw = 0x27F;
    c->fs_base = GM_TIB;
}

static inline uint32_t slot_hash(uint32_t a) {
    uint32_t h = (a ^ (a >> 16)) * 0x7FEB352Du;
    h ^= h >> 15;
    return h & (DISPATCH_SLOTS - 1);
}

void dispatch_init() {
    memset(g_slots, 0, sizeof g_slots);
    g_host_count = 0;
    g_traps = 0;
}

void dispatch_register_guest(uint32_t addr, guest_fn fn) {
    // An empty slot is one without a procedure: storing a null one would cut
    // the probe chains of every address that collided past it.
    if (!fn) {
        SDL_Log("dispatch: procedimento nulo para 0x%08x ignorado", addr);
        return;
    }
    uint32_t i = slot_hash(addr);
    for (int n = 0; n < DISPATCH_SLOTS; n++, i = (i + 1) & (DISPATCH_SLOTS - 1)) {
        if (g_slots[i].fn && g_slots[i].addr != addr) continue;
        g_slots[i].addr = addr;
        g_slots[i].fn = fn;
        return;
    }
    SDL_Log("dispatch: tabela de procedimentos cheia (0x%08x)", addr);
}

guest_fn dispatch_find_guest(uint32_t addr) {
    uint32_t i = slot_hash(addr);
    for (int n = 0; n < DISPATCH_SLOTS; n++) {  // bounded, in case the table ever fills
        const guest_slot* s = &g_slots[i];
        if (!s->fn) return nullptr;
        if (s->addr == addr) return s->fn;
        i = (i + 1) & (DISPATCH_SLOTS - 1);
    }
    return nullptr;
}

int dispatch_has_guest(uint32_t addr) { return dispatch_find_guest(addr) ? 1 : 0; }

uint32_t dispatch_register_host_ud(const char* name, host_fn fn, uint32_t ud) {
    if (g_host_count >= HOST_THUNKS) {
        SDL_Log("dispatch: tabela de thunks cheia");
        return 0;
    }
    int i = g_host_count++;
    g_host[i] = fn;
    g_host_name[i] = name;
    g_host_ud[i] = ud;
    return GM_THUNK_BASE + 16u * (uint32_t)i;
}

uint32_t dispatch_register_host(const char* name, host_fn fn) { return dispatch_register_host_ud(name, fn, 0); }

const char* dispatch_host_name(uint32_t addr) {
    if (addr < GM_THUNK_BASE) return nullptr;
    uint32_t i = (addr - GM_THUNK_BASE) / 16;
    if (i >= (uint32_t)g_host_count) return nullptr;
    return g_host_name[i];
}

int dispatch_trap_count() { return g_traps; }

void dispatch_reset_reports() {
    g_reg_reports = g_argc_reports = 0;
    g_trace_n = 0;
    memset(g_trace_ret, 0, sizeof g_trace_ret);
    memset(g_trace_tgt, 0, sizeof g_trace_tgt);
}

static void unresolved(guest_cpu* cpu, uint32_t target) {
    g_traps++;
    SDL_Log("TRAP dispatch: alvo 0x%08x desconhecido (esp=0x%08x, retorno=0x%08x)", target, cpu->esp, gm_rd32(cpu->esp));
    if (g_dispatch_missing) g_dispatch_missing(cpu, "alvo desconhecido (não traduzido)");
}

// The routing itself, inlined into both entries so that dispatch_call pays
// only the test of the hook.
static inline __attribute__((always_inline)) void route(guest_cpu* cpu, uint32_t target) {
    for (;;) {
        uint32_t ret = gm_rd32(cpu->esp);
        uint32_t t = g_trace_n & (TRACE_RING - 1);
        g_trace_ret[t] = ret;
        g_trace_tgt[t] = target;
        g_trace_n++;

        if (target >= GM_THUNK_BASE) {
            uint32_t i = (target - GM_THUNK_BASE) / 16;
            if (i >= (uint32_t)g_host_count) { unresolved(cpu, target); return; }
            host_fn fn = g_host[i];
            if (!fn) {
                if (g_dispatch_missing) g_dispatch_missing(cpu, g_host_name[i]);
                else unresolved(cpu, target);
                return;
            }
            uint32_t esp0 = cpu->esp;
            g_dispatch_ud = g_host_ud[i];
            fn(cpu);
            if (__builtin_expect(g_dispatch_argc != nullptr, 0)) {
                const char* name = g_host_name[i];
                int n = g_dispatch_argc(name);
                if (n >= 0 && cpu->esp != esp0 + 4u + 4u * (uint32_t)n && !(name && strstr(name, "Chkstk"))) {
                    if (g_argc_reports < 30) {
                        g_argc_reports++;
                        SDL_Log("dispatch: %s (de 0x%08x) desempilhou %d bytes, o original desempilha %d", name, ret,
                                (int)(cpu->esp - esp0 - 4u), 4 * n);
                    }
                }
            }
            return;
        }

        guest_fn fn = dispatch_find_guest(target);
        if (fn) {
            uint32_t ebx = cpu->ebx, esi = cpu->esi, edi = cpu->edi, ebp = cpu->ebp;
            fn(cpu);
            if (__builtin_expect(cpu->ebx != ebx || cpu->esi != esi || cpu->edi != edi || cpu->ebp != ebp, 0)) {
                if (g_reg_reports < 20) {
                    g_reg_reports++;
                    SDL_Log("dispatch: 0x%08x (chamada de 0x%08x) não preservou registradores: ebx %08x->%08x esi %08x->%08x edi %08x->%08x ebp %08x->%08x",
                            target, ret, ebx, cpu->ebx, esi, cpu->esi, edi, cpu->edi, ebp, cpu->ebp);
                }
            }
            return;
        }
        // An import-jump stub of the image: FF 25 <slot>, the slot holding a host thunk.
        if (target - GM_IMAGE_BASE <= 0x18FFF9u && gmem_is_committed(target, 6) && gm_rd8(target) == 0xFF &&
            gm_rd8(target + 1) == 0x25) {
            uint32_t slot = gm_rd32(target + 2);
            if (slot - GM_IMAGE_BASE <= 0x18FFFBu && gmem_is_committed(slot, 4)) {
                uint32_t v = gm_rd32(slot);
                if (v >= GM_THUNK_BASE) { target = v; continue; }
            }
        }
        unresolved(cpu, target);
        return;
    }
}

void dispatch_route(guest_cpu* cpu, uint32_t target) { route(cpu, target); }

void dispatch_call(guest_cpu* cpu, uint32_t target) {
    if (__builtin_expect(g_dispatch_check != nullptr, 0)) {
        g_dispatch_check(cpu, target);
        return;
    }
    route(cpu, target);
}

// ---- run-time export table -------------------------------------------------

const vb_export* vb_export_find(const char* part) {
    if (!part) return nullptr;
    int want = -1;
    if (part[0] == '#') {
        // Decimal digits only; anything else names no ordinal.
        long v = 0;
        const char* p = part + 1;
        while (*p >= '0' && *p <= '9' && v < 100000) v = v * 10 + (*p++ - '0');
        if (p != part + 1 && *p == 0 && v < 100000) want = (int)v;
    }
    for (int i = 0; i < g_vb_argc_count; i++) {
        const vb_export* e = &g_vb_argc[i];
        if (e->ordinal == want || strcmp(e->name, part) == 0) return e;
    }
    return nullptr;
}

int rt_vb_argc(const char* name) {
    if (!name) return -1;
    const char* bang = strchr(name, '!');
    if (!bang) return -1;
    if (strncasecmp(name, "MSVBVM60", 8) != 0) return -1;
    const vb_export* e = vb_export_find(bang + 1);
    return e ? e->words : -1;
}
