// The trail arrays of a ribbon: two Single arrays that start as nothing but
// gap markers (x = -1.0) and fill up as points are shifted in.
#include "game/specials/specials_internal.h"
#include "vbrt/variant.h"

void g_00536030(guest_cpu* cpu) {
    uint32_t trail_x = ARG(1), trail_y = ARG(2), na = ARG(3);
    gk_import(cpu, "__vbaOnError", {1});
    // CLng(n) is taken anew for each ReDim and for the loop bound.
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 4, trail_x, VT_R4, 1, (uint32_t)gk_fpi4(cpu, gm_rdf(na)), 0});
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 4, trail_y, VT_R4, 1, (uint32_t)gk_fpi4(cpu, gm_rdf(na)), 0});
    int32_t last = gk_fpi4(cpu, gm_rdf(na));
    for (int32_t i = 0; i <= last; i++) {
        uint32_t ex = gk_elem(gk_dyn(trail_x), i), ey = gk_elem(gk_dyn(trail_y), i);
        if (!ex || !ey) break;  // a ReDim the run-time refused leaves nothing to fill
        gm_wrf(ex, -1.0f);
        gm_wrf(ey, -1.0f);
    }
    gk_import(cpu, "__vbaExitProc", {});
    RET(4, 0);
}
