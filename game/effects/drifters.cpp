// Drifting puffs: a pool of 201 smoke puffs that rise with a little random
// speed, sway along the sine table and vanish on touching a stage object or
// on reaching the floor line.
#include "game/effects/effects_internal.h"
#include "vbrt/variant.h"

namespace {
// The pool keeps two marks: every record below DrifterNext is in use, so a search for a free one
// may start there, and no record above DrifterHighestUsed is, so the update may stop there.
typedef rec::DrifterRecord DR;
enum : int32_t { PHASE_STEP = 4, PHASE_LAST = 359, DEGREES = 360 };
// Guest locals of the update.
// L_FLAG is the Long the object test leaves out (True, -1: none), then the
// Integer True of the quad drawing.
enum : uint32_t { L_MISSING = 0, L_X2 = 16, L_Y2 = 20, L_FLAG = 24, L_FOUND = 28, L_END = 32 };
}  // namespace

// Places a puff in the first free record at or after DrifterNext. X and Y arrive by value as
// Single bits and are stored unconverted, while the size comes by reference. When records up to
// 200 are all taken the puff is dropped and both marks stay as they were.
void g_0050F670(guest_cpu* cpu) {
    const uint32_t me = ARG(0), size = ARG(3);
    int32_t i = gm_rdi32(me + me::DrifterNext);
    while (i <= FX_DRIFTER_LAST && gm_rd16(fx_drifter(me, i) + DR::Active) != 0) i++;
    if (i <= FX_DRIFTER_LAST) {
        uint32_t d = fx_drifter(me, i);
        gm_wr32(d + DR::X, ARG(1));
        gm_wr32(d + DR::Y, ARG(2));
        gm_wr16(d + DR::Active, GK_TRUE);
        gm_wr32(d + DR::Phase, 0);
        gm_wr32(d + DR::Size, gm_rd32(size));
        if (i > gm_rdi32(me + me::DrifterHighestUsed)) gm_wr32(me + me::DrifterHighestUsed, (uint32_t)i);
        // Everything up to i is now in use, so the next search can begin one further. After record
        // 200 is taken this becomes 201 and placing does nothing until a release lowers it.
        gm_wr32(me + me::DrifterNext, (uint32_t)(i + 1));
    }
    RET(4, 0);
}

void g_0050F430(guest_cpu* cpu) {
    gk_frame f(cpu, L_END);
    const uint32_t me = f.arg(0);
    var_set_error(f.at(L_MISSING), VAR_MISSING);
    // The bound is read once. A release during the loop may lower the mark, but the records above
    // it are then inactive and are skipped.
    const int32_t m = gm_rdi32(me + me::DrifterHighestUsed);
    // The form's shared loop counter, re-read at every test and left at m + 1.
    for (gk_for l(me + me::LoopI, 0, m); l.test(); l.next()) {
        const uint32_t d = fx_drifter(me, l.i());
        if (gm_rd16(d + DR::Active) == 0) continue;

        float r = fx_rnd(cpu, f.at(L_MISSING));
        // Y falls by a fixed part plus a random part, worked out in double and rounded to Single
        // once.
        gm_wrf(d + DR::Y, gk_r4(((double)gm_rdf(d + DR::Y) - gk_lit_r4(FX_S_SPEED_OFFSET)) - r / (double)gk_lit_r4(FX_S_STEP)));
        int32_t phase = gk_add32(gm_rdi32(d + DR::Phase), PHASE_STEP);
        gm_wr32(d + DR::Phase, (uint32_t)phase);
        // Keeps the table index within 0 to 359: 356 + 4 = 360 wraps to 0. One full sway takes 90
        // frames, over which the sine steps cancel out.
        if (phase > PHASE_LAST) gm_wr32(d + DR::Phase, (uint32_t)(phase % DEGREES));
        float sway = gm_rdf(gm_rd32(me + me::SinTable) + 4u * (uint32_t)gm_rdi32(d + DR::Phase));
        gm_wrf(d + DR::X, gm_rdf(d + DR::X) + sway);

        float x = gm_rdf(d + DR::X), y = gm_rdf(d + DR::Y);
        int32_t size = gm_rdi32(d + DR::Size);
        // The far corner is handed over by address and so needs cells in the frame; the near
        // corner goes by value.
        gm_wr32(f.at(L_X2), (uint32_t)gk_fpi4(cpu, (double)x + size));
        gm_wr32(f.at(L_Y2), (uint32_t)gk_fpi4(cpu, (double)y + size));
        gm_wr32(f.at(L_FLAG), (uint32_t)(int32_t)gk_bool(1));
        gk_form1(cpu, me, f1::g_004C5EE0,
                 {(uint32_t)gk_fpi4(cpu, x), (uint32_t)gk_fpi4(cpu, y), f.at(L_X2), f.at(L_Y2), f.at(L_FLAG),
                  f.at(L_FOUND)});
        if (gm_rd16(f.at(L_FOUND)) != 0) {
            // The release may move both marks but not the loop counter, so the walk simply goes on
            // with the next record.
            gk_form1(cpu, me, f1::g_0050F360, {(uint32_t)l.i()});
            continue;
        }
        y = gm_rdf(d + DR::Y);
        // A puff lives only while it is below the line. With FieldOffsetY 20 the line is 530: y
        // 531 is kept, y 530 is released. Moving and releasing go on even when nothing is drawn.
        if (gk_gt((double)y, (double)gk_add32(FX_FLOOR, -gm_rdi32(me + me::FieldOffsetY)))) {
            if (gm_rdi32(me + me::StageBackgroundKind) != 0 && gm_rd16(me + me::DrawThisFrame) != 0) {
                x = gm_rdf(d + DR::X);
                size = gm_rdi32(d + DR::Size);
                gm_wr16(f.at(L_FLAG), GK_TRUE);
                gk_form1(cpu, me, f1::g_004D13C0,
                         {me + me::QuadDrifter, gk_r4_arg(x), gk_r4_arg(y), gk_r4_arg((double)x + size),
                          gk_r4_arg((double)y + size), f.at(L_FLAG)});
            }
        } else {
            gk_form1(cpu, me, f1::g_0050F360, {(uint32_t)l.i()});
        }
    }
    f.ret(1, 0);
}

// Releases puff n and repairs both marks. DrifterNext only ever goes down here, which keeps the
// lowest gap findable.
void g_0050F360(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const int32_t n = ARGI(1);
    if (n < gm_rdi32(me + me::DrifterNext)) gm_wr32(me + me::DrifterNext, (uint32_t)n);
    // This must come before the scan below, which would otherwise stop at n itself.
    gm_wr16(fx_drifter(me, n) + DR::Active, 0);
    if (n == gm_rdi32(me + me::DrifterHighestUsed)) {
        // Walks down to the next active record. With 0, 3 and 7 active, releasing 7 leaves the
        // mark at 3; with none left it becomes -1 and the update loop does not run.
        int32_t j = n;
        while (j >= 0 && gm_rd16(fx_drifter(me, j) + DR::Active) == 0) j--;
        gm_wr32(me + me::DrifterHighestUsed, (uint32_t)j);
    }
    RET(2, 0);
}
