// Collision-outline speed: scanning a 256 x 256 picture through the picture
// box, one guest call per pixel tested (limit 10 ms). No cache folder, so
// every iteration scans.
#include <benchmark/benchmark.h>
#include <string>
#include "kit/gameimg.h"
#include "kit/dx7_kit.h"
#include "kit/vfs_fixture.h"
#include "game/common/gamedata.h"
#include "vbrt/picture.h"
#include "vbrt/vbc.h"
#include "vbrt/vbglobal.h"

namespace {

enum : uint32_t { SIDE = 256 };

// One opaque pixel in the middle of every row: both scans of a row meet there.
uint32_t middle(int x, int) { return x == (int)SIDE / 2 ? 0xFFFFFFu : 0u; }

// Sets up a one-sprite game whose picture file, picture box and record descriptor are all in place
// before the loop, then times the guest outline routine on that sprite.
void BM_OutlineScan256(benchmark::State& st) {
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaObjSet", "__vbaFreeObj", "__vbaRedim", "__vbaAryLock", "__vbaAryUnlock", "__vbaGet3",
                          "__vbaPut3", "#529", "#570"})
        gi_import(n);
    gi_lit_bstr(lit::EmptyString, "");
    gi_lit_bstr(lit::Backslash, "\\");
    gi_lit_bstr(0x4109E0, ".out");
    gi_str(gd::PictureFolder, "C:\\QUORB\\");
    gi_str(gd::GameDataPath, "cache");
    vfs_fixture_roots roots = vfs_make_roots();
    // The sprite record names this file in capitals, so loading it relies on a path lookup that
    // ignores case.
    vfs_write(roots.game + "/pics/big.bmp", dx_bmp24(SIDE, SIDE, middle));
    uint32_t me = gi_form1();
    vbglobal_reset_for_tests();
    picture_reset_for_tests();
    gm_wr32(gd::VbGlobalObject, vbglobal_new());
    vbc* c = vbc_create("BenchPictureBox", 0x300 / 4);
    vbc_iunknown(c);
    picbox_install(c);
    uint32_t box = vbo_new(c, 64);
    // Each fetch of the picture box adds one to the word at box + 4, the way a COM getter hands
    // its caller a reference to release later.
    gi_form1_double(0x308, "picture box", 0, [box](guest_cpu*, const std::vector<uint32_t>&) {
        gm_wr32(box + 4, gm_rd32(box + 4) + 1);
        return box;
    }, 0);
    kit_rec rd(rec::SpriteDefRecord::SIZE);
    rd.object(0x00).str(0x9C).dyn_array(0xA0, 0).dyn_array(0xA4, 0);
    gmem_move(lit::SpriteDefDescriptor, rd.build(), 12 + rd.bytes.size(), "descriptor");
    uint32_t sa = gi_dyn_array(gd::SpriteDefs, rec::SpriteDefRecord::SIZE, {{1, 0}});
    // Offset 12 of a 32-bit SAFEARRAY holds the data pointer, so e is the address of element 0.
    uint32_t e = gm_rd32(sa + 12);
    gm_wr32(e + rec::SpriteDefRecord::FileName, kit_bstr("C:\\QUORB\\PICS\\BIG.BMP"));
    gm_wr16(e + rec::SpriteDefRecord::TexWidth, SIDE);
    gm_wr16(e + rec::SpriteDefRecord::TexHeight, SIDE);
    // Offset 12 is the rectangle's fourth 32-bit field, its bottom edge.
    gm_wr32(e + rec::SpriteDefRecord::SrcRect + 12, SIDE);
    // The sprite number is passed by reference, hence a four-byte cell and not a plain value.
    uint32_t idx = kit_alloc(4);
    for (auto _ : st) {
        kit_call(0x4EF710, {me, idx});
        benchmark::DoNotOptimize(gm_rd32(e + rec::SpriteDefRecord::OutlineLeft));
    }
    // The only opaque pixel of a row is at column 256 / 2 = 128, so the left outline must be 128
    // there. Row 0 is the one read.
    if (gm_rdi32(e + rec::SpriteDefRecord::OutlineLeft) != (int32_t)SIDE / 2) st.SkipWithError("wrong outline");
    // Reported beside the measured time for comparison; a slower run does not fail.
    st.counters["limit_ms"] = 10;
    picture_reset_for_tests();
}
BENCHMARK(BM_OutlineScan256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
