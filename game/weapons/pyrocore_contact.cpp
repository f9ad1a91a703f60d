// The Pyrocore particles' contact and drawing each frame: the animation, the
// orbiting particles' hit on objects and on the enemy projectiles they
// overlap, the picture step toward each particle's sort, the selection
// flash and the rotated, tinted quad.
#include "game/weapons/weapons_internal.h"
#include "machine/hostfn.h"

namespace {
typedef rec::PyrocoreParticleRecord PP;
typedef rec::PoolBRecord BR;

enum : uint32_t { PC_D_FLASH_DIV = 0x402668u, PC_D_SWING_SCALE = 0x402660u };
// Six animation frames of five ticks make a cycle of 30 calls. Pictures 0 to 5 belong to the pods,
// 11 is where a plain particle comes to rest and 13 an orbiting one.
enum : int32_t { SLOTS_LAST = 3, BOX = 32, CENTRE = 16, HIT = 50, FLASH = 50, TICKS = 5, FRAMES_LAST = 5,
                 PIC_POD_LAST = 5, PIC_PLAIN = 11, PIC_RING = 13 };

gk_site g_contact_slot = {"g_004E09B0 PyrocoreParticles", 0};
gk_site g_contact_owner = {"g_004E09B0 Players", 0};
gk_site g_contact_pool_b = {"g_004E09B0 PoolB", 0};
gk_site g_contact_types = {"g_004E09B0 PoolATypes", 0};
gk_site g_contact_parts = {"g_004E09B0 PoolATypes parts", 0};
gk_site g_contact_frame = {"g_004E09B0 PyrocoreFrameQuads", 0};
gk_site g_contact_sprite = {"g_004E09B0 SpriteDefs", 0};

enum : uint32_t { L_FLAG7 = 0, L_FLAG8 = 4, L_EXCLUDED = 8, L_OUT_A = 12, L_OUT_B = 16, L_LEFT = 20,
                  L_FACTORS = 24 /* four Singles */, L_LOCK = 40, L_BLEND = 44, L_END = 48 };

// The enemy projectiles overlapping the particle's box: scored for the owner
// at the particle's centre and released (by index, as the release takes it).
void clear_projectiles(guest_cpu* cpu, uint32_t me, uint32_t s, uint32_t Q) {
    const uint32_t pool = gk_fixed_sa(me + me::PoolB);
    // The end of the range is read once, so a change to the counter during a release does not move
    // it. Records that have become inactive are skipped by the test below.
    const int32_t last = gm_rdi32(me + me::PoolBHighestUsed);
    for (gk_for j(me + me::LoopJ, 0, last); j.test(); j.next()) {
        const uint32_t r = gk_elem_checked(pool, j.i(), &g_contact_pool_b);
        if (!r || gm_rdi16(r + BR::Active) == 0 || gm_rdi32(r + BR::ShotNumber) < 0) continue;
        const uint32_t type = gk_elem_checked(gk_dyn(gd::PoolATypes), gm_rdi32(r + BR::GunType), &g_contact_types);
        // If the type or the part cannot be found, part is 0 and the projectile counts as one that
        // can be blocked.
        const uint32_t part =
            type ? gk_elem_checked(gk_dyn(type + rec::PoolATypeRecord::Parts), gm_rdi32(r + BR::GunPart),
                                   &g_contact_parts)
                 : 0;
        if (part && gm_rdi16(part + rec::PoolAPartRecord::Unblockable) != 0) continue;
        const double x = gm_rdi32(Q + PP::X), y = gm_rdi32(Q + PP::Y);
        const double rx = gm_rdf(r + BR::X), ry = gm_rdf(r + BR::Y);
        // The hit edges are offsets from the projectile's position, and all four tests are strict,
        // so boxes that only touch do not overlap. A particle at x 100 reaches 132 and misses a
        // projectile whose left edge is at 132.
        if (!(gk_gt(x + BOX, rx + gm_rdi32(r + BR::HitLeft)) && gk_lt(x, rx + gm_rdi32(r + BR::HitRight)) &&
              gk_gt(y + BOX, ry + gm_rdi32(r + BR::HitTop)) && gk_lt(y, ry + gm_rdi32(r + BR::HitBottom))))
            continue;
        gk_form1(cpu, me, f1::g_0050F750,
                 {(uint32_t)gk_fpi4(cpu, gm_rdf(r + BR::Damage)), gk_r4_arg((float)(x + CENTRE)),
                  gk_r4_arg((float)(y + CENTRE)), gk_r4_arg(-1.0f), s + st::PyrocoreContactOwner});
        // The release takes the index by value.
        gk_form1(cpu, me, f1::g_004AA830, {gm_rd32(me + me::LoopJ)});
    }
}
}  // namespace

// Runs each occupied slot through animation, contact, picture step, flash and drawing, in that
// order. LoopJ first serves as the projectile counter and then carries the wanted picture from the
// contact step to the picture step. The owner is chosen by the same rule as in g_004DFE20, and
// nothing advances while that player's DeathCounter is not 0.
void g_004E09B0(guest_cpu* cpu) {
    gk_frame f(cpu, L_END);
    const uint32_t me = f.arg(0), s = gk_form1_statics(me), l = f.at(0);
    const int32_t last = gm_rdi32(gd::LastPlayerIndex);
    const uint32_t W0 = gk_fixed_elem(me + me::PlayerWeapons, 0);
    const int32_t p = last != 0 && W0 && gm_rdi32(W0 + rec::PlayerWeaponRecord::ShipKind) != 0 ? 1 : 0;
    gm_wr32(s + st::PyrocoreContactOwner, (uint32_t)p);
    const uint32_t P = gk_elem_checked(gk_fixed_sa(me + me::Players), p, &g_contact_owner);
    const uint32_t W = gk_elem_checked(gk_fixed_sa(me + me::PlayerWeapons), p, &g_contact_owner);
    if (!P || !W || gm_rdi32(P + rec::PlayerRecord::DeathCounter) != 0 ||
        gm_rdi32(W + rec::PlayerWeaponRecord::ShipKind) != 0) {
        f.ret(1, 0);
        return;
    }

    for (gk_for i(me + me::LoopI, 0, SLOTS_LAST); i.test(); i.next()) {
        const uint32_t Q = gk_elem_checked(gk_fixed_sa(me + me::PyrocoreParticles), i.i(), &g_contact_slot);
        if (!Q || gm_rdi16(Q + PP::Present) == 0) continue;
        // a. Animation.
        gm_wr32(Q + PP::AnimTick, (uint32_t)gk_add32(gm_rdi32(Q + PP::AnimTick), 1));
        if (gm_rdi32(Q + PP::AnimTick) >= TICKS) {
            gm_wr32(Q + PP::AnimTick, 0);
            gm_wr32(Q + PP::AnimFrame, (uint32_t)gk_add32(gm_rdi32(Q + PP::AnimFrame), 1));
        }
        if (gm_rdi32(Q + PP::AnimFrame) > FRAMES_LAST) gm_wr32(Q + PP::AnimFrame, 0);

        // b. By sort.
        const int32_t type = gm_rdi32(Q + PP::ParticleType);
        if (type < 0) {
            const int32_t x = gm_rdi32(Q + PP::X), y = gm_rdi32(Q + PP::Y);
            gm_wr16(l + L_FLAG7, 0);
            gm_wr16(l + L_FLAG8, 0);
            gm_wr32(l + L_EXCLUDED, (uint32_t)-1);
            gm_wr32(l + L_OUT_A, 0);
            gm_wr16(l + L_OUT_B, 0);
            gk_form1(cpu, me, f1::g_004C3E10,
                     {(uint32_t)x, (uint32_t)y, (uint32_t)gk_add32(x, BOX), (uint32_t)gk_add32(y, BOX), (uint32_t)HIT,
                      l + L_FLAG7, l + L_FLAG8, l + L_EXCLUDED, l + L_OUT_A, l + L_OUT_B,
                      s + st::PyrocoreContactOwner, l + L_LEFT});
            clear_projectiles(cpu, me, s, Q);
            // This has to follow clear_projectiles, which uses LoopJ as its counter and would
            // overwrite the wanted picture.
            gm_wr32(me + me::LoopJ, PIC_RING);
        } else if (type == 0) {
            gm_wr32(me + me::LoopJ, PIC_PLAIN);
        } else {
            gm_wr32(me + me::LoopJ, gm_rd32(Q + PP::AnimFrame));
            gm_wr32(Q + PP::Angle, (uint32_t)gk_add32(gm_rdi32(Q + PP::Angle), -1));
        }

        // c. Picture step.
        if (gm_rdi32(Q + PP::AnimTick) == 0) {
            const int32_t target = gm_rdi32(me + me::LoopJ), shown = gm_rdi32(Q + PP::ShownFrame);
            if (target > shown) gm_wr32(Q + PP::ShownFrame, (uint32_t)(shown + 1));
            else if (target < shown) {
                // The pod animation closes its loop here. Without this case the step from 5 to 0
                // would run backward through 4, 3, 2 and 1.
                if (target == 0 && shown == PIC_POD_LAST) gm_wr32(Q + PP::ShownFrame, 0);
                else gm_wr32(Q + PP::ShownFrame, (uint32_t)gk_add32(shown, -1));
            }
        }
        // d. Flash.
        if (gm_rdi32(Q + PP::SelectFlash) > 0) gm_wr32(Q + PP::SelectFlash, (uint32_t)(gm_rdi32(Q + PP::SelectFlash) - 1));

        // e. Drawing.
        if (gm_rdi16(me + me::DrawThisFrame) == 0) continue;
        // Only the upper side is corrected here; a negative picture fails the lookup below.
        if (gm_rdi32(Q + PP::ShownFrame) > PIC_RING) gm_wr32(Q + PP::ShownFrame, 0);
        const int32_t x = gm_rdi32(Q + PP::X), y = gm_rdi32(Q + PP::Y);
        // The particle's box at its current position goes into this shared rectangle, while the
        // sprite's own rectangle is taken from SpriteDefs.
        const uint32_t rect = me + me::SrcRect;
        gm_wr32(rect + 0, (uint32_t)x);
        gm_wr32(rect + 4, (uint32_t)y);
        gm_wr32(rect + 8, (uint32_t)gk_add32(x, BOX));
        gm_wr32(rect + 12, (uint32_t)gk_add32(y, BOX));
        // The flash has already been counted down, so after a selection SelectFlash is 49 at the
        // first drawing and c is 1 over the divisor. It climbs to 50 over the divisor as the flash
        // runs out.
        const float c = gk_r4((double)(FLASH - gm_rdi32(Q + PP::SelectFlash)) / gk_lit_r8(PC_D_FLASH_DIV));
        gm_wrf(l + L_FACTORS + 0, c);
        gm_wrf(l + L_FACTORS + 4, 1.0f);
        gm_wrf(l + L_FACTORS + 8, c);
        gm_wrf(l + L_FACTORS + 12, 1.0f);
        const uint32_t sa = gk_dyn(gd::SpriteDefs);
        // The lock keeps the array from being resized while the address of one of its elements is
        // in use. Every lock needs its unlock, which is why the exit for a missing picture comes
        // only after the unlock.
        gk_import(cpu, "__vbaAryLock", {l + L_LOCK, sa});
        // A ShownFrame from a save can be negative: that slot draws nothing this frame.
        const uint32_t ke = gk_elem_checked(gk_fixed_sa(me + me::PyrocoreFrameQuads), gm_rdi32(Q + PP::ShownFrame),
                                            &g_contact_frame);
        const int32_t k = ke ? gm_rdi32(ke) : 0;
        // Gives -1 for even slots and 1 for odd ones, so neighbouring slots turn in opposite
        // directions for the same Swing.
        const int32_t sign = 2 * (i.i() % 2) - 1;
        const int32_t angle = gk_fpi4(cpu, sign * -(double)gm_rdf(Q + PP::Swing) * gk_lit_r8(PC_D_SWING_SCALE));
        // When the picture lookup failed, k is 0 only as a filler; testing ke keeps sprite 0 from
        // being drawn in its place.
        const gk_ref def = ke ? gk_index(sa, k, &g_contact_sprite) : gk_ref{};
        if (def.ok())
            gk_form1(cpu, me, f1::g_005065F0,
                     {(uint32_t)k, def.a + rec::SpriteDefRecord::SrcRect, rect, l + L_FACTORS, l + L_FACTORS + 4,
                      l + L_FACTORS + 8, l + L_FACTORS + 12, (uint32_t)angle});
        gk_import(cpu, "__vbaAryUnlock", {l + L_LOCK});
        if (!ke) continue;
        gm_wr16(l + L_BLEND, 0);
        gk_form1(cpu, me, f1::g_005072D0, {(uint32_t)k, l + L_BLEND});
    }
    f.ret(1, 0);
}
