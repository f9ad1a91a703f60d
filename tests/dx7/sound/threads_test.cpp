// The mixer on SDL's audio thread while the game's thread loads, plays,
// changes and releases buffers and starts and stops music: everything the
// two threads share goes through the audio lock. This suite also runs under
// ThreadSanitizer, which reports any access that does not.
#include "sound_fixture.h"
#include <SDL2/SDL_timer.h>

namespace {

class SoundThreads : public SoundTest {
protected:
    // The buffer's play cursor in bytes, read through the game's method.
    uint32_t cursor(uint32_t b) {
        uint32_t cur = kit_alloc(8);
        call(b, B_GETPOS, {cur});
        return gm_rd32(cur);
    }
};

TEST_F(SoundThreads, MixerRunsWhileTheGameChangesBuffersAndMusic) {
    uint32_t o = dsound_create();  // the device runs: SDL's thread mixes from now on
    ASSERT_NE(o, 0u);
    if (!g_audio_dev) GTEST_SKIP() << "no audio device, not even the dummy one";
    skit_wav_spec s;
    s.channels = 2;
    std::vector<int16_t> tone;
    for (int i = 0; i < 2 * 2000; i++) tone.push_back((int16_t)(4000 * sin(i * 0.05)));
    s.data = skit_pcm16(tone);
    std::vector<uint8_t> wav = skit_wav(s);
    uint32_t a = load("loop.wav", wav);
    ASSERT_NE(a, 0u);
    call(a, B_PLAY, {DSBPLAY_LOOPING});
    skit_write(temp + "/src.wav", wav);
    bool music = skit_oggenc(temp + "/src.wav", temp + "/m.ogg");

    // Until the mixer has moved the looping buffer on several times. The
    // clock only bounds the test; nothing here waits for a fixed time.
    uint32_t last = cursor(a), moves = 0, t0 = SDL_GetTicks();
    int rounds = 0;
    while ((moves < 8 || rounds < 64) && SDL_GetTicks() - t0 < 10000) {
        uint32_t b = load("b.wav", wav);
        ASSERT_NE(b, 0u);
        call(b, B_PLAY, {rounds % 2 ? 0u : (uint32_t)DSBPLAY_LOOPING});
        call(b, B_SETVOL, {(uint32_t)-(rounds % 40) * 50});
        call(b, B_SETPAN, {(uint32_t)((rounds % 21) - 10) * 100});
        call(b, B_SETFREQ, {11025u + 1000u * (uint32_t)(rounds % 30)});
        // Bursts of the same change, so the mixer often runs in the middle of one.
        for (uint32_t k = 0; k < 100; k++) {
            call(b, B_SETPOS, {4u * ((uint32_t)rounds * 7 + k) % 8000u});
            call(b, B_SETFREQ, {22050u + 100u * k});
        }
        get(b, B_GETSTATUS);
        if (rounds % 3) call(b, B_STOP, {});
        call(b, B_RELEASE, {});
        if (music && rounds % 8 == 0) {
            ASSERT_EQ(snd_host_music("C:\\TEMP\\m.ogg", rounds % 16 == 0), 0);
            snd_host_music_volume((rounds % 10) / 10.0);
            if (rounds % 24 == 0) snd_host_music_stop();
        }
        uint32_t c = cursor(a);
        if (c != last) moves++;
        last = c;
        rounds++;
    }
    EXPECT_GE(moves, 8u) << "the audio thread did not mix while the test ran";
    EXPECT_EQ(get(a, B_GETSTATUS), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    snd_lock();
    int used = 0;
    for (const snd_rec& r : g_snd) used += r.in_use ? 1 : 0;
    snd_unlock();
    EXPECT_EQ(used, 1) << "every buffer but the looping one was released";
    snd_host_music_stop();
}

}  // namespace
