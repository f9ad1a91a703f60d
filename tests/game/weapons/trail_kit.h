// Shared set-up of the trail bolt and standing beam tests, over the homing
// kit: the literals of these kinds, the run-time's two sign functions, an
// erase double that clears the variable and writes "erase X" / "erase Y",
// traces of the head blit and the row scans, pool 3's scroll step, and an
// object with one part whose picture is a 20 x 20 square.
#pragma once
#include "homing_kit.h"
#include "game/common/gk.h"

namespace wpt {
inline WeaponsTest* g_trail_test = nullptr;
inline int32_t g_row_answer = 0;

class TrailTest : public HomingTest {
public:
    enum : int32_t { QPART = 4, SND_KIND10 = 9 };
    const double kReturnRight = 700.0, kWatchAhead = 40.0;
    const float kReturnLeft = -50.0f, kPool3Step = 2.5f;
    // Kind 8's literals.
    const double kFade = 10.0, kAlphaBase = 0.5;
    const float kSprayRange = 90.0f, kSprayRight = 45.0f, kSprayLeft = 135.0f, kSpraySpeed = 2.0f,
                kSprayRise = 1.5f;

    void SetUp() override {
        HomingTest::SetUp();
        g_trail_test = this;
        g_row_answer = 0;
        gi_import("__vbaR4Sgn");
        gi_import("__vbaI4Sgn", lit::LongSignSlot);
        gi_import_double("__vbaErase", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            const uint32_t off = a[1] >= shots ? (a[1] - shots) % 52u : 0u;
            gi_trace().push_back(off == rec::ShotRecord::TrailX ? "erase X" : off == rec::ShotRecord::TrailY ? "erase Y"
                                                                                                         : "erase ?");
            gm_wr32(a[1], 0);
            return 0u;
        });
        gi_trace_form1(f1::g_004D13C0, "head", "LffffI");
        gi_trace_form1(f1::g_004C6A60, "row right", "vvLLa", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[5], (uint32_t)g_row_answer);
            return 0u;
        });
        gi_trace_form1(f1::g_004C64B0, "row left", "vvLLa", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[5], (uint32_t)g_row_answer);
            return 0u;
        });
        gi_lit_r8(0x402500, kReturnRight);
        gi_lit_r4(0x4024F8, kReturnLeft);
        gi_lit_r8(0x4024F0, kWatchAhead);
        gi_lit_r8(0x402518, kFade);
        gi_lit_r8(0x402510, kAlphaBase);
        gi_lit_r4(0x402388, kSprayRange);
        gi_lit_r4(0x40174C, kSprayRight);
        gi_lit_r4(0x402508, kSprayLeft);
        gi_lit_r4(0x40250C, kSpraySpeed);
        gi_lit_r4(0x4023C8, kSprayRise);
        const uint32_t pools = gi_declared_array("gd", 0, gd::SlotPoolSettings);
        gm_wrf(pools + 3 * 20 + rec::SlotPoolSettingRecord::Speed, kPool3Step);
        gm_wrf(pools + 2 * 20 + rec::SlotPoolSettingRecord::Speed, 99.0f);
        gm_wr32(me + me::SndShotKind10, SND_KIND10);
        rect(QPART, 0, 0, 20, 20);
        set_entry(0, 0, QPART);
    }
    // Object k at (x, y) with one part showing the 20 x 20 square.
    void block(int k, float x, float y) { add_object(k, x, y, 1); }
    // Trail array variables that hold arrays (of Singles, as the ribbon reads them), so that the erase shows.
    void fake_trails(int p, int n) {
        gi_dyn_array(at(p, n) + rec::ShotRecord::TrailX, 4, {{13, 0}});
        gi_dyn_array(at(p, n) + rec::ShotRecord::TrailY, 4, {{13, 0}});
    }
    void box(float l, float t, float r, float b) {
        gm_wrf(statics + st::ShotBoxLeft, l);
        gm_wrf(statics + st::ShotBoxTop, t);
        gm_wrf(statics + st::ShotBoxRight, r);
        gm_wrf(statics + st::ShotBoxBottom, b);
    }
    // One frame of pool 0 with a fresh trace.
    int frame() {
        trace().clear();
        return update(0);
    }
};

}  // namespace wpt
