// The constants and tables shared by the files of game/saves (not translated
// procedures).
#pragma once
#include <cstdint>
#include "game/common/gamedata.h"
#include "game/saves/saves.h"
#include "game/common/gk.h"

// ---- options file --------------------------------------------------------------
enum : int32_t {
    SV_KEY_ROWS = 3, SV_KEY_ACTIONS = 10, SV_KEY_ROW_BYTES = 40,
    SV_SCHEME_KEYBOARD = 0, SV_SCHEME_JOY0 = 1, SV_SCHEME_JOY1 = 2,
    SV_LAYOUTS = 10,                  // the current layout is the last
};
enum : uint32_t {
    SV_MODE_BINARY_READ = 0x120u,     // Open For Binary Access Read
    SV_MODE_BINARY_WRITE = 0x220u,    // Open For Binary Access Write
    SV_MODE_BINARY = 0x20u,           // Open For Binary
    SV_RECLEN_NONE = 0xFFFFFFFFu,     // Open without Len =
    SV_GET_STRING = 0,                // Get/Put width of a String: its characters
};

// ---- high-score table ------------------------------------------------------------
enum : int32_t {
    SV_HS_ENTRIES = 10, SV_HS_NAME_CHARS = 16, SV_HS_KEYS = 2, SV_HS_KEY_CHARS = 16,
    SV_HS_NONE = 11,                  // the insert's answer when nothing was entered
    SV_HS_DEFAULT_RUNID = -1,
    SV_HS_DEFAULT_STEP = 100000,      // default scores: 10 x this down to 1 x this
};
// The items of the high-score file in their order on disk: an entry of the
// table (0..9), one of the two keys, or the check value. Writer and loader
// walk this one table.
enum : int8_t { SV_ITEM_KEY0 = -1, SV_ITEM_KEY1 = -2, SV_ITEM_CHECK = -3 };
enum : int { SV_HS_ITEMS = 13 };
extern const int8_t g_sv_hs_items[SV_HS_ITEMS];

// ---- stage restart save ----------------------------------------------------------
// One transfer step of the snapshot file. Writer and reader walk the same
// table; the reader's own steps are flags.
enum : uint8_t {
    SV_SNAP_RAW,          // `width` bytes of the cell, as in memory
    SV_SNAP_RAW_ELEMS,    // `width` bytes of each element
    SV_SNAP_TYPED_ELEMS,  // each element through the file descriptor `io`
    SV_SNAP_TYPED,        // the cell (a record, or with SV_SNAP_ARRAY_DESC a fixed array's descriptor) through `io`
    SV_SNAP_SHIPS,        // both ships; the writer may move the tested ship in the file
};
enum : uint8_t { SV_SNAP_CELL, SV_SNAP_FIXED, SV_SNAP_FIXED2, SV_SNAP_DYN };  // what `at` names
enum : uint8_t {
    SV_SNAP_ON_ME = 0x01,          // `at` is a Form1 field (else a module global)
    SV_SNAP_COUNT_ON_ME = 0x02,    // `count_at` is a Form1 field
    SV_SNAP_ARRAY_DESC = 0x04,     // pass the fixed array's own descriptor
    SV_SNAP_REDIM_AFTER = 0x08,    // reader: ScriptVars re-dimensioned to the count just read
    SV_SNAP_BG_RESET_AFTER = 0x10, // reader: BackgroundReset := False afterwards
};
enum : int { SV_SNAP_WRITE = 1, SV_SNAP_READ = 0 };
struct sv_snap_item {
    uint8_t block;     // the block of the file this step belongs to (1 to 31)
    uint8_t op, arr, flags;
    uint32_t at;       // the cell or the array (a fixed array by its data-pointer word)
    uint32_t width;    // raw bytes
    uint32_t io;       // file descriptor of the typed steps
    uint32_t release;  // reader: record descriptor released before each typed read (0 none)
    int32_t player;    // dimension 1 of a two-dimensional array
    int32_t first, step;
    int32_t count;     // elements first, first + step, ...; -1: the value at count_at + 1
    uint32_t count_at;
};
enum : int { SV_SNAP_ITEMS = 71 };
extern const sv_snap_item g_sv_snapshot[SV_SNAP_ITEMS];

// ---- campaign save slots ---------------------------------------------------------
// The format versions of the image: above NEWEST a slot is refused; up to OLD
// it has the older layout (a compressed description) and from OLD on the
// player name lengths; from VARIANT on the session Variant, from STAGE on the
// stage number.
enum : uint32_t {
    SV_VERSION_NEWEST = lit::BannerRowShrink,
    SV_VERSION_OLD = 0x4024B8u,
    SV_VERSION_VARIANT = lit::SetupOpeningOne,
    SV_VERSION_STAGE = lit::ErrorFormCentreDivisor,
    SV_GET_VARIANT = 0xFFFFFFFFu,      // Get/Put width of a whole Variant
    SV_CAMPAIGN_SLOTS = 21,
    SV_STATE_MAX = 0x1000000u,         // the largest plain state block a slot may claim
    SV_OLD_TEXT_MAX = 65535,           // ... and the largest description of the older layout
};
uint32_t sv_slot_path(guest_cpu* cpu, int32_t n);   // SaveSlotFolder & n & the extension (a new String)
uint32_t sv_scratch_path(guest_cpu* cpu);           // the temporary plain file (a new String)
bool sv_dir_found(guest_cpu* cpu, uint32_t var, uint32_t path, uint32_t attr);  // Dir finds it (var: a Variant cell)
void sv_kill(guest_cpu* cpu, uint32_t var, uint32_t path);                      // Kill (var: a Variant cell)

// ---- pictures, the game-over screen and the pause menu ----------------------------
enum : uint32_t {
    SV_PICTURE_BOX = 4,               // Form1's control index of the picture box (getter at 0x308)
    SV_PICBOX_PICTURE = 0x64u, SV_PICBOX_HDC = 0xE0u, SV_PICBOX_IMAGE = 0x188u,
    SV_PICBOX_REFRESH = 0x264u, SV_PICBOX_CLS = 0x278u,
    SV_GLOBAL_SAVEPICTURE = 0x40u, SV_GLOBAL_LOADPICTURE = 0x44u,
    SV_DD7_CREATESURFACE = 0x1Cu, SV_DDSURFACE7_ISLOST = 0xA8u,
    SV_DDBLT_WAIT_ASYNC = 0x1000200u, // Blt waiting, asynchronous allowed
    // DDSURFACEDESC2: flags (caps, height, width), the caps of an off-screen plain surface.
    SV_DESC_BYTES = 232u, SV_DESC_FLAGS = 4u, SV_DESC_HEIGHT = 8u, SV_DESC_WIDTH = 0xCu, SV_DESC_CAPS = 0xC8u,
    SV_DDSD_CAPS_SIZE = 7u, SV_DDSCAPS_OFFSCREENPLAIN = 0x40u,
    SV_DECL_BITBLT = 0x40DE78u, SV_ROP_COPY = 0xCC0020u,
    SV_DECL_PLAY_OGG = 0x40D144u, SV_DECL_STOP_OGG = 0x40D1CCu, SV_DECL_UPDATE_OGG = 0x40D210u,
    SV_DECL_OGG_VOLUME = 0x40D2A0u, SV_DECL_GET_FOCUS = 0x40DE2Cu,
    SV_DIR_FILES = 0, SV_DIR_HIDDEN = 2, SV_DIR_FOLDERS = 16,
    SV_SHOT_NAMES = 10000,            // four-digit screenshot names: the search stops after all of them
    SV_GAME_STATE_QUIT = 9, SV_GAME_STATE_CLOSING = 10,
};
// A surface description of an off-screen plain surface of w x h at desc.
void sv_surface_desc(uint32_t desc, int32_t w, int32_t h);
// DirectDraw's CreateSurface of the description into the object variable at var.
void sv_create_surface(guest_cpu* cpu, uint32_t desc, uint32_t var);
// The picture box's image saved under path (pic_var: a temporary object variable).
void sv_save_picture(guest_cpu* cpu, uint32_t box, uint32_t pic_var, uint32_t path);
// LoadPicture(path) into the object variable at pic_var.
void sv_load_picture(guest_cpu* cpu, uint32_t path, uint32_t pic_var);

// The pause menu's locals in its guest frame, shared by the menu and its drawing.
enum : uint32_t {
    SV_PM_SELECTION = 0,      // Long: 0 resume, 1 quit
    SV_PM_LOWERED = 4,        // Integer: the priority was lowered
    SV_PM_RUMBLE = 8,         // fixed Long array (0 To 1): its descriptor
    SV_PM_VOICE = 32,         // DSCURSORS: play, write
    SV_PM_PICTURE = 40,       // Long: SpriteDefs index of the menu picture
    SV_PM_LOADED = 44,        // Integer: a menu picture was loaded
    SV_PM_SNAPSHOT = 48,      // the still copy of the frame
    SV_PM_LINES = 52,         // fixed String array (0 To 6): its descriptor
    SV_PM_SCAN = 76, SV_PM_TEAR = 80, SV_PM_AMPLITUDE = 84,
    SV_PM_RES = 88, SV_PM_FALSE = 92, SV_PM_TRUE = 96, SV_PM_PLAYER = 100, SV_PM_MS = 104,
    SV_PM_MISSING = 108,      // Variant: omitted
    SV_PM_VARIANT = 124,      // Variant: a volume or a player index
    SV_PM_TEXT = 140, SV_PM_FACE = 144, SV_PM_COLOUR = 148, SV_PM_BACK = 152, SV_PM_W = 156, SV_PM_H = 160,
    SV_PM_FOLDER = 164, SV_PM_REQUEST = 168, SV_PM_FILE = 172,   // Strings
    SV_PM_RECT = 176,         // RECT: the strips' source
    SV_PM_ONE = 192,          // Single 1.0
    SV_PM_BOX = 196, SV_PM_PIC = 200, SV_PM_BOXDC = 204, SV_PM_FLAGS = 208,
    SV_PM_HEAD = 212, SV_PM_REST = 216, SV_PM_SEPARATOR = 220,     // Strings of the wrapping
    SV_PM_FIELD = 224,        // Variant: a field of the text
    SV_PM_SEGMENT = 240,      // 13 Singles and a Boolean: a line segment's arguments
    SV_PM_INDEX = 300,        // Long
    SV_PM_DESC = 304,
    SV_PM_RUMBLE_VAR = SV_PM_DESC + SV_DESC_BYTES,  // the variables of the two local arrays
    SV_PM_LINES_VAR = SV_PM_RUMBLE_VAR + 4,
    SV_PM_BYTES = SV_PM_LINES_VAR + 4,
    SV_PM_LINE_COUNT = 7,
};
struct sv_pause {
    guest_cpu* cpu;
    gk_frame* f;
    uint32_t me;
    uint32_t at(uint32_t off) const { return f->at(off); }
    uint32_t line(int32_t i) const { return gk_elem(f->at(SV_PM_LINES), i); }
};
void sv_pause_lines(const sv_pause& p);   // the newest messages wrapped into the seven lines, from the bottom
void sv_pause_frame(const sv_pause& p);   // one menu frame drawn, presented and paced
