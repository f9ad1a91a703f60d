// Colour packing, temporary folder, desktop height, data folders, system
// queries and the message pump.
#include "kit/gameimg.h"
#include "kit/vfs_fixture.h"
#include "game/common/gamedata.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"
#include <algorithm>

namespace {

// Runs the game's helper routines by address and checks their results, the globals they set and
// the system calls they make. SetUp fills in the literals that the colour and path routines read
// from the image, so a test that rebuilds the machine has to set again those it needs. Some tests
// answer the system calls with doubles to reach rare cases, others let the host or the virtual
// disk answer. Arguments mostly go by reference, which is why small cells are allocated before the
// calls.
class ModHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        gi_declares();
        gi_lit_bstr(lit::Backslash, "\\");
        gi_lit_r4(lit::ColourScale, 255.0f);
        gi_lit_r8(lit::ColourBias, 2147483648.0);
    }
    uint32_t single(float v) {
        uint32_t a = kit_alloc(4);
        gm_wrf(a, v);
        return a;
    }
};

TEST_F(ModHelpers, ColourPacking) {
    struct row { float r, g, b, a; uint32_t want; float scale = 255.0f; };
    // Each component is multiplied by the scale, rounded and clamped to 0..255, then packed as A,
    // R, G, B from the top byte down. In the fifth row 0.2, 0.4, 0.6 and 0.8 become 51, 102, 153
    // and 204, that is 33, 66, 99 and CC, hence 0xCC336699.
    const row rows[] = {
        {1.0f, 128.0f / 255.0f, 0.0f, 1.0f, 0xFFFF8000u},       // A >= 128: negative Long with the same bits
        {-0.5f, 2.0f, 0.5f, 0.0f, 0x0000FF80u},                   // clamped below 0 and above 255; 127.5 ties to even
        {0.0f, 0.0f, 0.0f, 127.0f / 255.0f, 0x7F000000u},
        {0.0f, 0.0f, 0.0f, 128.0f / 255.0f, 0x80000000u},
        {0.2f, 0.4f, 0.6f, 0.8f, 0xCC336699u},
        // The scale is the image's, not the clamp's 255: 300, 150, 75 and 120.
        {1.0f, 0.5f, 0.25f, 0.4f, 0x78FF964Bu, 300.0f},
        {256.0f / 300.0f, 255.0f / 300.0f, 0.0f, 128.0f / 300.0f, 0x80FFFF00u, 300.0f},
    };
    for (auto& r : rows) {
        // The scale is written for each row, because the last two rows use 300 in place of the
        // default 255.
        gi_lit_r4(lit::ColourScale, r.scale);
        int removed = -1;
        uint32_t v = kit_call(0x577E70, {single(r.r), single(r.g), single(r.b), single(r.a)}, &removed);
        EXPECT_EQ(v, r.want) << r.r << " " << r.g << " " << r.b << " " << r.a;
        EXPECT_EQ(removed, 16);
    }
}

TEST_F(ModHelpers, TemporaryFolderEndsWithOneBackslash) {
    // A backslash is added when it is missing and not doubled when it is there; an empty answer
    // stays empty and does not turn into a lone backslash.
    struct { const char* answer; uint32_t n; const char* want; } rows[] = {
        {"C:\\TEMP\\", 8, "C:\\TEMP\\"},
        {"C:\\TEMP", 7, "C:\\TEMP\\"},
        {"", 0, ""},
    };
    for (auto& r : rows) {
        gi_machine();
        gi_imports_std();
        gi_declares();
        gi_lit_bstr(lit::Backslash, "\\");
        gi_declare_double("GetTempPathA", 2, r.n, [&](guest_cpu*, const std::vector<uint32_t>& a) {
            EXPECT_EQ(a[0], 260u);
            // Only the characters are written, without a closing NUL, so the end of the text
            // depends on what the buffer already holds after them.
            for (size_t i = 0; r.answer[i]; i++) gm_wr8(a[1] + (uint32_t)i, (uint8_t)r.answer[i]);
            return r.n;
        });
        uint32_t res = kit_alloc(16);
        int removed = -1;
        // The Variant result is written to a cell the caller passes in, and the same address comes
        // back as the return value.
        EXPECT_EQ(kit_call(0x577C00, {res}, &removed), res);
        EXPECT_EQ(removed, 4);
        EXPECT_EQ(gm_rd16(res), VT_BSTR);
        EXPECT_EQ(gi_var_text(res), r.want);
    }
    // The host's own answer.
    gi_machine();
    gi_imports_std();
    gi_declares();
    gi_lit_bstr(lit::Backslash, "\\");
    uint32_t res = kit_alloc(16);
    kit_call(0x577C00, {res});
    EXPECT_EQ(gi_var_text(res), "C:\\TEMP\\");
}

// A path that fills the whole buffer has no NUL to cut at: it is taken whole
// (instead of a Left of -1 characters).
TEST_F(ModHelpers, TemporaryFolderFillingTheBuffer) {
    gi_declare_double("GetTempPathA", 2, 260, [](guest_cpu*, const std::vector<uint32_t>& a) {
        for (uint32_t i = 0; i < 260; i++) gm_wr8(a[1] + i, 'A');
        return 260u;
    });
    uint32_t res = kit_alloc(16);
    kit_call(0x577C00, {res});
    EXPECT_EQ(gi_var_text(res), std::string(260, 'A') + "\\");
}

TEST_F(ModHelpers, DesktopHeightIsTheRectangleBottom) {
    gi_declare_double("GetWindowRect", 2, 1, [](guest_cpu*, const std::vector<uint32_t>& a) {
        EXPECT_EQ(a[0], 0x10000u);
        // A RECT holds left, top, right and bottom as four Longs, so the bottom is at offset 12.
        gm_wr32(a[1] + 12, 600);
        return 1u;
    });
    int removed = -1;
    EXPECT_EQ(kit_call(0x577BC0, {}, &removed), 600u);
    EXPECT_EQ(removed, 0);
}

TEST_F(ModHelpers, VersionFlagsAndLargeFonts) {
    // The low byte of the version is the major number and the next one the minor: 0x0A280105 is
    // 5.1, which sets the XP flag. The result follows the Vista flag. For the font size, 120 alone
    // sets the large font flag, while 97 and 119 bring up the warning; 0, 96 and 144 do neither.
    struct { uint32_t version; int dpi; int vista, xp, w2k, large, msgbox; uint32_t result; } rows[] = {
        {0x0A280105u, 96, 0, -1, 0, 0, 0, 0},
        {0x0A280105u, 119, 0, -1, 0, 0, 1, 0},
        {0x0A280105u, 120, 0, -1, 0, -1, 0, 0},
        {0x0A280105u, 144, 0, -1, 0, 0, 0, 0},
        {0x00000006u, 97, -1, 0, 0, 0, 1, 0xFFFF},
        {0x00000005u, 0, 0, 0, -1, 0, 0, 0},
    };
    for (auto& r : rows) {
        gi_machine();
        gi_imports_std();
        gi_declares();
        gi_import_double("#595", 5, 1);
        gi_declare_double("GetVersion", 0, r.version);
        // The horizontal resolution decides; the vertical one answers 96 throughout.
        gi_declare_double("GetDC", 1, 0x5D0u);
        gi_declare_double("GetDeviceCaps", 2, 0, [&r](guest_cpu*, const std::vector<uint32_t>& a) {
            EXPECT_EQ(a[0], 0x5D0u);
            return a[1] == 88 ? (uint32_t)r.dpi : 96u;
        });
        gi_declare_double("ReleaseDC", 2, 1);
        EXPECT_EQ(kit_call(0x585D90, {}) & 0xFFFF, r.result);
        // The screen DC goes back with the desktop as its window.
        auto rel = std::find_if(gi_calls().begin(), gi_calls().end(), [](const gi_call& c) { return c.name == "ReleaseDC"; });
        // The search result is dereferenced below, so a missing ReleaseDC has to end the test
        // here.
        ASSERT_NE(rel, gi_calls().end());
        EXPECT_EQ(rel->args[0], 0u);
        EXPECT_EQ(rel->args[1], 0x5D0u);
        EXPECT_EQ(gm_rdi16(gd::WindowsVistaOrLater), r.vista) << r.version;
        EXPECT_EQ(gm_rdi16(gd::WindowsXp), r.xp) << r.version;
        EXPECT_EQ(gm_rdi16(gd::Windows2000), r.w2k) << r.version;
        EXPECT_EQ(gm_rdi16(gd::LargeFontDpi), r.large) << r.dpi;
        EXPECT_EQ(gi_call_count("#595"), r.msgbox) << r.dpi;
        // The warning's buttons: an exclamation mark (a missing warning is told above, not read past the calls).
        auto box = std::find_if(gi_calls().begin(), gi_calls().end(), [](const gi_call& c) { return c.name == "#595"; });
        if (r.msgbox && box != gi_calls().end()) {
            EXPECT_EQ(box->args[1], 48u) << r.dpi;
        }
    }
}

TEST_F(ModHelpers, VersionQueryWritesFiveVariants) {
    // Every byte its own value with its top bit set: each is masked to its full 8 bits.
    gi_declare_double("GetVersion", 0, 0xCAA891E5u);
    gi_declare_double("GetDC", 1, 0);  // no screen DC: no further GDI calls
    uint32_t v[5];
    for (auto& x : v) x = kit_alloc(16);
    int removed = -1;
    kit_call(0x585EE0, {v[0], v[1], v[2], v[3], v[4]}, &removed);
    EXPECT_EQ(removed, 20);
    EXPECT_EQ(gm_rd16(v[0]), VT_I4);
    // The bytes are handed out from the lowest up: 0xCAA891E5 gives E5, 91, A8 and CA. A
    // sign-extended byte would read 0xFFFFFFE5 here.
    EXPECT_EQ(gm_rd32(v[0] + 8), 0xE5u);
    EXPECT_EQ(gm_rd32(v[1] + 8), 0x91u);
    EXPECT_EQ(gm_rd32(v[2] + 8), 0xA8u);
    EXPECT_EQ(gm_rd32(v[3] + 8), 0xCAu);
    EXPECT_EQ(gm_rd16(v[4]), VT_BOOL);
    EXPECT_EQ(gm_rd16(v[4] + 8), 0u);
    EXPECT_EQ(gi_call_count("GetDeviceCaps"), 0);
    EXPECT_EQ(gm_rd16(gd::LargeFontDpi), 0u);
}

TEST_F(ModHelpers, CutAtNul) {
    // The texts with a NUL inside need an explicit length, since a plain literal would end at that
    // NUL and the cut would go untested.
    struct { std::u16string text; std::string want; } rows[] = {
        {u"abc", "abc"}, {std::u16string(u"ab\0cd", 5), "ab"}, {std::u16string(u"\0x", 2), ""}, {u"", ""},
    };
    for (auto& r : rows) {
        uint32_t var = kit_alloc(4);
        gm_wr32(var, bstr_alloc_len((const uint16_t*)r.text.data(), r.text.size()));
        uint32_t s = kit_call(0x586220, {var});
        EXPECT_EQ(kit_read_bstr(s), r.want);
    }
}

TEST_F(ModHelpers, PathExistsOfEmptyTextAsksNoDir) {
    gi_import_double("#645", 2, 0);
    uint32_t files = kit_alloc(4);
    EXPECT_EQ(kit_call(0x585CB0, {gi_var_str(""), files}) & 0xFFFF, 0u);
    // Dir with an empty path could answer some unrelated file, so the routine has to say False
    // before asking.
    EXPECT_EQ(gi_call_count("#645"), 0);
    kit_call(0x585CB0, {gi_var_str("C:\\X"), files});
    gm_wr32(files, 1);
    kit_call(0x585CB0, {gi_var_str("C:\\X"), files});
    ASSERT_EQ(gi_call_count("#645"), 2);
    // The mask 23 is 16 + 7, where 16 lets Dir find folders. With the files argument set to 1 the
    // mask drops to 7, and a folder no longer counts as found.
    EXPECT_EQ(gi_calls()[0].args[1], 23u);
    EXPECT_EQ(gi_calls()[1].args[1], 7u);
    // Any name Dir answers, one character long too, is there; an empty one is not.
    const struct { const char* found; uint32_t want; } rows[] = {{"Q", 0xFFFFu}, {"", 0u}, {"SAVES", 0xFFFFu}};
    for (auto& r : rows) {
        std::string found = r.found;
        gi_import_double("#645", 2, 0, [found](guest_cpu*, const std::vector<uint32_t>&) {
            return bstr_from_utf8(found.c_str());
        });
        EXPECT_EQ(kit_call(0x585CB0, {gi_var_str("C:\\X"), files}) & 0xFFFF, r.want) << r.found;
    }
}

TEST_F(ModHelpers, DataFoldersOnTheVirtualDisk) {
    vfs_fixture_roots roots = vfs_make_roots();
    for (int pass = 0; pass < 2; pass++) {  // a later start finds the folders made by the first
        // Both globals are emptied so that the second pass cannot succeed on the values left by
        // the first.
        gi_str(gd::DataFolder, "");
        gi_str(gd::SaveSlotFolder, "");
        uint32_t app = kit_alloc(4), sub = kit_alloc(4), trailing = kit_alloc(2), id = kit_alloc(4), prefer = kit_alloc(2);
        gm_wr32(app, kit_bstr("QUORB - The Vantrel"));
        gm_wr32(sub, kit_bstr("Saves"));
        // True asks for a closing backslash on both folders; the next test leaves this cell alone
        // and gets paths without one.
        gm_wr16(trailing, 0xFFFF);
        gm_wr32(id, 26);
        gm_wr16(prefer, 0xFFFF);
        int removed = -1;
        EXPECT_EQ(kit_call(0x585170, {app, sub, trailing, id, prefer}, &removed) & 0xFFFF, 0xFFFFu);
        EXPECT_EQ(removed, 20);
        EXPECT_EQ(gi_read_str(gd::DataFolder), "C:\\APPDATA\\QUORB - The Vantrel\\");
        EXPECT_EQ(gi_read_str(gd::SaveSlotFolder), "C:\\APPDATA\\QUORB - The Vantrel\\Saves\\");
        // The test never calls the version query itself: the folder routine runs it, and this flag
        // is the trace it leaves.
        EXPECT_EQ(gm_rdi16(gd::WindowsXp), -1);
        // The virtual disk maps the game's own data folder onto the appdata root.
        EXPECT_TRUE(vfs_exists(roots.appdata + "/Saves")) << kit_log_text();
    }
}

// The folder checks read the Boolean answer in ax only: a False with bits
// above it set is a folder that is not there yet, so it is made.
TEST_F(ModHelpers, DataFoldersReadTheExistsAnswerInItsLowSixteenBits) {
    // The answers come in pairs, one before and one after each folder is made. 0x12340000 and
    // 0x00010000 have zero low halves and so mean False, though a test of the full 32 bits would
    // take them for True.
    std::vector<uint32_t> answers = {0x12340000u, 0xFFFFu, 0x00010000u, 0xFFFFu};
    std::vector<std::string> asked, made;
    // The double sits at the routine's own address, so it also catches the calls made from inside
    // the folder routine.
    gi_proc_double(0x585CB0, "exists", 2, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        asked.push_back(kit_read_bstr(gm_rd32(a[0] + 8)));
        // Once the list is used up the answer is True, so a surplus question makes no folder and
        // shows up in the asked list instead.
        uint32_t r = answers.empty() ? 0xFFFFu : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return r;
    });
    gi_proc_double(0x586100, "special", 1, 0, [](guest_cpu*, const std::vector<uint32_t>&) { return bstr_from_utf8("C:\\D"); });
    gi_proc_double(0x585D90, "version", 0);
    gi_import_double("#531", 1, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        made.push_back(kit_read_bstr(a[0]));
        return 0u;
    });
    uint32_t app = kit_alloc(4), sub = kit_alloc(4), trailing = kit_alloc(2), id = kit_alloc(4), prefer = kit_alloc(2);
    gm_wr32(app, kit_bstr("App"));
    gm_wr32(sub, kit_bstr("Saves"));
    gm_wr32(id, 26);
    gm_wr16(prefer, 0xFFFF);
    EXPECT_EQ(kit_call(0x585170, {app, sub, trailing, id, prefer}) & 0xFFFF, 0xFFFFu);
    // The parent is asked about and made before the subfolder, which could not be created without
    // it.
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\D\\App", "C:\\D\\App", "C:\\D\\App\\Saves", "C:\\D\\App\\Saves"}));
    EXPECT_EQ(made, (std::vector<std::string>{"C:\\D\\App", "C:\\D\\App\\Saves"}));
    EXPECT_EQ(gi_read_str(gd::SaveSlotFolder), "C:\\D\\App\\Saves");
}

TEST_F(ModHelpers, PumpIsOnePeekThatPumpsEvents) {
    // This global holds the address of the message record that the pump hands to PeekMessageA, so
    // it must be set before the call.
    gm_wr32(gd::PumpMessageStatics, 0x5886D0);
    int before = gi_pumps();
    EXPECT_EQ(kit_call(0x585110, {}), 0u);
    EXPECT_EQ(gi_pumps(), before + 1);
    // A single lookup means a single peek: the queue was empty, so the translate and dispatch
    // stubs were not reached.
    EXPECT_EQ(gi_call_names(), (std::vector<std::string>{"DllFunctionCall"}));
}

TEST_F(ModHelpers, PumpDrainsMessagesUntilPeekAnswersZero) {
    int left = 2;
    gi_declare_double("PeekMessageA", 5, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        // The last argument, 1, takes the message off the queue; if it stayed there, each peek
        // would find the same one again.
        EXPECT_EQ(a, (std::vector<uint32_t>{0x5886D0, 0, 0, 0, 1}));
        // With left at 2 the answers are 1, 1 and 0: two messages handled and a third peek that
        // ends the loop, seven calls in all.
        return (uint32_t)(left-- > 0);
    });
    gi_declare_double("TranslateMessage", 1);
    gi_declare_double("DispatchMessageA", 1);
    gm_wr32(gd::PumpMessageStatics, 0x5886D0);
    kit_call(0x585110, {});
    std::vector<std::string> fns;
    for (auto& n : gi_call_names())
        if (n != "DllFunctionCall") fns.push_back(n);
    EXPECT_EQ(fns, (std::vector<std::string>{"PeekMessageA", "TranslateMessage", "DispatchMessageA", "PeekMessageA",
                                             "TranslateMessage", "DispatchMessageA", "PeekMessageA"}));
}

}  // namespace
