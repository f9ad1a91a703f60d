// The options file and the default key bindings: the keyboard and joystick
// rows, the loader over every layout of the file, and the writer's file read
// back by the loader and by the platform layer's start-up key reader.
#include <functional>
#include "saves_kit.h"
#include "platform/input.h"
#include <filesystem>
#include "vbrt/bstr.h"
#include "vbrt/vbfile.h"

namespace svt {
namespace {

typedef rec::KeyConfigRecord KC;

const int32_t kKeyboard[3][10] = {
    {203, 200, 205, 208, 31, 30, 32, 16, 17, 18},
    {36, 23, 38, 37, 31, 30, 32, 16, 17, 18},
    {75, 72, 77, 76, 207, 211, 209, 210, 199, 201},
};
const int32_t kNone[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const int32_t kArrows[10] = {203, 200, 205, 208, 0, 0, 0, 0, 0, 0};

// Val of "00" is layout 1 (at most 0.5); "01" .. "09" are layouts 2 .. 10.
const uint32_t kLayoutConstant[10] = {0x401398u, 0x4016C8u, 0x402648u, 0x401390u, 0x401898u,
                                      0x402530u, 0x4026C8u, 0x4026A0u, 0x403658u, 0x401870u};

class Options : public SavesTest {
protected:
    void SetUp() override {
        SavesTest::SetUp();
        gi_lit_bstr(lit::ConfigFileName, "config.cfg");
        gi_lit_bstr(lit::ConfigVersion, "09");
        gi_lit_bstr(lit::ConfigVersionRead, "xx");
        gi_lit_bstr(lit::DefaultLanguage, "P");
        gi_lit_bstr(lit::OtherLanguage, "E");
        gi_lit_r8(kLayoutConstant[0], 0.5);
        for (int l = 2; l <= 10; l++) gi_lit_r8(kLayoutConstant[l - 1], (double)(l - 1));
        for (uint32_t t : {(uint32_t)gd::JoyLeftCode, (uint32_t)gd::JoyUpCode, (uint32_t)gd::JoyRightCode,
                           (uint32_t)gd::JoyDownCode}) {
            gi_declared_array("gd", 0, t);
            for (int j = 0; j < 2; j++)
                gm_wr16(gk_fixed_elem(t, j), (uint16_t)(212 + 35 * j + (int)(t == gd::JoyUpCode) +
                                                        2 * (int)(t == gd::JoyRightCode) + 3 * (int)(t == gd::JoyDownCode)));
        }
        gi_declared_array("gd", 0, gd::JoyButtonCode);
        for (int j = 0; j < 2; j++)
            for (int b = 0; b < 32; b++)
                gm_wr16(gk_elem2(gk_fixed_sa(gd::JoyButtonCode), j, b), (uint16_t)(216 + 35 * j + b));
        gi_declared_array("gd", 0, gd::ForceFeedbackEnabled);
        gi_declared_array("me", me, me::RumbleStrength);
        startup_values();
    }
    // What the start-up initialisation leaves before the loader runs.
    void startup_values() {
        for (auto& fd : fields()) {
            if (fd.width == 2) gm_wr16(fd.addr, 0);
            if (fd.width == 4) gm_wr32(fd.addr, 0);
        }
        gm_wr32(gd::ColorDepth, 32);
        gi_str(gd::LanguageCode, "P");
        gmem_fill(gd::KeyConfig, 0x55, KC::SIZE, "test");
        // The cells the loader's own defaults set hold no setting's value yet,
        // in every byte.
        for (uint32_t a : {(uint32_t)gd::HighestStageReached, (uint32_t)gd::MusicVolume, (uint32_t)gd::SoundVolume,
                           (uint32_t)gd::MessageSoundVolume, gk_fixed_elem(me + me::RumbleStrength, 0),
                           gk_fixed_elem(me + me::RumbleStrength, 1)})
            gm_wr32(a, 0x5A5A5A5Au);
        gm_wr16(me + me::ShipDriftOption, 0x5A5A);
    }
    struct field { const char* name; uint32_t width; int first; uint32_t addr; int32_t start; };
    // The persisted settings in the order of the current layout, with the
    // first layout holding each and the value each has without a file.
    std::vector<field> fields() const {
        return {
            {"IntroVideoEnabled", 2, 6, gd::IntroVideoEnabled, 0},
            {"ThumbnailCounter", 4, 1, me + me::ThumbnailCounter, 0},
            {"LanguageCode", 0, 1, gd::LanguageCode, 0},
            {"BlendCompatMode", 2, 1, gd::BlendCompatMode, 0},
            {"WindowedMode", 2, 1, gd::WindowedMode, 0},
            {"SoundEnabled", 2, 1, gd::SoundEnabled, 0},
            {"ColorDepth", 4, 1, gd::ColorDepth, 32},
            {"KeyConfig", KC::SIZE, 3, gd::KeyConfig, 0},
            {"HighestStageReached", 4, 9, gd::HighestStageReached, 0},
            {"ForceFeedbackEnabled(0)", 2, 3, gk_fixed_elem(gd::ForceFeedbackEnabled, 0), 0},
            {"ForceFeedbackEnabled(1)", 2, 3, gk_fixed_elem(gd::ForceFeedbackEnabled, 1), 0},
            {"MusicVolume", 4, 4, gd::MusicVolume, 90},
            {"SoundVolume", 4, 4, gd::SoundVolume, -1000},
            {"MessageSoundVolume", 4, 4, gd::MessageSoundVolume, 0},
            {"BeamAlternationOption", 2, 5, me + me::BeamAlternationOption, 0},
            {"OptionFlagA", 2, 5, me + me::OptionFlagA, 0},
            {"MenuLevel", 2, 7, me + me::ShipDriftOption, 0},
            {"RumbleStrength(0)", 4, 8, gk_fixed_elem(me + me::RumbleStrength, 0), 2500},
            {"RumbleStrength(1)", 4, 8, gk_fixed_elem(me + me::RumbleStrength, 1), 2500},
            {"IntroVideoFlag2", 2, 10, gd::IntroVideoFlag2, 0},
        };
    }
    int32_t read(const field& fd) const { return fd.width == 2 ? gm_rdi16(fd.addr) : gm_rdi32(fd.addr); }
    std::string key_bytes() const {
        std::string s(KC::SIZE, 0);
        gmem_read(s.data(), gd::KeyConfig, KC::SIZE, "test");
        return s;
    }
    // KeyConfig as the loader's defaults leave it.
    static std::string default_keys() {
        le_file k;
        for (int r = 0; r < 3; r++)
            for (int a = 0; a < 10; a++) k.i32(kKeyboard[r][a]);
        for (int r = 0; r < 3; r++)
            for (int a = 0; a < 10; a++) k.i32(r == 1 ? kArrows[a] : (r == 2 && a == 3 ? 80 : 0));
        k.i32(1).i32(224).i32(259).i32(0).i32(0).i32(0);
        return k.b;
    }
    static std::string pattern(size_t n, int seed) {
        std::string s(n, 0);
        for (size_t i = 0; i < n; i++) s[i] = (char)((i * 7 + (size_t)seed) & 0xFF);
        return s;
    }
    void row(int r, int32_t out_first[10], int32_t out_alt[10]) const {
        for (int a = 0; a < 10; a++) {
            out_first[a] = gm_rdi32(gd::KeyConfig + KC::PrimaryKeys + 40u * (uint32_t)r + 4u * (uint32_t)a);
            out_alt[a] = gm_rdi32(gd::KeyConfig + KC::AlternateKeys + 40u * (uint32_t)r + 4u * (uint32_t)a);
        }
    }
};

TEST_F(Options, DefaultKeysByRowAndScheme) {
    const int32_t joy0[10] = {212, 213, 214, 215, 216, 219, 218, 217, 221, 220};
    const int32_t joy1[10] = {247, 248, 249, 250, 251, 254, 253, 252, 256, 255};
    const int32_t pad_row2_alt[10] = {0, 0, 0, 80, 0, 0, 0, 0, 0, 0};
    struct { int32_t row, scheme; const int32_t* first; const int32_t* alt; } cases[] = {
        {0, 0, kKeyboard[0], kNone}, {1, 0, kKeyboard[1], kArrows}, {2, 0, kKeyboard[2], pad_row2_alt},
        {0, 1, joy0, kArrows},        {1, 1, joy0, kNone},           {1, 2, joy1, kNone},
        {0, 3, kNone, kNone},         {2, -1, kNone, kNone},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " scheme " << c.scheme);
        gmem_fill(gd::KeyConfig, 0x55, KC::SIZE, "test");
        std::string before = key_bytes();
        gi_result r = gi_run(0x504BA0u, {me, (uint32_t)c.row, (uint32_t)(uint16_t)c.scheme});
        EXPECT_EQ(r.eax, 0u);
        int32_t first[10], alt[10];
        row(c.row, first, alt);
        EXPECT_EQ(std::vector<int32_t>(first, first + 10), std::vector<int32_t>(c.first, c.first + 10));
        EXPECT_EQ(std::vector<int32_t>(alt, alt + 10), std::vector<int32_t>(c.alt, c.alt + 10));
        EXPECT_EQ(gm_rdi32(gd::KeyConfig + KC::ControlScheme + 4u * (uint32_t)c.row), c.scheme);
        // Nothing outside the row and its scheme changes.
        std::string after = key_bytes();
        for (uint32_t i = 0; i < KC::SIZE; i++) {
            bool mine = (i >= 40u * (uint32_t)c.row && i < 40u * (uint32_t)c.row + 40) ||
                        (i >= 120 + 40u * (uint32_t)c.row && i < 160 + 40u * (uint32_t)c.row) ||
                        (i >= KC::ControlScheme + 4u * (uint32_t)c.row && i < KC::ControlScheme + 4u * (uint32_t)c.row + 4);
            if (!mine) { EXPECT_EQ(after[i], before[i]) << "byte " << i; }
        }
    }
    // A row outside 0..2 would write into the cells after KeyConfig: nothing is written.
    gmem_fill(gd::KeyConfig, 0x55, KC::SIZE + 16, "test");
    kit_log_begin();
    gi_run(0x504BA0u, {me, 6, 0});
    gi_run(0x504BA0u, {me, 3, 1});
    gi_run(0x504BA0u, {me, 0xFFFFu, 0});  // row -1
    std::string after(KC::SIZE + 16, 0);
    gmem_read(after.data(), gd::KeyConfig, KC::SIZE + 16, "test");
    EXPECT_EQ(after, std::string(KC::SIZE + 16, '\x55'));
    EXPECT_EQ(kit_log_count("fora da configuração de teclas"), 3) << kit_log_text();
}

TEST_F(Options, LoaderReadsEveryLayout) {
    struct { const char* what; int layout; std::string version; } cases[] = {
        {"layout 1", 1, "00"}, {"layout 2", 2, "01"},  {"layout 3", 3, "02"}, {"layout 4", 4, "03"},
        {"layout 5", 5, "04"}, {"layout 6", 6, "05"},  {"layout 7", 7, "06"}, {"layout 8", 8, "07"},
        {"layout 9", 9, "08"}, {"layout 10", 10, "09"}, {"unknown version", 0, "50"},
    };
    const std::string keys = pattern(KC::SIZE, 3);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        startup_values();
        // The file of this layout: field i holds 1000 + 17 i, the language "Q"
        // (layout 1: a non-zero flag), the key configuration a byte pattern.
        le_file file;
        file.text(c.version);
        std::vector<field> fs = fields();
        for (size_t i = 0; i < fs.size(); i++) {
            const field& fd = fs[i];
            if (fd.first > (c.layout ? c.layout : 10)) continue;
            if (fd.width == 0) {
                if (c.layout == 1) file.i16(1);
                else file.text("Q");
            } else if (fd.width == KC::SIZE) {
                file.bytes(keys);
            } else if (fd.width == 2) {
                file.i16(1000 + 17 * (int32_t)i);
            } else {
                file.i32(1000 + 17 * (int32_t)i);
            }
        }
        vfs_write(data_file("config.cfg"), file.b);
        gi_result r = gi_run(0x504E80u, {me});
        EXPECT_EQ(r.exit, 0);
        for (size_t i = 0; i < fs.size(); i++) {
            const field& fd = fs[i];
            SCOPED_TRACE(fd.name);
            bool read_it = c.layout && fd.first <= c.layout;
            if (fd.width == 0) {
                EXPECT_EQ(gi_read_str(gd::LanguageCode), c.layout == 1 ? "E" : c.layout ? "Q" : "P");
            } else if (fd.width == KC::SIZE) {
                EXPECT_EQ(key_bytes(), read_it ? keys : default_keys());
            } else {
                EXPECT_EQ(read(fd), read_it ? 1000 + 17 * (int32_t)i : fd.start);
            }
        }
        EXPECT_EQ(vbfile_find(1), nullptr);  // closed
    }

    // A file too short for the layout it names counts as missing: an empty one
    // (Val("") = 0 would name layout 1), one cut inside its fields, one shorter
    // than the version text. The defaults stand and nothing of it is read.
    for (const std::string& b : {std::string(), le_file().text("09").i16(7).b, std::string("0")}) {
        SCOPED_TRACE(b.size());
        startup_values();
        vfs_write(data_file("config.cfg"), b);
        kit_log_begin();
        gi_run(0x504E80u, {me});
        EXPECT_EQ(kit_log_count("\"config.cfg\" tem"), 1) << kit_log_text();
        EXPECT_EQ(gm_rdi16(gd::IntroVideoEnabled), 0);
        EXPECT_EQ(gi_read_str(gd::LanguageCode), "P");
        EXPECT_EQ(gm_rdi32(gd::ColorDepth), 32);
        EXPECT_EQ(key_bytes(), default_keys());
        EXPECT_EQ(gm_rdi32(gd::MusicVolume), 90);
        EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::RumbleStrength, 1)), 2500);
        EXPECT_EQ(vbfile_find(1), nullptr);  // closed
    }

    // No file: the defaults. Only the three key rows that exist are set up:
    // a fourth would be refused with its own line.
    startup_values();
    std::filesystem::remove(data_file("config.cfg"));
    kit_log_begin();
    gi_run(0x504E80u, {me});
    EXPECT_EQ(kit_log_count("fora da configuração de teclas"), 0) << kit_log_text();
    EXPECT_EQ(key_bytes(), default_keys());
    EXPECT_EQ(gm_rdi32(gd::SoundVolume), -1000);
    EXPECT_FALSE(vfs_exists(data_file("config.cfg")));
}

// Known files, worked out by hand from the options file's description: each
// field's bytes by name, each layout's fields in the order of its row.
namespace known {
const std::string INTRO = "2B1A", THUMB = "D4E3F201", LANG = "51", FLAG = "0001", BLEND = "4D3C", WIN = "6F5E",
                  SOUND = "8170", COLOR = "10000000", HIGHEST = "0B000000", FF0 = "FFFF", FF1 = "0100",
                  MUSIC = "49000000", SVOL = "D7F6FFFF", MVOL = "66FEFFFF", BEAM = "0200", OPTA = "0302",
                  MENU = "0300", RUMBLE0 = "D2040000", RUMBLE1 = "E1100000", FLAG2 = "FF00";
const std::string KEYS =
    "1E00000020000000110000001F000000390000001D0000002A000000380000002C0000002D000000"  // PrimaryKeys row 0
    "CB000000C8000000CD000000D00000009D000000360000001C000000D2000000D3000000C7000000"  // PrimaryKeys row 1
    "D4000000D5000000D6000000D7000000D8000000DB000000DA000000D9000000DD000000DC000000"  // PrimaryKeys row 2
    "4B000000480000004D00000050000000000000000000000000000000000000000000000000000000"  // AlternateKeys row 0
    "00000000000000000000000000000000520000000000000000000000000000000000000000000000"  // AlternateKeys row 1
    "0000000000000000000000000000000000000000000000000000000000000000000000004F000000"  // AlternateKeys row 2
    "01000000E000000003010000"                                                          // MenuKeys
    "000000000000000001000000";                                                         // ControlScheme
// The values of those bytes, in the order of fields() (the language apart).
const int32_t kValues[20] = {6699, 32695252, 0, 15437, 24175, 28801, 16, 0, 11, -1, 1,
                             73,   -2345,    -410, 2, 515, 3, 1234, 4321, 255};
const std::string V9 = INTRO + THUMB + LANG + BLEND + WIN + SOUND + COLOR + KEYS + HIGHEST + FF0 + FF1 + MUSIC +
                       SVOL + MVOL + BEAM + OPTA + MENU + RUMBLE0 + RUMBLE1;
const std::string CURRENT = "3039" + V9 + FLAG2;  // the writer's layout: "09", n + m + 316 = 319 bytes
}  // namespace known

TEST_F(Options, KnownFileOfEveryLayoutReadsFieldByField) {
    using namespace known;
    struct { const char* what; int layout; std::string hex; const char* language; const char* startup = "S"; } cases[] = {
        {"layout 1, flag 0x0100", 1, "3030" + THUMB + FLAG + BLEND + WIN + SOUND + COLOR, "E"},
        {"layout 1, flag 0", 1, "3030" + THUMB + "0000" + BLEND + WIN + SOUND + COLOR, "P"},
        {"layout 1 on its bound, Val 0.5", 1, "2E35" + THUMB + FLAG + BLEND + WIN + SOUND + COLOR, "E"},
        {"layout 2", 2, "3031" + THUMB + LANG + BLEND + WIN + SOUND + COLOR, "Q"},
        // The language is read in place: as many bytes as the start-up code has.
        {"layout 2, a two-character language", 2, "3031" + THUMB + "5152" + BLEND + WIN + SOUND + COLOR, "QR", "SP"},
        {"layout 3", 3, "3032" + THUMB + LANG + BLEND + WIN + SOUND + COLOR + KEYS + FF0 + FF1, "Q"},
        {"layout 4", 4, "3033" + THUMB + LANG + BLEND + WIN + SOUND + COLOR + KEYS + FF0 + FF1 + MUSIC + SVOL + MVOL, "Q"},
        {"layout 5", 5,
         "3034" + THUMB + LANG + BLEND + WIN + SOUND + COLOR + KEYS + FF0 + FF1 + MUSIC + SVOL + MVOL + BEAM + OPTA, "Q"},
        {"layout 6", 6,
         "3035" + INTRO + THUMB + LANG + BLEND + WIN + SOUND + COLOR + KEYS + FF0 + FF1 + MUSIC + SVOL + MVOL + BEAM +
             OPTA, "Q"},
        {"layout 7", 7,
         "3036" + INTRO + THUMB + LANG + BLEND + WIN + SOUND + COLOR + KEYS + FF0 + FF1 + MUSIC + SVOL + MVOL + BEAM +
             OPTA + MENU, "Q"},
        {"layout 8", 8,
         "3037" + INTRO + THUMB + LANG + BLEND + WIN + SOUND + COLOR + KEYS + FF0 + FF1 + MUSIC + SVOL + MVOL + BEAM +
             OPTA + MENU + RUMBLE0 + RUMBLE1, "Q"},
        {"layout 9", 9, "3038" + V9, "Q"},
        {"layout 10", 10, CURRENT, "Q"},
        // Val 0.6: above layout 1's bound and equal to no other: only the version is read.
        {"Val 0.6", 0, "2E36" + V9 + FLAG2, "S"},
    };
    const std::vector<field> fs = fields();
    ASSERT_EQ(fs.size(), 20u);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        startup_values();
        // Another start-up language than the default literal, so that the flag 0 shows.
        gi_str(gd::LanguageCode, c.startup);
        vfs_write(data_file("config.cfg"), from_hex(c.hex));
        kit_log_begin();
        ASSERT_EQ(gi_run(0x504E80u, {me}).exit, 0);
        EXPECT_EQ(kit_log_count("\"config.cfg\" tem"), 0) << kit_log_text();
        for (size_t i = 0; i < fs.size(); i++) {
            const field& fd = fs[i];
            SCOPED_TRACE(fd.name);
            bool in_file = c.layout && fd.first <= c.layout;
            if (fd.width == 0) EXPECT_EQ(gi_read_str(gd::LanguageCode), c.language);
            else if (fd.width == KC::SIZE) EXPECT_EQ(key_bytes(), in_file ? from_hex(KEYS) : default_keys());
            else EXPECT_EQ(read(fd), in_file ? kValues[i] : fd.start);
        }
        EXPECT_EQ(vbfile_find(1), nullptr);  // closed
    }
    // One byte short of its layout: no settings file, the defaults stand.
    startup_values();
    vfs_write(data_file("config.cfg"), from_hex(CURRENT).substr(0, 318));
    kit_log_begin();
    ASSERT_EQ(gi_run(0x504E80u, {me}).exit, 0);
    EXPECT_EQ(kit_log_count("\"config.cfg\" tem 318 bytes"), 1) << kit_log_text();
    EXPECT_EQ(gm_rdi32(gd::MusicVolume), 90);
    EXPECT_EQ(gm_rdi32(me + me::ThumbnailCounter), 0);
}

TEST_F(Options, KnownSettingsWriteTheKnownFile) {
    using namespace known;
    const std::vector<field> fs = fields();
    ASSERT_EQ(fs.size(), 20u);
    for (size_t i = 0; i < fs.size(); i++) {
        if (fs[i].width == 2) gm_wr16(fs[i].addr, (uint16_t)kValues[i]);
        if (fs[i].width == 4) gm_wr32(fs[i].addr, (uint32_t)kValues[i]);
    }
    std::string keys = from_hex(KEYS);
    ASSERT_EQ(keys.size(), (size_t)KC::SIZE);
    gmem_write(gd::KeyConfig, keys.data(), KC::SIZE, "test");
    gi_str(gd::LanguageCode, "Q");
    ASSERT_EQ(gi_run(0x505770u, {me}).exit, 0);
    EXPECT_EQ(vfs_read(data_file("config.cfg")), from_hex(CURRENT));
}

TEST_F(Options, WriterFileReadsBack) {
    // Every setting distinct; row 0 of the keys valid keyboard codes.
    auto set_all = [&](int seed) {
        std::vector<field> fs = fields();
        for (size_t i = 0; i < fs.size(); i++) {
            const field& fd = fs[i];
            if (fd.width == 2) gm_wr16(fd.addr, (uint16_t)(seed + 3 * (int)i));
            if (fd.width == 4) gm_wr32(fd.addr, (uint32_t)(seed * 1000 + 5 * (int)i));
        }
        for (uint32_t a = 0; a < KC::SIZE / 4; a++) gm_wr32(gd::KeyConfig + 4 * a, (uint32_t)(seed + 1) + a);
        gi_str(gd::LanguageCode, seed == 1 ? "Q" : "R");
    };
    auto snapshot = [&] {
        std::vector<int32_t> v;
        for (auto& fd : fields()) {
            if (fd.width == 2 || fd.width == 4) v.push_back(read(fd));
        }
        return v;
    };
    set_all(1);
    std::vector<int32_t> want = snapshot();
    std::string want_keys = key_bytes();
    gi_result r = gi_run(0x505770u, {me});
    EXPECT_EQ(r.exit, 0);
    std::string file = vfs_read(data_file("config.cfg"));
    ASSERT_EQ(file.size(), 319u);  // n + m + 316 with n + m = 3
    EXPECT_EQ(file.substr(0, 2), "09");
    EXPECT_EQ(file.substr(8, 1), "Q");
    for (int a = 0; a < 10; a++) EXPECT_EQ(le32(file, 19 + 4 * (size_t)a), 2 + a);
    // The platform layer's start-up reader takes player 1's keys from it.
    kit_log_begin();
    std::string ctl = roots.base + "/controls.ini", db = roots.base + "/none.txt";
    input_init(data_file("config.cfg").c_str(), ctl.c_str(), db.c_str());
    input_shutdown();
    EXPECT_EQ(kit_log_count("input: teclas do Player 1 lidas do config.cfg"), 1) << kit_log_text();

    // Over a longer old file: the new fields, the old tail kept.
    vfs_write(data_file("config.cfg"), file + std::string(81, '\xEE'));
    set_all(2);
    want = snapshot();
    want_keys = key_bytes();
    gi_run(0x505770u, {me});
    std::string longer = vfs_read(data_file("config.cfg"));
    ASSERT_EQ(longer.size(), 400u);
    EXPECT_EQ(longer.substr(319), std::string(81, '\xEE'));
    EXPECT_EQ(longer.substr(8, 1), "R");

    set_all(7);
    gi_str(gd::LanguageCode, "P");
    gi_run(0x504E80u, {me});
    EXPECT_EQ(snapshot(), want);
    EXPECT_EQ(key_bytes(), want_keys);
    EXPECT_EQ(gi_read_str(gd::LanguageCode), "R");
}

}  // namespace
}  // namespace svt
