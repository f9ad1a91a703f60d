// Continuing a campaign from a save slot and the slots' lines in the
// listings: every file layout the readers accept, the refused newer format,
// and damaged slot files, which are never fatal.
#include <filesystem>
#include "campaign_kit.h"

namespace svt {
namespace {

namespace fs = std::filesystem;

class Campaign : public CampaignTest {
protected:
    void SetUp() override {
        CampaignTest::SetUp();
        fs::create_directories(folder);
    }
    std::string write_slot(int n, float v, const state_t& s = state_t(), const std::string& d = "Jogo 1") {
        std::string b = slot_file(v, V2, d, state_block(s, v, V2, V3, V4));
        vfs_write(slot_host(n), b);
        return b;
    }
};

TEST_F(Campaign, Version4SlotRestoresAllFieldsAndLeavesTheFile) {
    state_t s;
    std::string file = write_slot(3, 4.0f, s, "Campanha 2P nave 3C Mundo 03-14-2026");
    sentinels();
    EXPECT_EQ(listing(3), "Campanha 2P nave 3C Mundo 03-14-2026");
    ASSERT_EQ(continue_from(3).exit, 0);
    expect_restored(s, 4.0f);
    EXPECT_EQ(vfs_read(slot_host(3)), file);
    EXPECT_FALSE(vfs_exists(scratch_host()));
    // One player restores as well.
    s.last = 0;
    s.stage = 2;
    write_slot(4, 4.0f, s);
    ASSERT_EQ(continue_from(4).exit, 0);
    expect_restored(s, 4.0f);
}

// The version decides the layout and the optional fields.
TEST_F(Campaign, LayoutByVersion) {
    struct {
        const char* name;
        float v;
        const char* line;     // the listing's line
        bool restores;
    } cases[] = {
        {"exactly V2: older layout, name lengths read", V2, "antigo", true},
        {"below V2: older layout without name lengths", 1.0f, "antigo", true},
        {"NaN: older layout, no optional field", std::nanf(""), "antigo", true},
        {"above V2, not 4.0: blank line, read as 4.0", 3.2f, "", true},
        {"above V1: refused", 5.0f, "", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        state_t s;
        s.position = 100 + (int)(c.v * 10);
        std::string file = write_slot(5, c.v, s, "antigo");
        sentinels();
        EXPECT_EQ(listing(5), c.line);
        ASSERT_EQ(continue_from(5).exit, 0);
        if (c.restores) expect_restored(s, c.v);
        else EXPECT_TRUE(untouched());
        EXPECT_EQ(vfs_read(slot_host(5)), file);
        EXPECT_FALSE(vfs_exists(scratch_host()));
    }
}

TEST_F(Campaign, MissingSlotCreatesNothing) {
    sentinels();
    EXPECT_EQ(listing(6), "- livre -");
    ASSERT_EQ(continue_from(6).exit, 0);
    EXPECT_TRUE(untouched());
    EXPECT_FALSE(vfs_exists(slot_host(6)));
    EXPECT_FALSE(vfs_exists(scratch_host()));
}

// Damaged slots: an empty line in the listing where the description is
// damaged, nothing restored, one log line, never a stop.
TEST_F(Campaign, DamagedSlotsAreUnreadableNotFatal) {
    state_t s;
    std::string plain = state_block(s, 4.0f, V2, V3, V4);
    std::string good = slot_file(4.0f, V2, "Jogo", plain);
    const size_t unpacked_at = 12 + 4, packed_at = 16 + 4;  // after "Jogo"
    auto patch32 = [](std::string b, size_t at, int32_t v) {
        for (int i = 0; i < 4; i++) b[at + (size_t)i] = (char)((uint32_t)v >> (8 * i));
        return b;
    };
    state_t seven = s;
    seven.last = 7;
    std::string old_big = slot_file(1.0f, V2, "x", plain);
    struct { const char* name; std::string file; bool blank_line; } cases[] = {
        {"negative description length", patch32(good, 4, -1), true},
        {"description length past the file", patch32(good, 4, 1 << 20), true},
        {"negative packed length", patch32(good, packed_at, -8), false},
        {"packed length past the file", patch32(good, packed_at, (int32_t)good.size()), false},
        {"state above 16 MiB", patch32(good, unpacked_at, 0x1000001), false},
        {"older description above 65535", patch32(old_big, 4, 70000), true},
        {"older description packed length negative", patch32(old_big, 8, -1), true},
        {"stream that does not inflate", good.substr(0, good.size() - 6) + std::string(6, 'x'), false},
        {"player count 7", slot_file(4.0f, V2, "Jogo", state_block(seven, 4.0f, V2, V3, V4)), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        vfs_write(slot_host(7), c.file);
        sentinels();
        kit_log_begin();
        std::string line = listing(7);
        if (c.blank_line) { EXPECT_EQ(line, ""); }
        gi_result r = continue_from(7);
        EXPECT_EQ(r.exit, 0);
        EXPECT_TRUE(untouched());
        EXPECT_EQ(kit_log_count("ilegível"), c.blank_line ? 2 : 1);
        EXPECT_EQ(vfs_read(slot_host(7)), c.file);
        EXPECT_FALSE(vfs_exists(scratch_host()));
    }
}

}  // namespace
}  // namespace svt
