// WAV files for the emulated DirectSound buffers. The game's sound effects are
// plain RIFF/WAVE files; this reads the subset it ships: PCM or extensible
// format, 8 or 16 bits, one or two channels, a sample rate DirectSound can
// play (100 to 200000 Hz). Left out:
// compressed formats, 24/32-bit and float samples, more than two channels,
// "fact"/"LIST" contents (skipped as unknown chunks).
//
// The files are user data: every read is bounded by the file size, and a
// block align that disagrees with channels x bytes per sample is refused,
// since the sample count is derived from it and would otherwise reach past
// the data chunk.
#include "dx7/wav.h"
#include "dx7/dsound.h"
#include <SDL2/SDL_log.h>
#include <cstdlib>
#include <cstring>

static uint16_t rd16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static uint32_t rd32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

int wav_decode(const uint8_t* file, size_t size, const char* name, wav_info* out) {
    memset(out, 0, sizeof *out);
    if (size <= 19 || memcmp(file, "RIFF", 4) != 0 || memcmp(file + 8, "WAVE", 4) != 0) return -1;

    int have_fmt = 0;
    uint64_t data_off = 0, data_len = 0;
    int have_data = 0;
    for (uint64_t o = 12; o + 8 <= size;) {
        const uint8_t* c = file + o;
        uint32_t len = rd32(c + 4);
        if (memcmp(c, "fmt ", 4) == 0 && len >= 16 && o + 24 <= size) {
            out->tag = rd16(c + 8);
            out->channels = rd16(c + 10);
            out->rate = rd32(c + 12);
            out->avg_bytes = rd32(c + 16);
            out->block_align = rd16(c + 20);
            out->bits = rd16(c + 22);
            have_fmt = 1;
        } else if (memcmp(c, "data", 4) == 0) {
            if (!have_fmt) return -1;
            data_off = o + 8;
            data_len = len;
            if (data_off + data_len > size) data_len = size - data_off;
            have_data = 1;
            break;
        }
        o += 8ull + len + (len & 1u);
    }
    if (!have_data) return -1;

    int bytes = out->bits / 8;
    if ((out->tag != WAVE_FORMAT_PCM && out->tag != WAVE_FORMAT_EXTENSIBLE) ||
        (out->channels != 1 && out->channels != 2) || (out->bits != 8 && out->bits != 16) ||
        out->block_align != out->channels * bytes) {
        SDL_Log("som: formato de .wav não suportado em \"%s\" (tag %d, %d canais, %d bits)", name, out->tag,
                out->channels, out->bits);
        return -1;
    }

    // The playback frequency starts at the file's rate and SetFrequency keeps
    // it within DirectSound's range: a rate of 0 would never advance, one past
    // the range would be reported back as no buffer can play.
    if (out->rate < (uint32_t)SND_FREQ_MIN || out->rate > (uint32_t)SND_FREQ_MAX) {
        SDL_Log("som: taxa de amostragem de .wav fora do limite em \"%s\" (%u Hz; aceita de %d a %d)", name,
                out->rate, SND_FREQ_MIN, SND_FREQ_MAX);
        return -1;
    }

    out->data_len = (uint32_t)data_len;
    out->frames = out->data_len / out->block_align;
    uint64_t n = (uint64_t)out->frames * out->channels;  // samples read; n * bytes <= data_len
    int16_t* s = (int16_t*)calloc((size_t)(n + out->channels), sizeof(int16_t));
    if (!s) return -1;
    const uint8_t* d = file + data_off;
    if (bytes == 2)
        for (uint64_t i = 0; i < n; i++) s[i] = (int16_t)rd16(d + 2 * i);
    else
        for (uint64_t i = 0; i < n; i++) s[i] = (int16_t)(((unsigned)d[i] << 8) ^ 0x8000u);
    out->samples = s;
    return 0;
}
