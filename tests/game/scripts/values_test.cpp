// Values, globals, part images and guns of the enemy scripts.
#include <cmath>
#include "script_kit.h"

namespace sct {
namespace {

// Opcodes 20 to 24 are indexes into `table`, where SetUp() pairs each one with the body under
// test.
enum : int32_t { OP_VALUE = 20, OP_RANDOM, OP_SET_GLOBAL, OP_PART_IMAGE, OP_FIRE };

// Fixture for the four value, global, image and gun instructions. Tests call SetUp() again between
// cases, so all per-case memory must be prepared after that call, not before it.
class ValuesTest : public ScriptTest {
public:
    // Addresses of the first part of object 7 and of the first object type. Each SetUp() renews
    // them, so an address worked out earlier must not be kept across it.
    uint32_t part_data = 0, types = 0;
    void SetUp() override {
        ScriptTest::SetUp();
        table[OP_VALUE] = B_SET_VALUE;
        table[OP_RANDOM] = B_SET_RANDOM;
        table[OP_SET_GLOBAL] = B_SET_GLOBAL;
        table[OP_PART_IMAGE] = B_SET_PART_IMAGE;
        table[OP_FIRE] = B_FIRE_GUN;
        // Has to follow the five assignments, so that the table written out contains them.
        write_table();
        // Reads as -1 when signed. The field holds the highest index, not a number of elements, so
        // -1 means that not even global 0 exists yet.
        gm_wr32(me + me::ScriptVarCount, 0xFFFFFFFFu);
        gi_trace_form1(f1::g_004AA6A0, "gun", "LLLIL");
        gi_trace_proc(0x575FF0u, "object", "aLLLL");
        // Object 7 with parts 0..2; its type table of four types.
        e.set_i(entity::OBJ_INDEX, 7);
        part_data = parts(7, 3);
        // An index, not a count: three parts give a last part of 2.
        gm_wr32(object(7) + rec::ObjectRecord::LastPart, 2);
        types = kit_sa_data(gi_declared_dyn("gd", 0, gd::ObjectTypes, 4));
    }
    uint32_t part(int k) const { return part_data + 136u * (uint32_t)k; }
    uint32_t type(int k) const { return types + 96u * (uint32_t)k; }
    // Fetches the array pointer anew on each call, because growing the array may replace it. The
    // array must already exist and k must lie within it.
    float global(int k) const { return gm_rdf(kit_sa_data(gm_rd32(me + me::ScriptVars)) + 4u * (uint32_t)k); }
};

TEST_F(ValuesTest, AValueOrARandomNumberGoesWhereTheCodeSays) {
    // The second operand is the pair 2.0 and 0.5, and the variable must receive their sum, 2.5.
    scripts({{{OP_VALUE, {{C_VARS0, 0}, {2.0f, 0.5f}}}}});
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(e.var(0), 2.5f);
    EXPECT_EQ(e.i(entity::IP), 1);

    // A code that names no variable stores nothing and still goes on.
    SetUp();
    // The speed instruction behind the ignored store shows that the script carried on.
    scripts({{{OP_VALUE, {{5, 0}, {2.5f, 0}}}, {OP_SPEED, {{3, 0}}}}});
    run();
    for (int k = 0; k < 8; k++) EXPECT_EQ(e.var(k), 0.0f);
    EXPECT_EQ(e.f(entity::SPEED), 3.0f);

    // Through the interpreter each code of the entity reads its own argument: the fields hold
    // different values, so that a neighbouring argument shows.
    SetUp();
    distinct_fields();
    {
        struct row { float code, value; };
        const row rows[] = {{C_POS_X, 10.5f}, {C_POS_Y, -20.25f}, {C_MINUS_W, -30.0f}, {C_MINUS_H, -40.0f},
                            {C_SPEED, 2.5f},  {C_TAG, 77.0f},     {C_BIRTH, 1234.0f}, {C_STRENGTH, 55.5f}};
        script s;
        // Variable codes run downwards: variable k is C_VARS0 - k. Row 2 therefore copies the
        // C_MINUS_W value, -30, into variable 2, and the eight rows fill all eight variables.
        for (int k = 0; k < 8; k++) s.push_back({OP_VALUE, {{C_VARS0 - (float)k, 0}, {rows[k].code, 0}}});
        scripts({s});
        run();
        for (int k = 0; k < 8; k++) EXPECT_EQ(e.var(k), rows[k].value) << "code " << rows[k].code;
    }

    // Int(Rnd x V1 + 1): one draw per instruction, in order.
    for (uint32_t seed : {0x50000u, 0x123456u, 0xFFFFFFu}) {
        SetUp();
        scripts({{{OP_RANDOM, {{C_VARS0, 0}, {6, 0}}}, {OP_RANDOM, {{C_VARS0 - 1, 0}, {0, 0}}}}});
        float r = rnd_after(seed);
        // Seeded directly before the run, so that the first instruction's draw is the one
        // predicted in r.
        gi_rnd_seed(seed);
        run();
        // With r from 0 up to but not including 1, the result is a whole number from 1 to 6; r =
        // 0.5 would give Int(4.0) = 4.
        EXPECT_EQ(e.var(0), std::floor((double)r * 6.0 + 1.0)) << seed;
        EXPECT_GE(e.var(0), 1.0f);
        EXPECT_LE(e.var(0), 6.0f);
        EXPECT_EQ(e.var(1), 1.0f) << "V1 0 gives Int(c)";
    }
}

TEST_F(ValuesTest, AGlobalGrowsTheArrayKeepsItsValuesAndStoresWholeNumbers) {
    // The highest index comes first, so the array reaches its full size at once and the later,
    // lower indexes must neither shrink it nor lose the 7. Index -1 must change nothing.
    scripts({{{OP_SET_GLOBAL, {{3, 0}, {7, 0}}},
              {OP_SET_GLOBAL, {{1, 0}, {2.5f, 0}}},
              {OP_SET_GLOBAL, {{2, 0}, {3.5f, 0}}},
              {OP_SET_GLOBAL, {{-1, 0}, {9, 0}}}}});
    run();
    EXPECT_EQ(gm_rdi32(me + me::ScriptVarCount), 3);
    uint32_t sa = gm_rd32(me + me::ScriptVars);
    ASSERT_NE(sa, 0u);
    // Offset 16 of a 32-bit SAFEARRAY is the element count of its first bound, hence 4 here
    // although the highest index is 3.
    EXPECT_EQ(gm_rd32(sa + 16), 4u) << "0 To 3";
    EXPECT_EQ(global(0), 0.0f);
    EXPECT_EQ(global(1), 2.0f) << "2.5 rounds to even";
    // Together with the 2.5 above this pins rounding half to even: 3.5 goes up to 4 while 2.5 goes
    // down to 2. Rounding halves up would give 3 and 4.
    EXPECT_EQ(global(2), 4.0f);
    EXPECT_EQ(global(3), 7.0f);

    // A huge index is refused with one log line: no ReDim, the count kept.
    SetUp();
    scripts({{{OP_SET_GLOBAL, {{1, 0}, {5, 0}}}, {OP_SET_GLOBAL, {{1e9f, 0}, {5, 0}}},
              {OP_SET_GLOBAL, {{65536, 0}, {5, 0}}}}});
    run();
    // Goes back to the second instruction, so both oversized indexes are met again. Four refusals
    // in total must still leave a single log line.
    e.set_i(entity::IP, 1);
    run();
    EXPECT_EQ(gm_rdi32(me + me::ScriptVarCount), 1);
    ASSERT_NE(gm_rd32(me + me::ScriptVars), 0u);
    EXPECT_EQ(gm_rd32(gm_rd32(me + me::ScriptVars) + 16), 2u);
    EXPECT_EQ(global(1), 5.0f);
    EXPECT_EQ(kit_log_count("recusada"), 1) << kit_log_text();
}

TEST_F(ValuesTest, APartImageIsShownFrozenOrLeftToItsAnimation) {
    struct row {
        const char* name;
        int obj;
        float part, entry;
        int changed;          // the part changed, -1 none
        // Expected only of the changed part; rows with changed = -1 never use them.
        int32_t want_entry, want_counter;
    };
    const row rows[] = {
        {"an entry shown, animation frozen", 7, 1, 4, 1, 4, -1},
        {"an entry past the set is stored as given", 7, 2, 99, 2, 99, -1},
        {"entry -1 lets the animation run", 7, 0, -1, 0, 5, 0},
        {"entry 0 is an entry like any other: shown, frozen", 7, 1, 0, 1, 0, -1},
        {"the last part (LastPart 2) is one of the object's", 7, 2, 6, 2, 6, -1},
        {"LastPart + 1", 7, 3, 4, -1, 0, 0},
        {"part #-1", 7, -1, 4, -1, 0, 0},
        {"object 0 free (a projectile's script)", 0, 0, 4, -1, 0, 0},
    };
    for (const row& r : rows) {
        SetUp();
        e.set_i(entity::OBJ_INDEX, r.obj);
        // The presets 5 and 3 make stray writes visible: a counter that is touched becomes -1 or
        // 0, never 3. For entry -1 the expected 5 means that the old entry stays and only the
        // counter restarts.
        for (int k = 0; k < 3; k++) {
            gm_wr32(part(k) + rec::ObjectPartRecord::SpriteEntry, 5);
            gm_wr32(part(k) + rec::ObjectPartRecord::AnimCounter, 3);
        }
        scripts({{{OP_PART_IMAGE, {{r.part, 0}, {r.entry, 0}}}}});
        EXPECT_EQ(run(), -1) << r.name;
        // The work cell holds the entry operand even in the rows where no part qualifies.
        EXPECT_EQ(sti(st::ScriptWork2), (int32_t)r.entry) << r.name;
        for (int k = 0; k < 3; k++) {
            bool hit = k == r.changed;
            EXPECT_EQ(gm_rdi32(part(k) + rec::ObjectPartRecord::SpriteEntry), hit ? r.want_entry : 5) << r.name;
            EXPECT_EQ(gm_rdi32(part(k) + rec::ObjectPartRecord::AnimCounter), hit ? r.want_counter : 3) << r.name;
        }
    }
}

TEST_F(ValuesTest, AGunIsMountedOrAnObjectIsCentredOnThePartOrTheBox) {
    auto fixture = [this](int32_t spawn) {
        // The spawn number splits by 1000: 5003 gives type 3 and the value 5, 70003 gives type 3
        // and 70, and 5009 gives type 9, beyond the four types.
        gm_wr32(object(7) + rec::ObjectRecord::GunSpawn, (uint32_t)spawn);
        gm_wrf(object(7) + rec::ObjectRecord::X, 100.0f);
        gm_wrf(object(7) + rec::ObjectRecord::Y, 200.0f);
        gm_wr32(type(3) + rec::ObjectTypeRecord::HitWidth, 10);
        gm_wr32(type(3) + rec::ObjectTypeRecord::HitHeight, 7);
        gm_wrf(part(1) + rec::ObjectPartRecord::OffsetX, 10.25f);   // no tie for CLng to break
        gm_wrf(part(1) + rec::ObjectPartRecord::OffsetY, -4.0f);
        // The image size is reached in steps: set 2, its entry 1, sprite 6, then that sprite's
        // source rectangle.
        gm_wr32(part(1) + rec::ObjectPartRecord::SpriteSet, 2);
        gm_wr32(part(1) + rec::ObjectPartRecord::SpriteEntry, 1);
        uint32_t sets = gi_declared_dyn("gd", 0, gd::SpriteSets, 3);
        uint32_t entries = gi_declared_dyn("rec.SpriteSetRecord", gk_elem(sets, 2), rec::SpriteSetRecord::Entries, 2);
        gm_wr32(gk_elem(entries, 1) + rec::SpriteSetEntry::SpriteIndex, 6);
        uint32_t defs = gi_declared_dyn("gd", 0, gd::SpriteDefs, 8);
        uint32_t d = gk_elem(defs, 6) + rec::SpriteDefRecord::SrcRect;
        gm_wr32(d + rec::RectRecord::Left, 3);
        gm_wr32(d + rec::RectRecord::Right, 24);   // half width 10
        gm_wr32(d + rec::RectRecord::Top, 1);
        gm_wr32(d + rec::RectRecord::Bottom, 10);  // half height 4
        gm_wr32(me + me::StageClock, 4321);
        e.set_f(entity::POS_X, 50.5f);
        e.set_f(entity::POS_Y, 20.0f);
        e.set_i(entity::BOX_W, 31);
        e.set_i(entity::BOX_H, 10);
        e.set_i(entity::TARGET, 1);
    };
    const std::string t3 = std::to_string((int32_t)type(3));
    struct row { const char* name; float part, gun; int32_t spawn; std::vector<std::string> trace; };
    // Object traces give y before x. On the part, y is 200 - 4 + 4 - 3 = 197 and x is 100 + 10.25
    // + 10 - 5 = 115.25, traced as 115.
    const std::vector<row> rows = {
        {"a gun of type 2 on part #1", 1, 2, 5003, {"gun 2 7 1 0 1"}},
        {"an object at the part's image centre", 1, -1, 5003, {"object " + t3 + " 5 4321 197 115"}},
        {"an object at the box centre for a part outside", 3, -1, 5003, {"object " + t3 + " 5 4321 22 60"}},
        {"an object at the box centre for part #-1", -1, -1, 3, {"object " + t3 + " 0 4321 22 60"}},
        {"a spawn type outside ObjectTypes makes none", 1, -1, 5009, {}},
        {"a part operand of 0.75 and a gun type of 1.75 round", 0.75f, 1.75f, 5003, {"gun 2 7 1 0 1"}},
        {"gun -0.75 rounds to an object; the spawn is a Long", 0.75f, -0.75f, 70003,
         {"object " + t3 + " 70 4321 197 115"}},
    };
    for (const row& r : rows) {
        SetUp();
        // Must follow SetUp(), since it writes through the addresses renewed there.
        fixture(r.spawn);
        scripts({{{OP_FIRE, {{r.part, 0}, {r.gun, 0}}}}});
        EXPECT_EQ(run(), -1) << r.name;
        // Compares the whole trace, so an extra gun or object fails too, and an empty list demands
        // that nothing was made.
        EXPECT_EQ(trace, r.trace) << r.name;
    }
    // Left by the last row: its part operand 0.75 rounded to 1.
    EXPECT_EQ(sti(st::ScriptWork), 1);
}

}  // namespace
}  // namespace sct
