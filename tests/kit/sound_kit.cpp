/*
 * Makes sound data for tests and runs the mixer by hand. Samples go through skit_pcm16 into a
 * spec, skit_wav turns the spec into file bytes, skit_write stores them, and skit_oggenc can
 * encode the stored file. For playback tests skit_audio_hold comes first, so that the paused
 * device leaves the mixer to skit_mix.
 */
#include "sound_kit.h"
#include "dx7/dsound.h"
#include "dx7/mixer.h"
#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>

static void put16(std::vector<uint8_t>& v, uint32_t x) { v.push_back((uint8_t)x); v.push_back((uint8_t)(x >> 8)); }
static void put32(std::vector<uint8_t>& v, uint32_t x) { put16(v, x & 0xFFFF); put16(v, x >> 16); }
static void tag4(std::vector<uint8_t>& v, const char* t) { v.insert(v.end(), t, t + 4); }

std::vector<uint8_t> skit_wav(const skit_wav_spec& s) {
    std::vector<uint8_t> fmt, data, out;
    // Two channels of 16 bits give 4 bytes per frame; a nonzero block_align in the spec wins, even
    // if it does not match.
    uint16_t ba = s.block_align ? s.block_align : (uint16_t)(s.channels * s.bits / 8);
    tag4(fmt, "fmt ");
    put32(fmt, 16);
    put16(fmt, s.tag);
    put16(fmt, s.channels);
    put32(fmt, s.rate);
    put32(fmt, s.rate * ba);
    put16(fmt, ba);
    put16(fmt, s.bits);
    tag4(data, "data");
    // A claim of 0 is written as given; only a negative one selects the real length.
    put32(data, s.data_claim >= 0 ? (uint32_t)s.data_claim : (uint32_t)s.data.size());
    data.insert(data.end(), s.data.begin(), s.data.end());
    tag4(out, "RIFF");
    put32(out, 0);
    tag4(out, "WAVE");
    if (!s.extra.empty()) {
        tag4(out, "junk");
        put32(out, (uint32_t)s.extra.size());
        out.insert(out.end(), s.extra.begin(), s.extra.end());
        // The pad byte keeps the next chunk on an even offset and is not counted in the chunk's
        // length field.
        if (s.extra.size() & 1) out.push_back(0);
    }
    if (s.data_first) { out.insert(out.end(), data.begin(), data.end()); out.insert(out.end(), fmt.begin(), fmt.end()); }
    else { out.insert(out.end(), fmt.begin(), fmt.end()); out.insert(out.end(), data.begin(), data.end()); }
    // The RIFF length leaves out its own 8-byte header, so it can be filled in only once the
    // chunks are in place.
    uint32_t riff = (uint32_t)out.size() - 8;
    for (int i = 0; i < 4; i++) out[4 + i] = (uint8_t)(riff >> (8 * i));
    return out;
}

std::vector<uint8_t> skit_pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> v;
    for (int16_t x : samples) put16(v, (uint16_t)x);
    return v;
}

void skit_write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

bool skit_oggenc(const std::string& wav, const std::string& ogg) {
    if (system("command -v oggenc >/dev/null 2>&1") != 0) return false;
    std::string cmd = "oggenc -Q -o '" + ogg + "' '" + wav + "' >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

bool skit_audio_hold() {
    // The last argument 0 keeps a driver already set in the environment. This must run before
    // audio_open.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed, also outside CTest
    audio_open();
    if (g_audio_dev) SDL_PauseAudioDevice(g_audio_dev, 1);
    return g_audio_dev != 0;
}

std::vector<int16_t> skit_mix(int frames) {
    // The fill value shows up in the result wherever the callback writes nothing.
    std::vector<int16_t> out((size_t)frames * 2, 0x5555);
    mix_cb(nullptr, (uint8_t*)out.data(), frames * 4);
    return out;
}
