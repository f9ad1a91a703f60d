// The line drawers: a jagged bolt, a two-colour beam and a trail ribbon, all
// drawn as a strip of quads on the one stage-layer quad (QuadStageLayer),
// rewritten and drawn once per segment. The strip's edge at a point P with
// angle A and half width W runs from corner 1 (P + W (cos, sin)(A - 90)) to
// corner 2 (P + W (cos, sin)(A + 90)), with the game's table cosine and sine.
#include "game/specials/specials_internal.h"
#include "vbrt/variant.h"

using namespace spc;

namespace {

// A frame's Single cell for the by-reference results of the angle and the
// table lookups, and the Variants the run-time takes.
struct line_ctx {
    guest_cpu* cpu;
    uint32_t me;
    uint32_t trig;   // Single: result cell of the cosine and sine lookups
    uint32_t angle;  // Single: result cell of the vector angle
};

double table_cos(const line_ctx& c, int32_t deg) {
    gk_form1(c.cpu, c.me, f1::g_004E9D50, {(uint32_t)deg, c.trig});
    return gm_rdf(c.trig);
}
double table_sin(const line_ctx& c, int32_t deg) {
    gk_form1(c.cpu, c.me, f1::g_004E9DF0, {(uint32_t)deg, c.trig});
    return gm_rdf(c.trig);
}
// CLng of the angle of the vector in the two Single cells.
int32_t vector_angle(const line_ctx& c, uint32_t dx, uint32_t dy) {
    gk_form1(c.cpu, c.me, f1::g_004A7070, {dx, dy, c.angle});
    return gk_fpi4(c.cpu, gm_rdf(c.angle));
}
// The two edge corners of (px, py) at angle a: x1, y1, x2, y2.
void corners(const line_ctx& c, float px, float py, float w, int32_t a, float out[4]) {
    out[0] = gk_r4((double)px + (double)w * table_cos(c, a - 90));
    out[1] = gk_r4((double)py + (double)w * table_sin(c, a - 90));
    out[2] = gk_r4((double)px + (double)w * table_cos(c, a + 90));
    out[3] = gk_r4((double)py + (double)w * table_sin(c, a + 90));
}
// The stage-layer quad's record (writes dropped when its index is outside SpriteDefs).
gk_ref stage_quad(uint32_t me, gk_site* site) {
    return gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadStageLayer), site);
}
void draw_stage_quad(guest_cpu* cpu, uint32_t me, uint32_t glow) {
    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::QuadStageLayer), glow});
}
double rnd(guest_cpu* cpu, uint32_t var) { return gk_import_fp(cpu, "#593", {var}); }
// Copies a Single cell into a vertex field as its 32-bit pattern.
void put_bits(const gk_ref& q, uint32_t off, uint32_t cell) { q.wr32(off, gm_rd32(cell)); }

}  // namespace

// ---- the jagged bolt -----------------------------------------------------------
void g_005353A0(guest_cpu* cpu) {
    // +0 missing Variant, +16 Variant -1, +32 result of the seed's Variant operation,
    // +48 SavedRandom, +52 angle, +56 table value, +60 Variant referring to SavedRandom
    gk_frame f(cpu, 76);
    uint32_t me = f.arg(0);
    uint32_t x1a = f.arg(1), y1a = f.arg(2), x2a = f.arg(3), y2a = f.arg(4), hwa = f.arg(5);
    int32_t kinks = f.argi(6);
    uint32_t jita = f.arg(7), ra = f.arg(8), ga = f.arg(9), ba = f.arg(10), seed = f.arg(11), glow = f.arg(12);
    uint32_t st = gk_form1_statics(me);
    line_ctx c{cpu, me, f.at(56), f.at(52)};
    static gk_site site = {"g_005353A0 SpriteDefs", 0};

    // 1. Nothing at all on an undrawn frame, not even a random number.
    if (!gk_is_true16(me + me::DrawThisFrame)) { f.ret(13, 0); return; }
    uint32_t missing = f.at(0);
    var_set_error(missing, VAR_MISSING);
    // 2.
    gm_wr32(f.at(48), vb_floor_i4(rnd(cpu, missing) * (double)gk_lit_r4(LIT_SAVED_RANDOM_RANGE)));
    // 3.
    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    // 4. A seed gives the same shape every time: restart the sequence, then seed it.
    bool seeded = !var_is_missing(seed);
    if (seeded) {
        var_set_i2(f.at(16), -1);
        gm_wr32(st + st::BoltI, (uint32_t)gk_fpi4(cpu, rnd(cpu, f.at(16))));
        uint32_t src = gk_import_cd(cpu, "__vbaVarVargNofree", 0, seed);
        uint32_t res = gk_slot(cpu, lit::SeedVariantSlot, {f.at(32), src});
        gk_import(cpu, "#594", {res});
        var_clear(cpu, f.at(32));
        gm_wr32(st + st::BoltI, (uint32_t)gk_fpi4(cpu, rnd(cpu, missing)));
    }
    // 5.
    gk_form1(cpu, me, f1::g_005064E0,
             {me + me::QuadStageLayer, gm_rd32(ra), gm_rd32(ga), gm_rd32(ba), gk_r4_arg(1.0f)});
    // 6.
    int32_t n = gk_add32(kinks, 1);
    // 7.
    float x1 = gm_rdf(x1a), y1 = gm_rdf(y1a);
    gm_wrf(st + st::BoltLineDX, gk_r4((double)gm_rdf(x2a) - x1));
    gm_wrf(st + st::BoltLineDY, gk_r4((double)gm_rdf(y2a) - y1));
    gm_wr32(st + st::BoltAngle, (uint32_t)vector_angle(c, st + st::BoltLineDX, st + st::BoltLineDY));
    // 8. The start edge.
    float e[4];
    corners(c, x1, y1, gm_rdf(hwa), gm_rdi32(st + st::BoltAngle), e);
    gm_wrf(st + st::BoltCorner1X, e[0]);
    gm_wrf(st + st::BoltCorner1Y, e[1]);
    gm_wrf(st + st::BoltCorner2X, e[2]);
    gm_wrf(st + st::BoltCorner2Y, e[3]);
    // 9.
    gm_wr32(st + st::BoltPrevX, gm_rd32(x1a));
    gm_wr32(st + st::BoltPrevY, gm_rd32(y1a));
    gm_wr32(st + st::BoltI, 1);
    // 10. One quad per segment; the inner points are pushed sideways at random.
    for (;;) {
        int32_t i = gm_rdi32(st + st::BoltI);
        if (!(i == n || i < n)) break;
        if (i == n) {
            gm_wr32(st + st::BoltNextX, gm_rd32(x2a));
            gm_wr32(st + st::BoltNextY, gm_rd32(y2a));
            gm_wr32(st + st::BoltSegAngle, gm_rd32(st + st::BoltAngle));
        } else {
            double jit = gm_rdf(jita);
            double p = rnd(cpu, missing) * jit;
            gm_wr32(st + st::BoltJitter, (uint32_t)gk_fpi4(cpu, (p + p) - jit));
            int32_t a = gm_rdi32(st + st::BoltAngle);
            double nx = (double)x1 + (double)i * ((double)gm_rdf(st + st::BoltLineDX) / (double)n) +
                        (double)gm_rdi32(st + st::BoltJitter) * table_cos(c, a - 90);
            gm_wrf(st + st::BoltNextX, gk_r4(nx));
            double ny = (double)y1 + (double)i * ((double)gm_rdf(st + st::BoltLineDY) / (double)n) +
                        (double)gm_rdi32(st + st::BoltJitter) * table_sin(c, a - 90);
            gm_wrf(st + st::BoltNextY, gk_r4(ny));
            gm_wrf(st + st::BoltSegX, gk_r4((double)gm_rdf(st + st::BoltNextX) - gm_rdf(st + st::BoltPrevX)));
            gm_wrf(st + st::BoltSegY, gk_r4((double)gm_rdf(st + st::BoltNextY) - gm_rdf(st + st::BoltPrevY)));
            gm_wr32(st + st::BoltSegAngle, (uint32_t)vector_angle(c, st + st::BoltSegX, st + st::BoltSegY));
        }
        // 10.3 The previous edge starts the quad.
        gk_ref q = stage_quad(me, &site);
        put_bits(q, vx(0), st + st::BoltCorner1X);
        put_bits(q, vy(0), st + st::BoltCorner1Y);
        put_bits(q, vx(1), st + st::BoltCorner2X);
        put_bits(q, vy(1), st + st::BoltCorner2Y);
        // 10.4 The next point's edge ends it and becomes the previous edge.
        corners(c, gm_rdf(st + st::BoltNextX), gm_rdf(st + st::BoltNextY), gm_rdf(hwa), gm_rdi32(st + st::BoltSegAngle), e);
        gm_wrf(st + st::BoltCorner1X, e[0]);
        gm_wrf(st + st::BoltCorner1Y, e[1]);
        gm_wrf(st + st::BoltCorner2X, e[2]);
        gm_wrf(st + st::BoltCorner2Y, e[3]);
        q = stage_quad(me, &site);
        put_bits(q, vx(2), st + st::BoltCorner1X);
        put_bits(q, vy(2), st + st::BoltCorner1Y);
        put_bits(q, vx(3), st + st::BoltCorner2X);
        put_bits(q, vy(3), st + st::BoltCorner2Y);
        // 10.5, 10.6
        draw_stage_quad(cpu, me, glow);
        gm_wr32(st + st::BoltPrevX, gm_rd32(st + st::BoltNextX));
        gm_wr32(st + st::BoltPrevY, gm_rd32(st + st::BoltNextY));
        gm_wr32(st + st::BoltI, (uint32_t)gk_add32(gm_rdi32(st + st::BoltI), 1));
    }
    // 11. Back to the sequence the unseeded game would have had.
    if (seeded) {
        var_set_i2(f.at(16), -1);
        gm_wr32(st + st::BoltI, (uint32_t)gk_fpi4(cpu, rnd(cpu, f.at(16))));
        gm_wr16(f.at(60), (uint16_t)(VT_BYREF | VT_I4));
        gm_wr32(f.at(68), f.at(48));
        gk_import(cpu, "#594", {f.at(60)});
        gm_wr32(st + st::BoltI, (uint32_t)gk_fpi4(cpu, rnd(cpu, missing)));
    }
    // 12.
    gm_wr16(me + me::TextureFilterLinear, GK_FALSE);
    f.ret(13, 0);
}

// ---- the two-colour beam ---------------------------------------------------------
void g_00535B70(guest_cpu* cpu) {
    gk_frame f(cpu, 8);  // +0 angle, +4 table value
    uint32_t me = f.arg(0);
    uint32_t x1a = f.arg(1), y1a = f.arg(2), x2a = f.arg(3), y2a = f.arg(4), hwa = f.arg(5), glow = f.arg(14);
    uint32_t st = gk_form1_statics(me);
    line_ctx c{cpu, me, f.at(4), f.at(0)};
    static gk_site site = {"g_00535B70 SpriteDefs", 0};

    if (!gk_is_true16(me + me::DrawThisFrame)) { f.ret(15, 0); return; }
    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    gm_wrf(st + st::BeamLineX, gk_r4((double)gm_rdf(x2a) - gm_rdf(x1a)));
    gm_wrf(st + st::BeamLineY, gk_r4((double)gm_rdf(y2a) - gm_rdf(y1a)));
    gm_wr32(st + st::BeamLineAngle, (uint32_t)vector_angle(c, st + st::BeamLineX, st + st::BeamLineY));
    // The start edge in the first colour, the end edge in the second.
    for (int end = 0; end < 2; end++) {
        uint32_t col = 6u + 4u * (uint32_t)end;
        gm_wr32(st + st::BeamEdgeColour, gk_call(cpu, PROC_PACK_COLOUR, {f.arg(col), f.arg(col + 1), f.arg(col + 2), f.arg(col + 3)}));
        float e[4];
        uint32_t pxa = end ? x2a : x1a, pya = end ? y2a : y1a;
        corners(c, gm_rdf(pxa), gm_rdf(pya), gm_rdf(hwa), gm_rdi32(st + st::BeamLineAngle), e);
        gk_ref q = stage_quad(me, &site);
        int k = 2 * end;
        q.wrf(vx(k), e[0]);
        q.wrf(vy(k), e[1]);
        q.wr32(vc(k), gm_rd32(st + st::BeamEdgeColour));
        q.wrf(vx(k + 1), e[2]);
        q.wrf(vy(k + 1), e[3]);
        q.wr32(vc(k + 1), gm_rd32(st + st::BeamEdgeColour));
    }
    draw_stage_quad(cpu, me, glow);
    gm_wr16(me + me::TextureFilterLinear, GK_FALSE);
    f.ret(15, 0);
}

// ---- the trail ribbon ------------------------------------------------------------
namespace {
// Whether both trail arrays hold every index the call reads or writes: 0 to
// CLng(LastIndex), the shift's M + 1 and the mitre's i + 1. The game reads
// them without a check; a short or empty array is refused and logged once
// per site.
bool trail_arrays_fit(uint32_t sax, uint32_t say, int32_t lo, int32_t hi) {
    static gk_site sx = {"g_00536110 TrailX", 0};
    static gk_site sy = {"g_00536110 TrailY", 0};
    bool ok = true;
    uint32_t sa[2] = {sax, say};
    gk_site* site[2] = {&sx, &sy};
    for (int k = 0; k < 2; k++) {
        if (!gk_elem_checked(sa[k], lo, site[k])) ok = false;
        else if (!gk_elem_checked(sa[k], hi, site[k])) ok = false;
    }
    return ok;
}
}  // namespace

void g_00536110(guest_cpu* cpu) {
    gk_frame f(cpu, 12);  // +0 angle, +4 table value, +8 alpha handed to the colour packing
    uint32_t me = f.arg(0);
    uint32_t hxa = f.arg(1), hya = f.arg(2), txv = f.arg(3), tyv = f.arg(4), lasta = f.arg(5), hwa = f.arg(6);
    uint32_t ra = f.arg(7), ga = f.arg(8), ba = f.arg(9), glow = f.arg(10), advance = f.arg(11);
    uint32_t st = gk_form1_statics(me);
    line_ctx c{cpu, me, f.at(4), f.at(0)};
    static gk_site site = {"g_00536110 SpriteDefs", 0};
    uint32_t sax = gk_dyn(txv), say = gk_dyn(tyv);

    float last = gm_rdf(lasta);
    int32_t n = gk_fpi4(cpu, last);
    bool adv = gk_is_true16(advance);
    int32_t m = gk_fpi4(cpu, (double)last - gk_lit_r4(LIT_SHIFT_BOUND));
    int32_t hi = n;
    if (adv && m >= 0 && gk_add32(m, 1) > hi) hi = gk_add32(m, 1);
    if (n >= 1 && gk_lt((double)n, (double)last)) hi = gk_add32(n, 1);
    if (!trail_arrays_fit(sax, say, 0, hi)) { f.ret(12, 0); return; }

    // 1. The history moves one place toward index 0 and takes the head, drawn or not.
    if (adv) {
        for (gk_for l(st + st::RibbonLoop, 0, m); l.test(); l.next()) {
            gm_wr32(gk_elem(sax, l.i()), gm_rd32(gk_elem(sax, l.i() + 1)));
            gm_wr32(gk_elem(say, l.i()), gm_rd32(gk_elem(say, l.i() + 1)));
        }
        gm_wr32(gk_elem(sax, gk_fpi4(cpu, gm_rdf(lasta))), gm_rd32(hxa));
        gm_wr32(gk_elem(say, gk_fpi4(cpu, gm_rdf(lasta))), gm_rd32(hya));
    }
    // 2.
    if (!gk_is_true16(me + me::DrawThisFrame)) { f.ret(12, 0); return; }
    // 3. The oldest point is fully transparent.
    gm_wr32(st + st::RibbonAngle, 0);
    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    gm_wrf(f.at(8), 0.0f);
    gm_wr32(st + st::RibbonLoop, gk_call(cpu, PROC_PACK_COLOUR, {ra, ga, ba, f.at(8)}));
    // 4. A vertical edge at the oldest point.
    {
        double hw = gm_rdf(hwa);
        float x0 = gm_rdf(gk_elem(sax, 0)), y0 = gm_rdf(gk_elem(say, 0));
        gk_ref q = stage_quad(me, &site);
        q.wrf(vx(2), x0);
        q.wrf(vy(2), gk_r4((double)y0 + hw));
        q.wr32(vc(2), gm_rd32(st + st::RibbonLoop));
        q.wrf(vx(3), x0);
        q.wrf(vy(3), gk_r4((double)y0 - hw));
        q.wr32(vc(3), gm_rd32(st + st::RibbonLoop));
        gm_wrf(st + st::RibbonPointX, x0);
        gm_wrf(st + st::RibbonPointY, y0);
    }
    // 5.
    for (gk_for l(st + st::RibbonLoop, 1, gk_fpi4(cpu, gm_rdf(lasta))); l.test(); l.next()) {
        int32_t i = l.i();
        // 5.1 The new quad starts where the last one ended.
        gk_ref q = stage_quad(me, &site);
        for (uint32_t off : {rec::TLVertexRecord::Sx, rec::TLVertexRecord::Sy, rec::TLVertexRecord::Color}) {
            q.wr32(vtx(0) + off, q.rd32(vtx(2) + off));
            q.wr32(vtx(1) + off, q.rd32(vtx(3) + off));
        }
        // 5.2
        gm_wr32(st + st::RibbonPrevX, gm_rd32(st + st::RibbonPointX));
        gm_wr32(st + st::RibbonPrevY, gm_rd32(st + st::RibbonPointY));
        gm_wr32(st + st::RibbonPointX, gm_rd32(gk_elem(sax, i)));
        gm_wr32(st + st::RibbonPointY, gm_rd32(gk_elem(say, i)));
        // 5.3 A gap marker.
        if (gk_eq(gm_rdf(st + st::RibbonPointX), -1.0f)) continue;
        // 5.4 The alpha rises toward the newest point.
        gm_wrf(f.at(8), gk_r4((double)i / (double)gm_rdf(lasta)));
        gm_wr32(st + st::RibbonColour, gk_call(cpu, PROC_PACK_COLOUR, {ra, ga, ba, f.at(8)}));
        q = stage_quad(me, &site);
        q.wr32(vc(2), gm_rd32(st + st::RibbonColour));
        q.wr32(vc(3), gm_rd32(st + st::RibbonColour));
        // 5.5 After a gap: an edge of no width, nothing drawn.
        if (gk_eq(gm_rdf(st + st::RibbonPrevX), -1.0f)) {
            q.wr32(vx(2), gm_rd32(st + st::RibbonPointX));
            q.wr32(vy(2), gm_rd32(st + st::RibbonPointY));
            q.wr32(vx(3), gm_rd32(st + st::RibbonPointX));
            q.wr32(vy(3), gm_rd32(st + st::RibbonPointY));
            continue;
        }
        // 5.6
        gm_wrf(st + st::RibbonSegX, gk_r4((double)gm_rdf(st + st::RibbonPointX) - gm_rdf(st + st::RibbonPrevX)));
        gm_wrf(st + st::RibbonSegY, gk_r4((double)gm_rdf(st + st::RibbonPointY) - gm_rdf(st + st::RibbonPrevY)));
        gm_wr32(st + st::RibbonAngle, (uint32_t)vector_angle(c, st + st::RibbonSegX, st + st::RibbonSegY));
        // 5.7 A mitre along the shorter arc where the trail turns by more than 45 degrees.
        if (gk_lt((double)i, (double)gm_rdf(lasta))) {
            gm_wrf(st + st::RibbonSegX, gk_r4((double)gm_rdf(gk_elem(sax, i + 1)) - gm_rdf(st + st::RibbonPointX)));
            gm_wrf(st + st::RibbonSegY, gk_r4((double)gm_rdf(gk_elem(say, i + 1)) - gm_rdf(st + st::RibbonPointY)));
            gm_wr32(st + st::RibbonNextAngle, (uint32_t)vector_angle(c, st + st::RibbonSegX, st + st::RibbonSegY));
            int32_t a = gm_rdi32(st + st::RibbonAngle), b = gm_rdi32(st + st::RibbonNextAngle);
            int32_t d = gk_add32(b, -a);
            int32_t ad = d < 0 ? -d : d;
            if (ad > 45 && ad < 315) {
                int32_t r;
                if (d > 180) {
                    r = a - (a - b + 360) / 2;
                    if (r < 0) r += 360;
                } else if (d >= -180) {
                    r = (a + b) / 2;
                } else {
                    r = a + (d + 360) / 2;
                    if (r >= 360) r -= 360;
                }
                gm_wr32(st + st::RibbonAngle, (uint32_t)r);
            }
        }
        // 5.8, 5.9
        float e[4];
        corners(c, gm_rdf(st + st::RibbonPointX), gm_rdf(st + st::RibbonPointY), gm_rdf(hwa), gm_rdi32(st + st::RibbonAngle), e);
        q = stage_quad(me, &site);
        q.wrf(vx(2), e[0]);
        q.wrf(vy(2), e[1]);
        q.wrf(vx(3), e[2]);
        q.wrf(vy(3), e[3]);
        draw_stage_quad(cpu, me, glow);
    }
    // 6.
    gm_wr16(me + me::TextureFilterLinear, GK_FALSE);
    f.ret(12, 0);
}
