// The stage background: streak stars, Lissajous points over a captured
// frame, veils and flickers, blobs, a scrolling picture and trails, chosen by
// StageBackgroundKind through the image's own table of bodies.
#include <cmath>
#include "game/ships/ships_internal.h"

using namespace shp;

namespace {
typedef rec::BackgroundStarRecord SR;
typedef rec::SpriteDefRecord SD;
typedef rec::TLVertexRecord TV;

// These are addresses in the image, not values. D_ entries are read as Doubles through gk_lit_r8
// and S_ entries as Singles through gk_lit_r4, so moving one to the other prefix needs the
// matching reader. BODY_ entries are only compared with the jump table's target.
enum : uint32_t {
    // Doubles
    D_WIDTH = 0x4016B0u, D_FIELD = 0x402540u, D_BLOB_CHANNEL = 0x401840u, D_TOP_SHIFT = 0x4016C8u,
    D_GROUP_DIV = 0x401390u, D_GROUP_BASE = 0x403860u, D_WRAP_X = 0x402668u, D_WRAP_Y = 0x401898u,
    D_LISSA_SPEED = 0x401820u, D_LISSA_BASE = 0x403858u, D_HAZE_SPEED = 0x403848u, D_HAZE_RADIUS = 0x4013D0u,
    D_GREY = 0x401730u, D_BLUE = 0x4025F8u, D_BAND_DIV = 0x401870u, D_BAND_TOP = 0x4023B8u, D_BAND_BOTTOM = 0x403850u,
    D_BLOB_TIME = 0x403840u,
    // Singles
    S_ONE = 0x4016D0u, S_STREAK_BASE = 0x401738u, S_STREAK_LEN = 0x401750u, S_STREAK_TAIL = 0x401768u,
    S_ZERO = 0x401400u, S_PHASE = 0x402378u, S_OPACITY_DIV = 0x4023C8u, S_SCROLL_WRAP = 0x403838u,
    S_PICTURE_WIDTH = 0x403348u,
    // Bodies of the Select Case
    BODY_STREAKS = 0x50D4FBu, BODY_LISSAJOUS = 0x50D9C4u, BODY_HAZE = 0x50E0A6u, BODY_VEIL = 0x50E582u,
    BODY_BLOBS = 0x50E62Du, BODY_PICTURE = 0x50EF40u, BODY_TRAILS = 0x50F070u, BODY_FLICKER = 0x50F19Du,
    BODY_WHITE = 0x50F258u,
    GET_TICK_COUNT = 0x0040D424u,  // Declare stub
    COLOUR = 0x00577E70u,          // module procedure: packed vertex colour
    DDBLTFAST_DONOTWAIT = 0x20u,
};
// KIND_FIRST and KIND_COUNT admit kinds -2 to 6 as table indices 0 to 8. STARS_LAST is inclusive,
// so GROUP splits the 101 points into four groups of 25 and a fifth that holds point 100 alone.
enum : int32_t {
    KIND_FIRST = -2, KIND_COUNT = 9,
    STARS_LAST = 100, GROUP = 25,
    RAMP_START = 50, RAMP_DIV = 4, LIMIT_BASE = 8, LIMIT_STEP = 2,
    BLOBS_LAST = 9, BLOB_COS = 2304, BLOB_SIN = 3120, BLOB_RED = 643, BLOB_GREEN = 9656, BLOB_BLUE = 4743,
    SCREEN_W = 800, SCREEN_H = 600, FIELD_H = 550, GRADIENT = 64,
    TRAIL_SHIFT = 8,
    EVENT_VEIL = 1, EVENT_GLOW = 2,
};

// The draw flag is read once per call. Bodies with moving state still advance it when draw is
// false, so a skipped frame does not slow the animation.
struct ctx {
    guest_cpu* cpu;
    uint32_t me;
    bool draw;
};

uint32_t star(uint32_t me, int32_t i) { return gk_fixed_elem(me + me::BackgroundStars, i); }
// The form's quad fields hold an index into SpriteDefs, not an address. The result is 0 when that
// index misses the array, and callers must test it before using an offset.
uint32_t sprite_def(uint32_t me, uint32_t quad_field) {
    static gk_site s = {"g_0050D490 SpriteDefs", 0};
    return gk_elem_checked(gk_dyn(gd::SpriteDefs), gm_rdi32(me + quad_field), &s);
}
double rnd(const ctx& c) { return shp::rnd(c.cpu); }
float one() { return gk_lit_r4(S_ONE); }

void place(const ctx& c, uint32_t quad_cell, float x, float y) {
    gk_form1(c.cpu, c.me, f1::g_005060E0, {quad_cell, gk_r4_arg(x), gk_r4_arg(y)});
}
// The rectangle and colour calls take the address of the cell that holds the sprite index, while
// the draw takes the index itself.
void quad(const ctx& c, uint32_t field, float l, float t, float r, float b, float cr, float cg, float cb, float ca) {
    quad_rect(c.cpu, c.me, c.me + field, l, t, r, b);
    quad_colour(c.cpu, c.me, c.me + field, cr, cg, cb, ca);
    quad_draw(c.cpu, c.me, gm_rd32(c.me + field), 0);
}
void blend_on(const ctx& c) { gk_form1(c.cpu, c.me, f1::g_00506EA0, {}); }
void blend_off(const ctx& c) { gk_form1(c.cpu, c.me, f1::g_005071C0, {}); }
void dirty(const ctx& c) { gm_wr16(c.me + me::TextureFilterLinear, GK_TRUE); }

void clear_black(const ctx& c) {
    gk_frame f(c.cpu, 4);
    const uint32_t bb = gm_rd32(c.me + me::BackBuffer);
    gk_method(c.cpu, bb, GK_DDSURFACE7_BLTCOLORFILL, {c.me + me::BlitRectA, 0, f.at(0)}, GK_IFACE_DDSURFACE7);
}

// The frame so far into the overlay quad's texture, from its own source rectangle.
void capture(const ctx& c) {
    // Without an overlay sprite the copy is skipped. BltFast copies without scaling, so any
    // enlargement comes later from the rectangle given to quad().
    const uint32_t d = sprite_def(c.me, me::QuadOverlay);
    if (!d) return;
    gk_frame f(c.cpu, 4);
    gk_method(c.cpu, gm_rd32(d + SD::Surface), GK_DDSURFACE7_BLTFAST,
              {0, 0, gm_rd32(c.me + me::BackBuffer), d + SD::SrcRect, 0, f.at(0)}, GK_IFACE_DDSURFACE7);
}

// The procedure takes its four channels by reference, so they are put in guest cells that must
// live until the call returns.
uint32_t colour(const ctx& c, float r, float g, float b, float a) {
    gk_frame f(c.cpu, 16);
    gm_wrf(f.at(0), r);
    gm_wrf(f.at(4), g);
    gm_wrf(f.at(8), b);
    gm_wrf(f.at(12), a);
    return gk_call(c.cpu, COLOUR, {f.at(0), f.at(4), f.at(8), f.at(12)});
}

// Refill of the point table as the streak kinds start it; speed_of gives a point's speed.
template <class F>
void streaks_fill(const ctx& c, F speed_of) {
    // The draws from the shared random sequence come in a fixed order for each point: X, Y, then
    // whatever speed_of draws. Reordering them changes every later value.
    for (int32_t i = 0; i <= STARS_LAST; i++) {
        const uint32_t s = star(c.me, i);
        gm_wrf(s + SR::X, (float)std::floor(rnd(c) * gk_lit_r8(D_WIDTH)));
        gm_wrf(s + SR::Y, (float)(std::floor(rnd(c) * gk_lit_r8(D_FIELD)) - gk_lit_r8(D_TOP_SHIFT)));
        speed_of(s);
        gm_wr32(s + SR::Phase, 0);
        // The integer division comes first, giving one grey per group: point 60 has 60 / 25 = 2
        // and gets 2 / divisor + base.
        const float grey = (float)((double)(i / GROUP) / gk_lit_r8(D_GROUP_DIV) + gk_lit_r8(D_GROUP_BASE));
        gm_wrf(s + SR::Red, grey);
        gm_wrf(s + SR::Green, grey);
        gm_wrf(s + SR::Blue, grey);
    }
    // Clearing the flag keeps the next frame from filling the table again and throwing away the
    // movement.
    gm_wr16(c.me + me::BackgroundReset, GK_FALSE);
}

// One streak per point, moved left by its speed, wrapping as a fresh white point.
void streaks_run(const ctx& c, bool ramp) {
    for (int32_t i = 0; i <= STARS_LAST; i++) {
        const uint32_t s = star(c.me, i);
        if (ramp) {
            // The cap grows by group, 8, 10, 12, 14 and 16, so the groups drift apart as the clock
            // rises. At clock 90 the ramp gives (90 - 50) / 4 = 10: group 0 is held at 8 and the
            // others move at 10. Early clocks give zero or negative values, which become 1.
            const int32_t limit = (i / GROUP) * LIMIT_STEP + LIMIT_BASE;
            const int32_t sp = (gm_rdi32(c.me + me::StageClock) - RAMP_START) / RAMP_DIV;
            float v = (float)sp;
            if (gk_le((double)sp, one())) v = 1.0f;
            else if (sp > limit) v = (float)limit;
            gm_wrf(s + SR::Speed, v);
        }
        // Only the drawing depends on the flag; the movement below runs in either case.
        if (c.draw) {
            const uint32_t d = sprite_def(c.me, me::QuadStageLayer);
            if (d) {
                const double x = gm_rdf(s + SR::X), y = gm_rdf(s + SR::Y), sp = gm_rdf(s + SR::Speed);
                const float r = gm_rdf(s + SR::Red), g = gm_rdf(s + SR::Green), b = gm_rdf(s + SR::Blue);
                // The corners are written straight into the sprite's own four vertices, and the
                // same quad is reused for each point, so it has to be drawn before the next point
                // overwrites it. Only position and colour change here.
                const uint32_t v = d + SD::Quad;
                // The far end is offset by a base plus a multiple of the speed, so the streak's
                // length follows its speed.
                const float head = gk_r4(gk_lit_r4(S_STREAK_BASE) + x + gk_lit_r4(S_STREAK_LEN) * sp);
                gm_wrf(v + TV::Sx, (float)x);
                gm_wrf(v + TV::Sy, gk_r4(y + one()));
                gm_wrf(v + TV::SIZE + TV::Sx, (float)x);
                gm_wrf(v + TV::SIZE + TV::Sy, gk_r4(y - one()));
                const uint32_t lit = colour(c, r, g, b, 1.0f);
                gm_wr32(v + TV::Color, lit);
                gm_wr32(v + TV::SIZE + TV::Color, lit);
                gm_wrf(v + 2 * TV::SIZE + TV::Sx, head);
                gm_wrf(v + 2 * TV::SIZE + TV::Sy, gk_r4(y + one()));
                gm_wrf(v + 3 * TV::SIZE + TV::Sx, head);
                gm_wrf(v + 3 * TV::SIZE + TV::Sy, gk_r4(y - one()));
                // The far pair of vertices has the same colour with alpha 0, so the streak fades
                // out from x towards that end.
                const uint32_t clear = colour(c, r, g, b, 0.0f);
                gm_wr32(v + 2 * TV::SIZE + TV::Color, clear);
                gm_wr32(v + 3 * TV::SIZE + TV::Color, clear);
                quad_draw(c.cpu, c.me, gm_rd32(c.me + me::QuadStageLayer), 0);
            }
        }
        const float x = gk_r4((double)gm_rdf(s + SR::X) - gm_rdf(s + SR::Speed));
        gm_wrf(s + SR::X, x);
        if (gk_lt((double)gk_lit_r4(S_STREAK_TAIL) + x, gk_lit_r4(S_ZERO))) {
            // The width is added to the current x instead of setting a fixed start, which keeps
            // the overshoot and so the spacing between points. Y is drawn anew, and the white
            // below replaces the group's grey for good until the next refill.
            gm_wrf(s + SR::X, gk_r4((double)x + gk_lit_r8(D_WIDTH) + gk_lit_r8(D_WRAP_X)));
            gm_wrf(s + SR::Y, (float)(std::floor(rnd(c) * gk_lit_r8(D_FIELD)) - gk_lit_r8(D_WRAP_Y)));
            gm_wrf(s + SR::Red, 1.0f);
            gm_wrf(s + SR::Green, 1.0f);
            gm_wrf(s + SR::Blue, 1.0f);
        }
    }
}

// The table is the one the streaks use, but the fields mean something else here: Red and Green are
// the phase multipliers for x and y, and Blue is the point's opacity. A change between the two
// uses therefore needs BackgroundReset set, or one reads the other's values.
void lissajous_fill(const ctx& c, uint32_t speed_scale, bool with_base) {
    for (int32_t i = 0; i <= STARS_LAST; i++) {
        const uint32_t s = star(c.me, i);
        gm_wrf(s + SR::Phase, gk_r4(gk_lit_r4(S_PHASE) * rnd(c)));
        double sp = rnd(c) * gk_lit_r8(speed_scale);
        if (with_base) sp += gk_lit_r8(D_LISSA_BASE);
        gm_wrf(s + SR::Speed, (float)sp);
        gm_wrf(s + SR::Red, gk_r4(2.0 * rnd(c) - one()));
        gm_wrf(s + SR::Green, gk_r4(2.0 * rnd(c) - one()));
        gm_wrf(s + SR::Blue, gk_r4(rnd(c) / gk_lit_r4(S_OPACITY_DIV)));
    }
    gm_wr16(c.me + me::BackgroundReset, GK_FALSE);
}

// Phase step of every point; the point at (ax sin(fx phase), ay sin(fy phase)).
void lissajous_move(const ctx& c, double ax, double ay) {
    for (int32_t i = 0; i <= STARS_LAST; i++) {
        const uint32_t s = star(c.me, i);
        // The phase is narrowed to a Single and stored before use, so both axes work from the same
        // rounded value. It is never wrapped, only accumulated.
        const float phase = gk_r4((double)gm_rdf(s + SR::Phase) + gm_rdf(s + SR::Speed));
        gm_wrf(s + SR::Phase, phase);
        gm_wrf(s + SR::X, gk_r4(ax * std::sin((double)gm_rdf(s + SR::Red) * phase)));
        gm_wrf(s + SR::Y, gk_r4(ay * std::sin((double)gm_rdf(s + SR::Green) * phase)));
    }
}

// The points drawn with the quad in quad_cell at their positions, then the
// frame captured into the overlay and drawn back over the screen.
void points_and_overlay(const ctx& c, uint32_t quad_cell, float r, float g, float b, int32_t bottom) {
    for (int32_t i = 0; i <= STARS_LAST; i++) {
        const uint32_t s = star(c.me, i);
        // One quad serves all the points, so place, colour and draw must stay together for each
        // point.
        place(c, quad_cell, gm_rdf(s + SR::X), gm_rdf(s + SR::Y));
        quad_colour(c.cpu, c.me, quad_cell, r, g, b, gm_rdf(s + SR::Blue));
        quad_draw(c.cpu, c.me, gm_rd32(quad_cell), 0);
    }
    // The capture has to follow the last point, and blending is off only around the copy. The
    // overlay then covers the screen down to `bottom`.
    blend_off(c);
    capture(c);
    blend_on(c);
    dirty(c);
    quad(c, me::QuadOverlay, 0, 0, SCREEN_W, (float)bottom, 1, 1, 1, 1);
}

void body_streaks(const ctx& c) {
    // The callback is empty because the ramp in streaks_run writes each Speed before it is used.
    if (gm_rdi16(c.me + me::BackgroundReset)) streaks_fill(c, [](uint32_t) {});
    if (c.draw) clear_black(c);
    streaks_run(c, true);
}

void body_lissajous(const ctx& c) {
    if (gm_rdi16(c.me + me::BackgroundReset)) lissajous_fill(c, D_LISSA_SPEED, true);
    const uint32_t d = sprite_def(c.me, me::QuadOverlay);
    // A missing overlay sprite gives size 0, so both amplitudes are 0 and every point sits at (0,
    // 0). The halves below are integer divisions: a width of 255 gives 127.
    const int32_t w = d ? gm_rdi16(d + SD::TexWidth) : 0, h = d ? gm_rdi16(d + SD::TexHeight) : 0;
    lissajous_move(c, w / 2, h / 2);
    // An undrawn frame still sets the same flag and event value as the end of the drawn path;
    // body_trails tests that value.
    if (!c.draw) {
        gm_wr16(c.me + me::ScreenFlashFlag, GK_TRUE);
        gm_wr32(c.me + me::StageEventValue, EVENT_GLOW);
        return;
    }
    // At 16-bit depth a flat tint replaces the points and the capture. Otherwise a 64 x 64 square
    // is painted first, so that it lies under the points in the captured frame.
    if (gm_rdi32(gd::ColorDepth) == 16) {
        dirty(c);
        quad(c, me::QuadBackground, 0, 0, SCREEN_W, FIELD_H, 0.42f, 0.53f, 0.7f, 1.0f);
    } else {
        quad(c, me::QuadBackground, 0, 0, GRADIENT, GRADIENT, (float)gk_lit_r8(D_GREY), 0.2f, (float)gk_lit_r8(D_BLUE), 1.0f);
        dirty(c);
        points_and_overlay(c, gk_fixed_elem(c.me + me::QuadPuffSprites, 0), 1, 1, 1, FIELD_H);
    }
    const double clock = gm_rdi32(c.me + me::StageClock);
    const double band = clock / gk_lit_r8(D_BAND_DIV);
    // The band widens by the same amount above and below as the clock advances. Its alpha is 2 *
    // clock / StageLength: with a length of 6000 it is 0.5 at clock 1500 and 1 at 3000, and it
    // keeps rising after that.
    quad(c, me::QuadStageLayer, 0, (float)(gk_lit_r8(D_BAND_TOP) - band), SCREEN_W, (float)(band + gk_lit_r8(D_BAND_BOTTOM)),
         1.0f, 0.5f, 0.25f, (float)(2.0 * clock / (double)gm_rdi32(c.me + me::StageLength)));
    gm_wr16(c.me + me::TextureFilterLinear, 0);
    gm_wr16(c.me + me::ScreenFlashFlag, GK_TRUE);
    gm_wr32(c.me + me::StageEventValue, EVENT_GLOW);
}

void body_haze(const ctx& c) {
    if (gm_rdi16(c.me + me::BackgroundReset)) lissajous_fill(c, D_HAZE_SPEED, false);
    const double r = gk_lit_r8(D_HAZE_RADIUS);
    // Both axes share one radius, and the step comes before the draw test so that the points move
    // on undrawn frames too.
    lissajous_move(c, r, r);
    if (!c.draw) return;
    dirty(c);
    quad(c, me::QuadBackground, 0, 0, SCREEN_W, SCREEN_H, 0, 0, 0, 1);
    points_and_overlay(c, c.me + me::QuadFullScreen, 1, 0, 0, SCREEN_H);
}

void body_veil(const ctx& c) {
    if (!c.draw) return;
    quad(c, me::QuadBackground, 0, 0, SCREEN_W, FIELD_H, 0.6f, 0.6f, 0.68f, 0.5f);
    // Reached on drawn frames only; an undrawn one leaves the event value as it was.
    gm_wr32(c.me + me::StageEventValue, EVENT_VEIL);
}

// The cosine from the form's table of the angle CLng(k b + t / Double).
float blob_channel(const ctx& c, int32_t k, int32_t b) {
    const uint32_t t = gk_declare(c.cpu, GET_TICK_COUNT, {});
    // The tick count is taken as signed, so it turns negative after about 24.9 days of uptime. The
    // largest product, 9656 * 9 = 86904, is far from overflowing.
    const int32_t angle = gk_fpi4(c.cpu, (double)(k * b) + (double)(int32_t)t / gk_lit_r8(D_BLOB_CHANNEL));
    gk_frame f(c.cpu, 4);
    gk_form1(c.cpu, c.me, f1::g_004E9D50, {(uint32_t)angle, f.at(0)});
    return gm_rdf(f.at(0));
}

void body_blobs(const ctx& c) {
    if (gm_rdi16(c.me + me::BackgroundReset)) {
        // The speed is drawn once here because streaks_run is later called without the ramp and
        // leaves Speed alone.
        streaks_fill(c, [&c](uint32_t s) {
            gm_wrf(s + SR::Speed, (float)(gk_lit_r4(S_OPACITY_DIV) * rnd(c) + gk_lit_r8(D_GREY)));
        });
    }
    if (c.draw) {
        quad(c, me::QuadBackground, 0, 0, SCREEN_W, SCREEN_H, 0, 0, 0, 1);
        const uint32_t q = gk_fixed_elem(c.me + me::QuadPuffSprites, 0);
        const double radius = gk_lit_r8(D_HAZE_RADIUS), period = gk_lit_r8(D_BLOB_TIME);
        // The multipliers give each blob its own phase: blob 2 is offset by 4608 in x and 6240 in
        // y. Blob 0 has no offset, so its three channels follow the same angle and it stays close
        // to grey.
        for (int32_t b = 0; b <= BLOBS_LAST; b++) {
            int32_t t = (int32_t)gk_declare(c.cpu, GET_TICK_COUNT, {});
            const double cx = std::cos(t / period + (double)(BLOB_COS * b));
            t = (int32_t)gk_declare(c.cpu, GET_TICK_COUNT, {});
            const double y = std::sin(t / period + (double)(BLOB_SIN * b)) * radius;
            place(c, q, gk_r4(cx * radius), gk_r4(y));
            const float red = blob_channel(c, BLOB_RED, b);
            const float green = blob_channel(c, BLOB_GREEN, b);
            const float blue = blob_channel(c, BLOB_BLUE, b);
            quad_colour(c.cpu, c.me, q, red, green, blue, 0.15f);
            quad_draw(c.cpu, c.me, gm_rd32(q), 0);
        }
        blend_off(c);
        capture(c);
        blend_on(c);
        quad(c, me::QuadOverlay, 0, 0, SCREEN_W, SCREEN_H, 1, 1, 1, 1);
    }
    // Run after the overlay, so the streaks lie sharp on top and are not part of the captured
    // frame. It does its own draw test, which is why it stands outside the block.
    streaks_run(c, false);
}

void body_picture(const ctx& c) {
    // The picture scrolls at the speed of track 0, and does so on undrawn frames too.
    float x = gk_r4((double)gm_rdf(c.me + me::StageScrollX) -
                    gm_rdf(gk_fixed_elem(gd::SlotPoolSettings, 0) + rec::SlotPoolSettingRecord::Speed));
    gm_wrf(c.me + me::StageScrollX, x);
    // One picture width is added at most once per call, keeping the overshoot so that the scroll
    // does not jump.
    if (gk_le(x, gk_lit_r4(S_SCROLL_WRAP))) gm_wrf(c.me + me::StageScrollX, gk_r4((double)x + gk_lit_r4(S_PICTURE_WIDTH)));
    if (!c.draw) return;
    clear_black(c);
    gk_frame f(c.cpu, 4);  // useQuad False
    const float sx = gm_rdf(c.me + me::StageScrollX);
    if (gk_eq(sx, gk_lit_r4(S_ZERO))) {
        gk_form1(c.cpu, c.me, f1::g_004D1190, {c.me + me::StageBackgroundArg, 0, 0, f.at(0)});
        return;
    }
    // Away from zero a second copy one picture width further on fills the part the first has left.
    gk_form1(c.cpu, c.me, f1::g_004D1190, {c.me + me::StageBackgroundArg, (uint32_t)gk_fpi4(c.cpu, sx), 0, f.at(0)});
    gk_form1(c.cpu, c.me, f1::g_004D1190,
             {c.me + me::StageBackgroundArg, (uint32_t)gk_fpi4(c.cpu, (double)gk_lit_r4(S_PICTURE_WIDTH) + sx), 0, f.at(0)});
}

void body_trails(const ctx& c) {
    if (!c.draw) return;
    // The shift happens only while the event value is the one body_lissajous leaves behind.
    if (gm_rdi32(c.me + me::StageEventValue) == EVENT_GLOW) {
        const uint32_t src = c.me + me::SrcRect, a = c.me + me::BlitRectA;
        // The source starts 8 pixels in and is copied to (0, 0) of the same surface, so the
        // picture moves 8 pixels left each drawn frame, and the last 8 columns keep their old
        // content. The form's shared SrcRect is overwritten.
        gm_wr32(src + 0, TRAIL_SHIFT);
        gm_wr32(src + 4, gm_rd32(a + 4));
        gm_wr32(src + 8, gm_rd32(a + 8));
        gm_wr32(src + 12, gm_rd32(a + 12));
        gk_frame f(c.cpu, 4);
        const uint32_t bb = gm_rd32(c.me + me::BackBuffer);
        gk_method(c.cpu, bb, GK_DDSURFACE7_BLTFAST, {0, 0, bb, src, DDBLTFAST_DONOTWAIT, f.at(0)}, GK_IFACE_DDSURFACE7);
    }
    // Nothing is cleared, so with normal alpha blending each pass keeps 0.9 of the older picture,
    // about 0.35 after ten frames.
    quad(c, me::QuadBackground, 0, 0, SCREEN_W, SCREEN_H, 0, 0, 0, 0.1f);
}

void body_flicker(const ctx& c) {
    if (!c.draw) return;
    // The green share is drawn anew on each drawn frame, which makes the tint flicker; undrawn
    // frames take nothing from the random sequence.
    const float g = gk_r4(rnd(c) / gk_lit_r4(S_STREAK_BASE));
    quad(c, me::QuadBackground, 0, 0, SCREEN_W, SCREEN_H, 1, g, 0, 0.1f);
}

void body_white(const ctx& c) {
    if (!c.draw) return;
    quad(c, me::QuadBackground, 0, 0, SCREEN_W, SCREEN_H, 1, 1, 1, 0.1f);
}
}  // namespace

void g_0050D490(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    // The unsigned cast lets one comparison reject both ends: kind -3 becomes 0xFFFFFFFF and kind
    // 7 becomes 9. Such kinds draw nothing but still reach RET.
    const uint32_t index = (uint32_t)(gm_rdi32(me + me::StageBackgroundKind) - KIND_FIRST);
    if (index < (uint32_t)KIND_COUNT) {
        const ctx c{cpu, me, gm_rdi16(me + me::DrawThisFrame) != 0};
        // The image's table decides which body belongs to which kind, so the order of the cases
        // says nothing about the kind numbers. A target without a body here is called at its
        // address.
        const uint32_t target = gk_lit_jump(lit::BackgroundKindTable, index);
        switch (target) {
        case BODY_STREAKS: body_streaks(c); break;
        case BODY_LISSAJOUS: body_lissajous(c); break;
        case BODY_HAZE: body_haze(c); break;
        case BODY_VEIL: body_veil(c); break;
        case BODY_BLOBS: body_blobs(c); break;
        case BODY_PICTURE: body_picture(c); break;
        case BODY_TRAILS: body_trails(c); break;
        case BODY_FLICKER: body_flicker(c); break;
        case BODY_WHITE: body_white(c); break;
        default: gk_call(cpu, target, {}); break;
        }
    }
    RET(1, 0);
}
