// Pack members and sound starts, one iteration each: extracting one 8 MiB
// member (inflation included; reference: under 100 ms of one core), passing
// over 2000 members to extract the last one (reference: under 50 ms), and
// 1000 starts of a sound slot with restart and volume, as the game's shots
// make them (reference: under 2 ms).
#include <benchmark/benchmark.h>
#include <filesystem>
#include "kit/pack_kit.h"
#include "game/common/gamedata.h"
#include "game/datafiles/datafiles.h"
#include "dx7/dsound.h"
#include "kit/sound_kit.h"
#include "vbrt/variant.h"

namespace {

namespace fs = std::filesystem;

struct Fixture : PackTest {
    void TestBody() override {}
};

// Text-like bytes: compressible, but not trivially.
std::string member_data(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = (char)('a' + (x >> 16) % 26);
    }
    return s;
}

// The game's own inflation through its zlib Declare instead of the fixture's double.
void own_inflation() {
    gi_declares();
    for (const char* n : {"__vbaAryDestruct", "__vbaAryCopy", "__vbaFpUI1"}) gi_import(n);
    dispatch_register_guest(0x57F8A0u, g_0057F8A0);
}

void extract_loop(benchmark::State& st, Fixture& fx, const std::string& request, const std::string& pack) {
    for (auto _ : st) {
        st.PauseTiming();
        fs::remove_all(fx.roots.temp + "/kpx");
        st.ResumeTiming();
        fx.extract(request);
    }
    if (!fs::exists(fx.member_host(pack, "last.bin"))) st.SkipWithError("member not extracted");
}

void BM_ExtractOne8MiBMember(benchmark::State& st) {
    Fixture fx;
    fx.SetUp();
    own_inflation();
    fx.write_pack("big.kpa", {{"last.bin", member_data(8u << 20)}});
    extract_loop(st, fx, "big.kpa" PK_SEP "last.bin" PK_INCLUDE, "big.kpa");
}
BENCHMARK(BM_ExtractOne8MiBMember)->Unit(benchmark::kMillisecond);

void BM_Pass2000MembersExtractOne(benchmark::State& st) {
    Fixture fx;
    fx.SetUp();
    own_inflation();
    std::vector<kit_kpa_member> members;
    for (int i = 0; i < 2000; i++) members.push_back({"member" + std::to_string(i) + ".dat", member_data(2000)});
    members.push_back({"last.bin", "the one"});
    fx.write_pack("many.kpa", members);
    extract_loop(st, fx, "many.kpa" PK_SEP "last.bin" PK_INCLUDE, "many.kpa");
}
BENCHMARK(BM_Pass2000MembersExtractOne)->Unit(benchmark::kMillisecond);

void BM_Start1000Sounds(benchmark::State& st) {
    Fixture fx;
    fx.SetUp();
    dsound_reset_for_tests();
    gm_wr32(gd::DirectSoundObject, dsound_create());
    skit_audio_hold();
    gi_lit_r8(0x4013C8, 1.0);
    gi_lit_r8(0x4026A0, 0.5);
    kit_rec slot(16);
    slot.dyn_array(0, 3).str(4);
    gmem_move(lit::SoundSlotDescriptor, slot.build(), 12 + (uint32_t)slot.bytes.size(), "bench");
    gm_wr32(gd::SoundHighestSlot, (uint32_t)-1);
    gi_str(gd::SoundFolder, "C:\\QUORB\\Sound\\");
    skit_wav_spec w;
    w.data = skit_pcm16(std::vector<int16_t>(4410, 100));
    std::vector<uint8_t> bytes = skit_wav(w);
    vfs_write(fx.roots.game + "/Sound/shot.wav", std::string(bytes.begin(), bytes.end()));
    uint32_t result = kit_var(0);
    kit_call(0x4EE2E0u, {fx.me, kit_var(kit_bstr("")), kit_var(kit_bstr("shot.wav")), kit_var(5), kit_var(44100), result});
    if (gm_rdi32(result) != 0) st.SkipWithError("no slot");

    uint32_t zero = kit_alloc(16), volume = kit_alloc(16), missing = gi_var_missing();
    var_set_i2(zero, 0);
    gm_wr16(volume, VT_I4 | VT_BYREF);
    gm_wr32(volume + 8, gd::SoundVolume);
    uint32_t a_slot = kit_var(0), a_flags = kit_var(0);
    for (auto _ : st)
        for (int i = 0; i < 1000; i++) kit_call(0x4EEAA0u, {fx.me, a_slot, a_flags, zero, volume, missing, missing});
    dsound_reset_for_tests();
}
BENCHMARK(BM_Start1000Sounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
