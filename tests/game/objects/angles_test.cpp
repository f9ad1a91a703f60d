// The vector angles: the vertical vectors, the quadrants, the radian form
// never wrapping and the degree form wrapping once, every constant read from
// the image.
#include <cmath>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"

namespace {

enum : uint32_t { RAD = 0x4A6FA0u, DEG = 0x4A7070u };
const float kPi = 3.14159265f;

class AnglesTest : public ::testing::Test {
public:
    uint32_t me = 0, cells = 0;
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        me = gi_form1();
        gm_wrf(me + me::Pi, kPi);
        gi_lit_r4(0x401400u, 0.0f);
        gi_lit_r8(0x4013F0u, 0.5);
        gi_lit_r8(0x4013F8u, 1.5);
        gi_lit_r8(0x401418u, 180.0);
        gi_lit_r4(0x401414u, 180.0f);
        gi_lit_r4(0x401410u, 360.0f);
        cells = kit_alloc(12);
    }
    float angle(uint32_t proc, float dx, float dy) {
        gm_wrf(cells, dx);
        gm_wrf(cells + 4, dy);
        gm_wrf(cells + 8, -1234.0f);
        gi_run(proc, {me, cells, cells + 4, cells + 8});
        EXPECT_EQ(gm_rdf(cells), dx);
        EXPECT_EQ(gm_rdf(cells + 4), dy);
        return gm_rdf(cells + 8);
    }
};

TEST_F(AnglesTest, RadiansAndDegreesKeepTheirOwnConventions) {
    struct row { const char* name; float dx, dy; float rad, deg; };
    const float q = (float)std::atan(1.0);
    const row rows[] = {
        {"no vector", 0, 0, (float)(kPi * 0.5), 0},
        {"straight down", 0, 5, (float)(kPi * 0.5), 270},
        {"straight up", 0, -5, (float)(kPi * 1.5), 90},
        {"right and up: radians stay negative", 1, -1, -q, 135},
        {"right and down", 1, 1, q, 225},
        {"left and up", -1, -1, (float)((double)kPi + (double)q), 45},
        {"left and down: degrees wrap", -1, 1, (float)((double)kPi - (double)q), 315},
        {"a tiny dx takes the arctangent", 1e-30f, -1, (float)std::atan(-1e30), 90},
    };
    for (const row& r : rows) {
        EXPECT_FLOAT_EQ(angle(RAD, r.dx, r.dy), r.rad) << r.name;
        EXPECT_FLOAT_EQ(angle(DEG, r.dx, r.dy), r.deg) << r.name;
    }
    EXPECT_EQ(angle(DEG, 0, 0), 0.0f);  // exactly
}

TEST_F(AnglesTest, TheComparisonsAndTheWrapUseTheImagesConstants) {
    // With a zero of 100 a dx of 100 is vertical; with a wrap of 5 a result
    // below the zero is raised once and stays below it.
    gi_lit_r4(0x401400u, 100.0f);
    gi_lit_r4(0x401410u, 5.0f);
    EXPECT_EQ(angle(DEG, 100, 50), 95.0f);    // 90, raised once
    EXPECT_EQ(angle(DEG, 100, 200), 270.0f);
    EXPECT_EQ(angle(DEG, 100, 100), 5.0f);    // 0, raised once
    EXPECT_FLOAT_EQ(angle(RAD, 100, 50), (float)(kPi * 1.5));
}

}  // namespace
