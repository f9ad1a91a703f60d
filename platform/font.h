// Font atlas for the port's own screens (launcher, touch overlay, test scene):
// one TrueType font baked once at 48 px into a 1024x1024 atlas of the Latin-1
// characters 32..255, drawn as textured quads at any size. The game's own text
// goes through the emulated GDI instead.
#pragma once
#include "platform/gfx.h"

enum { FONT_BAKE_PX = 48, FONT_ATLAS_SIDE = 1024, FONT_FIRST_CHAR = 32, FONT_NUM_CHARS = 224 };

int font_init();                                             // loads and bakes the first font found; 0, or -1 (all draws become no-ops)
void font_shutdown();                                        // frees the atlas texture
float font_width(const char* text, float size);              // width in pixels of a UTF-8 text at pixel size size
void font_draw(const char* text, float x, float y, float size, gfx_rgba c); // UTF-8 text, top-left corner at (x,y), current projection
void font_draw_centered(const char* text, float cx, float y, float size, gfx_rgba c); // as font_draw, centred on cx
int font_next_char(const char** p);                          // decodes one character (32..255, else '?') and advances *p; 0 at the end
