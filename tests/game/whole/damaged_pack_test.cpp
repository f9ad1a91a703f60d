// A campaign whose stage pack carries damaged members besides the stage's
// own files, with every game procedure real: the extraction writes the good
// members, sets aside a member whose name would leave the extraction folder,
// one whose name or data does not inflate, and stops at an entry whose sizes
// cannot be; the stage loads from what was written and plays, and its
// folder is removed when the load is done. The picture's outline cache in
// the pack is for a picture of another size: the picture is scanned and its
// cache written anew into the stage's picture folder.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"
#include "kit/input_kpa.h"
#include "kit/vfs_fixture.h"

namespace wgk {
namespace {

enum : int32_t { PLAY_FRAMES = 40 };

class DamagedPack : public FrontEndTest {};

TEST_F(DamagedPack, TheStageLoadsFromTheGoodMembersOfAPackWithDamagedOnes) {
    stage_opts o;
    std::vector<kit_kpa_member> m;
    m.push_back({"..\\evil.txt", "outside"});            // a name that climbs out of the folder
    kit_kpa_member bad_data{"dmg.txt", ""};
    bad_data.packed_data = "not a zlib stream";
    bad_data.size = 10;
    m.push_back(bad_data);                                // data that does not inflate
    m.push_back({"Stage1.dat", stage_file(o)});
    kit_kpa_member bad_name{"name.txt", "abc"};
    bad_name.packed_name = "garbage!";                    // a name that does not inflate
    m.push_back(bad_name);
    const uint32_t a = picture_colour("a");
    m.push_back({"a.png", kit_bmp24_of(32, 16, [a](int, int) { return a; })});
    kit_kpa_member tail{"tail.txt", "abc"};
    tail.packed_size = 100000;                            // more than the pack holds: the rest is not read
    m.push_back(tail);
    m.push_back({"after.txt", "never"});
    // The cache of a 10 x 16 picture beside the 32 x 16 one.
    const std::vector<std::pair<int32_t, int32_t>> narrow(17, {0, 9});
    m.insert(m.begin() + 3, {"a.ol", outline_cache(10, 16, 0, 15, narrow)});
    std::filesystem::create_directories(game_file("Pictures/Stage1"));
    vfs_write(game_file("Data/Stage1.kpa"), kit_kpa_bytes(m));
    typing = "ACE\r";
    bool folder_while_playing = true;
    int32_t clock = -1;
    int32_t outline[4] = {-9, -9, -9, -9};
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        if (frame == stage_at + PLAY_FRAMES) {
            clock = gm_rdi32(g_form1 + me::StageClock);
            if (const uint32_t e = sprite_entry("STAGE1.KPA~\\A.PNG")) {
                typedef rec::SpriteDefRecord SD;
                const uint32_t at[4] = {SD::OutlineTop, SD::OutlineBottom, SD::OutlineLeft, SD::OutlineRight};
                for (int k = 0; k < 4; k++) outline[k] = gm_rdi32(e + at[k]);
            }
            folder_while_playing = vfs_exists(roots.temp + "/kpx/Stage1.kpa~");
            return true;
        }
        return false;
    };
    max_frames = 1400;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    const std::vector<std::string> expected = {"fora da pasta de extração", "danificado", "tamanhos inválidos"};
    EXPECT_EQ(faults(expected), std::vector<std::string>{}) << kit_log_text();
    // Each damaged member was set aside for its own reason.
    const std::string pack = "jogo: pacote \"Stage1.kpa\": ";
    EXPECT_EQ(kit_log_count((pack + "membro \"..\\evil.txt\" com nome fora da pasta de extração: ignorado").c_str()), 1)
        << kit_log_text();
    EXPECT_EQ(kit_log_count((pack + "membro \"dmg.txt\" danificado (zlib -3): não gravado").c_str()), 1);
    EXPECT_EQ(kit_log_count((pack + "nome de membro danificado (zlib -3); membro ignorado").c_str()), 1);
    EXPECT_EQ(kit_log_count((pack + "membro com tamanhos inválidos (3, 100000); leitura do pacote encerrada").c_str()), 1);
    // Nothing was written outside the extraction folder, and the stage plays from the good members.
    EXPECT_FALSE(vfs_exists(roots.temp + "/kpx/evil.txt"));
    EXPECT_FALSE(vfs_exists(roots.temp + "/evil.txt"));
    int after_written = 0;
    for (const std::string& l : kit_log())
        after_written += l.find("Open \"C:\\TEMP\\kpx\\Stage1.kpa~\\after.txt\"") != std::string::npos ||
                         l.find("Open \"C:\\TEMP\\kpx\\Stage1.kpa~\\tail.txt\"") != std::string::npos;
    EXPECT_EQ(after_written, 0) << "members after the entry with impossible sizes were written";
    EXPECT_GE(clock, PLAY_FRAMES - 5);
    EXPECT_FALSE(folder_while_playing) << "the stage's extraction folder stayed after its load";
    EXPECT_EQ(kit_log_count("jogo> Stage1 <- data"), 1);
    // The one-colour picture scanned: every row from its first to its last column.
    EXPECT_EQ(std::vector<int32_t>(outline, outline + 4), (std::vector<int32_t>{0, 15, 0, 31}));
    const std::string cache = vfs_read(game_file("Pictures/Stage1/A.ol"));
    ASSERT_EQ(cache.size(), 16u + 8u * 17u);
    EXPECT_EQ(cache.substr(0, 16), outline_cache(32, 16, 0, 15, {}));
    EXPECT_EQ(cache.substr(16, 8), outline_cache(0, 31, 0, 0, {}).substr(0, 8)) << "row 0: columns 0 to 31";
}

}  // namespace
}  // namespace wgk
