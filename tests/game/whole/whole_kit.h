// The whole-game kit: a test image in which every translated procedure is
// real. Form1 and the other forms come from project structures that the real
// ThunRTMain and New read (every method thunk at its image address, the
// forms' and modules' fixed arrays as data-descriptor templates), the
// run-time imports the game calls are bound to their real host functions,
// the literals of the start-up road are written into the image, the data
// packs and sounds the road opens are built in the test's game folder, and
// the keyboard follows a script stepped per presented frame. Only the
// platform's window (the present sink), its event pump and the clock are
// stand-ins.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "kit/input_kpa.h"
#include "kit/vfs_fixture.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/forms.h"

namespace wgk {

// What the script holds down from a presented frame on (until the next entry).
struct key_step { int frame; std::vector<int> diks; };

// How a run ended.
struct run_end {
    int exit = -1;          // guest exit code (1 End, 2 fatal), -1 none
    bool stopped = false;   // the test's stop condition ended it at a presented frame
    bool returned = false;  // the entry stub returned
    int result = -1;        // what the program's run reports: 0 normal end, 2 after a fatal stop
};

class WholeGameTest : public ::testing::Test {
public:
    vfs_fixture_roots roots;
    std::vector<key_step> keys;                 // the scripted keyboard
    std::function<bool(int frame)> stop_when;   // asked after each presented frame
    int max_frames = 2000;                      // a run that presents more frames fails
    std::function<void()> at_end;               // runs when the game ends (End or a fatal stop), before the run's clean-up
    // Asked at each platform event pump; the keys are applied again after it.
    // A wait for a key's release pumps without presenting a frame: this is
    // where a script lets go of that key.
    std::function<void()> at_pump;
    std::vector<uint8_t> last_frame;            // RGBA of the last presented frame
    int frame_w = 0, frame_h = 0;

    void SetUp() override;
    void TearDown() override;
    // The data packs of the start-up road in the game folder.
    void write_packs();
    // Runs the game from its entry stub.
    run_end run();
    // Host path of a file in the game folder (C:\QUORB\...), appdata or temp folder.
    std::string game_file(const std::string& rel) const;
    // The fatal stops, traps and unimplemented slots the log shows.
    std::vector<std::string> faults() const;
    // RGBA of the last frame at (x, y).
    uint32_t pixel(int x, int y) const;
    // Frames presented so far in the run.
    static int presented();
    // Bytes of the live blocks of the guest's small heap.
    static uint64_t heap_live_bytes();
};

// A whole-game test that goes through the front end by keys as a player
// starting a new campaign: the menu key through the logo screens, Enter on
// each page once it has settled, the pilot's name typed on its page.
class FrontEndTest : public WholeGameTest {
protected:
    enum : int32_t { FE_PAGE_MAIN = 3, FE_PAGE_PILOT = 2, FE_KEY_ESCAPE = 1, FE_KEY_ENTER = 28, FE_MENU_SETTLED = 30 };
    int logo_frames = -1;          // the frame the main page was first seen (-1 before)
    std::vector<int32_t> pages;    // every page the front end showed, in order
    int32_t last_page = -1;
    int page_since = 0;            // frames on the page shown
    std::string typing;            // characters still to be typed on the pilot page

    int32_t page() const { return g_form1 ? gm_rdi32(gk_form1_statics(g_form1) + st::MenuPage) : -1; }
    uint32_t ship() const { return gk_fixed_elem(g_form1 + me::Players, 0); }
    static int32_t key_of(int action) {
        return gm_rdi32(gd::KeyConfig + rec::KeyConfigRecord::PrimaryKeys + 4u * (uint32_t)action);
    }
    void tap(int frame, int dik) {
        keys.push_back({frame + 1, {dik}});
        keys.push_back({frame + 3, {}});
    }
    void front_end(int frame) {
        const int32_t p = page();
        if (p != FE_PAGE_MAIN && logo_frames < 0) {
            if (frame % 8 == 0) tap(frame, FE_KEY_ESCAPE);
            return;
        }
        if (logo_frames < 0) logo_frames = frame;
        if (p != last_page) {
            pages.push_back(p);
            last_page = p;
            page_since = 0;
        }
        page_since++;
        if (p == FE_PAGE_PILOT) {
            // The platform hands one typed character to the game's cell when it is empty.
            if (page_since > FE_MENU_SETTLED && !typing.empty() && gm_rd16(gd::TypedChar) == 0 && page_since % 4 == 0) {
                gm_wr16(gd::TypedChar, (uint16_t)(uint8_t)typing[0]);
                typing.erase(0, 1);
            }
        } else if (page_since == FE_MENU_SETTLED) {
            tap(frame, FE_KEY_ENTER);
        }
    }
};

// The colour of the one-colour picture the kit makes for a pack member's name.
uint32_t picture_colour(const std::string& name);

// What a test may change in the first stage: the drone's hit points (its
// score too), whether hits on its part count against them (else against the
// part's own), the height it flies at and its step left, its gun's reload
// and its projectiles' damage and speed, and the stage's length in frames.
struct stage_opts {
    int32_t drone_points = 5;
    bool part_damages_drone = true;
    int32_t drone_y = 260;
    float drone_step = 3.0f;
    int32_t gun_reload = 40;
    float bolt_damage = 1.0f;
    float bolt_speed = 4.0f;
    int32_t length = 5000;
};

// The stage data file of the campaign's first stage, as the loader reads it.
std::string stage_file(const stage_opts& o = stage_opts());
// The first stage's pack (its data file and the pictures it names) in the game folder.
void write_stage_pack(const WholeGameTest& t, const stage_opts& o);

// Literal texts and values of the image as the kit writes them.
struct lit_text { uint32_t addr; const char* text; };
struct lit_num { uint32_t addr; bool dbl; double v; };
extern const lit_text kTexts[];
extern const int kTextCount;
extern const lit_num kNums[];
extern const int kNumCount;

}  // namespace wgk
