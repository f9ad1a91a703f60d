// The mixer callback run directly on synthetic buffers: exact output samples.
#include "sound_fixture.h"

namespace {

std::vector<int16_t> ramp(int n, int step, int channels = 1, int right_sign = -1) {
    std::vector<int16_t> v;
    for (int i = 0; i < n; i++) {
        v.push_back((int16_t)(step * i));
        if (channels == 2) v.push_back((int16_t)(right_sign * step * i));
    }
    return v;
}

}  // namespace

class MixerTest : public SoundTest {
protected:
    uint32_t buffer(const char* name, int channels, uint32_t rate, const std::vector<int16_t>& samples) {
        skit_wav_spec s;
        s.channels = (uint16_t)channels;
        s.rate = rate;
        s.data = skit_pcm16(samples);
        uint32_t b = load(name, skit_wav(s));
        EXPECT_NE(b, 0u);
        return b;
    }
    static std::vector<int16_t> left(const std::vector<int16_t>& st) {
        std::vector<int16_t> v;
        for (size_t i = 0; i < st.size(); i += 2) v.push_back(st[i]);
        return v;
    }
};

TEST_F(MixerTest, TwoBuffersMixWithVolumePanAndFrequency) {
    // A: mono ramp 0, 1000, ... 7000 recorded at 22050 Hz, at -6 dB: half a
    // frame per output frame, interpolated, then scaled by 2053/4096.
    uint32_t a = buffer("a.wav", 1, 22050, ramp(8, 1000));
    call(a, B_SETVOL, {(uint32_t)-600});
    // B: stereo ramp L 100 i, R -100 i at 44100 Hz played at 88200 Hz (two
    // frames per output frame), panned left so the right channel is at 410/4096.
    uint32_t b = buffer("b.wav", 2, 44100, ramp(16, 100, 2));
    call(b, B_SETFREQ, {88200});
    call(b, B_SETPAN, {(uint32_t)-2000});
    call(a, B_PLAY, {0});
    call(b, B_PLAY, {0});

    std::vector<int16_t> out = skit_mix(20);
    for (int k = 0; k < 20; k++) {
        SCOPED_TRACE(k);
        // A's interpolated value: 500 k until the last frame, which repeats (no next frame).
        int av = k < 14 ? 500 * k : k < 16 ? 7000 : 0;
        int a_out = (av * 2053) >> 12;
        int bl = k < 8 ? 200 * k : 0, br = k < 8 ? -200 * k : 0;
        EXPECT_EQ(out[2 * k], a_out + ((bl * 4096) >> 12));
        EXPECT_EQ(out[2 * k + 1], a_out + ((br * 410) >> 12));
    }
    // Both ended by themselves and went back to their start.
    EXPECT_EQ(get(a, B_GETSTATUS), 0u);
    EXPECT_EQ(get(b, B_GETSTATUS), 0u);
    uint32_t cur = kit_alloc(8);
    call(a, B_GETPOS, {cur});
    EXPECT_EQ(gm_rd32(cur), 0u);
}

TEST_F(MixerTest, FullScaleBuffersSaturate) {
    uint32_t hi1 = buffer("h1.wav", 1, 44100, {32767, -32768});
    uint32_t hi2 = buffer("h2.wav", 1, 44100, {32767, -32768});
    call(hi1, B_PLAY, {0});
    call(hi2, B_PLAY, {0});
    std::vector<int16_t> out = skit_mix(3);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, 32767, -32768, -32768, 0, 0}));
}

TEST_F(MixerTest, LoopingBufferWrapsAndInterpolatesAcrossTheSeam) {
    std::vector<int16_t> s(1000);
    for (int i = 0; i < 1000; i++) s[i] = (int16_t)(10 * i);
    uint32_t b = buffer("l.wav", 1, 22050, s);
    call(b, B_SETPOS, {999 * 2});
    call(b, B_PLAY, {DSBPLAY_LOOPING});
    EXPECT_EQ(left(skit_mix(4)), (std::vector<int16_t>{9990, 4995, 0, 5}));
    EXPECT_EQ(get(b, B_GETSTATUS), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);

    // A short loop stays periodic across callbacks and chunks of the accumulator.
    uint32_t c = buffer("c.wav", 1, 44100, {1, 2, 3});
    call(b, B_STOP, {});
    call(c, B_PLAY, {DSBPLAY_LOOPING});
    std::vector<int16_t> out = left(skit_mix(MIX_CHUNK + 5));
    std::vector<int16_t> more = left(skit_mix(4));
    out.insert(out.end(), more.begin(), more.end());
    for (size_t k = 0; k < out.size(); k++) ASSERT_EQ(out[k], (int16_t)(1 + k % 3)) << k;
}

TEST_F(MixerTest, AnEndedBufferRestartsFromTheBeginning) {
    uint32_t b = buffer("e.wav", 1, 44100, {10, 20, 30, 40});
    call(b, B_PLAY, {0});
    EXPECT_EQ(left(skit_mix(6)), (std::vector<int16_t>{10, 20, 30, 40, 0, 0}));
    EXPECT_EQ(get(b, B_GETSTATUS), 0u);
    call(b, B_PLAY, {0});
    EXPECT_EQ(left(skit_mix(2)), (std::vector<int16_t>{10, 20}));
    // Stop keeps the position: Play goes on where it stopped.
    call(b, B_STOP, {});
    EXPECT_EQ(left(skit_mix(2)), (std::vector<int16_t>{0, 0}));
    call(b, B_PLAY, {0});
    EXPECT_EQ(left(skit_mix(2)), (std::vector<int16_t>{30, 40}));
}

TEST_F(MixerTest, OutputLengthIsWholeFrames) {
    std::vector<int16_t> out(4, 0x5555);
    mix_cb(nullptr, (uint8_t*)out.data(), 3);          // below one frame: untouched
    EXPECT_EQ(out[0], 0x5555);
    mix_cb(nullptr, (uint8_t*)out.data(), 6);          // one frame and a half: one frame written
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0x5555);
}
