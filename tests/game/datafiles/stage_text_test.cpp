// The stage text field: bytes of an open stage data file to a trimmed String,
// the seven letters replaced by the image's literals.
#include <gtest/gtest.h>
#include <string>
#include "kit/array_desc.h"
#include "kit/gameimg.h"
#include "kit/vfs_fixture.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"
#include "vbrt/typedio.h"
#include "vbrt/vbfile.h"

namespace {

constexpr uint32_t kProc = 0x4C7010u;
constexpr uint32_t kFile = 3;


// The texts the image gives the seven letters (any texts will do: the
// procedure must copy whatever the literal holds).
const struct { uint32_t lit; const char* text; } kLetters[] = {
    {lit::TextLowerUUmlaut, "ue"}, {lit::TextUpperUUmlaut, "UE"}, {lit::TextLowerAUmlaut, "ae"},
    {lit::TextUpperAUmlaut, "AE"}, {lit::TextLowerOUmlaut, "oe"}, {lit::TextUpperOUmlaut, "OE"},
    {lit::TextSharpS, "ss"},
};

class StageText : public ::testing::Test {
protected:
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        for (const char* n : {"__vbaRedim", "__vbaGetOwner3", "__vbaGet3", "__vbaUbound", "__vbaErase"}) gi_import(n);
        roots = vfs_make_roots();
        gi_lit_bstr(lit::EmptyString, "");
        for (const auto& l : kLetters) gi_lit_bstr(l.lit, l.text);
        // A dynamic Byte array whose elements a Binary Get reads as they are.
        uint32_t owner = kit_owner(4).dyn_array(0, OK_BYTES4, 1, OF_FIXED).build();
        gmem_move(lit::ByteArrayDescriptor, owner, 22, "test");
        me = gi_form1();
        file_var = kit_alloc(4);
        n_var = kit_alloc(4);
        out = kit_alloc(4);
        gm_wr16(file_var, kFile);
    }
    void TearDown() override { vbfile_reset_for_tests(); }

    // The stage file holds `bytes`; it is opened For Binary as number 3.
    void open(const std::string& bytes) {
        vfs_write(roots.temp + "/stage.dat", bytes);
        kit_call(kit_thunk("__vbaFileOpen"), {VBF_BINARY, 0xFFFFFFFFu, kFile, kit_bstr("C:\\TEMP\\stage.dat")});
        ASSERT_NE(vbfile_find(kFile), nullptr) << kit_log_text();
    }
    // One call with count n; the result's code units.
    std::u16string text(int32_t n) {
        gm_wr32(n_var, (uint32_t)n);
        gm_wr32(out, 0x0BADF00Du);
        gi_result r = gi_run(kProc, {me, file_var, n_var, out});
        EXPECT_EQ(r.exit, 0);
        EXPECT_EQ(r.eax, 0u);
        uint32_t b = gm_rd32(out), len = b ? gm_rd32(b - 4) / 2 : 0;
        std::u16string s;
        for (uint32_t k = 0; k < len; k++) s.push_back((char16_t)gm_rd16(b + 2 * k));
        return s;
    }
    int64_t pos() { return vbfile_tell(vbfile_find(kFile)); }

    vfs_fixture_roots roots;
    uint32_t me = 0, file_var = 0, n_var = 0, out = 0;
};

TEST_F(StageText, ConvertsTrimsAndAdvances) {
    const struct { std::string bytes; std::u16string want; } cases[] = {
        {"", u""},                                     // n = 0 reads nothing
        {"\xFC" "b", u"ueb"},                          // a letter, then a plain byte
        {"  a b\t  ", u"a b\t"},                       // spaces at both ends only; the tab stays
        {"\xFC\xDC\xE4\xC4\xF6\xD6\xDF", u"ueUEaeAEoeOEss"},
        {"\x80\xA0\xE9\xFF", u"\u0080\u00A0\u00E9\u00FF"},  // other high bytes are their own codes
        {" \xDF ", u"ss"},                             // the trim runs after the replacement
    };
    std::string file;
    for (const auto& c : cases) file += c.bytes;
    file += "TAIL";
    open(file);
    int64_t at = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case of " << c.bytes.size() << " bytes at " << at);
        EXPECT_EQ(text((int32_t)c.bytes.size()), c.want);
        at += (int64_t)c.bytes.size();
        EXPECT_EQ(pos(), at);
    }
    EXPECT_EQ(text(4), u"TAIL");
}

TEST_F(StageText, PastTheEndGivesCodeZero) {
    open(" ab");
    std::u16string want = u"ab";
    want.push_back(u'\0');
    want.push_back(u'\0');
    EXPECT_EQ(text(5), want);  // the zeros are not spaces: the trim keeps them
}

// A negative count is the ReDim's fatal error (in a game run the run ends
// there); nothing is read and no host fault follows.
TEST_F(StageText, NegativeCountReadsNothing) {
    open("xyz");
    for (int32_t n : {-1, -2, INT32_MIN}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(text(n), u"");
        EXPECT_EQ(pos(), 0);
    }
    EXPECT_GE(kit_log_count("ReDim"), 1) << kit_log_text();
    EXPECT_EQ(text(3), u"xyz");
}

}  // namespace
