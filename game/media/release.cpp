// The release of the sprite table and of the remembered extraction folders,
// before the front end loads its own pictures and once more at shut-down.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "game/media/media.h"
#include "game/media/media_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {
enum : uint32_t {
    LIT_FOLDER_SUFFIX = 0x4109A8u,  // BSTR: after the pack's path in a remembered folder's path
    LIT_LOG_RELEASED = 0x4109B8u,   // BSTR: game log line once the table is released
    SPLIT = 0x00576270u,            // the field splitter
    ATTR_HIDDEN_FOLDER = 18u,       // Dir: hidden files and folders
    VT_STRING = 8u,
};
}  // namespace

void g_004EF360(guest_cpu* cpu) {
    enum : uint32_t { L_SEP = 0, L_PATH = 4, L_MISSING = 16, L_FIELD = 32, L_DIR = 48, L_BYTES = 64 };
    const uint32_t me = ARG(0);
    gk_frame f(cpu, L_BYTES);

    const int32_t highest = gm_rdi32(gd::SpriteDefHighest);
    for (int32_t i = 0; i <= highest; i++) {
        uint32_t def = gk_elem(gk_dyn(gd::SpriteDefs), i);
        if (def) gk_obj_set(cpu, def + rec::SpriteDefRecord::Surface, 0);
    }
    gk_import(cpu, "__vbaErase", {lit::SpriteDefDescriptor, gd::SpriteDefs});
    gm_wr32(gd::SpriteDefHighest, (uint32_t)-1);
    gk_import(cpu, "#554", {});

    const uint32_t folders = me + me::ExtractionFolders;
    const int32_t last = (int32_t)gk_import(cpu, "__vbaUbound", {1, gk_dyn(folders)});
    for (int32_t i = 1; i <= last; i++) {
        uint32_t entry = gk_elem(gk_dyn(folders), i);
        gm_wr32(f.at(L_SEP), gk_lit_bstr_dup(lit::FieldSeparator));
        var_set_error(f.at(L_MISSING), VAR_MISSING);
        gk_call(cpu, SPLIT, {f.at(L_FIELD), entry ? gm_rd32(entry) : 0u, 1, f.at(L_SEP), f.at(L_MISSING)});
        bstr_free(gm_rd32(f.at(L_SEP)));
        gm_wr32(f.at(L_SEP), 0);
        uint32_t pack = var_to_bstr(cpu, f.at(L_FIELD));
        var_clear(cpu, f.at(L_FIELD));

        auto folder_path = [&]() {
            uint32_t p = bstr_concat(gm_rd32(gd::AppFolder), gk_lit_bstr(lit::PackFolder));
            return gk_cat_free(gk_cat_free(p, pack), gk_lit_bstr(LIT_FOLDER_SUFFIX));
        };
        var_set_bstr(f.at(L_DIR), folder_path());
        uint32_t found = gk_import(cpu, "#645", {f.at(L_DIR), ATTR_HIDDEN_FOLDER});
        var_clear(cpu, f.at(L_DIR));
        if (bstr_len(found) != 0) {
            gm_wr32(f.at(L_PATH), folder_path());
            gk_form1(cpu, me, f1::g_004A8250, {f.at(L_PATH)});
            bstr_free(gm_rd32(f.at(L_PATH)));
            gm_wr32(f.at(L_PATH), 0);
        }
        bstr_free(found);
        bstr_free(pack);
    }
    gk_import(cpu, "__vbaRedim", {GK_FADF_STRINGS, 4, folders, VT_STRING, 1, 0, 0});
    if (gk_log_on()) gk_log(cpu, gk_lit_bstr(LIT_LOG_RELEASED));
    gm_wr32(me + me::ExtractionFolderWord, 0);
    f.ret(1, 0);
}
