// One presented frame: upload of the 800x600 game frame, drawing it into the
// off-screen target at the internal render height, and placing it in a
// 1920x1080 window (4:3 with bars, or wide with the blurred side fill).
// glFinish closes every iteration so the time covers the GPU work; the
// "share_of_16.7ms" counter is that time as a share of a 60 Hz frame.
// Under Xvfb or the offscreen driver this is Mesa's software GL.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>
#include "kit/gfx_window.h"
#include "platform/gfx.h"

namespace {

typedef void (*finish_fn)();

void BM_Present(benchmark::State& state) {
    const int view = (int)state.range(0), render_h = (int)state.range(1);
    const int ww = 1920, wh = 1080;
    if (!kit_gl_open(ww, wh)) {
        state.SkipWithError("no GL context");
        return;
    }
    auto finish = (finish_fn)SDL_GL_GetProcAddress("glFinish");
    gfx_cfg cfg = { view, render_h, 1 };
    int dw = 0, dh = 0;
    kit_gl_drawable(&dw, &dh);
    if (gfx_configure(&cfg, dw, dh) != 0) {
        state.SkipWithError("configure failed");
        kit_gl_close();
        return;
    }
    std::vector<uint8_t> frame(800 * 600 * 4);
    // A game frame as the presentation makes it: opaque (alpha 255).
    for (size_t i = 0; i < frame.size(); i++) frame[i] = i % 4 == 3 ? 255 : (uint8_t)(i * 7 + (i >> 12));
    gfx_tex tex = { 0, 0, 0 };
    gfx_tex_rgba(&tex, frame.data(), 800, 600);
    gfx_tex_opaque(&tex, 1);
    const uint64_t t0 = SDL_GetPerformanceCounter();
    for (auto _ : state) {
        frame[0]++;  // a new picture every frame
        gfx_tex_update(&tex, frame.data());
        gfx_game_begin(0, 0, 0);
        gfx_set_content_full(0);
        gfx_game_tex(&tex, (float)gfx_content_x(), 0, 800, 600, 1.0f);
        gfx_game_end();
        gfx_present_begin(dw, dh);
        gfx_flush();
        finish();
    }
    const double secs = (double)(SDL_GetPerformanceCounter() - t0) / (double)SDL_GetPerformanceFrequency();
    const double ms = state.iterations() ? secs * 1000.0 / (double)state.iterations() : 0.0;
    state.counters["render_w"] = gfx_render_w();
    state.counters["render_h"] = gfx_render_h();
    state.counters["ms_per_frame"] = ms;
    state.counters["share_of_16.7ms"] = ms / (1000.0 / 60.0);
    gfx_tex_free(&tex);
    kit_gl_close();
}

}  // namespace

// Arguments: view (0 = 4:3, 1 = stretched, 2 = wide with side fill), internal render height.
BENCHMARK(BM_Present)->Args({ 0, 1080 })->Args({ 1, 1080 })->Args({ 2, 1080 })
    ->Args({ 0, 2160 })->Args({ 1, 2160 })->Args({ 2, 2160 })
    ->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (!getenv("SDL_VIDEODRIVER") && !getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
