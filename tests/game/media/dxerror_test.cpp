// The DirectX error report on a recording error window: the texts of a
// known number, of a built description, of the zero rows, of a number or a
// selector that picks no row, the log lines, and the window centred on the
// screen and shown modally.
#include <map>
#include "lifecycle_kit.h"
#include "vbrt/variant.h"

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
        };
        for (const auto& l : lits) gi_lit_bstr(l.first, l.second);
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
// holds, and a row whose texts are not known here.
TEST_F(DxError, NoRowGivesTheUnknownTexts) {
    const struct { int32_t number; uint32_t sel; } cases[] = {
        {5, 7}, {5, 0xFFFFFFFFu}, {0x1234, 2}, {(int32_t)0x80004005, 2}};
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
    report((int32_t)0x80004005, 2);
    EXPECT_EQ(kit_log_count("0x80004005"), 1);
}

TEST_F(DxError, NoLogLinesWhileTheLogIsOff) {
    gm_wr16(gd::LogEnabled, 0);
    report((int32_t)0x887601C2, 2);
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(texts["code"], "-2005532222");
    EXPECT_EQ(shows, 1);
}

}  // namespace
