// Collision outlines: the scan through the picture box, the cache file it
// writes and the next run's read of it, the fit to the source rectangle, and
// cache files that must not be trusted.
#include <cstring>
#include "df_fixture.h"
#include "machine/dispatch.h"
#include "vbrt/bstr.h"
#include "vbrt/picture.h"
#include "vbrt/vbc.h"
#include "vbrt/vbglobal.h"

namespace dft {
namespace {

using R = rec::SpriteDefRecord;

int g_loads = 0;
void counting_load_picture(guest_cpu* cpu) {
    g_loads++;
    glob_LoadPicture(cpu);
}

uint32_t dot(int x, int y) { return x == 5 && y == 7 ? 0xFFFFFFu : 0u; }
uint32_t black(int, int) { return 0u; }

std::string le(std::initializer_list<int32_t> v) {
    std::string s;
    for (int32_t x : v) s.append((const char*)&x, 4);
    return s;
}

// The 104-byte cache of the 10 x 10 picture with one pixel at (5, 7).
std::string dot_cache() {
    std::string s = le({10, 10, 7, 7});
    for (int y = 0; y <= 10; y++) s += y == 7 ? le({5, 5}) : le({-1, -1});
    return s;
}

class Outline : public PictureTest {
public:
    uint32_t box = 0;
    int getter_calls = 0;

    void SetUp() override {
        PictureTest::SetUp();
        for (const char* n : {"__vbaGet3", "__vbaPut3", "#529", "#570", "__vbaRedim", "__vbaInStr"}) gi_import(n);
        gi_lit_bstr(0x4109E0, ".out");
        gi_lit_bstr(lit::Backslash, "\\");
        gi_str(gd::PictureFolder, "C:\\QUORB\\");
        gi_str(gd::GameDataPath, "cache");
        // The machine forgot every class: the run-time's own objects start afresh too.
        vbglobal_reset_for_tests();
        picture_reset_for_tests();
        uint32_t global = vbglobal_new();
        gm_wr32(gd::VbGlobalObject, global);
        g_loads = 0;
        gm_wr32(gm_rd32(global) + 0x44, dispatch_register_host("test LoadPicture", counting_load_picture));
        vbc* c = vbc_create("TestPictureBox", 0x300 / 4);
        vbc_iunknown(c);
        picbox_install(c);
        box = vbo_new(c, 64);
        gi_form1_double(0x308, "picture box", 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
            getter_calls++;
            gm_wr32(box + 4, gm_rd32(box + 4) + 1);  // the getter hands out a reference
            return box;
        }, 0);
        gi_declared_dyn("gd", 0, gd::SpriteDefs, 1);
        gm_wr32(gd::SpriteDefHighest, 0);
    }
    void TearDown() override {
        picture_reset_for_tests();
        PictureTest::TearDown();
    }
    // Entry 0 names the picture at `rel` of w x h with source rows top..bottom.
    void entry0(const std::string& rel, int16_t w, int16_t h, int32_t top = 0, int32_t bottom = -1) {
        uint32_t e = entry(0);
        std::string g = "C:\\QUORB\\" + rel;
        for (char& ch : g) ch = ch == '/' ? '\\' : (char)toupper(ch);
        gm_wr32(e + R::FileName, kit_bstr(g.c_str()));
        gm_wr16(e + R::TexWidth, (uint16_t)w);
        gm_wr16(e + R::TexHeight, (uint16_t)h);
        gm_wr32(e + R::SrcRect + 4, (uint32_t)top);
        gm_wr32(e + R::SrcRect + 8, (uint32_t)w);
        gm_wr32(e + R::SrcRect + 12, (uint32_t)(bottom < 0 ? h : bottom));
    }
    void run() {
        uint32_t idx = kit_alloc(4);
        gm_wr32(idx, 0);
        int removed = -1;
        EXPECT_EQ(kit_call(0x4EF710, {me, idx}, &removed), 0u);
        EXPECT_EQ(removed, 8);
    }
    int32_t f(uint32_t off) const { return gm_rdi32(entry(0) + off); }
    std::vector<int32_t> rows(uint32_t off) const {
        std::vector<int32_t> v;
        uint32_t sa = gm_rd32(entry(0) + off);
        if (!sa) return v;
        uint32_t n = gm_rd32(sa + 16), data = gm_rd32(sa + 12);
        for (uint32_t i = 0; i < n; i++) v.push_back(gm_rdi32(data + 4 * i));
        return v;
    }
    // A new cache file takes the spelling of the stored (upper-cased) name.
    std::string cache_file(const std::string& rel = "cache/DOT.out") const { return vfs_read(roots.game + "/" + rel); }
    void expect_dot_outline() const {
        std::vector<int32_t> empty(11, -1), want = empty;
        want[7] = 5;
        EXPECT_EQ(rows(R::OutlineRowStart), want);
        EXPECT_EQ(rows(R::OutlineRowEnd), want);
        EXPECT_EQ(f(R::OutlineTop), 7);
        EXPECT_EQ(f(R::OutlineBottom), 7);
        EXPECT_EQ(f(R::OutlineLeft), 5);
        EXPECT_EQ(f(R::OutlineRight), 5);
    }
};

TEST_F(Outline, ScanWritesTheCacheAndTheNextRunReadsIt) {
    picture("cache/dot.bmp", 10, 10, dot);
    entry0("cache/dot.bmp", 10, 10);
    run();
    expect_dot_outline();
    EXPECT_EQ(g_loads, 1);
    EXPECT_EQ(cache_file(), dot_cache());
    // Again, for a fresh entry: from the file, without loading the picture.
    gm_wr32(entry(0) + R::OutlineTop, 0);
    gm_wr32(entry(0) + R::OutlineBottom, 0);
    getter_calls = 0;
    run();
    expect_dot_outline();
    EXPECT_EQ(g_loads, 1);
    EXPECT_EQ(getter_calls, 0);
}

TEST_F(Outline, StaleSizeRescansIntoTheCacheFolderAndLeavesTheOldFile) {
    picture("pics/dot.bmp", 10, 10, dot);
    std::string stale = le({9, 10, 0, 0});
    vfs_write(roots.game + "/pics/dot.out", stale);
    entry0("pics/dot.bmp", 10, 10);
    vfs_write(roots.game + "/cache/keep", "");
    run();
    expect_dot_outline();
    EXPECT_EQ(g_loads, 1);
    EXPECT_EQ(cache_file(), dot_cache());
    EXPECT_EQ(cache_file("pics/dot.out"), stale);
}

TEST_F(Outline, NoCacheFolderWritesNothing) {
    picture("pics/dot.bmp", 10, 10, dot);
    entry0("pics/dot.bmp", 10, 10);
    run();
    expect_dot_outline();
    EXPECT_FALSE(vfs_exists(roots.game + "/cache"));
    EXPECT_FALSE(vfs_exists(roots.game + "/pics/dot.out"));
}

TEST_F(Outline, FitToTheSourceRowsAndAnAllBlackPicture) {
    picture("pics/dot.bmp", 10, 10, dot);
    entry0("pics/dot.bmp", 10, 10, 2, 6);
    run();
    EXPECT_EQ(f(R::OutlineTop), 7);
    EXPECT_EQ(f(R::OutlineBottom), 6);  // may end above the top
    picture("pics/none.bmp", 10, 10, black);
    entry0("pics/none.bmp", 10, 10, 3);
    gm_wr32(entry(0) + R::OutlineTop, 0);
    gm_wr32(entry(0) + R::OutlineBottom, 0);
    run();
    EXPECT_EQ(rows(R::OutlineRowStart), std::vector<int32_t>(11, -1));
    EXPECT_EQ(f(R::OutlineTop), 3);
    EXPECT_EQ(f(R::OutlineBottom), 0);
    EXPECT_EQ(f(R::OutlineLeft), 0);
    EXPECT_EQ(f(R::OutlineRight), 1);
}

TEST_F(Outline, PictureBoxLowerThanTheEntryReadsNoRowPastTheArrays) {
    picture("pics/dot.bmp", 10, 10, dot);
    entry0("pics/dot.bmp", 10, 14);  // the record claims four more rows than the picture has
    run();
    EXPECT_EQ(rows(R::OutlineRowStart).size(), 11u);
    EXPECT_EQ(f(R::OutlineLeft), 5);
    EXPECT_EQ(f(R::OutlineRight), 5);
}

// Cache files with the right size fields that cannot be trusted: each is
// scanned over and written again.
TEST_F(Outline, UntrustworthyCacheFilesAreRescannedAndRewritten) {
    std::string good = dot_cache();
    std::string inverted = good;
    int32_t six = 6, four = 4;
    memcpy(&inverted[16 + 8 * 7], &six, 4);
    memcpy(&inverted[20 + 8 * 7], &four, 4);
    std::string far_top = good;
    int32_t eleven = 11;
    memcpy(&far_top[8], &eleven, 4);
    std::string wide = good;
    memcpy(&wide[20 + 8 * 7], &eleven, 4);
    struct bad { const char* what; std::string bytes; };
    const bad CASES[] = {
        {"truncated", good.substr(0, 60)},
        {"inverted row", inverted},
        {"top row past the picture", far_top},
        {"row end past the width", wide},
        {"longer than its size promises", good + le({1, 2})},
    };
    for (const bad& b : CASES) {
        SCOPED_TRACE(b.what);
        picture("cache/dot.bmp", 10, 10, dot);
        vfs_write(roots.game + "/cache/dot.out", b.bytes);
        entry0("cache/dot.bmp", 10, 10);
        gm_wr32(entry(0) + R::OutlineTop, 0);
        gm_wr32(entry(0) + R::OutlineBottom, 0);
        int before = g_loads;
        run();
        expect_dot_outline();
        EXPECT_EQ(g_loads, before + 1);
        EXPECT_EQ(cache_file("cache/dot.out").substr(0, good.size()), good);
    }
}

// A cache whose rows and outline rows lie on the edges of the picture (a row
// ending at the width, one starting where it ends, top 0 and bottom h) is
// trusted: read as it is, the picture not loaded.
TEST_F(Outline, CacheRowsOnThePictureEdgesAreTrusted) {
    picture("cache/dot.bmp", 10, 10, dot);
    std::string edges = le({10, 10, 0, 10});
    for (int y = 0; y <= 10; y++)
        edges += y == 0 ? le({0, 10}) : y == 10 ? le({10, 10}) : y == 4 ? le({3, 3}) : le({-1, -1});
    vfs_write(roots.game + "/cache/dot.out", edges);
    entry0("cache/dot.bmp", 10, 10);
    run();
    EXPECT_EQ(g_loads, 0);
    std::vector<int32_t> starts(11, -1), ends(11, -1);
    starts[0] = 0, ends[0] = 10, starts[4] = 3, ends[4] = 3, starts[10] = 10, ends[10] = 10;
    EXPECT_EQ(rows(R::OutlineRowStart), starts);
    EXPECT_EQ(rows(R::OutlineRowEnd), ends);
    EXPECT_EQ(f(R::OutlineTop), 0);
    EXPECT_EQ(f(R::OutlineBottom), 10);
    EXPECT_EQ(f(R::OutlineLeft), 0);
    EXPECT_EQ(f(R::OutlineRight), 10);
    EXPECT_EQ(cache_file("cache/dot.out"), edges);   // not written again
}

// A stale file that cannot be removed keeps its tail after the rewrite; the
// next read sees the wrong length and scans again instead of trusting it.
TEST_F(Outline, RewriteOverALongerFileIsRejectedByTheNextRead) {
    picture("cache/dot.bmp", 10, 10, dot);
    std::string longer = dot_cache() + le({-1, -1, -1, -1});
    vfs_write(roots.game + "/cache/dot.out", longer);
    entry0("cache/dot.bmp", 10, 10);
    // Kill refused, as for a file the run may not delete.
    gi_import_double("#529", 1, 0, nullptr);
    run();
    EXPECT_EQ(cache_file("cache/dot.out"), dot_cache() + le({-1, -1, -1, -1}));
    int before = g_loads;
    run();
    expect_dot_outline();
    EXPECT_EQ(g_loads, before + 1);
}

}  // namespace
}  // namespace dft
