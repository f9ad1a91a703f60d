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
enum : uint32_t {
    STAGE_LIT_MUSIC_AGAIN = 0x4128B0u,  // BSTR: after the music file when it is started again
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
