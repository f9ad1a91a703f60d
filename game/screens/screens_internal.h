// Internals of subsystem 14 shared by its files: constants of the game image,
// module procedures called directly and DirectX constants of the code.
#pragma once
#include "game/screens/screens.h"
#include "game/common/gk.h"
#include "game/common/gamedata.h"

namespace scr {

// Constants and literals of the game image.
enum : uint32_t {
    // The screen transition.
    LIT_EDGE_RANGE = 0x4024B4u,     // Single: edge = Int(Rnd * this)
    LIT_FLOOR = 0x401400u,          // Single: the edge value of the left edge; the floor of ScreenFade
    LIT_SPARE_SCALE = 0x401754u,    // Single: scale of the random value kept in LoopI
    LIT_SPARE_OFFSET = 0x401868u,   // Single: subtracted from it
    LIT_FADE_FALL = 0x403848u,      // Double: fall of ScreenFade per frame
    // The ticker.
    LIT_MSG_BEFORE = 0x412020u,     // String: put before every message
    LIT_MSG_AFTER = 0x412034u,      // String: put after every message
    LIT_TICKER_FONT = 0x412044u,    // String: font face
    LIT_TICKER_UNITS = 0x401870u,   // Double: scroll-counter units per character (CLng each use)
    // The text panel.
    LIT_BAR_ALPHA_DIV = 0x403980u,  // Double: bar alpha = a / this
    LIT_BAR_LEFT = 0x4016B0u,       // Double: the bar's left edge at a = 0
    LIT_BAR_TRAVEL = 0x40390Cu,     // Single: travel of the left edge with sin(a)
    LIT_PULSE_RATE = 0x401898u,     // Double: u = n / this
    LIT_PULSE_SPLIT = 0x401738u,    // Single: h = Pi / this
    LIT_PULSE_AMP = 0x403860u,      // Double
    LIT_PULSE_BASE = 0x402790u,     // Double
    LIT_LIGHT_X = 0x401418u,        // Double: the lights' centre from the left edge
    LIT_LIGHT_RADIUS = 0x401870u,   // Double: radius, divisor of n for x, x of the text from the left edge
    LIT_LIGHT_YRATE = 0x401740u,    // Double: divisor of n for y
    LIT_LIGHT_Y = 0x405698u,        // Double: the lights' centre y
    LIT_LIGHT_SIDE = 0x401750u,     // Single: side of a light square
    LIT_TEXT_Y = 0x405690u,         // Double: y of the text
    LIT_PANEL_FONT = 0x41254Cu,     // String: font face of the text
    LIT_CURSOR = 0x412E74u,         // String: the cursor
    // The campaign script.
    LIT_SCRIPT_REQUEST = 0x413210u, // String: the pack request of the script
    LIT_SCRIPT_FILE = 0x413228u,    // String: the script's file name in the extraction folder
    LIT_KEY_SAVE = 0x413240u,       // String: the save-screen keyword (4 characters)
    LIT_KEY_VIDEO = 0x413250u,      // String: the video keyword (4 characters)
    LIT_VIDEO_LAST = 0x413260u,     // String: last argument of every video call
    LIT_KEY_STAGE = 0x413278u,      // String: the stage keyword (4 characters)
    LIT_STAGE_DELIM = 0x413288u,    // String: the delimiter of a stage line's fields
    LIT_KEY_END = 0x413290u,        // String: the campaign-end keyword (7 characters)
    LIT_CLOSING_HIGH = 0x4132A4u,   // String: first part of the closing video's name at stage 2 or more
    LIT_CLOSING_TAIL = 0x4132B8u,   // String: last part of both closing video names
    LIT_CLOSING_LOW = 0x4132C8u,    // String: first part of the closing video's name below stage 2
    LIT_EXTRA_FILE = 0x4132D8u,     // String: the file below AppFolder whose absence opens the extra stage
    LIT_EXTRA_PATH = 0x4132FCu,     // String: GameDataPath of the extra stage
    LIT_NOTICE_FONT = 0x410220u,    // String: font face of the video notice
    LIT_NOTICE_LANG = lit::CharsetLanguage,  // String: the language of the first notice text
    LIT_NOTICE_TEXT_A = 0x410608u,  // String: the notice in that language
    LIT_NOTICE_TEXT_B = 0x410620u,  // String: the notice in every other language
    // The particle mosaic.
    LIT_MOSAIC_GROWTH = 0x405728u,  // Double: growth of the mosaic factor per step
    LIT_MOSAIC_ONE = lit::ExtentSizeBias,  // Single: off the scan bounds, onto the scale's divisor
    LIT_MOSAIC_SHIFT = 0x401750u,   // Single: offset of the last generation's positions
    LIT_MOSAIC_LOG = 0x412E7Cu,     // String: first part of the log line of a failed load
    // The closing screen.
    LIT_PATTERN_A0 = 0x412CD4u,     // Strings: the five lines of the first dot pattern
    LIT_PATTERN_A1 = 0x412D04u,
    LIT_PATTERN_A2 = 0x412D34u,
    LIT_PATTERN_A3 = 0x412D64u,
    LIT_PATTERN_A4 = 0x412D94u,
    LIT_PATTERN_B0 = 0x412DC4u,     // Strings: the five lines of the second dot pattern
    LIT_PATTERN_B1 = 0x412DD8u,
    LIT_PATTERN_B2 = 0x412DFCu,
    LIT_PATTERN_B3 = 0x412E10u,
    LIT_PATTERN_B4 = 0x412E24u,
    LIT_PATTERN_TEMPLATE = lit::ClosingPatternTemplate,  // descriptor of the pattern's String array
    LIT_DOT_MARKER = lit::VersionSeparator,  // String: a pattern character that is a dot
    LIT_CAPTION = 0x412E34u,        // String: the caption
    LIT_CAPTION_FONT = LIT_PANEL_FONT,  // String: its font face
    LIT_A_SPACING = 0x401848u,      // Single: dot spacing of the first pattern
    LIT_A_X = 0x4023C8u,            // Single: its x origin; divisor of the horizontal pull; rain's y speed factor
    LIT_A_Y = 0x401414u,            // Single: its y origin
    LIT_START_XR = 0x405680u,       // Double: range of the start x
    LIT_START_YR = 0x405670u,       // Double: range of the start y
    LIT_START_OFF = 0x405678u,      // Double: subtracted from both
    LIT_B_SPACING = 0x4013C0u,      // Single: dot spacing of the second pattern
    LIT_B_X = 0x404404u,            // Single: its x origin
    LIT_B_Y = 0x405668u,            // Single: its y origin
    LIT_PULL_Y = 0x40171Cu,         // Single: divisor of the vertical pull; rain's x speed factor
    LIT_DAMPING = 0x405660u,        // Double: velocity factor per frame
    LIT_DOT_SIDE = 0x401718u,       // Single: side of a dot's square
    LIT_FADE_IN_DIV = LIT_BAR_ALPHA_DIV,  // Double: divisor of the fade-in alpha
    LIT_RAIN_VX_OFF = lit::BannerRowShrink,  // Single: off the rain's x speed
    LIT_RAIN_VY_OFF = 0x401750u,    // Single: base of the rain's y speed
    LIT_RAIN_LAST_SCALE = 0x401748u,  // Single
    LIT_RAIN_LAST_OFF = 0x402524u,  // Single
    LIT_RAIN_GREEN = lit::PlayerFactorStep,  // Double: scale and base of the rain's green
    LIT_RAIN_BLUE = 0x401858u,      // Double: scale of the rain's blue
    // The picture screen.
    LIT_PICTURE_SHOWN = 0x412FA0u,  // String: file name of the picture shown
    LIT_PICTURE_SPARE = 0x413180u,  // String: file name of the second picture
    LIT_PICTURE_MOSAIC = 0x4131ACu, // String: file name of the mosaic's picture
    LIT_SPARK_COLOUR = lit::PlayerFactorStep,  // Double: colour scale of the sparks
    LIT_SPARK_GREEN = 0x401858u,    // Double: green offset of the sparks
    LIT_SPARK_EARLY_SCALE = 0x4024B0u,  // Single: speed scale of the early spark
    LIT_SPARK_EARLY_OFF = 0x4024B8u,    // Single: and its offset
    LIT_SPARK_LATE_SCALE = 0x4023C8u,   // Single: speed scale of the late spark
    LIT_SPARK_LATE_OFF = 0x401750u,     // Single: and its offset
    LIT_EMIT_VX_SCALE = lit::BannerRowShrink,      // Single: scale of the emitter particles' x speed
    LIT_EMIT_VX_OFF = lit::ErrorFormCentreDivisor,  // Single: and its offset
    LIT_EARLY_SPREAD_X = 0x403944u, // Single: x spread of the early emitters
    LIT_EARLY_SPREAD_Y = 0x405980u, // Single: y spread of the early emitters
    LIT_EARLY_A_X = 0x40597Cu, LIT_EARLY_A_Y = 0x402378u,  // Singles: early emitter A
    LIT_EARLY_B_X = 0x401414u, LIT_EARLY_B_Y = 0x403930u,  // Singles: early emitter B
    LIT_LATE_SPREAD = 0x4023D0u,    // Single: spread of the late emitters
    LIT_LATE_A_X = 0x405984u, LIT_LATE_A_Y = 0x401768u,    // Singles: late emitter A
    LIT_LATE_B_X = 0x403910u, LIT_LATE_B_Y = 0x405668u,    // Singles: late emitter B
};

// Module procedures called directly: the GDI text of the media layer and the input poll.
enum : uint32_t {
    PROC_FONT_MAKE = 0x57DE40u,     // (&dc, &face, ByVal height)
    PROC_TEXT_OUT = 0x57DD50u,      // (&text, ByVal x, ByVal y, &dc, &colour, &background, &opaque)
    PROC_FONT_DROP = 0x57DF40u,     // (&dc)
    PROC_POLL_INPUT = 0x5780C0u,    // no arguments
    PROC_RUMBLE_STOP = 0x57A3C0u,   // (&optional player Variant)
    PROC_FIELD = 0x576270u,         // (&result Variant, text, ByVal n, &delimiter, &optional Variant)
    PROC_SCORE_ENTER = 0x577A90u,   // (&name, &score, &run identifier)
};

// DirectDraw members and descriptions of the mosaic's surfaces.
enum : uint32_t {
    DD7_CREATESURFACEFROMFILE = 0x20u,  // DirectDraw7 (name, &desc, &surface)
    SURF_GETSURFACEDESC = 0xA0u,        // DirectDrawSurface7 (&desc)
    SURF_LOCK = 0xACu,                  // (&RECT, &desc, flags, event)
    SURF_UNLOCK = 0xE4u,                // (&RECT)
    SURF_GETLOCKEDARRAY = 0xF8u,        // (&array variable)
    DESC_BYTES = 232u,                  // DDSURFACEDESC2 as the game lays it out
    DESC_FLAGS = 4u, DESC_HEIGHT = 8u, DESC_WIDTH = 0xCu, DESC_CAPS = 0xC8u,
    DDSD_CAPS_HEIGHT_WIDTH = 7u,
    DDSCAPS_OFFSCREEN_SYSTEM = 0x840u,  // off-screen plain, system memory
    DDLOCK_WAIT_NOSYSLOCK = 0x801u,
};

// The fading capture over a screen's frame (closing and picture screens):
// norect, one and false16 are the caller's cells of an empty RECT, a Single
// 1.0 and an Integer False.
void capture_fade(guest_cpu* cpu, uint32_t me, uint32_t norect, uint32_t one, uint32_t false16);

// rtcRgb's packing: red in the low byte.
static inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

}  // namespace scr
