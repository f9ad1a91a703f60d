// NRV2B (le32) decoding speed: our decoder against libucl's on the same
// stream, a ~1.5 MB game-like image compressed by libucl at its best level.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "kit/pe_builder.h"
#include "machine/loader.h"
#ifdef QUORB_HAVE_UCL
#include <ucl/ucl.h>
#endif

namespace {

// The constructor builds the image first because the stream is compressed from it. Both stay
// unchanged afterwards, as callers get a const reference.
struct sample {
    std::vector<uint8_t> image, stream;
    sample() {
        image = pe_sample_image(1500000, 42);
        stream = pe_compress(image, 10);
    }
};

// The static is built on the first call and then shared, so the decoders work on identical input.
// Callers fetch it before their timing loop, which keeps generation and compression out of the
// measurement.
const sample& get_sample() {
    static sample s;
    return s;
}

void BM_nrv2b_ours(benchmark::State& st) {
    const sample& s = get_sample();
    if (s.stream.empty()) { st.SkipWithError("no libucl stream"); return; }
    // Allocated and zero-filled once, outside the loop, so the timing covers decoding alone.
    std::vector<uint8_t> out(LOADER_MAX_OUT);
    for (auto _ : st) {
        size_t end = 0;
        long n = nrv2b_le32(s.stream.data(), s.stream.size(), 0, out.data(), &end);
        // A return value other than the exact image length counts as failure, which also covers
        // negative results.
        if (n != (long)s.image.size()) { st.SkipWithError("decode failed"); return; }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Compared once after the loop, so the check costs no measured time; it sees the output of the
    // last pass.
    if (memcmp(out.data(), s.image.data(), s.image.size()) != 0) st.SkipWithError("wrong output");
    // Throughput counts decompressed bytes, not stream bytes.
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.image.size());
    // Compressed size over original size: 600000 bytes for a 1500000-byte image would give 0.4, so
    // lower means tighter.
    st.counters["ratio"] = (double)s.stream.size() / (double)s.image.size();
}
BENCHMARK(BM_nrv2b_ours)->Unit(benchmark::kMillisecond);

#ifdef QUORB_HAVE_UCL
void BM_nrv2b_libucl(benchmark::State& st) {
    const sample& s = get_sample();
    std::vector<uint8_t> out(LOADER_MAX_OUT);
    for (auto _ : st) {
        ucl_uint n = (ucl_uint)out.size();
        int r = ucl_nrv2b_decompress_le32(s.stream.data(), (ucl_uint)s.stream.size(), out.data(), &n, nullptr);
        if (r != UCL_E_OK || n != s.image.size()) { st.SkipWithError("decode failed"); return; }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.image.size());
}
BENCHMARK(BM_nrv2b_libucl)->Unit(benchmark::kMillisecond);

// The bounds-checked libucl variant: the fair comparison for a decoder of outside input.
void BM_nrv2b_libucl_safe(benchmark::State& st) {
    const sample& s = get_sample();
    std::vector<uint8_t> out(LOADER_MAX_OUT);
    for (auto _ : st) {
        // Goes in as the output capacity and comes back as the length produced, so it is set again
        // on every pass.
        ucl_uint n = (ucl_uint)out.size();
        int r = ucl_nrv2b_decompress_safe_le32(s.stream.data(), (ucl_uint)s.stream.size(), out.data(), &n, nullptr);
        if (r != UCL_E_OK || n != s.image.size()) { st.SkipWithError("decode failed"); return; }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.image.size());
}
BENCHMARK(BM_nrv2b_libucl_safe)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
