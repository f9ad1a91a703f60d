/*
 * Prepares a guest machine on which the pack extraction and removal procedures can run, with host
 * doubles for the procedures they call. SetUp binds the imports, fills the literals and creates
 * the form before the doubles are registered; extract and remove then pass addresses of guest
 * Variants and dispatch to the procedure. The doubles leave what they were given in logs and
 * pacing for the test to check. The inflation double is a plain function, so it reaches the
 * fixture's inflate_fail through g_pack_test.
 */
#include "pack_kit.h"
#include <zlib.h>
#include "game/common/gamedata.h"
#include "vbrt/bstr.h"
#include "vbrt/safearray.h"
#include "vbrt/variant.h"
#include "vbrt/vbfile.h"

namespace {
PackTest* g_pack_test = nullptr;

// The zlib inflation over 0x57F8A0: (&bytes, &plain length). The array becomes
// the inflated bytes 0 To length - 1; on failure length zero bytes.
uint32_t inflate_double(guest_cpu*, const std::vector<uint32_t>& a) {
    // a[0] is the address of the array variable, not of the array; a variable holding 0 has no
    // array yet and gives empty input.
    uint32_t var = a[0], sa = gm_rd32(var);
    int32_t plain = gm_rdi32(a[1]);
    std::vector<uint8_t> in((size_t)(sa ? sa_data_bytes(sa) : 0));
    if (!in.empty()) gmem_read(in.data(), gm_rd32(sa + SA_PVDATA), in.size(), "inflate double");
    // The extra byte keeps the buffer non-empty when the plain length is 0 or negative.
    std::vector<uint8_t> out((size_t)(plain > 0 ? plain : 0) + 1, 0);
    uLongf n = (uLongf)(plain > 0 ? plain : 0);
    int r = uncompress(out.data(), &n, in.data(), (uLong)in.size());
    // uncompress accepts a stream shorter than the buffer, so 80 bytes where 100 were announced
    // must be turned into an error here.
    if (r == Z_OK && n != (uLongf)(plain > 0 ? plain : 0)) r = Z_DATA_ERROR;
    // Applied after the real inflation, so a test can make a good stream fail.
    if (g_pack_test && g_pack_test->inflate_fail) r = g_pack_test->inflate_fail;
    if (r != Z_OK) n = (uLongf)(plain > 0 ? plain : 0), std::fill(out.begin(), out.end(), 0);
    // The input was copied to the host above, so the old array can go before its replacement is
    // made.
    sa_destroy(var);
    uint32_t count = (uint32_t)n;
    int32_t lo = 0;
    uint32_t na = sa_create(FADF_HAVEVARTYPE, 1, 1, &count, &lo);
    if (count) gmem_write(gm_rd32(na + SA_PVDATA), out.data(), count, "inflate double");
    gm_wr32(var, na);
    gm_wr32(gd::ZlibResult, (uint32_t)r);
    // The two lengths are cleared on success only; after an error they keep their values.
    if (r == Z_OK) {
        gm_wr32(gd::UnpackedLength, 0);
        gm_wr32(gd::PackedLength, 0);
    }
    return (uint32_t)r;
}
}  // namespace

void PackTest::SetUp() {
    g_pack_test = this;
    gi_machine();
    gi_imports_std();
    roots = vfs_make_roots();
    static const char* const names[] = {
        "__vbaOnError", "__vbaExitProc", "__vbaVarCat", "__vbaUbound", "__vbaRedim", "__vbaRedimPreserve",
        "__vbaErase", "__vbaGet3", "__vbaGetOwner3", "__vbaPutOwner3", "__vbaFreeObj", "__vbaObjSet",
        "__vbaObjSetAddref", "__vbaAryLock", "__vbaAryUnlock", "__vbaVarTstEq", "__vbaI4Var", "__vbaFpI2",
        "#520" /* Trim */, "#528" /* UCase */, "#529" /* Kill */, "#532" /* RmDir */, "#554" /* Reset */,
        "#580" /* SetAttr */, "#685" /* Err */,
    };
    for (const char* n : names) gi_import(n);
    gi_import("#569", 0x4011F4);           // Loc
    gi_import("#570", 0x40129C);           // LOF
    gi_import("#568", 0x4011EC);           // Seek
    gi_import("__vbaFileSeek", 0x401280);  // Seek #

    struct text { uint32_t at; const char* s; };
    static const text texts[] = {
        {lit::EmptyString, ""}, {lit::MissingField, ""}, {lit::FieldSeparator, PK_SEP},
        {lit::IncludeMarker, PK_INCLUDE}, {0x40E8D0, PK_EXCLUDE}, {lit::PackFolder, PK_PACK_FOLDER},
        {0x40FB54, PK_PARENT}, {0x40FB68, PK_SUFFIX}, {0x40FB78, "extract "}, {0x40FB90, " r "},
        {0x40FCF8, "ue"}, {0x40FD04, "Ue"}, {0x40FD10, "ae"}, {0x40FD1C, "Ae"}, {0x40FD28, "oe"}, {0x40FD34, "Oe"},
        {0x40FD40, "ss"}, {0x40FEFC, "remove"}, {0x40FF40, "*.*"}, {0x40FF4C, "."}, {0x40FF54, ".."},
        {0x40FF60, "busy "}, {0x40FF94, "attempts "},
    };
    for (const text& t : texts) gi_lit_bstr(t.at, t.s);
    uint32_t bytes_owner = kit_owner(4).dyn_array(0, 4, 1, 0x40).build();
    // Guest code finds this descriptor at a fixed image address, so the one just built is copied
    // there.
    gmem_move(lit::ByteArrayDescriptor, bytes_owner, 22, "pack kit");

    me = gi_form1();
    gm_wr32(me + 0x1288, kit_alloc(0x680));  // the Static block
    gi_dyn_array(me + me::ExtractionFolders, 4, {{1, 0}}, 0x0180);  // as the form makes it: 0 To 0
    gi_str(gd::AppFolder, "C:\\QUORB\\");

    gi_proc_double(0x57F8A0u, "inflate", 2, 0, inflate_double);
    // Fills the Variant whose address it receives and returns that same address. The folder must
    // agree with folder_guest, which spells out the same path.
    gi_proc_double(0x577C00u, "temp_folder", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        var_set_bstr(a[0], bstr_from_utf8("C:\\TEMP\\"));
        return a[0];
    });
    gi_proc_double(0x5761A0u, "log", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // The argument is the address of a String variable, hence the extra read to reach the
        // text. The host copy stays valid after the guest frees its string.
        logs.push_back(kit_read_bstr(gm_rd32(a[0])));
        return 0u;
    });
    gi_proc_double(0x585110u, "pump", 0);
    gi_proc_double(0x505950u, "pacing", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        pacing.push_back(gm_rdi32(a[1]));
        return 0u;
    });
}

void PackTest::write_pack(const std::string& name, const std::vector<kit_kpa_member>& members) {
    vfs_write(roots.game + "/Data/" + name, kit_kpa_bytes(members));
}

std::string PackTest::extract(const std::string& request, const std::string& base, bool remember) {
    uint32_t req = kit_var(kit_bstr(request.c_str())), b = kit_var(kit_bstr(base.c_str()));
    // True is -1 in 16 bits, so 0xFFFF and not 1.
    uint32_t flag = kit_var(remember ? 0xFFFFu : 0u), result = kit_var(0);
    int removed = 0;
    // The procedure's String comes back through the last argument, while eax is expected to be 0.
    EXPECT_EQ(kit_call(0x4A7170u, {me, req, b, flag, result}, &removed), 0u);
    // The callee removes its own arguments: five of 4 bytes each make 20. A different count would
    // leave the guest stack shifted for later calls.
    EXPECT_EQ(removed, 20);
    return gi_read_str(result);
}

void PackTest::remove(const std::string& folder) {
    int removed = 0;
    EXPECT_EQ(kit_call(0x4A8250u, {me, kit_var(kit_bstr(folder.c_str()))}, &removed), 0u);
    // Two arguments here, the form and the folder, so 8 bytes.
    EXPECT_EQ(removed, 8);
}
