// The reload of every picture surface: extraction without registering, one
// new surface per entry by its name and flags, the folders deleted.
#include "df_fixture.h"
#include "kit/dx7_kit.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"

namespace dft {
namespace {

using R = rec::SpriteDefRecord;
using RC = rec::RectRecord;

uint32_t grey(int, int) { return 0x102030u; }
// Blue is the low byte, so the four columns of a picture give 0, 0x40, 0x80 and 0xC0. A fifth
// column would reach 0x100 and spill into green.
uint32_t mask_blue(int x, int) { return (uint32_t)(0x40 * x); }

// is_texture goes into LoadFlag and keyed into LoadOption, with -1 as true in the Visual Basic
// manner. right becomes the right edge of the source rectangle; INV.BMP uses 2 of its 4 columns,
// which leaves pixels outside the rectangle to compare with.
struct row_def { const char* name; int16_t is_texture, keyed; int32_t right; };
const row_def ROWS[] = {
    {"C:\\QUORB\\PICS\\INV.BMP#R", 0, 0, 2},     // marked: inverted, key -1
    {"C:\\QUORB\\PICS\\BALL.BMP", -1, 0, 4},     // alpha texture from its mask
    {"C:\\QUORB\\PICS\\GLOW.PNG", -1, -1, 4},    // texture straight from the file, black key
    {"C:\\QUORB\\PICS\\OTHER.GIF", -1, 0, 4},    // no mask, other ending: caps 0x2040
    {"C:\\QUORB\\PICS\\PLAIN.BMP", 0, -1, 4},    // plain with a black key
};
// Must match the number of rows in ROWS, because SetUp and the tests index both the rows and the
// entries with it.
enum { N = 5 };

class Reload : public PictureTest {
public:
    // Shared by the three procedure doubles, so it records their order relative to each other as
    // well as their arguments.
    std::vector<std::string> trace;
    uint32_t old[N] = {};
    std::vector<std::vector<uint8_t>> before;

    void SetUp() override {
        PictureTest::SetUp();
        gi_proc_double(0x5294A0, "priority", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
            trace.push_back("priority");
            return 0u;
        });
        // The extraction puts the pictures back on disk.
        gi_proc_double(0x4A7170, "extract", 5, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // Arguments arrive by reference: a string as the address of its BSTR slot, the flag as
            // the address of a 16-bit value. The brackets make an empty last string visible as [].
            trace.push_back("extract " + kit_read_bstr(gm_rd32(a[1])) + " " + kit_read_bstr(gm_rd32(a[2])) + " " +
                            std::to_string(gm_rdi16(a[3])) + " [" + kit_read_bstr(gm_rd32(a[4])) + "]");
            // The pictures are made here and not in SetUp, so the reload has to extract before it
            // creates surfaces. BALL alone gets an _m file, which is why it takes the mask path
            // and OTHER does not.
            picture("pics/inv.bmp", 4, 2, grey);
            picture("pics/ball.bmp", 4, 2, grey);
            picture("pics/ball_m.bmp", 4, 2, mask_blue);
            picture("pics/glow.png", 4, 2, grey);
            picture("pics/other.gif", 4, 2, grey);
            picture("pics/plain.bmp", 4, 2, grey);
            return 0u;
        });
        gi_proc_double(0x4A8250, "delete", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            trace.push_back("delete " + kit_read_bstr(gm_rd32(a[1])));
            return 0u;
        });
        uint32_t folders = gi_declared_dyn("me", me, me::ExtractionFolders, 2);
        // Offset 12 of a SAFEARRAY is its data pointer, so + 4 is element 1. The text before the
        // bar is the pack, the rest its folder. Element 0 is given no text and brings no
        // extraction.
        gm_wr32(gm_rd32(folders + 12) + 4, kit_bstr("pack1|C:\\QUORB\\data"));
        uint32_t sa = gi_declared_dyn("gd", 0, gd::SpriteDefs, N);
        gm_wr32(gd::SpriteDefHighest, N - 1);
        dx_surf_req q;
        q.w = 2; q.h = 2; q.caps = 0x840;
        before.clear();
        for (int i = 0; i < N; i++) {
            uint32_t e = gm_rd32(sa + 12) + R::SIZE * (uint32_t)i;
            // The pattern depends on both the offset and the entry, so a stray write or a copy
            // from another entry shows in the byte comparison. It has to go in before the real
            // fields below, or it could overwrite them.
            for (uint32_t k = R::Quad; k < R::FileName; k++) gm_wr8(e + k, (uint8_t)(k + i));
            for (uint32_t k = R::OutlineTop; k < R::SIZE; k++) gm_wr8(e + k, (uint8_t)(k * 3 + i));
            old[i] = dx_create(dd, q);
            gm_wr32(e + R::Surface, old[i]);
            gm_wr16(e + R::TexWidth, 4);
            gm_wr16(e + R::TexHeight, 2);
            gm_wr16(e + R::LoadFlag, (uint16_t)ROWS[i].is_texture);
            gm_wr16(e + R::LoadOption, (uint16_t)ROWS[i].keyed);
            gm_wr32(e + R::SrcRect + RC::Right, (uint32_t)ROWS[i].right);
            gm_wr32(e + R::SrcRect + RC::Bottom, 2);
            gm_wr32(e + R::FileName, kit_bstr(ROWS[i].name));
            before.push_back(std::vector<uint8_t>(R::SIZE));
            for (uint32_t k = 0; k < R::SIZE; k++) before[i][k] = gm_rd8(e + k);
        }
        // Anything recorded during set-up is dropped, so that made holds just the creations of the
        // reload.
        made.clear();
    }
    void run() {
        int removed = -1;
        EXPECT_EQ(kit_call(0x4F04F0, {me}, &removed), 0u);
        // One four-byte argument, removed from the stack by the called procedure.
        EXPECT_EQ(removed, 4);
    }
    uint32_t surface(int i) const { return gm_rd32(entry(i) + R::Surface); }
};

TEST_F(Reload, EveryEntryGetsANewSurfaceByItsNameAndFlags) {
    gm_wr16(gd::LogEnabled, 0xFFFF);
    run();
    EXPECT_EQ(trace, (std::vector<std::string>{"priority", "extract pack1 C:\\QUORB\\data 0 []",
                                               "delete C:\\QUORB\\\\tmp_pack1\\"}));
    EXPECT_EQ(logs, (std::vector<std::string>{"recarga", "recarga feita"}));
    // The creations, entry by entry.
    std::vector<std::string> seen;
    for (const created& c : made) {
        char buf[160];
        snprintf(buf, sizeof buf, "%s flags 0x%x caps 0x%x caps2 0x%x bits %u", c.name.c_str(), c.flags, c.caps,
                 c.caps2, c.bits);
        seen.push_back(buf);
    }
    // Five entries make seven creations: BALL takes three (colour picture, mask and an unnamed
    // 32-bit surface that carries the alpha), the other four take one each.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "C:\\QUORB\\PICS\\INV.BMP flags 0x7 caps 0x4040 caps2 0x0 bits 0",
                        "C:\\QUORB\\PICS\\BALL.BMP flags 0x7 caps 0x840 caps2 0x0 bits 0",
                        // the mask is made with the description the colour picture's creation wrote back
                        "C:\\QUORB\\PICS\\BALL_m.bmp flags 0x100f caps 0x840 caps2 0x0 bits 0",
                        " flags 0x1007 caps 0x1000 caps2 0x0 bits 32",
                        "C:\\QUORB\\PICS\\GLOW.PNG flags 0x10007 caps 0x1000 caps2 0x10 bits 0",
                        "C:\\QUORB\\PICS\\OTHER.GIF flags 0x7 caps 0x2040 caps2 0x0 bits 0",
                        "C:\\QUORB\\PICS\\PLAIN.BMP flags 0x7 caps 0x4040 caps2 0x0 bits 0",
                    }));
    for (int i = 0; i < N; i++) {
        SCOPED_TRACE(ROWS[i].name);
        ASSERT_NE(surface(i), 0u);
        EXPECT_EQ(dx_rec(old[i]), nullptr);  // the old surface was released
        // The comparison starts at byte 4 because the surface pointer in front of it is the one
        // thing a reload may change.
        for (uint32_t k = 4; k < R::SIZE; k++) EXPECT_EQ(gm_rd8(entry(i) + k), before[i][k]) << "byte " << k;
    }
    // Marked: key -1 and inverted inside its source rectangle (the GDI path here).
    surf_rec* inv = dx_rec(surface(0));
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->ck, 0xFFFFFFFFu);
    // Column 1 lies inside the right edge of 2 and is inverted, 0x102030 to 0xEFDFCF; column 2 is
    // already outside and keeps its colour.
    EXPECT_EQ(dx_px(surface(0), 1, 1) & 0xFFFFFFu, ~0x102030u & 0xFFFFFFu);
    EXPECT_EQ(dx_px(surface(0), 2, 1) & 0xFFFFFFu, 0x102030u);
    // Alpha texture from the mask's blue channel.
    ASSERT_NE(dx_rec(surface(1)), nullptr);
    EXPECT_EQ(dx_rec(surface(1))->amask, 0xFF000000u);
    // Column 3 of the mask has blue 3 x 0x40 = 0xC0, which becomes the alpha byte above the
    // unchanged colour.
    EXPECT_EQ(dx_px(surface(1), 3, 0), 0xC0102030u);
    // Black keys: through the description for the texture, through SetColorKey for the plain one.
    ASSERT_NE(dx_rec(surface(2)), nullptr);
    EXPECT_EQ(dx_rec(surface(2))->ck_on, 1);
    EXPECT_EQ(dx_rec(surface(2))->ck, 0u);
    ASSERT_NE(dx_rec(surface(3)), nullptr);
    EXPECT_EQ(dx_rec(surface(3))->ck_on, 0);
    ASSERT_NE(dx_rec(surface(4)), nullptr);
    EXPECT_EQ(dx_rec(surface(4))->ck_on, 1);
    EXPECT_EQ(dx_rec(surface(4))->ck, 0u);
    // The list of extractions keeps its length.
    EXPECT_EQ(gm_rd32(gm_rd32(me + me::ExtractionFolders) + 16), 2u);
}

TEST_F(Reload, QuittingDoesNothing) {
    // Logging is on so that the empty log below means something: with it off, silence would prove
    // nothing.
    gm_wr16(gd::LogEnabled, 0xFFFF);
    gm_wr32(gd::GameState, 10);
    run();
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(logs.empty());
    EXPECT_TRUE(made.empty());
    for (int i = 0; i < N; i++) EXPECT_EQ(surface(i), old[i]);
}

TEST_F(Reload, EmptyTableStillExtractsAndDeletes) {
    // A highest index of -1 means no entries. The array still holds its five, so entry 0 keeping
    // its surface shows that the reload goes by this number and not by the array's bounds.
    gm_wr32(gd::SpriteDefHighest, (uint32_t)-1);
    run();
    EXPECT_EQ(trace.size(), 3u);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(surface(0), old[0]);
}

}  // namespace
}  // namespace dft
