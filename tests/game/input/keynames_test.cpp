// Key names: literals of the image chosen by key code, joystick names
// composed from their parts, and the number for every other code.
#include <map>
#include "input_fixture.h"
#include "vbrt/bstr.h"

using namespace gitest;

namespace {

// Every literal holds one character of its own (the image packs one-letter
// literals 8 bytes apart), so the test sees which one was chosen.
std::map<uint32_t, std::string> g_texts;
// The text is made on the first request for an address and kept, so the fixture and a test's
// expectations agree on it whichever asks first. Two names for one address share one character,
// and two different addresses cannot. The map outlives a single test, so a character depends on
// the order of first requests, and expectations must go through this function rather than spell it
// out.
std::string lit_text(uint32_t addr) {
    auto it = g_texts.find(addr);
    if (it != g_texts.end()) return it->second;
    // The size is read before the new entry goes in, so the first address gets U+4E00, the second
    // U+4E01 and so on.
    uint32_t cp = 0x4E00u + (uint32_t)g_texts.size();  // three UTF-8 bytes, one code unit
    // For U+4E00 the bytes are E4 B8 80. This three-byte form is right from U+0800 to U+FFFF, far
    // beyond what the few dozen addresses here can reach.
    std::string t = {(char)(0xE0 | (cp >> 12)), (char)(0x80 | ((cp >> 6) & 0x3F)), (char)(0x80 | (cp & 0x3F))};
    g_texts[addr] = t;
    return t;
}

class InputKeyNames : public ::testing::Test {
protected:
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        module_arrays();
        // JoyNamePrefix is not in the list because it is expected to be the address of key 36's
        // literal, 0x428768. Were it another address, lit_text would give it a fresh character and
        // the row for code 36 would fail.
        const uint32_t lits[] = {
            0x42A538, 0x429AC4, 0x428378, 0x42723C, 0x42724C, 0x428388, 0x411B00, 0x411414, 0x40F814, 0x428F10,
            0x429E8C, 0x428D24, 0x42856C, 0x428768, 0x427DD0, 0x4281A8, 0x427FBC, 0x411328, 0x427A04, 0x412C2C,
            0x427820, 0x410600, 0x4128A4, 0x4268DC, 0x426AB0, 0x426AB8, 0x4266E8, 0x4266F0, 0x4266F8, 0x426700,
            0x412078, 0x426520, 0x425F64, 0x425F6C, 0x425F74, 0x425F7C, 0x425BA4, 0x425BAC, 0x425BB4, 0x412070,
            0x425D88, 0x425608, 0x42523C, 0x424C94, 0x4248BC, 0x4244F4, 0x423F54, 0x41F268, 0x423D58, 0x423168,
            0x425424, 0x423D6C, 0x423354, 0x4229B4, 0x422D90, 0x422BA4, 0x424140, 0x4223F8, 0x421888, 0x4212C8,
            0x4210E0, 0x41FDB0, 0x41FDC4, 0x422BB8, 0x420B2C, 0x41FBE0, 0x41F9F8, 0x422DA4, 0x41F43C,
            lit::EmptyString, lit::JoyLeftName, lit::JoyUpName, lit::JoyRightName, lit::JoyDownName,
            lit::JoyButtonInfix, lit::JoyButtonSuffix,
        };
        for (uint32_t a : lits) gi_lit_bstr(a, lit_text(a).c_str());
    }
    // The code goes in by value as the one argument, hence the 4 bytes removed. The returned
    // string belongs to the caller, so it is copied and then freed on each call.
    std::string name(int32_t code) {
        int removed = -1;
        uint32_t b = kit_call(0x578820, {(uint32_t)code}, &removed);
        EXPECT_EQ(removed, 4);
        EXPECT_NE(b, 0u);
        std::string s = kit_read_bstr(b);
        bstr_free(b);
        return s;
    }
};

TEST_F(InputKeyNames, CodesGiveTheirNames) {
    const std::string J = lit_text(lit::JoyNamePrefix), L = lit_text(lit::JoyLeftName),
                      U = lit_text(lit::JoyUpName), R = lit_text(lit::JoyRightName),
                      D = lit_text(lit::JoyDownName), I = lit_text(lit::JoyButtonInfix),
                      S = lit_text(lit::JoyButtonSuffix);
    // Joystick codes count from zero but the names count from one: 246 is 216 + 30, button "31" of
    // joystick "1", and 282 is 216 + 35 + 31, button "32" of joystick "2". The rows at 211 + 1,
    // 247 and 283 sit on the borders between the ranges.
    struct { int32_t code; std::string want; } rows[] = {
        {0, lit_text(lit::EmptyString)},
        {28, "28"},                       // Enter has no literal
        {59, "59"},                       // F1
        {300, "300"},
        {-5, "-5"},
        {1, lit_text(0x41F43C)},          // Escape
        {57, lit_text(0x424140)},         // Space
        {200, lit_text(0x42A538)},        // up arrow
        {36, J},                          // J: the same literal as the joystick prefix
        {44, lit_text(0x4266F8)},         // Z
        {21, lit_text(0x426700)},         // Y
        {11, lit_text(0x412070)},         // digit 0
        {156, lit_text(0x425424)},        // keypad Enter
        {212, J + "1" + L},
        {213, J + "1" + U},
        {214, J + "1" + R},
        {215, J + "1" + D},
        {216, J + "1" + I + "1" + S},
        {246, J + "1" + I + "31" + S},
        {247, J + "2" + L},               // button 32 of joystick 1 and left of joystick 2: the later test wins
        {250, J + "2" + D},
        {251, J + "2" + I + "1" + S},
        {282, J + "2" + I + "32" + S},
        {283, "283"},
    };
    for (auto& r : rows) EXPECT_EQ(name(r.code), r.want) << r.code;
}

TEST_F(InputKeyNames, EveryKeyboardCodeWithoutALiteralIsItsNumber) {
    // The 69 keyboard codes with a literal, each with its own; the other codes
    // 1..211 are numbers.
    const struct { int32_t code; uint32_t lit; } keys[] = {
        {200, 0x42A538}, {208, 0x429AC4}, {203, 0x428378}, {205, 0x42723C}, {30, 0x42724C}, {48, 0x428388},
        {46, 0x411B00}, {32, 0x411414}, {18, 0x40F814}, {33, 0x428F10}, {34, 0x429E8C}, {35, 0x428D24},
        {23, 0x42856C}, {36, 0x428768}, {37, 0x427DD0}, {38, 0x4281A8}, {50, 0x427FBC}, {49, 0x411328},
        {24, 0x427A04}, {25, 0x412C2C}, {16, 0x427820}, {19, 0x410600}, {31, 0x4128A4}, {20, 0x4268DC},
        {22, 0x426AB0}, {47, 0x426AB8}, {17, 0x4266E8}, {45, 0x4266F0}, {44, 0x4266F8}, {21, 0x426700},
        {2, 0x412078}, {3, 0x426520}, {4, 0x425F64}, {5, 0x425F6C}, {6, 0x425F74}, {7, 0x425F7C},
        {8, 0x425BA4}, {9, 0x425BAC}, {10, 0x425BB4}, {11, 0x412070}, {79, 0x425D88}, {80, 0x425608},
        {81, 0x42523C}, {75, 0x424C94}, {76, 0x4248BC}, {77, 0x4244F4}, {71, 0x423F54}, {72, 0x41F268},
        {73, 0x423D58}, {82, 0x423168}, {156, 0x425424}, {15, 0x423D6C}, {58, 0x423354}, {42, 0x4229B4},
        {29, 0x422D90}, {56, 0x422BA4}, {57, 0x424140}, {184, 0x4223F8}, {157, 0x421888}, {54, 0x4212C8},
        {14, 0x4210E0}, {210, 0x41FDB0}, {211, 0x41FDC4}, {207, 0x422BB8}, {199, 0x420B2C}, {201, 0x41FBE0},
        {209, 0x41F9F8}, {78, 0x422DA4}, {1, 0x41F43C},
    };
    static_assert(sizeof keys / sizeof keys[0] == 69, "69 named keys");
    std::map<int32_t, uint32_t> by_code;
    for (auto& k : keys) by_code[k.code] = k.lit;
    // The static_assert counts rows, while this counts distinct codes: a code entered twice would
    // overwrite its map entry and leave fewer than 69.
    ASSERT_EQ(by_code.size(), 69u);
    int named = 0;
    for (int32_t c = 1; c <= 211; c++) {
        std::string s = name(c);
        auto it = by_code.find(c);
        if (it == by_code.end()) {
            EXPECT_EQ(s, std::to_string(c));
            continue;
        }
        EXPECT_EQ(s, lit_text(it->second)) << c;
        named++;
    }
    // A table entry outside 1..211 would never be visited by the loop, so the count shows that the
    // whole table was really compared.
    EXPECT_EQ(named, 69);
    EXPECT_EQ(kit_log_count("jogo:"), 0);
}

}  // namespace
