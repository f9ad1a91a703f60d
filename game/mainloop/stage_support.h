// Names and small helpers of the stage play loop that game/common/gk.h and
// game/common/gamedata.h do not carry. Every name is marked STG so that it
// can be folded into the shared headers later.
#pragma once
#include <cstdint>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/bstr.h"

// ---- data not named in gamedata.h (STG) -------------------------------------------
namespace stg {
enum : uint32_t {
    // Record descriptors of the image (read by __vbaRecAssign).
    DescObjectType = 0x40CD54u,   // ObjectTypeRecord, the 96-byte type part of an object
    DescPlayer = 0x40DB2Cu,       // PlayerRecord
    // The scene block that the reset zeroes: BehaviourFlag to the end of SupernovaState.
    SceneBlockBytes = 836u,
};
}  // namespace stg

// Form1 vtable slots of the procedures the stage loop calls (STG).
enum : uint32_t {
    STG_RESET = 0x708u, STG_RESPAWN = 0x714u,
    STG_EFFECTS = 0x730u, STG_GUNS = 0x73Cu, STG_PROJECTILES = 0x74Cu, STG_OBJECTS = 0x764u,
    STG_PRESENT = 0x794u, STG_ITEMS = 0x7A8u, STG_SHOTS = 0x7B0u, STG_FORCE = 0x7BCu,
    STG_PYRO_ARRANGE = 0x7C0u, STG_PYRO_CONTACT = 0x7C4u, STG_CHAIN = 0x7C8u, STG_MAIN_GUN = 0x7CCu,
    STG_SLOT_POOL = 0x7DCu, STG_PARTICLES = 0x7F8u, STG_SPARKS = 0x800u, STG_SCRIPT_EFFECT = 0x838u,
    STG_PACING = 0x85Cu, STG_QUAD_PLACE = 0x864u, STG_QUAD_COLOUR = 0x86Cu, STG_BLEND_ON = 0x874u,
    STG_BLEND_OFF = 0x878u, STG_QUAD_DRAW = 0x87Cu, STG_TYPE_WALK = 0x880u, STG_SHIPS = 0x888u,
    STG_SHIPS_DRAW = 0x88Cu, STG_BURST = 0x890u, STG_DEATH = 0x898u, STG_LOOP_SOUNDS = 0x89Cu,
    STG_TIMELINE = 0x8A0u, STG_POOLS_FILL = 0x8A4u, STG_BACKGROUND = 0x8A8u, STG_PUFFS = 0x8B0u,
    STG_POPUPS = 0x8C0u, STG_TEXT_LINE = 0x8C8u, STG_SOUND_SLOT = 0x8CCu, STG_STATUS = 0x8D4u,
    STG_BEAMS = 0x8D8u, STG_SAVE_DELETE = 0x8DCu, STG_SAVE_WRITE = 0x8E4u, STG_SAVE_LOAD = 0x8ECu,
    STG_SAVE_POINT = 0x8F0u, STG_THUMBNAIL = 0x900u, STG_GAME_OVER = 0x904u, STG_PAUSE_MENU = 0x908u,
    STG_RUMBLE = 0x920u, STG_SCATTER = 0x924u, STG_SUPERNOVA = 0x92Cu, STG_SMALL_STEP = 0x930u,
    STG_SPAWNER = 0x934u, STG_SPRITE_STEP = 0x940u, STG_EFFECT_SPRITES = 0x944u, STG_BLIT_EFFECTS = 0x948u,
    STG_SEQUENCE = 0x94Cu, STG_TEXT_PANEL = 0x968u, STG_PICTURE_RELEASE = 0x974u, STG_MENU_KEY = 0x9B8u,
};

// Module procedures and Declare stubs (STG).
enum : uint32_t {
    STG_POLL = 0x005780C0u, STG_LOG = 0x005761A0u, STG_FF_STOP = 0x0057A3C0u,
    STG_TEXT_OUT = 0x0057DD50u, STG_FONT_SELECT = 0x0057DE40u, STG_FONT_RESTORE = 0x0057DF40u,
    STG_PUMP = 0x00585110u,
    STG_DECL_PLAYOGG = 0x0040D144u, STG_DECL_OGGPLAYING = 0x0040D18Cu, STG_DECL_STOPOGG = 0x0040D1CCu,
    STG_DECL_UPDATEOGG = 0x0040D210u, STG_DECL_OGGVOLUME = 0x0040D2A0u, STG_DECL_TICKS = 0x0040D424u,
    STG_DECL_GETFOCUS = 0x0040DE2Cu,
};

// DirectX methods the stage loop uses (STG).
enum : uint32_t {
    STG_DX_TICKCOUNT = 0xB0u, STG_DX_CLASS = 0x410894u,
    STG_SURF_GETDC = 0x68u, STG_SURF_RELEASEDC = 0xB0u,
};

enum : uint32_t { STG_TRUE = 0xFFFFu };

// ---- helpers (STG) ------------------------------------------------------------------
// One line of the game log; the text BSTR stays the caller's.
static inline void stg_log(guest_cpu* cpu, uint32_t text) {
    gk_frame f(cpu, 4);
    gm_wr32(f.at(0), text);
    gk_call(cpu, STG_LOG, {f.at(0)});
}

// The log line a & b when the log is on (a and b stay the caller's).
static inline void stg_log_cat(guest_cpu* cpu, uint32_t a, uint32_t b) {
    if (gm_rd16(gd::LogEnabled) == 0) return;
    uint32_t t = bstr_concat(a, b);
    stg_log(cpu, t);
    bstr_free(t);
}

// The fixed array of Form1 or of a module named by `named`, element i (0 when outside).
static inline uint32_t stg_elem(uint32_t named, int32_t i) { return gk_elem(gk_fixed_sa(named), i); }
