// The game window's own events reaching the game through the platform's
// pump: the keyboard focus (GetFocus) lost while the pause menu is open or
// during a stage, and back; the window minimised during a stage (Form1's
// WindowState) and restored.
#include "whole_kit.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "platform/host.h"

namespace wgk {
namespace {

enum : int32_t { PAGE_MAIN = 3, KEY_ESCAPE = 1, KEY_ENTER = 28, ACT_DOWN = 3 };

// The priority class and thread priority last set (the run-time's Win32 answers 1 and changes nothing).
uint32_t g_class_set = 0, g_thread_set = 0;
int g_priority_sets = 0;

class Focus : public FrontEndTest {
protected:
    Focus() { typing = "ACE\r"; }
    void SetUp() override {
        FrontEndTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        g_host_focused = 1;
        g_class_set = g_thread_set = 0;
        g_priority_sets = 0;
    }
    void TearDown() override {
        g_host_focused = 1;
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        FrontEndTest::TearDown();
    }
    // Window events for the next pump, which hands them to the platform's pump.
    std::vector<uint8_t> queued;
    void window_events() {
        for (uint8_t what : queued) {
            SDL_Event e;
            SDL_zero(e);
            e.type = SDL_WINDOWEVENT;
            e.window.event = what;
            SDL_PushEvent(&e);
        }
        if (!queued.empty()) host_pump();
        queued.clear();
    }
    int lighter_than(uint32_t ref, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += luma(pixel(x, y)) > luma(ref) + 40;
        return n;
    }
};

TEST_F(Focus, ThePauseMenuTakesNoKeyWithoutTheFocusAndGoesOnWhenItComesBack) {
    // The priority calls, watched: they answer as the run-time's do.
    gi_declare_double("SetPriorityClass", 2, 1, [](guest_cpu*, const std::vector<uint32_t>& a) {
        g_class_set = a[1];
        g_priority_sets++;
        return 1u;
    });
    gi_declare_double("SetThreadPriority", 2, 1, [](guest_cpu*, const std::vector<uint32_t>& a) {
        g_thread_set = a[1];
        return 1u;
    });
    int tapped_at = 0, released_at = 0, pump_frame = -1, pumps = 0, menu_at = 0, title_at = 0;
    int resume_before = -1, quit_before = -1, resume_after = -1, quit_after = -1;
    uint32_t paper = 0, class_unfocused = 0, thread_unfocused = 0, class_focused = 0, thread_focused = 1;
    int sets_unfocused = 0;
    at_pump = [&]() {
        window_events();
        // The pause menu waits for the menu key's release pumping events: the player lets go there.
        if (!tapped_at || released_at) return;
        if (presented() != pump_frame) {
            pump_frame = presented();
            pumps = 0;
        }
        if (++pumps == 20) {
            released_at = presented();
            keys.push_back({released_at, {}});
        }
    };
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        if (frame - stage_at == 60) {
            tap(frame, KEY_ESCAPE);   // the menu key
            tapped_at = frame;
        }
        if (released_at && !menu_at && frame > released_at) menu_at = frame + 10;
        if (!menu_at) return false;
        const int t = frame - menu_at;
        if (t == 0) {
            paper = pixel(300, 100);
            queued.push_back(SDL_WINDOWEVENT_FOCUS_LOST);
        }
        // Without the focus: a step down and the confirm key, both taken by nobody.
        if (t == 5) tap(frame, key_of(ACT_DOWN));
        if (t == 10) tap(frame, KEY_ENTER);
        if (t == 20) {
            resume_before = lighter_than(paper, 110, 85, 330, 118);
            quit_before = lighter_than(paper, 110, 118, 330, 150);
            class_unfocused = g_class_set;
            thread_unfocused = g_thread_set;
            sets_unfocused = g_priority_sets;
            queued.push_back(SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        // With the focus back: a step down to the quit entry, then confirm.
        if (t == 25) tap(frame, key_of(ACT_DOWN));
        if (t == 44) {
            resume_after = lighter_than(paper, 110, 85, 330, 118);
            quit_after = lighter_than(paper, 110, 118, 330, 150);
            class_focused = g_class_set;
            thread_focused = g_thread_set;
            tap(frame, KEY_ENTER);
        }
        if (t > 44 && page() == PAGE_MAIN) {
            title_at = frame;
            return true;
        }
        return false;
    };
    max_frames = 1200;
    run_end r = run();
    ASSERT_GT(stage_at, 0) << kit_log_text();
    ASSERT_GT(menu_at, 0) << kit_log_text();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    // Without the focus the menu stayed open on its first entry, the priority lowered (idle class,
    // the thread two below normal), once.
    EXPECT_GT(resume_before, quit_before);
    EXPECT_EQ(class_unfocused, 0x40u);
    EXPECT_EQ(thread_unfocused, (uint32_t)-2);
    EXPECT_GE(sets_unfocused, 1);
    // With it back: the normal class again, the step down taken, and the quit entry back to the title menu.
    EXPECT_EQ(class_focused, 0x20u);
    EXPECT_EQ(thread_focused, 0u);
    EXPECT_GT(quit_after, quit_before) << resume_before << " " << quit_before << " " << resume_after << " " << quit_after;
    EXPECT_LT(resume_after, resume_before);
    EXPECT_GT(title_at, menu_at + 44);
}

// The focus going elsewhere during a stage pauses it: the pause menu opens by
// itself, the stage's clock stands still, and with the focus back the
// confirm key takes the menu's first entry and the stage goes on.
TEST_F(Focus, LosingTheFocusDuringAStageOpensThePauseMenuAndTheStageGoesOnAfterIt) {
    size_t seen = 0;
    int lost_at = 0, menu_at = 0, resumed_at = 0;
    int32_t clock_menu = -1, clock_unfocused = -1, clock_resumed = -1, clock_after = -1;
    uint32_t class_unfocused = 0;
    at_pump = [&]() { window_events(); };
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int32_t clock = gm_rdi32(g_form1 + me::StageClock);
        if (frame - stage_at == 60) {
            queued.push_back(SDL_WINDOWEVENT_FOCUS_LOST);
            lost_at = frame;
        }
        if (lost_at && !menu_at) {
            const std::vector<std::string>& log = kit_log();
            for (; seen < log.size(); seen++)
                if (log[seen] == "jogo> extract Pause.kpa r True") menu_at = frame;
            if (menu_at) clock_menu = clock;
            return false;
        }
        if (!menu_at) return false;
        const int t = frame - menu_at;
        if (t == 10) tap(frame, KEY_ENTER);   // not taken without the focus
        if (t == 20) {
            clock_unfocused = clock;
            class_unfocused = g_class_set;
            queued.push_back(SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        if (t == 30) {
            tap(frame, KEY_ENTER);
            resumed_at = frame;
        }
        if (t == 40) clock_resumed = clock;
        if (t == 70) {
            clock_after = clock;
            return true;
        }
        return false;
    };
    gi_declare_double("SetPriorityClass", 2, 1, [](guest_cpu*, const std::vector<uint32_t>& a) {
        g_class_set = a[1];
        return 1u;
    });
    max_frames = 1200;
    run_end r = run();
    ASSERT_GT(stage_at, 0) << kit_log_text();
    ASSERT_GT(menu_at, lost_at) << "the pause menu never opened\n" << kit_log_text();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    // The menu opened within a few frames of the focus going, the stage's clock stood still under it,
    // and the priority was lowered while the focus was away.
    EXPECT_LT(menu_at - lost_at, 5);
    EXPECT_EQ(clock_unfocused, clock_menu);
    EXPECT_EQ(class_unfocused, 0x40u);
    // With the focus back, the first entry goes back to the stage: its clock runs again.
    EXPECT_GT(resumed_at, 0);
    EXPECT_GE(clock_resumed, clock_menu);
    EXPECT_GT(clock_after, clock_resumed + 20);
    EXPECT_EQ(kit_log_count("jogo> extract Pause.kpa r True"), 1);
}

// The window minimised during a stage: each frame's presentation finds the
// window minimised and raises the surface's loss; the stage goes on and is
// presented again once the window is restored.
TEST_F(Focus, AMinimisedWindowLosesThePresentedSurfaceUntilItIsRestored) {
    int minimised_at = 0, restored_at = 0;
    size_t raises_minimised = 0, raises_restored = 0, raises_after = 0;
    int32_t clock_minimised = -1, clock_after = -1;
    at_pump = [&]() { window_events(); };
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int32_t clock = gm_rdi32(g_form1 + me::StageClock);
        const int t = frame - stage_at;
        if (t == 60) {
            queued.push_back(SDL_WINDOWEVENT_MINIMIZED);
            minimised_at = frame;
        }
        if (t == 62) clock_minimised = clock;
        if (t == 80) {
            raises_minimised = kit_log_count("vb: Err.Raise -2005532222");
            queued.push_back(SDL_WINDOWEVENT_RESTORED);
            restored_at = frame;
        }
        if (t == 82) raises_restored = kit_log_count("vb: Err.Raise -2005532222");
        if (t == 110) {
            clock_after = clock;
            raises_after = kit_log_count("vb: Err.Raise -2005532222");
            return true;
        }
        return false;
    };
    max_frames = 1200;
    run_end r = run();
    ASSERT_GT(stage_at, 0) << kit_log_text();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(faults({"vb: Err.Raise -2005532222"}), std::vector<std::string>{}) << kit_log_text();
    // A loss of the surface (DDERR_SURFACELOST) raised at each frame the window was minimised, each
    // resumed at the next statement; none once it was restored.
    EXPECT_GE(raises_minimised, 15u);
    EXPECT_LE(raises_minimised, 20u);
    EXPECT_EQ(raises_restored, raises_minimised);
    EXPECT_EQ(raises_after, raises_minimised);
    // The stage went on all along, and is presented again: the frame holds the stage's picture.
    EXPECT_GT(clock_after, clock_minimised + 40);
    int lit = 0;
    for (int y = 0; y < 600; y += 10)
        for (int x = 0; x < 800; x += 10) lit += pixel(x, y) != 0;
    EXPECT_GT(lit, 100);
    EXPECT_GT(restored_at, minimised_at);
}

}  // namespace
}  // namespace wgk
