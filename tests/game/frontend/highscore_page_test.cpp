// The high-score page: nothing but the menu and the panel while the panel
// slides; at rest the four bands from the sine and cosine tables, one
// particle from seven Rnd in order, the list with the back row selected and
// the scores right-aligned between an unscramble and a scramble of the
// table; confirm with its sound, back without.
#include "fe_kit.h"
#include "game/frontend/frontend.h"
#include <cmath>
#include <cstdio>

using namespace fek;

namespace {

const keys none;
keys with(bool keys::*a) {
    keys k;
    k.*a = true;
    return k;
}

std::string g(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}
float table_sin(int32_t a) { return (float)std::sin((((a % 360) + 360) % 360) * M_PI / 180.0); }
float table_cos(int32_t a) { return (float)std::cos((((a % 360) + 360) % 360) * M_PI / 180.0); }

class Highscores : public FrontEndTest {
public:
    int bands = 0;
    const std::vector<float> particle_rnd = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    void SetUp() override {
        FrontEndTest::SetUp();
        bands = 0;
        gm_wr32(statics + st::MenuPage, 3);
        gm_wr32(gd::HighestStageReached, 1);  // the high-score item is item 3
        gm_wr32(me + me::MenuPanelQuad, 7);
        gi_lit_bstr(0x4144D8, "44D8");
        gi_lit_bstr(0x4144E8, "44E8");
        gi_lit_r8(0x401730, 0.25);
        gi_lit_r8(0x401860, 0.5);
        gi_lit_r4(0x40440C, 400.0f);
        gi_lit_r4(0x401850, 10.0f);
        gi_lit_r4(0x402370, 200.0f);
        gi_lit_r4(0x4051EC, 20.0f);
        gi_lit_r4(0x401750, 6.0f);
        gi_lit_r8(0x4013F0, 0.5);
        gi_lit_r4(0x401738, 30.0f);
        gi_lit_r4(0x403348, 780.0f);
        gi_lit_r4(0x4024B0, 5.5f);
        gi_trace_form1(f1::g_004E9D50, "cos", "v.", [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wrf(a[2], table_cos((int32_t)a[1]));
            return 0u;
        });
        // After the fourth band the particle's seven Rnd come next.
        gi_trace_form1(f1::g_00535B70, "band", "FFFFFFFFFFFFFI", [this](guest_cpu*, const std::vector<uint32_t>&) {
            if (++bands % 4 == 0)
                for (size_t k = particle_rnd.size(); k-- > 0;) rnd.push_front(particle_rnd[k]);
            return 0u;
        });
        gi_trace_form1(f1::g_004EA7E0, "particle_add", "ffFFFFFvLLLF");
        gi_trace_proc(0x57DF80, "width", "vS..", [](guest_cpu*, const std::vector<uint32_t>& a) {
            const std::string t = kit_read_bstr(gm_rd32(a[1]));
            gm_wrf(a[2], t == "70" ? 49.0f : 10.0f * (float)t.size());  // one odd width
            return 0u;
        });
        // Scores and names of the table (the scrambler double leaves it as it is).
        const int32_t scores[10] = {12345, 9000, 800, 70, 6, 5, 4, 3, 2, 0};
        for (int i = 0; i < 10; i++) {
            uint32_t e = gk_fixed_elem(gd::HighscoreTable, i);
            gm_wr32(e + rec::HighscoreRecord::Score, (uint32_t)scores[i]);
            for (uint32_t k = 0; k < 16; k++) gm_wr16(e + 2u * k, k == 0 ? (uint16_t)('A' + i) : ' ');
        }
    }
    std::vector<keys> to_page() const {
        return {none, with(&keys::down), none, with(&keys::down), none, with(&keys::down), none, with(&keys::confirm)};
    }
    static int n(const std::vector<std::string>& f, const char* prefix) {
        int c = 0;
        for (const std::string& l : f) c += l.rfind(prefix, 0) == 0;
        return c;
    }
};

TEST_F(Highscores, AtRestBandsParticleListAndScoresThenConfirm) {
    script = to_page();
    for (int k = 0; k < 20; k++) script.push_back(none);
    script.push_back(with(&keys::confirm));
    script.push_back(none);
    stop_after = (int)script.size();
    ASSERT_TRUE(run_front_end());
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(count("sound 7"), 2);      // the main page and the confirm here
    EXPECT_EQ(count("rumble 2500"), 1);  // the main page only
    // The frames in between: sliding ones draw only the menu and the panel.
    int rest = 8;
    while (rest < 28 && n(frame(rest), "band") == 0) {
        std::vector<std::string> f = frame(rest);
        EXPECT_EQ(n(f, "particle_add") + n(f, "hs_toggle") + n(f, "width") + n(f, "text A"), 0);
        EXPECT_EQ(n(f, "rect 7 "), 1);
        rest++;
    }
    ASSERT_LT(rest, 28);
    EXPECT_EQ(n(frame(rest - 1), "rect 7 "), 1);
    std::vector<std::string> f = frame(rest);
    EXPECT_EQ(std::count(f.begin(), f.end(), "rect 7 360 200 800 545"), 1);
    // Bands: t = StageClock of the frame (the frame counter, from 1).
    const int32_t t = rest + 1;
    std::vector<std::string> b;
    for (const std::string& l : f)
        if (l.rfind("band", 0) == 0) b.push_back(l);
    const float d1 = 0.25f;
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0], "band 602 246 602 268 200 1 1 0.2 " + g((float)(0.25 * table_sin(t) + 0.25)) + " 1 1 0.2 " +
                        g((float)(0.25 * table_cos(t) + 0.25)) + " -1");
    EXPECT_EQ(b[1], "band 405 256 800 256 12 1 1 0.2 " + g((float)(d1 * table_sin(2 * t) + 0.5)) + " 1 1 0.2 " +
                        g((float)(d1 * table_cos(2 * t) + 0.5)) + " -1");
    EXPECT_EQ(b[2], "band 405 276 800 276 12 1 1 1 0.3 1 1 1 0.3 -1");
    EXPECT_EQ(b[3], "band 405 296 800 296 12 0.6 0.2 0 0.3 0.6 0.2 0 0.3 -1");
    // One particle from the seven Rnd that followed the bands.
    std::string want = "particle_add " + g((float)(400 + 10 * 0.1f)) + " " + g((float)(200 + 20 * 0.2f)) + " " +
                       g((float)(6 * 0.3f - 2)) + " " + g((float)(6 * 0.4f - 2)) + " 1 " + g((float)(0.5 * 0.5f + 0.5)) +
                       " " + g((float)(0.5 * 0.6f)) + " 4 2 10 14 " + g((float)(30 + 4 * 0.7f));
    EXPECT_EQ(std::count(f.begin(), f.end(), want), 1);
    // The list: rank rows 0 to 9 disabled, the back row 11 selected (white second pass).
    EXPECT_EQ(std::count(f.begin(), f.end(), "text 12BDCA" + std::string(15, ' ') + " 410 245 220 8421504 0 0"), 1);
    EXPECT_EQ(std::count(f.begin(), f.end(), "text 44D8 411 466 220 16777215 0 0"), 1);
    // The scores between the unscramble and the scramble, right-aligned, halves to even.
    size_t on = std::find(f.begin(), f.end(), "hs_toggle") - f.begin();
    size_t off = std::find(f.begin() + (long)on + 1, f.end(), "hs_toggle") - f.begin();
    ASSERT_LT(off, f.size());
    EXPECT_EQ(n(f, "hs_toggle"), 2);
    std::vector<std::string> s;
    for (size_t k = on; k < off; k++)
        if (f[k].rfind("text", 0) == 0) s.push_back(f[k]);
    ASSERT_EQ(s.size(), 20u);
    EXPECT_EQ(s[0], "text 12345 724 245 220 8421504 0 0");  // 780 - 50 - 5.5 = 724.5
    EXPECT_EQ(s[1], "text 12345 724 246 220 8421504 0 0");  // 780 - 50 - 6
    EXPECT_EQ(s[6], "text 70 726 305 220 8421504 0 0");    // 780 - 49 - 5.5 = 725.5
    EXPECT_EQ(s[7], "text 70 725 306 220 8421504 0 0");    // 780 - 49 - 6
    EXPECT_EQ(s[18], "text 0 764 425 220 8421504 0 0");     // 780 - 10 - 5.5 = 764.5
    EXPECT_EQ(s[19], "text 0 764 426 220 8421504 0 0");
    EXPECT_EQ(n(f, "width"), 10);
}

TEST_F(Highscores, BackActsWhileThePanelStillSlides) {
    // Back pressed alone; and back pressed while the confirm that opened the
    // page is still held: each key has its own latch, so back acts and the
    // held confirm does not.
    keys both = with(&keys::back);
    both.confirm = true;
    for (const std::vector<keys>& tail : {std::vector<keys>{none, with(&keys::back), none}, std::vector<keys>{both, none}}) {
        SCOPED_TRACE(tail.size());
        SetUp();
        script = to_page();
        script.insert(script.end(), tail.begin(), tail.end());
        stop_after = (int)script.size();
        ASSERT_TRUE(run_front_end());
        EXPECT_EQ(page(), 3);
        EXPECT_EQ(count_prefix("band"), 0);
        EXPECT_EQ(count_prefix("particle_add"), 0);
        EXPECT_EQ(count("hs_toggle"), 2);  // the main page's row fill only
        EXPECT_EQ(count("sound 7"), 1);
        EXPECT_EQ(count("flash"), 2);
    }
}

}  // namespace
