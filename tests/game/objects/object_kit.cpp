/*
 * Builds the guest memory an object test starts from and records which services the guest code
 * calls. SetUp lays constants, jump tables, images and object types over the state left by the
 * fire kit, then puts tracing doubles in place of the called procedures. A test adds objects with
 * put, runs a guest procedure and compares the trace or the cells it wrote. Parts and object types
 * are reached by plain address arithmetic, 136 and 96 bytes a record, so these strides must match
 * the guest layout.
 */
#include "object_kit.h"

namespace obk {

void ObjectTest::SetUp() {
    // Has to come first: me is inherited, and the writes below already go through it.
    FireTest::SetUp();
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    gm_wr32(gd::SoundVolume, (uint32_t)-300);
    // Three different numbers, so that a trace line tells which explosion was played: the split
    // test sees the third as "sound 32 0".
    uint32_t snd = gi_declared_array("me", me, me::SndExplosion);
    gm_wr32(snd, 30);
    gm_wr32(snd + 4, 31);
    gm_wr32(snd + 8, 32);
    gm_wr32(me + me::SndObjectB, 33);
    gi_declared_array("me", me, me::BeamStates);
    gi_declared_array("me", me, me::ScoreMultiplier);
    gi_declared_array("me", me, me::ChainCounter);
    gi_declared_array("me", me, me::ChainBonus);
    gm_wr32(gd::LastPlayerIndex, 0);
    gm_wr32(me + me::StageClock, 77);
    gi_lit_r4(0x4018A0u, 360.0f);   // ring particle spread
    gi_lit_r8(0x4013D0u, 32.0);     // ring particle offset
    gi_lit_r8(0x401730u, 0.25);     // chain step
    gi_lit_r8(0x401398u, 1.0);      // chain base
    gi_lit_r8(0x401898u, 4.0);      // part explosion inset
    // The object type record: its part array at +0 (plain elements), its name at +8.
    uint32_t desc = kit_rec(96).dyn_array(0, 6).str(8).build();
    gmem_move(lit::ObjectTypeDescriptor, desc, 64, "test");
    for (int i = 0; i < 10; i++) solid_image(i, 16, 16);
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);
    // DeathMode indexes this table from 0, where FireMode starts at 1: the split test writes 1 and
    // reaches B_SPLIT, the second entry.
    gi_lit_jump(lit::DeathModeTable, {B_FROZEN, B_SPLIT, B_DELAYED, B_FRAGMENTS, B_FINAL, B_AREA_BLAST,
                                      B_IMPLOSION, B_PART_BY_PART});
    gi_lit_jump(lit::FireModeTable, {B_EVERY50, B_EVERY25, B_EVERY100, B_ONCE, B_RANDOM_C, B_RANDOM_A, B_RANDOM_B});
    gi_array_template(lit::ParamsTemplate);
    gi_lit_r4(0x401838u, 0.5f);   // facing: straight below
    gi_lit_r4(0x401738u, 2.0f);   // facing: diagonal up to (the script kit gives the cell the same value)
    gi_lit_r8(0x401830u, 0.25);   // random guns: the second player's share, FireRandomB
    gi_lit_r8(0x401828u, 0.5);    // FireRandomA
    gi_lit_r8(0x401820u, 0.125);  // FireRandomC

    object_types(4);

    gi_trace_form1(f1::g_004EDAE0, "sparks", "LvvvLLI");
    gi_trace_form1(f1::g_004EABE0, "burst", "FFFF");
    gi_trace_form1(f1::g_0050F750, "points", "vfffL");
    gi_trace_form1(f1::g_004AA8F0, "ring", "LLLFFL");
    // Arguments 1 to 4 arrive as addresses and are read through; argument 0 is the address of the
    // type record itself. Its distance from types, divided by 96, gives the index: types + 192
    // prints as type 2. The member types is read at the time of the call, so a test may call
    // object_types again.
    gi_trace_proc(NEW_OBJECT, "new", "aLLLL", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // The record is named by its index in ObjectTypes.
        char b[96];
        snprintf(b, sizeof b, "made type %u script %d clock %d y %d x %d", (a[0] - types) / 96u, gm_rdi32(a[1]),
                 gm_rdi32(a[2]), gm_rdi32(a[3]), gm_rdi32(a[4]));
        gi_trace().push_back(b);
        return 0u;
    });
}

// The outline bounds are inclusive, the source rectangle's right and bottom are not: 16 x 33 gives
// columns 0..15 and rows 0..32, which is why the split test's box over one such part measures 15 x
// 32.
void ObjectTest::solid_image(int i, int32_t w, int32_t h, bool quad) {
    uint32_t d = def(i, 0, 0, w, h, quad);
    using SD = rec::SpriteDefRecord;
    gm_wr32(d + SD::OutlineTop, 0);
    gm_wr32(d + SD::OutlineBottom, (uint32_t)(h - 1));
    gm_wr32(d + SD::OutlineLeft, 0);
    gm_wr32(d + SD::OutlineRight, (uint32_t)(w - 1));
    uint32_t l = kit_sa_data(gi_declared_dyn("rec.SpriteDefRecord", d, SD::OutlineRowStart, (uint32_t)h));
    uint32_t r = kit_sa_data(gi_declared_dyn("rec.SpriteDefRecord", d, SD::OutlineRowEnd, (uint32_t)h));
    for (int32_t k = 0; k < h; k++) {
        gm_wr32(l + 4u * (uint32_t)k, 0);
        gm_wr32(r + 4u * (uint32_t)k, (uint32_t)(w - 1));
    }
}

// Solid, velocity, DeathMode and StateTimer are not written here; a test that depends on them sets
// them after this call.
uint32_t ObjectTest::put(int k, float x, float y, int32_t w, int32_t h, const std::vector<part>& ps) {
    using OR = rec::ObjectRecord;
    using OP = rec::ObjectPartRecord;
    uint32_t o = object(k);
    gm_wr16(o + OR::InUse, 0xFFFF);
    gm_wr16(o + OR::Dying, 0);
    gm_wrf(o + OR::X, x);
    gm_wrf(o + OR::Y, y);
    gm_wr32(o + OR::HitWidth, (uint32_t)w);
    gm_wr32(o + OR::HitHeight, (uint32_t)h);
    gm_wrf(o + OR::HitPoints, 10.0f);
    // Holds the last index, not the count: two parts give 1, an empty list gives -1.
    gm_wr32(o + OR::LastPart, (uint32_t)(ps.size() - 1));
    uint32_t p = kit_sa_data(gi_declared_dyn("rec.ObjectRecord", o, OR::Parts, (uint32_t)ps.size()));
    for (size_t j = 0; j < ps.size(); j++) {
        uint32_t q = p + 136u * (uint32_t)j;
        const part& s = ps[j];
        gm_wrf(q + OP::OffsetX, s.ox);
        gm_wrf(q + OP::OffsetY, s.oy);
        gm_wr32(q + OP::SpriteSet, (uint32_t)s.set);
        gm_wr32(q + OP::SpriteEntry, (uint32_t)s.entry);
        gm_wrf(q + OP::HitPoints, s.hp);
        gm_wr16(q + OP::Visible, s.visible ? 0xFFFF : 0);
        gm_wr16(q + OP::DamagesObject, s.damages_object ? 0xFFFF : 0);
        gm_wr16(q + OP::Vital, s.vital ? 0xFFFF : 0);
        gm_wr16(q + OP::NoFlashImage, s.armoured ? 0xFFFF : 0);
        gm_wr32(q + OP::BlastValue, (uint32_t)s.blast);
        gm_wr32(q + OP::GunType, (uint32_t)s.gun_type);
        gm_wr32(q + OP::FireMode, (uint32_t)s.fire_mode);
    }
    // Raised but not lowered, so objects may be put in any order. The comparison is signed, which
    // lets a start value of -1 count as below slot 0.
    if (k > gm_rdi32(gd::ObjectHighestUsed)) gm_wr32(gd::ObjectHighestUsed, (uint32_t)k);
    return o;
}

uint32_t ObjectTest::part_at(int k, int j) const {
    return kit_sa_data(gm_rd32(object(k) + rec::ObjectRecord::Parts)) + 136u * (uint32_t)j;
}

void ObjectTest::object_types(int n) {
    types = kit_sa_data(gi_declared_dyn("gd", 0, gd::ObjectTypes, (uint32_t)n));
    // Despite its name the cell gets the last index: 3 for the four types of SetUp.
    gm_wr32(gd::ObjectTypeCount, (uint32_t)(n - 1));
    for (int k = 0; k < n; k++) {
        uint32_t t = types + 96u * (uint32_t)k;
        gm_wr32(t + rec::ObjectTypeRecord::HitWidth, 10);
        gm_wr32(t + rec::ObjectTypeRecord::HitHeight, (uint32_t)(4 * (k + 1)));
    }
}

// Coordinates and strength go by value, the rest as addresses of cells. A result the procedure
// leaves alone comes back as its start value: -7, 5 or 0x55555555.
ObjectTest::hit_result ObjectTest::area_hit(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength,
                                            int16_t sparks, int16_t piercing, int32_t excluded, int32_t player) {
    // The Long cells start with both halves set, so that a write of 16 bits shows.
    uint32_t hit = L(-7), defl = I(5), rem = L(0x55555555);
    gi_run(AREA_HIT, {me, (uint32_t)x1, (uint32_t)y1, (uint32_t)x2, (uint32_t)y2, (uint32_t)strength, I(sparks),
                      I(piercing), L(excluded), hit, defl, L(player), rem});
    return {gm_rdi32(hit), (int16_t)gm_rd16(defl), gm_rdi32(rem)};
}

// The space belongs to the prefix, so "sound" does not pick up a longer name that begins the same
// way, and a line without arguments is not found.
std::vector<std::string> ObjectTest::lines(const std::string& name) const {
    std::vector<std::string> out;
    for (const std::string& l : gi_trace())
        if (l.compare(0, name.size() + 1, name + " ") == 0) out.push_back(l);
    return out;
}

}  // namespace obk
