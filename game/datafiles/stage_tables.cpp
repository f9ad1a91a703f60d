// Sections 4 to 8 of the stage data file: scripts, slot-pool settings, effect
// definitions with their frames and motion paths, pool-A and pool-B types.
#include <SDL.h>
#include <cmath>
#include "game/common/gk.h"
#include "game/common/gamedata.h"
#include "game/datafiles/datafiles_internal.h"
#include "vbrt/variant.h"

using SR = rec::ScriptRecord;
using SI = rec::ScriptInstruction;
using PS = rec::SlotPoolSettingRecord;
using PE = rec::SlotPoolEntry;
using ED = rec::EffectDefRecord;
using EF = rec::EffectFrameRecord;
using EP = rec::EffectPathRecord;
using KF = rec::PathKeyframe;
using PA = rec::PoolATypeRecord;
using PAP = rec::PoolAPartRecord;
using PB = rec::PoolBTypeRecord;
using SS = rec::SpriteSetRecord;
using SE = rec::SpriteSetEntry;
using SD = rec::SpriteDefRecord;
using RR = rec::RectRecord;

namespace {
// Section 5 stores no number of pools, so SLOT_POOLS fixes it. The other sections here begin with
// a count.
enum : uint32_t {
    GET_LONG = 4, GET_INTEGER = 2,
    FADF_RECORDS = 0x0020u, ONE_DIM = 1,
    SLOT_POOLS = 7, POOL_ENTRY_LONGS = 5, FRAME_TEXTS = 5, TEXT30 = 30,
    EXTENT_PER_PATH = 20,        // added to ExtentX after each path
};
// The extent's divisor is the literal the error form also centres with.
constexpr uint32_t LIT_EXTENT_DIVISOR = lit::ErrorFormCentreDivisor;

// A Text30 field: thirty bytes through the stage text procedure.
void text30(guest_cpu* cpu, df_stage* s, uint32_t dest) {
    // The length is passed by address, so it is written to the shared cell s->n before each call.
    gm_wr32(s->n, TEXT30);
    gk_str_put(dest, gk_form1_str(cpu, s->me, f1::g_004C7010, {s->file, s->n}));
}

// A count the game passes to ReDim without a test: below -1 the ReDim would
// end the run, so such a file counts as damaged too.
int unguarded_count(guest_cpu* cpu, df_stage* s, uint32_t cell, uint32_t least) {
    // Use this where the ReDim follows without a test of the sign. A last index of -1 is accepted
    // as "no elements", while -2 is logged and handed to df_stage_damaged.
    if (df_count(cpu, s, cell, least)) return 1;
    if (gm_rdi32(cell) < -1) {
        SDL_Log("jogo: arquivo da fase danificado: contagem %d", gm_rdi32(cell));
        return df_stage_damaged(cpu, s);
    }
    return 0;
}

// Bounds run from 0 to last, so last = 4 gives five elements. A zero desc selects a plain array of
// size-byte elements; otherwise the record flag goes with the descriptor.
void redim_records(guest_cpu* cpu, uint32_t var, uint32_t size, uint32_t desc, int32_t last) {
    gk_import(cpu, "__vbaRedim", {desc ? (uint32_t)FADF_RECORDS : (uint32_t)GK_FADF_PLAIN, size, var, desc, ONE_DIM, (uint32_t)last, 0});
}
}  // namespace

// ---- section 4: scripts ---------------------------------------------------------------------
int df_stage_scripts(guest_cpu* cpu, df_stage* s) {
    // The sections lie one after another in the open file and carry no positions here, so the
    // loaders must run in section order and each must consume its section exactly. A result of 1
    // means the load was abandoned.
    if (df_count(cpu, s, gd::ScriptCount, DF_MIN_SCRIPT)) return 1;
    const int32_t last = gm_rdi32(gd::ScriptCount);
    // With a negative last index the array is not touched, and the loop below does not run.
    if (last >= 0) redim_records(cpu, gd::ScriptCode, SR::SIZE, lit::ScriptDescriptor, last);
    for (int32_t i = 0; i <= last; i++) {
        const uint32_t r = gk_elem(gk_dyn(gd::ScriptCode), i);
        if (df_count(cpu, s, r + SR::LastInstruction, DF_MIN_INSTRUCTION)) return 1;
        if (df_text(cpu, s, r + SR::Name)) return 1;
        const int32_t last_ins = gm_rdi32(r + SR::LastInstruction);
        if (last_ins >= 0) redim_records(cpu, r + SR::Instructions, SI::SIZE, lit::ScriptInstructionDescriptor, last_ins);
        for (int32_t j = 0; j <= last_ins; j++) {
            const uint32_t ins = gk_elem(gk_dyn(r + SR::Instructions), j);
            df_get(cpu, s, GET_LONG, ins + SI::Opcode);
            // s->value is a scratch cell for the last operand index. It is copied to m straight
            // away, and the two ReDims below use it untested, hence the stricter check.
            if (unguarded_count(cpu, s, s->value, DF_MIN_OPERAND)) return 1;
            const int32_t m = gm_rdi32(s->value);
            gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 4, ins + SI::OperandsA, VT_R4, ONE_DIM, (uint32_t)m, 0});
            gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 4, ins + SI::OperandsB, VT_R4, ONE_DIM, (uint32_t)m, 0});
            // The two operand lists are interleaved in the file: m = 1 reads A0, B0, A1, B1. The
            // values are 4-byte singles, so a Long-sized read brings in their bits unchanged.
            for (int32_t k = 0; k <= m; k++) {
                df_get(cpu, s, GET_LONG, gk_elem(gk_dyn(ins + SI::OperandsA), k));
                df_get(cpu, s, GET_LONG, gk_elem(gk_dyn(ins + SI::OperandsB), k));
            }
        }
    }
    return 0;
}

// ---- section 5: slot-pool settings ----------------------------------------------------------
int df_stage_slot_pools(guest_cpu* cpu, df_stage* s) {
    for (uint32_t i = 0; i < SLOT_POOLS; i++) {
        // The pools live in a fixed array, so nothing is dimensioned at this level; only the
        // Events array inside each pool is.
        const uint32_t r = gk_fixed_elem(gd::SlotPoolSettings, (int32_t)i);
        df_get(cpu, s, GET_LONG, r + PS::Speed);
        if (df_count(cpu, s, r + PS::LastEntry, DF_MIN_POOL_ENTRY)) return 1;
        const int32_t last = gm_rdi32(r + PS::LastEntry);
        if (last >= 0) redim_records(cpu, r + PS::Events, PE::SIZE, 0, last);
        for (int32_t j = 0; j <= last; j++) {
            const uint32_t e = gk_elem(gk_dyn(r + PS::Events), j);
            // An entry is read as five consecutive Longs at offsets 0 to 16, so the layout of PE
            // must match the file's order.
            for (uint32_t k = 0; k < POOL_ENTRY_LONGS; k++) df_get(cpu, s, GET_LONG, e + 4 * k);
        }
    }
    return 0;
}

// ---- section 6: effect definitions ----------------------------------------------------------
namespace {

// Boundary keyframes 0 and n + 1 of a path of keyframes 0..n + 1.
void boundary_keyframes(guest_cpu* cpu, uint32_t def, uint32_t sa, int32_t n) {
    // The caller has read keyframes 0 to n from the file and left room for n + 1. This rewrites
    // both ends so that the ticks from 0 to LastTick lie between two keyframes.
    auto kf = [sa](int32_t k) { return gk_elem(sa, k); };
    auto time = [](uint32_t k) { return gm_rdi32(k + KF::Time); };
    const int32_t len = gm_rdi32(def + ED::LastTick);
    if (gm_rd16(def + ED::Loops) != 0) {
        // A loop lasts LastTick + 1 ticks, so the neighbours of the cycle are copies shifted by
        // that much. With LastTick 100, a keyframe n at 90 gives keyframe 0 the time -11, and a
        // keyframe 1 at 5 gives keyframe n + 1 the time 106.
        gk_import(cpu, "__vbaCopyBytes", {KF::SIZE, kf(0), kf(n)});
        gm_wr32(kf(0) + KF::Time, (uint32_t)(time(kf(0)) - len - 1));
        gk_import(cpu, "__vbaCopyBytes", {KF::SIZE, kf(n + 1), kf(1)});
        gm_wr32(kf(n + 1) + KF::Time, (uint32_t)(time(kf(1)) + len + 1));
    } else {
        // Without looping, keyframe 0 keeps its other values from the file but is hidden and
        // placed one tick before keyframe 1. The closing keyframe repeats keyframe n one tick
        // later.
        gm_wr16(kf(0) + KF::Visible, 0);
        gm_wr32(kf(0) + KF::Time, (uint32_t)(time(kf(1)) - 1));
        gk_import(cpu, "__vbaCopyBytes", {KF::SIZE, kf(n + 1), kf(n)});
        // segment() takes the motion from the keyframe a segment ends at, so this governs the
        // stretch after keyframe n.
        gm_wr32(kf(n + 1) + KF::MotionKind, 0);
        gm_wr32(kf(n + 1) + KF::Time, (uint32_t)(time(kf(n)) + 1));
    }
    // Keeps the ends outside the played range. With LastTick 100, a keyframe 0 at time 4 moves to
    // -1, and a closing keyframe at 91 moves to 101.
    if (time(kf(0)) >= 0) gm_wr32(kf(0) + KF::Time, (uint32_t)-1);
    if (time(kf(n + 1)) <= len) gm_wr32(kf(n + 1) + KF::Time, (uint32_t)(len + 1));
}

// The segment from keyframe k (a) to k + 1 (b): rates, velocity and acceleration.
void segment(guest_cpu* cpu, uint32_t me, uint32_t def, uint32_t a, uint32_t b, int32_t w) {
    // Results go into the starting keyframe a, as amounts per tick; b is only read. Sums are done
    // in double and rounded to single when stored.
    const int32_t dt = gm_rdi32(b + KF::Time) - gm_rdi32(a + KF::Time);
    const double ddt = (double)dt;
    // 1. The extent.
    const double e = (double)gm_rdf(a + KF::X) +
                     (double)w * ((double)gm_rdf(a + KF::Size) + gk_lit_r4(lit::ExtentSizeBias)) /
                         (double)gk_lit_r4(LIT_EXTENT_DIVISOR);
    // Extent only grows here: it keeps the largest value over the starting keyframes, from X and
    // the scaled picture width. With w = 0 the value is simply X.
    if (gk_gt(e, (double)gm_rdi32(def + ED::Extent))) gm_wr32(def + ED::Extent, (uint32_t)gk_fpi4(cpu, e));
    // 2. Rates of change.
    auto rate = [&](uint32_t from, uint32_t to) {
        // Alpha going from 0 to 255 over 51 ticks, for example, stores a step of 5.
        gm_wrf(a + to, gk_r4(((double)gm_rdf(b + from) - (double)gm_rdf(a + from)) / ddt));
    };
    rate(KF::Alpha, KF::StepAlpha);
    rate(KF::Red, KF::StepRed);
    rate(KF::Green, KF::StepGreen);
    rate(KF::Blue, KF::StepBlue);
    // Angle is an integer field, so it cannot go through rate(), which reads singles.
    const int32_t dangle = gm_rdi32(b + KF::Angle) - gm_rdi32(a + KF::Angle);
    gm_wrf(a + KF::StepAngle, gk_r4((double)dangle / ddt));
    rate(KF::Size, KF::StepScaleX);
    rate(KF::ScaleY, KF::StepScaleY);
    // 3.
    gm_wrf(a + KF::AccelX, 0.0f);
    gm_wrf(a + KF::AccelY, 0.0f);
    // 4. The motion of the segment, chosen by the keyframe it ends at.
    const int32_t kind = gm_rdi32(b + KF::MotionKind);
    // A kind outside the table leaves the velocity cells unwritten; the steps above are already
    // stored.
    if (kind < 0 || kind >= (int32_t)DF_MOTION_KINDS) return;
    // The kind is only an index into the jump table. The switch compares the address found there,
    // so the table decides which kinds share a motion.
    const uint32_t body = gk_lit_jump(lit::MotionKindCases, (uint32_t)kind);
    const double speed = gm_rdf(b + KF::Speed);
    switch (body) {
    case DF_MOTION_HOLD:
        gm_wrf(a + KF::VelocityX, 0.0f);
        gm_wrf(a + KF::VelocityY, 0.0f);
        break;
    case DF_MOTION_LINEAR:
        // Covers the distance exactly in the time given: X from 10 to 40 in 15 ticks gives 2 per
        // tick. Keyframe speed plays no part.
        gm_wrf(a + KF::VelocityX, gk_r4(((double)gm_rdf(b + KF::X) - (double)gm_rdf(a + KF::X)) / ddt));
        gm_wrf(a + KF::VelocityY, gk_r4(((double)gm_rdf(b + KF::Y) - (double)gm_rdf(a + KF::Y)) / ddt));
        break;
    case DF_MOTION_STEADY:
    case DF_MOTION_ACCEL: {
        gk_frame f(cpu, 12);   // dx, dy, the angle
        gm_wrf(f.at(0), gk_r4((double)gm_rdf(b + KF::X) - (double)gm_rdf(a + KF::X)));
        gm_wrf(f.at(4), gk_r4((double)gm_rdf(b + KF::Y) - (double)gm_rdf(a + KF::Y)));
        // The procedure receives the addresses of dx and dy and leaves the direction angle in the
        // third cell, which is read back next.
        gk_form1(cpu, me, f1::g_004A6FA0, {f.at(0), f.at(4), f.at(8)});
        const double ang = gm_rdf(f.at(8));
        if (body == DF_MOTION_STEADY) {
            // The speed comes from b and dt is ignored, so the motion meets b only if speed times
            // dt equals the distance.
            gm_wrf(a + KF::VelocityX, gk_r4(speed * std::cos(ang)));
            gm_wrf(a + KF::VelocityY, gk_r4(speed * std::sin(ang)));
            break;
        }
        const double dx = gm_rdf(f.at(0)), dy = gm_rdf(f.at(4));
        const float dist = gk_r4(std::sqrt(dy * dy + dx * dx));
        // Multiplied as unsigned so that a very long segment wraps around; signed overflow would
        // be undefined in C++.
        const int32_t dt2 = (int32_t)((uint32_t)dt * (uint32_t)dt);
        // Solves distance = speed * dt + acc * dt * dt / 2 for acc. With distance 100, speed 5 and
        // dt 10, run is 50 and acc is 1. At speed 15, run is -50 and acc is -1, a slowing motion.
        const double run = (double)dist - ddt * speed;
        const float acc = gk_r4((run + run) / (double)dt2);
        gm_wrf(a + KF::AccelX, gk_r4((double)acc * std::cos(ang)));
        gm_wrf(a + KF::VelocityX, gk_r4(speed * std::cos(ang)));
        gm_wrf(a + KF::AccelY, gk_r4((double)acc * std::sin(ang)));
        gm_wrf(a + KF::VelocityY, gk_r4(speed * std::sin(ang)));
        break;
    }
    default:
        gk_call(cpu, body, {});   // an address without a body of ours: dispatch reports it
        break;
    }
}

// Width of the first picture of a path's sprite set; 0 when the set, its
// entry 0 or the picture lies outside its table.
int32_t first_picture_width(uint32_t set) {
    // The parameter is the address of the cell holding the set number, not the number itself. That
    // number comes straight from the stage file, hence the checked lookups, each made only if the
    // one before succeeded.
    static gk_site set_site = {"g_004C72C0 path sprite set", 0};
    static gk_site entry_site = {"g_004C72C0 path sprite set entry", 0};
    static gk_site def_site = {"g_004C72C0 path picture", 0};
    const uint32_t r = gk_elem_checked(gk_dyn(gd::SpriteSets), gm_rdi32(set), &set_site);
    const uint32_t e = r ? gk_elem_checked(gk_dyn(r + SS::Entries), 0, &entry_site) : 0;
    const uint32_t sd = e ? gk_elem_checked(gk_dyn(gd::SpriteDefs), gm_rdi32(e + SE::SpriteIndex), &def_site) : 0;
    if (!sd) return 0;
    // A picture with Left 32 and Right 96 has width 64.
    return gm_rdi32(sd + SD::SrcRect + RR::Right) - gm_rdi32(sd + SD::SrcRect + RR::Left);
}

}  // namespace

// Reads the definitions and also computes what the file lacks: boundary keyframes, steps per tick
// and the extent. The sprite sets and sprite definitions must be loaded beforehand, because
// picture widths enter the extent.
int df_stage_effects(guest_cpu* cpu, df_stage* s) {
    // 1.
    if (df_count(cpu, s, gd::EffectDefCount, DF_MIN_EFFECT_DEF)) return 1;
    const int32_t last = gm_rdi32(gd::EffectDefCount);
    if (last >= 0) redim_records(cpu, gd::EffectDefs, ED::SIZE, lit::EffectDefDescriptor, last);
    for (int32_t i = 0; i <= last; i++) {
        const uint32_t d = gk_elem(gk_dyn(gd::EffectDefs), i);
        // 2.
        if (df_count(cpu, s, d + ED::LastPath, DF_MIN_EFFECT_PATH)) return 1;
        if (df_text(cpu, s, d + ED::Name)) return 1;
        // LastTick and Loops must be in the record before the paths are handled, as
        // boundary_keyframes reads both from it.
        df_get(cpu, s, GET_LONG, d + ED::LastTick);
        df_get(cpu, s, GET_INTEGER, d + ED::Loops);
        df_get(cpu, s, GET_INTEGER, d + ED::ScrollsWithLayer);
        if (df_count(cpu, s, d + ED::LastFrame, DF_MIN_EFFECT_FRAME)) return 1;
        // 3.
        const int32_t last_frame = gm_rdi32(d + ED::LastFrame);
        if (last_frame >= 0) redim_records(cpu, d + ED::Frames, EF::SIZE, lit::EffectFrameDescriptor, last_frame);
        for (int32_t j = 0; j <= last_frame; j++) {
            const uint32_t fr = gk_elem(gk_dyn(d + ED::Frames), j);
            df_get(cpu, s, GET_LONG, fr + EF::ValueA);
            df_get(cpu, s, GET_LONG, fr + EF::ValueB);
            // The five texts fill adjacent 4-byte string cells.
            for (uint32_t k = 0; k < FRAME_TEXTS; k++) text30(cpu, s, fr + EF::Texts + 4 * k);
        }
        // 4.
        const int32_t last_path = gm_rdi32(d + ED::LastPath);
        if (last_path >= 0) redim_records(cpu, d + ED::Paths, EP::SIZE, lit::EffectPathDescriptor, last_path);
        for (int32_t j = 0; j <= last_path; j++) {
            const uint32_t p = gk_elem(gk_dyn(d + ED::Paths), j);
            if (df_count(cpu, s, p + EP::LastKeyframe, DF_MIN_KEYFRAME)) return 1;
            df_get(cpu, s, GET_LONG, p + EP::SpriteSet);
            const int32_t n = gm_rdi32(p + EP::LastKeyframe);
            if (n >= 0) {
                // One element more than the file supplies: keyframes 0 to n are read, and n + 1 is
                // computed. The array address is fetched only after this ReDim.
                redim_records(cpu, p + EP::Keyframes, KF::SIZE, 0, n + 1);
                const uint32_t sa = gk_dyn(p + EP::Keyframes);
                static const uint32_t kLongs[] = {KF::Time, KF::X, KF::Y, KF::Red, KF::Green, KF::Blue, KF::Alpha,
                                                  KF::Angle, KF::Size, KF::ScaleY, KF::Frame, KF::MotionKind, KF::Speed};
                for (int32_t k = 0; k <= n; k++) {
                    const uint32_t kf = gk_elem(sa, k);
                    // The list gives the order in the file, which the offsets in the record need
                    // not follow. Reordering it would put values into the wrong fields.
                    for (uint32_t off : kLongs) df_get(cpu, s, GET_LONG, kf + off);
                    df_get(cpu, s, GET_INTEGER, kf + KF::Visible);
                    df_get(cpu, s, GET_INTEGER, kf + KF::Blend);
                }
                // 5. and 6. (a path without keyframes has neither).
                boundary_keyframes(cpu, d, sa, n);
                const int32_t w = first_picture_width(p + EP::SpriteSet);
                // Keyframes 0 to n + 1 make n + 1 segments: n = 3 gives 0-1, 1-2, 2-3 and 3-4.
                for (int32_t k = 0; k <= n; k++) segment(cpu, s->me, d, gk_elem(sa, k), gk_elem(sa, k + 1), w);
            }
            // 7.
            gm_wr32(d + ED::Extent, (uint32_t)(gm_rdi32(d + ED::Extent) + (int32_t)EXTENT_PER_PATH));
        }
    }
    return 0;
}

// ---- section 7: pool-A types ----------------------------------------------------------------
int df_stage_pool_a(guest_cpu* cpu, df_stage* s) {
    // The ReDim below is not guarded by a sign test, so the count goes through unguarded_count; -1
    // passes and gives no types.
    if (unguarded_count(cpu, s, gd::PoolATypeCount, DF_MIN_POOL_A_TYPE)) return 1;
    const int32_t last = gm_rdi32(gd::PoolATypeCount);
    redim_records(cpu, gd::PoolATypes, PA::SIZE, lit::PoolATypeDescriptor, last);
    // Field offsets and widths in file order, 52 bytes for one part: eleven fields of 4 and four
    // of 2. A width must match both the file and the field, or the reads after it go out of step.
    static const struct { uint32_t off, bytes; } kPart[] = {
        {PAP::EndAction, 4}, {PAP::LeftGunType, 4}, {PAP::LeavesField, 2}, {PAP::Damage, 4}, {PAP::Shots, 4},
        {PAP::Reload, 4}, {PAP::ScriptNo, 4}, {PAP::Unblockable, 2}, {PAP::ProjectileType, 4}, {PAP::Speed, 4},
        {PAP::Aimed, 2}, {PAP::StartDelay, 4}, {PAP::MuzzleX, 4}, {PAP::MuzzleY, 4}, {PAP::Piercing, 2},
    };
    for (int32_t i = 0; i <= last; i++) {
        const uint32_t t = gk_elem(gk_dyn(gd::PoolATypes), i);
        if (df_text(cpu, s, t + PA::Name)) return 1;
        df_get(cpu, s, GET_INTEGER, t + PA::TurnsWithPart);
        if (unguarded_count(cpu, s, t + PA::LastPart, DF_MIN_POOL_A_PART)) return 1;
        const int32_t last_part = gm_rdi32(t + PA::LastPart);
        // Parts get no descriptor, so they are plain blocks of bytes. Each type owns its own
        // array, dimensioned to its own last index.
        redim_records(cpu, t + PA::Parts, PAP::SIZE, 0, last_part);
        for (int32_t j = 0; j <= last_part; j++) {
            const uint32_t p = gk_elem(gk_dyn(t + PA::Parts), j);
            for (const auto& fl : kPart) df_get(cpu, s, fl.bytes, p + fl.off);
        }
    }
    return 0;
}

// ---- section 8: pool-B types ----------------------------------------------------------------
int df_stage_pool_b(guest_cpu* cpu, df_stage* s) {
    if (unguarded_count(cpu, s, gd::PoolBTypeCount, DF_MIN_POOL_B_TYPE)) return 1;
    const int32_t last = gm_rdi32(gd::PoolBTypeCount);
    redim_records(cpu, gd::PoolBTypes, PB::SIZE, lit::PoolBTypeDescriptor, last);
    // One type takes 54 bytes after its name: twelve fields of 4 and three of 2. The file really
    // stores Blue and Green before Rotates and SpriteSet, with Red after them, so the rows must
    // not be sorted.
    static const struct { uint32_t off, bytes; } kType[] = {
        {PB::Look, 4}, {PB::Blue, 4}, {PB::Green, 4}, {PB::Rotates, 2}, {PB::SpriteSet, 4}, {PB::Red, 4},
        {PB::Trail, 4}, {PB::HitRect + RR::Left, 4}, {PB::HitRect + RR::Top, 4}, {PB::HitRect + RR::Right, 4},
        {PB::HitRect + RR::Bottom, 4}, {PB::FadeIn, 4}, {PB::Sound, 4}, {PB::PassesObjects, 2}, {PB::DrawFlag, 2},
    };
    for (int32_t i = 0; i <= last; i++) {
        const uint32_t t = gk_elem(gk_dyn(gd::PoolBTypes), i);
        if (df_text(cpu, s, t + PB::Name)) return 1;
        // The record is filled in place in the array, so an offset in the table is relative to the
        // start of the type; the hit rectangle's sides add their own offset to HitRect.
        for (const auto& fl : kType) df_get(cpu, s, fl.bytes, t + fl.off);
    }
    return 0;
}
