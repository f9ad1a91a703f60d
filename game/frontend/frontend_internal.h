// Internals of the front end shared by its files: the literals of the game
// image it reads, the bodies of the page Select Case, the layout of the
// driver's guest frame and the helpers every page uses.
#pragma once
#include "game/frontend/frontend.h"
#include "game/common/gk.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"
#include "machine/rt.h"

namespace fe {

// Literals of the game image.
enum : uint32_t {
    // Frame loop.
    LIT_FADE_THRESHOLD = 0x4016D0u,  // Single: TitleFade at which the background is fully shown
    LIT_FADE_STEP = 0x407AC0u,       // Double: TitleFade rise per frame
    LIT_FADE_TO_SCALE = 0x404590u,   // Double: ScriptTimeScale = TitleFade * this
    LIT_EASE_DIV = 0x4024B4u,        // Single: the page moves 1/this of its distance per frame
    LIT_SLIDE_DIV = 0x401390u,       // Double: PanelSlide = PanelSlide * 3 / this - LIT_SLIDE_SUB
    LIT_SLIDE_SUB = 0x401398u,       // Double
    LIT_MUSIC = 0x414304u,           // String: the menu music's file name after SoundFolder
    LIT_MUSIC_FAIL_ENTRY = 0x41431Cu,  // String: log line of a music start that failed at entry
    LIT_MUSIC_FAIL_LOOP = 0x415664u,   // String: log line of a music restart that failed
    // Entry.
    LIT_FILE1_FOLDER = 0x40FB9Cu,    // String: File1's folder after AppFolder
    LIT_LOGO_PACK = 0x41425Cu,       // String: pack of the logo pictures
    LIT_LOGO_1 = 0x414274u, LIT_LOGO_2 = 0x4142A4u, LIT_LOGO_3 = 0x4142C8u,  // Strings: the logo pictures
    LIT_VIDEO_HEAD = 0x4142F4u,      // String: opening video name before LanguageCode
    LIT_VIDEO_TAIL = 0x4132B8u,      // String: after it
    // The page Select Case: a byte index per page 1 to 50 into twelve body addresses.
    LIT_PAGE_INDEX = 0x56A1BEu,
    LIT_PAGE_TARGETS = 0x56A18Eu,
    // Main page.
    LIT_HIGHSCORE_SEP = 0x412BDCu,   // String: between a high-score row's rank and name
    // Sounds.
    LIT_SOUND_PACK = 0x41008Cu,
    LIT_SND_MOVE = 0x413B68u, LIT_SND_A = 0x413B80u, LIT_SND_C = 0x41104Cu,
    // Pictures.
    LIT_PICTURE_REQUEST = 0x413BA0u,
    LIT_BG_F = 0x413BB8u, LIT_BG_G = 0x413BCCu, LIT_PICTURE_EXT = 0x4112A4u,
    LIT_PREVIEW_HEAD = 0x413BECu, LIT_PREVIEW_MID = 0x413C08u,
    LIT_PIC_B = 0x413C14u, LIT_PIC_C = 0x413C38u, LIT_PIC_D0 = 0x413C60u, LIT_PIC_E0 = 0x413C84u,
    LIT_PIC_E1 = 0x413CA8u, LIT_PIC_PANEL = 0x413CCCu, LIT_PIC_A = 0x413CECu,
    // Sprite menu page drawer.
    LIT_RIPPLE_CENTRE = 0x402388u,   // Single; also the y of an item's black text
    LIT_RIPPLE_AMP = 0x403940u,      // Single
    LIT_STRIP_LEFT = 0x401398u,      // Double: strip extent left of its ripple position
    LIT_STRIP_RIGHT = 0x4016C8u,     // Double: and right of it
    LIT_STRIP_HEIGHT = 0x402648u,    // Double
    LIT_WHITE_ANGLE = 0x406218u,     // Double: angle factor of the white layer
    LIT_SPARK_CHANCE = 0x406220u,    // Single: Rnd below this spawns sparks
    LIT_SLIDE_TARGET = 0x401868u,    // Single
    LIT_SLIDE_STEP = 0x4024B8u,      // Single: slide divisor and step
    LIT_SLIDE_FLOOR = 0x401400u,     // Single
    LIT_PANEL_X = 0x401768u, LIT_PANEL_Y = 0x406214u,
    LIT_MARKER_X = 0x40620Cu, LIT_MARKER_Y = 0x406210u,
    LIT_BOTTOM_X = 0x406204u, LIT_BOTTOM_Y = 0x406208u,
    LIT_TITLE_X1 = 0x402374u, LIT_TITLE_Y1 = 0x4023C8u, LIT_TITLE_X2 = 0x406200u, LIT_TITLE_Y2 = 0x404494u,
    LIT_ITEM_X1 = 0x4061F8u, LIT_ITEM_Y1 = 0x4061FCu, LIT_ITEM_X2 = 0x4037B0u,
    LIT_MENU_FONT = 0x41254Cu,       // String: font face of the menu texts
    // Logo screens.
    LIT_REQ_SEP = 0x40F86Cu,         // String: between pack and member of an extraction request
    LIT_REQ_END = 0x40EA64u,         // String: after the member
    LIT_LOGO_SOUND = 0x413F20u,      // String: the first logo's sound
    LIT_FULL_TURN = 0x401410u,       // Single: range of the random angles
    LIT_HOLD_BASE = 0x401750u,       // Single: AngleHold base; ripple jitter
    LIT_HOLD_SPAN = 0x4023C8u,       // Single: AngleHold random span; intro particle parameter span
    LIT_WOBBLE_U1 = 0x4024B8u,       // Single: polygon 1's WobbleU divisor
    LIT_WOBBLE_V1 = lit::ErrorFormCentreDivisor,  // Single 0x401738: polygon 1's WobbleV divisor
    LIT_WOBBLE_2 = 0x4024B4u,        // Single: polygon 2's divisor and the flash's
    LIT_FLASH_SPAN = 0x401860u,      // Double: random part of the flash intensity
    LIT_RIPPLE_BASE = 0x401768u,     // Single: ripple amplitude A = this - this * cos
    LIT_RIPPLE_ROW_DIV = 0x401758u,  // Double: band row to angle divisor; intro particle y span
    LIT_RIPPLE_ROW_MUL = lit::HalfTurnDegrees,  // Double 0x401418
    LIT_CLOCK_SPAN = 0x40268Cu,      // Single: random start of the picture phase's clock
    LIT_FADE_ONE = 0x401398u,        // Double: the fade-in's total
    LIT_GRID_EXTENT = 0x4016D0u,     // Single: texture extent a light polygon spans
    // Logo trace lines.
    LIT_TR_LIGHT = 0x413F38u, LIT_TR_L_BLEND_ON = 0x413F5Cu, LIT_TR_L_CLEAR = 0x413F80u, LIT_TR_L_POLY1 = 0x413FA0u,
    LIT_TR_L_FLASH = 0x413FBCu, LIT_TR_L_BLEND_OFF = 0x413FD4u, LIT_TR_L_RIPPLE = 0x413FF4u,
    LIT_TR_PRESENTED = 0x414008u, LIT_TR_P_BLEND_ON = 0x41401Cu, LIT_TR_P_CLEAR = 0x414040u,
    LIT_TR_P_BLEND_OFF = 0x414064u, LIT_TR_P_PICTURE = 0x414084u, LIT_TR_F_SHRINK = 0x4140A8u,
    LIT_TR_F_DARKEN = 0x4140BCu, LIT_TR_F_OVERLAY = 0x4140D4u,
    // Intro.
    LIT_INTRO_REQUEST = 0x414108u,   // String: pack and member of the intro picture
    LIT_INTRO_FILE = 0x414138u,      // String: the picture's file in the extraction folder
    LIT_INTRO_MUSIC = 0x414154u,     // String: the music's file after SoundFolder
    LIT_INTRO_MUSIC_LOG = 0x414180u, // String: log line of a music start that failed
    LIT_INTRO_CHANCE = 0x4038E0u,    // Single: Rnd below this spawns a random particle
    LIT_INTRO_X_SPAN = 0x4016B0u,    // Double: x span of a random particle
};

// Bodies of the page Select Case (guest addresses of the case code).
enum : uint32_t {
    BODY_PAGE_3 = 0x55A66Du, BODY_PAGE_10 = 0x55BDC4u, BODY_PAGE_20 = 0x55C7A9u, BODY_PAGE_30 = 0x55CE5Au,
    BODY_PAGE_31 = 0x55DD63u, BODY_PAGE_32 = 0x55F100u, BODY_PAGE_33 = 0x5603C7u, BODY_PAGE_40 = 0x5653A8u,
    BODY_PAGE_50 = 0x565F52u, BODY_PAGE_1 = 0x5671E4u, BODY_PAGE_2 = 0x5689E7u,
    BODY_NONE = 0x5693C2u,           // the end of the Select Case: no body
};

// Module procedures and Declare stubs called directly.
enum : uint32_t {
    PROC_POLL_INPUT = 0x5780C0u,     // keyboard and joystick poll
    PROC_KEY_NAME = 0x578820u,       // (ByVal code): eax = a new String, the key's name
    PROC_COLOUR = 0x577E70u,         // (&r, &g, &b, &a): packed ARGB
    PROC_RUMBLE_START = 0x57A190u,   // (&strength, optional Variant player)
    PROC_RUMBLE_STOP = 0x57A3C0u,    // (optional Variant player)
    PROC_MESSAGE_PUMP = 0x585110u,
    PROC_HIGHSCORE_TOGGLE = 0x576E60u,  // scrambles / unscrambles the high-score table
    PROC_ENTRY_ID_FREE = 0x577A50u,  // (&id): ax True when no high-score entry holds the id
    PROC_INFLATE = 0x57F8A0u,        // (&bytes(), &unpacked length): uncompresses in place
    PROC_TEXT_WIDTH = 0x57DF80u,     // (ByVal dc, &text, &width Single, &height Single)
    PROC_FONT_MAKE = 0x57DE40u,      // (&dc, &face, ByVal height)
    PROC_TEXT_OUT = 0x57DD50u,       // (&text, ByVal x, ByVal y, &dc, &colour, &background, &opaque)
    PROC_FONT_DROP = 0x57DF40u,      // (&dc)
    DECL_PLAY_OGG = 0x40D144u,       // (ANSI file name): -1 when the music plays
    DECL_OGG_PLAYING = 0x40D18Cu,    // (): not 0 while the music plays
    DECL_STOP_OGG = 0x40D1CCu,
    DECL_UPDATE_OGG = 0x40D210u,
    DECL_SET_OGG_VOLUME = 0x40D2A0u, // (ByVal volume)
    DECL_GET_FOCUS = 0x40DE2Cu,
};

// Codes and values of the code.
enum : int32_t {
    PAGE_MAIN = 3, GAME_STATE_CAMPAIGN = 1, GAME_STATE_CLOSING = 8, GAME_STATE_QUIT = 9, GAME_STATE_END = 10,
    FRAME_MS = 18, RUMBLE_STRENGTH = 2500, RUMBLE_FRAMES = 10, PANEL_SLIDE_IN = 400,
    KEY_L = 0x26, KEY_O = 0x18, KEY_V = 0x2F,
    FILE1_CONTROL = 3, FILE1_PATH = 0xAC,
    HIGHSCORE_ROWS = 10, HIGHSCORE_NAME_UNITS = 16,
};

// The driver's guest frame: every local at its frame offset below the frame
// pointer, the temporaries of single calls below them.
enum : uint32_t {
    FE_FRAME = 0x2C0u,
    L_PAGE_X = 0x220u, L_PAGE_TARGET_X = 0x21Cu, L_PAGE_Y = 0x208u, L_PAGE_TARGET_Y = 0x204u,
    L_TEXT_LIST = 0x200u, L_TITLE_FADE = 0x150u, L_RUMBLE_FRAMES = 0x14Cu, L_CONFIRM_RELEASED = 0x140u,
    L_KEYCONFIG_BACKUP = 0x138u, L_BACK_RELEASED = 0x2Cu, L_LOOP = 0x28u, L_PANEL_SLIDE = 0x24u,
    L_SHIP_ANIM_STEP = 0x210u,       // Single: frames per step of the ship preview
    L_SHIP_ANIM_CLOCK = L_LOOP,      // Long: the ship preview's clock of this frame
    L_PLAYER_BEING_NAMED = L_LOOP,   // Long: the same local, the player whose name is typed
    L_VOLUME_SHOWN = L_LOOP,         // Long: the same local, the number a volume row shows
    L_KEY_CONFIG_ROW = 0x210u,       // Single: the key page's row of KeyConfig (the ship page's step cell)
    L_CAPTURED_KEY = 0x13Cu,         // Long: -1 idle, 0 waiting for a key, else the key just caught
    L_KEY_LABEL = 0x154u,            // String: the key page's row label, then its device text
    // temporaries
    T_PLAYER = 0x224u,     // Long 0: player index
    T_PRESSED = 0x228u,    // Integer: an action test's result
    T_FALSE = 0x22Cu,      // Integer False
    T_TRUE = 0x230u,       // Integer True
    T_LONG = 0x234u,       // Long: frame time, strength, mode, logo numbers
    T_LONG2 = 0x238u,
    T_STR = 0x23Cu,        // String
    T_STR2 = 0x240u,
    T_OBJ = 0x244u,        // object variable (the File1 control)
    T_RESULT = 0x248u,     // a DirectDraw result
    T_MISSING = 0x260u,    // Variant: an omitted optional argument (16 bytes)
    T_POSITION = 0x270u,   // Variant Integer 0: a sound's start position
    T_VOLUME = 0x280u,     // Variant: SoundVolume by reference
    T_SOUND_FLAGS = 0x284u,  // Long 0
    T_ZERO_GROUP = 0x288u,   // Long: spark group
};

struct fe_ctx {
    uint32_t me;
    uint32_t ebp;  // the frame pointer: locals at ebp - offset
    uint32_t at(uint32_t off) const { return ebp - off; }
};

// How a page body lets the frame go on.
enum : int { BODY_DONE = 0, BODY_UNKNOWN = 1 };

// Page bodies (one per page; the ones their own work items fill stop the run).
int fe_page_main(guest_cpu* cpu, fe_ctx* c);
int fe_page_players(guest_cpu* cpu, fe_ctx* c);    // 10
int fe_page_ship(guest_cpu* cpu, fe_ctx* c);       // 1
int fe_page_pilot(guest_cpu* cpu, fe_ctx* c);      // 2
int fe_page_slots(guest_cpu* cpu, fe_ctx* c);      // 20
int fe_page_highscores(guest_cpu* cpu, fe_ctx* c); // 50
int fe_page_options(guest_cpu* cpu, fe_ctx* c);    // 30
int fe_page_switches(guest_cpu* cpu, fe_ctx* c);   // 31
int fe_page_volumes(guest_cpu* cpu, fe_ctx* c);    // 32
int fe_page_keys(guest_cpu* cpu, fe_ctx* c);       // 33
int fe_page_stages(guest_cpu* cpu, fe_ctx* c);     // 40
// The rows of the save-slot list, built when the main page's continue item is confirmed.
void fe_slot_list_build(guest_cpu* cpu, fe_ctx* c);

// Helpers every page uses.
bool fe_has_focus(guest_cpu* cpu);                      // GetFocus() = MainWindowHandle
void fe_confirm_sound(guest_cpu* cpu, fe_ctx* c);       // the menu sound when sound is on
int fe_press(uint32_t released_flag, bool down);        // 1 when the press acts; updates the flag
void fe_panel(guest_cpu* cpu, fe_ctx* c, float left, float top, float bottom);  // the backing panel's quad
// The language set of a page: 0, 1 or 2 for the first, second or third
// literal of the page's order, 2 too when LanguageCode equals none.
int fe_language(guest_cpu* cpu, uint32_t first, uint32_t second);
// The first of three language literals, in the order given, that
// LanguageCode equals: 0, 1 or 2; -1 for none.
int fe_language3(uint32_t first, uint32_t second, uint32_t third);
// A menu sound when sound is on: the sound slot at `sound_field` (a Form1
// field address) at the volume global `volume` by reference.
void fe_sound(guest_cpu* cpu, fe_ctx* c, uint32_t sound_field, uint32_t volume);
void fe_rumble_start(guest_cpu* cpu, fe_ctx* c);
// The first player's confirm (g_00550340) or back (g_005506C0) test: true while held.
bool fe_action(guest_cpu* cpu, fe_ctx* c, uint32_t slot);
// The menu-state reset that starts the flash of a page change.
inline void fe_flash(guest_cpu* cpu, fe_ctx* c) { gk_form1(cpu, c->me, f1::g_004A9FA0, {}); }
inline void fe_set_page(fe_ctx* c, int32_t page) { gm_wr32(gk_form1_statics(c->me) + st::MenuPage, (uint32_t)page); }
// Element k of MenuItemTexts takes a literal; an element past the image's array is skipped.
void fe_item_text(uint32_t me, int32_t k, uint32_t literal);
// The sprite menu page at PageX, PageY, its input locked or not.
void fe_sprite_page(guest_cpu* cpu, fe_ctx* c, bool locked);
// The text list at TextList, neither locked nor highlighted.
void fe_text_list(guest_cpu* cpu, fe_ctx* c);
// Row k of TextList: its text cell and its Enabled cell.
inline uint32_t fe_row_text(fe_ctx* c, int32_t k) { return c->at(L_TEXT_LIST) + rec::TextListRecord::Text + 4u * (uint32_t)k; }
inline uint32_t fe_row_enabled(fe_ctx* c, int32_t k) {
    return c->at(L_TEXT_LIST) + rec::TextListRecord::Enabled + 2u * (uint32_t)k;
}
// Row k of TextList: its Enabled flag, then its text (a new BSTR, taken over).
void fe_row(fe_ctx* c, int32_t k, bool enabled, uint32_t text);
// The text list at TextList with its InputLocked and AltHighlight Booleans.
void fe_text_list_locked(guest_cpu* cpu, fe_ctx* c, bool locked, bool alt_highlight);
// Starts the menu music; true when PlayOggFile answered -1.
bool fe_music_start(guest_cpu* cpu, fe_ctx* c);

}  // namespace fe
