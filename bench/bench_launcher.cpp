// The launcher screen left idle, headless (where the swap does not wait for
// vertical sync): CPU used per second of wall time, over all the process's
// threads (the GL driver's too), and the process's peak memory (the largest
// resident size the process reached, so later runs report at least the
// earlier runs' peak). The paced
// run is the launcher as it ships; the unpaced one, its reference, is the
// same screen with the frame pacing taken out (a clock that is always late).
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <sys/resource.h>
#include <cstdlib>
#include <string>
#include "kit/gfx_window.h"
#include "kit/kit.h"
#include "kit/launcher_kit.h"
#include "launcher/launcher.h"
#include "platform/font.h"
#include "platform/gfx.h"
#include "platform/pace.h"
#include "platform/paths.h"
#include "platform/vfs.h"

namespace {

enum { k_frames = 120 };  // two seconds at 60 Hz

int g_frames_seen;
void quit_after(int frame) {
    g_frames_seen = frame;
    if (frame == k_frames) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
}

uint64_t g_late_us;
uint64_t always_late() { return g_late_us += 1000000; }
void no_sleep(uint32_t) {}

double cpu_seconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (double)ru.ru_utime.tv_sec + (double)ru.ru_stime.tv_sec +
           ((double)ru.ru_utime.tv_usec + (double)ru.ru_stime.tv_usec) / 1e6;
}

double peak_mb() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (double)ru.ru_maxrss / 1024.0;
}

void BM_LauncherIdle(benchmark::State& state) {
    const int paced = (int)state.range(0), ww = (int)state.range(1), wh = (int)state.range(2);
    if (!kit_gl_open(ww, wh)) {
        state.SkipWithError("no GL context");
        return;
    }
    font_init();
    std::string base = kit_tempdir();
    kit_game g = kit_make_game(base + "/instalado");
    paths_init_at(g.root.c_str(), (base + "/port").c_str(), nullptr);
    vfs_init(g_paths[PATH_GAME], g_paths[PATH_TEMP], g_paths[PATH_APPDATA]);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!paced) pace_set_clock(always_late, no_sleep);
    g_launcher_frame_hook = quit_after;
    std::string ini = base + "/port/launcher.ini";
    double cpu = 0, wall = 0;
    int frames = 0, draws = 0;
    for (auto _ : state) {
        launcher_cfg cfg;
        launcher_defaults(&cfg);
        cfg.sound = 0;
        const double c0 = cpu_seconds();
        const int d0 = gfx_draw_calls();
        const uint64_t t0 = SDL_GetPerformanceCounter();
        launcher_run(kit_gl_window(), &cfg, ini.c_str(), 1, g_paths[PATH_GAME], nullptr);
        wall += (double)(SDL_GetPerformanceCounter() - t0) / (double)SDL_GetPerformanceFrequency();
        cpu += cpu_seconds() - c0;
        frames += g_frames_seen + 1;
        draws += gfx_draw_calls() - d0;
    }
    g_launcher_frame_hook = nullptr;
    pace_set_clock(nullptr, nullptr);
    state.counters["cpu_cores"] = wall > 0 ? cpu / wall : 0;           // CPU seconds per wall second
    state.counters["frames_per_s"] = wall > 0 ? frames / wall : 0;
    state.counters["cpu_ms_per_frame"] = frames ? cpu * 1000.0 / frames : 0;
    state.counters["draws_per_frame"] = frames ? (double)draws / frames : 0;
    state.counters["peak_rss_mb"] = peak_mb();
    font_shutdown();
    kit_gl_close();
}

}  // namespace

// Arguments: 1 paced (as shipped) or 0 unpaced (the reference), window size.
// Under a software GL driver nearly all of a paced frame's CPU is the
// driver's shading of the 800x600 layout scaled to the window, so the window
// size is an argument too.
BENCHMARK(BM_LauncherIdle)->Args({1, 1280, 960})->Args({0, 1280, 960})->Args({1, 640, 480})->Args({0, 640, 480})
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (!getenv("SDL_VIDEODRIVER") && !getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
