// The whole-game kit's own checks: a road that reads an image literal the
// kit never wrote fails its test naming the address, a text longer than the
// image's room for it is told, and the error-class lines of the log count as
// faults unless a test names them.
#include "whole_kit.h"
#include <gtest/gtest-spi.h>
#include "game/common/gamedata.h"
#include "game/common/gk.h"

namespace wgk {
namespace {

enum : uint32_t { UNWRITTEN_SINGLE = 0x402004u, UNWRITTEN_TEXT = 0x41E33Cu, UNWRITTEN_JUMP = 0x53D1F0u };

class ImageKit : public ::testing::Test {
protected:
    void SetUp() override {
        gi_machine();
        write_image();
    }
    void TearDown() override { image_check_off(); }
};

TEST_F(ImageKit, AReadOfAnAddressTheKitNeverWroteFailsNamingIt) {
    // The kit's own values read as written, without a failure.
    EXPECT_EQ(gk_lit_r8(0x401870u), 10.0);
    EXPECT_EQ(kit_read_bstr(gk_lit_bstr(lit::ConfigVersion)), "10");
    EXPECT_EQ(gk_lit_jump(0x4E099Cu, 1), 0x4E017Du);
    // The image's other bytes hold the pattern, not zeros.
    EXPECT_EQ(gm_rd8(UNWRITTEN_SINGLE), IMAGE_PATTERN);
    EXPECT_EQ(gm_rd8(UNWRITTEN_TEXT - 4), IMAGE_PATTERN);
    float f = -1;
    EXPECT_NONFATAL_FAILURE(f = gk_lit_r4(UNWRITTEN_SINGLE), "Single at 0x402004");
    // The run goes on as over a zero, and the address is told once.
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(gk_lit_r4(UNWRITTEN_SINGLE), 0.0f);
    uint32_t t = 0;
    EXPECT_NONFATAL_FAILURE(t = gk_lit_bstr_dup(UNWRITTEN_TEXT), "text at 0x41E33C");
    EXPECT_EQ(kit_read_bstr(t), "");
    EXPECT_NONFATAL_FAILURE(gk_lit_jump(UNWRITTEN_JUMP, 2), "jump-table entry at 0x53D1F8");
}

TEST_F(ImageKit, ATextLongerThanItsRoomIsToldWithTheAddressWhereTheNextOneBegins) {
    // A text's room ends at the length word of the next text of the image,
    // whether or not the kit writes that one.
    EXPECT_EQ(image_text_overrun(0x412884u, " first failed"), "");
    EXPECT_EQ(image_text_overrun(0x412884u, " first start failed"),
              "runs to 0x4128AC, past 0x4128A0 where the image's 0x4128A4 begins");
    EXPECT_EQ(image_text_overrun(0x41E320u, "a text of twelve"),
              "runs to 0x41E342, past 0x41E338 where the image's 0x41E33C begins");
    // Before a number or an interface the room ends at its address.
    EXPECT_EQ(image_text_overrun(0x42A750u, "GUID_SysKeyboard"), "");
    EXPECT_EQ(image_text_overrun(0x42A750u, "GUID_SysKeyboard12"),
              "runs to 0x42A776, past 0x42A774 where the image's 0x42A774 begins");
}

TEST(WholeKitFaults, EveryErrorClassLineCountsUnlessTheTestNamesIt) {
    const struct { const char* line; bool fault; } cases[] = {
        {"rtvb: Mid$: início 0 fora do intervalo", true},
        {"rtvb: saída com código 0", false},
        {"TRAP dispatch: alvo 0x00000000 desconhecido (esp=0x003ffd00, retorno=0x004e0123)", true},
        {"jogo: g_004C72C0 sprite set: índice 9 fora dos limites do array 0x10000010 (ignorado)", true},
        {"jogo: g_0050B710: a nave 0 bateu 9 vezes num só quadro (para)", true},
        {"dx7: CreateSurfaceFromFile: não abriu \"C:\\TEMP\\kpx\\status~\\T111.png\" (de 0x004f3800)", true},
        {"dx7: CreateSurfaceFromFile \"C:\\TEMP\\kpx\\status~\\T011.png\" 16x16 (arquivo 16x16) caps 0x40 -> #12", false},
        {"som: CreateSoundBufferFromFile falhou para \"C:\\TEMP\\kpx\\Sound.kpa~\\s00.wav\"", true},
        {"jogo: método +0x0BC (interface 0x0040e34c) chamado em Nothing: erro 91", true},
        {"vb: HRESULT 0x80004005 em DirectDraw7+0x20 (chamado de 0x004f3900): Err.Number definido", true},
        {"vb: Err.Raise 5 (de 0x00512345): seguindo como Resume Next", true},
        {"gmem: bstr_dup: intervalo inválido 0x004128a4+0x347f00", true},
        {"vb: Open \"C:\\APPDATA\\x.dat\" #1 modo 0x20 -> FALHOU", true},
        {"vb: Open \"C:\\APPDATA\\x.dat\" #1 modo 0x20 -> ok", false},
        {"vb: Type 0x0040ce4c: campo de tipo 0xa7a7 desconhecido", true},
        {"kpa: não abriu C:\\QUORB\\Data\\x.kpa", true},
        {"heap: free inválido 0x10000020", true},
        {"jogo> m.ogg start again failed", false},
        {"som: não abriu a música \"C:\\QUORB\\Sound\\m.ogg\" (erro 0)", false},   // the kit makes no music
    };
    for (const auto& c : cases) {
        const std::vector<std::string> got = fault_lines({c.line}, {});
        EXPECT_EQ(got.size(), c.fault ? 1u : 0u) << c.line;
    }
    // A line the test names as expected is no fault; the others stay.
    const std::vector<std::string> log = {"dx7: CreateSurfaceFromFile: não abriu \"C:\\TEMP\\a.png\" (de 0x004f3800)",
                                          "dx7: CreateSurfaceFromFile: não abriu \"C:\\TEMP\\b.png\" (de 0x004f3800)"};
    EXPECT_EQ(fault_lines(log, {"a.png"}), std::vector<std::string>{log[1]});
}

}  // namespace
}  // namespace wgk
