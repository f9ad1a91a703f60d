/*
 * Builds a fresh emulated game for each test and swaps two slots of the DirectDraw object's method
 * table for recorders. A surface request reaches `from_file` or `create`, which copies fields from
 * the descriptor, then refuses the request or forwards it to the emulation, and appends the
 * outcome to `made`. The recorders are plain functions without a test object, so `made` and the
 * failure switches are static and SetUp has to clear them. A test writes its files with `picture`,
 * calls `load` and finds the record through `entry`; all three depend on SetUp having run.
 */
#include "df_fixture.h"
#include <climits>
#include "kit/dx7_kit.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/lock.h"
#include "machine/dispatch.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace dft {

const char* const MARKER = "#I";
const char* const RELOAD_MARKER = "#R";
const char* const MASK_END = "_m.bmp";
const char* const TEXTURE_END = "PNG";

std::vector<created> PictureTest::made;
uint32_t PictureTest::fail_caps = 0;
uint32_t PictureTest::fail_bits = 0;

namespace {

enum : uint32_t { E_OUTOFMEMORY = 0x8007000Eu };

std::string text_of(uint32_t bstr) { return kit_read_bstr(bstr); }

void from_file(guest_cpu* cpu) {
    uint32_t desc = ARG(2);
    created c{text_of(ARG(1)), gm_rd32(desc + 4), gm_rd32(desc + 0xC8), gm_rd32(desc + 0xCC), 0, 0};
    // Zero switches the failure off, and the match is exact: with `fail_caps` 0x4040 a second
    // attempt with 0x840 still goes through. The refused request is recorded too, so tests can
    // count attempts.
    if (PictureTest::fail_caps && c.caps == PictureTest::fail_caps) {
        c.hr = E_OUTOFMEMORY;
        PictureTest::made.push_back(c);
        RET(4, E_OUTOFMEMORY);
        return;
    }
    // Gets the same cpu with its arguments still in place, and leaves its result in eax.
    dd_CreateSurfaceFromFile(cpu);
    c.hr = cpu->eax;
    PictureTest::made.push_back(c);
}

void create(guest_cpu* cpu) {
    uint32_t desc = ARG(1);
    created c{"", gm_rd32(desc + 4), gm_rd32(desc + 0xC8), gm_rd32(desc + 0xCC), gm_rd32(desc + 0x68), 0};
    // Selects by bit count, not by caps, so one particular CreateSurface request can be refused.
    if (PictureTest::fail_bits && c.bits == PictureTest::fail_bits) {
        c.hr = E_OUTOFMEMORY;
        PictureTest::made.push_back(c);
        RET(3, E_OUTOFMEMORY);
        return;
    }
    dd_CreateSurface(cpu);
    c.hr = cpu->eax;
    PictureTest::made.push_back(c);
}

}  // namespace

void PictureTest::SetUp() {
    gi_machine();
    gi_imports_std();
    gi_declares();
    for (const char* n : {"#685", "__vbaOnError", "__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj", "__vbaRedim",
                          "__vbaRedimPreserve", "__vbaErase", "__vbaAryDestruct", "__vbaAryLock", "__vbaAryUnlock",
                          "__vbaAryCopy", "__vbaUbound", "#528", "__vbaI4Var", "__vbaFpUI1"})
        gi_import(n);
    gi_import_double("#595", 5, 1, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        boxes.push_back(gi_var_text(a[0]));
        return 1u;
    });
    // Returns to the caller, so an End statement is counted without ending the test process.
    gi_import_double("__vbaEnd", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        ends++;
        return 0u;
    });
    gi_proc_double(0x5761A0, "log", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // The text comes by reference: a[0] is the address of the cell that holds the string.
        logs.push_back(kit_read_bstr(gm_rd32(a[0])));
        return 0u;
    });
    roots = vfs_make_roots();
    made.clear();
    fail_caps = 0;
    fail_bits = 0;

    gi_lit_bstr(0x410AEC, "abre ");
    gi_lit_bstr(0x410B0C, " .");
    gi_lit_bstr(0x410B20, "sistema: ");
    gi_lit_bstr(0x410AD4, "feita");
    gi_lit_bstr(0x410CAC, "pronta");
    gi_lit_bstr(0x410634, MARKER);
    gi_lit_bstr(0x410A30, MASK_END);
    gi_lit_bstr(0x410A40, TEXTURE_END);
    gi_lit_bstr(0x410BC0, "textura impossivel");
    gi_lit_bstr(0x410BF4, "Falta a mascara");
    gi_lit_bstr(lit::EmptyString, "");
    gi_lit_bstr(lit::MissingField, "");
    gi_lit_bstr(0x4109EC, "recarga");
    gi_lit_bstr(0x410A4C, "recarga feita");
    gi_lit_bstr(0x40F86C, "|");
    gi_lit_bstr(0x410A24, RELOAD_MARKER);
    gi_lit_bstr(0x40FB9C, "\\tmp_");
    gi_lit_bstr(0x4109A8, "\\");
    // Chosen Doubles: the alpha formulas' scales and the work-buffer rule.
    gi_lit_r8(0x402C68, 255.0);
    gi_lit_r8(0x402C70, 2016.0);
    gi_lit_r8(0x402C78, 63488.0);
    gi_lit_r8(0x402C80, 31.0);
    gi_lit_r8(0x401890, 15.0);
    // With the 12.0 below, this gives 1 + 100 + 12 = 113 work bytes for a plain length of 100,
    // which a compression test expects.
    gi_lit_r8(0x407AC0, 0.01);
    gi_lit_r8(0x401740, 12.0);
    // The record descriptor of SpriteDefRecord: the surface, the name and the two outline arrays.
    kit_rec rd(184);
    rd.object(0x00).str(0x9C).dyn_array(0xA0, 0).dyn_array(0xA4, 0);
    gmem_move(lit::SpriteDefDescriptor, rd.build(), 12 + rd.bytes.size(), "descriptor");
    gi_str(gd::AppFolder, "C:\\QUORB\\");
    // -1 marks an empty table, so the first picture loaded gets index 0.
    gm_wr32(gd::SpriteDefHighest, (uint32_t)-1);
    gm_wr32(gd::ColorDepth, 32);

    dx7_reset_for_tests();
    lock_install();
    dx = dx7_create();
    ASSERT_NE(dx, 0u);
    uint32_t res = dx_result();
    ASSERT_EQ(dx_call(dx, 0x10, {0, res}), 0u);
    dd = gm_rd32(res);
    gm_wr32(gd::DirectDrawObject, dd);
    uint32_t vt = gm_rd32(dd);
    // The slots are patched in the table of the object just created, so this has to follow its
    // creation.
    gm_wr32(vt + 0x1C, dispatch_register_host("test CreateSurface", create));
    gm_wr32(vt + 0x20, dispatch_register_host("test CreateSurfaceFromFile", from_file));
    me = gi_form1();
}

void PictureTest::TearDown() { dx7_reset_for_tests(); }

std::string PictureTest::picture(const std::string& rel, int w, int h, uint32_t (*colour)(int x, int y)) {
    // The data comes from dx_bmp24 whatever the ending, so a file named .png holds the same kind
    // of picture as a .bmp.
    vfs_write(roots.game + "/" + rel, dx_bmp24(w, h, colour));
    std::string g = "C:\\QUORB\\" + rel;
    for (char& c : g)
        if (c == '/') c = '\\';
    return g;
}

int32_t PictureTest::load(const std::string& name, int16_t as_texture, int16_t keyed, int32_t l, int32_t t,
                          int32_t r, int32_t b, int* removed) {
    uint32_t name_var = kit_alloc(4), tex = kit_alloc(4), key = kit_alloc(4), result = kit_alloc(4);
    gm_wr32(name_var, kit_bstr(name.c_str()));
    gm_wr16(tex, (uint16_t)as_texture);
    gm_wr16(key, (uint16_t)keyed);
    // Makes a result that was never written differ from the valid index 0.
    gm_wr32(result, 0xDEADBEEFu);
    uint32_t edges[4];
    int32_t v[4] = {l, t, r, b};
    for (int i = 0; i < 4; i++) {
        if (v[i] == INT32_MIN) {
            edges[i] = gi_var_missing();
        } else {  // a Long variable by reference, as the stage loader passes them
            uint32_t cell = kit_alloc(4), var = kit_alloc(16);
            gm_wr32(cell, (uint32_t)v[i]);
            gm_wr16(var, VT_I4 | VT_BYREF);
            // A by-reference Variant holds the address of the value at offset 8, not the value.
            gm_wr32(var + 8, cell);
            edges[i] = var;
        }
    }
    int rm = -1;
    kit_call(0x4F3700, {me, name_var, tex, edges[0], edges[1], edges[2], edges[3], key, result}, &rm);
    if (removed) *removed = rm;
    return gm_rdi32(result);
}

// Returns 0 while there is no table. Look the address up again after a load that may have enlarged
// the table.
uint32_t PictureTest::entry(int32_t i) const {
    uint32_t sa = gm_rd32(gd::SpriteDefs);
    return sa ? gk_elem(sa, i) : 0;
}

}  // namespace dft
