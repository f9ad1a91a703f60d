// The menu media: the three sounds (or none without sound), and the 83
// pictures with their names, flags, cells and prepared quads; GameState 10
// before or after the extraction.
#include "fe_kit.h"
#include "game/frontend/frontend.h"
#include "vbrt/bstr.h"

using namespace fek;

namespace {

// Runs the procedures that load the menu's sounds and pictures against doubles that record each
// call and hand back made-up indices. The tests then compare the recorded order, arguments and
// target cells with the expected ones. A load double writes its index into the caller's cell, and
// the code under test later passes that index to the quad double, which ties each prepared quad to
// the picture it came from. A second SetUp within a test installs the doubles again, but the
// recorded loads, the prepared list and the index counter carry over.
class MenuMedia : public FrontEndTest {
public:
    // The cell is the guest address that receives the picture's index; companion and key hold the
    // raw 16-bit flags, compared with GK_TRUE or 0.
    struct load { std::string name; uint16_t companion, key; uint32_t cell; };
    std::vector<load> loads;
    std::vector<int32_t> prepared;
    int32_t next_index = 100;
    // Wraps the zero-based load number into the one-based sprite range: with eight sprites, load 7
    // gives 8, load 8 gives 1 again and load 81 gives 2.
    static uint32_t index_of(size_t load) { return 1u + (uint32_t)(load % SPRITES); }
    void SetUp() override {
        FrontEndTest::SetUp();
        gi_str(me + me::MediaFolder, "M");
        gi_trace_form1(f1::g_004EE2E0, "load_sound", "SSLL.", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[5], (uint32_t)next_index++);
            return 0u;
        });
        gi_trace_form1(f1::g_004A7170, "extract", "SSI.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            // The folder goes back through the last argument, and the expected picture names and
            // the drop_folder line start with it.
            gm_wr32(a[4], bstr_from_utf8("F\\"));
            return 0u;
        });
        gi_trace_form1(f1::g_004F3700, "load_picture", "SI....I.", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // The name arrives by reference, so its cell is read first to reach the string. The
            // record must be added before the index is worked out, because that uses the new size
            // less one.
            loads.push_back({kit_read_bstr(gm_rd32(a[1])), gm_rd16(a[2]), gm_rd16(a[7]), a[8]});
            // The pictures go round SpriteDefs(1 To 8), so a quad prepared from another picture's cell shows.
            gm_wr32(a[8], index_of(loads.size() - 1));
            return 0u;
        });
        gi_trace_form1(f1::g_005065F0, "quad_setup", "v..FFFFv", [this](guest_cpu*, const std::vector<uint32_t>& a) {
            prepared.push_back((int32_t)a[1]);
            // Both rectangle arguments must be the same address, the source rectangle inside the
            // record of the sprite being prepared.
            EXPECT_EQ(a[2], sprite((int)a[1]) + rec::SpriteDefRecord::SrcRect);
            EXPECT_EQ(a[3], a[2]);
            return 0u;
        });
        gi_trace_form1(f1::g_004A8250, "drop_folder", "S");
    }
};

TEST_F(MenuMedia, SoundsLoadIntoTheirSlotsOnlyWithSound) {
    ASSERT_EQ(gi_run(0x550830, {me}).exit, 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"load_sound 008C 3B68 2 44100", "load_sound 008C 3B80 0 44100",
                                               "load_sound 008C 104C 0 44100"}));
    // The double numbers its loads from 100 in call order, so these values show which load went
    // into which slot.
    EXPECT_EQ(gm_rdi32(me + me::SndMenuMove), 100);
    EXPECT_EQ(gm_rdi32(me + me::SndMenuA), 101);
    EXPECT_EQ(gm_rdi32(me + me::SndMenuC), 102);

    SetUp();
    gm_wr16(gd::SoundEnabled, GK_FALSE);
    // A marker value: a skipped load must leave the slot as it was, not clear it.
    gm_wr32(me + me::SndMenuA, 55);
    ASSERT_EQ(gi_run(0x550830, {me}).exit, 0);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gm_rdi32(me + me::SndMenuA), 55);
}

TEST_F(MenuMedia, PicturesNamesFlagsCellsAndQuads) {
    rnd = {0.75f};  // background 1
    ASSERT_EQ(gi_run(0x550A20, {me}).exit, 0);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), "extract 3BA0 M -1");
    EXPECT_EQ(trace.back(), "drop_folder F\\");
    ASSERT_EQ(loads.size(), 83u);
    // The digit after 3BB8 is the background number drawn above; the literal is split to set it
    // apart from the suffix.
    EXPECT_EQ(loads[0].name, "F\\3BB81" "12A4");
    EXPECT_EQ(loads[0].cell, me + me::MenuQuadF);
    EXPECT_EQ(loads[1].name, "F\\3BCC1" "12A4");
    EXPECT_EQ(loads[1].cell, me + me::MenuQuadG);
    uint32_t data = gm_rd32(me + me::ShipPreviewFrames);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 37; j++) {
            // Loads 0 and 1 are the background pair, so frame i, j is load 2 + 37 i + j; i = 1, j
            // = 3 is load 42.
            const load& l = loads[2 + (size_t)(37 * i + j)];
            // Single-digit frames get a leading 8 in these tagged names: with i = 0, frame 7 ends
            // in C088712A4 and frame 12 in C081212A4.
            std::string two = j < 10 ? "8" + std::to_string(j) : std::to_string(j);
            EXPECT_EQ(l.name, "F\\3BEC" + std::to_string(i) + "C08" + two + "12A4") << i << " " << j;
            // The first index varies fastest in memory, with four bytes a cell: i = 1, j = 3 lies
            // at data + 28, although the loads run through all of j for each i.
            EXPECT_EQ(l.cell, data + 4u * (uint32_t)i + 8u * (uint32_t)j) << i << " " << j;
            EXPECT_EQ(l.companion, GK_TRUE);
            EXPECT_EQ(l.key, GK_FALSE);
        }
    struct named { std::string name; uint32_t cell; uint16_t companion, key; };
    const named tail[] = {
        {"F\\3C14", me + me::MenuQuadB, 0, GK_TRUE},
        {"F\\3C38", me + me::MenuQuadC, 0, GK_TRUE},
        {"F\\3C60", gk_fixed_elem(me + me::MenuQuadD, 0), 0, GK_TRUE},
        {"F\\3C84", gk_fixed_elem(me + me::MenuQuadE, 0), 0, GK_TRUE},
        {"F\\3CA8", gk_fixed_elem(me + me::MenuQuadE, 1), 0, GK_TRUE},
        {"F\\3CCC", me + me::MenuPanelQuad, GK_TRUE, GK_TRUE},
        {"F\\3CEC", me + me::MenuQuadA, GK_TRUE, GK_TRUE},
    };
    // The tail starts at load 76, after 2 backgrounds and 2 x 37 frames; its 7 entries make up the
    // 83.
    for (size_t k = 0; k < 7; k++) {
        const load& l = loads[76 + k];
        EXPECT_EQ(l.name, tail[k].name);
        EXPECT_EQ(l.cell, tail[k].cell);
        EXPECT_EQ(l.companion, tail[k].companion);
        EXPECT_EQ(l.key, tail[k].key);
    }
    EXPECT_EQ(loads[0].companion, 0);
    EXPECT_EQ(loads[0].key, GK_TRUE);
    EXPECT_EQ(loads[1].companion, GK_TRUE);
    EXPECT_EQ(loads[1].key, 0);
    // Prepared: the background's second picture, every preview frame, the panel and picture A.
    std::vector<int32_t> want = {(int32_t)index_of(1)};
    // The prepared pictures are exactly those loaded with the companion flag set, in load order: 1
    // + 74 + 2 = 77.
    for (size_t k = 2; k < 76; k++) want.push_back((int32_t)index_of(k));
    want.push_back((int32_t)index_of(81));
    want.push_back((int32_t)index_of(82));
    EXPECT_EQ(prepared, want);
    // White and opaque, the last word 0.
    int white = 0;
    // Indices repeat, so each entry asks whether a white line for its index exists; the prefix
    // count below fixes the total number of calls.
    for (int32_t k : want) white += count("quad_setup " + std::to_string(k) + " 1 1 1 1 0") > 0;
    EXPECT_EQ(white, 77);
    EXPECT_EQ(count_prefix("quad_setup"), 77);
    EXPECT_EQ(rnd_calls, 1);
}

TEST_F(MenuMedia, GameStateTenBeforeOrAfterTheExtraction) {
    gm_wr32(gd::GameState, 10);
    ASSERT_EQ(gi_run(0x550A20, {me}).exit, 0);
    EXPECT_TRUE(trace.empty());

    SetUp();
    // Replaces the double SetUp has just installed, so it must come after it. The state turns 10
    // during the extraction, past the check at entry: no picture may load, yet the extracted
    // folder is still dropped.
    gi_trace_form1(f1::g_004A7170, "extract", "SSI.", [](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr32(a[4], bstr_from_utf8("F\\"));
        gm_wr32(gd::GameState, 10);
        return 0u;
    });
    ASSERT_EQ(gi_run(0x550A20, {me}).exit, 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"extract 3BA0 M -1", "drop_folder F\\"}));
    // SetUp does not empty this list, so the check covers both runs.
    EXPECT_TRUE(loads.empty());
}

}  // namespace
