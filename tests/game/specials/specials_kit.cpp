/*
 * Prepares an emulated guest machine on which the game's drawing procedures can run alone, with
 * host lambdas standing in for the procedures they call. SetUp fills in imports, constants and
 * Form1 fields, then installs the doubles, which decode guest arguments and append copies to
 * draws, setups and texts for a test to inspect. The pacing double advances the shared counter
 * paced, and the menu-key double reads it to decide when the key goes down. The other helpers need
 * the machine that SetUp makes, and DirectDraw starts only when a test first asks for a surface.
 */
#include "specials_kit.h"
#include <cmath>
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/lock.h"
#include "kit/dx7_kit.h"
#include "vbrt/variant.h"

namespace spk {

// Values under which the frame numbers of the game hold (thresholds 0,
// decrements of 0.05, the colour scale 255).
const std::vector<pool_value> kPool = {
    {0x402714, false, 255.0},          // colour scale
    {0x407C30, true, 2147483648.0},    // colour bias
    {0x40268C, false, 30000.0},        // range of a bolt's saved random value
    {0x4016D0, false, 1.0},            // the ribbon's shift bound
    {0x401400, false, 0.0},            // the floor of every alpha; the left edge
    {0x401838, false, 0.5},            // echo cap
    {0x404590, true, 0.125},           // echo rise
    {0x403848, true, 0.25},            // fade fall
    {0x4024B4, false, 4.0},            // edge range
    {0x401754, false, 10.0},           // spare random scale
    {0x401868, false, 5.0},            // spare random offset
    {0x401870, true, 2.0},             // ticker units per character; the lights' radius
    {0x403980, true, 90.0},            // bar alpha divisor
    {0x4016B0, true, 900.0},           // bar left edge at a = 0
    {0x40390C, false, 800.0},          // bar travel
    {0x401898, true, 10.0},            // pulse rate
    {0x401738, false, 2.0},            // pulse split
    {0x403860, true, 0.25},            // pulse amplitude
    {0x402790, true, 0.75},            // pulse base
    {0x401418, true, 50.0},            // lights from the left edge
    {0x401740, true, 7.0},             // lights' y rate
    {0x405698, true, 465.0},           // lights' centre y
    {0x401750, false, 4.0},            // light side
    {0x405690, true, 458.0},           // text y
};
// Unusual values: a floor that is not 0, steps that are not powers of two.
const std::vector<pool_value> kPoolOdd = {
    {0x401400, false, 0.1},
    {0x401838, false, 0.3},
    {0x404590, true, 0.07},
    {0x403848, true, 0.03},
    {0x4016D0, false, 2.0},
};

float table_cos(int32_t deg) {
    // The remainder of a negative number is negative in C++, so 360 is added and the remainder
    // taken again: -90 stays -90, becomes 270 and stays 270, while 360 ends at 0.
    int32_t d = ((deg % 360) + 360) % 360;
    return (float)std::cos(d * M_PI / 180.0);
}
float table_sin(int32_t deg) {
    int32_t d = ((deg % 360) + 360) % 360;
    return (float)std::sin(d * M_PI / 180.0);
}

// Each value is written in the width the guest code reads, so a wrong dbl flag would corrupt the
// constant. A later call replaces only the addresses it lists: kPoolOdd after kPool turns the
// value at 0x401400 from 0 into 0.1 and leaves the colour scale at 255.
void SpecialsTest::pool(const std::vector<pool_value>& values) {
    for (const pool_value& p : values) {
        if (p.dbl) gi_lit_r8(p.addr, p.v);
        else gi_lit_r4(p.addr, (float)p.v);
    }
}

void SpecialsTest::SetUp() {
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaRedim", "__vbaRedimPreserve", "__vbaAryLock", "__vbaAryUnlock", "__vbaOnError",
                          "__vbaExitProc", "__vbaVarVargNofree", "#593", "#594", "__vbaObjSetAddref", "__vbaCopyBytes",
                          "__vbaStrVarMove"})
        gi_import(n);
    // __vbaFreeObj releases through the object's IUnknown.
    gi_import("__vbaFreeObj");
    gm_wr32(lit::RightTrimSlot, kit_thunk("#524"));
    // The seed's Variant operation: a plain copy.
    gm_wr32(lit::SeedVariantSlot, gi_double_thunk("seed_op", 2, 0, [](guest_cpu* cpu, const std::vector<uint32_t>& a) {
        var_copy_raw(cpu, a[0], a[1]);
        return a[0];
    }));
    pool(kPool);
    gi_lit_bstr(lit::EmptyString, "");
    me = gi_form1();
    statics = gi_form1_statics(me);
    // The count is 13, one above the highest number stored next, 12; sprite() hands out only 1 to
    // 12.
    sprites = gi_declared_dyn("gd", 0, gd::SpriteDefs, SPRITES + 1);
    gm_wr32(gd::SpriteDefHighest, SPRITES);
    gm_wr32(me + me::QuadStageLayer, Q_STAGE);
    gm_wr32(me + me::QuadBackground, Q_BACKGROUND);
    gm_wr32(me + me::QuadFullScreen, Q_FULLSCREEN);
    gm_wr32(me + me::QuadOverlay, Q_OVERLAY);
    gm_wr32(me + me::QuadScreenDim, Q_SCREENDIM);
    // Set here because the pacing double, which rewrites this flag on each call, has not yet run
    // when the first frame is drawn.
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    uint32_t sin = gi_declared_array("me", me, me::SinTable);
    // Filled from the same function as the sine double, so code that indexes the table and code
    // that calls the procedure get identical Singles.
    for (int d = 0; d < 360; d++) gm_wrf(sin + 4u * (uint32_t)d, table_sin(d));
    gm_wrf(me + me::Pi, (float)M_PI);

    // Exact-table cosine and sine, and the angle of a vector (0 to 360).
    gi_form1_double(f1::g_004E9D50, "cos", 2, [](guest_cpu*, const std::vector<uint32_t>& a) {
        // The degrees arrive by value in a[1] and may be negative; the result goes out through the
        // pointer in a[2].
        gm_wrf(a[2], table_cos((int32_t)a[1]));
        return 0u;
    });
    gi_form1_double(f1::g_004E9DF0, "sin", 2, [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wrf(a[2], table_sin((int32_t)a[1]));
        return 0u;
    });
    gi_form1_double(f1::g_004A7070, "angle", 3, [](guest_cpu*, const std::vector<uint32_t>& a) {
        double d = std::atan2((double)gm_rdf(a[2]), (double)gm_rdf(a[1])) * 180.0 / M_PI;
        // atan2 answers from -180 to 180, so the lower half is moved up: x 0 and y -1 give -90,
        // stored as 270. A zero vector gives 0.
        if (d < 0) d += 360.0;
        gm_wrf(a[3], (float)d);
        return 0u;
    });
    gi_trace_form1(f1::g_005072D0, "quad_draw", "vI", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        quad_draw q{};
        q.index = (int32_t)a[1];
        q.flag = gm_rd16(a[2]);
        uint32_t r = sprite(q.index);
        // The vertices are copied now because a later draw may reuse the same sprite record. They
        // lie 32 bytes apart, so x of vertex 2 is at 0x1C + 64 = 0x5C. An index outside the table
        // makes r 0 and leaves the arrays zero.
        for (int k = 0; k < 4 && r; k++) {
            q.x[k] = gm_rdf(r + 0x1C + 32u * (uint32_t)k);
            q.y[k] = gm_rdf(r + 0x20 + 32u * (uint32_t)k);
            q.colour[k] = gm_rd32(r + 0x2C + 32u * (uint32_t)k);
        }
        q.filter = gm_rd16(me + me::TextureFilterLinear);
        draws.push_back(q);
        return 0u;
    });
    gi_trace_form1(f1::g_005065F0, "quad_setup", "v..FFFFv", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        quad_setup s{};
        s.index = (int32_t)a[1];
        // Both rectangles are pointers to four consecutive Longs, while each colour component has
        // a pointer of its own in a[4] to a[7]; the angle in a[8] is a plain value.
        for (int k = 0; k < 4; k++) {
            s.tex[k] = gm_rdi32(a[2] + 4u * (uint32_t)k);
            s.scr[k] = gm_rdi32(a[3] + 4u * (uint32_t)k);
            s.rgba[k] = gm_rdf(a[4 + k]);
        }
        s.angle = (int32_t)a[8];
        setups.push_back(s);
        return 0u;
    });
    gi_trace_form1(f1::g_005064E0, "quad_colour", "Lffff");
    gi_trace_form1(f1::g_00506270, "quad_rect", "Lffff");
    gi_trace_form1(f1::g_00506EA0, "blend_on", "");
    gi_trace_form1(f1::g_005071C0, "blend_off", "");
    gi_trace_form1(f1::g_004D0D80, "present", "I");
    gi_trace_form1(f1::g_004FEBC0, "flash_sprite", "F");
    gi_trace_form1(f1::g_00505950, "pace", "L", [this](guest_cpu*, const std::vector<uint32_t>&) {
        // Frames count from 0, so skip_frames holding 0 clears the flag after the first pacing
        // call. The next call decides afresh, and overwrites a flag the test set by hand.
        int frame = paced++;
        gi_frame_tick("the pacing of the screen loop");
        bool skip = false;
        for (int s : skip_frames) skip = skip || s == frame;
        gm_wr16(me + me::DrawThisFrame, skip ? GK_FALSE : GK_TRUE);
        return 0u;
    });
    gi_trace_form1(f1::g_00550790, "menu_key", ".", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // The latest paced frame is paced - 1. With key_from 2 the key goes down after the third
        // pacing call; before the first call the difference is -1, so even key_from 0 leaves it
        // up.
        bool down = key_from >= 0 && paced - 1 >= key_from;
        gm_wr16(a[1], down ? (uint16_t)GK_TRUE : (uint16_t)menu_key);
        return 0u;
    });
    gi_trace_proc(0x5780C0u, "poll", "");
    gi_trace_proc(0x57DE40u, "font", "LSv");
    gi_trace_proc(0x57DD50u, "text", "SvvLLLI", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // The arguments of these procedures begin at a[0], not at a[1] as in the Form1 doubles.
        // a[0] points to the cell that holds the string, hence the extra read.
        texts.push_back(kit_read_bstr(gm_rd32(a[0])));
        return 0u;
    });
    gi_trace_proc(0x57DF40u, "font_drop", "L");
}

// dd keeps its old value here, so a test that runs SetUp again on the same fixture must zero it
// first, or surface() would go on using the object of the earlier machine.
void SpecialsTest::TearDown() { if (dd) dx7_reset_for_tests(); }

// The double looks at rnd_values on each call, so a test may refill the queue later without
// scripting again. With 0.1 queued, the answers are 0.1 and then 0.5, or the irregular sequence
// from its draw 0 if rnd_sequence is set. A new script restarts that sequence but not rnd_calls.
void SpecialsTest::script_rnd(std::initializer_list<float> values) {
    rnd_values.assign(values.begin(), values.end());
    rnd_fallbacks = 0;
    gi_import_double("#593", 1, 0, [this](guest_cpu* cpu, const std::vector<uint32_t>&) {
        rnd_calls++;
        float v = 0.5f;
        if (!rnd_values.empty()) { v = rnd_values.front(); rnd_values.pop_front(); }
        else if (rnd_sequence) v = (float)gi_rnd_irregular(rnd_fallbacks++);
        // A floating-point result is returned on the FPU stack, so the value is pushed there and
        // the integer 0 carries nothing.
        fpu_push(cpu, v);
        return 0u;
    });
}

// Gives 0 for a number outside 1 to 12, which a caller must test before adding a field offset.
uint32_t SpecialsTest::sprite(int i) const {
    if (i < 1 || i > (int)SPRITES) return 0;
    return gk_elem(sprites, i);
}

uint32_t SpecialsTest::surface(int w, int h) {
    // The first call creates the DirectDraw object and later ones reuse it, so a test's back
    // buffer and textures belong to the same object. The EXPECT checks do not stop the test, so
    // callers should check the returned surface for 0.
    if (!dd) {
        dx7_reset_for_tests();
        lock_install();  // Lock, GetLockedArray and the device contexts of the surfaces
        uint32_t dx = dx7_create();
        EXPECT_NE(dx, 0u);
        uint32_t res = dx_result();
        EXPECT_EQ(dx_call(dx, 0x10, {0, res}), 0u);
        dd = gm_rd32(res);
    }
    return dx_create(dd, {.w = w, .h = h, .caps = DDSCAPS_OFFSCREENPLAIN});
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything; w and h must
// not exceed the size of the surface.
void SpecialsTest::pattern(uint32_t surf, int w, int h, uint32_t (*p)(int x, int y)) {
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) dx_set_px(surf, x, y, p(x, y));
}

}  // namespace spk
