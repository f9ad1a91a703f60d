// The area hit: the one way player weapons (and ramming objects) damage the
// objects. One call finds the first visible part inside the rectangle, hurts
// it or its object, reports what was hit and the strength left, and when the
// object is gone decides how it dies.
//
// The work values (loop indices, the part position, the image) are the
// procedure's own: they live in its frame, never in cells the object update
// or its callees share.
#include "game/objects/objects_internal.h"
#include "vbrt/variant.h"

namespace {
// The scan and destroy() both resolve part images through s_set, s_entry and s_def, while s_row
// belongs to the overlap test.
gk_site s_set = {"g_004C3E10 SpriteSets", 0};
gk_site s_entry = {"g_004C3E10 SpriteSetRecord.Entries", 0};
gk_site s_def = {"g_004C3E10 SpriteDefs", 0};
gk_site s_row = {"g_004C3E10 outline rows", 0};
gk_site s_types = {"g_004C3E10 ObjectTypes (break-up)", 0};
gk_site s_beam = {"g_004C3E10 BeamStates", 0};

using SD = rec::SpriteDefRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;

// The LIT_ values are addresses, so each must be read at its stated width: gk_lit_r4 for a Single,
// gk_lit_r8 for a Double.
enum : uint32_t {
    LIT_ZERO = 0x401400u,         // Single: the hit-point threshold
    LIT_RING_SPREAD = 0x4018A0u,  // Single: scale of the ring particle's random value
    LIT_RING_OFFSET = 0x4013D0u,  // Double: the ring particle's offset from the centre
    LIT_CHAIN_STEP = 0x401730u,   // Double: multiplier gained per chained beam kill
    LIT_CHAIN_BASE = 0x401398u,   // Double: multiplier of the first beam kill
    PROC_NEW_OBJECT = 0x575FF0u,  // g_00575FF0: a new object from a type record
};
enum : int32_t {
    NO_OBJECT = -1,
    SPARK_GROUP = 1,
    HIT_SPARKS = 10, PART_SPARKS = 100, OBJECT_SPARKS = 150,
    SPARK_INSET = 5,              // the destruction's spark box lies inside the outline
    RUMBLE_STRENGTH = 1, RUMBLE_FRAMES = 20,
    BREAKUP_COUNT_MOD = 10, BREAKUP_TYPE_MOD = 1000, BREAKUP_TYPE_DIV = 10, BREAKUP_SCRIPT_DIV = 1000,
    RING_SHOT = -1, RING_GUN_TYPE = 0,
    RING_PARTICLE_SIZE = 64, RING_PARTICLE_KIND = 13,
    DEBRIS_LIFETIME = 100, DEBRIS_KIND = 12, DEBRIS_SIZE_LESS = 10,
    SND_PART = 0, SND_SMALL = 1, SND_LARGE = 2, LARGE_SCORE = 1499,
    DEATH_BEAM = 1, DEATH_BEHAVIOUR = 2, DEATH_FRAGMENTS = 3, DEATH_SHARED = 4, DEATH_SPECIAL = 5,
    DEATH_SCORED = 6, DEATH_PART_BY_PART = 7,
    HALF = 2,
};
// The debris particle's drift (immediates of the game's code).
const float DEBRIS_VX = 0.2f, DEBRIS_VY = -0.1f;
const float POINTS_PLAIN = 0.0f, POINTS_EXPLODING = -1.0f;

// The frame: ByRef cells for the callees.
enum : uint32_t {
    // The methods of hit share the cells L_A to L_I and overwrite each other's values, so each
    // call must fill its cells just before it is made. L_POS, L_VOL and L_MISSING are 16 bytes
    // apart because each holds a variant.
    L_A = 0, L_B = 4, L_C = 8, L_D = 12, L_E = 16, L_F = 20, L_G = 24, L_H = 28, L_I = 32, L_J = 36,
    L_K = 40, L_L = 44, L_LOCK = 48, L_POS = 52, L_VOL = 68, L_MISSING = 84, L_SIZE = 100,
};

// What the scan found, plus the caller's settings that destroy() needs. The object address o
// doubles as the found flag: zero means nothing was hit, and the methods may run only once the
// scan has filled o, i, p, D, px and py.
struct hit {
    guest_cpu* cpu;
    gk_frame& f;
    uint32_t me;
    uint32_t o;          // the object hit
    int32_t i;           // its index
    uint32_t p;          // the part hit
    uint32_t D;          // its image
    int32_t px, py;      // its position
    int16_t piercing;
    int32_t excluded;
    uint32_t p_player;   // the caller's Player cell

    uint32_t L(uint32_t off) const { return f.at(off); }
    int32_t player() const { return gm_rdi32(p_player); }

    // Count, left and top go by value but right, bottom and the flag go by address, so these three
    // are first stored in cells. The flag is a 16-bit value.
    void sparks(int32_t count, int32_t l, int32_t t, int32_t r, int32_t b, int16_t flag) {
        gm_wr32(L(L_A), (uint32_t)SPARK_GROUP);
        gm_wr32(L(L_B), (uint32_t)r);
        gm_wr32(L(L_C), (uint32_t)b);
        gm_wr16(L(L_D), (uint16_t)flag);
        gk_form1(cpu, me, f1::g_004EDAE0, {L(L_A), (uint32_t)count, (uint32_t)l, (uint32_t)t, L(L_B), L(L_C), L(L_D)});
    }
    void burst(double l, double t, double r, double b) {
        gm_wrf(L(L_A), gk_r4(l));
        gm_wrf(L(L_B), gk_r4(t));
        gm_wrf(L(L_C), gk_r4(r));
        gm_wrf(L(L_D), gk_r4(b));
        gk_form1(cpu, me, f1::g_004EABE0, {L(L_A), L(L_B), L(L_C), L(L_D)});
    }
    void points(int32_t value, double x, double y, float v, uint32_t p_who) {
        gk_form1(cpu, me, f1::g_0050F750,
                 {(uint32_t)value, gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y)), gk_r4_arg(v), p_who});
    }
    // A sound slot, only while sound is on.
    void sound(uint32_t slot) {
        // A zero slot is tolerated here, so callers can pass the result of explosion_slot()
        // without testing it.
        if (!slot || gm_rd16(gd::SoundEnabled) == 0) return;
        gm_wr32(L(L_E), 0);
        var_set_i2(L(L_POS), 0);
        // This variant is built by hand as a reference: the type word goes first and the address
        // of SoundVolume at offset 8, so no copy of the volume is made here.
        gm_wr16(L(L_VOL), VT_I4 | VT_BYREF);
        gm_wr32(L(L_VOL) + 8, gd::SoundVolume);
        // One missing-argument variant serves both of the trailing optional arguments.
        var_set_error(L(L_MISSING), VAR_MISSING);
        gk_form1(cpu, me, f1::g_004EEAA0, {slot, L(L_E), L(L_POS), L(L_VOL), L(L_MISSING), L(L_MISSING)});
    }
    uint32_t explosion_slot(int32_t n) const { return gk_fixed_elem(me + me::SndExplosion, n); }

    void shock_ring() {
        if (gm_rdi32(o + OR::ShockRingSize) <= 0) return;
        // HitWidth / HALF is an integer division made before the addition to the float, so a width
        // of 33 moves the centre by 16, not 16.5.
        const double cx = (double)gm_rdf(o + OR::X) + gm_rdi32(o + OR::HitWidth) / HALF;
        const double cy = (double)gm_rdf(o + OR::Y) + gm_rdi32(o + OR::HitHeight) / HALF;
        gm_wr32(L(L_A), (uint32_t)RING_SHOT);
        gm_wr32(L(L_B), (uint32_t)RING_GUN_TYPE);
        gm_wrf(L(L_C), gk_r4(cx));
        gm_wrf(L(L_D), gk_r4(cy));
        gk_form1(cpu, me, f1::g_004AA8F0, {L(L_A), L(L_B), o + OR::ShockRingSize, L(L_C), L(L_D), o + OR::TargetPlayer});
        var_set_error(L(L_MISSING), VAR_MISSING);
        // With its argument marked missing, the runtime's random function returns the next number
        // of its sequence. It is drawn after the ring call and before the cells are refilled for
        // the particle.
        const double r = gk_import_fp(cpu, "#593", {L(L_MISSING)}) * gk_lit_r4(LIT_RING_SPREAD);
        const double d = gk_lit_r8(LIT_RING_OFFSET);
        gm_wrf(L(L_A), 0.0f);
        gm_wrf(L(L_B), 0.0f);
        gm_wrf(L(L_C), 1.0f);
        gm_wrf(L(L_D), 1.0f);
        gm_wrf(L(L_E), 1.0f);
        gm_wrf(L(L_F), 0.0f);
        gm_wr32(L(L_G), (uint32_t)RING_PARTICLE_KIND);
        gm_wrf(L(L_H), gk_r4(r));
        gk_form1(cpu, me, f1::g_004EA7E0,
                 {gk_r4_arg(gk_r4(cx - d)), gk_r4_arg(gk_r4(cy - d)), L(L_A), L(L_B), L(L_C), L(L_D), L(L_E),
                  (uint32_t)RING_PARTICLE_SIZE, L(L_F), o + OR::ShockRingSize, L(L_G), L(L_H)});
    }

    // The objects an object carries inside come out at its centre.
    void break_up() {
        // Digit groups of BreakUp: the last digit is the count less one, the next two the type,
        // the rest the script. For example 12034 makes five objects (k from 0 to 4) of type 3 with
        // script 12. Values below 1 make nothing.
        const int32_t v = gm_rdi32(o + OR::BreakUp);
        if (v < 1) return;
        const uint32_t types = gk_dyn(gd::ObjectTypes);
        // A type outside ObjectTypes has no record to copy: nothing is made.
        const uint32_t S = gk_elem_checked(types, (v % BREAKUP_TYPE_MOD) / BREAKUP_TYPE_DIV, &s_types);
        for (int32_t k = 0; k <= v % BREAKUP_COUNT_MOD; k++) {
            if (!S) break;
            gm_wr32(L(L_A), (uint32_t)(v / BREAKUP_SCRIPT_DIV));
            // The new object's box is centred on the old one's. In x, an object at 100 that is 40
            // wide and a type 10 wide give 100 + 20 - 5 = 115.
            const double y = (double)gm_rdf(o + OR::Y) + gm_rdi32(o + OR::HitHeight) / HALF -
                             gm_rdi32(S + rec::ObjectTypeRecord::HitHeight) / HALF;
            const double x = (double)gm_rdf(o + OR::X) + gm_rdi32(o + OR::HitWidth) / HALF -
                             gm_rdi32(S + rec::ObjectTypeRecord::HitWidth) / HALF;
            gm_wr32(L(L_B), (uint32_t)gk_fpi4(cpu, y));
            gm_wr32(L(L_C), (uint32_t)gk_fpi4(cpu, x));
            // S points into the ObjectTypes array, so the array stays locked while the callee
            // works with that address. Each pass must unlock it again before the next one locks
            // it.
            gk_import(cpu, "__vbaAryLock", {L(L_LOCK), types});
            gk_call(cpu, PROC_NEW_OBJECT, {S, L(L_A), me + me::StageClock, L(L_B), L(L_C)});
            gk_import(cpu, "__vbaAryUnlock", {L(L_LOCK)});
        }
    }

    // Besides choosing the death mode, this takes the object out of later area hits, because the
    // scan skips objects whose Dying is set.
    void dying(int32_t mode) {
        gm_wr32(o + OR::DeathMode, (uint32_t)mode);
        gm_wr16(o + OR::Dying, GK_TRUE);
    }

    // The object is gone: how it dies.
    void destroy() {
        // Rumble and break-up come before the choice of death, so they happen whichever way the
        // object dies. break_up() reuses L_A to L_C, which is fine once the rumble call has
        // returned.
        gm_wr32(L(L_A), (uint32_t)RUMBLE_STRENGTH);
        gm_wr32(L(L_B), (uint32_t)RUMBLE_FRAMES);
        gk_form1(cpu, me, f1::g_00529870, {L(L_A), L(L_B), p_player});
        break_up();
        // The score position starts from the hit part's position, not the object's X and Y, and
        // adds half the object's hit box.
        const double sx = px + gm_rdi32(o + OR::HitWidth) / HALF;
        const double sy = py + gm_rdi32(o + OR::HitHeight) / HALF;
        const int32_t score = gm_rdi32(o + OR::ScoreValue);
        // These two deaths are settled first and return, so beam, sharing and fragments play no
        // part in them. SpecialDeath wins when both fields are set.
        if (gm_rdi32(o + OR::SpecialDeath) >= 1 || gm_rdi32(o + OR::PartByPartDeath) > 0) {
            const bool special = gm_rdi32(o + OR::SpecialDeath) >= 1;
            shock_ring();
            points(score, sx, sy, POINTS_PLAIN, p_player);
            dying(special ? DEATH_SPECIAL : DEATH_PART_BY_PART);
            sound(me + me::SndObjectB);
            return;
        }
        const int32_t who = player();
        // A negative player index means no player made the hit, so BeamStates is not indexed and
        // the hit does not count as a beam.
        gk_ref beam_state = who >= 0 ? gk_index(gk_fixed_sa(me + me::BeamStates), who, &s_beam) : gk_ref{0};
        const bool beam = who >= 0 && beam_state.rdi16(rec::BeamStateRecord::BeamFiring) != 0;
        const bool behaviour = gm_rd16(me + me::BehaviourFlag) != 0;
        const int32_t shared = gm_rdi32(o + OR::SharedScore);
        const bool a = shared < 1 && !beam;
        // b is true for a plain hit: no shared score, no beam, no piercing and no behaviour flag.
        const bool b = a && piercing == 0 && !behaviour;
        // The delayed, scored death needs both a call that excludes no object and at least one of
        // those four conditions. A blast that excludes its own object therefore always goes on to
        // the immediate explosion below.
        if (excluded == NO_OBJECT && !b) {
            if (beam) {
                const uint32_t mul = gk_fixed_elem(me + me::ScoreMultiplier, who);
                const uint32_t chain = gk_fixed_elem(me + me::ChainCounter, who);
                if (mul && chain) {
                    // The multiplier uses the chain count before it is raised: a count of 0 gives
                    // the base alone, a count of 1 the base plus one step.
                    gm_wrf(mul, gk_r4(gm_rdi32(chain) * gk_lit_r8(LIT_CHAIN_STEP) + gk_lit_r8(LIT_CHAIN_BASE)));
                    gm_wr32(chain, gm_rd32(chain) + 1);
                }
            }
            points(score, sx, sy, POINTS_PLAIN, p_player);
            // The later tests override the earlier ones, so a shared score beats the behaviour
            // flag, which beats the beam. DEATH_SCORED remains for a hit that was merely piercing.
            int32_t mode = DEATH_SCORED;
            if (beam) mode = DEATH_BEAM;
            if (behaviour) mode = DEATH_BEHAVIOUR;
            if (shared > 0) mode = DEATH_SHARED;
            // A last player index of 1 means two players, so the same score is also given to the
            // other one: 1 - who turns 0 into 1 and 1 into 0. The index needs its own cell because
            // points() passes on an address.
            if (shared > 0 && gm_rdi32(gd::LastPlayerIndex) == 1) {
                gm_wr32(L(L_I), (uint32_t)(1 - who));
                points(score, sx, sy, POINTS_PLAIN, L(L_I));
            }
            dying(mode);
            sound(me + me::SndObjectB);
            return;
        }
        // Blown up at once.
        shock_ring();
        // A score of 1499 still plays the small explosion; 1500 plays the large one.
        sound(explosion_slot(score > LARGE_SCORE ? SND_LARGE : SND_SMALL));
        // When the caller excluded an object, as the area blast does with its own, the victim is
        // destroyed without points.
        if (excluded == NO_OBJECT) points(score, sx, sy, POINTS_EXPLODING, p_player);
        const int32_t last = gm_rdi32(o + OR::LastPart);
        const uint32_t parts = gk_dyn(o + OR::Parts);
        for (int32_t k = 0; k <= last; k++) {
            const uint32_t q = gk_elem(parts, k);
            if (!q) break;
            // If destroy() was reached through the loss of a part, that part is already invisible
            // and is skipped here, so it does not explode twice.
            if (gm_rd16(q + OP::Visible) == 0) continue;
            const uint32_t E = ob_part_image(gm_rdi32(q + OP::SpriteSet), gm_rdi32(q + OP::SpriteEntry), &s_set,
                                             &s_entry, &s_def);
            if (E) {
                const int32_t qx = gk_fpi4(cpu, (double)gm_rdf(o + OR::X) + gm_rdf(q + OP::OffsetX));
                const int32_t qy = gk_fpi4(cpu, (double)gm_rdf(o + OR::Y) + gm_rdf(q + OP::OffsetY));
                const int32_t l = gm_rdi32(E + SD::OutlineLeft), t = gm_rdi32(E + SD::OutlineTop);
                const int32_t r = gm_rdi32(E + SD::OutlineRight), bt = gm_rdi32(E + SD::OutlineBottom);
                sparks(OBJECT_SPARKS, qx + l + SPARK_INSET, qy + t + SPARK_INSET, qx + r - SPARK_INSET,
                       qy + bt - SPARK_INSET, 0);
                burst(qx + l, qy + t, qx + r, qy + bt);
            }
            const uint32_t p0 = gk_fixed_elem(me + me::Players, 0);
            // The tally goes up once per visible part, with or without an image, and in player 0's
            // record whoever made the hit. An object with three visible parts adds 3.
            if (p0) gm_wr32(p0 + rec::PlayerRecord::EnemiesDestroyed, gm_rd32(p0 + rec::PlayerRecord::EnemiesDestroyed) + 1);
        }
        if (gm_rdi32(o + OR::FragmentSet) < 1) {
            gk_form1(cpu, me, f1::g_004AC810, {(uint32_t)i});
        } else {
            // With a fragment set the object lives on as a dying one, and its timer restarts at 0
            // for the death that follows.
            dying(DEATH_FRAGMENTS);
            gm_wr32(o + OR::StateTimer, 0);
        }
    }
};
}  // namespace

// Scans for the first overlapping part, then applies the strength to it and writes back what is
// left. The outputs for the hit index and the deflection are untouched when nothing is hit, so the
// caller must set them beforehand.
void g_004C3E10(guest_cpu* cpu) {
    gk_frame f(cpu, L_SIZE);
    const uint32_t me = f.arg(0);
    const int32_t x1 = f.argi(1), y1 = f.argi(2), x2 = f.argi(3), y2 = f.argi(4), strength = f.argi(5);
    const uint32_t p_sparks = f.arg(6), p_piercing = f.arg(7), p_excluded = f.arg(8), p_hit = f.arg(9),
                   p_deflected = f.arg(10), p_player = f.arg(11), p_remaining = f.arg(12);
    // If nothing is hit this stays as it is, so the caller gets its full strength back and can
    // tell a miss by that.
    int32_t remaining = strength;
    hit h{cpu, f, me, 0, 0, 0, 0, 0, 0, 0, 0, p_player};
    const int32_t excluded = gm_rdi32(p_excluded);
    const int32_t n = gm_rdi32(gd::ObjectHighestUsed);
    const uint32_t table = gk_fixed_sa(gd::ObjectTable);
    int32_t memo_set = 0, memo_entry = 0;
    uint32_t memo_D = 0;
    // The flag is needed because set 0, entry 0 is a valid key and must not match a memo that is
    // still empty.
    bool memo = false;
    // Objects are tried in index order, with n included, and the loop ends as soon as h.o is set.
    // One call therefore damages a single object.
    for (int32_t i = 0; i <= n && !h.o; i++) {
        const uint32_t o = gk_elem(table, i);
        if (!o) break;
        if (i == excluded || gm_rd16(o + OR::InUse) == 0 || gm_rd16(o + OR::Dying) != 0) continue;
        const uint32_t parts = gk_dyn(o + OR::Parts);
        const double ox = gm_rdf(o + OR::X), oy = gm_rdf(o + OR::Y);
        // Parts are tried from the last to the first, so where several overlap the rectangle the
        // one with the highest index takes the hit.
        for (int32_t j = gm_rdi32(o + OR::LastPart); j >= 0; j--) {
            const uint32_t p = gk_elem(parts, j);
            if (!p || gm_rd16(p + OP::Visible) == 0) continue;
            // An image that does not resolve is empty: it cannot be hit. The scan
            // changes nothing, so parts showing the same frame share one lookup.
            const int32_t set = gm_rdi32(p + OP::SpriteSet), entry = gm_rdi32(p + OP::SpriteEntry);
            if (!memo || set != memo_set || entry != memo_entry) {
                memo = true;
                memo_set = set;
                memo_entry = entry;
                memo_D = ob_part_image(set, entry, &s_set, &s_entry, &s_def);
            }
            const uint32_t D = memo_D;
            if (!D) continue;
            const int32_t px = gk_fpi4(cpu, ox + gm_rdf(p + OP::OffsetX));
            const int32_t py = gk_fpi4(cpu, oy + gm_rdf(p + OP::OffsetY));
            int32_t l, r;
            if (!ob_overlap(D, px, py, x1, y1, x2, y2, &l, &r, &s_row)) continue;
            h.o = o; h.i = i; h.p = p; h.D = D; h.px = px; h.py = py;
            break;
        }
    }
    if (h.o) {
        const uint32_t o = h.o, p = h.p, D = h.D;
        gm_wr32(p_hit, (uint32_t)h.i);
        h.piercing = (int16_t)gm_rd16(p_piercing);
        h.excluded = excluded;
        // The lambda lets each outcome return early while the write of the remaining strength
        // after it still runs. It captures by reference, so its changes to remaining reach that
        // write.
        [&] {
            // A negative strength only asks what is there: the index has been reported, and
            // nothing is damaged or flashed.
            if (strength < 0) { remaining = 0; return; }
            // The strength is used up by default. It survives so far only if the object lets shots
            // through and the hit is piercing; the damage code below may still replace it.
            if (!(gm_rdi32(o + OR::PassThrough) >= 1 && h.piercing != 0)) remaining = 0;
            // Such a part deflects the hit: it reports so and returns before sparks, flash and
            // damage.
            if (gm_rd16(p + OP::NoFlashImage) != 0) { gm_wr16(p_deflected, GK_TRUE); return; }
            gm_wr16(p_deflected, GK_FALSE);
            const int32_t left = h.px + gm_rdi32(D + SD::SrcRect + rec::RectRecord::Left);
            const int32_t top = h.py + gm_rdi32(D + SD::OutlineTop);
            const int32_t right = h.px + gm_rdi32(D + SD::SrcRect + rec::RectRecord::Right);
            const int32_t bottom = h.py + gm_rdi32(D + SD::OutlineBottom);
            if (gm_rd16(p_sparks) != 0) h.sparks(HIT_SPARKS, left, top, right, bottom, (int16_t)GK_TRUE);
            const int32_t flash = gm_rdi32(o + OR::FlashMode);
            if (flash == 1) gm_wr32(p + OP::FlashFrames, 2);
            // Mode 1 flashes the struck part alone; higher modes flash the whole object, hidden
            // parts included.
            if (flash > 1) {
                const uint32_t parts = gk_dyn(o + OR::Parts);
                const int32_t last = gm_rdi32(o + OR::LastPart);
                for (int32_t k = 0; k <= last; k++) {
                    const uint32_t q = gk_elem(parts, k);
                    if (!q) break;
                    gm_wr32(q + OP::FlashFrames, 2);
                }
            }
            const double c0 = gk_lit_r4(LIT_ZERO);
            if (gm_rd16(p + OP::DamagesObject) != 0) {
                gm_wrf(o + OR::HitPoints, gk_r4((double)gm_rdf(o + OR::HitPoints) - strength));
                // A surviving object absorbs everything, even from a piercing hit that would
                // otherwise have passed through.
                if (gk_gt(gm_rdf(o + OR::HitPoints), c0)) { remaining = 0; return; }
                // The overshoot is what is left: 30 hit points struck with 50 end at -20, so 20
                // remain. Reaching exactly 0 destroys the object and leaves 0.
                remaining = gk_fpi4(cpu, -(double)gm_rdf(o + OR::HitPoints));
                h.destroy();
                return;
            }
            gm_wrf(p + OP::HitPoints, gk_r4((double)gm_rdf(p + OP::HitPoints) - strength));
            // Unlike a surviving object, a surviving part does not clear remaining, so a piercing
            // hit that passes through keeps its full strength.
            if (gk_gt(gm_rdf(p + OP::HitPoints), c0)) return;
            remaining = gk_fpi4(cpu, -(double)gm_rdf(p + OP::HitPoints));
            // The part is hidden before the search for visible parts and before destroy(), because
            // both rely on it no longer counting.
            gm_wr16(p + OP::Visible, 0);
            h.sparks(PART_SPARKS, left, top, right, bottom, 0);
            h.burst(left, top, right, bottom);
            if (gm_rdi32(o + OR::PartsFlyOff) > 0) {
                // The debris size is the mean of the texture's sides less 10: 64 by 32 gives 48 -
                // 10 = 38. The sum is cut to 16 bits before it is halved.
                const int16_t size = (int16_t)((int16_t)(gm_rdi16(D + SD::TexWidth) + gm_rdi16(D + SD::TexHeight)) / HALF -
                                               DEBRIS_SIZE_LESS);
                gm_wrf(h.L(L_A), DEBRIS_VX);
                gm_wrf(h.L(L_B), DEBRIS_VY);
                gm_wrf(h.L(L_C), 0.0f);
                gm_wrf(h.L(L_D), (float)gm_rdi32(p + OP::SpriteEntry));
                gm_wrf(h.L(L_E), (float)gm_rdi32(p + OP::AnimCounter));
                gm_wr32(h.L(L_F), 0);
                gm_wr32(h.L(L_G), (uint32_t)DEBRIS_LIFETIME);
                gm_wr32(h.L(L_H), (uint32_t)DEBRIS_KIND);
                gm_wrf(h.L(L_I), (float)size);
                gk_form1(cpu, me, f1::g_004EA7E0,
                         {gk_r4_arg(gk_r4((double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX))),
                          gk_r4_arg(gk_r4((double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY))), h.L(L_A), h.L(L_B),
                          h.L(L_C), h.L(L_D), h.L(L_E), (uint32_t)gm_rdi32(p + OP::SpriteSet), h.L(L_F), h.L(L_G),
                          h.L(L_H), h.L(L_I)});
            }
            h.points(gm_rdi32(p + OP::BlastValue),
                     h.px + (gm_rdi32(D + SD::OutlineRight) - gm_rdi32(D + SD::OutlineLeft)) / HALF,
                     h.py + (gm_rdi32(D + SD::OutlineBottom) - gm_rdi32(D + SD::OutlineTop)) / HALF, POINTS_EXPLODING,
                     p_player);
            h.sound(h.explosion_slot(SND_PART));
            bool any = false;
            const uint32_t parts = gk_dyn(o + OR::Parts);
            const int32_t last = gm_rdi32(o + OR::LastPart);
            for (int32_t k = 0; k <= last && !any; k++) {
                const uint32_t q = gk_elem(parts, k);
                if (!q) break;
                any = gm_rd16(q + OP::Visible) != 0;
            }
            // Losing a vital part kills the object at once; otherwise it dies when its last
            // visible part is gone. remaining keeps the overshoot from the part.
            if (gm_rd16(p + OP::Vital) != 0 || !any) h.destroy();
        }();
    }
    // Written on every path, including a miss, so a caller can loop on this value.
    gm_wr32(p_remaining, (uint32_t)remaining);
    var_clear(cpu, f.at(L_POS));
    f.ret(13, 0);
}
