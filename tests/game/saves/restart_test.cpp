// The stage restart save: the whole snapshot written and read back with the
// real element counts, the blocks whose length depends on a count, the save
// driver's living-ship test and its Kill retries, and the delete procedure.
#include <filesystem>
#include <map>
#include "restart_kit.h"
#include "game/saves/saves_internal.h"
#include "kit/array_desc.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"
#include "vbrt/safearray.h"
#include "vbrt/typedio.h"
#include "vbrt/variant.h"

namespace svt {
namespace {

typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;
namespace fs = std::filesystem;

std::string bytes_at(uint32_t addr, uint32_t n) {
    std::string s(n, 0);
    gmem_read(s.data(), addr, n, "test");
    return s;
}
// The elements of a one-dimensional array of plain items, as text.
std::string array_text(uint32_t sa) {
    if (!sa) return "none";
    uint32_t cb = gm_rd32(sa + 4), n = gm_rd32(sa + 16);
    return std::to_string(n) + "@" + std::to_string(gm_rdi32(sa + 20)) + ":" + bytes_at(gm_rd32(sa + 12), n * cb);
}

enum : uint32_t {
    TEMP_FOLDER = 0x577C00u, SAVE = 0x51EA00u, LOAD = 0x51F8E0u, DELETE = 0x51DC00u,
    NAME_AT = SNAP_NAME_AT, TRAIL_X = SNAP_TRAIL_X, TRAIL_Y = SNAP_TRAIL_Y,
};

class RestartSave : public SavesTest {
protected:
    std::map<std::string, uint32_t> data;  // data block of each array
    uint32_t trigger = 0;
    int kill_failures = 0;
    bool overlap = true;
    std::vector<std::vector<uint32_t>> scans;

    uint32_t base(bool on_me, uint32_t at) const { return on_me ? me + at : at; }
    uint32_t elem(const char* name, uint32_t i) const {
        for (const arr_t& a : kArrays)
            if (std::string(a.name) == name) return data.at(name) + i * a.cb();
        return 0;
    }
    uint32_t ship(int p) const { return elem("Players", (uint32_t)p); }
    uint32_t shot(int p, int n) const { return elem("PlayerShots", (uint32_t)(p + 2 * n)); }
    std::string snap_file(int n) const { return roots.temp + "/qsnap/snap" + std::to_string(n) + ".sav"; }

    void SetUp() override {
        SavesTest::SetUp();
        for (const char* n : {"#554", "#532", "#685", "__vbaFreeObj", "__vbaRecAssign", "__vbaRedim"}) gi_import(n);
        kill_double();
        gi_lit_bstr(lit::SnapshotFolderName, "qsnap");
        gi_lit_bstr(lit::SnapshotFileName, "qsnap\\snap");
        gi_lit_bstr(lit::SnapshotFileExtension, ".sav");
        gi_lit_bstr(lit::SnapshotKillFailedPrompt, "Falha ao apagar o arquivo de reinício");
        gi_proc_double(TEMP_FOLDER, "temp_folder", 1, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
            var_set_bstr(a[0], kit_bstr("C:\\TEMP\\"));
            return a[0];
        });
        gi_form1_double(f1::g_004C5EE0, "scan", 6, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            scans.push_back({a[1], a[2], gm_rd32(a[3]), gm_rd32(a[4]), gm_rd32(a[5])});
            gm_wr16(a[6], overlap ? 0xFFFF : 0);
            return 0u;
        });
        snap_descriptors();
        data = snap_arrays(me);
        trigger = kit_alloc(4);
        fill(1);
        // Ship 0 alive, the positions and the hit box of the tested ship.
        gm_wrf(ship(0) + PR::ShipX, 100.25f);
        gm_wrf(ship(0) + PR::ShipY, 200.5f);
        gm_wrf(ship(1) + PR::ShipX, 300.0f);
        gm_wrf(ship(1) + PR::ShipY, 400.0f);
        gm_wr32(ship(0) + PR::DeathCounter, 0);
        gm_wr32(ship(1) + PR::DeathCounter, 0);
        uint32_t w = elem("PlayerWeapons", 0);
        gm_wr32(w + PW::HitBoxLeft, (uint32_t)-10);
        gm_wr32(w + PW::HitBoxTop, (uint32_t)-5);
        gm_wr32(w + PW::HitBoxRight, 10);
        gm_wr32(w + PW::HitBoxBottom, 5);
    }
    void TearDown() override { kit_call(kit_thunk("#554"), {}); }

    // Every byte of the snapshot from the seed, then the Strings and arrays
    // inside the records.
    void fill(uint32_t seed) {
        uint32_t s = seed * 1000;
        for (const arr_t& a : kArrays)
            if (std::string(a.name) != "PlayerWeapons") pattern(data[a.name], a.cb() * a.count(), ++s);
        for (const cell_t& c : kCells) pattern(base(c.on_me, c.at), c.width, ++s);
        snap_counters(me, ++s);
        pattern(gk_elem(gk_dyn(me + me::BackgroundLayers), 0), rec::BackgroundLayerRecord::SIZE * 6, ++s);
        pattern(gk_elem(gk_dyn(me + me::ScriptVars), 0), 4 * 501, ++s);
        std::string tag = seed == 1 ? "" : "junk";
        for (int p = 0; p < 2; p++) gm_wr32(ship(p) + NAME_AT, kit_bstr((tag + (p ? "Bruno" : "Ana")).c_str()));
        for (uint32_t k = 0; k < gi_array_count("me", me::ShipHistory); k++)
            gm_wr32(elem("ShipHistory", k) + NAME_AT, k % 3 ? kit_bstr((tag + "h" + std::to_string(k)).c_str()) : 0);
        for (int p = 0; p < 2; p++)
            for (int n = 0; n < (int)gi_array_count("me", me::PlayerShots, 1); n++) {
                uint32_t r = shot(p, n);
                gm_wr32(r + TRAIL_X, 0);
                gm_wr32(r + TRAIL_Y, 0);
                if (n % 250 != 7) continue;
                for (uint32_t off : {(uint32_t)TRAIL_X, (uint32_t)TRAIL_Y}) {
                    uint32_t sa = kit_sa_new(0x0080, 4, {{(uint32_t)(3 + p + seed), 0}});
                    pattern(kit_sa_data(sa), 4 * (3 + p + seed), ++s);
                    gm_wr32(r + off, sa);
                }
            }
        uint32_t trail = gi_declared_dyn("me", me, me::TrailPoints, seed == 1 ? 3u : 1u);
        pattern(kit_sa_data(trail), rec::TrailRecord::SIZE * (seed == 1 ? 3 : 1), ++s);
    }

    // What the snapshot holds, in memory: every saved byte and the texts of
    // the Strings and arrays (element 0 of both slot-pool tables is not saved).
    std::map<std::string, std::string> state() const {
        std::map<std::string, std::string> m;
        for (const arr_t& a : kArrays) {
            std::string name = a.name;
            if (name == "PlayerWeapons") continue;
            uint32_t n = a.count(), first = (name == "SlotPools" || name == "SlotPoolSettings") ? 1 : 0;
            for (uint32_t k = first; k < n; k++) {
                uint32_t e = data.at(name) + k * a.cb();
                std::string b = bytes_at(e, a.cb());
                if (name == "Players" || name == "ShipHistory") {
                    b.replace(NAME_AT, 4, std::string(4, 0));
                    b += "|" + kit_read_bstr(gm_rd32(e + NAME_AT));
                } else if (name == "PlayerShots") {
                    b.replace(TRAIL_X, 8, std::string(8, 0));
                    b += "|" + array_text(gm_rd32(e + TRAIL_X)) + "|" + array_text(gm_rd32(e + TRAIL_Y));
                }
                m[name + "(" + std::to_string(k) + ")"] = b;
            }
        }
        for (const cell_t& c : kCells) m["cell " + std::to_string(c.at)] = bytes_at(base(c.on_me, c.at), c.width);
        m["EffectHighestUsed"] = bytes_at(gd::EffectHighestUsed, 4);
        m["ScriptVars"] = array_text(gk_dyn(me + me::ScriptVars));
        m["ScriptVarCount"] = bytes_at(me + me::ScriptVarCount, 4);
        m["BackgroundLayers"] = bytes_at(gk_elem(gk_dyn(me + me::BackgroundLayers), 0), rec::BackgroundLayerRecord::SIZE * 4);
        m["TrailPoints"] = array_text(gm_rd32(me + me::ChainDeviceState));
        return m;
    }

    // The file's size from the typed layouts of the fixture's descriptors,
    // the arrays' counts and the records' sizes of the data map.
    size_t expected_size() const {
        auto str = [](uint32_t b) { return 2 + (size_t)bstr_len(b); };
        auto arr = [](uint32_t sa) { return sa ? 2 + 8 + (size_t)gm_rd32(sa + SA_BOUNDS) * gm_rd32(sa + SA_CBELEMENTS) : 2; };
        auto all = [](const char* name) {  // every element of an array, plain
            for (const arr_t& a : kArrays)
                if (std::string(a.name) == name) return (size_t)a.count() * a.cb();
            return (size_t)0;
        };
        auto count = [](const char* name) {
            for (const arr_t& a : kArrays)
                if (std::string(a.name) == name) return a.count();
            return 0u;
        };
        const uint32_t players = gi_array_count("me", me::Players), shots = gi_array_count("me", me::PlayerShots, 1),
                       pools = gi_array_count("gd", gd::SlotPools);
        const uint32_t pair = 2 * 4;  // a player pair's two Longs, raw
        size_t n = 4 + all("ObjectTable") + 12 + (size_t)(gm_rdi32(gd::EffectHighestUsed) + 1) * rec::EffectRecord::SIZE +
                   (pools - 1) * (rec::SlotPoolHeader::SIZE + rec::SlotPoolSettingRecord::SIZE) + 12 +
                   all("BackgroundStars");
        for (uint32_t p = 0; p < players; p++) n += PR::SIZE - 4 + str(gm_rd32(ship((int)p) + NAME_AT));
        for (uint32_t k = 0; k < count("ShipHistory"); k++)
            n += PR::SIZE - 4 + str(gm_rd32(elem("ShipHistory", k) + NAME_AT));
        n += 2;
        for (uint32_t p = 0; p < players; p++) {
            for (uint32_t s = 0; s < shots; s++)
                n += rec::ShotRecord::SIZE - 8 + arr(gm_rd32(shot((int)p, (int)s) + TRAIL_X)) +
                     arr(gm_rd32(shot((int)p, (int)s) + TRAIL_Y));
            n += pair + all("Sparks") / players + pair;
        }
        n += all("PoolB") + 8 + all("PoolA") + 8 + all("Particles") + 8 + all("BeamAux") + all("BeamStates") +
             all("BeamAux") + 8 + all("Items") + 2 * pair + 4;
        n += all("Drifters") + 8 + all("NumberPopups") + 8;
        n += 4 + (size_t)(gm_rdi32(me + me::ScriptVarCount) + 1) * 4;
        n += all("PyrocoreParticles") + 2 + rec::ForceDevice::SIZE +
             (size_t)(gm_rdi32(me + me::SavedValue1DC) + 1) * rec::BackgroundLayerRecord::SIZE;
        n += rec::ScriptSceneRecord::SIZE + 4 + (rec::ChainDeviceState::SIZE - 4) + arr(gm_rd32(me + me::ChainDeviceState));
        return n;
    }

    // Kill with a failure for each of the first `kill_failures` calls.
    void kill_double() {
        gi_import_double("#529", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            if (kill_failures > 0) {
                kill_failures--;
                vb_err_set(75, nullptr);
                return 0u;
            }
            std::string p = kit_read_bstr(gm_rd32(a[0] + 8));
            p = roots.temp + "/" + p.substr(std::string("C:\\TEMP\\").size());
            for (char& c : p)
                if (c == '\\') c = '/';
            if (!fs::remove(p)) vb_err_set(53, nullptr);
            return 0u;
        });
    }
    gi_result save(int32_t t) {
        gm_wr32(trigger, (uint32_t)t);
        return gi_run(SAVE, {me, trigger});
    }
    gi_result load() { return gi_run(LOAD, {me}); }
};

TEST_F(RestartSave, RoundTripRestoresEveryBlockAndMovesTheTestedShipInTheFile) {
    auto before = state();
    gm_wr16(me + me::BackgroundReset, 0xFFFF);
    gi_result r = save(1);
    ASSERT_EQ(r.exit, 0);
    EXPECT_EQ(gm_rd16(me + me::BackgroundReset), 0xFFFFu) << "only the reader clears it";
    // Trigger 1 tests ship 0: its hit box (CLng ties to even) against the objects.
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0], (std::vector<uint32_t>{90, 196, 110, 206, 0xFFFFFFFFu}));
    EXPECT_EQ(gm_rdi32(me + me::SaveSlot), 0);
    // Memory keeps ship 0's own position.
    EXPECT_EQ(gm_rdf(ship(0) + PR::ShipX), 100.25f);
    EXPECT_EQ(gm_rdf(ship(0) + PR::ShipY), 200.5f);
    EXPECT_EQ(state(), before);
    size_t want = expected_size();

    fill(2);
    gm_wr32(me + me::ScriptVarCount, 9);
    gi_declared_dyn("me", me, me::ScriptVars, 10);
    gm_wr16(me + me::BackgroundReset, 0xFFFF);
    ASSERT_NE(state(), before);
    r = load();
    ASSERT_EQ(r.exit, 0);
    EXPECT_EQ(fs::file_size(snap_file(0)), want);
    EXPECT_EQ(gm_rd16(me + me::BackgroundReset), 0);
    // Everything as it was, except ship 0, read from the file at ship 1's position.
    EXPECT_EQ(gm_rdf(ship(0) + PR::ShipX), 300.0f);
    EXPECT_EQ(gm_rdf(ship(0) + PR::ShipY), 400.0f);
    gm_wrf(ship(0) + PR::ShipX, 100.25f);
    gm_wrf(ship(0) + PR::ShipY, 200.5f);
    auto after = state();
    for (auto& kv : before) EXPECT_EQ(after[kv.first], kv.second) << kv.first;
}

// The snapshot's head worked out by hand from the file's block table: the
// stage clock at 0, the 101 objects of 240 bytes from 4, the three counters
// at 4 + 101 * 240 = 24244, the effects 0 to EffectHighestUsed (28 bytes
// each) from 24256, the slot pools 1 to 6 (16 + 20 bytes each) from 24340 and
// the stage's background argument, scroll and kind at 24340 + 216 = 24556.
TEST_F(RestartSave, KnownHeadIsWrittenAndReadAtItsOffsets) {
    ASSERT_EQ(rec::ObjectRecord::SIZE, 240u);
    ASSERT_EQ(rec::EffectRecord::SIZE, 28u);
    ASSERT_EQ(rec::SlotPoolHeader::SIZE + rec::SlotPoolSettingRecord::SIZE, 36u);
    auto put = [&](uint32_t at, const char* hex) {
        std::string b = from_hex(hex);
        gmem_write(at, b.data(), b.size(), "test");
    };
    put(me + me::StageClock, "C72E0100");          // 77511
    put(gd::ObjectFirstFree, "11000000");          // 17
    put(gd::ObjectHighestUsed, "40000000");        // 64
    put(gd::EffectHighestUsed, "02000000");        // three effects
    put(me + me::StageBackgroundArg, "05000000");
    put(me + me::StageScrollX, "000016C2");        // -37.5
    put(me + me::StageBackgroundKind, "03000000");
    const std::string effects = bytes_at(data["EffectPool"], 3 * 28);
    kit_log_begin();
    ASSERT_EQ(save(1).exit, 0);
    // Every element the snapshot names lies inside its array: no range miss is logged.
    EXPECT_EQ(kit_log_text().find("fora dos limites"), std::string::npos) << kit_log_text();
    kit_call(kit_thunk("#554"), {});
    std::string b = vfs_read(snap_file(0));
    ASSERT_GE(b.size(), 24568u);
    EXPECT_EQ(b.substr(0, 4), from_hex("C72E0100"));
    EXPECT_EQ(b.substr(4, 240), bytes_at(data["ObjectTable"], 240));
    EXPECT_EQ(b.substr(24244, 12), from_hex("11000000" "40000000" "02000000"));
    EXPECT_EQ(b.substr(24256, 84), effects);
    EXPECT_EQ(b.substr(24340, 16), bytes_at(data["SlotPools"] + 16, 16));  // element 1 first
    EXPECT_EQ(b.substr(24556, 12), from_hex("05000000" "000016C2" "03000000"));
    EXPECT_EQ(b.substr(24568, 28), bytes_at(data["BackgroundStars"], 28));

    // Other values at the same offsets read into their variables.
    b.replace(0, 4, from_hex("D2040000"));                                  // 1234
    b.replace(24244, 12, from_hex("05000000" "0A000000" "02000000"));       // 5, 10, still three effects
    b.replace(24556, 12, from_hex("07000000" "0000C841" "01000000"));       // 7, 25.0, 1
    vfs_write(snap_file(0), b);
    ASSERT_EQ(load().exit, 0);
    EXPECT_EQ(gm_rdi32(me + me::StageClock), 1234);
    EXPECT_EQ(gm_rdi32(gd::ObjectFirstFree), 5);
    EXPECT_EQ(gm_rdi32(gd::ObjectHighestUsed), 10);
    EXPECT_EQ(gm_rdi32(gd::EffectHighestUsed), 2);
    EXPECT_EQ(gm_rdi32(me + me::StageBackgroundArg), 7);
    EXPECT_EQ(gm_rdf(me + me::StageScrollX), 25.0f);
    EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), 1);
}

TEST_F(RestartSave, WithoutAnOverlapBothShipsAreWrittenAsTheyAre) {
    overlap = false;
    auto before = state();
    // Trigger 0 tests ship 1.
    gm_wr32(elem("PlayerWeapons", 1) + PW::HitBoxRight, 3);
    ASSERT_EQ(save(0).exit, 0);
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0][0], 300u + (uint32_t)gm_rdi32(elem("PlayerWeapons", 1) + PW::HitBoxLeft));
    EXPECT_EQ(scans[0][2], 303u);
    fill(2);
    ASSERT_EQ(load().exit, 0);
    auto after = state();
    for (auto& kv : before) EXPECT_EQ(after[kv.first], kv.second) << kv.first;
}

// The blocks whose length depends on a count: the effects up to
// EffectHighestUsed, the script values up to ScriptVarCount (the reader
// re-dimensions ScriptVars), the background layers up to the stage's count.
TEST_F(RestartSave, CountedBlocksFollowTheirCounts) {
    struct { int32_t effects, vars, layers; } cases[] = {{-1, -1, 3}, {0, 500, 0}, {300, 0, 5}, {17, 3, -1}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.effects) + " " + std::to_string(c.vars) + " " + std::to_string(c.layers));
        gm_wr32(gd::EffectHighestUsed, (uint32_t)c.effects);
        gm_wr32(me + me::ScriptVarCount, (uint32_t)c.vars);
        gi_declared_dyn("me", me, me::ScriptVars, (uint32_t)(c.vars + 1));
        pattern(gk_elem(gk_dyn(me + me::ScriptVars), 0), 4 * (uint32_t)(c.vars + 1), 77);
        std::string vars = array_text(gk_dyn(me + me::ScriptVars));
        gm_wr32(me + me::SavedValue1DC, (uint32_t)c.layers);
        std::string layers = bytes_at(gk_elem(gk_dyn(me + me::BackgroundLayers), 0), rec::BackgroundLayerRecord::SIZE * 6);
        ASSERT_EQ(save(1).exit, 0);
        size_t want = expected_size();
        gm_wr32(gd::EffectHighestUsed, 99);
        gm_wr32(me + me::ScriptVarCount, 7);
        gi_declared_dyn("me", me, me::ScriptVars, 2);
        ASSERT_EQ(load().exit, 0);
        EXPECT_EQ(fs::file_size(snap_file(0)), want);
        EXPECT_EQ(gm_rdi32(gd::EffectHighestUsed), c.effects);
        EXPECT_EQ(gm_rdi32(me + me::ScriptVarCount), c.vars);
        uint32_t sa = gk_dyn(me + me::ScriptVars);
        if (c.vars < 0) {
            EXPECT_TRUE(!sa || gm_rd32(sa + 16) == 0) << "ScriptVars not empty";
        } else {
            EXPECT_EQ(array_text(sa), vars);
        }
        EXPECT_EQ(bytes_at(gk_elem(gk_dyn(me + me::BackgroundLayers), 0), rec::BackgroundLayerRecord::SIZE * 6), layers);
    }
    // 500 values: elements 0 to 500 after reading.
    gm_wr32(me + me::ScriptVarCount, 500);
    gi_declared_dyn("me", me, me::ScriptVars, 501);
    ASSERT_EQ(save(1).exit, 0);
    gi_declared_dyn("me", me, me::ScriptVars, 3);
    ASSERT_EQ(load().exit, 0);
    uint32_t sa = gk_dyn(me + me::ScriptVars);
    ASSERT_NE(sa, 0u);
    EXPECT_EQ(gm_rd32(sa + 16), 501u);
    EXPECT_EQ(gm_rdi32(sa + 20), 0);
}

// A snapshot that cannot be read whole is refused whole: a count beyond its
// pool (the loops over it would never end), a script-value count ReDim would
// stop the run with, one whose values are not in the file, a file that ends
// early. Nothing of it is applied, one line is logged, and the stage clock
// goes back to the stage's start.
TEST_F(RestartSave, ADamagedSnapshotIsRefusedWhole) {
    struct damage { const char* what; uint32_t cell; int32_t value; bool cut; };
    const damage cases[] = {
        {"effects up to the largest Long", gd::EffectHighestUsed, 0x7FFFFFFF, false},
        {"objects up to the largest Long", gd::ObjectHighestUsed, 0x7FFFFFFF, false},
        {"objects from the smallest Long", gd::ObjectFirstFree, (int32_t)0x80000000, false},
        {"player 2's shots past their pool", gk_fixed_elem(me + me::ShotHighestUsed, 1), 1001 + 1, false},
        {"player 1's first free shot past their pool", gk_fixed_elem(me + me::ShotFirstFree, 0), 1001 + 1, false},
        {"particles past their pool", me + me::ParticleHighestUsed, 4002, false},
        {"script values below -1", me + me::ScriptVarCount, -5, false},
        {"more script values than the file holds", me + me::ScriptVarCount, (1 << 24) + 1, false},
        {"a file cut in two", 0, 0, true},
    };
    auto alive = [&] {
        for (int p = 0; p < 2; p++) gm_wr32(ship(p) + PR::DeathCounter, 0);
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        fill(1);
        alive();
        int32_t kept = 0;
        if (d.cell) {
            kept = gm_rdi32(d.cell);
            gm_wr32(d.cell, (uint32_t)d.value);
        }
        ASSERT_EQ(save(1).exit, 0);
        if (d.cell) gm_wr32(d.cell, (uint32_t)kept);
        kit_call(kit_thunk("#554"), {});
        if (d.cut) {
            std::string b = vfs_read(snap_file(0));
            vfs_write(snap_file(0), b.substr(0, b.size() / 2));
        }
        fill(2);
        gm_wr32(me + me::MainLoopTick, 77);
        const int32_t clock = gm_rdi32(me + me::StageClock);
        auto before = state();
        kit_log_begin();
        ASSERT_EQ(load().exit, 0);
        EXPECT_EQ(kit_log_count("arquivo de reinício recusado"), 1) << kit_log_text();
        EXPECT_EQ(kit_log_count("ReDim"), 0);
        EXPECT_EQ(gm_rdi32(me + me::StageClock), 77) << "the stage starts again";
        gm_wr32(me + me::StageClock, (uint32_t)clock);
        auto after = state();
        for (auto& kv : before) EXPECT_EQ(after[kv.first], kv.second) << kv.first;
    }
    // The same snapshot undamaged is read.
    overlap = false;
    fill(1);
    alive();
    auto want = state();
    ASSERT_EQ(save(0).exit, 0);
    fill(2);
    kit_log_begin();
    ASSERT_EQ(load().exit, 0);
    EXPECT_EQ(kit_log_count("recusado"), 0);
    auto got = state();
    for (auto& kv : want) EXPECT_EQ(got[kv.first], kv.second) << kv.first;
    // The edges of a count's range are read: -1 and the pool's size itself.
    const struct { const char* what; uint32_t cell; int32_t value; } edges[] = {
        {"particles at their pool's size", me + me::ParticleHighestUsed, 4001},
        {"player 2's shots at their pool's size", gk_fixed_elem(me + me::ShotHighestUsed, 1), 1001},
        {"objects from -1", gd::ObjectFirstFree, -1},
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(e.what);
        fill(1);
        alive();
        gm_wr32(e.cell, (uint32_t)e.value);
        auto edge = state();
        ASSERT_EQ(save(0).exit, 0);
        fill(2);
        kit_log_begin();
        ASSERT_EQ(load().exit, 0);
        EXPECT_EQ(kit_log_count("recusado"), 0) << kit_log_text();
        EXPECT_EQ(gm_rdi32(e.cell), e.value);
        auto read = state();
        for (auto& kv : edge) EXPECT_EQ(read[kv.first], kv.second) << kv.first;
    }
}

TEST_F(RestartSave, NoLivingShipWritesNothing) {
    vfs_write(snap_file(4), "old");
    gm_wr32(me + me::SaveSlot, 4);
    // Any DeathCounter but 0 is a dead ship, -1 included.
    struct { int32_t dead0, last, dead1; bool saves; } cases[] = {
        {5, 0, 0, false}, {5, 1, 3, false}, {-1, 0, 0, false}, {-1, 1, -1, false}, {5, 1, 0, true}};
    for (auto& c : cases) {
        gm_wr32(ship(0) + PR::DeathCounter, (uint32_t)c.dead0);
        gm_wr32(gd::LastPlayerIndex, (uint32_t)c.last);
        gm_wr32(ship(1) + PR::DeathCounter, (uint32_t)c.dead1);
        gi_calls_clear();
        ASSERT_EQ(save(0).exit, 0);
        EXPECT_EQ(gi_call_count("temp_folder") > 0, c.saves) << c.dead0 << " " << c.last << " " << c.dead1;
        if (!c.saves) {
            EXPECT_EQ(gm_rdi32(me + me::SaveSlot), 4);
            EXPECT_EQ(vfs_read(snap_file(4)), "old");
        }
    }
    EXPECT_EQ(gm_rdi32(me + me::SaveSlot), 0);
    EXPECT_FALSE(vfs_exists(snap_file(4)));
}

TEST_F(RestartSave, KillFailingTwiceMovesTheSnapshotToFileTwo) {
    ASSERT_EQ(save(0).exit, 0);
    kit_call(kit_thunk("#554"), {});
    ASSERT_TRUE(vfs_exists(snap_file(0)));
    kill_failures = 2;
    gm_wrf(me + me::StageScrollX, 42.5f);
    ASSERT_EQ(save(0).exit, 0);
    EXPECT_EQ(gm_rdi32(me + me::SaveSlot), 2);
    EXPECT_EQ(gi_call_count("#529"), 3);
    gm_wrf(me + me::StageScrollX, 0.0f);
    ASSERT_EQ(load().exit, 0);
    EXPECT_EQ(gm_rdf(me + me::StageScrollX), 42.5f);
    EXPECT_TRUE(vfs_exists(snap_file(2)));
    EXPECT_FALSE(vfs_exists(snap_file(0)));
    // Ten failures: the eleventh and last attempt succeeds and writes file 10.
    kit_call(kit_thunk("#554"), {});
    kill_failures = 10;
    gi_calls_clear();
    ASSERT_EQ(save(0).exit, 0);
    EXPECT_EQ(gi_call_count("#529"), 11);
    EXPECT_EQ(gm_rdi32(me + me::SaveSlot), 10);
    kit_call(kit_thunk("#554"), {});
    EXPECT_TRUE(vfs_exists(snap_file(10)));
    EXPECT_FALSE(vfs_exists(snap_file(2)));
}

TEST_F(RestartSave, ElevenFailedKillsShowTheMessageAndStop) {
    ASSERT_EQ(save(0).exit, 0);
    kit_call(kit_thunk("#554"), {});
    std::string old = vfs_read(snap_file(0));
    std::string prompt;
    uint32_t buttons = 99;
    gi_import_double("#595", 5, 1, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        prompt = kit_read_bstr(gm_rd32(a[0] + 8));
        buttons = a[1];
        return 1u;
    });
    uint32_t dd = gi_object("DirectDraw7", {{0x70, "before_message", "", nullptr, 0, false}});
    gm_wr32(gd::DirectDrawObject, dd);
    gm_wr16(gd::WindowedMode, 0);
    kill_failures = 11;
    gi_calls_clear();
    kit_log_begin();
    gm_wrf(me + me::StageScrollX, 42.5f);
    gi_result r = save(0);
    EXPECT_NE(r.exit, 0);
    EXPECT_EQ(gi_call_count("#529"), 11);
    std::vector<std::string> names = gi_call_names();
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("DirectDraw7.before_message"), at("#595"));
    EXPECT_EQ(gi_call_count("#595"), 1);
    EXPECT_EQ(prompt, "Falha ao apagar o arquivo de reinício");
    EXPECT_EQ(buttons, 0u);
    EXPECT_EQ(kit_log_count("Falha ao apagar o arquivo de reinício"), 1);
    EXPECT_EQ(vfs_read(snap_file(0)), old);
    EXPECT_FALSE(vfs_exists(snap_file(1)));
}

TEST_F(RestartSave, DeleteCommitsTheOpenSnapshotThenRemovesFilesAndFolder) {
    vfs_write(snap_file(3), "three");
    vfs_write(snap_file(10), "ten");
    ASSERT_EQ(save(0).exit, 0);  // file 0 still open
    ASSERT_EQ(gi_run(DELETE, {me}).exit, 0);
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 11);
    EXPECT_FALSE(fs::exists(roots.temp + "/qsnap"));
    for (auto& e : fs::directory_iterator(roots.temp)) ADD_FAILURE() << "left over: " << e.path();
    // Nothing to delete is no error.
    ASSERT_EQ(gi_run(DELETE, {me}).exit, 0);
}

}  // namespace
}  // namespace svt
