// The picture table: the loader that adds a picture file to SpriteDefs (or
// finds it there by name), and the steps it shares with the surface reload.
#include <cstdlib>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/datafiles/datafiles.h"
#include "game/datafiles/datafiles_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

// String literals of the image the loader uses.
enum : uint32_t {
    LIT_LOG_OPEN = 0x410AECu,       // game log: before the file name of every load
    LIT_LOG_OPEN_END = 0x410B0Cu,   // game log: after it
    LIT_LOG_SYSTEM = 0x410B20u,     // game log: before the relative name of a picture made in system memory
    LIT_LOG_MADE = 0x410AD4u,       // game log: a new entry's surface is made
    LIT_LOG_DONE = 0x410CACu,       // game log: a new entry is complete
    LIT_MARKER = 0x410634u,         // two characters ending a picture name that is to be inverted
    LIT_MASK_END = 0x410A30u,       // replaces the last four characters to name the mask picture
    LIT_TEXTURE_END = 0x410A40u,    // three-character ending of a texture made without a mask
    LIT_LOG_FATAL = 0x410BC0u,      // game log: a texture that can be made neither way
    LIT_MSG_FATAL = 0x410BF4u,      // message box text of that case
    LIT_EMPTY = lit::EmptyString,   // what Dir answers when nothing matches
};
enum : uint32_t {
    GAME_QUITTING = 10,
    DIR_HIDDEN = 2,
    MB_OK_ONLY = 0,
    MARKER_CHARS = 2, EXTENSION_CHARS = 4, TEXTURE_END_CHARS = 3,
    WORDS = 9,
    // Frame of g_004F3700.
    F_DESC = 0, F_KEY = 232, F_NEW = 240, F_COLOUR = 244, F_MASK = 248, F_HDC = 252, F_VAR = 256, F_VAR2 = 272,
    F_STR = 288, F_SIZE = 292,
};

using R = rec::SpriteDefRecord;
using RC = rec::RectRecord;

// The record at index i of SpriteDefs (read from the descriptor at every use).
uint32_t sprite_def(int32_t i) { return gk_elem(gk_dyn(gd::SpriteDefs), i); }

// CLng of an optional source-edge argument, or `fallback` when it is missing.
int32_t edge_or(guest_cpu* cpu, uint32_t arg, int32_t fallback) {
    if (var_is_missing(arg)) return fallback;
    return (int32_t)gk_import(cpu, "__vbaI4Var", {arg});
}

// The plain-surface branches: video memory first, system memory on failure.
void make_plain(guest_cpu* cpu, const gk_frame& f, uint32_t rec, uint32_t file, uint32_t name, int32_t key) {
    uint32_t desc = f.at(F_DESC);
    gm_wr32(desc + DF_DESC_FLAGS, DF_FLAGS_SIZE_CAPS);
    gm_wr32(desc + DF_DESC_CAPS, DF_CAPS_VIDEO_PLAIN);
    df_on_error(cpu, DF_ON_ERROR_RESUME);
    df_surface_from_file(cpu, rec + R::Surface, file, desc);
    if (gk_err_number(cpu) != 0) {
        gk_err_clear(cpu);
        gm_wr32(desc + DF_DESC_CAPS, DF_CAPS_SYSTEM_PLAIN);
        df_on_error(cpu, DF_ON_ERROR_HANDLER);
        df_surface_from_file(cpu, rec + R::Surface, file, desc);
        if (gk_log_on()) {
            int32_t rel = (int32_t)bstr_len(gm_rd32(name)) - (int32_t)bstr_len(gm_rd32(gd::AppFolder));
            uint32_t tail = gk_right(gm_rd32(name), (uint32_t)rel);
            gk_log_cat(cpu, gk_lit_bstr(LIT_LOG_SYSTEM), tail);
            bstr_free(tail);
        }
    } else {
        df_on_error(cpu, DF_ON_ERROR_HANDLER);
    }
    df_set_key(cpu, gm_rd32(rec + R::Surface), f.at(F_KEY), (uint32_t)key);
    gk_method(cpu, gm_rd32(rec + R::Surface), DF_SURF_SETFORECOLOR, {0}, GK_IFACE_DDSURFACE7);
    gm_wr16(rec + R::TexWidth, (uint16_t)gm_rd32(desc + DF_DESC_WIDTH));
    gm_wr16(rec + R::TexHeight, (uint16_t)gm_rd32(desc + DF_DESC_HEIGHT));
}

int is_marked(uint32_t name) {
    uint32_t end = gk_right(name, MARKER_CHARS);
    int marked = gk_str_eq(end, gk_lit_bstr(LIT_MARKER));
    bstr_free(end);
    return marked;
}

}  // namespace

// ---- shared steps ----------------------------------------------------------------------
void df_on_error(guest_cpu* cpu, uint32_t mode) { gk_import(cpu, "__vbaOnError", {mode}); }

uint32_t df_ucase(guest_cpu* cpu, uint32_t b) {
    gk_frame f(cpu, 36);  // +0 result Variant, +16 source Variant (by reference), +32 the String
    gm_wr32(f.at(32), b);
    gm_wr16(f.at(16), VT_BSTR | VT_BYREF);
    gm_wr32(f.at(24), f.at(32));
    gk_import(cpu, "#528", {f.at(0), f.at(16)});
    if (gm_rd16(f.at(0)) == VT_BSTR) return gm_rd32(f.at(8));  // taken over from the Variant
    uint32_t s = var_to_bstr(cpu, f.at(0));
    var_clear(cpu, f.at(0));
    return s;
}

void df_surface_from_file(guest_cpu* cpu, uint32_t cell, uint32_t name, uint32_t desc) {
    gk_frame f(cpu, 4);
    gk_method(cpu, gm_rd32(gd::DirectDrawObject), DF_DD_CREATESURFACEFROMFILE, {name, desc, f.at(0)},
              GK_IFACE_DIRECTDRAW7);
    gk_obj_set(cpu, cell, gm_rd32(f.at(0)));
}

void df_set_key(guest_cpu* cpu, uint32_t surface, uint32_t key, uint32_t value) {
    gm_wr32(key, value);
    gm_wr32(key + 4, value);
    gk_method(cpu, surface, DF_SURF_SETCOLORKEY, {DF_KEY_SRCBLT, key}, GK_IFACE_DDSURFACE7);
}

void df_invert(guest_cpu* cpu, uint32_t me, uint32_t surface, uint32_t rect) {
    gm_wr32(me + me::TextRenderValue, DF_ROP_DSTINVERT);
    if (gk_is_true16(me + me::TextModeFlag)) {
        gk_frame f(cpu, 4);
        gk_method(cpu, surface, GK_DDSURFACE7_BLTFX, {rect, surface, rect, DF_BLT_ROP_WAIT, me + me::RopBlitFx, f.at(0)},
                  GK_IFACE_DDSURFACE7);
        return;
    }
    gk_frame f(cpu, 4);
    gk_method(cpu, surface, GK_DDSURFACE7_GETDC, {f.at(0)}, GK_IFACE_DDSURFACE7);
    uint32_t hdc = gm_rd32(f.at(0));
    int32_t l = gm_rdi32(rect), t = gm_rdi32(rect + 4), r = gm_rdi32(rect + 8), b = gm_rdi32(rect + 12);
    gk_declare(cpu, DF_BITBLT, {hdc, (uint32_t)l, (uint32_t)t, (uint32_t)(r - l), (uint32_t)(b - t), hdc,
                                (uint32_t)l, (uint32_t)t, gm_rd32(me + me::TextRenderValue)});
    gk_method(cpu, surface, GK_DDSURFACE7_RELEASEDC, {hdc}, GK_IFACE_DDSURFACE7);
}

// ---- the loader ---------------------------------------------------------------------------
void g_004F3700(guest_cpu* cpu) {
    gk_frame f(cpu, F_SIZE);
    uint32_t me = f.arg(0), name = f.arg(1), as_texture = f.arg(2), keyed_arg = f.arg(7), result = f.arg(8);
    uint32_t src_args[4] = {f.arg(3), f.arg(4), f.arg(5), f.arg(6)};
    df_on_error(cpu, DF_ON_ERROR_HANDLER);

    // 1. Every load is logged, also one that finds its entry.
    {
        uint32_t line = bstr_concat(gk_lit_bstr(LIT_LOG_OPEN), gm_rd32(name));
        line = gk_cat_free(line, gk_lit_bstr(LIT_LOG_OPEN_END));
        gk_log(cpu, line);
        bstr_free(line);
    }
    // 2.
    if (gm_rdi32(gd::GameState) == (int32_t)GAME_QUITTING) {
        gm_wr32(result, 0);
        f.ret(WORDS, 0);
        return;
    }
    // 3. Reuse by the upper-cased name (one UCase for the whole scan).
    {
        uint32_t upper = df_ucase(cpu, gm_rd32(name));
        float last = (float)gm_rdi32(gd::SpriteDefHighest);
        for (float i = 0.0f; gk_le(i, last); i += 1.0f) {
            int32_t k = gk_fpi4(cpu, i);
            uint32_t e = sprite_def(k);
            if (e && gk_str_eq(upper, gm_rd32(e + R::FileName))) {
                bstr_free(upper);
                gm_wr32(result, (uint32_t)k);
                f.ret(WORDS, 0);
                return;
            }
        }
        bstr_free(upper);
    }
    // 4. One new, zeroed entry.
    int32_t top = gm_rdi32(gd::SpriteDefHighest) + 1;
    gm_wr32(gd::SpriteDefHighest, (uint32_t)top);
    gk_import(cpu, "__vbaRedimPreserve",
              {DF_FADF_RECORDS, R::SIZE, gd::SpriteDefs, lit::SpriteDefDescriptor, 1, (uint32_t)top, 0});
    uint32_t rec = sprite_def(top);
    if (!rec) {  // the run-time stopped the run
        f.ret(WORDS, 0);
        return;
    }
    // 5, 6.
    gk_str_put(rec + R::FileName, df_ucase(cpu, gm_rd32(name)));
    gm_wr16(rec + R::LoadOption, gm_rd16(keyed_arg));

    // 7. The surface.
    uint32_t desc = f.at(F_DESC);
    int marked = is_marked(gm_rd32(name));
    int32_t len = (int32_t)bstr_len(gm_rd32(name));
    if (marked) {
        uint32_t file = gk_left(gm_rd32(name), (uint32_t)(len - (int32_t)MARKER_CHARS));
        make_plain(cpu, f, rec, file, name, -1);
        bstr_free(file);
    } else if (gm_rdi16(as_texture) == -1) {
        uint32_t stem = gk_left(gm_rd32(name), (uint32_t)(len - (int32_t)EXTENSION_CHARS));
        uint32_t mask_name = bstr_concat(stem, gk_lit_bstr(LIT_MASK_END));
        bstr_free(stem);
        var_set_bstr(f.at(F_VAR), bstr_dup(mask_name));
        uint32_t found = gk_import(cpu, "#645", {f.at(F_VAR), DIR_HIDDEN});
        var_clear(cpu, f.at(F_VAR));
        int has_mask = !gk_str_eq(found, gk_lit_bstr(LIT_EMPTY));
        bstr_free(found);
        if (has_mask) {
            gm_wr32(desc + DF_DESC_FLAGS, DF_FLAGS_SIZE_CAPS);
            gm_wr32(desc + DF_DESC_CAPS, DF_CAPS_SYSTEM_PLAIN);
            gm_wr32(desc + DF_DESC_KEY_HIGH, 0);
            gm_wr32(desc + DF_DESC_KEY_LOW, 0);
            df_surface_from_file(cpu, f.at(F_COLOUR), gm_rd32(name), desc);
            df_surface_from_file(cpu, f.at(F_MASK), mask_name, desc);
            gm_wr32(f.at(F_NEW), 0);
            gk_form1(cpu, me, f1::g_004F2390, {f.at(F_COLOUR), f.at(F_MASK), f.at(F_NEW)});
            gk_obj_set(cpu, rec + R::Surface, gm_rd32(f.at(F_NEW)));
            gm_wr16(rec + R::TexWidth, (uint16_t)gm_rd32(desc + DF_DESC_WIDTH));
            gm_wr16(rec + R::TexHeight, (uint16_t)gm_rd32(desc + DF_DESC_HEIGHT));
            gm_wr16(rec + R::LoadFlag, GK_TRUE);
            gk_obj_set(cpu, f.at(F_COLOUR), 0);
            gk_obj_set(cpu, f.at(F_MASK), 0);
            bstr_free(mask_name);
        } else {
            bstr_free(mask_name);
            uint32_t end = gk_right(gm_rd32(name), TEXTURE_END_CHARS);
            uint32_t end_upper = df_ucase(cpu, end);
            bstr_free(end);
            int accepted = gk_str_eq(end_upper, gk_lit_bstr(LIT_TEXTURE_END));
            bstr_free(end_upper);
            if (!accepted) {
                if (gk_log_on()) gk_log(cpu, gk_lit_bstr(LIT_LOG_FATAL));
                var_set_bstr(f.at(F_VAR), gk_lit_bstr_dup(LIT_MSG_FATAL));
                var_set_error(f.at(F_VAR2), VAR_MISSING);
                gk_import(cpu, "#595", {f.at(F_VAR), MB_OK_ONLY, f.at(F_VAR2), f.at(F_VAR2), f.at(F_VAR2)});
                var_clear(cpu, f.at(F_VAR));
                gk_import(cpu, "__vbaEnd", {});
                f.ret(WORDS, 0);  // End does not come back while the game runs
                return;
            }
            uint32_t flags = DF_FLAGS_SIZE_CAPS;
            if (gm_rd16(keyed_arg) != 0) flags |= DF_FLAGS_KEY;
            gm_wr32(desc + DF_DESC_FLAGS, flags);
            gm_wr32(desc + DF_DESC_CAPS, DF_CAPS_TEXTURE);
            gm_wr32(desc + DF_DESC_CAPS2, DF_CAPS2_MANAGED);
            gm_wr32(desc + DF_DESC_KEY_HIGH, 0);
            gm_wr32(desc + DF_DESC_KEY_LOW, 0);
            df_surface_from_file(cpu, rec + R::Surface, gm_rd32(name), desc);
            gm_wr16(rec + R::TexWidth, (uint16_t)gm_rd32(desc + DF_DESC_WIDTH));
            gm_wr16(rec + R::TexHeight, (uint16_t)gm_rd32(desc + DF_DESC_HEIGHT));
            gm_wr16(rec + R::LoadFlag, GK_TRUE);
        }
    } else {
        make_plain(cpu, f, rec, gm_rd32(name), name, 0);
        gm_wr16(rec + R::LoadFlag, GK_FALSE);
    }

    // 8. The source rectangle. The right and bottom arguments are taken only
    // when the edge still in the record (0) lies more than one pixel away from
    // the picture's size.
    {
        int32_t w = gm_rdi16(rec + R::TexWidth), h = gm_rdi16(rec + R::TexHeight);
        gm_wr32(rec + R::SrcRect + RC::Left, (uint32_t)edge_or(cpu, src_args[0], 0));
        gm_wr32(rec + R::SrcRect + RC::Top, (uint32_t)edge_or(cpu, src_args[1], 0));
        int32_t right = w;
        if (!var_is_missing(src_args[2]) && std::abs(gm_rdi32(rec + R::SrcRect + RC::Right) - w) > 1)
            right = edge_or(cpu, src_args[2], w);
        gm_wr32(rec + R::SrcRect + RC::Right, (uint32_t)right);
        int32_t bottom = h;
        if (!var_is_missing(src_args[3]) && std::abs(gm_rdi32(rec + R::SrcRect + RC::Bottom) - h) > 1)
            bottom = edge_or(cpu, src_args[3], h);
        gm_wr32(rec + R::SrcRect + RC::Bottom, (uint32_t)bottom);
    }
    // 9.
    gk_log(cpu, gk_lit_bstr(LIT_LOG_MADE));
    // 10. Marked pictures are inverted inside their source rectangle; the key stays -1.
    if (is_marked(gm_rd32(name))) df_invert(cpu, me, gm_rd32(rec + R::Surface), rec + R::SrcRect + RC::Left);
    // 11, 12.
    gk_log(cpu, gk_lit_bstr(LIT_LOG_DONE));
    gm_wr32(result, gm_rd32(gd::SpriteDefHighest));
    f.ret(WORDS, 0);
}
