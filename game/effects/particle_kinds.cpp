// What each kind of particle does once it has been moved and aged: grow,
// fade, draw itself as a quad, throw arcs, copy the screen under it, fall
// and smoke. Eighteen kinds, 0 to 17; other kinds are never drawn.
#include <cmath>
#include "game/effects/effects_internal.h"
#include "vbrt/variant.h"

namespace {
typedef rec::ParticleRecord PR;
typedef rec::SpriteDefRecord SD;
typedef rec::RectRecord RR;

// Guest locals of the update (passed by reference to the callees).
enum : uint32_t {
    L_MISSING = 0,    // Variant: an omitted optional argument
    L_VAR_A = 16,     // Variant: by reference to the debris' animation position
    L_VAR_B = 32,     // Variant: by reference to its animation state
    L_POS = 48,       // Variant: the sound's start position
    L_VOL = 64,       // Variant: by reference to the sound volume
    L_ADD = 96,       // Integer: the additive flag of a quad draw
    L_ALPHA = 100,    // Single
    L_WHITE = 104,    // three Singles: the debris' colour
    L_X1 = 116, L_Y1 = 120, L_X2 = 124, L_Y2 = 128,  // Singles: arc ends, burst corner
    L_WIDTH = 132, L_JITTER = 136,  // Singles of the arc
    L_FLAG = 140,     // Integer
    L_LONG0 = 144,    // Long
    L_VX = 148, L_VY = 152, L_DELAY = 156, L_LIFE = 160, L_KIND = 164, L_PARAM = 168,  // the debris' puff
    L_RESULT = 172,   // Long: the value of a blit
    L_UV = 176,       // four Singles: texture coordinates
    L_LOCK = 192,     // the lock temporary of SpriteDefs
    L_SURF = 196,     // an object temporary
    L_NORECT = 200,   // a RECT of zeros for a picture that does not exist
    L_END = 216,
};
static_assert((uint32_t)L_END <= (uint32_t)FX_KIND_FRAME, "kind locals fit the frame");

enum : uint32_t {
    DDBLT_WAIT = 0x1000000u, DDBLTFAST_WAIT = 16u, DDBLTFAST_SRCCOLORKEY_WAIT = 17u,
    SURF_BLT = 0x18u, SURF_BLTFAST = 0x20u,
};
enum : int32_t {
    KIND3_GROWTH = 8, KIND4_GROWTH = 10, KIND13_GROWTH = 8, PUFF_DELAYED_GROWTH = 4, PUFF_GROWTH = 1,
    ARC_SEGMENT_DIV = 10, SPIN_PERIOD = 90, SPIN_STEP = 4,
    DEBRIS_PUFF_LIFE = 12, DEBRIS_PUFF_KIND = 10,
};
const float kArcWidth = 8.0f, kArcJitter = 5.0f, kRingAlpha = 0.2f, kOne = 1.0f, kZero = 0.0f;

struct body {
    guest_cpu* cpu;
    uint32_t me, l, r, statics;
    int32_t life_now;
    double frac;

    float f(uint32_t off) const { return gm_rdf(r + off); }
    int32_t i(uint32_t off) const { return gm_rdi32(r + off); }
    void setf(uint32_t off, double v) const { gm_wrf(r + off, gk_r4(v)); }
    void seti(uint32_t off, int32_t v) const { gm_wr32(r + off, (uint32_t)v); }
    int32_t clng(double v) const { return gk_fpi4(cpu, v); }
    bool draw() const { return gm_rd16(me + me::DrawThisFrame) != 0; }
    float rnd() const { return fx_rnd(cpu, l + L_MISSING); }
};

void set_rect(uint32_t at, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    gm_wr32(at + RR::Left, (uint32_t)left);
    gm_wr32(at + RR::Top, (uint32_t)top);
    gm_wr32(at + RR::Right, (uint32_t)right);
    gm_wr32(at + RR::Bottom, (uint32_t)bottom);
}

// The record's own square as a RECT of rounded corners.
void square_rect(const body& b, uint32_t at) {
    float x = b.f(PR::X), y = b.f(PR::Y);
    int32_t size = b.i(PR::Size);
    set_rect(at, b.clng(x), b.clng(y), b.clng((double)x + size), b.clng((double)size + y));
}

// The SpriteDefs entry of a picture index held by the form or the particle
// (neutral values when the index is outside the table).
gk_ref sprite_def(int32_t index, gk_site* site) { return gk_index(gk_dyn(gd::SpriteDefs), index, site); }

// Draws sprite `index`'s quad; `add` selects the destination-factor blend.
void draw_quad(const body& b, uint32_t index, int add) {
    gm_wr16(b.l + L_ADD, (uint16_t)gk_bool(add));
    gk_form1(b.cpu, b.me, f1::g_005072D0, {index, b.l + L_ADD});
}

// The edge grows by Param while the corner moves back by Param / S(GROW_DIV).
void grow_step(const body& b) {
    double p = b.f(PR::Param);
    b.seti(PR::Size, b.clng((double)b.i(PR::Size) + p));
    double d = gk_lit_r4(FX_S_GROW_DIV);
    b.setf(PR::X, (double)b.f(PR::X) - p / d);
    b.setf(PR::Y, (double)b.f(PR::Y) - p / d);
}

// The sprite whose index field is at `s` over the record's square, in its colour.
void flat_quad(const body& b, uint32_t s, double alpha, int add) {
    float x = b.f(PR::X), y = b.f(PR::Y);
    int32_t size = b.i(PR::Size);
    gk_form1(b.cpu, b.me, f1::g_00506270,
             {s, gk_r4_arg(x), gk_r4_arg(y), gk_r4_arg((double)x + size), gk_r4_arg((double)size + y)});
    gk_form1(b.cpu, b.me, f1::g_005064E0,
             {s, gm_rd32(b.r + PR::Red), gm_rd32(b.r + PR::Green), gm_rd32(b.r + PR::Blue), gk_r4_arg(alpha)});
    draw_quad(b, gm_rd32(s), add);
}

// Sprite `s` rotated by `angle` over the RECT at `rect`, in the colour at `rgb`
// (three Singles).
void rot_quad(const body& b, int32_t s, uint32_t rect, double alpha, int32_t angle, int add, uint32_t rgb) {
    static gk_site site = {"g_004EB7E0 rotated particle sprite", 0};
    gm_wrf(b.l + L_ALPHA, gk_r4(alpha));
    uint32_t sa = gk_dyn(gd::SpriteDefs);
    if (sa) gk_import(b.cpu, "__vbaAryLock", {b.l + L_LOCK, sa});
    gk_ref e = sprite_def(s, &site);
    uint32_t src = e.ok() ? e.a + SD::SrcRect : b.l + L_NORECT;
    gk_form1(b.cpu, b.me, f1::g_005065F0,
             {(uint32_t)s, src, rect, rgb, rgb + 4, rgb + 8, b.l + L_ALPHA, (uint32_t)angle});
    if (sa) gk_import(b.cpu, "__vbaAryUnlock", {b.l + L_LOCK});
    draw_quad(b, (uint32_t)s, add);
}

// A jagged line between two points, in the record's colour.
void arc(const body& b, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
    gm_wrf(b.l + L_WIDTH, kArcWidth);
    gm_wrf(b.l + L_JITTER, kArcJitter);
    gm_wr16(b.l + L_FLAG, GK_TRUE);
    int32_t segments = b.i(PR::Size) / ARC_SEGMENT_DIV + 1;
    gk_form1(b.cpu, b.me, f1::g_005353A0,
             {x1, y1, x2, y2, b.l + L_WIDTH, (uint32_t)segments, b.l + L_JITTER, b.r + PR::Red, b.r + PR::Green,
              b.r + PR::Blue, b.l + L_MISSING, b.l + L_FLAG});
}

// Kind 0: an electric box, Param wide and Size high, with one random arc.
void electric_box(const body& b) {
    auto put = [&](uint32_t off, double v) { gm_wrf(b.l + off, gk_r4(v)); };
    float r = b.rnd();
    if (gk_lt(r, gk_lit_r4(FX_S_ARC_VERTICAL))) {
        float ra = b.rnd(), rb = b.rnd();
        double x = b.f(PR::X), p = b.f(PR::Param);
        put(L_X1, x + p * ra);
        put(L_X2, x + p * rb);
        put(L_Y2, (double)b.f(PR::Y) + b.i(PR::Size));
        arc(b, b.l + L_X1, b.r + PR::Y, b.l + L_X2, b.l + L_Y2);
    } else if (gk_le(r, gk_lit_r4(FX_S_ARC_DIAGONAL))) {
        float r1 = b.rnd(), r2 = b.rnd(), r3 = b.rnd(), r4 = b.rnd();
        double x = b.f(PR::X), y = b.f(PR::Y), p = b.f(PR::Param), size = b.i(PR::Size);
        put(L_X1, x + p * r1);
        put(L_Y1, y + r2 * size);
        put(L_X2, x + p * r3);
        put(L_Y2, y + size * r4);
        arc(b, b.l + L_X1, b.l + L_Y1, b.l + L_X2, b.l + L_Y2);
    } else {
        float r1 = b.rnd(), r2 = b.rnd();
        double x = b.f(PR::X), y = b.f(PR::Y), p = b.f(PR::Param), size = b.i(PR::Size);
        put(L_Y1, y + r1 * size);
        put(L_X2, x + p);
        put(L_Y2, y + r2 * size);
        arc(b, b.r + PR::X, b.l + L_Y1, b.l + L_X2, b.l + L_Y2);
    }
    gm_wr16(b.me + me::TextureFilterLinear, GK_TRUE);
}

// Kind 3: a glow stretching sideways (Param wide, Size high).
void stretching_glow(const body& b) {
    if (b.draw()) {
        uint32_t s = b.me + me::QuadChargeBar;
        float x = b.f(PR::X), y = b.f(PR::Y);
        gk_form1(b.cpu, b.me, f1::g_00506270,
                 {s, gk_r4_arg(x), gk_r4_arg(y), gk_r4_arg((double)x + b.f(PR::Param)), gk_r4_arg((double)y + b.i(PR::Size))});
        gk_form1(b.cpu, b.me, f1::g_005064E0,
                 {s, gm_rd32(b.r + PR::Red), gm_rd32(b.r + PR::Green), gm_rd32(b.r + PR::Blue), gk_r4_arg(b.frac)});
        draw_quad(b, gm_rd32(s), 0);
    }
    b.setf(PR::Param, (double)gk_lit_r4(FX_S_STEP) + b.f(PR::Param));
    b.seti(PR::Size, gk_add32(b.i(PR::Size), KIND3_GROWTH));
    b.setf(PR::X, (double)b.f(PR::X) - gk_lit_r4(FX_S_GROW_DIV));
    b.setf(PR::Y, (double)b.f(PR::Y) - gk_lit_r4(FX_S_STEP));
}

// Kinds 4 and 5: rotating rings; 4 grows by a fixed step, 5 by a factor.
void ring(const body& b, int scaling) {
    if (b.draw()) {
        uint32_t rect = b.statics + st::ParticleRect;
        square_rect(b, rect);
        double alpha = scaling ? b.frac * gk_lit_r8(FX_D_PUFF_SHIFT) : (double)kRingAlpha;
        rot_quad(b, gm_rdi32(b.me + me::QuadChargeRing), rect, alpha, b.clng(b.f(PR::Param)), 1, b.r + PR::Red);
    }
    if (!scaling) {
        double shift = gk_lit_r4(FX_S_RING_SHIFT);
        b.setf(PR::X, (double)b.f(PR::X) - shift);
        b.seti(PR::Size, gk_add32(b.i(PR::Size), KIND4_GROWTH));
        b.setf(PR::Y, (double)b.f(PR::Y) - shift);
        return;
    }
    int32_t t = b.i(PR::Size);
    double centre = gk_lit_r8(FX_D_RING_CENTRE);
    b.setf(PR::X, (double)b.f(PR::X) + t / centre);
    b.setf(PR::Y, (double)b.f(PR::Y) + t / centre);
    b.seti(PR::Size, b.clng(t * gk_lit_r8(FX_D_RING_SCALE)));
    b.setf(PR::X, (double)b.f(PR::X) - b.i(PR::Size) / centre);
    b.setf(PR::Y, (double)b.f(PR::Y) - b.i(PR::Size) / centre);
}

// Kinds 6 to 9: puffs that swell in place while they wait, then drift.
void puff(const body& b, int32_t kind) {
    if (b.i(PR::Delay) > 0) {
        double shift = gk_lit_r4(FX_S_GROW_DIV);
        b.seti(PR::Size, gk_add32(b.i(PR::Size), PUFF_DELAYED_GROWTH));
        b.setf(PR::X, (double)b.f(PR::X) - shift);
        b.setf(PR::Y, (double)b.f(PR::Y) - shift);
    } else {
        double shift = gk_lit_r8(FX_D_PUFF_SHIFT);
        b.setf(PR::X, (double)b.f(PR::X) - shift);
        b.seti(PR::Size, gk_add32(b.i(PR::Size), PUFF_GROWTH));
        b.setf(PR::Y, (double)b.f(PR::Y) - shift);
    }
    if (b.draw()) {
        uint32_t s = gk_fixed_elem(b.me + me::QuadPuffSprites, kind - 6);
        if (s) flat_quad(b, s, b.frac, 1);
    }
}

// Kind 10: an animated explosion whose frame advances as its life runs out.
void explosion(const body& b) {
    if (b.draw()) {
        double last = gk_lit_r8(FX_D_EXPLOSION_LAST);
        int32_t frame = b.clng(last - ((double)b.life_now / b.i(PR::MaxLife)) * last);
        gm_wr32(b.statics + st::ParticleScratch, (uint32_t)frame);
        // A frame past the picture table (a literal above its last element) is not drawn.
        uint32_t s = gk_fixed_elem(b.me + me::QuadExplosionFrames, gm_rdi32(b.statics + st::ParticleScratch));
        if (s) flat_quad(b, s, std::sqrt(b.frac), 0);
    }
    grow_step(b);
}

// A surface method with a counted reference held for the call.
void surface_call(const body& b, uint32_t surface, uint32_t slot, std::initializer_list<uint32_t> args) {
    gk_obj_set_addref(b.cpu, b.l + L_SURF, surface);
    gk_method(b.cpu, gm_rd32(b.l + L_SURF), slot, args, GK_IFACE_DDSURFACE7);
    gk_obj_free(b.cpu, b.l + L_SURF);
}

// Kinds 11 and 17: the back-buffer square where the particle started is
// copied into a sprite (stretched when the sizes differ) and drawn growing
// by Param per frame of age; 17 keys a mask picture over the copy first.
void screen_grab(const body& b, int masked) {
    static gk_site site = {"g_004EB7E0 screen-grab sprite", 0};
    static gk_site mask_site = {"g_004EB7E0 screen-grab mask", 0};
    if (!b.draw() || b.i(PR::Delay) != 0) return;
    const uint32_t g = b.me + (masked ? me::QuadLens : me::QuadOverlay);
    const gk_ref e = sprite_def(gm_rdi32(g), &site);
    const uint32_t e_surface = e.rd32(SD::Surface);
    const int32_t e_width = e.rdi16(SD::TexWidth), e_height = e.rdi16(SD::TexHeight);

    const int32_t age = gk_add32(b.i(PR::MaxLife), -b.life_now);
    gm_wr32(b.statics + st::ParticleScratch, (uint32_t)age);
    const uint32_t src = b.me + me::SrcRect;
    int32_t left = b.clng((double)b.f(PR::X) - (double)age * b.f(PR::VX));
    int32_t top = b.clng((double)b.f(PR::Y) - (double)age * b.f(PR::VY));
    int32_t size = b.i(PR::Size);
    set_rect(src, left, top, gk_add32(left, size), gk_add32(top, size));

    const uint32_t back = gm_rd32(b.me + me::BackBuffer);
    if (size != e_height) {
        set_rect(b.me + me::DestRect, 0, 0, e_width, e_height);
        surface_call(b, e_surface, SURF_BLT, {b.me + me::DestRect, back, src, DDBLT_WAIT, b.l + L_RESULT});
    } else {
        if (gk_eq(b.f(PR::Param), gk_lit_r4(FX_S_GRAB_PARAM))) gm_wr16(b.me + me::TextureFilterLinear, 0);
        surface_call(b, e_surface, SURF_BLTFAST, {0, 0, back, src, DDBLTFAST_WAIT, b.l + L_RESULT});
    }
    if (masked) {
        gk_ref m = sprite_def(gm_rdi32(b.me + me::QuadLensMask), &mask_site);
        uint32_t m_rect = m.ok() ? m.a + SD::SrcRect : b.l + L_NORECT;
        surface_call(b, e_surface, SURF_BLTFAST, {0, 0, m.rd32(SD::Surface), m_rect, DDBLTFAST_SRCCOLORKEY_WAIT, b.l + L_RESULT});
        gk_form1(b.cpu, b.me, f1::g_00506EA0, {});
        if (size != e_height) gm_wr16(b.me + me::TextureFilterLinear, GK_TRUE);
    }

    double grow = (double)b.f(PR::Param) * age;
    float x = b.f(PR::X), y = b.f(PR::Y);
    gk_form1(b.cpu, b.me, f1::g_00506270,
             {g, gk_r4_arg(x - grow), gk_r4_arg(y - grow), gk_r4_arg(((double)x + size) + grow),
              gk_r4_arg(((double)size + y) + grow)});
    gm_wrf(b.l + L_UV, kZero);
    gm_wrf(b.l + L_UV + 4, kZero);
    gm_wrf(b.l + L_UV + 8, kOne);
    gm_wrf(b.l + L_UV + 12, kOne);
    gk_form1(b.cpu, b.me, f1::g_005063A0, {g, b.l + L_UV, b.l + L_UV + 4, b.l + L_UV + 8, b.l + L_UV + 12});
    gk_form1(b.cpu, b.me, f1::g_005064E0,
             {g, gm_rd32(b.r + PR::Red), gm_rd32(b.r + PR::Green), gm_rd32(b.r + PR::Blue), gk_r4_arg(b.frac)});
    draw_quad(b, gm_rd32(g), 0);
    gm_wr16(b.me + me::TextureFilterLinear, GK_TRUE);
}

// Kind 12: debris drawn from a sprite set. It falls, turns,
// trails smoke every second frame and bursts in its last frame. The set, the
// entry and the picture come from the caller's data: when one of them is
// missing the debris still moves, smokes and bursts, over a picture of size 0,
// and is not drawn.
void debris(const body& b) {
    static gk_site set_site = {"g_004EB7E0 debris sprite set", 0};
    static gk_site entry_site = {"g_004EB7E0 debris sprite-set entry", 0};
    static gk_site def_site = {"g_004EB7E0 debris picture", 0};
    guest_cpu* cpu = b.cpu;
    const uint32_t me = b.me, l = b.l, r = b.r;

    gm_wr16(l + L_VAR_A, VT_R4 | VT_BYREF);
    gm_wr32(l + L_VAR_A + 8, r + PR::Green);
    gm_wr16(l + L_VAR_B, VT_R4 | VT_BYREF);
    gm_wr32(l + L_VAR_B + 8, r + PR::Blue);
    gk_form1(cpu, me, f1::g_004B5520, {r + PR::Size, l + L_VAR_A, l + L_VAR_B});

    b.setf(PR::Red, (double)b.f(PR::Red) - gk_lit_r8(FX_D_DEBRIS_SPIN));

    const gk_ref set = gk_index(gk_dyn(gd::SpriteSets), b.i(PR::Size), &set_site);
    const gk_ref entry = set.ok() ? gk_index(gk_dyn(set.a + rec::SpriteSetRecord::Entries), b.clng(b.f(PR::Green)),
                                             &entry_site)
                                  : gk_ref{0};
    gm_wr32(b.statics + st::ParticleScratch, entry.rd32(rec::SpriteSetEntry::SpriteIndex, 0xFFFFFFFFu));
    const gk_ref e = entry.ok() ? sprite_def(gm_rdi32(b.statics + st::ParticleScratch), &def_site) : gk_ref{0};
    const int32_t e_width = e.rdi16(SD::TexWidth), e_height = e.rdi16(SD::TexHeight);
    const int32_t e_left = e.rdi32(SD::SrcRect + RR::Left), e_top = e.rdi32(SD::SrcRect + RR::Top);
    const int32_t e_right = e.rdi32(SD::SrcRect + RR::Right), e_bottom = e.rdi32(SD::SrcRect + RR::Bottom);

    b.setf(PR::X, (double)b.f(PR::X) + b.f(PR::VX));
    b.setf(PR::Y, (double)b.f(PR::VY) + b.f(PR::Y));
    b.setf(PR::VY, (double)b.f(PR::VY) + gm_rdf(me + me::MotionFactor));

    if (b.life_now == 1) {
        gm_wrf(l + L_X2, gk_r4(((double)b.f(PR::X) + e_right) - e_left));
        gm_wrf(l + L_Y2, gk_r4(((double)b.f(PR::Y) + e_bottom) - e_top));
        gk_form1(cpu, me, f1::g_004EABE0, {r + PR::X, r + PR::Y, l + L_X2, l + L_Y2});
        if (gm_rd16(gd::SoundEnabled) != 0) {
            gm_wr32(l + L_LONG0, 0);
            var_set_i2(l + L_POS, 0);
            gm_wr16(l + L_VOL, VT_I4 | VT_BYREF);
            gm_wr32(l + L_VOL + 8, gd::SoundVolume);
            gk_form1(cpu, me, f1::g_004EEAA0,
                     {gm_rd32(me + me::SndExplosion), l + L_LONG0, l + L_POS, l + L_VOL, l + L_MISSING, l + L_MISSING});
        }
    }

    if (b.life_now % 2 == 0) {
        float r1 = b.rnd(), r2 = b.rnd();
        double offset = gk_lit_r4(FX_S_SPEED_OFFSET);
        int32_t half_puff = b.clng(b.f(PR::Param)) / 2;
        double x = ((double)b.f(PR::X) + e_width / 2) - half_puff;
        double y = ((double)b.f(PR::Y) + e_height / 2) - half_puff;
        gm_wrf(l + L_VX, gk_r4(2.0 * r1 - offset));
        gm_wrf(l + L_VY, gk_r4(2.0 * r2 - offset));
        for (int k = 0; k < 3; k++) gm_wrf(l + L_WHITE + 4u * (uint32_t)k, kOne);
        gm_wr32(l + L_DELAY, 0);
        gm_wr32(l + L_LIFE, DEBRIS_PUFF_LIFE);
        gm_wr32(l + L_KIND, DEBRIS_PUFF_KIND);
        gm_wrf(l + L_PARAM, kZero);
        gk_form1(cpu, me, f1::g_004EA7E0,
                 {gk_r4_arg(x), gk_r4_arg(y), l + L_VX, l + L_VY, l + L_WHITE, l + L_WHITE + 4, l + L_WHITE + 8,
                  (uint32_t)b.clng(b.f(PR::Param)), l + L_DELAY, l + L_LIFE, l + L_KIND, l + L_PARAM});
    }

    if (!b.draw() || !e.ok()) return;
    const uint32_t scratch = b.statics + st::ParticleScratch;
    if (set.rdi16(rec::SpriteSetRecord::DrawAsQuad) != 0) {
        float x = b.f(PR::X), y = b.f(PR::Y);
        set_rect(me + me::SrcRect, b.clng(x), b.clng(y), b.clng(((double)x + e_right) - e_left),
                 b.clng(((double)y + e_bottom) - e_top));
        for (int k = 0; k < 3; k++) gm_wrf(l + L_WHITE + 4u * (uint32_t)k, kOne);
        rot_quad(b, gm_rdi32(scratch), me + me::SrcRect, b.frac + b.frac, b.clng(b.f(PR::Red)), 0, l + L_WHITE);
    } else {
        int32_t w = e_right - e_left, h = e_bottom - e_top;
        double left = (double)b.life_now / b.i(PR::MaxLife);
        gm_wr32(b.statics + st::ParticleHalfW, (uint32_t)(b.clng(w - left * w) / 2));
        gm_wr32(b.statics + st::ParticleHalfH, (uint32_t)(b.clng(h - left * h) / 2));
        int32_t hw = gm_rdi32(b.statics + st::ParticleHalfW), hh = gm_rdi32(b.statics + st::ParticleHalfH);
        float x = b.f(PR::X), y = b.f(PR::Y);
        gm_wr16(l + L_FLAG, GK_FALSE);
        gk_form1(cpu, me, f1::g_004D13C0,
                 {scratch, gk_r4_arg((double)x + hw), gk_r4_arg((double)hh + y), gk_r4_arg(((double)x + w) - hw),
                  gk_r4_arg(((double)y + h) - hh), l + L_FLAG});
    }
}

// Kinds 13 and 14: glows rotating by Param, or spinning with the stage clock.
void rotating_glow(const body& b, int spinning) {
    if (b.draw()) {
        uint32_t rect = b.me + me::SrcRect;
        square_rect(b, rect);
        if (spinning)
            rot_quad(b, gm_rdi32(b.me + me::QuadSpinParticle), rect, b.frac,
                     (gm_rdi32(b.me + me::StageClock) % SPIN_PERIOD) * SPIN_STEP, 1, b.r + PR::Red);
        else
            rot_quad(b, gm_rdi32(b.me + me::QuadRotParticle2), rect, b.frac * gk_lit_r8(FX_D_GLOW_ALPHA),
                     b.clng(b.f(PR::Param)), 0, b.r + PR::Red);
    }
    if (spinning) {
        grow_step(b);
        return;
    }
    double shift = gk_lit_r4(FX_S_STEP);
    b.setf(PR::X, (double)b.f(PR::X) - shift);
    b.seti(PR::Size, gk_add32(b.i(PR::Size), KIND13_GROWTH));
    b.setf(PR::Y, (double)b.f(PR::Y) - shift);
}

// Kind 15: a ring at an angle that neither grows nor moves by itself.
void still_ring(const body& b) {
    if (!b.draw() || b.i(PR::Delay) > 0) return;
    uint32_t rect = b.statics + st::ParticleRect;
    square_rect(b, rect);
    rot_quad(b, gm_rdi32(b.me + me::QuadChargeRing), rect, b.frac, b.clng(b.f(PR::Param)), 1, b.r + PR::Red);
}
}  // namespace

void fx_kind_frame_init(uint32_t locals) { var_set_error(locals + L_MISSING, VAR_MISSING); }

void fx_kind_body(guest_cpu* cpu, uint32_t me_, uint32_t locals, uint32_t r, int32_t life_now) {
    body b{cpu, me_, locals, r, gk_form1_statics(me_), life_now, 0.0};
    b.frac = (double)gm_rdi32(r + PR::Life) / gm_rdi32(r + PR::MaxLife);
    const int32_t kind = gm_rdi32(r + PR::Kind);
    const double glow = b.frac * gk_lit_r8(FX_D_GLOW_ALPHA);
    if (kind == 0) {
        electric_box(b);
    } else if (kind == 1) {
        if (b.draw()) flat_quad(b, me_ + me::QuadFullScreen, glow, 0);
        grow_step(b);
    } else if (kind == 2) {
        if (b.draw()) flat_quad(b, me_ + me::QuadChargeBar, glow, 0);
        grow_step(b);
    } else if (kind == 3) {
        stretching_glow(b);
    } else if (kind == 4) {
        ring(b, 0);
    } else if (kind == 5) {
        ring(b, 1);
    } else if (kind >= 6 && kind <= 9) {
        puff(b, kind);
    } else if (kind == 10) {
        explosion(b);
    } else if (kind == 11) {
        screen_grab(b, 0);
    } else if (kind == 12) {
        debris(b);
    } else if (kind == 13) {
        rotating_glow(b, 0);
    } else if (kind == 14) {
        rotating_glow(b, 1);
    } else if (kind == 15) {
        still_ring(b);
    } else if (kind == 16) {
        if (b.draw()) flat_quad(b, me_ + me::QuadFullScreen, glow, 1);
        grow_step(b);
    } else if (kind == 17) {
        screen_grab(b, 1);
    }
}
