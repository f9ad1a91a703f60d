// The release of the sprite table and of the remembered extraction folders.
#include <filesystem>
#include "sounds_fixture.h"
#include "vbrt/err.h"
#include "vbrt/safearray.h"
#include "vbrt/vbfile.h"

namespace mdt {
namespace {

namespace fs = std::filesystem;

class ReleaseTest : public MediaTest {
public:
    // The paths handed to the folder removal, in call order; the double records them and deletes
    // nothing on disk.
    std::vector<std::string> removed_folders;

    void SetUp() override {
        MediaTest::SetUp();
        // The descriptor of a 184-byte record with an object at offset 0 and a string at 0x9C.
        // Releasing the table depends on it to know which fields of an element own something.
        kit_rec def(184);
        def.object(0).str(0x9C);
        gmem_move(lit::SpriteDefDescriptor, def.build(), 12 + (uint32_t)def.bytes.size(), "release test");
        gi_proc_double(0x4A8250u, "remove", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            removed_folders.push_back(gi_read_str(a[1]));
            return 0u;
        });
    }
    void set_folders(std::initializer_list<const char*> entries) {
        uint32_t sa = gi_declared_dyn("me", me, me::ExtractionFolders, (uint32_t)entries.size());
        uint32_t i = 0;
        for (const char* e : entries) gi_str(gk_elem(sa, i++), e);
    }
    // The procedure removes its own arguments from the stack: the single pointer is the 4 bytes
    // checked here.
    void run() {
        int removed = 0;
        EXPECT_EQ(kit_call(SPRITES_RELEASE, {me}, &removed), 0u);
        EXPECT_EQ(removed, 4);
    }
    void expect_fresh_list() {
        uint32_t sa = gm_rd32(me + me::ExtractionFolders);
        // Start values that differ from the expected bounds, so the checks fail if the call leaves
        // them unwritten.
        int32_t lo = 1, hi = -1;
        ASSERT_EQ(sa_bounds(sa, 1, &lo, &hi), 0);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 0);
        EXPECT_EQ(gi_read_str(gk_elem(sa, 0)), "");
    }
};

TEST_F(ReleaseTest, SurfacesFilesAndRememberedFoldersGo) {
    gm_wr16(gd::LogEnabled, 0xFFFF);
    uint32_t sa = gi_declared_dyn("gd", 0, gd::SpriteDefs, 3);
    uint32_t surfaces[3];
    for (uint32_t i = 0; i < 3; i++) {
        surfaces[i] = gi_object("FakeSurface", {}, 16);
        // Starting at 2, a count of 1 afterwards proves exactly one release; 2 would be a leak and
        // 0 a double release.
        gm_wr32(surfaces[i] + 4, 2);  // one reference is the test's own
        gm_wr32(gk_elem(sa, i), surfaces[i]);
    }
    gm_wr32(gd::SpriteDefHighest, 2);
    vfs_write(roots.temp + "/open.txt", "x");
    uint32_t path = kit_bstr("C:\\TEMP\\open.txt");
    // File 7 is left open on purpose, as the release has to close it too.
    kit_call(kit_thunk("__vbaFileOpen"), {0x20, 0xFFFFFFFFu, 7, path});
    ASSERT_NE(vbfile_find(7), nullptr);
    // The one extraction folder that exists. The empty entry and gone.kpa therefore lead to no
    // removal.
    fs::create_directories(roots.game + "/Data/p.kpa_x");
    // Both p.kpa entries name different places after the separator yet yield the same path, so
    // that second part is not used to find the folder.
    set_folders({"", "p.kpa" PK_SEP "C:\\ELSEWHERE\\", "gone.kpa" PK_SEP "C:\\QUORB\\", "p.kpa" PK_SEP "C:\\QUORB\\"});
    gm_wr32(me + me::ExtractionFolderWord, 5);

    run();
    for (uint32_t s : surfaces) EXPECT_EQ(gm_rd32(s + 4), 1u);
    EXPECT_EQ(gm_rd32(gd::SpriteDefs), 0u);
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), -1);
    EXPECT_EQ(vbfile_find(7), nullptr);
    // The folder is found from the pack name and the game's base folder, once per entry.
    EXPECT_EQ(removed_folders, (std::vector<std::string>{"C:\\QUORB\\Data\\p.kpa_x\\", "C:\\QUORB\\Data\\p.kpa_x\\"}));
    expect_fresh_list();
    EXPECT_EQ(gm_rd32(me + me::ExtractionFolderWord), 0u);
    EXPECT_EQ(logs, (std::vector<std::string>{"released"}));
}

TEST_F(ReleaseTest, AnEmptyTableAndAnErasedListAreSkipped) {
    // An erased list has no bounds, so asking for them raises error 9; the run still goes on and
    // builds the new list.
    sa_destroy(me + me::ExtractionFolders);
    gm_wr32(gd::SpriteDefHighest, (uint32_t)-1);
    run();
    EXPECT_EQ(vb_err_number(), 9);  // from the UBound of the erased list
    EXPECT_TRUE(removed_folders.empty());
    expect_fresh_list();
    EXPECT_TRUE(logs.empty());
}

}  // namespace
}  // namespace mdt
