// The string field splitter.
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "vbrt/bstr.h"

namespace {

// Runs the splitter on guest strings with the MissingField literal set to a marker, so that an
// empty field and a field past the end give different texts.
class Splitter : public ::testing::Test {
protected:
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        gi_lit_bstr(lit::MissingField, "<nenhum>");  // a text no field of the table has
    }
    // Calls the procedure at 0x576270 and returns the text it leaves in the result Variant. A null
    // other passes a missing Variant, so delim alone splits. The call must remove its five
    // argument words (20 bytes) and return the result's address in eax.
    std::string field(const char* text, int32_t n, const char* delim, const char* other) {
        uint32_t result = kit_alloc(16);
        gm_wr16(result, 2);  // whatever the caller's Variant held is replaced
        // The delimiter goes by reference, as a cell holding the string pointer, while the text
        // passes its pointer directly.
        uint32_t dvar = kit_alloc(4);
        gm_wr32(dvar, kit_bstr(delim));
        uint32_t ov = other ? gi_var_str(other) : gi_var_missing();
        int removed = -1;
        uint32_t eax = kit_call(0x576270, {result, kit_bstr(text), (uint32_t)n, dvar, ov}, &removed);
        EXPECT_EQ(removed, 20);
        EXPECT_EQ(eax, result);
        return gi_var_text(result);
    }
};

// Fields count from 1 and lose their outer spaces. An empty field is still a field: "a||c" gives
// "" for n = 2, while n = 4 on "a|b|c" gives the marker.
TEST_F(Splitter, Cases) {
    struct { const char* text; int32_t n; const char* delim; const char* other; const char* want; } rows[] = {
        {"a|b|c", 1, "|", nullptr, "a"},
        {"a|b|c", 2, "|", nullptr, "b"},
        {"a|b|c", 3, "|", nullptr, "c"},
        {"a|b|c", 4, "|", nullptr, "<nenhum>"},
        {"a|b|c", 0, "|", nullptr, "<nenhum>"},
        {"a|b|c", -1, "|", nullptr, "<nenhum>"},
        {"a | b |c", 2, "|", nullptr, "b"},
        {"a||c", 2, "|", nullptr, ""},
        {"a||c", 3, "|", nullptr, "c"},
        {"", 1, "|", nullptr, ""},
        {"", 2, "|", nullptr, "<nenhum>"},
        {"a;b|c", 1, "|", ";", "a"},
        {"a;b|c", 2, "|", ";", "b"},
        {"a;b|c", 3, "|", ";", "c"},
        {"a;b|c", 1, "|", nullptr, "a;b"},
        {"a|b;c", 2, "|", ";", "b"},
        {"x::y", 2, "::", nullptr, ":y"},      // the rest of a long delimiter stays with the next field
        {"  lone  ", 1, "|", nullptr, "lone"},
        {"a|b|", 3, "|", nullptr, ""},
    };
    for (auto& r : rows)
        EXPECT_EQ(field(r.text, r.n, r.delim, r.other), r.want)
            << r.text << " n=" << r.n << " other=" << (r.other ? r.other : "-");
}

}  // namespace
