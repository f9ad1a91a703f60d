// Alpha textures made from a colour picture and its mask picture, and the
// one-pixel trim of a picture-table entry.
#include <cmath>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/datafiles/datafiles.h"
#include "game/datafiles/datafiles_internal.h"
#include "vbrt/safearray.h"
#include "vbrt/vbnum.h"

namespace {

// Double literals of the image the pixel formulas scale with.
enum : uint32_t {
    // These are addresses of the doubles, not their values; fill_texture reads the values through
    // gk_lit_r8.
    LIT_L68 = 0x402C68u, LIT_L70 = 0x402C70u, LIT_L78 = 0x402C78u, LIT_L80 = 0x402C80u, LIT_L90 = 0x401890u,
};
enum : uint32_t {
    DEPTH_16 = 16, DEPTH_32 = 32,
    TEX_FLAGS = 0x1007u,            // caps, height, width and pixel format valid
    TEX_PF_FLAGS = 0x41u,           // RGB with alpha pixels
    RED_32 = 0x00FF0000u, GREEN_32 = 0x0000FF00u, BLUE_32 = 0x000000FFu, ALPHA_32 = 0xFF000000u,
    RED_16 = 0x0F00u, GREEN_16 = 0x00F0u, BLUE_16 = 0x000Fu, ALPHA_16 = 0xF000u,
    LOCK_WAIT_NOSYSLOCK = 0x801u,
    // 5-6-5 fields and the integer scales of the 16-bit pass.
    BLUE_565 = 0x1Fu, GREEN_565 = 0x7E0u, RED_565 = 0xF800u,
    // GREEN_565_FULL is the largest green field left in place, 63 * 32 = 2016, so green can be
    // scaled without shifting it down first. NIBBLE_SHIFT is a multiplier that moves a value up
    // four bits, not a shift count.
    BYTE_FULL = 255u, BLUE_565_FULL = 31u, GREEN_565_FULL = 2016u, NIBBLE_FULL = 15u, NIBBLE_SHIFT = 16u,
    WORDS = 4,
    // Frame.
    F_CDESC = 0, F_TDESC = 232, F_RECT = 464, F_PF = 480, F_TMP_C = 608, F_TMP_M = 612, F_COLOUR = 616,
    F_MASK = 620, F_TEX = 624, F_RESULT = 628, F_NEW = 632, F_SIZE = 636,
};

// A two-dimensional Byte array read once from its descriptor: element (i, j)
// by address, 0 outside it.
struct bytes2 {
    uint32_t data = 0;
    int64_t lb1 = 0, lb2 = 0, n1 = 0, n2 = 0;
    // The first index varies fastest, as in a SAFEARRAY: with lower bounds 0 and n1 = 8, element
    // (3, 2) is at data + 3 + 8 * 2 = data + 19. Callers must test for 0 before reading or writing
    // through the result.
    uint32_t at(int64_t i, int64_t j) const {
        int64_t a = i - lb1, b = j - lb2;
        if (a < 0 || a >= n1 || b < 0 || b >= n2) return 0;
        return data + (uint32_t)(a + n1 * b);
    }
};
// 1 when the variable holds a usable two-dimensional Byte array.
int bytes2_of(uint32_t var, bytes2* a) {
    uint32_t sa = gk_dyn(var);
    if (!sa || gm_rd16(sa + SA_CDIMS) != 2 || gm_rd32(sa + SA_CBELEMENTS) != 1 || !gm_rd32(sa + SA_PVDATA)) return 0;
    int32_t l1, u1, l2, u2;
    if (sa_bounds(sa, 1, &l1, &u1) != 0 || sa_bounds(sa, 2, &l2, &u2) != 0) return 0;
    a->data = gm_rd32(sa + SA_PVDATA);
    a->lb1 = l1;
    a->lb2 = l2;
    // The extents are computed in 64 bits so that extreme bounds cannot overflow. An upper bound
    // one below the lower one gives 0, which the return below reports as unusable.
    a->n1 = (int64_t)u1 - l1 + 1;
    a->n2 = (int64_t)u2 - l2 + 1;
    return a->n1 > 0 && a->n2 > 0;
}


// Lock, locked array copied into `copy`, Unlock (step 8 and 10).
void copy_pixels(guest_cpu* cpu, uint32_t surface, uint32_t rect, uint32_t desc, uint32_t tmp, uint32_t copy) {
    // The copy has to be taken between Lock and Unlock, while the locked array is valid. After
    // that the pixel pass reads only `copy`, so the surface need not stay locked.
    gk_method(cpu, surface, DF_SURF_LOCK, {rect, desc, LOCK_WAIT_NOSYSLOCK, 0}, GK_IFACE_DDSURFACE7);
    gk_method(cpu, surface, DF_SURF_GETLOCKEDARRAY, {tmp}, GK_IFACE_DDSURFACE7);
    gk_import(cpu, "__vbaAryCopy", {copy, tmp});
    gk_method(cpu, surface, DF_SURF_UNLOCK, {rect}, GK_IFACE_DDSURFACE7);
}

// Only the bit count and the four masks change here. The size, flags and caps stay, so the same
// descriptor can be switched from 32 to 16 bits for a second attempt.
void texture_format(uint32_t desc, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    gm_wr32(desc + DF_DESC_PF_BITS, bits);
    gm_wr32(desc + DF_DESC_PF_RED, r);
    gm_wr32(desc + DF_DESC_PF_GREEN, g);
    gm_wr32(desc + DF_DESC_PF_BLUE, b);
    gm_wr32(desc + DF_DESC_PF_ALPHA, a);
}

// Step 12. Pixels whose bytes lie outside one of the arrays are left out; an
// empty array leaves the whole pass out.
void fill_texture(guest_cpu* cpu, uint32_t me, const gk_frame& f, uint32_t mask_depth) {
    bytes2 C, M, T;
    // All three arrays are checked before the first write, so the texture is left untouched when
    // one is unusable.
    if (!bytes2_of(f.at(F_COLOUR), &C) || !bytes2_of(f.at(F_MASK), &M) || !bytes2_of(f.at(F_TEX), &T)) return;
    const int64_t W = gm_rdi32(f.at(F_TDESC) + DF_DESC_WIDTH), H = gm_rdi32(f.at(F_TDESC) + DF_DESC_HEIGHT);
    const double l68 = gk_lit_r8(LIT_L68), l70 = gk_lit_r8(LIT_L70), l78 = gk_lit_r8(LIT_L78);
    const double l80 = gk_lit_r8(LIT_L80), l90 = gk_lit_r8(LIT_L90);
    const uint32_t depth_cell = me + me::AlphaTextureDepth;
    for (int64_t y = 0; y <= H - 1; y++) {
        // x is the byte offset of a 16-bit pixel in its row, and 2 * x that of a 32-bit one. With
        // W = 4, x runs 0, 2, 4, 6 and the 32-bit offsets are 0, 4, 8, 12. A width of 0 gives no
        // pass.
        for (int64_t x = 0; x <= 2 * W - 2; x += 2) {
            const int tex32 = gm_rdi32(depth_cell) != (int32_t)DEPTH_16;
            // The mask's depth also decides how the colour bytes are read, so both pictures must
            // have the same depth. Depths other than 16 are read as four bytes a pixel.
            if (mask_depth == DEPTH_16) {
                uint32_t c0 = C.at(x, y), c1 = C.at(x + 1, y), m0 = M.at(x, y);
                if (!c0 || !c1 || !m0) continue;
                if (tex32) {
                    uint32_t t0 = T.at(2 * x, y), t1 = T.at(2 * x + 1, y), t2 = T.at(2 * x + 2, y), t3 = T.at(2 * x + 3, y);
                    if (!t0 || !t1 || !t2 || !t3) continue;
                    // The low five bits of the mask's first byte are its blue field, stretched to
                    // 0..255 by integer division: 31 gives 255 and 16 gives 4080 / 31 = 131.
                    gm_wr8(t3, (uint8_t)(((gm_rd8(m0) & BLUE_565) * BYTE_FULL) / BLUE_565_FULL));
                    // The low byte comes first in memory: bytes 1F F8 make the pixel F81F.
                    uint32_t p = (uint32_t)gm_rd8(c1) * 256u | gm_rd8(c0);
                    gm_wr8(t0, (uint8_t)(((p & BLUE_565) * BYTE_FULL) / BLUE_565_FULL));
                    // Green is scaled in place: a field of 0x0400 gives 1024 * 255 / 2016 = 129,
                    // and the full field gives 255.
                    gm_wr8(t1, (uint8_t)(((p & GREEN_565) * BYTE_FULL) / GREEN_565_FULL));
                    // Red is also used unshifted. The floor drops the fraction before gk_fpui1
                    // converts; the formulas for a 16-bit texture have no floor and leave the
                    // fraction to gk_fpui1.
                    gm_wr8(t2, gk_fpui1(cpu, std::floor((double)(p & RED_565) / l78 * l68)));
                } else {
                    uint32_t t0 = T.at(x, y), t1 = T.at(x + 1, y);
                    if (!t0 || !t1) continue;
                    uint32_t p = (uint32_t)gm_rd8(c1) * 256u | gm_rd8(c0);
                    // The high byte of a 4-4-4-4 pixel carries alpha in its upper nibble and red
                    // in its lower one, so alpha 15 with red 3 gives 15 * 16 + 3 = 0xF3. The low
                    // byte pairs green and blue the same way.
                    uint32_t hi = (uint32_t)gk_fpui1(cpu, (double)((gm_rd8(m0) & BLUE_565) * NIBBLE_FULL) / l80) * NIBBLE_SHIFT |
                                  gk_fpui1(cpu, (double)(p & RED_565) / l78 * l90);
                    gm_wr8(t1, (uint8_t)hi);
                    uint32_t lo = (uint32_t)gk_fpui1(cpu, (double)((p & GREEN_565) * NIBBLE_FULL) / l70) * NIBBLE_SHIFT |
                                  gk_fpui1(cpu, (double)((p & BLUE_565) * NIBBLE_FULL) / l80);
                    gm_wr8(t0, (uint8_t)lo);
                }
            } else {
                // Bytes 0, 1 and 2 are blue, green and red. The colour picture's fourth byte is
                // not used, as alpha comes from the mask's blue byte.
                uint32_t c0 = C.at(2 * x, y), c1 = C.at(2 * x + 1, y), c2 = C.at(2 * x + 2, y), m0 = M.at(2 * x, y);
                if (!c0 || !c1 || !c2 || !m0) continue;
                if (tex32) {
                    uint32_t t0 = T.at(2 * x, y), t1 = T.at(2 * x + 1, y), t2 = T.at(2 * x + 2, y), t3 = T.at(2 * x + 3, y);
                    if (!t0 || !t1 || !t2 || !t3) continue;
                    gm_wr8(t3, gm_rd8(m0));
                    gm_wr8(t0, gm_rd8(c0));
                    gm_wr8(t1, gm_rd8(c1));
                    gm_wr8(t2, gm_rd8(c2));
                } else {
                    // The target pixel takes two bytes against four in the source, hence x here
                    // and 2 * x above.
                    uint32_t t0 = T.at(x, y), t1 = T.at(x + 1, y);
                    if (!t0 || !t1) continue;
                    uint32_t hi = (uint32_t)gk_fpui1(cpu, (double)(gm_rd8(m0) * NIBBLE_FULL) / l68) * NIBBLE_SHIFT +
                                  gk_fpui1(cpu, (double)(gm_rd8(c2) * NIBBLE_FULL) / l68);
                    gm_wr8(t1, (uint8_t)hi);
                    uint32_t lo = (uint32_t)gk_fpui1(cpu, (double)(gm_rd8(c1) * NIBBLE_FULL) / l68) * NIBBLE_SHIFT +
                                  gk_fpui1(cpu, (double)(gm_rd8(c0) * NIBBLE_FULL) / l68);
                    gm_wr8(t0, (uint8_t)lo);
                }
            }
        }
    }
}

}  // namespace

// (Me, &colour surface, &mask surface, &result): a texture with the colour
// picture's colours and the mask's blue channel as alpha, or the colour
// surface itself when no texture can be made.
void g_004F2390(guest_cpu* cpu) {
    gk_frame f(cpu, F_SIZE);
    uint32_t me = f.arg(0), colour = gm_rd32(f.arg(1)), mask = gm_rd32(f.arg(2)), out = f.arg(3);
    uint32_t dd = gm_rd32(gd::DirectDrawObject);
    uint32_t cdesc = f.at(F_CDESC), tdesc = f.at(F_TDESC), rect = f.at(F_RECT);
    // 1, 2.
    df_on_error(cpu, DF_ON_ERROR_RESUME);
    gk_method(cpu, colour, DF_SURF_GETSURFACEDESC, {cdesc}, GK_IFACE_DDSURFACE7);
    // 3.
    gm_wr32(tdesc + DF_DESC_FLAGS, TEX_FLAGS);
    gm_wr32(tdesc + DF_DESC_HEIGHT, gm_rd32(cdesc + DF_DESC_HEIGHT));
    gm_wr32(tdesc + DF_DESC_WIDTH, gm_rd32(cdesc + DF_DESC_WIDTH));
    gm_wr32(tdesc + DF_DESC_PF_FLAGS, TEX_PF_FLAGS);
    texture_format(tdesc, DEPTH_32, RED_32, GREEN_32, BLUE_32, ALPHA_32);
    gm_wr32(tdesc + DF_DESC_CAPS, DF_CAPS_TEXTURE);
    gm_wr32(tdesc + DF_DESC_CAPS2, 0);
    // 4, 5: 32 bits unless the display or an earlier texture says 16.
    int made = 0;
    // A depth of 16 kept in the object from an earlier fallback skips the 32-bit attempt, so later
    // textures go straight to 16 bits.
    if (gm_rdi32(gd::ColorDepth) != (int32_t)DEPTH_16 && gm_rdi32(me + me::AlphaTextureDepth) != (int32_t)DEPTH_16) {
        // The cell is cleared so that a create call that stores nothing leaves null, not a stale
        // pointer, for gk_obj_set.
        gm_wr32(f.at(F_NEW), 0);
        gk_method(cpu, dd, DF_DD_CREATESURFACE, {tdesc, f.at(F_NEW)}, GK_IFACE_DIRECTDRAW7);
        gk_obj_set(cpu, f.at(F_RESULT), gm_rd32(f.at(F_NEW)));
        if (gk_err_number(cpu) == 0) {
            gm_wr32(me + me::AlphaTextureDepth, DEPTH_32);
            made = 1;
        }
    }
    if (!made) {
        // An error left by the 32-bit attempt would make the check after the second create fail
        // even if that create succeeded.
        gk_err_clear(cpu);
        texture_format(tdesc, DEPTH_16, RED_16, GREEN_16, BLUE_16, ALPHA_16);
        gm_wr32(f.at(F_NEW), 0);
        gk_method(cpu, dd, DF_DD_CREATESURFACE, {tdesc, f.at(F_NEW)}, GK_IFACE_DIRECTDRAW7);
        gk_obj_set(cpu, f.at(F_RESULT), gm_rd32(f.at(F_NEW)));
        if (gk_err_number(cpu) == 0) {
            gm_wr32(me + me::AlphaTextureDepth, DEPTH_16);
            made = 1;
        }
    }
    // The fallback result is the caller's own surface, so it takes an extra reference, unlike a
    // newly created one.
    if (!made) {
        // 6.
        gk_obj_set_addref(cpu, f.at(F_RESULT), colour);
    } else {
        uint32_t texture = gm_rd32(f.at(F_RESULT));
        // 7-11.
        gm_wr32(rect + 8, gm_rd32(tdesc + DF_DESC_WIDTH));
        gm_wr32(rect + 12, gm_rd32(tdesc + DF_DESC_HEIGHT));
        copy_pixels(cpu, colour, rect, cdesc, f.at(F_TMP_C), f.at(F_COLOUR));
        gk_method(cpu, mask, DF_SURF_GETPIXELFORMAT, {f.at(F_PF)}, GK_IFACE_DDSURFACE7);
        uint32_t mask_depth = gm_rd32(f.at(F_PF) + DF_PF_BITS);
        // Reusing cdesc is possible because its height and width were already copied to tdesc.
        copy_pixels(cpu, mask, rect, cdesc, f.at(F_TMP_M), f.at(F_MASK));
        // The texture is not run through copy_pixels, since the pass must write into the locked
        // array itself; Unlock therefore comes after fill_texture.
        gk_method(cpu, texture, DF_SURF_LOCK, {rect, tdesc, LOCK_WAIT_NOSYSLOCK, 0}, GK_IFACE_DDSURFACE7);
        gk_method(cpu, texture, DF_SURF_GETLOCKEDARRAY, {f.at(F_TEX)}, GK_IFACE_DDSURFACE7);
        // 12, 13.
        fill_texture(cpu, me, f, mask_depth);
        gk_method(cpu, texture, DF_SURF_UNLOCK, {rect}, GK_IFACE_DDSURFACE7);
    }
    // 14.
    static const uint32_t arrays[] = {F_TMP_C, F_TMP_M, F_COLOUR, F_MASK, F_TEX};
    // Cells still null are skipped, which covers the path where no texture was made and no surface
    // was locked.
    for (uint32_t a : arrays)
        if (gm_rd32(f.at(a))) gk_import(cpu, "__vbaAryDestruct", {0, f.at(a)});
    // The reference in F_RESULT passes to the caller by a plain write, so it must not also be
    // released here.
    gm_wr32(out, gm_rd32(f.at(F_RESULT)));
    f.ret(WORDS, 0);
}

// (Me, &index): the entry one pixel smaller; its quad is left as it is.
void g_004F5EA0(guest_cpu* cpu) {
    static gk_site site = {"g_004F5EA0 SpriteDefs", 0};
    gk_frame f(cpu, 4);  // the lock temporary
    uint32_t sa = gk_dyn(gd::SpriteDefs);
    // The array stays locked while the entry is edited, so it cannot be resized under the element
    // reference.
    gk_import(cpu, "__vbaAryLock", {f.at(0), sa});
    gk_ref e = gk_index(sa, gm_rdi32(f.arg(1)), &site);
    using R = rec::SpriteDefRecord;
    using RC = rec::RectRecord;
    // Each call trims again, so two calls take off two pixels. A 32 by 32 entry becomes 31 by 31,
    // and a size of 0 would wrap to 0xFFFF.
    e.wr16(R::TexHeight, (uint16_t)(e.rdi16(R::TexHeight) - 1));
    e.wr16(R::TexWidth, (uint16_t)(e.rdi16(R::TexWidth) - 1));
    // Only the bottom and right edges move, keeping the source's top left corner fixed and its
    // extent in step with the new size.
    e.wr32(R::SrcRect + RC::Bottom, (uint32_t)(e.rdi32(R::SrcRect + RC::Bottom) - 1));
    e.wr32(R::SrcRect + RC::Right, (uint32_t)(e.rdi32(R::SrcRect + RC::Right) - 1));
    gk_import(cpu, "__vbaAryUnlock", {f.at(0)});
    f.ret(2, 0);
}
