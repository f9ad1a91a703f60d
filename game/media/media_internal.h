// What the media layer's files share besides their procedures: the module
// procedures they call, the DirectX members and constants, and the sprite
// table's entry lookup (frame drawing).
#pragma once
#include <cstdint>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "game/media/media.h"

enum : uint32_t {
    // Module procedures called directly.
    MEDIA_COLOUR_PACK = 0x00577E70u,      // four Single components into a colour word
    MEDIA_FF_START = 0x0057A190u,         // force-feedback start (&magnitude, device Variant)
    MEDIA_FF_STOP = 0x0057A3C0u,          // force-feedback stop (device Variant)
    // DirectX start-up and shut-down.
    MEDIA_DESKTOP_HEIGHT = 0x00577BC0u,   // the desktop's height in pixels
    MEDIA_KEYBOARD = 0x00577F60u,         // DirectInput and the keyboard device
    MEDIA_JOYSTICKS = 0x00579150u,        // the game controllers
    MEDIA_DX_ERROR = 0x0056A4E0u,         // the fatal DirectX error report (&number Variant, &selector, &context)
    MEDIA_INITOGG = 0x0040D100u,          // Declare stub: the music library's start (window, 0)
    MEDIA_CLOSEOGG = 0x0040D258u,         // Declare stub: the music library's end
};

// DirectX and form members only the media layer calls (offsets in the vtables; the others are in gk.h).
enum : uint32_t {
    DD7_CREATESURFACE = 0x1Cu, DD7_RESTOREALLSURFACES = 0x6Cu, DD7_TESTCOOPERATIVELEVEL = 0x7Cu,
    DX7_GETWINDOWRECT = 0xC4u, DX7_CREATED3DTLVERTEX = 0xDCu,
    PICTUREBOX_HWND = 0x1C0u, FORM_WINDOWSTATE = 0x98u, ERR_RAISE = 0x44u,
    DISPLAY_PICTURE = 5u,                 // the form's control index of the display picture box
};

// The logical frame and common DirectDraw/Direct3D values.
enum : int32_t { FRAME_W = 800, FRAME_H = 600 };
enum : uint32_t {
    DDERR_SURFACELOST = 0x887601C2u,
    DISP_E_PARAMNOTFOUND = 0x80020004u,
    VB_MINIMIZED = 1u,
    GAMESTATE_QUIT = 10u,
};

// The SpriteDefs entry `index` (0 when outside the table: the caller then
// writes and draws nothing; one log line per site).
static inline uint32_t media_sprite(int32_t index, gk_site* site) {
    return gk_elem_checked(gk_dyn(gd::SpriteDefs), index, site);
}
// Form1's Static block.
static inline uint32_t media_statics(uint32_t me_) { return gk_form1_statics(me_); }
// A RECT of four Longs.
static inline void media_rect(uint32_t r, int32_t l, int32_t t, int32_t rr, int32_t b) {
    gm_wr32(r + rec::RectRecord::Left, (uint32_t)l);
    gm_wr32(r + rec::RectRecord::Top, (uint32_t)t);
    gm_wr32(r + rec::RectRecord::Right, (uint32_t)rr);
    gm_wr32(r + rec::RectRecord::Bottom, (uint32_t)b);
}

// DirectSound members the sound slots call (offsets in their vtables).
enum : uint32_t {
    MD_DS_CREATE_FROM_FILE = 0x18u,
    MD_BUF_PLAY = 0x44u, MD_BUF_SET_POSITION = 0x48u, MD_BUF_SET_VOLUME = 0x50u, MD_BUF_SET_PAN = 0x54u,
    MD_BUF_SET_FREQUENCY = 0x58u, MD_BUF_STOP = 0x5Cu,
};

// One row of the general sound effects: the Form1 cell that receives the
// slot (an element of a fixed array when index >= 0), the file-name literal
// and the buffer upper bound.
struct md_sound_row { uint32_t field; int32_t index; uint32_t file; int32_t upper; };
enum : int { MD_GENERAL_SOUNDS = 43 };
extern const md_sound_row g_md_general_sounds[MD_GENERAL_SOUNDS];

// The DirectX error report logs a row without texts, and a chain whose code
// does not read back as its rows, once per run; tests start each case afresh.
void md_dxerror_forget_logged();
