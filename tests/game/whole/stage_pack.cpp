// The campaign's stages as data files: their sections field by field, with
// the Longs, Integers, texts and raw fields the loader reads.
#include "whole_kit.h"
#include <cstring>
#include "game/common/gamedata.h"
#include "machine/gmem.h"

namespace wgk {

stage_bytes& stage_bytes::L(int32_t v) {
    for (int k = 0; k < 4; k++) b.push_back((char)(((uint32_t)v >> (8 * k)) & 0xFF));
    return *this;
}
stage_bytes& stage_bytes::I(int16_t v) {
    b.push_back((char)(v & 0xFF));
    b.push_back((char)(((uint16_t)v >> 8) & 0xFF));
    return *this;
}
stage_bytes& stage_bytes::F(float v) {   // a Single, as its bits
    uint32_t u;
    memcpy(&u, &v, 4);
    return L((int32_t)u);
}
stage_bytes& stage_bytes::op(int32_t code, std::initializer_list<float> a) {
    L(code).L((int32_t)a.size() - 1);
    for (float v : a) F(v).F(0);
    return *this;
}

int32_t opcode_of(uint32_t body) {
    for (int32_t k = 0; k <= 44; k++)
        if (gm_rd32(lit::OpcodeTable + 4u * (uint32_t)k) == body) return k;
    ADD_FAILURE() << "no opcode leads to 0x" << std::hex << body;
    return -1;
}

namespace {
typedef stage_bytes file;

// One object type: its block of values, then each part.
void object_type(file& f, const stage_type& t) {
    f.L(t.hit_points).L((int32_t)t.parts.size() - 1).T(t.name).L(t.speed);
    for (int k = 0; k < 16; k++) f.L(t.longs[k]);
    for (const stage_part& p : t.parts) {
        // The tint's four Singles and the angle are stored as their bits.
        stage_bytes tint;
        tint.F(p.tint);
        int32_t tint_bits = 0, angle_bits = 0;
        memcpy(&tint_bits, tint.b.data(), 4);
        memcpy(&angle_bits, stage_bytes().F(p.angle).b.data(), 4);
        f.L(tint_bits).I(p.vital ? -1 : 0).L(tint_bits).L(tint_bits).I(p.damages_object ? 1 : 0);   // tint, vital, tint, tint, damages the object
        f.L(p.hit_points).L(p.sprite_set).L(tint_bits).L(p.script).I(p.runs_script ? -1 : 0);   // hit points, set, tint, script
        f.L(p.gun).L(p.fire_mode).I(p.armoured ? -1 : 0).L(angle_bits).L(p.x).L(p.y);   // gun, fire mode, flash picture, angle, offset
    }
}
}  // namespace

std::string stage_file(const stage_opts& o) {
    file f;
    // The identification, the background (kind 5: a dark flicker), one sprite set of one picture.
    f.bytes("STAGE-TEST-0001").T("5").L(0);
    f.L(0).T("set").I(0).L(0);
    f.T("a.png").L(0).L(0).L(32).L(16).L(1);
    // One object type: five hit points, one vital part drawn from set 0.
    f.L(0);
    stage_type drone;
    drone.hit_points = o.drone_points;
    drone.parts[0].damages_object = o.part_damages_drone;
    object_type(f, drone);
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

std::vector<std::string> rich_stage_pictures() { return {"a.png", "q0.png", "q1.png"}; }

std::string stage_file(const rich_stage& s) {
    file f;
    // The identification, the background (by default kind 5: a dark flicker); set 0 blitted, set 1 of two
    // pictures drawn as quads (rich_stage_pictures).
    f.bytes("STAGE-TEST-0001").T(s.background).L(s.facing_set ? 2 : 1);
    f.L(0).T("set").I(0).L(0);
    f.T("a.png").L(0).L(0).L(32).L(16).L(1);
    f.L(0).T("quads").I(-1).L(1);
    f.T("q0.png").L(0).L(0).L(32).L(16).L(1);
    f.T("q1.png").L(0).L(0).L(16).L(16).L(1);
    if (s.facing_set) {   // set 2: the eight facing pictures, blitted
        f.L(0).T("facing").I(0).L(7);
        for (int k = 0; k < 8; k++) f.T("a.png").L(0).L(0).L(32).L(16).L(1);
    }
    f.L((int32_t)s.types.size() - 1);
    for (const stage_type& t : s.types) object_type(f, t);
    f.L((int32_t)s.scripts.size() - 1);
    for (const stage_script& sc : s.scripts) {
        f.L((int32_t)sc.ops.size() - 1).T(sc.name);
        for (const stage_op& o : sc.ops) {
            f.L(o.code).L((int32_t)o.a.size() - 1);
            for (float v : o.a) f.F(v).F(0);
        }
    }
    for (int i = 0; i < 7; i++) {
        f.F(s.scroll[i]).L((int32_t)s.tracks[i].size() - 1);
        for (const stage_event& e : s.tracks[i]) f.L(e.time).L(e.kind).L(e.a).L(e.b).L(e.c);
    }
    // The effect definitions, each a frame and one path of keyframes; by default one drawn from the quad
    // set, moving left.
    std::vector<stage_effect> effects = s.effects;
    if (effects.empty()) {
        stage_effect e;
        e.keyframes.resize(2);
        e.keyframes[0].x = -0.0f;   // as 0 x -60 is written
        e.keyframes[1].time = 30;
        e.keyframes[1].x = -60;
        effects.push_back(e);
    }
    f.L((int32_t)effects.size() - 1);
    for (const stage_effect& e : effects) {
        // last path, name, length, looping, scrolling with its layer, last frame
        f.L(0).T(e.name).L(e.length).I(e.loops ? -1 : 0).I(e.scrolls ? -1 : 0).L(0);
        f.L(1).L(4);                              // the frame: picture 1 for 4 ticks
        for (int k = 0; k < 5; k++) f.bytes(std::string(30, ' '));
        f.L((int32_t)e.keyframes.size() - 1).L(e.set);
        for (const stage_keyframe& k : e.keyframes) {
            // time, x, y, red, green, blue, alpha, angle, size, scale y, frame, motion, speed; visible, blend
            f.L(k.time).F(k.x).F(k.y).F(k.red).F(k.green).F(k.blue).F(k.alpha).L(k.angle).F(k.size).F(k.scale_y);
            f.L(k.frame).L(k.motion).F(k.speed);
            f.I(k.visible ? -1 : 0).I(k.blend ? -1 : 0);
        }
    }
    // Two guns: an aimed single shot, and a spread of three scripted, trailed projectiles that pierce.
    f.L(s.turret ? 2 : 1);
    f.T("gun").I(0).L(0);
    f.L(0).L(0).I(0).F(1).L(1);           // end action, left gun, leaves the field, damage, shots
    f.L(40).L(-1).I(0).L(0).F(4);         // reload, no script, unblockable, projectile type, speed
    f.I(-1).L(0).F(0).F(8).I(0);          // aimed, start delay, muzzle x and y, piercing
    f.T("spread").I(0).L(0);
    f.L(1).L(0).I(-1).F(1).L(3);
    f.L(30).L((int32_t)s.scripts.size() - 1).I(-1).L(1).F(3);
    f.I(0).L(5).F(0).F(8).I(-1);
    if (s.turret) {   // gun 2: the aimed single shot of a gun that turns with its part
        f.T("turret").I(-1).L(0);
        f.L(0).L(0).I(0).F(1).L(1);
        f.L(40).L(-1).I(0).L(0).F(4);
        f.I(-1).L(0).F(0).F(8).I(0);
    }
    // Two projectile types: a plain bolt, and a rotating one with a trail.
    f.L(1);
    f.T("bolt");
    f.L(0).F(1).F(1).I(0).L(0).F(1);      // look, blue, green, rotates, sprite set, red
    f.L(0).L(0).L(0).L(8).L(8);           // trail, hit box
    f.L(0).L(-1).I(-1).I(0);              // fade-in, no sound, passes objects, drawn
    f.T("trail");
    f.L(1).F(0.5f).F(1).I(-1).L(1).F(1);
    f.L(8).L(0).L(0).L(8).L(8);
    f.L(10).L(s.sounds.empty() ? -1 : 0).I(0).I(0);
    // The stage's sounds and messages.
    f.L((int32_t)s.sounds.size() - 1);
    for (const std::string& n : s.sounds) f.T(n).L(2);
    f.T(s.message_file);
    f.L((int32_t)s.messages.size() - 1);
    for (size_t k = 0; k < s.messages.size(); k++)
        f.T("1").T(s.messages[k]).I(0).L(k < s.message_limits.size() ? s.message_limits[k] : 0);
    // The settings: length, field offset, the falling drops, motion factor, music, colours.
    f.L(s.length).L(s.field_offset).L(s.drops).F(1).T("m.ogg").T("");
    for (int i = 0; i < 6; i++) f.L(100);
    return f.b;
}

}  // namespace wgk
