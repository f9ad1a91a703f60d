// Work on the finished picture in the back buffer: the screen shake after
// hits (rumble, count-down, the top 550 lines shifted by a random offset)
// and the corner brackets of a box.
#include "game/media/media_internal.h"
#include "vbrt/variant.h"

namespace {

enum : int32_t {
    SHAKE_W = 800, SHAKE_H = 550,     // the shaken area
    STRONG_ABOVE = 50, WEAK_BELOW = 19,
    STRONG_OFFSET = 6, WEAK_OFFSET = 3,
};
enum : uint32_t { BLTFAST_DONOTWAIT = 32u };

// CLng(k * Rnd) - offset; Rnd without an argument.
int32_t shake_offset(guest_cpu* cpu, uint32_t missing, double k, int32_t offset) {
    double rnd = gk_import_fp(cpu, "#593", {missing});
    return gk_add32(gk_fpi4(cpu, k * rnd), -offset);
}

}  // namespace

// ---- screen shake ------------------------------------------------------------------------------
void g_00529BC0(guest_cpu* cpu) {
    enum : uint32_t {
        L_LEVEL = 0, L_FRAMES = 4, L_PLAYER = 8, L_RND = 12, L_RESULT = L_RND + VAR_SIZE, L_BYTES = L_RESULT + 4
    };
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0);
    int32_t x = gm_rdi32(me + me::HitTally);
    if (x <= 0) { f.ret(1, 0); return; }
    // A tally of 51 gives level 5, 50 and 20 give 3, and 19 gives 1.
    gm_wr32(f.at(L_LEVEL), x > STRONG_ABOVE ? 5u : x >= 20 ? 3u : 1u);
    gm_wr32(f.at(L_FRAMES), 1);
    gm_wr32(f.at(L_PLAYER), 0xFFFFFFFFu);
    gk_form1(cpu, me, f1::g_00529870, {f.at(L_LEVEL), f.at(L_FRAMES), f.at(L_PLAYER)});
    // Counted down before the draw test, so the shake runs out at the same rate when frames are
    // skipped.
    gm_wr32(me + me::HitTally, (uint32_t)gk_add32(x, -1));
    if (gm_rd16(me + me::DrawThisFrame) == 0) { f.ret(1, 0); return; }
    uint32_t stb = media_statics(me);
    var_set_error(f.at(L_RND), DISP_E_PARAMNOTFOUND);
    // Tests the lowered tally: 20 becomes 19 and still shakes strongly, 19 becomes 18 and shakes
    // weakly, which matches the step between levels 3 and 1.
    if (gk_add32(x, -1) < WEAK_BELOW) {
        double k = gk_lit_r4(lit::ShakeWeak);
        gm_wr32(stb + st::DecorDX, (uint32_t)shake_offset(cpu, f.at(L_RND), k, WEAK_OFFSET));
        gm_wr32(stb + st::DecorDY, (uint32_t)shake_offset(cpu, f.at(L_RND), k, WEAK_OFFSET));
    } else {
        double k = gk_lit_r4(lit::ShakeStrong);
        gm_wr32(stb + st::DecorDX, (uint32_t)shake_offset(cpu, f.at(L_RND), k, STRONG_OFFSET));
        gm_wr32(stb + st::DecorDY, (uint32_t)shake_offset(cpu, f.at(L_RND), k, STRONG_OFFSET));
    }
    int32_t dx = gm_rdi32(stb + st::DecorDX), dy = gm_rdi32(stb + st::DecorDY);
    uint32_t r = stb + st::DecorSourceRect;
    int32_t px, py;
    // A positive offset crops the source's left or top edge; a negative one crops the right or
    // bottom and moves the target instead. With dx = 2, dy = -3 the source is (2, 0, 800, 547),
    // drawn at (0, 3). Source and target thus stay inside 800 by 550, and the uncovered strip
    // keeps its old pixels.
    if (dx > 0 && dy >= 0) {
        media_rect(r, dx, dy, SHAKE_W, SHAKE_H);
        px = 0, py = 0;
    } else if (dx > 0) {
        media_rect(r, dx, 0, SHAKE_W, SHAKE_H + dy);
        px = 0, py = -dy;
    } else if (dy > 0) {
        media_rect(r, 0, dy, SHAKE_W + dx, SHAKE_H);
        px = -dx, py = 0;
    } else if (dx != 0 || dy != 0) {
        media_rect(r, 0, 0, SHAKE_W + dx, SHAKE_H + dy);
        px = -dx, py = -dy;
    } else {
        f.ret(1, 0);
        return;
    }
    uint32_t back = gm_rd32(me + me::BackBuffer);
    gk_method(cpu, back, GK_DDSURFACE7_BLTFAST, {(uint32_t)px, (uint32_t)py, back, r, BLTFAST_DONOTWAIT, f.at(L_RESULT)},
              GK_IFACE_DDSURFACE7);
    f.ret(1, 0);
}

// ---- corner brackets of a box ------------------------------------------------------------------
void g_00529FD0(guest_cpu* cpu) {
    enum : uint32_t { L_RECT = 0, L_RESULT = 16, L_BYTES = 20 };
    gk_frame f(cpu, L_BYTES);
    uint32_t me = f.arg(0);
    if (gm_rd16(me + me::DrawThisFrame) == 0) { f.ret(8, 0); return; }
    // Argument 0 is the object, so the box values start at 1; both exits return with the count of
    // 8.
    auto v = [&](int n) { return gm_rdi32(f.arg(n)); };   // X1, Y1, X2, Y2, Len, Thick, Colour: 1..7
    uint32_t back = gm_rd32(me + me::BackBuffer);
    auto fill = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        media_rect(f.at(L_RECT), l, t, r, b);
        gk_method(cpu, back, GK_DDSURFACE7_BLTCOLORFILL, {f.at(L_RECT), gm_rd32(f.arg(7)), f.at(L_RESULT)}, GK_IFACE_DDSURFACE7);
    };
    // With X1 = 100, Y1 = 50, Len = 20, Thick = 3 this fills (100, 50, 120, 53), and the matching
    // down arm (100, 50, 103, 70). The shared corner square is painted twice in the same colour.
    fill(v(1), v(2), v(1) + v(5), v(2) + v(6));   // top-left, across
    fill(v(3) - v(5), v(2), v(3), v(2) + v(6));   // top-right, across
    fill(v(3) - v(5), v(4) - v(6), v(3), v(4));   // bottom-right, across
    fill(v(1), v(4) - v(6), v(1) + v(5), v(4));   // bottom-left, across
    fill(v(1), v(2), v(1) + v(6), v(2) + v(5));   // top-left, down
    fill(v(1), v(4) - v(5), v(1) + v(6), v(4));   // bottom-left, down
    fill(v(3) - v(6), v(4) - v(5), v(3), v(4));   // bottom-right, down
    fill(v(3) - v(6), v(2), v(3), v(2) + v(5));   // top-right, down
    f.ret(8, 0);
}
