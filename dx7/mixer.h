// The audio mixer: SDL's audio callback for the device of audio_open (44100 Hz,
// signed 16-bit, stereo). It mixes every playing buffer of g_snd, resampled by
// its own frequency with linear interpolation, and the music stream g_ogg.
// SDL holds the audio-device lock around each call; the mixer takes no lock,
// allocates nothing and logs nothing.
#pragma once
#include <cstdint>

enum : int { MIX_CHUNK = 8192 };  // accumulator frames: one pass over the table per chunk

// Fills len / 4 stereo frames of stream. Tests call it directly (with the
// device paused, so SDL's own thread never runs it at the same time).
void mix_cb(void* userdata, uint8_t* stream, int len);
