// Slot pools and effects of the enemy scripts: pool values and steps, an
// effect on layer 4, particles, radial effects and queued rotating effects.
#include <cstdio>
#include "script_kit.h"
#include "game/common/gk.h"

namespace sct {
namespace {

// Runs scripts of one or two instructions through the interpreter and checks what lands in guest
// memory or in the calls that the tracing doubles log. The fixture maps opcodes 20 to 25 to the
// blocks under test and lays out seven slot pools, giving entries to pool 6 alone. The table tests
// call SetUp again for each row before scripts and run, so the values and the trace checked
// afterwards belong to that row.
enum : int32_t { OP_POOL_VALUE = 20, OP_POOL_STEPS, OP_LAYER4, OP_PARTICLE, OP_RADIAL, OP_QUEUE };

class EffectsTest : public ScriptTest {
public:
    uint32_t settings = 0, pools = 0, pool6 = 0;
    void SetUp() override {
        ScriptTest::SetUp();
        table[OP_POOL_VALUE] = B_POOL_VALUE;
        table[OP_POOL_STEPS] = B_POOL_STEPS;
        table[OP_LAYER4] = B_EFFECT_LAYER4;
        table[OP_PARTICLE] = B_PARTICLE;
        table[OP_RADIAL] = B_RADIAL;
        table[OP_QUEUE] = B_QUEUE_ROTATING;
        write_table();
        settings = gi_declared_array("gd", 0, gd::SlotPoolSettings);
        pools = gi_declared_array("gd", 0, gd::SlotPools);
        // HighestUsed is the index of the last entry in use, so -1 marks a pool as empty. The step
        // row on pool 5 relies on this.
        for (int k = 0; k < 7; k++) gm_wr32(pools + 16u * k + rec::SlotPoolHeader::HighestUsed, 0xFFFFFFFFu);
        // Pool 6: entries 0..3, the highest used 2.
        pool6 = kit_sa_data(gi_declared_dyn("rec.SlotPoolHeader", pools + 6 * 16, rec::SlotPoolHeader::Entries, 4));
        // Entry 3 exists but lies above the highest used index, which lets the step rows show that
        // it stays at 0.
        gm_wr32(pools + 6 * 16 + rec::SlotPoolHeader::HighestUsed, 2);
        // The count holds the last index, not a number of events: from -1 the first queued event
        // makes it 0 and the second 1.
        gm_wr32(me + me::ScriptEventCount, 0xFFFFFFFFu);
        // The returned lambda outlives this call, so it holds the index by value. It extends the
        // last trace line, so the call must already be logged when it runs. The index counts from
        // 1 along the form: in "LLL." the Variant is argument 4.
        auto with_var = [this](size_t at) {
            return [this, at](guest_cpu*, const std::vector<uint32_t>& a) {
                trace.back() += " var " + var_desc(a[at]);
                return 0u;
            };
        };
        gi_trace_form1(f1::g_004A88E0, "effect", "LLL.", with_var(4));
        gi_trace_form1(f1::g_004EA7E0, "particle", "ffFFFFFvLLLF");
        gi_trace_form1(f1::g_005353A0, "radial", "FFFFFvFFFF.I", with_var(11));
    }
    float setting(int k) const { return gm_rdf(settings + 20u * k + rec::SlotPoolSettingRecord::Speed); }
    float step(int k) const { return gm_rdf(pool6 + 24u * k + rec::SlotPoolRecord::VelocityX); }
    // Each number fills the first half of its slot and leaves the second at 0, so V0 to V11 are
    // the numbers as listed. The radial rows take only the slots and bring their own opcode.
    instr twelve(std::initializer_list<float> v) {
        instr in{OP_PARTICLE, {}};
        for (float x : v) in.slots.push_back({x, 0});
        return in;
    }
};

TEST_F(EffectsTest, APoolValueAndItsStepsGoToTheNamedPoolOnly) {
    struct row { const char* name; instr in; int pool; float value; std::vector<float> steps; };
    // The pool number rounds down, so -0.5 becomes -1 and is no pool, where truncation would have
    // written pool 0. With halves A and B, {3, 0} steps by 0 - 3 = -3 and {0, 3} by 3, while the
    // value is 3 + 0 = 3 in both. An expected pool of -1 matches no k, so all seven settings must
    // stay 0.
    const std::vector<row> rows = {
        {"pool 6.9 is pool 6", {OP_POOL_VALUE, {{6.9f, 0}, {3.5f, 0}}}, 6, 3.5f, {0, 0, 0, 0}},
        {"pool -0.5 is -1: nothing", {OP_POOL_VALUE, {{-0.5f, 0}, {3.5f, 0}}}, -1, 0, {0, 0, 0, 0}},
        {"pool 7: nothing", {OP_POOL_VALUE, {{7, 0}, {3.5f, 0}}}, -1, 0, {0, 0, 0, 0}},
        {"steps: B minus A into entries 0..2, the sum into the value", {OP_POOL_STEPS, {{6, 0}, {3, 0}}}, 6, 3,
         {-3, -3, -3, 0}},
        {"steps with the number in B", {OP_POOL_STEPS, {{6, 0}, {0, 3}}}, 6, 3, {3, 3, 3, 0}},
        {"steps of a pool without entries set the value only", {OP_POOL_STEPS, {{5, 0}, {3, 0}}}, 5, 3,
         {0, 0, 0, 0}},
    };
    for (const row& r : rows) {
        SetUp();
        scripts({{r.in}});
        EXPECT_EQ(run(), -1) << r.name;
        for (int k = 0; k < 7; k++) EXPECT_EQ(setting(k), k == r.pool ? r.value : 0.0f) << r.name << " pool " << k;
        for (int k = 0; k < 4; k++) EXPECT_EQ(step(k), r.steps[(size_t)k]) << r.name << " entry " << k;
    }
}

TEST_F(EffectsTest, EffectsParticlesAndRadialEffectsGetTheirArguments) {
    struct row { const char* name; instr in; std::string line; };
    // Halves round to the even neighbour: 8.5 and 2.5 go down to 8 and 2, 6.5 to 6, but 7.5 and
    // 3.5 go up to 8 and 4. In the radial rows the flag is True (-1) for V11 = 1 and False for
    // 0.999999.
    const std::vector<row> rows = {
        {"layer 4: definition, value and a Single start", {OP_LAYER4, {{7.4f, 0}, {2, 0.5f}, {3.5f, 0}}},
         "effect 4 7 4 var 4 2.5"},
        {"particle: delay 2.5 -> 2, kind parameter 3.5 -> 4",
         twelve({1, 2, 3, 4, 5, 6, 7, 8.5f, 2.5f, 10, 11, 3.5f}), "particle 1 2 3 4 5 6 7 8 2 10 11 4"},
        {"radial: V11 exactly 1 and V10 at zero (missing)",
         {OP_RADIAL, twelve({1, 2, 3, 4, 5, 6.5f, 7, 8, 9, 10, 0, 1}).slots}, "radial 1 2 3 4 5 6 7 8 9 10 -1 var missing"},
        {"radial: V11 just below 1 and V10 above zero",
         {OP_RADIAL, twelve({1, 2, 3, 4, 5, 7.5f, 7, 8, 9, 10, 2, 0.999999f}).slots}, "radial 1 2 3 4 5 8 7 8 9 10 0 var"},
    };
    for (const row& r : rows) {
        SetUp();
        scripts({{r.in}});
        EXPECT_EQ(run(), -1) << r.name;
        ASSERT_EQ(trace.size(), 1u) << r.name;
        // Only the start is compared, because the by-reference Variant of the last row ends in an
        // address that the table cannot know.
        EXPECT_EQ(trace[0].substr(0, r.line.size()), r.line) << r.name;
    }
    // The reference of the last row is ScriptArgs(10) itself.
    char want[32];
    // 4004 is hexadecimal: the by-reference flag 4000 plus type 4, a Single.
    snprintf(want, sizeof want, "var 4004 @%X", gk_fixed_elem(st + st::ScriptArgs, 10));
    EXPECT_NE(trace[0].find(want), std::string::npos) << trace[0];
    EXPECT_EQ(gm_rdf(gk_fixed_elem(st + st::ScriptArgs, 11)), 0.999999f) << "ScriptArgs keeps the values";
}

TEST_F(EffectsTest, RotatingEffectsQueueInOrderWithTheirFields) {
    // The fifth operand rounds to the mode, 1.5 to 2 and 0.4 to 0. The third and fourth land in
    // Size and Strength, the reverse of the order in the want table.
    scripts({{{OP_QUEUE, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {1.5f, 0}}},
              {OP_QUEUE, {{10, 0}, {20, 0}, {30, 0}, {40, 0}, {0.4f, 0}}}}});
    run();
    EXPECT_EQ(gm_rdi32(me + me::ScriptEventCount), 1);
    uint32_t sa = gm_rd32(me + me::ScriptEvents);
    ASSERT_NE(sa, 0u);
    // Offset 16 of a 32-bit SAFEARRAY is the element count of its first dimension, so the array
    // holds exactly the two events.
    EXPECT_EQ(gm_rd32(sa + 16), 2u);
    uint32_t d = kit_sa_data(sa);
    typedef rec::ScriptEventRecord R;
    struct want { float x, y, strength, size; int32_t mode; };
    const want w[] = {{1, 2, 4, 3, 2}, {10, 20, 40, 30, 0}};
    for (int k = 0; k < 2; k++) {
        uint32_t e0 = d + R::SIZE * k;
        EXPECT_EQ(gm_rdf(e0 + R::X), w[k].x);
        EXPECT_EQ(gm_rdf(e0 + R::Y), w[k].y);
        EXPECT_EQ(gm_rdf(e0 + R::Strength), w[k].strength) << "V3";
        EXPECT_EQ(gm_rdf(e0 + R::Size), w[k].size) << "V2";
        EXPECT_EQ(gm_rdi32(e0 + R::Mode), w[k].mode);
    }
    EXPECT_EQ(sti(st::ScriptWork), 5) << "the slot counter ran 0 to 4";
}

}  // namespace
}  // namespace sct
