// The trail arrays: both dimensioned 0 To CLng(n) and filled with gap markers.
#include "specials_kit.h"
#include "game/specials/specials.h"
#include "machine/hostfn.h"
#include "vbrt/safearray.h"

using namespace spk;

namespace {

class TrailArrays : public SpecialsTest {};

TEST_F(TrailArrays, DimensionedToCLngOfNAndFilledWithGaps) {
    struct row { float n; uint32_t count; };
    // CLng rounds a tie to even: 14.5 to 14, 15.5 to 16, -0.5 to 0 (one point), -0.6 to -1 (none).
    const row rows[] = {{20.0f, 21}, {0.0f, 1}, {15.4f, 16}, {15.6f, 17}, {14.5f, 15}, {15.5f, 17}, {-0.5f, 1}, {-0.6f, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.n);
        uint32_t tx = kit_alloc(4), ty = kit_alloc(4), n = kit_alloc(4);
        // Old arrays with points in them are replaced.
        uint32_t old = gi_dyn_array(tx, 4, {{3, 0}});
        gm_wrf(kit_sa_data(old), 7.0f);
        gi_dyn_array(ty, 4, {{40, 0}});
        gm_wrf(n, r.n);
        gi_run(0x536030, {me, tx, ty, n});
        for (uint32_t var : {tx, ty}) {
            uint32_t sa = gm_rd32(var);
            if (r.count == 0) {
                EXPECT_TRUE(sa == 0 || gm_rd32(sa + 16) == 0);
                continue;
            }
            ASSERT_NE(sa, 0u);
            EXPECT_EQ(gm_rd32(sa + 16), r.count);   // elements
            EXPECT_EQ(gm_rdi32(sa + 20), 0);        // lower bound
            for (uint32_t i = 0; i < r.count; i++) EXPECT_EQ(gm_rdf(gk_elem(sa, i)), -1.0f) << i;
        }
    }
}

// A ReDim the run-time refuses (a fixed or locked array) leaves the variable as it was.
uint32_t g_refused_var = 0;
void redim_refusing(guest_cpu* cpu) {
    if (ARG(2) == g_refused_var) { RET(0, 0); return; }
    vba_Redim(cpu);
}

// trail_y's ReDim refused, its old array three long: the gaps stop where trail_y ends.
TEST_F(TrailArrays, ARefusedReDimOfTrailYStopsTheFillAtItsEnd) {
    uint32_t tx = kit_alloc(4), ty = kit_alloc(4), n = kit_alloc(4);
    const uint32_t old_y = gi_dyn_array(ty, 4, {{3, 0}});
    g_refused_var = ty;
    gi_import_fn("__vbaRedim", redim_refusing);
    gm_wrf(n, 9.0f);
    gi_run(0x536030, {me, tx, ty, n});
    EXPECT_EQ(gm_rd32(ty), old_y);
    const uint32_t sa = gm_rd32(tx);
    ASSERT_NE(sa, 0u);
    ASSERT_EQ(gm_rd32(sa + 16), 10u);
    for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(gm_rdf(gk_elem(sa, i)), i < 3 ? -1.0f : 0.0f) << i;
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(gm_rdf(gk_elem(old_y, i)), -1.0f) << i;
}

}  // namespace
