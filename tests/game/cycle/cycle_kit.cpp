/*
 * Builds the simulated game machine that the start-up, main-cycle and event tests run on, then
 * runs game procedures on it. SetUp starts from a new machine, binds the run-time imports, plants
 * literals and constants at the addresses the game code reads, and gives the module and form
 * arrays their storage. Tests then put recording doubles over procedures and enter the game
 * through run or kit_call. The form address in me and the lines in logs are shared by the fixture,
 * its doubles and the tests.
 */
#include "cycle_kit.h"
#include <cstring>
#include "machine/rt.h"

namespace cyct {

const lit_text kLits[] = {
    {0x40E9C0u, "\\"}, {0x40E9C8u, "Saves"}, {0x40F814u, "pt"}, {0x40D518u, ""},
    {0x4135A8u, "Q1"}, {0x413648u, "|"}, {0x413654u, "Q2"}, {0x41368Cu, "Q3"}, {0x4136B4u, "inst"},
    {0x4136C4u, "Cap0"}, {0x4136F4u, "Cap1"}, {0x413734u, "Cap2"}, {0x4137A8u, "Cap3"}, {0x4137D4u, "Cap4"},
    {0x413808u, "Cap5"}, {0x413910u, "Cap6"}, {0x413940u, "Cap7"}, {0x413970u, "Cap8"}, {0x413998u, "Cap9"},
    {0x410218u, "/"}, {0x41345Cu, "/dire"}, {0x41346Cu, "/layer"}, {0x413480u, "/logit"}, {0x413194u, "/offset"},
    {0x4126D8u, "/tick"}, {0x413520u, "/dpath"}, {0x413448u, "DATA\\"}, {0x413494u, "old.log"},
    {0x4134ACu, "Delete old log?"}, {0x4134E4u, "= header ="}, {0x413500u, "Date: "}, {0x40FD9Cu, " "},
    {0x40FF4Cu, "."}, {0x413534u, "Two players?"}, {0x413554u, "Ship?"}, {0x413578u, "stg.d"},
    {0x413588u, "== end =="}, {0x413310u, "T3 "}, {0x413340u, "T4 "}, {0x412058u, ";"}, {0x4156A8u, "voices.pak"},
};
const int kLitCount = (int)(sizeof kLits / sizeof kLits[0]);
// Index i belongs to the caption literal Cap i, so the order matters and is not that of the
// addresses.
const uint32_t kCaseValues[10] = {0x401400u, 0x4016D0u, 0x401738u, 0x4024B8u, 0x4024B4u,
                                  0x401750u, 0x4024B0u, 0x4024ACu, 0x40171Cu, 0x4024A8u};

void CycleTest::SetUp() {
    // Some tests call SetUp again for each row of a table, so lines logged by the previous row
    // must go.
    logs.clear();
    gi_machine();
    gi_frame_cap(CYCLE_FRAME_CAP);
    vbglobal_reset_for_tests();
    app_reset_for_tests();
    controls_reset_for_tests();
    gi_imports_std();
    gi_declares();
    for (const char* n : {"__vbaErase", "__vbaRedim", "__vbaVarMove", "__vbaFreeObj", "__vbaFreeObjList", "__vbaObjSet",
                          "__vbaObjSetAddref", "__vbaVarCat", "__vbaNew2", "__vbaEnd", "#670", "#581", "#609", "#611",
                          "#535", "#594", "#593", "#533", "#530", "#529", "#580"})
        gi_import(n);
    for (int i = 0; i < kLitCount; i++) gi_lit_bstr(kLits[i].addr, kLits[i].text);
    gi_lit_r8(0x401390u, 4.0);    // Pi = 4 atan(1)
    gi_lit_r8(0x401398u, 1.0);
    gi_lit_r4(0x4013C0u, 10.0f);  // Kt
    gi_lit_r8(0x4013C8u, 3.0);    // Ky
    gi_lit_r8(0x4013D0u, 5.0);    // Kx
    gi_lit_r4(CAPTION_RANGE, 1.0f);
    // The values are 100 to 109 and the draw is 0, so Form_Load sets no caption until a test
    // rewrites them.
    for (int i = 0; i < 10; i++) gi_lit_r4(kCaseValues[i], 100.0f + (float)i);  // none matches 0

    // The form arrays below are placed relative to me, so the form must exist first.
    me = gi_form1();
    // Module arrays.
    gi_declared_array("gd", 0, gd::SlotPools);
    gi_declared_array("gd", 0, gd::JoyLeftCode);
    gi_declared_array("gd", 0, gd::JoyUpCode);
    gi_declared_array("gd", 0, gd::JoyRightCode);
    gi_declared_array("gd", 0, gd::JoyDownCode);
    gi_declared_array("gd", 0, gd::JoyButtonCode);
    // Form1 arrays.
    gi_declared_array("me", me, me::Players);
    gi_declared_array("me", me, me::PyrocoreParticles);
    gi_declared_array("me", me, me::PlayerWeapons);
    gm_wr32(gd::VbGlobalObject, vbglobal_new());
}

void CycleTest::log_double() {
    // The argument is the address of a string variable, hence the extra read before the text is
    // decoded.
    proc(0x5761A0u, "log", 1, [this](guest_cpu*, const std::vector<uint32_t>& a) {
        logs.push_back(kit_read_bstr(gm_rd32(a[0])));
        return 0u;
    });
}

int CycleTest::run(uint32_t target, std::initializer_list<uint32_t> extra) {
    std::vector<uint32_t> args{me};
    args.insert(args.end(), extra.begin(), extra.end());
    // Raised just around the run; the form goes in as the first argument word, before any extra
    // ones.
    g_running = 1;
    gi_result r = gi_run_v(target, args);
    g_running = 0;
    return r.exit;
}

}  // namespace cyct
