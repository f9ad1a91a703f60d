// Mixer cost: one second of output (44100 frames in 1024-frame callbacks)
// with 32 playing buffers (mono and stereo, assorted rates, frequencies,
// gains, looping) plus the Ogg music stream. The counter
// "cpu_of_realtime" is the mixing thread's CPU time divided by the audio
// time produced: the goal is below 0.01 (1% of one core).
#include <benchmark/benchmark.h>
#include "dx7/dsound.h"
#include "dx7/mixer.h"
#include "dx7/music.h"
#include "kit/sound_kit.h"
#include "platform/vfs.h"
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int g_music = -1;  // 1 music playing, 0 no encoder or no device

double thread_cpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void fill_buffers(int n) {
    for (int b = 0; b < n; b++) {
        snd_rec& r = g_snd[b];
        free(r.samples);
        r = snd_rec{};
        r.channels = 1 + (b & 1);
        r.rate = (b % 3 == 0) ? 22050 : 44100;
        r.frames = r.rate * (1 + b % 2);
        r.block_align = 2 * r.channels;
        r.samples = (int16_t*)calloc((size_t)(r.frames + 1) * r.channels, sizeof(int16_t));
        for (uint32_t i = 0; i < r.frames * r.channels; i++)
            r.samples[i] = (int16_t)(9000 * sin(i * 0.013 * (b + 1)));
        r.in_use = 1;
        r.owner = 1;
        r.looping = 1;
        r.playing = 1;
        r.frequency = r.rate + 37u * (uint32_t)b;
        snd_gains(-100 * b, (b % 5 - 2) * 1500, &r.gain_l, &r.gain_r);
    }
}

void setup() {
    if (g_music >= 0) return;
    std::string dir = (std::filesystem::temp_directory_path() / "quorb_bench_mixer").string();
    std::filesystem::create_directories(dir);
    vfs_init(dir.c_str(), dir.c_str(), dir.c_str());
    skit_audio_hold();
    // Ten seconds of a stereo chord, encoded by the system's encoder.
    std::vector<int16_t> pcm;
    for (int i = 0; i < 441000; i++) {
        pcm.push_back((int16_t)(9000 * sin(i * 2 * M_PI * 220 / 44100) + 3000 * sin(i * 2 * M_PI * 331 / 44100)));
        pcm.push_back((int16_t)(9000 * sin(i * 2 * M_PI * 277 / 44100)));
    }
    skit_wav_spec s;
    s.channels = 2;
    s.data = skit_pcm16(pcm);
    skit_write(dir + "/m.wav", skit_wav(s));
    g_music = skit_oggenc(dir + "/m.wav", dir + "/m.ogg") && snd_host_music("C:\\QUORB\\m.ogg", 1) == 0 &&
              g_ogg.playing;
}

void mix_one_second(benchmark::State& state, int buffers, int music) {
    setup();
    fill_buffers(buffers);
    for (int b = buffers; b < SND_SLOTS; b++) g_snd[b].playing = 0;
    g_ogg.playing = music && g_music > 0;
    std::vector<int16_t> out(AUDIO_FRAMES * 2);
    double cpu = 0;
    for (auto _ : state) {
        double t0 = thread_cpu();
        for (int done = 0; done < AUDIO_RATE; done += AUDIO_FRAMES) {
            int n = AUDIO_RATE - done < AUDIO_FRAMES ? AUDIO_RATE - done : AUDIO_FRAMES;
            mix_cb(nullptr, (uint8_t*)out.data(), n * 4);
        }
        cpu += thread_cpu() - t0;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cpu_of_realtime"] = cpu / (double)state.iterations();
    if (music && g_music <= 0) state.SetLabel("sem música (oggenc ausente)");
}

void BM_Mix32BuffersAndMusic(benchmark::State& state) { mix_one_second(state, 32, 1); }
void BM_Mix32Buffers(benchmark::State& state) { mix_one_second(state, 32, 0); }
void BM_MixMusicOnly(benchmark::State& state) { mix_one_second(state, 0, 1); }

}  // namespace

BENCHMARK(BM_Mix32BuffersAndMusic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32Buffers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixMusicOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
