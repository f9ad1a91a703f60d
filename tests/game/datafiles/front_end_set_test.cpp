// The standard front-end and screen set: the loads in their fixed order with
// their quads, the dimming picture by blend mode, the white key, the hidden
// name that gives the grab picture an entry of its own, and the quit paths.
#include <cstring>
#include "df_fixture.h"
#include "kit/dx7_kit.h"
#include "dx7/ddraw.h"
#include "vbrt/bstr.h"

namespace dft {
namespace {

using R = rec::SpriteDefRecord;

uint32_t grey(int, int) { return 0x405060u; }

struct lit_text { uint32_t addr; const char* text; };
// The list also serves as the file list of the extract double: a text with a dot becomes a
// picture, except the bare ".png" ending, which is skipped by its address. "puff" and "expl" are
// stems that get a number and that ending.
const lit_text LITS[] = {
    {0x41163C, "front|a|b"}, {0x41165C, "over.png"}, {0x411674, "dim.png"}, {0x411614, "dimc.png"},
    {0x41168C, "spin.png"},  {0x4116A8, "full.png"}, {0x4116C8, "back.png"}, {0x4116E0, "rot.png"},
    {0x411714, "layer.png"}, {0x411730, "beam.png"}, {0x41174C, "puff"},     {0x41175C, "glow.png"},
    {0x411774, "expl"},      {0x4112A4, ".png"},     {0x411784, "menu.bmp"}, {0x41179C, "flash.png"},
    {0x4117B4, "mask.bmp"},
};

struct quad_call { int32_t idx; uint32_t src, dest; float r, g, b, a; uint32_t angle; };

// Doubles stand in for reset, extract, delete and quad, while the picture loader runs for real
// against the emulated surfaces. `trace` keeps the order of the first three and `quads` the
// arguments of the last, so the order between the two lists is not recorded.
class FrontEndSet : public PictureTest {
public:
    std::vector<std::string> trace;
    std::vector<quad_call> quads;
    int pictures_made = 0;
    int quit_after_loads = 0;  // GameState 10 after this many loads (0: never)
    int loads = 0;

    void SetUp() override {
        PictureTest::SetUp();
        for (const lit_text& l : LITS) gi_lit_bstr(l.addr, l.text);
        gi_lit_bstr(lit::MissingField, "~");
        gi_declared_array("me", me, me::QuadPuffSprites);
        gi_declared_array("me", me, me::QuadExplosionFrames);
        // Stale pictures of an earlier set, which the reset drops.
        gi_declared_dyn("gd", 0, gd::SpriteDefs, 2);
        // Two stale entries, 0 and 1. Without the reset, new pictures would start at index 2, and
        // a run that stops before the reset leaves this 1 in place.
        gm_wr32(gd::SpriteDefHighest, 1);
        gi_proc_double(0x4EF360, "reset", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
            trace.push_back("reset");
            gm_wr32(gd::SpriteDefs, 0);
            gm_wr32(gd::SpriteDefHighest, (uint32_t)-1);
            return 0u;
        });
        gi_proc_double(0x4A7170, "extract", 5, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            trace.push_back("extract " + kit_read_bstr(gm_rd32(a[1])) + " " + kit_read_bstr(gm_rd32(a[2])) + " " +
                            std::to_string(gm_rdi16(a[3])));
            // The files are written only now, so a load that came before the extraction would find
            // nothing.
            for (const lit_text& l : LITS) {
                std::string t = l.text;
                if (t.find('.') != std::string::npos && l.addr != 0x4112A4) picture("tmp/" + t, 8, 4, grey);
            }
            for (int i = 0; i < 4; i++) picture("tmp/puff" + std::to_string(i) + ".png", 8, 4, grey);
            // These files count from 1 but their array from 0, so expl1.png belongs to element 0;
            // the puff files count from 0 like their array.
            for (int i = 1; i <= 7; i++) picture("tmp/expl" + std::to_string(i) + ".png", 8, 4, grey);
            // The last argument is an output: the cell receives the folder, with its closing
            // backslash, that the later delete call is expected to name.
            gm_wr32(a[4], kit_bstr("C:\\QUORB\\tmp\\"));
            return 0u;
        });
        gi_proc_double(0x4A8250, "delete", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            trace.push_back("delete " + kit_read_bstr(gm_rd32(a[1])));
            return 0u;
        });
        gi_proc_double(0x5065F0, "quad", 9, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // The rectangles as offsets into the table's data at the time of the call (the
            // table moves as it grows); the full frame stays an address.
            uint32_t data = gm_rd32(gm_rd32(gd::SpriteDefs) + 12);
            uint32_t dest = a[3] == me + me::BlitRectA ? a[3] : a[3] - data;
            // The index and the angle come by value, the four colour parts as addresses of
            // Singles.
            quads.push_back({(int32_t)a[1], a[2] - data, dest, gm_rdf(a[4]), gm_rdf(a[5]), gm_rdf(a[6]), gm_rdf(a[7]), a[8]});
            return 0u;
        });
        made.clear();
    }
    void run() {
        int removed = -1;
        EXPECT_EQ(kit_call(0x4FCB10, {me}, &removed), 0u);
        EXPECT_EQ(removed, 4);
    }
    int32_t field(uint32_t off) const { return gm_rdi32(me + off); }
    std::string name_of(int32_t i) const { return kit_read_bstr(gm_rd32(entry(i) + R::FileName)); }
    // Gives the same form as the quad double records, an offset from the start of the table's
    // data, so it stays valid when the table moves.
    static uint32_t src_of(int32_t i) { return R::SIZE * (uint32_t)i + R::SrcRect; }
};

TEST_F(FrontEndSet, TwentyFourEntriesInTheirOrderWithTheirQuads) {
    run();
    EXPECT_EQ(trace, (std::vector<std::string>{"reset", "extract front|a|b C:\\QUORB\\ -1", "delete C:\\QUORB\\tmp\\"}));
    // `elem` is -1 for a plain field and otherwise the element of an array. There are 25 cells for
    // 24 entries, because the copy of the spin particle finds index 2 again by name.
    struct expect { uint32_t field; int elem; int32_t index; const char* file; };
    const expect E[] = {
        {me::QuadOverlay, -1, 0, "OVER.PNG"},        {me::QuadScreenDim, -1, 1, "DIM.PNG"},
        {me::QuadSpinParticle, -1, 2, "SPIN.PNG"},   {me::QuadFullScreen, -1, 3, "FULL.PNG"},
        {me::QuadBackground, -1, 4, "BACK.PNG"},     {me::QuadChargeRing, -1, 5, "ROT.PNG"},
        {me::QuadStageLayer, -1, 6, "LAYER.PNG"},    {me::QuadBeamTail, -1, 7, "BEAM.PNG"},
        {me::QuadPuffSprites, 0, 8, "PUFF0.PNG"},    {me::QuadPuffSprites, 1, 9, "PUFF1.PNG"},
        {me::QuadPuffSprites, 2, 10, "PUFF2.PNG"},   {me::QuadPuffSprites, 3, 11, "PUFF3.PNG"},
        {me::QuadChargeBar, -1, 12, "GLOW.PNG"},     {me::QuadExplosionFrames, 0, 13, "EXPL1.PNG"},
        {me::QuadExplosionFrames, 1, 14, "EXPL2.PNG"}, {me::QuadExplosionFrames, 2, 15, "EXPL3.PNG"},
        {me::QuadExplosionFrames, 3, 16, "EXPL4.PNG"}, {me::QuadExplosionFrames, 4, 17, "EXPL5.PNG"},
        {me::QuadExplosionFrames, 5, 18, "EXPL6.PNG"}, {me::QuadExplosionFrames, 6, 19, "EXPL7.PNG"},
        {me::QuadSpinParticleCopy, -1, 2, "SPIN.PNG"}, {me::QuadMenuPicture, -1, 20, "MENU.BMP"},
        {me::QuadFlash, -1, 21, "FLASH.PNG"},        {me::QuadLensMask, -1, 22, "MASK.BMP"},
        {me::QuadLens, -1, 23, "OVER.PNG"},
    };
    for (const expect& e : E) {
        SCOPED_TRACE(e.file);
        // A plain field lies in the form itself, while array elements are reached through a data
        // pointer stored there.
        uint32_t cell = e.elem < 0 ? me + e.field : gm_rd32(me + e.field) + 4u * (uint32_t)e.elem;
        EXPECT_EQ(gm_rdi32(cell), e.index);
        EXPECT_EQ(name_of(e.index), std::string("C:\\QUORB\\TMP\\") + e.file);  // restored byte for byte for 0
    }
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), 23);
    // The full frame, the two dimming quads onto it, the own quads, the grab at half.
    EXPECT_EQ(gm_rdi32(me + me::BlitRectA), 0);
    EXPECT_EQ(gm_rdi32(me + me::BlitRectA + 4), 0);
    EXPECT_EQ(gm_rdi32(me + me::BlitRectA + 8), 800);
    EXPECT_EQ(gm_rdi32(me + me::BlitRectA + 12), 600);
    // Entries 20 to 22, the menu, flash and mask pictures, get no quad. Entry 2 gets a second one
    // for its copy, which makes 20 + 2 = 22 calls.
    const int32_t order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 2, 23};
    ASSERT_EQ(quads.size(), 22u);
    for (size_t k = 0; k < quads.size(); k++) {
        SCOPED_TRACE(k);
        const quad_call& q = quads[k];
        EXPECT_EQ(q.idx, order[k]);
        EXPECT_EQ(q.src, src_of(order[k]));
        // From the third call on, source and destination are the same rectangle, so those quads
        // keep the size of their picture.
        EXPECT_EQ(q.dest, k < 2 ? me + me::BlitRectA : src_of(order[k]));
        EXPECT_EQ(q.r, 1.0f);
        EXPECT_EQ(q.g, 1.0f);
        EXPECT_EQ(q.b, 1.0f);
        // The comparison is exact and works for 0.7 only because both sides are Singles.
        EXPECT_EQ(q.a, k < 2 ? 0.7f : k == 21 ? 0.5f : 1.0f);
        EXPECT_EQ(q.angle, 0u);
    }
    // The white key on the mask, the loader's black one elsewhere; the trim shrank the dimming picture.
    ASSERT_NE(dx_rec(gm_rd32(entry(22) + R::Surface)), nullptr);
    EXPECT_EQ(dx_rec(gm_rd32(entry(22) + R::Surface))->ck, 0xFFFFFFFFu);
    ASSERT_NE(dx_rec(gm_rd32(entry(20) + R::Surface)), nullptr);
    EXPECT_EQ(dx_rec(gm_rd32(entry(20) + R::Surface))->ck, 0u);
    // The file is 8 x 4, so the trim takes one pixel from each side length.
    EXPECT_EQ(gm_rdi16(entry(1) + R::TexWidth), 7);
    EXPECT_EQ(gm_rdi16(entry(1) + R::TexHeight), 3);
    // Entries 0 and 23 carry the same file name, yet each must own its surface; an ordinary load
    // by that name would have returned 0.
    EXPECT_NE(gm_rd32(entry(23) + R::Surface), gm_rd32(entry(0) + R::Surface));
    // A For counter ends one past its last value, so 7 fits a last loop over the frames 0 to 6.
    EXPECT_EQ(field(me::LoopI), 7);
}

// The other file takes the same index 1, so only the name and the size tell the modes apart: 8 x 4
// here against 7 x 3 in the normal mode.
TEST_F(FrontEndSet, CompatibleBlendingTakesTheOtherDimmingPictureUntrimmed) {
    gm_wr16(gd::BlendCompatMode, 1);
    run();
    EXPECT_EQ(field(me::QuadScreenDim), 1);
    EXPECT_EQ(name_of(1), "C:\\QUORB\\TMP\\DIMC.PNG");
    EXPECT_EQ(gm_rdi16(entry(1) + R::TexWidth), 8);
    EXPECT_EQ(gm_rdi16(entry(1) + R::TexHeight), 4);
    EXPECT_EQ(gm_rdi32(entry(1) + R::SrcRect + 8), 8);
}

TEST_F(FrontEndSet, QuittingOnEntryCallsNothing) {
    gm_wr32(gd::GameState, 10);
    // An arbitrary value that any load into this field would replace.
    gm_wr32(me + me::QuadOverlay, 77);
    run();
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(field(me::QuadOverlay), 77);
    EXPECT_EQ(gm_rdi32(gd::SpriteDefHighest), 1);
}

TEST_F(FrontEndSet, QuittingDuringTheFirstLoadStillDeletesTheFiles) {
    gm_wr16(gd::LogEnabled, 0xFFFF);
    // A full run sets this right edge to 800, so a 5 that survives shows that the quit came before
    // the frame was set.
    gm_wr32(me + me::BlitRectA + 8, 5);
    // The first creation stands for the player quitting while the picture loads.
    gi_proc_double(0x5761A0, "log", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
        // The loader also logs before it creates a surface, when `made` is still empty, so the
        // state changes only at the first line after the creation. Later loads then see state 10
        // and create nothing, which keeps `made` at one.
        if (!made.empty()) gm_wr32(gd::GameState, 10);
        return 0u;
    });
    run();
    EXPECT_EQ(trace, (std::vector<std::string>{"reset", "extract front|a|b C:\\QUORB\\ -1", "delete C:\\QUORB\\tmp\\"}));
    EXPECT_EQ(made.size(), 1u);
    EXPECT_TRUE(quads.empty());
    EXPECT_EQ(field(me::QuadOverlay), 0);
    EXPECT_EQ(gm_rdi32(me + me::BlitRectA + 8), 5);
}

}  // namespace
}  // namespace dft
