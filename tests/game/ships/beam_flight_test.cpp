// The flying beams of the chain ship and the Force ship: the chain ship's
// contact, burst and end, its lens grabs on real surfaces, the hit passes of
// both ships against a scripted area hit, the exhaustion burst, the effects
// over the front, the minimum-charge cancel and the Force ship's release.
#include <cmath>
#include <cstdio>
#include <deque>
#include "ships_kit.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "kit/dx7_kit.h"
#include "vbrt/err.h"
#include "game/common/gk.h"

namespace shipt {
namespace {

typedef rec::SpriteDefRecord SD;

enum : uint32_t { Q_FULL = 3, Q_LAYER = 6, Q_LENS = 12, Q_MASK = 13, Q_OVERLAY = 14 };

struct flight_const { uint32_t addr; bool dbl; double v; };
const flight_const kFlight[] = {
    {0x401748, false, 4.0},  {0x401858, true, 0.125}, {0x4013C0, false, 11.0}, {0x402528, false, 6.0},
    {0x403970, true, 3.0},   {0x403968, false, 100.0}, {0x4013D0, true, 2.0},  {0x403980, true, 100.0},
    {0x403978, true, 50.0},  {0x4024F0, true, 3.0},   {0x401410, false, 9.0},  {0x4024B0, false, 6.0},
};

std::string num(float v) {
    char b[32];
    snprintf(b, sizeof b, "%g", (double)v);
    return b;
}

struct pass_rec { int32_t strength; int16_t sparks, pierce; int32_t exclude, aux; uint32_t flagged, attacker; };
struct shot_rec { int32_t list, kind; float x, y, vx, vy, angle, strength; uint32_t owner; };
// One answer of the area hit: the strength left, and PartFlagged (-1: left as it was).
struct answer { int32_t left; int flagged; };

class FlightTest : public ShipsTest {
public:
    std::deque<answer> answers;  // after them every pass hits nothing
    std::vector<pass_rec> passes;
    std::vector<int32_t> lefts;  // what each pass left
    std::vector<shot_rec> shots;
    std::vector<std::pair<uint32_t, uint32_t>> ribbon_arrays;
    std::vector<std::string> blits;  // fake surfaces: what each Blt and BltFast was given
    uint32_t cloud_x1 = 0;
    uint32_t dx = 0, dd = 0;

    void SetUp() override {
        ShipsTest::SetUp();
        answers.clear();
        passes.clear();
        lefts.clear();
        shots.clear();
        ribbon_arrays.clear();
        blits.clear();
        dd = 0;
        for (const flight_const& c : kFlight) {
            if (c.dbl) gi_lit_r8(c.addr, c.v);
            else gi_lit_r4(c.addr, (float)c.v);
        }
        gi_declared_array("me", me, me::ScoreMultiplier);
        gi_declared_array("me", me, me::ChainCounter);
        gi_declared_array("me", me, me::ChainBonus);
        gi_declared_array("me", me, me::SndBeamC);
        gm_wrf(gm_rd32(me + me::ScoreMultiplier), 1.0f);
        gm_wr32(me + me::QuadStageLayer, Q_LAYER);
        gm_wr32(me + me::QuadLens, Q_LENS);
        gm_wr32(me + me::QuadLensMask, Q_MASK);
        gm_wr32(me + me::QuadOverlay, Q_OVERLAY);
        gm_wr16(me + me::DrawThisFrame, 0xFFFF);
        for (auto a : {std::make_pair(f1::g_00550280, "shoot"), std::make_pair(f1::g_0054FEF0, "beam"),
                       std::make_pair(f1::g_0054FFB0, "force")}) {
            std::string n = a.second;
            gi_trace_form1(a.first, a.second, "L.", [this, n](guest_cpu*, const std::vector<uint32_t>& v) {
                gm_wr16(v[2], held(n, gm_rdi32(v[1])) ? 0xFFFFu : 0u);
                return 0u;
            });
        }
        gi_trace_form1(f1::g_004C3E10, "area_hit", "vvvvvIILLIL.", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            const int32_t s = (int32_t)v[5];
            passes.push_back({s, (int16_t)gm_rd16(v[6]), (int16_t)gm_rd16(v[7]), gm_rdi32(v[8]), gm_rdi32(v[9]), v[10],
                              v[11]});
            int32_t left = s;
            if (!answers.empty()) {
                const answer a = answers.front();
                answers.pop_front();
                left = a.left;
                if (a.flagged >= 0) gm_wr16(v[10], a.flagged ? 0xFFFFu : 0u);
            }
            gm_wr32(v[12], (uint32_t)left);
            lefts.push_back(left);
            return 0u;
        });
        gi_trace_form1(f1::g_004EA920, "cloud", "FFFFFFFvLL", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            cloud_x1 = v[1];
            return 0u;
        });
        gi_trace_form1(f1::g_004DD0F0, "shot", "LLFFFFfFa", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            float angle;
            memcpy(&angle, &v[7], 4);
            shots.push_back({gm_rdi32(v[1]), gm_rdi32(v[2]), gm_rdf(v[3]), gm_rdf(v[4]), gm_rdf(v[5]), gm_rdf(v[6]),
                             angle, gm_rdf(v[8]), v[9]});
            return 0u;
        });
        gi_trace_form1(f1::g_0050F670, "smoke", "ffL");
        gi_trace_form1(f1::g_004E9DF0, "sine", "v.", [](guest_cpu*, const std::vector<uint32_t>& v) {
            const int32_t a = (((int32_t)v[1] % 360) + 360) % 360;
            gm_wrf(v[2], (float)std::sin(a * 3.14159265358979323846 / 180.0));
            return 0u;
        });
        gi_trace_form1(f1::g_00536110, "ribbon", "FF..FFFFFII", [this](guest_cpu*, const std::vector<uint32_t>& v) {
            ribbon_arrays.push_back({v[3], v[4]});
            return 0u;
        });
        gi_trace_form1(f1::g_00536030, "ribbon_clear", "..F");
        gi_trace_form1(f1::g_005063A0, "texcoords", "LFFFF");
        gi_trace_form1(f1::g_005071C0, "states_default", "");
        gi_trace_form1(f1::g_00506EA0, "states_blend", "");
        // Fake surfaces that note what they are given.
        gm_wr32(me + me::BackBuffer, fake("back"));
        // Width and height apart, and the overlay's size apart from the lens's, so that a swap shows.
        put_sprite(Q_LENS, fake("lens"), 18, 14);
        put_sprite(Q_OVERLAY, fake("overlay"), 22, 10);
        put_sprite(Q_MASK, fake("mask"), 2, 2);
        ship(0, 100.0f, 200.0f);
        gm_wr32(player(0) + PR::WeaponLevel, 1);
    }
    void TearDown() override {
        if (dd) dx7_reset_for_tests();
    }

    static std::string rect(uint32_t r) {
        return std::to_string(gm_rdi32(r)) + " " + std::to_string(gm_rdi32(r + 4)) + " " +
               std::to_string(gm_rdi32(r + 8)) + " " + std::to_string(gm_rdi32(r + 12));
    }
    uint32_t fake(const char* name) {
        std::string n = name;
        return gi_object(
            "Surface",
            {gi_method(GK_DDSURFACE7_BLT, "Blt", 5, 0,
                       [this, n](guest_cpu*, const std::vector<uint32_t>& v) {
                           blits.push_back("Blt " + n + " dst " + rect(v[1]) + " from " + std::to_string(v[2]) +
                                           " src " + rect(v[3]) + " flags " + std::to_string(v[4]));
                           return 0u;
                       }),
             gi_method(GK_DDSURFACE7_BLTFAST, "BltFast", 6, 0,
                       [this, n](guest_cpu*, const std::vector<uint32_t>& v) {
                           blits.push_back("BltFast " + n + " at " + std::to_string(v[1]) + " " +
                                           std::to_string(v[2]) + " from " + std::to_string(v[3]) + " src " +
                                           rect(v[4]) + " flags " + std::to_string(v[5]));
                           return 0u;
                       })},
            64, name);
    }
    void put_sprite(uint32_t i, uint32_t surf, int w, int h) {
        const uint32_t d = sprite_def((int)i);
        gm_wr32(d + SD::Surface, surf);
        gm_wr16(d + SD::TexWidth, (uint16_t)w);
        gm_wr16(d + SD::TexHeight, (uint16_t)h);
        gm_wr32(d + SD::SrcRect + 0, 0);
        gm_wr32(d + SD::SrcRect + 4, 0);
        gm_wr32(d + SD::SrcRect + 8, (uint32_t)w);
        gm_wr32(d + SD::SrcRect + 12, (uint32_t)h);
    }
    // A real surface of w x h pixels.
    uint32_t surface(int w, int h, bool keyed = false) {
        if (!dd) {
            dx7_reset_for_tests();
            dx = dx7_create();
            uint32_t res = dx_result();
            EXPECT_EQ(dx_call(dx, 0x10, {0, res}), 0u);
            dd = gm_rd32(res);
        }
        dx_surf_req q;
        q.w = w;
        q.h = h;
        q.caps = DDSCAPS_OFFSCREENPLAIN;
        if (keyed) {
            q.key = 1;
            q.key_value = 0;
        }
        return dx_create(dd, q);
    }

    gi_result frame() { return gi_run(0x00513940u, {me}); }
    uint32_t bs(int p = 0) const { return beam(p); }
    // A kind-0 beam of player 0 in flight.
    void flying(int32_t ship_kind, float car, float size, float head_x, int32_t strength, float origin_x = 160.0f) {
        gm_wr32(weapons(0) + PW::ShipKind, (uint32_t)ship_kind);
        const uint32_t b = bs();
        gm_wr16(b + BS::InFlight, 0xFFFF);
        gm_wrf(b + BS::ChargeAtRelease, car);
        gm_wrf(b + BS::Size, size);
        gm_wrf(b + BS::HeadX, head_x);
        gm_wrf(b + BS::HeadY, 200.0f);
        gm_wrf(b + BS::OriginX, origin_x);
        gm_wrf(b + BS::OriginY, 213.0f);  // apart from HeadY: these beams lie on the front's line
        gm_wr32(b + BS::Strength, (uint32_t)strength);
    }
    float mult() const { return gm_rdf(gm_rd32(me + me::ScoreMultiplier)); }
    int32_t chain() const { return gm_rdi32(gm_rd32(me + me::ChainCounter)); }
    int32_t bonus() const { return gm_rdi32(gm_rd32(me + me::ChainBonus)); }
    // The trace without the key tests.
    std::vector<std::string> fx() const {
        std::vector<std::string> out;
        for (const std::string& l : trace)
            if (l.rfind("shoot ", 0) != 0 && l.rfind("beam ", 0) != 0 && l.rfind("force ", 0) != 0) out.push_back(l);
        return out;
    }
    // The trace lines after the first that starts with `from`.
    std::vector<std::string> after(const std::string& from, const std::string& prefix) const {
        std::vector<std::string> out;
        bool on = false;
        for (const std::string& l : trace) {
            if (!on && l.rfind(from, 0) == 0) { on = true; continue; }
            if (on && l.rfind(prefix, 0) == 0) out.push_back(l);
        }
        return out;
    }
};

// Frame 1 flies into an object; from frame 2 the beam bursts where it stopped
// until its count reaches 0.
TEST_F(FlightTest, ChainContactBurstAndEnd) {
    struct row {
        const char* what;
        float car, size;
        bool draw;
        int frames;  // burst frames, the first included
    };
    const row rows[] = {
        {"full charge", 165.0f, 20.0f, true, 100},
        {"weaker beam", 100.0f, 20.6f, true, 20},
        {"thick weaker beam", 100.0f, 150.0f, true, 100},
        {"undrawn frames", 165.0f, 20.0f, false, 100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        gi_frame_cap(400);
        flying(2, r.car, r.size, 300.0f, 25500);
        gm_wr16(me + me::DrawThisFrame, r.draw ? 0xFFFF : 0);
        const bool full = r.car == 165.0f;
        const int32_t w = (int32_t)std::nearbyint(r.size);
        // Frame 1: the scan finds an object; one pass destroys it, the next hits nothing.
        scan_answer = [](const Box&) { return true; };
        answers = {{3000, -1}};
        trace.clear();
        ASSERT_EQ(frame().exit, 0);
        EXPECT_EQ(gm_rdi32(bs() + BS::EndTimer), -100);
        EXPECT_EQ(last("particle"), "particle 300 " + num(200.0f - (float)(w / 2)) +
                                                " 0 0 0.7 0.5 1 " + std::to_string(w) + " 0 10 1 0");
        ASSERT_EQ(passes.size(), 2u);
        EXPECT_EQ(passes[0].strength, 25500 - 2100);
        EXPECT_EQ(passes[1].strength, 3100 - 2100);
        for (const pass_rec& p : passes) EXPECT_EQ(p.pierce, full ? -1 : 0);
        EXPECT_EQ(gm_rdi32(bs() + BS::Strength), 3100);
        EXPECT_EQ(chain(), 1);
        EXPECT_EQ(mult(), 1.5f);
        EXPECT_EQ(gm_rdf(bs() + BS::HeadX), 304.0f);
        gm_wr32(gm_rd32(me + me::ChainBonus), 7);

        // The burst.
        gm_wr16(me + me::ScreenFlashFlag, 0);
        blits.clear();
        int n = 0;
        while (gm_rdi16(bs() + BS::InFlight) != 0 && n < 300) {
            trace.clear();
            ASSERT_EQ(frame().exit, 0);
            n++;
            if (n == 1) {
                // The fan of a full charge, and the two flashes at the front.
                ASSERT_EQ(shots.size(), full ? 8u : 0u);
                for (size_t k = 0; k < shots.size(); k++) {
                    const int a = 110 + 20 * (int)k;
                    const float c = gm_rdf(gk_fixed_elem(me + me::CosTable, a));
                    const float s = gm_rdf(gk_fixed_elem(me + me::SinTable, a));
                    EXPECT_EQ(shots[k].list, 1);
                    EXPECT_EQ(shots[k].kind, 14);
                    EXPECT_EQ(shots[k].x, 304.0f);
                    EXPECT_EQ(shots[k].y, 200.0f);
                    EXPECT_EQ(shots[k].vx, (float)(4.0 * (double)c));
                    EXPECT_EQ(shots[k].vy, (float)(4.0 * (double)s));
                    EXPECT_EQ(shots[k].angle, (float)a);
                    EXPECT_EQ(shots[k].strength, 442.0f);  // 3100 \ 7
                    EXPECT_EQ(shots[k].owner, st + st::BeamPlayer);
                }
                const std::string flash = "particle " + num((float)(304 + w / 2 - 2)) + " 168 0 0 1 1 1 64 0 " +
                                          std::to_string(w);
                EXPECT_EQ(lines("particle"), (std::vector<std::string>{flash + " 17 1", flash + " 16 1"}));
                if (r.draw) {
                    const float left = (float)r.frames;
                    EXPECT_EQ(lines("quad_colour"),
                              (std::vector<std::string>{"quad_colour 14 1 1 1 " + num((float)(left / 100.0)),
                                                        "quad_colour 6 1 1 1 " + num((float)(left / 50.0))}));
                }
            } else {
                EXPECT_EQ(count("particle"), 0);
            }
            EXPECT_EQ(gm_rdf(bs() + BS::HeadX), 304.0f);
            EXPECT_EQ(count("area_hit") + count("scan"), 0);
        }
        EXPECT_EQ(n, r.frames);
        EXPECT_EQ(gm_rdi32(bs() + BS::EndTimer), 0);
        EXPECT_EQ(mult(), 1.0f);
        EXPECT_EQ(chain(), 0);
        EXPECT_EQ(bonus(), 0);
        // The strip is grabbed on every drawn frame, nothing on undrawn ones.
        EXPECT_EQ(blits.size(), r.draw ? (size_t)r.frames : 0u);
        EXPECT_EQ(gm_rdi16(me + me::ScreenFlashFlag), r.draw ? -1 : 0);
        EXPECT_EQ(shots.size(), full ? 8u : 0u);
    }
}

// A struck beam thinner than a pixel (a short tap's charge) has no burst to
// count: its first burst frame sets the count to -Int(Size) = 0 and steps it
// to 1, which is not the end, so the beam stays in flight with its chain;
// the next pass's end effect counts the 1 down and resets the chain.
TEST_F(FlightTest, AStruckBeamThinnerThanAPixelIsNotEndedByItsBurst) {
    gi_frame_cap(10);
    flying(2, 100.0f, 0.6f, 300.0f, 25500);
    scan_answer = [](const Box&) { return true; };
    answers = {{3000, -1}};
    ASSERT_EQ(frame().exit, 0);
    ASSERT_EQ(gm_rdi32(bs() + BS::EndTimer), -100);
    gm_wr32(gm_rd32(me + me::ChainBonus), 7);
    scan_answer = [](const Box&) { return false; };
    ASSERT_EQ(frame().exit, 0);
    EXPECT_EQ(gm_rdi32(bs() + BS::EndTimer), 1);
    EXPECT_EQ(gm_rdi16(bs() + BS::InFlight), -1);
    EXPECT_EQ(chain(), 1);
    EXPECT_EQ(bonus(), 7);
    EXPECT_EQ(gm_rdf(bs() + BS::HeadX), 304.0f);
    ASSERT_EQ(frame().exit, 0);
    EXPECT_EQ(gm_rdi32(bs() + BS::EndTimer), 0);
    EXPECT_EQ(gm_rdi16(bs() + BS::InFlight), -1);
    EXPECT_EQ(chain(), 0);
    EXPECT_EQ(bonus(), 0);
}

// A flying frame's lens: the square ahead of the front and the strip along the
// body grabbed from a real back buffer, the mask laid over the square, and
// the four quads.
TEST_F(FlightTest, ChainLensGrabsOnRealSurfaces) {
    struct row {
        const char* what;
        float size, origin_x;
        bool lens_grabbed, strip_grabbed;
    };
    const row rows[] = {
        {"Size 10.6", 10.6f, 20.0f, true, true},
        {"Size below 3.5: zero-height grabs", 3.4f, 20.0f, false, false},
        {"body shorter than the grab", 10.6f, 48.0f, true, false},
    };
    auto pix = [](int x, int y) { return (uint32_t)((x * 37 + y * 1021 + 5) & 0xFFFF); };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        const uint32_t bb = surface(128, 64), lens = surface(16, 16), overlay = surface(16, 16);
        const uint32_t mask = surface(2, 2, true);
        ASSERT_NE(mask, 0u);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 128; x++) dx_set_px(bb, x, y, pix(x, y));
        dx_fill_all(lens, 0x7777);
        dx_fill_all(overlay, 0x7777);
        dx_fill_all(mask, 0);
        dx_set_px(mask, 0, 0, 0x1234);
        gm_wr32(me + me::BackBuffer, bb);
        put_sprite(Q_LENS, lens, 16, 16);
        put_sprite(Q_OVERLAY, overlay, 16, 16);
        put_sprite(Q_MASK, mask, 2, 2);
        flying(2, 100.0f, r.size, 50.0f, 25500, r.origin_x);
        gm_wrf(bs() + BS::HeadY, 40.0f);
        vb_err_clear();
        trace.clear();
        ASSERT_EQ(frame().exit, 0);
        EXPECT_EQ(vb_err_number(), 0);
        EXPECT_EQ(gm_rdi16(me + me::TextureFilterLinear), -1);
        EXPECT_EQ(gm_rdi16(me + me::ScreenFlashFlag), -1);
        // DestRect is the lens sprite's size.
        EXPECT_EQ(rect(me + me::DestRect), "0 0 16 16");
        // The mask's key leaves the grab visible but for its one pixel.
        EXPECT_EQ(dx_px(lens, 0, 0), 0x1234u);
        if (r.lens_grabbed) {
            // W 11: a 4 x 4 square from (53, 38), four times enlarged.
            for (int y = 0; y < 16; y++)
                for (int x = (y == 0 ? 1 : 0); x < 16; x++)
                    ASSERT_EQ(dx_px(lens, x, y), pix(53 + x / 4, 38 + y / 4)) << x << "," << y;
        } else {
            EXPECT_EQ(dx_px(lens, 5, 5), 0x7777u);
        }
        if (r.strip_grabbed) {
            // The strip 23..47 wide and 38..42 high.
            for (int y = 0; y < 16; y++) {
                ASSERT_EQ(dx_px(overlay, 0, y), pix(23, 38 + y / 4)) << y;
                for (int x = 0; x < 16; x++) {
                    const uint32_t v = dx_px(overlay, x, y);
                    const int sx = (int)((v - 5 - (38 + y / 4) * 1021) & 0xFFFF) / 37;
                    ASSERT_TRUE(sx >= 23 && sx < 47) << x << "," << y;
                }
            }
        } else {
            for (int y = 0; y < 16; y += 5)
                for (int x = 0; x < 16; x += 5) ASSERT_EQ(dx_px(overlay, x, y), 0x7777u);
        }
        const int32_t w = (int32_t)std::nearbyint(r.size);
        const std::string top = num(40.0f - (float)(w / 2)), bottom = num(40.0f + (float)(w / 2));
        const std::string body = num(r.origin_x) + " " + top + " 50 " + bottom;
        const std::string front = "50 " + top + " " + num(50.0f + r.size) + " " + bottom;
        std::vector<std::string> want = {
            "states_default", "states_blend",
            "quad_rect 14 " + body, "quad_colour 14 1 1 1 1", "quad_draw 14 0",
            "quad_rect 6 " + body, "quad_colour 6 1 1 1 0.3", "quad_draw 6 -1",
            "texcoords 12 0 0 1 1",
            "quad_rect 12 " + front, "quad_colour 12 1 1 1 1", "quad_draw 12 0",
            "quad_rect 3 " + front, "quad_colour 3 1 1 1 0.3", "quad_draw 3 -1",
        };
        std::vector<std::string> got = fx();
        ASSERT_GE(got.size(), want.size());
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + (long)want.size()), want);
    }
    // The rectangles themselves, on fake surfaces: Size 10.6 from HeadX 50.
    SetUp();
    flying(2, 100.0f, 10.6f, 50.0f, 25500, 48.0f);
    gm_wrf(bs() + BS::HeadY, 40.0f);
    frame();
    const uint32_t back = gm_rd32(me + me::BackBuffer), mask = gm_rd32(sprite_def(Q_MASK));
    EXPECT_EQ(blits, (std::vector<std::string>{
                         "Blt lens dst 0 0 18 14 from " + std::to_string(back) + " src 53 38 57 42 flags 16777216",
                         "BltFast lens at 0 0 from " + std::to_string(mask) + " src 0 0 2 2 flags 17",
                         // A body shorter than the grab: Right left of Left, passed as it is; the
                         // lens's size, not the overlay's.
                         "Blt overlay dst 0 0 18 14 from " + std::to_string(back) + " src 51 38 47 42 flags 16777216",
                     }));
    // Undrawn: nothing grabbed or drawn; SrcRect is the hit box, the flash flag untouched.
    SetUp();
    flying(2, 100.0f, 10.6f, 50.0f, 25500);
    gm_wrf(bs() + BS::HeadY, 40.0f);
    gm_wr16(me + me::DrawThisFrame, 0);
    trace.clear();
    frame();
    EXPECT_TRUE(blits.empty());
    EXPECT_EQ(count("quad_rect") + count("quad_draw") + count("texcoords"), 0);
    EXPECT_EQ(rect(me + me::SrcRect), "42 35 61 45");
    EXPECT_EQ(gm_rdi16(me + me::ScreenFlashFlag), 0);
    EXPECT_EQ(gm_rdi16(me + me::TextureFilterLinear), -1);
}

// The hit passes of a frame against a scripted area hit.
TEST_F(FlightTest, HitPassTables) {
    struct row {
        const char* what;
        int32_t ship;
        float car, head_x;
        int32_t strength;
        bool found;
        std::vector<answer> script;
        float empty;  // the used-up value
        std::vector<int32_t> struck;  // the strengths passed
        float mult;
        int32_t chain, strength_after, end_timer;
        bool in_flight;
        float head_after;
    };
    const std::vector<int32_t> armour(1000, 0);
    std::vector<int32_t> armour_strengths = {25500 - 2100};
    armour_strengths.resize(1000, 100 - 2100);
    const row rows[] = {
        {"Force: two destroyed, then nothing", 1, 165.0f, 300.0f, 27000, false, {{20000, -1}, {10000, -1}}, 0.0f,
         {27000, 20000, 10000}, 2.0f, 5, 10000, 0, true, 304.0f},
        {"Force: used up on the first pass", 1, 165.0f, 300.0f, 27000, false, {{0, -1}}, 0.0f, {27000}, 1.0f, -1,
         27000, 10, false, 304.0f},
        {"Force: head-on stop, the passes still run", 1, 100.0f, 300.0f, 8000, true, {{5000, -1}}, 0.0f,
         {8000, 5000}, 1.5f, 1, 5000, 0, false, 304.0f},
        {"Force: an object let through counts as nothing hit", 1, 165.0f, 300.0f, 27000, false, {{27000, -1}}, 0.0f,
         {27000}, 1.0f, 3, 27000, 0, true, 304.0f},
        {"Force: off screen", 1, 165.0f, 801.0f, 27000, true, {}, 0.0f, {}, 1.0f, 0, 27000, 0, false, 805.0f},
        {"Force: a front exactly at the screen's edge still hits", 1, 165.0f, 796.0f, 27000, true, {}, 0.0f, {27000},
         1.0f, 3, 27000, 0, true, 800.0f},
        {"Force: a front just past the edge", 1, 165.0f, 796.5f, 27000, true, {}, 0.0f, {}, 1.0f, 0, 27000, 0, false,
         800.5f},
        {"Force: released exactly at the cap value, no head-on stop", 1, 163.5f, 300.0f, 8000, true, {{5000, -1}},
         0.0f, {8000, 5000}, 1.5f, 4, 5000, 0, true, 304.0f},
        {"Force: released just below the cap value, a head-on stop", 1, 163.4f, 300.0f, 8000, true, {{5000, -1}},
         0.0f, {8000, 5000}, 1.5f, 1, 5000, 0, false, 304.0f},
        {"chain: two destroyed, then nothing", 2, 165.0f, 300.0f, 25500, false, {{20000, -1}, {9000, -1}}, 0.0f,
         {23400, 18000, 7000}, 2.0f, 5, 9100, -100, true, 304.0f},
        {"chain: used up on the first pass", 2, 165.0f, 300.0f, 25500, false, {{0, -1}}, 0.0f, {23400}, 1.5f, 4, 100,
         -100, true, 304.0f},
        {"chain: an object let through counts as nothing hit", 2, 165.0f, 300.0f, 25500, false, {{23400, -1}}, 0.0f,
         {23400}, 1.0f, 3, 25500, 0, true, 304.0f},
        {"chain: off screen", 2, 165.0f, 801.0f, 25500, true, {}, 0.0f, {}, 1.0f, 0, 25500, 0, false, 805.0f},
        {"chain: a front exactly at the screen's edge still hits", 2, 165.0f, 796.0f, 25500, false, {}, 0.0f,
         {23400}, 1.0f, 3, 25500, 0, true, 800.0f},
        {"chain: a front just past the edge", 2, 165.0f, 796.5f, 25500, true, {}, 0.0f, {}, 1.0f, 0, 25500, 0, false,
         800.5f},
        {"chain: strength below the offset", 2, 100.0f, 300.0f, 1500, false, {{0, -1}}, 0.0f, {-600}, 1.5f, 4, 100,
         -100, true, 304.0f},
        {"chain: armour with a used-up value of 1 stops after 1000 passes", 2, 165.0f, 300.0f, 25500, false, {}, 1.0f,
         armour_strengths, 501.0f, 1003, 100, -100, true, 304.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        gi_lit_r4(0x401400, r.empty);
        flying(r.ship, r.car, 20.0f, r.head_x, r.strength);
        gm_wr32(gm_rd32(me + me::ChainCounter), 3);
        gm_wrf(gm_rd32(me + me::ScoreMultiplier), 1.0f);
        gm_wr32(gm_rd32(me + me::ChainBonus), 9);
        scan_answer = [&r](const Box&) { return r.found; };
        for (const answer& a : r.script) answers.push_back(a);
        if (r.empty != 0.0f) for (size_t k = 0; k < armour.size(); k++) answers.push_back({armour[k], -1});
        const int logged = kit_log_count("mil passagens");
        trace.clear();
        ASSERT_EQ(frame().exit, 0);
        std::vector<int32_t> struck;
        for (const pass_rec& p : passes) {
            struck.push_back(p.strength);
            ASSERT_EQ(p.sparks, -1);
            ASSERT_EQ(p.pierce, r.car == 165.0f ? -1 : 0);
            ASSERT_EQ(p.exclude, -1);
            ASSERT_EQ(p.aux, 0);
            ASSERT_EQ(p.flagged, st + st::BeamHitFlagged);
            ASSERT_EQ(p.attacker, st + st::BeamPlayer);
        }
        EXPECT_EQ(struck, r.struck);
        EXPECT_EQ(mult(), r.mult);
        EXPECT_EQ(chain(), r.chain);
        EXPECT_EQ(gm_rdi32(bs() + BS::Strength), r.strength_after);
        EXPECT_EQ(gm_rdi32(bs() + BS::EndTimer), r.end_timer);
        EXPECT_EQ(gm_rdi16(bs() + BS::InFlight), r.in_flight ? -1 : 0);
        EXPECT_EQ(gm_rdf(bs() + BS::HeadX), r.head_after);
        EXPECT_EQ(gm_rdf(st + st::BeamStrengthLeft), lefts.empty() ? 0.0f : (float)lefts.back());
        // The chain is reset where the flight ends, and otherwise kept.
        EXPECT_EQ(bonus(), r.in_flight ? 9 : 0);
        // Off screen (past the image's 796) nothing is scanned; the Force ship scans only below the cap (163.5).
        const bool scanned = r.head_x <= 796.0f && (r.ship == 2 || r.car < 163.5f);
        ASSERT_EQ(scans.size(), scanned ? 1u : 0u);
        if (scanned) {
            EXPECT_EQ(scans[0].l, (int32_t)r.head_x - 8);
        }
        EXPECT_EQ(kit_log_count("mil passagens") - logged, r.empty != 0.0f ? 1 : 0);
    }
}

// The burst of a used-up beam: the flash, then Round(ChargeAtRelease) \ 5 + 1
// debris of the kind the last pass left in BeamHitFlagged.
TEST_F(FlightTest, ExhaustionBurst) {
    struct row {
        const char* what;
        int32_t ship;
        float car;
        bool flagged;
        int debris, rnd_before;
        std::vector<double> first;  // Rnd of the first debris
        std::string first_line, line;
    };
    // The plain debris' green is G(1) = 1 x 0.125 + 0.375.
    const row rows[] = {
        // Before the burst: the Force ship's cloud (one draw), the chain ship nothing (the launch flash
        // and the trail come only at the image's cap value, not at 165).
        {"Force, 165, sparks", 1, 165.0f, true, 34, 1, {0.25, 0.75, 1.0},
         "particle 313 188 -11.5 3.75 1 0.4 0.2 16 0 23 5 9", "particle 313 188 -11 2.25 1 0.4 0.2 16 0 23 5 4.5"},
        {"Force, 164, plain", 1, 164.0f, false, 33, 1, {0.25, 0.75},
         "particle 310 200 -1.75 3.75 0.7 0.5 1 8 0 23 1 0", "particle 310 200 -0.5 2.25 0.7 0.5 1 8 0 23 1 0"},
        {"chain, 165, plain", 2, 165.0f, false, 34, 0, {0.25, 0.75},
         "particle 310 200 -1.75 3.75 0.7 0.5 1 8 0 23 1 0", "particle 310 200 -0.5 2.25 0.7 0.5 1 8 0 23 1 0"},
        {"chain, 164, sparks", 2, 164.0f, true, 33, 0, {0.25, 0.75, 1.0},
         "particle 313 188 -11.5 3.75 1 0.4 0.2 16 0 23 5 9", "particle 313 188 -11 2.25 1 0.4 0.2 16 0 23 5 4.5"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        flying(r.ship, r.car, 20.0f, 300.0f, 25500);
        gm_wr16(me + me::DrawThisFrame, 0);
        answers = {{0, r.flagged ? 1 : 0}};
        for (int k = 0; k < r.rnd_before; k++) rnd_script.push_back(0.5);
        for (double v : r.first) rnd_script.push_back(v);
        trace.clear();
        ASSERT_EQ(frame().exit, 0);
        const std::vector<std::string> ps = after("area_hit", "particle");
        ASSERT_EQ(ps.size(), (size_t)(1 + r.debris));
        EXPECT_EQ(ps[0], "particle 300 190 0 0 0.7 0.5 1 20 1 10 1 0");
        EXPECT_EQ(ps[1], r.first_line);
        // The later debris from the kit's sequence, debris k (from 1) taking the draws from
        // rnd_before + (k - 1) n: sparks at speed (2 r1 - 12, 6 r2 - 0.75) with 9 r3, plain at
        // (5 r1 - 3, 6 r2 - 0.75).
        const int n = r.flagged ? 3 : 2;
        for (size_t k = 2; k < ps.size(); k++) {
            auto d = [&](int j) { return gi_rnd_irregular((uint32_t)(r.rnd_before + ((int)k - 1) * n + j)); };
            const std::string want =
                r.flagged ? "particle 313 188 " + num((float)(2 * d(0) - 12)) + " " + num((float)(6 * d(1) - 0.75)) +
                                " 1 0.4 0.2 16 0 23 5 " + num((float)(9 * d(2)))
                          : "particle 310 200 " + num((float)(5 * d(0) - 3)) + " " + num((float)(6 * d(1) - 0.75)) +
                                " 0.7 0.5 1 8 0 23 1 0";
            ASSERT_EQ(ps[k], want) << k;
        }
        EXPECT_EQ(rnd_draws, r.rnd_before + r.debris * (r.flagged ? 3 : 2));
        EXPECT_EQ(gm_rdi32(me + me::LoopI), r.debris);
    }
}

// What the front carries while it flies: the Force ship's cloud and launch
// flash, the chain ship's trail particle, the full-charge particle, the four
// ribbons with their glowing heads, the smoke below the ground line.
TEST_F(FlightTest, FrontEffects) {
    struct row {
        const char* what;
        int32_t ship, level;
        bool draw;
        int32_t field_y;
        bool smoke;
    };
    const row rows[] = {
        {"Force, level 3, drawn", 1, 3, true, 0, false},
        {"Force, level 2, undrawn, hit box on the ground line", 1, 2, false, 360, false},
        {"Force, level 1, one pixel below the ground line", 1, 1, true, 361, true},
        {"chain, level 3, drawn, below the ground line", 2, 3, true, 361, true},
        {"chain, level 2, undrawn", 2, 2, false, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        // Released at the image's cap value (163.5): the flash, the chain's trail and the ribbons; not
        // the full 165, so no full-charge particle.
        flying(r.ship, 163.5f, 20.0f, 300.0f, 25500);
        gm_wr32(player(0) + PR::WeaponLevel, (uint32_t)r.level);
        gm_wr16(me + me::DrawThisFrame, r.draw ? 0xFFFF : 0);
        gm_wr32(me + me::FieldOffsetY, (uint32_t)r.field_y);
        // The chain's trail: colours from draws 1 to 3, life Round(20 + 2 x draw 4) = 21 (draw 4 alone, or
        // with draw 3 or 5, stays below 20.5), extra 9 x draw 5.
        if (r.ship == 2) rnd_script = {0.7, 0.8, 0.15, 0.3, 0.1};
        // The Force's cloud draw high enough that Round(5 + k x draw) tells k = 1, 2 and 3 apart.
        if (r.ship == 1) rnd_script = {0.9609375, 0.8671875, 0.0546875};
        trace.clear();
        ASSERT_EQ(frame().exit, 0);
        EXPECT_EQ(rect(me + me::SrcRect), "292 190 320 210");
        std::vector<std::string> ps = lines("particle");
        size_t k = 0;
        if (r.ship == 1) {
            // Its life Round(5 + 2 x 0.9609375) = 7.
            EXPECT_EQ(lines("cloud"), std::vector<std::string>{"cloud 300 190 320 210 0.2 0.2 1 32 15 7"});
            EXPECT_EQ(cloud_x1, bs() + BS::HeadX);
            ASSERT_GT(ps.size(), k);
            // The cloud takes draw 0; the flash's life Round(20 + 2 x 0.8671875) = 22 and its
            // extra 9 x 0.0546875 come from draws 1 and 2.
            EXPECT_EQ(ps[k++], "particle 300 180 0 0 0.1 0.1 1 40 5 22 4 0.492188");
        } else {
            EXPECT_EQ(count("cloud"), 0);
            ASSERT_GT(ps.size(), k);
            EXPECT_EQ(ps[k++], "particle 300 180 0 0 0.7 0.8 0.15 40 5 21 4 0.9");
        }
        EXPECT_EQ(ps.size(), k);
        // Ribbons from level 2: the heads swing by the beam's length (140 px).
        const std::vector<std::string> rb = lines("ribbon");
        if (r.level >= 2) {
            EXPECT_EQ(count("quad_colour 3 0.7 0.4 1 1"), 1);
            EXPECT_EQ(lines("sine"), (std::vector<std::string>{"sine 420", "sine 420", "sine 70", "sine 70"}));
            const double s1 = (double)(float)std::sin(60.0 * 3.14159265358979323846 / 180.0);
            const double s2 = (double)(float)std::sin(70.0 * 3.14159265358979323846 / 180.0);
            const float ys[] = {(float)(200.0 + 16.0 * s1), (float)(200.0 - 16.0 * s1), (float)(200.0 + 48.0 * s2),
                                (float)(200.0 - 48.0 * s2)};
            ASSERT_EQ(rb.size(), 4u);
            // The chain ship's lens tints the front with the same quad first.
            const bool lens = r.ship == 2 && r.draw;
            std::vector<std::string> glow;
            if (lens) glow.push_back("quad_rect 3 300 190 320 210");
            for (int j = 0; j < 4; j++) {
                EXPECT_EQ(rb[j], "ribbon 300 " + num(ys[j]) + " 15 10 0.7 0.4 1 -1 -1");
                glow.push_back("quad_rect 3 290 " + num((float)((double)ys[j] - 10)) + " 310 " +
                               num((float)((double)ys[j] + 10)));
            }
            const uint32_t xs[] = {st::RibbonTrail1X, st::RibbonTrail2X, st::RibbonTrail3X, st::RibbonTrail4X};
            const uint32_t yv[] = {st::RibbonTrail1Y, st::RibbonTrail2Y, st::RibbonTrail3Y, st::RibbonTrail4Y};
            ASSERT_EQ(ribbon_arrays.size(), 4u);
            for (int j = 0; j < 4; j++) EXPECT_EQ(ribbon_arrays[j], std::make_pair(st + xs[j], st + yv[j]));
            EXPECT_EQ(gm_rdf(st + st::EffectCentreX), 300.0f);
            EXPECT_EQ(gm_rdf(st + st::EffectCentreY), ys[3]);
            // The glowing heads only on drawn frames.
            EXPECT_EQ(lines("quad_rect 3"), r.draw ? glow : std::vector<std::string>{});
            EXPECT_EQ(count("quad_draw 3"), r.draw ? 8 + (lens ? 1 : 0) : 0);
        } else {
            EXPECT_TRUE(rb.empty());
            EXPECT_EQ(count("sine"), 0);
            EXPECT_EQ(count("quad_colour 3 0.7 0.4 1 1"), 0);
        }
        // The smoke's size Round(0.75 + 5 r) from the frame's last draw (3 for the Force ship, 5 for the chain).
        const std::string size =
            std::to_string((int)std::nearbyint(0.75 + 5 * gi_rnd_irregular(r.ship == 1 ? 3u : 5u)));
        EXPECT_EQ(lines("smoke"), r.smoke ? std::vector<std::string>{"smoke 299.25 199.25 " + size}
                                          : std::vector<std::string>{});
        const int rnd_used = (r.ship == 1 ? 3 : 5) + (r.smoke ? 1 : 0);
        EXPECT_EQ(rnd_draws, rnd_used);
    }
    // A release away from the cap value: no launch flash, trail or ribbons; at exactly 165 with level 3
    // the full-charge particle alone.
    for (float car : {164.0f, 165.0f}) {
        for (int32_t ship : {1, 2}) {
            SCOPED_TRACE(std::to_string(ship) + " " + num(car));
            SetUp();
            flying(ship, car, 20.0f, 300.0f, 25500);
            gm_wr32(player(0) + PR::WeaponLevel, 3);
            trace.clear();
            frame();
            EXPECT_EQ(lines("particle"), car == 165.0f ? std::vector<std::string>{"particle 306 190 -2 0 0.3 0.5 1 20 0 15 2 6"}
                                                       : std::vector<std::string>{});
            EXPECT_EQ(count("ribbon") + count("sine"), 0);
            EXPECT_EQ(rnd_draws, ship == 1 ? 1 : 0);
        }
    }
}

TEST_F(FlightTest, MinimumChargeCancel) {
    for (int32_t ship : {1, 2}) {
        for (float car : {9.99f, 10.0f}) {
            SCOPED_TRACE(std::to_string(ship) + " " + num(car));
            SetUp();
            flying(ship, car, 20.0f, 300.0f, 25500);
            gm_wrf(bs() + BS::Charge, 3.0f);  // a charge held from before
            held = [](const std::string& k, int32_t) { return k == "beam"; };
            gm_wr16(me + me::DrawThisFrame, 0);
            trace.clear();
            ASSERT_EQ(frame().exit, 0);
            const bool cancel = car < 10.0f;
            EXPECT_EQ(gm_rdi16(bs() + BS::InFlight), cancel ? 0 : -1);
            EXPECT_EQ(gm_rdf(bs() + BS::ChargeAtRelease), cancel ? 0.0f : car);
            EXPECT_EQ(gm_rdf(bs() + BS::Charge), cancel ? 0.0f : 3.0f);
            EXPECT_EQ(gm_rdf(bs() + BS::HeadX), cancel ? 300.0f : 304.0f);
            EXPECT_EQ(gm_rdi16(me + me::TextureFilterLinear), !cancel && ship == 2 ? -1 : 0);
            if (cancel) EXPECT_EQ(fx(), std::vector<std::string>{});
            else EXPECT_EQ(passes.size(), 1u);
        }
    }
}

// The release of a full charge by the Force ship: 1500 more strength, and the
// beam takes its first step in the same frame.
TEST_F(FlightTest, ForceReleaseAtFullCharge) {
    gm_wr32(weapons(0) + PW::ShipKind, 1);
    gm_wr32(player(0) + PR::WeaponLevel, 3);
    gm_wr32(bs() + BS::Charge, 0x43250000u);
    gm_wr32(me + me::HitTally, 100);
    trace.clear();
    ASSERT_EQ(frame().exit, 0);
    EXPECT_EQ(gm_rdi16(bs() + BS::InFlight), -1);
    EXPECT_EQ(gm_rdi32(bs() + BS::Strength), 3 * 8500 + 1500);
    EXPECT_EQ(gm_rdi32(me + me::HitTally), 110);
    EXPECT_EQ(gm_rdf(bs() + BS::OriginX), 160.0f);
    EXPECT_EQ(gm_rdf(bs() + BS::HeadX), 164.0f);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].strength, 27000);
    EXPECT_EQ(count("cloud"), 1);
}

}  // namespace
}  // namespace shipt
