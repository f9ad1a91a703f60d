// The music stream: one Ogg Vorbis file decoded on demand by stb_vorbis inside
// the audio callback. The launcher drives it through snd_host_music*; the
// game through the "vbogg" functions og_* (bound by name in
// g_rt_imports_sound), which also answers winmm's mciSendStringA.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

struct stb_vorbis;

enum : int {
    OGG_BLOCK_VALUES = 8192,  // decode block: 16-bit values, 4096 stereo frames
    OGG_VOLUME_FULL = 100,    // the game's music volume is in percent
    MCI_LOG_MAX = 8,          // ignored mciSendString calls that are logged
};

struct ogg_state {
    stb_vorbis* handle;       // null when closed
    uint32_t rate;
    uint32_t playing;
    int32_t volume;           // percent, 0 silent .. 100 full
    int32_t pan;              // -10000 .. 10000
    int32_t gain_l, gain_r;   // 4096 = unity
    uint32_t decoded;         // frames in block
    uint32_t loop;
    double position;          // frame index into block
    int16_t block[OGG_BLOCK_VALUES];
};
extern ogg_state g_ogg;

// Launcher calls.
int snd_host_music(const char* guest_path, int loop); // opens the device if needed, replaces the stream; 0 or -1
void snd_host_music_volume(double v);                 // both gains := clamp(v, 0, 1) x 4096
void snd_host_music_stop();                           // closes the stream; loop off, volume 100

void music_close();            // closes the stream (the decoder after the lock is released)
void music_reset_for_tests();  // close and restore the start state (volume 100, pan 0, loop off)

// "vbogg" and winmm functions (stdcall; argument words in parentheses).
void og_InitOgg(guest_cpu* cpu);       // (hwnd, 0) -> 1
void og_PlayOggFile(guest_cpu* cpu);   // (ANSI file name) -> -1 (VB True) playing, 0 failed
void og_OggIsPlaying(guest_cpu* cpu);  // () -> 1 or 0
void og_StopOgg(guest_cpu* cpu);       // () -> 1
void og_UpdateOgg(guest_cpu* cpu);     // () -> 1, nothing to do
void og_CloseOgg(guest_cpu* cpu);      // () -> 1
void og_SetOggVolume(guest_cpu* cpu);  // (percent) -> 1
void og_SetOggPan(guest_cpu* cpu);     // (pan) -> 1
void mm_mciSendStringA(guest_cpu* cpu); // (command, return buffer, length, hwnd) -> 0, ignored
