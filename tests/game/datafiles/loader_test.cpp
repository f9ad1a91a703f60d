// The picture loader: reuse by name, the three ways of making a surface, the
// source rectangle, the inversion of marked pictures, and its log lines.
#include <climits>
#include "df_fixture.h"
#include "kit/dx7_kit.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"

namespace dft {
namespace {

using R = rec::SpriteDefRecord;
using RC = rec::RectRecord;

uint32_t grey(int, int) { return 0x102030u; }
uint32_t mask_blue(int x, int) { return (uint32_t)(0x40 * x); }   // alpha 0, 0x40, 0x80, 0xC0 by column

class Loader : public PictureTest {
public:
    uint32_t surface(int32_t i) const { return gm_rd32(entry(i) + R::Surface); }
    std::string file_name(int32_t i) const { return kit_read_bstr(gm_rd32(entry(i) + R::FileName)); }
};

struct branch_case {
    const char* what;
    const char* file;          // picture to write (relative), "" for none
    const char* mask;          // mask picture to write, "" for none
    const char* name;          // name passed (relative to C:\QUORB\)
    int16_t as_texture, keyed;
    // Expected.
    int16_t is_texture;
    uint32_t flags, caps, caps2;   // of the last CreateSurfaceFromFile
    const char* opened;            // its file name (relative)
    int key_on; uint32_t key;      // colour key of the entry's surface
};

TEST_F(Loader, EachBranchMakesItsSurfaceAndKey) {
    const branch_case cases[] = {
        {"mask picture: alpha texture", "pics/ball.bmp", "pics/ball_m.bmp", "pics\\ball.bmp", -1, 0,
         -1, 0, 0, 0, nullptr, 0, 0},
        {"direct texture, not keyed", "pics/glow.png", "", "pics\\glow.png", -1, 0, -1, 7, 0x1000, 0x10,
         "pics\\glow.png", 0, 0},
        {"direct texture, keyed", "pics/glow.png", "", "pics\\glow.png", -1, -1, -1, 0x10007, 0x1000, 0x10,
         "pics\\glow.png", 1, 0},
        {"AsTexture 1: plain, black key", "pics/plain.bmp", "", "pics\\plain.bmp", 1, -1, 0, 7, 0x4040, 0,
         "pics\\plain.bmp", 1, 0},
        {"marked: plain, key -1", "pics/hud.bmp", "", "pics\\hud.bmp#I", -1, 0, 0, 7, 0x4040, 0, "pics\\hud.bmp",
         1, 0xFFFFFFFFu},
    };
    for (const branch_case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        picture(c.file, 4, 2, grey);
        if (*c.mask) picture(c.mask, 4, 2, mask_blue);
        int removed = 0;
        int32_t i = load(std::string("C:\\QUORB\\") + c.name, c.as_texture, c.keyed, INT32_MIN, INT32_MIN,
                         INT32_MIN, INT32_MIN, &removed);
        EXPECT_EQ(removed, 36);
        ASSERT_EQ(i, 0);
        EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), 0);
        uint32_t e = entry(0);
        EXPECT_EQ(gm_rdi16(e + R::LoadFlag), c.is_texture);
        EXPECT_EQ(gm_rdi16(e + R::LoadOption), c.keyed);
        EXPECT_EQ(gm_rdi16(e + R::TexWidth), 4);
        EXPECT_EQ(gm_rdi16(e + R::TexHeight), 2);
        EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Left), 0);
        EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Top), 0);
        EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Right), 4);
        EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Bottom), 2);
        std::string upper = std::string("C:\\QUORB\\") + c.name;
        for (char& ch : upper) ch = (char)toupper((unsigned char)ch);
        EXPECT_EQ(file_name(0), upper);
        surf_rec* s = dx_rec(surface(0));
        ASSERT_NE(s, nullptr);
        if (c.opened) {
            ASSERT_FALSE(made.empty());
            EXPECT_EQ(made.back().name, std::string("C:\\QUORB\\") + c.opened);
            EXPECT_EQ(made.back().flags, c.flags);
            EXPECT_EQ(made.back().caps, c.caps);
            EXPECT_EQ(made.back().caps2, c.caps2);
            EXPECT_EQ(s->ck_on, c.key_on);
            if (c.key_on) {
                EXPECT_EQ(s->ck, c.key);
            }
        } else {
            // Colour picture and mask, both in system memory with the colour's size, then the texture.
            ASSERT_EQ(made.size(), 3u);
            EXPECT_EQ(made[0].name, "C:\\QUORB\\pics\\ball.bmp");
            EXPECT_EQ(made[1].name, "C:\\QUORB\\pics\\ball_m.bmp");
            EXPECT_EQ(made[0].caps, 0x840u);
            EXPECT_EQ(made[1].caps, 0x840u);
            EXPECT_EQ(made[2].bits, 32u);
            EXPECT_EQ(s->amask, 0xFF000000u);
            for (int x = 0; x < 4; x++) EXPECT_EQ(dx_px(surface(0), x, 1), (uint32_t)(0x40 * x) << 24 | 0x102030u);
            EXPECT_EQ(gm_rdi32(me + me::AlphaTextureDepth), 32);
        }
        TearDown();
    }
}

TEST_F(Loader, MarkedPictureIsInvertedInsideItsSourceRectangleOnlyByEitherPath) {
    for (int16_t rop : {(int16_t)-1, (int16_t)0}) {
        SCOPED_TRACE(rop ? "BltFx" : "GDI BitBlt");
        SetUp();
        gm_wr16(me + me::TextModeFlag, (uint16_t)rop);
        picture("pics/hud.bmp", 4, 2, grey);
        int32_t i = load("C:\\QUORB\\pics\\hud.bmp#I", 0, 0, INT32_MIN, INT32_MIN, 2, INT32_MIN);
        uint32_t s = surface(i);
        EXPECT_EQ(gm_rdi32(entry(i) + R::SrcRect + RC::Right), 2);
        EXPECT_EQ(gm_rd32(me + me::TextRenderValue), 0x550009u);
        uint32_t plain = dx_px(s, 3, 0) & 0xFFFFFFu;
        EXPECT_EQ(plain, 0x102030u);
        for (int y = 0; y < 2; y++) {
            EXPECT_EQ(dx_px(s, 0, y) & 0xFFFFFFu, ~plain & 0xFFFFFFu);
            EXPECT_EQ(dx_px(s, 1, y) & 0xFFFFFFu, ~plain & 0xFFFFFFu);
            EXPECT_EQ(dx_px(s, 2, y) & 0xFFFFFFu, plain);
        }
        ASSERT_NE(dx_rec(s), nullptr);
        EXPECT_EQ(dx_rec(s)->ck, 0xFFFFFFFFu);  // the inversion leaves the key alone
        EXPECT_EQ(dx_rec(s)->locked, 0);
        TearDown();
    }
}

TEST_F(Loader, SourceRectangleFromTheOptionalEdges) {
    picture("pics/wide.bmp", 64, 4, grey);
    picture("pics/thin.bmp", 1, 4, grey);
    int32_t a = load("C:\\QUORB\\pics\\wide.bmp", 0, 0, 3, 1, 100, 2);
    uint32_t e = entry(a);
    EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Left), 3);
    EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Top), 1);
    EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Right), 100);
    EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Bottom), 2);
    // One pixel wide: the right argument is not taken, the bottom one is.
    int32_t b = load("C:\\QUORB\\pics\\thin.bmp", 0, 0, INT32_MIN, INT32_MIN, 100, 3);
    e = entry(b);
    EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Right), 1);
    EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Bottom), 3);
    // Two pixels, the first size more than one pixel away: both arguments are taken.
    picture("pics/two.bmp", 2, 2, grey);
    int32_t t = load("C:\\QUORB\\pics\\two.bmp", 0, 0, INT32_MIN, INT32_MIN, 5, 7);
    e = entry(t);
    EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Right), 5);
    EXPECT_EQ(gm_rdi32(e + R::SrcRect + RC::Bottom), 7);
    // A picture that failed to load has size 0: the arguments are not taken either.
    int32_t c = load("C:\\QUORB\\pics\\none.bmp", 0, 0, INT32_MIN, INT32_MIN, 100, 100);
    EXPECT_EQ(gm_rdi32(entry(c) + R::SrcRect + RC::Right), 0);
    EXPECT_EQ(gm_rdi32(entry(c) + R::SrcRect + RC::Bottom), 0);
}

TEST_F(Loader, MissingFileStillGetsItsEntryAndIndex) {
    picture("pics/plain.bmp", 4, 2, grey);
    EXPECT_EQ(load("C:\\QUORB\\pics\\plain.bmp", 0), 0);
    EXPECT_EQ(load("C:\\QUORB\\pics\\none.bmp#I", 0), 1);
    uint32_t e = entry(1);
    EXPECT_EQ(gm_rd32(e + R::Surface), 0u);
    EXPECT_EQ(gm_rdi16(e + R::TexWidth), 0);
    EXPECT_EQ(gm_rdi16(e + R::TexHeight), 0);
    EXPECT_EQ(file_name(1), "C:\\QUORB\\PICS\\NONE.BMP#I");
    // Both creations were tried; the calls on the missing surface did nothing.
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[1].caps, 0x4040u);
    EXPECT_EQ(made[2].caps, 0x840u);
    // The same name again finds the failed entry; the file is not tried again.
    EXPECT_EQ(load("C:\\QUORB\\pics\\none.bmp#I", 0), 1);
    EXPECT_EQ(made.size(), 3u);
    EXPECT_EQ(file_name(0), "C:\\QUORB\\PICS\\PLAIN.BMP");  // the earlier entry is intact
    EXPECT_NE(gm_rd32(entry(0) + R::Surface), 0u);
}

TEST_F(Loader, SameNameInOtherCaseReusesTheEntry) {
    picture("pics/plain.bmp", 4, 2, grey);
    picture("pics/other.bmp", 4, 2, grey);
    EXPECT_EQ(load("C:\\QUORB\\pics\\plain.bmp", 0), 0);
    EXPECT_EQ(load("C:\\QUORB\\pics\\other.bmp", 0), 1);
    logs.clear();
    size_t creations = made.size();
    EXPECT_EQ(load("c:\\quorb\\PICS\\Plain.BMP", -1, -1), 0);
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), 1);
    EXPECT_EQ(made.size(), creations);
    EXPECT_EQ(gm_rdi16(entry(0) + R::LoadOption), 0);  // nothing of the entry changed
    EXPECT_EQ(logs, (std::vector<std::string>{"abre c:\\quorb\\PICS\\Plain.BMP ."}));
}

TEST_F(Loader, QuittingGivesIndexZeroAndOneLogLine) {
    picture("pics/plain.bmp", 4, 2, grey);
    gm_wr32(gd::GameState, 10);
    int removed = 0;
    EXPECT_EQ(load("C:\\QUORB\\pics\\plain.bmp", 0, 0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, &removed), 0);
    EXPECT_EQ(removed, 36);
    EXPECT_EQ(logs.size(), 1u);
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), -1);
    EXPECT_TRUE(made.empty());
}

TEST_F(Loader, NewEntryLogLinesAndSystemMemoryRetry) {
    picture("pics/plain.bmp", 4, 2, grey);
    EXPECT_EQ(load("C:\\QUORB\\pics\\plain.bmp", 0), 0);
    EXPECT_EQ(logs, (std::vector<std::string>{"abre C:\\QUORB\\pics\\plain.bmp .", "feita", "pronta"}));
    // Video memory refused: the retry in system memory, logged with the name
    // relative to the program folder while the log is on.
    logs.clear();
    made.clear();
    fail_caps = 0x4040;
    gm_wr16(gd::LogEnabled, 0xFFFF);
    picture("pics/sub/two.bmp", 4, 2, grey);
    EXPECT_EQ(load("C:\\QUORB\\pics\\sub\\two.bmp", 0), 1);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1].caps, 0x840u);
    EXPECT_NE(surface(1), 0u);
    EXPECT_EQ(logs, (std::vector<std::string>{"abre C:\\QUORB\\pics\\sub\\two.bmp .", "sistema: pics\\sub\\two.bmp",
                                              "feita", "pronta"}));
    // With the log off the retry is silent.
    logs.clear();
    gm_wr16(gd::LogEnabled, 0);
    picture("pics/three.bmp", 4, 2, grey);
    load("C:\\QUORB\\pics\\three.bmp", 0);
    EXPECT_EQ(logs.size(), 3u);
}

TEST_F(Loader, TextureWithoutMaskOrAcceptedEndingEndsTheGame) {
    picture("pics/x.jpg", 4, 2, grey);
    gm_wr16(gd::LogEnabled, 0xFFFF);
    load("C:\\QUORB\\pics\\x.jpg", -1);
    EXPECT_EQ(logs, (std::vector<std::string>{"abre C:\\QUORB\\pics\\x.jpg .", "textura impossivel"}));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Falta a mascara"}));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(made.empty());
    std::vector<std::string> order;
    for (const std::string& n : gi_call_names())
        if (n == "#595" || n == "__vbaEnd") order.push_back(n);
    EXPECT_EQ(order, (std::vector<std::string>{"#595", "__vbaEnd"}));
}

}  // namespace
}  // namespace dft
