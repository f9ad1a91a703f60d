// The helpers shared by the files of game/mainloop (not translated
// procedures): the routing tables of the objects and Declare stubs, the
// constants of the game's input, the stage loop's shared steps, and the test
// seam of the frame pacing.
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "game/mainloop/mainloop.h"

// ---- routing tables ----------------------------------------------------------------
enum : int { ML_OBJECT_COUNT = 7, ML_THUNK_COUNT = 299, ML_VTABLE_SLOTS = 299, ML_DECLARE_COUNT = 42 };
enum : uint32_t {
    ML_THUNK_STRIDE = 13,
    ML_THUNK_PLAIN = 0xFFFFu,       // immediate of an ordinary procedure's thunk
    ML_FORM_BASE = 0x6F8u,          // first game slot of a form's vtable
    ML_CLASS_BASE = 0x1Cu,          // first game slot of a class's vtable
    ML_DRAWN_BASE = 0x7E0u,         // the user control's first game slot (after its UserControl members)
    ML_DLLCALL_STUB = 0x408300u,    // jump stub of DllFunctionCall
    ML_ENTRY = 0x4087A4u, ML_ENTRY_RET = 0x4087AEu,
    ML_PROJECT_HEADER = 0x409154u, ML_THUNRTMAIN_SLOT = 0x4012D8u,
};
enum : int { ML_KEYRELAY = 0, ML_CLASSB = 1, ML_CLASSA = 2, ML_ERRORFORM = 3, ML_DRAWN = 4, ML_SETUPFORM = 5, ML_FORM1 = 6 };

struct ml_object_info { const char* name; const char* kind; uint32_t first_thunk; int thunks; };
struct ml_thunk { uint32_t addr; uint32_t target; uint32_t imm; int object; };
struct ml_slot { int object; uint32_t offset; uint32_t target; };  // DrawnControl offsets from ML_DRAWN_BASE
struct ml_declare { uint32_t stub; uint32_t cache; const char* dll; const char* fn; };

extern const ml_object_info g_ml_objects[ML_OBJECT_COUNT];
extern const ml_thunk g_ml_thunks[ML_THUNK_COUNT];
extern const ml_slot g_ml_slots[ML_VTABLE_SLOTS];
extern const ml_declare g_ml_declares[ML_DECLARE_COUNT];

void ml_thunk_run(guest_cpu* cpu, const ml_thunk* t);        // [esp+4] -= imm, then the procedure
void ml_declare_run(guest_cpu* cpu, uint32_t stub, uint32_t cache); // one Declare stub
const ml_thunk* ml_thunk_find(uint32_t addr);                 // the thunk at addr, or null
uint32_t ml_slot_target(int object, uint32_t offset);         // procedure of a vtable slot, 0 for none
int ml_vtable_fill(int object, uint32_t vtable);              // writes every game slot (object's own offsets); count

// ---- input ----------------------------------------------------------------------------
// Key codes: 0 or less nothing; 1..211 DirectInput keyboard codes; from 212
// the directions and buttons of joysticks 0 and 1.
enum : int32_t {
    GIN_KEY_ESCAPE = 1, GIN_KEY_ENTER = 28, GIN_KEY_SPACE = 57,
    GIN_KEYBOARD_LAST = 211,
    GIN_JOYSTICKS = 2, GIN_JOY_BUTTONS = 32,
};
// Game actions: the columns of the key configuration.
enum : int32_t {
    GIN_LEFT = 0, GIN_UP = 1, GIN_RIGHT = 2, GIN_DOWN = 3, GIN_SHOOT = 4, GIN_BEAM = 5,
    GIN_FORCE = 6, GIN_FORCEMODE = 7, GIN_ROTATION = 8, GIN_SUPERNOVA = 9,
};

// ---- stage loop -------------------------------------------------------------------------
// How the pacing step sleeps while it waits for the next frame: it sleeps
// for all but the last millisecond of the wait and then watches the tick
// clock (the DirectX7 tick count, g_dx7_hooks.ticks in tests). Tests put a
// fake here that advances their fake clock; null restores SDL_Delay.
typedef void (*stage_delay_fn)(uint32_t ms);
void stage_set_delay(stage_delay_fn fn);
void stage_pacing_reset_for_tests();   // the run's resync count back to 0

// Declare stubs the stage loop calls (module procedures are called by their addresses).
enum : uint32_t {
    STAGE_DECL_PLAYOGG = 0x0040D144u, STAGE_DECL_OGGPLAYING = 0x0040D18Cu, STAGE_DECL_STOPOGG = 0x0040D1CCu,
    STAGE_DECL_UPDATEOGG = 0x0040D210u, STAGE_DECL_OGGVOLUME = 0x0040D2A0u, STAGE_DECL_TICKS = 0x0040D424u,
    STAGE_DECL_GETFOCUS = 0x0040DE2Cu,
};
enum : uint32_t {
    // Guest locals of the game run that its outcome uses: the first-start
    // flag (+0, Integer) and a by-reference Long (+8).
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
// One pass of the stage's frame loop body (the loop test is the caller's):
// updates and drawing in the frame's fixed order, presentation, pacing and
// the pause test. `locals` is STAGE_FRAME_BYTES of the run's guest locals.
enum : uint32_t { STAGE_FRAME_BYTES = 80u };
void stage_frame(guest_cpu* cpu, uint32_t me, uint32_t locals);
