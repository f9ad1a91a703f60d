// Continuing a campaign: the list of the 21 save slots, built once when the
// main page's continue item is confirmed, and the page that shows it beside
// the locked main menu. A slot row loads that campaign; the back row and the
// back action return to the main page. A slot file whose lengths cannot be
// right is listed as one of an unknown version, with one log line.
#include <SDL.h>
#include <vector>
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/safearray.h"
#include "vbrt/variant.h"

using namespace fe;

namespace {

enum : uint32_t {
    LIT_SAVE_SUFFIX = lit::SaveSlotFileExtension,  // String: after a slot file's number
    LIT_SAVE_MISSING = lit::FreeSlotText,          // String: the row of a missing slot file
    LIT_LIST_HEAD = 0x4144A8u,       // String: row 1
    LIT_OLD_LAYOUT = 0x4024B8u,      // Single: versions up to this one hold a compressed description
    LIT_BACK_DEFAULT = 0x4144D8u, LIT_BACK_OTHER = 0x4144E8u, LIT_BACK_CHARSET = 0x4144FCu,
    LIT_TITLE_DEFAULT = 0x414464u, LIT_TITLE_OTHER = 0x41447Cu, LIT_TITLE_CHARSET = 0x414368u,
};
enum : uint32_t {
    DIR_FOLDER = 18,                 // Dir attributes: directory and hidden
    DIR_HIDDEN = 2,
    OPEN_BINARY = 0x20u, RECLEN_NONE = 0xFFFFFFFFu,
};
enum : int32_t {
    SLOTS = 21, ROW_FIRST_SAVE = 3, ROW_BLANK = 24, ROW_BACK = 25,
    DESCRIPTION_MAX = 65535,         // the longest description the list joins byte by byte
    LIST_X = 475, LIST_Y = 35,
};
// The build's locals.
enum : uint32_t {
    B_SLOT = 0, B_VERSION = 4, B_LENGTH = 8, B_BYTES = 12, B_PATH = 16, B_VAR = 20, B_MISSING = 36, B_BYTES_ALL = 52,
};

// The first of the three languages, in the order given, that LanguageCode
// equals: 0, 1 or 2; -1 for none.
int language3(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t code = gm_rd32(gd::LanguageCode);
    if (gk_str_eq(gk_lit_bstr(a), code)) return 0;
    if (gk_str_eq(gk_lit_bstr(b), code)) return 1;
    if (gk_str_eq(gk_lit_bstr(c), code)) return 2;
    return -1;
}

// Dir(path, attributes) is not empty.
bool found(guest_cpu* cpu, gk_frame& f, uint32_t path, uint32_t attributes) {
    var_set_bstr(f.at(B_VAR), bstr_dup(path));
    uint32_t name = gk_import(cpu, "#645", {f.at(B_VAR), attributes});
    var_clear(cpu, f.at(B_VAR));
    bool any = !gk_str_eq(name, gk_lit_bstr(lit::EmptyString));
    bstr_free(name);
    return any;
}

void damaged(int32_t slot, const char* what, int32_t value) {
    SDL_Log("jogo: g_00559630: arquivo do espaço %d danificado (%s %d); listado como de versão desconhecida", slot, what,
            value);
}

// One slot file that exists: its description into row r, or the row left
// as it is for an unknown version or a damaged file.
void read_slot(guest_cpu* cpu, gk_frame& f, fe_ctx* c, int32_t slot, int32_t r, uint32_t path) {
    var_set_error(f.at(B_MISSING), VAR_MISSING);
    const uint32_t number = gk_import(cpu, "#648", {f.at(B_MISSING)}) & 0xFFFFu;
    gk_import(cpu, "__vbaFileOpen", {OPEN_BINARY, RECLEN_NONE, number, path});
    const int32_t size = (int32_t)gk_import(cpu, "#570", {number});
    gk_import(cpu, "__vbaGet3", {4, f.at(B_VERSION), number});
    const float version = gm_rdf(f.at(B_VERSION));
    if (!gk_gt(version, gk_lit_r4(LIT_OLD_LAYOUT))) {
        // A compressed description; a version that is not a number reads so too.
        gk_import(cpu, "__vbaGet3", {4, gd::UnpackedLength, number});
        gk_import(cpu, "__vbaGet3", {4, gd::PackedLength, number});
        const int32_t packed = gm_rdi32(gd::PackedLength), plain = gm_rdi32(gd::UnpackedLength);
        const int64_t left = (int64_t)size - 12;
        if (packed < 0 || packed > left) {
            damaged(slot, "comprimento compactado", packed);
        } else if (plain < 0 || plain > DESCRIPTION_MAX) {
            damaged(slot, "comprimento da descrição", plain);
        } else {
            const uint32_t bytes = f.at(B_BYTES);
            gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 1, bytes, VT_UI1, 1, (uint32_t)(packed - 1), 0});
            gk_import(cpu, "__vbaGetOwner3", {lit::ByteArrayDescriptor, bytes, number});
            gk_call(cpu, PROC_INFLATE, {bytes, gd::UnpackedLength});
            // Each byte becomes the character of its ANSI code.
            std::vector<uint8_t> text;
            const uint32_t sa = gk_dyn(bytes);
            const int32_t last = sa ? (int32_t)gk_import(cpu, "__vbaUbound", {1, sa}) : -1;
            for (int32_t k = 0; k <= last; k++) {
                uint32_t at = gk_elem(sa, k);
                text.push_back(at ? gm_rd8(at) : 0);
            }
            gk_import(cpu, "__vbaErase", {0, bytes});
            gk_str_put(fe_row_text(c, r), text.empty() ? gk_lit_bstr_dup(lit::EmptyString)
                                                        : bstr_from_latin1(text.data(), text.size()));
            gm_wr16(fe_row_enabled(c, r), GK_TRUE);
        }
    } else if (gk_eq(version, 4.0)) {
        gk_import(cpu, "__vbaGet3", {4, f.at(B_LENGTH), number});
        const int32_t len = gm_rdi32(f.at(B_LENGTH));
        if (len < 0 || (int64_t)len > (int64_t)size - 8) {
            damaged(slot, "comprimento da descrição", len);
        } else {
            gk_str_put(fe_row_text(c, r), bstr_alloc_fill((uint64_t)len, ' '));
            gk_import(cpu, "__vbaGet3", {0, fe_row_text(c, r), number});
            gm_wr16(fe_row_enabled(c, r), GK_TRUE);
        }
    }
    gk_import(cpu, "__vbaFileClose", {number});
}

void back_text(fe_ctx* c) {
    static const uint32_t texts[3] = {LIT_BACK_DEFAULT, LIT_BACK_OTHER, LIT_BACK_CHARSET};
    int l = language3(lit::DefaultLanguage, lit::OtherLanguage, lit::CharsetLanguage);
    if (l >= 0) gk_str_put(fe_row_text(c, ROW_BACK), gk_lit_bstr_dup(texts[l]));
}

}  // namespace

namespace fe {

void fe_slot_list_build(guest_cpu* cpu, fe_ctx* c) {
    gk_frame f(cpu, B_BYTES_ALL);
    const uint32_t list = c->at(L_TEXT_LIST);
    // 1. The title by language; none leaves row 0 as it was.
    {
        static const uint32_t titles[3] = {LIT_TITLE_DEFAULT, LIT_TITLE_OTHER, LIT_TITLE_CHARSET};
        int l = language3(lit::DefaultLanguage, lit::OtherLanguage, lit::CharsetLanguage);
        if (l >= 0) {
            gm_wr16(fe_row_enabled(c, 0), GK_FALSE);
            gk_str_put(fe_row_text(c, 0), gk_lit_bstr_dup(titles[l]));
        }
    }
    // 2.
    gm_wr16(fe_row_enabled(c, 1), GK_FALSE);
    gk_str_put(fe_row_text(c, 1), gk_lit_bstr_dup(LIT_LIST_HEAD));
    gm_wr16(fe_row_enabled(c, 2), GK_FALSE);
    gk_str_put(fe_row_text(c, 2), gk_lit_bstr_dup(lit::EmptyString));
    // 3. The folder is made when it is missing.
    const uint32_t folder = gm_rd32(gd::SaveSlotFolder);
    if (!found(cpu, f, folder, DIR_FOLDER)) gk_import(cpu, "#531", {folder});
    // 4. Every slot: its description, or the missing text.
    for (gk_for n(f.at(B_SLOT), 1, SLOTS); n.test(); n.next()) {
        const int32_t slot = n.i(), r = slot + 2;
        uint32_t path = bstr_concat(gm_rd32(gd::SaveSlotFolder), 0);
        uint32_t digits = gk_int_text(slot);
        path = gk_cat_free(path, digits);
        bstr_free(digits);
        path = gk_cat_free(path, gk_lit_bstr(LIT_SAVE_SUFFIX));
        gm_wr32(f.at(B_PATH), path);
        if (!found(cpu, f, path, DIR_HIDDEN)) {
            gm_wr16(fe_row_enabled(c, r), GK_FALSE);
            gk_str_put(fe_row_text(c, r), gk_lit_bstr_dup(LIT_SAVE_MISSING));
        } else {
            read_slot(cpu, f, c, slot, r, path);
        }
        gk_str_put(f.at(B_PATH), 0);
    }
    // 5 to 7.
    gm_wr16(fe_row_enabled(c, ROW_BLANK), GK_FALSE);
    gk_str_put(fe_row_text(c, ROW_BLANK), gk_lit_bstr_dup(lit::EmptyString));
    gm_wr16(fe_row_enabled(c, ROW_BACK), GK_TRUE);
    back_text(c);
    gm_wr16(list + rec::TextListRecord::LastIndex, (uint16_t)ROW_BACK);
    gm_wr16(list + rec::TextListRecord::Selected, (uint16_t)ROW_BACK);
}

int fe_page_slots(guest_cpu* cpu, fe_ctx* c) {
    const uint32_t me = c->me, list = c->at(L_TEXT_LIST);
    // 1 to 3. The main menu locked and gliding left, the panel sliding in.
    gm_wrf(c->at(L_PAGE_TARGET_X), 10.0f);
    fe_sprite_page(cpu, c, true);
    fe_panel(cpu, c, 420.0f, 10.0f, 585.0f);
    // 4. The list once the panel rests.
    if (gm_rdi32(c->at(L_PANEL_SLIDE)) == 0) {
        gm_wr16(list + rec::TextListRecord::X, (uint16_t)LIST_X);
        gm_wr16(list + rec::TextListRecord::Y, (uint16_t)LIST_Y);
        fe_text_list(cpu, c);
    }
    // 5.
    if (!fe_has_focus(cpu)) return BODY_DONE;
    // 6. A slot row loads its campaign (no sound, no flash); the back row returns.
    if (fe_press(c->at(L_CONFIRM_RELEASED), fe_action(cpu, c, f1::g_00550340))) {
        gm_wr32(c->at(L_RUMBLE_FRAMES), (uint32_t)RUMBLE_FRAMES);
        fe_rumble_start(cpu, c);
        const int32_t sel = gm_rdi16(list + rec::TextListRecord::Selected);
        if (sel >= ROW_FIRST_SAVE && sel <= ROW_FIRST_SAVE + SLOTS - 1) {
            gm_wr32(c->at(T_LONG), (uint32_t)(sel - 2));
            gk_form1(cpu, me, f1::g_00540970, {c->at(T_LONG)});
            gm_wr32(gd::GameState, (uint32_t)GAME_STATE_CAMPAIGN);
            fe_set_page(c, PAGE_MAIN);
        } else if (sel == gm_rdi16(list + rec::TextListRecord::LastIndex)) {
            fe_confirm_sound(cpu, c);
            fe_flash(cpu, c);
            fe_set_page(c, PAGE_MAIN);
        }
    }
    // 7. Back: no sound.
    if (fe_press(c->at(L_BACK_RELEASED), fe_action(cpu, c, f1::g_005506C0))) {
        fe_flash(cpu, c);
        fe_set_page(c, PAGE_MAIN);
    }
    return BODY_DONE;
}

}  // namespace fe
