// The falling-drop layer: drops fall from above the screen and drift a little
// sideways; one that hits the water (or the ground line), a ship or an object
// bursts into grey sparks and starts again above the screen. Every drop still
// falling is drawn as a thin translucent white quad.
#include "game/specials/layers_internal.h"
#include "vbrt/variant.h"

using namespace spc;

namespace {

// Constants of the game image.
enum : uint32_t {
    LIT_UNPLACED = 0x401400u,     // Single Z: marker of a never-placed drop; left edge of the field
    LIT_X_RANGE = 0x4016B0u,      // Double XR: x range of a new drop; right edge of the field
    LIT_START = 0x401398u,        // Double X0: offset of a new drop's x and of its first y
    LIT_Y_RANGE = 0x402540u,      // Double YR: y range of a first placing; lower limit of the field
    LIT_SPREAD = 0x4024B8u,       // Single R: range of the random parts of DX, DY and a spark's speed
    LIT_CENTRE = 0x4016D0u,       // Single C: centre of DX and of a spark's sideways speed
    LIT_DIVISOR = 0x401738u,      // Single S: divisor of DX; half width of the drawn drop
    LIT_MIN_FALL = 0x40171Cu,     // Single V0: smallest fall per frame
    LIT_SHIP_BOX = 0x402524u,     // Single T: height of the drop's box in the ship test
    LIT_LENGTH = 0x40455Cu,       // Single L: length of the drop (object test and drawn quad)
    LIT_SPARK_Y = 0x4024A8u,      // Single SY: y offset of the sparks from the drop's top
};

enum : int32_t {
    DROPS_OFF = 500,      // a highest index from here on switches the layer off
    EVENT_DROPS_OFF = 3,  // StageEventValue then
    FALLING = 0, RESPAWN = 1, HIT = 2,
    SPARKS_LAST = 6,      // 7 sparks per hit
    SPARK_LIFE = 5,
    WATER_TOP = 545,      // a drop hits the water below 545 - FieldOffsetY
};
const float RESPAWN_Y = -15.0f, SPARK_FALL = -2.0f, SPARK_GREY = 0.7f, DROP_ALPHA = 0.2f;

// Frame cells.
enum : uint32_t {
    F_ONE = 0,        // Single 1.0 (red, green, blue of the drop colour)
    F_ALPHA = 4,      // Single 0.2
    F_LOCK = 8,       // lock temporary of the drop table
    F_X2 = 12,        // Long: right edge of the object test box
    F_Y2 = 16,        // Long: bottom edge
    F_FOUND = 22,     // Integer: the object test's result
    F_CURSOR = 24,    // Long: the spark pool's search cursor
    F_SPARK_Y = 28,   // Single
    F_SPARK_DX = 32,  // Single
    F_SPARK_DY = 36,  // Single
    F_GREY = 40,      // Single 0.7
    F_NINTH = 44,     // Long 1
    F_LIFE = 48,      // Integer 5
    F_FALSE = 50,     // Integer False
    F_MISSING = 52,   // Variant: missing argument of Rnd
    F_EXCLUDED = 68,  // Long: the object the test leaves out, True (-1): none
    F_BYTES = 72,
};

struct drop_ctx {
    guest_cpu* cpu;
    uint32_t me, fr, missing;
    double xr, x0, yr, r, c, s, v0;
};

// The random sideways movement and fall of a new or reborn drop.
void new_motion(const drop_ctx& k, uint32_t d) {
    gm_wrf(d + rec::BackgroundLayerRecord::DX,
           gk_r4((std::floor(k.r * layer_rnd(k.cpu, k.missing)) - k.c) / k.s));
    gm_wrf(d + rec::BackgroundLayerRecord::DY, gk_r4(k.v0 + std::floor(k.r * layer_rnd(k.cpu, k.missing))));
}

}  // namespace

void g_00536970(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0);
    const uint32_t st = gk_form1_statics(me);
    static gk_site s_drops = {"g_00536970 BackgroundLayers", 0};
    static gk_site s_quad = {"g_00536970 SpriteDefs", 0};
    typedef rec::BackgroundLayerRecord D;

    // 1. Too many drops: the stage gets the ambient kind of the drop layer instead.
    const int32_t last = gm_rdi32(me + me::SavedValue1DC);
    if (last >= DROPS_OFF) {
        gm_wr32(me + me::StageEventValue, (uint32_t)EVENT_DROPS_OFF);
        f.ret(1, 0);
        return;
    }
    // 2.
    gm_wrf(f.at(F_ONE), 1.0f);
    gm_wrf(f.at(F_ALPHA), DROP_ALPHA);
    gm_wr32(st + st::DropColour, layer_colour(cpu, f.at(F_ONE), f.at(F_ONE), f.at(F_ONE), f.at(F_ALPHA)));

    var_set_error(f.at(F_MISSING), VAR_MISSING);
    drop_ctx k{cpu, me, f.base, f.at(F_MISSING), gk_lit_r8(LIT_X_RANGE), gk_lit_r8(LIT_START),
               gk_lit_r8(LIT_Y_RANGE), gk_lit_r4(LIT_SPREAD), gk_lit_r4(LIT_CENTRE), gk_lit_r4(LIT_DIVISOR),
               gk_lit_r4(LIT_MIN_FALL)};
    const double z = gk_lit_r4(LIT_UNPLACED);
    const double ship_box = gk_lit_r4(LIT_SHIP_BOX), len = gk_lit_r4(LIT_LENGTH);

    // 3. Every drop.
    for (gk_for li(me + me::LoopI, 0, last); li.test(); li.next()) {
        const uint32_t sa = gk_dyn(me + me::BackgroundLayers);
        gk_import(cpu, "__vbaAryLock", {f.at(F_LOCK), sa});
        const uint32_t d = gk_elem_checked(sa, li.i(), &s_drops);
        if (!d) {
            gk_import(cpu, "__vbaAryUnlock", {f.at(F_LOCK)});
            continue;
        }
        // 3.1 Placed anew anywhere in the field.
        if (gk_eq(gm_rdf(d + D::X), z) && gk_eq(gm_rdf(d + D::Y), z)) {
            gm_wrf(d + D::X, gk_r4(std::floor(layer_rnd(cpu, k.missing) * k.xr) + k.x0));
            gm_wrf(d + D::Y, gk_r4(std::floor(layer_rnd(cpu, k.missing) * k.yr) + k.x0));
            new_motion(k, d);
        }
        // 3.2
        gm_wrf(d + D::Y, gk_r4((double)gm_rdf(d + D::Y) + gm_rdf(d + D::DY)));
        gm_wrf(d + D::X, gk_r4((double)gm_rdf(d + D::X) + gm_rdf(d + D::DX)));
        // 3.3 Out of the field.
        const uint32_t state = me + me::LoopJ;
        gm_wr32(state, (uint32_t)FALLING);
        if (gk_lt(gm_rdf(d + D::X), z) || gk_gt(gm_rdf(d + D::X), k.xr) || gk_gt(gm_rdf(d + D::Y), k.yr))
            gm_wr32(state, (uint32_t)RESPAWN);
        // 3.4 The water, or the ground line without water.
        if (gm_rdi32(state) == FALLING &&
            gk_gt(gm_rdf(d + D::Y), (double)(WATER_TOP - gm_rdi32(me + me::FieldOffsetY))))
            gm_wr32(state, (uint32_t)HIT);
        // 3.5 The ships: every player, tested while nothing was hit.
        for (gk_for lk(me + me::LoopK, 0, gm_rdi32(gd::LastPlayerIndex)); lk.test(); lk.next()) {
            if (gm_rdi32(state) != FALLING) continue;
            const uint32_t p = gk_fixed_elem(me + me::Players, lk.i());
            const uint32_t w = gk_fixed_elem(me + me::PlayerWeapons, lk.i());
            if (!p || !w) continue;
            const double sx = gm_rdf(p + rec::PlayerRecord::ShipX), sy = gm_rdf(p + rec::PlayerRecord::ShipY);
            const double x = gm_rdf(d + D::X), y = gm_rdf(d + D::Y);
            if (gk_lt(x, sx + gm_rdi32(w + rec::PlayerWeaponRecord::HitBoxRight)) &&
                gk_lt(y, sy + gm_rdi32(w + rec::PlayerWeaponRecord::HitBoxBottom)) &&
                gk_lt(sx + gm_rdi32(w + rec::PlayerWeaponRecord::HitBoxLeft), x + gm_rdf(d + D::DX)) &&
                gk_lt(sy + gm_rdi32(w + rec::PlayerWeaponRecord::HitBoxTop), y + ship_box))
                gm_wr32(state, (uint32_t)HIT);
        }
        // 3.6 The enemies and stage objects.
        if (gm_rdi32(state) == FALLING) {
            const double x = gm_rdf(d + D::X), y = gm_rdf(d + D::Y);
            gm_wr32(f.at(F_X2), (uint32_t)gk_fpi4(cpu, x + gm_rdf(d + D::DX)));
            gm_wr32(f.at(F_Y2), (uint32_t)gk_fpi4(cpu, y + len));
            gm_wr32(f.at(F_EXCLUDED), (uint32_t)(int32_t)gk_bool(1));
            gm_wr16(f.at(F_FOUND), GK_FALSE);
            gk_form1(cpu, me, f1::g_004C5EE0,
                     {(uint32_t)gk_fpi4(cpu, x), (uint32_t)gk_fpi4(cpu, y), f.at(F_X2), f.at(F_Y2), f.at(F_EXCLUDED),
                      f.at(F_FOUND)});
            if (gm_rd16(f.at(F_FOUND)) != 0) gm_wr32(state, (uint32_t)HIT);
        }
        // 3.7 A hit bursts into grey sparks where the stage has a background.
        if (gm_rdi32(state) == HIT) {
            if (gm_rdi32(me + me::StageBackgroundKind) > 0) {
                for (gk_for lj(state, 0, SPARKS_LAST); lj.test(); lj.next()) {
                    const double r = layer_rnd(cpu, k.missing);
                    gm_wr32(f.at(F_CURSOR), 0);
                    gm_wrf(f.at(F_SPARK_Y), gk_r4(gk_lit_r4(LIT_SPARK_Y) + (double)gm_rdf(d + D::Y)));
                    gm_wrf(f.at(F_SPARK_DX), gk_r4(std::floor(k.r * r) - k.c));
                    gm_wrf(f.at(F_SPARK_DY), SPARK_FALL);
                    gm_wrf(f.at(F_GREY), SPARK_GREY);
                    gm_wr32(f.at(F_NINTH), 1);
                    gm_wr16(f.at(F_LIFE), (uint16_t)SPARK_LIFE);
                    gk_form1(cpu, me, f1::g_004EA610,
                             {f.at(F_CURSOR), gk_r4_arg(gk_r4((double)gm_rdf(d + D::X) + gm_rdf(d + D::DX))),
                              f.at(F_SPARK_Y), f.at(F_SPARK_DX), f.at(F_SPARK_DY), f.at(F_GREY), f.at(F_GREY),
                              f.at(F_GREY), f.at(F_NINTH), f.at(F_LIFE)});
                }
            }
            gm_wr32(state, (uint32_t)RESPAWN);
        }
        if (gm_rdi32(state) > FALLING) {
            // 3.8 Reborn above the screen; not drawn this frame.
            gm_wrf(d + D::X, gk_r4(std::floor(layer_rnd(cpu, k.missing) * k.xr) + k.x0));
            gm_wrf(d + D::Y, RESPAWN_Y);
            new_motion(k, d);
        } else if (gk_is_true16(me + me::DrawThisFrame) && gm_rdi32(me + me::StageBackgroundKind) > 0) {
            // 3.9 The drop: a thin quad of its length.
            const gk_ref q = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadStageLayer), &s_quad);
            const double x = gm_rdf(d + D::X), y = gm_rdf(d + D::Y);
            const uint32_t colour = gm_rd32(st + st::DropColour);
            layer_vertex(q, 0, gk_r4(x - k.s), gk_r4(y), colour);
            layer_vertex(q, 1, gk_r4(x + k.s), gk_r4(y), colour);
            layer_vertex(q, 2, gk_r4(x - k.s), gk_r4(y + len), colour);
            layer_vertex(q, 3, gk_r4(x + k.s), gk_r4(y + len), colour);
            gm_wr16(f.at(F_FALSE), GK_FALSE);
            gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadStageLayer), f.at(F_FALSE)});
        }
        gk_import(cpu, "__vbaAryUnlock", {f.at(F_LOCK)});
    }
    f.ret(1, 0);
}
