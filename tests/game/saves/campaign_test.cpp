// Continuing a campaign from a save slot and the slots' lines in the
// listings: every file layout the readers accept, the refused newer format,
// and damaged slot files, which are never fatal.
#include <filesystem>
#include "campaign_kit.h"
#include "machine/gheap.h"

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

// The known version-4.0 slot of the kit, read back field by field.
TEST_F(Campaign, KnownSlotReadsFieldByField) {
    auto run = [](size_t n, uint8_t b) { return std::string(n, (char)b); };
    vfs_write(slot_host(2), known_slot_file(known_state_block()));
    sentinels();
    EXPECT_EQ(listing(2), "Campanha 01");
    ASSERT_EQ(continue_from(2).exit, 0);
    EXPECT_EQ(gm_rdi32(gd::LastPlayerIndex), 1);
    EXPECT_EQ(gm_rdi16(me + me::CampaignProgress + CP::CampaignMode), 3);
    EXPECT_EQ(gm_rdi32(me + me::CampaignProgress + CP::CampaignScriptPosition), 1337);
    EXPECT_EQ(kit_read_bstr(gm_rd32(me + me::CampaignProgress + CP::NextStageSpec)), "Mundo3");
    const char* names[2] = {"ANA", "BRUNO"};
    const uint32_t ids[2] = {0x40302010u, 0x80706050u};
    for (int p = 0; p < 2; p++) {
        SCOPED_TRACE(p);
        EXPECT_EQ(bytes_at(ship(p), 0x68), run(0x68, p ? 0xB1 : 0xA1));
        EXPECT_EQ(kit_read_bstr(gm_rd32(ship(p) + PR::PlayerName)), names[p]);
        EXPECT_EQ(gm_rd32(ship(p) + PR::RunId), ids[p]);
        EXPECT_EQ(bytes_at(weapons + PW_SIZE * (uint32_t)p, PW_SIZE), run(PW_SIZE, (uint8_t)(0xC1 + p)));
        EXPECT_EQ(bytes_at(beams + 52 * (uint32_t)p, 52), run(52, (uint8_t)(0xF1 + p)));
    }
    EXPECT_EQ(bytes_at(me + me::ForceDevice, rec::ForceDevice::SIZE), run(rec::ForceDevice::SIZE, 0xD1));
    for (int k = 0; k < 4; k++) EXPECT_EQ(bytes_at(pyro + 48 * (uint32_t)k, 48), run(48, (uint8_t)(0xE0 + k))) << k;
    EXPECT_EQ(gm_rd16(me + me::SessionVariant), VT_I2);
    EXPECT_EQ(gm_rdi16(me + me::SessionVariant + 8), 42);
    EXPECT_EQ(gm_rdi32(me + me::CurrentStage), 12);
    EXPECT_FALSE(vfs_exists(scratch_host()));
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
        {"above V2, below V3: no session Variant, no stage", 2.5f, "", true},
        {"exactly V3: the session Variant, no stage", V3, "", true},
        {"above V2, not 4.0: blank line, read as 4.0", 3.2f, "", true},
        {"exactly V4: the Variant and the stage", V4, "", true},
        {"exactly V1: still read", V1, "", true},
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

// The slot's existence is asked of Dir, whose answer the caller owns: both
// the listing and the continue free it once compared. The answer is long so
// that no later string of the continue takes its block again.
TEST_F(Campaign, DirAnswersAreFreedOnceCompared) {
    write_slot(3, 4.0f);
    std::vector<uint32_t> answers;
    std::vector<std::string> paths;
    gi_import_double("#645", 2, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        paths.push_back(gi_var_text(a[0]));
        answers.push_back(bstr_from_utf8(std::string(1000, 'x').c_str()));
        return answers.back();
    });
    EXPECT_EQ(listing(3), "Jogo 1");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(gheap_is_block(answers[0] - 4)) << "the listing's Dir answer leaked";
    ASSERT_EQ(continue_from(3).exit, 0);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(gheap_is_block(answers[1] - 4)) << "the continue's Dir answer leaked";
    for (const std::string& p : paths) EXPECT_EQ(p.substr(p.size() - 6), "\\3.qsv");
}

// Damaged slots: an empty line in the listing where the description is
// damaged, nothing restored, one log line, never a stop.
TEST_F(Campaign, DamagedSlotsAreUnreadableNotFatal) {
    state_t s;
    std::string plain = state_block(s, 4.0f, V2, V3, V4);
    std::string good = slot_file(4.0f, V2, "Jogo", plain);
    // The state's two lengths after "Jogo"; its stream may take size - 20.
    const size_t unpacked_at = 8 + 4, packed_at = unpacked_at + 4;
    auto patch32 = [](std::string b, size_t at, int32_t v) {
        for (int i = 0; i < 4; i++) b[at + (size_t)i] = (char)((uint32_t)v >> (8 * i));
        return b;
    };
    state_t seven = s;
    seven.last = 7;
    std::string old_big = slot_file(1.0f, V2, "x", plain);
    const int32_t old_size = (int32_t)old_big.size();  // the packed description may take at most size - 12
    // line: the listing's line ("" when the description is refused); why: the
    // reason every refusal logs (the listing's too when its line is blank).
    struct { const char* name; std::string file; const char* line; const char* why; } cases[] = {
        {"negative description length", patch32(good, 4, -1), "", "comprimento da descrição"},
        {"description length past the file", patch32(good, 4, 1 << 20), "", "comprimento da descrição"},
        {"description length one past the file", patch32(good, 4, (int32_t)good.size() - 7), "", "comprimento da descrição"},
        {"negative packed length", patch32(good, packed_at, -8), "Jogo", "comprimento do estado"},
        {"packed length past the file", patch32(good, packed_at, (int32_t)good.size()), "Jogo", "comprimento do estado"},
        {"packed length one past the file", patch32(good, packed_at, (int32_t)good.size() - 19), "Jogo", "comprimento do estado"},
        {"state above 16 MiB", patch32(good, unpacked_at, 0x1000001), "Jogo", "comprimento do estado"},
        {"older description above 65535", patch32(old_big, 4, 70000), "", "comprimento da descrição"},
        {"older description packed length negative", patch32(old_big, 8, -1), "", "comprimento da descrição"},
        {"older description packed length one past the file", patch32(old_big, 8, old_size - 11), "", "comprimento da descrição"},
        {"older description packed to the file's end: listed, no state left", patch32(old_big, 8, old_size - 12), "x",
         "comprimento do estado"},
        {"stream that does not inflate", good.substr(0, good.size() - 6) + std::string(6, 'x'), "Jogo", "o estado não descomprime"},
        {"player count 7", slot_file(4.0f, V2, "Jogo", state_block(seven, 4.0f, V2, V3, V4)), "Jogo", "número de jogadores"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        vfs_write(slot_host(7), c.file);
        sentinels();
        kit_log_begin();
        EXPECT_EQ(listing(7), c.line);
        gi_result r = continue_from(7);
        EXPECT_EQ(r.exit, 0);
        EXPECT_TRUE(untouched());
        const int logs = *c.line ? 1 : 2;
        EXPECT_EQ(kit_log_count("ilegível"), logs);
        EXPECT_EQ(kit_log_count(c.why), logs);
        EXPECT_EQ(vfs_read(slot_host(7)), c.file);
        EXPECT_FALSE(vfs_exists(scratch_host()));
    }
}

}  // namespace
}  // namespace svt
