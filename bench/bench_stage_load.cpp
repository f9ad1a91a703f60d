// Reading sections 4 to 12 of a synthetic stage: one effect path of 20 000
// keyframes (1.1 MB in section 6), no pictures, no sounds (reference: under
// 100 ms of one core per load).
#include <benchmark/benchmark.h>
#include "game/datafiles/stage_kit.h"
#include "vbrt/vbfile.h"

namespace {

// GoogleTest leaves TestBody pure virtual; the empty override lets the benchmark create the
// fixture itself and use its SetUp, open and run without a test runner.
struct Fixture : dft::StageTest {
    void TestBody() override {}
};

// Calls the readers in the order in which the benchmark writes the sections. The first nonzero
// result stops the chain and is reported as 1; the message texts come last and their result is not
// looked at.
int sections_4_to_12(guest_cpu* cpu, df_stage* s) {
    if (df_stage_scripts(cpu, s) || df_stage_slot_pools(cpu, s) || df_stage_effects(cpu, s) ||
        df_stage_pool_a(cpu, s) || df_stage_pool_b(cpu, s) || df_stage_sounds(cpu, s) || df_stage_messages(cpu, s) ||
        df_stage_settings(cpu, s))
        return 1;
    df_stage_message_texts(cpu, s);
    return 0;
}

void BM_StageSections4To12(benchmark::State& st) {
    Fixture fx;
    fx.SetUp();
    gi_lit_jump(lit::MotionKindCases, {DF_MOTION_HOLD, DF_MOTION_LINEAR, DF_MOTION_STEADY, DF_MOTION_ACCEL});
    gi_lit_r4(lit::ExtentSizeBias, 0.0f);
    gi_lit_r4(lit::ErrorFormCentreDivisor, 1.0f);
    gi_fixed_array(gd::SlotPoolSettings, rec::SlotPoolSettingRecord::SIZE, {{7, 0}});
    for (const char* n : {"#571", "#645", "__vbaLineInputStr", "__vbaRedimPreserve"}) gi_import(n);
    gi_form1_double(f1::g_004A6FA0, "angle", 3);
    gi_form1_double(f1::g_004EF1D0, "release sounds", 0);
    gi_form1_double(f1::g_004F5F60, "general sounds", 0);
    gi_form1_double(f1::g_0050FB90, "on-screen message", 1);
    gi_proc_double(0x5761A0u, "game log", 1);
    gm_wr16(gd::SoundEnabled, 0);
    dft::StageFile f;
    f.L(-1);                                   // scripts
    // Lists are headed by their last index, so -1 stands for an empty one, just as 19999 below
    // announces 20000 keyframes.
    for (int i = 0; i < 7; i++) dft::F(f, 1.0f).L(-1);   // slot pools
    f.L(0).L(0).T("long path").L(100000).I(0).I(0).L(-1);
    const int32_t n = 19999;
    f.L(n).L(0);
    // The bound is inclusive because n is the last index. The first value climbs in steps of 5 to
    // 99995, and k % 4 cycles through 0 to 3.
    for (int32_t k = 0; k <= n; k++)
        dft::keyframe(f, {k * 5, (float)k, (float)(k % 7), 1, 1, 1, 1, k, 1, 1, 0, k % 4, 2.0f, -1, 0});
    f.L(-1).L(-1);                             // pool types
    f.L(-1).R("").L(-1);                       // sounds, message file, definitions
    f.L(1000).L(0).L(0);
    dft::F(f, 1.0f).R("m.ogg").R("").L(0).L(0).L(0).L(0).L(0).L(0);
    for (auto _ : st) {
        st.PauseTiming();
        // Reading uses up the open file, so each iteration starts from a fresh file state and a
        // newly opened copy, outside the timed part.
        vbfile_reset_for_tests();
        fx.open(f.b);
        st.ResumeTiming();
        // A load that stops early would report a time that is too short, so it is turned into an
        // error.
        if (fx.run(sections_4_to_12) != 0) st.SkipWithError("load left early");
    }
    st.counters["file_bytes"] = (double)f.b.size();
}
BENCHMARK(BM_StageSections4To12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
