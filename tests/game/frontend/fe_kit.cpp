/*
 * Builds the world in which the front end runs under test, then reads back what it did. SetUp()
 * writes the jump table, literals and constants into the image, prepares Form1 and its data, and
 * puts a tracing double in place of each procedure it registers. A test then fills the script and
 * the answer queues, and run_front_end() executes the guest code. During the run the poll double
 * moves to the next script entry and the pacing double counts frames and can end the loop.
 * Afterwards count(), count_prefix() and frame() search the shared trace, whose "poll" lines mark
 * where frames begin.
 */
#include "fe_kit.h"
#include <cmath>
#include <cstdio>
#include "vbrt/bstr.h"
#include "machine/gheap.h"

namespace fek {

const char* const kLangCharset = "xa";
const char* const kLangDefault = "xb";
const char* const kLangOther = "xc";

namespace {

// Body addresses of the page table, target index k + 1 for page kPages[k].
const uint32_t kBodies[] = {0x55A66D, 0x55BDC4, 0x55C7A9, 0x55CE5A, 0x55DD63, 0x55F100,
                            0x5603C7, 0x5653A8, 0x565F52, 0x5671E4, 0x5689E7};
// The order must match kBodies entry by entry, not numerically. Page 30 is entry 3, so its byte
// becomes 4 and slot 4 of the table receives 0x55CE5A.
const int kPages[] = {3, 10, 20, 30, 31, 32, 33, 40, 50, 1, 2};

// Texts of the image under a tag made of their address's last hex digits
// (three where the next literal lies within 14 bytes).
const uint32_t kTexts4[] = {0x40FB9C, 0x41425C, 0x414274, 0x4142A4, 0x4142C8, 0x4142F4, 0x4132B8, 0x414304,
                            0x41431C, 0x415664, 0x412BDC, 0x41008C, 0x413B68, 0x413B80, 0x41104C, 0x413BA0,
                            0x413BB8, 0x413BCC, 0x4112A4, 0x413BEC, 0x413C14, 0x413C38, 0x413C60, 0x413C84,
                            0x413CA8, 0x413CCC, 0x413CEC, 0x41254C};
// A BSTR of three characters takes 4 bytes of length, 6 of text and 2 of terminator, 12 in all,
// which just fits between 0x4143B8 and 0x4143C4.
const uint32_t kTexts3[] = {0x414348, 0x414358, 0x414368, 0x414380, 0x414398, 0x4143A8, 0x4143B8, 0x4143C4,
                            0x4143D4, 0x4143EC, 0x414404, 0x414414, 0x414424, 0x414430, 0x414440, 0x414454,
                            0x412678, 0x412688, 0x413C08};

// dbl selects the width written to the image: eight bytes when true, four when false. It must
// agree with how the guest code loads the constant, and a four-byte value is rounded to float
// first.
struct pool_value { uint32_t addr; bool dbl; double v; };
const pool_value kPool[] = {
    {0x4024B4, false, 4.0},   // page easing divisor
    {0x401390, true, 4.0},    // panel slide divisor
    {0x401398, true, 1.0},    // panel slide subtrahend; strip extent to the left
    {0x4016D0, false, 1.0},   // background fade threshold
    {0x407AC0, true, 0.05},   // background fade step
    {0x404590, true, 0.5},    // fade to ScriptTimeScale
    {0x402388, false, 20.0},  // ripple centre; item text y
    {0x403940, false, 10.0},  // ripple amplitude
    {0x4016C8, true, 600.0},  // strip extent to the right
    {0x402648, true, 2.0},    // strip height
    {0x406218, true, 1.5},    // white layer angle factor
    {0x406220, false, 0.1},   // spark chance
    {0x401868, false, 5.0},   // slide target
    {0x4024B8, false, 2.0},   // slide divisor and step
    {0x401400, false, 0.5},   // slide floor
    {0x401768, false, 30.0},  {0x406214, false, 40.0},  // item panel
    {0x40620C, false, 50.0},  {0x406210, false, 60.0},  // marker
    {0x406204, false, 70.0},  {0x406208, false, 80.0},  // bottom
    {0x402374, false, 90.0},  {0x4023C8, false, 100.0}, {0x406200, false, 91.0}, {0x404494, false, 101.0},
    {0x4061F8, false, 110.0}, {0x4061FC, false, 120.0}, {0x4037B0, false, 111.0},
};

// Keeps the low 16 or 12 bits and pads with zeros, so 0x41008C gives "008C" with four digits and
// 0x414348 gives "348" with three. Two addresses that agree in those digits would get the same
// tag.
std::string tag(uint32_t a, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, a & (digits == 3 ? 0xFFFu : 0xFFFFu));
    return b;
}

}  // namespace

// Resets every scripted answer and counter before building the machine, because a test may call
// SetUp() again on the same object to run several cases. A new field that a run changes has to be
// reset here too.
void FrontEndTest::SetUp() {
    script.clear();
    polls = 0;
    now = keys();
    focus = true;
    play_result = -1;
    playing.clear();
    rnd.clear();
    rnd_calls = 0;
    rnd_unscripted = 0;
    stop_after = 0;
    texts.clear();
    gi_machine();
    gi_imports_std();
    gi_declares();
    for (const char* n : {"__vbaOnError", "__vbaObjSet", "__vbaFreeObj", "#589", "__vbaLenBstr", "#608"}) gi_import(n);
    // Scripted draws are used up first. Only the others advance rnd_unscripted, so adding scripted
    // values does not shift the irregular sequence: after two scripted draws the third still gets
    // number 0. The result goes back on the FPU stack, not in the returned register value.
    gi_import_double("#593", 1, 0, [this](guest_cpu* cpu, const std::vector<uint32_t>&) {
        rnd_calls++;
        float v;
        if (!rnd.empty()) { v = rnd.front(); rnd.pop_front(); }
        else v = (float)gi_rnd_irregular((uint32_t)rnd_unscripted++);
        fpu_push(cpu, v);
        return 0u;
    });
    // The image: jump table, texts, languages, constants.
    for (int p = 1; p <= 50; p++) gm_wr8(0x56A1BE + (uint32_t)(p - 1), 0);
    // The table works in two steps: the byte at page - 1 picks a slot, and the slot holds the code
    // address. Slots 0 to 11 take 48 bytes and end exactly at 0x56A1BE, where the bytes begin, so
    // a twelfth page would overwrite them.
    for (int k = 0; k < 11; k++) gm_wr8(0x56A1BE + (uint32_t)(kPages[k] - 1), (uint8_t)(k + 1));
    // Slot 0 is the target of the pages whose byte stayed 0, such as page 4.
    gm_wr32(0x56A18E, 0x5693C2);
    for (int k = 0; k < 11; k++) gm_wr32(0x56A18E + 4u * (uint32_t)(k + 1), kBodies[k]);
    for (uint32_t a : kTexts4) gi_lit_bstr(a, tag(a, 4).c_str());
    for (uint32_t a : kTexts3) gi_lit_bstr(a, tag(a, 3).c_str());
    gi_lit_bstr(lit::CharsetLanguage, kLangCharset);
    gi_lit_bstr(lit::DefaultLanguage, kLangDefault);
    gi_lit_bstr(lit::OtherLanguage, kLangOther);
    gi_lit_bstr(lit::EmptyString, "");
    for (const pool_value& p : kPool) {
        if (p.dbl) gi_lit_r8(p.addr, p.v);
        else gi_lit_r4(p.addr, (float)p.v);
    }
    // Form1 and the data the front end reads.
    me = gi_form1();
    statics = gi_form1_statics(me);
    sprites = gi_declared_dyn("gd", 0, gd::SpriteDefs, SPRITES + 1);
    // Each quad gets its own small number, so the first argument in a drawing line of the trace
    // tells which one was used.
    gm_wr32(me + me::QuadBackground, Q_BACKGROUND);
    gm_wr32(me + me::QuadScreenDim, Q_SCREENDIM);
    gm_wr32(me + me::QuadFullScreen, Q_FULLSCREEN);
    gm_wr32(me + me::MenuQuadF, Q_MENU_F);
    gm_wr32(me + me::MenuQuadG, Q_MENU_G);
    gm_wr32(me + me::QuadMenuPicture, Q_HEADER);
    gm_wr32(me + me::SndMenuMove, 7);
    gi_declared_array("me", me, me::MenuItemTexts);
    gi_declared_array("me", me, me::MenuItemSlide);
    gi_declared_array("me", me, me::MenuQuadD);
    gi_declared_array("me", me, me::MenuQuadE);
    gi_declared_array("me", me, me::Players);
    gi_declared_array("me", me, me::ShipPreviewFrames);
    gi_declared_array("gd", 0, gd::HighscoreTable);
    keystate = gi_declared_array("gd", 0, gd::KeyState);
    gm_wr32(gd::MainWindowHandle, HWND);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    gm_wr16(gd::LogEnabled, GK_TRUE);
    gi_str(gd::SoundFolder, "S\\");
    gi_str(gd::AppFolder, "A\\");
    // The run starts with the first language code; a test that wants another calls language()
    // after SetUp() and before run_front_end().
    language(kLangCharset);

    // The back buffer and File1.
    backbuffer = gi_object("BackBuffer", {gi_method(0x68, "getdc", "L", [](guest_cpu*, const std::vector<uint32_t>& a) {
                                              // The first argument is the object itself, so the
                                              // out pointer for the device context is a[1].
                                              gm_wr32(a[1], 0xDC);
                                              return 0u;
                                          }, 0, true),
                                          gi_method(0xB0, "releasedc", "v", nullptr, 0, true)});
    gm_wr32(me + me::BackBuffer, backbuffer);
    file1 = gi_object("File1", {gi_method(0xAC, "path", "v", [](guest_cpu*, const std::vector<uint32_t>& a) {
                                    gi_trace().push_back("file1_path " + kit_read_bstr(a[1]));
                                    return 0u;
                                })});
    gi_form1_double(0x304, "file1", 0, [this](guest_cpu*, const std::vector<uint32_t>&) { return file1; });

    // Input: the poll steps the script; the tests answer from the current frame.
    gi_trace_proc(0x5780C0, "poll", "", [this](guest_cpu*, const std::vector<uint32_t>&) {
        // Uses the count before it is raised, so the first poll reads script[0]. With three
        // entries, polls 0, 1 and 2 read them in turn and poll 3 reads entry 2 again. An empty
        // script leaves now as the test set it.
        if (!script.empty()) now = script[(size_t)polls < script.size() ? (size_t)polls : script.size() - 1];
        polls++;
        // Every code is rewritten on each poll, so a key missing from the new entry counts as
        // released.
        for (int c = 0; c < (int)gi_array_count("gd", gd::KeyState); c++)
            gm_wr16(gk_fixed_elem(gd::KeyState, c), now.codes.count(c) ? 0x80 : 0);
        // A character still waiting in TypedChar is not overwritten. If the last script entry has
        // one, it is typed again on each later poll that finds the slot cleared.
        if (now.typed && gm_rd16(gd::TypedChar) == 0) gm_wr16(gd::TypedChar, (uint16_t)now.typed);
        return 0u;
    });
    // The action tests take the player by reference: the script holds the
    // first player's actions, every other player holds none.
    auto answer = [](bool keys::*k, keys* now, bool per_player) {
        // Holds a pointer to now, not a copy, so the answer follows the frame that the last poll
        // selected.
        return [k, now, per_player](guest_cpu*, const std::vector<uint32_t>& a) {
            // The result pointer is the last argument in both forms. The menu key test has no
            // player argument, so a[1] may be read only when per_player is set.
            const bool mine = !per_player || gm_rdi32(a[1]) == 0;
            gm_wr16(a.back(), mine && (*now).*k ? GK_TRUE : GK_FALSE);
            return 0u;
        };
    };
    gi_trace_form1(f1::g_00550340, "confirm", "L.", answer(&keys::confirm, &now, true));
    gi_trace_form1(f1::g_005506C0, "back", "L.", answer(&keys::back, &now, true));
    gi_trace_form1(f1::g_00550610, "down", "L.", answer(&keys::down, &now, true));
    gi_trace_form1(f1::g_005504B0, "up", "L.", answer(&keys::up, &now, true));
    gi_trace_form1(f1::g_00550790, "menu_key", ".", answer(&keys::menu, &now, false));
    // 0x999 differs from HWND, so the front end sees another window holding the focus.
    gi_trace_proc(0x40DE2C, "focus", "", [this](guest_cpu*, const std::vector<uint32_t>&) { return focus ? HWND : 0x999u; });

    // Music, log, rumble, message pump, high scores.
    gi_trace_proc(0x40D144, "play_ogg", "v", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // Overwrites the line just traced for this call, so that the trace shows the file name
        // instead of an address.
        trace.back() = "play_ogg " + std::string((const char*)gmem_range(a[0], 1, "play_ogg"));
        return (uint32_t)play_result;
    });
    gi_trace_proc(0x40D18C, "ogg_playing", "", [this](guest_cpu*, const std::vector<uint32_t>&) {
        // Once the queue is used up the answer returns to 1: a queue of {0} reports silence once
        // and playing music from the next call on.
        int32_t v = 1;
        if (!playing.empty()) { v = playing.front(); playing.pop_front(); }
        return (uint32_t)v;
    });
    gi_trace_proc(0x40D210, "update_ogg", "");
    gi_trace_proc(0x40D1CC, "stop_ogg", "");
    gi_trace_proc(0x40D2A0, "ogg_volume", "v");
    gi_trace_proc(0x5761A0, "log", "S");
    gi_trace_proc(0x57A190, "rumble", "L.");
    gi_trace_proc(0x57A3C0, "rumble_stop", ".");
    gi_trace_proc(0x585110, "pump", "");
    gi_trace_proc(0x576E60, "hs_toggle", "");

    // Form1 methods of other subsystems.
    gi_trace_form1(f1::g_004EF1D0, "snd_release", "");
    gi_trace_form1(f1::g_00550830, "menu_sounds", "");
    gi_trace_form1(f1::g_004A6370, "reset_tables", "");
    gi_trace_form1(f1::g_00553730, "logo", "SSLLII");
    gi_trace_form1(f1::g_00551930, "video", "SS");
    gi_trace_form1(f1::g_004EEAA0, "sound", "L.....");
    gi_trace_form1(f1::g_004A9FA0, "flash", "");
    gi_trace_form1(f1::g_00506EA0, "blend_on", "");
    gi_trace_form1(f1::g_005071C0, "blend_off", "");
    gi_trace_form1(f1::g_005064E0, "colour", "Lffff");
    gi_trace_form1(f1::g_004D13C0, "full", "LffffI");
    gi_trace_form1(f1::g_004D1190, "at", "LvvI");
    gi_trace_form1(f1::g_004EDF80, "sparks", "L");
    gi_trace_form1(f1::g_004EB7E0, "particles", "");
    gi_trace_form1(f1::g_00538260, "overlays", ".");
    gi_trace_form1(f1::g_004D0D80, "present", "I");
    gi_trace_form1(f1::g_00505950, "pace", "L", [this](guest_cpu*, const std::vector<uint32_t>&) {
        // The tick comes first in the condition so that frames are counted even when stop_after is
        // 0. With stop_after 3, the third call writes GameState 10, and so does each later one.
        if (gi_frame_tick("the front end's pacing") >= stop_after && stop_after) gm_wr32(gd::GameState, 10);
        return 0u;
    });
    gi_trace_form1(f1::g_00545C70, "transition", "LI");
    gi_trace_form1(f1::g_00529600, "priority", "");
    gi_trace_form1(f1::g_00546C30, "closing", "");
    gi_trace_form1(f1::g_004E9DF0, "sin", "v.", [](guest_cpu*, const std::vector<uint32_t>& a) {
        // The remainder keeps the sign in C++, so -90 stays -90, becomes 270 after adding 360, and
        // yields -1. The second remainder brings angles that were already positive back below 360.
        int32_t d = (((int32_t)a[1] % 360) + 360) % 360;
        gm_wrf(a[2], (float)std::sin(d * M_PI / 180.0));
        return 0u;
    });
    gi_trace_form1(f1::g_00506270, "rect", "Lffff");
    gi_trace_form1(f1::g_005072D0, "draw", "vI");
    gi_trace_form1(f1::g_004EDAE0, "spawn", "LvvvLLI");
    gi_trace_proc(0x57DE40, "font", "LSv");
    gi_trace_proc(0x57DD50, "text", "SvvLLLI", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // The text arrives by reference: a[0] is the address of a string variable, which has to be
        // read once to reach the BSTR.
        texts.push_back(kit_read_bstr(gm_rd32(a[0])));
        return 0u;
    });
    gi_trace_proc(0x57DF40, "font_drop", "L");
    // Bounds a run whose script never leaves the menu loop; run_front_end() reports a capped run
    // as false.
    gi_frame_cap(400);
}

// Index 0 also gives 0, although the array has that element, because the pictures start at 1.
uint32_t FrontEndTest::sprite(int i) const {
    if (i < 1 || i > (int)SPRITES) return 0;
    return gk_elem(sprites, i);
}

void FrontEndTest::language(const char* code) { gi_str(gd::LanguageCode, code); }

std::string FrontEndTest::item(int k) const {
    // An element that cannot be located and an empty text both come back as "", so a test cannot
    // tell them apart by this result.
    uint32_t e = gk_fixed_elem(me + me::MenuItemTexts, k);
    return e ? kit_read_bstr(gm_rd32(e)) : "";
}

bool FrontEndTest::run_front_end() {
    // Form1 is the only argument. A nonzero eax counts as failure as well, since the method
    // returns an HRESULT there.
    gi_result r = gi_run(0x559630, {me});
    return r.exit == 0 && !r.capped && r.eax == 0;
}

int FrontEndTest::count(const std::string& line) const {
    int n = 0;
    // The whole line must match, arguments included: "sound 7" does not count "sound 71".
    for (const std::string& l : trace) n += l == line;
    return n;
}
int live_blocks() {
    int n = 0;
    // The first word of a block header is the base-2 logarithm of the block's size, so a 5 there
    // moves on by 32 bytes. The second word equals GHEAP_TAG only while the block is in use; other
    // blocks are stepped over but not counted.
    for (uint32_t a = GM_HEAP_BASE; a < g_top; a += 1u << gm_rd32(a)) n += gm_rd32(a + 4) == GHEAP_TAG;
    return n;
}

int FrontEndTest::count_prefix(const std::string& prefix) const {
    int n = 0;
    // A prefix without a trailing space also takes in longer names: "font" counts the "font_drop"
    // lines, and "rumble" the "rumble_stop" ones.
    for (const std::string& l : trace) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// k counts from 0, and lines traced before the first poll belong to no frame. The result is empty
// when there were not enough polls.
std::vector<std::string> FrontEndTest::frame(int k) const {
    size_t at = 0;
    for (int i = 0; i <= k; i++) {
        // Each search after the first starts one past the previous hit; starting at the hit itself
        // would find the same poll again.
        at = gi_trace_find("poll", i ? at + 1 : 0);
        if (at >= trace.size()) return {};
    }
    // For the last frame no further poll exists, and the range then runs to the end of the trace.
    // This relies on a failed search returning trace.size().
    size_t end = gi_trace_find("poll", at + 1);
    return std::vector<std::string>(trace.begin() + (long)at, trace.begin() + (long)end);
}

}  // namespace fek
