// Set-up shared by the sound-slot, general-sound and sprite-and-folder
// release tests: the pack fixture, the emulated DirectSound, the literals of
// the sound procedures, the sound-slot record descriptor, a message-list
// double, and buffer objects whose methods write the kit's trace, for the
// start and stop tests.
#pragma once
#include <SDL2/SDL_stdinc.h>
#include <string>
#include <vector>
#include "kit/array_desc.h"
#include "kit/pack_kit.h"
#include "kit/sound_kit.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "dx7/dsound.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"
#include "vbrt/vbc.h"

namespace mdt {

enum : uint32_t {
    LOAD = 0x4EE2E0u, START = 0x4EEAA0u, STOP = 0x4EEF50u, STOP_ALL = 0x4EF130u, RELEASE = 0x4EF1D0u,
    DROP = 0x510070u, GENERAL = 0x4F5F60u, SPRITES_RELEASE = 0x4EF360u,
};

class MediaTest : public PackTest {
public:
    std::vector<std::string> messages;   // lines given to the on-screen message list

    void SetUp() override {
        PackTest::SetUp();
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        dsound_reset_for_tests();
        gm_wr32(gd::DirectSoundObject, dsound_create());
        EXPECT_TRUE(skit_audio_hold());
        struct text { uint32_t at; const char* s; };
        static const text texts[] = {
            {0x410900, "load "}, {0x410748, "miss "}, {0x4103D0, "slot "}, {0x410958, "bad slot"},
            {0x41098C, "release"}, {lit::SoundPack, "snd.kpa"}, {0x4109A8, "_x\\"}, {0x4109B8, "released"},
        };
        for (const text& t : texts) gi_lit_bstr(t.at, t.s);
        gi_lit_r8(0x4013C8, 1.0);
        gi_lit_r8(0x4026A0, 0.5);
        kit_rec slot(16);
        slot.dyn_array(0, 3).str(4);
        gmem_move(lit::SoundSlotDescriptor, slot.build(), 12 + (uint32_t)slot.bytes.size(), "media kit");
        gm_wr32(gd::SoundHighestSlot, (uint32_t)-1);
        gi_str(gd::SoundFolder, "C:\\QUORB\\Sound\\");
        gi_proc_double(0x50FB90u, "message", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            messages.push_back(kit_read_bstr(gm_rd32(a[1])));
            return 0u;
        });
    }
    void TearDown() override { dsound_reset_for_tests(); }

    static std::vector<uint8_t> wav(uint16_t tag = 1) {
        skit_wav_spec s;
        s.tag = tag;
        s.data = skit_pcm16({1, 2, 3, 4, 5, 6, 7, 8});
        return skit_wav(s);
    }
    static std::string wav_text(uint16_t tag = 1) {
        std::vector<uint8_t> w = wav(tag);
        return std::string(w.begin(), w.end());
    }
    void loose(const std::string& name, uint16_t tag = 1) { vfs_write(roots.game + "/Sound/" + name, wav_text(tag)); }

    // g_004EE2E0(pack, file, upper, 44100): the slot it returns.
    int32_t load(const std::string& pack, const std::string& file, int32_t upper, uint32_t result_before = 0) {
        uint32_t result = kit_var(result_before);
        int removed = 0;
        EXPECT_EQ(kit_call(LOAD, {me, kit_var(kit_bstr(pack.c_str())), kit_var(kit_bstr(file.c_str())),
                                  kit_var((uint32_t)upper), kit_var(44100), result}, &removed), 0u);
        EXPECT_EQ(removed, 24);
        return gm_rdi32(result);
    }
    static uint32_t record(int32_t slot) { return gk_elem(gm_rd32(gd::SoundBuffers), slot); }
    // Buffer i of a slot; 0xFFFFFFFF when the slot or the element is not there.
    static uint32_t buffer(int32_t slot, int32_t i) {
        const uint32_t r = record(slot);
        if (!r) return 0xFFFFFFFFu;
        uint32_t e = gk_elem(gm_rd32(r + rec::SoundSlotRecord::Buffers), i);
        return e ? gm_rd32(e) : 0xFFFFFFFFu;
    }

    // ---- recording buffers ----
    // A buffer object labelled "b<id>" whose Play, SetCurrentPosition,
    // SetVolume, SetPan, SetFrequency and Stop write trace lines.
    uint32_t fake_buffer(int id) {
        std::string label = "b" + std::to_string(id);
        return gi_object("FakeBuffer", {{0x44, "Play", "v", nullptr, 0, true}, {0x48, "SetPosition", "v", nullptr, 0, true},
                                        {0x50, "SetVolume", "v", nullptr, 0, true}, {0x54, "SetPan", "v", nullptr, 0, true},
                                        {0x58, "SetFrequency", "v", nullptr, 0, true}, {0x5C, "Stop", "", nullptr, 0, true}},
                         16, gi_name(label));
    }
    // Slots built directly: slot s gets uppers[s] + 1 recording buffers with ids 10 s + i.
    void fake_slots(std::initializer_list<int32_t> uppers) {
        uint32_t n = (uint32_t)uppers.size();
        gi_declared_dyn("gd", 0, gd::SoundBuffers, n);
        int32_t s = 0;
        for (int32_t up : uppers) {
            uint32_t r = record(s);
            uint32_t sa = gi_declared_dyn("rec.SoundSlotRecord", r, rec::SoundSlotRecord::Buffers, (uint32_t)(up + 1));
            for (int32_t i = 0; i <= up; i++) gm_wr32(gk_elem(sa, i), fake_buffer(10 * s + i));
            gm_wr32(r + rec::SoundSlotRecord::BufferUpper, (uint32_t)up);
            s++;
        }
        gm_wr32(gd::SoundHighestSlot, n - 1);
    }
    // g_004EEAA0(slot, flags, position, volume, frequency, pan); 0 for an omitted Variant.
    void start(int32_t slot, uint32_t flags = 0, uint32_t pos = 0, uint32_t vol = 0, uint32_t freq = 0, uint32_t pan = 0) {
        auto v = [](uint32_t x) { return x ? x : gi_var_missing(); };
        int removed = 0;
        EXPECT_EQ(kit_call(START, {me, kit_var((uint32_t)slot), kit_var(flags), v(pos), v(vol), v(freq), v(pan)}, &removed), 0u);
        EXPECT_EQ(removed, 28);
    }
    static uint32_t var_i2(int16_t x) {
        uint32_t v = kit_alloc(16);
        var_set_i2(v, x);
        return v;
    }
    static uint32_t var_i4(int32_t x) {
        uint32_t v = kit_alloc(16);
        var_set_i4(v, x);
        return v;
    }
    static uint32_t var_ref_i4(uint32_t cell) {  // a by-reference Long Variant (0x4003)
        uint32_t v = kit_alloc(16);
        gm_wr16(v, VT_I4 | VT_BYREF);
        gm_wr32(v + 8, cell);
        return v;
    }
};

}  // namespace mdt
