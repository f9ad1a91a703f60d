// The display set-up on a recording DirectDraw: the retries in system memory
// and their log lines, the fatal report of a missing back buffer, the device
// list only while logging, the window fitted on a tall desktop, full screen
// with its display mode and text colour, and the system-memory back buffer
// that leaves BackBuffer Nothing.
#include "lifecycle_kit.h"
#include "machine/rt.h"
#include "vbrt/variant.h"

using namespace mediat;

namespace {

// Runs the game's display set-up against fake DirectDraw and Direct3D objects and checks the
// requests, log lines, error reports and form fields that result. The fakes are linked by address,
// so SetUp makes an object before the one that hands it out and then stores the root in the
// DirectDraw global. A test sets the failures and globals it wants, calls run() and reads what was
// recorded. The lists of requests and surfaces are not cleared between two runs in one test.
enum : uint32_t { DDERR_OUTOFVIDEOMEMORY = 0x8876017Cu };

class Surfaces : public LifecycleTest {
protected:
    std::vector<uint32_t> caps_asked;            // CreateSurface and GetAttachedSurface, in order
    // A request fails on an exact match of the whole caps word, not on shared bits: with 0x4200
    // listed, the retry with 0xA00 still succeeds, although both contain 0x200.
    std::vector<uint32_t> failing;               // caps that fail
    bool device_fails = false;
    uint32_t mock_dd = 0, d3d = 0, device = 0, clipper = 0, made = 0;
    std::vector<uint32_t> surfaces;              // every surface handed out

    bool fails(uint32_t caps) const {
        for (uint32_t c : failing)
            if (c == caps) return true;
        return false;
    }
    // The index counts from the object itself at a[0], so out(clipper, 2) writes through the
    // method's second parameter. The address is copied when the hook is built, so the object must
    // exist by then.
    static gi_hook out(uint32_t obj, int index) {
        return [obj, index](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[(size_t)index], obj);
            return 0u;
        };
    }
    static gi_hook text_out(const char* text) {
        return [text](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a.back(), kit_bstr(text));
            return 0u;
        };
    }
    // Attached surfaces come from this same function. The hook calls it only when the game asks,
    // so making one surface does not recurse. The hook keeps this, so the fixture must outlive its
    // use.
    uint32_t new_surface() {
        uint32_t s = gi_object("Surface",
                               {{0xBC, "SetColorKey", 2}, {0xB8, "SetClipper", 1},
                                {0x50, "GetAttachedSurface", 2, 0,
                                 [this](guest_cpu*, const std::vector<uint32_t>& a) -> uint32_t {
                                     uint32_t caps = gm_rd32(a[1]);
                                     // Noted before the failure test, so caps_asked holds refused
                                     // requests too. On a refusal the output pointer is left
                                     // unwritten.
                                     caps_asked.push_back(caps);
                                     if (fails(caps)) return DDERR_OUTOFVIDEOMEMORY;
                                     gm_wr32(a[2], new_surface());
                                     return 0u;
                                 }},
                                {0xA0, "GetSurfaceDesc", 1}, {0xD8, "SetForeColor", 1}, {0xD4, "SetFontTransparency", 1}},
                               64, "surf");
        // Tests rely on the order of creation: the primary surface is 0 and the back buffer 1,
        // since a refused request adds nothing.
        surfaces.push_back(s);
        return s;
    }
    void SetUp() override {
        LifecycleTest::SetUp();
        uint32_t en = gi_object("Enum",
                                {{0x1C, "GetCount", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
                                      gm_wr32(a[1], 1);
                                      return 0u;
                                  }},
                                 {0x0C, "GetGuid", 2, 0, text_out("guid-A")},
                                 {0x14, "GetName", 2, 0, text_out("name")},
                                 {0x10, "GetDescription", 2, 0, text_out("desc")}},
                                64, "enum");
        device = gi_object("Device", {{0xC8, "GetDeviceGuid", 1, 0, text_out("guid-A")}}, 64, "dev");
        uint32_t dev = device;
        d3d = gi_object("D3D",
                        {{0x14, "CreateDevice", 3, 0,
                          [this, dev](guest_cpu*, const std::vector<uint32_t>& a) -> uint32_t {
                              // A zero surface is refused just as with device_fails. The
                              // system-memory test at the end depends on this, because its
                              // BackBuffer is 0 and device_fails stays false.
                              if (device_fails || a[2] == 0) return 0x887602BCu;
                              gm_wr32(a[3], dev);
                              return 0u;
                          }},
                         {0x20, "GetDevicesEnum", 1, 0, out(en, 1)}},
                        64, "d3d");
        clipper = gi_object("Clipper", {{0x24, "SetHWnd", 1}}, 64, "clip");
        mock_dd = gi_object("DirectDraw",
                            {{0x74, "SetCooperativeLevel", 2}, {0x78, "SetDisplayMode", 5},
                             {0x1C, "CreateSurface", 2, 0,
                              [this](guest_cpu*, const std::vector<uint32_t>& a) -> uint32_t {
                                  // CreateSurface gets a whole descriptor with the caps at 0xC8,
                                  // whereas GetAttachedSurface gets a pointer to the caps word
                                  // itself.
                                  uint32_t caps = gm_rd32(a[1] + 0xC8);
                                  caps_asked.push_back(caps);
                                  if (fails(caps)) return DDERR_OUTOFVIDEOMEMORY;
                                  gm_wr32(a[2], new_surface());
                                  return 0u;
                              }},
                             {0x14, "CreateClipper", 2, 0, out(clipper, 2)},
                             {0x38, "GetDirect3D", 1, 0, out(d3d, 1)}},
                            64, "dd");
        gm_wr32(gd::DirectDrawObject, mock_dd);
        gm_wr32(gd::MainWindowHandle, 0x10001);
        // Each address gets a different short text, so a log line or report shows which literal
        // the game picked. Trailing spaces count: "P-ot " and "no back" join to "P-ot no back".
        const std::pair<uint32_t, const char*> lits[] = {
            {0x4116FC, "windowed "},  {0x4118D4, "primary sys"}, {0x411910, "primary vid"}, {0x411948, "no back"},
            {0x411964, "back sys"},   {0x4119B4, "back vid"},    {0x411A04, "dev-id"},      {0x411A38, "no dev win"},
            {0x411AA4, "no dev full"}, {0x411A54, "devices"},    {0x411A80, "MARK"},        {0x40FD9C, ";"},
            {0x411A8C, ","},           {0x40FDA4, "."},          {0x4117F4, "P-ot "},       {0x411844, "P-cs "},
            {0x411880, "P-zz "},       {lit::OtherLanguage, "ot"}, {lit::CharsetLanguage, "cs"},
        };
        for (const auto& l : lits) gi_lit_bstr(l.first, l.second);
    }
    gi_result run() {
        g_running = 1;   // End ends the game's run as in the program
        // The first word of the form is the address of its method table, and the slot there holds
        // the procedure's address. The form is the one argument. An exit of 0 means a normal
        // return, 1 that End was run.
        gi_result r = gi_run_v(gm_rd32(gm_rd32(me) + f1::g_004FEE90), {me});
        g_running = 0;
        return r;
    }
    // The first call of that name; a missing call fails the test (and reads as
    // one without arguments) instead of ending the test program.
    const gi_call* call(const std::string& name) const {
        for (const gi_call& c : gi_calls())
            if (c.name == name) return &c;
        ADD_FAILURE() << "no call " << name;  // the stand-in has eight zero words
        // Static, because the caller holds a pointer to it after the return.
        static const gi_call none{"", std::vector<uint32_t>(8, 0)};
        return &none;
    }
};

TEST_F(Surfaces, WindowedRetriesInSystemMemoryAndListsTheDevice) {
    // The first request for each surface fails. The retry swaps 0x4000 for 0x800 and keeps the
    // other bits: 0x4200 becomes 0xA00 and 0x6040 becomes 0x2840.
    failing = {0x4200, 0x6040};
    EXPECT_EQ(run().exit, 0);
    EXPECT_EQ(caps_asked, (std::vector<uint32_t>{0x4200, 0xA00, 0x6040, 0x2840}));
    EXPECT_EQ(logs, (std::vector<std::string>{"windowed True", "primary sys", "back sys", "devices", "MARK",
                                              "guid-A;name,desc.", "MARK"}));
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(gm_rd32(me + me::PrimarySurface), surfaces[0]);
    EXPECT_EQ(gm_rd32(me + me::BackBuffer), surfaces[1]);
    EXPECT_EQ(gm_rd32(me + me::SurfaceDescB + 8), 600u);
    EXPECT_EQ(gm_rd32(me + me::SurfaceDescB + 0xC), 800u);
    EXPECT_EQ(gm_rd32(me + me::SurfaceDescB + 4), 7u);
    EXPECT_EQ(gm_rd32(me + me::SurfaceDescA + 4), 1u);
    EXPECT_EQ(call("dd.SetCooperativeLevel")->args, (std::vector<uint32_t>{mock_dd, 0x10001, 8}));
    EXPECT_EQ(call("surf.SetColorKey")->args[1], 8u);
    EXPECT_EQ(call("clip.SetHWnd")->args[1], 0x10001u);
    EXPECT_EQ(call("surf.SetClipper")->args, (std::vector<uint32_t>{surfaces[0], clipper}));
    EXPECT_EQ(kit_read_bstr(call("d3d.CreateDevice")->args[1]), "dev-id");
    EXPECT_EQ(call("d3d.CreateDevice")->args[2], surfaces[1]);
    EXPECT_EQ(gm_rd32(me + me::WindowClipper), clipper);
    EXPECT_EQ(gm_rd32(gd::Direct3DObject), d3d);
    EXPECT_EQ(gm_rd32(gd::Direct3DDeviceObject), device);
    EXPECT_EQ(gi_call_count("dd.SetDisplayMode"), 0);
    EXPECT_EQ(gi_call_count("desktop"), 1);
}

TEST_F(Surfaces, NoLogNoDeviceList) {
    // Switched off after SetUp, so the set-up runs without log lines. With no failures listed,
    // each surface is got at the first request, hence two caps.
    gm_wr16(gd::LogEnabled, 0);
    EXPECT_EQ(run().exit, 0);
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(gi_call_count("d3d.GetDevicesEnum"), 0);
    EXPECT_EQ(caps_asked, (std::vector<uint32_t>{0x4200, 0x6040}));
}

// A back buffer failing twice: the error number, the DirectDraw chain and
// the prefix of the language with the literal go to the report; End follows.
TEST_F(Surfaces, BackBufferFailingTwiceIsReportedAndEnds) {
    failing = {0x6040, 0x2840};
    gi_str(gd::LanguageCode, "ot");
    int32_t vt = -1, number = 0;
    uint32_t selector = 0;
    std::string text;
    gi_proc_double(0x56A4E0, "dxerror", 3, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        // The first argument points to a Variant: the type is in its first 16 bits, 3 being a
        // Long, and the value is at offset 8. The text argument is the address of a string
        // pointer, so it takes two reads.
        vt = gm_rd16(a[0]);
        number = gm_rdi32(a[0] + 8);
        selector = gm_rd32(a[1]);
        text = kit_read_bstr(gm_rd32(a[2]));
        return 0u;
    });
    EXPECT_EQ(run().exit, 1);
    EXPECT_EQ(vt, 3);
    // The error code has its top bit set and a Long is signed, so the comparison is made as
    // int32_t.
    EXPECT_EQ(number, (int32_t)DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(selector, 2u);
    EXPECT_EQ(text, "P-ot no back");
    EXPECT_EQ(gi_call_count("dd.CreateClipper"), 0);
    EXPECT_EQ(gi_call_count("dd.GetDirect3D"), 0);
}

TEST_F(Surfaces, DeviceFailureIsReportedBeforeAnyDeviceLine) {
    device_fails = true;
    std::string text;
    gi_proc_double(0x56A4E0, "dxerror", 3, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        text = kit_read_bstr(gm_rd32(a[2]));
        return 0u;
    });
    EXPECT_EQ(run().exit, 1);
    EXPECT_EQ(text, "P-zz no dev win");
    EXPECT_EQ(log_index("devices"), -1);
}

// The window is fitted only on a desktop taller than 700 pixels: with 15
// twips a pixel, the frame 800 x 600 and the design size 808 x 627.
TEST_F(Surfaces, TallDesktopFitsTheWindow) {
    gi_lit_r4(lit::WindowFrameWidth, 800);
    gi_lit_r4(lit::WindowFrameHeight, 600);
    gi_lit_r4(lit::WindowDesignWidth, 808);
    gi_lit_r4(lit::WindowDesignHeight, 627);
    uint32_t screen = gi_object("Screen", {{0x80, "TwipsPerPixelX", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
                                                gm_wrf(a[1], 15);
                                                return 0u;
                                            }},
                                           {0x88, "TwipsPerPixelY", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
                                                gm_wrf(a[1], 15);
                                                return 0u;
                                            }}},
                                64, "screen");
    uint32_t global = gi_object("Global", {{0x18, "Screen", 1, 0, out(screen, 1)}}, 64, "global");
    gm_wr32(gd::VbGlobalObject, global);
    gm_wr32(gd::Form1Instance, me);
    float geo[4] = {1000, 500, 11000, 8001};   // Left, Top, Width, Height
    // The getters and setters alternate in the table: for Width, i = 2, they are at 0x80 and 0x84.
    // The hooks share geo by reference, so a value the game writes is the one it reads next, while
    // i is copied for each hook.
    for (int i = 0; i < 4; i++) {
        gi_form1_double(0x70 + 8 * (uint32_t)i, gi_name("get" + std::to_string(i)), 1,
                        [&geo, i](guest_cpu*, const std::vector<uint32_t>& a) {
                            gm_wrf(a[1], geo[i]);
                            return 0u;
                        });
        gi_form1_double(0x74 + 8 * (uint32_t)i, gi_name("let" + std::to_string(i)), 1,
                        [&geo, i](guest_cpu*, const std::vector<uint32_t>& a) {
                            // The new value arrives as the raw bits of a Single, so the word is
                            // reinterpreted, not converted.
                            geo[i] = u2f(a[1]);
                            return 0u;
                        });
    }
    // 700 is the limit itself and must leave the window alone. As no setter runs, the second run
    // starts from the same geometry.
    desktop_height = 700;
    EXPECT_EQ(run().exit, 0);
    EXPECT_EQ(gi_call_count("let0") + gi_call_count("let1") + gi_call_count("let2") + gi_call_count("let3"), 0);
    desktop_height = 701;
    EXPECT_EQ(run().exit, 0);
    // The centring uses the old width: 800 x 15 = 12000, half the difference is 500. With the
    // fitted width of 10880 the result would be 440.
    EXPECT_EQ(geo[0], 500.0f);    // 1000 - (12000 - 11000) \ 2
    // 600 x 15 = 9000 and 9000 - 8001 = 999. Integer division gives 499, where an exact half would
    // leave Top at 0.5.
    EXPECT_EQ(geo[1], 1.0f);      // 500 - (9000 - 8001) \ 2, truncated
    EXPECT_EQ(geo[2], 10880.0f);  // 11000 - 15 * 808 + 15 * 800
    EXPECT_EQ(geo[3], 7596.0f);   // 8001 - 15 * 627 + 15 * 600
}

TEST_F(Surfaces, FullScreenModeAndAttachedBackBuffer) {
    gm_wr16(gd::WindowedMode, 0);
    gm_wr32(gd::ColorDepth, 16);
    EXPECT_EQ(run().exit, 0);
    EXPECT_EQ(call("dd.SetCooperativeLevel")->args, (std::vector<uint32_t>{mock_dd, 0x10001, 19}));
    EXPECT_EQ(call("dd.SetDisplayMode")->args, (std::vector<uint32_t>{mock_dd, 800, 600, 16, 0, 0}));
    // One surface is created and the other is got from it by GetAttachedSurface. Both hooks write
    // to the same list, which gives the order.
    EXPECT_EQ(caps_asked, (std::vector<uint32_t>{0x6218, 0x4004}));
    // 33 is 32 + 1: the value of the windowed case with one more bit.
    EXPECT_EQ(gm_rd32(me + me::SurfaceDescA + 4), 33u);
    EXPECT_EQ(gm_rd32(me + me::SurfaceDescA + 0x14), 1u);
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(gm_rd32(me + me::BackBuffer), surfaces[1]);
    EXPECT_EQ(call("surf.GetSurfaceDesc")->args, (std::vector<uint32_t>{surfaces[1], me + me::SurfaceDescB}));
    EXPECT_EQ(call("surf.SetForeColor")->args, (std::vector<uint32_t>{surfaces[1], 0x00FFFF}));
    // A VB Boolean has 16 bits, with True as -1, so just the low half of the argument word is
    // compared.
    EXPECT_EQ(call("surf.SetFontTransparency")->args[1] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(gm_rd32(me + me::SurfaceC), 0u);
    EXPECT_EQ(gi_call_count("dd.CreateClipper"), 0);
    EXPECT_EQ(gi_call_count("desktop"), 0);
    EXPECT_EQ(logs[1], "primary vid");
    EXPECT_EQ(logs[2], "back vid");
}

// The attached back buffer only in system memory: it goes to SurfaceC,
// BackBuffer stays Nothing, its two text calls meet Nothing, and the device
// cannot be made on it: the report and End.
TEST_F(Surfaces, SystemMemoryBackBufferLeavesNothingAndEnds) {
    gm_wr16(gd::WindowedMode, 0);
    gm_wr32(gd::ColorDepth, 32);
    failing = {0x4004};
    std::string text;
    gi_proc_double(0x56A4E0, "dxerror", 3, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        text = kit_read_bstr(gm_rd32(a[2]));
        return 0u;
    });
    // The lost video-memory request does not end the run by itself. The exit comes later, when
    // CreateDevice gets a zero surface and refuses it.
    EXPECT_EQ(run().exit, 1);
    EXPECT_EQ(caps_asked, (std::vector<uint32_t>{0x6218, 0x4004, 0x804}));
    EXPECT_EQ(gm_rd32(me + me::BackBuffer), 0u);
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(gm_rd32(me + me::SurfaceC), surfaces[1]);
    EXPECT_EQ(log_index("back sys"), 2);
    // Both surfaces record under the name surf, so 0 shows that the one in SurfaceC is not given
    // the text colour either.
    EXPECT_EQ(gi_call_count("surf.SetForeColor"), 0);
    EXPECT_EQ(text, "P-zz no dev full");
}

}  // namespace
