// Fill rate of the software Direct3D rasteriser, in megapixels per second,
// through DrawPrimitive as the game calls it: 64x64 quads (two triangles
// each) on an 800x600 XRGB8888 target, once textured from a 64x64 ARGB
// texture with bilinear filtering and SRCALPHA/INVSRCALPHA blending (also
// with a tinted, half-transparent diffuse colour), once flat-coloured
// without blending. Every call draws a batch of quads at scattered, slightly
// turned positions. "of_goal" is the rate as a share of 250 Mpx/s, enough
// for 1000 such quads per frame at 60 frames/s.
//
// Side by side in one run, for each kind of quad:
//   BM_<kind>/1          the rasteriser on the calling thread alone;
//   BM_<kind>/0          with its worker pool as the game starts it (the
//                        "threads" counter says how many);
//   BM_<kind>Previous/1  (bilinear ones) the eight-pixel spans as they
//                        were first built: only their general texel fetch
//                        (four gathers), without the window of texels read
//                        in place for quads stepping about a texel a pixel
//                        and the texel pairs in one word, every pixel
//                        blended, the last pixels stored masked;
//   BM_Gles<kind>/0, /1  the same quads, texels, filter and blend drawn by
//                        the system's OpenGL ES 2 (Mesa's llvmpipe when
//                        there is no GPU: what a user without this
//                        rasteriser would run) into an 800x600 off-screen
//                        target, glFinish closing every iteration; /0 with
//                        LP_NUM_THREADS=0 (llvmpipe draws on the calling
//                        thread), /1 with llvmpipe's default threads. Mesa
//                        reads LP_NUM_THREADS when it makes its screen for a
//                        display, so each setting gets a context on a
//                        display opened anew after the variable was set (SDL
//                        video is shut down and started again between the
//                        two); "gl_threads" counts the process's llvmpipe
//                        threads while the context lives.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#define GL_GLES_PROTOTYPES 0
#include <GLES2/gl2.h>
#include "kit/gfx_window.h"
#include "kit/kit.h"
#include "dx7/classes.h"
#include "dx7/d3d.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/raster.h"
#include "dx7/raster_pool.h"
#include "vbrt/vbc.h"

namespace {

const int W = 800, H = 600, QUADS = 256, SIDE = 64;
const double GOAL_PX = 250e6;

struct world { uint32_t dev, target, tex, verts_tex, verts_flat, verts_tint; };

// A round sprite: opaque core, soft edge, transparent corners, some detail (0xAARRGGBB).
uint32_t texel(int x, int y) {
    double r = std::hypot(x - 31.5, y - 31.5);
    uint32_t a = r < 24 ? 255u : r < 32 ? (uint32_t)(255 * (32 - r) / 8) : 0u;
    return a << 24 | (uint32_t)(x * 4) << 16 | (uint32_t)(y * 4) << 8 | (uint32_t)((x ^ y) & 0xFF);
}

// The corners of quad q (turned by a small angle about its centre) with their texture coordinates.
void quad_corners(int q, double px[4], double py[4], double pu[4], double pv[4]) {
    double cx = 40 + (q * 97) % (W - 80), cy = 40 + (q * 61) % (H - 80), ang = 0.05 * (q % 7);
    const double cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; k++) {
        double dx = (cu[k] - 0.5) * SIDE, dy = (cv[k] - 0.5) * SIDE;
        px[k] = cx + dx * std::cos(ang) - dy * std::sin(ang);
        py[k] = cy + dx * std::sin(ang) + dy * std::cos(ang);
        pu[k] = cu[k];
        pv[k] = cv[k];
    }
}
const int k_order[6] = {0, 1, 2, 0, 2, 3};

uint32_t call(uint32_t obj, uint32_t off, std::initializer_list<uint32_t> args) {
    std::vector<uint32_t> v{obj};
    v.insert(v.end(), args.begin(), args.end());
    g_cpu.esp = GM_STACK_TOP;
    return kit_call_v(gm_rd32(gm_rd32(obj) + off), v);
}

uint32_t make_surface(uint32_t dd, int w, int h, int alpha) {
    uint32_t d = gheap_alloc(DD_DESC_SIZE), res = gheap_alloc(4);
    gm_wr32(d, 124);
    gm_wr32(d + DESC_FLAGS, DDSD_WIDTH | DDSD_HEIGHT | DDSD_CAPS | (alpha ? DDSD_PIXELFORMAT : 0u));
    gm_wr32(d + DESC_WIDTH, (uint32_t)w);
    gm_wr32(d + DESC_HEIGHT, (uint32_t)h);
    gm_wr32(d + DESC_CAPS, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    if (alpha) {
        uint32_t pf = d + DESC_PIXELFORMAT;
        gm_wr32(pf, 32);
        gm_wr32(pf + PF_FLAGS, DDPF_RGB | DDPF_ALPHAPIXELS);
        gm_wr32(pf + PF_BITCOUNT, 32);
        gm_wr32(pf + PF_RMASK, 0xFF0000);
        gm_wr32(pf + PF_GMASK, 0xFF00);
        gm_wr32(pf + PF_BMASK, 0xFF);
        gm_wr32(pf + PF_AMASK, 0xFF000000u);
    }
    call(dd, 0x1C, {d, res});
    return gm_rd32(res);
}

// QUADS quads of SIDE x SIDE pixels, each turned by a small angle, as one
// triangle list (two triangles per quad).
uint32_t make_verts(uint32_t colour) {
    uint32_t a = gheap_alloc((uint32_t)QUADS * 6 * TLV_SIZE);
    for (int q = 0; q < QUADS; q++) {
        double px[4], py[4], pu[4], pv[4];
        quad_corners(q, px, py, pu, pv);
        for (int i = 0; i < 6; i++) {
            uint32_t p = a + (uint32_t)(q * 6 + i) * TLV_SIZE;
            int k = k_order[i];
            gm_wrf(p + TLV_X, (float)px[k]);
            gm_wrf(p + TLV_Y, (float)py[k]);
            gm_wr32(p + TLV_DIFFUSE, colour);
            gm_wrf(p + TLV_TU, (float)pu[k]);
            gm_wrf(p + TLV_TV, (float)pv[k]);
        }
    }
    return a;
}

const world& get_world() {
    static world w;
    static bool made = false;
    if (made) return w;
    kit_machine_reset();
    dx7_reset_for_tests();
    d3d_reset_for_tests();
    d3d_install();
    uint32_t dx = dx7_create(), res = gheap_alloc(4);
    call(dx, 0x10, {0, res});
    uint32_t dd = gm_rd32(res);
    call(dd, 0x38, {res});
    uint32_t d3d = gm_rd32(res);
    w.target = make_surface(dd, W, H, 0);
    w.tex = make_surface(dd, SIDE, SIDE, 1);
    surf_rec* t = dx_surf(w.tex);
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) gm_wr32(t->pixels + (uint32_t)y * t->pitch + 4u * (uint32_t)x, texel(x, y));
    t->changes++;
    call(d3d, D3D_CREATEDEVICE, {0, w.target, res});
    w.dev = gm_rd32(res);
    w.verts_tex = make_verts(0xFFFFFFFFu);
    w.verts_flat = make_verts(0xFF336699u);
    w.verts_tint = make_verts(0x80FFC080u);
    made = true;
    return w;
}

void report(benchmark::State& st, double px_per_call) {
    st.counters["Mpx_per_s"] = benchmark::Counter(px_per_call * (double)st.iterations() / 1e6, benchmark::Counter::kIsRate);
    st.counters["of_goal"] = benchmark::Counter(px_per_call * (double)st.iterations() / GOAL_PX, benchmark::Counter::kIsRate);
}

const double PX = (double)QUADS * SIDE * SIDE;

// The kinds of quad, each with its states.
enum kind { K_BILINEAR_BLENDED, K_BILINEAR_BLENDED_TINTED, K_BILINEAR_OPAQUE, K_POINT_BLENDED, K_POINT_OPAQUE, K_FLAT };
struct kind_desc { bool textured, bilinear, blended; uint32_t colour; };
const kind_desc k_kinds[] = {
    {true, true, true, 0xFFFFFFFFu},  {true, true, true, 0x80FFC080u},  {true, true, false, 0xFFFFFFFFu},
    {true, false, true, 0xFFFFFFFFu}, {true, false, false, 0xFFFFFFFFu}, {false, false, false, 0xFF336699u},
};

// Argument 0 of a rasteriser benchmark: 1 thread, or 0 for the pool as the game starts it.
void raster(benchmark::State& st, kind k, int per_pixel_only) {
    const world& w = get_world();
    const kind_desc& d = k_kinds[k];
    const int threads = st.range(0) == 0 ? rpool_threads_wanted() : (int)st.range(0);
    raster_set_threads(threads, RASTER_POOL_MIN_AREA, 4);
    g_raster_per_pixel_only = per_pixel_only;
    call(w.dev, DEV_SETTEXTURE, {0, d.textured ? w.tex : 0});
    call(w.dev, DEV_SETTEXTURESTAGESTATE, {0, D3DTSS_MAGFILTER, d.bilinear ? 2u : 1u});
    call(w.dev, DEV_SETTEXTURESTAGESTATE, {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_ALPHABLENDENABLE, d.blended ? 1u : 0u});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA});
    call(w.dev, DEV_SETRENDERSTATE, {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA});
    const uint32_t verts = !d.textured ? w.verts_flat : d.colour == 0xFFFFFFFFu ? w.verts_tex : w.verts_tint;
    for (auto _ : st) call(w.dev, DEV_DRAWPRIMITIVE, {D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, verts, QUADS * 6, 0});
    g_raster_per_pixel_only = 0;
    report(st, PX);
    st.counters["threads"] = rpool_threads();
    raster_set_threads(1, RASTER_POOL_MIN_AREA, 4);
}

// ---- the same quads through OpenGL ES 2 ---------------------------------------------

struct gl_fns {
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLGENTEXTURESPROC GenTextures;
    PFNGLBINDTEXTUREPROC BindTexture;
    PFNGLTEXIMAGE2DPROC TexImage2D;
    PFNGLTEXPARAMETERIPROC TexParameteri;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLVIEWPORTPROC Viewport;
    PFNGLCLEARCOLORPROC ClearColor;
    PFNGLCLEARPROC Clear;
    PFNGLENABLEPROC Enable;
    PFNGLDISABLEPROC Disable;
    PFNGLBLENDFUNCPROC BlendFunc;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLDRAWARRAYSPROC DrawArrays;
    PFNGLFINISHPROC Finish;
    PFNGLGETSTRINGPROC GetString;
};

struct gl_world {
    bool open = false;
    int lp = -1;               // LP_NUM_THREADS setting of the open context (0, or -1 for the default)
    int lp_threads = 0;        // llvmpipe threads seen while it is open
    std::string renderer;
    gl_fns f;
    GLuint prog = 0, tex = 0, white = 0, fbo = 0, target = 0;
    std::vector<float> verts[3];  // per colour: white, tinted, flat
};
gl_world g_gl;

int llvmpipe_threads() {
    int n = 0;
    DIR* d = opendir("/proc/self/task");
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string path = std::string("/proc/self/task/") + e->d_name + "/comm";
        if (FILE* f = fopen(path.c_str(), "r")) {
            char name[64] = {0};
            if (fgets(name, sizeof name, f) && strncmp(name, "llvmpipe", 8) == 0) n++;
            fclose(f);
        }
    }
    closedir(d);
    return n;
}

void gl_close() {
    if (g_gl.open) kit_gl_close();
    g_gl.open = false;
    g_gl.lp = -2;
}

bool gl_open(int lp) {
    if (g_gl.open && g_gl.lp == lp) return true;
    gl_close();
    // Mesa reads the variable when it makes the screen of a display, which
    // the display opened here gets anew.
    if (lp >= 0) setenv("LP_NUM_THREADS", std::to_string(lp).c_str(), 1);
    else unsetenv("LP_NUM_THREADS");
    if (!kit_gl_open(W, H)) return false;
    g_gl.open = true;
    g_gl.lp = lp;
    gl_fns& f = g_gl.f;
    struct { const char* n; void** p; } fns[] = {
        {"glCreateShader", (void**)&f.CreateShader}, {"glShaderSource", (void**)&f.ShaderSource},
        {"glCompileShader", (void**)&f.CompileShader}, {"glCreateProgram", (void**)&f.CreateProgram},
        {"glAttachShader", (void**)&f.AttachShader}, {"glBindAttribLocation", (void**)&f.BindAttribLocation},
        {"glLinkProgram", (void**)&f.LinkProgram}, {"glUseProgram", (void**)&f.UseProgram},
        {"glGetUniformLocation", (void**)&f.GetUniformLocation}, {"glUniform1i", (void**)&f.Uniform1i},
        {"glGenTextures", (void**)&f.GenTextures}, {"glBindTexture", (void**)&f.BindTexture},
        {"glTexImage2D", (void**)&f.TexImage2D}, {"glTexParameteri", (void**)&f.TexParameteri},
        {"glGenFramebuffers", (void**)&f.GenFramebuffers}, {"glBindFramebuffer", (void**)&f.BindFramebuffer},
        {"glFramebufferTexture2D", (void**)&f.FramebufferTexture2D}, {"glViewport", (void**)&f.Viewport},
        {"glClearColor", (void**)&f.ClearColor}, {"glClear", (void**)&f.Clear}, {"glEnable", (void**)&f.Enable},
        {"glDisable", (void**)&f.Disable}, {"glBlendFunc", (void**)&f.BlendFunc},
        {"glVertexAttribPointer", (void**)&f.VertexAttribPointer},
        {"glEnableVertexAttribArray", (void**)&f.EnableVertexAttribArray}, {"glDrawArrays", (void**)&f.DrawArrays},
        {"glFinish", (void**)&f.Finish}, {"glGetString", (void**)&f.GetString},
    };
    for (auto& e : fns)
        if (!(*e.p = SDL_GL_GetProcAddress(e.n))) {
            gl_close();
            return false;
        }
    g_gl.renderer = (const char*)f.GetString(GL_RENDERER);
    const char* hdr = kit_gl_is_es() ? "#version 100\nprecision mediump float;\n" : "#version 120\n";
    const char* vs[2] = {hdr,
                         "attribute vec2 a_pos; attribute vec2 a_uv; attribute vec4 a_color;\n"
                         "varying vec2 v_uv; varying vec4 v_color;\n"
                         "void main() { v_uv = a_uv; v_color = a_color;\n"
                         "  vec2 n = a_pos / vec2(800.0, 600.0) * 2.0 - 1.0; gl_Position = vec4(n.x, -n.y, 0.0, 1.0); }\n"};
    const char* fs[2] = {hdr,
                         "uniform sampler2D u_tex; varying vec2 v_uv; varying vec4 v_color;\n"
                         "void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; }\n"};
    GLuint v = f.CreateShader(GL_VERTEX_SHADER), g = f.CreateShader(GL_FRAGMENT_SHADER);
    f.ShaderSource(v, 2, vs, nullptr);
    f.ShaderSource(g, 2, fs, nullptr);
    f.CompileShader(v);
    f.CompileShader(g);
    g_gl.prog = f.CreateProgram();
    f.AttachShader(g_gl.prog, v);
    f.AttachShader(g_gl.prog, g);
    f.BindAttribLocation(g_gl.prog, 0, "a_pos");
    f.BindAttribLocation(g_gl.prog, 1, "a_uv");
    f.BindAttribLocation(g_gl.prog, 2, "a_color");
    f.LinkProgram(g_gl.prog);
    f.UseProgram(g_gl.prog);
    f.Uniform1i(f.GetUniformLocation(g_gl.prog, "u_tex"), 0);
    // The sprite's texels in R, G, B, A byte order, wrapping like the rasteriser's.
    std::vector<uint8_t> px((size_t)SIDE * SIDE * 4);
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            const uint32_t t = texel(x, y);
            uint8_t* p = &px[((size_t)y * SIDE + x) * 4];
            p[0] = (uint8_t)(t >> 16), p[1] = (uint8_t)(t >> 8), p[2] = (uint8_t)t, p[3] = (uint8_t)(t >> 24);
        }
    f.GenTextures(1, &g_gl.tex);
    f.BindTexture(GL_TEXTURE_2D, g_gl.tex);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SIDE, SIDE, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    const uint8_t white[4] = {255, 255, 255, 255};
    f.GenTextures(1, &g_gl.white);
    f.BindTexture(GL_TEXTURE_2D, g_gl.white);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The 800x600 target.
    f.GenTextures(1, &g_gl.target);
    f.BindTexture(GL_TEXTURE_2D, g_gl.target);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f.GenFramebuffers(1, &g_gl.fbo);
    f.BindFramebuffer(GL_FRAMEBUFFER, g_gl.fbo);
    f.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_gl.target, 0);
    f.Viewport(0, 0, W, H);
    f.ClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    f.Clear(GL_COLOR_BUFFER_BIT);
    // The quads of the rasteriser's benchmarks: position, texture coordinates, colour.
    const uint32_t colours[3] = {0xFFFFFFFFu, 0x80FFC080u, 0xFF336699u};
    for (int c = 0; c < 3; c++) {
        std::vector<float>& out = g_gl.verts[c];
        out.clear();
        const uint32_t col = colours[c];
        for (int q = 0; q < QUADS; q++) {
            double qx[4], qy[4], qu[4], qv[4];
            quad_corners(q, qx, qy, qu, qv);
            for (int i = 0; i < 6; i++) {
                const int k = k_order[i];
                out.insert(out.end(), {(float)qx[k], (float)qy[k], (float)qu[k], (float)qv[k],
                                       (float)(col >> 16 & 0xFF) / 255.0f, (float)(col >> 8 & 0xFF) / 255.0f,
                                       (float)(col & 0xFF) / 255.0f, (float)(col >> 24) / 255.0f});
            }
        }
    }
    for (GLuint i = 0; i < 3; i++) f.EnableVertexAttribArray(i);
    f.Finish();
    g_gl.lp_threads = llvmpipe_threads();
    return true;
}

// Argument 0: 0 draws with LP_NUM_THREADS=0, 1 with llvmpipe's default threads.
void gles(benchmark::State& st, kind k) {
    const int lp = st.range(0) == 0 ? 0 : -1;
    if (!gl_open(lp)) {
        st.SkipWithError("no GL context");
        return;
    }
    gl_fns& f = g_gl.f;
    const kind_desc& d = k_kinds[k];
    f.BindTexture(GL_TEXTURE_2D, d.textured ? g_gl.tex : g_gl.white);
    const GLint filter = d.bilinear ? GL_LINEAR : GL_NEAREST;
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (d.blended) {
        f.Enable(GL_BLEND);
        f.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        f.Disable(GL_BLEND);
    }
    const std::vector<float>& v = g_gl.verts[!d.textured ? 2 : d.colour == 0xFFFFFFFFu ? 0 : 1];
    const GLsizei stride = 8 * sizeof(float);
    f.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, v.data());
    f.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, v.data() + 2);
    f.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, v.data() + 4);
    f.DrawArrays(GL_TRIANGLES, 0, QUADS * 6);  // shaders compiled before the timing
    f.Finish();
    for (auto _ : st) {
        f.DrawArrays(GL_TRIANGLES, 0, QUADS * 6);
        f.Finish();
    }
    report(st, PX);
    st.counters["gl_threads"] = g_gl.lp_threads;
    st.SetLabel(g_gl.renderer);
}

#define QUORB_RASTER_BENCH(name, k)                                                                    \
    void BM_##name(benchmark::State& st) { raster(st, k, 0); }                                         \
    BENCHMARK(BM_##name)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();
#define QUORB_PREVIOUS_BENCH(name, k)                                                                  \
    void BM_##name##Previous(benchmark::State& st) { raster(st, k, 3); }                               \
    BENCHMARK(BM_##name##Previous)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
#define QUORB_GLES_BENCH(name, k)                                                                      \
    void BM_Gles##name(benchmark::State& st) { gles(st, k); }                                          \
    BENCHMARK(BM_Gles##name)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

QUORB_RASTER_BENCH(TexturedBilinearBlended, K_BILINEAR_BLENDED)
QUORB_PREVIOUS_BENCH(TexturedBilinearBlended, K_BILINEAR_BLENDED)
QUORB_GLES_BENCH(TexturedBilinearBlended, K_BILINEAR_BLENDED)
// The same with a tinted, half-transparent diffuse colour: the texels are
// modulated before the blend (a fading, coloured sprite).
QUORB_RASTER_BENCH(TexturedBilinearBlendedTinted, K_BILINEAR_BLENDED_TINTED)
QUORB_PREVIOUS_BENCH(TexturedBilinearBlendedTinted, K_BILINEAR_BLENDED_TINTED)
QUORB_GLES_BENCH(TexturedBilinearBlendedTinted, K_BILINEAR_BLENDED_TINTED)
QUORB_RASTER_BENCH(TexturedBilinearOpaque, K_BILINEAR_OPAQUE)
QUORB_PREVIOUS_BENCH(TexturedBilinearOpaque, K_BILINEAR_OPAQUE)
QUORB_GLES_BENCH(TexturedBilinearOpaque, K_BILINEAR_OPAQUE)
QUORB_RASTER_BENCH(TexturedPointBlended, K_POINT_BLENDED)
QUORB_GLES_BENCH(TexturedPointBlended, K_POINT_BLENDED)
QUORB_RASTER_BENCH(TexturedPointOpaque, K_POINT_OPAQUE)
QUORB_GLES_BENCH(TexturedPointOpaque, K_POINT_OPAQUE)
QUORB_RASTER_BENCH(Flat, K_FLAT)
QUORB_GLES_BENCH(Flat, K_FLAT)

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("SDL_VIDEODRIVER") && !getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gl_close();
    return 0;
}
