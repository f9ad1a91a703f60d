// Pack builder for tests: writes ".kpa" packs in the game's layout (zlib
// names and data), with every header field open to override so damaged packs
// can be made as easily as good ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct kit_kpa_member {
    std::string name;
    std::string data;
    // Overrides of the written fields (-1 keeps the true value).
    int64_t name_len = -1, packed_name_len = -1, size = -1, packed_size = -1;
    std::string packed_name;                 // used instead of the zlib name when not empty
    std::string packed_data;                 // used instead of the zlib data when not empty
};

std::string kit_zlib(const std::string& raw);                        // zlib stream (compress2, level 9)
std::string kit_kpa_member_bytes(const kit_kpa_member& m);           // one member as written in a pack
std::string kit_kpa_bytes(const std::vector<kit_kpa_member>& members); // the whole pack
std::string kit_write_file(const std::string& dir, const std::string& name, const std::string& bytes); // path of the new file
