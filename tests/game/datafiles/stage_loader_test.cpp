// The whole stage load: loading screen, pack extraction, the data file read
// section by section with a redraw after every sprite-set entry, the message
// texts, the key wait after a custom picture, and the ways a load is left.
#include <algorithm>
#include <sstream>
#include "stage_kit.h"
#include "kit/input_kpa.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"
#include "vbrt/vbfile.h"

namespace dft {
namespace {

// The quad numbers are arbitrary but distinct, and they open the trace lines: "colour 6" paints
// the background quad, "corners 7" moves the stage layer, and "picture 8" draws the emblem.
constexpr uint32_t kQuadFull = 5, kQuadBack = 6, kQuadLayer = 7, kEmblem = 8, kHwnd = 0x1234;

// Runs the whole loader with its drawing, text, frame and extraction calls replaced by doubles
// that write to one trace in call order. A test sets the inputs (data, keys, focus and the quit
// switches), calls load(), then compares the trace, the recorded vectors and the game's memory
// with what it expects.
class StageLoader : public StageTest {
protected:
    void SetUp() override {
        // Has to run before the rest: it creates the machine, the form address in me and the file
        // roots that the lines below use.
        StageTest::SetUp();
        for (const char* n : {"__vbaOnError", "__vbaExitProc", "__vbaFPInt", "__vbaStrR4", "#588", "#571",
                              "__vbaLineInputStr", "__vbaRedimPreserve", "__vbaObjSet", "__vbaFreeObj"})
            gi_import(n);
        gi_declared_array("gd", 0, gd::SlotPoolSettings);
        gi_lit_jump(lit::MotionKindCases, {DF_MOTION_HOLD, DF_MOTION_LINEAR, DF_MOTION_STEADY, DF_MOTION_ACCEL});
        struct text { uint32_t at; const char* s; };
        // Several of these are joined into longer strings at run time. For a custom picture
        // "pics.kpa|", the picture's name and ";" become the request "pics.kpa|pic.bmp;" that the
        // trace shows.
        for (const text& t : std::vector<text>{
                 {lit::DefaultLoadingPicture, "load.bmp"}, {lit::LoadingPicturePack, "pics.kpa|"},
                 {lit::IncludeMarker, ";"}, {lit::PackFolder, "Data\\"}, {lit::StagePackMissingPrompt, "gone"},
                 {lit::StageDataExtension, ".dat"}, {lit::LoadingFont, "Face"}, {lit::PercentSuffix, "%"},
                 {lit::CharsetLanguage, "RU"}, {lit::LoadingTextCharset, "cyr"}, {lit::LoadingTextOther, "loading"},
                 {lit::KeyPromptCharset, "cyr key"}, {lit::KeyPromptOther, "press a key"},
                 {lit::StageSoundPack, "sounds"}, {lit::StageMusicMissingPrompt, "no music"},
                 {lit::StageDataReadLogLine, "data read"}, {lit::MessageTextExtension, ".txt"},
                 {lit::MessageTextLogLine, "texts"}, {lit::MessageSectionOpen, "["}, {lit::MessageSectionClose, "]"},
                 {lit::MessageTextMissing, "no texts"}})
            gi_lit_bstr(t.at, t.s);
        struct single { uint32_t at; float v; };
        // Literals are planted in the width they are read with, Singles here and Doubles in the
        // next list. The values are round so that expected coordinates can be worked out by hand.
        for (const single& s : std::vector<single>{
                 {lit::LoadBandY, 300}, {lit::LoadBandRise, 10}, {lit::LoadBandDrop, 20}, {lit::LoadLineGap, 2},
                 {lit::SetBarTravel, 100}, {lit::SetBarOuterRight, 500}, {lit::LoadBarsX, 100}, {lit::SetBarBottom, 40},
                 {lit::LoadBarsY, 300}, {lit::SetBarRight, 400}, {lit::EntryBarLength, 30}, {lit::EntryBarRight, 50},
                 {lit::PercentScale, 100}, {lit::PercentX, 300}, {lit::PercentY, 20}, {lit::KeyPulseBase, 128},
                 {lit::KeyPulseSwing, 100}, {lit::LoadBarStart, 290}, {lit::LoadBarLength, 220},
                 {lit::ExtentSizeBias, 0}})
            gi_lit_r4(s.at, s.v);
        for (auto d : std::vector<std::pair<uint32_t, double>>{
                 {lit::LoadEmblemX, 10.5}, {lit::LoadEmblemY, 20.4}, {lit::SetBarRedScale, 0.5},
                 {lit::SetBarGreenBias, 0.25}, {lit::SetBarTopBias, 1}, {lit::EntryBarFade, 0.8},
                 {lit::EntryBarWidthScale, 2}})
            gi_lit_r8(d.first, d.second);
        gm_wr32(me + me::QuadFullScreen, kQuadFull);
        gm_wr32(me + me::QuadBackground, kQuadBack);
        gm_wr32(me + me::QuadStageLayer, kQuadLayer);
        gm_wr32(me + me::QuadMenuPicture, kEmblem);
        gi_str(me + me::MediaFolder, "C:\\QUORB\\");
        gi_str(gd::AppFolder, "C:\\QUORB\\");
        gi_str(gd::DataFolder, "C:\\TEMP\\d\\");
        // Differs from the "RU" planted as CharsetLanguage, so the captions expected below are
        // "loading" and "press a key" rather than the "cyr" ones.
        gi_str(gd::LanguageCode, "EN");
        gm_wr32(gd::MainWindowHandle, kHwnd);
        uint32_t sines = gi_declared_array("me", me, me::SinTable);
        // Three distinct sines make the pulse of the key prompt visible: 128 + 100 x 0.5 = 178 for
        // sine 1, 128 - 100 = 28 for sine 2, and 128 for the others.
        for (int k = 0; k < 360; k++) gm_wrf(sines + 4 * k, k == 1 ? 0.5f : k == 2 ? -1.0f : 0.0f);

        // Drawing, texts and the frame, traced.
        gi_trace_form1(f1::g_00506EA0, "open", "");
        // The pattern tells how the arguments are printed, and a dot leaves one out: "SSI." on the
        // extraction call prints the pack, the folder and the flag but not the address of the
        // result.
        gi_trace_form1(f1::g_005071C0, "close", "");
        gi_trace_form1(f1::g_005064E0, "colour", "Lffff");
        gi_trace_form1(f1::g_00506270, "corners", "Lffff");
        gi_trace_form1(f1::g_005072D0, "draw", "vI");
        gi_trace_form1(f1::g_004D1190, "picture", "LvvI");
        gi_trace_form1(f1::g_004D13C0, "stretched", "LffffI");
        gi_trace_form1(f1::g_00535B70, "line", "FFFFFFFFFFFFFI");
        gi_trace_form1(f1::g_004D0D80, "present", "I", [this](guest_cpu*, const std::vector<uint32_t>&) {
            // Presents are counted from 1, so the default of -1 never matches. The starting screen
            // takes number 1, which makes 2 the redraw after the first sprite-set entry.
            if (++presented == quit_at_present) gm_wr32(gd::GameState, 10);
            return 0u;
        });
        gi_trace_proc(0x57DE40u, "font", "LSv");
        gi_trace_proc(0x57DD50u, "text", "SvvLLLI");
        gi_trace_proc(0x57DF40u, "font restore", "L");
        gi_trace_form1(f1::g_004FCB10, "front-end pictures", "", [this](guest_cpu*, const std::vector<uint32_t>&) {
            // Game state 10 is set here before any pack is extracted, so a load left at this point
            // has no folder to remove.
            if (quit_in_pictures) gm_wr32(gd::GameState, 10);
            return 0u;
        });
        gi_trace_form1(f1::g_004F7290, "status pictures", "");
        gi_proc_double(0x57A3C0u, "force feedback", 1);
        gi_proc_double(0x585110u, "pump", 0);
        gi_proc_double(0x5761A0u, "game log", 1);
        gi_trace_form1(f1::g_0050FB90, "message", "S");
        gi_form1_double(f1::g_004EF1D0, "release sounds", 0);
        gi_form1_double(f1::g_004F5F60, "general sounds", 0);
        // Pack members: the request's pack lands in C:\TEMP\<n>\ with the data file in it.
        gi_trace_form1(f1::g_004A7170, "extract", "SSI.", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // Every extraction gets a folder of its own, x1 then x2, so a "remove" line shows
            // which of them was removed. The data file is written into each, also into the one
            // made for a loading picture.
            std::string folder = "C:\\TEMP\\x" + std::to_string(++extractions) + "\\";
            vfs_write(roots.temp + "/x" + std::to_string(extractions) + "/st1.dat", data);
            gm_wr32(a[4], bstr_from_utf8(folder.c_str()));
            return 0u;
        });
        gi_trace_form1(f1::g_004A8250, "remove", "S");
        // DirectDraw: the loading surface, the back buffer with its device context.
        surface = gi_object("loading", {}, 64);
        gm_wr32(gd::DirectDrawObject,
                gi_object("dd", {{0x20, "CreateSurfaceFromFile", 3, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
                              made.push_back(kit_read_bstr(a[1]));
                              desc_flags = gm_rd32(a[2] + DF_DESC_FLAGS);
                              desc_caps = gm_rd32(a[2] + DF_DESC_CAPS);
                              desc_size = {(int)gm_rd32(a[2] + DF_DESC_WIDTH), (int)gm_rd32(a[2] + DF_DESC_HEIGHT)};
                              gm_wr32(gm_rd32(surface) ? a[3] : a[3], surface);
                              return 0u;
                          }}}));
        gm_wr32(me + me::BackBuffer,
                gi_object("back", {{0x20, "BltFast", "vv.L..", nullptr, 0, true},
                                   {0x68, "GetDC", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
                                        // 0x77 is 119 in decimal, the device context that the
                                        // "font", "text" and "back.ReleaseDC" lines of the trace
                                        // carry.
                                        gm_wr32(a[1], 0x77);
                                        return 0u;
                                    }},
                                   {0xB0, "ReleaseDC", "v", nullptr, 0, true}}));
        // The picture box and SavePicture that make the default picture.
        picture = gi_object("picture", {}, 64);
        uint32_t box = gi_object("box", {{0x84, "Width", "f", nullptr, 0, true},
                                         {0x8C, "Height", "f", nullptr, 0, true},
                                         {0x278, "Cls", "", nullptr, 0, true},
                                         {0x188, "Image", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                              gm_wr32(a[1], picture);
                                              return 0u;
                                          }}});
        gi_form1_double(0x308, "picture box", 0, [box](guest_cpu*, const std::vector<uint32_t>&) { return box; });
        gm_wr32(gd::VbGlobalObject, gi_object("global", {{0x40, "SavePicture", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                                              // A picture other than the one the box's Image
                                                              // handed out adds " (other)" to the entry, so a
                                                              // plain path in saved also proves that the right
                                                              // object was written.
                                                              saved.push_back(kit_read_bstr(a[2]) +
                                                                              (a[1] == picture ? "" : " (other)"));
                                                              return 0u;
                                                          }}}));
        // Input, focus and priorities of the key wait.
        gi_trace_form1(f1::g_00550340, "confirm", "L.", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // The confirm input is never pressed here, so how long the key wait lasts depends on
            // the keys list and the game state.
            gm_wr16(a[2], 0);
            return 0u;
        });
        gi_form1_double(f1::g_00550790, "any key", 1, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // Each call uses up one state from the front of keys, and an empty list reads as no
            // key down.
            bool down = !keys.empty() && keys.front();
            if (!keys.empty()) keys.erase(keys.begin());
            gm_wr16(a[1], down ? 0xFFFF : 0);
            // Written to the trace by hand because the line depends on the answer given, not on
            // the arguments.
            gi_trace().push_back(down ? "key down" : "key up");
            return 0u;
        });
        gi_trace_form1(f1::g_005294A0, "raise priority", "");
        gi_trace_form1(f1::g_00529550, "lower priority", "");
        gi_trace_proc(0x5780C0u, "poll", "");
        gi_declares();
        gi_declare_double("GetFocus", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
            // The listed windows answer one call each; after that the main window has the focus,
            // so a test that leaves the list empty runs in the foreground.
            uint32_t h = focus.empty() ? kHwnd : focus.front();
            if (!focus.empty()) focus.erase(focus.begin());
            return h;
        });
        gi_frame_cap(200);
    }

    // Runs the loader with the stage "st1.kpa" and the given loading picture; its result word.
    int16_t load(const std::string& picture_name = "") {
        // Skipped when a test has put its own pack at this path, which would otherwise be
        // overwritten.
        if (pack_present) vfs_write(roots.game + "/Data/st1.kpa", "pack");
        uint32_t request = kit_var(kit_bstr("st1.kpa")), pic = kit_var(kit_bstr(picture_name.c_str()));
        // Starts as 0xFFFF, so a result of 0 means that the loader wrote it.
        uint32_t result = kit_var(0xFFFF);
        // Drops whatever the set-up traced, so index 0 is the loader's first traced call.
        gi_trace().clear();
        gi_result r = gi_run(0x4C72C0u, {me, request, pic, result});
        EXPECT_EQ(r.exit, 0) << kit_log_text();
        return (int16_t)gm_rd16(result);
    }
    // Sections 1 to 3 with the background "3" and the given sprite sets (entries by picture name).
    static StageFile head(const std::vector<std::vector<std::string>>& sets) {
        StageFile f;
        // The identification is written without a length in front, unlike the background name,
        // which R precedes with its size. Counts are stored as the highest index: two sets are
        // written as 1, and an empty list as -1.
        f.bytes(kIdent).R("3").L((int32_t)sets.size() - 1);
        for (const auto& set : sets) {
            f.L(0).T("set").I(0).L((int32_t)set.size() - 1);
            for (const std::string& e : set) f.T(e).L(0).L(0).L(32).L(16).L(1);
        }
        // L gives back a reference to the local f, so the return type has to stay a value for the
        // caller to receive a copy.
        return f.L(-1);   // no object types
    }
    // Sections 4 to 12 without records; the music file named `music`, no message-text file.
    static StageFile& tail(StageFile& f, const std::string& music = "m.ogg") {
        // A highest index of -1 means that a section has no records. The order and number of these
        // fields must match what the loader reads, because a field too few or too many shifts
        // everything behind it.
        f.L(-1);
        for (int i = 0; i < 7; i++) f.L(0).L(-1);
        f.L(-1).L(-1).L(-1);
        // The empty Raw field is the name of the message-text file, and the -1 behind it says that
        // there are no message records.
        f.L(-1).R("").L(-1);
        // The 5000 is the stage length. A test that finds it in StageLength knows that reading got
        // past the sections before it.
        f.L(5000).L(0).L(0).L(0).R(music).R("");
        for (int i = 0; i < 6; i++) f.L(0);
        return f;
    }
    // Keeps the trace lines that begin with one of the wanted words, in trace order rather than in
    // the order asked for. "key" picks up both "key down" and "key up"; a line that fits two of
    // the words would be listed twice.
    std::vector<std::string> names_in_trace(const std::vector<std::string>& wanted) {
        std::vector<std::string> out;
        for (const std::string& l : gi_trace())
            for (const std::string& w : wanted)
                if (l.rfind(w, 0) == 0) out.push_back(l);
        return out;
    }

    // The bytes each traced extraction writes as st1.dat, so they must be set before load().
    std::string data;
    uint32_t surface = 0, picture = 0;
    int extractions = 0, presented = 0, quit_at_present = -1;
    bool quit_in_pictures = false, pack_present = true;
    std::vector<std::string> made, saved;
    uint32_t desc_flags = 0, desc_caps = 0;
    std::pair<int, int> desc_size;
    std::vector<bool> keys;
    std::vector<uint32_t> focus;
};

// The default overlay's rows with the bars of set progress p and entry
// progress q as the fixture's constants give them.
std::vector<std::string> overlay(const std::vector<std::string>& bars) {
    // The band spans 300 - 10 = 290 to 300 + 20 = 320, and the lower area starts at 300 + 2 = 302.
    // The bars go between these and the emblem, whose position 10.5, 20.4 appears as the whole
    // numbers 10 and 20.
    std::vector<std::string> v = {"open", "colour 6 0 0 0.05 0.9", "stretched 6 0 0 800 600 -1",
                                  "colour 7 0.2 0.2 1 1", "corners 7 0 290 800 320", "draw 7 -1",
                                  "colour 7 1 1 1 1", "corners 7 0 302 800 600", "draw 7 -1"};
    v.insert(v.end(), bars.begin(), bars.end());
    v.push_back("picture 8 10 20 0");
    v.push_back("close");
    return v;
}

// Follows a complete load with the default screen. load() gets no picture name, and load.bmp does
// not exist yet, so the loader has to make it first.
TEST_F(StageLoader, DefaultScreenWholeLoad) {
    // Two sets: the first of a picture and an entry without one, the second of one picture.
    StageFile f = head({{"a.bmp", kMarker}, {"b.bmp"}});
    data = tail(f).b;
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(gm_rdi32(gd::GameState), 0) << kit_log_text();
    // The missing default picture is made empty at 800 x 600 and loaded as the screen.
    EXPECT_EQ(saved, (std::vector<std::string>{"C:\\TEMP\\d\\load.bmp"}));
    EXPECT_EQ(names_in_trace({"box."}), (std::vector<std::string>{"box.Width 800", "box.Height 600", "box.Cls"}));
    ASSERT_EQ(made, (std::vector<std::string>{"C:\\TEMP\\d\\load.bmp"}));
    EXPECT_EQ(desc_flags, 7u);
    EXPECT_EQ(desc_caps, 0x840u);
    EXPECT_EQ(desc_size, std::make_pair(800, 600));
    EXPECT_EQ(gm_rd16(me + me::DrawThisFrame), 0xFFFFu);
    // Start: pictures, the screen with its overlay, one present, then the status pictures and the data.
    std::vector<std::string> start = {"front-end pictures", "box.Width 800", "box.Height 600", "box.Cls", "back.BltFast 0 0 0"};
    std::vector<std::string> o = overlay({});
    start.insert(start.end(), o.begin(), o.end());
    start.insert(start.end(), {"present 0", "status pictures", "extract st1.kpa C:\\QUORB\\ -1"});
    // Checked first because the comparison below builds a range of start.size() lines, which must
    // not run past the end of the trace.
    ASSERT_GE(gi_trace().size(), start.size());
    EXPECT_EQ(std::vector<std::string>(gi_trace().begin(), gi_trace().begin() + start.size()), start);
    // One redraw per entry: the bars and the percentage of set 0 (p = 0.5) twice, then set 1 (p = 1).
    const std::vector<std::vector<std::string>> bars = {
        {"colour 5 0.25 0.25 1 0.5", "corners 5 150 330 600 340", "draw 5 -1", "colour 5 0.5 0.5 1 1",
         "corners 5 102 100 500 241", "draw 5 -1", "colour 5 1 1 1 0.4", "corners 5 110 315 180 345", "draw 5 -1"},
        {"colour 5 0.25 0.25 1 0.5", "corners 5 150 330 600 340", "draw 5 -1", "colour 5 0.5 0.5 1 1",
         "corners 5 102 100 500 241", "draw 5 -1", "colour 5 1 1 1 0", "corners 5 80 300 210 360", "draw 5 -1"},
        {"colour 5 0.5 0.5 1 0.5", "corners 5 150 330 600 340", "draw 5 -1", "colour 5 0.75 0.5 1 1",
         "corners 5 102 99 500 242", "draw 5 -1", "colour 5 1 1 1 0", "corners 5 80 300 210 360", "draw 5 -1"},
    };
    // In the bars above, the entry bar's alpha is 0.8 x (1 - q): 0.4 after the first of two
    // entries and 0 after the last. The "100%" text starts 5 further left than "50%" because it
    // has one more character.
    const std::vector<std::string> percent = {"text 50% 385 320 119 16777215 0 0", "text 50% 385 320 119 16777215 0 0",
                                              "text 100% 380 320 119 16777215 0 0"};
    size_t at = start.size();
    for (int k = 0; k < 3; k++) {
        std::vector<std::string> redraw = {"back.BltFast 0 0 0"};
        std::vector<std::string> ov = overlay(bars[k]);
        redraw.insert(redraw.end(), ov.begin(), ov.end());
        redraw.insert(redraw.end(), {"font 119 Face 32", percent[k], "font restore 119", "back.ReleaseDC 119", "present 0"});
        // Searches from the end of the previous redraw, so each round has to find a new one and
        // the three must come in order.
        at = gi_trace_find("back.BltFast 0 0 0", at);
        // Also catches a redraw that was not found or was cut short, before the range below is
        // formed.
        ASSERT_LE(at + redraw.size(), gi_trace().size()) << "redraw " << k;
        EXPECT_EQ(std::vector<std::string>(gi_trace().begin() + at, gi_trace().begin() + at + redraw.size()), redraw)
            << "redraw " << k;
        at += redraw.size();
    }
    // One present for the starting screen and one for each of the three entries, including the
    // entry without a picture.
    EXPECT_EQ(presented, 4);
    // The sections were read into the tables; no texts, the folder removed, no key wait.
    EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), 3);
    // Three entries give two loads: the marker entry advances the progress and is redrawn, but it
    // never reaches the picture loader.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].path, "C:\\TEMP\\x1\\a.bmp");
    EXPECT_EQ(loads[1].path, "C:\\TEMP\\x1\\b.bmp");
    EXPECT_EQ(gm_rdi32(me + me::StageLength), 5000);
    // Listing "key" and "confirm" among the words and finding neither in the result is what shows
    // that the default screen does not wait for a key.
    EXPECT_EQ(names_in_trace({"message", "remove", "key", "confirm"}),
              (std::vector<std::string>{"message no texts", "remove C:\\TEMP\\x1\\"}));
    EXPECT_EQ(vbfile_find(1), nullptr) << "the data file is closed";
}

// Ten sets of one picture each: the progress p = (i + 1) / 10 is a Single, and
// 0.7 and 0.9 as Singles lie just below, so their redraws show 69% and 89%.
TEST_F(StageLoader, ThePercentageIsTheWholePartOfTheSingleProgress) {
    std::vector<std::vector<std::string>> sets;
    for (int i = 0; i < 10; i++) sets.push_back({"p" + std::to_string(i) + ".bmp"});
    StageFile f = head(sets);
    data = tail(f).b;
    EXPECT_EQ(load(), 0);
    std::vector<std::string> shown;
    for (const std::string& l : gi_trace())
        if (l.rfind("text ", 0) == 0) shown.push_back(l.substr(5, l.find(' ', 5) - 5));
    // The Single nearest 0.7 is about 0.69999999, and 100 times that is 69.999999, whose whole
    // part is 69. The product must keep more precision than a Single, since rounding it to one
    // would give exactly 70, and likewise 90 for 0.9.
    EXPECT_EQ(shown, (std::vector<std::string>{"10%", "20%", "30%", "40%", "50%", "60%", "69%", "80%", "89%", "100%"}));
}

// Covers a load with a picture of the stage's own: two extractions, the narrow progress bar in
// place of the default overlay, and the wait for a key at the end.
TEST_F(StageLoader, CustomPictureBarAndKeyWait) {
    StageFile f = head({{"a.bmp"}});
    data = tail(f).b;
    // With load.bmp already there the loader has no default picture to make, which is why saved
    // stays empty below.
    vfs_write(roots.temp + "/d/load.bmp", "BM");
    // The wait: two passes without a key (the window in the background, then back), a key held, released.
    keys = {false, false, false, true, true, false};
    focus = {0x999, kHwnd};
    EXPECT_EQ(load("pic.bmp"), 0);
    // The picture's folder is gone before the stage pack is extracted.
    EXPECT_EQ(names_in_trace({"extract", "remove"}),
              (std::vector<std::string>{"extract pics.kpa|pic.bmp; C:\\QUORB\\ 0", "remove C:\\TEMP\\x1\\",
                                        "extract st1.kpa C:\\QUORB\\ -1", "remove C:\\TEMP\\x2\\"}));
    EXPECT_EQ(made, (std::vector<std::string>{"C:\\TEMP\\x1\\pic.bmp"}));
    EXPECT_TRUE(saved.empty());
    // The redraw of the one entry: the bar, its frame, the percentage and the caption.
    std::vector<std::string> redraw = gi_trace_slice("back.BltFast 0 0 0", "present 0", gi_trace_find("status pictures"));
    // A single entry puts the progress at 1, so the bar reaches its full length: from 290 to 290 +
    // 220 = 510. Four thin lines, 4 above and below the centre at 480, frame it.
    EXPECT_EQ(redraw, (std::vector<std::string>{
                          "back.BltFast 0 0 0", "open", "line 290 480 510 480 6 0 0 0 1 0.537 0.745 1 1 0",
                          "line 290 476 510 476 0.5 1 1 1 1 1 1 1 1 0", "line 290 484 510 484 0.5 1 1 1 1 1 1 1 1 0",
                          "line 290 476 290 484 0.5 1 1 1 1 1 1 1 1 0", "line 510 476 510 484 0.5 1 1 1 1 1 1 1 1 0",
                          "close", "font 119 Face 16", "text 100% 390 455 119 16777215 0 0", "font restore 119",
                          "font 119 Face 18", "text loading 376 490 119 16777215 0 0", "font restore 119",
                          "back.ReleaseDC 119"}));
    // The prompt pulses with the sine (128 + 100 x sin), the priority is lowered once and raised once,
    // input is polled only with the focus, and the held key is awaited.
    const size_t wait = gi_trace_find("remove C:\\TEMP\\x2\\");
    // Begins after the removal of the second folder, so just the wait itself is compared.
    std::vector<std::string> tail_lines(gi_trace().begin() + wait + 1, gi_trace().end());
    // The six key states are all used: three passes draw the prompt, the fourth state ends the
    // wait, the fifth finds the key still held and the sixth finds it released. The colours repeat
    // one level in three bytes: 178 is 0xB2, and 0xB2B2B2 is 11711154. Losing the focus in pass 1
    // lowers the priority and skips the poll; its return in pass 2 raises the priority again.
    EXPECT_EQ(tail_lines,
              (std::vector<std::string>{
                  "confirm 0", "key up", "back.BltFast 0 0 0", "font 119 Face 24",
                  "text press a key 294 470 119 11711154 0 0", "font restore 119", "back.ReleaseDC 119", "present 0",
                  "lower priority", "confirm 0", "key up", "back.BltFast 0 0 0", "font 119 Face 24",
                  "text press a key 294 470 119 1842204 0 0", "font restore 119", "back.ReleaseDC 119", "present 0",
                  "raise priority", "poll", "confirm 0", "key up", "back.BltFast 0 0 0", "font 119 Face 24",
                  "text press a key 294 470 119 8421504 0 0", "font restore 119", "back.ReleaseDC 119", "present 0",
                  "poll", "confirm 0", "key down", "key down", "poll", "key up"}));
}

// The prompt's pulse steps through the 360 sines and starts again at 0 after
// 359: the 359th, 360th and 361st pass show sine 359, sine 0 and sine 1.
TEST_F(StageLoader, KeyPromptPulseWrapsAfterTheLastSine) {
    StageFile f = head({{"a.bmp"}});
    data = tail(f).b;
    vfs_write(roots.temp + "/d/load.bmp", "BM");
    // Makes sure the sine table resolves to an address before the two writes below go through it.
    ASSERT_NE(gk_fixed_elem(me + me::SinTable, 359), 0u);
    gm_wrf(gk_fixed_elem(me + me::SinTable, 359), 0.25f);   // 128 + 25
    gm_wrf(gk_fixed_elem(me + me::SinTable, 0), 0.75f);     // 128 + 75
    // 361 states without a key give 361 drawn passes, one more than the table has sines. The key
    // then goes down to end the wait and up again to finish the release check.
    keys.assign(361, false);
    keys.push_back(true);
    keys.push_back(false);
    // The 200 from the set-up is too low here: the 361 prompts are presented on top of the
    // starting screen and one redraw.
    gi_frame_cap(1000);
    EXPECT_EQ(load("pic.bmp"), 0);
    std::vector<uint32_t> levels;
    for (const std::string& l : gi_trace())
        if (l.rfind("text press a key ", 0) == 0) {
            // Skips the 17 characters of "text press a key ", leaving x, y, the device context and
            // the colour.
            std::istringstream in(l.substr(17));
            uint32_t x, y, dc, rgb;
            in >> x >> y >> dc >> rgb;
            // Red, green and blue carry the same level, so the low byte is enough.
            levels.push_back(rgb & 0xFF);
        }
    ASSERT_EQ(levels.size(), 361u);
    // The pulse starts at sine 1 rather than 0, so levels[k] belongs to sine (k + 1) mod 360:
    // index 358 shows sine 359, index 359 shows sine 0 and index 360 is back at sine 1.
    EXPECT_EQ(levels[0], 178u);     // sine 1
    EXPECT_EQ(levels[1], 28u);      // sine 2
    EXPECT_EQ(levels[358], 153u);   // sine 359
    EXPECT_EQ(levels[359], 203u);   // sine 0
    EXPECT_EQ(levels[360], 178u);   // sine 1 again
}

// Runs the loader once for each way of giving up and checks what is left behind: the game state,
// the message box, the open file and the extraction folder.
TEST_F(StageLoader, LeavingEarly) {
    struct leave_case {
        const char* what;
        std::string file;
        bool pack;
        int quit_present;
        bool quit_pictures;
        std::vector<std::string> boxes;
        bool extracted, removed;
    };
    StageFile good = head({{"a.bmp", "b.bmp"}});
    // tail appends to the object it is given, so good is complete without using the returned
    // reference.
    tail(good);
    StageFile wrong;
    // Has 15 characters like the valid identification, so the content and not the length is what
    // the loader must refuse.
    wrong.bytes("NOT-A-STAGE-000").R("3");
    StageFile huge;
    // Announces a background name of 2147483632 bytes with none behind it, so the length has to be
    // checked against the file before it is used.
    huge.bytes(kIdent).L(0x7FFFFFF0);
    StageFile count;
    // The count is stored as a highest index, and this one is the largest Long, so adding 1 to get
    // the number of sets would overflow.
    count.bytes(kIdent).R("3").L(0x7FFFFFFF);
    StageFile cut;   // a file that ends inside the first set's entries
    // The highest entry index of 1 promises two entries, but the file stops right after the name
    // of the first.
    cut.bytes(kIdent).R("3").L(0).L(0).T("set").I(0).L(1).T("a.bmp");
    // Once the stage's pack is extracted, every way out closes the data file
    // and removes the extraction folder.
    const std::vector<leave_case> cases = {
        {"missing pack", good.b, false, -1, false, {"gone/0"}, false, false},
        {"wrong identification", wrong.b, true, -1, false, {"damaged/0"}, true, true},
        {"huge background length", huge.b, true, -1, false, {"damaged/0"}, true, true},
        {"sprite-set count past the end", count.b, true, -1, false, {"damaged/0"}, true, true},
        {"short file", cut.b, true, -1, false, {"damaged/0"}, true, true},
        {"quit while the pictures load", good.b, true, -1, true, {}, false, false},
        {"quit on the first redraw", good.b, true, 2, false, {}, true, true},
    };
    for (const leave_case& c : cases) {
        SCOPED_TRACE(c.what);
        // GoogleTest calls SetUp once for the whole test, so each row tears the machine down and
        // builds a new one; otherwise files, memory and planted state would carry over from the
        // row before.
        TearDown();
        SetUp();
        // SetUp rebuilds the machine but leaves these members of the fixture alone, so they are
        // cleared by hand.
        boxes.clear();
        loads.clear();
        made.clear();
        presented = extractions = 0;
        next_index = 1;
        data = c.file;
        quit_at_present = c.quit_present;
        quit_in_pictures = c.quit_pictures;
        pack_present = c.pack;
        EXPECT_EQ(load(), 0);
        // load() returns 0 for a finished load as well, so game state 10 is what tells that the
        // stage was left.
        EXPECT_EQ(gm_rdi32(gd::GameState), 10);
        EXPECT_EQ(boxes, c.boxes);
        // A search that finds nothing gives an index that is not below the trace size, so the
        // comparison turns it into found or not found.
        EXPECT_EQ(gi_trace_find("extract st1.kpa C:\\QUORB\\ -1") < gi_trace().size(), c.extracted);
        EXPECT_EQ(names_in_trace({"remove"}),
                  c.removed ? std::vector<std::string>{"remove C:\\TEMP\\x1\\"} : std::vector<std::string>{});
        EXPECT_EQ(vbfile_find(1), nullptr) << "the data file is closed";
        EXPECT_EQ(names_in_trace({"message"}).size(), 0u);
        if (c.quit_present == 2) {
            // The stage has two pictures and the quit comes with the redraw after the first, so
            // b.bmp must not be loaded.
            EXPECT_EQ(loads.size(), 1u) << "left after the first entry";
        }
        gm_wr32(gd::GameState, 0);
    }
}

// Missing music ends the stage, but later than the damaged files do: the data is read to its end
// first, and a custom picture was shown, so the key wait is still entered.
TEST_F(StageLoader, MissingMusicSkipsTextsAndWait) {
    StageFile f = head({{"a.bmp"}});
    data = tail(f, "gone.ogg").b;
    vfs_write(roots.temp + "/d/load.bmp", "BM");
    // Sound has to be on for the missing file to matter: FromARealPack also names music that is
    // not there, leaves this word alone and expects no message box.
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    gi_str(gd::SoundFolder, "C:\\TEMP\\snd\\");
    // One state is read in the wait's single pass and the other in the release check after it.
    keys = {false, false};
    EXPECT_EQ(load("pic.bmp"), 0);
    EXPECT_EQ(gm_rdi32(gd::GameState), 10);
    EXPECT_EQ(boxes, (std::vector<std::string>{"no music/0"}));
    // The data file was read to its end and the folder removed; no texts, and the wait ends at once.
    EXPECT_EQ(gm_rdi32(me + me::StageLength), 5000);
    // The pass breaks off before its poll because the game state is already 10, which is why
    // "poll" is searched for but not expected.
    EXPECT_EQ(names_in_trace({"message", "remove", "confirm", "key", "poll"}),
              (std::vector<std::string>{"remove C:\\TEMP\\x1\\", "remove C:\\TEMP\\x2\\", "confirm 0", "key up", "key up"}));
}

// The same load with the stage's pack read and extracted by the game's own
// member extraction and removed again: the data file and the message texts
// come out of a real pack.
TEST_F(StageLoader, FromARealPack) {
    // Points both slots back at the game's own code, replacing the traced doubles from SetUp. The
    // data member and the extraction counter therefore play no part in this test.
    gi_form1_slot(f1::g_004A7170, 0x4A7170u);
    gi_form1_slot(f1::g_004A8250, 0x4A8250u);
    // Needed by the extraction and removal code, which the other tests never enter.
    for (const char* n : {"__vbaVarCat", "__vbaUbound", "__vbaGetOwner3", "__vbaPutOwner3", "__vbaAryLock",
                          "__vbaAryUnlock", "__vbaVarTstEq", "__vbaI4Var", "__vbaFpI2", "#520", "#528", "#529", "#532",
                          "#554", "#580", "#685", "__vbaAryDestruct"})
        gi_import(n);
    gi_import("#569", 0x4011F4);           // Loc
    gi_import("#570", 0x40129C);           // LOF
    gi_import("#568", 0x4011EC);           // Seek
    gi_import("__vbaFileSeek", 0x401280);  // Seek #
    struct text { uint32_t at; const char* s; };
    for (const text& t : std::vector<text>{{lit::MissingField, ""}, {lit::FieldSeparator, "|"}, {0x40E8D0, "#"},
                                          {0x40FB54, "kpx\\"}, {0x40FB68, "~\\"}, {0x40FB78, "extract "},
                                          {0x40FB90, " r "}, {0x40FEFC, "remove"}, {0x40FF40, "*.*"}, {0x40FF4C, "."},
                                          {0x40FF54, ".."}, {0x40FF60, "busy "}, {0x40FF94, "attempts "}})
        gi_lit_bstr(t.at, t.s);
    gi_form1_statics(me);
    gi_declared_dyn("me", me, me::ExtractionFolders, 1);
    // The extraction folder is built on this one: "C:\TEMP\", "kpx\", the pack's name and "~\"
    // join to "C:\TEMP\kpx\st1.kpa~\", the folder seen in the load path below.
    gi_proc_double(0x577C00u, "temp folder", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        var_set_bstr(a[0], bstr_from_utf8("C:\\TEMP\\"));
        return a[0];
    });
    vfs_write(roots.temp + "/d/load.bmp", "BM");
    // The stage: one set of two pictures, a message-text file "msg" with one section.
    StageFile f = head({{"a.bmp", "b.bmp"}});
    // Written out instead of calling tail, because tail always leaves the message-text file
    // unnamed.
    f.L(-1);
    for (int i = 0; i < 7; i++) f.L(0).L(-1);
    f.L(-1).L(-1).L(-1);
    // Names the text file "msg" and stores one message record, highest index 0, that refers to the
    // section "Intro".
    f.L(-1).R("msg").L(0).R("m").T("Intro").I(0).L(3);
    f.L(5000).L(0).L(0).L(0).R("m.ogg").R("");
    for (int i = 0; i < 6; i++) f.L(0);
    // The loader puts the language code between name and extension, so "msg" with "EN" and ".txt"
    // is looked up as msgEN.txt.
    vfs_write(roots.game + "/Data/st1.kpa",
              kit_kpa_bytes({{"st1.dat", f.b}, {"a.bmp", "BM"}, {"b.bmp", "BM"}, {"msgEN.txt", "[Intro]\r\nHello\r\n"}}));
    pack_present = false;   // the real pack is there already
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(gm_rdi32(gd::GameState), 0) << kit_log_text();
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].path, "C:\\TEMP\\kpx\\st1.kpa~\\a.bmp");
    // One present for the starting screen and two for the entries; the default picture adds no key
    // wait.
    EXPECT_EQ(presented, 3);
    // A highest index, so 0 means that one section was read.
    EXPECT_EQ(gm_rdi32(me + me::MessageTextSectionHighest), 0);
    const uint32_t sec = gk_elem(gk_dyn(me + me::MessageTextSections), 0);
    // The reads below go through this address, so a missing section has to stop the test here.
    ASSERT_NE(sec, 0u);
    EXPECT_EQ(str(sec + rec::MessageTextSection::Name), "Intro");
    EXPECT_EQ(str(gk_elem(gk_dyn(sec + rec::MessageTextSection::Lines), 0)), "Hello");
    // The record holds the index of its section, so 0 shows that "Intro" was matched by name with
    // the first section of the text file.
    EXPECT_EQ(gm_rdi32(gk_elem(gk_dyn(gd::MessageDefs), 0) + rec::MessageDefRecord::TextSection), 0);
    // The temporary folder is gone with the data file in it.
    EXPECT_FALSE(vfs_exists(roots.temp + "/kpx/st1.kpa~/st1.dat"));
    // Checked apart from the file, since deleting the contents alone would leave an empty folder
    // behind.
    EXPECT_FALSE(vfs_exists(roots.temp + "/kpx/st1.kpa~"));
}

}  // namespace
}  // namespace dft
