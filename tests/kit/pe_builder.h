// Builder of packed game executables for tests: a 32-bit PE whose "UPX1"
// section holds an NRV2B (le32) stream made by libucl, an unpack stub with the
// instructions the loader reads its parameters from, and the DLL names of the
// import block. The unpacked data is the image you give (guest 0x401000 up),
// CALL/JMP-filtered, followed by the import block.
//
//   pe_spec s;
//   s.image = my_bytes;                        // lands at guest 0x401000
//   pe_import(s, "MSVBVM60.DLL", "__vbaEnd", 0x10);
//   pe_import_ord(s, "MSVBVM60.DLL", 100, 0x14);
//   s.entry = 0x401200;
//   pe_layout lay;
//   std::vector<uint8_t> file = pe_build(s, &lay);   // empty on a builder error (pe_error())
//   std::string path = pe_write_temp(file);
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct pe_entry {
    std::string name;  // function name; empty for an import by ordinal
    int ordinal = -1;  // 0..65535 when importing by ordinal
};

struct pe_group {
    std::string dll;
    uint32_t slot_offset = 0;       // first import slot, from guest 0x401000
    std::vector<pe_entry> entries;
    // Damage knobs for loader tests.
    bool name_off_override = false; // use name_off below instead of the real DLL-name offset
    uint32_t name_off = 0;
    bool dll_unterminated = false;  // store the DLL name as the last bytes of "UPX1", without its NUL
};

struct pe_spec {
    std::vector<uint8_t> image;  // unpacked bytes at guest 0x401000
    std::vector<pe_group> groups;
    uint32_t entry = 0x401000;   // guest address the stub's final jump reaches
    uint8_t cto = 0x26;          // filter byte stored before each filtered operand
    bool filter = true;          // filter every E8/E9 operand whose target fits in 24 bits
    // The image already holds filtered operands: store it as given, with this count.
    bool prefiltered = false;
    uint32_t filter_count = 0;
    uint32_t block_trim = 0;     // bytes cut from the end of the import block (damage knob)
    int compress_level = 10;     // libucl level 1..10
};

// Where the builder put things (file offsets unless noted), for tests that damage the file.
struct pe_layout {
    uint32_t pe_off;          // PE signature
    uint32_t sect_table;      // first section entry
    uint32_t nsections;
    uint32_t pack_header;     // "UPX!" header (32 bytes)
    uint32_t upx1_index;      // index of "UPX1" in the section table
    uint32_t upx1_raw, upx1_raw_size, upx1_va;
    uint32_t stream_len;      // c_len
    uint32_t u_len;           // unpacked length (image + import block)
    uint32_t import_off;      // import block, from guest 0x401000
    uint32_t stub_off;        // stub start (512 bytes)
    uint32_t stub_count_at, stub_import_at, stub_base_at, stub_jmp_at;  // opcode offsets in the file
    uint32_t ep_rva;          // AddressOfEntryPoint (the stub)
    uint32_t names_off;       // first DLL name
    uint32_t filtered;        // number of filtered operands
    std::vector<uint8_t> unpacked;  // the stored (filtered) unpacked data
};

// Convenience: appends to the last group when it is the same DLL and the slot
// follows on, else opens a new group.
void pe_import(pe_spec& s, const std::string& dll, const std::string& name, uint32_t slot_offset);
void pe_import_ord(pe_spec& s, const std::string& dll, int ordinal, uint32_t slot_offset);

std::vector<uint8_t> pe_build(const pe_spec& s, pe_layout* layout = nullptr);
const std::string& pe_error();  // why the last pe_build returned an empty file

// The forward CALL/JMP filter over data (positions from 1); returns the count
// or -1 when an operand the loader would take cannot be stored.
long pe_filter(std::vector<uint8_t>& data, uint32_t limit, uint8_t cto);

// NRV2B le32 stream of data through libucl.
std::vector<uint8_t> pe_compress(const std::vector<uint8_t>& data, int level = 10);

// Writes bytes to a file in a fresh test temp folder; returns its path.
std::string pe_write_temp(const std::vector<uint8_t>& bytes, const char* name = "Quorb.exe");
// pe_build then pe_write_temp: the path of the packed file, empty on a builder error.
std::string pe_build_temp(const pe_spec& s, pe_layout* layout = nullptr);

// Deterministic game-like bytes: x86-style code with calls and jumps,
// pointer tables, float constants, strings and zero runs.
std::vector<uint8_t> pe_sample_image(size_t size, uint32_t seed = 1);

// Little-endian stores for building fixtures.
void pe_put16(std::vector<uint8_t>& b, size_t at, uint16_t v);
void pe_put32(std::vector<uint8_t>& b, size_t at, uint32_t v);
