// The DirectX start-up on the emulated DirectX 7: the whole windowed start
// with the real display set-up, a frame presented and everything released;
// the colour factors of a 16-bit format; an unsupported depth; sound off;
// and the media search over the virtual disk.
#include "lifecycle_kit.h"
#include "dx7/dsound.h"
#include "machine/rt.h"

using namespace mediat;

namespace {

// Runs the real start-up method with DirectDraw, DirectSound and the form's controls replaced by
// objects that record their calls. Tests change globals or replace further methods after SetUp and
// before the start.
class Startup : public LifecycleTest {
protected:
    uint32_t sound = 0, global = 0;

    void SetUp() override {
        LifecycleTest::SetUp();
        // Emptied first, so that finding the fixture's object in this cell later proves that the
        // start-up stored it.
        gm_wr32(gd::DirectDrawObject, 0);
        // DirectDrawCreate hands out the fixture's DirectDraw object; DirectSoundCreate a recording one.
        uint32_t dd_made = dd;
        // Argument 2 is the address where the caller expects the new object. The lambda captures a
        // copy of the address value, so it does not depend on the fixture's member.
        gi_method_double(dx, 0x10, "DirectDrawCreate", 2, [dd_made](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[2], dd_made);
            return 0u;
        });
        // Only the two methods used by start-up and shutdown are given, and both are recorded
        // under the prefix "ds".
        sound = gi_object("DirectSound", {{0x28, "SetCooperativeLevel", 2}, {0x08, "Release", 0}}, 64, "ds");
        uint32_t s = sound;
        gi_method_double(dx, 0x18, "DirectSoundCreate", 2, [s](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[2], s);
            return 0u;
        });
        global = gi_object("Global", {{0x10, "Unload", 1}}, 64, "global");
        gm_wr32(gd::VbGlobalObject, global);
        // The windowed presentation's picture box and window state.
        gi_form1_double(0x98, "WindowState", 1, [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr16(a[1], 0);
            return 0u;
        });
        uint32_t picture = gi_object("picture", {{0x1C0, "hWnd", 1}});
        gi_form1_double(0x30C, "DisplayPicture", 0, nullptr, picture);
        d3d_install();
    }
    // For starts that return normally. Tests that need the exit code of the run call the method
    // through gi_run_v instead.
    uint32_t run_startup() { return method(f1::g_005027B0, {}, 1); }
};

// Comparing bit patterns catches an error in the last place, and a negative zero, which == would
// treat as equal to zero.
uint32_t bits(float v) { return f2u(v); }

TEST_F(Startup, WindowedStartPresentsAFrameAndShutsDown) {
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    gm_wr16(gk_fixed_elem(gd::ForceFeedbackEnabled, 0), 0xFFFF);
    gm_wr16(gk_fixed_elem(gd::ForceFeedbackEnabled, 1), 0xFFFF);
    // Both force feedback flags start as True, but the second joystick reports nothing. The start
    // must therefore keep flag 0 at -1 and clear flag 1.
    joy_flag[1] = 0;
    run_startup();

    EXPECT_EQ(gi_read_str(me + me::MediaFolder), "C:\\QUORB\\");
    EXPECT_EQ(gm_rd32(gd::MainWindowHandle), 0x10001u);
    EXPECT_EQ(gm_rd32(gd::DirectDrawObject), dd);
    EXPECT_NE(gm_rd32(me + me::PrimarySurface), 0u);
    EXPECT_NE(gm_rd32(me + me::BackBuffer), 0u);
    EXPECT_NE(gm_rd32(gd::Direct3DDeviceObject), 0u);
    EXPECT_EQ(gm_rd32(gd::DirectSoundObject), sound);
    EXPECT_EQ(gm_rd32(gd::ColorDepth), 32u);
    const uint32_t factors[6] = {me::RedDivisor, me::GreenDivisor, me::BlueDivisor,
                                 me::RedMultiplier, me::GreenMultiplier, me::BlueMultiplier};
    // With 8 bits for each colour nothing is divided away, and the multipliers shift red by 16
    // bits and green by 8. White is then 255 * 65536 + 255 * 256 + 255 = 0xFFFFFF.
    const uint32_t want[6] = {1, 1, 1, 65536, 256, 1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(gm_rd32(me + factors[i]), want[i]) << i;
    const uint32_t colours[5] = {me::WhiteColour, me::DarkBlueColour, me::LightBlueColour, me::DarkGreyColour,
                                 me::GreenColour};
    const uint32_t cwant[5] = {0xFFFFFF, 0x80, 0x4040FF, 0x404040, 0xFF00};
    for (int i = 0; i < 5; i++) {
        // These colours are Variants: the type word 3 marks a Long, and the value lies 8 bytes in.
        // The frame box colour and the grey levels below are plain Longs without that header.
        EXPECT_EQ(gm_rd16(me + colours[i]), 3u) << i;
        EXPECT_EQ(gm_rd32(me + colours[i] + 8), cwant[i]) << i;
    }
    EXPECT_EQ(gm_rd32(me + me::FrameBoxColour), 0xFF0000u);
    // Multiplying by 0x10101 repeats the level in all three colour bytes. The assertion ends the
    // test at the first wrong level instead of reporting up to 256 of them.
    for (int i = 0; i < 256; i++) ASSERT_EQ(gm_rd32(gk_fixed_elem(me + me::GreyLevelColours, i)), (uint32_t)i * 0x10101u);
    EXPECT_EQ(gm_rd16(me + me::TextModeFlag), 0xFFFFu);
    auto sinv = [&](int i) { return gm_rdf(gk_fixed_elem(me + me::SinTable, i)); };
    auto cosv = [&](int i) { return gm_rdf(gk_fixed_elem(me + me::CosTable, i)); };
    // The sine of 180 degrees is not zero: pi rounded to a Single is slightly too large, which
    // gives about -8.7E-8. The table has to keep that value, and likewise a cosine of 60 degrees
    // one bit below 0.5.
    EXPECT_EQ(bits(sinv(180)), 0xB3BBBD2Eu);
    EXPECT_EQ(sinv(90), 1.0f);
    EXPECT_EQ(sinv(270), -1.0f);
    EXPECT_EQ(bits(cosv(60)), 0x3EFFFFFFu);
    // The cosines of 90 and 270 degrees, on the other hand, must be exactly positive zero.
    EXPECT_EQ(bits(cosv(90)), 0u);
    EXPECT_EQ(bits(cosv(270)), 0u);
    EXPECT_EQ(cosv(180), -1.0f);
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 360);
    EXPECT_EQ(gm_rdi16(gk_fixed_elem(gd::ForceFeedbackEnabled, 0)), -1);
    EXPECT_EQ(gm_rdi16(gk_fixed_elem(gd::ForceFeedbackEnabled, 1)), 0);
    // The filtered list keeps the order of the calls, so this checks that each step happens once
    // and in this sequence, with the sound objects made before the music library is started.
    EXPECT_EQ(calls_among({"DirectDrawCreate", "desktop", "DirectSoundCreate", "ds.SetCooperativeLevel", "InitOgg",
                           "keyboard", "joysticks"}),
              (std::vector<std::string>{"DirectDrawCreate", "desktop", "DirectSoundCreate", "ds.SetCooperativeLevel",
                                        "InitOgg", "keyboard", "joysticks"}));
    for (const gi_call& c : gi_calls()) {
        if (c.name == "ds.SetCooperativeLevel") {
            // The first argument of a method call is the object itself, then come the window
            // handle and the level. InitOgg below is a plain function and has no object in front.
            EXPECT_EQ(c.args, (std::vector<uint32_t>{sound, 0x10001, 2}));
        }
        if (c.name == "InitOgg") {
            EXPECT_EQ(c.args, (std::vector<uint32_t>{0x10001, 0}));
        }
    }

    // Only the difference counts, since the start-up may have presented already.
    int before = gi_presents();
    method(f1::g_004D0D80, {intv(0)}, 2);
    EXPECT_EQ(gi_presents(), before + 1);

    gi_calls_clear();
    method(f1::g_004FE710, {}, 1);
    // The shutdown leaves the game state at 10, the same value a failed media search gives below.
    EXPECT_EQ(gm_rd32(gd::GameState), 10u);
    // Each cell must be back to Nothing, so that no later code can reach an object that was
    // released.
    for (uint32_t v : {gd::DirectSoundObject, gd::Direct3DDeviceObject, gd::Direct3DObject, gd::DirectDrawObject,
                       gd::DirectXObject})
        EXPECT_EQ(gm_rd32(v), 0u) << std::hex << v;
    for (uint32_t v : {me::WindowClipper, me::BackBuffer, me::PrimarySurface}) EXPECT_EQ(gm_rd32(me + v), 0u);
    EXPECT_EQ(gm_rd16(gd::SoundEnabled), 0u);
    // The music library is closed while DirectSound still exists, and the form is unloaded last.
    EXPECT_EQ(calls_among({"CloseOgg", "ds.Release", "global.Unload"}),
              (std::vector<std::string>{"CloseOgg", "ds.Release", "global.Unload"}));
}

// A back buffer of 16 bits (5-6-5) through a GetPixelFormat double: the
// factors, the ready-made colours and some grey levels; sound off: neither
// DirectSound nor the music library.
TEST_F(Startup, SixteenBitFormatAndSoundOff) {
    gm_wr16(gd::SoundEnabled, 0);
    uint32_t back = gi_object("BackBuffer",
                              {{0x9C, "GetPixelFormat", 1, 0,
                                [](guest_cpu*, const std::vector<uint32_t>& a) {
                                    // Only the depth and the three masks are filled in; the
                                    // expected factors below follow from the masks.
                                    gm_wr32(a[1] + rec::PixelFormatRecord::BitCount, 16);
                                    gm_wr32(a[1] + rec::PixelFormatRecord::RedMask, 0xF800);
                                    gm_wr32(a[1] + rec::PixelFormatRecord::GreenMask, 0x07E0);
                                    gm_wr32(a[1] + rec::PixelFormatRecord::BlueMask, 0x001F);
                                    return 0u;
                                }},
                               {0x24, "BltFx", 6}},
                              64, "back");
    // Replaces the method that makes the surfaces, so that the start reads its pixel format from
    // the object above.
    gi_form1_double(f1::g_004FEE90, "surfaces", 0, [this, back](guest_cpu*, const std::vector<uint32_t>&) {
        gm_wr32(me + me::BackBuffer, back);
        return 0u;
    });
    run_startup();
    const uint32_t factors[6] = {me::RedDivisor, me::RedMultiplier, me::GreenDivisor,
                                 me::GreenMultiplier, me::BlueDivisor, me::BlueMultiplier};
    // Listed here as divisor and multiplier for each colour. Red has 5 bits, so 256 levels are
    // divided by 8 to give 32, and its lowest mask bit is 2048. Green has 6 bits and gets 4 and
    // 32; blue sits at the bottom with 8 and 1.
    const uint32_t want[6] = {8, 2048, 4, 32, 8, 1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(gm_rd32(me + factors[i]), want[i]) << i;
    EXPECT_EQ(gm_rd32(me + me::WhiteColour + 8), 0xFFFFu);
    EXPECT_EQ(gm_rd32(me + me::DarkBlueColour + 8), 0x0010u);
    // From 0x4040FF: red 64 / 8 = 8 times 2048 is 0x4000, green 64 / 4 = 16 times 32 is 0x0200,
    // and blue 255 / 8 = 31 is 0x1F, together 0x421F.
    EXPECT_EQ(gm_rd32(me + me::LightBlueColour + 8), 0x421Fu);
    EXPECT_EQ(gm_rd32(me + me::DarkGreyColour + 8), 0x4208u);
    EXPECT_EQ(gm_rd32(me + me::GreenColour + 8), 0x07E0u);
    EXPECT_EQ(gm_rd32(me + me::FrameBoxColour), 0xF800u);
    // The divisions drop the remainder. Level 7 gives 0 for red and blue but 7 / 4 = 1 for green,
    // hence 0x0020; level 8 is the first to reach all three, with 2048 + 2 * 32 + 1 = 0x0841.
    EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::GreyLevelColours, 7)), 0x0020u);
    EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::GreyLevelColours, 8)), 0x0841u);
    EXPECT_EQ(gm_rd32(gk_fixed_elem(me + me::GreyLevelColours, 255)), 0xFFFFu);
    EXPECT_EQ(gi_call_count("DirectSoundCreate"), 0);
    EXPECT_EQ(gi_call_count("InitOgg"), 0);
    EXPECT_EQ(gm_rd32(gd::DirectSoundObject), 0u);
    // Shut down with sound off: the music library is left alone.
    method(f1::g_004FE710, {}, 1);
    EXPECT_EQ(gi_call_count("CloseOgg"), 0);
}

// A depth of 24 bits: the message and End.
TEST_F(Startup, UnsupportedDepthEndsTheRun) {
    uint32_t back = gi_object("BackBuffer",
                              {{0x9C, "GetPixelFormat", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
                                    // The masks are left out because the start-up ends on the
                                    // depth alone.
                                    gm_wr32(a[1] + rec::PixelFormatRecord::BitCount, 24);
                                    return 0u;
                                }}},
                              64, "back");
    gi_form1_double(f1::g_004FEE90, "surfaces", 0, [this, back](guest_cpu*, const std::vector<uint32_t>&) {
        gm_wr32(me + me::BackBuffer, back);
        return 0u;
    });
    gi_lit_bstr(0x411CB0, "depth message");
    g_running = 1;   // End ends the game's run as it does in the program
    // Calls the method through the object's method table, which returns the exit flag of the run
    // instead of expecting a normal return.
    gi_result r = gi_run_v(gm_rd32(gm_rd32(me) + f1::g_005027B0), {me});
    g_running = 0;
    EXPECT_EQ(r.exit, 1);
    // The depth is stored before it is rejected, so the global still shows the unsupported value.
    EXPECT_EQ(gm_rd32(gd::ColorDepth), 24u);
    EXPECT_NE(kit_log_text().find("depth message"), std::string::npos);
    // The keyboard set-up comes later in the start-up, so no call to it means that nothing after
    // the depth check ran.
    EXPECT_EQ(gi_call_count("keyboard"), 0);
}

// Full screen: Form1 stays hidden, the key-relay form is shown with Form1's
// caption and its window is the one DirectX works with.
TEST_F(Startup, FullScreenUsesTheKeyRelayWindow) {
    gm_wr16(gd::WindowedMode, 0);
    std::string caption;
    // The relay form reports a window handle of its own, 0x30003. It differs from the 0x10001 of
    // the windowed start, so the global shows which window was chosen.
    uint32_t relay = gi_object("KeyRelayForm",
                               {{0x2B0, "Show", 8},
                                {0x54, "Caption", 1, 0,
                                 [&caption](guest_cpu*, const std::vector<uint32_t>& a) {
                                     caption = kit_read_bstr(a[1]);
                                     return 0u;
                                 }},
                                {0x58, "hWnd", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
                                     gm_wr32(a[1], 0x30003);
                                     return 0u;
                                 }}},
                               64, "relay");
    gm_wr32(gd::KeyRelayFormInstance, relay);
    uint32_t back = gi_object("BackBuffer",
                              {{0x9C, "GetPixelFormat", 1, 0,
                                [](guest_cpu*, const std::vector<uint32_t>& a) {
                                    gm_wr32(a[1] + rec::PixelFormatRecord::BitCount, 32);
                                    gm_wr32(a[1] + rec::PixelFormatRecord::RedMask, 0xFF0000);
                                    gm_wr32(a[1] + rec::PixelFormatRecord::GreenMask, 0xFF00);
                                    gm_wr32(a[1] + rec::PixelFormatRecord::BlueMask, 0xFF);
                                    return 0u;
                                }},
                               {0x24, "BltFx", 6}},
                              64, "back");
    gi_form1_double(f1::g_004FEE90, "surfaces", 0, [this, back](guest_cpu*, const std::vector<uint32_t>&) {
        gm_wr32(me + me::BackBuffer, back);
        return 0u;
    });
    run_startup();
    // The plain "Show" is in the filter but not in the expected list, which is how the test proves
    // that Form1 was not shown. The relay window's handle must be fetched before the surfaces are
    // made.
    EXPECT_EQ(calls_among({"Show", "Form2B4", "relay.Show", "CaptionGet", "relay.Caption", "relay.hWnd", "surfaces"}),
              (std::vector<std::string>{"Form2B4", "relay.Show", "CaptionGet", "relay.Caption", "relay.hWnd",
                                        "surfaces"}));
    EXPECT_EQ(caption, "Game window");
    EXPECT_EQ(gm_rd32(gd::MainWindowHandle), 0x30003u);
}

// The media search over the virtual disk: the pointer file in the program
// folder names the media folder, whose identification file must start with
// the identification text.
class MediaSearch : public Startup {
protected:
    vfs_fixture_roots roots;
    void SetUp() override {
        Startup::SetUp();
        roots = vfs_make_roots();
        // Makes the start-up go through the search; in the windowed test above the media folder is
        // simply the program folder.
        gm_wr16(gd::InstallFileMissing, 0xFFFF);
        gi_lit_bstr(0x411AC8, "ptr");   // the literals are packed: short texts
        gi_lit_bstr(0x411AD4, "ident.txt");
        gi_lit_bstr(0x411AF0, "MEDIA");
        gi_lit_bstr(lit::Backslash, "\\");
        gi_lit_bstr(0x411B00, "c:");
        gi_lit_bstr(0x411B18, ":\\");
        gi_lit_bstr(0x411B24, "missing cs");
        gi_lit_bstr(0x411B58, "missing ot");
        gi_lit_bstr(0x411B80, "missing zz");
        gi_lit_bstr(lit::CharsetLanguage, "cs");
        gi_lit_bstr(lit::OtherLanguage, "ot");
        // Form1's drive list: the one drive C:, current.
        gi_import("__vbaObjSet");
        // A ListCount of 1 limits the search over the drives to one attempt, so a failed pointer
        // file leads to exactly one change of DriveLet.
        uint32_t drives = gi_object("DriveList",
                                    {{0xAC, "DriveLet", 1},
                                     {0xB8, "ListIndex", 1},
                                     {0xB0, "ListCount", 1, 0,
                                      [](guest_cpu*, const std::vector<uint32_t>& a) {
                                          gm_wr16(a[1], 1);
                                          return 0u;
                                      }}},
                                    64, "drives");
        gi_form1_double(0x300, "DriveListControl", 0, nullptr, drives);
    }
    // Writes the identification file with the given first line, runs the whole start-up and checks
    // the outcome. The pointer file must be written before this is called. A find leaves the game
    // state at 0, a failure sets it to 10.
    void found_only_if(const char* ident_line, bool found) {
        vfs_write(roots.game + "/media/ident.txt", std::string(ident_line) + "\r\n");
        run_startup();
        if (found) {
            EXPECT_EQ(gi_read_str(me + me::MediaFolder), "C:\\QUORB\\media\\");
            // Searching backwards from position 0 can only match at the start, so this tests that
            // the sound folder lies under the media folder.
            EXPECT_EQ(gi_read_str(gd::SoundFolder).rfind("C:\\QUORB\\media\\", 0), 0u);
            EXPECT_EQ(gm_rd32(gd::GameState), 0u);
        } else {
            EXPECT_EQ(gm_rd32(gd::GameState), 10u);
        }
    }
};

TEST_F(MediaSearch, PointerLineWithoutSeparatorGetsOne) {
    // The spaces around the path must be trimmed and one separator added, to give
    // "C:\QUORB\media\".
    vfs_write(roots.game + "/ptr", "  C:\\QUORB\\media  \r\n");
    found_only_if("MEDIA", true);
    // A good pointer file settles the search, so the drives are not tried.
    EXPECT_EQ(gi_call_count("drives.DriveLet"), 0);
}

TEST_F(MediaSearch, OnlyTheFirstFiveCharactersAreCompared) {
    // This line already ends in a separator; the exact comparison in the helper would fail if a
    // second one were added.
    vfs_write(roots.game + "/ptr", "C:\\QUORB\\media\\\r\n");
    found_only_if("MEDIA and a longer line", true);
}

TEST_F(MediaSearch, WrongIdentificationFailsToTheDrivesAndTheMessage) {
    vfs_write(roots.game + "/ptr", "C:\\QUORB\\media\\\r\n");
    // Only the fifth character differs, the last one that takes part in the comparison.
    found_only_if("MEDIx", false);
    EXPECT_EQ(gi_call_count("drives.DriveLet"), 1);
}

// A missing identification file is a failed attempt: the message chosen by
// LanguageCode, GameState 10, no DirectX, and no fatal error.
TEST_F(MediaSearch, MissingIdentificationFileShowsTheMessageByLanguage) {
    // The third code matches neither language literal, so it must fall through to the remaining
    // message.
    const struct { const char* lang; const char* message; } cases[] = {
        {"cs", "missing cs"}, {"ot", "missing ot"}, {"zz", "missing zz"}};
    vfs_write(roots.game + "/ptr", "C:\\QUORB\\nowhere\r\n");
    for (const auto& c : cases) {
        // Each round starts from a clean state, since the one before left 10 here; the log is
        // restarted as well, so a message found belongs to this language.
        gm_wr32(gd::GameState, 0);
        gi_str(gd::LanguageCode, c.lang);
        kit_log_begin();
        gi_result r = gi_run_v(gm_rd32(gm_rd32(me) + f1::g_005027B0), {me});
        // An exit of 0 means that the method returned by itself, unlike the unsupported depth,
        // which ends the run with 1.
        EXPECT_EQ(r.exit, 0) << c.lang;
        EXPECT_EQ(gm_rd32(gd::GameState), 10u) << c.lang;
        EXPECT_NE(kit_log_text().find(c.message), std::string::npos) << c.lang;
        // The folder that was tried stays in the cell after the failure, with its separator added.
        EXPECT_EQ(gi_read_str(me + me::MediaFolder), "C:\\QUORB\\nowhere\\");
    }
    // Checked once after the loop, so it covers the starts in all three languages.
    EXPECT_EQ(gi_call_count("DirectDrawCreate"), 0);
}

}  // namespace
