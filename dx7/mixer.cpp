// The audio mixer behind the SDL audio device: every playing DirectSound
// buffer, resampled from its own frequency to 44100 Hz with 8-bit linear
// interpolation and scaled by its 12-bit gains, plus the music stream taken
// frame by frame (no interpolation), summed in 32 bits and saturated to 16.
// Left out: anything the game does not ask DirectSound for (3-D positions,
// effects, hardware mixing).
//
// Runs on SDL's audio thread with the device lock held; it takes no lock,
// allocates nothing and logs nothing. Music decoding happens here, in blocks
// of up to 4096 stereo frames.
#include "dx7/mixer.h"
#include "dx7/dsound.h"
#include "dx7/music.h"
#include <cmath>
#include <cstring>
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

static int32_t g_acc[MIX_CHUNK * 2];  // left, right per frame

static void mix_buffer(snd_rec* b, int32_t* acc, int c) {
    const double step = b->frequency / (double)AUDIO_RATE;
    const int64_t frames = b->frames;
    const int16_t* s = b->samples;
    const int32_t gl = b->gain_l, gr = b->gain_r;
    double p = b->position;
    for (int k = 0; k < c; k++) {
        int64_t i = (int64_t)p;
        if (i >= frames) {
            if (!b->looping) {
                // Ended: the next Play starts from the beginning.
                b->playing = 0;
                b->position = 0.0;
                return;
            }
            p = fmod(p, (double)frames);
            i = (int64_t)p;
        }
        int64_t j = i + 1;
        if (j >= frames) j = b->looping ? 0 : i;
        int32_t f = (int32_t)((p - (double)i) * 256.0);
        int32_t left, right;
        if (b->channels == 2) {
            int32_t li = s[2 * i], lj = s[2 * j], ri = s[2 * i + 1], rj = s[2 * j + 1];
            left = li + (((lj - li) * f) >> 8);
            right = ri + (((rj - ri) * f) >> 8);
        } else {
            int32_t si = s[i], sj = s[j];
            left = right = si + (((sj - si) * f) >> 8);
        }
        acc[2 * k] += (left * gl) >> 12;
        acc[2 * k + 1] += (right * gr) >> 12;
        p += step;
    }
    b->position = p;
}

// Refills the music block; 0 when the stream has ended (and is stopped).
static int music_refill(ogg_state* m) {
    int n = stb_vorbis_get_samples_short_interleaved(m->handle, 2, m->block, OGG_BLOCK_VALUES);
    if (n <= 0 && m->loop) {
        stb_vorbis_seek_start(m->handle);
        n = stb_vorbis_get_samples_short_interleaved(m->handle, 2, m->block, OGG_BLOCK_VALUES);
    }
    if (n <= 0) {
        m->decoded = 0;
        m->playing = 0;
        m->position = 0.0;
        return 0;
    }
    m->decoded = (uint32_t)n;
    return 1;
}

static void mix_music(ogg_state* m, int32_t* acc, int c) {
    const double step = m->rate / (double)AUDIO_RATE;
    const int32_t gl = m->gain_l, gr = m->gain_r;
    double q = m->position;
    for (int k = 0; k < c;) {
        int64_t i = (int64_t)q;
        if (i < (int64_t)m->decoded) {
            acc[2 * k] += (m->block[2 * i] * gl) >> 12;
            acc[2 * k + 1] += (m->block[2 * i + 1] * gr) >> 12;
            q += step;
            k++;
            continue;
        }
        q -= m->decoded;
        if (!music_refill(m)) return;
    }
    m->position = q;
}

void mix_cb(void* userdata, uint8_t* stream, int len) {
    if (len < 4) return;
    int n = len / 4;
    int16_t* out = (int16_t*)stream;
    while (n > 0) {
        int c = n < MIX_CHUNK ? n : MIX_CHUNK;
        memset(g_acc, 0, sizeof(int32_t) * 2 * (size_t)c);
        for (snd_rec& b : g_snd)
            if (b.in_use && b.playing && b.frames > 0) mix_buffer(&b, g_acc, c);
        if (g_ogg.handle && g_ogg.playing) mix_music(&g_ogg, g_acc, c);
        for (int k = 0; k < 2 * c; k++) {
            int32_t v = g_acc[k];
            out[k] = (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        }
        out += 2 * c;
        n -= c;
    }
}
