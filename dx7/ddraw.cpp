// DirectDraw 7 as the game uses it: one DirectDraw7 object, the surface table
// with primary surface, one back buffer, offscreen surfaces and surfaces
// loaded from BMP/PNG files, the widescreen variant of the 800x600 primary and
// back buffer, clippers that only mark a surface, and the descriptive surface
// methods. Pixels live in the big guest heap so game code, GDI, the blitter and
// the rasteriser share the same bytes.
// Subset: RGB565, XRGB8888 and explicit RGB formats of 16, 24 and 32 bits;
// display modes are only recorded (the window never changes mode).
// Left out: palettes, overlays, more than one back buffer, lost surfaces (never
// lost), packing into channels wider than 8 bits beyond putting the 8 bits on top.
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "dx7/raster.h"
#include "machine/gheap.h"
#include "machine/gmem.h"
#include "machine/hostfile.h"
#include "machine/hostfn.h"
#include "platform/gfx.h"
#include "platform/image.h"
#include "platform/vfs.h"
#include "vbrt/bstr.h"
#include <SDL2/SDL_log.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stb_image.h>

// Creates, describes and frees drawing surfaces by pairing a record in this table with a guest
// object and a block of guest pixels. Creation goes through surf_alloc, then any margin or
// explicit format, then surf_finish, which sizes the block from what the record holds by that
// point. Guest methods look the record up from the object pointer, and surf_Release leads to
// surf_free once the count runs out. The recorded display mode gives the primary its size and
// later surfaces their default format. Colours are converted by dx_pack and dx_unpack, using the
// shifts and widths that set_format derives from the channel masks.
surf_rec g_surfs[DD_SURFS];
// Where surf_alloc starts looking. It may stand at DD_SURFS after the last slot is given out; the
// modulo there wraps it to 1.
int32_t g_surf_next = 1;
// The primary created last; surf_free clears it when that surface goes.
surf_rec* g_primary;
int32_t g_dd_w = 800, g_dd_h = 600, g_dd_bpp = 32;
// Asked with the wanted caps before a surface is created or a back buffer handed out. A nonzero
// answer goes to the game as the error code; null refuses nothing.
uint32_t (*g_dd_surface_refusal)(uint32_t caps) = nullptr;

// Reached through pointers so that the view and its logical width can be replaced without a real
// window.
static int (*g_view_probe)() = gfx_view;
static int (*g_logical_w_probe)() = gfx_logical_w;

// The file limit is INT_MAX because stb_image counts its input bytes in an int.
enum : int { WIDE_GAME_W = 800, WIDE_GAME_H = 600, FILE_MAX_BYTES = INT_MAX };

// A null argument puts the real gfx function back, each one independently.
void dd_set_view_probe(int (*view)(), int (*logical_w)()) {
    g_view_probe = view ? view : gfx_view;
    g_logical_w_probe = logical_w ? logical_w : gfx_logical_w;
}

// Forgets the records without freeing their pixel blocks or objects, and numbering starts again at
// 1.
void dd_reset_for_tests() {
    raster_drop_queued();  // its targets are forgotten here
    memset(g_surfs, 0, sizeof(g_surfs));
    g_surf_next = 1;
    g_primary = nullptr;
    g_dd_w = 800;
    g_dd_h = 600;
    g_dd_bpp = 32;
    dd_set_view_probe(nullptr, nullptr);
    g_dd_surface_refusal = nullptr;
}

// ---------------------------------------------------------------- formats

static uint8_t low_bit(uint32_t m) {
    // Without this an absent channel would loop forever, since a zero mask never shows a set bit.
    if (!m) return 0;
    uint8_t s = 0;
    while (!(m & 1u)) { m >>= 1; s++; }
    return s;
}

// Counts only the unbroken run of ones from the lowest set bit: 0x07E0 is shifted down by 5 to
// 0x3F and gives 6.
static uint8_t run_bits(uint32_t m) {
    if (!m) return 0;
    m >>= low_bit(m);
    uint8_t n = 0;
    while (m & 1u) { m >>= 1; n++; }
    return n;
}

// Must run before surf_finish, which takes the pitch from bypp. Shifts and widths are worked out
// once here so that packing a pixel needs no mask scan.
void set_format(surf_rec* r, int32_t bits, uint32_t rm, uint32_t gm, uint32_t bm, uint32_t am) {
    r->bpp = bits;
    r->bypp = (uint32_t)bits / 8;
    r->rmask = rm; r->gmask = gm; r->bmask = bm; r->amask = am;
    r->rshift = low_bit(rm); r->gshift = low_bit(gm); r->bshift = low_bit(bm); r->ashift = low_bit(am);
    r->rbits = run_bits(rm); r->gbits = run_bits(gm); r->bbits = run_bits(bm); r->abits = run_bits(am);
}

// Read when the record is allocated, so a later SetDisplayMode leaves existing surfaces in their
// old format.
static void display_format(surf_rec* r) {
    if (g_dd_bpp == 16) set_format(r, 16, 0xF800, 0x07E0, 0x001F, 0);
    else set_format(r, 32, 0xFF0000, 0xFF00, 0xFF, 0);
}

// Leaves the alpha bits out.
uint32_t surf_colour_mask(const surf_rec* r) { return r->rmask | r->gmask | r->bmask; }

// Brings one channel to 8 bits; none is the answer for a channel the format lacks.
static uint32_t widen(uint32_t pixel, uint32_t mask, uint8_t shift, uint8_t n, uint32_t none) {
    if (n == 0) return none;
    uint32_t v = (pixel & mask) >> shift;
    // Channels wider than 8 bits keep their top 8.
    if (n >= 8) return (v >> (n - 8)) & 0xFF;
    // Repeat the bit pattern down to 8 bits (5 bits abcde give abcdeabc).
    uint32_t x = v << (8 - n);
    // Copying the top bits downwards makes full intensity come out as 255: 5 bits of 31 give 0xF8,
    // then 0xF8 | 0x07 = 0xFF. A plain shift would stop at 248.
    x |= x >> n;
    // Three bits abc have only reached abcabc00 so far; the shift by 6 fills in the last two.
    if (n < 4) x |= x >> (2 * n);
    // A single bit has covered just four places by now, so further copies are needed to reach bit
    // 0.
    if (n <= 2)
        for (int k = 3; k <= 7; k++) x |= x >> (k * n);
    return x & 0xFF;
}

// Gives ARGB with 8 bits per channel. A format without alpha reads as opaque (255), and a missing
// colour channel as 0. RGB565 0xFC08 becomes 0xFFFF8242.
uint32_t dx_unpack(const surf_rec* r, uint32_t p) {
    uint32_t a = widen(p, r->amask, r->ashift, r->abits, 255);
    uint32_t red = widen(p, r->rmask, r->rshift, r->rbits, 0);
    uint32_t g = widen(p, r->gmask, r->gshift, r->gbits, 0);
    uint32_t b = widen(p, r->bmask, r->bshift, r->bbits, 0);
    return a << 24 | red << 16 | g << 8 | b;
}

static uint32_t narrow(uint32_t c, uint8_t shift, uint8_t n) {
    if (n == 0) return 0;
    // Narrow channels drop low bits without rounding; channels over 8 bits get the value at their
    // top, with zeros below.
    uint32_t v = n <= 8 ? c >> (8 - n) : c << (n - 8);
    return shift < 32 ? v << shift : 0;
}

// Takes ARGB and returns the pixel in the surface's own layout. For RGB565, 0xFF8040 gives 31 <<
// 11 | 32 << 5 | 8 = 0xFC08. Without an alpha mask the alpha is dropped.
uint32_t dx_pack(const surf_rec* r, uint32_t argb) {
    return narrow(argb >> 16 & 0xFF, r->rshift, r->rbits) | narrow(argb >> 8 & 0xFF, r->gshift, r->gbits) |
           narrow(argb & 0xFF, r->bshift, r->bbits) | narrow(argb >> 24, r->ashift, r->abits);
}

// ---------------------------------------------------------------- records

surf_rec* surf_alloc(int32_t w, int32_t h, uint32_t caps) {
    // Slot 0 is never handed out, so a valid surface number is at least 1.
    const int32_t n = DD_SURFS - 1;
    for (int32_t i = 0; i < n; i++) {
        // The search starts after the last number given and wraps, so a freed number is not reused
        // at once while others are free. With n = 7 and a start of 8, i = 0 gives (7 % 7) + 1 = 1.
        int32_t num = ((g_surf_next + i - 1) % n) + 1;
        surf_rec* r = &g_surfs[num];
        if (r->in_use) continue;
        g_surf_next = num + 1;
        memset(r, 0, sizeof(*r));
        r->in_use = 1;
        r->num = (uint32_t)num;
        r->w = w;
        r->h = h;
        r->vis_w = (uint32_t)w;
        r->caps = caps;
        r->font_transparent = 1;
        // Only the default; a caller may replace the format before surf_finish.
        display_format(r);
        return r;
    }
    SDL_Log("dx7: superfícies demais");
    return nullptr;
}

// Allocates pixels and guest object for a record whose size, format and margin are already final.
// Returns 0, or -1 with the slot given back, so callers must not call surf_free after a failure.
int surf_finish(surf_rec* r) {
    // Sizes in 64 bits: a wrapped pitch or block size would hand the pixel
    // loops a block smaller than the surface.
    uint64_t pitch = ((uint64_t)r->bypp * (uint64_t)(uint32_t)r->w + 3) & ~3ull;
    uint64_t size = pitch * (uint64_t)(uint32_t)r->h;
    // A locked array of a wide surface starts at the first visible pixel and
    // spans pitch x height bytes: keep that many bytes behind the block too.
    size += (uint64_t)r->bypp * r->wide_margin;
    // A pitch that does not fit the 32-bit field counts as a failed allocation.
    uint32_t px = pitch <= 0xFFFFFFFFull ? gheap_big_alloc(size) : 0;
    if (!px) {
        r->in_use = 0;
        return -1;
    }
    uint32_t obj = vbo_new(k_surf, DX_OBJ_SIZE);
    if (!obj) {
        gheap_big_free(px);
        r->in_use = 0;
        return -1;
    }
    r->pitch = (uint32_t)pitch;
    r->pixels = px;
    r->obj = obj;
    // The number stored in the object ties it to its record.
    gm_wr32(obj + DX_OBJ_INDEX, r->num);
    return 0;
}

void write_pixelformat(const surf_rec* r, uint32_t a) {
    gmem_fill(a, 0, DD_PF_SIZE, "dx7: pixel format");
    // The size word is that of the native DDPIXELFORMAT, 32 bytes, although more words are written
    // below.
    gm_wr32(a, 32);
    gm_wr32(a + PF_FLAGS, DDPF_RGB | (r->amask ? DDPF_ALPHAPIXELS : 0u));
    // Each value is repeated over a run of consecutive words, words long, starting at its offset.
    struct { uint32_t off; int words; uint32_t v; } groups[] = {
        {PF_BITCOUNT, 6, (uint32_t)r->bpp}, {PF_RMASK, 5, r->rmask}, {PF_GMASK, 4, r->gmask},
        {PF_BMASK, 4, r->bmask},            {PF_AMASK, 5, r->amask},
    };
    for (auto& g : groups)
        for (int i = 0; i < g.words; i++) gm_wr32(a + g.off + 4u * (uint32_t)i, g.v);
}

// Fills a whole description, wiping what the caller had there, so anything still needed must be
// read first. The pixel address is given only for a lock.
void write_desc(const surf_rec* r, uint32_t a, int for_lock) {
    gmem_fill(a, 0, DD_DESC_SIZE, "dx7: surface desc");
    gm_wr32(a, 124);
    // Caps, height, width, pitch and pixel format: the fields filled in for every surface.
    uint32_t flags = 0x100F;
    if (r->back) flags |= DDSD_BACKBUFFERCOUNT;
    if (r->ck_on) flags |= DDSD_CKSRCBLT;
    if (for_lock) flags |= DDSD_LPSURFACE;
    gm_wr32(a + DESC_FLAGS, flags);
    gm_wr32(a + DESC_HEIGHT, (uint32_t)r->h);
    // The game sees a wide surface as its visible part only. With a margin of 80 at 32 bits, the
    // width reads 800 while the pitch stays 960 * 4 = 3840, and a lock address starts 320 bytes
    // into the row.
    gm_wr32(a + DESC_WIDTH, r->wide_margin ? r->vis_w : (uint32_t)r->w);
    gm_wr32(a + DESC_PITCH, r->pitch);
    gm_wr32(a + DESC_BACKBUFFERS, r->back ? 1u : 0u);
    if (for_lock) gm_wr32(a + DESC_SURFACE, r->pixels + r->bypp * r->wide_margin);
    if (r->ck_on) {
        gm_wr32(a + DESC_CKSRC_LO, r->ck);
        gm_wr32(a + DESC_CKSRC_HI, r->ck);
    }
    write_pixelformat(r, a + DESC_PIXELFORMAT);
    gm_wr32(a + DESC_CAPS, r->caps);
}

// Does nothing for null or a record already free. The order matters: flush drawing, run the hooks
// while number, object and pixels are still valid, then release memory and clear the record.
void surf_free(surf_rec* r) {
    if (!r || !r->in_use) return;
    raster_flush();  // queued drawing may still go into these pixels or read this record
    if (g_dx7_hooks.surf_dropped) g_dx7_hooks.surf_dropped(r);
    if (r->dc && g_dx7_hooks.surf_release_dc) g_dx7_hooks.surf_release_dc(r);
    // Zeroes the guest variable that refers to the lock array before the array is freed, so it
    // does not keep pointing at freed memory.
    if (r->lock_var) gm_wr32(r->lock_var, 0);
    if (r->lock_array) gheap_free(r->lock_array);
    gheap_big_free(r->pixels);
    if (g_primary == r) g_primary = nullptr;
    surf_rec* back = r->back;
    // Both links are cut before the record is wiped, so a back buffer the game still holds is no
    // longer tied to a front and can be freed by its own Release.
    if (back) {
        back->front = nullptr;
        r->back = nullptr;
    }
    if (r->front && r->front->back == r) r->front->back = nullptr;
    // The guest object itself is not freed here; it gets the dead class's vtable, so a late call
    // through an old pointer goes there and not to the surface methods.
    if (k_dead) gm_wr32(r->obj, k_dead->vtable);
    uint32_t num = r->num;
    memset(r, 0, sizeof(*r));
    r->num = num;
    // A back buffer nobody else holds goes with its primary; one with a nonzero count stays until
    // the game releases it.
    if (back && back->in_use && gm_rd32(back->obj + 4) == 0) surf_free(back);
}

// ---------------------------------------------------------------- creation

// Explicit RGB format of a creation desc; 1 when it was taken.
static int desc_format(surf_rec* r, uint32_t desc) {
    uint32_t pf = desc + DESC_PIXELFORMAT;
    uint32_t fl = gm_rd32(pf + PF_FLAGS), bits = gm_rd32(pf + PF_BITCOUNT), rm = gm_rd32(pf + PF_RMASK);
    // Returning 0 leaves the display format from surf_alloc in place. A zero red mask is refused
    // as well as an unsupported bit count.
    if (!(fl & DDPF_RGB) || (bits != 16 && bits != 24 && bits != 32) || rm == 0) return 0;
    uint32_t am = (fl & DDPF_ALPHAPIXELS) ? gm_rd32(pf + PF_AMASK) : 0;
    set_format(r, (int32_t)bits, rm, gm_rd32(pf + PF_GMASK), gm_rd32(pf + PF_BMASK), am);
    return 1;
}

// Extra columns on each side, 0 for an ordinary surface. Surface and display mode must both be
// 800x600 and the view wide.
static uint32_t wide_margin_for(int32_t w, int32_t h, uint32_t caps) {
    // Only the presence of the variables counts, not their value, and QUORB_NO_WIDE_SURF wins over
    // QUORB_WIDE_SURF.
    if (!getenv("QUORB_WIDE_SURF") || getenv("QUORB_NO_WIDE_SURF")) return 0;
    if (w != WIDE_GAME_W || h != WIDE_GAME_H || g_dd_w != WIDE_GAME_W || g_dd_h != WIDE_GAME_H) return 0;
    if (!(caps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE))) return 0;
    if (g_view_probe() != GFX_VIEW_WIDE) return 0;
    int lw = g_logical_w_probe();
    // Halving rounds down: a logical width of 1067 gives 267 / 2 = 133 columns a side, so the
    // surface is 1066 wide.
    return lw > WIDE_GAME_W ? (uint32_t)(lw - WIDE_GAME_W) / 2u : 0u;
}

void dd_CreateSurface(guest_cpu* cpu) {
    uint32_t desc = ARG(1), result = ARG(2);
    uint32_t flags = gm_rd32(desc + DESC_FLAGS);
    uint32_t caps = (flags & DDSD_CAPS) ? gm_rd32(desc + DESC_CAPS) : DDSCAPS_OFFSCREENPLAIN;
    int32_t w = (flags & DDSD_WIDTH) ? gm_rdi32(desc + DESC_WIDTH) : 0;
    int32_t h = (flags & DDSD_HEIGHT) ? gm_rdi32(desc + DESC_HEIGHT) : 0;
    if (const uint32_t refused = g_dd_surface_refusal ? g_dd_surface_refusal(caps) : 0) {
        RET(3, refused);
        return;
    }
    const int primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
    // The primary always takes the size of the display mode, whatever the description says.
    if (primary) { w = g_dd_w; h = g_dd_h; }
    // For other surfaces a width or height not flagged in the description is 0 here, and so is
    // refused.
    if (w < 1 || w > DD_MAX_SIDE || h < 1 || h > DD_MAX_SIDE) {
        SDL_Log("dx7: CreateSurface com tamanho inválido %dx%d (flags 0x%x, caps 0x%x)", w, h, flags, caps);
        RET(3, DX_E_INVALIDARG);
        return;
    }
    uint32_t m = wide_margin_for(w, h, caps);
    surf_rec* r = surf_alloc(w + 2 * (int32_t)m, h, caps);
    if (!r) { RET(3, DX_E_OUTOFMEMORY); return; }
    // Set after surf_alloc, which clears the record, and before surf_finish, which adds room for
    // the margin. vis_w goes back to the width asked for, as surf_alloc stored the widened one.
    r->wide_margin = m;
    r->vis_w = (uint32_t)w;
    // The primary skips this and keeps the display format. An unsupported format is only logged
    // and creation goes on.
    if (!primary && (flags & DDSD_PIXELFORMAT) && !desc_format(r, desc))
        SDL_Log("dx7: CreateSurface com formato de pixel não suportado (flags 0x%x, %u bits): usando o da tela",
                gm_rd32(desc + DESC_PIXELFORMAT + PF_FLAGS), gm_rd32(desc + DESC_PIXELFORMAT + PF_BITCOUNT));
    if (surf_finish(r) != 0) { RET(3, DX_E_OUTOFMEMORY); return; }
    if (flags & DDSD_CKSRCBLT) {
        r->ck_on = 1;
        r->ck = gm_rd32(desc + DESC_CKSRC_LO);
    }
    if (primary) {
        g_primary = r;
        // Any nonzero count gives one back buffer.
        if ((flags & DDSD_BACKBUFFERCOUNT) && gm_rd32(desc + DESC_BACKBUFFERS) != 0) {
            // The back buffer inherits the memory and 3D caps of its primary, and shares its
            // margin so that both have the same layout.
            uint32_t bcaps = (caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY)) |
                             DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP;
            surf_rec* b = surf_alloc(g_dd_w + 2 * (int32_t)m, g_dd_h, bcaps);
            if (!b) { RET(3, DX_E_OUTOFMEMORY); return; }
            b->wide_margin = m;
            b->vis_w = (uint32_t)g_dd_w;
            if (surf_finish(b) != 0) { RET(3, DX_E_OUTOFMEMORY); return; }
            gm_wr32(b->obj + 4, 0);  // held by the primary, not by the game
            b->front = r;
            r->back = b;
        }
    }
    SDL_Log("dx7: CreateSurface %dx%d %d bpp caps 0x%x%s -> #%d%s", (int)r->vis_w, r->h, r->bpp, caps,
            r->back ? " + back buffer" : "", (int)r->num, m > 0 ? " (larga: widescreen)" : "");
    dx_put(result, r->obj);
    RET(3, DX_S_OK);
}

// Writes the low byte first and exactly bypp bytes, so a 24-bit pixel does not spill into its
// neighbour.
static void store_pixel(uint8_t* p, uint32_t bypp, uint32_t v) {
    p[0] = (uint8_t)v;
    if (bypp > 1) p[1] = (uint8_t)(v >> 8);
    if (bypp > 2) p[2] = (uint8_t)(v >> 16);
    if (bypp > 3) p[3] = (uint8_t)(v >> 24);
}

// Decodes a BMP or PNG to RGBA, scales it to the size asked for and packs it into a new surface.
// The description serves as input and is then overwritten with the result. The name and the
// decoded image must be freed on every way out.
void dd_CreateSurfaceFromFile(guest_cpu* cpu) {
    uint32_t name_b = ARG(1), desc = ARG(2), result = ARG(3);
    char* name = bstr_to_utf8(name_b);
    FILE* f = vfs_fopen(name, "rb");
    if (!f) {
        SDL_Log("dx7: CreateSurfaceFromFile: não abriu \"%s\" (de 0x%08x)", name, hf_retaddr(cpu));
        free(name);
        RET(4, DX_E_FAIL);
        return;
    }
    size_t len = 0;
    uint8_t* bytes = hostfile_read_all(f, FILE_MAX_BYTES, &len);
    fclose(f);
    // Remembers whether reading worked, so the message below can tell a short read from a decoding
    // failure.
    int ok = bytes != nullptr;
    int iw = 0, ih = 0;
    uint8_t* img = ok ? img_decode_rgba(bytes, len, IMG_BMP | IMG_PNG, &iw, &ih) : nullptr;
    free(bytes);
    if (!img) {
        SDL_Log("dx7: CreateSurfaceFromFile: \"%s\" não é um BMP suportado (%s)", name,
                ok ? stbi_failure_reason() : "leitura incompleta");
        free(name);
        RET(4, DX_E_FAIL);
        return;
    }
    uint32_t flags = gm_rd32(desc + DESC_FLAGS);
    uint32_t caps = (flags & DDSD_CAPS) ? gm_rd32(desc + DESC_CAPS) : DDSCAPS_OFFSCREENPLAIN;
    int32_t dw = gm_rdi32(desc + DESC_WIDTH), dh = gm_rdi32(desc + DESC_HEIGHT);
    // Each side is chosen on its own: 0 or less takes the image's side, anything else scales to
    // it.
    int32_t w = dw >= 1 ? dw : iw, h = dh >= 1 ? dh : ih;
    // Same bound as CreateSurface: an unbounded size would wrap the pixel block.
    if (w < 1 || w > DD_MAX_SIDE || h < 1 || h > DD_MAX_SIDE) {
        SDL_Log("dx7: CreateSurfaceFromFile com tamanho inválido %dx%d (flags 0x%x, caps 0x%x)", w, h, flags, caps);
        img_free(img);
        free(name);
        RET(4, DX_E_INVALIDARG);
        return;
    }
    surf_rec* r = surf_alloc(w, h, caps);
    if (!r) {
        img_free(img);
        free(name);
        RET(4, DX_E_OUTOFMEMORY);
        return;
    }
    if (flags & DDSD_PIXELFORMAT) desc_format(r, desc);
    if (surf_finish(r) != 0) {
        img_free(img);
        free(name);
        RET(4, DX_E_OUTOFMEMORY);
        return;
    }
    uint8_t* px = gmem_range(r->pixels, (uint64_t)r->pitch * (uint64_t)r->h, "dx7: CreateSurfaceFromFile");
    if (px) {
        for (int32_t y = 0; y < h; y++) {
            // Nearest source row, rounded down: 100 rows into 50 makes row 49 read row 98. As y <
            // h, the result stays below ih. The product is in 64 bits so that it cannot overflow.
            int64_t sy = h == ih ? y : (int64_t)y * ih / h;
            const uint8_t* srow = img + (size_t)sy * (size_t)iw * 4;
            uint8_t* drow = px + (size_t)y * r->pitch;
            for (int32_t x = 0; x < w; x++) {
                int64_t sx = w == iw ? x : (int64_t)x * iw / w;
                const uint8_t* s = srow + (size_t)sx * 4;
                // The file's own alpha is ignored; every pixel is packed as opaque.
                uint32_t argb = 0xFF000000u | (uint32_t)s[0] << 16 | (uint32_t)s[1] << 8 | s[2];
                store_pixel(drow + (size_t)x * r->bypp, r->bypp, dx_pack(r, argb));
            }
        }
    }
    img_free(img);
    r->changes++;
    // The key has to be read before write_desc wipes the description, and being set by then it is
    // also reported back in it.
    if (flags & DDSD_CKSRCBLT) {
        r->ck_on = 1;
        r->ck = gm_rd32(desc + DESC_CKSRC_LO);
    }
    write_desc(r, desc, 0);
    SDL_Log("dx7: CreateSurfaceFromFile \"%s\" %dx%d (arquivo %dx%d) caps 0x%x -> #%d", name, w, h, iw, ih, caps,
            (int)r->num);
    free(name);
    dx_put(result, r->obj);
    RET(4, DX_S_OK);
}

// ---------------------------------------------------------------- DirectDraw7

void dd_CreateClipper(guest_cpu* cpu) {
    uint32_t o = vbo_new(k_clip, DX_OBJ_SIZE);
    if (!o) { RET(3, DX_E_OUTOFMEMORY); return; }
    dx_put(ARG(2), o);
    RET(3, DX_S_OK);
}

// Accepts the call and does nothing. The object is argument word 0 and is included in the count
// given to RET, hence 1 for a method without arguments.
void dd_Stub(guest_cpu* cpu) { RET(1, DX_S_OK); }

// Only logs; neither the window nor the flags are kept.
void dd_SetCooperativeLevel(guest_cpu* cpu) {
    uint32_t hwnd = ARG(1), flags = ARG(2);
    SDL_Log("dx7: SetCooperativeLevel(hwnd=0x%x, flags=0x%x)%s", hwnd, flags, (flags & 1u) ? " tela cheia" : " janela");
    RET(3, DX_S_OK);
}

// Affects surfaces created afterwards: the primary's size and the default format. The refresh rate
// is only logged.
void dd_SetDisplayMode(guest_cpu* cpu) {
    int32_t w = ARGI(1), h = ARGI(2), bpp = ARGI(3), hz = ARGI(4);
    SDL_Log("dx7: SetDisplayMode(%d, %d, %d bpp, %d Hz)", w, h, bpp, hz);
    // The bounds are inclusive, and a refused mode leaves the previous one in force.
    if (w < 320 || w > 4096 || h < 200 || h > 4096 || (bpp != 16 && bpp != 32)) {
        RET(6, DDERR_INVALIDMODE);
        return;
    }
    g_dd_w = w;
    g_dd_h = h;
    g_dd_bpp = bpp;
    RET(6, DX_S_OK);
}

void dd_TestCooperativeLevel(guest_cpu* cpu) {
    dx_put(ARG(1), 0);
    RET(2, DX_S_OK);
}

// The window is not recorded.
void clip_SetHWnd(guest_cpu* cpu) { RET(2, DX_S_OK); }

// ---------------------------------------------------------------- surface

void surf_Release(guest_cpu* cpu) {
    uint32_t obj = ARG(0);
    surf_rec* r = dx_surf(obj);
    if (!r) {
        dx_bad_surface(cpu, obj);
        RET(1, DX_E_INVALIDARG);
        return;
    }
    // A count already at 0 stays there and does not wrap round.
    uint32_t before = gm_rd32(obj + 4), n = before ? before - 1 : 0;
    gm_wr32(obj + 4, n);
    // A back buffer still attached to its front is kept even at 0, so the game can release it and
    // fetch it again; surf_free on the front disposes of it.
    if (before <= 1 && !r->front) surf_free(r);
    // Returns the remaining count, not a status code.
    RET(1, n);
}

void surf_GetAttachedSurface(guest_cpu* cpu) {
    uint32_t obj = ARG(0), caps = ARG(1), result = ARG(2);
    surf_rec* r = dx_surf(obj);
    if (!r) { dx_bad_surface(cpu, obj); RET(3, DX_E_INVALIDARG); return; }
    // The requested caps matter only to the refusal hook; otherwise the back buffer is returned
    // whatever was asked for.
    if (const uint32_t refused = g_dd_surface_refusal && caps ? g_dd_surface_refusal(gm_rd32(caps)) : 0) {
        RET(3, refused);
        return;
    }
    if (!r->back) {
        SDL_Log("dx7: GetAttachedSurface sem back buffer");
        RET(3, DDERR_NOTFOUND);
        return;
    }
    // The game receives its own reference, to be given back through Release.
    gm_wr32(r->back->obj + 4, gm_rd32(r->back->obj + 4) + 1);
    dx_put(result, r->back->obj);
    RET(3, DX_S_OK);
}

void surf_GetPixelFormat(guest_cpu* cpu) {
    uint32_t obj = ARG(0), pf = ARG(1);
    surf_rec* r = dx_surf(obj);
    if (!r) { dx_bad_surface(cpu, obj); RET(2, DX_E_INVALIDARG); return; }
    if (pf) write_pixelformat(r, pf);
    RET(2, DX_S_OK);
}

void surf_GetSurfaceDesc(guest_cpu* cpu) {
    uint32_t obj = ARG(0), desc = ARG(1);
    surf_rec* r = dx_surf(obj);
    if (!r) { dx_bad_surface(cpu, obj); RET(2, DX_E_INVALIDARG); return; }
    if (desc) write_desc(r, desc, 0);
    RET(2, DX_S_OK);
}

// Answers 0 without looking the surface up.
void surf_isLost(guest_cpu* cpu) {
    dx_put(ARG(1), 0);
    RET(2, DX_S_OK);
}

void surf_SetClipper(guest_cpu* cpu) {
    uint32_t obj = ARG(0);
    surf_rec* r = dx_surf(obj);
    if (!r) { dx_bad_surface(cpu, obj); RET(2, DX_E_INVALIDARG); return; }
    // Only whether a clipper is set is stored, so no reference to the object is taken; null
    // removes the mark.
    r->clipper = ARG(1) != 0;
    RET(2, DX_S_OK);
}

void surf_SetColorKey(guest_cpu* cpu) {
    uint32_t obj = ARG(0), flags = ARG(1), key = ARG(2);
    surf_rec* r = dx_surf(obj);
    if (!r) { dx_bad_surface(cpu, obj); RET(3, DX_E_INVALIDARG); return; }
    if (flags & DDCKEY_SRCBLT) {
        // A null key switches keying off and leaves the old value in ck.
        r->ck_on = key != 0;
        // Only the first word of the key range is used, so write_desc reports the same value for
        // low and high.
        if (key) r->ck = gm_rd32(key);
        // Counted as a change although no pixel differs, because the key alters how the surface is
        // drawn.
        r->changes++;
    } else {
        SDL_Log("dx7: SetColorKey com flags 0x%x ignorado", flags);
    }
    RET(3, DX_S_OK);
}
