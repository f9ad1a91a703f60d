// Continuing from a save slot: the list built from slot files in a virtual
// folder (both description layouts, an unknown version, missing files), the
// selection over the readable slots, a slot confirmed, the back row, and
// damaged slot files listed without ending the run.
#include "fe_kit.h"
#include "game/frontend/frontend.h"
#include <cstdio>
#include "kit/array_desc.h"
#include "kit/vfs_fixture.h"
#include "vbrt/typedio.h"
#include "vbrt/vbfile.h"
#include <cstring>

using namespace fek;

namespace {

const keys none;
keys with(bool keys::*a) {
    keys k;
    k.*a = true;
    return k;
}

struct le {
    std::string b;
    le& i32(int32_t v) {
        for (int k = 0; k < 4; k++) b.push_back((char)(((uint32_t)v >> (8 * k)) & 0xFF));
        return *this;
    }
    le& r4(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32((int32_t)u);
    }
    le& text(const std::string& s) { b += s; return *this; }
};

class SlotList : public FrontEndTest {
public:
    vfs_fixture_roots roots;
    int inflates = 0;
    void SetUp() override {
        FrontEndTest::SetUp();
        for (const char* n : {"__vbaRedim", "__vbaGetOwner3", "__vbaGet3", "__vbaUbound", "__vbaErase", "#570"})
            gi_import(n);
        roots = vfs_make_roots();
        uint32_t owner = kit_owner(4).dyn_array(0, OK_BYTES4, 1, OF_FIXED).build();
        gmem_move(lit::ByteArrayDescriptor, owner, 22, "test");
        gm_wr32(statics + st::MenuPage, 3);
        gi_str(gd::SaveSlotFolder, "C:\\APPDATA\\Slots\\");
        gi_lit_bstr(0x4128F0, ".slot");
        for (uint32_t a : {0x411A80u, 0x4144A8u, 0x414464u, 0x41447Cu, 0x4144D8u, 0x4144E8u, 0x4144FCu}) {
            char b[8];
            std::snprintf(b, sizeof b, "%X", a & 0xFFFFu);
            gi_lit_bstr(a, b);
        }
        gi_lit_r4(0x4024B8, 3.0f);  // versions up to 3 hold a compressed description
        // The uncompression leaves the bytes as they are.
        inflates = 0;
        gi_trace_proc(0x57F8A0, "inflate", ".L", [this](guest_cpu*, const std::vector<uint32_t>&) {
            inflates++;
            return 0u;
        });
        gi_trace_form1(f1::g_00540970, "continue", "L");
    }
    void TearDown() override { vbfile_reset_for_tests(); }
    std::string slot_file(int n) const { return roots.appdata + "/Slots/" + std::to_string(n) + ".slot"; }
    // The main page: continue is item 1.
    std::vector<keys> to_slots() const { return {none, with(&keys::down), none, with(&keys::confirm)}; }
    // The pass-1 lines of the list in frame k: text, y and colour.
    std::vector<std::string> list_rows(int k) const {
        std::vector<std::string> v;
        for (const std::string& l : frame(k)) {
            char t[64];
            int x, y, dc, colour;
            if (std::sscanf(l.c_str(), "text %63s %d %d %d %d", t, &x, &y, &dc, &colour) == 5 && x == 475)
                v.push_back(std::string(t) + " " + std::to_string(y) + (colour == 0xC0C0C0 ? " on" : " off"));
        }
        return v;
    }
};

TEST_F(SlotList, RowsFromTheSlotFilesSelectionAndASlotConfirmed) {
    vfs_write(slot_file(1), le().r4(1.0f).i32(5).i32(5).text("Saved").text("state...").b);
    vfs_write(slot_file(4), le().r4(4.0f).i32(5).text("Hello").text("state...").b);
    vfs_write(slot_file(7), le().r4(3.5f).i32(5).text("Other").b);
    vfs_write(slot_file(21), le().r4(4.0f).i32(0).text("state...").b);  // an empty description
    // Version 3 itself is the compressed layout; its packed bytes end the file and the
    // description is the longest the list takes.
    vfs_write(slot_file(10), le().r4(3.0f).i32(65535).i32(5).text("Three").b);
    // A folder that bears a slot file's name is no slot: Dir asks for files only.
    vfs_write(slot_file(3) + "/keep", "x");
    script = to_slots();
    for (int k = 0; k < 20; k++) script.push_back(none);  // the panel slides in
    for (const keys& k : {with(&keys::down), none, with(&keys::down), none, with(&keys::confirm), none})
        script.push_back(k);
    stop_after = (int)script.size();
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(count("continue 4"), 1);
    EXPECT_EQ(count("transition 1 0"), 1);
    EXPECT_EQ(gm_rdi32(gd::GameState), 0);  // the campaign is handed to the main cycle
    EXPECT_EQ(count("sound 7"), 1);         // only the main page's confirm
    EXPECT_EQ(count("flash"), 1);
    EXPECT_EQ(count("rumble 2500"), 2);
    EXPECT_EQ(inflates, 2);
    EXPECT_EQ(count("inflate 5"), 1);
    EXPECT_EQ(count("inflate 65535"), 1);
    // The list as first drawn: rows 3, 6 and 12 readable, row 9 (unknown version) and
    // row 23 (an empty description) blank, the missing ones (the folder named as slot 3's
    // file among them) disabled, the back row enabled.
    int first = 4;
    while (first < 30 && list_rows(first).empty()) first++;
    std::vector<std::string> want = {"368 35 off", "44A8 55 off", "Saved 95 on", "1A80 115 off", "1A80 135 off",
                                     "Hello 155 on", "1A80 175 off", "1A80 195 off"};
    for (int r = 10; r <= 22; r++)
        want.push_back(r == 12 ? "Three 275 on" : "1A80 " + std::to_string(35 + 20 * r) + " off");
    want.push_back("44FC 535 on");
    EXPECT_EQ(list_rows(first), want);

    // The last slot: UP from the back row skips the blank row to slot 21, which loads.
    SetUp();
    vfs_write(slot_file(21), le().r4(4.0f).i32(0).text("state...").b);
    script = to_slots();
    for (int k = 0; k < 20; k++) script.push_back(none);
    for (const keys& k : {with(&keys::up), none, with(&keys::confirm), none}) script.push_back(k);
    stop_after = (int)script.size();
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(count("continue 21"), 1);
    EXPECT_EQ(page(), 3);
}

TEST_F(SlotList, NoSlotsTheFolderIsMadeAndOnlyBackActs) {
    script = to_slots();
    for (int k = 0; k < 20; k++) script.push_back(none);
    for (const keys& k : {with(&keys::down), none, with(&keys::up), none, with(&keys::confirm), none})
        script.push_back(k);
    stop_after = (int)script.size();
    ASSERT_TRUE(run_front_end());
    EXPECT_TRUE(vfs_exists(roots.appdata + "/Slots"));
    EXPECT_EQ(count_prefix("continue"), 0);
    EXPECT_EQ(page(), 3);             // the back row confirmed
    EXPECT_EQ(count("sound 7"), 2);   // main page and back row
    EXPECT_EQ(count("flash"), 2);

    // The title and the back row by language; a language none of the three writes neither.
    const struct { const char* lang; const char* title; const char* back; } langs[] = {
        {kLangDefault, "4464 35 off", "44D8 535 on"},
        {kLangOther, "447C 35 off", "44E8 535 on"},
        {kLangCharset, "368 35 off", "44FC 535 on"},
        {"zz", "44A8 55 off", "1A80 495 off"},
    };
    for (const auto& t : langs) {
        SetUp();
        language(t.lang);
        script = to_slots();
        for (int k = 0; k < 20; k++) script.push_back(none);
        stop_after = (int)script.size();
        ASSERT_TRUE(run_front_end());
        const std::vector<std::string> r = list_rows((int)script.size() - 1);
        ASSERT_FALSE(r.empty()) << t.lang;
        EXPECT_EQ(r.front(), t.title) << t.lang;
        EXPECT_EQ(r.back(), t.back) << t.lang;
    }
}

TEST_F(SlotList, BackWhileThePanelSlidesAndConfirmBeforeTheListIsDrawn) {
    // The back row is selected from the start: confirm acts before the list shows.
    script = to_slots();
    for (const keys& k : {none, with(&keys::confirm), none}) script.push_back(k);
    stop_after = (int)script.size();
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(count("sound 7"), 2);
    EXPECT_EQ(count_prefix("text 44FC 475"), 0);
    // The back action: a flash, no sound.
    SetUp();
    script = to_slots();
    for (const keys& k : {none, with(&keys::back), none}) script.push_back(k);
    stop_after = (int)script.size();
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(count("sound 7"), 1);
    EXPECT_EQ(count("flash"), 2);
}

TEST_F(SlotList, DamagedSlotFilesAreListedAsUnknownWithOneLogLine) {
    struct row { const char* what; std::string bytes; };
    const row rows[] = {
        {"packed -1", le().r4(1.0f).i32(5).i32(-1).text("Saved").b},
        {"packed huge", le().r4(1.0f).i32(5).i32(0x7FFFFFFF).text("Saved").b},
        {"packed past the end", le().r4(1.0f).i32(5).i32(6).text("Saved").b},
        {"plain 2^24", le().r4(1.0f).i32(1 << 24).i32(5).text("Saved").b},
        {"plain 65536", le().r4(1.0f).i32(65536).i32(5).text("Saved").b},
        {"plain -1", le().r4(1.0f).i32(-1).i32(5).text("Saved").b},
        {"length -5", le().r4(4.0f).i32(-5).text("Hello").b},
        {"length past the end", le().r4(4.0f).i32(6).text("Hello").b},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        SetUp();
        kit_log_begin();
        vfs_write(slot_file(1), w.bytes);
        vfs_write(slot_file(2), le().r4(4.0f).i32(2).text("ok").b);
        script = to_slots();
        for (int k = 0; k < 20; k++) script.push_back(none);
        stop_after = (int)script.size();
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(kit_log_count("danificado"), 1);
        EXPECT_EQ(kit_log_count("arquivo do espaço 1 "), 1);
        EXPECT_EQ(inflates, 0);
        // Row 3 stays blank and disabled; slot 2 is listed.
        std::vector<std::string> rows_drawn = list_rows((int)script.size() - 1);
        ASSERT_GE(rows_drawn.size(), 3u);
        EXPECT_EQ(rows_drawn[2], "ok 115 on");
        // The file is untouched.
        EXPECT_EQ(vfs_read(slot_file(1)), w.bytes);
    }
}

}  // namespace
