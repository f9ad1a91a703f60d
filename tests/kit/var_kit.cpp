/*
 * Builds Variants in guest memory, reads them back and runs host code on the guest CPU state. The
 * typed constructors go through kv_raw, which puts the type word at offset 0 and the value at
 * offset 8, where the readers look. kv_call_reg and kv_fatal work on the shared g_cpu.
 */
#include "var_kit.h"
#include <cstring>

uint32_t kv_thunk(host_fn fn, const char* name) { return dispatch_register_host(name, fn); }

uint32_t kv_raw(uint32_t w, uint64_t value) {
    uint32_t v = kit_alloc(VAR_SIZE);
    gm_wr16(v, (uint16_t)w);
    gm_wr64(v + 8, value);
    return v;
}

uint32_t kv_new() { return kv_raw(VT_EMPTY, 0); }
// The cast to 16 bits stops sign extension: -1 is stored as 0xFFFF with zeros above it.
uint32_t kv_i2(int16_t x) { return kv_raw(VT_I2, (uint16_t)x); }
uint32_t kv_i4(int32_t x) { return kv_raw(VT_I4, (uint32_t)x); }
uint32_t kv_r4(float x) { uint32_t b; memcpy(&b, &x, 4); return kv_raw(VT_R4, b); }
uint32_t kv_r8(double x) { uint64_t b; memcpy(&b, &x, 8); return kv_raw(VT_R8, b); }
uint32_t kv_bool(bool b) { return kv_raw(VT_BOOL, b ? 0xFFFF : 0); }
uint32_t kv_ui1(uint8_t x) { return kv_raw(VT_UI1, x); }
uint32_t kv_str(const char* s) { return kv_raw(VT_BSTR, kit_bstr(s)); }
uint32_t kv_null() { return kv_raw(VT_NULL, 0); }
uint32_t kv_missing() { return kv_raw(VT_ERROR, VAR_MISSING); }

uint32_t kv_type(uint32_t v) { return gm_rd16(v); }

int32_t kv_int(uint32_t v) {
    // The mask drops flag bits above the base type. The value is still read in place, so a
    // by-reference Variant is not followed.
    switch (gm_rd16(v) & 0xFFF) {
    case VT_I4: case VT_ERROR: return gm_rdi32(v + 8);
    case VT_UI1: return gm_rd8(v + 8);
    default: return gm_rdi16(v + 8);
    }
}

double kv_dbl(uint32_t v) {
    if ((gm_rd16(v) & 0xFFF) == VT_R4) return gm_rdf(v + 8);
    return gm_rdd(v + 8);
}

std::string kv_text(uint32_t v) { return kit_read_bstr(gm_rd32(v + 8)); }

uint32_t kv_call_reg(uint32_t thunk, uint32_t ecx, uint32_t edx, std::initializer_list<uint32_t> args, int* removed) {
    g_cpu.ecx = ecx;
    g_cpu.edx = edx;
    return kit_call(thunk, args, removed);
}

bool kv_fatal(const std::function<void()>& f) {
    // An exception skips the guest code that would pop its stack, so esp is saved here and put
    // back afterwards.
    uint32_t esp = g_cpu.esp;
    uint8_t was = g_running;
    g_running = 1;
    bool stopped = false;
    try {
        f();
    } catch (const guest_exit& e) {
        // Only exit code 2 counts as fatal; a guest exit with another code gives false, like a
        // normal return.
        stopped = e.code == 2;
    }
    g_running = was;
    g_cpu.esp = esp;
    return stopped;
}
