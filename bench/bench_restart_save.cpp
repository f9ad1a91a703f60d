// The stage restart save's writer and reader with the real element counts
// (about 10,000 records, 650 KB), against their budget of 4 ms each: the
// snapshot is written and read in one go inside a frame. The file's Open and
// Close (its commit) are outside the measured time.
#include <benchmark/benchmark.h>
#include "game/saves/restart_kit.h"
#include "machine/imports.h"
#include "vbrt/variant.h"
#include <string>

namespace {

// Both benchmarks start from setup(), which fills guest memory with patterned records and prepares
// the arguments of the two guest procedures. open() attaches the snapshot to file number FN and
// reset() closes it, so a pass has to run open, procedure, reset in that order. The reader's
// benchmark first makes its own input by running the writer once.
enum : uint32_t { WRITER = 0x51DF40u, READER = 0x51F0B0u, TEMP_FOLDER = 0x577C00u, FN = 7 };

struct fixture {
    uint32_t me = 0, trigger = 0, fn = 0, path = 0;
    std::string host;  // the snapshot file on the host
};

fixture setup() {
    fixture x;
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaOnError", "__vbaGet3", "__vbaPut3", "__vbaGetOwner3", "__vbaPutOwner3",
                          "__vbaRecDestruct", "__vbaRecAssign", "__vbaRedim", "#554"})
        gi_import(n);
    // The snapshot has two names: this host path, used to measure its size, and the guest path in
    // x.path that open() passes.
    x.host = vfs_make_roots().temp + "/snapshot.bin";
    x.me = gi_form1();
    svt::snap_descriptors();
    std::map<std::string, uint32_t> data = svt::snap_arrays(x.me);
    uint32_t seed = 1;
    for (const svt::arr_t& a : svt::kArrays)
        svt::pattern(data[a.name], a.cb() * a.count(), ++seed);
    for (const svt::cell_t& c : svt::kCells) svt::pattern(c.on_me ? x.me + c.at : c.at, c.width, ++seed);
    svt::snap_counters(x.me, ++seed);
    for (int p = 0; p < 2; p++) {
        uint32_t s = data["Players"] + rec::PlayerRecord::SIZE * (uint32_t)p;
        // The patterns above also covered this string field. A real string has to replace them
        // afterwards, or pattern bytes would be taken for a string pointer.
        gm_wr32(s + svt::SNAP_NAME_AT, kit_bstr(p ? "BRUNO" : "ANA"));
        gm_wr32(s + rec::PlayerRecord::DeathCounter, 0);
    }
    for (uint32_t k = 0; k < 22; k++) gm_wr32(data["ShipHistory"] + rec::PlayerRecord::SIZE * k + svt::SNAP_NAME_AT, 0);
    // 2 * 1001 gives 2002 shot records of 52 bytes in one run. Their trail fields are cleared
    // after the pattern fill, which would otherwise overwrite the zeros.
    for (uint32_t k = 0; k < 2 * 1001; k++) {
        gm_wr32(data["PlayerShots"] + 52 * k + svt::SNAP_TRAIL_X, 0);
        gm_wr32(data["PlayerShots"] + 52 * k + svt::SNAP_TRAIL_Y, 0);
    }
    gm_wr32(x.me + me::ChainDeviceState, 0);
    gi_form1_double(f1::g_004C5EE0, "scan", 6);
    x.trigger = kit_alloc(4);
    x.fn = kit_alloc(4);
    gm_wr16(x.fn, FN);
    x.path = kit_bstr("C:\\TEMP\\snapshot.bin");
    return x;
}

void open(const fixture& x, uint32_t mode) { kit_call(kit_thunk("__vbaFileOpen"), {mode, 0xFFFFFFFFu, FN, x.path}); }
void reset() { kit_call(kit_thunk("#554"), {}); }

void BM_RestartSaveWriter(benchmark::State& state) {
    fixture x = setup();
    for (auto _ : state) {
        state.PauseTiming();
        open(x, 0x1220u);
        state.ResumeTiming();
        gi_run(WRITER, {x.me, x.trigger, x.fn});
        state.PauseTiming();
        reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestartSaveWriter)->Unit(benchmark::kMillisecond);

void BM_RestartSaveReader(benchmark::State& state) {
    fixture x = setup();
    open(x, 0x1220u);
    gi_run(WRITER, {x.me, x.trigger, x.fn});
    reset();
    // Read after reset(), so that the size is that of the closed file.
    state.counters["file_bytes"] = (double)vfs_read(x.host).size();
    for (auto _ : state) {
        state.PauseTiming();
        open(x, 0x1120u);
        state.ResumeTiming();
        gi_run(READER, {x.me, x.fn});
        state.PauseTiming();
        reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestartSaveReader)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
