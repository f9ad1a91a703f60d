// Shared set-up of the options and high-score tests: the appdata root of a
// fresh temporary folder as the game's data folder, the run-time imports
// these procedures use bound to the real host functions (Rnd to a double
// that answers the kit's fixed irregular sequence), the literals and
// descriptors of the image they read, and a little-endian file writer.
#pragma once
#include <cstdint>
#include <string>
#include "kit/gameimg.h"
#include "kit/vfs_fixture.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"

namespace svt {

// Bytes of a binary file, little-endian.
struct le_file {
    std::string b;
    le_file& i16(int32_t v) { b.push_back((char)(v & 0xFF)); b.push_back((char)((v >> 8) & 0xFF)); return *this; }
    le_file& i32(int32_t v) { i16(v & 0xFFFF); return i16((int32_t)((uint32_t)v >> 16)); }
    le_file& text(const std::string& s) { b += s; return *this; }
    le_file& bytes(const std::string& s) { b += s; return *this; }
};
int32_t le32(const std::string& b, size_t at);
// Bytes from hex digits; blanks between them are ignored.
std::string from_hex(const std::string& hex);

class SavesTest : public ::testing::Test {
public:
    vfs_fixture_roots roots;
    uint32_t me = 0;
    uint32_t rnd_draws = 0;  // Rnd's answers so far: the kit's irregular sequence, in order
    std::string data_file(const char* name) const { return roots.appdata + "/" + name; }
    void SetUp() override;
};

}  // namespace svt
