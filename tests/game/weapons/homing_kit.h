// Shared set-up of the exploding and homing shot tests and the chain device
// tests, over the weapons kit.
#pragma once
#include <cmath>
#include "weapons_kit.h"

namespace wpt {
// What the table cosine and sine answer.
struct Trig { float cosv = 0.0f, sinv = 0.0f; };
inline Trig* g_trig = nullptr;

// The exploding, homing and chain fixtures: pictures, the literals of these
// kinds, explosion sounds, score multipliers, an object table and sprite sets.
class HomingTest : public WeaponsTest, public Trig {
public:
    // Pictures: the falling shot, the engine shot, the homing shot, the head's quad.
    enum : int32_t { Q11 = 2, Q12 = 5, Q13 = 7, QFULL = 8, SND_BOOM = 7 };
    // Literals of these kinds (values no other literal of the kit has).
    const float kSquare = 20.0f, kBlastFar = 60.0f, kLimit = 2.0f, kHeadingOffset = 90.0f, kBehind = 3.0f,
                kMissileSpeed = 6.0f;
    const double kTurnDivisor = 4.0, kChainStep = 0.125;
    uint32_t objects = 0, sets = 0, mult = 0, chain = 0;

    void SetUp() override {
        WeaponsTest::SetUp();
        g_trig = this;
        cosv = 0.0f;
        sinv = 0.0f;
        gi_lit_r8(0x4024E8, kTurnDivisor);
        gi_lit_r4(0x401848, kSquare);
        gi_lit_r4(0x401718, kBlastFar);
        gi_lit_r4(0x401748, kLimit);
        gi_lit_r4(0x401410, kHeadingOffset);
        gi_lit_r4(0x401750, kBehind);
        gi_lit_r4(0x402524, kMissileSpeed);
        gi_lit_r8(0x401730, kChainStep);
        gm_wr32(me + me::QuadShotKind11, Q11);
        gm_wr32(me + me::QuadShotKind12, Q12);
        gm_wr32(me + me::QuadShotKind13, Q13);
        gm_wr32(me + me::QuadFullScreen, QFULL);
        rect(Q12, 4, 6, 30, 18);
        rect(Q13, 10, 20, 42, 36);
        uint32_t boom = gi_declared_array("me", me, me::SndExplosion);
        gm_wr32(boom, SND_BOOM);
        gm_wr32(gk_fixed_elem(me + me::SndExplosion, 1), 99);
        mult = gi_declared_array("me", me, me::ScoreMultiplier);
        chain = gi_declared_array("me", me, me::ChainCounter);
        objects = gi_declared_array("gd", 0, gd::ObjectTable);
        gm_wr32(gd::ObjectHighestUsed, (uint32_t)-1);
        sets = gi_declared_dyn("gd", 0, gd::SpriteSets, 4);

        gi_trace_form1(f1::g_004EABE0, "burst", "FFFF");
        gi_trace_form1(f1::g_00535B70, "beam", "FFFFFFFFFFFFFI");
        gi_trace_form1(f1::g_00536030, "trails", "aaF");
        gi_trace_form1(f1::g_00536110, "trail", "FFaaFFFFFII");
        gi_trace_form1(f1::g_004E9D50, "cos", "vF", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wrf(a[2], g_trig->cosv);
            return 0u;
        });
        gi_trace_form1(f1::g_004E9DF0, "sin", "vF", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wrf(a[2], g_trig->sinv);
            return 0u;
        });
    }
    void rect(int32_t q, int32_t l, int32_t t, int32_t r, int32_t b) {
        typedef rec::RectRecord RC;
        const uint32_t d = sprite(q) + rec::SpriteDefRecord::SrcRect;
        gm_wr32(d + RC::Left, (uint32_t)l);
        gm_wr32(d + RC::Top, (uint32_t)t);
        gm_wr32(d + RC::Right, (uint32_t)r);
        gm_wr32(d + RC::Bottom, (uint32_t)b);
    }
    // A sprite set whose entry `e` shows picture q.
    void set_entry(int s, int e, int32_t q) {
        const uint32_t set = gk_elem(sets, s);
        typedef rec::SpriteSetRecord SS;
        if (!gm_rd32(set + SS::Entries)) gi_declared_dyn("rec.SpriteSetRecord", set, SS::Entries, 4);
        gm_wr32(gk_elem(gk_dyn(set + SS::Entries), e) + rec::SpriteSetEntry::SpriteIndex, (uint32_t)q);
    }
    uint32_t object(int k) const { return gk_fixed_elem(gd::ObjectTable, k); }
    // Object k at (x, y), in use, with `parts` parts all showing entry (set 0, entry 0).
    uint32_t add_object(int k, float x, float y, int parts) {
        const uint32_t o = object(k);
        typedef rec::ObjectRecord OR;
        gm_wrf(o + OR::X, x);
        gm_wrf(o + OR::Y, y);
        gm_wr16(o + OR::InUse, 0xFFFF);
        gi_declared_dyn("rec.ObjectRecord", o, OR::Parts, (uint32_t)parts);
        gm_wr32(o + OR::LastPart, (uint32_t)(parts - 1));
        for (int j = 0; j < parts; j++) gm_wr16(part(k, j) + rec::ObjectPartRecord::Visible, 0xFFFF);
        if (k > gm_rdi32(gd::ObjectHighestUsed)) gm_wr32(gd::ObjectHighestUsed, (uint32_t)k);
        return o;
    }
    uint32_t part(int k, int j) const { return gk_elem(gk_dyn(object(k) + rec::ObjectRecord::Parts), j); }
    std::string a(uint32_t v) const { return std::to_string((int32_t)v); }
};

}  // namespace wpt
