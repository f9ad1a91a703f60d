// The effect pool: 301 running effects, each a definition of the stage with
// one keyframed path state per path; creation and release.
#include "game/effects/effects_internal.h"
#include "vbrt/variant.h"

namespace {
typedef rec::EffectRecord ER;
typedef rec::EffectDefRecord DR;
typedef rec::EffectPathState PS;

gk_site s_create_def = {"g_004A88E0 EffectDefs", 0};
gk_site s_create_layer = {"g_004A88E0 SlotPoolSettings", 0};
gk_site s_release = {"g_004A8AE0 EffectPool", 0};

enum : uint32_t { L_TEMP = 0, L_END = 16 };
}  // namespace

uint32_t fx_effect(int32_t i) { return gk_fixed_elem(gd::EffectPool, i); }

void g_004A88E0(guest_cpu* cpu) {
    gk_frame f(cpu, L_END);
    const uint32_t me = f.arg(0), layer_a = f.arg(1), def_a = f.arg(2), posy_a = f.arg(3), posx = f.arg(4);
    const uint32_t st = gk_form1_statics(me);
    // The definition and the layer come from the stage file or a script: a call naming either outside its
    // table is ignored.
    const gk_ref d = gk_index(gk_dyn(gd::EffectDefs), gm_rdi32(def_a), &s_create_def);
    const gk_ref t = gk_index(gk_fixed_sa(gd::SlotPoolSettings), gm_rdi32(layer_a), &s_create_layer);
    if (!d.ok() || !t.ok()) return f.ret(5, 0);

    // 1.
    for (gk_for l(st + st::EffectAllocIndex, gm_rdi32(gd::EffectFirstFree), FX_EFFECT_LAST); l.test(); l.next()) {
        const int32_t i = l.i();
        const uint32_t r = fx_effect(i);
        if (!r || gm_rd16(r + ER::Active) != 0) continue;
        // 1.1
        gm_wr16(r + ER::Active, GK_TRUE);
        gm_wr32(r + ER::DefIndex, gm_rd32(def_a));
        // 1.2-1.3
        if (d.rdi16(DR::ScrollsWithLayer) != 0) {
            gm_wrf(r + ER::OffsetX,
                   gk_r4((double)t.rdf(rec::SlotPoolSettingRecord::ScrollFraction) + gk_lit_r8(FX_D_EFFECT_ENTRY)));
            gm_wrf(r + ER::OffsetY, (float)gm_rdi32(posy_a));
        } else {
            gm_wrf(r + ER::OffsetX, 0.0f);
            gm_wrf(r + ER::OffsetY, 0.0f);
        }
        // 1.4 An explicit X places the effect whatever the definition says.
        if ((gk_import(cpu, "#592", {posx}) & 0xFFFFu) == 0) {
            const uint32_t v = gk_import_cd(cpu, "__vbaVarVargNofree", f.at(L_TEMP), posx);
            gm_wrf(r + ER::OffsetX, gk_r4(gk_import_fp(cpu, "__vbaR4Var", {v})));
            gm_wrf(r + ER::OffsetY, (float)gm_rdi32(posy_a));
        }
        // 1.5
        gm_wr32(r + ER::Tick, 0);
        gm_wr32(r + ER::Layer, gm_rd32(layer_a));
        // 1.6 Fresh zeroed path states; with no path the record keeps the array it had.
        const int32_t last = d.rdi32(DR::LastPath);
        if (last >= 0)
            gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, PS::SIZE, r + ER::PathStates, 0, 1, (uint32_t)last, 0});
        // 1.7
        for (gk_for j(st + st::EffectAllocPath, 0, last); j.test(); j.next()) {
            const uint32_t s = gk_elem(gk_dyn(r + ER::PathStates), j.i());
            if (!s) continue;
            gm_wr16(s + PS::Visible, 0);
            gm_wr32(s + PS::Keyframe, 0);
        }
        // 1.8
        if (i > gm_rdi32(gd::EffectHighestUsed)) gm_wr32(gd::EffectHighestUsed, (uint32_t)i);
        gm_wr32(gd::EffectFirstFree, (uint32_t)gk_add32(i, 1));
        break;
    }
    f.ret(5, 0);
}

void g_004A8AE0(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    const int32_t index = gm_rdi32(ARG(1));
    const uint32_t st = gk_form1_statics(me);
    const gk_ref r = gk_index(gk_fixed_sa(gd::EffectPool), index, &s_release);
    if (r.ok()) {
        // 1.-3.
        r.wr16(ER::Active, 0);
        gk_import(cpu, "__vbaErase", {0, r.a + ER::PathStates});
        if (gm_rdi32(gd::EffectFirstFree) > index) gm_wr32(gd::EffectFirstFree, (uint32_t)index);
        // 4. The highest record still running, or -1.
        if (index == gm_rdi32(gd::EffectHighestUsed)) {
            gk_for j(st + st::EffectScanIndex, index, 0, -1);
            for (; j.test(); j.next()) {
                const uint32_t x = fx_effect(j.i());
                if (x && gm_rd16(x + ER::Active) != 0) break;
            }
            gm_wr32(gd::EffectHighestUsed, (uint32_t)j.i());
        }
    }
    RET(2, 0);
}
