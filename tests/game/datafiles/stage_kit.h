// Fixtures of the stage-loader tests: a writer of stage data files (Longs,
// Integers, Text and Raw fields as the loader reads them) and a machine with
// the data file open, the section state laid out and doubles over the
// picture loaders of other subsystems.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "kit/vfs_fixture.h"
#include "game/common/gk.h"
#include "game/common/gamedata.h"
#include "vbrt/typedio.h"
#include "game/common/slots.h"
#include "game/datafiles/datafiles_internal.h"

namespace dft {

// The bytes of a stage data file, field by field.
struct StageFile {
    std::string b;
    StageFile& L(int32_t v) { for (int k = 0; k < 4; k++) b.push_back((char)(((uint32_t)v >> (8 * k)) & 0xFF)); return *this; }
    StageFile& I(int16_t v) { b.push_back((char)(v & 0xFF)); b.push_back((char)(((uint16_t)v >> 8) & 0xFF)); return *this; }
    StageFile& bytes(const std::string& s) { b += s; return *this; }
    StageFile& T(const std::string& s) { return L((int32_t)s.size()).bytes(s); }   // Text(n)
    StageFile& R(const std::string& s) { return L((int32_t)s.size()).bytes(s); }   // Raw(n)
    StageFile& T30(const std::string& s) { return bytes((s + std::string(30, ' ')).substr(0, 30)); }  // 30 characters
};

// The image's literals as the tests set them.
extern const char* const kIdent;       // 15 characters
extern const char* const kMarker;      // an entry without a picture
extern const char* const kAltSuffix;
constexpr double kC1 = 0.25, kC2 = 1.0;  // player factor: one player 1.0, two 1.25
constexpr int16_t kPicW = 32, kPicH = 16;

class StageTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;
    // The data file holds `bytes`, open as the loader's file number; the extraction folder is C:\TEMP\x\.
    void open(const std::string& bytes);
    // Runs `fn` (a section or several) inside a call of the guest machine; its value.
    int run(int (*fn)(guest_cpu*, df_stage*));
    // Sprite-image loader calls: (path, quad flag) in order; each gets the next index from 1.
    struct Load { std::string path; int16_t quad; bool rect_missing; int32_t rect[4]; int16_t option; };
    std::vector<Load> loads;
    std::vector<int32_t> outlines;    // indices passed to the outline builder
    std::vector<std::vector<uint32_t>> quads;  // whole-quad calls (after Me)
    std::vector<std::string> boxes;   // MsgBox prompt/buttons
    int entries_done = 0;
    int32_t next_index = 1;

    vfs_fixture_roots roots;
    uint32_t me = 0;
    df_stage st{};
};

// Reads a String variable.
std::string str(uint32_t var);

}  // namespace dft

namespace dft {
// A keyframe of a path as the file holds it (56 bytes).
struct Key {
    int32_t time; float x, y, red, green, blue, alpha; int32_t angle; float size, scale_y; int32_t frame, kind; float speed;
    int16_t visible, blend;
};
void keyframe(StageFile& f, const Key& k);
StageFile& F(StageFile& f, float v);   // a Single
}  // namespace dft
