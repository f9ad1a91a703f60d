// One tick of the effects of a layer: each path follows its keyframes (a
// fresh state on a keyframe's own tick, the keyframe's steps in between),
// animates its picture and is drawn as a coloured, scaled or rotated quad or
// as a blit; then the effect counts its tick and loops or ends.
#include <cmath>
#include "game/effects/effects_internal.h"
#include "vbrt/variant.h"

namespace {
typedef rec::EffectRecord ER;
typedef rec::EffectDefRecord DR;
typedef rec::EffectPathRecord PR;
typedef rec::EffectPathState PS;
typedef rec::PathKeyframe KF;
typedef rec::SpriteDefRecord SD;
typedef rec::SpriteSetRecord SR;
typedef rec::RectRecord RR;

// One label per table, handed to the checked lookups so that a refused index can be told apart by
// table.
gk_site s_def = {"g_004A8BB0 EffectDefs", 0};
gk_site s_keyframes = {"g_004A8BB0 path keyframes", 0};
gk_site s_set = {"g_004A8BB0 SpriteSets", 0};
gk_site s_frame = {"g_004A8BB0 sprite-set entry", 0};
gk_site s_sprite = {"g_004A8BB0 SpriteDefs", 0};

// Values of a keyframe's MotionKind. With any other value the position stands still while colour,
// angle and scale still step.
enum : int32_t { MOTION_LINEAR = 1, MOTION_APPROACH = 2, MOTION_ACCELERATE = 3 };
enum : uint32_t { SCALE_ONE_BITS = 0x3F800000u };  // a scale of exactly 1.0
// Guest locals: the two by-reference Variants of the animation step, the
// blits' Integer flag and the lock temporaries.
enum : uint32_t { L_FRAME = 0, L_TIMER = 16, L_FLAG = 32, L_LOCK_A = 36, L_LOCK_B = 40, L_END = 44 };

// s += the Single at step, in double and stored as Single.
void add_f(uint32_t s, uint32_t step) { gm_wrf(s, gk_r4((double)gm_rdf(s) + gm_rdf(step))); }

// What path and draw need for the effect in hand: the guest frame with its locals, the form and
// its statics, the effect record r and its definition d. It is built afresh for each effect.
struct upd {
    guest_cpu* cpu;
    const gk_frame* f;
    uint32_t me, st, r, d;
};

// Holds an array in place while addresses inside it are passed to a call. The cell at `at` belongs
// to the lock until the matching unlock, so nested locks need different cells. An array that is
// not there is skipped by both.
void lock(const upd& u, uint32_t at, uint32_t sa) {
    if (sa) gk_import(u.cpu, "__vbaAryLock", {u.f->at(at), sa});
}
void unlock(const upd& u, uint32_t at, uint32_t sa) {
    if (sa) gk_import(u.cpu, "__vbaAryUnlock", {u.f->at(at)});
}

// The drawing of path state s with keyframe k (of the path's keyframe array kfs).
void draw(const upd& u, uint32_t s, uint32_t k, uint32_t states, uint32_t kfs) {
    guest_cpu* cpu = u.cpu;
    const uint32_t me = u.me, st = u.st, r = u.r;
    // 4.10
    if (!(gm_rdi32(me + me::StageBackgroundKind) > 0 || gm_rdi32(r + ER::Layer) == FX_EFFECT_ALWAYS_DRAWN)) return;
    // Only the drawing is skipped here; the caller has already moved the path, so a hidden path
    // keeps its timing.
    if (gm_rd16(me + me::DrawThisFrame) == 0 || gm_rd16(s + PS::Visible) == 0) return;
    // 4.11 The picture; a frame or picture the stage does not have is not drawn.
    const gk_ref set = gk_index(gk_dyn(gd::SpriteSets), gm_rdi32(st + st::EffectDrawSpriteSet), &s_set);
    if (!set.ok()) return;
    const gk_ref entry = gk_index(gk_dyn(set.a + SR::Entries), gm_rdi32(s + PS::Frame), &s_frame);
    if (!entry.ok()) return;
    const uint32_t defs = gk_dyn(gd::SpriteDefs);
    const gk_ref pic = gk_index(defs, entry.rdi32(rec::SpriteSetEntry::SpriteIndex), &s_sprite);
    if (!pic.ok()) return;
    // The index is kept in a static cell because several drawing calls below take its address
    // instead of its value.
    gm_wr32(st + st::EffectDrawSprite, entry.rd32(rec::SpriteSetEntry::SpriteIndex));
    const uint32_t src = pic.a + SD::SrcRect;
    gm_wr32(st + st::EffectDrawSrcLeft, gm_rd32(src + RR::Left));
    gm_wr32(st + st::EffectDrawSrcRight, gm_rd32(src + RR::Right));
    gm_wr32(st + st::EffectDrawSrcTop, gm_rd32(src + RR::Top));
    gm_wr32(st + st::EffectDrawSrcBottom, gm_rd32(src + RR::Bottom));
    const int32_t w = gk_add32(gm_rdi32(st + st::EffectDrawSrcRight), -gm_rdi32(st + st::EffectDrawSrcLeft));
    const int32_t h = gk_add32(gm_rdi32(st + st::EffectDrawSrcBottom), -gm_rdi32(st + st::EffectDrawSrcTop));
    const double x = (double)gm_rdf(s + PS::X) + gm_rdf(r + ER::OffsetX);
    const double y = (double)gm_rdf(s + PS::Y) + gm_rdf(r + ER::OffsetY);
    const double sx = gm_rdf(s + PS::ScaleX), sy = gm_rdf(s + PS::ScaleY);
    const double u0 = gk_lit_r4(FX_S_SCALE_OFFSET), v0 = gk_lit_r8(FX_D_SCALE_DIVISOR);
    // Moves the corner back by a share of the growth so that the picture grows around its centre.
    // When the scale equals FX_S_SCALE_OFFSET the shift is zero and the corner is x, y itself.
    const double left = x - w * (sx - u0) / v0, top = y - h * (sy - u0) / v0;
    // Compares the bits, so a scale that has drifted even slightly from 1.0 through repeated steps
    // counts as scaled.
    const bool unscaled = gm_rd32(s + PS::ScaleX) == SCALE_ONE_BITS && gm_rd32(s + PS::ScaleY) == SCALE_ONE_BITS;
    const uint32_t sprite_a = st + st::EffectDrawSprite;

    if (set.rdi16(SR::DrawAsQuad) != 0) {
        // 4.12 A Direct3D quad.
        if (!unscaled) gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
        // A rotated quad takes a whole-number rectangle and a whole-number angle; an unrotated one
        // keeps Single coordinates.
        if (!gk_eq(gm_rdf(s + PS::Angle), gk_lit_r4(FX_S_NO_ROTATION))) {
            const uint32_t rc = me + me::SrcRect;
            gm_wr32(rc + RR::Left, (uint32_t)gk_fpi4(cpu, left));
            gm_wr32(rc + RR::Top, (uint32_t)gk_fpi4(cpu, top));
            // Measured from the left edge already rounded, not from the exact one. With left 10.4
            // and a width of 30.3, the edges become 10 and 40, where the exact sum 40.7 would give
            // 41.
            gm_wr32(rc + RR::Right, (uint32_t)gk_fpi4(cpu, gm_rdi32(rc + RR::Left) + w * sx));
            gm_wr32(rc + RR::Bottom, (uint32_t)gk_fpi4(cpu, gm_rdi32(rc + RR::Top) + sy * h));
            // The call gets the source rectangle inside SpriteDefs and the colours inside the path
            // states by address, so both arrays stay locked until it returns.
            lock(u, L_LOCK_A, defs);
            lock(u, L_LOCK_B, states);
            gk_form1(cpu, me, f1::g_005065F0,
                     {gm_rd32(sprite_a), src, rc, s + PS::Red, s + PS::Green, s + PS::Blue, s + PS::Alpha,
                      (uint32_t)gk_fpi4(cpu, gm_rdf(s + PS::Angle))});
            unlock(u, L_LOCK_B, states);
            unlock(u, L_LOCK_A, defs);
        } else {
            // Here the colours go by value, so neither array needs a lock.
            gk_form1(cpu, me, f1::g_005064E0,
                     {sprite_a, gm_rd32(s + PS::Red), gm_rd32(s + PS::Green), gm_rd32(s + PS::Blue),
                      gm_rd32(s + PS::Alpha)});
            // The corner is rounded to Single in the statics and read back, so the right and
            // bottom edges are built on the rounded values.
            gm_wrf(st + st::EffectDrawLeft, gk_r4(left));
            gm_wrf(st + st::EffectDrawTop, gk_r4(top));
            const double l = gm_rdf(st + st::EffectDrawLeft), t = gm_rdf(st + st::EffectDrawTop);
            gk_form1(cpu, me, f1::g_00506270,
                     {sprite_a, gk_r4_arg(gk_r4(l)), gk_r4_arg(gk_r4(t)), gk_r4_arg(gk_r4(l + sx * w)),
                      gk_r4_arg(gk_r4(t + sy * h))});
        }
        // Both quad routes meet here. The blend value is passed by its address inside the keyframe
        // array, hence the lock.
        lock(u, L_LOCK_A, kfs);
        gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(sprite_a), k + KF::Blend});
        unlock(u, L_LOCK_A, kfs);
        // Cleared again so that the linear filter chosen for a scaled quad does not carry over to
        // the next one drawn.
        gm_wr16(me + me::TextureFilterLinear, 0);
        return;
    }
    // 4.13 A blit, stretched when scaled.
    gm_wr16(u.f->at(L_FLAG), 0);
    // The plain blit uses x and y rounded towards minus infinity, so -0.5 lands on -1. The scaled
    // one passes Single edges, as the unrotated quad does.
    if (unscaled) {
        gk_form1(cpu, me, f1::g_004D1190,
                 {sprite_a, (uint32_t)fx_int_long(cpu, x), (uint32_t)fx_int_long(cpu, y), u.f->at(L_FLAG)});
    } else {
        gm_wrf(st + st::EffectDrawLeft, gk_r4(left));
        gm_wrf(st + st::EffectDrawTop, gk_r4(top));
        const double l = gm_rdf(st + st::EffectDrawLeft), t = gm_rdf(st + st::EffectDrawTop);
        gk_form1(cpu, me, f1::g_004D13C0,
                 {sprite_a, gk_r4_arg(gk_r4(l)), gk_r4_arg(gk_r4(t)), gk_r4_arg(gk_r4(l + sx * w)),
                  gk_r4_arg(gk_r4(t + sy * h)), u.f->at(L_FLAG)});
    }
}

// The update of path j.
void path(const upd& u, int32_t j) {
    // Advances one path by a tick: find the current keyframe, set or step the state, then draw it.
    // The order matters, since draw uses the state just computed and the sprite set stored on the
    // way.
    const uint32_t st = u.st, r = u.r;
    const uint32_t p = gk_elem(gk_dyn(u.d + DR::Paths), j);
    const uint32_t states = gk_dyn(r + ER::PathStates);
    const uint32_t s = gk_elem(states, j);
    if (!p || !s) return;
    const uint32_t kfs = gk_dyn(p + PR::Keyframes);
    // A path whose file had no keyframes has no sentinel either: it is skipped.
    const int32_t last_kf = gm_rdi32(p + PR::LastKeyframe);
    if (!gk_elem_checked(kfs, last_kf, &s_keyframes)) return;
    const int32_t tick = gm_rdi32(r + ER::Tick);
    // 4.1 The keyframe reached; the search ends at the loader's sentinel after the last keyframe.
    for (;;) {
        // Moves forward only, by as many keyframes as the tick has reached. If keyframes 1 and 2
        // have times 10 and 20, tick 10 moves the state to 1 and stops there, because 10 is less
        // than 20.
        const int32_t next = gk_add32(gm_rdi32(s + PS::Keyframe), 1);
        if (next > gk_add32(last_kf, 1)) break;
        const uint32_t n = gk_elem(kfs, next);
        if (!n || tick < gm_rdi32(n + KF::Time)) break;
        gm_wr32(s + PS::Keyframe, (uint32_t)next);
    }
    const int32_t ki = gm_rdi32(s + PS::Keyframe);
    const uint32_t k = gk_elem_checked(kfs, ki, &s_keyframes);
    // The entry after k is needed for the segment's motion and target. A state that has reached
    // the sentinel with no entry behind it is neither stepped nor drawn.
    const uint32_t n = k ? gk_elem_checked(kfs, gk_add32(ki, 1), &s_keyframes) : 0;
    if (!k || !n) return;
    // 4.2
    gm_wr32(st + st::EffectDrawSpriteSet, gm_rd32(p + PR::SpriteSet));
    // Copying the values outright also drops the rounding error built up by the steps of the
    // previous segment. The angle is a Long in the keyframe and a Single in the state, so it alone
    // is converted.
    if (gm_rdi32(k + KF::Time) == tick) {
        // 4.3 The keyframe's own tick: its values exactly.
        gm_wr32(s + PS::Alpha, gm_rd32(k + KF::Alpha));
        gm_wr32(s + PS::Red, gm_rd32(k + KF::Red));
        gm_wr32(s + PS::Green, gm_rd32(k + KF::Green));
        gm_wr32(s + PS::Blue, gm_rd32(k + KF::Blue));
        gm_wrf(s + PS::Angle, (float)gm_rdi32(k + KF::Angle));
        gm_wr32(s + PS::X, gm_rd32(k + KF::X));
        gm_wr32(s + PS::Y, gm_rd32(k + KF::Y));
        gm_wr32(s + PS::ScaleX, gm_rd32(k + KF::Size));
        gm_wr32(s + PS::ScaleY, gm_rd32(k + KF::ScaleY));
        // A negative frame marks an animated picture, so the state keeps the frame it is showing
        // and the animation carries on from there.
        if (gm_rdi32(k + KF::Frame) >= 0) gm_wr32(s + PS::Frame, gm_rd32(k + KF::Frame));
    } else {
        // 4.4
        add_f(s + PS::Alpha, k + KF::StepAlpha);
        add_f(s + PS::Red, k + KF::StepRed);
        add_f(s + PS::Green, k + KF::StepGreen);
        add_f(s + PS::Blue, k + KF::StepBlue);
        add_f(s + PS::Angle, k + KF::StepAngle);
        // 4.5 The motion of the segment is the one of the keyframe that ends it.
        switch (gm_rdi32(n + KF::MotionKind)) {
        case MOTION_LINEAR:
            add_f(s + PS::X, k + KF::VelocityX);
            add_f(s + PS::Y, k + KF::VelocityY);
            break;
        // Steps each axis and stops it at the next keyframe's position. With a step of 10 from 95
        // towards 100, the sum 105 is cut back to 100.
        case MOTION_APPROACH: {
            const double zero = gk_lit_r4(FX_S_NO_ROTATION);
            const struct { uint32_t pos, step, target; } axes[] = {
                {PS::X, KF::VelocityX, KF::X}, {PS::Y, KF::VelocityY, KF::Y}};
            for (const auto& a : axes) {
                add_f(s + a.pos, k + a.step);
                const double v = gm_rdf(s + a.pos), goal = gm_rdf(n + a.target);
                // The sign of the step decides which side counts as overshoot. A step equal to the
                // threshold takes the second branch, so a position below its target jumps there at
                // once.
                if (gk_gt(gm_rdf(k + a.step), zero)) {
                    if (gk_gt(v, goal)) gm_wr32(s + a.pos, gm_rd32(n + a.target));
                } else if (gk_lt(v, goal)) {
                    gm_wr32(s + a.pos, gm_rd32(n + a.target));
                }
            }
            break;
        }
        case MOTION_ACCELERATE: {
            // Ticks since the keyframe, at least 1 here because the keyframe's own tick is handled
            // above. With velocity 2 and acceleration 0.5, the first tick adds 2.5 and the second
            // adds 3.
            const int32_t t = gk_add32(tick, -gm_rdi32(k + KF::Time));
            gm_wrf(s + PS::X, gk_r4(((double)gm_rdf(s + PS::X) + gm_rdf(k + KF::VelocityX)) +
                                    (double)gm_rdf(k + KF::AccelX) * t));
            gm_wrf(s + PS::Y, gk_r4(((double)gm_rdf(s + PS::Y) + gm_rdf(k + KF::VelocityY)) +
                                    (double)gm_rdf(k + KF::AccelY) * t));
            break;
        }
        default:
            break;
        }
        // 4.6
        add_f(s + PS::ScaleX, k + KF::StepScaleX);
        add_f(s + PS::ScaleY, k + KF::StepScaleY);
        // 4.7-4.8 An animated frame between keyframes: the set's animation step on this path's own state.
        if (gm_rdi32(k + KF::Frame) < 0) {
            // Each Variant holds a type word and, at offset 8, the address of a Long in this
            // state. The animation step therefore works directly on the path's own Frame and
            // FrameTimer, and the states stay locked meanwhile.
            const uint32_t vf = u.f->at(L_FRAME), vt = u.f->at(L_TIMER);
            gm_wr16(vf, VT_BYREF | VT_I4);
            gm_wr32(vf + 8, s + PS::Frame);
            gm_wr16(vt, VT_BYREF | VT_I4);
            gm_wr32(vt + 8, s + PS::FrameTimer);
            lock(u, L_LOCK_A, states);
            gk_form1(u.cpu, u.me, f1::g_004B5520, {st + st::EffectDrawSpriteSet, vf, vt});
            unlock(u, L_LOCK_A, states);
        }
    }
    // 4.9
    gm_wr16(s + PS::Visible, gm_rd16(k + KF::Visible));
    draw(u, s, k, states, kfs);
}
}  // namespace

// Runs one tick for the active effects of the given layer: scroll, update and draw the paths, then
// count the tick and loop or release. The highest index is read once, so a release inside the loop
// does not shorten the walk.
void g_004A8BB0(guest_cpu* cpu) {
    gk_frame f(cpu, L_END);
    const uint32_t me = f.arg(0);
    const int32_t layer = gm_rdi32(f.arg(1));
    const uint32_t st = gk_form1_statics(me);
    // 1.-2.
    const int32_t n = gm_rdi32(gd::EffectHighestUsed);
    // The counter lives in a static cell because the release below takes the index by its address.
    for (gk_for l(st + st::EffectDrawIndex, 0, n); l.test(); l.next()) {
        const uint32_t r = fx_effect(l.i());
        if (!r || gm_rdi32(r + ER::Layer) != layer || gm_rd16(r + ER::Active) == 0) continue;
        const gk_ref d = gk_index(gk_dyn(gd::EffectDefs), gm_rdi32(r + ER::DefIndex), &s_def);
        if (!d.ok()) continue;
        const upd u = {cpu, &f, me, st, r, d.a};
        // 3.
        const bool scrolls = d.rdi16(DR::ScrollsWithLayer) != 0;
        // The shift comes before the paths are drawn, so an effect appears at its new place in the
        // same tick. The offset is not reset when an effect loops.
        if (scrolls) {
            const uint32_t t = gk_fixed_elem(gd::SlotPoolSettings, layer);
            if (t)
                gm_wrf(r + ER::OffsetX,
                       gk_r4((double)gm_rdf(r + ER::OffsetX) - gm_rdf(t + rec::SlotPoolSettingRecord::Speed)));
        }
        // 4.
        for (gk_for j(st + st::EffectDrawPath, 0, d.rdi32(DR::LastPath)); j.test(); j.next()) path(u, j.i());
        // 5.-6.
        gm_wr32(r + ER::Tick, (uint32_t)gk_add32(gm_rdi32(r + ER::Tick), 1));
        // LastTick itself is still played: with LastTick 60, ticks 0 to 60 make 61 updates before
        // the end.
        if (gm_rdi32(r + ER::Tick) > d.rdi32(DR::LastTick)) {
            if (d.rdi16(DR::Loops) == 0) {
                gk_form1(cpu, me, f1::g_004A8AE0, {st + st::EffectDrawIndex});
                // Skips the left-edge test, which could otherwise release the same record a second
                // time.
                continue;
            }
            gm_wr32(r + ER::Tick, 0);
            // The keyframe search never goes back, so each path must be returned to keyframe 0
            // along with the tick. The rest of the state stays until a keyframe's own tick
            // overwrites it.
            for (gk_for j(st + st::EffectDrawPath, 0, d.rdi32(DR::LastPath)); j.test(); j.next()) {
                const uint32_t s = gk_elem(gk_dyn(r + ER::PathStates), j.i());
                if (s) gm_wr32(s + PS::Keyframe, 0);
            }
        }
        // 7. Out at the left.
        if (scrolls && gk_lt(gm_rdf(r + ER::OffsetX), -(double)d.rdi32(DR::Extent)))
            gk_form1(cpu, me, f1::g_004A8AE0, {st + st::EffectDrawIndex});
    }
    f.ret(2, 0);
}
