// GDI text. Emulates TextOutA and GetTextExtentPoint32A for single-byte
// Windows-1252 text: two TrueType faces (the port folder's "fonts/sans.ttf"
// and "fonts/mono.ttf", then the system's metric-compatible faces, then
// DejaVu, in place of the Windows ones), instances chosen by face name and GDI height, glyphs
// rendered once and blended into the DC with the text colour; an opaque
// background fills the text's box first. On a colour-keyed surface a key
// pixel is only ever replaced by the plain text colour (coverage >= 128), so
// text over transparent areas has no fringe of near-key colours. Left out:
// width, weight, italics, escapement and every other font attribute, text
// alignment, kerning.
#include "dx7/gdi_text.h"
#include "dx7/ddraw.h"
#include "dx7/gdi.h"
#include "machine/gmem.h"
#include "machine/hostfile.h"
#include "machine/hostfn.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/paths.h"
#include "platform/translate.h"
#include <SDL2/SDL_log.h>
#include <SDL2/SDL_timer.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns guest text calls into pixels: an entry point fetches the DC, reads the bytes from guest
// memory, passes them through translation, then measures or draws them. A font request becomes an
// instance in g_fi, which refers to its face in g_ff by index and fills its glyph slots as bytes
// are met. Faces load on first need and are kept, because stb_truetype reads outlines straight
// from the file buffer. Measuring and drawing add up the same rounded advances, so a measured
// width matches the pen movement.
gdi_face g_ff[GDI_FACES];
gdi_font_inst g_fi[GDI_FONT_INSTS];
int32_t g_nfi;

static const char* g_font_override[GDI_FACES];  // test seam: the only file tried per kind
static int g_font_overridden;

static const char* const k_kind_name[GDI_FACES] = {"padrão", "monoespaçada"};
static const char* const k_port_file[GDI_FACES] = {"fonts/sans.ttf", "fonts/mono.ttf"};
// The system faces come in the order the game's layout favours: first the
// ones with the widths and line heights it was laid out for, then DejaVu.
static const char* const k_system_sans[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
#ifdef _WIN32
    "C:/Windows/Fonts/arial.ttf", "C:/Windows/Fonts/segoeui.ttf", "C:/Windows/Fonts/tahoma.ttf",
#endif
};
static const char* const k_system_mono[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
#ifdef _WIN32
    "C:/Windows/Fonts/cour.ttf", "C:/Windows/Fonts/consola.ttf", "C:/Windows/Fonts/lucon.ttf",
#endif
};

// Windows-1252 code points of the bytes 0x80..0x9F; the five undefined bytes map to themselves.
static const uint16_t k_cp1252_hi[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Stores the pointers, not copies, so the strings must live until the faces load. A kind already
// tried keeps its result; reset first to make a new path count.
void gdi_text_use_fonts(const char* sans, const char* mono) {
    g_font_override[0] = sans;
    g_font_override[1] = mono;
    g_font_overridden = sans || mono;
}

// Glyph bitmaps go before g_fi is zeroed, since their pointers live there. A dc->fi set earlier
// then points at a cleared slot and must not be drawn with. The font overrides stay.
void gdi_text_reset_for_tests() {
    for (gdi_face& f : g_ff) free(f.data);
    memset(g_ff, 0, sizeof g_ff);
    for (int i = 0; i < g_nfi; i++)
        for (gdi_glyph& gl : g_fi[i].glyphs) free(gl.bmp);
    memset(g_fi, 0, sizeof g_fi);
    g_nfi = 0;
}

// ---------------------------------------------------------------- faces

enum : uint64_t { GDI_FONT_FILE_MAX = 64u << 20 };  // largest font file read

// The whole font file: a regular file only, never a folder or FIFO.
static unsigned char* read_file(const char* path, long* size) {
    size_t n = 0;
    unsigned char* data = hostfile_load(path, GDI_FONT_FILE_MAX, &n);
    // An empty file counts as a failed load, so callers only test for null.
    if (data && n == 0) { free(data); data = nullptr; }
    *size = data ? (long)n : -1;
    return data;
}

static uint32_t be16(const unsigned char* p) { return (uint32_t)p[0] << 8 | p[1]; }
static uint32_t be32(const unsigned char* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// Offset and length of a table of the font at `font` inside the file; 0 when absent or outside the file.
static int find_table(const gdi_face* f, uint32_t font, const char* tag, uint32_t* off, uint32_t* len) {
    // Sums are 64-bit so that a huge offset in a damaged file cannot wrap past the size check.
    // Table records of 16 bytes follow the 12-byte header: the third one starts at font + 44.
    if ((uint64_t)font + 12 > (uint64_t)f->size) return 0;
    uint32_t n = be16(f->data + font + 4);
    for (uint32_t i = 0; i < n; i++) {
        uint64_t rec = (uint64_t)font + 12 + 16ull * i;
        if (rec + 16 > (uint64_t)f->size) return 0;
        const unsigned char* r = f->data + rec;
        if (memcmp(r, tag, 4) != 0) continue;
        *off = be32(r + 8);
        *len = be32(r + 12);
        // The offset counts from the start of the file, not from `font`. On a 0 result off and len
        // may already be overwritten.
        return (uint64_t)*off + *len <= (uint64_t)f->size;
    }
    return 0;
}

// 1 when the file at path becomes the face f.
static int try_face(gdi_face* f, const char* path) {
    long size = 0;
    unsigned char* data = read_file(path, &size);
    if (!data) return 0;
    // The font info initialised below keeps pointing into this buffer, so it is freed only
    // together with the record.
    f->data = data;
    f->size = size;
    int font = stbtt_GetFontOffsetForIndex(data, 0);
    uint32_t off = 0, len = 0;
    int ok = font >= 0 && stbtt_InitFont(&f->info, data, font);
    if (ok) {
        // Units per em are the two bytes at offset 18 of "head", hence the length of at least 20.
        // A missing table gives 0, which rejects the face below.
        f->upem = find_table(f, (uint32_t)font, "head", &off, &len) && len >= 20 ? (int32_t)be16(data + off + 18) : 0;
        int asc = 0, desc = 0, gap = 0;
        stbtt_GetFontVMetrics(&f->info, &asc, &desc, &gap);
        f->ascent = asc;
        f->descent = -desc;
        // The Windows ascent and descent at offsets 74 and 76 replace the general metrics when
        // either is nonzero, because GDI cell heights are built from them. The last byte read is
        // 77.
        if (find_table(f, (uint32_t)font, "OS/2", &off, &len) && len > 77) {
            uint32_t wa = be16(data + off + 74), wd = be16(data + off + 76);
            if (wa || wd) {
                f->ascent = (int32_t)wa;
                f->descent = (int32_t)wd;
            }
        }
        // font_inst divides by ascent + descent, and the em scale divides by upem, so neither may
        // be zero.
        ok = f->upem >= 1 && f->ascent + f->descent >= 1;
    }
    if (!ok) {
        free(data);
        memset(f, 0, sizeof *f);
    }
    return ok;
}

static void load_kind(int kind) {
    gdi_face* f = &g_ff[kind];
    f->tried = 1;
    const char* cands[8];
    char port[PATHS_MAX];
    int n = 0;
    if (g_font_overridden) {
        if (g_font_override[kind] && g_font_override[kind][0]) cands[n++] = g_font_override[kind];
    } else {
        if (g_paths[PATH_PORT][0]) {
            paths_join(port, sizeof port, g_paths[PATH_PORT], k_port_file[kind]);
            cands[n++] = port;
        }
        const char* const* sys = kind ? k_system_mono : k_system_sans;
        int ns = kind ? (int)(sizeof k_system_mono / sizeof *k_system_mono)
                      : (int)(sizeof k_system_sans / sizeof *k_system_sans);
        for (int i = 0; i < ns && n < 8; i++) cands[n++] = sys[i];
    }
    for (int i = 0; i < n; i++) {
        if (try_face(f, cands[i])) {
            f->tried = 1;
            f->loaded = 1;
            SDL_Log("gdi: fonte %s: %s", k_kind_name[kind], cands[i]);
            return;
        }
        // A rejected candidate may have zeroed the whole record, tried included. Setting it again
        // keeps font_file from searching the disk on each request when nothing loads.
        f->tried = 1;
    }
    SDL_Log("gdi: nenhuma fonte %s encontrada", k_kind_name[kind]);
}

// An unknown kind becomes the proportional one, which keeps the index in range. The fallback
// recurses at most once, as the proportional kind has no fallback of its own.
gdi_face* font_file(int kind) {
    if (kind != GDI_FACE_MONO) kind = GDI_FACE_SANS;
    if (!g_ff[kind].tried) load_kind(kind);
    if (g_ff[kind].loaded) return &g_ff[kind];
    if (kind == GDI_FACE_MONO) return font_file(GDI_FACE_SANS);
    return nullptr;
}

// ---------------------------------------------------------------- instances

gdi_font_inst* font_inst(const char* face_name, int32_t height) {
    char name[GDI_FACE_NAME_MAX + 1];
    int n = 0;
    for (; face_name && face_name[n] && n < GDI_FACE_NAME_MAX; n++) {
        char c = face_name[n];
        name[n] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    name[n] = 0;
    // Substring matches on the lowercased name pick the face: "Courier New" and "Lucida Console"
    // are monospaced, while a null or unknown name is proportional.
    int mono = strstr(name, "courier") || strstr(name, "mono") || strstr(name, "console") ||
               strstr(name, "fixedsys") || strstr(name, "terminal");
    gdi_face* f = font_file(mono ? GDI_FACE_MONO : GDI_FACE_SANS);
    if (!f) return nullptr;
    // Taken from the returned pointer rather than the requested kind, so a monospaced request that
    // fell back shares the proportional instances.
    int face = (int)(f - g_ff);
    int64_t em;
    // A positive height includes ascent and descent, so it is scaled down to the em. With upem
    // 2048, ascent 1854 and descent 434, height 16 gives 2048 * 16 / 2288 = 14.3, so em 14; height
    // -16 gives em 16. Negating in 64 bits keeps the lowest int32 value from overflowing.
    if (height == 0) em = 13;
    else if (height < 0) em = -(int64_t)height;
    else em = (int64_t)((double)f->upem * (double)height / (double)(f->ascent + f->descent) + 0.5);
    if (em < GDI_EM_MIN) em = GDI_EM_MIN;
    if (em > GDI_EM_MAX) em = GDI_EM_MAX;
    for (int i = 0; i < g_nfi; i++)
        if (g_fi[i].face == face && g_fi[i].em == em) return &g_fi[i];
    // Slots are not evicted, because DCs hold pointers to them. A full table answers with the
    // first instance, so text may come out in another face or size.
    if (g_nfi >= GDI_FONT_INSTS) return &g_fi[0];
    gdi_font_inst* fi = &g_fi[g_nfi++];
    memset(fi, 0, sizeof *fi);
    fi->face = face;
    fi->em = (int32_t)em;
    fi->scale = stbtt_ScaleForMappingEmToPixels(&f->info, (float)em);
    // Ascent and descent are rounded separately so the baseline falls on a whole pixel. In the
    // example above, em 14 gives 13 + 3 = 16, the height asked for.
    fi->ascent = (int32_t)floor(fi->scale * f->ascent + 0.5);
    fi->height = fi->ascent + (int32_t)floor(fi->scale * f->descent + 0.5);
    return fi;
}

gdi_glyph* glyph(gdi_font_inst* fi, uint8_t byte) {
    gdi_glyph* g = &fi->glyphs[byte];
    if (g->loaded) return g;
    // Set before rendering, so a glyph whose bitmap could not be allocated is not retried; it
    // keeps its advance and draws nothing.
    g->loaded = 1;
    const stbtt_fontinfo* info = &g_ff[fi->face].info;
    // Outside 0x80..0x9F the byte equals its Unicode code point: 0xE9 stays 0xE9, while 0x80
    // becomes 0x20AC.
    int cp = (byte >= 0x80 && byte <= 0x9F) ? k_cp1252_hi[byte - 0x80] : byte;
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(info, cp, &adv, &lsb);
    g->adv = (int32_t)floor(fi->scale * adv + 0.5);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(info, cp, fi->scale, fi->scale, &x0, &y0, &x1, &y1);
    // A space has an empty box and keeps a null bitmap with zero size, which the loops in
    // draw_text skip.
    if (x1 > x0 && y1 > y0) {
        g->w = x1 - x0;
        g->h = y1 - y0;
        g->xoff = x0;
        g->yoff = y0;
        g->bmp = (uint8_t*)calloc((size_t)g->w * (size_t)g->h, 1);
        if (g->bmp) stbtt_MakeCodepointBitmap(info, g->bmp, g->w, g->h, g->w, fi->scale, fi->scale, cp);
        else g->w = g->h = 0;
    }
    return g;
}

int32_t gdi_text_width(gdi_font_inst* fi, const uint8_t* bytes, int32_t n) {
    int32_t w = 0;
    if (!fi) return 0;
    for (int32_t i = 0; i < n; i++) w += glyph(fi, bytes[i])->adv;
    return w;
}

// ---------------------------------------------------------------- drawing

static uint32_t blend(uint32_t text, uint32_t under, uint32_t c) {
    // Mixes each channel by coverage c and divides by 255 with shifts. Text 255 over 0 at c = 128
    // gives v = 32640, and (32640 + 127 + 1) >> 8 = 128; c = 255 returns the text channel exactly.
    // Alpha is set to full.
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        uint32_t v = ((text >> s) & 0xFFu) * c + ((under >> s) & 0xFFu) * (255u - c);
        out |= (((v + (v >> 8) + 1) >> 8) & 0xFFu) << s;
    }
    return out;
}

// Remembers the default instance in the DC. Without any face fi stays null and the next call asks
// again.
static gdi_font_inst* dc_font(gdi_dc* dc) {
    if (!dc->fi) dc->fi = font_inst("Arial", GDI_DEFAULT_HEIGHT);
    return dc->fi;
}

void draw_text(gdi_dc* dc, int32_t x, int32_t y, const uint8_t* bytes, int32_t n) {
    gdi_font_inst* fi = dc_font(dc);
    if (!fi || n <= 0 || !bytes) return;
    gdi_px p;
    // Nothing was begun here, so gdi_px_end is not called; past this point the function has no
    // early return, which keeps the pair matched.
    if (gdi_px_begin(dc, &p) != 0) return;
    if (dc->bk_mode == GDI_OPAQUE)
        gdi_px_fill(&p, x, y, x + gdi_text_width(fi, bytes, n), y + fi->height, dc->bk_argb);
    const surf_rec* v = p.view;
    // Without a view the raw pixel is blended directly as an ARGB value. With one, pixels go
    // through dx_unpack and dx_pack, and only the bits in mask are compared with the key.
    int keyed = v && v->ck_on;
    uint32_t mask = v ? surf_colour_mask(v) : 0, key = v ? (v->ck & mask) : 0;
    uint32_t text = dc->text_argb, text_raw = v ? dx_pack(v, text) : text;
    int32_t pen = x;
    for (int32_t i = 0; i < n; i++) {
        const gdi_glyph* g = glyph(fi, bytes[i]);
        for (int32_t j = 0; j < g->h; j++) {
            // y is the top of the cell. With y = 10, ascent 13 and yoff -10, the first glyph row
            // lands on 13.
            int32_t ty = y + fi->ascent + g->yoff + j;
            if (ty < 0 || ty >= p.h) continue;
            const uint8_t* row = g->bmp + (size_t)j * (size_t)g->w;
            for (int32_t k = 0; k < g->w; k++) {
                uint32_t c = row[k];
                int32_t tx = pen + g->xoff + k;
                if (!c || tx < 0 || tx >= p.w) continue;
                if (!v) {
                    gdi_px_put_raw(&p, tx, ty, blend(text, gdi_px_raw(&p, tx, ty), c));
                } else if (c >= 250) {
                    // Nearly full coverage takes the colour packed once before the loop, which
                    // saves reading and converting the pixel.
                    gdi_px_put_raw(&p, tx, ty, text_raw);
                } else {
                    // At coverage 100 a key pixel stays as it is and any other pixel is blended;
                    // at 200 the key pixel becomes plain text colour.
                    uint32_t raw = gdi_px_raw(&p, tx, ty);
                    if (!keyed || (raw & mask) != key)
                        gdi_px_put_raw(&p, tx, ty, dx_pack(v, blend(text, dx_unpack(v, raw), c)));
                    else if (c >= 128)
                        gdi_px_put_raw(&p, tx, ty, text_raw);
                }
            }
        }
        // Moves on even when the glyph is empty or clipped, so later glyphs keep their place.
        pen += g->adv;
    }
    gdi_px_end(&p);
}

// The game's text bytes, or null (n <= 0, address 0 or not addressable).
static const uint8_t* text_bytes(uint32_t a, int32_t n) {
    if (!a || n <= 0) return nullptr;
    return gmem_range(a, (uint64_t)n, "gdi: texto");
}

// Name prompts open the on-screen text entry; a "press:" hint followed by a
// letter tells the autopilot which key the screen waits for.
static void watch_prompt(const uint8_t* t, int32_t n) {
    // Works on a lowercased copy with NUL bytes turned into spaces, since strstr would otherwise
    // stop at the first one.
    char low[GDI_PROMPT_SCAN + 1];
    int32_t m = n < GDI_PROMPT_SCAN ? n : GDI_PROMPT_SCAN;
    for (int32_t i = 0; i < m; i++) {
        char c = (char)t[i];
        low[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : (c ? c : ' ');
    }
    low[m] = 0;
    if (strstr(low, "insert name") || strstr(low, "enter name") || strstr(low, "your name")) input_text_prompt();
    const char* p = strstr(low, "press:");
    if (p) {
        // Skips the six characters of "press:", then the spaces: "Press: K" yields 'k'. If no
        // letter follows, the previous key and tick stay.
        p += 6;
        while (*p == ' ') p++;
        if (*p >= 'a' && *p <= 'z') {
            g_test_press_key = *p;
            g_test_press_tick = host_ticks();
        }
    }
}

void g_TextOutA(guest_cpu* cpu) {
    gdi_dc* dc = gdi_dc_get(ARG(0));
    int32_t x = ARGI(1), y = ARGI(2), n = ARGI(4);
    uint32_t a = ARG(3);
    const uint8_t* t = text_bytes(a, n);
    if (dc && t) {
        char tr[GDI_TRANSLATION_MAX];
        int m = lang_translate((const char*)t, n, tr, sizeof tr);
        if (m > 0) draw_text(dc, x, y, (const uint8_t*)tr, m);
        else draw_text(dc, x, y, t, n);
    }
    // Looks at the original bytes, as the searched phrases are English and a translation would
    // hide them. It runs even for an invalid DC.
    if (t) watch_prompt(t, n);
    RET(5, dc ? 1 : 0);
}

// Measures the translated text when there is one, exactly as g_TextOutA draws it, so layouts based
// on the extent fit what appears.
void g_GetTextExtentPoint32A(guest_cpu* cpu) {
    gdi_dc* dc = gdi_dc_get(ARG(0));
    uint32_t a = ARG(1), size = ARG(3);
    int32_t n = ARGI(2);
    gdi_font_inst* fi = dc ? dc_font(dc) : font_inst("Arial", GDI_DEFAULT_HEIGHT);
    const uint8_t* t = text_bytes(a, n);
    int32_t cx = 0;
    if (t && fi) {
        char tr[GDI_TRANSLATION_MAX];
        int m = lang_translate((const char*)t, n, tr, sizeof tr);
        cx = m > 0 ? gdi_text_width(fi, (const uint8_t*)tr, m) : gdi_text_width(fi, t, n);
    }
    // Empty or unreadable text still reports the line height, with a width of 0.
    if (size) {
        gm_wr32(size, (uint32_t)cx);
        gm_wr32(size + 4, (uint32_t)(fi ? fi->height : GDI_DEFAULT_HEIGHT));
    }
    RET(4, 1);
}
