/*
 * Builds the simulated machine the stage-loader tests run on: it registers runtime imports, plants
 * the literals, and puts recording doubles in place of the picture, outline, quad and message box
 * calls. SetUp has to come first, because it lays out the section state and sets the fixture
 * pointer; open then writes a data file and opens it under the fixed file number, and run calls a
 * section from inside the guest machine. The section's value travels back through file-level
 * variables, so one fixture is active at a time. The writers at the end append Singles and path
 * keyframes to a data file under construction.
 */
#include "stage_kit.h"
#include "vbrt/variant.h"
#include "vbrt/vbfile.h"
#include <cstring>

namespace dft {

const char* const kIdent = "STAGE-TEST-0001";
const char* const kMarker = "*";
const char* const kAltSuffix = ".alt";

namespace {
StageTest* g_test = nullptr;
int (*g_fn)(guest_cpu*, df_stage*) = nullptr;
int g_value = 0;
// Takes no fixture argument, so the function to call and its value pass through g_fn and g_value,
// which run fills before and reads after.
void run_host(guest_cpu* cpu) {
    g_value = g_fn(cpu, &g_test->st);
    RET(0, 0);
}
int entry_done(guest_cpu*, df_stage*, int32_t, int32_t) {
    g_test->entries_done++;
    return 0;
}
constexpr uint32_t kFile = 7;
}  // namespace

std::string str(uint32_t var) { return gi_read_str(var); }

void StageTest::SetUp() {
    g_test = this;
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaRedim", "__vbaGetOwner3", "__vbaGet3", "__vbaUbound", "__vbaErase", "__vbaBoolVarNull",
                          "__vbaCopyBytes", "#581", "#526"})
        gi_import(n);
    gi_import("__vbaVarCmpNe", lit::VariantNotEqualSlot);
    gi_import("__vbaVarAnd", lit::VariantAndSlot);
    roots = vfs_make_roots();
    gi_lit_bstr(lit::EmptyString, "");
    gi_lit_bstr(lit::StageIdentification, kIdent);
    gi_lit_bstr(lit::StageDamagedPrompt, "damaged");
    gi_lit_bstr(lit::NoPictureMarker, kMarker);
    gi_lit_bstr(lit::AltPictureSuffix, kAltSuffix);
    gi_lit_r8(lit::PlayerFactorStep, kC1);
    gi_lit_r8(lit::PlayerFactorBase, kC2);
    gi_lit_r8(lit::PartDamageOff, 0.0);
    uint32_t owner = kit_owner(4).dyn_array(0, OK_BYTES4, 1, OF_FIXED).build();
    gmem_move(lit::ByteArrayDescriptor, owner, 22, "test");
    me = gi_form1();
    gi_declared_dyn("gd", 0, gd::SpriteDefs, 64);
    gi_form1_double(f1::g_004F3700, "load picture", 8, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        Load l;
        l.path = gi_read_str(a[1]);
        l.quad = (int16_t)gm_rd16(a[2]);
        // VT_ERROR marks an omitted optional argument; the coordinates are then recorded as 0
        // instead of being read through the Variants.
        l.rect_missing = gm_rd16(a[3]) == VT_ERROR;
        for (int k = 0; k < 4; k++) l.rect[k] = l.rect_missing ? 0 : (int32_t)gm_rd32(gm_rd32(a[3 + k] + 8));
        l.option = (int16_t)gm_rd16(a[7]);
        loads.push_back(l);
        int32_t idx = next_index++;
        uint32_t sd = gk_elem(gk_dyn(gd::SpriteDefs), idx);
        if (sd) {
            gm_wr16(sd + rec::SpriteDefRecord::TexWidth, (uint16_t)kPicW);
            gm_wr16(sd + rec::SpriteDefRecord::TexHeight, (uint16_t)kPicH);
            // The rectangle encodes its picture: index 2 holds 200, 201, 202 and 203, so a test
            // can tell whose rectangle was used.
            for (int k = 0; k < 4; k++) gm_wr32(sd + rec::SpriteDefRecord::SrcRect + 4 * k, (uint32_t)(idx * 100 + k));
        }
        gm_wr32(a[8], (uint32_t)idx);
        return 0u;
    });
    gi_form1_double(f1::g_004EF710, "outline", 1, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        outlines.push_back((int32_t)gm_rd32(a[1]));
        return 0u;
    });
    gi_form1_double(f1::g_005065F0, "whole quad", 8, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        quads.emplace_back(a.begin() + 1, a.end());
        return 0u;
    });
    gi_import_double("#595", 5, 1, [this](guest_cpu*, const std::vector<uint32_t>& a) {  // MsgBox
        boxes.push_back(gi_var_text(a[0]) + "/" + std::to_string(a[1]));
        return 1u;
    });
    df_stage_layout(&st, me, kit_alloc(DF_STAGE_LOCALS));
    st.entry_done = entry_done;
    gm_wr16(st.file, (uint16_t)kFile);
    gi_str(st.folder, "C:\\TEMP\\x\\");
}

void StageTest::TearDown() { vbfile_reset_for_tests(); }

void StageTest::open(const std::string& bytes) {
    vfs_write(roots.temp + "/x/stage.dat", bytes);
    kit_call(kit_thunk("__vbaFileOpen"), {VBF_BINARY, 0xFFFFFFFFu, kFile, kit_bstr("C:\\TEMP\\x\\stage.dat")});
    ASSERT_NE(vbfile_find(kFile), nullptr) << kit_log_text();
}

int StageTest::run(int (*fn)(guest_cpu*, df_stage*)) {
    g_fn = fn;
    // Stays as the value if fn is never reached, so a call that did not happen cannot pass for a
    // returned 0.
    g_value = -99;
    uint32_t slot = gi_import_fn("stage sections", run_host);
    gi_result r = gi_run(gm_rd32(slot), {});
    EXPECT_EQ(r.exit, 0) << kit_log_text();
    return g_value;
}

}  // namespace dft

namespace dft {
StageFile& F(StageFile& f, float v) {
    uint32_t u;
    // Copies the bits rather than converting the number: 1.0f is written as 0x3F800000, low byte
    // first.
    memcpy(&u, &v, 4);
    return f.L((int32_t)u);
}
void keyframe(StageFile& f, const Key& k) {
    // The write order is the file's field order: 13 fields of four bytes and two Integers, 52 + 4
    // = 56 bytes.
    f.L(k.time);
    for (float v : {k.x, k.y, k.red, k.green, k.blue, k.alpha}) F(f, v);
    f.L(k.angle);
    F(f, k.size);
    F(f, k.scale_y);
    f.L(k.frame).L(k.kind);
    F(f, k.speed);
    f.I(k.visible).I(k.blend);
}
}  // namespace dft
