// The campaign's first stage as a data file: its sections field by field,
// with the Longs, Integers, texts and raw fields the loader reads.
#include "whole_kit.h"
#include <cstring>

namespace wgk {
namespace {

struct file {
    std::string b;
    file& L(int32_t v) { for (int k = 0; k < 4; k++) b.push_back((char)(((uint32_t)v >> (8 * k)) & 0xFF)); return *this; }
    file& I(int16_t v) { b.push_back((char)(v & 0xFF)); b.push_back((char)(((uint16_t)v >> 8) & 0xFF)); return *this; }
    file& bytes(const std::string& s) { b += s; return *this; }
    file& T(const std::string& s) { return L((int32_t)s.size()).bytes(s); }   // a counted text
    file& F(float v) {   // a Single, as its bits
        uint32_t u;
        memcpy(&u, &v, 4);
        return L((int32_t)u);
    }
    // One script instruction: its opcode and operand slots A[i] + B[i] (B all 0).
    file& op(int32_t code, std::initializer_list<float> a) {
        L(code).L((int32_t)a.size() - 1);
        for (float v : a) F(v).F(0);
        return *this;
    }
};

}  // namespace

std::string stage_file(const stage_opts& o) {
    file f;
    // The identification, the background (kind 5: a dark flicker), one sprite set of one picture.
    f.bytes("STAGE-TEST-0001").T("5").L(0);
    f.L(0).T("set").I(0).L(0);
    f.T("a.png").L(0).L(0).L(32).L(16).L(1);
    // One object type: five hit points, one vital part drawn from set 0.
    f.L(0);
    f.L(o.drone_points).L(0).T("drone").L(1);
    for (int k = 0; k < 16; k++) f.L(0);
    f.L(0).I(-1).L(0).L(0).I(o.part_damages_drone ? 1 : 0);    // look, vital, look, look, damages the object
    f.L(5).L(0).L(0).L(0).I(0);     // hit points, sprite set, tint, script, runs no script
    f.L(0).L(1).I(0).L(0).L(0).L(0);  // gun 0, fire mode 1, flash picture, angle, offset
    // The drone's script: a label, a step left, back to the label.
    f.L(0);
    f.L(2).T("drone");
    f.op(11, {5}).op(0, {-o.drone_step, 0}).op(8, {5});
    // On the object track one drone entering at stage clock 30 at the ship's height.
    for (int i = 0; i < 7; i++) {
        if (i != 4) {
            f.L(0).L(-1);
            continue;
        }
        f.L(0).L(0);
        f.L(30).L(0).L(0).L(0).L(o.drone_y);   // time, new object, type 0, script 0, y
    }
    // No effect definitions.
    f.L(-1);
    // One gun: a single aimed shot of projectile type 0 flying straight, every reload.
    f.L(0).T("gun").I(0).L(0);
    f.L(0).L(0).I(0).F(o.bolt_damage).L(1);  // end action, left gun, leaves the field, damage, shots
    f.L(o.gun_reload).L(-1).I(0).L(0).F(o.bolt_speed);  // reload, no script, unblockable, projectile type, speed
    f.I(-1).L(0).F(0).F(8).I(0);      // aimed, start delay, muzzle x and y, piercing
    // One projectile type: drawn from set 0 in white, a small hit box.
    f.L(0).T("bolt");
    f.L(0).F(1).F(1).I(0).L(0).F(1);  // look, blue, green, rotates, sprite set, red
    f.L(0).L(0).L(0).L(8).L(8);       // trail, hit box
    f.L(0).L(-1).I(-1).I(0);          // fade-in, no sound, passes objects, drawn
    // No stage sounds or messages.
    f.L(-1).T("").L(-1);
    // The settings: length, music, no message-text file.
    f.L(o.length).L(0).L(0).L(0).T("m.ogg").T("");
    for (int i = 0; i < 6; i++) f.L(0);
    return f.b;
}

}  // namespace wgk
