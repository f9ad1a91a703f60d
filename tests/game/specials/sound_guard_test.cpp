// The first buffer of a sound slot is read only when the slot is loaded and
// has a buffer 0; otherwise nothing is called through it.
#include "specials_kit.h"
#include "game/specials/specials_internal.h"
#include "kit/dx7_kit.h"

using namespace spk;

namespace {

class SoundGuard : public SpecialsTest {
public:
    int status_calls = 0;
    uint32_t slots = 0, buf = 0;
    // Slots 0 To 4: 0 with a buffer, 1 with an empty buffer array, 2 with a
    // Nothing buffer, 3 with no array at all, 4 with a buffer again; SoundHighestSlot 2.
    void SetUp() override {
        SpecialsTest::SetUp();
        slots = gi_declared_dyn("gd", 0, gd::SoundBuffers, 5);
        buf = gi_object("DirectSoundBuffer", {gi_method(0x34, "GetStatus", "L", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            status_calls++;
            gm_wr32(a[1], 5);
            return 0u;
        })});
        uint32_t data = gm_rd32(slots + 12);
        uint32_t arr = kit_sa_new(0x240, 4, {{1, 0}});
        gm_wr32(kit_sa_data(arr), buf);
        gm_wr32(data + 0, arr);
        gm_wr32(data + 16, kit_sa_new(0x240, 4, {{0, 0}}));
        gm_wr32(data + 32, kit_sa_new(0x240, 4, {{1, 0}}));
        gm_wr32(data + 4 * rec::SoundSlotRecord::SIZE, arr);
        gm_wr32(gd::SoundHighestSlot, 2);
    }
};

TEST_F(SoundGuard, OnlyALoadedSlotWithABufferZeroIsRead) {
    uint32_t cell = kit_alloc(4);
    EXPECT_EQ(spc_sound_first_buffer(0), buf);
    EXPECT_EQ(spc_sound_status(&g_cpu, 0, cell), 1);
    EXPECT_EQ(gm_rd32(cell), 5u);
    EXPECT_EQ(status_calls, 1);
    for (int32_t slot : {-1, 1, 2, 3, 4, 1000000}) {
        EXPECT_EQ(spc_sound_first_buffer(slot), 0u) << slot;
        EXPECT_EQ(spc_sound_status(&g_cpu, slot, cell), 0) << slot;
    }
    EXPECT_EQ(status_calls, 1);
    // The highest loaded slot is read, one above it is not.
    gm_wr32(gd::SoundHighestSlot, 3);
    EXPECT_EQ(spc_sound_first_buffer(4), 0u);
    gm_wr32(gd::SoundHighestSlot, 4);
    EXPECT_EQ(spc_sound_first_buffer(4), buf);
    // An empty table: nothing, even for slot 0.
    gm_wr32(gd::SoundBuffers, 0);
    gm_wr32(gd::SoundHighestSlot, (uint32_t)-1);
    EXPECT_EQ(spc_sound_first_buffer(0), 0u);
    gm_wr32(gd::SoundHighestSlot, 0);
    EXPECT_EQ(spc_sound_first_buffer(0), 0u);
}

}  // namespace
