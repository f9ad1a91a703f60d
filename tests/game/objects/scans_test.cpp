// The obstacle scans: the box-then-rows overlap test, the object filters of
// the three procedures, slot pool 3 as scenery and the outline rows read
// safely.
#include <vector>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"

namespace {

using SD = rec::SpriteDefRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
enum : uint32_t { IN_AREA = 0x4C5EE0u, RIGHT_EDGE = 0x4C64B0u, LEFT_EDGE = 0x4C6A60u };
const int E = -1;   // a row without solid pixels

// Fixture that calls the three scans directly on a small hand-made world of four images, four
// sprite sets and whatever objects a test places. Expected values follow from the outlines written
// in SetUp, so a change there shifts the numbers in the tests.
class ScanTest : public ::testing::Test {
public:
    uint32_t me = 0, defs = 0, sets = 0;
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        me = gi_form1();
        gi_declared_array("gd", 0, gd::ObjectTable);
        // No slot is in use yet; object raises this as it fills slots.
        gm_wr32(gd::ObjectHighestUsed, (uint32_t)-1);
        // defs keeps the array itself and is indexed through gk_elem, while sets below is the
        // address of the first element, stepped by hand at 24 bytes a set and 16 bytes an entry.
        defs = gi_declared_dyn("gd", 0, gd::SpriteDefs, 4);
        // Sets 0..3: set k shows image k; set 3's own animation stands on its entry 1 (image 1).
        sets = kit_sa_data(gi_declared_dyn("gd", 0, gd::SpriteSets, 4));
        for (uint32_t k = 0; k < 4; k++) {
            uint32_t s = sets + 24u * k;
            uint32_t en = kit_sa_data(gi_declared_dyn("rec.SpriteSetRecord", s, rec::SpriteSetRecord::Entries, 2));
            gm_wr32(en + rec::SpriteSetEntry::SpriteIndex, k);
            gm_wr32(en + 16 + rec::SpriteSetEntry::SpriteIndex, 1);
            gm_wr32(s + rec::SpriteSetRecord::LastEntry, 1);
        }
        // 72 is 3 x 24, the start of set 3. Its entry 0 names image 3, which gets no outline, so a
        // scan that ignored AnimEntry would find nothing there.
        gm_wr32(sets + 72 + rec::SpriteSetRecord::AnimEntry, 1);
        // Image 0: a solid 10 x 10 square. Image 1: 20 x 10, rows 0-2 and 7-9 solid in
        // columns 12-17, rows 3-6 empty. Image 2: rows 0-9 claimed, only rows 0-4 stored.
        outline(0, 10, 10, std::vector<std::pair<int, int>>(10, {0, 9}), 0, 9);
        outline(1, 20, 10, {{12, 17}, {12, 17}, {12, 17}, {E, 0}, {E, 0}, {E, 0}, {E, 0}, {12, 17}, {12, 17}, {12, 17}},
                0, 9);
        outline(2, 10, 10, std::vector<std::pair<int, int>>(5, {0, 9}), 0, 9);
        gi_declared_array("gd", 0, gd::SlotPools);
    }
    // Each pair is the first and last solid column of a row, both inclusive. The stored arrays are
    // as long as rows, whatever top and bottom claim; that is how image 2 comes to promise ten
    // rows and hold five.
    void outline(int i, int32_t w, int32_t h, const std::vector<std::pair<int, int>>& rows, int32_t top, int32_t bottom) {
        uint32_t d = gk_elem(defs, i);
        gm_wr32(d + SD::SrcRect + rec::RectRecord::Right, (uint32_t)w);
        gm_wr32(d + SD::SrcRect + rec::RectRecord::Bottom, (uint32_t)h);
        gm_wr32(d + SD::OutlineTop, (uint32_t)top);
        gm_wr32(d + SD::OutlineBottom, (uint32_t)bottom);
        uint32_t l = kit_sa_data(gi_declared_dyn("rec.SpriteDefRecord", d, SD::OutlineRowStart, (uint32_t)rows.size()));
        uint32_t r = kit_sa_data(gi_declared_dyn("rec.SpriteDefRecord", d, SD::OutlineRowEnd, (uint32_t)rows.size()));
        for (size_t k = 0; k < rows.size(); k++) {
            gm_wr32(l + 4u * (uint32_t)k, (uint32_t)rows[k].first);
            gm_wr32(r + 4u * (uint32_t)k, (uint32_t)rows[k].second);
        }
    }
    // Object k at (x, y) with one part (offset 0) showing image `image`.
    uint32_t object(int k, float x, float y, int image, int32_t solid = 1) {
        uint32_t o = gk_fixed_elem(gd::ObjectTable, k);
        gm_wr16(o + OR::InUse, 0xFFFF);
        gm_wr32(o + OR::Solid, (uint32_t)solid);
        gm_wrf(o + OR::X, x);
        gm_wrf(o + OR::Y, y);
        uint32_t p = kit_sa_data(gi_declared_dyn("rec.ObjectRecord", o, OR::Parts, 1));
        gm_wr32(p + OP::SpriteSet, (uint32_t)image);
        gm_wr16(p + OP::Visible, 0xFFFF);
        if (k > gm_rdi32(gd::ObjectHighestUsed)) gm_wr32(gd::ObjectHighestUsed, (uint32_t)k);
        return o;
    }
    uint32_t cell(int32_t v) { uint32_t c = kit_alloc(4); gm_wr32(c, (uint32_t)v); return c; }
    // The far corner and the excluded slot go by reference, the near corner by value. The result
    // cell starts at 0x1234, neither of the two answers, so a scan that fails to write it shows.
    // The answer is a 16-bit Boolean, -1 for an overlap, hence the 16-bit read. Excluded -1
    // matches no slot.
    int in_area(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t excluded = -1) {
        uint32_t r = cell(0x1234);
        gi_run(IN_AREA, {me, (uint32_t)x1, (uint32_t)y1, cell(x2), cell(y2), cell(excluded), r});
        return (int16_t)gm_rd16(r);
    }
    // Here the result is a full Long: a screen column, or the start value when nothing overlaps,
    // 800 for the left edge and -1 for the right.
    int32_t edge(uint32_t proc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        uint32_t r = cell(0x1234);
        gi_run(proc, {me, (uint32_t)x1, (uint32_t)y1, cell(x2), cell(y2), r});
        return gm_rdi32(r);
    }
};

TEST_F(ScanTest, OverlapTable) {
    object(0, 100.0f, 100.0f, 0);
    object(1, 200.0f, 100.0f, 1);
    // Halves go to the even neighbour. The pair is needed to pin this down: cutting off would also
    // give 10 for the first but 11 for the second, and rounding up would give 12 for the second
    // but 11 for the first.
    object(2, 10.5f, 300.0f, 0);    // taken at x = 10
    object(3, 11.5f, 400.0f, 0);    // taken at x = 12
    // Object 4's part sits at its offset (3, 7): the square over (503..512, 507..516).
    const uint32_t p4 = kit_sa_data(gm_rd32(object(4, 500.0f, 500.0f, 0) + OR::Parts));
    gm_wrf(p4 + OP::OffsetX, 3.0f);
    gm_wrf(p4 + OP::OffsetY, 7.0f);
    struct row { int32_t x1, y1, x2, y2; int want; const char* what; };
    // The box edges are compared strictly, but the row walk includes the row y2 stands on: object
    // 1 has its next solid row at 107, and y2 = 107 already hits it. Columns stay strict: its
    // first solid one is 212, so x2 must reach 213.
    for (row r : {row{50, 100, 100, 105, 0, "right edge on the square's left: strict"},
                  row{50, 100, 101, 105, -1, "one pixel more"},
                  row{109, 100, 130, 105, 0, "left edge on the square's last column: strict"},
                  row{108, 100, 130, 105, -1, "one pixel to the left"},
                  row{50, 108, 150, 120, -1, "above the last solid row"},
                  row{50, 109, 150, 120, 0, "top edge on the last solid row"},
                  row{200, 103, 220, 106, 0, "only empty rows of the outline"},
                  row{200, 103, 220, 107, -1, "down to the next solid row"},
                  row{200, 100, 211, 102, 0, "inside the source rectangle, beside the solid columns"},
                  row{200, 100, 213, 102, -1, "touching column 12"},
                  row{0, 300, 11, 305, -1, "x 10.5 is 10"},
                  row{0, 400, 12, 405, 0, "x 11.5 is 12"},
                  row{0, 400, 13, 405, -1, "x 11.5 is 12, one more"},
                  row{480, 480, 503, 600, 0, "left of a part at its x offset"},
                  row{480, 480, 504, 600, -1, "its first column"},
                  row{480, 480, 600, 507, 0, "above a part at its y offset"},
                  row{480, 480, 600, 508, -1, "its first row"}})
        EXPECT_EQ(in_area(r.x1, r.y1, r.x2, r.y2), r.want) << r.what;
}

// One object is put through one filter at a time. Each field is restored before the next is
// changed, so that a miss has a single cause.
TEST_F(ScanTest, ObjectFiltersOfTheThreeScans) {
    uint32_t a = object(0, 100.0f, 100.0f, 0);
    EXPECT_EQ(in_area(95, 95, 105, 105), -1);
    EXPECT_EQ(in_area(95, 95, 105, 105, 0), 0) << "Excluded";
    gm_wr32(a + OR::Solid, 0);
    EXPECT_EQ(in_area(95, 95, 105, 105), 0) << "not solid";
    EXPECT_EQ(edge(RIGHT_EDGE, 95, 95, 105, 105), 109) << "the edge scans take any living object";
    // A negative value separates a test for greater than zero from one for not zero.
    gm_wr32(a + OR::Solid, (uint32_t)-3);
    EXPECT_EQ(in_area(95, 95, 105, 105), 0);
    gm_wr32(a + OR::Solid, 1);
    gm_wr16(a + OR::Dying, 0xFFFF);
    EXPECT_EQ(in_area(95, 95, 105, 105), 0) << "dying";
    EXPECT_EQ(edge(LEFT_EDGE, 95, 95, 105, 105), 800);
    gm_wr16(a + OR::Dying, 0);
    gm_wr16(a + OR::InUse, 0);
    EXPECT_EQ(in_area(95, 95, 105, 105), 0) << "a free slot with a visible part";
    EXPECT_EQ(edge(RIGHT_EDGE, 95, 95, 105, 105), -1);
}

// The leftmost object sits in the middle slot, so keeping the first overlap (120) or the last
// (141) would both fail against 80. Object 0 is not solid and still takes part.
TEST_F(ScanTest, EdgesTakeTheExtremesOfAllOverlaps) {
    object(0, 120.0f, 100.0f, 0, 0);   // left 120, right 129
    object(1, 80.0f, 100.0f, 0);       // left 80, right 89
    object(2, 141.0f, 100.0f, 0);      // right 150
    EXPECT_EQ(edge(LEFT_EDGE, 0, 95, 800, 105), 80);
    EXPECT_EQ(edge(RIGHT_EDGE, 0, 95, 800, 105), 150);
    object(3, 291.0f, 100.0f, 0);      // right 300
    EXPECT_EQ(edge(RIGHT_EDGE, 0, 95, 800, 105), 300);
    // Rows 500 to 505 meet no object, which leaves the start values.
    EXPECT_EQ(edge(LEFT_EDGE, 0, 500, 800, 505), 800);
    EXPECT_EQ(edge(RIGHT_EDGE, 0, 500, 800, 505), -1);
}

// No object is placed, so any hit comes from the pool. The slot used is entry 1, 24 bytes in, and
// HighestUsed must be 1 for the scan to get that far.
TEST_F(ScanTest, SlotPoolThreeIsSceneryInItsSetsCurrentFrame) {
    uint32_t pool = gm_rd32(gd::SlotPools) + 48;
    uint32_t en = kit_sa_data(gi_declared_dyn("rec.SlotPoolHeader", pool, rec::SlotPoolHeader::Entries, 2));
    gm_wr32(pool + rec::SlotPoolHeader::HighestUsed, 1);
    gm_wrf(en + 24 + rec::SlotPoolRecord::X, 400.0f);
    gm_wrf(en + 24 + rec::SlotPoolRecord::Y, 100.0f);
    gm_wr32(en + 24 + rec::SlotPoolRecord::SpriteSet, 3);
    gm_wr16(en + 24 + rec::SlotPoolRecord::Active, 0xFFFF);
    // Set 3 stands on image 1: columns 12-17.
    EXPECT_EQ(in_area(400, 100, 412, 102), 0);
    EXPECT_EQ(in_area(400, 100, 413, 102), -1);
    // 400 plus column 12, the first solid column, and not the slot's own x.
    EXPECT_EQ(edge(LEFT_EDGE, 300, 100, 500, 102), 412);
    gm_wr16(en + 24 + rec::SlotPoolRecord::Active, 0);
    EXPECT_EQ(in_area(400, 100, 413, 102), 0);
}

TEST_F(ScanTest, MissingOutlineRowsAndBadIndicesAreEmpty) {
    object(0, 100.0f, 100.0f, 2);
    // The area starts at image row 6, past the five stored rows, although OutlineBottom says 9.
    // Starting at 103 instead takes in the stored rows 3 and 4.
    EXPECT_EQ(in_area(95, 106, 120, 110), 0) << "rows 6-9 are not stored";
    EXPECT_EQ(in_area(95, 103, 120, 110), -1);
    uint32_t o = object(1, 300.0f, 100.0f, 0);
    // SpriteSets ends at index 3, so 9 has to be skipped without reading beyond the array.
    gm_wr32(kit_sa_data(gm_rd32(o + OR::Parts)) + OP::SpriteSet, 9);
    EXPECT_EQ(in_area(295, 95, 320, 120), 0) << "a set outside SpriteSets";
    // Over rows without solid pixels the leftmost column stays at its start, 10000 to the right of the
    // image, and the rightmost at the image's x: only a scan reaching past that start meets it.
    object(2, 1000.0f, 300.0f, 1);
    // The start is 1000 + 10000 = 11000. With the strict comparison 11001 lies past it and the
    // image's x is reported; 11000 does not, and the result stays -1.
    EXPECT_EQ(edge(RIGHT_EDGE, 950, 303, 11001, 306), 1000);
    EXPECT_EQ(edge(RIGHT_EDGE, 950, 303, 11000, 306), -1);
}

}  // namespace
