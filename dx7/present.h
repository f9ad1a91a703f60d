// Presentation of the primary surface: Flip, and the conversion of the
// primary into the frame texture handed to the frame pump. Presenting
// operations: Flip with a back buffer; Blt/BltFast/BltFx returning S_OK onto
// the primary; BltColorFill filling a non-empty rectangle of the primary; a
// successful Unlock of the primary; ReleaseDC of a DC lent by the primary.
// Every presentation also pumps the platform events.
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "platform/gfx.h"

struct surf_rec;

extern uint8_t* g_frame;       // g_fw x g_fh RGBA bytes (alpha 255): the last presented picture
extern int32_t g_fw, g_fh;
extern gfx_tex g_frame_tex;    // renderer texture of the same size

typedef void (*dd_present_sink)(const gfx_tex* tex, const void* rgba, int w, int h);

void present(surf_rec* r);                      // converts r into g_frame, uploads, hands it to the sink, pumps events
dd_present_sink dd_set_present_sink(dd_present_sink fn); // replaces host_present_frame (null restores it); returns the previous
void present_reset_for_tests();                 // frees the frame buffer, restores the sink

void surf_Flip(guest_cpu* cpu);                 // 0x4C (target, flags) 16
