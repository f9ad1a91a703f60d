// Test builders for arrays and record descriptors in guest memory: SAFEARRAYs
// shaped as ReDim makes them, `rec_type_info` descriptors (for RecAssign,
// RecDestruct, ReDim and Erase of record arrays) and `owner_desc` tables (for
// Get and Put of records), laid out byte for byte as the game image holds them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include "kit.h"

struct kit_dim { uint32_t count; int32_t lbound; };  // one dimension; lists run from dimension 1

// A dynamic array as ReDim builds it (descriptor and zeroed data in the small heap).
uint32_t kit_sa_new(uint16_t features, uint32_t cb, std::initializer_list<kit_dim> dims);
// A fixed-array descriptor the game owns (features 0x0012 unless given), with its data block.
uint32_t kit_sa_fixed(uint32_t cb, std::initializer_list<kit_dim> dims, uint16_t features = 0x0012);
uint32_t kit_sa_data(uint32_t sa);                  // pvData
uint32_t kit_var(uint32_t value = 0);               // a u32 variable (small heap) holding value
uint32_t kit_thunk(const char* name);               // MSVBVM60.DLL!name bound through the run-time tables

// `rec_type_info` builder: entries in the order added.
struct kit_rec {
    explicit kit_rec(uint16_t size) : size(size) {}
    kit_rec& str(uint16_t off);                                   // kind 1 String
    kit_rec& variant(uint16_t off);                               // kind 2 Variant
    kit_rec& object(uint16_t off);                                // kind 3 object reference
    kit_rec& plain(uint16_t off);                                 // kind 6, needs nothing
    kit_rec& dyn_array(uint16_t off, uint16_t elem_kind, uint32_t elem_desc = 0); // kind 5 | 0x100
    kit_rec& inline_array(uint16_t off, uint16_t elem_kind, uint32_t cb, uint32_t count, uint32_t elem_desc = 0);
    kit_rec& record(uint16_t off, uint32_t desc);                 // kind 9 nested record
    kit_rec& raw(std::initializer_list<uint8_t> bytes);           // any entry bytes (unknown kinds)
    uint32_t build() const;                                       // the descriptor in guest memory
    uint32_t build_at(uint32_t at) const;                         // the same written at `at` (an image literal); its bytes
    uint16_t size;
    uint16_t count = 0;
    std::vector<uint8_t> bytes;
};

// `owner_desc` builder: entries in the order added; nested owners are laid
// out after their parent in the same block.
struct kit_owner {
    explicit kit_owner(int32_t size, int16_t slack = 0) : size(size), slack(slack) {}
    kit_owner& item(uint32_t raw, uint16_t flags, int32_t count = 1, uint16_t extra = 0); // any entry
    kit_owner& str(uint32_t raw, int32_t count = 1);              // kind 0
    kit_owner& bytes(uint32_t raw, uint16_t size, int32_t count = 1);   // kind 3
    kit_owner& fixstr(uint32_t raw, uint16_t chars, int32_t count = 1); // kind 6
    kit_owner& dyn_array(uint32_t raw, uint16_t kind, uint16_t item_size = 0, uint16_t extra_flags = 0); // 0x20 array; item size for kind 4
    kit_owner& nested(uint32_t raw, const kit_owner& inner, int32_t count = 1, uint16_t array_flags = 0); // kind 2
    uint32_t build() const;
    uint32_t build_at(uint32_t at) const;   // the same written at `at` (an image literal); its bytes
    int32_t size;
    int16_t slack;
    struct entry { uint32_t raw; uint16_t flags; int32_t count; uint16_t extra; int child; };
    std::vector<entry> entries;
    std::vector<kit_owner> children;
};

// Guest file helpers: the three virtual roots set to temporary folders;
// returns the host folder of "C:\TEMP".
std::string kit_vfs_temp();
std::vector<uint8_t> kit_file_bytes(const std::string& host_path);
