// The DirectX error report on a recording error window: the texts of a
// known number, of a built description, of the zero rows, of a number or a
// selector that picks no row, the log lines, and the window centred on the
// screen and shown modally.
#include <map>
#include "lifecycle_kit.h"
#include "game/media/media_internal.h"
#include "vbrt/variant.h"

// The DirectDraw chain's keys in the image's order.
const uint32_t kDdrawKeys[] = {
    0x00000000u, 0x88760005u, 0x8876023Eu, 0x8876000Au, 0x88760014u, 0x88760249u, 0x88760247u, 0x887601B3u,
    0x88760280u, 0x88760294u, 0x88760237u, 0x88760190u, 0x88760028u, 0x8876026Cu, 0x887602BBu, 0x88760232u,
    0x88760037u, 0x88760245u, 0x887602B3u, 0x80004005u, 0x8876005Au, 0x8876023Bu, 0x8876023Au, 0x8876024Cu,
    0x8876005Fu, 0x88760064u, 0x8876006Eu, 0x88760231u, 0x88760078u, 0x88760082u, 0x00000005u, 0x88760091u,
    0x88760243u, 0x88760096u, 0x88760209u, 0x88760250u, 0x887600A0u, 0x887602B2u, 0x887600AAu, 0x887600B4u,
    0x8876023Fu, 0x887600CDu, 0x88760238u, 0x887600D2u, 0x887600D7u, 0x887600DCu, 0x887600D4u, 0x8876024Au,
    0x88760240u, 0x88760233u, 0x887600DEu, 0x88760235u, 0x887600E1u, 0x887600E6u, 0x8876025Au, 0x887600F0u,
    0x88760239u, 0x8876024Fu, 0x887600FAu, 0x88760276u, 0x88760258u, 0x88760104u, 0x8876023Cu, 0x8876023Du,
    0x88760118u, 0x88760122u, 0x887600B5u, 0x88760136u, 0x887600B6u, 0x8876013Cu, 0x8876013Du, 0x88760140u,
    0x88760244u, 0x8876014Au, 0x88760246u, 0x887600FFu, 0x800401F0u, 0x88760259u, 0x88760248u, 0x887602A8u,
    0x8876024Du, 0x8876014Fu, 0x88760154u, 0x8876015Eu, 0x88760168u, 0x00000007u, 0x8876017Cu, 0x8876010Eu,
    0x8876017Eu, 0x88760180u, 0x88760241u, 0x88760183u, 0x88760234u, 0x88760236u, 0x8876019Au, 0x887601A4u,
    0x887601AEu, 0x887601B8u, 0x887601C2u, 0x887601CCu, 0x887601D6u, 0x887601E0u, 0x887601EAu, 0x80004001u,
    0x887601FEu, 0x88760208u, 0x8876024Eu, 0x88760219u, 0x887602B7u, 0x8876021Cu, 0x8876024Bu, 0x88760230u,
};
const size_t kDdrawRows = sizeof kDdrawKeys / sizeof kDdrawKeys[0];
enum : uint32_t {
    DDRAW_CHAIN = 0x56D8BFu, DDRAW_END = 0x570A52u,   // the chain's code, up to the next chain
    ROW_TEXTS = 0x430000u,                            // where the fixture puts the other rows' literals
    KEYLESS_NAME = 0x421EF0u, KEYLESS_DESC = 0x421F1Cu, KEYLESS_AFTER = 60,
};
// The literals of DirectDraw row i: the known rows' own, the others the fixture's.
uint32_t ddraw_name(size_t i) {
    switch (kDdrawKeys[i]) {
    case 0x00000000u: return 0x41C284u;
    case 0x00000005u: return 0x41C320u;
    case 0x887601C2u: return 0x421444u;
    default: return ROW_TEXTS + 0x80u * (uint32_t)i;
    }
}
uint32_t ddraw_desc(size_t i) {
    switch (kDdrawKeys[i]) {
    case 0x00000000u: return 0x41C618u;
    case 0x00000005u: return 0x41C34Cu;
    case 0x887601C2u: return 0x4214C8u;
    default: return ROW_TEXTS + 0x80u * (uint32_t)i + 0x40u;
    }
}
std::string hex(uint32_t v) {
    char b[16];
    snprintf(b, sizeof b, "%08X", v);
    return b;
}

// Machine code shaped as the game's chain: per row, the key into a constant
// Variant of type 0x8003 and __vbaVarTstEq, a jump past the body when not
// equal, then the body: the name and the description each into a String
// Variant (type 8) and copied, the key as the code, a jump to the end.
struct code_writer {
    uint32_t at;
    void b(std::initializer_list<uint8_t> v) {
        for (uint8_t x : v) gm_wr8(at++, x);
    }
    void d(uint32_t v) {
        gm_wr32(at, v);
        at += 4;
    }
    void mov_local(uint8_t disp, uint32_t imm) { b({0xC7, 0x45, disp}), d(imm); }
    void call(uint32_t slot) { b({0xFF, 0x15}), d(slot); }
    // tst 0: through esi, which the procedure loaded with the import's slot.
    void test(uint32_t key, uint32_t tst) {
        mov_local(0xBC, key);
        mov_local(0xB4, 0x8003);
        b({0x8D, 0x55, 0xB4, 0x8D, 0x45, 0xCC, 0x52, 0x50});   // lea edx, lea eax, push, push
        if (tst) call(tst);
        else b({0xFF, 0xD6});                                  // call esi
        b({0x66, 0x85, 0xC0, 0x0F, 0x84}), d(0);              // test ax, ax; jz over the body
    }
    void body(uint32_t name, uint32_t desc, uint32_t key, uint32_t copy) {
        for (uint32_t text : {name, desc}) {
            mov_local(0x9C, text);
            mov_local(0x94, 8);
            call(copy);
        }
        mov_local(0x9C, key);
        mov_local(0x94, 3);
        b({0xE9}), d(0);
    }
};

using namespace mediat;

namespace {

class DxError : public LifecycleTest {
protected:
    std::map<std::string, std::string> texts;   // control -> last text written
    std::vector<std::string> order;             // the controls in writing order
    float left = -1, top = -1;
    int shows = 0;
    uint32_t form = 0;

    uint32_t text_control(const char* name, uint32_t slot) {
        std::string n = name;
        return gi_object(gi_name(std::string("ctl.") + name),
                         {{slot, "Text", 1, 0,
                           [this, n](guest_cpu*, const std::vector<uint32_t>& a) {
                               texts[n] = kit_read_bstr(a[1]);
                               order.push_back(n);
                               return 0u;
                           }}},
                         64, name);
    }
    void SetUp() override {
        LifecycleTest::SetUp();
        uint32_t detail = text_control("detail", 0xA4), code = text_control("code", 0x54);
        uint32_t name = text_control("name", 0x54), title = text_control("title", 0x54);
        auto single = [](float v) {
            return [v](guest_cpu*, const std::vector<uint32_t>& a) {
                gm_wrf(a[1], v);
                return 0u;
            };
        };
        form = gi_object("ErrorForm",
                         {{0x304, "detail", 0, detail},
                          {0x308, "code", 0, code},
                          {0x314, "name", 0, name},
                          {0x318, "title", 0, title},
                          {0x80, "Width", 1, 0, single(6000)},
                          {0x88, "Height", 1, 0, single(3000)},
                          {0x74, "Left", 1, 0,
                           [this](guest_cpu*, const std::vector<uint32_t>& a) {
                               left = u2f(a[1]);
                               return 0u;
                           }},
                          {0x7C, "Top", 1, 0,
                           [this](guest_cpu*, const std::vector<uint32_t>& a) {
                               top = u2f(a[1]);
                               return 0u;
                           }},
                          {0x2B0, "Show", 8, 0,
                           [this](guest_cpu*, const std::vector<uint32_t>& a) {
                               EXPECT_EQ(a[1] & 0xFFFF, 3u);    // Modal: a Long Variant holding 1
                               EXPECT_EQ(a[3], 1u);
                               EXPECT_EQ(a[5] & 0xFFFF, 10u);   // the owner omitted
                               EXPECT_EQ(a[7], 0x80020004u);
                               shows++;
                               return 0u;
                           }}},
                         64, "form");
        gm_wr32(gd::ErrorFormInstance, form);
        uint32_t screen = gi_object("Screen", {{0x98, "Width", 1, 0, single(12000)}, {0x50, "Height", 1, 0, single(9000)}},
                                    64, "screen");
        uint32_t global = gi_object("Global", {{0x18, "Screen", 1, 0,
                                                [screen](guest_cpu*, const std::vector<uint32_t>& a) {
                                                    gm_wr32(a[1], screen);
                                                    return 0u;
                                                }}},
                                    64, "global");
        gm_wr32(gd::VbGlobalObject, global);
        gi_lit_r4(lit::ErrorFormCentreDivisor, 2.0f);
        gi_import_double("ErrorNumberText", 2, 0,
                         [](guest_cpu* cpu, const std::vector<uint32_t>& a) {
                             var_set_bstr(a[0], kit_bstr(("text of " + std::to_string(gm_rdi32(a[1] + 8))).c_str()));
                             (void)cpu;
                             return a[0];
                         },
                         lit::ErrorNumberTextSlot);
        gi_lit_jump(lit::DxErrorChains, {0x56A616, 0x56C79C, 0x56D8BF, 0x570A52, 0x571819, 0x5731F7, 0x574B79});
        const std::pair<uint32_t, const char*> lits[] = {
            {0x42A2D0, "first"},        {0x42A2EC, "unknown"},     {0x42A304, "UNKNOWN"},  {0x42A418, "FOUND"},
            {0x40FD9C, ";"},            {0x413648, " | "},         {0x421444, "SURFLOST"}, {0x4214C8, "surface lost"},
            {0x415FE0, "name2BC"},      {0x416014, "a"},           {0x4160B8, "b"},        {0x4160D8, "c"},
            {0x41C284, "dd zero"},      {0x4263D0, "dp zero"},     {0x429240, "ds zero"},  {0x41C618, "no error"},
            {0x4236FC, "di pair"},      {0x423AF4, "di pair text"},
            {0x41C320, "five"},         {0x41C34C, "five text"},
        };
        for (const auto& l : lits) gi_lit_bstr(l.first, l.second);
        ddraw_chain();
        md_dxerror_forget_logged();
    }
    // The DirectDraw chain's code, with one keyless pair among its rows, and
    // the texts of the rows the fixture names.
    // by_register: the import's slot loaded into esi at the procedure's
    // start, and every test a call through esi.
    void ddraw_chain(uint32_t changed_row = UINT32_MAX, uint32_t changed_name = 0, bool by_register = false) {
        uint32_t tst = gi_import("__vbaVarTstEq");
        const uint32_t copy = gi_import("__vbaVarCopy");
        code_writer start{0x56A4E0u};
        start.b({0x55, 0x8B, 0xEC});                            // push ebp; mov ebp, esp
        if (by_register) {
            start.b({0x8B, 0x35}), start.d(tst);                // mov esi, [slot]
            tst = 0;
        } else {
            start.b({0x90, 0x90, 0x90, 0x90, 0x90, 0x90});
        }
        code_writer w{DDRAW_CHAIN};
        w.call(gi_import("__vbaVarVargNofree"));
        for (size_t i = 0; i < kDdrawRows; i++) {
            if (i == KEYLESS_AFTER) {
                w.test(0, tst);
                w.body(KEYLESS_NAME, KEYLESS_DESC, 0, copy);
            }
            w.test(kDdrawKeys[i], tst);
            w.body(i == changed_row ? changed_name : ddraw_name(i), ddraw_desc(i), kDdrawKeys[i], copy);
            if (ddraw_name(i) >= ROW_TEXTS) {
                gi_lit_bstr(ddraw_name(i), ("name " + hex(kDdrawKeys[i])).c_str());
                gi_lit_bstr(ddraw_desc(i), ("desc " + hex(kDdrawKeys[i])).c_str());
            }
        }
        ASSERT_LE(w.at, (uint32_t)DDRAW_END);
        gi_lit_bstr(KEYLESS_NAME, "keyless");
        gi_lit_bstr(KEYLESS_DESC, "keyless text");
    }
    // One report of (number, selector, context).
    void report(int32_t number, uint32_t selector, const char* context = "ctx") {
        texts.clear();
        order.clear();
        logs.clear();
        uint32_t v = kit_alloc(16);
        var_set_i4(v, number);
        uint32_t sel = kit_alloc(4), ctx = kit_alloc(4);
        gm_wr32(sel, selector);
        gm_wr32(ctx, kit_bstr(context));
        proc(0x56A4E0, {v, sel, ctx}, 3);
    }
};

TEST_F(DxError, KnownNumberFillsTheWindowLogsAndShows) {
    report((int32_t)0x887601C2, 2);
    EXPECT_EQ(order, (std::vector<std::string>{"title", "name", "detail", "code"}));
    EXPECT_EQ(texts["title"], "FOUND");
    EXPECT_EQ(texts["name"], "SURFLOST");
    EXPECT_EQ(texts["detail"], "surface lost |  | ctx");
    EXPECT_EQ(texts["code"], "-2005532222");
    EXPECT_EQ(logs, (std::vector<std::string>{"first", "SURFLOST;-2005532222;surface lost |  | ctx"}));
    EXPECT_EQ(left, 3000.0f);   // 12000 / 2 - 6000 / 2
    EXPECT_EQ(top, 3000.0f);    // 9000 / 2 - 3000 / 2
    EXPECT_EQ(shows, 1);
}

TEST_F(DxError, BuiltDescriptionQuotesTheMiddleLiteral) {
    report((int32_t)0x887602BC, 0, "");
    EXPECT_EQ(texts["name"], "name2BC");
    EXPECT_EQ(texts["detail"], "a\"b\"c |  | ");   // an empty context: the text ends with the separator
    EXPECT_EQ(texts["code"], "-2005531972");
}

// Error 0: each chain's own zero row; DirectInput's chain has none and
// shows its keyless pair without a code.
TEST_F(DxError, ZeroRowsByChain) {
    const struct { uint32_t sel; const char* name; const char* detail; const char* code; } cases[] = {
        {2, "dd zero", "no error |  | ctx", "0"},
        {5, "dp zero", "no error |  | ctx", "0"},
        {6, "ds zero", "no error |  | ctx", "0"},
        {3, "di pair", "di pair text |  | ctx", ""},
    };
    for (const auto& c : cases) {
        report(0, c.sel);
        EXPECT_EQ(texts["name"], c.name) << c.sel;
        EXPECT_EQ(texts["detail"], c.detail) << c.sel;
        EXPECT_EQ(texts["code"], c.code) << c.sel;
        EXPECT_EQ(texts["title"], "FOUND") << c.sel;
    }
}

// No row: a selector above 6 (read unsigned, so -1 too), a number no row
// holds, and a row of a chain whose code the fixture leaves out. Every row
// of the DirectDraw chain, the one the game uses, shows its own texts.
TEST_F(DxError, NoRowGivesTheUnknownTexts) {
    for (size_t i = 0; i < kDdrawRows; i++) {
        const int32_t n = (int32_t)kDdrawKeys[i];
        report(n, 2);
        const std::string want = kit_read_bstr(ddraw_name(i)), desc = kit_read_bstr(ddraw_desc(i));
        EXPECT_EQ(texts["title"], "FOUND") << hex(n);
        EXPECT_EQ(texts["name"], want) << hex(n);
        EXPECT_EQ(texts["detail"], desc + " |  | ctx") << hex(n);
        EXPECT_EQ(texts["code"], std::to_string(n)) << hex(n);
        EXPECT_EQ(logs.back(), want + ";" + std::to_string(n) + ";" + desc + " |  | ctx") << hex(n);
    }
    EXPECT_EQ(kit_read_bstr(ddraw_name(19)), "name 80004005");
    EXPECT_EQ(gi_call_count("ErrorNumberText"), 0);
    shows = 0;
    const struct { int32_t number; uint32_t sel; } cases[] = {
        {5, 7}, {5, 0xFFFFFFFFu}, {0x1234, 2}, {(int32_t)0x80004005, 5}};
    for (const auto& c : cases) {
        report(c.number, c.sel);
        std::string n = std::to_string(c.number);
        EXPECT_EQ(texts["title"], "UNKNOWN") << n;
        EXPECT_EQ(texts["name"], "unknown") << n;
        EXPECT_EQ(texts["detail"], "text of " + n + " |  | ctx") << n;
        EXPECT_EQ(texts["code"], n);
        EXPECT_EQ(shows, &c - cases + 1);
    }
    EXPECT_EQ(gi_call_count("ErrorNumberText"), 4);
    // The row without texts is logged once, however often it is reached.
    report((int32_t)0x80004005, 5);
    EXPECT_EQ(kit_log_count("0x80004005"), 1);
}

// The tests called through a register the procedure loaded with the
// import's slot read the same rows.
TEST_F(DxError, TestsCalledThroughARegisterReadTheSameRows) {
    ddraw_chain(UINT32_MAX, 0, true);
    for (size_t i : {(size_t)0, (size_t)19, kDdrawRows - 1}) {
        report((int32_t)kDdrawKeys[i], 2);
        EXPECT_EQ(texts["name"], kit_read_bstr(ddraw_name(i))) << i;
        EXPECT_EQ(texts["title"], "FOUND") << i;
    }
    EXPECT_EQ(kit_log_count("as suas 112 linhas"), 0);
}

// Code that does not read back as the chain's rows (a known row naming
// another literal) is not trusted: only the known rows keep their texts,
// and the chain is logged once.
TEST_F(DxError, AChainThatReadsOtherwiseKeepsOnlyTheKnownRows) {
    ddraw_chain(0, ROW_TEXTS);   // the zero row names another row's literal
    for (int k = 0; k < 2; k++) {
        report((int32_t)0x80004005, 2);
        EXPECT_EQ(texts["title"], "UNKNOWN");
        EXPECT_EQ(texts["name"], "unknown");
        report((int32_t)0x887601C2, 2);
        EXPECT_EQ(texts["name"], "SURFLOST");
        report(0, 2);
        EXPECT_EQ(texts["name"], "dd zero");
    }
    EXPECT_EQ(kit_log_count("as suas 112 linhas"), 1);
}

TEST_F(DxError, NoLogLinesWhileTheLogIsOff) {
    gm_wr16(gd::LogEnabled, 0);
    report((int32_t)0x887601C2, 2);
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(texts["code"], "-2005532222");
    EXPECT_EQ(shows, 1);
}

}  // namespace
