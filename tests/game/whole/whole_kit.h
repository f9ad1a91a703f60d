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
                                                // (and one that pumps events 10000 times between two frames)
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
    // Runs the game from its entry stub; with WHOLE_LOG set, prints the log
    // and the number of frames presented when the run ends.
    run_end run();
    // Host path of a file in the game folder (C:\QUORB\...), appdata or temp folder.
    std::string game_file(const std::string& rel) const;
    // The lines of an error class the log shows (fault_lines), but those
    // holding one of `expected`.
    std::vector<std::string> faults(const std::vector<std::string>& expected = {}) const;
    // RGBA of the last frame at (x, y).
    uint32_t pixel(int x, int y) const;
    // The luma of a pixel, and the pixels of a box of the last frame clearly
    // darker than `ref`: the strokes of a dark text written over it.
    static int luma(uint32_t p);
    int darker_than(uint32_t ref, int x0, int y0, int x1, int y1) const;
    // The title menu's main page as the last frame shows it once it has faded
    // in (TITLE_FADED_IN frames on the page): the background picture behind
    // everything, and the strokes of the black texts of the first item
    // (selected, slid right) and of the quit item where the page writes them.
    struct title_look { bool background = false; int first_item = 0, quit_item = 0; };
    title_look title_menu_look() const;
    // Frames presented so far in the run.
    static int presented();
    // Bytes of the live blocks of the guest's small heap.
    static uint64_t heap_live_bytes();
    // The pause menu waits for the menu key's release pumping events and
    // presenting nothing: once armed, step() (from at_pump) lets go of every
    // key at the 20th pump of one presented frame and answers that frame
    // (0 until then).
    struct pump_release {
        bool armed = false;
        int frame = -1, pumps = 0;
        int step(std::vector<key_step>& keys);
    };
};

// Frames on the title menu's main page until its background has faded in
// (the fade rises by 0.01 a frame).
enum : int { TITLE_FADED_IN = 110 };

// A whole-game test that goes through the front end by keys as a player
// starting a new campaign: the menu key through the logo screens, Enter on
// each page once it has settled (one step down first on the players page for
// two players), the pilots' names typed on their page.
class FrontEndTest : public WholeGameTest {
protected:
    enum : int32_t {
        FE_PAGE_MAIN = 3, FE_PAGE_PLAYERS = 10, FE_PAGE_SHIPS = 1, FE_PAGE_PILOT = 2,
        FE_KEY_ESCAPE = 1, FE_KEY_ENTER = 28, FE_KEY_DOWN = 208, FE_MENU_SETTLED = 30, FE_ACT_DOWN = 3,
    };
    int players = 1;               // the players page's choice
    int ship_item = 0;             // the ship page's choice (0 the first item, 1 the second)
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
    // Through the front end until the first stage's loader has read its data:
    // true from then on, `stage_at` that presented frame.
    int stage_at = 0;
    size_t stage_log_seen = 0;
    bool front_end_to_stage(int frame) {
        if (stage_at) return true;
        front_end(frame);
        const std::vector<std::string>& log = kit_log();
        for (; stage_log_seen < log.size(); stage_log_seen++)
            if (log[stage_log_seen] == "jogo> Stage1 <- data") stage_at = frame;
        return stage_at != 0;
    }
    // Quitting a stage through the pause menu and continuing from the title menu, each step counted from the
    // frame `at` it began. The menu key 40 frames in opens the pause menu, which waits for the key's release
    // pumping events (so `release` is armed); true once pressed.
    bool open_pause(int frame, int at, pump_release& release) {
        if (frame != at + 40) return false;
        tap(frame, FE_KEY_ESCAPE);
        release.armed = true;
        return true;
    }
    // The pause menu's quit entry, a step down and Enter 20 and 30 frames after it opened; true once the
    // title menu's main page is back.
    bool quit_from_pause(int frame, int at) {
        if (frame == at + 20) tap(frame, key_of(FE_ACT_DOWN));
        if (frame == at + 30) tap(frame, FE_KEY_ENTER);
        return frame > at + 30 && page() == FE_PAGE_MAIN;
    }
    // The title menu's second entry (the slot page), walked to every 6 frames once the menu has settled for
    // `settle` frames; true once Enter chose it.
    bool title_to_slots(int frame, int at, int settle) {
        if (frame < at + settle || (frame - at) % 6 != 0) return false;
        const int32_t sel = gm_rdi32(g_form1 + me::MenuSelection);
        if (sel != 1) {
            tap(frame, sel < 1 ? FE_KEY_DOWN : key_of(1));
            return false;
        }
        tap(frame, FE_KEY_ENTER);
        return true;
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
        } else if (p == FE_PAGE_PLAYERS && players == 2 && page_since == FE_MENU_SETTLED - 10) {
            tap(frame, key_of(FE_ACT_DOWN));   // the second item: two players
        } else if (p == FE_PAGE_SHIPS && ship_item == 1 && page_since == FE_MENU_SETTLED - 10) {
            tap(frame, key_of(FE_ACT_DOWN));   // the second ship
        }
    }
};

// The text the kit writes at an image address.
std::string image_text(uint32_t addr);
// Every picture name the status display's picture set asks for, with both
// players, all three ship kinds and either option, made of the kit's texts.
std::vector<std::string> status_picture_names();

// A WAV file of a short tone, as the kit makes every sound.
std::string short_sound();

// Little-endian bytes of an Integer, a Long and a Single, as the game's binary files hold them.
std::string le16_bytes(uint32_t v);
std::string le32_bytes(uint32_t v);
std::string single_bytes(float v);

// An outline cache file as the game keeps one beside a picture: its size,
// top and bottom rows, then each row's leftmost and rightmost opaque column
// (-1 -1 an empty row), rows 0 to h.
std::string outline_cache(int32_t w, int32_t h, int32_t top, int32_t bottom,
                          const std::vector<std::pair<int32_t, int32_t>>& rows);
// The SpriteDefs entry whose file name ends with `tail` (the loader keeps names in capitals), 0 none.
uint32_t sprite_entry(const std::string& tail);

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

// A stage data file written field by field in the loader's order: Longs,
// Integers, Singles, counted texts, raw bytes and script instructions.
struct stage_bytes {
    std::string b;
    stage_bytes& L(int32_t v);
    stage_bytes& I(int16_t v);
    stage_bytes& F(float v);
    stage_bytes& bytes(const std::string& s) { b += s; return *this; }
    stage_bytes& T(const std::string& s) { return L((int32_t)s.size()).bytes(s); }   // a counted text
    // One script instruction: its opcode and operand slots A[i] + B[i] (B all 0).
    stage_bytes& op(int32_t code, std::initializer_list<float> a);
};
// The number a script instruction gives for the interpreter's body at `body`
// (the kit's opcode table), after write_image().
int32_t opcode_of(uint32_t body);

// An object type of a stage: its hit points, name, speed, the sixteen Longs
// from BreaksOnTouch to PartByPartDeath, and its parts.
struct stage_part {
    int32_t hit_points = 5, sprite_set = 0, script = 0, gun = 0, fire_mode = 1;
    bool runs_script = false, vital = true, damages_object = true;
    int32_t x = 0, y = 0;
    bool armoured = false;          // no flash picture: hits on it are deflected
    float tint = 0, angle = 0;      // the four colour components of its quad, its turn in degrees
};
struct stage_type {
    int32_t hit_points = 5;
    std::string name = "drone";
    int32_t speed = 1;
    int32_t longs[16] = {};
    std::vector<stage_part> parts = std::vector<stage_part>(1);
};
// A script of a stage: its name and instructions (opcode, operand slots).
struct stage_op { int32_t code; std::vector<float> a; };
struct stage_script { std::string name; std::vector<stage_op> ops; };
// One event of a timeline track.
struct stage_event { int32_t time, kind, a, b, c; };
// An effect definition of a stage: one frame (picture 1 for 4 ticks) and one path of keyframes drawn from
// sprite set `set` (0 blitted, 1 quads).
struct stage_keyframe {
    int32_t time = 0;
    float x = 0, y = 0, red = 1, green = 1, blue = 1, alpha = 1;
    int32_t angle = 0;
    float size = 1, scale_y = 1;
    int32_t frame = 0, motion = 1;
    float speed = 2;
    bool visible = true, blend = false;
};
struct stage_effect {
    std::string name = "spark";
    int32_t length = 40;
    bool loops = false, scrolls = false;
    int32_t set = 1;
    std::vector<stage_keyframe> keyframes;
};
// A stage that uses every kind of timeline event and of object death, and
// the rest of the stage file's sections: what EveryEvent plays.
struct rich_stage {
    std::vector<stage_type> types;
    std::vector<stage_script> scripts;
    float scroll[7] = {2, 2, 2, 2, 0, 2, 2};
    std::vector<stage_event> tracks[7];
    std::vector<std::string> sounds;          // stage sounds, from the sounds' pack
    std::string message_file;                 // base name of the message-text file ("" none)
    std::vector<std::string> messages;        // message definitions' section names
    std::vector<int32_t> message_limits;      // their showing limits (0, or none given: no limit)
    std::vector<stage_effect> effects;        // none given: one that flies left 60 pixels over 30 ticks
    int32_t length = 5000, field_offset = 0, drops = 0;
    std::string background = "5";             // the background kind (5: a dark flicker)
    bool facing_set = false;   // a third sprite set: eight pictures for the eight directions of motion
    bool turret = false;       // a third gun, the first one's shot on a gun that turns with its part
};
std::string stage_file(const rich_stage& s);
// The pictures that stage's sprite sets name.
std::vector<std::string> rich_stage_pictures();
// Its pack in the game folder, with its pictures and the member files given.
void write_stage_pack(const WholeGameTest& t, const rich_stage& s, const std::vector<kit_kpa_member>& more = {});
// The first stage's pack (its data file and the pictures it names) in the game folder; another stage's
// pack under its own name (Data/<name>.kpa holding <name>.dat).
void write_stage_pack(const WholeGameTest& t, const stage_opts& o, const std::string& name = "Stage1");

// Literal texts, values and jump tables of the image as the kit writes them.
struct lit_text { uint32_t addr; const char* text; };
struct lit_num { uint32_t addr; bool dbl; double v; };
struct lit_jump { uint32_t addr; std::vector<uint32_t> targets; };
extern const lit_text kTexts[];
extern const int kTextCount;
extern const lit_num kNums[];
extern const int kNumCount;
extern const lit_jump kJumps[];
extern const int kJumpCount;

// The game image of every whole-game test, written right after gi_machine():
// its pages from the literal pool up to the module data start as
// IMAGE_PATTERN bytes, then the literals, the jump tables and the record and
// array descriptors the run-time reads are written, each address once and
// each inside the room the image's own layout leaves it (up to where the next
// literal, length word or descriptor that any procedure names begins); a
// literal read of an address the kit never wrote fails the test naming it
// until image_check_off().
enum : uint8_t { IMAGE_PATTERN = 0xA7 };
void write_image();
void image_check_off();
// Where an ASCII text at `addr` would run past the room the image leaves it
// ("" when it fits), after write_image().
std::string image_text_overrun(uint32_t addr, const char* utf8);

// The log lines of an error class: fatal stops, traps, unimplemented calls,
// indexes out of range and the game code's other guards, failed picture,
// sound and file loads, run-time errors raised (Err.Raise, a failed HRESULT,
// a call on Nothing, "erro N"), invalid string or array ranges, heap, pack
// and typed-file faults; but the lines holding one of `expected`, and those
// of the music the kit does not make (it has no Ogg encoder: every music file
// fails to open, once per try).
std::vector<std::string> fault_lines(const std::vector<std::string>& log, const std::vector<std::string>& expected);

}  // namespace wgk
