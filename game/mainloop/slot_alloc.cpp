// Object creation: a new enemy or stage object goes into the first free
// slot of the object table at or after ObjectFirstFree. A full table places
// nothing; the caller is not told.
#include <cmath>
#include "game/mainloop/mainloop_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/variant.h"

namespace {
typedef rec::ObjectRecord OR;
enum : int32_t { OBJECT_LAST = 100, VARS_LAST = 5, PARAMS_LAST = 13 };
enum : uint32_t {
    STATIC_INDEX = slotalloc::SlotIndex, STATIC_COUNTER = slotalloc::ClearLoop,  // the procedure's two Static Longs
    SPECIAL_KIND = 1u,
};

uint32_t statics() { return gm_rd32(gd::SlotAllocStatics); }
int32_t st_get(uint32_t off) { return gm_rdi32(statics() + off); }
void st_set(uint32_t off, int32_t v) { gm_wr32(statics() + off, (uint32_t)v); }
// Record i of the table: the allocator works on the data block itself.
uint32_t object(int32_t i) { return gm_rd32(gd::ObjectTable) + OR::SIZE * (uint32_t)i; }
}  // namespace

void g_00575FF0(guest_cpu* cpu) {
    const uint32_t tmpl = ARG(0), a_script = ARG(1), a_clock = ARG(2), a_y = ARG(3), a_x = ARG(4);
    gk_frame f(cpu, 16);  // the omitted argument of Rnd

    st_set(STATIC_INDEX, gm_rdi32(gd::ObjectFirstFree));
    while (st_get(STATIC_INDEX) <= OBJECT_LAST) {
        uint32_t o = object(st_get(STATIC_INDEX));
        if (gm_rd16(o + OR::InUse) != 0) {
            st_set(STATIC_INDEX, st_get(STATIC_INDEX) + 1);
            continue;
        }
        gk_import(cpu, "__vbaRecAssign", {lit::ObjectTypeDescriptor, o, tmpl});
        gm_wr32(o + OR::Ip, 0);
        gm_wr32(o + OR::VelX, 0);
        gm_wr32(o + OR::ScriptNo, gm_rd32(a_script));
        gm_wrf(o + OR::X, (float)gm_rdi32(a_x));
        gm_wr32(o + OR::SpawnY, gm_rd32(a_y));
        gm_wr32(o + OR::VelY, 0);
        gm_wrf(o + OR::Y, (float)gm_rdi32(a_y));
        gm_wr32(o + OR::WaitCount, 0);
        gm_wr32(o + OR::DeathMode, 0);
        gm_wr32(o + OR::StateTimer, 0);
        gm_wr16(o + OR::Dying, 0);
        gm_wr32(o + OR::SpawnClock, gm_rd32(a_clock));

        var_set_error(f.at(0), VAR_MISSING);
        double r = gk_import_fp(cpu, "#593", {f.at(0)});
        double target = std::floor(r * (double)gk_add32(gm_rdi32(gd::LastPlayerIndex), 1));
        gm_wr32(o + OR::TargetPlayer, (uint32_t)gk_fpi4(cpu, target));

        for (st_set(STATIC_COUNTER, 0); st_get(STATIC_COUNTER) <= VARS_LAST; st_set(STATIC_COUNTER, st_get(STATIC_COUNTER) + 1))
            gm_wr32(o + OR::Vars + 4u * (uint32_t)st_get(STATIC_COUNTER), 0);
        for (st_set(STATIC_COUNTER, 0); st_get(STATIC_COUNTER) <= PARAMS_LAST; st_set(STATIC_COUNTER, st_get(STATIC_COUNTER) + 1))
            gm_wr32(o + OR::Params + 4u * (uint32_t)st_get(STATIC_COUNTER), 0);
        gm_wr16(o + OR::InUse, GK_TRUE);

        if (gm_rd32(o + OR::SharedScore) == SPECIAL_KIND) gm_wr16(gd::SpecialObjectActive, GK_TRUE);
        int32_t idx = st_get(STATIC_INDEX);
        if (idx > gm_rdi32(gd::ObjectHighestUsed)) gm_wr32(gd::ObjectHighestUsed, (uint32_t)idx);
        gm_wr32(gd::ObjectFirstFree, (uint32_t)(st_get(STATIC_INDEX) + 1));
        break;
    }
    f.ret(5, 0);
}
