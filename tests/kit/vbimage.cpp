/*
 * Writes a small VB program image into guest memory from a description, for code that walks such
 * structures. vbi_build lays out the header, the project records and one 48-byte descriptor per
 * object, and returns the addresses it chose. Pieces without a fixed address come from one bump
 * allocator, which vbi_build restarts. Anything made earlier with vbi_alloc, vbi_cstr, vbi_declare
 * or vbi_clsid_desc may therefore be overwritten, so make those after the build.
 */
#include "vbimage.h"
#include "machine/gmem.h"
#include <cstring>
#include <stdexcept>

namespace {
// Scratch area of the image for everything but the fixed header: clear of
// the fixed game addresses the run-time touches (0x54E430 and up, 0x588000 up).
constexpr uint32_t kScratchBase = 0x440000, kScratchEnd = 0x540000;
uint32_t g_bump = kScratchBase;

void wr16(uint32_t a, uint32_t v) { gm_wr16(a, (uint16_t)v); }
}  // namespace

void vbi_reset() { g_bump = kScratchBase; }

// Addresses are multiples of 16 and the memory is cleared, so fields that callers do not write
// read as 0. After a request that ends at 0x440001, the next piece starts at 0x440010.
uint32_t vbi_alloc(uint32_t n) {
    uint32_t a = (g_bump + 15) & ~15u;
    if (a + n > kScratchEnd) a = kScratchBase;  // a long test run wraps; earlier pieces are stale by then
    g_bump = a + n;
    memset(g_mem + a, 0, n);
    return a;
}

uint32_t vbi_cstr(const std::string& s) {
    uint32_t a = vbi_alloc((uint32_t)s.size() + 1);
    // The extra byte copies the terminating NUL.
    memcpy(g_mem + a, s.c_str(), s.size() + 1);
    return a;
}

// The record is two pointers: the DLL name at 0 and the function name at 4.
uint32_t vbi_declare(const std::string& dll, const std::string& fn) {
    uint32_t d = vbi_alloc(8);
    gm_wr32(d, vbi_cstr(dll));
    gm_wr32(d + 4, vbi_cstr(fn));
    return d;
}

uint32_t vbi_clsid_desc(uint32_t d1, uint16_t d2, uint16_t d3) {
    uint32_t id = vbi_alloc(16);
    gm_wr32(id, d1);
    wr16(id + 4, d2);
    wr16(id + 6, d3);
    // The last 8 bytes are fixed as A8 to AF, so ids differ only in the three parts passed in.
    for (int i = 8; i < 16; i++) gm_wr8(id + (uint32_t)i, (uint8_t)(0xA0 + i));
    uint32_t d = vbi_alloc(16);
    // The descriptor refers to the id through the pointer at offset 4; its other fields stay 0.
    gm_wr32(d + 4, id);
    return d;
}

vbi_object& vbi_form(vbi_image& im, const std::string& name) {
    im.objects.emplace_back();
    im.objects.back().name = name;
    return im.objects.back();
}

// A thunk: optional adjust of the first argument, then E9 to the procedure.
static uint32_t write_thunk(uint32_t proc, int32_t adjust, bool imm8, bool no_jump, uint32_t at = 0) {
    uint32_t t = at ? at : vbi_alloc(16);
    uint32_t p = t;
    // An adjust of 0 writes no adjusting instruction, so the thunk begins with the jump.
    if (adjust) {
        gm_wr8(p, imm8 ? 0x83 : 0x81);
        gm_wr8(p + 1, 0x6C);
        gm_wr8(p + 2, 0x24);
        gm_wr8(p + 3, 0x04);
        // The short form is 5 bytes long and holds -128 to 127; the long form is 8 bytes and takes
        // a full 32-bit value.
        if (imm8) { gm_wr8(p + 4, (uint8_t)(int8_t)adjust); p += 5; }
        else { gm_wr32(p + 4, (uint32_t)adjust); p += 8; }
    }
    if (no_jump) {
        // Fills the rest of the 16 bytes, so a scan of the thunk finds no E9 jump after the
        // adjust.
        for (uint32_t a = p; a < t + 16; a++) gm_wr8(a, 0x90);
        return t;
    }
    gm_wr8(p, 0xE9);
    // The distance counts from the end of the 5-byte jump. With the long adjust at 0x440000 the
    // jump ends at 0x44000D, so a procedure at 0x441000 gives 0xFF3.
    gm_wr32(p + 1, proc - (p + 5));
    return t;
}

// Data descriptor: {u16 length, u16 data size, 4 bytes}, then per array its
// offset pair, filler and template; 8 bytes of padding at the end.
static uint32_t write_data(const vbi_data& d) {
    // An absent block becomes a null pointer in the object descriptor, unlike a present one
    // without arrays, which still gets a record.
    if (!d.present) return 0;
    std::vector<uint8_t> b(8, 0);
    for (const vbi_array& a : d.arrays) {
        // Positions are kept as indexes, because each resize may move the buffer.
        size_t pair = b.size();
        // For the first array the pair is at 8, so its template starts at 24, or at 32 with the
        // far form.
        size_t gap = a.far_pair ? 20 : 12;   // template at pair + 4 + gap
        b.resize(b.size() + 4 + gap, 0);
        b[pair] = (uint8_t)a.offset;
        b[pair + 1] = (uint8_t)(a.offset >> 8);
        b[pair + 2] = (uint8_t)a.kind;
        b[pair + 3] = (uint8_t)(a.kind >> 8);
        size_t t = b.size();
        // A template is 16 bytes plus 8 per dimension; two dimensions take 32.
        b.resize(t + 16 + 8 * a.dims.size(), 0);
        b[t] = (uint8_t)a.dims.size();
        b[t + 2] = (uint8_t)a.features;
        b[t + 3] = (uint8_t)(a.features >> 8);
        memcpy(&b[t + 4], &a.elem, 4);
        for (size_t k = 0; k < a.dims.size(); k++) {
            memcpy(&b[t + 16 + 8 * k], &a.dims[k].first, 4);
            memcpy(&b[t + 20 + 8 * k], &a.dims[k].second, 4);
        }
    }
    b.resize(b.size() + 8, 0);
    // A block without arrays has 16 bytes so far and is stretched to 32.
    if (b.size() < 32) b.resize(32, 0);
    // The forced length changes only the field; the bytes stored are the same.
    uint16_t len = d.force_len ? d.force_len : (uint16_t)b.size();
    b[0] = (uint8_t)len;
    b[1] = (uint8_t)(len >> 8);
    b[2] = (uint8_t)d.size;
    b[3] = (uint8_t)(d.size >> 8);
    uint32_t at = vbi_alloc((uint32_t)b.size());
    memcpy(g_mem + at, b.data(), b.size());
    return at;
}

vbi_layout vbi_build(const vbi_image& im) {
    g_bump = kScratchBase;
    vbi_layout lay{};
    lay.header = im.header;
    uint32_t h = im.header;
    memset(g_mem + h, 0, 0x60);
    memcpy(g_mem + h, im.bad_magic ? "VB6?" : "VB5!", 4);
    gm_wr32(h + 0x2C, im.submain);
    int forms = 0;
    for (auto& o : im.objects) forms += o.form;
    wr16(h + 0x44, (uint32_t)forms);
    lay.projinfo = vbi_alloc(0x40);
    gm_wr32(h + 0x30, lay.projinfo);
    lay.objtab = vbi_alloc(0x40);
    gm_wr32(lay.projinfo + 4, lay.objtab);
    wr16(lay.objtab + 0x2A, (uint32_t)im.objects.size());
    // Room for at least one descriptor, so the table has an address of its own even without
    // objects.
    lay.descs = vbi_alloc(48 * (uint32_t)(im.objects.size() ? im.objects.size() : 1));
    gm_wr32(lay.objtab + 0x30, lay.descs);

    for (size_t i = 0; i < im.objects.size(); i++) {
        const vbi_object& o = im.objects[i];
        vbi_obj_layout L{};
        L.desc = lay.descs + 48 * (uint32_t)i;
        L.name = vbi_cstr(o.name);
        L.info = o.info_at ? o.info_at : vbi_alloc(0x70);
        // A fixed address does not come from vbi_alloc, so leftovers of an earlier build are
        // cleared here.
        if (o.info_at) memset(g_mem + o.info_at, 0, 0x70);
        L.instrec = vbi_alloc(16);
        gm_wr32(L.info + 0x1C, L.instrec);
        // Methods.
        uint32_t mt = vbi_alloc(4 * (uint32_t)(o.methods.size() + 1));
        for (size_t j = 0; j < o.methods.size(); j++) {
            const vbi_method& m = o.methods[j];
            // A method without a procedure gets a null table entry unless no_jump asks for a thunk
            // that leads nowhere. The 0 is also recorded, so thunks keeps the same indexes as
            // methods.
            uint32_t t = m.proc || m.no_jump ? write_thunk(m.proc, m.adjust, m.imm8, m.no_jump, m.at) : 0;
            gm_wr32(mt + 4 * (uint32_t)j, t);
            L.thunks.push_back(t);
        }
        wr16(L.info + 0x60, (uint32_t)o.methods.size());
        gm_wr32(L.info + 0x68, mt);
        // Controls.
        uint32_t ct = vbi_alloc(40 * (uint32_t)(o.controls.size() + 1));
        for (size_t j = 0; j < o.controls.size(); j++) {
            const vbi_control& c = o.controls[j];
            uint32_t d = ct + 40 * (uint32_t)j;
            wr16(d + 0x0C, (uint32_t)c.index);
            gm_wr32(d + 0x20, vbi_cstr(c.name));
            uint32_t et = vbi_alloc(0x20);
            gm_wr32(d + 0x18, et);
            // Event thunks use the long adjust form and follow the same null rule as methods.
            uint32_t t = c.event_proc ? write_thunk(c.event_proc, c.event_adjust, false, c.event_no_jump) : 0;
            gm_wr32(et + 0x18, t);
            L.event_thunks.push_back(t);
        }
        gm_wr32(L.info + 0x58, (uint32_t)o.controls.size());
        gm_wr32(L.info + 0x5C, ct);
        // Data.
        L.data_desc = write_data(o.data);
        L.static_desc = write_data(o.statics);
        // A fixed module address takes precedence over module_size, and the memory there is left
        // as it is.
        if (o.module_at) L.module_data = o.module_at;
        else if (o.module_size) L.module_data = vbi_alloc(o.module_size);
        if (o.static_block_size) L.static_block = vbi_alloc(o.static_block_size);
        gm_wr32(L.desc + 0x00, L.info);
        gm_wr32(L.desc + 0x08, L.data_desc);
        gm_wr32(L.desc + 0x0C, L.static_desc);
        gm_wr32(L.desc + 0x10, L.module_data);
        gm_wr32(L.desc + 0x14, L.static_block);
        gm_wr32(L.desc + 0x18, L.name);
        gm_wr32(L.desc + 0x24, o.static_off);
        gm_wr8(L.desc + 0x28, (uint8_t)((o.form ? 0x80 : 0) | o.extra_flags));
        lay.objects.push_back(L);
    }
    return lay;
}

// Ends a host-implemented procedure the way a callee that removes its own arguments does: v goes
// to eax, and esp moves past the return address and the argument words, 12 bytes for two words.
void vbi_proc_return(guest_cpu* cpu, int words, uint32_t v) {
    cpu->eax = v;
    cpu->esp += 4u + 4u * (uint32_t)words;
}
