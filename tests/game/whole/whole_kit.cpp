#include "whole_kit.h"
#include <algorithm>
#include <cstring>
#include <set>
#include "game/common/gamedata.h"
#include "game/common/gamedata_map.h"
#include "game/mainloop/mainloop_internal.h"
#include "game/datafiles/datafiles_internal.h"
#include "game/scripts/scripts_internal.h"
#include "kit/vbimage.h"
#include "kit/image_kit.h"
#include "kit/sound_kit.h"
#include "kit/array_desc.h"
#include "vbrt/safearray.h"
#include "vbrt/typedio.h"
#include "machine/imports.h"
#include "machine/gheap.h"
#include "machine/gmem.h"
#include "machine/dispatch.h"
#include "machine/rt.h"
#include "dx7/ddraw.h"
#include "dx7/d3d.h"
#include "dx7/dinput.h"
#include "dx7/dsound.h"
#include "dx7/gdi.h"
#include "dx7/lock.h"
#include "vbrt/vbfile.h"
#include "dx7/dx7.h"
#include "dx7/present.h"
#include "platform/input.h"
#include "vbrt/app.h"
#include "vbrt/controls.h"
#include "vbrt/forms.h"
#include "vbrt/picture.h"
#include "vbrt/vbglobal.h"
#include "vbrt/vbobject.h"
#include "vbrt/vbtimer.h"

namespace wgk {
namespace {

// The run-time imports the translated procedures call by name.
const char* const kImports[] = {
    "#516", "#520", "#528", "#529", "#530", "#531", "#532", "#533", "#535", "#536", "#542", "#545", "#546", "#554",
    "#570", "#571", "#580", "#581", "#588", "#589", "#592", "#593", "#594", "#595", "#598", "#608", "#609", "#611",
    "#645", "#648", "#670", "#685", "__vbaAryConstruct2", "__vbaAryCopy", "__vbaAryDestruct", "__vbaAryLock",
    "__vbaAryUnlock", "__vbaBoolVar", "__vbaBoolVarNull", "__vbaCastObj", "__vbaCopyBytes", "__vbaEnd", "__vbaErase",
    "__vbaExitProc", "__vbaFPInt", "__vbaFileClose", "__vbaFileOpen", "__vbaFpI2", "__vbaFpUI1", "__vbaFreeObj",
    "__vbaFreeStr", "__vbaFreeVar", "__vbaFreeVarList", "__vbaGet3", "__vbaGetOwner3", "__vbaHresultCheckObj",
    "__vbaI4Var", "__vbaLateIdSt", "__vbaLenBstr", "__vbaLineInputStr", "__vbaLsetFixstr", "__vbaNew2",
    "__vbaObjSet", "__vbaObjSetAddref", "__vbaOnError", "__vbaPowerR8", "__vbaPrintFile", "__vbaPut3",
    "__vbaPutOwner3", "__vbaR4Sgn", "__vbaR4Var", "__vbaRecAssign", "__vbaRecDestruct", "__vbaRedim",
    "__vbaRedimPreserve", "__vbaSetSystemError", "__vbaStrCat", "__vbaStrCmp", "__vbaStrCopy", "__vbaStrI2",
    "__vbaStrR4", "__vbaStrToAnsi", "__vbaStrVarMove", "__vbaUbound", "__vbaVarCat", "__vbaVarCmpEq",
    "__vbaVarMove", "__vbaVarTstEq", "__vbaVarVargNofree", "__vbaStrMove", "__vbaStrCompVar",
};

// The imports the game calls through fixed slots of its image.
struct fixed_import { uint32_t slot; const char* dll; const char* name; };
const fixed_import kFixed[] = {
    {lit::StringSlot, "MSVBVM60.DLL", "#607"}, {ML_THUNRTMAIN_SLOT, "MSVBVM60.DLL", "#100"},
    {lit::HighscoreFoldSlot, "MSVBVM60.DLL", "__vbaVarXor"}, {lit::HighscoreLongSlot, "MSVBVM60.DLL", "__vbaI4Var"},
    {lit::StrBoolSlot, "MSVBVM60.DLL", "__vbaStrBool"}, {lit::OnErrorSlot, "MSVBVM60.DLL", "__vbaOnError"},
    {lit::VarPtrSlot, "MSVBVM60.DLL", "#644"}, {lit::I2VarSlot, "MSVBVM60.DLL", "__vbaI2Var"},
    {lit::LongSignSlot, "MSVBVM60.DLL", "__vbaI4Sgn"}, {lit::VariantAndSlot, "MSVBVM60.DLL", "__vbaVarAnd"},
    {lit::VariantNotEqualSlot, "MSVBVM60.DLL", "__vbaVarCmpNe"}, {lit::ExtraLifeDoubleSlot, "MSVBVM60.DLL", "__vbaVarMul"},
    {lit::RightTrimSlot, "MSVBVM60.DLL", "#524"}, {lit::NewObjectSlot, "MSVBVM60.DLL", "__vbaNew"},
    {0x4011ECu, "MSVBVM60.DLL", "#568"}, {0x4011F4u, "MSVBVM60.DLL", "#569"}, {0x40129Cu, "MSVBVM60.DLL", "#570"},
    {0x401280u, "MSVBVM60.DLL", "__vbaFileSeek"},
    {lit::WholePartSlot, "MSVBVM60.DLL", "__vbaFPFix"}, {lit::ExtraLifeCompareSlot, "MSVBVM60.DLL", "__vbaVarCmpGe"},
    {lit::FileLenSlot, "MSVBVM60.DLL", "#578"}, {lit::ReplaceSlot, "MSVBVM60.DLL", "#712"},
    {lit::RndSlot, "MSVBVM60.DLL", "#593"},
    {lit::GetWindowRectSlot, "user32", "GetWindowRect"}, {lit::FillRectSlot, "user32", "FillRect"},
    {lit::MoveWindowSlot, "user32", "MoveWindow"}, {lit::SetWindowLongSlot, "user32", "SetWindowLongA"},
    {lit::SystemParametersSlot, "user32", "SystemParametersInfoA"}, {lit::ShowWindowSlot, "user32", "ShowWindow"},
    {lit::GetDCSlot, "user32", "GetDC"}, {lit::SetTimerSlot, "user32", "SetTimer"},
    {lit::KillTimerSlot, "user32", "KillTimer"}, {lit::MoveMemorySlot, "kernel32", "RtlMoveMemory"},
    {lit::GetModuleHandleSlot, "kernel32", "GetModuleHandleA"}, {lit::GetVersionExSlot, "kernel32", "GetVersionExA"},
    {lit::SelectObjectSlot, "gdi32", "SelectObject"}, {lit::GetDeviceCapsSlot, "gdi32", "GetDeviceCaps"},
    {lit::DeleteDCSlot, "gdi32", "DeleteDC"}, {lit::CreateBrushSlot, "gdi32", "CreateSolidBrush"},
    {lit::CreateCompatibleDCSlot, "gdi32", "CreateCompatibleDC"}, {lit::DeleteObjectSlot, "gdi32", "DeleteObject"},
};

enum : uint32_t {
    MODULE_BASE = 0x588000u,   // the module data block: the game's globals
    FORM1_DATA = 0x1300u,      // Form1's instance data
    FORM1_STATICS = 0x800u,    // its Static block
};

// (count, lower bound) of each dimension of a fixed-array type "T(0 To 9, 1 To 3)",
// last dimension first as the array descriptor holds them.
bool dims_of(const char* type, std::vector<std::pair<uint32_t, int32_t>>* out) {
    const char* p = strchr(type, '(');
    if (!p || p[1] == '?' || p[1] == ')') return false;
    p++;
    while (*p && *p != ')') {
        long lo = strtol(p, (char**)&p, 10);
        if (strncmp(p, " To ", 4) != 0) return false;
        p += 4;
        long hi = strtol(p, (char**)&p, 10);
        out->push_back({(uint32_t)(hi - lo + 1), (int32_t)lo});
        while (*p == ',' || *p == ' ') p++;
    }
    std::reverse(out->begin(), out->end());
    return !out->empty();
}

// Bounds of the fixed arrays the map leaves open, as the image would give them.
struct open_bounds { const char* base; const char* name; uint32_t count; };
const open_bounds kOpen[] = {
    {"gd", "KeyState", 284}, {"me", "MenuQuadD", 1}, {"me", "MenuQuadE", 2}, {"me", "MenuItemSlide", 5},
    {"me", "MenuItemTexts", 6}, {"me", "ChainSatelliteQuads", 10}, {"me", "BeamBarSprites", 2},
    {"me", "BeamModeSprites", 2}, {"me", "PickupLevelSprites", 3}, {"me", "ItemSprites", 60},
    {"me", "ParticleTypeSprites", 6}, {"me", "SlotFrameSprites", 5}, {"me", "WeatherSprites", 3},
    {"me", "RumbleRequestLevel", 2}, {"me", "RumbleRequestFrames", 2}, {"me", "RumbleRequestPlayer", 2},
    {"me", "Particles", 4001}, {"st", "ProjectileParams", 16},
};

// The fixed arrays of one base as data-descriptor templates; `origin` is
// subtracted from the cell's data-pointer word (the descriptor lies 12 below).
std::vector<vbi_array> arrays_of(const char* base, uint32_t origin) {
    std::vector<vbi_array> v;
    for (const gdmap_cell& c : gdmap_cells) {
        if (strcmp(c.base, base) != 0 || c.kind != 6 || c.below == 0) continue;  // inline arrays have no descriptor
        vbi_array a;
        if (!dims_of(c.type, &a.dims)) {
            for (const open_bounds& o : kOpen)
                if (strcmp(o.base, base) == 0 && strcmp(o.name, c.name) == 0) a.dims = {{o.count, 0}};
            if (a.dims.empty()) {
                ADD_FAILURE() << "no bounds for the fixed array " << base << "." << c.name;
                continue;
            }
        }
        a.offset = (uint16_t)(c.offset - 12 - origin);
        a.elem = c.elem_size;
        v.push_back(a);
    }
    return v;
}

// The methods of one object of the routing table, each thunk at its image
// address, in slot order from `first`.
std::vector<vbi_method> methods_of(int object, uint32_t first) {
    std::map<uint32_t, uint32_t> slots;  // offset -> target
    for (int i = 0; i < ML_VTABLE_SLOTS; i++)
        if (g_ml_slots[i].object == object) slots[g_ml_slots[i].offset] = g_ml_slots[i].target;
    std::vector<vbi_method> v;
    if (slots.empty()) return v;
    std::set<uint32_t> used;
    for (uint32_t off = first; off <= slots.rbegin()->first; off += 4) {
        vbi_method m;
        auto it = slots.find(off);
        if (it != slots.end()) {
            m.proc = it->second;
            for (int i = 0; i < ML_THUNK_COUNT; i++) {
                const ml_thunk& t = g_ml_thunks[i];
                if (t.object != object || t.target != m.proc || used.count(t.addr)) continue;
                used.insert(t.addr);
                m.at = t.addr;
                m.adjust = (int32_t)t.imm;
                break;
            }
        }
        v.push_back(m);
    }
    return v;
}

void class_desc(uint32_t at, uint32_t d1, uint16_t d2, uint16_t d3) {
    uint32_t id = vbi_alloc(16);
    gm_wr32(id, d1);
    gm_wr16(id + 4, d2);
    gm_wr16(id + 6, d3);
    gm_wr32(at + 4, id);
}

// The Get/Put and record descriptors of the stage's restart save: the ship
// record with its name, the shot record with its two trails, the chain's
// record with its trail of 112-byte points, the rest plain records.
void restart_save_descriptors() {
    typedef rec::PlayerRecord PR;
    enum : uint16_t { NAME = rec::PlayerRecord::PlayerName, TRAIL_X = 0x2Cu, TRAIL_Y = 0x30u };
    auto owner = [](uint32_t at, const kit_owner& o) {
        gmem_move(at, o.build(), OD_ENTRIES + OD_ENTRY_SIZE * (uint32_t)o.entries.size(), "whole");
    };
    auto release = [](uint32_t at, const kit_rec& r) {
        gmem_move(at, r.build(), REC_ENTRIES + (uint32_t)r.bytes.size(), "whole");
    };
    const struct { uint32_t at; int32_t size; } plain[] = {
        {lit::ObjectFileDescriptor, 240}, {lit::EffectFileDescriptor, 28}, {lit::SlotPoolFileDescriptor, 16},
        {lit::SlotPoolSettingFileDescriptor, 20}, {lit::SparkFileDescriptor, 48}, {lit::PoolBFileDescriptor, 276},
        {lit::PoolAFileDescriptor, 120}, {lit::ParticleFileDescriptor, 60}, {lit::BeamMoteFileDescriptor, 24},
        {lit::ItemFileDescriptor, 40}, {lit::DrifterFileDescriptor, 20}, {lit::PopupFileDescriptor, 24},
        {lit::PyrocoreFileDescriptor, 48}, {lit::ForceDeviceFileDescriptor, rec::ForceDevice::SIZE},
        {lit::ScriptSceneFileDescriptor, rec::ScriptSceneRecord::SIZE},
    };
    for (const auto& p : plain) owner(p.at, kit_owner(p.size));
    owner(lit::PlayerFileDescriptor, kit_owner(PR::SIZE).str(NAME));
    // The campaign's place, which a save slot carries with the ships.
    owner(lit::CampaignProgressFileDescriptor,
          kit_owner(rec::CampaignProgressRecord::SIZE).str(rec::CampaignProgressRecord::NextStageSpec));
    owner(lit::ShotFileDescriptor, kit_owner(52).dyn_array(TRAIL_X, OK_BYTES4, 4).dyn_array(0, OK_BYTES4, 4));
    // Whole fixed arrays, given their own array descriptor.
    owner(lit::BeamStatesFileDescriptor, kit_owner(104).item(0, OF_FIXED | OF_HAS_COUNT | OK_BYTES3, 2, 52));
    owner(lit::PlayerPairFileDescriptor, kit_owner(8).item(0, OF_FIXED | OF_HAS_COUNT | OK_BYTES3, 2, 4));
    owner(lit::ChainDeviceDescriptor, kit_owner(48).dyn_array(0, OK_BYTES4, 112));
    release(lit::ObjectRecordDescriptor, kit_rec(240));
    release(lit::EffectDescriptor, kit_rec(28));
    release(lit::SlotPoolDescriptor, kit_rec(16));
    release(lit::SlotPoolSettingDescriptor, kit_rec(20));
    release(lit::PlayerDescriptor, kit_rec(PR::SIZE).str(NAME));
    release(lit::ShotDescriptor, kit_rec(52).dyn_array(TRAIL_X, 6).dyn_array(TRAIL_Y, 6));
    release(lit::TrailDescriptor, kit_rec(48).dyn_array(0, 6));
}

void unbound_slot(guest_cpu* cpu) {
    rt_fatal_nr(cpu, "kit: slot de import 0x%08x sem função", g_dispatch_ud);
}

WholeGameTest* g_test = nullptr;
dd_present_sink g_prev_sink = nullptr;
int g_presented = 0;
struct stop_run {};

void apply_keys(int frame) {
    const key_step* now = nullptr;
    for (const key_step& k : g_test->keys)
        if (k.frame <= frame) now = &k;
    memset(g_dik, 0, sizeof g_dik);
    if (now)
        for (int d : now->diks) g_dik[d & 0xFF] = 0x80;
}

void sink(const gfx_tex* tex, const void* rgba, int w, int h) {
    (void)tex;  // no window: the frame stays here
    g_presented++;
    if (rgba && w > 0 && h > 0) {
        g_test->last_frame.assign((const uint8_t*)rgba, (const uint8_t*)rgba + (size_t)w * h * 4);
        g_test->frame_w = w;
        g_test->frame_h = h;
    }
    apply_keys(g_presented);
    if (g_test->stop_when && g_test->stop_when(g_presented)) throw stop_run{};
    if (g_presented > g_test->max_frames) {
        ADD_FAILURE() << "the run presented more than " << g_test->max_frames << " frames";
        throw stop_run{};
    }
}

int (*g_prev_pump)() = nullptr;
int pump() {
    const int r = g_prev_pump ? g_prev_pump() : 1;
    if (g_test && g_test->at_pump) {
        g_test->at_pump();
        apply_keys(g_presented);
    }
    return r;
}

}  // namespace

int WholeGameTest::presented() { return g_presented; }

void WholeGameTest::SetUp() {
    g_test = this;
    g_presented = 0;
    gi_machine();
    forms_reset_for_tests();
    controls_reset_for_tests();
    vbobject_reset_for_tests();
    vbglobal_reset_for_tests();
    picture_reset_for_tests();
    vbtimer_reset_for_tests();
    app_reset_for_tests();
    dx7_reset_for_tests();
    dd_reset_for_tests();
    d3d_reset_for_tests();
    di_reset_for_tests();
    dsound_reset_for_tests();
    gdi_reset_for_tests();
    lock_reset_for_tests();
    // The DirectX families outside the root object and the file and picture
    // hooks, as the program's start-up installs them.
    ds_install();
    di_install();
    lock_install();
    d3d_install();
    vbfile_install();
    g_pic_image_dc = [](uint32_t* px, int w, int h) { return gdi_image_dc(px, w, h); };
    g_pic_release_dc = gdi_release_dc;
    roots = vfs_make_roots();
    vfs_write(game_file("inst"), "");  // the installation file Form_Load looks for
    write_packs();

    // Imports: those the game calls through fixed slots first, so that no
    // import bound by name takes their slot.
    for (const fixed_import& x : kFixed) {
        host_fn fn = rt_find_import(x.dll, x.name);
        if (fn) gi_import_fn(x.name, fn, x.slot);
    }
    // Every other fixed slot of the image answers with a fatal stop naming it,
    // so that no import bound by name takes it and a road that reaches it is told.
    for (const gdmap_cell& c : gdmap_cells)
        if (strcmp(c.base, "lit") == 0 && strcmp(c.type, "ImportSlot") == 0 && gm_rd32(c.offset) == 0)
            gm_wr32(c.offset, dispatch_register_host_ud(c.name, unbound_slot, c.offset));
    gi_imports_std();
    // An import the run-time does not implement is left unbound, as the
    // loader leaves it a stub: the run names it when the road reaches it.
    for (const char* n : kImports)
        if (rt_find_import("MSVBVM60.DLL", n)) gi_import(n);
    gi_import_fn("ReleaseDC", rt_find_import("user32", "ReleaseDC"));

    // Literals.
    for (int i = 0; i < kTextCount; i++) gi_lit_bstr(kTexts[i].addr, kTexts[i].text);
    for (int i = 0; i < kNumCount; i++) {
        if (kNums[i].dbl) gi_lit_r8(kNums[i].addr, kNums[i].v);
        else gi_lit_r4(kNums[i].addr, (float)kNums[i].v);
    }
    // A text written over by its neighbour is a literal longer than the image has room for.
    for (int i = 0; i < kTextCount; i++) {
        std::string got = kit_read_bstr(kTexts[i].addr);
        bool later = false;
        for (int j = i + 1; j < kTextCount; j++) later |= kTexts[j].addr == kTexts[i].addr;
        if (!later) {
            EXPECT_EQ(got, kTexts[i].text) << "literal 0x" << std::hex << kTexts[i].addr << " overlaps another";
        }
    }
    // The pause menu's local arrays: Long (0 To 1) and String (0 To 6).
    for (auto t : {std::make_pair(lit::PauseRumbleTemplate, 2u), std::make_pair(lit::PauseLinesTemplate, 7u)}) {
        gm_wr16(t.first, 1);
        gm_wr32(t.first + 4, 4);
        gm_wr32(t.first + 16, t.second);
    }
    // The high-score record's Get/Put description (a 16-character name, then
    // the two Longs raw) and its record descriptor (nothing to release).
    gmem_move(lit::HighscoreRecordIO, kit_owner(rec::HighscoreRecord::SIZE).fixstr(0, 16).build(), 22, "whole");
    // Get/Put of a Byte array: raw bytes in Binary files.
    gmem_move(lit::ByteArrayDescriptor, kit_owner(4).dyn_array(0, 4, 1, 0x40).build(), 22, "whole");
    gmem_move(lit::HighscoreDescriptor, kit_rec(rec::HighscoreRecord::SIZE).build(), 64, "whole");

    // The image's jump tables on the roads of a stage: each index's case body.
    gi_lit_jump(lit::MotionKindCases, {DF_MOTION_HOLD, DF_MOTION_LINEAR, DF_MOTION_STEADY, DF_MOTION_ACCEL});
    // Stage background kinds -2 .. 6: trails, streaks, picture, lissajous, blobs, veil, haze, flicker, white.
    gi_lit_jump(lit::BackgroundKindTable, {0x50F070u, 0x50D4FBu, 0x50EF40u, 0x50D9C4u, 0x50E62Du, 0x50E582u,
                                           0x50E0A6u, 0x50F19Du, 0x50F258u});
    // Death modes 0 .. 7 and fire modes 1 .. 7.
    gi_lit_jump(lit::DeathModeTable, {0x4B5A4Au, 0x4B5E8Fu, 0x4B71C9u, 0x4B8117u, 0x4B9394u, 0x4BCF9Bu, 0x4BDFEBu,
                                      0x4BFF78u});
    gi_lit_jump(lit::FireModeTable, {0x4C3091u, 0x4C2F38u, 0x4C31EAu, 0x4C345Fu, 0x4C2D8Eu, 0x4C2A3Au, 0x4C2BE4u});
    // Item kinds 0 .. 4: general, overlay, none, upgrade, force.
    gi_lit_jump(lit::ItemJumpTable, {0x4D2095u, 0x4D1F91u, 0x4D207Du, 0x4D19BEu, 0x4D331Fu});
    // Timeline event kinds 0 .. 7.
    gi_lit_jump(lit::TimelineKindTable, {0x50CB93u, 0x50CAF6u, 0x50CDB2u, 0x50CCDEu, 0x50CC2Du, 0x50CDB2u, 0x50CE40u,
                                         0x50CAF6u});
    gi_lit_jump(lit::PyrocoreSlotsOnePlayer, {0x51214Cu, 0x51211Eu, 0x512168u, 0x51213Au});
    gi_lit_jump(lit::PyrocoreSlotsTwoPlayers, {0x512930u, 0x512918u, 0x51290Au, 0x5128F2u});
    gi_lit_jump(lit::DxErrorChains, {0x56A616u, 0x56C79Cu, 0x56D8BFu, 0x570A52u, 0x571819u, 0x5731F7u, 0x574B79u});
    // Part-look selectors 0 .. 4.
    gi_lit_jump(lit::PartLookCases, {0x4B11A0u, 0x4B11EAu, 0x4B1234u, 0x4B127Eu, 0x4B12C8u});
    // The opcode table: the numbers the interpreter's bodies test themselves
    // (the moves 1 and 3, the label 11, the block openers 13, 16 and 44 with
    // else 14 and end-if 15, the loop 35 and 36) reach those bodies; the label
    // and end-if are markers that do nothing; every other body takes the next
    // free number in the interpreter's order.
    {
        const uint32_t NOP = 0x4ACDAEu, MOVE = 0x4B4845u;
        const std::map<int, uint32_t> fixed = {{1, MOVE}, {3, MOVE}, {11, NOP}, {13, 0x4AE010u}, {14, 0x4AE589u},
                                               {15, NOP}, {16, 0x4AE79Du}, {35, 0x4B2108u}, {36, 0x4B2BECu},
                                               {44, 0x4B4282u}};
        std::set<uint32_t> taken;
        for (const auto& e : fixed) taken.insert(e.second);
        std::vector<uint32_t> rest;
        for (const gk_case<sc_ctx>& b : sc_bodies)
            if ((b.addr < 0x4B11A0u || b.addr > 0x4B12C8u) && !taken.count(b.addr)) rest.push_back(b.addr);
        size_t next = 0;
        for (int op = 0; op <= SC_OP_LAST; op++) {
            auto it = fixed.find(op);
            const uint32_t body = it != fixed.end() ? it->second : next < rest.size() ? rest[next++] : NOP;
            gm_wr32(lit::OpcodeTable + 4u * (uint32_t)op, body);
        }
    }
    restart_save_descriptors();
    // The object type record: its part array at +0 (plain elements), its name at +8.
    gmem_move(lit::ObjectTypeDescriptor, kit_rec(rec::ObjectTypeRecord::SIZE).dyn_array(0, 6).str(8).build(), 64, "whole");
    // The front end's page table: an index byte per page, then the bodies.
    const uint32_t bodies[] = {0x55A66D, 0x55BDC4, 0x55C7A9, 0x55CE5A, 0x55DD63, 0x55F100,
                               0x5603C7, 0x5653A8, 0x565F52, 0x5671E4, 0x5689E7};
    const int pages[] = {3, 10, 20, 30, 31, 32, 33, 40, 50, 1, 2};
    for (int p = 1; p <= 50; p++) gm_wr8(0x56A1BEu + (uint32_t)(p - 1), 0);
    for (int k = 0; k < 11; k++) gm_wr8(0x56A1BEu + (uint32_t)(pages[k] - 1), (uint8_t)(k + 1));
    gm_wr32(0x56A18Eu, 0x5693C2u);
    for (int k = 0; k < 11; k++) gm_wr32(0x56A18Eu + 4u * (uint32_t)(k + 1), bodies[k]);

    // The project: Form1, the other forms at the addresses New is given, the module.
    vbi_image im;
    vbi_object& f = vbi_form(im, "Form1");
    f.methods = methods_of(ML_FORM1, ML_FORM_BASE);
    f.controls = {vbi_control{"Timer2", 1, 0, 0}, vbi_control{"Drive1", 2, 0, 0}, vbi_control{"File1", 3, 0, 0},
                  vbi_control{"Picture1", 4, 0, 0}, vbi_control{"DisplayPicture", 5, 0, 0},
                  vbi_control{"Timer1", 6, VB_TIMER1_TIMER, 4719}};
    f.data = {true, (uint16_t)FORM1_DATA, arrays_of("me", 0)};
    f.statics = {true, (uint16_t)FORM1_STATICS, arrays_of("st", 0)};
    f.static_off = me::StaticBlock;
    f.info_at = lit::Form1Class;
    struct other { const char* name; int object; uint32_t info; } others[] = {
        {"SetupForm", ML_SETUPFORM, lit::SetupFormClass},
        {"ErrorForm", ML_ERRORFORM, lit::ErrorFormClass},
        {"KeyRelayForm", ML_KEYRELAY, lit::KeyRelayFormClass},
    };
    for (const other& o : others) {
        vbi_object& x = vbi_form(im, o.name);
        x.methods = methods_of(o.object, ML_FORM_BASE);
        x.data = {true, 0x100, {}};
        x.info_at = o.info;
    }
    vbi_object m;
    m.name = "Module1";
    m.form = false;
    m.module_at = MODULE_BASE;
    m.data = {true, 0x1400, arrays_of("gd", MODULE_BASE)};
    // The object-slot allocator's Static block, linked into the module's globals.
    m.statics = {true, 0x40, {}};
    m.static_block_size = 0x40;
    m.static_off = gd::SlotAllocStatics - MODULE_BASE;
    im.objects.push_back(m);
    // The message pump's module: its Static block is the MSG record the pump
    // hands to PeekMessageA, linked into PumpMessageStatics.
    vbi_object pump_module;
    pump_module.name = "Module2";
    pump_module.form = false;
    pump_module.module_at = MODULE_BASE;
    pump_module.statics = {true, 0x20, {}};
    pump_module.static_block_size = 0x20;
    pump_module.static_off = gd::PumpMessageStatics - MODULE_BASE;
    im.objects.push_back(pump_module);
    vbi_layout lay = vbi_build(im);
    for (size_t i = 0; i < im.objects.size(); i++)
        if (im.objects[i].form) gm_wr32(lay.objects[i].info + 4, lay.objtab);
    gi_declares();  // after the project: both write into the image's scratch area
    class_desc(lit::DirectX7Class, 0xE1211353u, 0x8E94, 0x11D1);
    class_desc(lit::GlobalClass, 0xFCFB3D23u, 0xA0FA, 0x1068);

    gi_fake_clock_dx(1000);
    g_prev_sink = dd_set_present_sink(sink);
    g_prev_pump = g_rt_pump;
    g_rt_pump = pump;
}

void WholeGameTest::TearDown() {
    dd_set_present_sink(g_prev_sink);
    g_rt_pump = g_prev_pump;
    g_dx7_hooks.ticks = nullptr;
    g_pic_image_dc = nullptr;
    g_pic_release_dc = nullptr;
    dsound_reset_for_tests();
    picture_reset_for_tests();
    g_rt_run_end = nullptr;
    memset(g_dik, 0, sizeof g_dik);
    g_running = 0;
    g_test = nullptr;
}

run_end WholeGameTest::run() {
    run_end r;
    apply_keys(0);
    g_running = 1;
    try {
        gi_result g = gi_run(ML_ENTRY, {});
        r.exit = g.exit;
        r.returned = g.exit == 0 && !g.capped;
    } catch (const stop_run&) {
        r.stopped = true;
    }
    g_running = 0;
    if (r.exit > 0 || r.returned) {
        // As the program's run ends: End is a normal end, anything else a fatal one.
        if (at_end) at_end();
        r.result = r.exit == 1 || r.returned ? 0 : 2;
        if (g_rt_run_end) g_rt_run_end(r.result);
    }
    return r;
}

uint32_t picture_colour(const std::string& name) {
    uint32_t c = 0x203040u;
    for (char ch : name) c = c * 31u + (uint8_t)ch;
    return c & 0xFFFFFFu;
}

// A small picture of one colour per name, so that a frame shows which one was drawn.
std::string picture_of(const std::string& name, int w, int h) {
    const uint32_t c = picture_colour(name);
    return kit_bmp24_of(w, h, [c](int, int) { return c; });
}

void WholeGameTest::write_packs() {
    std::vector<kit_kpa_member> menu;
    for (const char* n : {"over.png", "dim.png", "dimc.png", "spin.png", "full.png", "back.png", "rot.png",
                          "layer.png", "beam.png", "glow.png", "menu.bmp", "flash.png", "mask.bmp"})
        menu.push_back({n, picture_of(n, 16, 16)});
    for (int i = 0; i < 4; i++) menu.push_back({"puff" + std::to_string(i) + ".png", picture_of("puff", 16, 16)});
    for (int i = 1; i <= 7; i++) menu.push_back({"expl" + std::to_string(i) + ".png", picture_of("expl", 16, 16)});
    vfs_write(game_file("Data/Zevovuro.kpa"), kit_kpa_bytes(menu));
    // The menu pictures: two numbered backgrounds, two ship previews of 37 frames, the named ones.
    std::vector<kit_kpa_member> pics;
    for (int i = 0; i < 2; i++)
        for (const char* n : {"bgf", "bgg"}) pics.push_back({n + std::to_string(i) + ".png", picture_of(n, 32, 32)});
    for (int i = 0; i < 2; i++)
        for (int j = 0; j <= 36; j++) {
            std::string tail = "_0" + std::to_string(j);
            pics.push_back({"ship" + std::to_string(i) + "_0" + tail.substr(tail.size() - 2) + ".png",
                            picture_of("ship", 16, 16)});
        }
    for (const char* n : {"b.png", "c.png", "d0.png", "e0.png", "e1.png", "panel.png", "a.png"})
        pics.push_back({n, picture_of(n, 32, 16)});
    vfs_write(game_file("Data/Menu.kpa"), kit_kpa_bytes(pics));
    // The menu's sounds: short tones.
    std::vector<kit_kpa_member> sounds;
    std::vector<kit_kpa_member> logos;
    for (const char* n : {"logo1.png", "logo2.png", "logo3.png"}) logos.push_back({n, picture_of(n, 64, 32)});
    vfs_write(game_file("Data/Logo.kpa"), kit_kpa_bytes(logos));
    for (const char* n : {"move.wav", "a.wav", "c.wav", "logo.wav"}) {
        skit_wav_spec w;
        w.data = skit_pcm16(std::vector<int16_t>(441, 1000));
        std::vector<uint8_t> b = skit_wav(w);
        sounds.push_back({n, std::string(b.begin(), b.end())});
    }
    vfs_write(game_file("Data/Sound.kpa"), kit_kpa_bytes(sounds));
    // The campaign script: one stage, then the campaign's end.
    vfs_write(game_file("Data/Camp.kpa"),
              kit_kpa_bytes({{"camp.txt", "Zone Stage1|\r\nCurtain\r\n"}}));
    // The pause menu's picture.
    vfs_write(game_file("Data/Pause.kpa"), kit_kpa_bytes({{"pause.png", picture_of("pause.png", 400, 300)}}));
    // The status display's pictures, every name its picture set asks for.
    const char* status_names =
        "A.png B.png C.png D.png E.png F.png G.png H.png I.png J.png K.png L.png M.png N.png P2.png P3.png "
        "P4.png Q0.png Q1.png Q10.png Q11.png Q12.png Q13.png Q2.png Q3.png Q4.png Q5.png Q6.png Q7.png Q8.png "
        "Q9.png T011.png T021.png T031.png T041.png T051.png U0.png U1.png U2.png U3.png U4.png U5.png U6.png "
        "U7.png U8.png U9.png V0.png V1.png V2.png V3.png V4.png V5.png V6.png V7.png V8.png V9.png W0.png "
        "W1.png W2.png Y0.png Y1.png Y2.png Y3.png Y4.png Z0.png Z00.png Z01.png Z02.png Z03.png Z04.png "
        "Z05.png Z1.png Z10.png Z11.png Z12.png Z13.png Z14.png Z15.png Z2.png Z20.png Z21.png Z22.png Z23.png "
        "Z24.png Z25.png Z3.png Z30.png Z31.png Z32.png Z33.png Z34.png Z35.png Z4.png Z40.png Z41.png Z42.png "
        "Z43.png Z44.png Z45.png a00.png a01.png a02.png a03.png a04.png a05.png a10.png a11.png a12.png "
        "a13.png a14.png a15.png a20.png a21.png a22.png a23.png a24.png a25.png a30.png a31.png a32.png "
        "a33.png a34.png a35.png a40.png a41.png a42.png a43.png a44.png a45.png b0.png b1.png b2.png b3.png "
        "b4.png b5.png b6.png b7.png b8.png b9.png c1.png c10.png c11.png c12.png c13.png c14.png c15.png "
        "c16.png c17.png c18.png c19.png c2.png c20.png c21.png c22.png c23.png c24.png c25.png c26.png c27.png "
        "c28.png c29.png c3.png c30.png c31.png c32.png c4.png c5.png c6.png c7.png c8.png c9.png dimc.png "
        "f0g.png f0h.png f0j.png f0k.png f0l0.png f0l1.png f0n0.png f0n1.png f0n2.png ";
    std::vector<kit_kpa_member> status;
    for (const char* p = status_names; *p;) {
        const char* e = strchr(p, ' ');
        std::string n(p, e ? e : p + strlen(p));
        if (!n.empty()) status.push_back({n, picture_of(n, 16, 16)});
        p = e ? e + 1 : p + strlen(p);
    }
    vfs_write(game_file("Data/status"), kit_kpa_bytes(status));
    // The stage's music: the file only needs to be there.
    vfs_write(game_file("m.ogg"), "");
    // The stage's pack: its data file and the pictures its sprite sets name.
    write_stage_pack(*this, stage_opts());
}

void write_stage_pack(const WholeGameTest& t, const stage_opts& o) {
    vfs_write(t.game_file("Data/Stage1.kpa"),
              kit_kpa_bytes({{"Stage1.dat", stage_file(o)}, {"a.png", picture_of("a", 32, 16)}}));
}

std::string WholeGameTest::game_file(const std::string& rel) const { return roots.game + "/" + rel; }

std::vector<std::string> WholeGameTest::faults() const {
    std::vector<std::string> v;
    for (const std::string& l : kit_log()) {
        bool fatal = l.rfind("rtvb: ", 0) == 0 && l.rfind("rtvb: saída com código 0", 0) != 0;
        bool missing = l.find("ainda não implementado (chamado") != std::string::npos ||
                       (l.rfind("vb: Declare ", 0) == 0 && l.find("ainda não implementado") != std::string::npos);
        if (fatal || missing || l.find("TRAP") != std::string::npos || l.find("fora dos limites") != std::string::npos)
            v.push_back(l);
    }
    return v;
}

uint64_t WholeGameTest::heap_live_bytes() {
    uint64_t live = 0;
    for (uint32_t a = GM_HEAP_BASE; a < g_top;) {
        const uint32_t k = gm_rd32(a);
        if (k < GHEAP_MIN_CLASS || k > GHEAP_MAX_CLASS) {
            ADD_FAILURE() << "small heap: no block header at 0x" << std::hex << a;
            break;
        }
        if (gm_rd32(a + 4) == GHEAP_TAG) live += 1ull << k;
        a += 1u << k;
    }
    return live;
}

uint32_t WholeGameTest::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= frame_w || y >= frame_h) return 0;
    const uint8_t* p = &last_frame[((size_t)y * frame_w + x) * 4];
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

}  // namespace wgk
