// The campaign's first stage as a data file: its sections field by field,
// with the Longs, Integers, texts and raw fields the loader reads.
#include "whole_kit.h"

namespace wgk {
namespace {

struct file {
    std::string b;
    file& L(int32_t v) { for (int k = 0; k < 4; k++) b.push_back((char)(((uint32_t)v >> (8 * k)) & 0xFF)); return *this; }
    file& I(int16_t v) { b.push_back((char)(v & 0xFF)); b.push_back((char)(((uint16_t)v >> 8) & 0xFF)); return *this; }
    file& bytes(const std::string& s) { b += s; return *this; }
    file& T(const std::string& s) { return L((int32_t)s.size()).bytes(s); }   // a counted text
};

}  // namespace

std::string stage_file() {
    file f;
    // The identification, the background (kind 5: a dark flicker), one sprite set of one picture, no object types.
    f.bytes("STAGE-TEST-0001").T("5").L(0);
    f.L(0).T("set").I(0).L(0);
    f.T("a.png").L(0).L(0).L(32).L(16).L(1);
    f.L(-1);
    // No scripts, empty slot pools, no effects, guns, projectiles, sounds or messages.
    f.L(-1);
    for (int i = 0; i < 7; i++) f.L(0).L(-1);
    f.L(-1).L(-1).L(-1);
    f.L(-1).T("").L(-1);
    // The settings: length, music, no message-text file.
    f.L(5000).L(0).L(0).L(0).T("m.ogg").T("");
    for (int i = 0; i < 6; i++) f.L(0);
    return f.b;
}

}  // namespace wgk
