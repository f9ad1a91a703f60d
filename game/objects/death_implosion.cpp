// The implosion: the object stays drawn for 51 frames while four lines grow
// from the corners of the solid box over all its parts and, from frame 21, a
// square turns around the box centre and shrinks onto it with sparks at the
// centre; on frame 50 every visible part blows up over its solid rows
// stretched 50 pixels up and down, and the object is released.
#include <cmath>
#include "game/objects/objects_internal.h"

namespace {
using SD = rec::SpriteDefRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;

// The LIT_ names are addresses, not values: gk_lit_r4 reads a Single there and gk_lit_r8 a Double,
// so the reader must match the type noted. V0 to V3 are offsets into the object record, so the box
// survives between frames.
enum : uint32_t {
    LIT_RATIO_BASE = 0x4016D0u,    // Single: over the box ratio, the lines' vertical step
    LIT_LINE_STEP = 0x401390u,     // Double: step factor of the corner lines
    LIT_SQUARE_STEP = 0x401748u,   // Single: the square's radius step
    // The box, in the first four script variables.
    V0 = OR::Vars, V1 = OR::Vars + 4, V2 = OR::Vars + 8, V3 = OR::Vars + 12,
    // The band's arguments, in the update's frame cells from OBU_POS on.
    L_X1 = OBU_POS, L_Y1 = L_X1 + 4, L_X2 = L_Y1 + 4, L_Y2 = L_X2 + 4, L_WIDTH = L_Y2 + 4, L_COLOUR = L_WIDTH + 4,
    L_FLAG = L_COLOUR + 32, L_SIN_A = L_FLAG + 4, L_COS_A = L_SIN_A + 4, L_SIN_B = L_COS_A + 4,
    L_COS_B = L_SIN_B + 4, L_END = L_COS_B + 4,
};
static_assert((int)L_END <= (int)OBU_OBJ_VARS, "the band's cells fit the frame");
enum : int32_t {
    BLAST_AT = 50, SQUARE_FROM = 20,
    SPARK_GROUP = 1, CENTRE_SPARKS = 10,
    TURN = 10, QUARTER_TURN = 90, HALF_TURN = 180,
    HALF = 2,
};
// Code immediates.
const float BOX_FAR = 10000.0f;
const float LINE_WIDTH = 5.0f, SQUARE_WIDTH = 10.0f;
const float LINE_FROM[4] = {0.0f, 1.0f, 0.0f, 1.0f}, LINE_TO[4] = {0.3f, 1.0f, 0.3f, 0.0f};
const float SQUARE_COLOUR[4] = {0.5f, 1.0f, 0.5f, 1.0f};

// One band from the cells L_X1/L_Y1 (or the Singles x1c/y1c) to (x2, y2).
void band(guest_cpu* cpu, ob_upd* u, uint32_t x1c, uint32_t y1c, double x2, double y2, float width,
          const float* from, const float* to) {
    // The call takes addresses, so each value must be in its cell first. x1c and y1c are addresses
    // too, already filled by the caller.
    gm_wrf(u->at(L_X2), gk_r4(x2));
    gm_wrf(u->at(L_Y2), gk_r4(y2));
    gm_wrf(u->at(L_WIDTH), width);
    for (int k = 0; k < 4; k++) {
        gm_wrf(u->at(L_COLOUR) + 4u * (uint32_t)k, from[k]);
        gm_wrf(u->at(L_COLOUR) + 16u + 4u * (uint32_t)k, to[k]);
    }
    gm_wrf(u->at(L_FLAG), 0.0f);
    const uint32_t c = u->at(L_COLOUR);
    gk_form1(cpu, u->me, f1::g_00535B70,
             {x1c, y1c, u->at(L_X2), u->at(L_Y2), u->at(L_WIDTH), c, c + 4, c + 8, c + 12, c + 16, c + 20, c + 24,
              c + 28, u->at(L_FLAG)});
}

// Leaves the left and top edges in V0 and V1, the width and height in V2 and V3. The box starts
// inside out, so the first image within 10000 pixels of the origin replaces all four edges.
// Invisible parts count too, unlike in the blast loop.
void measure(guest_cpu* cpu, ob_upd* u, uint32_t o) {
    gm_wrf(o + V0, BOX_FAR);
    gm_wrf(o + V1, BOX_FAR);
    gm_wrf(o + V2, -BOX_FAR);
    gm_wrf(o + V3, -BOX_FAR);
    for (gk_for j(u->st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
        const uint32_t parts = gk_dyn(o + OR::Parts);
        // The array stays locked while p points into it. A part without an image still reaches the
        // unlock; a continue in this body would skip it.
        gk_import(cpu, "__vbaAryLock", {u->at(OBU_PART_LOCK), parts});
        const uint32_t p = gk_elem(parts, j.i());
        const uint32_t D = p ? ob_take_image(u, p) : 0;
        if (D) {
            const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
            const double py = (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY);
            if (gk_lt(px + gm_rdi32(D + SD::OutlineLeft), gm_rdf(o + V0))) gm_wrf(o + V0, gk_r4(px + gm_rdi32(D + SD::OutlineLeft)));
            if (gk_lt(py + gm_rdi32(D + SD::OutlineTop), gm_rdf(o + V1))) gm_wrf(o + V1, gk_r4(py + gm_rdi32(D + SD::OutlineTop)));
            if (gk_gt(px + gm_rdi32(D + SD::OutlineRight), gm_rdf(o + V2)))
                gm_wrf(o + V2, gk_r4(px + gm_rdi32(D + SD::OutlineRight)));
            if (gk_gt(py + gm_rdi32(D + SD::OutlineBottom), gm_rdf(o + V3)))
                gm_wrf(o + V3, gk_r4(py + gm_rdi32(D + SD::OutlineBottom)));
        }
        gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_PART_LOCK)});
    }
    // Until here V2 and V3 held the right and bottom edges, which the loop's comparisons need.
    // Edges at 120 and 180 become a width of 60.
    gm_wrf(o + V2, gk_r4((double)gm_rdf(o + V2) - gm_rdf(o + V0)));
    gm_wrf(o + V3, gk_r4((double)gm_rdf(o + V3) - gm_rdf(o + V1)));
}

// Draws a line inward from each box corner, of no length at t = 0 and longer by a fixed step each
// frame. The ratio multiplies the horizontal step and divides the vertical one: against a square
// box, one of 200 by 100 doubles the first and halves the second.
void corner_lines(guest_cpu* cpu, ob_upd* u, uint32_t o, int32_t t) {
    const uint32_t st = u->st;
    gm_wrf(st + st::ObjBoxRatio, gk_r4((double)gm_rdf(o + V2) / gm_rdf(o + V3)));
    const double ratio = gm_rdf(st + st::ObjBoxRatio);
    // A box of no height has no ratio: its lines are left out rather than drawn to nowhere.
    if (!std::isfinite(ratio) || ratio == 0.0) return;
    // This division is why a ratio of 0, from a box of no width, also returns above.
    gm_wrf(st + st::ObjBoxRatioStep, gk_r4(gk_lit_r4(LIT_RATIO_BASE) / ratio));
    const double step = gk_lit_r8(LIT_LINE_STEP);
    const double ex = t * ratio * step, ey = t * (double)gm_rdf(st + st::ObjBoxRatioStep) * step;
    const double v0 = gm_rdf(o + V0), v1 = gm_rdf(o + V1), v2 = gm_rdf(o + V2), v3 = gm_rdf(o + V3);
    const uint32_t x1 = st + st::ObjWorkX, y1 = st + st::ObjWorkY;
    struct corner { double x, y; int sx, sy; };
    // Bottom left, bottom right, top left, top right. y grows downward, so the first corner's
    // signs 1 and -1 send its line right and up, into the box.
    const corner corners[4] = {{v0, v1 + v3, 1, -1}, {v0 + v2, v1 + v3, -1, -1}, {v0, v1, 1, 1}, {v0 + v2, v1, -1, 1}};
    for (const corner& c : corners) {
        gm_wrf(x1, gk_r4(c.x));
        gm_wrf(y1, gk_r4(c.y));
        band(cpu, u, x1, y1, gm_rdf(x1) + c.sx * ex, gm_rdf(y1) + c.sy * ey, LINE_WIDTH, LINE_FROM, LINE_TO);
    }
}

void square(guest_cpu* cpu, ob_upd* u, uint32_t o, int32_t t) {
    const uint32_t st = u->st;
    // The size becomes a whole number before the integer halving, so a width of 61 gives 30.
    // corner_lines uses the same work cells but has finished with them by now.
    gm_wrf(st + st::ObjWorkX, (float)(gk_fpi4(cpu, gm_rdf(o + V2)) / HALF));
    gm_wrf(st + st::ObjWorkY, (float)(gk_fpi4(cpu, gm_rdf(o + V3)) / HALF));
    const double cx = (double)gm_rdf(o + V0) + gm_rdf(st + st::ObjWorkX);
    const double cy = (double)gm_rdf(o + V1) + gm_rdf(st + st::ObjWorkY);
    gm_wr32(u->at(OBU_A), (uint32_t)SPARK_GROUP);
    gm_wr32(u->at(OBU_B), (uint32_t)gk_fpi4(cpu, cx));
    gm_wr32(u->at(OBU_C), (uint32_t)gk_fpi4(cpu, cy));
    gm_wrf(u->at(OBU_D), 0.0f);
    // The centre is passed for both corners of the spark area, where ob_part_blast passes two
    // opposite ones, so the area is a single point.
    gk_form1(cpu, u->me, f1::g_004EDAE0,
             {u->at(OBU_A), (uint32_t)CENTRE_SPARKS, (uint32_t)gk_fpi4(cpu, cx), (uint32_t)gk_fpi4(cpu, cy),
              u->at(OBU_B), u->at(OBU_C), u->at(OBU_D)});
    // At t = 21 the angle is 210 degrees and the radius 29 steps; at t = 49 they are 490 and 1.
    const int32_t a = TURN * t, k = BLAST_AT - t;
    const double s = gk_lit_r4(LIT_SQUARE_STEP);
    // Each side starts where the one before ended: at t = 21 they run 210 to 300, 300 to 390, 390
    // to 120 and 120 to 210. Since a - 90 points the same way as a + 270, the square closes.
    const int32_t sides[4][2] = {{a, a + QUARTER_TURN},
                                 {a + QUARTER_TURN, a + HALF_TURN},
                                 {a + HALF_TURN, a - QUARTER_TURN},
                                 {a - QUARTER_TURN, a}};
    for (const auto& side : sides) {
        gk_form1(cpu, u->me, f1::g_004E9DF0, {(uint32_t)side[0], u->at(L_SIN_A)});
        gk_form1(cpu, u->me, f1::g_004E9D50, {(uint32_t)side[0], u->at(L_COS_A)});
        gk_form1(cpu, u->me, f1::g_004E9DF0, {(uint32_t)side[1], u->at(L_SIN_B)});
        gk_form1(cpu, u->me, f1::g_004E9D50, {(uint32_t)side[1], u->at(L_COS_B)});
        gm_wrf(u->at(L_X1), gk_r4(cx + k * (s * gm_rdf(u->at(L_SIN_A)))));
        gm_wrf(u->at(L_Y1), gk_r4(cy + k * (s * gm_rdf(u->at(L_COS_A)))));
        band(cpu, u, u->at(L_X1), u->at(L_Y1), cx + k * (s * gm_rdf(u->at(L_SIN_B))),
             cy + k * (s * gm_rdf(u->at(L_COS_B))), SQUARE_WIDTH, SQUARE_COLOUR, SQUARE_COLOUR);
    }
}
}  // namespace

// StateTimer must be 0 on the first call, the one that releases the guns and measures the box;
// later frames reuse that box without following the object.
int ob_death_implosion(guest_cpu* cpu, ob_upd* u) {
    const uint32_t o = u->object();
    const int32_t t = gm_rdi32(o + OR::StateTimer);
    if (gm_rd16(u->me + me::DrawThisFrame) != 0) ob_draw_visible_parts(cpu, u);
    if (t == 0) {
        ob_release_guns(cpu, u);
        measure(cpu, u, o);
    }
    if (t < BLAST_AT) {
        corner_lines(cpu, u, o, t);
        if (t > SQUARE_FROM) square(cpu, u, o, t);
        gm_wr32(o + OR::StateTimer, (uint32_t)(t + 1));
        return OB_NEXT;
    }
    // Past the blast the timer just counts on, with no second blast or release.
    if (t != BLAST_AT) {
        gm_wr32(o + OR::StateTimer, (uint32_t)(t + 1));
        return OB_NEXT;
    }
    for (gk_for j(u->st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
        const uint32_t parts = gk_dyn(o + OR::Parts);
        gk_import(cpu, "__vbaAryLock", {u->at(OBU_PART_LOCK), parts});
        const uint32_t p = gk_elem(parts, j.i());
        if (p && gm_rd16(p + OP::Visible) != 0) {
            const uint32_t D = ob_take_image(u, p);
            // The timer is not advanced on this frame, so T is 50: solid rows from 80 to 120 blow
            // up as 30 to 170.
            const int32_t T = gm_rdi32(o + OR::StateTimer);
            if (D) {
                const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
                const double py = (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY);
                ob_part_blast(cpu, u, p, px + gm_rdi32(D + SD::OutlineLeft), py + gm_rdi32(D + SD::OutlineTop) - T,
                              px + gm_rdi32(D + SD::OutlineRight), py + gm_rdi32(D + SD::OutlineBottom) + T);
            } else {
                // ob_part_blast ends with this tally itself, so a visible part is counted once on
                // either branch.
                ob_blast_tally(cpu, u, p);   // an empty image leaves no sparks or burst
            }
        }
        gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_PART_LOCK)});
    }
    return OB_RELEASE;
}
