// The game's Ogg music library ("vbogg": InitOgg, PlayOggFile, OggIsPlaying,
// StopOgg, UpdateOgg, CloseOgg, SetOggVolume, SetOggPan), the launcher's
// intro music, and winmm's mciSendStringA, which the game declares but this
// system ignores. One stream at a time, decoded by stb_vorbis inside the
// audio callback. Volume is the game's percent scale (linear), pan follows
// the DirectSound law. Left out: more than one stream, seeking other than
// back to the start (looping), any MCI command.
//
// The game's callers take Visual Basic True (-1) from PlayOggFile as
// "playing" and log a failure for anything else, so a started track answers
// -1 and a failed one 0.
#include "dx7/music.h"
#include "dx7/dsound.h"
#include "machine/hostfn.h"
#include "platform/vfs.h"
#include <SDL2/SDL_log.h>
#include <cstdio>
#include <cstring>
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

enum : uint32_t { VB_TRUE = 0xFFFFFFFFu, OGG_NAME_MAX = 1024 };

ogg_state g_ogg = {nullptr, 0, 0, OGG_VOLUME_FULL, 0, SND_GAIN_UNITY, SND_GAIN_UNITY, 0, 0, 0.0, {0}};
static int g_mci_logged;
// The menu retries a missing track in every frame: a failure repeated with
// the same file and error is logged once, until a start succeeds or another
// failure differs.
static char g_failed_name[OGG_NAME_MAX];
static int g_failed_err;

// ---------------------------------------------------------------- stream

static void music_gains(int32_t volume, int32_t pan, int32_t* left, int32_t* right) {
    double v = volume <= 0 ? 0.0 : volume >= OGG_VOLUME_FULL ? 1.0 : volume / (double)OGG_VOLUME_FULL;
    double l, r;
    snd_pan_factors(pan, &l, &r);
    *left = (int32_t)(v * l * SND_GAIN_UNITY + 0.5);
    *right = (int32_t)(v * r * SND_GAIN_UNITY + 0.5);
}

static void apply_gains() {
    int32_t l, r;
    music_gains(g_ogg.volume, g_ogg.pan, &l, &r);
    snd_lock();
    g_ogg.gain_l = l;
    g_ogg.gain_r = r;
    snd_unlock();
}

void music_close() {
    snd_lock();
    stb_vorbis* v = g_ogg.handle;
    g_ogg.handle = nullptr;
    g_ogg.playing = 0;
    g_ogg.decoded = 0;
    g_ogg.position = 0.0;
    snd_unlock();
    // The mixer can no longer see the handle: close outside the lock.
    if (v) stb_vorbis_close(v);
}

// Closes the current stream and opens path; 0, or -1 with *err the
// stb_vorbis error (0 when the file cannot be opened).
static int music_start(const char* path, int32_t gain_l, int32_t gain_r, int* err, stb_vorbis_info* info) {
    music_close();
    *err = 0;
    FILE* f = vfs_fopen(path, "rb");
    if (!f) return -1;
    stb_vorbis* v = stb_vorbis_open_file(f, 1, err, nullptr);  // owns f from here, also on failure
    if (!v) return -1;
    *info = stb_vorbis_get_info(v);
    snd_lock();
    g_ogg.handle = v;
    g_ogg.rate = info->sample_rate;
    g_ogg.decoded = 0;
    g_ogg.position = 0.0;
    g_ogg.gain_l = gain_l;
    g_ogg.gain_r = gain_r;
    g_ogg.playing = g_audio_dev ? 1 : 0;
    snd_unlock();
    return 0;
}

void music_reset_for_tests() {
    music_close();
    g_ogg.volume = OGG_VOLUME_FULL;
    g_ogg.pan = 0;
    g_ogg.loop = 0;
    g_ogg.rate = 0;
    g_ogg.gain_l = g_ogg.gain_r = SND_GAIN_UNITY;
    g_mci_logged = 0;
    g_failed_name[0] = 0;
}

// ---------------------------------------------------------------- launcher

int snd_host_music(const char* guest_path, int loop) {
    audio_open();
    snd_lock();
    g_ogg.loop = loop ? 1 : 0;
    snd_unlock();
    g_ogg.volume = OGG_VOLUME_FULL;  // full, like the gains below
    g_ogg.pan = 0;
    int err;
    stb_vorbis_info info;
    if (music_start(guest_path, SND_GAIN_UNITY, SND_GAIN_UNITY, &err, &info) != 0) {
        SDL_Log("som: launcher não abriu \"%s\" (erro %d)", guest_path, err);
        return -1;
    }
    return 0;
}

void snd_host_music_volume(double v) {
    double c = v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
    if (!(c == c)) c = 0.0;  // NaN
    int32_t g = (int32_t)(c * SND_GAIN_UNITY);
    snd_lock();
    g_ogg.gain_l = g_ogg.gain_r = g;
    snd_unlock();
}

void snd_host_music_stop() {
    music_close();
    snd_lock();
    g_ogg.loop = 0;
    snd_unlock();
    g_ogg.volume = OGG_VOLUME_FULL;
}

// ---------------------------------------------------------------- vbogg

// A NUL-terminated guest byte string, cut at cap - 1 bytes or at memory
// that is not committed.
static void read_cstr(uint32_t a, char* out, size_t cap) {
    size_t n = 0;
    if (a)
        while (n + 1 < cap && gmem_is_committed(a + (uint32_t)n, 1)) {
            char ch = (char)gm_rd8(a + (uint32_t)n);
            if (!ch) break;
            out[n++] = ch;
        }
    out[n] = 0;
}

void og_InitOgg(guest_cpu* cpu) {
    audio_open();
    apply_gains();
    RET(2, 1);
}

void og_PlayOggFile(guest_cpu* cpu) {
    char name[OGG_NAME_MAX];
    read_cstr(ARG(0), name, sizeof name);
    int32_t l, r;
    music_gains(g_ogg.volume, g_ogg.pan, &l, &r);
    int err;
    stb_vorbis_info info;
    if (music_start(name, l, r, &err, &info) != 0) {
        if (strcmp(name, g_failed_name) != 0 || err != g_failed_err) {
            SDL_Log("som: não abriu a música \"%s\" (erro %d)", name, err);
            snprintf(g_failed_name, sizeof g_failed_name, "%s", name);
            g_failed_err = err;
        }
        RET(1, 0);
        return;
    }
    g_failed_name[0] = 0;
    SDL_Log("som: música \"%s\" (%u Hz, %d canais)", name, info.sample_rate, info.channels);
    RET(1, VB_TRUE);
}

void og_OggIsPlaying(guest_cpu* cpu) {
    snd_lock();
    uint32_t p = g_ogg.handle && g_ogg.playing ? 1 : 0;
    snd_unlock();
    RET(0, p);
}

void og_StopOgg(guest_cpu* cpu) {
    music_close();
    RET(0, 1);
}

void og_UpdateOgg(guest_cpu* cpu) { RET(0, 1); }

void og_CloseOgg(guest_cpu* cpu) {
    music_close();
    RET(0, 1);
}

void og_SetOggVolume(guest_cpu* cpu) {
    g_ogg.volume = ARGI(0);
    apply_gains();
    RET(1, 1);
}

void og_SetOggPan(guest_cpu* cpu) {
    g_ogg.pan = ARGI(0);
    apply_gains();
    RET(1, 1);
}

void mm_mciSendStringA(guest_cpu* cpu) {
    uint32_t ret_buf = ARG(1), ret_len = ARG(2);
    if (g_mci_logged < MCI_LOG_MAX) {
        g_mci_logged++;
        char cmd[256];
        read_cstr(ARG(0), cmd, sizeof cmd);
        SDL_Log("som: mciSendString(\"%s\") ignorado", cmd);
    }
    if (ret_buf && ret_len) gm_wr8(ret_buf, 0);
    RET(4, 0);
}
