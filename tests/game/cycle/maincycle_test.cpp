// Form_Load and Timer1_Timer: the order of everything the game does from
// start-up to End, with every later subsystem as a recording double.
#include <algorithm>
#include "cycle_kit.h"
#include "game/mainloop/mainloop_internal.h"

namespace cyct {
namespace {

class MainCycle : public CycleTest {
protected:
    uint32_t timer1 = 0;
    std::vector<int> script_flags;  // what successive script steps report
    std::vector<int> load_flags;    // what successive stage loads report
    size_t script_i = 0, load_i = 0;
    bool front_end_quits = true;  // the front end's quit entry

    void SetUp() override {
        CycleTest::SetUp();
        script_flags.clear();
        load_flags.clear();
        script_i = load_i = 0;
        front_end_quits = true;
        log_double();
        gi_import_double("#645", 2, 0, [](guest_cpu*, const std::vector<uint32_t>&) { return bstr_from_utf8(""); });
        proc(0x585170u, "data_folders", 5, [](guest_cpu*, const std::vector<uint32_t>&) { return 0xFFFFu; });
        proc(0x504E80u, "options_load", 1);
        gi_form1_double(0x2B4, "form.2B4", 0);
        gi_form1_double(0x54, "form.Caption", 1);
        gm_wr32(gd::SetupFormInstance, gi_object("SetupForm", {{0x2B0, "2B0", 8}}, 64, "setup"));
        timer1 = gi_object("Timer", {{0x5C, "5C", 1}}, 64, "timer1");
        uint32_t t = timer1;
        gi_form1_double(0x310, "form.control6", 0, [t](guest_cpu*, const std::vector<uint32_t>&) {
                          gm_wr32(t + 4, gm_rd32(t + 4) + 1);
                          return t;
                      });
        proc(0x5294A0u, "priority", 1);
        proc(0x5027B0u, "dx_setup", 1);
        proc(0x577610u, "highscores_load", 0);
        proc(0x4FCB10u, "frontend_sprites", 1);
        proc(0x550A20u, "menu_pictures", 1);
        proc(0x559630u, "front_end", 1, [this](guest_cpu*, const std::vector<uint32_t>&) {
            if (front_end_quits) gm_wr32(gd::GameState, 10);
            return 0u;
        });
        proc(0x54D3F0u, "script_step", 2, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // The script step turns the quit-to-menu state 9 into 0.
            if (gm_rdi32(gd::GameState) == 9) gm_wr32(gd::GameState, 0);
            int v = script_i < script_flags.size() ? script_flags[script_i++] : 0;
            gm_wr16(a[1], (uint16_t)v);
            return 0u;
        });
        proc(0x4C72C0u, "stage_load", 4, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            EXPECT_EQ(kit_read_bstr(gm_rd32(a[1])), "DATA\\stg.d");
            EXPECT_EQ(a[2], me + me::NextStageSpec);
            int v = load_i < load_flags.size() ? load_flags[load_i++] : 0;
            gm_wr16(a[3], (uint16_t)v);
            return 0u;
        });
        proc(0x53D170u, "game_run", 1);
        proc(0x505770u, "options_save", 1);
        proc(0x578640u, "dinput_release", 0);
        proc(0x4EF360u, "sprites_release", 1);
        proc(0x4EF1D0u, "sounds_release", 1);
        proc(0x4FE710u, "dx_release", 1, [](guest_cpu*, const std::vector<uint32_t>&) {
            gm_wr32(gd::GameState, 10);
            return 0u;
        });
        proc(0x4A5D50u, "tables_erase", 1);
    }
    std::vector<std::string> names_from(const std::string& first) {
        std::vector<std::string> all = gi_call_names(), out;
        bool on = false;
        for (auto& n : all) {
            on = on || n == first;
            if (on && n != "#645") out.push_back(n);
        }
        return out;
    }
};

TEST_F(MainCycle, StartUpFrontEndStageAndShutdownInOrder) {
    // Front end; a stage named, loaded twice (the loader asks once more), played,
    // left to the menu (state 9); front end again, quit there.
    script_flags = {-1, 0, 0};
    load_flags = {-1, 0};
    proc(0x53D170u, "game_run", 1, [](guest_cpu*, const std::vector<uint32_t>&) {
        gm_wr32(gd::GameState, 9);
        return 0u;
    });
    int fe = 0;
    proc(0x559630u, "front_end", 1, [&fe](guest_cpu*, const std::vector<uint32_t>&) {
        if (++fe == 2) gm_wr32(gd::GameState, 10);
        return 0u;
    });
    EXPECT_EQ(run(0x54F580u), 0);  // Form_Load returns
    EXPECT_EQ(run(0x54E430u), 1);  // Timer1_Timer ends the run through End
    std::vector<std::string> want = {
        "data_folders", "options_load", "form.2B4", "setup.2B0",
        "form.control6", "timer1.5C", "priority", "log", "log", "log", "log", "dx_setup", "highscores_load",
        "frontend_sprites", "menu_pictures", "front_end", "script_step", "stage_load", "stage_load", "game_run",
        "script_step", "frontend_sprites", "menu_pictures", "front_end", "script_step",
        "options_save", "dinput_release", "sprites_release", "sounds_release", "dx_release", "tables_erase", "log",
    };
    EXPECT_EQ(names_from("data_folders"), want);
    // Timer1 switched off; the options window shown with both arguments missing.
    for (auto& c : gi_calls()) {
        if (c.name == "timer1.5C") {
            EXPECT_EQ(c.args[1], 0u);
        }
        if (c.name == "setup.2B0") {
            EXPECT_EQ(c.args[1] & 0xFFFF, (uint32_t)VT_ERROR);
            EXPECT_EQ(c.args[3], 0x80020004u);
            EXPECT_EQ(c.args[5] & 0xFFFF, (uint32_t)VT_ERROR);
        }
    }
    // The four-line header (its command line empty) and the last line.
    ASSERT_EQ(logs.size(), 5u);
    EXPECT_EQ(logs[0], "= header =");
    EXPECT_EQ(logs[1], "Quorb 1.7.1085");
    EXPECT_EQ(logs[2], "");
    EXPECT_EQ(logs[3].rfind("Date: ", 0), 0u);
    EXPECT_EQ(logs[3].size(), std::string("Date: 01-02-2000 12:00:00").size());
    EXPECT_EQ(logs[4], "== end ==");
    // Start-up state the later subsystems rely on.
    EXPECT_EQ(gm_rdi16(gd::LogEnabled), -1);
    EXPECT_EQ(gm_rdi16(gd::InstallFileMissing), -1);
    EXPECT_EQ(gm_rd32(me + me::DestBlendFactor), 7u);
    EXPECT_EQ(gm_rd32(me + me::MainLoopTick), 0u);
    EXPECT_EQ(gm_rdi16(me + me::DirectStart), 0);
    EXPECT_EQ(gi_read_str(gd::GameDataPath), "DATA\\");
    EXPECT_EQ(gm_rd32(me + me::LoopI), 0u);  // no switch separator in the command line
    EXPECT_EQ(gm_rd32(player(0) + rec::PlayerRecord::Lives), 3u);
    EXPECT_EQ(gm_rd16(gm_rd32(gd::JoyButtonCode) + 4 * 31), 247u);
    EXPECT_EQ(gm_rd16(gm_rd32(gd::JoyLeftCode) + 2), 247u);
}

// The destination blend factor of the quads follows the blending
// compatibility option: the normal factor, or the compatible one.
TEST_F(MainCycle, DestinationBlendFollowsTheCompatibilityOption) {
    for (auto r : {std::pair<uint16_t, uint32_t>{0, 7}, {0xFFFF, 2}}) {
        SetUp();
        gm_wr16(gd::BlendCompatMode, r.first);
        gm_wr32(gd::GameState, 10);
        EXPECT_EQ(run(0x54E430u), 1);
        EXPECT_EQ(gm_rd32(me + me::DestBlendFactor), r.second) << r.first;
    }
}

TEST_F(MainCycle, QuitStateBeforeTheFirstPassShutsDown) {
    gm_wr32(gd::GameState, 10);
    EXPECT_EQ(run(0x54E430u), 1);
    std::vector<std::string> want = {
        "frontend_sprites", "menu_pictures", "script_step", "options_save", "dinput_release", "sprites_release",
        "sounds_release", "dx_release", "tables_erase", "log",
    };
    EXPECT_EQ(names_from("frontend_sprites"), want);
}

TEST_F(MainCycle, EnteredThroughTheEventSinkWorksOnTheForm) {
    gm_wr32(gd::GameState, 10);
    g_running = 1;
    int code = 0;
    try {
        kit_call(0x40C209u, {me + 0x1270u});  // Timer1's event thunk with the sink address
    } catch (const guest_exit& e) {
        code = e.code;
    }
    g_running = 0;
    EXPECT_EQ(code, 1);
    ASSERT_FALSE(gi_calls().empty());
    EXPECT_EQ(gi_calls()[0].name, "form.control6");
    EXPECT_EQ(gi_calls()[0].args[0], me);
    for (auto& c : gi_calls())
        if (c.name == "options_save") {
            EXPECT_EQ(c.args[0], me);
        }
}

TEST_F(MainCycle, FormLoadDoesNothingInTheQuitState) {
    gm_wr32(gd::GameState, 10);
    EXPECT_EQ(run(0x54F580u), 0);
    EXPECT_TRUE(gi_calls().empty());
    EXPECT_EQ(gm_rd32(gd::AppFolder), 0u);
    EXPECT_EQ(gm_rd32(gd::ColorDepth), 0u);
}

TEST_F(MainCycle, QuitDuringTheLoadSkipsThePlay) {
    script_flags = {-1, 0};
    int loads = 0;
    proc(0x4C72C0u, "stage_load", 4, [&loads](guest_cpu*, const std::vector<uint32_t>& a) {
        gm_wr16(a[3], 0xFFFF);
        if (++loads == 2) gm_wr32(gd::GameState, 10);
        return 0u;
    });
    // The loader keeps asking to be called again; a quit during the second load
    // ends the loading, skips the play and shuts down at the next script step.
    front_end_quits = false;
    EXPECT_EQ(run(0x54E430u), 1);
    std::vector<std::string> want = {"front_end", "script_step", "stage_load", "stage_load", "script_step",
                                     "options_save"};
    std::vector<std::string> got = names_from("front_end");
    got.resize(want.size());
    EXPECT_EQ(got, want);
    EXPECT_EQ(gi_call_count("game_run"), 0);
}

// A script step that names no stage while the front end left any state but
// play (the closing screen's, say) shuts the game down; in play the front
// end comes again.
TEST_F(MainCycle, NoStageNamedShutsDownUnlessInPlay) {
    struct { int32_t state; int front_ends; } rows[] = {{8, 1}, {1, 1}, {0, 2}};
    for (auto& r : rows) {
        SetUp();
        front_end_quits = false;
        int fe = 0;
        const int32_t state = r.state;
        proc(0x559630u, "front_end", 1, [&fe, state](guest_cpu*, const std::vector<uint32_t>&) {
            gm_wr32(gd::GameState, (uint32_t)(++fe == 2 ? 10 : state));
            return 0u;
        });
        EXPECT_EQ(run(0x54E430u), 1) << r.state;
        EXPECT_EQ(fe, r.front_ends) << r.state;
        EXPECT_EQ(gi_call_count("stage_load"), 0) << r.state;
        EXPECT_EQ(gi_call_count("options_save"), 1) << r.state;
    }
}

// Timer1 starts from one player and the stage clock at 0, whatever was left
// in them; the last log line is written only while the log is on.
TEST_F(MainCycle, StartsFromOnePlayerAndLogsItsEndOnlyWithTheLogOn) {
    for (bool log_off : {false, true}) {
        SetUp();
        logs.clear();
        gm_wr32(gd::LastPlayerIndex, 1);
        gm_wr32(me + me::MainLoopTick, 9);
        std::vector<int32_t> at_setup;
        proc(0x5027B0u, "dx_setup", 1, [&](guest_cpu*, const std::vector<uint32_t>&) {
            at_setup = {gm_rdi32(gd::LastPlayerIndex), gm_rdi32(me + me::MainLoopTick)};
            return 0u;
        });
        proc(0x559630u, "front_end", 1, [log_off](guest_cpu*, const std::vector<uint32_t>&) {
            if (log_off) gm_wr16(gd::LogEnabled, 0);
            gm_wr32(gd::GameState, 10);
            return 0u;
        });
        EXPECT_EQ(run(0x54E430u), 1);
        EXPECT_EQ(at_setup, (std::vector<int32_t>{0, 0}));
        ASSERT_FALSE(logs.empty());
        EXPECT_EQ(logs.back() == "== end ==", !log_off) << log_off;
        EXPECT_EQ(logs.size(), log_off ? 4u : 5u) << log_off;
    }
}

TEST_F(MainCycle, ANamedStageWhileQuittingIsNotLoaded) {
    script_flags = {-1, 0};
    proc(0x559630u, "front_end", 1, [](guest_cpu*, const std::vector<uint32_t>&) {
        gm_wr32(gd::GameState, 10);
        return 0u;
    });
    EXPECT_EQ(run(0x54E430u), 1);
    EXPECT_EQ(gi_call_count("stage_load"), 0);
    EXPECT_EQ(gi_call_count("script_step"), 2);
}


// ---- command-line switches and the direct start ----------------------------------

class Switches : public MainCycle {
protected:
    std::string command;
    std::vector<uint32_t> answers;  // successive MsgBox answers
    size_t answer_i = 0;
    std::vector<std::string> prompts;
    void SetUp() override {
        MainCycle::SetUp();
        command.clear();
        answers.clear();
        answer_i = 0;
        prompts.clear();
        gi_import_double("#670", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            var_set_bstr(a[0], bstr_from_utf8(command.c_str()));
            return a[0];
        });
        gi_import_double("#595", 5, 0, [this](guest_cpu* cpu, const std::vector<uint32_t>& a) {
            uint32_t b = var_to_bstr(cpu, a[0]);
            prompts.push_back(kit_read_bstr(b) + "#" + std::to_string(a[1]));
            bstr_free(b);
            return answer_i < answers.size() ? answers[answer_i++] : 1u;
        });
        gi_import_double("#529", 1);
    }
};

TEST_F(Switches, NumericSwitchesAndTheDataPath) {
    // One character (not a space, which Trim$ would hide) between the data-path switch and the path.
    command = "/tick 25/layer 4 /offset 9/dpath=X:\\D\\ /tick 5";
    EXPECT_EQ(run(0x54E430u), 1);
    EXPECT_EQ(gm_rd32(me + me::MainLoopTick), 5u);  // the later switch in the data path's rest
    EXPECT_EQ(gm_rd32(me + me::SavedValue1DC), 4u);
    EXPECT_EQ(gm_rd32(me + me::FieldOffsetY), 9u);
    EXPECT_EQ(gi_read_str(gd::GameDataPath), "X:\\D\\ /tick 5");
    EXPECT_EQ(gm_rd16(me + me::DirectStart), 0u);
    ASSERT_GE(logs.size(), 3u);
    EXPECT_EQ(logs[2], command);  // the normal header logs the command line
}

// The one character after a numeric switch's name is skipped whatever it
// is, a digit too: the number is what follows it.
TEST_F(Switches, TheCharacterAfterANumericSwitchIsSkipped) {
    command = "/tick925/layer84/offset79";
    EXPECT_EQ(run(0x54E430u), 1);
    EXPECT_EQ(gm_rd32(me + me::MainLoopTick), 25u);
    EXPECT_EQ(gm_rd32(me + me::SavedValue1DC), 4u);
    EXPECT_EQ(gm_rd32(me + me::FieldOffsetY), 9u);
}

TEST_F(Switches, NumericSwitchWithNothingAfterIt) {
    command = "/tick";
    gm_wr32(me + me::MainLoopTick, 77);
    EXPECT_EQ(run(0x54E430u), 1);
    EXPECT_EQ(gm_rd32(me + me::MainLoopTick), 0u);
}

TEST_F(Switches, DirectStartAsksAndSkipsTheFrontEnd) {
    struct { uint32_t players, ship; uint32_t last, kind; } rows[] = {
        {6, 6, 1, 1}, {7, 7, 0, 0}, {6, 2, 1, 2},
    };
    for (auto& r : rows) {
        SetUp();
        command = "/dire";
        answers = {r.players, r.ship};
        script_flags = {-1, 0};
        EXPECT_EQ(run(0x54E430u), 1);
        EXPECT_EQ(gm_rd32(gd::LastPlayerIndex), r.last);
        EXPECT_EQ(gm_rd32(gm_rd32(me + me::PlayerWeapons) + 0xA8), r.kind);
        EXPECT_EQ(gm_rdi16(me + me::CampaignMode), -1);
        EXPECT_EQ(prompts, (std::vector<std::string>{"Two players?#260", "Ship?#3"}));
        EXPECT_EQ(gi_call_count("front_end"), 0);
        EXPECT_EQ(gi_call_count("frontend_sprites"), 0);
        EXPECT_EQ(gi_call_count("game_run"), 1);
        EXPECT_EQ(gi_call_count("script_step"), 2);
    }
}

TEST_F(Switches, LogAtOnceReplacesTheHeader) {
    struct { bool old_log; uint32_t answer; int kills; int questions; } rows[] = {
        {true, 6, 1, 1}, {true, 7, 0, 1}, {false, 6, 0, 0},
    };
    for (auto& r : rows) {
        SetUp();
        command = "/logit";
        answers = {r.answer};
        bool present = r.old_log;
        gi_import_double("#645", 2, 0, [present](guest_cpu* cpu, const std::vector<uint32_t>& a) {
            uint32_t b = var_to_bstr(cpu, a[0]);
            std::string pat = kit_read_bstr(b);
            bstr_free(b);
            EXPECT_EQ(pat, "C:\\APPDATA\\old.log");
            EXPECT_EQ(a[1], 0u);
            return bstr_from_utf8(present ? "old.log" : "");
        });
        gi_str(gd::DataFolder, "C:\\APPDATA\\");
        EXPECT_EQ(run(0x54E430u), 1);
        EXPECT_EQ(gi_call_count("#529"), r.kills);
        EXPECT_EQ((int)prompts.size(), r.questions);
        if (r.questions) {
            EXPECT_EQ(prompts[0], "Delete old log?#260");  // Yes and No, No the default
        }
        ASSERT_EQ(logs.size(), 4u);
        EXPECT_EQ(logs[0], "");
        EXPECT_EQ(logs[1], "= header =");
        EXPECT_EQ(logs[2].rfind("Date: ", 0), 0u);
        EXPECT_EQ(logs[3], "== end ==");
    }
}

TEST_F(Switches, NormalLogStartRemovesAHiddenOldLog) {
    std::string attr_path;
    uint32_t attr_value = 1;
    gi_import_double("#580", 2, 0, [&](guest_cpu*, const std::vector<uint32_t>& a) {
        attr_path = kit_read_bstr(a[0]);
        attr_value = a[1];
        return 0u;
    });
    gi_import_double("#645", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        EXPECT_EQ(a[1], 2u);  // hidden files included
        return bstr_from_utf8("old.log");
    });
    gi_str(gd::DataFolder, "C:\\APPDATA\\");
    EXPECT_EQ(run(0x54E430u), 1);
    std::vector<std::string> names = gi_call_names();
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("#580"), at("#529"));
    EXPECT_LT(at("#529"), at("log"));
    EXPECT_EQ(attr_path, "C:\\APPDATA\\old.log");
    EXPECT_EQ(attr_value, 0u);
}

// ---- Form_Load: the instance question and the caption ---------------------------------

class FormLoad : public Switches {
protected:
    uint32_t app = 0;
    int prev_instance_reads = 0;
    std::vector<int16_t> prev;  // successive PrevInstance answers
    void SetUp() override {
        Switches::SetUp();
        prev_instance_reads = 0;
        prev.clear();
        proc(0x4A5E20u, "startup_init", 1);
        app = gi_object("App", {{0x68, "68", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& v) {
                            size_t i = (size_t)prev_instance_reads++;
                            gm_wr16(v[1], (uint16_t)(i < prev.size() ? prev[i] : 0));
                            return 0u;
                        }}}, 64, "app");
        uint32_t a = app;
        uint32_t global = gi_object("Global", {{0x14, "14", 1, 0, [a](guest_cpu*, const std::vector<uint32_t>& v) {
                                        gm_wr32(a + 4, gm_rd32(a + 4) + 1);
                                        gm_wr32(v[1], a);
                                        return 0u;
                                    }}}, 64, "global");
        gm_wr32(gd::VbGlobalObject, global);
    }
};

TEST_F(FormLoad, InstanceQuestion) {
    struct { std::vector<int16_t> prev; std::vector<uint32_t> answers; int asked; int32_t loopi; int code; } rows[] = {
        {{0}, {}, 0, 0, 0},                 // no other copy: no question
        {{-1, 0}, {4}, 1, 0, 0},            // Retry, and the other copy has gone
        {{-1, -1, -1}, {4, 5}, 2, 1, 0},    // Retry while it runs asks again; Ignore goes on
        {{-1}, {1}, 1, 1, 0},               // this system's MsgBox answers OK: as Ignore
        {{-1}, {3}, 1, 0, 1},               // Abort ends the program
    };
    for (auto& r : rows) {
        SetUp();
        prev = r.prev;
        answers = r.answers;
        EXPECT_EQ(run(0x54F580u), r.code);
        EXPECT_EQ((int)prompts.size(), r.asked);
        if (r.asked) {
            EXPECT_EQ(prompts[0], "Q1||Q2||Q3#2");
        }
        EXPECT_EQ(gi_call_count("startup_init"), r.code ? 0 : 1);
        if (!r.code) {
            EXPECT_EQ(gm_rdi32(me + me::LoopI), r.loopi);
        }
    }
}

TEST_F(FormLoad, CaptionByTheRandomDraw) {
    for (int hit = -1; hit < 10; hit++) {
        SetUp();
        for (int i = 0; i < 10; i++) gi_lit_r4(kCaseValues[i], i == hit || i == 9 ? 0.0f : 100.0f + (float)i);
        if (hit < 0) gi_lit_r4(kCaseValues[9], 50.0f);
        std::string caption;
        gi_form1_double(0x54, "form.Caption", 1, [&caption](guest_cpu*, const std::vector<uint32_t>& a) {
                          caption = kit_read_bstr(a[1]);
                          return 0u;
                      });
        EXPECT_EQ(run(0x54F580u), 0);
        EXPECT_EQ(gi_call_count("form.Caption"), hit < 0 ? 0 : 1) << hit;
        // The first matching case wins (case 9 matches too whenever hit < 9).
        if (hit >= 0) {
            EXPECT_EQ(caption, "Cap" + std::to_string(hit));
        }
    }
}

// The draw is Int(Rnd * range): a range of 7 and Rnd values from the kit's
// irregular sequence, with case values that are no case's own index, so that
// the scaling, rounding instead of Int and the case order all change the caption.
TEST_F(FormLoad, CaptionDrawIsTheWholePartOfRndTimesTheRange) {
    const float values[10] = {3, 9, 6, 5, 0, 8, 1, 4, 2, 7};  // value v selects case: 0->4 1->6 2->8 3->0 4->7 5->3 6->2
    struct { uint32_t k; const char* caption; } rows[] = {
        {0, "Cap8"},   // 0.3125 * 7 = 2.1875
        {1, "Cap2"},   // 0.8671875 * 7 = 6.0703
        {5, "Cap2"},   // 0.9609375 * 7 = 6.7266: 6, not 7 (case 9)
        {2, "Cap4"},   // 0.0546875 * 7 = 0.3828
        {3, "Cap7"},   // 0.6328125 * 7 = 4.4297
        {11, "Cap3"},  // 0.8046875 * 7 = 5.6328: 5, not 6
        {9, "Cap0"},   // 0.5703125 * 7 = 3.9922: 3, not 4
    };
    for (auto& r : rows) {
        SetUp();
        gi_lit_r4(CAPTION_RANGE, 7.0f);
        for (int i = 0; i < 10; i++) gi_lit_r4(kCaseValues[i], values[i]);
        int draws = 0;
        const uint32_t k = r.k;
        gi_import_double("#593", 1, 0, [&draws, k](guest_cpu* cpu, const std::vector<uint32_t>& a) {
            EXPECT_EQ(gm_rd16(a[0]), VT_ERROR) << "Rnd takes the omitted argument";
            draws++;
            fpu_push(cpu, gi_rnd_irregular(k));
            return 0u;
        });
        std::vector<std::string> captions;
        gi_form1_double(0x54, "form.Caption", 1, [&captions](guest_cpu*, const std::vector<uint32_t>& a) {
                          captions.push_back(kit_read_bstr(a[1]));
                          return 0u;
                      });
        EXPECT_EQ(run(0x54F580u), 0);
        EXPECT_EQ(draws, 1) << k;
        EXPECT_EQ(captions, std::vector<std::string>{r.caption}) << k;
    }
}

TEST_F(FormLoad, InstallFileMissingFollowsDir) {
    for (bool present : {false, true}) {
        SetUp();
        gi_str(gd::AppFolder, "C:\\QUORB\\");
        gi_import_double("#645", 2, 0, [present](guest_cpu* cpu, const std::vector<uint32_t>& a) {
            uint32_t b = var_to_bstr(cpu, a[0]);
            EXPECT_EQ(kit_read_bstr(b), "C:\\QUORB\\inst");
            bstr_free(b);
            return bstr_from_utf8(present ? "inst" : "");
        });
        EXPECT_EQ(run(0x54F580u), 0);
        EXPECT_EQ(gm_rdi16(gd::InstallFileMissing), present ? 0 : -1);
    }
}

}  // namespace
}  // namespace cyct
