// DirectSound 7 for Visual Basic as the game uses it: the DirectSound object
// (CreateSoundBufferFromFile, SetCooperativeLevel) and its sound buffers
// (play, loop, stop, position, volume, pan, frequency, status), each buffer a
// decoded 16-bit WAV file in the table g_snd that the mixer plays on SDL's
// audio thread. Also opens the one SDL audio device of the run.
// Left out: buffers created from descriptions or resources, duplicates
// through DuplicateSoundBuffer, 3-D sound, effects, notifications, primary
// buffer formats; their slots stay empty and a call ends the run through the
// class dispatcher, naming the offset.
#include "dx7/dsound.h"
#include "dx7/classes.h"
#include "dx7/dx7.h"
#include "dx7/mixer.h"
#include "dx7/wav.h"
#include "machine/hostfn.h"
#include "platform/vfs.h"
#include "vbrt/bstr.h"
#include <SDL2/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Shared between the game's calls and the mixer callback on the audio thread, so fields that both
// sides use are changed under snd_lock.
snd_rec g_snd[SND_SLOTS];
// 0 while no device is open; snd_lock and snd_unlock then do nothing and buf_Play leaves buffers
// stopped.
uint32_t g_audio_dev;
uint32_t g_dsound;
vbc* k_ds;
vbc* k_buf;
vbc* k_buf_dead;
// Set by the first audio_open, whether or not it succeeds, so a machine without sound is probed
// once and not at each DirectSoundCreate.
static int g_audio_tried;

// Table sizes in 4-byte slots, which must cover the highest offset in the rows below: 0x5C is slot
// 23, inside the 27 of a buffer.
enum : int { DS_SLOTS = 13, DSB_SLOTS = 27 };

// ---------------------------------------------------------------- vtables

static constexpr dx_method k_ds_rows[] = {
    DX_ROW(0x18, ds_CreateSoundBufferFromFile),
    DX_ROW(0x28, ds_SetCooperativeLevel),
};
static_assert(DX_ROWS(k_ds_rows) == 2, "DirectSound has two methods here");
// GCC cannot fold a function address against null under the address
// sanitizer, so the layout check runs in ordinary builds only.
#if !defined(__SANITIZE_ADDRESS__)
static_assert(dx_rows_ok(k_ds_rows, DX_ROWS(k_ds_rows), DS_SLOTS), "DirectSound rows");
#endif

static constexpr dx_method k_buf_rows[] = {
    DX_ROW(0x08, buf_Release),
    DX_ROW(0x20, buf_GetCurrentPosition),
    DX_ROW(0x28, buf_GetVolume),
    DX_ROW(0x2C, buf_GetPan),
    DX_ROW(0x30, buf_GetFrequency),
    DX_ROW(0x34, buf_GetStatus),
    DX_ROW(0x44, buf_Play),
    DX_ROW(0x48, buf_SetCurrentPosition),
    DX_ROW(0x50, buf_SetVolume),
    DX_ROW(0x54, buf_SetPan),
    DX_ROW(0x58, buf_SetFrequency),
    DX_ROW(0x5C, buf_Stop),
};
static_assert(DX_ROWS(k_buf_rows) == 12, "DirectSoundBuffer has twelve methods here");
#if !defined(__SANITIZE_ADDRESS__)
static_assert(dx_rows_ok(k_buf_rows, DX_ROWS(k_buf_rows), DSB_SLOTS), "DirectSoundBuffer rows");
#endif

static int build_classes() {
    k_ds = dx_class_build("DirectSound", DS_SLOTS, 1, k_ds_rows, DX_ROWS(k_ds_rows));
    k_buf = dx_class_build("DirectSoundBuffer", DSB_SLOTS, 1, k_buf_rows, DX_ROWS(k_buf_rows));
    // No entries at all, not even IUnknown: any call on a released buffer
    // ends the run naming this class.
    k_buf_dead = dx_class_build("DirectSoundBuffer já liberado", DSB_SLOTS, 0, nullptr, 0);
    return (k_ds && k_buf && k_buf_dead) ? 0 : -1;
}

// ---------------------------------------------------------------- device

void snd_lock() {
    // SDL holds the callback off until the matching unlock. Without a device there is no callback
    // to exclude.
    if (g_audio_dev) SDL_LockAudioDevice(g_audio_dev);
}

void snd_unlock() {
    if (g_audio_dev) SDL_UnlockAudioDevice(g_audio_dev);
}

int audio_open() {
    if (g_audio_tried) return g_audio_dev ? 0 : -1;
    g_audio_tried = 1;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SDL_Log("som: sem áudio (%s)", SDL_GetError());
        return -1;
    }
    SDL_AudioSpec want, have;
    SDL_zero(want);
    SDL_zero(have);
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16LSB;
    want.channels = AUDIO_CHANNELS;
    want.samples = AUDIO_FRAMES;
    want.callback = mix_cb;
    // The 0 for allowed changes makes SDL convert to the hardware's format itself, so mix_cb can
    // rely on getting exactly the rate, sample format and channels asked for.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!id) {
        SDL_Log("som: não abriu o dispositivo de áudio (%s)", SDL_GetError());
        return -1;
    }
    g_audio_dev = id;
    SDL_Log("som: %d Hz, %d canais, buffer de %d amostras", have.freq, have.channels, have.samples);
    // SDL opens devices paused; the callback starts running only here, after g_audio_dev is set
    // and snd_lock has become effective.
    SDL_PauseAudioDevice(id, 0);
    return 0;
}

void ds_install() { g_dx7_hooks.dsound_create = dsound_create; }

uint32_t dsound_create() {
    if (!k_ds && build_classes() != 0) return 0;
    // The result is ignored on purpose: without audio the game still gets its object and can
    // create buffers, which just never start playing.
    audio_open();
    if (!g_dsound) {
        g_dsound = vbo_new(k_ds, DX_OBJ_SIZE);
    } else {
        // Repeated calls share one object, so each adds a reference to the count at offset 4.
        gm_wr32(g_dsound + 4, gm_rd32(g_dsound + 4) + 1);
    }
    return g_dsound;
}

void dsound_reset_for_tests() {
    // Closing comes first because it ends the callback; freeing the samples before that could pull
    // them from under the mixer.
    if (g_audio_dev) SDL_CloseAudioDevice(g_audio_dev);
    g_audio_dev = 0;
    g_audio_tried = 0;
    for (snd_rec& r : g_snd) free(r.samples);
    memset(g_snd, 0, sizeof g_snd);
    k_ds = k_buf = k_buf_dead = nullptr;
    g_dsound = 0;
}

// ---------------------------------------------------------------- gains

void snd_pan_factors(int32_t pan, double* left, double* right) {
    *left = *right = 1.0;
    // Pan only attenuates the opposite side, in hundredths of a decibel: 600 gives left
    // 10^(-600/2000), about 0.50, and leaves right at 1.0. At either limit or beyond, the far side
    // is fully silent.
    if (pan >= 1)
        *left = pan <= SND_PAN_RIGHT - 1 ? pow(10.0, -pan / 2000.0) : 0.0;
    else if (pan <= -1)
        *right = pan >= SND_PAN_LEFT + 1 ? pow(10.0, pan / 2000.0) : 0.0;
}

// Combines volume and pan into the two integer gains, rounded to nearest. Volume 0 with pan 0
// gives SND_GAIN_UNITY on both sides.
void snd_gains(int32_t volume, int32_t pan, int32_t* left, int32_t* right) {
    // Also in hundredths of a decibel: -2000 would be a factor of 0.1. Positive volumes are held
    // at 1.0, so nothing is amplified, and the floor is true silence and not merely a tiny factor.
    double a = volume <= SND_VOL_MIN ? 0.0 : volume < 0 ? pow(10.0, volume / 2000.0) : 1.0;
    double l, r;
    snd_pan_factors(pan, &l, &r);
    *left = (int32_t)(a * l * SND_GAIN_UNITY + 0.5);
    *right = (int32_t)(a * r * SND_GAIN_UNITY + 0.5);
}

// ---------------------------------------------------------------- DirectSound

// Reads the whole file; null when it cannot be opened or holds 12 bytes or fewer.
static uint8_t* read_file(const char* guest, size_t* size) {
    FILE* f = vfs_fopen(guest, "rb");
    if (!f) return nullptr;
    uint8_t* data = nullptr;
    long n = -1;
    if (fseek(f, 0, SEEK_END) == 0) n = ftell(f);
    if (n > 12 && fseek(f, 0, SEEK_SET) == 0) {
        data = (uint8_t*)malloc((size_t)n);
        // A short read counts as failure, so a caller never sees a partly filled block. The size
        // has meaning only when the returned pointer is not null, and that block is the caller's
        // to free.
        if (data && fread(data, 1, (size_t)n, f) != (size_t)n) { free(data); data = nullptr; }
    }
    fclose(f);
    *size = (size_t)n;
    return data;
}

void ds_CreateSoundBufferFromFile(guest_cpu* cpu) {
    uint32_t desc = ARG(2), format = ARG(3), result = ARG(4);
    char* name = bstr_to_utf8(ARG(1));
    size_t size = 0;
    uint8_t* data = name ? read_file(name, &size) : nullptr;
    wav_info w;
    int ok = data && wav_decode(data, size, name, &w) == 0;
    // The decoded samples are a separate block, so the raw file can go right away, whether
    // decoding worked or not.
    free(data);

    int slot = -1;
    if (ok)
        for (int i = 0; i < SND_SLOTS && slot < 0; i++)
            if (!g_snd[i].in_use) slot = i;
    // No slot is found when decoding failed or when the table is full, so this one test of obj
    // below covers every failure, and all of them answer DSERR_FILENOTFOUND.
    uint32_t obj = slot >= 0 ? vbo_new(k_buf, DX_OBJ_SIZE) : 0;
    if (!obj) {
        // w is filled in only when decoding succeeded; otherwise its samples pointer must not be
        // touched.
        if (ok) free(w.samples);
        SDL_Log("som: CreateSoundBufferFromFile falhou para \"%s\" (de 0x%08x)", name ? name : "", hf_retaddr(cpu));
        free(name);
        RET(5, DSERR_FILENOTFOUND);
        return;
    }
    free(name);
    // The object carries its slot number and the record carries the object's address; buf_rec
    // checks both directions.
    gm_wr32(obj + DX_OBJ_INDEX, (uint32_t)slot);

    // Built aside and copied in under the lock, so the mixer cannot see a half-filled record.
    // Zeroing leaves it stopped at frame 0 with volume and pan 0, which is what the unity gains
    // below correspond to. The record now owns the samples until buf_Release.
    snd_rec fresh;
    memset(&fresh, 0, sizeof fresh);
    fresh.in_use = 1;
    fresh.owner = obj;
    fresh.samples = w.samples;
    fresh.frames = w.frames;
    fresh.channels = w.channels;
    fresh.rate = w.rate;
    fresh.block_align = w.block_align;
    fresh.frequency = w.rate;
    fresh.gain_l = fresh.gain_r = SND_GAIN_UNITY;
    snd_lock();
    g_snd[slot] = fresh;
    snd_unlock();

    if (desc) {
        gm_wr32(desc, DSBUFFERDESC_SIZE);
        gm_wr32(desc + 8, w.data_len);
    }
    if (format) {
        // WAVEFORMATEX: wFormatTag, nChannels, nSamplesPerSec, nAvgBytesPerSec,
        // nBlockAlign, wBitsPerSample, cbSize.
        uint8_t wf[18];
        uint16_t tag = WAVE_FORMAT_PCM, zero = 0;
        memcpy(wf + 0, &tag, 2);
        memcpy(wf + 2, &w.channels, 2);
        memcpy(wf + 4, &w.rate, 4);
        memcpy(wf + 8, &w.avg_bytes, 4);
        // The same block_align that the position methods use to convert between bytes and frames,
        // so the game's byte arithmetic agrees with theirs.
        memcpy(wf + 12, &w.block_align, 2);
        memcpy(wf + 14, &w.bits, 2);
        memcpy(wf + 16, &zero, 2);
        gmem_write(format, wf, sizeof wf, "CreateSoundBufferFromFile");
    }
    dx_put(result, obj);
    RET(5, DX_S_OK);
}

void ds_SetCooperativeLevel(guest_cpu* cpu) { RET(3, DX_S_OK); }

// ---------------------------------------------------------------- DirectSoundBuffer

snd_rec* buf_rec(uint32_t obj) {
    // A released buffer fails here, because buf_Release has switched it to the k_buf_dead class.
    if (!obj || !k_buf || vbo_class(obj) != k_buf) return nullptr;
    uint32_t slot = gm_rd32(obj + DX_OBJ_INDEX);
    if (slot >= (uint32_t)SND_SLOTS) return nullptr;
    snd_rec* r = &g_snd[slot];
    // The owner test catches a stale object whose slot was taken again: if slot 3 now belongs to a
    // newer buffer, an old object still holding index 3 gets null.
    if (!r->in_use || r->owner != obj) return nullptr;
    return r;
}

void buf_Release(guest_cpu* cpu) {
    uint32_t obj = ARG(0);
    uint32_t count = 0;
    if (obj && gmem_is_committed(obj, 8)) {
        count = gm_rd32(obj + 4);
        // Stops at 0, so an extra release cannot wrap the count to a huge number.
        if (count > 0) count--;
        gm_wr32(obj + 4, count);
    }
    snd_rec* r = buf_rec(obj);
    if (!r) { RET(1, DSERR_INVALIDPARAM); return; }
    if (count == 0) {
        // The samples are detached under the lock, after which the mixer can no longer reach them;
        // the free itself can then happen outside, without holding up the audio thread.
        snd_lock();
        int16_t* samples = r->samples;
        r->in_use = 0;
        r->playing = 0;
        r->samples = nullptr;
        snd_unlock();
        free(samples);
        // The slot may be reused from now on, so the object is pointed at the empty class and a
        // late call through it stops the run instead of acting on another sound.
        gm_wr32(obj, k_buf_dead->vtable);
    }
    RET(1, count);
}

// Validates this for a method of `words` argument words (this included);
// answers DSERR_INVALIDPARAM itself when it fails.
static snd_rec* this_buf(guest_cpu* cpu, int words) {
    snd_rec* r = buf_rec(ARG(0));
    // The call has already been answered when null is returned, so the caller must return at once
    // without a RET of its own. The word count must match the one in the method's normal RET.
    if (!r) RET(words, DSERR_INVALIDPARAM);
    return r;
}

void buf_GetCurrentPosition(guest_cpu* cpu) {
    snd_rec* r = this_buf(cpu, 2);
    if (!r) return;
    uint32_t cursors = ARG(1);
    snd_lock();
    double p = r->position;
    snd_unlock();
    // The fraction is dropped before multiplying, so the result falls on a whole frame: position
    // 100.7 with block_align 4 gives 400. At or past the end it reads 0.
    uint32_t bytes = p < (double)r->frames ? (uint32_t)p * r->block_align : 0;
    if (cursors) {
        gm_wr32(cursors, bytes);      // play cursor
        gm_wr32(cursors + 4, bytes);  // write cursor
    }
    RET(2, DX_S_OK);
}

void buf_GetVolume(guest_cpu* cpu) {
    snd_rec* r = this_buf(cpu, 2);
    if (!r) return;
    // The cast keeps the bit pattern, so -600 is stored as 0xFFFFFDA8 and reads back as -600 in a
    // signed variable.
    dx_put(ARG(1), (uint32_t)r->volume);
    RET(2, DX_S_OK);
}

void buf_GetPan(guest_cpu* cpu) {
    snd_rec* r = this_buf(cpu, 2);
    if (!r) return;
    dx_put(ARG(1), (uint32_t)r->pan);
    RET(2, DX_S_OK);
}

void buf_GetFrequency(guest_cpu* cpu) {
    snd_rec* r = this_buf(cpu, 2);
    if (!r) return;
    // The value in effect, after the substitution and limits of buf_SetFrequency, which may differ
    // from what the game passed.
    dx_put(ARG(1), r->frequency);
    RET(2, DX_S_OK);
}

void buf_GetStatus(guest_cpu* cpu) {
    snd_rec* r = this_buf(cpu, 2);
    if (!r) return;
    snd_lock();
    // The looping bit is reported only together with playing; a stopped buffer gives 0 even if it
    // was last played looped.
    uint32_t s = r->playing ? (uint32_t)DSBSTATUS_PLAYING | (r->looping ? (uint32_t)DSBSTATUS_LOOPING : 0u) : 0u;
    snd_unlock();
    dx_put(ARG(1), s);
    RET(2, DX_S_OK);
}

void buf_Play(guest_cpu* cpu) {
    snd_rec* r = this_buf(cpu, 2);
    if (!r) return;
    uint32_t flags = ARG(1);
    snd_lock();
    r->looping = flags & DSBPLAY_LOOPING;
    // Position is left alone, so playing after a stop resumes where it was. Without a device the
    // buffer stays stopped, since no callback would ever carry it to its end and a game waiting
    // for that would hang.
    r->playing = (r->frames > 0 && g_audio_dev) ? 1 : 0;
    snd_unlock();
    RET(2, DX_S_OK);
}

void buf_SetCurrentPosition(guest_cpu* cpu) {
    snd_rec* r = this_buf(cpu, 2);
    if (!r) return;
    // The byte offset is rounded down to a whole frame: 402 with block_align 4 is frame 100, which
    // reads back as 400. Offsets past the end go to the start.
    uint32_t frame = ARG(1) / r->block_align;
    snd_lock();
    r->position = frame < r->frames ? (double)frame : 0.0;
    snd_unlock();
    RET(2, DX_S_OK);
}

static void set_gains(snd_rec* r) {
    int32_t l, rr;
    // The powers are computed before taking the lock, which then covers just the two stores, so
    // the mixer gets both gains from the same setting.
    snd_gains(r->volume, r->pan, &l, &rr);
    snd_lock();
    r->gain_l = l;
    r->gain_r = rr;
    snd_unlock();
}

void buf_SetVolume(guest_cpu* cpu) {
    snd_rec* r = this_buf(cpu, 2);
    if (!r) return;
    r->volume = ARGI(1);
    set_gains(r);
    RET(2, DX_S_OK);
}

void buf_SetPan(guest_cpu* cpu) {
    snd_rec* r = this_buf(cpu, 2);
    if (!r) return;
    r->pan = ARGI(1);
    set_gains(r);
    RET(2, DX_S_OK);
}

void buf_SetFrequency(guest_cpu* cpu) {
    snd_rec* r = this_buf(cpu, 2);
    if (!r) return;
    // Signed and 64 bits wide, so a negative request compares correctly and ends at SND_FREQ_MIN.
    // The file's own rate, used for 0, goes through the same limits.
    int64_t f = ARGI(1);
    if (f == 0) f = r->rate;  // DSBFREQUENCY_ORIGINAL
    if (f < SND_FREQ_MIN) f = SND_FREQ_MIN;
    if (f > SND_FREQ_MAX) f = SND_FREQ_MAX;
    snd_lock();
    r->frequency = (uint32_t)f;
    snd_unlock();
    RET(2, DX_S_OK);
}

void buf_Stop(guest_cpu* cpu) {
    snd_rec* r = this_buf(cpu, 1);
    if (!r) return;
    snd_lock();
    // Only playback ends; position and the looping flag stay as they were.
    r->playing = 0;
    snd_unlock();
    RET(1, DX_S_OK);
}
