// Shared fixture of the sound tests: a fresh machine, the DirectSound route
// installed, the virtual roots on temporary folders and a held audio device.
#pragma once
#include "kit/kit.h"
#include "kit/array_desc.h"
#include "kit/sound_kit.h"
#include "dx7/dsound.h"
#include "dx7/dx7.h"
#include "dx7/mixer.h"
#include "dx7/music.h"
#include <SDL2/SDL_stdinc.h>
#include <cmath>
#include <string>

class SoundTest : public KitTest {
protected:
    void SetUp() override {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);  // before SDL's audio starts, also outside CTest
        KitTest::SetUp();
        music_reset_for_tests();
        dsound_reset_for_tests();
        dx7_reset_for_tests();
        ds_install();
        temp = kit_vfs_temp();
    }
    void TearDown() override {
        music_reset_for_tests();
        dsound_reset_for_tests();
    }

    // The DirectSound object with the device held (SDL's thread never mixes).
    uint32_t ds() {
        uint32_t o = dsound_create();
        EXPECT_TRUE(skit_audio_hold());
        return o;
    }
    static uint32_t slot(uint32_t obj, uint32_t off) { return gm_rd32(gm_rd32(obj) + off); }
    // Calls method `off` of obj; *removed the bytes it took besides the return address.
    static uint32_t call(uint32_t obj, uint32_t off, std::initializer_list<uint32_t> args, int* removed = nullptr) {
        std::vector<uint32_t> v{obj};
        v.insert(v.end(), args);
        return kit_call_v(slot(obj, off), v, removed);
    }
    // Writes bytes as C:\TEMP\name and loads it; 0 when the load failed.
    uint32_t load(const char* name, const std::vector<uint8_t>& bytes, uint32_t* status = nullptr) {
        skit_write(temp + "/" + name, bytes);
        uint32_t res = kit_var(0);
        uint32_t st = call(g_dsound ? g_dsound : ds(), 0x18, {kit_bstr((std::string("C:\\TEMP\\") + name).c_str()), 0, 0, res});
        if (status) *status = st;
        return gm_rd32(res);
    }
    static uint32_t get(uint32_t obj, uint32_t off) {
        uint32_t v = kit_var(0xDEADBEEF);
        call(obj, off, {v});
        return gm_rd32(v);
    }
    static snd_rec* rec(uint32_t obj) { return buf_rec(obj); }

    std::string temp;
};

// Methods of DirectSoundBuffer by vtable offset.
enum : uint32_t {
    B_RELEASE = 0x08, B_GETPOS = 0x20, B_GETVOL = 0x28, B_GETPAN = 0x2C, B_GETFREQ = 0x30, B_GETSTATUS = 0x34,
    B_PLAY = 0x44, B_SETPOS = 0x48, B_SETVOL = 0x50, B_SETPAN = 0x54, B_SETFREQ = 0x58, B_STOP = 0x5C,
};
