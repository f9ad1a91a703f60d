// The delayed explosion: the object stays drawn as it was for 40 frames; on
// the first, its guns go and every large visible part gets flashes at random
// points of its solid box, timed to go off with the blast; on the 40th every
// visible part blows up and the object is released.
#include "game/objects/objects_internal.h"
#include "vbrt/variant.h"

namespace {
using SD = rec::SpriteDefRecord;
using RR = rec::RectRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;

enum : uint32_t {
    LIT_DEBRIS_OFFSET = 0x401890u,   // Double: added to a debris point's position
    LIT_FLASH_OFFSET = 0x401748u,    // Single: the main flash sits this far up and left of its point
    LIT_SPARK_SCALE = 0x401410u,     // Single: scale of the second particle's random kind parameter
};
enum : int32_t {
    LENGTH = 40,
    DEBRIS_MIN = 30, DEBRIS_PER = 200,
    FLASH_SIZE = 40, FLASH_DELAY = 40, FLASH_LIFE = 5, FLASH_KIND = 1,
    SPARK_DELAY = 10, SPARK_LIFE = 30, SPARK_KIND = 4,
    GLOW_LIFE = 25, GLOW_KIND = 2,
};
// Code immediates of the particle calls.
const float WHITE = 1.0f, GLOW_PARAM = 5.0f;

void particle(guest_cpu* cpu, ob_upd* u, float x, float y, int32_t size, int32_t delay, int32_t life, int32_t kind,
              float param) {
    gm_wrf(u->at(OBU_A), 0.0f);
    gm_wrf(u->at(OBU_B), 0.0f);
    gm_wrf(u->at(OBU_C), WHITE);
    gm_wrf(u->at(OBU_D), WHITE);
    gm_wrf(u->at(OBU_E), WHITE);
    gm_wr32(u->at(OBU_F), (uint32_t)delay);
    gm_wr32(u->at(OBU_G), (uint32_t)life);
    gm_wr32(u->at(OBU_H), (uint32_t)kind);
    gm_wrf(u->at(OBU_ANGLE), param);
    gk_form1(cpu, u->me, f1::g_004EA7E0,
             {gk_r4_arg(x), gk_r4_arg(y), u->at(OBU_A), u->at(OBU_B), u->at(OBU_C), u->at(OBU_D), u->at(OBU_E),
              (uint32_t)size, u->at(OBU_F), u->at(OBU_G), u->at(OBU_H), u->at(OBU_ANGLE)});
}

double rnd(guest_cpu* cpu, ob_upd* u) {
    var_set_error(u->at(OBU_MISSING), VAR_MISSING);
    return gk_import_fp(cpu, "#593", {u->at(OBU_MISSING)});
}

// The flashes over the solid box of part p (image record D), when it is large enough.
void debris(guest_cpu* cpu, ob_upd* u, uint32_t o, uint32_t p, uint32_t D) {
    const int32_t w = gm_rdi32(D + SD::OutlineRight) - gm_rdi32(D + SD::OutlineLeft);
    const int32_t h = gm_rdi32(D + SD::OutlineBottom) - gm_rdi32(D + SD::OutlineTop);
    if (!(w > DEBRIS_MIN && h > DEBRIS_MIN)) return;
    // An Integer sum in the game; image sizes stay far below its range.
    const int32_t n = (int16_t)((gm_rdi16(D + SD::TexWidth) + gm_rdi16(D + SD::TexHeight)) / DEBRIS_PER + 1);
    const double d1 = gk_lit_r8(LIT_DEBRIS_OFFSET);
    const uint32_t wx = u->st + st::ObjWorkX, wy = u->st + st::ObjWorkY;
    for (gk_for k(u->st + st::ObjInnerIndex, 0, n); k.test(); k.next()) {
        const double rx = rnd(cpu, u);
        gm_wrf(wx, gk_r4((double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX) + gk_fpi4(cpu, rx * (w - DEBRIS_MIN)) +
                         gm_rdi32(D + SD::OutlineLeft) + d1));
        const double ry = rnd(cpu, u);
        gm_wrf(wy, gk_r4((double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY) + gk_fpi4(cpu, ry * (h - DEBRIS_MIN)) +
                         gm_rdi32(D + SD::OutlineTop) + d1));
        const double s1 = gk_lit_r4(LIT_FLASH_OFFSET);
        particle(cpu, u, gk_r4(gm_rdf(wx) - s1), gk_r4(gm_rdf(wy) - s1), FLASH_SIZE, FLASH_DELAY, FLASH_LIFE,
                 FLASH_KIND, 0.0f);
        const int32_t q = gk_fpi4(cpu, rnd(cpu, u) * gk_lit_r4(LIT_SPARK_SCALE));
        particle(cpu, u, gm_rdf(wx), gm_rdf(wy), 0, SPARK_DELAY, SPARK_LIFE, SPARK_KIND, (float)q);
        particle(cpu, u, gm_rdf(wx), gm_rdf(wy), 0, 0, GLOW_LIFE, GLOW_KIND, GLOW_PARAM);
    }
}
}  // namespace

int ob_death_delayed_explosion(guest_cpu* cpu, ob_upd* u) {
    const uint32_t o = u->object();
    const int32_t c = gm_rdi32(o + OR::StateTimer);
    for (gk_for j(u->st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
        const uint32_t parts = gk_dyn(o + OR::Parts);
        gk_import(cpu, "__vbaAryLock", {u->at(OBU_PART_LOCK), parts});
        const uint32_t p = gk_elem(parts, j.i());
        if (p && gm_rd16(p + OP::Visible) != 0) {
            const uint32_t D = ob_take_image(u, p);
            ob_draw_frozen(cpu, u, p, true);
            if (c == 0 && D) debris(cpu, u, o, p, D);
        }
        gk_import(cpu, "__vbaAryUnlock", {u->at(OBU_PART_LOCK)});
    }
    if (c == 0) ob_release_guns(cpu, u);
    gm_wr32(o + OR::StateTimer, gm_rd32(o + OR::StateTimer) + 1);
    if (gm_rdi32(o + OR::StateTimer) != LENGTH) return OB_NEXT;
    for (gk_for j(u->st + st::ObjPartIndex, 0, gm_rdi32(o + OR::LastPart)); j.test(); j.next()) {
        const uint32_t p = gk_elem(gk_dyn(o + OR::Parts), j.i());
        if (!p || gm_rd16(p + OP::Visible) == 0) continue;
        const uint32_t D = ob_take_image(u, p);
        if (!D) {   // an empty image leaves no sparks or burst
            ob_blast_tally(cpu, u, p);
            continue;
        }
        const double px = (double)gm_rdf(o + OR::X) + gm_rdf(p + OP::OffsetX);
        const double py = (double)gm_rdf(o + OR::Y) + gm_rdf(p + OP::OffsetY);
        ob_part_blast(cpu, u, p, px + gm_rdi32(D + SD::SrcRect + RR::Left), py + gm_rdi32(D + SD::OutlineTop),
                      px + gm_rdi32(D + SD::SrcRect + RR::Right), py + gm_rdi32(D + SD::OutlineBottom));
    }
    return OB_RELEASE;
}
