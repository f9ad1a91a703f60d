// The trail arrays: both dimensioned 0 To CLng(n) and filled with gap markers.
#include "specials_kit.h"
#include "game/specials/specials.h"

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

}  // namespace
