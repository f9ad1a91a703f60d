// Sections 1 to 3 of the stage data file: identification and background,
// sprite sets, object types; the checks of damaged files.
#include "stage_kit.h"
#include "vbrt/vbfile.h"

namespace dft {
namespace {

using SS = rec::SpriteSetRecord;
using SE = rec::SpriteSetEntry;
using OT = rec::ObjectTypeRecord;
using OP = rec::ObjectPartRecord;
using SD = rec::SpriteDefRecord;

// The sections follow each other in one open file, each starting where the last one stopped, so
// the order is fixed. The first non-zero result ends the chain, since the position in the file
// means nothing after a failure.
int sections_1_to_3(guest_cpu* cpu, df_stage* s) {
    if (df_stage_header(cpu, s)) return 1;
    if (df_stage_sprite_sets(cpu, s)) return 1;
    return df_stage_object_types(cpu, s);
}

// The members stand in the order of the file, not of the record. A name such as l1c or i2c gives
// the width and the place in the record: a 4-byte value at +0x1C, a 2-byte value at +0x2C.
struct PartFields {
    int32_t l1c; int16_t i2c; int32_t l18, l14; int16_t damages; int32_t hp;
    int32_t set, l10, l0c; int16_t i08; int32_t l30, l34; int16_t no_flash; int32_t l20; int32_t x, y;
};
void part(StageFile& f, const PartFields& p) {
    f.L(p.l1c).I(p.i2c).L(p.l18).L(p.l14).I(p.damages).L(p.hp);
    f.L(p.set).L(p.l10).L(p.l0c).I(p.i08).L(p.l30).L(p.l34).I(p.no_flash).L(p.l20).L(p.x).L(p.y);
}
// One object type: hit points, the parts, settings 1..16 with FlashMode (the eleventh) given.
void object_type(StageFile& f, int32_t hp, const std::string& name, int32_t flash, const std::vector<PartFields>& parts) {
    // Counts are stored as the highest index: two parts write 1, no parts write -1. The 7 after
    // the name is the type's speed.
    f.L(hp).L((int32_t)parts.size() - 1).T(name).L(7);
    // Each setting gets its own number, k + 1, so that two swapped fields would show. A flash of
    // 11 keeps the eleventh in that series.
    for (int32_t k = 0; k < 16; k++) f.L(k == 10 ? flash : k + 1);
    for (const PartFields& p : parts) part(f, p);
}

// For files that begin directly with the sprite sets, without identification and background.
int sets_and_types(guest_cpu* cpu, df_stage* s) {
    if (df_stage_sprite_sets(cpu, s)) return 1;
    return df_stage_object_types(cpu, s);
}

float rdf(uint32_t a) { return gm_rdf(a); }

class StageHeader : public StageTest {};

// Stage A: background "3", one quad set of a picture and a marked entry, one
// type of two parts with two players.
TEST_F(StageHeader, StageA) {
    gm_wr32(gd::LastPlayerIndex, 1);
    // A background given as a number must leave this value alone; it is compared again after the
    // run.
    gm_wr32(me + me::StageBackgroundArg, 0x1234);
    StageFile f;
    f.bytes(kIdent).R("3");
    // The leading 0 is the highest set index, so one set follows. The -1 marks it as drawn by
    // quads, and the last 1 announces two entries.
    f.L(0).L(99).T("ships").I(-1).L(1);
    // Name, the four edges of the rectangle, then the frame count. The marked entry below has the
    // same layout, but its rectangle of nines must not reach a load.
    f.T("a.bmp").L(1).L(2).L(3).L(4).L(5);
    f.T(kMarker).L(9).L(9).L(9).L(9).L(6);
    f.L(0);
    object_type(f, 2, "drone", 11,
                {{11, -1, 12, 13, 1, 40, 0, 14, 15, -1, 16, 17, 0, 18, 10, -4},
                 {21, 0, 22, 23, 0, 7, 0, 24, 25, 0, 26, 27, -1, 28, -50, 20}});
    open(f.b);
    EXPECT_EQ(run(sections_1_to_3), 0) << kit_log_text();

    EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), 3);
    EXPECT_EQ(gm_rdi32(me + me::StageBackgroundArg), 0x1234);
    // One picture loaded, with its rectangle and the set's quad flag.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].path, "C:\\TEMP\\x\\a.bmp");
    EXPECT_EQ(loads[0].quad, -1);
    EXPECT_FALSE(loads[0].rect_missing);
    EXPECT_EQ(std::vector<int32_t>(loads[0].rect, loads[0].rect + 4), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(loads[0].option, -1);
    EXPECT_EQ(outlines, std::vector<int32_t>{1});
    // The quad is built once, for the picture at index 1, with its source rectangle passed for
    // both rectangle arguments.
    ASSERT_EQ(quads.size(), 1u);
    const uint32_t sd1 = gk_elem(gk_dyn(gd::SpriteDefs), 1);
    EXPECT_EQ(quads[0][0], 1u);
    EXPECT_EQ(quads[0][1], sd1 + SD::SrcRect);
    EXPECT_EQ(quads[0][2], sd1 + SD::SrcRect);
    EXPECT_EQ(quads[0][7], 0u);
    // The marked entry is counted as done too, although nothing was loaded for it.
    EXPECT_EQ(entries_done, 2);

    // Despite its name this holds the highest index, so 0 stands for one set; ObjectTypeCount
    // below works the same way.
    ASSERT_EQ(gm_rdi32(gd::SpriteSetCount), 0);
    const uint32_t r = gk_elem(gk_dyn(gd::SpriteSets), 0);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(str(r + SS::SetName), "ships");
    EXPECT_EQ(gm_rdi16(r + SS::DrawAsQuad), -1);
    EXPECT_EQ(gm_rdi32(r + SS::LastEntry), 1);
    const uint32_t e0 = gk_elem(gk_dyn(r + SS::Entries), 0), e1 = gk_elem(gk_dyn(r + SS::Entries), 1);
    ASSERT_TRUE(e0 && e1);
    EXPECT_EQ(str(e0 + SE::PictureName), "a.bmp");
    EXPECT_EQ(gm_rdi32(e0 + SE::SpriteIndex), 1);
    // -1 says that the picture has no alternate yet, while a marked entry has 0 in both indices.
    EXPECT_EQ(gm_rdi32(e0 + SE::AltSpriteIndex), -1);
    EXPECT_EQ(gm_rdi32(e0 + SE::Frames), 5);
    EXPECT_EQ(gm_rdi32(e1 + SE::SpriteIndex), 0);
    EXPECT_EQ(gm_rdi32(e1 + SE::AltSpriteIndex), 0);
    EXPECT_EQ(gm_rdi32(e1 + SE::Frames), 6);

    ASSERT_EQ(gm_rdi32(gd::ObjectTypeCount), 0);
    const uint32_t t = gk_elem(gk_dyn(gd::ObjectTypes), 0);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(rdf(t + OT::HitPoints), 2.5f);        // 2 x (1 x c1 + c2)
    EXPECT_EQ(gm_rdi32(t + OT::ScoreValue), 2);     // 2.5 to the even neighbour
    EXPECT_EQ(str(t + OT::TypeName), "drone");
    EXPECT_EQ(gm_rdi32(t + OT::Speed), 7);
    for (int32_t k = 0; k < 16; k++) EXPECT_EQ(gm_rdi32(t + OT::BreaksOnTouch + 4 * (uint32_t)k), k == 10 ? 11 : k + 1);
    // The hit size is the furthest reach of the parts, offset plus picture size, taken for each
    // axis by itself. The width comes from the first part (10 against -50), the height from the
    // second (20 against -4).
    EXPECT_EQ(gm_rdi32(t + OT::HitWidth), 10 + kPicW);   // the second part reaches left of 0: no effect
    EXPECT_EQ(gm_rdi32(t + OT::HitHeight), 20 + kPicH);
    const uint32_t p0 = gk_elem(gk_dyn(t + OT::Parts), 0), p1 = gk_elem(gk_dyn(t + OT::Parts), 1);
    ASSERT_TRUE(p0 && p1);
    // The size column matters: +0x2C and +0x2E are two 16-bit fields in the same four bytes, so a
    // 32-bit read of the first would take in the second.
    const struct { uint32_t off; int size; int32_t want; } fields[] = {
        {0x1C, 4, 11}, {0x2C, 2, -1}, {0x18, 4, 12}, {0x14, 4, 13}, {0x24, 2, -1}, {0x38, 4, 0}, {0x10, 4, 14},
        {0x0C, 4, 15}, {0x08, 2, -1}, {0x30, 4, 16}, {0x34, 4, 17}, {0x2E, 2, 0}, {0x20, 4, 18}, {0x3C, 4, 0},
        {0x40, 4, 0}, {0x44, 2, -1}, {0x48, 4, 40}, {0x4C, 4, 0}, {0x50, 4, 0}, {0x54, 4, 0}, {0x58, 4, 0},
        {0x5C, 4, 0},
    };
    for (const auto& fl : fields)
        EXPECT_EQ(fl.size == 2 ? gm_rdi16(p0 + fl.off) : gm_rdi32(p0 + fl.off), fl.want) << "first part, +0x" << std::hex << fl.off;
    EXPECT_EQ(rdf(p0 + OP::HitPoints), 40.0f);
    EXPECT_EQ(rdf(p0 + OP::OffsetX), 10.0f);
    EXPECT_EQ(rdf(p0 + OP::OffsetY), -4.0f);
    EXPECT_EQ(rdf(p0 + OP::Speed), 1.0f);
    EXPECT_EQ(gm_rdi16(p1 + OP::DamagesObject), 0);   // 0 x factor equals the literal
    EXPECT_EQ(gm_rdi16(p1 + OP::NoFlashImage), -1);
    EXPECT_EQ(rdf(p1 + OP::OffsetX), -50.0f);
    // The quad set asks for no alternate pictures even with FlashMode above 0.
    EXPECT_EQ(vbfile_tell(vbfile_find(gm_rd16(st.file))), (int64_t)f.b.size());
    EXPECT_EQ(gm_rd32(gd::GameState), 0u);
}

TEST_F(StageHeader, BackgroundPictureOrNumber) {
    // Two bytes are enough, since the load is a double that records the request; the header only
    // needs the file to be there.
    vfs_write(roots.temp + "/x/bg.bmp", "BM");
    // A name counts as a picture when its file exists, and then the kind is 1. Otherwise the text
    // is taken as a number, so none.bmp and the empty text both give 0. Blanks around the text are
    // ignored in either case.
    const struct { const char* raw; int32_t kind; bool load; } cases[] = {
        {"3", 3, false}, {" bg.bmp ", 1, true}, {"", 0, false}, {"none.bmp", 0, false}, {" 12 ", 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        vbfile_reset_for_tests();
        loads.clear();
        // A marker value: it must be replaced by the picture's index when a picture loads and
        // survive otherwise.
        gm_wr32(me + me::StageBackgroundArg, 0x55);
        StageFile f;
        f.bytes(kIdent).R(c.raw);
        open(f.b);
        EXPECT_EQ(run(df_stage_header), 0);
        EXPECT_EQ(gm_rdi32(me + me::StageBackgroundKind), c.kind);
        ASSERT_EQ(loads.size(), c.load ? 1u : 0u);
        if (c.load) {
            EXPECT_EQ(loads[0].path, "C:\\TEMP\\x\\bg.bmp");
            EXPECT_EQ(loads[0].quad, 0);
            EXPECT_TRUE(loads[0].rect_missing);
            EXPECT_EQ(loads[0].option, -1);
            // next_index has already moved on, so the index handed out for this load is one less.
            EXPECT_EQ(gm_rdi32(me + me::StageBackgroundArg), next_index - 1);
        } else {
            EXPECT_EQ(gm_rdi32(me + me::StageBackgroundArg), 0x55);
        }
    }
}

// A plain set used by a type with FlashMode above 0: every picture gets its
// alternate, which takes the main picture's rectangle; parts that opt out
// and marked entries do not.
TEST_F(StageHeader, AlternatePictures) {
    StageFile f;
    f.L(0).L(0).T("plain").I(0).L(2);
    f.T("a.bmp").L(0).L(0).L(0).L(0).L(1);
    f.T(kMarker).L(0).L(0).L(0).L(0).L(1);
    f.T("b.bmp").L(0).L(0).L(0).L(0).L(1);
    f.L(0);
    // Both parts use set 0. The first has NoFlashImage at 0 and brings the alternates; the second
    // has it at -1 and must add no loads.
    object_type(f, 3, "t", 1,
                {{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0}});
    open(f.b);
    EXPECT_EQ(run(sets_and_types), 0);
    // The main pictures are loaded with the sets and the alternates later, when the type is read.
    // So a.bmp and b.bmp get indices 1 and 2, and their alternates 3 and 4.
    ASSERT_EQ(loads.size(), 4u);
    EXPECT_EQ(loads[2].path, "C:\\TEMP\\x\\a.bmp.alt");
    EXPECT_EQ(loads[3].path, "C:\\TEMP\\x\\b.bmp.alt");
    EXPECT_EQ(loads[2].quad, 0);
    EXPECT_TRUE(loads[2].rect_missing);
    EXPECT_EQ(loads[2].option, -1);
    EXPECT_TRUE(quads.empty());
    const uint32_t r = gk_elem(gk_dyn(gd::SpriteSets), 0);
    const uint32_t defs = gk_dyn(gd::SpriteDefs);
    const struct { int k; int32_t main, alt; } want[] = {{0, 1, 3}, {1, 0, 0}, {2, 2, 4}};
    for (const auto& w : want) {
        const uint32_t e = gk_elem(gk_dyn(r + SS::Entries), w.k);
        EXPECT_EQ(gm_rdi32(e + SE::SpriteIndex), w.main) << w.k;
        EXPECT_EQ(gm_rdi32(e + SE::AltSpriteIndex), w.alt) << w.k;
        if (w.main) {
            // Four edges of four bytes each. The alternate was loaded without a rectangle, so
            // equality here comes from the copy.
            for (uint32_t b = 0; b < 16; b += 4)
                EXPECT_EQ(gm_rd32(gk_elem(defs, w.alt) + SD::SrcRect + b), gm_rd32(gk_elem(defs, w.main) + SD::SrcRect + b));
        }
    }
    // One player: the hit points stay as read.
    EXPECT_EQ(rdf(gk_elem(gk_dyn(gd::ObjectTypes), 0) + OT::HitPoints), 3.0f);
}

// Counts of -1 leave the previous stage's arrays; a set without entries and
// a type without parts read no further.
TEST_F(StageHeader, EmptyCountsKeepThePreviousArrays) {
    const uint32_t old_sets = gi_declared_dyn("gd", 0, gd::SpriteSets, 1);
    const uint32_t old_types = gi_declared_dyn("gd", 0, gd::ObjectTypes, 1);
    StageFile f;
    // The last value is bait: with both counts at -1 the reading has to stop at byte 8, in front
    // of it.
    f.L(-1).L(-1).L(0x7A7A7A7A);
    open(f.b);
    EXPECT_EQ(run(sets_and_types), 0);
    EXPECT_EQ(gm_rd32(gd::SpriteSets), old_sets);
    EXPECT_EQ(gm_rd32(gd::ObjectTypes), old_types);
    EXPECT_EQ(vbfile_tell(vbfile_find(gm_rd16(st.file))), 8);

    vbfile_reset_for_tests();
    StageFile g;
    // One set named "none" with a highest entry of -1, followed by a highest type index of 0.
    g.L(0).L(0).T("none").I(0).L(-1).L(0);
    object_type(g, 1, "bare", 0, {});
    open(g.b);
    EXPECT_EQ(run(sets_and_types), 0);
    EXPECT_EQ(entries_done, 0);
    const uint32_t t = gk_elem(gk_dyn(gd::ObjectTypes), 0);
    EXPECT_EQ(gm_rdi32(t + OT::HitWidth), 0);
    EXPECT_EQ(gm_rdi32(t + OT::HitHeight), 0);
    // No parts means that the array is never dimensioned, so its pointer stays 0.
    EXPECT_EQ(gm_rd32(t + OT::Parts), 0u);
}

// A part whose set is outside the table, or whose set has no entries, counts
// as a picture of size 0, with a log line; the load goes on.
TEST_F(StageHeader, PartSetOutsideTheTable) {
    // The file has sets 0 and 1. So 9 and -3 miss the table at either end, while 1 is a valid
    // index to a set without entries.
    for (int32_t set : {9, -3, 1}) {
        SCOPED_TRACE(set);
        vbfile_reset_for_tests();
        StageFile f;
        f.L(1);
        f.L(0).T("full").I(0).L(0).T("a.bmp").L(0).L(0).L(0).L(0).L(0);
        f.L(0).T("empty").I(0).L(-1);
        f.L(0);
        object_type(f, 1, "t", 0, {{0, 0, 0, 0, 0, 0, set, 0, 0, 0, 0, 0, 0, 0, 5, 6}});
        open(f.b);
        EXPECT_EQ(run(sets_and_types), 0);
        const uint32_t t = gk_elem(gk_dyn(gd::ObjectTypes), 0);
        // With a picture of size 0 the hit size is the bare offset, 5 by 6. Had the part fallen
        // back to set 0, the picture's size would be added.
        EXPECT_EQ(gm_rdi32(t + OT::HitWidth), 5);
        EXPECT_EQ(gm_rdi32(t + OT::HitHeight), 6);
        EXPECT_EQ(gm_rd32(gd::GameState), 0u);
    }
    EXPECT_GE(kit_log_count("g_004C72C0 part sprite set"), 1) << kit_log_text();
}

// Files the game could not have written: the damaged-file message, GameState
// 10, the load left; never a fatal error.
TEST_F(StageHeader, DamagedFiles) {
    // A sound section 2 with one set and one entry, so that the damage in the last two cases is
    // met in section 3 and not earlier.
    auto sets = [](StageFile& f) { f.L(0).L(0).T("s").I(0).L(0).T("a.bmp").L(0).L(0).L(0).L(0).L(0); };
    // A count is checked against the smallest size its records can have. A set needs at least 4 +
    // 4 + 2 + 4 = 14 bytes (a number, an empty text's length, the flag, the entry count), so 42
    // bytes hold three. The file says 3 as highest index, which is four sets or 56 bytes, and is
    // refused before any set is read.
    const struct { const char* what; std::function<void(StageFile&)> write; const char* log = nullptr; } cases[] = {
        {"identification", [](StageFile& f) { f.bytes("NOT-A-STAGE-XYZ").R("3"); }},
        {"huge Raw", [](StageFile& f) { f.bytes(kIdent).L(0x7FFFFFFF).bytes("3"); }},
        {"negative Raw", [](StageFile& f) { f.bytes(kIdent).L(-5).bytes("3"); }},
        // One past what the bytes left hold: the check itself answers (its log line), not a later read.
        {"Raw one byte past the end", [](StageFile& f) { f.bytes(kIdent).L(2).bytes("3"); },
         "texto de 2 bytes com 1 restantes"},
        {"set count one past what 42 bytes hold", [](StageFile& f) { f.bytes(kIdent).R("3").L(3).bytes(std::string(42, 'x')); },
         "4 registros com 42 bytes restantes"},
        {"set count", [](StageFile& f) { f.bytes(kIdent).R("3").L(0x7FFFFFFF).bytes(std::string(40, 'x')); }},
        {"huge Text", [](StageFile& f) { f.bytes(kIdent).R("3").L(0).L(0).L(0x7FFFFFFF).bytes("abc"); }},
        {"entry count", [](StageFile& f) { f.bytes(kIdent).R("3").L(0).L(0).T("s").I(0).L(1000).bytes(std::string(60, 'x')); }},
        {"type count", [&](StageFile& f) { f.bytes(kIdent).R("3"); sets(f); f.L(0x7FFFFFFF).bytes(std::string(100, 'x')); }},
        {"part count", [&](StageFile& f) { f.bytes(kIdent).R("3"); sets(f); f.L(0).L(1).L(0x7FFFFFFF).T("t").L(0).bytes(std::string(64, 'x')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vbfile_reset_for_tests();
        // The case before left 10 here, which would let the check below pass without this case
        // having set it.
        gm_wr32(gd::GameState, 0);
        boxes.clear();
        StageFile f;
        c.write(f);
        open(f.b);
        EXPECT_EQ(run(sections_1_to_3), 1);
        EXPECT_EQ(gm_rd32(gd::GameState), 10u);
        // Exactly one message per file, so a failure must not be reported again by the sections or
        // reads after it.
        EXPECT_EQ(boxes, std::vector<std::string>{"damaged/0"});
        if (c.log) {
            // The return value and the message are the same for every case; the log line alone
            // tells which check refused the file.
            EXPECT_EQ(kit_log_count(c.log), 1) << kit_log_text();
        }
    }
}

}  // namespace
}  // namespace dft
