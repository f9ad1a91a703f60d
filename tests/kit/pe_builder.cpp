// Builder of packed game executables for tests (see pe_builder.h). The
// stream comes from libucl's own NRV2B encoder, so the loader's decoder is
// checked against an independent implementation.
#include "pe_builder.h"
#include "kit.h"
#include <cstdio>
#include <cstring>
#ifdef QUORB_HAVE_UCL
#include <ucl/ucl.h>
#endif

namespace {

// Shared by the whole builder: pe_build clears it on entry and fills it before returning an empty
// file, so after a success it is empty.
std::string g_pe_error;

// The header pieces must not overlap: the section table starts at 0x80 + 0x18 + 0xE0 = 0x178, its
// two 40-byte entries end at 0x1C8, the 32-byte pack header runs from 0x1E0 to 0x200, and UPX1_RAW
// at 0x400 bounds them all.
enum : uint32_t {
    PE_OFF = 0x80,
    OPT_SIZE = 0xE0,
    PACK_HDR = 0x1E0,
    UPX1_RAW = 0x400,
    FILE_ALIGN = 0x200,
    SECT_ALIGN = 0x1000,
    STUB_LEN = 512,
    // Opcode offsets inside the stub.
    ST_DECOY = 6, ST_COUNT = 0x100, ST_IMPORT = 0x110, ST_BASE = 0x120, ST_JMP = 0x1F0,
};

// Rounds up by division, so a need not be a power of two but must not be 0. 0x1001 with 0x1000
// gives 0x2000; an exact multiple, 0 included, stays as it is.
uint32_t align_up(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// There is no bounds check: the caller must make sure that at + 4 bytes exist, as the loop
// condition in pe_filter does.
uint32_t rd32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}

// p must not point into b, because the insert may move the storage it reads from.
void append(std::vector<uint8_t>& b, const void* p, size_t n) {
    const uint8_t* q = (const uint8_t*)p;
    b.insert(b.end(), q, q + n);
}

void append32(std::vector<uint8_t>& b, uint32_t v) {
    size_t at = b.size();
    b.resize(at + 4);
    pe_put32(b, at, v);
}

}  // namespace

// A store past the end grows the vector, with zeros in any gap; a store inside it never changes
// the size. pe_build relies on the second case to keep its header block at a fixed length.
void pe_put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

void pe_put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

const std::string& pe_error() { return g_pe_error; }

void pe_import(pe_spec& s, const std::string& dll, const std::string& name, uint32_t slot_offset) {
    if (!s.groups.empty()) {
        pe_group& g = s.groups.back();
        // The next free slot of the last group is its first slot plus 4 bytes per entry. A group
        // at 0x10 with one entry takes slot 0x14, while 0x18 or a repeated 0x10 opens a new group.
        // Earlier groups are not searched, even for the same DLL.
        if (g.dll == dll && g.slot_offset + 4 * (uint32_t)g.entries.size() == slot_offset) {
            g.entries.push_back({name, -1});
            return;
        }
    }
    pe_group g;
    g.dll = dll;
    g.slot_offset = slot_offset;
    g.entries.push_back({name, -1});
    s.groups.push_back(g);
}

// pe_import leaves the new entry last in the last group whether it joined or opened one, so that
// entry can be turned into an ordinal import afterwards.
void pe_import_ord(pe_spec& s, const std::string& dll, int ordinal, uint32_t slot_offset) {
    pe_import(s, dll, "", slot_offset);
    s.groups.back().entries.back().ordinal = ordinal;
}

// Works in two passes: the first only records positions, so a return of -1 leaves d unchanged, and
// the second rewrites the operands. Operands are stored as target positions instead of distances,
// which makes repeated calls to one target look alike to the compressor.
long pe_filter(std::vector<uint8_t>& d, uint32_t limit, uint8_t cto) {
    // Decide with the loader's own walk: a filtered operand moves the walk on
    // by 5, anything else by 1. An unfiltered E8/E9 followed by cto before the
    // last filtered operand would be taken by the loader: no such file exists.
    std::vector<uint32_t> pos;
    std::vector<uint32_t> clash;
    uint64_t n = d.size();
    // i is the operand's position and the opcode sits at i - 1, hence the start at 1. Data shorter
    // than 6 bytes gives a count of 0.
    for (uint64_t i = 1; i + 5 <= n;) {
        uint8_t op = d[i - 1];
        if (op == 0xE8 || op == 0xE9) {
            // Distance plus position, modulo 2^32. An operand of 0x100 at position 0x10 gives
            // 0x110, and a backward one of 0xFFFFFFF8 there gives 8.
            uint32_t v = rd32(d, i) + (uint32_t)i;
            // The whole operand must lie below limit, and the value must leave its top byte zero,
            // since cto takes that byte's place in the stored form.
            if (i + 4 <= limit && v < 0x1000000u) {
                pos.push_back((uint32_t)i);
                // Lands on the position whose opcode byte directly follows this operand, so bytes
                // inside a filtered operand are never taken for opcodes.
                i += 5;
                continue;
            }
            if (d[i] == cto) clash.push_back((uint32_t)i);
        }
        i++;
    }
    // pos is in rising order, so its last element is the highest position. With nothing filtered,
    // no clash matters and the result is 0.
    if (!pos.empty())
        for (uint32_t c : clash)
            if (c < pos.back()) return -1;
    for (uint32_t i : pos) {
        // The operand can be read again here because the recorded positions are at least 5 apart
        // and each rewrite touches just its own 4 bytes.
        uint32_t v = rd32(d, i) + i;
        // The marker comes first and the 24-bit value follows with its high byte first: 0x110 with
        // cto 0x26 is stored as 26 00 01 10.
        d[i] = cto;
        d[i + 1] = (uint8_t)(v >> 16);
        d[i + 2] = (uint8_t)(v >> 8);
        d[i + 3] = (uint8_t)v;
    }
    return (long)pos.size();
}

// Returns an empty vector when libucl is not built in, fails to start or reports an error;
// pe_build turns that into its error text.
std::vector<uint8_t> pe_compress(const std::vector<uint8_t>& data, int level) {
    std::vector<uint8_t> out;
#ifdef QUORB_HAVE_UCL
    // The static makes the library start once, and its result is kept for later calls.
    static int inited = ucl_init();
    if (inited != UCL_E_OK) return out;
    ucl_compress_config_t conf;
    // All bits set makes each integer field -1, which libucl reads as "use the default"; the
    // fields that matter to the decoder are set below.
    memset(&conf, 0xFF, sizeof conf);
    conf.bb_endian = 0;  // little-endian
    conf.bb_size = 32;
    // Room for data that does not compress: the output may be larger than the input by an eighth
    // plus 256 bytes.
    out.resize(data.size() + data.size() / 8 + 256);
    ucl_uint out_len = (ucl_uint)out.size();
    int r = ucl_nrv2b_99_compress(data.data(), (ucl_uint)data.size(), out.data(), &out_len, nullptr, level, &conf,
                                  nullptr);
    if (r != UCL_E_OK) { out.clear(); return out; }
    out.resize(out_len);
#else
    (void)data;
    (void)level;
#endif
    return out;
}

// The order of steps matters: name positions are fixed first, the import block that holds them is
// added to the image, and only then is the data filtered and compressed. On an error the result is
// empty and *lay_out is left untouched.
std::vector<uint8_t> pe_build(const pe_spec& s, pe_layout* lay_out) {
    g_pe_error.clear();
    pe_layout lay{};

    // The DLL-name offsets live inside the compressed import block, so the
    // names cannot follow the stream at a place that depends on its length:
    // the stub and the names go at an offset fixed from a bound of the stream
    // size, the gap after the stream being padding.
    std::vector<uint8_t> names;
    std::vector<uint32_t> name_pos(s.groups.size());
    int unterminated = -1;
    for (size_t g = 0; g < s.groups.size(); g++) {
        // The unterminated name is held back so that it can be appended after the others and end
        // the section.
        if (s.groups[g].dll_unterminated) { unterminated = (int)g; continue; }
        name_pos[g] = (uint32_t)names.size();
        append(names, s.groups[g].dll.data(), s.groups[g].dll.size());
        names.push_back(0);
    }
    if (unterminated >= 0) {
        name_pos[unterminated] = (uint32_t)names.size();
        append(names, s.groups[unterminated].dll.data(), s.groups[unterminated].dll.size());
    }

    std::vector<uint8_t> data = s.image;
    // The import block starts right behind the image, so its offset is the image size. The stub
    // carries this number too.
    lay.import_off = (uint32_t)data.size();
    uint32_t names_rel = 0;  // position of the names inside UPX1, fixed below
    // Worst-case stream size bound gives a names position that does not depend on the stream.
    uint32_t bound = (uint32_t)(s.image.size() + s.image.size() / 8 + 4096);
    for (auto& g : s.groups) for (auto& e : g.entries) bound += (uint32_t)e.name.size() + 8;
    uint32_t stub_rel = align_up(bound, 16);
    names_rel = stub_rel + STUB_LEN;

    std::vector<uint8_t> block;
    for (size_t g = 0; g < s.groups.size(); g++) {
        const pe_group& gr = s.groups[g];
        // Name offsets count from the start of UPX1, to match the name base stored in the stub.
        append32(block, gr.name_off_override ? gr.name_off : names_rel + name_pos[g]);
        append32(block, gr.slot_offset);
        for (const pe_entry& e : gr.entries) {
            // An ordinal is written as FF and two bytes, low first, so 100 becomes FF 64 00. A
            // name is written as 01, its characters and a NUL. A 0 byte in place of the marker
            // ends the group.
            if (e.ordinal >= 0) {
                block.push_back(0xFF);
                block.push_back((uint8_t)e.ordinal);
                block.push_back((uint8_t)(e.ordinal >> 8));
            } else {
                block.push_back(1);
                append(block, e.name.data(), e.name.size());
                block.push_back(0);
            }
        }
        block.push_back(0);
    }
    // A zero where the next group's name offset would stand ends the block. It also means that the
    // block is at least 4 bytes long, even with no groups.
    append32(block, 0);
    // At least one byte of the block must remain; a trim of 4 removes exactly the end mark.
    if (s.block_trim >= block.size()) { g_pe_error = "block_trim larger than the import block"; return {}; }
    block.resize(block.size() - s.block_trim);
    append(data, block.data(), block.size());
    lay.u_len = (uint32_t)data.size();

    if (s.prefiltered) {
        lay.filtered = s.filter_count;
    } else if (s.filter) {
        // The image size is the limit, so import names and offsets that happen to contain E8 or E9
        // are not rewritten.
        long n = pe_filter(data, (uint32_t)s.image.size(), s.cto);
        if (n < 0) { g_pe_error = "an unfiltered E8/E9 operand starts with cto"; return {}; }
        lay.filtered = (uint32_t)n;
    }
    // Taken after filtering and before compression: this is what a decoder must produce from the
    // stream.
    lay.unpacked = data;

    std::vector<uint8_t> stream = pe_compress(data, s.compress_level);
    if (stream.empty()) { g_pe_error = "libucl compression failed or is missing"; return {}; }
    // The stub is copied to stub_rel later and would overwrite the tail of a longer stream.
    if (stream.size() > stub_rel) { g_pe_error = "stream larger than its bound"; return {}; }
    lay.stream_len = (uint32_t)stream.size();

    // Sections: UPX0 (the unpacked image, no raw data) and UPX1 (stream, stub, names).
    uint32_t upx0_va = 0x1000, upx0_vsize = align_up(lay.u_len ? lay.u_len : 1, SECT_ALIGN);
    // UPX1 follows UPX0 without a gap, so its address depends on the unpacked size rounded up to
    // whole 0x1000 pages.
    uint32_t upx1_va = upx0_va + upx0_vsize;
    // The zeros cover the stream, the padding and the place kept for the stub, so the names
    // appended next land exactly at names_rel.
    std::vector<uint8_t> upx1(names_rel, 0);
    memcpy(upx1.data(), stream.data(), stream.size());
    append(upx1, names.data(), names.size());
    // Normally the raw size is rounded up, 0x121D to 0x1400 for example, and zeros follow the
    // names. For the unterminated name it stays exact, so that no zero byte within the section can
    // end the name.
    uint32_t upx1_raw_size = unterminated >= 0 ? (uint32_t)upx1.size() : align_up((uint32_t)upx1.size(), FILE_ALIGN);
    uint32_t ep_rva = upx1_va + stub_rel;

    // The stub: its parameters sit in four instructions; the rest is filler.
    std::vector<uint8_t> stub(STUB_LEN, 0x90);
    stub[0] = 0x60;  // pusha
    stub[1] = 0xBE;  // mov esi, UPX1 base
    uint32_t esi = 0x400000u + upx1_va;
    memcpy(&stub[2], &esi, 4);
    stub[ST_DECOY] = 0x8D;  // lea edi, [esi - 0x117000] as the real stub has it
    // These two bytes are the same as those of the import instruction at ST_IMPORT, so a search
    // for the pair alone would meet this one first and read the wrong operand.
    stub[ST_DECOY + 1] = 0xBE;
    pe_put32(stub, ST_DECOY + 2, 0xFFEE9000u);
    stub[ST_DECOY + 6] = 0x57;  // push edi
    const uint8_t cnt[] = {0x5E, 0x89, 0xF7, 0xB9};
    memcpy(&stub[ST_COUNT], cnt, 4);
    // The count directly follows the 4-byte pattern. For prefiltered data it is the caller's
    // number, not one found here.
    pe_put32(stub, ST_COUNT + 4, lay.filtered);
    stub[ST_IMPORT] = 0x8D;
    stub[ST_IMPORT + 1] = 0xBE;
    pe_put32(stub, ST_IMPORT + 2, lay.import_off);
    stub[ST_BASE] = 0x8D;
    stub[ST_BASE + 1] = 0x84;
    stub[ST_BASE + 2] = 0x30;
    // The sum works from guest 0x401000: adding upx1_va - 0x1000 to it gives 0x400000 + upx1_va,
    // where the name offsets start.
    pe_put32(stub, ST_BASE + 3, upx1_va - 0x1000u);  // name base = UPX1's address
    stub[ST_JMP] = 0x61;
    stub[ST_JMP + 1] = 0xE9;
    // The distance counts from the end of the jump, which is 6 bytes after ST_JMP. With ep_rva
    // 0x3010 that is 0x403206, so entry 0x401000 gives -0x2206, stored as 0xFFFFDDFA.
    pe_put32(stub, ST_JMP + 2, s.entry - (0x400000u + ep_rva + ST_JMP + 6));
    // Fills the zeros from stub_rel up to names_rel, so the names behind it stay intact.
    memcpy(&upx1[stub_rel], stub.data(), STUB_LEN);

    // Headers.
    std::vector<uint8_t> f(UPX1_RAW, 0);
    f[0] = 'M';
    f[1] = 'Z';
    pe_put32(f, 0x3C, PE_OFF);
    memcpy(&f[PE_OFF], "PE\0\0", 4);
    pe_put16(f, PE_OFF + 4, 0x14C);  // i386
    pe_put16(f, PE_OFF + 6, 2);      // sections
    pe_put16(f, PE_OFF + 0x14, OPT_SIZE);
    pe_put16(f, PE_OFF + 0x16, 0x010F);
    uint32_t opt = PE_OFF + 0x18;
    pe_put16(f, opt + 0x00, 0x10B);
    pe_put32(f, opt + 0x10, ep_rva);
    pe_put32(f, opt + 0x14, upx1_va);
    pe_put32(f, opt + 0x1C, 0x400000);
    pe_put32(f, opt + 0x20, SECT_ALIGN);
    pe_put32(f, opt + 0x24, FILE_ALIGN);
    pe_put16(f, opt + 0x28, 4);
    pe_put32(f, opt + 0x38, upx1_va + align_up(upx1_raw_size, SECT_ALIGN));
    pe_put32(f, opt + 0x3C, UPX1_RAW);
    pe_put16(f, opt + 0x44, 2);  // GUI
    pe_put32(f, opt + 0x5C, 16);
    uint32_t tab = opt + OPT_SIZE;
    struct { const char* name; uint32_t vsize, va, raw_size, raw_off, flags; } secs[2] = {
        {"UPX0", upx0_vsize, upx0_va, 0, 0, 0xE0000080u},
        {"UPX1", align_up(upx1_raw_size, SECT_ALIGN), upx1_va, upx1_raw_size, UPX1_RAW, 0xE0000040u},
    };
    for (int i = 0; i < 2; i++) {
        uint32_t e = tab + 40u * (uint32_t)i;
        // The name is copied without its NUL; the rest of the 8-byte field is already zero.
        memcpy(&f[e], secs[i].name, strlen(secs[i].name));
        pe_put32(f, e + 8, secs[i].vsize);
        pe_put32(f, e + 12, secs[i].va);
        pe_put32(f, e + 16, secs[i].raw_size);
        pe_put32(f, e + 20, secs[i].raw_off);
        pe_put32(f, e + 36, secs[i].flags);
    }
    // Pack header.
    memcpy(&f[PACK_HDR], "UPX!", 4);
    f[PACK_HDR + 4] = 13;  // version
    f[PACK_HDR + 5] = 9;   // format: win32/pe
    f[PACK_HDR + 6] = 2;   // method: NRV2B le32
    f[PACK_HDR + 7] = (uint8_t)s.compress_level;
    pe_put32(f, PACK_HDR + 16, lay.u_len);
    pe_put32(f, PACK_HDR + 20, lay.stream_len);
    pe_put32(f, PACK_HDR + 24, (uint32_t)(UPX1_RAW + upx1_raw_size));
    f[PACK_HDR + 28] = 0x26;
    f[PACK_HDR + 29] = s.cto;

    append(f, upx1.data(), upx1.size());
    // Pads the file to a whole 0x200 block. In the normal case this supplies the zeros that the
    // raw size counts; after an unterminated name the zeros lie beyond the raw size and are not
    // part of the section.
    f.resize(align_up((uint32_t)f.size(), FILE_ALIGN), 0);

    lay.pe_off = PE_OFF;
    lay.sect_table = tab;
    lay.nsections = 2;
    lay.pack_header = PACK_HDR;
    lay.upx1_index = 1;
    lay.upx1_raw = UPX1_RAW;
    lay.upx1_raw_size = upx1_raw_size;
    lay.upx1_va = upx1_va;
    // Section offsets become file offsets by adding UPX1_RAW; the opcode offsets below build on
    // this one.
    lay.stub_off = UPX1_RAW + stub_rel;
    lay.stub_count_at = lay.stub_off + ST_COUNT;
    lay.stub_import_at = lay.stub_off + ST_IMPORT;
    lay.stub_base_at = lay.stub_off + ST_BASE;
    lay.stub_jmp_at = lay.stub_off + ST_JMP;
    lay.ep_rva = ep_rva;
    lay.names_off = UPX1_RAW + names_rel;
    if (lay_out) *lay_out = lay;
    return f;
}

// Returns an empty path when the file cannot be opened.
std::string pe_write_temp(const std::vector<uint8_t>& bytes, const char* name) {
    std::string dir = kit_tempdir();
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return "";
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

std::string pe_build_temp(const pe_spec& s, pe_layout* layout) {
    std::vector<uint8_t> f = pe_build(s, layout);
    return f.empty() ? std::string() : pe_write_temp(f);
}

// The same size and seed give the same bytes. Each block draws from one number sequence, so
// adding, removing or moving a rnd() call changes everything generated after it.
std::vector<uint8_t> pe_sample_image(size_t size, uint32_t seed) {
    std::vector<uint8_t> b;
    b.reserve(size + 64);
    uint32_t x = seed * 2654435761u + 12345u;
    // The low 8 bits are dropped because the low bits of such a generator repeat after very few
    // steps.
    auto rnd = [&x]() { x = x * 1103515245u + 12345u; return x >> 8; };
    auto emit = [&b](std::initializer_list<uint8_t> l) { b.insert(b.end(), l); };
    auto emit32 = [&b](uint32_t v) { for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i))); };
    while (b.size() < size) {
        // Out of 100 blocks about 70 are procedures, 12 pointer tables, 8 constants, 6 texts and 4
        // zero runs. These are shares of blocks, not of bytes.
        uint32_t kind = rnd() % 100;
        if (kind < 70) {
            // A procedure: prologue, field moves, calls, a loop, epilogue.
            emit({0x55, 0x8B, 0xEC, 0x83, 0xEC, (uint8_t)(8 + 4 * (rnd() % 16))});
            emit({0x53, 0x56, 0x57});
            int n = 4 + (int)(rnd() % 24);
            for (int i = 0; i < n; i++) {
                switch (rnd() % 8) {
                case 0: emit({0x8B, 0x45, (uint8_t)(0x08 + 4 * (rnd() % 6))}); break;
                case 1: emit({0x8B, 0x86}); emit32(0x700 + 4 * (rnd() % 200)); break;
                case 2: emit({0x89, 0x86}); emit32(0x700 + 4 * (rnd() % 200)); break;
                case 3: {
                    // The distance counts from the end of the 5-byte call. pe_filter adds the
                    // operand position, 4 less than here, so the filtered value is target - 4
                    // wherever the call stands, which always fits in 24 bits.
                    uint32_t here = (uint32_t)b.size() + 5;
                    uint32_t target = (rnd() % 64) * 0x40 + 0x1000;
                    emit({0xE8});
                    emit32(target - here);
                    break;
                }
                case 4: emit({0xFF, 0x15}); emit32(0x401000 + 4 * (rnd() % 224)); break;
                case 5: emit({0xD9, 0x05}); emit32(0x401390 + 8 * (rnd() % 64)); break;
                case 6: emit({0x50, 0x51, 0x8B, 0x0E}); break;
                default: emit({0x85, 0xC0, 0x74, (uint8_t)(rnd() % 40)}); break;
                }
            }
            emit({0x5F, 0x5E, 0x5B, 0x8B, 0xE5, 0x5D, 0xC2, 0x08, 0x00});
            while (b.size() % 16) b.push_back(0xCC);
        } else if (kind < 82) {
            // A table of pointers into the image.
            uint32_t base = 0x4A5D50 + (rnd() % 0x1000) * 16;
            int n = 8 + (int)(rnd() % 40);
            for (int i = 0; i < n; i++) emit32(base + 0x30 * (uint32_t)i + (rnd() % 4) * 4);
        } else if (kind < 90) {
            // Single constants.
            int n = 4 + (int)(rnd() % 16);
            for (int i = 0; i < n; i++) {
                // Eighths from 0 to 249.875, which a float holds exactly.
                float v = (float)(rnd() % 2000) / 8.0f;
                uint32_t u;
                memcpy(&u, &v, 4);
                emit32(u);
            }
        } else if (kind < 96) {
            // A wide-character literal.
            static const char* words[] = {"Data\\", "score", "Quorb", "config", "stage", "sprite", ".bmp", ".wav"};
            int n = 1 + (int)(rnd() % 4);
            emit32(0);
            for (int i = 0; i < n; i++)
                for (const char* p = words[rnd() % 8]; *p; p++) { b.push_back((uint8_t)*p); b.push_back(0); }
            emit({0, 0});
        } else {
            b.insert(b.end(), 16 + rnd() % 256, 0);
        }
    }
    // The last block usually runs past size and is cut here, possibly in the middle of an
    // instruction.
    b.resize(size);
    return b;
}
