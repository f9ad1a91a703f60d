// Picture-table speed: the reuse lookup of the loader in a 300-entry table
// (limit 50 us per call) and a 512 x 512 alpha texture (limit 10 ms).
#include <benchmark/benchmark.h>
#include <string>
#include "kit/gameimg.h"
#include "kit/dx7_kit.h"
#include "game/common/gamedata.h"
#include "dx7/dx7.h"
#include "dx7/lock.h"
#include "vbrt/variant.h"

namespace {

// Times two guest procedures that handle pictures, both called by address through kit_call with
// their results read back from guest memory. machine() supplies the imports, the log double and
// the literals; each benchmark then adds its own state, either a table of file names or a
// DirectDraw object with a colour and a mask surface. That preparation stays outside the timed
// loops.
enum : uint32_t { ENTRIES = 300, SIDE = 512 };

void machine() {
    gi_machine();
    gi_imports_std();
    for (const char* n : {"#685", "__vbaOnError", "__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj",
                          "__vbaRedimPreserve", "__vbaAryDestruct", "__vbaAryCopy", "#528", "__vbaI4Var", "__vbaFpUI1"})
        gi_import(n);
    gi_proc_double(0x5761A0, "log", 1);
    gi_lit_bstr(lit::EmptyString, "");
    gi_lit_bstr(0x410AEC, "abre ");
    gi_lit_bstr(0x410B0C, " .");
}

void BM_ReuseLookup300(benchmark::State& st) {
    machine();
    uint32_t me = gi_form1();
    uint32_t sa = gi_dyn_array(gd::SpriteDefs, rec::SpriteDefRecord::SIZE, {{ENTRIES, 0}});
    // The highest index, 299, not the number of entries.
    gm_wr32(gd::SpriteDefHighest, ENTRIES - 1);
    for (uint32_t i = 0; i < ENTRIES; i++) {
        std::string n = "C:\\QUORB\\PICS\\PICTURE" + std::to_string(i) + ".BMP";
        // Offset 12 of a SAFEARRAY holds its data pointer; entry i starts SIZE * i bytes after it.
        gm_wr32(gm_rd32(sa + 12) + rec::SpriteDefRecord::SIZE * i + rec::SpriteDefRecord::FileName, kit_bstr(n.c_str()));
    }
    // The last entry, named in other letter case: a full scan every call.
    uint32_t name = kit_alloc(4), flag = kit_alloc(4), result = kit_alloc(4);
    gm_wr32(name, kit_bstr("c:\\quorb\\pics\\picture299.bmp"));
    uint32_t missing = gi_var_missing();
    for (auto _ : st) {
        kit_call(0x4F3700, {me, name, flag, missing, missing, missing, missing, flag, result});
        benchmark::DoNotOptimize(gm_rd32(result));
    }
    // The name differs from entry 299 only in letter case, so any other index means the lookup did
    // not treat the two as equal.
    if (gm_rd32(result) != ENTRIES - 1) st.SkipWithError("the lookup did not find the entry");
    st.counters["limit_us"] = 50;
}
BENCHMARK(BM_ReuseLookup300)->Unit(benchmark::kMicrosecond);

void BM_AlphaTexture512(benchmark::State& st) {
    machine();
    uint32_t me = gi_form1();
    // Agrees with the 32-bit surfaces requested below.
    gm_wr32(gd::ColorDepth, 32);
    for (uint32_t a : {0x402C68u, 0x402C70u, 0x402C78u, 0x402C80u, 0x401890u}) gi_lit_r8(a, 255.0);
    dx7_reset_for_tests();
    lock_install();
    uint32_t dx = dx7_create(), res = dx_result();
    dx_call(dx, 0x10, {0, res});
    uint32_t dd = gm_rd32(res);
    gm_wr32(gd::DirectDrawObject, dd);
    dx_surf_req q;
    q.w = SIDE; q.h = SIDE; q.caps = 0x840; q.bits = 32; q.rm = 0xFF0000; q.gm = 0xFF00; q.bm = 0xFF;
    // Both source surfaces are made once and used again by each iteration; out starts at zero and
    // receives the new texture.
    uint32_t colour = kit_var(dx_create(dd, q)), mask = kit_var(dx_create(dd, q)), out = kit_var(0);
    for (auto _ : st) {
        kit_call(0x4F2390, {me, colour, mask, out});
        // The release is timed too, but without it each iteration would leave behind another
        // texture of 512 * 512 * 4 bytes, 1 MB.
        dx_call(gm_rd32(out), 0x08, {});  // the texture released again
    }
    st.counters["limit_ms"] = 10;
    dx7_reset_for_tests();
}
BENCHMARK(BM_AlphaTexture512)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
