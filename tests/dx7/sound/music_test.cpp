// The Ogg music stream through the game's "vbogg" functions and the
// launcher's calls, on files made by an independent encoder at test time.
#include "sound_fixture.h"
#include <algorithm>
#include <cstring>
#include <map>
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace {

// A host thunk for an import bound through the sound table.
uint32_t imp(const char* dll, const char* fn) {
    host_fn f = rt_find_import(dll, fn);
    EXPECT_NE(f, nullptr) << fn;
    return dispatch_register_host((std::string(dll) + "!" + fn).c_str(), f);
}

// A NUL-terminated ANSI string in guest memory, as the game passes file names.
uint32_t ansi(const char* s) {
    uint32_t a = kit_alloc((uint32_t)strlen(s) + 1);
    for (size_t i = 0; s[i]; i++) gm_wr8(a + (uint32_t)i, (uint8_t)s[i]);
    return a;
}

}  // namespace

class MusicTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        ds();
        for (const char* f : {"InitOgg", "PlayOggFile", "OggIsPlaying", "StopOgg", "UpdateOgg", "CloseOgg",
                              "SetOggVolume", "SetOggPan"})
            fn[f] = imp("vbogg", f);
        mci = imp("winmm", "mciSendStringA");
    }

    // Encodes 0.3 s of a stereo tone at the given rate into C:\TEMP\m.ogg
    // and decodes the reference samples; false when no encoder is installed.
    bool make_ogg(int src_rate = 44100) {
        const int frames = src_rate * 3 / 10;
        std::vector<int16_t> pcm;
        for (int i = 0; i < frames; i++) {
            pcm.push_back((int16_t)(12000 * sin(i * 2 * M_PI * 440 / src_rate)));
            pcm.push_back((int16_t)(8000 * sin(i * 2 * M_PI * 660 / src_rate)));
        }
        skit_wav_spec s;
        s.channels = 2;
        s.rate = (uint32_t)src_rate;
        s.data = skit_pcm16(pcm);
        skit_write(temp + "/src.wav", skit_wav(s));
        if (!skit_oggenc(temp + "/src.wav", temp + "/m.ogg")) return false;
        int ch = 0, rate = 0;
        short* out = nullptr;
        int n = stb_vorbis_decode_filename((temp + "/m.ogg").c_str(), &ch, &rate, &out);
        EXPECT_EQ(ch, 2);
        EXPECT_EQ(rate, src_rate);
        EXPECT_GT(n, 1000);
        ref.assign(out, out + 2 * n);
        free(out);
        return n > 0;
    }
    uint32_t og(const char* f, std::initializer_list<uint32_t> args = {}, int* removed = nullptr) {
        return kit_call(fn[f], args, removed);
    }

    std::map<std::string, uint32_t> fn;
    uint32_t mci = 0;
    std::vector<int16_t> ref;  // interleaved stereo reference decode
};

#define NEED_OGG()                                                                        \
    if (!make_ogg()) GTEST_SKIP() << "oggenc (vorbis-tools) não está instalado: teste pulado"

TEST_F(MusicTest, GameTrackPlaysOnceAndReportsTheEnd) {
    NEED_OGG();
    int removed = 0;
    EXPECT_EQ(og("InitOgg", {0x10001, 0}, &removed), 1u);
    EXPECT_EQ(removed, 8);
    // The game's callers take Visual Basic True (-1) as "playing".
    EXPECT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\m.ogg")}, &removed), 0xFFFFFFFFu);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(kit_log_count("som: música \"C:\\TEMP\\m.ogg\" (44100 Hz, 2 canais)"), 1);
    EXPECT_EQ(og("OggIsPlaying", {}, &removed), 1u);
    EXPECT_EQ(removed, 0);
    size_t frames = ref.size() / 2;
    std::vector<int16_t> out = skit_mix((int)frames + 300);
    // Full gain at rate 44100: the decoded samples unchanged, then silence.
    EXPECT_TRUE(std::equal(ref.begin(), ref.end(), out.begin()));
    for (size_t i = ref.size(); i < out.size(); i++) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(og("OggIsPlaying"), 0u);
    EXPECT_EQ(og("UpdateOgg"), 1u);
    EXPECT_EQ(og("OggIsPlaying"), 0u);
}

// A track at another rate is stepped through at rate / 44100 source frames
// per output frame, taking the nearest earlier frame; the position carries
// over each 4096-frame refill of the decode block, so no frame is repeated
// or skipped at the seams.
TEST_F(MusicTest, OtherRatesAreResampledAcrossTheBlockRefills) {
    for (int rate : {22050, 48000}) {
        SCOPED_TRACE(rate);
        music_reset_for_tests();
        if (!make_ogg(rate)) GTEST_SKIP() << "oggenc (vorbis-tools) não está instalado: teste pulado";
        const int64_t frames = (int64_t)ref.size() / 2;
        ASSERT_GT(frames, OGG_BLOCK_VALUES / 2) << "the track must need a refill";
        ASSERT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\m.ogg")}), 0xFFFFFFFFu);
        ASSERT_EQ(g_ogg.rate, (uint32_t)rate);
        // The source frame behind each output frame, with the mixer's own
        // arithmetic: a running position, less one block at each refill.
        const double step = rate / 44100.0;
        std::vector<int64_t> src;
        double q = 0;
        int64_t base = 0, block = OGG_BLOCK_VALUES / 2;
        for (;;) {
            int64_t in_block = std::min(block, frames - base);
            if ((int64_t)q < in_block) {
                src.push_back(base + (int64_t)q);
                q += step;
                continue;
            }
            if (base + in_block >= frames) break;
            q -= (double)in_block;
            base += in_block;
        }
        std::vector<int16_t> out = skit_mix((int)src.size() + 200);
        int seams = 0;
        for (size_t k = 0; k < src.size(); k++) {
            if (k > 0 && src[k] / block != src[k - 1] / block) seams++;
            ASSERT_EQ(out[2 * k], ref[(size_t)(2 * src[k])]) << "output frame " << k << " from source frame " << src[k];
            ASSERT_EQ(out[2 * k + 1], ref[(size_t)(2 * src[k] + 1)]) << "output frame " << k;
        }
        EXPECT_GE(seams, 1);
        for (size_t i = 2 * src.size(); i < out.size(); i++) ASSERT_EQ(out[i], 0) << i;
        EXPECT_EQ(og("OggIsPlaying"), 0u);
    }
}

TEST_F(MusicTest, LauncherMusicLoopsFromTheStart) {
    NEED_OGG();
    ASSERT_EQ(snd_host_music("C:\\TEMP\\m.ogg", 1), 0);
    size_t frames = ref.size() / 2;
    std::vector<int16_t> out = skit_mix((int)frames + 2000);
    EXPECT_TRUE(std::equal(ref.begin(), ref.end(), out.begin()));
    // After the last frame the stream seeks back and repeats its beginning.
    EXPECT_TRUE(std::equal(out.begin() + (long)ref.size(), out.end(), ref.begin()));
    EXPECT_EQ(og("OggIsPlaying"), 1u);

    // Volume halves the gains (truncated), on both channels.
    snd_host_music_volume(0.5);
    EXPECT_EQ(g_ogg.gain_l, 2048);
    EXPECT_EQ(g_ogg.gain_r, 2048);
    snd_host_music_volume(7.0);
    EXPECT_EQ(g_ogg.gain_l, 4096);

    snd_host_music_stop();
    EXPECT_EQ(og("OggIsPlaying"), 0u);
    EXPECT_EQ(g_ogg.handle, nullptr);
    EXPECT_EQ(g_ogg.loop, 0u);
    EXPECT_EQ(g_ogg.volume, 100);
}

TEST_F(MusicTest, GameVolumeAndPanSetTheGains) {
    NEED_OGG();
    // A volume set before the track applies from its first frame.
    EXPECT_EQ(og("SetOggVolume", {0}), 1u);
    ASSERT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\m.ogg")}), 0xFFFFFFFFu);
    std::vector<int16_t> out = skit_mix(2000);
    for (int16_t v : out) ASSERT_EQ(v, 0);
    EXPECT_EQ(og("OggIsPlaying"), 1u);
    struct { int32_t vol, pan, l, r; } rows[] = {
        {50, 0, 2048, 2048}, {100, 0, 4096, 4096}, {150, 0, 4096, 4096}, {-20, 0, 0, 0},
        {100, 10000, 0, 4096}, {100, -2000, 4096, 410}, {50, 2000, 205, 2048},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.vol << " " << r.pan);
        int removed = 0;
        EXPECT_EQ(og("SetOggVolume", {(uint32_t)r.vol}, &removed), 1u);
        EXPECT_EQ(removed, 4);
        EXPECT_EQ(og("SetOggPan", {(uint32_t)r.pan}, &removed), 1u);
        EXPECT_EQ(removed, 4);
        EXPECT_EQ(g_ogg.gain_l, r.l);
        EXPECT_EQ(g_ogg.gain_r, r.r);
    }
    // The mixed music follows the gains: volume 50, centred.
    og("SetOggVolume", {50});
    og("SetOggPan", {0});
    og("PlayOggFile", {ansi("C:\\TEMP\\m.ogg")});
    out = skit_mix(1000);
    for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], (ref[i] * 2048) >> 12) << i;
}

TEST_F(MusicTest, AFailedStartStopsTheCurrentTrack) {
    NEED_OGG();
    ASSERT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\m.ogg")}), 0xFFFFFFFFu);
    EXPECT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\nada.ogg")}), 0u);
    EXPECT_EQ(kit_log_count("som: não abriu a música \"C:\\TEMP\\nada.ogg\" (erro 0)"), 1);
    EXPECT_EQ(og("OggIsPlaying"), 0u);
    EXPECT_EQ(g_ogg.handle, nullptr);

    // A cut-off file is refused by the decoder.
    std::vector<uint8_t> whole = kit_file_bytes(temp + "/m.ogg");
    skit_write(temp + "/cut.ogg", std::vector<uint8_t>(whole.begin(), whole.begin() + 60));
    EXPECT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\cut.ogg")}), 0u);
    EXPECT_EQ(kit_log_count("som: não abriu a música \"C:\\TEMP\\cut.ogg\" (erro "), 1);
    EXPECT_EQ(kit_log_count("som: não abriu a música \"C:\\TEMP\\cut.ogg\" (erro 0)"), 0);

    // Stop and close end a playing track.
    for (const char* f : {"StopOgg", "CloseOgg"}) {
        ASSERT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\m.ogg")}), 0xFFFFFFFFu);
        int removed = -1;
        EXPECT_EQ(og(f, {}, &removed), 1u);
        EXPECT_EQ(removed, 0);
        EXPECT_EQ(og("OggIsPlaying"), 0u) << f;
    }
}

TEST_F(MusicTest, DamagedFilesAreRefused) {
    std::vector<uint8_t> junk(4096);
    for (size_t i = 0; i < junk.size(); i++) junk[i] = (uint8_t)(i * 37 + 11);
    memcpy(junk.data(), "OggS", 4);
    skit_write(temp + "/junk.ogg", junk);
    EXPECT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\junk.ogg")}), 0u);
    EXPECT_EQ(kit_log_count("som: não abriu a música \"C:\\TEMP\\junk.ogg\" (erro "), 1);
    EXPECT_EQ(og("OggIsPlaying"), 0u);
    EXPECT_EQ(snd_host_music("C:\\TEMP\\junk.ogg", 1), -1);
    EXPECT_EQ(kit_log_count("som: launcher não abriu \"C:\\TEMP\\junk.ogg\" (erro "), 1);
    EXPECT_EQ(snd_host_music("C:\\TEMP\\none.ogg", 1), -1);
    EXPECT_EQ(kit_log_count("som: launcher não abriu \"C:\\TEMP\\none.ogg\" (erro 0)"), 1);
    std::vector<int16_t> out = skit_mix(64);
    for (int16_t v : out) EXPECT_EQ(v, 0);
}

TEST_F(MusicTest, MciSendStringIsIgnored) {
    uint32_t buf = kit_alloc(16);
    gm_wr8(buf, 'x');
    int removed = 0;
    EXPECT_EQ(kit_call(mci, {ansi("play intro"), buf, 16, 0}, &removed), 0u);
    EXPECT_EQ(removed, 16);
    EXPECT_EQ(gm_rd8(buf), 0);
    EXPECT_EQ(kit_log_count("som: mciSendString(\"play intro\") ignorado"), 1);
    for (int i = 0; i < 10; i++) kit_call(mci, {ansi("stop"), 0, 0, 0});
    EXPECT_EQ(kit_log_count("som: mciSendString("), MCI_LOG_MAX);
}

TEST_F(MusicTest, AFailureRetriedEveryFrameIsLoggedOnceUntilSomethingChanges) {
    NEED_OGG();
    for (int i = 0; i < 50; i++) EXPECT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\gone.ogg")}), 0u);
    EXPECT_EQ(kit_log_count("som: não abriu a música \"C:\\TEMP\\gone.ogg\" (erro 0)"), 1);
    // Another file fails on its own line; after a success the first one is logged again.
    EXPECT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\gone2.ogg")}), 0u);
    EXPECT_EQ(kit_log_count("som: não abriu a música \"C:\\TEMP\\gone2.ogg\" (erro 0)"), 1);
    ASSERT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\m.ogg")}), 0xFFFFFFFFu);
    EXPECT_EQ(og("PlayOggFile", {ansi("C:\\TEMP\\gone.ogg")}), 0u);
    EXPECT_EQ(kit_log_count("som: não abriu a música \"C:\\TEMP\\gone.ogg\" (erro 0)"), 2);
}
