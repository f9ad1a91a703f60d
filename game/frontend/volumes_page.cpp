// The volume settings page: a panel under the locked options page and, once
// it rests, a list of the music, sound and message volumes. Each confirm
// steps a volume one place round its cycle: the music volume is handed to
// the music library at once, the two sound volumes are previewed.
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"

using namespace fe;

namespace {

enum : uint32_t { LIT_SHOWN_DIV = 0x402668u };  // Double: a sound volume shown is (volume + 5000) / this
enum : int32_t {
    PAGE_OPTIONS = 30, LIST_X = 540, LIST_Y = 255, LAST_ROW = 7,
    ROW_MUSIC = 3, ROW_SOUND = 4, ROW_MESSAGES = 5, ROW_BACK = 7,
    MUSIC_STEP = 5, MUSIC_TOP = 100,
    SOUND_STEP = 250, SOUND_LOW = -5000, SOUND_FIRST = -4500, SOUND_SILENT = -10000, SHOWN_BIAS = 5000,
};

// Texts per language (the other language, the default one, the charset one).
const uint32_t kTitle[3] = {0x414B60u, 0x414C08u, 0x414C58u};
const uint32_t kHead = 0x414B94u;
const uint32_t kMusic[3] = {0x4149F8u, 0x414C2Cu, 0x414C7Cu};
const uint32_t kSound[3] = {0x414BDCu, 0x414BDCu, 0x414C94u};
const uint32_t kMessages[3] = {0x414BF0u, 0x414C40u, 0x414CA4u};
const uint32_t kBack[3] = {0x4144E8u, 0x4144D8u, 0x4144FCu};

// A literal followed by the decimal text of a number.
uint32_t with_number(uint32_t literal, int32_t n) {
    const uint32_t digits = gk_int_text(n);
    const uint32_t text = bstr_concat(gk_lit_bstr(literal), digits);
    bstr_free(digits);
    return text;
}

// The number a sound volume's row shows, through the procedure's loop local.
int32_t shown(guest_cpu* cpu, fe_ctx* c, uint32_t volume) {
    const uint32_t cell = c->at(L_VOLUME_SHOWN);
    const double sum = (double)gk_add32(gm_rdi32(volume), SHOWN_BIAS);
    gm_wr32(cell, (uint32_t)gk_fpi4(cpu, sum / gk_lit_r8(LIT_SHOWN_DIV)));
    if (gm_rdi32(cell) < 0) gm_wr32(cell, 0);
    return gm_rdi32(cell);
}

// One step of a sound volume: -10000, then -4500 up to 0 by 250, then -10000 again.
void step_sound(uint32_t volume) {
    gm_wr32(volume, (uint32_t)gk_add32(gm_rdi32(volume), SOUND_STEP));
    if (gm_rdi32(volume) < SOUND_LOW) gm_wr32(volume, (uint32_t)SOUND_FIRST);
    if (gm_rdi32(volume) > 0) gm_wr32(volume, (uint32_t)SOUND_SILENT);
}

}  // namespace

namespace fe {

int fe_page_volumes(guest_cpu* cpu, fe_ctx* c) {
    const uint32_t me = c->me, list = c->at(L_TEXT_LIST);
    // 1, 2. The panel first, the options page locked over it.
    fe_panel(cpu, c, 480.0f, 245.0f, 445.0f);
    fe_sprite_page(cpu, c, true);
    // 3. The list once the panel rests; a language none of the three leaves the rows as they were.
    if (gm_rdi32(c->at(L_PANEL_SLIDE)) == 0) {
        gm_wr16(list + rec::TextListRecord::X, (uint16_t)LIST_X);
        gm_wr16(list + rec::TextListRecord::Y, (uint16_t)LIST_Y);
        const int l = fe_language3(lit::OtherLanguage, lit::DefaultLanguage, lit::CharsetLanguage);
        if (l >= 0) {
            fe_row(c, 0, false, gk_lit_bstr_dup(kTitle[l]));
            fe_row(c, 1, false, gk_lit_bstr_dup(kHead));
            fe_row(c, 2, false, gk_lit_bstr_dup(lit::EmptyString));
            fe_row(c, ROW_MUSIC, true, with_number(kMusic[l], gm_rdi32(gd::MusicVolume)));
            gm_wr16(fe_row_enabled(c, ROW_SOUND), GK_TRUE);
            gk_str_put(fe_row_text(c, ROW_SOUND), with_number(kSound[l], shown(cpu, c, gd::SoundVolume)));
            gm_wr16(fe_row_enabled(c, ROW_MESSAGES), GK_TRUE);
            gk_str_put(fe_row_text(c, ROW_MESSAGES), with_number(kMessages[l], shown(cpu, c, gd::MessageSoundVolume)));
            fe_row(c, 6, false, gk_lit_bstr_dup(lit::EmptyString));
            fe_row(c, ROW_BACK, true, gk_lit_bstr_dup(kBack[l]));
        }
        gm_wr16(list + rec::TextListRecord::LastIndex, (uint16_t)LAST_ROW);
        fe_text_list(cpu, c);
    }
    // 4.
    if (!fe_has_focus(cpu)) return BODY_DONE;
    // 5. No pulse on this page.
    if (fe_press(c->at(L_CONFIRM_RELEASED), fe_action(cpu, c, f1::g_00550340))) {
        switch (gm_rdi16(list + rec::TextListRecord::Selected)) {
        case ROW_MUSIC:
            gm_wr32(gd::MusicVolume, (uint32_t)gk_add32(gm_rdi32(gd::MusicVolume), MUSIC_STEP));
            if (gm_rdi32(gd::MusicVolume) > MUSIC_TOP) gm_wr32(gd::MusicVolume, 0);
            if (gk_is_true16(gd::SoundEnabled)) gk_declare(cpu, DECL_SET_OGG_VOLUME, {gm_rd32(gd::MusicVolume)});
            break;
        case ROW_SOUND:
            step_sound(gd::SoundVolume);
            fe_sound(cpu, c, me + me::SndMenuA, gd::SoundVolume);
            break;
        case ROW_MESSAGES:
            step_sound(gd::MessageSoundVolume);
            fe_sound(cpu, c, me + me::SndMenuC, gd::MessageSoundVolume);
            break;
        case ROW_BACK:
            fe_confirm_sound(cpu, c);
            fe_flash(cpu, c);
            fe_set_page(c, PAGE_OPTIONS);
            break;
        default: break;
        }
    }
    // 6. Back: no sound.
    if (fe_press(c->at(L_BACK_RELEASED), fe_action(cpu, c, f1::g_005506C0))) {
        fe_flash(cpu, c);
        fe_set_page(c, PAGE_OPTIONS);
    }
    return BODY_DONE;
}

}  // namespace fe
