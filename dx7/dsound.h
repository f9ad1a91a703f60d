// DirectSound for Visual Basic as the game uses it: one DirectSound object,
// sound buffers loaded from WAV files into the 1024-slot table g_snd, and the
// SDL audio device that the mixer (dx7/mixer.h) and the music stream
// (dx7/music.h) share.
//
// Threads: the mixer reads g_snd on SDL's audio thread. The main thread
// changes a record the mixer reads, and reads a value the mixer changes
// (position, playing), only between snd_lock() and snd_unlock().
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "vbrt/vbc.h"

enum : int {
    SND_SLOTS = 1024,            // sound-buffer table entries
    SND_GAIN_UNITY = 4096,       // gains are fixed point, 12 fraction bits
    SND_FREQ_MIN = 100, SND_FREQ_MAX = 200000,  // DSBFREQUENCY_MIN, DSBFREQUENCY_MAX
    SND_VOL_MIN = -10000,        // DSBVOLUME_MIN (hundredths of a decibel)
    SND_PAN_LEFT = -10000, SND_PAN_RIGHT = 10000,  // DSBPAN_LEFT, DSBPAN_RIGHT
    AUDIO_RATE = 44100, AUDIO_CHANNELS = 2, AUDIO_FRAMES = 1024,  // the output device
};

enum : uint32_t {
    DSBPLAY_LOOPING = 1,
    DSBSTATUS_PLAYING = 1, DSBSTATUS_LOOPING = 4,
    DSERR_FILENOTFOUND = 0x80070002u,  // what a failed CreateSoundBufferFromFile returns
    DSERR_INVALIDPARAM = 0x80070057u,
    DSBUFFERDESC_SIZE = 20,            // dwSize written back into the buffer description
};

struct snd_rec {
    uint32_t in_use;
    uint32_t owner;         // guest address of the buffer object
    int16_t* samples;       // channels interleaved, frames + 1 frames (the last one spare)
    uint32_t frames;
    uint32_t channels;      // 1 or 2
    uint32_t rate;          // the file's sample rate, Hz
    uint32_t block_align;   // the file's bytes per frame
    uint32_t playing, looping;
    uint32_t frequency;     // playback rate, Hz
    int32_t volume;         // hundredths of a decibel, 0 full
    int32_t pan;            // -10000 left .. 10000 right
    double position;        // play position in frames
    int32_t gain_l, gain_r; // SND_GAIN_UNITY = unity
};

extern snd_rec g_snd[SND_SLOTS];
extern uint32_t g_audio_dev;     // SDL audio device id, 0 = none
extern uint32_t g_dsound;        // the DirectSound object (guest), 0 until created
extern vbc* k_ds;                // "DirectSound"
extern vbc* k_buf;               // "DirectSoundBuffer"
extern vbc* k_buf_dead;          // "DirectSoundBuffer já liberado": no entries

void ds_install();               // routes DirectX7.DirectSoundCreate here (call once before the game runs)
uint32_t dsound_create();        // the DirectSound object (count + 1 on repeats); opens the audio device
int audio_open();                // opens the device once per run (later calls repeat the answer); 0 or -1
void snd_lock();                 // SDL_LockAudioDevice when a device is open
void snd_unlock();
// Gains of an attenuation (hundredths of a dB) and a pan, 4096 = unity.
void snd_gains(int32_t volume, int32_t pan, int32_t* left, int32_t* right);
// Left and right factors of the pan law (1 = unchanged), shared with the music stream.
void snd_pan_factors(int32_t pan, double* left, double* right);
snd_rec* buf_rec(uint32_t obj);  // the in-use record owned by obj, or null
void dsound_reset_for_tests();   // free every buffer, forget classes and object, close the device

// DirectSound methods (this first; removed bytes in parentheses).
void ds_CreateSoundBufferFromFile(guest_cpu* cpu); // (file, desc, format, result) 20
void ds_SetCooperativeLevel(guest_cpu* cpu);       // (hwnd, level) 12
// DirectSoundBuffer methods.
void buf_Release(guest_cpu* cpu);                  // () 4: the new count in eax
void buf_GetCurrentPosition(guest_cpu* cpu);       // (cursors) 8
void buf_GetVolume(guest_cpu* cpu);                // (result) 8
void buf_GetPan(guest_cpu* cpu);                   // (result) 8
void buf_GetFrequency(guest_cpu* cpu);             // (result) 8
void buf_GetStatus(guest_cpu* cpu);                // (result) 8
void buf_Play(guest_cpu* cpu);                     // (flags) 8
void buf_SetCurrentPosition(guest_cpu* cpu);       // (byte offset) 8
void buf_SetVolume(guest_cpu* cpu);                // (volume) 8
void buf_SetPan(guest_cpu* cpu);                   // (pan) 8
void buf_SetFrequency(guest_cpu* cpu);             // (frequency) 8
void buf_Stop(guest_cpu* cpu);                     // () 4
