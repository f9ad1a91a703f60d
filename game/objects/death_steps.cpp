// Steps the death sequences share: releasing the object's guns, the
// bookkeeping of a part that blows up, and drawing a part where it stands.
#include "game/objects/objects_internal.h"

namespace {
gk_site s_set = {"ob_draw_frozen SpriteSets", 0};

using SD = rec::SpriteDefRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;

enum : uint32_t {
    LIT_ZERO = 0x401400u,          // Single: the zero of angles
    LIT_SPARK_INSET = 0x401898u,   // Double: the sparks lie this far inside the blast
};
enum : int32_t {
    SND_SMALL = 1, SND_LARGE = 2, LARGE_BLAST = 1500,
    TALLY_STEP = 500,
    TWO_PLAYERS = 1,
    SPARK_GROUP = 1, EXPLOSION_SPARKS = 150,
};
}  // namespace

// Scans pool A up to its highest used slot and hands the slot number of each active record owned
// by this object to g_004AA010. The loop counts in ObjPartIndex, the cell the part loops use, so
// this must not be called inside one.
void ob_release_guns(guest_cpu* cpu, ob_upd* u) {
    const int32_t i = u->i();
    for (gk_for k(u->st + st::ObjPartIndex, 0, gm_rdi32(u->me + me::PoolAHighestUsed)); k.test(); k.next()) {
        const uint32_t g = gk_fixed_elem(u->me + me::PoolA, k.i());
        if (g && gm_rd16(g + rec::PoolARecord::Active) != 0 && gm_rdi32(g + rec::PoolARecord::OwnerObject) == i)
            gk_form1(cpu, u->me, f1::g_004AA010, {(uint32_t)k.i()});
    }
}

void ob_blast_tally(guest_cpu* cpu, ob_upd* u, uint32_t p) {
    const uint32_t p0 = gk_fixed_elem(u->me + me::Players, 0);
    // The count goes to player 0 and rises by one per part, not per object.
    if (p0) gm_wr32(p0 + rec::PlayerRecord::EnemiesDestroyed, gm_rd32(p0 + rec::PlayerRecord::EnemiesDestroyed) + 1);
    const uint32_t beam = gk_fixed_elem(u->me + me::BeamStates, 0);
    const int32_t blast = gm_rdi32(p + OP::BlastValue);
    // The tally is skipped only when beam record 0 is firing and the last player index is not 1; a
    // null beam record counts as not firing. Integer division makes a blast value of 1499 add 3
    // and 1500 add 4.
    if (!beam || gm_rd16(beam + rec::BeamStateRecord::BeamFiring) == 0 || gm_rdi32(gd::LastPlayerIndex) == TWO_PLAYERS)
        gm_wr32(u->me + me::HitTally, (uint32_t)(gm_rdi32(u->me + me::HitTally) + blast / TALLY_STEP + 1));
    ob_explosion_sound(cpu, u, blast < LARGE_BLAST ? SND_SMALL : SND_LARGE);
}

void ob_draw_frozen(guest_cpu* cpu, ob_upd* u, uint32_t p, bool round_edges) {
    if (gm_rd16(u->me + me::DrawThisFrame) == 0) return;
    const uint32_t o = u->object();
    gk_ref S = gk_index(gk_dyn(gd::SpriteSets), gm_rdi32(p + OP::SpriteSet), &s_set);
    // No part is passed here, so the caller has to run ob_take_image for the same p first.
    const uint32_t D = ob_image_def(u);
    if (!S.ok() || !D) return;   // an empty image is not drawn
    const uint32_t image = u->st + st::ObjImage;
    const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
    const double py = (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY);
    const uint32_t flag = u->at(OBU_FLAG);
    if (S.rdi16(rec::SpriteSetRecord::DrawAsQuad) != 0) {
        // An unrotated quad gets its tint here and shares the plain draw call, with the flag True.
        // A turned one is left to ob_rotated_quad, the only path that uses round_edges.
        if (gk_eq(gm_rdf(p + OP::Angle), gk_lit_r4(LIT_ZERO))) {
            gk_form1(cpu, u->me, f1::g_005064E0,
                     {image, gm_rd32(p + OP::Tint), gm_rd32(p + OP::Tint + 4), gm_rd32(p + OP::Tint + 8),
                      gm_rd32(p + OP::Tint + 12)});
            gm_wr32(flag, (uint32_t)-1);   // True as a Long
            gk_form1(cpu, u->me, f1::g_004D1190,
                     {image, (uint32_t)gk_fpi4(cpu, px), (uint32_t)gk_fpi4(cpu, py), flag});
        } else {
            ob_rotated_quad(cpu, u, p, D, px, py, round_edges);
            gm_wr32(flag, 0);
            gk_form1(cpu, u->me, f1::g_005072D0, {gm_rd32(image), flag});
        }
        return;
    }
    gm_wr32(flag, 0);
    gk_form1(cpu, u->me, f1::g_004D1190, {image, (uint32_t)gk_fpi4(cpu, px), (uint32_t)gk_fpi4(cpu, py), flag});
}

// Sparks fill the rectangle drawn in by k on each side, while the burst gets it whole. Their
// corners stay in order only if it is more than 2k wide and high. The tally runs with or without
// the burst.
void ob_part_blast(guest_cpu* cpu, ob_upd* u, uint32_t p, double l, double t, double r, double b, bool burst) {
    const double k = gk_lit_r8(LIT_SPARK_INSET);
    gm_wr32(u->at(OBU_A), (uint32_t)SPARK_GROUP);
    gm_wr32(u->at(OBU_B), (uint32_t)gk_fpi4(cpu, r - k));
    gm_wr32(u->at(OBU_C), (uint32_t)gk_fpi4(cpu, b - k));
    gm_wrf(u->at(OBU_D), 0.0f);
    gk_form1(cpu, u->me, f1::g_004EDAE0,
             {u->at(OBU_A), (uint32_t)EXPLOSION_SPARKS, (uint32_t)gk_fpi4(cpu, l + k), (uint32_t)gk_fpi4(cpu, t + k),
              u->at(OBU_B), u->at(OBU_C), u->at(OBU_D)});
    if (burst) {
        // The burst reuses the spark call's cells, so they are refilled only after that call.
        gm_wrf(u->at(OBU_A), gk_r4(l));
        gm_wrf(u->at(OBU_B), gk_r4(t));
        gm_wrf(u->at(OBU_C), gk_r4(r));
        gm_wrf(u->at(OBU_D), gk_r4(b));
        gk_form1(cpu, u->me, f1::g_004EABE0, {u->at(OBU_A), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D)});
    }
    ob_blast_tally(cpu, u, p);
}

void ob_draw_visible_parts(guest_cpu* cpu, ob_upd* u) {
    const uint32_t o = u->object();
    for (gk_for j(u->st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
        const uint32_t parts = gk_dyn(o + OR::Parts);
        gk_import(cpu, "__vbaAryLock", {u->at(OBU_PART_LOCK), parts});
        const uint32_t p = gk_elem(parts, j.i());
        if (p && gm_rd16(p + OP::Visible) != 0) {
            // The image is taken again for each part, right before its draw, because
            // ob_draw_frozen works from the shared image cell.
            ob_take_image(u, p);
            ob_draw_frozen(cpu, u, p, true);
        }
        gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_PART_LOCK)});
    }
}
