// The reload of every picture surface from its file: the packs recorded in
// ExtractionFolders are extracted again, each entry gets a new surface made
// the way its name and flags say, and the folders are deleted again.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/datafiles/datafiles.h"
#include "game/datafiles/datafiles_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

// String literals of the image the reload uses.
enum : uint32_t {
    LIT_LOG_START = 0x4109ECu,      // game log: the reload begins
    LIT_LOG_END = 0x410A4Cu,        // game log: the reload is done
    LIT_DELIMITER = 0x40F86Cu,      // between the fields of an ExtractionFolders entry
    LIT_MARKER = 0x410A24u,         // two characters ending the name of a picture to invert
    LIT_MASK_END = 0x410A30u,       // replaces the last four characters to name the mask picture
    LIT_EMPTY = lit::EmptyString,   // what Dir answers when nothing matches
    LIT_TEXTURE_END = 0x410A40u,    // three-character ending of a texture made straight from its file
    LIT_FOLDER_BEFORE = 0x40FB9Cu,  // the folder to delete: AppFolder & this & field 1 & the next
    LIT_FOLDER_AFTER = 0x4109A8u,
};
enum : uint32_t {
    GAME_QUITTING = 10,
    DIR_NORMAL = 0,
    MARKER_CHARS = 2, EXTENSION_CHARS = 4, TEXTURE_END_CHARS = 3,
    FIELD_SPLITTER = 0x00576270u,
    // Frame.
    F_DESC = 0, F_KEY = 232, F_COLOUR = 240, F_MASK = 244, F_NEW = 248, F_REQUEST = 252, F_BASE = 256,
    F_REGISTER = 260, F_RESULT = 264, F_DELIM = 268, F_FIELD = 272, F_MISSING = 288, F_VAR = 304, F_PATH = 320,
    F_SIZE = 324,
};

using R = rec::SpriteDefRecord;
using RC = rec::RectRecord;

// Field n of the entry text through the game's splitter; a new BSTR.
uint32_t field(guest_cpu* cpu, const gk_frame& f, uint32_t text, int32_t n) {
    gk_call(cpu, FIELD_SPLITTER, {f.at(F_FIELD), text, (uint32_t)n, f.at(F_DELIM), f.at(F_MISSING)});
    uint32_t s = var_to_bstr(cpu, f.at(F_FIELD));
    var_clear(cpu, f.at(F_FIELD));
    return s;
}

// Entry i of ExtractionFolders (a String, 0 outside the list).
uint32_t folder_entry(uint32_t me, int32_t i) {
    uint32_t e = gk_elem(gk_dyn(me + me::ExtractionFolders), i);
    return e ? gm_rd32(e) : 0;
}

int32_t folders_last(guest_cpu* cpu, uint32_t me) {
    return (int32_t)gk_import(cpu, "__vbaUbound", {1, gk_dyn(me + me::ExtractionFolders)});
}

// The plain surfaces of R2 and R5: video memory first, system memory on failure.
void plain_surface(guest_cpu* cpu, uint32_t e, uint32_t file, uint32_t desc) {
    gm_wr32(desc + DF_DESC_FLAGS, DF_FLAGS_SIZE_CAPS);
    gm_wr32(desc + DF_DESC_CAPS, DF_CAPS_VIDEO_PLAIN);
    df_on_error(cpu, DF_ON_ERROR_RESUME);
    df_surface_from_file(cpu, e + R::Surface, file, desc);
    if (gk_err_number(cpu) != 0) {
        gk_err_clear(cpu);
        gm_wr32(desc + DF_DESC_CAPS, DF_CAPS_SYSTEM_PLAIN);
        df_on_error(cpu, DF_ON_ERROR_HANDLER);
        df_surface_from_file(cpu, e + R::Surface, file, desc);
    }
    df_on_error(cpu, DF_ON_ERROR_HANDLER);
}

// R1 to R5 for the entry at e.
void reload_entry(guest_cpu* cpu, uint32_t me, const gk_frame& f, uint32_t e) {
    uint32_t desc = f.at(F_DESC), key = f.at(F_KEY);
    // R1.
    gmem_fill(desc, 0, DF_DESC_SIZE, "g_004F04F0");
    gk_obj_set(cpu, e + R::Surface, 0);
    uint32_t n = gm_rd32(e + R::FileName);
    int32_t len = (int32_t)bstr_len(n);
    // R2.
    uint32_t end = gk_right(n, MARKER_CHARS);
    int marked = gk_str_eq(end, gk_lit_bstr(LIT_MARKER));
    bstr_free(end);
    if (marked) {
        uint32_t file = gk_left(n, (uint32_t)(len - (int32_t)MARKER_CHARS));
        plain_surface(cpu, e, file, desc);
        bstr_free(file);
        df_set_key(cpu, gm_rd32(e + R::Surface), key, 0xFFFFFFFFu);
        df_invert(cpu, me, gm_rd32(e + R::Surface), e + R::SrcRect + RC::Left);
        return;
    }
    // R3.
    if (gm_rd16(e + R::LoadFlag) != 0) {
        uint32_t stem = gk_left(n, (uint32_t)(len - (int32_t)EXTENSION_CHARS));
        uint32_t mask = bstr_concat(stem, gk_lit_bstr(LIT_MASK_END));
        bstr_free(stem);
        var_set_bstr(f.at(F_VAR), bstr_dup(mask));
        uint32_t found = gk_import(cpu, "#645", {f.at(F_VAR), DIR_NORMAL});
        var_clear(cpu, f.at(F_VAR));
        int has_mask = !gk_str_eq(found, gk_lit_bstr(LIT_EMPTY));
        bstr_free(found);
        if (has_mask) {
            gm_wr32(desc + DF_DESC_FLAGS, DF_FLAGS_SIZE_CAPS);
            gm_wr32(desc + DF_DESC_CAPS, DF_CAPS_SYSTEM_PLAIN);
            df_surface_from_file(cpu, f.at(F_COLOUR), n, desc);
            df_surface_from_file(cpu, f.at(F_MASK), mask, desc);
            bstr_free(mask);
            gm_wr32(f.at(F_NEW), 0);
            gk_form1(cpu, me, f1::g_004F2390, {f.at(F_COLOUR), f.at(F_MASK), f.at(F_NEW)});
            gk_obj_set(cpu, e + R::Surface, gm_rd32(f.at(F_NEW)));
            gk_obj_set(cpu, f.at(F_COLOUR), 0);
            gk_obj_set(cpu, f.at(F_MASK), 0);
            return;
        }
        bstr_free(mask);
        // R4.
        uint32_t tail = gk_right(n, TEXTURE_END_CHARS);
        uint32_t upper = df_ucase(cpu, tail);
        bstr_free(tail);
        int direct = gk_str_eq(upper, gk_lit_bstr(LIT_TEXTURE_END));
        bstr_free(upper);
        if (direct) {
            uint32_t flags = DF_FLAGS_SIZE_CAPS;
            if (gm_rd16(e + R::LoadOption) != 0) flags |= DF_FLAGS_KEY;
            gm_wr32(desc + DF_DESC_FLAGS, flags);
            gm_wr32(desc + DF_DESC_CAPS, DF_CAPS_TEXTURE);
            gm_wr32(desc + DF_DESC_CAPS2, DF_CAPS2_MANAGED);
        } else {
            gm_wr32(desc + DF_DESC_FLAGS, DF_FLAGS_SIZE_CAPS);
            gm_wr32(desc + DF_DESC_CAPS, DF_CAPS_3D_PLAIN);
        }
        df_surface_from_file(cpu, e + R::Surface, n, desc);
        return;
    }
    // R5.
    plain_surface(cpu, e, n, desc);
    if (gm_rd16(e + R::LoadOption) != 0) df_set_key(cpu, gm_rd32(e + R::Surface), key, 0);
}

}  // namespace

// (Me): every entry of SpriteDefs gets a new surface from its file; nothing
// else of the entries changes.
void g_004F04F0(guest_cpu* cpu) {
    gk_frame f(cpu, F_SIZE);
    uint32_t me = f.arg(0);
    if (gm_rdi32(gd::GameState) == (int32_t)GAME_QUITTING) {
        f.ret(1, 0);
        return;
    }
    if (gk_log_on()) gk_log(cpu, gk_lit_bstr(LIT_LOG_START));
    gk_form1(cpu, me, f1::g_005294A0, {});
    gk_str_put(f.at(F_DELIM), gk_lit_bstr_dup(LIT_DELIMITER));
    var_set_error(f.at(F_MISSING), VAR_MISSING);

    // 4. The packs again, without registering them a second time.
    int32_t last = folders_last(cpu, me);
    for (int32_t i = 1; i <= last; i++) {
        gk_str_put(f.at(F_REQUEST), field(cpu, f, folder_entry(me, i), 1));
        gk_str_put(f.at(F_BASE), field(cpu, f, folder_entry(me, i), 2));
        gm_wr16(f.at(F_REGISTER), GK_FALSE);
        gk_str_put(f.at(F_RESULT), 0);
        gk_form1(cpu, me, f1::g_004A7170, {f.at(F_REQUEST), f.at(F_BASE), f.at(F_REGISTER), f.at(F_RESULT)});
    }
    // 5, 6.
    df_on_error(cpu, DF_ON_ERROR_HANDLER);
    int32_t highest = gm_rdi32(gd::SpriteDefHighest);
    for (int32_t i = 0; i <= highest; i++) {
        uint32_t e = gk_elem(gk_dyn(gd::SpriteDefs), i);
        if (e) reload_entry(cpu, me, f, e);
    }
    // 7.
    df_on_error(cpu, DF_ON_ERROR_RESUME);
    last = folders_last(cpu, me);
    for (int32_t i = 1; i <= last; i++) {
        uint32_t one = field(cpu, f, folder_entry(me, i), 1);
        uint32_t path = bstr_concat(gm_rd32(gd::AppFolder), gk_lit_bstr(LIT_FOLDER_BEFORE));
        path = gk_cat_free(path, one);
        path = gk_cat_free(path, gk_lit_bstr(LIT_FOLDER_AFTER));
        bstr_free(one);
        gk_str_put(f.at(F_PATH), path);
        gk_form1(cpu, me, f1::g_004A8250, {f.at(F_PATH)});
    }
    // 8.
    if (gk_log_on()) gk_log(cpu, gk_lit_bstr(LIT_LOG_END));
    gk_str_put(f.at(F_REQUEST), 0);
    gk_str_put(f.at(F_BASE), 0);
    gk_str_put(f.at(F_RESULT), 0);
    gk_str_put(f.at(F_DELIM), 0);
    gk_str_put(f.at(F_PATH), 0);
    f.ret(1, 0);
}
