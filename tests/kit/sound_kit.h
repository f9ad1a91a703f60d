// Sound fixtures: RIFF/WAVE files built byte by byte, Ogg files made by an
// independent encoder (oggenc) at test time, and a held audio device so tests
// run the mixer callback themselves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct skit_wav_spec {
    uint16_t tag = 1, channels = 1, bits = 16;
    uint32_t rate = 44100;
    uint16_t block_align = 0;          // 0: channels x bits / 8
    std::vector<uint8_t> data;         // raw sample bytes
    int64_t data_claim = -1;           // data chunk length field; -1 the real length
    bool data_first = false;           // "data" before "fmt "
    std::vector<uint8_t> extra;        // contents of a "junk" chunk before "fmt " (odd sizes get a pad byte)
};

std::vector<uint8_t> skit_wav(const skit_wav_spec& s);
std::vector<uint8_t> skit_pcm16(const std::vector<int16_t>& samples);  // little-endian bytes
void skit_write(const std::string& host_path, const std::vector<uint8_t>& bytes);

// Encodes wav into ogg with oggenc; false (and nothing written) when oggenc is missing or fails.
bool skit_oggenc(const std::string& wav_path, const std::string& ogg_path);

// Opens the audio device (SDL_AUDIODRIVER=dummy in the test environment) and
// pauses it, so SDL's own thread never runs the mixer; true when it is open.
bool skit_audio_hold();
// Runs the mixer callback for `frames` stereo frames.
std::vector<int16_t> skit_mix(int frames);
