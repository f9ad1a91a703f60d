// Start-up when DirectDraw refuses a display surface: a surface the video
// memory refuses is made again in system memory and the game goes on; a
// back buffer refused in both, or a device that cannot be made on what is
// left, hands the error number to the DirectX error window, which logs it,
// fills its texts and is shown, and the run ends with End before any frame.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <map>
#include "dx7/dx7.h"
#include "dx7/ddraw.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/media/media_internal.h"
#include "kit/image_kit.h"
#include "machine/gmem.h"
#include "machine/imports.h"

namespace wgk {
namespace {

enum : uint32_t {
    DDERR_OUTOFVIDEOMEMORY = 0x8876017Cu, DDERR_SURFACELOST = 0x887601C2u,
    // The capabilities the display preparation asks for.
    CAPS_PRIMARY_VIDEO = 0x4200u, CAPS_BACK_VIDEO = 0x6040u, CAPS_BACK_SYSTEM = 0x2840u,
    CAPS_ATTACHED_VIDEO = 0x4004u, CAPS_ATTACHED_SYSTEM = 0x804u,
};
enum : int32_t { PAGE_MAIN = 3, KEY_ESCAPE = 1 };

std::map<uint32_t, uint32_t> g_refused;   // capabilities -> HRESULT


class DirectXStartup : public WholeGameTest {
protected:
    int logo_frames = -1;
    void SetUp() override {
        WholeGameTest::SetUp();
        md_dxerror_forget_logged();
        g_refused.clear();
        g_dd_surface_refusal = [](uint32_t caps) {
            auto it = g_refused.find(caps);
            return it == g_refused.end() ? 0u : it->second;
        };
    }
    void TearDown() override {
        g_dd_surface_refusal = nullptr;
        g_refused.clear();
        WholeGameTest::TearDown();
    }
    int32_t page() const { return g_form1 ? gm_rdi32(gk_form1_statics(g_form1) + st::MenuPage) : -1; }
    // The options file in its oldest layout, full screen at 16 bits.
    void full_screen() {
        std::string b = "1 ";
        const int32_t zero = 0, depth = 16;
        const int16_t off = 0;
        b.append((const char*)&zero, 4);
        for (int i = 0; i < 4; i++) b.append((const char*)&off, 2);   // language, blend, window, sound
        b.append((const char*)&depth, 4);
        vfs_write(roots.appdata + "/config.cfg", b);
    }
    std::string log_line(const std::string& s) const { return "jogo> " + s; }
};

// What DirectDraw refuses, and how the start-up ends.
struct refusal_case {
    const char* what;
    bool windowed;
    std::map<uint32_t, uint32_t> refused;
    std::vector<std::string> lines;   // log lines of the media layer, each once
    uint32_t context;                 // 0: the game goes on to the title menu; else the error's context literal
    int64_t number;                   // the error number the window is given
    bool known;                       // a row of the DirectDraw chain with texts holds it
};

TEST_F(DirectXStartup, RefusedSurfacesAreRetriedOrEndTheRunThroughTheErrorWindow) {
    const refusal_case cases[] = {
        {"windowed, the video memory refusing the primary surface and the back buffer", true,
         {{CAPS_PRIMARY_VIDEO, DDERR_OUTOFVIDEOMEMORY}, {CAPS_BACK_VIDEO, DDERR_OUTOFVIDEOMEMORY}},
         {"primary in system", "back in system"}, 0, 0, false},
        {"windowed, the back buffer refused in both memories", true,
         {{CAPS_BACK_VIDEO, DDERR_OUTOFVIDEOMEMORY}, {CAPS_BACK_SYSTEM, DX_E_OUTOFMEMORY}},
         {"primary in video"}, 0x411948u, (int32_t)DX_E_OUTOFMEMORY, false},
        {"full screen, the attached back buffer lost in both memories", false,
         {{CAPS_ATTACHED_VIDEO, DDERR_SURFACELOST}, {CAPS_ATTACHED_SYSTEM, DDERR_SURFACELOST}},
         {"primary in video"}, 0x411948u, (int32_t)DDERR_SURFACELOST, true},
        {"full screen, the attached back buffer only in system memory (the device is asked for on the back buffer, which is left Nothing)", false,
         {{CAPS_ATTACHED_VIDEO, DDERR_OUTOFVIDEOMEMORY}},
         {"primary in video", "back in system"}, 0x411AA4u, (int32_t)DX_E_INVALIDARG, false},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) {   // a fresh machine for each start-up
            TearDown();
            SetUp();
        }
        g_refused = c.refused;
        if (!c.windowed) full_screen();
        logo_frames = -1;
        // Until the title menu opens, the menu key cuts each logo screen short.
        stop_when = [this](int frame) {
            if (page() == PAGE_MAIN) return true;
            if (frame % 8 == 0) {
                keys.push_back({frame + 1, {KEY_ESCAPE}});
                keys.push_back({frame + 3, {}});
            }
            return false;
        };
        max_frames = 300;
        run_end r = run();
        for (const std::string& l : c.lines) EXPECT_EQ(kit_log_count(log_line(l).c_str()), 1) << l << "\n" << kit_log_text();
        if (!c.context) {
            // The game goes on: the title menu is presented.
            EXPECT_TRUE(r.stopped) << kit_log_text();
            EXPECT_EQ(faults({"HRESULT 0x8876017c"}), std::vector<std::string>{}) << kit_log_text();
            EXPECT_EQ(kit_log_count("DX error"), 0);
            EXPECT_EQ(frame_w, 800);
            EXPECT_NE(pixel(790, 40), 0u);
            continue;
        }
        // The run ends with End (a normal end of the program) before any frame.
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.exit, 1) << kit_log_text();
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(presented(), 0);
        EXPECT_EQ(faults({"HRESULT 0x", "chamado em Nothing: erro 91"}), std::vector<std::string>{}) << kit_log_text();
        // The window's texts: a number of a row with texts shows the row's name and description and the
        // number as its code; any other number the unknown number's texts, Str of the number as its
        // description. The detailed text ends with the language's prefix and the context.
        const std::string sep = image_text(0x40FD9Cu), bar = image_text(0x413648u);
        const std::string context = image_text(0x411880u) + image_text(c.context), code = std::to_string(c.number);
        const std::string name = image_text(c.known ? 0x421444u : 0x42A2ECu);
        const std::string desc = c.known ? image_text(0x4214C8u) : c.number < 0 ? code : " " + code;
        const std::string title = image_text(c.known ? 0x42A418u : 0x42A304u);
        EXPECT_EQ(kit_log_count(log_line(image_text(0x42A2D0u)).c_str()), 1) << kit_log_text();
        const std::string detail_head = name + sep + code + sep + desc + bar;
        EXPECT_EQ(kit_log_count(log_line(detail_head).c_str()), 1) << detail_head << "\n" << kit_log_text();
        EXPECT_EQ(kit_log_count((bar + context).c_str()), 2) << kit_log_text();   // the log line and the text box
        EXPECT_EQ(kit_log_count(("vb: ErrorForm.TitleLabel.Caption = \"" + title + "\"").c_str()), 1);
        EXPECT_EQ(kit_log_count(("vb: ErrorForm.NameLabel.Caption = \"" + name + "\"").c_str()), 1);
        EXPECT_EQ(kit_log_count(("vb: ErrorForm.DetailText.Text = \"" + desc + bar).c_str()), 1);
        EXPECT_EQ(kit_log_count(("vb: ErrorForm.CodeLabel.Caption = \"" + code + "\"").c_str()), 1);
        EXPECT_EQ(kit_log_count("vb: ErrorForm.Show (sem janela no port"), 1);
        EXPECT_EQ(kit_log_count("<- data"), 0);
    }
}

// The DirectDraw chain's code as the error window reads it: for each row, a
// test of the number (a call of __vbaVarTstEq, directly or through a register
// loaded with its slot), then its body, whose first two text literals are the
// row's name and description, loaded in the ways the game's code loads
// literals. The rows whose texts are known keep them; every other row gets
// "ROW n" and "row n text", written after the code.
void write_ddraw_chain(uint32_t tst_slot) {
    enum : uint32_t { START = 0x56D8BFu, END = 0x570A52u, POOL = 0x56F000u };
    std::vector<uint8_t> code;
    auto u32 = [&](uint32_t v) { for (int k = 0; k < 4; k++) code.push_back((uint8_t)(v >> (8 * k))); };
    auto bytes = [&](std::initializer_list<uint8_t> b) { code.insert(code.end(), b); };
    bytes({0x8B, 0x35});   // mov esi, [slot of __vbaVarTstEq]
    u32(tst_slot);
    uint32_t pool = POOL;
    auto literal = [&](const std::string& t) {
        const uint32_t at = pool + 4;
        gi_lit_bstr(at, t.c_str());
        pool = at + 2 * (uint32_t)t.size() + 2;
        pool = (pool + 3u) & ~3u;
        return at;
    };
    // The rows of keys 0, 5 and DDERR_SURFACELOST; the chain's 112 rows stand in the image's order, the
    // number's row (DDERR_OUTOFVIDEOMEMORY) 87th.
    const std::map<int, std::pair<uint32_t, uint32_t>> known = {
        {0, {0x41C284u, 0x41C618u}}, {30, {0x41C320u, 0x41C34Cu}}, {98, {0x421444u, 0x4214C8u}}};
    for (int r = 0; r < 112; r++) {
        if (r % 2) bytes({0xFF, 0xD6});   // call esi
        else {
            bytes({0xFF, 0x15});          // call [slot]
            u32(tst_slot);
        }
        uint32_t name, desc;
        auto k = known.find(r);
        if (k != known.end()) {
            name = k->second.first;
            desc = k->second.second;
        } else {
            name = literal("ROW " + std::to_string(r));
            desc = literal("row " + std::to_string(r) + " text");
        }
        // The name and the description, each in one of the literal loads the code uses.
        for (int part = 0; part < 2; part++) {
            const uint32_t v = part ? desc : name;
            switch ((r + part) % 6) {
            case 0: bytes({0x68}); break;                     // push imm32
            case 1: bytes({(uint8_t)(0xB8 + r % 8)}); break;  // mov r32, imm32
            case 2: bytes({0xC7, 0x45, 0xE0}); break;         // mov [ebp-20h], imm32
            case 3: bytes({0xC7, 0x85, 0x40, 0xFF, 0xFF, 0xFF}); break;   // mov [ebp-0C0h], imm32
            case 4: bytes({0xC7, 0x44, 0x24, 0x10}); break;   // mov [esp+10h], imm32
            default: bytes({0xC7, 0x84, 0x24, 0x00, 0x01, 0x00, 0x00}); break;   // mov [esp+100h], imm32
            }
            u32(v);
        }
        bytes({0x90});   // the rest of the body
    }
    ASSERT_LT(START + code.size(), (uint32_t)POOL);
    ASSERT_LT(pool, (uint32_t)END);
    gmem_write(START, code.data(), code.size(), "test");
}

TEST_F(DirectXStartup, TheErrorWindowShowsTheTextsTheChainsCodeGivesTheNumbersRow) {
    write_ddraw_chain(imports_slot("__vbaVarTstEq"));
    g_refused = {{CAPS_BACK_VIDEO, DDERR_OUTOFVIDEOMEMORY}, {CAPS_BACK_SYSTEM, DDERR_OUTOFVIDEOMEMORY}};
    max_frames = 50;
    run_end r = run();
    EXPECT_EQ(r.exit, 1) << kit_log_text();
    EXPECT_EQ(presented(), 0);
    EXPECT_EQ(faults({"HRESULT 0x8876017c"}), std::vector<std::string>{}) << kit_log_text();
    // The chain read back whole: no row is shown as unknown, and the number's row (87th) has its texts.
    EXPECT_EQ(kit_log_count("g_0056A4E0:"), 0) << kit_log_text();
    const std::string sep = image_text(0x40FD9Cu), bar = image_text(0x413648u);
    const std::string code = std::to_string((int32_t)DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(kit_log_count(("jogo> ROW 86" + sep + code + sep + "row 86 text" + bar).c_str()), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count(("vb: ErrorForm.TitleLabel.Caption = \"" + image_text(0x42A418u) + "\"").c_str()), 1);
    EXPECT_EQ(kit_log_count("vb: ErrorForm.NameLabel.Caption = \"ROW 86\""), 1);
    EXPECT_EQ(kit_log_count(("vb: ErrorForm.DetailText.Text = \"row 86 text" + bar).c_str()), 1);
    EXPECT_EQ(kit_log_count(("vb: ErrorForm.CodeLabel.Caption = \"" + code + "\"").c_str()), 1);
}

}  // namespace
}  // namespace wgk
