// Loader of the packed game executable: unpacking into guest memory, the
// CALL/JMP filter, the import block, the entry point, and refusal of damaged
// files without touching anything outside the file and the image region.
#include "kit/kit.h"
#include "kit/pe_builder.h"
#include "machine/loader.h"
#include <algorithm>
#include <cstdarg>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#ifdef QUORB_HAVE_UCL
#include <ucl/ucl.h>
#endif

namespace {

const uint32_t kEntry = 0x4087A4;

pe_spec basic_spec() {
    pe_spec s;
    s.image = pe_sample_image(12000, 7);
    s.entry = kEntry;
    pe_import(s, "MSVBVM60.DLL", "__vbaEnd", 0x00);
    pe_import_ord(s, "MSVBVM60.DLL", 100, 0x04);
    pe_import(s, "MSVBVM60.DLL", "__vbaNew2", 0x08);
    pe_group empty;
    empty.dll = "USER32.dll";
    empty.slot_offset = 0x30;
    s.groups.push_back(empty);
    pe_import(s, "KERNEL32.DLL", "ExitProcess", 0x40);
    pe_import_ord(s, "KERNEL32.DLL", 0xFFFF, 0x44);
    return s;
}

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
    char b[512];
    va_list ap;
    va_start(ap, f);
    vsnprintf(b, sizeof b, f, ap);
    va_end(ap);
    return b;
}

int loader_lines() { return kit_log_count("loader: "); }

bool guest_equals(uint32_t a, const uint8_t* p, size_t n) { return memcmp(g_mem + a, p, n) == 0; }

bool guest_zero(uint32_t a, uint32_t n) {
    for (uint32_t i = 0; i < n; i++)
        if (g_mem[a + i]) return false;
    return true;
}

// The packed fixtures come from libucl's encoder.
class LoaderTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
#ifndef QUORB_HAVE_UCL
        GTEST_SKIP() << "libucl is not installed";
#endif
    }
};

// ---- the decoder ------------------------------------------------------------

TEST_F(LoaderTest, DecoderMatchesLibuclOnVariedData) {
    std::vector<std::vector<uint8_t>> inputs;
    inputs.push_back(pe_sample_image(200000, 3));
    inputs.push_back(std::vector<uint8_t>(70000, 0));        // long matches, offset 1
    std::vector<uint8_t> noise(50000);
    uint32_t x = 99;
    for (auto& c : noise) { x = x * 1664525u + 1013904223u; c = (uint8_t)(x >> 24); }
    inputs.push_back(noise);                                   // mostly literals
    inputs.push_back({0x42});                                  // one literal
    for (auto& in : inputs) {
        std::vector<uint8_t> z = pe_compress(in);
        ASSERT_FALSE(z.empty());
        // Put the stream behind some leading bytes to check the start offset.
        std::vector<uint8_t> src(13 + z.size(), 0xAB);
        std::copy(z.begin(), z.end(), src.begin() + 13);
        std::vector<uint8_t> ours(in.size() + 16), theirs(in.size() + 16);
        size_t end = 0;
        long n = nrv2b_le32_cap(src.data(), src.size(), 13, ours.data(), ours.size(), &end);
#ifdef QUORB_HAVE_UCL
        ucl_uint tlen = (ucl_uint)theirs.size();
        int r = ucl_nrv2b_decompress_safe_le32(z.data(), (ucl_uint)z.size(), theirs.data(), &tlen, nullptr);
        ASSERT_EQ(r, UCL_E_OK);
        EXPECT_EQ(tlen, in.size());
        EXPECT_EQ(0, memcmp(theirs.data(), in.data(), in.size()));
#endif
        ASSERT_EQ(n, (long)in.size());
        EXPECT_EQ(end, src.size());
        EXPECT_EQ(0, memcmp(ours.data(), in.data(), in.size()));
    }
}

TEST_F(LoaderTest, DecoderRefusesEveryTruncationAndTightOutput) {
    std::vector<uint8_t> in = pe_sample_image(6000, 5);
    std::vector<uint8_t> z = pe_compress(in);
    std::vector<uint8_t> out(in.size());
    size_t end = 12345;
    // Each cut of the stream ends the input early.
    for (size_t cut = 0; cut < z.size(); cut++)
        ASSERT_EQ(nrv2b_le32_cap(z.data(), cut, 0, out.data(), out.size(), &end), -1) << "cut " << cut;
    // One byte less room than the data needs.
    EXPECT_EQ(nrv2b_le32_cap(z.data(), z.size(), 0, out.data(), in.size() - 1, &end), -1);
    EXPECT_EQ(nrv2b_le32_cap(z.data(), z.size(), z.size() + 1, out.data(), out.size(), &end), -1);
    EXPECT_EQ(end, 12345u);
}

TEST_F(LoaderTest, DecoderRefusesMatchBeforeOutputStart) {
    // Bits 0 (no literal), gamma 1,1 (offset code 3), offset byte 0 -> offset 1,
    // length bits 0,1: a match at the very start with nothing behind it.
    const uint8_t src[] = {0x00, 0x00, 0x00, 0x68, 0x00, 0, 0, 0, 0};
    uint8_t out[16];
    size_t end = 0;
    EXPECT_EQ(nrv2b_le32_cap(src, sizeof src, 0, out, sizeof out, &end), -1);
}

// ---- a whole load -------------------------------------------------------------

TEST_F(LoaderTest, LoadReproducesImageHeadersImportsAndEntry) {
    pe_spec s = basic_spec();
    pe_layout lay;
    std::vector<uint8_t> file = pe_build(s, &lay);
    ASSERT_FALSE(file.empty()) << pe_error();
    ASSERT_GT(lay.filtered, 20u);  // the sample code holds many calls
    // Leftovers from an earlier run must not survive.
    memset(g_mem + GM_IMAGE_BASE, 0x5A, GM_IMAGE_SIZE);
    std::string path = pe_write_temp(file);
    loader_rec rec;
    ASSERT_EQ(loader_load(path.c_str(), &rec), 0) << kit_log_text();

    EXPECT_TRUE(guest_equals(GM_SECTIONS, s.image.data(), s.image.size()));
    EXPECT_TRUE(guest_equals(GM_IMAGE_BASE, file.data(), 4096));
    EXPECT_TRUE(guest_zero(GM_SECTIONS + lay.import_off, LOADER_MAX_OUT - lay.import_off));
    EXPECT_EQ(rec.entry, kEntry);

    struct want { uint32_t slot; const char* dll; const char* name; };
    const want w[] = {
        {0x401000, "MSVBVM60.DLL", "__vbaEnd"},
        {0x401004, "MSVBVM60.DLL", "#100"},
        {0x401008, "MSVBVM60.DLL", "__vbaNew2"},
        {0x401040, "KERNEL32.DLL", "ExitProcess"},  // the empty USER32 group adds nothing
        {0x401044, "KERNEL32.DLL", "#65535"},
    };
    ASSERT_EQ(rec.nimports, 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(rec.imports[i].slot, w[i].slot) << i;
        EXPECT_STREQ(rec.imports[i].dll, w[i].dll) << i;
        EXPECT_STREQ(rec.imports[i].name, w[i].name) << i;
    }
    EXPECT_EQ(kit_log_count(fmt("loader: %s desempacotado (%u bytes, %u operandos, 5 imports, OEP 0x004087a4)",
                                path.c_str(), lay.u_len, lay.filtered).c_str()), 1)
        << kit_log_text();
    loader_free(&rec);
    EXPECT_EQ(rec.imports, nullptr);
}

TEST_F(LoaderTest, LongNamesAreCutAndManyImportsFit) {
    pe_spec s;
    s.image = pe_sample_image(3000, 2);
    std::string longdll(40, 'D'), longfn(80, 'f');
    pe_import(s, longdll + ".DLL", longfn, 0x100);
    // Fill up to exactly 512 imports.
    for (int i = 1; i < LOADER_MAX_IMPORTS; i++) pe_import_ord(s, "MSVBVM60.DLL", 500 + i, 0x1000 + 4 * (uint32_t)i);
    std::vector<uint8_t> file = pe_build(s);
    ASSERT_FALSE(file.empty()) << pe_error();
    std::string path = pe_write_temp(file);
    loader_rec rec;
    ASSERT_EQ(loader_load(path.c_str(), &rec), 0) << kit_log_text();
    ASSERT_EQ(rec.nimports, LOADER_MAX_IMPORTS);
    EXPECT_EQ(std::string(rec.imports[0].dll), std::string(31, 'D'));
    EXPECT_EQ(std::string(rec.imports[0].name), std::string(63, 'f'));
    EXPECT_STREQ(rec.imports[511].name, "#1011");
    EXPECT_EQ(rec.imports[511].slot, 0x401000u + 0x1000 + 4 * 511);
    loader_free(&rec);
}

// ---- the CALL/JMP filter ------------------------------------------------------

// An image stored as given (already filtered) with a chosen operand count.
int load_prefiltered(const std::vector<uint8_t>& img, uint32_t count, uint8_t cto) {
    pe_spec s;
    s.image = img;
    s.prefiltered = true;
    s.filter_count = count;
    s.cto = cto;
    pe_import(s, "MSVBVM60.DLL", "__vbaEnd", 0);
    std::vector<uint8_t> file = pe_build(s);
    EXPECT_FALSE(file.empty()) << pe_error();
    loader_rec rec;
    int r = loader_load(pe_write_temp(file).c_str(), &rec);
    loader_free(&rec);
    return r;
}

TEST_F(LoaderTest, FilterUndoesOnlyCtoOperands) {
    const uint8_t cto = 0x26;
    std::vector<uint8_t> img(64, 0x90);
    // Position 2: E8 followed by a byte other than cto stays as it is.
    const uint8_t plain[] = {0xE8, 0x11, 0x22, 0x33, 0x44};
    memcpy(&img[1], plain, 5);
    // Position 9: E8 cto 00 12 34 -> 0x1234 - 9.
    const uint8_t call[] = {0xE8, cto, 0x00, 0x12, 0x34};
    memcpy(&img[8], call, 5);
    // Position 20: E9 cto FF FF FF -> 0xFFFFFF - 20.
    const uint8_t jmp[] = {0xE9, cto, 0xFF, 0xFF, 0xFF};
    memcpy(&img[19], jmp, 5);
    // Position 40: past the count, left filtered.
    memcpy(&img[39], call, 5);
    ASSERT_EQ(load_prefiltered(img, 2, cto), 0) << kit_log_text();
    EXPECT_TRUE(guest_equals(GM_SECTIONS + 1, plain, 5));
    EXPECT_EQ(gm_rd32(GM_SECTIONS + 9), 0x1234u - 9);
    EXPECT_EQ(gm_rd32(GM_SECTIONS + 20), 0xFFFFFFu - 20);
    EXPECT_TRUE(guest_equals(GM_SECTIONS + 39, call, 5));
    EXPECT_EQ(kit_log_count("2 operandos"), 1);
}

TEST_F(LoaderTest, FilterCountBeyondTheDataFails) {
    std::vector<uint8_t> img(64, 0x90);
    const uint8_t call[] = {0xE8, 0x26, 0x00, 0x12, 0x34};
    memcpy(&img[8], call, 5);
    EXPECT_EQ(load_prefiltered(img, 2, 0x26), -1);
    EXPECT_EQ(loader_lines(), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("loader: falhou ao carregar"), 1);
}

TEST_F(LoaderTest, BuilderFilterRoundTripsThroughLoader) {
    // Calls whose targets fit and do not, at every alignment.
    std::vector<uint8_t> img;
    for (int k = 0; k < 300; k++) {
        img.insert(img.end(), (size_t)(k % 3), 0x90);
        img.push_back(k % 2 ? 0xE8 : 0xE9);
        uint32_t rel = (k % 5 == 0) ? 0x7F000000u + (uint32_t)k : (uint32_t)(k * 37) - (uint32_t)img.size();
        for (int i = 0; i < 4; i++) img.push_back((uint8_t)(rel >> (8 * i)));
    }
    pe_spec s;
    s.image = img;
    s.cto = 0x3F;
    pe_layout lay;
    std::vector<uint8_t> file = pe_build(s, &lay);
    ASSERT_FALSE(file.empty()) << pe_error();
    EXPECT_EQ(lay.filtered, 240u);
    loader_rec rec;
    ASSERT_EQ(loader_load(pe_write_temp(file).c_str(), &rec), 0) << kit_log_text();
    EXPECT_TRUE(guest_equals(GM_SECTIONS, img.data(), img.size()));
    EXPECT_EQ(rec.nimports, 0);
    loader_free(&rec);
}

// ---- damaged files ------------------------------------------------------------

struct damage {
    const char* what;
    std::function<void(pe_spec&)> spec;                                   // before building
    std::function<void(std::vector<uint8_t>&, const pe_layout&)> file;   // after building
    std::function<std::string(const pe_layout&)> message;                // the specific line, or none
};

void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) { pe_put32(f, at, v); }
uint32_t sect(const pe_layout& l, uint32_t field) { return l.sect_table + 40 * l.upx1_index + field; }

const std::string kNotExe = "loader: não é um exe";
const std::string kFormat = "loader: formato UPX inesperado (versão do Quorb diferente?)";

const damage kDamages[] = {
    {"1023 bytes", nullptr, [](auto& f, auto&) { f.resize(1023); }, [](auto&) { return kNotExe; }},
    {"no MZ", nullptr, [](auto& f, auto&) { f[1] = 'X'; }, [](auto&) { return kNotExe; }},
    {"method 3", nullptr, [](auto& f, auto& l) { f[l.pack_header + 6] = 3; }, [](auto&) { return kFormat; }},
    {"filter 0x49", nullptr, [](auto& f, auto& l) { f[l.pack_header + 28] = 0x49; }, [](auto&) { return kFormat; }},
    {"no pack header", nullptr, [](auto& f, auto& l) { f[l.pack_header] = 'u'; }, [](auto&) { return kFormat; }},
    {"pack header cut by the end of the file", nullptr,
     [](auto& f, auto& l) { f[l.pack_header] = 'u'; memcpy(&f[f.size() - 8], "UPX!", 4); },
     [](auto&) { return kFormat; }},
    {"no UPX1 section", nullptr, [](auto& f, auto& l) { f[sect(l, 3)] = '2'; }, [](auto&) { return kFormat; }},
    {"stream one byte short of u_len", nullptr, [](auto& f, auto& l) { put32(f, l.pack_header + 16, l.u_len + 1); },
     [](auto& l) { return fmt("loader: descompressão falhou (%u de %u)", l.u_len, l.u_len + 1); }},
    {"stream ends before c_len", nullptr, [](auto& f, auto& l) { put32(f, l.pack_header + 20, l.stream_len + 4); },
     [](auto& l) { return fmt("loader: descompressão falhou (%u de %u)", l.u_len, l.u_len); }},
    {"stream cut by the section end", nullptr, [](auto& f, auto& l) { put32(f, sect(l, 16), l.stream_len - 4); },
     [](auto& l) { return fmt("loader: descompressão falhou (-1 de %u)", l.u_len); }},
    {"truncated file", nullptr, [](auto& f, auto& l) { f.resize(l.stub_off + 100); }, nullptr},
    {"e_lfanew beyond the file", nullptr, [](auto& f, auto&) { put32(f, 0x3C, (uint32_t)f.size() + 100); }, nullptr},
    {"e_lfanew near 4 GiB", nullptr, [](auto& f, auto&) { put32(f, 0x3C, 0xFFFFFFF0u); }, nullptr},
    {"section table past the end", nullptr, [](auto& f, auto& l) { pe_put16(f, l.pe_off + 0x14, 0xFFFF); }, nullptr},
    {"17 sections", nullptr, [](auto& f, auto& l) { pe_put16(f, l.pe_off + 6, 17); }, nullptr},
    {"UPX1 raw size outside the file", nullptr, [](auto& f, auto& l) { put32(f, sect(l, 16), 0xFFFFFF00u); }, nullptr},
    {"UPX1 raw offset outside the file", nullptr, [](auto& f, auto& l) { put32(f, sect(l, 20), 0xFFFFFFF0u); },
     nullptr},
    {"import block at u_len", nullptr, [](auto& f, auto& l) { put32(f, l.stub_import_at + 2, l.u_len); }, nullptr},
    {"import block near 4 GiB", nullptr, [](auto& f, auto& l) { put32(f, l.stub_import_at + 2, 0xFFFFFFF0u); },
     nullptr},
    {"stub past the end", nullptr,
     [](auto& f, auto& l) { put32(f, l.pe_off + 0x28, l.upx1_va + ((uint32_t)f.size() - l.upx1_raw) - 100); },
     nullptr},
    {"stub before the file", nullptr, [](auto& f, auto& l) { put32(f, l.pe_off + 0x28, 0); }, nullptr},
    {"final jump missing", nullptr, [](auto& f, auto& l) { f[l.stub_jmp_at] = 0x90; }, nullptr},
    {"count operand outside the stub", nullptr,
     [](auto& f, auto& l) {
         f[l.stub_count_at] = 0x90;
         const uint8_t pat[] = {0x5E, 0x89, 0xF7, 0xB9};
         memcpy(&f[l.stub_off + 508], pat, 4);
     },
     nullptr},
    {"filter count larger than the operands", nullptr,
     [](auto& f, auto& l) { put32(f, l.stub_count_at + 4, l.filtered + 100000); }, nullptr},
    {"slot past the image", [](pe_spec& s) { s.groups[0].slot_offset = LOADER_MAX_OUT - 6; }, nullptr, nullptr},
    {"slot offset wrapping 32 bits", [](pe_spec& s) { s.groups[0].slot_offset = 0xFFFFFFFCu; }, nullptr, nullptr},
    {"DLL name outside every section",
     [](pe_spec& s) { s.groups[1].name_off_override = true; s.groups[1].name_off = 0x7FFFFFF0u; }, nullptr, nullptr},
    {"DLL name without NUL before the section end", [](pe_spec& s) { s.groups[2].dll_unterminated = true; }, nullptr,
     nullptr},
    // The block ends ... 01 "ExitProcess" 00, FF FF FF, 00, 00000000.
    {"function name without NUL before u_len", [](pe_spec& s) { s.block_trim = 9; }, nullptr, nullptr},
    {"ordinal cut by u_len", [](pe_spec& s) { s.block_trim = 6; }, nullptr, nullptr},
    {"group end cut by u_len", [](pe_spec& s) { s.block_trim = 5; }, nullptr, nullptr},
    {"513 imports",
     [](pe_spec& s) { for (int i = 0; i < 508; i++) pe_import_ord(s, "MSVBVM60.DLL", i, 0x800 + 4 * (uint32_t)i); },
     nullptr, nullptr},
};

TEST_F(LoaderTest, DamagedFilesFailWithTheirMessages) {
    for (const damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        kit_log_begin();
        pe_spec s = basic_spec();
        if (d.spec) d.spec(s);
        pe_layout lay;
        std::vector<uint8_t> file = pe_build(s, &lay);
        ASSERT_FALSE(file.empty()) << pe_error();
        if (d.file) d.file(file, lay);
        std::string path = pe_write_temp(file);
        loader_rec rec;
        EXPECT_EQ(loader_load(path.c_str(), &rec), -1);
        EXPECT_EQ(rec.imports, nullptr);
        EXPECT_EQ(rec.nimports, 0);
        EXPECT_EQ(kit_log_count(("loader: falhou ao carregar " + path).c_str()), 1) << kit_log_text();
        if (d.message) {
            std::string m = d.message(lay);
            EXPECT_EQ(kit_log_count(m.c_str()), 1) << "want: " << m << "\n" << kit_log_text();
            EXPECT_EQ(loader_lines(), 2) << kit_log_text();
        } else {
            EXPECT_EQ(loader_lines(), 1) << kit_log_text();
        }
    }
}

TEST_F(LoaderTest, ImportBlockCutAnywhereFails) {
    // Every cut removes at least part of the block's closing zero word, so the
    // walk must run into the end of the unpacked data and refuse the file.
    pe_spec base = basic_spec();
    base.image.resize(600);
    pe_layout lay;
    ASSERT_FALSE(pe_build(base, &lay).empty());
    uint32_t block = lay.u_len - lay.import_off;
    for (uint32_t cut = 1; cut < block; cut++) {
        SCOPED_TRACE(cut);
        kit_log_begin();
        pe_spec s = base;
        s.block_trim = cut;
        std::vector<uint8_t> file = pe_build(s);
        ASSERT_FALSE(file.empty()) << pe_error();
        loader_rec rec;
        EXPECT_EQ(loader_load(pe_write_temp(file).c_str(), &rec), -1);
        EXPECT_EQ(loader_lines(), 1) << kit_log_text();
    }
}

TEST_F(LoaderTest, CorruptedBytesNeverCrash) {
    pe_spec s = basic_spec();
    pe_layout lay;
    std::vector<uint8_t> good = pe_build(s, &lay);
    ASSERT_FALSE(good.empty());
    uint32_t x = 2024;
    auto rnd = [&x]() { x = x * 1664525u + 1013904223u; return x >> 8; };
    // Headers, the stream start, the stub: where offsets and counts live.
    const uint32_t zones[][2] = {{0, 0x400}, {lay.upx1_raw, 64}, {lay.stub_off, 512}};
    int loaded = 0;
    for (int it = 0; it < 400; it++) {
        kit_log_begin();
        std::vector<uint8_t> f = good;
        int flips = 1 + (int)(rnd() % 4);
        for (int k = 0; k < flips; k++) {
            const uint32_t* z = zones[rnd() % 3];
            f[z[0] + rnd() % z[1]] = (uint8_t)rnd();
        }
        loader_rec rec;
        int r = loader_load(pe_write_temp(f).c_str(), &rec);
        if (r == 0) {
            loaded++;
            EXPECT_LE(rec.nimports, LOADER_MAX_IMPORTS);
            for (int i = 0; i < rec.nimports; i++) {
                EXPECT_GE(rec.imports[i].slot, GM_SECTIONS);
                EXPECT_LE(rec.imports[i].slot + 4, GM_IMAGE_BASE + GM_IMAGE_SIZE);
            }
        } else {
            EXPECT_EQ(kit_log_count("loader: falhou ao carregar"), 1) << it;
        }
        loader_free(&rec);
    }
    EXPECT_GT(loaded, 0);  // many flips hit bytes the loader ignores
}

// The check-only entry decides as the load does, for the good file, every
// damage above and random corruption, with the load's own reason, while the
// guest image and the log stay untouched.
TEST_F(LoaderTest, CheckDecidesAsTheLoadWithoutTouchingGuestMemory) {
    struct Case { std::string what; std::vector<uint8_t> file; };
    std::vector<Case> cases;
    pe_layout lay;
    std::vector<uint8_t> good = pe_build(basic_spec(), &lay);
    ASSERT_FALSE(good.empty()) << pe_error();
    cases.push_back({"the good file", good});
    for (const damage& d : kDamages) {
        pe_spec s = basic_spec();
        if (d.spec) d.spec(s);
        pe_layout l;
        std::vector<uint8_t> f = pe_build(s, &l);
        ASSERT_FALSE(f.empty()) << d.what << ": " << pe_error();
        if (d.file) d.file(f, l);
        cases.push_back({d.what, f});
    }
    uint32_t x = 77;
    auto rnd = [&x]() { x = x * 1664525u + 1013904223u; return x >> 8; };
    for (int it = 0; it < 60; it++) {
        std::vector<uint8_t> f = good;
        for (int k = 0; k < 3; k++) {
            uint32_t at = rnd() % 2 ? rnd() % 0x400 : lay.stub_off + rnd() % 512;
            f[at] = (uint8_t)rnd();
        }
        cases.push_back({"corruption " + std::to_string(it), f});
    }
    cases.push_back({"missing file", {}});
    int accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = c.what == "missing file" ? kit_tempdir() + "/nada.exe" : pe_write_temp(c.file);
        memset(g_mem + GM_IMAGE_BASE, 0x5A, GM_IMAGE_SIZE);
        kit_log_begin();
        char why[256] = "unset";
        int checked = loader_check(path.c_str(), why, sizeof why);
        EXPECT_EQ(kit_log_text(), "");
        EXPECT_TRUE(std::all_of(g_mem + GM_IMAGE_BASE, g_mem + GM_IMAGE_BASE + GM_IMAGE_SIZE,
                                [](uint8_t b) { return b == 0x5A; }));
        loader_rec rec;
        int loaded = loader_load(path.c_str(), &rec);
        loader_free(&rec);
        EXPECT_EQ(checked, loaded);
        EXPECT_STREQ(why, loader_error());
        if (checked == 0) accepted++;
        else EXPECT_STRNE(why, "");
    }
    EXPECT_GT(accepted, 1);  // the good file and corruption the loader ignores
    EXPECT_LT(accepted, (int)cases.size() - (int)(sizeof kDamages / sizeof kDamages[0]));
}

TEST_F(LoaderTest, MissingFileIsNotOpened) {
    loader_rec rec;
    std::string path = kit_tempdir() + "/nothing.exe";
    EXPECT_EQ(loader_load(path.c_str(), &rec), -1);
    EXPECT_EQ(kit_log_count(("loader: não abriu " + path).c_str()), 1);
    EXPECT_EQ(loader_lines(), 1);
    loader_free(&rec);
}

// Only a regular file no larger than the image region is read: a folder, a
// FIFO nobody writes to, a device without end and an oversized file all fail
// at once, with the closing line alone.
TEST_F(LoaderTest, OnlyARegularFileOfImageSizeIsRead) {
    std::string dir = kit_tempdir();
    std::string folder = dir + "/folder.exe", fifo = dir + "/fifo.exe", zero = dir + "/zero.exe",
                big = dir + "/big.exe";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    std::vector<uint8_t> f(LOADER_MAX_FILE + 1, 0);
    f[0] = 'M';
    f[1] = 'Z';
    std::string made = pe_write_temp(f);
    ASSERT_EQ(rename(made.c_str(), big.c_str()), 0);
    alarm(60);  // a blocked open fails the test instead of hanging it
    for (const std::string& p : {folder, fifo, zero, big}) {
        kit_log_begin();
        loader_rec rec;
        EXPECT_EQ(loader_load(p.c_str(), &rec), -1) << p;
        EXPECT_EQ(kit_log_count(("loader: falhou ao carregar " + p).c_str()), 1) << p << "\n" << kit_log_text();
        EXPECT_EQ(loader_lines(), 1) << p << "\n" << kit_log_text();
        loader_free(&rec);
    }
    alarm(0);
}

TEST_F(LoaderTest, BareMzFileHasNoPackHeader) {
    std::vector<uint8_t> f(1024, 0);
    f[0] = 'M';
    f[1] = 'Z';
    std::string path = pe_write_temp(f);
    loader_rec rec;
    EXPECT_EQ(loader_load(path.c_str(), &rec), -1);
    EXPECT_EQ(loader_lines(), 2) << kit_log_text();  // no UPX header
    EXPECT_EQ(kit_log_count(kFormat.c_str()), 1);
}

}  // namespace
