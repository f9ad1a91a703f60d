// Renderer. Loads the 42 GL entry points through SDL, builds three shader
// programs (textured, solid, anti-aliased circle), keeps one framebuffer
// object at the internal render size for the game canvas, and places that
// canvas in the window: 4:3 with bars, stretched, or wide (with a blurred copy
// of the 800-wide frame filling the sides). ES 2.0 and desktop 2.1 share one
// code path; only the shader header differs. Vertices stream from client
// memory: quads drawn with the same program, texture and blending gather in
// one batch (colour and circle shape travel per vertex) that is drawn at the
// next change of state, so a screen of sparks or text is a handful of draws
// instead of one per quad (which software GL drivers pay for in memory).
// Software GL (llvmpipe, for a user without a GPU driver) pays per pixel for
// every pass, so the presentation draws the picture with as few pixels as
// it can: a quad whose source is known to be opaque (a texture its owner
// declared opaque, drawn with alpha 1, or the game canvas made only of such
// quads) is drawn with blending switched off for that one draw, which gives
// the same pixels; and the wide view's blurred side fill, nine shifted
// copies averaged, is drawn in one pass of a nine-tap program over the parts
// of the window the game content leaves visible.
// Left out: vertex buffers, mipmaps, any GL state besides blending.
#include "platform/gfx.h"

#include <SDL.h>
#define GL_GLES_PROTOTYPES 0
#include <GLES2/gl2.h>
#include <cstdlib>
#include <cstring>

namespace {

// ---- entry points ----
struct gl_api {
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLUNIFORM1FPROC Uniform1f;
    PFNGLUNIFORM2FPROC Uniform2f;
    PFNGLUNIFORM4FPROC Uniform4f;
    PFNGLGENTEXTURESPROC GenTextures;
    PFNGLDELETETEXTURESPROC DeleteTextures;
    PFNGLBINDTEXTUREPROC BindTexture;
    PFNGLTEXIMAGE2DPROC TexImage2D;
    PFNGLTEXPARAMETERIPROC TexParameteri;
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLVIEWPORTPROC Viewport;
    PFNGLCLEARCOLORPROC ClearColor;
    PFNGLCLEARPROC Clear;
    PFNGLENABLEPROC Enable;
    PFNGLDISABLEPROC Disable;
    PFNGLBLENDFUNCPROC BlendFunc;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLDRAWARRAYSPROC DrawArrays;
    PFNGLGETSTRINGPROC GetString;
    PFNGLREADPIXELSPROC ReadPixels;
    PFNGLGETINTEGERVPROC GetIntegerv;
    PFNGLTEXSUBIMAGE2DPROC TexSubImage2D;
    PFNGLPIXELSTOREIPROC PixelStorei;
};

gl_api gl;

struct gl_entry { const char* name; void** slot; };

#define GL_ENTRY(n) { "gl" #n, reinterpret_cast<void**>(&gl.n) }
const gl_entry k_gl_entries[] = {
    GL_ENTRY(CreateShader), GL_ENTRY(ShaderSource), GL_ENTRY(CompileShader), GL_ENTRY(GetShaderiv),
    GL_ENTRY(GetShaderInfoLog), GL_ENTRY(CreateProgram), GL_ENTRY(AttachShader), GL_ENTRY(BindAttribLocation),
    GL_ENTRY(LinkProgram), GL_ENTRY(GetProgramiv), GL_ENTRY(GetProgramInfoLog), GL_ENTRY(UseProgram),
    GL_ENTRY(GetUniformLocation), GL_ENTRY(Uniform1i), GL_ENTRY(Uniform1f), GL_ENTRY(Uniform2f),
    GL_ENTRY(Uniform4f), GL_ENTRY(GenTextures), GL_ENTRY(DeleteTextures), GL_ENTRY(BindTexture),
    GL_ENTRY(TexImage2D), GL_ENTRY(TexParameteri), GL_ENTRY(ActiveTexture), GL_ENTRY(GenFramebuffers),
    GL_ENTRY(BindFramebuffer), GL_ENTRY(FramebufferTexture2D), GL_ENTRY(CheckFramebufferStatus),
    GL_ENTRY(DeleteFramebuffers), GL_ENTRY(Viewport), GL_ENTRY(ClearColor), GL_ENTRY(Clear), GL_ENTRY(Enable),
    GL_ENTRY(Disable), GL_ENTRY(BlendFunc), GL_ENTRY(VertexAttribPointer), GL_ENTRY(EnableVertexAttribArray),
    GL_ENTRY(DrawArrays), GL_ENTRY(GetString), GL_ENTRY(ReadPixels), GL_ENTRY(GetIntegerv),
    GL_ENTRY(TexSubImage2D), GL_ENTRY(PixelStorei),
};
#undef GL_ENTRY
constexpr int k_gl_entry_count = (int)(sizeof(k_gl_entries) / sizeof(k_gl_entries[0]));
static_assert(k_gl_entry_count == 42, "the renderer needs exactly these 42 entry points");
static_assert(sizeof(gl_api) == 42 * sizeof(void*), "one slot per entry point");

// ---- programs ----
struct gfx_prog { GLuint id; GLint u_size, u_tex, u_step; };

gfx_prog p_tex, p_solid, p_circle, p_blur;

const char k_hdr_es[] = "#version 100\nprecision mediump float;\n";
const char k_hdr_gl[] = "#version 120\n";

const char k_vs[] =
    "attribute vec2 a_pos;\n"
    "attribute vec2 a_uv;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_shape;\n"
    "uniform vec2 u_size;\n"
    "varying vec2 v_uv;\n"
    "varying vec4 v_color;\n"
    "varying vec2 v_shape;\n"
    "void main() {\n"
    "  v_uv = a_uv;\n"
    "  v_color = a_color;\n"
    "  v_shape = a_shape;\n"
    "  vec2 n = a_pos / u_size * 2.0 - 1.0;\n"
    "  gl_Position = vec4(n.x, -n.y, 0.0, 1.0);\n"
    "}\n";

const char k_fs_tex[] =
    "uniform sampler2D u_tex;\n"
    "varying vec2 v_uv;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; }\n";

const char k_fs_solid[] =
    "varying vec4 v_color;\n"
    "void main() { gl_FragColor = v_color; }\n";

// v_shape: ring width (0 for a disc) and the anti-aliasing band.
const char k_fs_circle[] =
    "varying vec2 v_uv;\n"
    "varying vec4 v_color;\n"
    "varying vec2 v_shape;\n"
    "void main() {\n"
    "  float d = length(v_uv);\n"
    "  float a = 1.0 - smoothstep(1.0 - v_shape.y, 1.0, d);\n"
    "  if (v_shape.x > 0.0) a *= smoothstep(1.0 - v_shape.x - v_shape.y, 1.0 - v_shape.x, d);\n"
    "  gl_FragColor = vec4(v_color.rgb, v_color.a * a);\n"
    "}\n";

// The side fill's nine copies in one pass: the average of the texture at
// nine offsets (u_step apart in texture coordinates, the copies' shifts),
// times the colour. Offsets stay exact with high precision where there is.
const char k_fs_blur[] =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "#endif\n"
    "uniform sampler2D u_tex;\n"
    "uniform vec2 u_step;\n"
    "varying vec2 v_uv;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  vec4 s = texture2D(u_tex, v_uv);\n"
    "  s += texture2D(u_tex, v_uv + vec2(1.0, 0.0) * u_step);\n"
    "  s += texture2D(u_tex, v_uv + vec2(-1.0, 0.0) * u_step);\n"
    "  s += texture2D(u_tex, v_uv + vec2(0.0, 1.0) * u_step);\n"
    "  s += texture2D(u_tex, v_uv + vec2(0.0, -1.0) * u_step);\n"
    "  s += texture2D(u_tex, v_uv + vec2(2.0, 2.0) * u_step);\n"
    "  s += texture2D(u_tex, v_uv + vec2(-2.0, 2.0) * u_step);\n"
    "  s += texture2D(u_tex, v_uv + vec2(2.0, -2.0) * u_step);\n"
    "  s += texture2D(u_tex, v_uv + vec2(-2.0, -2.0) * u_step);\n"
    "  gl_FragColor = vec4(s.rgb / 9.0 * v_color.rgb, 1.0);\n"
    "}\n";

// ---- state ----
enum { k_default_max_tex = 2048, k_info_log = 1024 };

int g_gles = 0;
int g_ready = 0;
gfx_cfg g_cfg = { GFX_VIEW_43, GFX_MIN_RENDER_H, 1 };
int g_lw = GFX_GAME_W, g_rw = GFX_GAME_W, g_rh = GFX_LOGICAL_H;
int g_max_tex = k_default_max_tex;
GLuint g_fbo = 0;
gfx_tex g_fbo_tex = { 0, 0, 0 };
float g_vw = (float)GFX_GAME_W, g_vh = (float)GFX_LOGICAL_H;
int g_content_full = 1;

GLuint compile(GLenum kind, const char* body) {
    const char* src[2] = { g_gles ? k_hdr_es : k_hdr_gl, body };
    GLuint sh = gl.CreateShader(kind);
    gl.ShaderSource(sh, 2, src, nullptr);
    gl.CompileShader(sh);
    GLint ok = 0;
    gl.GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[k_info_log] = { 0 };
        gl.GetShaderInfoLog(sh, sizeof log, nullptr, log);
        SDL_Log("gfx: shader: %s", log);
        return 0;
    }
    return sh;
}

int make_prog(gfx_prog* p, const char* fs_body) {
    GLuint vs = compile(GL_VERTEX_SHADER, k_vs);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fs_body);
    if (!fs || !vs) return -1;
    GLuint id = gl.CreateProgram();
    gl.AttachShader(id, vs);
    gl.AttachShader(id, fs);
    gl.BindAttribLocation(id, 0, "a_pos");
    gl.BindAttribLocation(id, 1, "a_uv");
    gl.BindAttribLocation(id, 2, "a_color");
    gl.BindAttribLocation(id, 3, "a_shape");
    gl.LinkProgram(id);
    GLint ok = 0;
    gl.GetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[k_info_log] = { 0 };
        gl.GetProgramInfoLog(id, sizeof log, nullptr, log);
        SDL_Log("gfx: link: %s", log);
        return -1;
    }
    p->id = id;
    p->u_size = gl.GetUniformLocation(id, "u_size");
    p->u_tex = gl.GetUniformLocation(id, "u_tex");
    p->u_step = gl.GetUniformLocation(id, "u_step");
    return 0;
}

// ---- the batch ----
// One vertex: position, texture coordinates, colour, circle shape.
enum { k_vertex_floats = 10, k_batch_quads = 1024, k_quad_vertices = 6 };

float g_batch[k_batch_quads * k_quad_vertices * k_vertex_floats];
int g_batch_quads = 0;
const gfx_prog* g_batch_prog = nullptr;
GLuint g_batch_tex = 0;
int g_batch_opaque = 0;       // drawn with blending off: the source is opaque
float g_blur_step[2];         // u_step of the side fill
int g_draw_calls = 0;

// Textures whose owners declared every texel opaque (gfx_tex_opaque).
enum { k_opaque_max = 8 };
GLuint g_opaque_ids[k_opaque_max];
// The game canvas holds only opaque pixels since gfx_game_begin.
int g_canvas_opaque = 0;
int g_in_canvas = 0;

int tex_is_opaque(GLuint id) {
    for (GLuint o : g_opaque_ids)
        if (id && o == id) return 1;
    return 0;
}

// Draws what the batch holds, with the state it was gathered under.
void flush() {
    if (g_batch_quads == 0) return;
    const gfx_prog* p = g_batch_prog;
    gl.UseProgram(p->id);
    gl.Uniform2f(p->u_size, g_vw, g_vh);
    if (p->u_tex >= 0) {
        gl.BindTexture(GL_TEXTURE_2D, g_batch_tex);
        gl.Uniform1i(p->u_tex, 0);
    }
    if (p->u_step >= 0) gl.Uniform2f(p->u_step, g_blur_step[0], g_blur_step[1]);
    if (g_batch_opaque) gl.Disable(GL_BLEND);
    const GLsizei stride = k_vertex_floats * sizeof(float);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, g_batch);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, g_batch + 2);
    gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, g_batch + 4);
    gl.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, g_batch + 8);
    for (GLuint i = 0; i < 4; i++) gl.EnableVertexAttribArray(i);
    gl.DrawArrays(GL_TRIANGLES, 0, g_batch_quads * k_quad_vertices);
    if (g_batch_opaque) gl.Enable(GL_BLEND);
    g_draw_calls++;
    g_batch_quads = 0;
}

// The one primitive: a quad (x,y)-(x+w,y+h) as two triangles, added to the
// batch (drawn first when it was gathered under another program or texture).
// opaque: the quad's every pixel has alpha 1, so blending would give the
// source itself; it is drawn without blending.
void quad_shaped(const gfx_prog* p, GLuint tex, float x, float y, float w, float h, float s0, float t0, float s1,
                 float t1, gfx_rgba c, float ring, float aa, int opaque = 0) {
    if (g_batch_quads > 0 &&
        (g_batch_prog != p || (p->u_tex >= 0 && g_batch_tex != tex) || g_batch_opaque != opaque))
        flush();
    if (g_batch_quads == k_batch_quads) flush();
    g_batch_prog = p;
    g_batch_tex = tex;
    g_batch_opaque = opaque;
    if (g_in_canvas && !opaque) g_canvas_opaque = 0;
    const float cx[4] = { x, x + w, x, x + w }, cy[4] = { y, y, y + h, y + h };
    const float cs[4] = { s0, s1, s0, s1 }, ct[4] = { t0, t0, t1, t1 };
    static const int k_order[k_quad_vertices] = { 0, 1, 2, 2, 1, 3 };
    float* v = g_batch + (size_t)g_batch_quads * k_quad_vertices * k_vertex_floats;
    for (int i = 0; i < k_quad_vertices; i++, v += k_vertex_floats) {
        const int k = k_order[i];
        v[0] = cx[k], v[1] = cy[k], v[2] = cs[k], v[3] = ct[k];
        v[4] = c.r, v[5] = c.g, v[6] = c.b, v[7] = c.a;
        v[8] = ring, v[9] = aa;
    }
    g_batch_quads++;
}

void quad(const gfx_prog* p, GLuint tex, float x, float y, float w, float h, float s0, float t0, float s1, float t1,
          gfx_rgba c, int opaque = 0) {
    quad_shaped(p, tex, x, y, w, h, s0, t0, s1, t1, c, 0.0f, 0.0f, opaque);
}

void set_filter(GLuint id, int smooth) {
    flush();
    GLint f = smooth ? GL_LINEAR : GL_NEAREST;
    gl.BindTexture(GL_TEXTURE_2D, id);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
}

void target(GLuint fbo, int w, int h, float vw, float vh) {
    flush();
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.Viewport(0, 0, w, h);
    g_vw = vw;
    g_vh = vh;
}

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

const gfx_rgba k_white = { 1.0f, 1.0f, 1.0f, 1.0f };

}  // namespace

// ---------------------------------------------------------------- set-up

int gfx_init(SDL_Window* win, int is_gles) {
    (void)win;
    g_gles = is_gles ? 1 : 0;
    int missing = 0;
    for (int i = 0; i < k_gl_entry_count; i++) {
        *k_gl_entries[i].slot = SDL_GL_GetProcAddress(k_gl_entries[i].name);
        if (!*k_gl_entries[i].slot) {
            SDL_Log("gfx: falta %s", k_gl_entries[i].name);
            missing = 1;
        }
    }
    if (missing) return -1;
    SDL_Log("gfx: %s | %s | %s", (const char*)gl.GetString(GL_VENDOR), (const char*)gl.GetString(GL_RENDERER),
            (const char*)gl.GetString(GL_VERSION));
    GLint mt = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &mt);
    g_max_tex = mt > 0 ? mt : k_default_max_tex;
    if (make_prog(&p_tex, k_fs_tex) || make_prog(&p_solid, k_fs_solid) || make_prog(&p_circle, k_fs_circle) ||
        make_prog(&p_blur, k_fs_blur))
        return -1;
    gl.GenFramebuffers(1, &g_fbo);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g_ready = 1;
    return 0;
}

int gfx_wide_width_for(int w, int h) {
    if (h < 1) return GFX_GAME_W;
    float f = (float)w * 600.0f / (float)h + 0.5f;
    int lw = ((int)f) & ~1;
    return clampi(lw, GFX_GAME_W, GFX_MAX_WIDE_W);
}

int gfx_sizes_for(const gfx_cfg* cfg, int dw, int dh, int max_tex, int* out_lw, int* out_rw, int* out_rh) {
    int lw = GFX_GAME_W;
    if (cfg->view == GFX_VIEW_WIDE && dh > 0) lw = gfx_wide_width_for(dw, dh);
    int rh = clampi(cfg->render_h, GFX_MIN_RENDER_H, GFX_MAX_RENDER_H);
    int rw = (int)((float)lw * (float)rh / 600.0f + 0.5f);
    rw = (rw + 1) & ~1;
    int limited = 0;
    if (max_tex > 0 && (rw > max_tex || rh > max_tex)) {
        // Scale both sides by max / (larger side), truncating; done in integers
        // so the larger side lands exactly on the limit.
        long long big = rw > rh ? rw : rh;
        rw = (int)((long long)rw * max_tex / big);
        rh = (int)((long long)rh * max_tex / big);
        limited = 1;
    }
    *out_lw = lw;
    *out_rw = rw;
    *out_rh = rh;
    return limited;
}

int gfx_configure(const gfx_cfg* cfg, int dw, int dh) {
    if (!g_ready) return -1;
    g_cfg = *cfg;
    int lw, rw, rh;
    if (gfx_sizes_for(cfg, dw, dh, g_max_tex, &lw, &rw, &rh))
        SDL_Log("gfx: resolução interna limitada pela GPU (max %d)", g_max_tex);
    if (!(g_fbo_tex.id && g_fbo_tex.w == rw && g_fbo_tex.h == rh)) {
        gfx_tex_free(&g_fbo_tex);
        if (gfx_tex_rgba(&g_fbo_tex, nullptr, rw, rh) != 0) {
            SDL_Log("gfx: FBO %dx%d incompleto (0x%x)", rw, rh, 0u);
            return -1;
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, g_fbo);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_fbo_tex.id, 0);
        GLenum st = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        if (st != GL_FRAMEBUFFER_COMPLETE) {
            SDL_Log("gfx: FBO %dx%d incompleto (0x%x)", rw, rh, (unsigned)st);
            // Keep no half-made target around: the next configure starts clean.
            gfx_tex_free(&g_fbo_tex);
            return -1;
        }
    }
    gfx_tex_filter(&g_fbo_tex, cfg->smooth);
    g_lw = lw;
    g_rw = rw;
    g_rh = rh;
    SDL_Log("gfx: modo %d, lógico %dx%d, interno %dx%d, filtro %s", cfg->view, lw, 600, rw, rh,
            cfg->smooth ? "suave" : "nítido");
    return 0;
}

void gfx_shutdown() {
    if (!g_ready) return;
    g_batch_quads = 0;
    if (g_fbo) gl.DeleteFramebuffers(1, &g_fbo);
    g_fbo = 0;
    gfx_tex_free(&g_fbo_tex);
    g_ready = 0;
}

int gfx_logical_w() { return g_lw; }
int gfx_content_x() { return (g_lw - GFX_GAME_W) / 2; }
int gfx_render_w() { return g_rw; }
int gfx_render_h() { return g_rh; }
int gfx_max_texture() { return g_max_tex; }
int gfx_smooth() { return g_cfg.smooth; }
int gfx_view() { return g_cfg.view; }
int gfx_is_gles() { return g_gles; }
void gfx_set_content_full(int full) { g_content_full = full ? 1 : 0; }

// ---------------------------------------------------------------- textures

int gfx_tex_rgba(gfx_tex* tex, const void* pixels, int w, int h) {
    tex->id = 0;
    tex->w = w;
    tex->h = h;
    if (!g_ready || w <= 0 || h <= 0) return -1;
    flush();
    GLuint id = 0;
    gl.GenTextures(1, &id);
    if (!id) return -1;
    gl.BindTexture(GL_TEXTURE_2D, id);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    tex->id = id;
    return 0;
}

void gfx_tex_update(gfx_tex* tex, const void* pixels) {
    if (!g_ready || !tex || !tex->id || !pixels) return;
    flush();
    gl.BindTexture(GL_TEXTURE_2D, tex->id);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex->w, tex->h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void gfx_tex_filter(gfx_tex* tex, int smooth) {
    if (!g_ready || !tex || !tex->id) return;
    set_filter(tex->id, smooth);
}

void gfx_tex_opaque(const gfx_tex* tex, int opaque) {
    if (!tex || !tex->id) return;
    for (GLuint& o : g_opaque_ids)
        if (o == tex->id) o = 0;
    if (!opaque) return;
    for (GLuint& o : g_opaque_ids)
        if (!o) {
            o = tex->id;
            return;
        }
}

void gfx_tex_free(gfx_tex* tex) {
    if (!tex || !tex->id) return;
    gfx_tex_opaque(tex, 0);
    if (g_ready) {
        flush();
        GLuint id = tex->id;
        gl.DeleteTextures(1, &id);
    }
    tex->id = 0;
}

// ---------------------------------------------------------------- drawing

void gfx_game_begin(float r, float g, float b) {
    target(g_fbo, g_rw, g_rh, (float)g_lw, (float)GFX_LOGICAL_H);
    gl.ClearColor(r, g, b, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    g_in_canvas = 1;
    g_canvas_opaque = 1;
}

void gfx_game_tex(const gfx_tex* tex, float x, float y, float w, float h, float alpha) {
    if (!tex || !tex->id) return;
    quad(&p_tex, tex->id, x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, gfx_rgba{ 1.0f, 1.0f, 1.0f, alpha },
         alpha >= 1.0f && tex_is_opaque(tex->id));
}

void gfx_game_rect(float x, float y, float w, float h, gfx_rgba c) {
    quad(&p_solid, 0, x, y, w, h, 0, 0, 1, 1, c, c.a >= 1.0f);
}

void gfx_draw_tex_uv(const gfx_tex* tex, float x, float y, float w, float h,
                     float s0, float t0, float s1, float t1, gfx_rgba c) {
    if (!tex || !tex->id) return;
    quad(&p_tex, tex->id, x, y, w, h, s0, t0, s1, t1, c);
}

void gfx_game_end() {
    flush();
    g_in_canvas = 0;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void gfx_flush() { if (g_ready) flush(); }
int gfx_draw_calls() { return g_draw_calls; }

void gfx_game_rect_on_window(int w, int h, float out[4]) {
    float fw = (float)w, fh = (float)h;
    if (g_cfg.view == GFX_VIEW_STRETCH) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        out[2] = fw;
        out[3] = fh;
        return;
    }
    float sx = fw / (float)g_lw, sy = fh / 600.0f;
    float s = sx < sy ? sx : sy;
    float dw = (float)g_lw * s, dh = 600.0f * s;
    out[0] = (fw - dw) * 0.5f;
    out[1] = (fh - dh) * 0.5f;
    out[2] = dw;
    out[3] = dh;
}

void gfx_window_begin(int w, int h, float r, float g, float b) {
    target(0, w, h, (float)w, (float)h);
    g_in_canvas = 0;
    gl.ClearColor(r, g, b, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
}

void gfx_present_begin(int w, int h) {
    gfx_window_begin(w, h, 0.0f, 0.0f, 0.0f);
    float area[4];
    gfx_game_rect_on_window(w, h, area);
    const float x0 = area[0], y0 = area[1], dw = area[2], dh = area[3];
    const float fh = (float)h, fw = (float)w;
    const GLuint ft = g_fbo_tex.id;
    // A canvas of opaque pixels covers what lies under it: no blending needed.
    const int opaque = g_canvas_opaque;

    if (g_cfg.view != GFX_VIEW_WIDE || g_content_full || g_lw <= GFX_GAME_W) {
        quad(&p_tex, ft, x0, y0, dw, dh, 0.0f, 1.0f, 1.0f, 0.0f, k_white, opaque);
        return;
    }

    // The 800-wide frame inside a wider canvas: its texture range only.
    const int D = (g_lw - GFX_GAME_W) / 2;
    const float s0 = (float)D / (float)g_lw, s1 = (float)(GFX_GAME_W + D) / (float)g_lw;
    const float sc = dw / (float)g_lw;
    const float K = (float)D * sc + x0;
    const float M = K + 800.0f * sc;

    // Blurred background: the average of nine copies of the content, each
    // 800E x 600E centred in the window and shifted by 0.012 h times an
    // offset of the table (0, 0), (1, 0), (-1, 0), (0, 1), (0, -1), (2, 2),
    // (-2, 2), (2, -2), (-2, -2), darkened by (0.3, 0.3, 0.34): drawn as one
    // pass whose nine taps are those shifts (the copies cover the whole
    // window, so every pixel averages all nine), and only where the content
    // leaves the window visible (one pixel into the content at each edge,
    // which the content then covers).
    float ex = dw / 800.0f, ey = fh / 600.0f;
    const float E = (ex > ey ? ex : ey) * 1.08f;
    const float bw = 800.0f * E, bh = 600.0f * E;
    const float bx = (fw - bw) / 2.0f, by = (fh - bh) / 2.0f;
    const float step = 0.012f * fh;
    flush();
    g_blur_step[0] = -step * (s1 - s0) / bw;
    g_blur_step[1] = step / bh;
    const gfx_rgba dark = { 0.3f, 0.3f, 0.34f, 1.0f };
    auto blur = [&](float l, float t, float r, float b) {
        if (l < 0.0f) l = 0.0f;
        if (t < 0.0f) t = 0.0f;
        if (r > fw) r = fw;
        if (b > fh) b = fh;
        if (r <= l || b <= t) return;
        quad(&p_blur, ft, l, t, r - l, b - t, s0 + (l - bx) / bw * (s1 - s0), 1.0f - (t - by) / bh,
             s0 + (r - bx) / bw * (s1 - s0), 1.0f - (b - by) / bh, dark, 1);
    };
    if (opaque) {
        blur(0.0f, 0.0f, K + 1.0f, fh);
        blur(M - 1.0f, 0.0f, fw, fh);
        blur(K, 0.0f, M, y0 + 1.0f);
        blur(K, y0 + dh - 1.0f, M, fh);
    } else {
        blur(0.0f, 0.0f, fw, fh);  // content with see-through pixels shows the fill beneath it
    }
    flush();

    // Edge shadows: six black strips of alpha 0.1 beside each content edge,
    // N = j (0.03 h) / 6 wide for j = 1 to 6, darken towards the edge: the
    // band between strips i - 1 and i lies under 7 - i of them, so it is
    // drawn once with the alpha of that many, 1 - 0.9^(7 - i).
    for (int i = 1; i <= 6; i++) {
        const float n0 = (float)(i - 1) * (0.03f * fh) / 6.0f, n1 = (float)i * (0.03f * fh) / 6.0f;
        float keep = 1.0f;
        for (int m = 0; m < 7 - i; m++) keep *= 0.9f;
        const gfx_rgba shade = { 0.0f, 0.0f, 0.0f, 1.0f - keep };
        quad(&p_solid, 0, K - n1, y0, n1 - n0, dh, 0, 0, 1, 1, shade);
        quad(&p_solid, 0, M + n0, y0, n1 - n0, dh, 0, 0, 1, 1, shade);
    }

    quad(&p_tex, ft, K, y0, 800.0f * sc, dh, s0, 1.0f, s1, 0.0f, k_white, opaque);
}

void gfx_overlay_rect(float x, float y, float w, float h, gfx_rgba c) { quad(&p_solid, 0, x, y, w, h, 0, 0, 1, 1, c); }

void gfx_overlay_circle(float cx, float cy, float r, gfx_rgba c, float ring) {
    quad_shaped(&p_circle, 0, cx - r, cy - r, 2.0f * r, 2.0f * r, -1.0f, -1.0f, 1.0f, 1.0f, c, ring,
                r > 1.0f ? 1.5f / r : 0.5f);
}

void gfx_blend_additive(int on) {
    flush();
    gl.BlendFunc(GL_SRC_ALPHA, on ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

int gfx_save_rgba_bmp(const void* pixels, int w, int h, const char* path) {
    if (!pixels || w <= 0 || h <= 0) return -1;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), w, h, 32, 4 * w,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return -1;
    int r = SDL_SaveBMP(s, path);
    SDL_FreeSurface(s);
    return r;
}

int gfx_save_window_bmp(int w, int h, const char* path) {
    if (!g_ready || w <= 0 || h <= 0) return -1;
    const size_t row = (size_t)w * 4;
    uint8_t* px = (uint8_t*)malloc(row * (size_t)h);
    if (!px) return -1;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        free(px);
        return -1;
    }
    flush();
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px);
    for (int y = 0; y < h; y++) {
        uint8_t* dst = (uint8_t*)s->pixels + (size_t)y * (size_t)s->pitch;
        memcpy(dst, px + (size_t)(h - 1 - y) * row, row);
        // What the window shows is opaque; a framebuffer with an alpha channel
        // keeps whatever blending left there, which would make the picture
        // see-through in a viewer.
        for (int x = 0; x < w; x++) dst[x * 4 + 3] = 0xFF;
    }
    free(px);
    int r = SDL_SaveBMP(s, path);
    SDL_FreeSurface(s);
    return r;
}
