// Collision outlines: per row of a picture its leftmost and rightmost opaque
// pixel. Scanning through the picture box costs one call per pixel, so the
// result is kept in a small cache file beside the picture and read from there
// on later runs; a cache file that does not describe a picture of this size
// completely and consistently is scanned over and written again.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/datafiles/datafiles.h"
#include "game/datafiles/datafiles_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    LIT_CACHE_END = 0x4109E0u,          // replaces the picture's last four characters
    LIT_SEPARATOR = lit::Backslash,     // path separator
    LIT_NONE = lit::EmptyString,        // what Dir answers when nothing matches
};
enum : uint32_t {
    WORDS = 2,
    EXTENSION_CHARS = 4,
    DIR_HIDDEN = 2, DIR_FOLDER = 16,
    PICTURE_BOX = 4,                    // the form's control behind the getter at 0x308
    PICBOX_PICTURE = 0x64u, PICBOX_WIDTH = 0x108u, PICBOX_HEIGHT = 0x110u, PICBOX_POINT = 0x284u,
    GLOBAL_LOADPICTURE = 0x44u,
    CACHE_HEADER = 16, CACHE_ROW = 8,
    MIN_START = 10000,
    // Frame.
    F_LOCK = 0, F_BOX = 4, F_PIC = 8, F_NUMBER = 12, F_W = 16, F_H = 20, F_SINGLE = 24, F_COLOUR = 28,
    F_VAR = 32, F_PATH = 48, F_SIZE = 52,
};

using R = rec::SpriteDefRecord;
using RC = rec::RectRecord;

gk_site sprite_site = {"g_004EF710 SpriteDefs", 0};

struct ctx {
    guest_cpu* cpu;
    uint32_t me, rec;
    const gk_frame& f;
};

uint32_t dir(const ctx& c, uint32_t path, uint32_t attr) {
    var_set_bstr(c.f.at(F_VAR), bstr_dup(path));
    uint32_t found = gk_import(c.cpu, "#645", {c.f.at(F_VAR), attr});
    var_clear(c.cpu, c.f.at(F_VAR));
    return found;
}

int dir_finds(const ctx& c, uint32_t path, uint32_t attr) {
    uint32_t found = dir(c, path, attr);
    int yes = !gk_str_eq(found, gk_lit_bstr(LIT_NONE));
    bstr_free(found);
    return yes;
}

uint32_t open_binary(const ctx& c, uint32_t path) {
    var_set_error(c.f.at(F_VAR), VAR_MISSING);
    uint32_t number = gk_import(c.cpu, "#648", {c.f.at(F_VAR)}) & 0xFFFFu;
    gm_wr32(c.f.at(F_NUMBER), number);
    gk_import(c.cpu, "__vbaFileOpen", {DF_OPEN_BINARY, DF_RECLEN_NONE, number, path});
    return number;
}

void get_long(const ctx& c, uint32_t number, uint32_t at) { gk_import(c.cpu, "__vbaGet3", {4, at, number}); }
void put_long(const ctx& c, uint32_t number, uint32_t at) { gk_import(c.cpu, "__vbaPut3", {4, at, number}); }

void redim_rows(const ctx& c, int32_t last) {
    gk_import(c.cpu, "__vbaRedim", {GK_FADF_PLAIN, 4, c.rec + R::OutlineRowStart, VT_I4, 1, (uint32_t)last, 0});
    gk_import(c.cpu, "__vbaRedim", {GK_FADF_PLAIN, 4, c.rec + R::OutlineRowEnd, VT_I4, 1, (uint32_t)last, 0});
}

uint32_t row_start(const ctx& c, int32_t y) { return gk_elem(gk_dyn(c.rec + R::OutlineRowStart), y); }
uint32_t row_end(const ctx& c, int32_t y) { return gk_elem(gk_dyn(c.rec + R::OutlineRowEnd), y); }
int32_t rd_or(uint32_t at, int32_t neutral) { return at ? gm_rdi32(at) : neutral; }
void wr_if(uint32_t at, int32_t v) { if (at) gm_wr32(at, (uint32_t)v); }

// The outline a cache file gave: every row empty (-1 / -1) or inside the
// picture's width with its start not after its end, the two rows inside it.
int outline_sound(const ctx& c, int32_t w, int32_t h) {
    for (int32_t y = 0; y <= h; y++) {
        int32_t l = rd_or(row_start(c, y), -2), r = rd_or(row_end(c, y), -2);
        if (l == -1 && r == -1) continue;
        if (l < 0 || l > r || r > w) return 0;
    }
    int32_t top = gm_rdi32(c.rec + R::OutlineTop), bottom = gm_rdi32(c.rec + R::OutlineBottom);
    return top >= 0 && top <= h && bottom >= 0 && bottom <= h;
}

// Step 2: the outline from the cache file beside the picture; 0 when it must be scanned.
int read_cache(const ctx& c, uint32_t cache_name) {
    uint32_t found = dir(c, cache_name, DIR_HIDDEN);
    uint32_t len = bstr_len(found);
    bstr_free(found);
    if (len == 0) return 0;
    uint32_t number = open_binary(c, cache_name);
    get_long(c, number, c.f.at(F_W));
    get_long(c, number, c.f.at(F_H));
    int32_t w = gm_rdi32(c.f.at(F_W)), h = gm_rdi32(c.f.at(F_H));
    int used = 0;
    if (w == gm_rdi16(c.rec + R::TexWidth) && h == gm_rdi16(c.rec + R::TexHeight)) {
        // Only a file of exactly the length its size promises is read.
        int64_t want = CACHE_HEADER + (int64_t)CACHE_ROW * ((int64_t)h + 1);
        int64_t have = (int32_t)gk_import(c.cpu, "#570", {number});
        if (h >= 0 && have == want) {
            int32_t old_top = gm_rdi32(c.rec + R::OutlineTop), old_bottom = gm_rdi32(c.rec + R::OutlineBottom);
            redim_rows(c, gm_rdi16(c.rec + R::TexHeight));
            get_long(c, number, c.rec + R::OutlineTop);
            get_long(c, number, c.rec + R::OutlineBottom);
            for (int32_t y = 0; y <= h; y++) {
                uint32_t l = row_start(c, y), r = row_end(c, y);
                get_long(c, number, l ? l : c.f.at(F_COLOUR));
                get_long(c, number, r ? r : c.f.at(F_COLOUR));
            }
            used = outline_sound(c, w, h);
            if (!used) {
                gm_wr32(c.rec + R::OutlineTop, (uint32_t)old_top);
                gm_wr32(c.rec + R::OutlineBottom, (uint32_t)old_bottom);
            }
        }
    }
    gk_import(c.cpu, "__vbaFileClose", {number});
    return used;
}

float box_single(const ctx& c, uint32_t slot) {
    gm_wr32(c.f.at(F_SINGLE), 0);
    gk_method(c.cpu, gm_rd32(c.f.at(F_BOX)), slot, {c.f.at(F_SINGLE)}, GK_IFACE_PICTUREBOX);
    return gm_rdf(c.f.at(F_SINGLE));
}
int32_t box_width(const ctx& c) { return gk_fpi4(c.cpu, box_single(c, PICBOX_WIDTH)); }
int32_t box_height(const ctx& c) { return gk_fpi4(c.cpu, box_single(c, PICBOX_HEIGHT)); }

int32_t colour_at(const ctx& c, int32_t x, int32_t y) {
    gk_method(c.cpu, gm_rd32(c.f.at(F_BOX)), PICBOX_POINT,
              {gk_r4_arg((float)x), gk_r4_arg((float)y), c.f.at(F_COLOUR)}, GK_IFACE_PICTUREBOX);
    return gm_rdi32(c.f.at(F_COLOUR));
}

// Step 3.
void scan(const ctx& c, uint32_t cache_name) {
    guest_cpu* cpu = c.cpu;
    const gk_frame& f = c.f;
    gk_form_control(cpu, c.me, PICTURE_BOX, f.at(F_BOX));
    // 3.1 Set box.Picture = LoadPicture(rec.FileName).
    {
        uint32_t name = bstr_dup(gm_rd32(c.rec + R::FileName));
        std::initializer_list<uint32_t> args = {
            VT_BSTR, 0, name, 0,
            VT_ERROR, 0, VAR_MISSING, 0, VT_ERROR, 0, VAR_MISSING, 0,
            VT_ERROR, 0, VAR_MISSING, 0, VT_ERROR, 0, VAR_MISSING, 0,
            f.at(F_PIC)};
        gm_wr32(f.at(F_PIC), 0);
        gk_method(cpu, gk_global(cpu), GLOBAL_LOADPICTURE, args, GK_IFACE_GLOBAL);
        bstr_free(name);
        gk_method(cpu, gm_rd32(f.at(F_BOX)), PICBOX_PICTURE, {gm_rd32(f.at(F_PIC))}, GK_IFACE_PICTUREBOX);
        gk_obj_free(cpu, f.at(F_PIC));
    }
    // 3.2
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 4, c.rec + R::OutlineRowStart, VT_I4, 1, (uint32_t)box_height(c), 0});
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 4, c.rec + R::OutlineRowEnd, VT_I4, 1, (uint32_t)box_height(c), 0});
    // 3.3 From the left for the first opaque pixel, from the right only when one was found.
    int32_t last_row = box_height(c);
    for (int32_t y = 0; y <= last_row; y++) {
        int found = 0;
        int32_t last_x = box_width(c);
        for (int32_t x = 0; x <= last_x; x++) {
            if (colour_at(c, x, y) > 0) {
                found = 1;
                wr_if(row_start(c, y), x);
                break;
            }
        }
        if (found) {
            for (int32_t x = box_width(c); x >= 0; x--) {
                if (colour_at(c, x, y) > 0) {
                    wr_if(row_end(c, y), x);
                    break;
                }
            }
        } else {
            wr_if(row_start(c, y), -1);
            wr_if(row_end(c, y), -1);
        }
    }
    // 3.4, 3.5
    last_row = box_height(c);
    for (int32_t y = 0; y <= last_row; y++)
        if (rd_or(row_start(c, y), -1) > -1) {
            gm_wr32(c.rec + R::OutlineTop, (uint32_t)y);
            break;
        }
    for (int32_t y = box_height(c); y >= 0; y--)
        if (rd_or(row_start(c, y), -1) > -1) {
            gm_wr32(c.rec + R::OutlineBottom, (uint32_t)y);
            break;
        }
    // 3.6 The cache file, when the cache folder exists.
    uint32_t folder = bstr_concat(gm_rd32(gd::PictureFolder), gm_rd32(gd::GameDataPath));
    folder = gk_cat_free(folder, gk_lit_bstr(LIT_SEPARATOR));
    if (dir_finds(c, folder, DIR_FOLDER)) {
        uint32_t base = bstr_dup(cache_name);
        while (bstr_instr(1, base, gk_lit_bstr(LIT_SEPARATOR), 0) != 0) {
            uint32_t rest = gk_right(base, bstr_len(base) - 1);
            bstr_free(base);
            base = rest;
        }
        uint32_t path = bstr_concat(folder, base);
        bstr_free(base);
        gk_str_put(f.at(F_PATH), path);
        if (dir_finds(c, path, DIR_HIDDEN)) {
            var_set_bstr(f.at(F_VAR), bstr_dup(path));
            gk_import(cpu, "#529", {f.at(F_VAR)});
            var_clear(cpu, f.at(F_VAR));
        }
        uint32_t number = open_binary(c, path);
        gm_wr32(f.at(F_W), (uint32_t)box_width(c));
        gm_wr32(f.at(F_H), (uint32_t)box_height(c));
        int32_t h = gm_rdi32(f.at(F_H));
        put_long(c, number, f.at(F_W));
        put_long(c, number, f.at(F_H));
        put_long(c, number, c.rec + R::OutlineTop);
        put_long(c, number, c.rec + R::OutlineBottom);
        for (int32_t y = 0; y <= h; y++) {
            uint32_t l = row_start(c, y), r = row_end(c, y);
            // A row past the arrays is written as empty.
            if (!l || !r) gm_wr32(f.at(F_COLOUR), (uint32_t)-1);
            put_long(c, number, l ? l : f.at(F_COLOUR));
            put_long(c, number, r ? r : f.at(F_COLOUR));
        }
        gk_import(cpu, "__vbaFileClose", {number});
        gk_str_put(f.at(F_PATH), 0);
    }
    bstr_free(folder);
    gk_obj_free(cpu, f.at(F_BOX));
}

}  // namespace

// (Me, &SpriteIndex): the collision outline of one entry of SpriteDefs, from
// its cache file or by scanning the picture.
void g_004EF710(guest_cpu* cpu) {
    gk_frame f(cpu, F_SIZE);
    uint32_t me = f.arg(0);
    int32_t index = gm_rdi32(f.arg(1));
    uint32_t sa = gk_dyn(gd::SpriteDefs);
    gk_ref e = gk_index(sa, index, &sprite_site);
    if (!e.ok()) {
        f.ret(WORDS, 0);
        return;
    }
    gk_import(cpu, "__vbaAryLock", {f.at(F_LOCK), sa});
    ctx c{cpu, me, e.a, f};
    // 1.
    uint32_t file = gm_rd32(c.rec + R::FileName);
    uint32_t stem = gk_left(file, (uint32_t)((int32_t)bstr_len(file) - (int32_t)EXTENSION_CHARS));
    uint32_t cache_name = gk_cat_free(stem, gk_lit_bstr(LIT_CACHE_END));
    // 2, 3.
    if (!read_cache(c, cache_name)) scan(c, cache_name);
    bstr_free(cache_name);
    // 4. Fit to the source rectangle and the outermost columns; rows past the arrays count as empty.
    uint32_t rec = c.rec;
    if (gm_rdi32(rec + R::OutlineTop) < gm_rdi32(rec + R::SrcRect + RC::Top))
        gm_wr32(rec + R::OutlineTop, gm_rd32(rec + R::SrcRect + RC::Top));
    if (gm_rdi32(rec + R::OutlineBottom) > gm_rdi32(rec + R::SrcRect + RC::Bottom))
        gm_wr32(rec + R::OutlineBottom, gm_rd32(rec + R::SrcRect + RC::Bottom));
    gm_wr32(rec + R::OutlineLeft, MIN_START);
    gm_wr32(rec + R::OutlineRight, 0);
    int32_t height = gm_rdi16(rec + R::TexHeight);
    for (int32_t y = 0; y <= height; y++) {
        int32_t l = rd_or(row_start(c, y), -1), r = rd_or(row_end(c, y), -1);
        if (l > -1 && l < gm_rdi32(rec + R::OutlineLeft)) gm_wr32(rec + R::OutlineLeft, (uint32_t)l);
        if (r > gm_rdi32(rec + R::OutlineRight)) gm_wr32(rec + R::OutlineRight, (uint32_t)r);
    }
    if (gm_rdi32(rec + R::OutlineLeft) == (int32_t)MIN_START) {
        gm_wr32(rec + R::OutlineLeft, 0);
        gm_wr32(rec + R::OutlineRight, 1);
    }
    gk_import(cpu, "__vbaAryUnlock", {f.at(F_LOCK)});
    f.ret(WORDS, 0);
}
