// Font atlas for the port's own screens. Bakes the Latin-1 characters 32..255
// of one TrueType font at 48 px into a 1024x1024 white RGBA atlas (alpha =
// coverage) and draws UTF-8 text from it as one textured quad per character,
// scaled to any pixel size. The first readable candidate wins: the port
// folder's "fonts/sans.ttf" and "fonts/mono.ttf", then the system's faces
// (the metric-compatible sans-serif face, then DejaVu).
// Left out: kerning, characters above 255 (drawn as "?"), several faces.
#include "platform/font.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "machine/hostfile.h"

#include <SDL.h>
#include <stb_truetype.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum : uint64_t { FONT_FILE_MAX = 64u << 20 };  // largest font file read

stbtt_bakedchar g_chars[FONT_NUM_CHARS];
gfx_tex g_atlas = { 0, 0, 0 };
float g_ascent = 0.8f * FONT_BAKE_PX;

const char* const k_port_fonts[] = { "fonts/sans.ttf", "fonts/mono.ttf" };
const char* const k_system_fonts[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
};

// The port folder once the folders are set up; before that (tools, tests that
// skip the folder set-up) "portdata" next to the program.
std::string port_folder() {
    if (g_paths[PATH_PORT][0]) return g_paths[PATH_PORT];
    char* base = SDL_GetBasePath();
    std::string p = base ? base : "./";
    SDL_free(base);
    if (!p.empty() && p.back() != '/') p += '/';
    return p + "portdata";
}

// Loads the whole file when it holds a font stb_truetype accepts.
unsigned char* load_font(const char* path, stbtt_fontinfo* info) {
    size_t n = 0;
    // A folder or FIFO of that name is no font: only a regular file is read.
    unsigned char* data = hostfile_load(path, FONT_FILE_MAX, &n);
    if (!data) return nullptr;
    int off = n >= 12 ? stbtt_GetFontOffsetForIndex(data, 0) : -1;
    if (off != 0 || !stbtt_InitFont(info, data, 0)) {
        SDL_Log("font: %s não é uma fonte TrueType legível", path);
        free(data);
        return nullptr;
    }
    return data;
}

}  // namespace

int font_next_char(const char** p) {
    uint32_t c = utf8_next(p);
    if (c == 0) return 0;
    if (c == 0x2022) return 183;  // the bullet has no glyph: the middle dot stands in
    if (c < FONT_FIRST_CHAR || c > 255) return '?';
    return (int)c;
}

int font_init() {
    font_shutdown();  // a second start-up replaces the atlas instead of leaking it
    stbtt_fontinfo info;
    unsigned char* data = nullptr;
    std::string chosen;
    std::string port = port_folder();
    for (const char* rel : k_port_fonts) {
        std::string path = port + "/" + rel;
        if ((data = load_font(path.c_str(), &info))) {
            chosen = path;
            break;
        }
    }
    for (int i = 0; !data && i < (int)(sizeof k_system_fonts / sizeof k_system_fonts[0]); i++) {
        if ((data = load_font(k_system_fonts[i], &info))) chosen = k_system_fonts[i];
    }
    if (!data) {
        SDL_Log("font: nenhuma fonte do sistema encontrada");
        return -1;
    }
    SDL_Log("font: %s", chosen.c_str());

    const int side = FONT_ATLAS_SIDE;
    unsigned char* cov = (unsigned char*)calloc((size_t)side * side, 1);
    unsigned char* rgba = (unsigned char*)malloc((size_t)side * side * 4);
    int rc = -1;
    if (cov && rgba) {
        // Characters that do not fit stay empty records (x0 == x1, never drawn).
        memset(g_chars, 0, sizeof g_chars);
        int r = stbtt_BakeFontBitmap(data, 0, (float)FONT_BAKE_PX, cov, side, side, FONT_FIRST_CHAR,
                                     FONT_NUM_CHARS, g_chars);
        if (r != 0) {
            for (size_t i = 0; i < (size_t)side * side; i++) {
                rgba[i * 4 + 0] = 255;
                rgba[i * 4 + 1] = 255;
                rgba[i * 4 + 2] = 255;
                rgba[i * 4 + 3] = cov[i];
            }
            rc = gfx_tex_rgba(&g_atlas, rgba, side, side);
            int asc = 0, desc = 0, gap = 0;
            stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
            g_ascent = (float)asc * stbtt_ScaleForPixelHeight(&info, (float)FONT_BAKE_PX);
        }
    }
    free(cov);
    free(rgba);
    free(data);
    if (rc != 0) memset(g_chars, 0, sizeof g_chars);
    return rc;
}

void font_shutdown() { gfx_tex_free(&g_atlas); }

float font_width(const char* text, float size) {
    if (!text) return 0.0f;
    float adv = 0.0f;
    int c;
    while ((c = font_next_char(&text)) != 0) adv += g_chars[c - FONT_FIRST_CHAR].xadvance;
    return adv * size / (float)FONT_BAKE_PX;
}

void font_draw(const char* text, float x, float y, float size, gfx_rgba col) {
    if (!g_atlas.id || !text || !*text) return;
    const float k = size / (float)FONT_BAKE_PX;
    float px = 0.0f, py = g_ascent;
    int c;
    while ((c = font_next_char(&text)) != 0) {
        stbtt_aligned_quad q;
        stbtt_GetBakedQuad(g_chars, FONT_ATLAS_SIDE, FONT_ATLAS_SIDE, c - FONT_FIRST_CHAR, &px, &py, &q, 1);
        if (q.x0 < q.x1)
            gfx_draw_tex_uv(&g_atlas, x + q.x0 * k, y + q.y0 * k, (q.x1 - q.x0) * k, (q.y1 - q.y0) * k, q.s0, q.t0,
                            q.s1, q.t1, col);
    }
}

void font_draw_centered(const char* text, float cx, float y, float size, gfx_rgba col) {
    font_draw(text, cx - font_width(text, size) / 2.0f, y, size, col);
}
