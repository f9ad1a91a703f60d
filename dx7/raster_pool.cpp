// Worker pool of the software rasteriser. One run hands out its jobs by a
// single atomic word holding the run's number, the job count and the next
// job: a worker claims a job with a compare-and-swap that also proves the
// run is still the one it woke for, and reads the run's function only after
// the claim, while the run cannot end (its claimed job is not done), so a
// late worker never mixes two runs. Workers spin for a short while after a
// run (the draws of a frame come in quick succession) and then sleep on a
// condition variable; the calling thread takes jobs too and then waits for
// the last one to finish.
#include "dx7/raster_pool.h"
#include <SDL2/SDL_cpuinfo.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RPOOL_PAUSE() _mm_pause()
#else
#define RPOOL_PAUSE() std::this_thread::yield()
#endif

namespace {

typedef std::chrono::steady_clock clk;
// How long an idle worker (and the waiting caller) spins before it sleeps.
const auto k_spin = std::chrono::microseconds(50);

struct pool {
    std::mutex m;
    std::condition_variable wake;  // workers: a new run or the end
    std::condition_variable done;  // caller: the last job finished
    std::vector<std::thread> workers;
    uint32_t published = 0;        // number of the last run (under m, for sleepers)
    bool quit = false;             // under m
    std::atomic<bool> quit_a{false};
    // run number << 32 | job count << 16 | next job
    std::atomic<uint64_t> word{0};
    std::atomic<int> left{0};      // jobs of the current run not yet finished
    void (*fn)(void*, int) = nullptr;
    void* arg = nullptr;
    int threads = 1;
    bool started = false;

    ~pool() { stop(); }

    // Claims a job of run `run`; false when that run has none left (or is over).
    bool claim(uint32_t run, int* job) {
        uint64_t w = word.load(std::memory_order_acquire);
        for (;;) {
            const uint32_t jobs = (uint32_t)(w >> 16) & 0xFFFFu, next = (uint32_t)w & 0xFFFFu;
            if ((uint32_t)(w >> 32) != run || next >= jobs) return false;
            if (word.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
                *job = (int)next;
                return true;
            }
        }
    }

    // Does jobs of `run` until there are none left.
    void work(uint32_t run) {
        int j;
        while (claim(run, &j)) {
            fn(arg, j);
            if (left.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lk(m);
                done.notify_one();
            }
        }
    }

    void worker() {
        uint32_t seen = (uint32_t)(word.load(std::memory_order_acquire) >> 32);
        for (;;) {
            const clk::time_point until = clk::now() + k_spin;
            uint32_t run = seen;
            for (int i = 0;; i++) {
                run = (uint32_t)(word.load(std::memory_order_acquire) >> 32);
                if (run != seen || quit_a.load(std::memory_order_relaxed)) break;
                RPOOL_PAUSE();
                if ((i & 63) == 63 && clk::now() >= until) break;
            }
            if (run == seen) {
                std::unique_lock<std::mutex> lk(m);
                wake.wait(lk, [&] { return quit || published != seen; });
                if (quit) return;
                run = published;
            }
            if (quit_a.load(std::memory_order_relaxed)) return;
            seen = run;
            work(run);
        }
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lk(m);
            quit = true;
            quit_a.store(true);
        }
        wake.notify_all();
        for (std::thread& t : workers) t.join();
        workers.clear();
        quit = false;
        quit_a.store(false);
        threads = 1;
    }

    void begin(int n) {
        stop();
        if (n < 1) n = 1;
        if (n > RPOOL_MAX_THREADS) n = RPOOL_MAX_THREADS;
        threads = n;
        for (int i = 1; i < n; i++) workers.emplace_back([this] { worker(); });
        started = true;
    }

    void run(int jobs, void (*f)(void*, int), void* a) {
        if (jobs <= 0) return;
        if (threads == 1 || jobs == 1 || jobs > 0xFFFF) {
            for (int j = 0; j < jobs; j++) f(a, j);
            return;
        }
        fn = f;
        arg = a;
        left.store(jobs, std::memory_order_relaxed);
        const uint32_t r = (uint32_t)(word.load(std::memory_order_relaxed) >> 32) + 1;
        word.store((uint64_t)r << 32 | (uint64_t)jobs << 16, std::memory_order_release);
        {
            std::lock_guard<std::mutex> lk(m);
            published = r;
        }
        wake.notify_all();
        work(r);
        const clk::time_point until = clk::now() + k_spin;
        for (int i = 0; left.load(std::memory_order_acquire) != 0; i++) {
            RPOOL_PAUSE();
            if ((i & 63) == 63 && clk::now() >= until) {
                std::unique_lock<std::mutex> lk(m);
                done.wait(lk, [&] { return left.load(std::memory_order_acquire) == 0; });
                break;
            }
        }
    }
};

pool& the_pool() {
    static pool p;
    return p;
}

}  // namespace

int rpool_threads_wanted() {
    const char* s = getenv("QUORB_RASTER_THREADS");
    if (s && *s) {
        char* end = nullptr;
        long n = strtol(s, &end, 10);
        if (end != s && *end == '\0') return n < 1 ? 1 : n > RPOOL_MAX_THREADS ? RPOOL_MAX_THREADS : (int)n;
    }
    int cores = SDL_GetCPUCount();
    return cores < 1 ? 1 : cores > RPOOL_MAX_THREADS ? RPOOL_MAX_THREADS : cores;
}

void rpool_start() {
    pool& p = the_pool();
    if (!p.started) p.begin(rpool_threads_wanted());
}

void rpool_resize(int n) { the_pool().begin(n); }

int rpool_threads() { return the_pool().threads; }

void rpool_run(int jobs, void (*fn)(void*, int), void* arg) { the_pool().run(jobs, fn, arg); }
