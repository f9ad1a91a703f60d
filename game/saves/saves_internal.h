// The constants and tables shared by the files of game/saves (not translated
// procedures).
#pragma once
#include <cstdint>
#include "game/saves/saves.h"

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
