// The frozen sequence (the parts stay drawn where they are, and nothing ends
// it) and the part-by-part sequence: the guns go, then the visible parts blow
// up one at a time, last part first, every 10 frames, and the part below the
// one that just went gets three particles; the frame that finds no visible
// part left releases the object.
#include "game/objects/objects_internal.h"

namespace {
using SD = rec::SpriteDefRecord;
using RR = rec::RectRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;

enum : uint32_t {
    LIT_SPARK_INSET = 0x401898u,   // Double: the sparks lie this far inside the part's box
};
enum : int32_t {
    S_NONE = 0, S_MET = 1, S_BLEW = 2, S_NEXT_DONE = 3,
    BLOW_INTERVAL = 10,
    SPARK_GROUP = 1, EXPLOSION_SPARKS = 150,
    NEXT_PARTICLES = 3, NEXT_PARTICLE_LIFE = 30,
    DEBRIS_LIFE = 100, DEBRIS_KIND = 12, DEBRIS_SHRINK = 10,
    HALF = 2,
};
// Code immediates of the particle calls.
const float NEXT_PARTICLE_SCALE = 1.0f;
const float DEBRIS_VX = 0.2f, DEBRIS_VY = -0.1f;

// The three particles over the part below the one that just blew up.
void next_particles(guest_cpu* cpu, ob_upd* u, uint32_t D, double px, double py) {
    for (int n = 0; n < NEXT_PARTICLES; n++) {
        gm_wr32(u->at(OBU_A), 0);
        gm_wr32(u->at(OBU_B), 0);
        gm_wr32(u->at(OBU_C), 0);
        gm_wr32(u->at(OBU_D), 0);
        gm_wrf(u->at(OBU_E), NEXT_PARTICLE_SCALE);
        gm_wr32(u->at(OBU_F), 0);
        gm_wr32(u->at(OBU_G), (uint32_t)NEXT_PARTICLE_LIFE);
        gm_wrf(u->at(OBU_H), 0.0f);
        gm_wrf(u->at(OBU_ANGLE), (float)(gm_rdi32(D + SD::SrcRect + RR::Right) - gm_rdi32(D + SD::SrcRect + RR::Left)));
        gk_form1(cpu, u->me, f1::g_004EA7E0,
                 {gk_r4_arg(gk_r4(px)), gk_r4_arg(gk_r4(py)), u->at(OBU_A), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D),
                  u->at(OBU_E),
                  (uint32_t)(gm_rdi32(D + SD::SrcRect + RR::Bottom) - gm_rdi32(D + SD::SrcRect + RR::Top)),
                  u->at(OBU_F), u->at(OBU_G), u->at(OBU_H), u->at(OBU_ANGLE)});
    }
}

// Part p blows up: sparks over its solid rows, a debris particle of its own image.
void blow_up(guest_cpu* cpu, ob_upd* u, uint32_t p, uint32_t D, double px, double py) {
    const double k = gk_lit_r8(LIT_SPARK_INSET);
    gm_wr32(u->at(OBU_A), (uint32_t)SPARK_GROUP);
    gm_wr32(u->at(OBU_B), (uint32_t)gk_fpi4(cpu, px + gm_rdi32(D + SD::SrcRect + RR::Right) - k));
    gm_wr32(u->at(OBU_C), (uint32_t)gk_fpi4(cpu, py + gm_rdi32(D + SD::OutlineBottom) - k));
    gm_wrf(u->at(OBU_D), 0.0f);
    gk_form1(cpu, u->me, f1::g_004EDAE0,
             {u->at(OBU_A), (uint32_t)EXPLOSION_SPARKS,
              (uint32_t)gk_fpi4(cpu, px + gm_rdi32(D + SD::SrcRect + RR::Left) + k),
              (uint32_t)gk_fpi4(cpu, py + gm_rdi32(D + SD::OutlineTop) + k), u->at(OBU_B), u->at(OBU_C),
              u->at(OBU_D)});
    gm_wrf(u->at(OBU_A), DEBRIS_VX);
    gm_wrf(u->at(OBU_B), DEBRIS_VY);
    gm_wrf(u->at(OBU_C), 0.0f);
    gm_wrf(u->at(OBU_D), (float)gm_rdi32(p + OP::SpriteEntry));
    gm_wrf(u->at(OBU_E), (float)gm_rdi32(p + OP::AnimCounter));
    gm_wrf(u->at(OBU_F), 0.0f);
    gm_wr32(u->at(OBU_G), (uint32_t)DEBRIS_LIFE);
    gm_wr32(u->at(OBU_H), (uint32_t)DEBRIS_KIND);
    gm_wrf(u->at(OBU_ANGLE),
           (float)((gm_rdi16(D + SD::TexWidth) + gm_rdi16(D + SD::TexHeight)) / HALF - DEBRIS_SHRINK));
    gk_form1(cpu, u->me, f1::g_004EA7E0,
             {gk_r4_arg(gk_r4(px)), gk_r4_arg(gk_r4(py)), u->at(OBU_A), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D),
              u->at(OBU_E), gm_rd32(p + OP::SpriteSet), u->at(OBU_F), u->at(OBU_G), u->at(OBU_H),
              u->at(OBU_ANGLE)});
}
}  // namespace

int ob_death_frozen(guest_cpu* cpu, ob_upd* u) {
    if (gm_rd16(u->me + me::DrawThisFrame) == 0) return OB_NEXT;
    const uint32_t o = u->object();
    for (gk_for j(u->st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
        const uint32_t parts = gk_dyn(o + OR::Parts);
        gk_import(cpu, "__vbaAryLock", {u->at(OBU_PART_LOCK), parts});
        const uint32_t p = gk_elem(parts, j.i());
        if (p && gm_rd16(p + OP::Visible) != 0) {
            ob_take_image(u, p);
            ob_draw_frozen(cpu, u, p);
        }
        gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_PART_LOCK)});
    }
    return OB_NEXT;
}

int ob_death_part_by_part(guest_cpu* cpu, ob_upd* u) {
    const uint32_t o = u->object();
    if (gm_rdi32(o + OR::StateTimer) == 0) ob_release_guns(cpu, u);
    gm_wr32(o + OR::StateTimer, gm_rd32(o + OR::StateTimer) - 1);
    const uint32_t s = u->st + st::ObjInnerIndex;
    gm_wr32(s, (uint32_t)S_NONE);
    for (gk_for j(u->st + st::ObjPartIndex, gm_rdi32(o + OR::LastPart), 0, -1); j.test(); j.next()) {
        const uint32_t parts = gk_dyn(o + OR::Parts);
        gk_import(cpu, "__vbaAryLock", {u->at(OBU_PART_LOCK), parts});
        const uint32_t p = gk_elem(parts, j.i());
        if (p && gm_rd16(p + OP::Visible) != 0) {
            if (gm_rdi32(s) == S_NONE) gm_wr32(s, (uint32_t)S_MET);
            const uint32_t D = ob_take_image(u, p);
            ob_draw_frozen(cpu, u, p);
            const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
            const double py = (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY);
            if (gm_rdi32(s) == S_BLEW) {
                if (D) next_particles(cpu, u, D, px, py);
                gm_wr32(s, (uint32_t)S_NEXT_DONE);
            }
            if (gm_rdi32(o + OR::StateTimer) < 1) {
                gm_wr32(s, (uint32_t)S_BLEW);
                gm_wr16(p + OP::Visible, 0);
                gm_wr32(o + OR::StateTimer, (uint32_t)BLOW_INTERVAL);
                if (D) blow_up(cpu, u, p, D, px, py);   // an empty image leaves no sparks or debris
                ob_blast_tally(cpu, u, p);
            }
        }
        gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_PART_LOCK)});
    }
    return gm_rdi32(s) == S_NONE ? OB_RELEASE : OB_NEXT;
}
