// Set-up of the gun and projectile tests on top of the script kit: the two
// pools, the stage tables (gun types, projectile types, sprite sets and
// images, stage sounds) as SAFEARRAYs, the built-in shot's two images, the
// constants the pools and the update read, a scripted Rnd, and tracing
// doubles over the drawing, sound, rumble, angle-table, particle and trail
// services.
#pragma once
#include <cmath>
#include <deque>
#include <functional>
#include "script_kit.h"
#include "machine/cpu.h"
#include "vbrt/variant.h"

namespace sct {

struct gun_part {
    int32_t start_delay, shots, reload;
    bool aimed;
    int32_t script, end_action, left_gun;
    float damage, speed, muzzle_x, muzzle_y;
    int32_t ptype;
    bool leaves_field, piercing;
};
struct shot_type {
    int16_t draw_flag;
    int32_t hl, ht, hr, hb;
    bool passes;
    int32_t look, set, trail;
    bool rotates;
    float r, g, b;
    int32_t fade_in, sound;
};

// An optional Variant argument as text: its Integer, Long or Single value (by value or at the cell a
// by-reference one names), "Missing", or its type.
inline std::string optional_text(uint32_t v) {
    const uint16_t t = gm_rd16(v);
    const uint32_t at = (t & VT_BYREF) ? gm_rd32(v + 8) : v + 8;
    switch (t & ~VT_BYREF) {
    case VT_I2: return std::to_string(gm_rdi16(at));
    case VT_I4: return std::to_string(gm_rdi32(at));
    case VT_R4: {
        char b[32];
        snprintf(b, sizeof b, "%g", (double)gm_rdf(at));
        return b;
    }
    case VT_ERROR: return gm_rd32(at) == VAR_MISSING ? "Missing" : "Error";
    default: return "type " + std::to_string(t);
    }
}

class FireTest : public ScriptTest {
public:
    std::deque<float> rnd;   // Rnd values queued by a test
    int rnd_calls = 0;
    // After the queued values Rnd gives rnd_rule(n), n the number of the draw since SetUp: the kit's
    // irregular sequence unless a test chooses another rule.
    std::function<double(uint32_t)> rnd_rule;
    uint32_t rnd_drawn = 0;
    uint32_t pool_a = 0, pool_b = 0, defs = 0;
    // Every sound played: "slot flags position volume frequency pan", the four optional Variants read
    // as the player reads them (a by-reference one at the cell it names).
    std::vector<std::string> sound_args;

    void SetUp() override {
        ScriptTest::SetUp();
        static FireTest* self;
        self = this;
        rnd_rule = gi_rnd_irregular;
        rnd_drawn = 0;
        gi_import("__vbaRecAssign");
        gi_import_double("#593", 1, 0, [](guest_cpu* cpu, const std::vector<uint32_t>& a) {
            EXPECT_EQ(gm_rd16(a[0]), VT_ERROR);
            float v = self->rnd.empty() ? (float)self->rnd_rule(self->rnd_drawn) : self->rnd.front();
            self->rnd_drawn++;
            self->rnd_calls++;
            if (!self->rnd.empty()) self->rnd.pop_front();
            fpu_push(cpu, v);
            return 0u;
        });
        pool_a = gi_declared_array("me", me, me::PoolA);
        pool_b = gi_declared_array("me", me, me::PoolB);
        gm_wr32(me + me::PoolAHighestUsed, (uint32_t)-1);
        gm_wr32(me + me::PoolBHighestUsed, (uint32_t)-1);
        gm_wr32(gd::ObjectHighestUsed, (uint32_t)-1);
        gm_wr32(gd::LastPlayerIndex, 1);
        uint32_t blink = gi_declared_array("me", me, me::ProjectileBlinkSprites);
        gm_wr32(blink, 5);
        gm_wr32(gk_fixed_elem(me + me::ProjectileBlinkSprites, 1), 6);
        defs = gi_declared_dyn("gd", 0, gd::SpriteDefs, 10);
        for (int i = 0; i < 10; i++) def(i, 0, 0, 16, 16, false);
        // Sprite set 0: one frame, image 1 (20 x 10); set 1: images 2, 3 (24 x 12, quads).
        sprite_sets({{1}, {2, 3}});
        def(1, 0, 0, 20, 10, false);
        def(2, 0, 0, 24, 12, true);
        def(3, 0, 0, 24, 12, true);
        uint32_t snd = gi_declared_dyn("gd", 0, gd::StageSoundSlots, 2);
        gm_wr32(gk_elem(snd, 0), 40);
        gm_wr32(gk_elem(snd, 1), 41);

        gi_lit_r8(0x401398u, 1.0);     // full opacity of a fade-in
        gi_lit_r4(0x40171Cu, 7.0f);    // offset of the built-in shot from its point (not half its 16 pixels)
        gi_lit_r4(0x401718u, 20.0f);   // spread at a Force ship
        gi_lit_r4(0x401714u, 10.0f);   // aim point offsets
        gi_lit_r4(0x401710u, 12.0f);
        gi_lit_r8(0x401730u, 0.5);     // ring drain
        gi_lit_r8(0x401740u, 10.0);    // trail opacity divisor
        // Ship box k4, k3, k2, k1 (each its own value, so that a swapped pair shows; k2 is also the ring's
        // push divisor).
        gi_lit_r4(0x401748u, 3.0f);
        gi_lit_r4(0x40174Cu, 29.0f);
        gi_lit_r4(0x401750u, 2.0f);
        gi_lit_r4(0x401754u, 31.0f);
        // The field edges: neither the field's 550 and 800 nor each other, nor the built-in shot's 16.
        gi_lit_r8(0x401758u, 587.0);
        gi_lit_r8(0x401760u, 781.0);
        gi_lit_r4(0x401768u, 13.0f);
        // The array templates of the Vars and the trail, and the shared Params in the Static block.
        gi_array_template(lit::VarsTemplate);
        gi_array_template(lit::TrailTemplate);
        gi_declared_array("st", st, st::ProjectileParams);

        gi_trace_form1(f1::g_00529870, "rumble", "LLL");
        sound_args.clear();
        gi_trace_form1(f1::g_004EEAA0, "sound", "LL....", [](guest_cpu*, const std::vector<uint32_t>& a) {
            std::string l = std::to_string(gm_rdi32(a[1])) + " " + std::to_string(gm_rdi32(a[2]));
            for (size_t k = 3; k <= 6; k++) l += " " + optional_text(a[k]);
            self->sound_args.push_back(l);
            return 0u;
        });
        gi_trace_form1(f1::g_004E9D50, "cos", "v.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wrf(a[2], (float)std::cos((int32_t)a[1] * M_PI / 180.0));
            return 0u;
        });
        gi_trace_form1(f1::g_004E9DF0, "sin", "v.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wrf(a[2], (float)std::sin((int32_t)a[1] * M_PI / 180.0));
            return 0u;
        });
        gi_trace_form1(f1::g_004EA7E0, "particle", "ffFFFFFvLLLF");
        gi_trace_form1(f1::g_004D1190, "draw", "LvvI");
        gi_trace_form1(f1::g_005064E0, "colour", "Lffff");
        gi_trace_form1(f1::g_005060E0, "place", "Lff");
        gi_trace_form1(f1::g_005065F0, "rotated", "v..FFFFv");
        gi_trace_form1(f1::g_005072D0, "quad", "vI");
        gi_trace_form1(f1::g_00536110, "glow", "FF..FFFFFII");
    }

    uint32_t def(int i, int32_t l, int32_t t, int32_t r, int32_t b, bool quad) {
        typedef rec::RectRecord RC;
        uint32_t d = gk_elem(defs, i);
        gm_wr16(d + rec::SpriteDefRecord::TexWidth, (uint16_t)(r - l));
        gm_wr16(d + rec::SpriteDefRecord::TexHeight, (uint16_t)(b - t));
        gm_wr16(d + rec::SpriteDefRecord::LoadFlag, quad ? 0xFFFF : 0);
        gm_wr32(d + rec::SpriteDefRecord::SrcRect + RC::Left, (uint32_t)l);
        gm_wr32(d + rec::SpriteDefRecord::SrcRect + RC::Top, (uint32_t)t);
        gm_wr32(d + rec::SpriteDefRecord::SrcRect + RC::Right, (uint32_t)r);
        gm_wr32(d + rec::SpriteDefRecord::SrcRect + RC::Bottom, (uint32_t)b);
        return d;
    }
    void sprite_sets(const std::vector<std::vector<int32_t>>& sets) {
        uint32_t ss = gi_declared_dyn("gd", 0, gd::SpriteSets, (uint32_t)sets.size());
        for (size_t k = 0; k < sets.size(); k++) {
            uint32_t r = gk_elem(ss, (int32_t)k);
            uint32_t en = gi_declared_dyn("rec.SpriteSetRecord", r, rec::SpriteSetRecord::Entries, (uint32_t)sets[k].size());
            gm_wr32(r + rec::SpriteSetRecord::LastEntry, (uint32_t)(sets[k].size() - 1));
            for (size_t j = 0; j < sets[k].size(); j++) {
                gm_wr32(gk_elem(en, (int32_t)j) + rec::SpriteSetEntry::SpriteIndex, (uint32_t)sets[k][j]);
                gm_wr32(gk_elem(en, (int32_t)j) + rec::SpriteSetEntry::Frames, 1);
            }
        }
    }
    // Gun types, each a list of parts.
    void gun_types(const std::vector<std::vector<gun_part>>& types) {
        uint32_t ts = gi_declared_dyn("gd", 0, gd::PoolATypes, (uint32_t)types.size());
        gm_wr32(gd::PoolATypeCount, (uint32_t)(types.size() - 1));
        for (size_t k = 0; k < types.size(); k++) {
            uint32_t t = gk_elem(ts, (int32_t)k);
            gm_wr32(t + rec::PoolATypeRecord::LastPart, (uint32_t)(types[k].size() - 1));
            uint32_t ps = gi_declared_dyn("rec.PoolATypeRecord", t, rec::PoolATypeRecord::Parts, (uint32_t)types[k].size());
            for (size_t j = 0; j < types[k].size(); j++) {
                const gun_part& g = types[k][j];
                uint32_t p = gk_elem(ps, (int32_t)j);
                using AP = rec::PoolAPartRecord;
                gm_wr32(p + AP::StartDelay, (uint32_t)g.start_delay);
                gm_wr32(p + AP::Shots, (uint32_t)g.shots);
                gm_wr32(p + AP::Reload, (uint32_t)g.reload);
                gm_wr16(p + AP::Aimed, g.aimed ? 0xFFFF : 0);
                gm_wr32(p + AP::ScriptNo, (uint32_t)g.script);
                gm_wr32(p + AP::EndAction, (uint32_t)g.end_action);
                gm_wr32(p + AP::LeftGunType, (uint32_t)g.left_gun);
                gm_wrf(p + AP::Damage, g.damage);
                gm_wrf(p + AP::Speed, g.speed);
                gm_wrf(p + AP::MuzzleX, g.muzzle_x);
                gm_wrf(p + AP::MuzzleY, g.muzzle_y);
                gm_wr32(p + AP::ProjectileType, (uint32_t)g.ptype);
                gm_wr16(p + AP::LeavesField, g.leaves_field ? 0xFFFF : 0);
                gm_wr16(p + AP::Piercing, g.piercing ? 0xFFFF : 0);
            }
        }
    }
    void shot_types(const std::vector<shot_type>& types) {
        uint32_t ts = gi_declared_dyn("gd", 0, gd::PoolBTypes, (uint32_t)types.size());
        for (size_t k = 0; k < types.size(); k++) {
            const shot_type& s = types[k];
            uint32_t t = gk_elem(ts, (int32_t)k);
            using BT = rec::PoolBTypeRecord;
            gm_wr16(t + BT::DrawFlag, (uint16_t)s.draw_flag);
            gm_wr32(t + BT::HitRect + rec::RectRecord::Left, (uint32_t)s.hl);
            gm_wr32(t + BT::HitRect + rec::RectRecord::Top, (uint32_t)s.ht);
            gm_wr32(t + BT::HitRect + rec::RectRecord::Right, (uint32_t)s.hr);
            gm_wr32(t + BT::HitRect + rec::RectRecord::Bottom, (uint32_t)s.hb);
            gm_wr16(t + BT::PassesObjects, s.passes ? 0xFFFF : 0);
            gm_wr32(t + BT::Look, (uint32_t)s.look);
            gm_wr32(t + BT::SpriteSet, (uint32_t)s.set);
            gm_wr32(t + BT::Trail, (uint32_t)s.trail);
            gm_wr16(t + BT::Rotates, s.rotates ? 0xFFFF : 0);
            gm_wrf(t + BT::Red, s.r);
            gm_wrf(t + BT::Green, s.g);
            gm_wrf(t + BT::Blue, s.b);
            gm_wr32(t + BT::FadeIn, (uint32_t)s.fade_in);
            gm_wr32(t + BT::Sound, (uint32_t)s.sound);
        }
    }
    uint32_t gun(int i) const { return gk_fixed_elem(me + me::PoolA, i); }
    uint32_t shot(int i) const { return gk_fixed_elem(me + me::PoolB, i); }
    float sf(int i, uint32_t off) const { return gm_rdf(shot(i) + off); }
    int32_t si(int i, uint32_t off) const { return gm_rdi32(shot(i) + off); }
    bool active(int i) const { return gm_rd16(shot(i) + rec::PoolBRecord::Active) != 0; }

    // Calls with ByRef Long / Single arguments in fresh cells.
    uint32_t L(int32_t v) const { uint32_t c = kit_alloc(4); gm_wr32(c, (uint32_t)v); return c; }
    uint32_t F(float v) const { uint32_t c = kit_alloc(4); gm_wrf(c, v); return c; }
    uint32_t I(int16_t v) const { uint32_t c = kit_alloc(4); gm_wr16(c, (uint16_t)v); return c; }
    void create(int32_t shot_no, int32_t type, int32_t part, float x, float y, int32_t target) {
        gi_run(0x4AA8F0u, {me, L(shot_no), L(type), L(part), F(x), F(y), L(target)});
    }
    void make_gun(int32_t type, int32_t a, int32_t b, bool free_standing, int32_t target) {
        gi_run(0x4AA6A0u, {me, L(type), L(a), L(b), I(free_standing ? -1 : 0), L(target)});
    }
    void guns() { gi_run(0x4AA0D0u, {me}); }
    void update() { gi_run(0x4AAFE0u, {me}); }
    void ship(int p, float x, float y, float shield = 100.0f) {
        gm_wrf(player(p) + rec::PlayerRecord::ShipX, x);
        gm_wrf(player(p) + rec::PlayerRecord::ShipY, y);
        gm_wrf(player(p) + rec::PlayerRecord::Shield, shield);
    }
};

}  // namespace sct
