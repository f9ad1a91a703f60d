// Launcher art, drawing and sparks: the game's menu pictures loaded from its
// packs (black made transparent, the spark picture turned into a white glow),
// the 800x600 layout scaled and centred into the window, the eased slide-ins,
// the fixed spark pool and the exit fade. Any missing picture is drawn as a
// plain rectangle, so the screen works before the game has been imported.
// Sparks draw their randomness from a small generator of our own with a known
// range (the C library's rand() range differs between systems).
// The status line stays inside the help panel: a text too wide for one line
// goes onto two, smaller where it must, and what still does not fit is cut
// with "...".
// Left out: characters outside Latin-1 (the font draws them as "?").
#include "launcher/launcher.h"
#include "platform/font.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/kpa.h"
#include "platform/vfs.h"
#include "platform/utf8.h"

#include <SDL.h>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <algorithm>

// Loads the menu pictures into texture slots, then builds one launcher frame per launcher_draw
// call from the elapsed time alone, so positions and fades are recomputed and not stored.
// launcher_draw first sets the layout transform, which the small drawing helpers below read to
// turn 800x600 units into window pixels; text measured before that would use an old scale. Sparks
// are the one animated state kept between frames: a burst fills free pool slots, the update ages
// them, the draw shows those still alive. The text fitting takes its width function as an argument
// and so does not depend on the transform itself.
enum { LA_BACK = 0, LA_BOTTOM, LA_BUTTON, LA_LIGHTA, LA_LIGHTB, LA_LOGO, LA_GLITZER, LA_COUNT };
enum { CONV_NONE = 0, CONV_KEY = 1, CONV_GLOW = 2 };

// A slot is free when its life is 0 or less; burst, update, count and drawing all use this one
// test.
launcher_spark g_sp[LAUNCHER_SPARKS];
static gfx_tex g_bg;
static gfx_tex g_tex[LA_COUNT];
static float g_s = 1, g_ox = 0, g_oy = 0;   // layout transform of this frame
// Must not be 0: xorshift maps 0 to 0 and would return 0 for good, which is why the seed function
// replaces a zero seed.
static uint32_t g_rng = 0x9E3779B9u;

static const gfx_rgba k_dark = {0.02f, 0.02f, 0.02f, 1};
static const gfx_rgba k_white = {0.93f, 0.95f, 0.92f, 1};
static const gfx_rgba k_grey = {0.7f, 0.74f, 0.7f, 1};
static const gfx_rgba k_green = {0.45f, 1, 0.45f, 1};

static const char k_menu_pack[] = "C:\\QUORB\\Data\\Menu.kpa";
static const char k_main_pack[] = "C:\\QUORB\\Data\\Zevovuro.kpa";

// ---------------------------------------------------------------- random, easing, layout

void launcher_rand_seed(uint32_t seed) { g_rng = seed ? seed : 0x9E3779B9u; }

double launcher_rand01() {
    // xorshift32; the top 24 bits give an even spread over [0, 1).
    uint32_t x = g_rng;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    g_rng = x;
    // The largest value is 16777215 / 16777216, which a float holds exactly, so callers that cast
    // the result to float still stay below 1.
    return (double)(x >> 8) / 16777216.0;
}

static float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Cubic ease-out: fast at first, slow at the end, so p = 0.5 already gives 1 - 0.125 = 0.875. The
// clamp lets callers pass times before the start (0) or long after the end (1).
float launcher_ease(float p) {
    float c = 1 - clamp01(p);
    return 1 - c * c * c;
}
// The part of a slide still to go: 1 before the start, 0.125 halfway, 0 at the end. Multiplied by
// a start offset, it brings a thing to rest at its layout place.
static float K(float p) { return 1 - launcher_ease(p); }

// The smaller ratio keeps the whole layout visible and the rest becomes equal borders. A 1920x1080
// window gives min(2.4, 1.8) = 1.8, ox = (1920 - 1440) / 2 = 240 and oy = 0.
void launcher_layout(int w, int h, float* s, float* ox, float* oy) {
    float k = std::min(w / 800.0f, h / 600.0f);
    *s = k;
    *ox = (w - 800 * k) / 2;
    *oy = (h - 600 * k) / 2;
}

static gfx_rgba with_alpha(gfx_rgba c, float a) {
    c.a *= a;
    return c;
}

// ---------------------------------------------------------------- art

int launcher_rgba_convert(uint8_t* px, int n, int conv) {
    int changed = 0;
    for (int i = 0; i < n; i++) {
        uint8_t* p = px + (size_t)i * 4;
        if (conv == CONV_KEY) {
            // Nearly black counts as black too, up to 7 in each channel. Only alpha changes; the
            // colour bytes stay.
            if (p[0] <= 7 && p[1] <= 7 && p[2] <= 7) {
                p[3] = 0;
                changed++;
            }
        } else if (conv == CONV_GLOW) {
            // The brightest channel becomes the alpha, so (40, 200, 90) turns into white at alpha
            // 200 and black vanishes. The white lets the tint given at drawing time set the
            // colour.
            uint8_t m = std::max(p[0], std::max(p[1], p[2]));
            p[0] = p[1] = p[2] = 255;
            p[3] = m;
            changed++;
        }
    }
    return changed;
}

// names, slots and conv run in parallel over count entries. Returns how many of the named pictures
// ended up with a texture; a pack that can't be resolved or opened gives 0 and leaves the slots
// untouched.
int launcher_load_from_pack(const char* guest_pack, const char* const* names, gfx_tex* slots, const int* conv,
                            int count) {
    char host[VFS_HOST_MAX];
    if (vfs_resolve(guest_pack, host, sizeof host) != 1) return 0;
    kpa_pack pk;
    if (kpa_open(&pk, host) != 0) return 0;
    int have = 0;
    for (int i = 0; i < count; i++) {
        int idx = kpa_find(&pk, names[i]);
        size_t n = 0;
        uint8_t* data = idx >= 0 ? kpa_extract(&pk, idx, &n) : nullptr;
        // An entry that is not in the pack or can't be extracted keeps whatever its slot held, and
        // is not counted.
        if (!data) continue;
        int w = 0, h = 0;
        uint8_t* px = img_decode_rgba(data, n, IMG_BMP, &w, &h);
        // Done before px is checked, so a picture that fails to decode does not leave the former
        // texture in use.
        gfx_tex_free(&slots[i]);
        if (px) {
            launcher_rgba_convert(px, w * h, conv[i]);
            if (gfx_tex_rgba(&slots[i], px, w, h) == 0) gfx_tex_filter(&slots[i], 1);
            img_free(px);
        }
        SDL_free(data);
        if (slots[i].id) have++;
    }
    kpa_close(&pk);
    return have;
}

void launcher_assets_load() {
    // Before the first import the game folder may not exist at all: there is
    // nothing to load, and start-up has already said which folder it tried.
    struct stat st;
    if (stat(g_roots[VFS_ROOT_GAME].host, &st) != 0 || !S_ISDIR(st.st_mode)) {
        SDL_Log("launcher: %d imagens do jogo carregadas", 0);
        return;
    }
    static const char* const menu[] = {"Menu_Back.bmp", "Menu_bottomg.bmp", "Menu_Button.bmp", "Menu_Lighta.bmp",
                                       "Menu_Lightb.bmp"};
    static const int menu_conv[] = {CONV_KEY, CONV_KEY, CONV_KEY, CONV_KEY, CONV_KEY};
    static const char* const main_names[] = {"Logo.bmp", "Glitzer.bmp"};
    static const int main_conv[] = {CONV_KEY, CONV_GLOW};
    static const char* const bg[] = {"Hangar0.bmp"};
    static const int bg_conv[] = {CONV_NONE};
    // The names fill consecutive slots from LA_BACK on, so their order must match the LA_ enum;
    // the same holds for the two names from LA_LOGO on. Reordering one without the other shows the
    // wrong pictures.
    int n = launcher_load_from_pack(k_menu_pack, menu, &g_tex[LA_BACK], menu_conv, 5);
    n += launcher_load_from_pack(k_main_pack, main_names, &g_tex[LA_LOGO], main_conv, 2);
    n += launcher_load_from_pack(k_menu_pack, bg, &g_bg, bg_conv, 1);
    SDL_Log("launcher: %d imagens do jogo carregadas", n);
}

void launcher_assets_free() {
    for (gfx_tex& t : g_tex) gfx_tex_free(&t);
    gfx_tex_free(&g_bg);
}

// ---------------------------------------------------------------- sparks

void launcher_spark_burst(float x, float y, int count, float speed) {
    // Kept across the whole burst, so the pool is scanned once: a slot just filled has life above
    // 0 and the search steps past it.
    int next = 0;
    for (int k = 0; k < count; k++) {
        while (next < LAUNCHER_SPARKS && g_sp[next].life > 0) next++;
        if (next >= LAUNCHER_SPARKS) return;  // pool full: the rest is dropped
        launcher_spark& p = g_sp[next];
        float a = 6.2832f * (float)launcher_rand01();
        float v = (0.35f + (float)launcher_rand01()) * speed;
        p.x = x;
        p.y = y;
        p.vx = v * cosf(a);
        // y grows downwards, so the subtracted share of speed throws the burst upwards before the
        // fall in the update pulls it back.
        p.vy = v * sinf(a) - 0.4f * speed;
        // lifetime keeps the starting value, 0.45 to 0.95, because the drawing divides life by it
        // to get the fade.
        p.life = p.lifetime = 0.45f + 0.5f * (float)launcher_rand01();
        p.size = 6 + 14 * (float)launcher_rand01();
    }
}

void launcher_spark_update(float dt) {
    for (launcher_spark& p : g_sp) {
        if (p.life <= 0) continue;
        p.life -= dt;
        // Speed changes before position, so a step already moves with the new speed. With dt =
        // 0.02, vy gains 10.4 and vx keeps 97 percent.
        p.vy += 520 * dt;
        p.vx *= 1 - 1.5f * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
    }
}

int launcher_sparks_alive() {
    int n = 0;
    for (const launcher_spark& p : g_sp) n += p.life > 0;
    return n;
}

// ---------------------------------------------------------------- drawing helpers (logical units)

static float X(float x) { return x * g_s + g_ox; }
// Positions take scale and offset; sizes are multiplied by g_s alone.
static float Y(float y) { return y * g_s + g_oy; }

// A picture, or the placeholder rectangle when it is missing.
static void image(int slot, float x, float y, float w, float h, float a) {
    const gfx_tex& t = g_tex[slot];
    if (t.id) gfx_draw_tex_uv(&t, X(x), Y(y), w * g_s, h * g_s, 0, 0, 1, 1, gfx_rgba{1, 1, 1, a});
    else gfx_overlay_rect(X(x), Y(y), w * g_s, h * g_s, gfx_rgba{0.25f, 0.27f, 0.25f, 0.9f * a});
}

static void text(const char* s, float x, float y, float size, gfx_rgba c) { font_draw(s, X(x), Y(y), size * g_s, c); }
static void text_c(const char* s, float cx, float y, float size, gfx_rgba c) {
    font_draw_centered(s, X(cx), Y(y), size * g_s, c);
}
// Measures at the size really drawn and converts back, so the result can be compared with layout
// widths. Needs a g_s other than 0.
static float width_logical(const char* s, float size) { return font_width(s, size * g_s) / g_s; }

// Returns the index where the second line starts, or 0 for no break, either because all fits or
// because no space helps; first_len is then the whole text. If "Press Start now" only fits up to
// "Press Start", first_len is 11 and the result 12.
int launcher_wrap_at(const char* s, float size, float max_w, float (*width)(const char*, float), int* first_len) {
    char line[LAUNCHER_TEXT];
    size_t n = utf8_cut(s, LAUNCHER_TEXT - 1);  // whole characters only
    memcpy(line, s, n);
    line[n] = 0;
    *first_len = (int)n;
    if (width(line, size) <= max_w) return 0;
    // Searching from the right finds the longest first line that fits. Each space tried becomes
    // the end of the string, so line only gets shorter.
    for (int i = (int)n - 1; i > 0; i--) {
        if (line[i] != ' ') continue;
        line[i] = 0;
        if (width(line, size) <= max_w) {
            *first_len = i;
            return i + 1;
        }
    }
    return 0;
}

// line cut at whole characters until it and "..." fit into max_w.
static void cut_to_width(char* line, float size, float max_w, float (*width)(const char*, float)) {
    if (width(line, size) <= max_w) return;
    char buf[LAUNCHER_TEXT + 4];
    for (size_t n = strlen(line); n > 0;) {
        n = utf8_cut(line, n - 1);
        memcpy(buf, line, n);
        memcpy(buf + n, "...", 4);
        if (width(buf, size) <= max_w || n == 0) {
            // Writes up to three bytes more than the text had, so the buffer behind line needs
            // that room; this is why the callers' buffers hold LAUNCHER_TEXT + 4.
            memcpy(line, buf, n + 4);
            return;
        }
    }
}

// Returns the number of lines, 1 or 2, and the size to draw them at. One line at the full size is
// tried first, then two lines at sizes falling by 0.5 until both fit or the smallest size is
// reached.
int launcher_fit_status(const char* s, float size, float (*width)(const char*, float), char* first, char* lower,
                        float* out_size) {
    size_t n = utf8_cut(s, LAUNCHER_TEXT - 1);
    memcpy(first, s, n);
    first[n] = 0;
    lower[0] = 0;
    *out_size = size;
    if (width(first, size) <= LAUNCHER_STATUS_W) return 1;
    float sz = size < LAUNCHER_STATUS_2_SIZE ? size : LAUNCHER_STATUS_2_SIZE;
    for (;; sz -= 0.5f) {
        int first_len = 0;
        int at = launcher_wrap_at(s, sz, LAUNCHER_STATUS_W, width, &first_len);
        int last_try = sz <= LAUNCHER_STATUS_MIN_SIZE;
        if (at) {
            size_t k = utf8_cut(s + at, LAUNCHER_TEXT - 1);
            memcpy(lower, s + at, k);
            lower[k] = 0;
            if (width(lower, sz) <= LAUNCHER_STATUS_W || last_try) {
                // first is overwritten only here, just before returning; until then it holds the
                // whole text, which the one-line cut below relies on.
                memcpy(first, s, (size_t)first_len);
                first[first_len] = 0;
                cut_to_width(lower, sz, LAUNCHER_STATUS_W, width);
                *out_size = sz;
                return 2;
            }
        } else if (last_try) {
            // One word wider than the panel.
            lower[0] = 0;
            cut_to_width(first, sz, LAUNCHER_STATUS_W, width);
            *out_size = sz;
            return 1;
        }
    }
}

void launcher_text_wrap2(const char* s, float x, float y, float size, gfx_rgba c) {
    int first = 0;
    // 684 is the panel's 720 less a margin of 18 on each side.
    int lower = launcher_wrap_at(s, size, 684, width_logical, &first);
    char line[LAUNCHER_TEXT];
    memcpy(line, s, (size_t)first);
    line[first] = 0;
    text(line, x, y, size, c);
    if (lower) {
        size_t n = utf8_cut(s + lower, LAUNCHER_TEXT - 1);
        memcpy(line, s + lower, n);
        line[n] = 0;
        text(line, x, y + 1.25f * size, size, c);
    }
}

// ---------------------------------------------------------------- frame

static void item_origin(int item, float* x, float* y) {
    // Four items to a column: item 5 is column 1, row 1, at x = 22 + 392 = 414 and y = 150 + 62 =
    // 212.
    if (item == LAUNCHER_PLAY) {
        *x = 262.78f;
        *y = 396;
    } else {
        *x = 22 + 392.0f * (item / 4);
        *y = 150 + 62.0f * (item % 4);
    }
}

static void draw_item(int X_, float t, float F) {
    const launcher_screen& s = g_ls;
    int c = X_ == LAUNCHER_PLAY ? 2 : X_ / 4;
    int r = X_ == LAUNCHER_PLAY ? 4 : X_ % 4;
    float ox, oy;
    item_origin(X_, &ox, &oy);
    float m = X_ == LAUNCHER_PLAY ? 1.5f : 1;
    // Start time of this item, later for lower rows and further columns: item 5 starts at 0.85 +
    // 0.09 + 0.12 = 1.06, Play at 1.45. Before it d is negative and the alpha is 0.
    float b = 0.85f + 0.09f * r + 0.12f * c;
    float d = t - b;
    float a = clamp01(5 * d);
    // Comes in from the left, with a longer way for column 1 because it rests further right. F
    // then pushes it out to the left again, by 60 + 400 + 600 = 1060 for item 5.
    float dx = K(d / 0.45f) * (c == 1 ? -820 : -520) - (60.0f * r + 400.0f * c + 600) * F;
    int sel = X_ == s.selected && t > b + 0.3f;

    // The lamp flickers between half and full strength during the first 0.25 after the start, then
    // stays on.
    float g = t > b + 0.25f ? 1 : (((int)(30 * t)) & 1 ? 1 : 0.5f);
    image(sel ? LA_LIGHTB : LA_LIGHTA, ox + dx, oy, 96.6f * m, 40.8f * m, a * g);
    float bx = ox + dx + 44 * m + (sel ? 4 + 3 * sinf(6 * t) : 0);
    float by = oy + 4 * m;
    image(LA_BUTTON, bx, by, 138.96f * m, 36 * m, a);

    if (X_ == LAUNCHER_PLAY) {
        text_c("Play!", bx + 2 + 0.56f * 208.44f, by + 0.6f + 2, 44, gfx_rgba{0, 0, 0, 0.75f * a});
        text_c("Play!", bx + 0.56f * 208.44f, by + 0.6f, 44, with_alpha(k_white, a));
        return;
    }
    const char* label = launcher_label(X_, s.lang);
    // Shrinks a label wider than 104.96 units (2204.16 / 21), taking width as proportional to
    // size: 150 wide gives about 14.7. The lower bound of 1 avoids dividing by 0 for an empty
    // label.
    float f = std::min(21.0f, 2204.16f / std::max(1.0f, width_logical(label, 21)));
    text(label, bx + 24, by + (36 - 1.2f * f) / 2, f, with_alpha(k_dark, a));

    // The value box follows its button 0.25 later, from the left for column 0 and from the right
    // for column 1.
    float p = (d - 0.25f) / 0.45f;
    float vx = ox + 186 + K(p) * (c == 0 ? -400 : 450) + 700 * F;
    float vy = oy + 4;
    float va = clamp01(1.2f * launcher_ease(p)) * 0.95f;
    image(LA_BACK, vx, vy, 196, 40, va);
    gfx_rgba arrow = with_alpha(sel ? k_green : k_grey, va);
    text("<", vx + 10, oy + 12, 21, arrow);
    text(">", vx + 176, oy + 12, 21, arrow);
    char value[LAUNCHER_TEXT];
    launcher_value(X_, g_lcfg, s.lang, s.dw, s.dh, value, sizeof value);
    // The same shrinking for the space between the arrows, 144 units: a value 200 wide is drawn at
    // 15.12.
    float v = std::min(21.0f, 3024.0f / std::max(1.0f, width_logical(value, 21)));
    text_c(value, vx + 98, vy + (40 - 1.2f * v) / 2, v, with_alpha(k_white, va));
}

void launcher_draw(float t, float tl) {
    const launcher_screen& s = g_ls;
    int w = s.dw, h = s.dh;
    if (w <= 0 || h <= 0) return;
    launcher_layout(w, h, &g_s, &g_ox, &g_oy);
    // Stays 0 until the screen is being left, then eases to 1 within 0.55. It drives all the
    // slide-outs and the black fade.
    float F = s.leaving >= 0 && tl >= 0 ? launcher_ease(tl / 0.55f) : 0;

    gfx_window_begin(w, h, 0, 0, 0);
    if (g_bg.id) {
        // The larger ratio, unlike the layout's, so the backdrop covers the window without
        // borders.
        float k = std::max(w / 800.0f, h / 600.0f);
        // Eases from 1.12 to 1.04 with a sway of 0.01. At the lowest, 1.03, about 12 units
        // overhang on each side, just enough for the sideways drift of 12 below; a smaller zoom or
        // wider drift would bare an edge.
        float zoom = (1.12f - 0.08f * launcher_ease(t / 3) + 0.01f * sinf(0.4f * t)) * k;
        float x = (w - 800 * zoom) / 2 + g_s * 12 * sinf(0.23f * t);
        float y = (h - 600 * zoom) / 2;
        float i = launcher_ease(t / 1.2f);
        gfx_draw_tex_uv(&g_bg, x, y, 800 * zoom, 600 * zoom, 0, 0, 1, 1, gfx_rgba{i, i, i, 1});
    }
    gfx_overlay_rect(0, 0, (float)w, (float)h, gfx_rgba{0, 0, 0, 0.25f});

    float q = (t - 0.25f) / 0.7f;
    float u = q < 0 ? -1 : std::min(q, 1.0f) - 1;
    // An ease that overshoots: u = -1 puts the logo at -123.75, just above the top, it sinks to
    // about 16.8 and settles at 4 when u reaches 0.
    float ly = (1 + 2.70158f * u * u * u + 1.70158f * u * u) * 127.75f - 123.75f - 200 * F;
    image(LA_LOGO, 235, ly, 330, 123.75f, clamp01((t - 0.25f) * 4));

    for (int i = 0; i < LAUNCHER_ITEMS; i++) draw_item(i, t, F);

    image(LA_BOTTOM, 32 - 520 * K((t - 1.55f) / 0.4f) - 700 * F, 388, 81.6f, 15, clamp01((t - 1.55f) * 4));

    float px = 40 + 450 * K((t - 1.6f) * 2) + 700 * F;
    image(LA_BACK, px, 464, 720, 92, clamp01(1.2f * launcher_ease((t - 1.6f) * 2)) * 0.95f);
    launcher_text_wrap2(launcher_help(s.selected, g_lcfg, s.lang), px + 18, 472, 19, k_white);

    char status[LAUNCHER_TEXT], first[LAUNCHER_TEXT + 4], lower[LAUNCHER_TEXT + 4];
    gfx_rgba sc;
    int pads = input_pad_count();
    int import_msg = launcher_status(&s, pads, status, sizeof status, &sc);
    float size = import_msg || !s.play_enabled ? 17 : 18, fitted = size;
    if (launcher_fit_status(status, size, width_logical, first, lower, &fitted) == 2) {
        text(first, px + 18, LAUNCHER_STATUS_2_Y, fitted, sc);
        text(lower, px + 18, LAUNCHER_STATUS_2_Y + LAUNCHER_STATUS_2_STEP * fitted, fitted, sc);
    } else {
        text(first, px + 18, import_msg ? 520 : 524, fitted, sc);
    }

    // Sparks and the selection glow add light to what is below, so they come after the panels. It
    // must be switched off before the fade, since adding black would darken nothing.
    gfx_blend_additive(1);
    const gfx_tex& glitz = g_tex[LA_GLITZER];
    for (const launcher_spark& p : g_sp) {
        if (p.life <= 0) continue;
        float a = clamp01(p.life / p.lifetime);
        // A spark shrinks to 60 percent of its size while its colour goes from white to orange and
        // its alpha to 0.
        float D = (0.6f + 0.4f * a) * p.size;
        gfx_rgba c = {1, 0.85f + 0.15f * a, 0.55f + 0.45f * a, a};
        if (glitz.id) gfx_draw_tex_uv(&glitz, X(p.x - D / 2), Y(p.y - D / 2), D * g_s, D * g_s, 0, 0, 1, 1, c);
        else gfx_overlay_circle(X(p.x), Y(p.y), 0.2f * D * g_s, c, 0);
    }
    if (t > 1.2f && s.leaving < 0 && glitz.id) {
        float p = 0.5f + 0.5f * sinf(5 * t);
        float sx, sy;
        item_origin(s.selected, &sx, &sy);
        if (s.selected == LAUNCHER_PLAY) {
            sx = 279.78f;
            sy = 416;
        } else {
            sx += 17;
            sy += 20;
        }
        float D = 34 + 8 * p;
        gfx_draw_tex_uv(&glitz, X(sx - D / 2), Y(sy - D / 2), D * g_s, D * g_s, 0, 0, 1, 1,
                        gfx_rgba{0.6f, 1, 0.6f, 0.35f + 0.35f * p});
    }
    gfx_blend_additive(0);
    // Covers the whole window in pixels, borders included, and is last so that everything goes
    // black together.
    if (F > 0) gfx_overlay_rect(0, 0, (float)w, (float)h, gfx_rgba{0, 0, 0, F});
}
