// The save files with every game procedure real: a campaign saved between
// stages by the save screen (scripted keys, drawn on the emulated DirectX,
// paced on the fake clock) and continued from its slot into a cleared state,
// the slot's line in both listings; the options written and read back into
// a cleared state; scores entered into the high-score table, its file
// written, and read back at the next start.
#include "saves_fixture.h"
#include "whole_kit.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"
#include <algorithm>
#include "game/frontend/frontend_internal.h"
#include "game/saves/saves_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"
#include "vbrt/vbfile.h"

namespace wsv {
namespace {

typedef rec::PlayerRecord PR;
typedef rec::CampaignProgressRecord CP;
typedef rec::HighscoreRecord HR;
typedef rec::PlayerWeaponRecord PW;

enum : int { DIK_RETURN = 28, DIK_DOWN = 208 };

std::string seeded(uint32_t n, int seed) {
    std::string s(n, 0);
    for (uint32_t i = 0; i < n; i++) s[i] = (char)(seed * 31 + i * 7 + 1);
    return s;
}

class SaveRoundTrip : public SaveFilesTest {
public:
    uint32_t ship(int p) const { return gk_fixed_elem(me + me::Players, p); }
    uint32_t weapons(int p) const { return gk_fixed_elem(me + me::PlayerWeapons, p); }
    uint32_t pyro() const { return gk_fixed_elem(me + me::PyrocoreParticles, 0); }
    uint32_t beams() const { return gk_fixed_elem(me + me::BeamStates, 0); }

    // The campaign state the slot carries: every byte of the records, the
    // Strings by their texts.
    struct campaign_state {
        int32_t last, stage, position;
        int16_t mode, extra_type, extra;
        std::string next, names[2], ships[2], weapons[2], force, pyro, beams;
        bool operator==(const campaign_state& o) const {
            return last == o.last && stage == o.stage && position == o.position && mode == o.mode &&
                   extra_type == o.extra_type && extra == o.extra && next == o.next && names[0] == o.names[0] &&
                   names[1] == o.names[1] && ships[0] == o.ships[0] && ships[1] == o.ships[1] &&
                   weapons[0] == o.weapons[0] && weapons[1] == o.weapons[1] && force == o.force && pyro == o.pyro &&
                   beams == o.beams;
        }
    };
    campaign_state state() const {
        campaign_state s;
        s.last = gm_rdi32(gd::LastPlayerIndex);
        s.stage = gm_rdi32(me + me::CurrentStage);
        s.position = gm_rdi32(me + me::CampaignProgress + CP::CampaignScriptPosition);
        s.mode = gm_rdi16(me + me::CampaignProgress + CP::CampaignMode);
        s.extra_type = (int16_t)gm_rd16(me + me::SessionVariant);
        s.extra = gm_rdi16(me + me::SessionVariant + 8);
        s.next = kit_read_bstr(gm_rd32(me + me::CampaignProgress + CP::NextStageSpec));
        for (int p = 0; p < 2; p++) {
            s.names[p] = kit_read_bstr(gm_rd32(ship(p) + PR::PlayerName));
            s.ships[p] = bytes_at(ship(p), PR::PlayerName) + bytes_at(ship(p) + PR::PlayerName + 4, PR::SIZE - PR::PlayerName - 4);
            s.weapons[p] = bytes_at(weapons(p), PW::SIZE);
        }
        s.force = bytes_at(me + me::ForceDevice, rec::ForceDevice::SIZE);
        s.pyro = bytes_at(pyro(), 4 * 48);
        s.beams = bytes_at(beams(), 104);
        return s;
    }
    // A two-player campaign after stage 3.
    void campaign() {
        gm_wr32(gd::LastPlayerIndex, 1);
        gm_wr32(me + me::CurrentStage, 3);
        gm_wr16(me + me::CampaignProgress + CP::CampaignMode, 2);
        gm_wr32(me + me::CampaignProgress + CP::CampaignScriptPosition, 57);
        gm_wr32(me + me::CampaignProgress + CP::NextStageSpec, kit_bstr("fase4.pak|fase"));
        for (int p = 0; p < 2; p++) {
            std::string b = seeded(PR::SIZE, 3 + p);
            gmem_write(ship(p), b.data(), PR::SIZE, "test");
            gm_wr32(ship(p) + PR::PlayerName, kit_bstr(p ? "BRUNO" : "ANA"));
            gm_wr32(ship(p) + PR::Score, (uint32_t)(p ? 450000 : 720000));
            gm_wr32(ship(p) + PR::RunId, (uint32_t)(p ? 22 : 11));
            gm_wr32(ship(p) + PR::ControlsLocked, 0);
            b = seeded(PW::SIZE, 5 + p);
            gmem_write(weapons(p), b.data(), PW::SIZE, "test");
        }
        gm_wr32(weapons(0) + PW::ShipKind, 2);
        std::string b = seeded(rec::ForceDevice::SIZE, 7);
        gmem_write(me + me::ForceDevice, b.data(), b.size(), "test");
        b = seeded(4 * 48, 9);
        gmem_write(pyro(), b.data(), b.size(), "test");
        b = seeded(104, 11);
        gmem_write(beams(), b.data(), b.size(), "test");
        var_set_i2(me + me::SessionVariant, 30000);  // the next extra life far off
    }
    // Memory as a fresh start leaves it before a continue.
    void clear_campaign() {
        gm_wr32(gd::LastPlayerIndex, 0);
        gm_wr32(me + me::CurrentStage, 0);
        gmem_fill(me + me::CampaignProgress, 0, CP::SIZE, "test");
        gmem_fill(ship(0), 0, 2 * PR::SIZE, "test");
        gmem_fill(weapons(0), 0, 2 * PW::SIZE, "test");
        gmem_fill(me + me::ForceDevice, 0, rec::ForceDevice::SIZE, "test");
        gmem_fill(pyro(), 0, 4 * 48, "test");
        gmem_fill(beams(), 0, 104, "test");
        gmem_fill(me + me::SessionVariant, 0, 16, "test");
    }
    // The front end's slot list: the rows its build leaves.
    std::vector<std::string> slot_page_rows() {
        uint32_t block = kit_alloc(0x800);
        fe::fe_ctx c{me, block + 0x800};
        fe::fe_slot_list_build(&g_cpu, &c);
        std::vector<std::string> rows;
        for (int k = 0; k <= 25; k++) rows.push_back(kit_read_bstr(gm_rd32(fe::fe_row_text(&c, k))));
        return rows;
    }
};

TEST_F(SaveRoundTrip, SaveScreenSlotContinuesByteExact) {
    ASSERT_EQ(gi_run(0x577610u, {}).exit, 0);  // the high-score table as start-up loads it
    campaign();
    const campaign_state saved = state();
    // Once the screen's black overlay has faded (50 frames), down three times to slot 3, then Enter
    // pressed and released.
    keys = {{63, {DIK_DOWN}}, {65, {}}, {67, {DIK_DOWN}}, {69, {}}, {71, {DIK_DOWN}}, {73, {}}, {76, {DIK_RETURN}}, {79, {}}};
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    gm_wr16(gd::SoundEnabled, GK_TRUE);
    gm_wr32(gd::SoundVolume, (uint32_t)-600);
    snap_at = 74;  // slot 3 chosen, Enter not yet down
    kit_log_begin();
    gi_result r = gi_run(0x541010u, {me});
    std::string log = kit_log_text();
    ASSERT_EQ(r.exit, 0) << log;
    EXPECT_FALSE(r.capped);
    EXPECT_GT(frames, 140) << "the screen and its fade-out are presented";
    EXPECT_EQ(gm_rdi32(gd::SoundHighestSlot), 0) << "the banner's sound loaded from its pack";
    EXPECT_TRUE(vfs_read(slot_file(3)).size() > 8) << log;
    // The status display behind the screen draws the seeded ship records: its guards speak of their values.
    EXPECT_EQ(wgk::fault_lines(kit_log(), {"jogo: g_00510E10"}), std::vector<std::string>{}) << log;
    if (const char* to = getenv("WHOLE_DUMP")) {  // a look at the kept frame while a test is written
        std::string b = kit_bmp24_of(snap_w, snap_h, [this](int x, int y) {
            const uint8_t* p = &snap[4 * ((size_t)y * (size_t)snap_w + (size_t)x)];
            return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
        });
        vfs_write(to, b);
    }
    EXPECT_EQ(state(), saved) << "the screen itself leaves the campaign as it was";
    // The drawn frame: the no-save line white, slot 3 (first column, third row) yellow.
    ASSERT_EQ(snap_w, 800);
    EXPECT_TRUE(snap_has(0xFFFFFF, 50, 310, 250, 335));
    EXPECT_FALSE(snap_has(0xFFFF00, 50, 310, 250, 335));
    EXPECT_TRUE(snap_has(0xFFFF00, 50, 390, 250, 412));
    EXPECT_FALSE(snap_has(0xFFFF00, 50, 350, 250, 372)) << "slot 1 is not selected";
    // Both players' scores went into the high-score table the file holds.
    gi_run(0x576E60u, {});
    std::vector<int32_t> ids;
    for (int k = 0; k < 10; k++) ids.push_back(gm_rdi32(gk_fixed_elem(gd::HighscoreTable, k) + HR::RunId));
    gi_run(0x576E60u, {});
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 11), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 22), 1);

    // The slot's line, as the save screen and the front end's slot page list it.
    uint32_t d = sv_slot_description(&g_cpu, 3);
    std::string line = kit_read_bstr(d);
    bstr_free(d);
    // Two players, ship kind 3, stage C, the set name up to the data path's separator, the date of the clock.
    EXPECT_EQ(line, "P2S3C M  06-15-2004");
    std::vector<std::string> rows = slot_page_rows();
    EXPECT_EQ(rows[5], line);
    EXPECT_EQ(rows[3], "---");

    // Continued at a next start: the state restored byte for byte.
    clear_campaign();
    uint32_t n = kit_alloc(4);
    gm_wr32(n, 3);
    kit_log_begin();
    r = gi_run(0x540970u, {me, n});
    log = kit_log_text();
    ASSERT_EQ(r.exit, 0) << log;
    EXPECT_EQ(state(), saved);
    // The normal end of the run: the slot and the scores are all that is left.
    vbfile_close_all();
    EXPECT_EQ(appdata_files(), (std::vector<std::string>{"Highscore.dat", "Saves/3.qsv"}));
}

// The options: every setting written by the writer and read back by the
// loader into a cleared state.
TEST_F(SaveRoundTrip, OptionsWrittenAndReadBackEqual) {
    typedef rec::KeyConfigRecord KC;
    struct cell { uint32_t at; uint32_t width; int32_t value; };
    const cell cells[] = {
        {gd::IntroVideoEnabled, 2, -1},          {me + me::ThumbnailCounter, 4, 17},
        {gd::BlendCompatMode, 2, -1},            {gd::WindowedMode, 2, -1},
        {gd::SoundEnabled, 2, -1},               {gd::ColorDepth, 4, 16},
        {gd::HighestStageReached, 4, 6},         {gk_fixed_elem(gd::ForceFeedbackEnabled, 1), 2, -1},
        {gd::MusicVolume, 4, 70},                {gd::SoundVolume, 4, -1500},
        {gd::MessageSoundVolume, 4, -300},       {me + me::BeamAlternationOption, 2, -1},
        {me + me::OptionFlagA, 2, 1},            {me + me::ShipDriftOption, 2, 2},
        {gk_fixed_elem(me + me::RumbleStrength, 0), 4, 1200}, {gk_fixed_elem(me + me::RumbleStrength, 1), 4, 3400},
        {gd::IntroVideoFlag2, 2, -1},
    };
    auto put = [](const cell& c, int32_t v) { c.width == 2 ? gm_wr16(c.at, (uint16_t)v) : gm_wr32(c.at, (uint32_t)v); };
    auto get = [](const cell& c) { return c.width == 2 ? (int32_t)gm_rdi16(c.at) : gm_rdi32(c.at); };
    for (const cell& c : cells) put(c, c.value);
    gi_str(gd::LanguageCode, "D");
    gm_wr32(gd::KeyConfig + KC::PrimaryKeys + 4, 57);        // row 0's UP rebound
    gm_wr32(gd::KeyConfig + KC::AlternateKeys + 40 + 12, 99); // row 1's alternate DOWN
    const std::string keys_before = bytes_at(gd::KeyConfig, KC::SIZE);

    ASSERT_EQ(gi_run(0x505770u, {me}).exit, 0);
    const std::string file = vfs_read(data_file("config.cfg"));
    // The version text and the one-letter language code take 3 bytes: 319 in all, the layout the
    // platform's start-up reader of the key codes expects.
    EXPECT_EQ(file.size(), 319u);
    EXPECT_EQ(file.substr(0, 2), "10");

    // A next start: the settings as before any load.
    for (const cell& c : cells) put(c, 0);
    gi_str(gd::LanguageCode, "E");
    gmem_fill(gd::KeyConfig, 0, KC::SIZE, "test");
    ASSERT_EQ(gi_run(0x504E80u, {me}).exit, 0);
    for (const cell& c : cells) EXPECT_EQ(get(c), c.value) << "cell 0x" << std::hex << c.at;
    EXPECT_EQ(kit_read_bstr(gm_rd32(gd::LanguageCode)), "D");
    EXPECT_EQ(bytes_at(gd::KeyConfig, KC::SIZE), keys_before);
    EXPECT_EQ(vfs_read(data_file("config.cfg")), file) << "loading leaves the file as it was";
    EXPECT_EQ(wgk::fault_lines(kit_log(), {}), std::vector<std::string>{}) << kit_log_text();
}

// Scores entered through the insert write the high-score file; at a next
// start (the table and its keys cleared) the loader reads the same table.
TEST_F(SaveRoundTrip, HighScoresEnteredWrittenAndReadAtNextStart) {
    gi_rnd_seed(0x2468AC);
    ASSERT_EQ(gi_run(0x577610u, {}).exit, 0);  // the first start: no file, the default table written
    auto insert = [this](const char* name, int32_t score, int32_t id) {
        uint32_t nv = kit_alloc(4), sv = kit_alloc(4), iv = kit_alloc(4);
        gm_wr32(nv, kit_bstr(name));
        gm_wr32(sv, (uint32_t)score);
        gm_wr32(iv, (uint32_t)id);
        return gi_run(0x577A90u, {nv, sv, iv}).eax;
    };
    EXPECT_EQ(insert("ANA", 720000, 11), 4u);
    EXPECT_EQ(insert("BRUNO", 1500000, 22), 1u);
    EXPECT_EQ(insert("CARLA", 50, 33), 11u) << "below the table";
    const std::string file = vfs_read(data_file("Highscore.dat"));
    ASSERT_FALSE(file.empty());
    auto plain = [this]() {
        gi_run(0x576E60u, {});
        std::vector<std::string> v;
        for (int k = 0; k < 10; k++) {
            uint32_t e = gk_fixed_elem(gd::HighscoreTable, k);
            std::string n;
            for (uint32_t c = 0; c < 16; c++) n.push_back((char)gm_rd16(e + HR::Name + 2 * c));
            while (!n.empty() && n.back() == ' ') n.pop_back();
            v.push_back(n + " " + std::to_string(gm_rdi32(e + HR::Score)) + " " + std::to_string(gm_rdi32(e + HR::RunId)));
        }
        gi_run(0x576E60u, {});
        return v;
    };
    const std::vector<std::string> table = plain();
    EXPECT_EQ(table[0], "BRUNO 1500000 22");
    EXPECT_EQ(table[3], "CHARLIE 800000 -1");
    EXPECT_EQ(table[4], "ANA 720000 11");
    EXPECT_EQ(table[9], "HOTEL 300000 -1");

    // The next start.
    gmem_fill(gk_fixed_elem(gd::HighscoreTable, 0), 0, 10 * HR::SIZE, "test");
    for (int k = 0; k < 2; k++) gm_wr32(gk_fixed_elem(gd::HighscoreNameKey, k), 0);
    gm_wr32(gd::HighscoreCheckValue, 0);
    kit_log_begin();
    ASSERT_EQ(gi_run(0x577610u, {}).exit, 0);
    EXPECT_EQ(plain(), table) << kit_log_text();
    EXPECT_EQ(vfs_read(data_file("Highscore.dat")), file) << "a table that checks is not written again";
    EXPECT_EQ(wgk::fault_lines(kit_log(), {}), std::vector<std::string>{}) << kit_log_text();
}

}  // namespace
}  // namespace wsv
