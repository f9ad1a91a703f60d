// The player shot pool: taking a free record for a new shot and giving one
// back. A pool is not a player: the creator chooses the pool, the record's
// Owner is the player credited with its hits.
#include "game/weapons/weapons_internal.h"
#include "vbrt/variant.h"

namespace {
typedef rec::ShotRecord SR;

gk_site g_create_pool = {"g_004DD0F0 pool counters", 0};
gk_site g_create_shot = {"g_004DD0F0 PlayerShots", 0};
gk_site g_release_pool = {"g_004D36D0 pool counters", 0};
gk_site g_release_shot = {"g_004D36D0 PlayerShots", 0};
}  // namespace

float wp_rnd(guest_cpu* cpu, uint32_t missing) {
    // The routine leaves its result on the FPU stack. The pop below fetches it and keeps that
    // stack balanced.
    gk_slot(cpu, lit::RndSlot, {missing});
    return gk_r4(fpu_pop(cpu));
}

// slot_var is the address of the sound slot, not its value. With sound switched off nothing is
// built or called.
void wp_play(guest_cpu* cpu, uint32_t me, uint32_t slot_var, int32_t flags) {
    if (gm_rdi16(gd::SoundEnabled) == 0) return;
    enum : uint32_t { START = 0, VOLUME = 16, MISSING = 32, FLAGS = 48, END = 52 };
    gk_frame f(cpu, END);
    gm_wr32(f.at(FLAGS), (uint32_t)flags);
    var_set_i2(f.at(START), 0);
    // The volume goes by reference: the variant holds the address of the setting, not a copy.
    gm_wr16(f.at(VOLUME), VT_I4 | VT_BYREF);
    gm_wr32(f.at(VOLUME) + 8, gd::SoundVolume);
    // An error variant marked as missing stands for an omitted optional argument; the same one
    // serves for both of the last two.
    var_set_error(f.at(MISSING), VAR_MISSING);
    gk_form1(cpu, me, f1::g_004EEAA0, {slot_var, f.at(FLAGS), f.at(START), f.at(VOLUME), f.at(MISSING), f.at(MISSING)});
    gk_import(cpu, "__vbaFreeVarList", {3, f.at(START), f.at(VOLUME), f.at(MISSING)});
}

// Takes the first inactive record from the pool's first-free mark upward and fills it. Level
// arrives by value, while the other shot values arrive as addresses.
void g_004DD0F0(guest_cpu* cpu) {
    const uint32_t me = ARG(0), pool_var = ARG(1), kind = ARG(2), x = ARG(3), y = ARG(4), vx = ARG(5), vy = ARG(6);
    const uint32_t level = ARG(7), strength = ARG(8), owner = ARG(9);
    gk_slot(cpu, lit::OnErrorSlot, {0xFFFFFFFFu});

    const int32_t p = gm_rdi32(pool_var);
    const gk_ref first_free = gk_index(gk_fixed_sa(me + me::ShotFirstFree), p, &g_create_pool);
    const gk_ref highest = gk_index(gk_fixed_sa(me + me::ShotHighestUsed), p, &g_create_pool);
    // The search starts at the first free slot; one outside the pool (a
    // damaged counter) is skipped, the site logging it once.
    uint32_t r = 0;
    int32_t n = first_free.rdi32(0, WP_SHOT_LAST + 1);
    if (n < 0) {
        wp_shot(me, p, n, &g_create_shot);
        n = 0;
    }
    for (; n <= WP_SHOT_LAST; n++) {
        r = wp_shot(me, p, n, &g_create_shot);
        if (r && gm_rdi16(r + SR::Active) == 0) break;
    }
    // With the pool full the shot is dropped without an error, and neither the counters nor the
    // running total change.
    if (n > WP_SHOT_LAST) { RET(10, 0); return; }

    gm_wr32(r + SR::Kind, gm_rd32(kind));
    gm_wr32(r + SR::PosX, gm_rd32(x));
    gm_wr32(r + SR::PosY, gm_rd32(y));
    gm_wr32(r + SR::VelX, gm_rd32(vx));
    gm_wr32(r + SR::VelY, gm_rd32(vy));
    gm_wr32(r + SR::Level, level);
    gm_wr32(r + SR::Strength, gm_rd32(strength));
    gm_wr16(r + SR::Active, GK_TRUE);
    gm_wr32(r + SR::Counter, 0);
    gm_wr32(r + SR::State, 0);
    gm_wr32(r + SR::Owner, gm_rd32(owner));
    if (n > highest.rdi32(0)) highest.wr32(0, (uint32_t)n);
    // The mark is only a lower bound for the search: taking slot 3 sets it to 4, even if 4 is in
    // use, and the next search steps over it.
    first_free.wr32(0, (uint32_t)(n + 1));

    // The running total lives in player 0's record whoever fired.
    const uint32_t p0 = gk_fixed_elem(me + me::Players, 0);
    if (p0) {
        // The total grows by the shot's strength, not by one per shot.
        double sum = (double)gm_rdi32(p0 + rec::PlayerRecord::ShotsFired) + (double)gm_rdf(strength);
        gm_wr32(p0 + rec::PlayerRecord::ShotsFired, (uint32_t)gk_fpi4(cpu, sum));
    }
    RET(10, 0);
}

void g_004D36D0(guest_cpu* cpu) {
    const uint32_t me = ARG(0), pool_var = ARG(1), slot_var = ARG(2);
    const uint32_t statics = gk_form1_statics(me);
    const int32_t p = gm_rdi32(pool_var);
    const gk_ref first_free = gk_index(gk_fixed_sa(me + me::ShotFirstFree), p, &g_release_pool);
    const gk_ref highest = gk_index(gk_fixed_sa(me + me::ShotHighestUsed), p, &g_release_pool);

    // The mark is only ever lowered here, so no free slot lies below it and the next search cannot
    // miss this one.
    if (first_free.ok() && first_free.rdi32(0) > gm_rdi32(slot_var)) first_free.wr32(0, gm_rd32(slot_var));
    const uint32_t r = wp_shot(me, p, gm_rdi32(slot_var), &g_release_shot);
    if (r) gm_wr16(r + SR::Active, GK_FALSE);
    // Only the release of the highest slot can lower the highest mark. With 0, 2 and 5 active,
    // releasing 5 scans down from 4 and stores 2; an empty pool stores -1.
    if (highest.ok() && gm_rdi32(slot_var) == highest.rdi32(0)) {
        int32_t found = -1, start = gm_rdi32(slot_var) - 1;
        if (start > WP_SHOT_LAST) {
            wp_shot(me, p, start, &g_release_shot);
            start = WP_SHOT_LAST;
        }
        for (gk_for l(statics + st::ShotReleaseIndex, start, 0, -1); l.test(); l.next()) {
            const uint32_t e = wp_shot(me, p, l.i(), &g_release_shot);
            if (e && gm_rdi16(e + SR::Active) != 0) { found = l.i(); break; }
        }
        highest.wr32(0, (uint32_t)found);
    }
    RET(3, 0);
}
