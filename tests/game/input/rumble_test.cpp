// Force-feedback effects: nothing happens without a device (the system's
// case), starts and stops drive only the joysticks whose option is on, and
// the creation takes the effect type the test accepts.
#include "input_fixture.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace gitest;

namespace {

class InputRumble : public ::testing::Test {
protected:
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        input_imports();
        module_arrays();
        for (int32_t j = 0; j < 2; j++) gm_wr32(elem(gd::ForceEffectState, j), 77);
    }
    uint32_t var_i4(int32_t v) {
        uint32_t a = kit_alloc(16);
        var_set_i4(a, v);
        return a;
    }
    void start(int32_t s, uint32_t index) {
        int removed = -1;
        kit_call(0x57A190, {kit_var((uint32_t)s), index}, &removed);
        EXPECT_EQ(removed, 8);
    }
    void stop(uint32_t index) {
        int removed = -1;
        kit_call(0x57A3C0, {index}, &removed);
        EXPECT_EQ(removed, 4);
    }
    int32_t state(int32_t j) { return gm_rdi32(elem(gd::ForceEffectState, j)); }
    uint32_t fx(int32_t j) { return elem(gd::ForceEffects, j); }
    void quiet() {
        EXPECT_EQ(kit_log_count("Nothing"), 0) << kit_log_text();
        EXPECT_EQ(kit_log_count("HRESULT"), 0) << kit_log_text();
    }
};

TEST_F(InputRumble, WithoutDevicesStartAndStopDoNothing) {
    start(8000, gi_var_missing());
    stop(gi_var_missing());
    start(8000, var_i4(1));
    stop(var_i4(0));
    EXPECT_EQ(state(0), 77);
    EXPECT_EQ(state(1), 77);
    EXPECT_EQ(gm_rd32(fx(0) + 0x58), 0u);
    EXPECT_TRUE(gi_calls().empty());
    quiet();
}

// The option switched on for a joystick that has no effect object: the
// strength is noted, and no call is made on the missing objects.
TEST_F(InputRumble, OptionOnWithoutAnEffectMakesNoCall) {
    gm_wr16(elem(gd::ForceFeedbackEnabled, 1), 0xFFFF);
    // Joystick 1 without either object, then with a device but no effect, then
    // with an effect but no device: never a call. The strength is a Long.
    const struct { bool device, effect; } rows[] = {{false, false}, {true, false}, {false, true}};
    for (auto& r : rows) {
        gm_wr32(elem(gd::JoystickDevices, 1), r.device ? gi_object("Dev", {{0x70, "SendCommand", 1, 0, nullptr}}) : 0);
        gm_wr32(elem(gd::ForceEffectParams, 1),
                r.effect ? gi_object("Eff", {{0x20, "Start", 2, 0, nullptr}, {0x2C, "SetParameters", 2, 0, nullptr}}) : 0);
        gm_wr32(fx(1) + 0x08, 0);
        start(66000, gi_var_missing());
        EXPECT_EQ(state(0), 77);
        EXPECT_EQ(state(1), 66000);
        EXPECT_EQ(gm_rdi32(fx(1) + 0x58), 66000);
        EXPECT_EQ(gm_rdi32(fx(1) + 0x08), -1);
        EXPECT_EQ(gm_rd32(fx(0) + 0x58), 0u);
        stop(var_i4(1));
        EXPECT_EQ(state(1), 0);
        EXPECT_EQ(gm_rd32(fx(1) + 0x58), 0u);
        EXPECT_EQ(gm_rdi32(fx(1) + 0x08), -1);  // the stop leaves the reset word
        EXPECT_TRUE(gi_calls().empty()) << r.device << " " << r.effect;
        gi_calls_clear();
    }
    quiet();
}

// An index from outside (a control scheme of the options file) beyond the
// joysticks is a joystick without the option.
TEST_F(InputRumble, UnknownJoystickIndexIsIgnored) {
    gm_wr16(elem(gd::ForceFeedbackEnabled, 0), 0xFFFF);
    gm_wr16(elem(gd::ForceFeedbackEnabled, 1), 0xFFFF);
    start(5000, var_i4(2));
    stop(var_i4(-1));
    EXPECT_EQ(state(0), 77);
    EXPECT_EQ(state(1), 77);
    EXPECT_EQ(kit_log_count("fora dos limites"), 2);
}

TEST_F(InputRumble, StartAndStopDriveOnlyEnabledJoysticks) {
    for (int32_t j = 0; j < 2; j++) {
        std::string d = "Dev" + std::to_string(j), e = "Eff" + std::to_string(j);
        gm_wr32(elem(gd::JoystickDevices, j), gi_object(d.c_str(), {{0x70, "SendCommand", 1, 0, nullptr}}));
        gm_wr32(elem(gd::ForceEffectParams, j), gi_object(e.c_str(), {{0x20, "Start", 2, 0, nullptr},
                                                                         {0x2C, "SetParameters", 2, 0, nullptr}}));
    }
    gm_wr16(elem(gd::ForceFeedbackEnabled, 1), 0xFFFF);
    start(7500, gi_var_missing());
    EXPECT_EQ(gi_call_names(),
              (std::vector<std::string>{"Dev1.SendCommand", "Eff1.SetParameters", "Eff1.Start", "Dev1.SendCommand"}));
    auto& c = gi_calls();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].args[1], 4u);                   // pause
    EXPECT_EQ(c[1].args[1], fx(1));
    EXPECT_EQ(c[1].args[2], 0x100u);
    EXPECT_EQ(c[2].args[1], 1u);                   // one iteration
    EXPECT_EQ(c[2].args[2], 0u);
    EXPECT_EQ(c[3].args[1], 8u);                   // continue
    EXPECT_EQ(state(0), 77);
    EXPECT_EQ(state(1), 7500);
    EXPECT_EQ(gm_rdi32(fx(1) + 0x58), 7500);
    gi_calls_clear();
    uint32_t one = kit_alloc(16);
    var_set_i2(one, 1);
    stop(one);
    ASSERT_EQ(gi_call_names(), (std::vector<std::string>{"Eff1.SetParameters", "Dev1.SendCommand"}));
    EXPECT_EQ(gi_calls()[0].args[1], fx(1));
    EXPECT_EQ(gi_calls()[0].args[2], 0x100u);
    EXPECT_EQ(gi_calls()[1].args[1], 4u);
    EXPECT_EQ(state(1), 0);
    EXPECT_EQ(gm_rd32(fx(1) + 0x58), 0u);
    quiet();
}

// The creation walks the device's effect types and takes the first one the
// test accepts; the test's Variant operations are whatever the image's slots hold.
TEST_F(InputRumble, CreationTakesTheAcceptedEffectType) {
    int calls_c = 0;
    std::vector<std::pair<int32_t, int32_t>> a_operands;  // (constant, V) of every slotA call
    auto dest_bool = [](guest_cpu*, const std::vector<uint32_t>& a) {
        var_set_bool(a[0], 0);
        return a[0];
    };
    gi_import_double("slotA", 3, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        EXPECT_EQ(gm_rd16(a[1]), (uint16_t)VT_I4);
        EXPECT_EQ(gm_rd16(a[2]), (uint16_t)VT_I4);
        a_operands.push_back({gm_rdi32(a[1] + 8), gm_rdi32(a[2] + 8)});
        var_set_bool(a[0], 0);
        return a[0];
    }, lit::EffectTestSlotA);
    std::vector<int32_t> b_operands;  // the Boolean of every slotB call: (flag bit set) = (slotA's answer)
    gi_import_double("slotB", 3, 0, [&](guest_cpu* c, const std::vector<uint32_t>& a) {
        b_operands.push_back(gm_rdi16(a[2] + 8));
        return dest_bool(c, a);
    }, lit::EffectTestSlotB);
    gi_import_double("slotC", 2, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        var_set_bool(a[0], ++calls_c == 2);
        return a[0];
    }, lit::EffectTestSlotC);
    uint32_t effect = gi_object("Effect", {});
    uint8_t desc[rec::ForceEffectRecord::SIZE] = {};
    uint32_t created_guid = 0;
    uint32_t count = 3;
    uint32_t fxenum = gi_object("Enum", {
        {0x0C, "Count", 1, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) { gm_wr32(a[1], count); return 0u; }},
        {0x10, "Guid", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
             gm_wr32(a[2], bstr_from_utf8(("FX" + std::to_string(a[1])).c_str()));
             return 0u;
         }},
        {0x14, "Type", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) { gm_wr32(a[2], 0x300 + a[1]); return 0u; }},
        // Item 1 has the flag bit, item 2 every other bit of its low word.
        {0x18, "Flags", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
             gm_wr32(a[2], a[1] == 1 ? 0x100u : 0x2FEFFu);
             return 0u;
         }},
    });
    uint32_t dev = gi_object("Dev", {
        {0x64, "CreateEffect", 3, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
             created_guid = a[1];
             gmem_read(desc, a[2], sizeof desc, "test");
             gm_wr32(a[3], effect);
             return 0u;
         }},
        {0x78, "GetEffectsEnum", 2, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) { gm_wr32(a[2], fxenum); return 0u; }},
    });
    gm_wr32(elem(gd::JoystickDevices, 1), dev);
    // Whatever the record held in the words the description does not write
    // goes along: the whole record is handed over.
    for (uint32_t o = 0; o < rec::ForceEffectRecord::SIZE; o += 4) gm_wr32(fx(1) + o, 0xA5000000u + o);
    gi_calls_clear();
    int removed = -1;
    kit_call(0x579CA0, {kit_var(1)}, &removed);
    EXPECT_EQ(removed, 4);
    std::vector<std::string> want = {"Dev.GetEffectsEnum", "Enum.Count"};
    for (int i = 0; i < 2; i++)
        for (const char* n : {"Enum.Type", "Enum.Flags", "slotA", "slotA", "slotB", "slotC"}) want.push_back(n);
    want.push_back("Enum.Guid");
    want.push_back("Dev.CreateEffect");
    ASSERT_EQ(gi_call_names(), want);
    auto& c = gi_calls();
    EXPECT_EQ(c[0].args[1], 1u);
    EXPECT_EQ(c[2].args[1], 1u);                          // item 1's type, then item 2's
    // V is the type's low byte, against 255 and then 5.
    EXPECT_EQ(a_operands, (std::vector<std::pair<int32_t, int32_t>>{{255, 1}, {5, 1}, {255, 2}, {5, 2}}));
    EXPECT_EQ(b_operands, (std::vector<int32_t>{0, -1}));
    EXPECT_EQ(c[14].args[1], 2u);                         // the identifier of item 2
    EXPECT_EQ(gi_read_str(elem(gd::ForceEffectInfo, 1)), "FX2");
    EXPECT_EQ(created_guid, gm_rd32(elem(gd::ForceEffectInfo, 1)));
    EXPECT_EQ(gm_rd32(elem(gd::ForceEffectParams, 1)), effect);
    EXPECT_EQ(gm_rd32(effect + 4), 1u);                   // the temporary's reference passed to the array element
    // The description handed over is joystick 1's, as the game fills it.
    const struct { uint32_t off; int32_t v; } words[] = {
        {0x08, -1}, {0x10, 10000}, {0x14, -1}, {0x18, -1}, {0x48, 10000}, {0x54, 1}, {0x58, 10000},
        {0x68, 10000}, {0x6C, 10000}, {0x80, 10000}, {0x84, 10000}, {0x8C, 1}, {0x0C, 0}, {0x88, 0},
    };
    for (auto& w : words) {
        int32_t got;
        memcpy(&got, desc + w.off, 4);
        EXPECT_EQ(got, w.v) << w.off;
        EXPECT_EQ(gm_rdi32(fx(1) + w.off), w.v) << w.off;
    }
    for (uint32_t o = 0; o < rec::ForceEffectRecord::SIZE; o += 4) {
        uint32_t got;
        memcpy(&got, desc + o, 4);
        EXPECT_EQ(got, gm_rd32(fx(1) + o)) << o;
    }
    EXPECT_EQ(gm_rd32(fx(1) + 0xAC), 0xA50000ACu);  // the last word, not part of the description
    EXPECT_EQ(gm_rd32(fx(0) + 0x10), 0u);
    EXPECT_EQ(gm_rd32(fxenum + 4), 0u);                   // the enumeration is released

    // The accepted type as the last item: the walk reaches item Count.
    count = 2;
    calls_c = 0;
    a_operands.clear();
    b_operands.clear();
    gm_wr32(elem(gd::ForceEffectParams, 1), 0);
    gi_calls_clear();
    kit_call(0x579CA0, {kit_var(1)});
    EXPECT_EQ(gi_call_names(), want);
    EXPECT_EQ(gm_rd32(elem(gd::ForceEffectParams, 1)), effect);
}

}  // namespace
