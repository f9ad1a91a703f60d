// Pictures and the picture box.
// Emulates: StdPicture objects over host ARGB images, LoadPicture's decoding
// (BMP and PNG), SavePicture's file (24-bit BMP, which DirectDraw's
// CreateSurfaceFromFile reads back), and a picture box with AutoRedraw and
// AutoSize in pixel units: one image that Picture replaces (taking its size),
// Width/Height resize, Cls clears, Point reads, hDC exposes to GDI and Image
// hands out.
// The game's subset: the collision-outline scan (Picture, ScaleWidth,
// ScaleHeight, Point), the thumbnail mosaic, the loading-screen background
// and the pause-menu snapshot (sizes, Cls, hDC with BitBlt, Refresh, Image,
// SavePicture).
// Left out: drawing methods of the box (Line, Circle, Print, PaintPicture),
// scale modes other than pixels, borders, icons and metafiles, palettes.
#include "vbrt/picture.h"
#include "vbrt/err.h"
#include "machine/gmem.h"
#include "machine/hostfile.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include "platform/image.h"
#include "platform/vfs.h"
#include <SDL2/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

pic_rec g_pics[PIC_MAX];
uint32_t (*g_pic_image_dc)(uint32_t* pixels, int w, int h);
void (*g_pic_release_dc)(uint32_t dc);

static vbc* g_cls_pic;

struct picbox_rec {
    uint32_t ctl;    // the control object
    int pic;         // index of its image in g_pics
    uint32_t dc;     // DC over the image, 0 for none
};
static picbox_rec g_boxes[PICBOX_MAX];
static int g_nboxes;
static int g_dc_warned;

// ---- pictures ----------------------------------------------------------------------

static vbc* pic_class() {
    if (g_cls_pic) return g_cls_pic;
    g_cls_pic = vbc_create("StdPicture", PIC_SLOTS);
    if (!g_cls_pic) return nullptr;
    vbc_iunknown(g_cls_pic);
    vbc_set(g_cls_pic, 0x08, pic_release);
    return g_cls_pic;
}

pic_rec* pic_new(guest_cpu* cpu, int w, int h) {
    if (w < 0 || h < 0 || w > PIC_DIM_MAX || h > PIC_DIM_MAX) return nullptr;
    vbc* c = pic_class();
    if (!c) return nullptr;
    int idx = -1;
    for (int i = 0; i < PIC_MAX; i++) if (!g_pics[i].used) { idx = i; break; }
    if (idx < 0) {
        SDL_Log("vb: imagens demais (%d)", (int)PIC_MAX);
        return nullptr;
    }
    uint32_t* px = nullptr;
    if (w && h) {
        px = (uint32_t*)malloc((size_t)w * (size_t)h * 4);
        if (!px) return nullptr;
        for (size_t i = 0; i < (size_t)w * (size_t)h; i++) px[i] = PIC_BACK;
    }
    uint32_t obj = vbo_new(c, PIC_OBJ_SIZE);
    if (!obj) { free(px); return nullptr; }
    gm_wr32(obj + 8, (uint32_t)idx + 1);
    pic_rec* p = &g_pics[idx];
    p->used = 1;
    p->obj = obj;
    p->w = w;
    p->h = h;
    p->px = px;
    p->box = 0;
    return p;
}

pic_rec* pic_of(uint32_t obj) {
    if (!obj || !g_cls_pic || vbo_class(obj) != g_cls_pic) return nullptr;
    uint32_t k = gm_rd32(obj + 8);
    if (k < 1 || k > (uint32_t)PIC_MAX) return nullptr;
    pic_rec* p = &g_pics[k - 1];
    return p->used && p->obj == obj ? p : nullptr;
}

static void pic_free(pic_rec* p) {
    free(p->px);
    gm_wr32(p->obj + 8, 0);
    memset(p, 0, sizeof *p);
}

void pic_release(guest_cpu* cpu) {
    uint32_t obj = ARG(0), n = gm_rd32(obj + 4);
    if (n > 0) n--;
    gm_wr32(obj + 4, n);
    pic_rec* p = pic_of(obj);
    if (p && n == 0 && !p->box) pic_free(p);  // a loaded picture lives as long as someone holds it
    RET(1, n);
}

pic_rec* pic_load(guest_cpu* cpu, const char* guest_path, int* err) {
    *err = 0;
    FILE* f = vfs_fopen(guest_path, "rb");
    if (!f) { *err = 53; return nullptr; }
    size_t len = 0;
    uint8_t* bytes = hostfile_read_all(f, PIC_FILE_MAX, &len);
    fclose(f);
    int w = 0, h = 0;
    uint8_t* rgba = bytes ? img_decode_rgba(bytes, len, IMG_BMP | IMG_PNG, &w, &h) : nullptr;
    free(bytes);
    if (!rgba || w <= 0 || h <= 0 || w > PIC_DIM_MAX || h > PIC_DIM_MAX) {
        img_free(rgba);
        *err = 481;
        return nullptr;
    }
    pic_rec* p = pic_new(cpu, w, h);
    if (!p) { img_free(rgba); *err = 7; return nullptr; }
    for (size_t i = 0; i < (size_t)w * (size_t)h; i++) {
        const unsigned char* s = rgba + 4 * i;
        p->px[i] = 0xFF000000u | ((uint32_t)s[0] << 16) | ((uint32_t)s[1] << 8) | s[2];
    }
    img_free(rgba);
    return p;
}

// The file is written under "<name>.quorbtmp" beside its final name, flushed
// to the disk and then renamed over it: a run that stops half-way (a crash at
// a death or in the pause menu) leaves the old picture, never a cut one that
// the loading screen would show. On any failure the old file stays.
int pic_save_bmp(const pic_rec* p, const char* guest_path) {
    if (!p || p->w <= 0 || p->h <= 0 || !p->px) return 481;
    char host[VFS_HOST_MAX], temp[VFS_HOST_MAX];
    if (vfs_resolve(guest_path, host, sizeof host) < 0) return 75;
    if (snprintf(temp, sizeof temp, "%s%s", host, PIC_TEMP_SUFFIX) >= (int)sizeof temp) return 75;
    // The pixels are XRGB words; SDL writes them as a 24-bit bitmap.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(p->px, p->w, p->h, 32, p->w * 4, SDL_PIXELFORMAT_RGB888);
    if (!s) return 7;
    FILE* f = fopen(temp, "wb");
    SDL_RWops* rw = f ? SDL_RWFromFP(f, SDL_FALSE) : nullptr;
    int ok = rw && SDL_SaveBMP_RW(s, rw, 0) == 0;
    if (rw) SDL_RWclose(rw);
    SDL_FreeSurface(s);
    if (f) {
        ok = ok && fflush(f) == 0 && fsync(fileno(f)) == 0;
        ok = fclose(f) == 0 && ok;
    }
    if (ok && rename(temp, host) == 0) return 0;
    if (f) remove(temp);
    SDL_Log("vb: SavePicture: não foi possível gravar \"%s\"; o arquivo anterior foi mantido", guest_path);
    return 75;
}

uint32_t pic_point(const pic_rec* p, int x, int y) {
    if (!p || !p->px || x < 0 || y < 0 || x >= p->w || y >= p->h) return PIC_NO_PIXEL;
    uint32_t c = p->px[(size_t)y * (size_t)p->w + (size_t)x];
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// ---- the picture box -----------------------------------------------------------------

static picbox_rec* box_of(guest_cpu* cpu, uint32_t ctl) {
    for (int i = 0; i < g_nboxes; i++) if (g_boxes[i].ctl == ctl) return &g_boxes[i];
    if (g_nboxes >= PICBOX_MAX) rt_fatal_nr(cpu, "caixas de imagem demais");
    pic_rec* p = pic_new(cpu, PICBOX_DEFAULT_W, PICBOX_DEFAULT_H);
    if (!p) rt_fatal_nr(cpu, "caixa de imagem: sem memória");
    p->box = 1;
    picbox_rec* b = &g_boxes[g_nboxes++];
    b->ctl = ctl;
    b->pic = (int)(p - g_pics);
    b->dc = 0;
    return b;
}

pic_rec* picbox_image(guest_cpu* cpu, uint32_t ctl) { return &g_pics[box_of(cpu, ctl)->pic]; }

static void box_drop_dc(picbox_rec* b) {
    if (b->dc && g_pic_release_dc) g_pic_release_dc(b->dc);
    b->dc = 0;
}

// Gives the box's image a new size, keeping the pixels both sizes share.
static int box_resize(guest_cpu* cpu, picbox_rec* b, int w, int h) {
    pic_rec* p = &g_pics[b->pic];
    if (w == p->w && h == p->h) return 0;
    uint32_t* px = nullptr;
    if (w && h) {
        px = (uint32_t*)malloc((size_t)w * (size_t)h * 4);
        if (!px) return 7;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                px[(size_t)y * w + x] = (x < p->w && y < p->h) ? p->px[(size_t)y * p->w + x] : PIC_BACK;
    }
    box_drop_dc(b);
    free(p->px);
    p->px = px;
    p->w = w;
    p->h = h;
    return 0;
}

// A size in pixels from a Single, or -1 when it cannot be one.
static int size_from(float v) {
    if (!(v >= 0.0f) || v > (float)PIC_DIM_MAX) return -1;
    return (int)lrintf(v);
}

static void box_put_size(guest_cpu* cpu, int height) {
    picbox_rec* b = box_of(cpu, ARG(0));
    int n = size_from(ARGF(1));
    if (n < 0) vb_err_set(380, nullptr);  // invalid property value
    else {
        pic_rec* p = &g_pics[b->pic];
        int err = height ? box_resize(cpu, b, p->w, n) : box_resize(cpu, b, n, p->h);
        if (err) vb_err_set(err, nullptr);
    }
    RET(2, 0);
}

void picbox_put_Width(guest_cpu* cpu) { box_put_size(cpu, 0); }
void picbox_put_Height(guest_cpu* cpu) { box_put_size(cpu, 1); }

void picbox_put_Picture(guest_cpu* cpu) {
    picbox_rec* b = box_of(cpu, ARG(0));
    pic_rec* src = pic_of(ARG(1));
    pic_rec* img = &g_pics[b->pic];
    if (src == img) { RET(2, 0); return; }
    if (!src) {  // Set Picture = Nothing: the box keeps its size and clears
        for (size_t i = 0; i < (size_t)img->w * (size_t)img->h; i++) img->px[i] = PIC_BACK;
        RET(2, 0);
        return;
    }
    int err = box_resize(cpu, b, src->w, src->h);
    if (err) vb_err_set(err, nullptr);
    else if (src->px) memcpy(img->px, src->px, (size_t)src->w * (size_t)src->h * 4);
    RET(2, 0);
}

void picbox_get_ScaleWidth(guest_cpu* cpu) {
    pic_rec* p = picbox_image(cpu, ARG(0));
    if (ARG(1)) gm_wrf(ARG(1), (float)p->w);
    RET(2, 0);
}

void picbox_get_ScaleHeight(guest_cpu* cpu) {
    pic_rec* p = picbox_image(cpu, ARG(0));
    if (ARG(1)) gm_wrf(ARG(1), (float)p->h);
    RET(2, 0);
}

void picbox_Cls(guest_cpu* cpu) {
    pic_rec* p = picbox_image(cpu, ARG(0));
    for (size_t i = 0; i < (size_t)p->w * (size_t)p->h; i++) p->px[i] = PIC_BACK;
    RET(1, 0);
}

void picbox_Refresh(guest_cpu* cpu) { RET(1, 0); }

void picbox_get_Image(guest_cpu* cpu) {
    pic_rec* p = picbox_image(cpu, ARG(0));
    gm_wr32(p->obj + 4, gm_rd32(p->obj + 4) + 1);
    if (ARG(1)) gm_wr32(ARG(1), p->obj);
    RET(2, 0);
}

void picbox_get_hDC(guest_cpu* cpu) {
    picbox_rec* b = box_of(cpu, ARG(0));
    pic_rec* p = &g_pics[b->pic];
    if (!b->dc && g_pic_image_dc && p->px) b->dc = g_pic_image_dc(p->px, p->w, p->h);
    if (!b->dc && !g_pic_image_dc && !g_dc_warned) {
        g_dc_warned = 1;
        SDL_Log("vb: PictureBox.hDC sem GDI: DC 0");
    }
    if (ARG(1)) gm_wr32(ARG(1), b->dc);
    RET(2, 0);
}

void picbox_Point(guest_cpu* cpu) {
    pic_rec* p = picbox_image(cpu, ARG(0));
    float x = ARGF(1), y = ARGF(2);
    uint32_t c = PIC_NO_PIXEL;
    if (x >= 0.0f && y >= 0.0f && x < (float)PIC_DIM_MAX && y < (float)PIC_DIM_MAX)
        c = pic_point(p, (int)floorf(x), (int)floorf(y));
    if (ARG(3)) gm_wr32(ARG(3), c);
    RET(4, 0);
}

struct box_slot { uint32_t off; host_fn fn; };
static const box_slot k_box_slots[] = {
    {0x84, picbox_put_Width},        {0x8C, picbox_put_Height},  {0x64, picbox_put_Picture},
    {0x108, picbox_get_ScaleWidth},  {0x110, picbox_get_ScaleHeight}, {0x278, picbox_Cls},
    {0x264, picbox_Refresh},         {0x188, picbox_get_Image},  {0xE0, picbox_get_hDC},
    {0x284, picbox_Point},
};

void picbox_install(vbc* c) {
    for (const box_slot& s : k_box_slots) vbc_set(c, s.off, s.fn);
}

void picture_reset_for_tests() {
    for (int i = 0; i < PIC_MAX; i++) free(g_pics[i].px);
    memset(g_pics, 0, sizeof g_pics);
    memset(g_boxes, 0, sizeof g_boxes);
    g_nboxes = 0;
    g_cls_pic = nullptr;
    g_dc_warned = 0;
    g_pic_image_dc = nullptr;
    g_pic_release_dc = nullptr;
}
