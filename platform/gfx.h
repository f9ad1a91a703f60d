// Renderer: everything that touches OpenGL (ES 2.0, or desktop 2.1 where only
// that context could be had). One off-screen render target at the internal
// render size holds the game canvas; gfx_present_begin places it in the window
// in one of three views. Coordinates are pixels of the current canvas, origin
// top left. Colours are {r, g, b, a} floats in 0..1.
#pragma once
#include <cstdint>

struct SDL_Window;

// Texture record: GL texture id (0 = none) and its size. RGBA bytes in memory
// order R, G, B, A. Made and changed only through the gfx_tex_* calls.
struct gfx_tex { uint32_t id; int w; int h; };

// Render settings: view 0 = 4:3 with side bars, 1 = stretched, 2 = wide;
// render_h = internal render height in lines (600..2160); smooth = 1 linear
// filtering, 0 nearest. Same order as the first three launcher settings.
struct gfx_cfg { int view; int render_h; int smooth; };

struct gfx_rgba { float r, g, b, a; };

enum { GFX_VIEW_43 = 0, GFX_VIEW_STRETCH = 1, GFX_VIEW_WIDE = 2 };
enum { GFX_LOGICAL_H = 600, GFX_GAME_W = 800, GFX_MIN_RENDER_H = 600, GFX_MAX_RENDER_H = 2160,
       GFX_MAX_WIDE_W = 1600 };

// ---- set-up and sizes ----
int gfx_init(SDL_Window* win, int is_gles);                  // loads GL entry points, builds the shaders; 0 or -1 (logged)
int gfx_configure(const gfx_cfg* cfg, int dw, int dh);       // view, internal size and filter for a drawable of dw x dh; -1 when the target cannot be made
int gfx_wide_width_for(int w, int h);                        // logical width the wide view uses for a w x h window (800..1600, even)
int gfx_sizes_for(const gfx_cfg* cfg, int dw, int dh, int max_tex, int* lw, int* rw, int* rh); // sizes gfx_configure picks (no GL); 1 when cut down to max_tex
void gfx_shutdown();                                         // deletes the off-screen target and its texture
int gfx_logical_w();                                         // current logical canvas width (800, or wider in the wide view)
int gfx_content_x();                                         // (logical width - 800) / 2: x of the 800-wide game frame in the canvas
int gfx_render_w();                                          // internal render width in pixels
int gfx_render_h();                                          // internal render height in pixels
int gfx_max_texture();                                       // largest texture side the GPU accepts
int gfx_smooth();                                            // 1 linear filtering, 0 nearest
int gfx_view();                                              // current view (GFX_VIEW_*)
int gfx_is_gles();                                           // 1 on an OpenGL ES context, 0 on desktop GL
void gfx_set_content_full(int full);                         // 1: the frame fills the canvas; 0: 800 wide inside (wide view gets the side fill)

// ---- textures ----
int gfx_tex_rgba(gfx_tex* tex, const void* pixels, int w, int h); // new w x h RGBA texture (pixels may be null), linear, clamped; fills tex; 0 or -1 (tex->id 0)
void gfx_tex_update(gfx_tex* tex, const void* pixels);       // replaces all tex->w x tex->h pixels
void gfx_tex_filter(gfx_tex* tex, int smooth);               // linear (1) or nearest (0) for min and mag
void gfx_tex_free(gfx_tex* tex);                             // deletes the texture if id != 0 and clears the id
// Declares every texel of tex opaque (alpha 255) or not: an opaque texture drawn
// with alpha 1 needs no blending, and the renderer leaves it out (at most 8 such).
void gfx_tex_opaque(const gfx_tex* tex, int opaque);

// ---- drawing ----
void gfx_game_begin(float r, float g, float b);              // binds the off-screen target, projection logical w x 600, clears to (r,g,b,1)
void gfx_game_tex(const gfx_tex* tex, float x, float y, float w, float h, float alpha); // whole texture at (x,y,w,h), white tint with alpha
void gfx_game_rect(float x, float y, float w, float h, gfx_rgba c); // solid rectangle in the current projection
void gfx_draw_tex_uv(const gfx_tex* tex, float x, float y, float w, float h,
                     float s0, float t0, float s1, float t1, gfx_rgba c); // textured quad with explicit texture coordinates, tinted
void gfx_game_end();                                         // back to the window's framebuffer
void gfx_game_rect_on_window(int w, int h, float out[4]);    // {x, y, width, height} of the window area that shows the logical canvas
void gfx_window_begin(int w, int h, float r, float g, float b); // window framebuffer, projection w x h, clear to (r,g,b,1)
void gfx_present_begin(int w, int h);                        // draws the off-screen frame into a w x h window in the current view; projection stays w x h
void gfx_overlay_rect(float x, float y, float w, float h, gfx_rgba c); // solid rectangle in the current projection
void gfx_overlay_circle(float cx, float cy, float r, gfx_rgba c, float ring); // anti-aliased disc (ring 0) or ring (ring = width / radius)
void gfx_flush();                                             // draws the quads gathered so far (before a swap or a pixel read)
int gfx_draw_calls();                                          // draw calls issued since start-up (batching shows in it)
void gfx_blend_additive(int on);                             // additive (src alpha, one) or normal alpha blending
int gfx_save_window_bmp(int w, int h, const char* path);     // window pixels as a 32-bit BMP; 0 or -1

// ---- helpers shared with the frame pump and tests ----
int gfx_save_rgba_bmp(const void* pixels, int w, int h, const char* path); // w x h RGBA bytes (top row first) as a 32-bit BMP; 0 or -1
