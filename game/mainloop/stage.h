// The stage play loop: the reset of the entity pools, object creation into
// the object table, the frame pacing step, and the game run that plays one
// stage from its first frame to its outcome (restart, game over, leaving).
#pragma once
#include <cstdint>
#include "machine/cpu.h"

// Form1 methods (Me first; eax 0).
void g_004A6370(guest_cpu* cpu);  // slot 0x708 (Me): empties every entity pool, fresh scene state
void g_00505950(guest_cpu* cpu);  // slot 0x85C (Me, &interval ms): frame pacing and frame skip
void g_0053D170(guest_cpu* cpu);  // slot 0x950 (Me): the game run of one stage

// Module procedure (called directly; removes its arguments).
void g_00575FF0(guest_cpu* cpu);  // (&template, &script, &clock, &y, &x): new object in the first free slot

// How the pacing step sleeps while it waits for the next frame: it sleeps
// for all but the last millisecond of the wait and then watches the tick
// clock (the DirectX7 tick count, g_dx7_hooks.ticks in tests). Tests put a
// fake here that advances their fake clock; null restores SDL_Delay.
typedef void (*stage_delay_fn)(uint32_t ms);
void stage_set_delay(stage_delay_fn fn);

// ---- shared by the files of the game run ----------------------------------------------
// Form1 vtable slots of the procedures the stage loop calls (the menu key is
// GIN_SLOT_MENUKEY of game/mainloop/input.h).
enum : uint32_t {
    STAGE_SLOT_RESET = 0x708u, STAGE_SLOT_RESPAWN = 0x714u,
    STAGE_SLOT_EFFECTS = 0x730u, STAGE_SLOT_GUNS = 0x73Cu, STAGE_SLOT_PROJECTILES = 0x74Cu, STAGE_SLOT_OBJECTS = 0x764u,
    STAGE_SLOT_PRESENT = 0x794u, STAGE_SLOT_ITEMS = 0x7A8u, STAGE_SLOT_SHOTS = 0x7B0u, STAGE_SLOT_FORCE = 0x7BCu,
    STAGE_SLOT_PYRO_ARRANGE = 0x7C0u, STAGE_SLOT_PYRO_CONTACT = 0x7C4u, STAGE_SLOT_CHAIN = 0x7C8u,
    STAGE_SLOT_MAIN_GUN = 0x7CCu, STAGE_SLOT_SLOTPOOL = 0x7DCu, STAGE_SLOT_PARTICLES = 0x7F8u,
    STAGE_SLOT_SPARKS = 0x800u, STAGE_SLOT_SCRIPT_EFFECT = 0x838u, STAGE_SLOT_PACING = 0x85Cu,
    STAGE_SLOT_QUAD_PLACE = 0x864u, STAGE_SLOT_QUAD_COLOUR = 0x86Cu, STAGE_SLOT_BLEND_ON = 0x874u,
    STAGE_SLOT_BLEND_OFF = 0x878u, STAGE_SLOT_QUAD_DRAW = 0x87Cu, STAGE_SLOT_TYPE_WALK = 0x880u,
    STAGE_SLOT_SHIPS = 0x888u, STAGE_SLOT_SHIPS_DRAW = 0x88Cu, STAGE_SLOT_BURST = 0x890u, STAGE_SLOT_DEATH = 0x898u,
    STAGE_SLOT_LOOP_SOUNDS = 0x89Cu, STAGE_SLOT_TIMELINE = 0x8A0u, STAGE_SLOT_POOLS_FILL = 0x8A4u,
    STAGE_SLOT_BACKGROUND = 0x8A8u, STAGE_SLOT_PUFFS = 0x8B0u, STAGE_SLOT_POPUPS = 0x8C0u,
    STAGE_SLOT_TEXT_LINE = 0x8C8u, STAGE_SLOT_SOUND_SLOT = 0x8CCu, STAGE_SLOT_STATUS = 0x8D4u,
    STAGE_SLOT_BEAMS = 0x8D8u, STAGE_SLOT_SAVE_DELETE = 0x8DCu, STAGE_SLOT_SAVE_WRITE = 0x8E4u,
    STAGE_SLOT_SAVE_LOAD = 0x8ECu, STAGE_SLOT_SAVE_POINT = 0x8F0u, STAGE_SLOT_THUMBNAIL = 0x900u,
    STAGE_SLOT_GAME_OVER = 0x904u, STAGE_SLOT_PAUSE_MENU = 0x908u, STAGE_SLOT_RUMBLE = 0x920u,
    STAGE_SLOT_SCATTER = 0x924u, STAGE_SLOT_SUPERNOVA = 0x92Cu, STAGE_SLOT_SMALL_STEP = 0x930u,
    STAGE_SLOT_SPAWNER = 0x934u, STAGE_SLOT_SPRITE_STEP = 0x940u, STAGE_SLOT_EFFECT_SPRITES = 0x944u,
    STAGE_SLOT_BLIT_EFFECTS = 0x948u, STAGE_SLOT_SEQUENCE = 0x94Cu, STAGE_SLOT_TEXT_PANEL = 0x968u,
    STAGE_SLOT_PICTURE_RELEASE = 0x974u,
};
// Module procedures and Declare stubs the stage loop calls.
enum : uint32_t {
    STAGE_POLL = 0x005780C0u,         // the input poll (game/mainloop/input.h)
    STAGE_FF_STOP = 0x0057A3C0u,      // force-feedback stop (game/mainloop/input.h)
    STAGE_TEXT_OUT = 0x0057DD50u, STAGE_FONT_SELECT = 0x0057DE40u, STAGE_FONT_RESTORE = 0x0057DF40u,
    STAGE_PUMP = 0x00585110u,         // the message pump (game/mainloop/mainloop.h)
    STAGE_DECL_PLAYOGG = 0x0040D144u, STAGE_DECL_OGGPLAYING = 0x0040D18Cu, STAGE_DECL_STOPOGG = 0x0040D1CCu,
    STAGE_DECL_UPDATEOGG = 0x0040D210u, STAGE_DECL_OGGVOLUME = 0x0040D2A0u, STAGE_DECL_TICKS = 0x0040D424u,
    STAGE_DECL_GETFOCUS = 0x0040DE2Cu,
};
enum : uint32_t {
    // Guest locals of the game run that its outcome uses: the first-start
    // flag (+0, Integer), the continue answer (+4, Integer), a by-reference Long (+8).
    STAGE_OUTCOME_BYTES = 16u, STAGE_FIRST_FLAG = 0u,
};
// Starts the stage music; the log line (music file & literal) when the start failed.
void stage_music_play(guest_cpu* cpu, uint32_t log_literal);
// The music start: as stage_music_play, then the fade from full level the
// first time (the first-start flag is cleared) and from silence afterwards.
void stage_music_start(guest_cpu* cpu, uint32_t me, uint32_t first_flag, uint32_t log_literal);
// What the end of the frame loop means. True: the stage restarts (back to the
// loop entry); false: the run leaves (restart save deleted, music stopped).
bool stage_outcome(guest_cpu* cpu, uint32_t me, uint32_t locals);
