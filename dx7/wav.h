// RIFF/WAVE parsing for the sound buffers: PCM (and extensible) files with 8 or
// 16 bits, mono or stereo, at 100 to 200000 Hz, decoded to signed 16-bit frames.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint16_t { WAVE_FORMAT_PCM = 1, WAVE_FORMAT_EXTENSIBLE = 0xFFFE };

struct wav_info {
    uint16_t tag, channels, block_align, bits;
    uint32_t rate, avg_bytes;
    uint32_t data_len;   // bytes of sample data taken (cut at the end of the file)
    uint32_t frames;     // data_len / block_align
    int16_t* samples;    // malloc'd, channels x (frames + 1), the last frame spare and zero
};

// Parses and decodes a whole file held in memory. 0 with *out filled (the
// caller frees out->samples), or -1: not a RIFF/WAVE file, no "fmt " before
// the first "data", an unsupported format (logged as
// "som: formato de .wav não suportado em ..." with `name`) or a rate outside
// what SetFrequency accepts (logged as "som: taxa de amostragem de .wav fora
// do limite em ...").
int wav_decode(const uint8_t* file, size_t size, const char* name, wav_info* out);
