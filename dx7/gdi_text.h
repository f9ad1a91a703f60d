// GDI text: TextOutA and GetTextExtentPoint32A over the device contexts of
// the GDI tables, with two TrueType faces (proportional and monospaced),
// the GDI height rule (a positive height is a cell height, a negative one a
// character height), Windows-1252 glyphs rendered once per instance and
// byte, anti-aliased into the DC's pixel format. Texts pass through the
// Portuguese translation first and are watched for the name prompt and the
// autopilot's "press:" hint.
#pragma once
#include <cstdint>
#include <stb_truetype.h>
#include "machine/cpu.h"

struct gdi_dc;

enum : int {
    GDI_FACES = 2,              // 0 proportional ("padrão"), 1 monospaced ("monoespaçada")
    GDI_FACE_SANS = 0, GDI_FACE_MONO = 1,
    GDI_FONT_INSTS = 128,       // cached font instances
    GDI_GLYPHS = 256,           // one glyph per byte value
    GDI_EM_MIN = 4, GDI_EM_MAX = 1024,
    GDI_FACE_NAME_MAX = 63,     // face-name characters looked at
    GDI_TRANSLATION_MAX = 256,  // translation buffer (255 bytes and the NUL)
    GDI_PROMPT_SCAN = 95,       // bytes of a text the prompt watch looks at
    GDI_DEFAULT_HEIGHT = 16,    // the "Arial" 16 instance DCs without a font get
};

struct gdi_face {
    unsigned char* data;        // whole font file, kept for the run
    long size;
    stbtt_fontinfo info;
    int32_t tried, loaded;
    int32_t upem, ascent, descent;  // font units; descent positive
};

struct gdi_glyph {
    uint8_t* bmp;               // coverage, rows of w bytes; null for an empty glyph
    int32_t w, h, xoff, yoff;   // yoff from the baseline, y downwards
    int32_t adv;                // advance in pixels
    int32_t loaded;
};

struct gdi_font_inst {
    int32_t face;
    int32_t em;                 // em size in pixels, 4..1024
    int32_t height, ascent;     // pixels
    float scale;                // pixels per font unit
    gdi_glyph glyphs[GDI_GLYPHS];
};

extern gdi_face g_ff[GDI_FACES];
extern gdi_font_inst g_fi[GDI_FONT_INSTS];
extern int32_t g_nfi;

gdi_face* font_file(int kind);                         // loaded face of a kind (mono falls back to the proportional one), or null
gdi_font_inst* font_inst(const char* face_name, int32_t height); // cached or new instance, or null without a face
gdi_glyph* glyph(gdi_font_inst* fi, uint8_t byte);     // glyph record, rendered on first use
int32_t gdi_text_width(gdi_font_inst* fi, const uint8_t* bytes, int32_t n); // sum of the advances
void draw_text(gdi_dc* dc, int32_t x, int32_t y, const uint8_t* bytes, int32_t n); // draws into the DC

// Test seam: the only font files tried (null = the usual candidates; "" = none).
void gdi_text_use_fonts(const char* sans, const char* mono);
void gdi_text_reset_for_tests();                       // frees faces, instances and glyphs

// gdi32 functions.
void g_TextOutA(guest_cpu* cpu);              // (dc, x, y, text, length): 1 for a valid DC, else 0
void g_GetTextExtentPoint32A(guest_cpu* cpu); // (dc, text, length, size): 1; size = {cx, cy}
