// The screens' tests share the kit of the special-effect tests.
#include "../specials/specials_kit.cpp"
#include "screens_kit.h"
#include <filesystem>
#include <memory>

namespace spk {

// Values from `first` wait in `t.rnd_values`, which the double reads at each draw, so a test may
// queue more in mid-run. They are then served before the irregular sequence goes on from where it
// stopped. The double keeps a reference to `t`, so the fixture must outlive the import.
void screens_rnd(SpecialsTest& t, std::initializer_list<float> first) {
    t.rnd_values.assign(first.begin(), first.end());
    // On the heap because the lambda outlives this call and its copies must advance one counter.
    // Each call of screens_rnd starts the sequence again at 0.
    auto past = std::make_shared<uint32_t>(0);
    gi_import_double("#593", 1, 0, [&t, past](guest_cpu* cpu, const std::vector<uint32_t>&) {
        t.rnd_calls++;
        float v;
        if (!t.rnd_values.empty()) { v = t.rnd_values.front(); t.rnd_values.pop_front(); }
        else v = (float)gi_rnd_irregular((*past)++);
        fpu_push(cpu, v);
        return 0u;
    });
}

void CampaignTest::SetUp() {
    SpecialsTest::SetUp();
    roots = vfs_make_roots();
    for (const char* n : {"#571", "__vbaLineInputStr", "__vbaStrCompVar"}) gi_import(n);
    gi_lit_bstr(0x413210, "camp.kpa");  // the pack request
    gi_lit_bstr(0x413228, "camp.txt");  // the script's file name
    gi_lit_bstr(0x413240, "Rest");
    gi_lit_bstr(0x413250, "FILM");
    gi_lit_bstr(0x413260, "vlast");
    gi_lit_bstr(0x413278, "Zone");
    gi_lit_bstr(0x413288, "|");
    gi_lit_bstr(0x413290, "Curtain");
    gi_lit_bstr(0x4132A4, "good_");
    gi_lit_bstr(0x4132B8, ".avi");
    gi_lit_bstr(0x4132C8, "bad_");
    gi_lit_bstr(0x4132D8, "unlock.dat");
    gi_lit_bstr(0x4132FC, "bonus\\");
    gi_lit_bstr(0x410220, "NoteFace");
    gi_lit_bstr(lit::CharsetLanguage, "cs");
    gi_lit_bstr(0x410608, "notice cs");
    gi_lit_bstr(0x410620, "notice");
    gi_lit_bstr(lit::MissingField, " -- ");
    gi_str(gd::LanguageCode, "en");
    gi_str(gd::AppFolder, "C:\\QUORB\\");
    gi_str(me + me::MediaFolder, "C:\\QUORB\\media\\");
    gm_wr32(me + me::BackBuffer, surface(800, 600));
    uint32_t players = gi_declared_array("me", me, me::Players);
    for (int p = 0; p < 2; p++) {
        // The players differ in every field, Al with 100 and run 7, Bea with 200 and run 8, so a
        // mixed-up record shows.
        uint32_t r = players + rec::PlayerRecord::SIZE * (uint32_t)p;
        gi_str(r + rec::PlayerRecord::PlayerName, p ? "Bea" : "Al");
        gm_wr32(r + rec::PlayerRecord::Score, 100u * (uint32_t)(p + 1));
        gm_wr32(r + rec::PlayerRecord::RunId, 7u + (uint32_t)p);
    }
    script_dir = roots.temp + "/x1";
    gi_trace_form1(f1::g_004A7170, "extract", "SSI.", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        extractions++;
        // `script` is read when the call comes, so a test can set or change it after SetUp.
        vfs_write(script_dir + "/camp.txt", script);
        gm_wr32(a[4], kit_bstr("C:\\TEMP\\x1\\"));
        return 0u;
    });
    gi_trace_form1(f1::g_004A8250, "delete", "S", [this](guest_cpu*, const std::vector<uint32_t>&) {
        deletions++;
        // Really removes the folder, so the script cannot be read again until another extraction
        // writes it.
        std::filesystem::remove_all(script_dir);
        return 0u;
    });
    gi_trace_form1(f1::g_00541010, "save_screen", "");
    gi_trace_form1(f1::g_00551930, "video", "SS", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        videos.push_back(kit_read_bstr(gm_rd32(a[1])));
        return 0u;
    });
    gi_trace_form1(f1::g_005566C0, "intro", "");
    gi_trace_form1(f1::g_004FCB10, "load_sprites", "");
    gi_trace_form1(f1::g_004A6D50, "new_game", "");
    gi_trace_form1(f1::g_004A6A90, "start_positions", "");
    gi_trace_proc(0x57A3C0u, "rumble_stop", ".");
    gi_trace_proc(0x577A90u, "score", "SLL", [this](guest_cpu*, const std::vector<uint32_t>& a) {
        // Arguments start at a[0] here, whereas the form's procedures above have theirs from a[1].
        scores.push_back(kit_read_bstr(gm_rd32(a[0])) + " " + std::to_string(gm_rdi32(a[1])) + " " +
                         std::to_string(gm_rdi32(a[2])));
        return 0u;
    });
    result = kit_alloc(2);
}

bool CampaignTest::step() {
    // Neither False nor GK_TRUE, so a reader that leaves its result unset fails the check below.
    gm_wr16(result, 0x1234);
    gi_run(0x54D3F0, {me, result});
    EXPECT_TRUE(gm_rd16(result) == 0 || gm_rd16(result) == GK_TRUE) << gm_rd16(result);
    return gm_rd16(result) == GK_TRUE;
}

int CampaignTest::count(const std::string& line) const {
    int n = 0;
    // Whole lines are compared, so a call traced with arguments counts only if `line` spells them
    // out too.
    for (const std::string& l : trace) n += l == line;
    return n;
}

}  // namespace spk
