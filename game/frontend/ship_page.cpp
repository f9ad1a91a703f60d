// The ship choice page: a ship item shows a backing panel sliding in with
// the ship's preview animation, four layers cross-fading the last frames;
// confirming a ship keeps it as the first player's kind and opens the pilot
// names, the back item or the menu key return to the number of players.
#include "game/frontend/frontend_internal.h"

using namespace fe;

namespace {

enum : uint32_t {
    LIT_PREVIEW_GUARD = 0x4024B8u,   // Single: the clock's lowest step count, in steps
    LIT_LAYER3_BASE = 0x403860u,     // Double: layer 3's alpha before the step's share
    LIT_LAYER_DIV = 0x4024F0u,       // Double: divides the step's share of layers 3 and 4
};
enum : int32_t { PREVIEW_FRAMES = 37, PREVIEW_X = 510, PREVIEW_Y = 310 };

// Title, the two ships, back, by language: the charset language, the other one, the rest.
const uint32_t kTexts[3][4] = {
    {0x415594u, 0x4155A8u, 0x4155C0u, 0x4144FCu},
    {0x4155D8u, 0x4155A8u, 0x4155C0u, 0x4144E8u},
    {0x4155D8u, 0x4155A8u, 0x4155C0u, 0x4145A8u},
};

// The preview frame cell lagging k steps behind step q: set 1 backwards for
// the first ship, set 0 forwards for the second.
uint32_t frame_cell(guest_cpu* cpu, uint32_t me, int32_t ship, int32_t q, int32_t k) {
    static gk_site site = {"g_00559630 ShipPreviewFrames", 0};
    const int32_t m = gk_imod(cpu, q - k, PREVIEW_FRAMES, 0x5671E4u);
    const uint32_t sa = gk_fixed_sa(me + me::ShipPreviewFrames);
    return ship == 0 ? gk_elem2_checked(sa, 1, 36 - m, &site) : gk_elem2_checked(sa, 0, m, &site);
}

void layer(guest_cpu* cpu, fe_ctx* c, int32_t ship, int32_t q, int32_t k, double alpha) {
    const uint32_t me = c->me, cell = frame_cell(cpu, me, ship, q, k);
    if (!cell) return;
    const int32_t x = gk_add32(gm_rdi32(c->at(L_PANEL_SLIDE)), PREVIEW_X);
    gk_form1(cpu, me, f1::g_005064E0,
             {cell, gk_r4_arg(1.0f), gk_r4_arg(1.0f), gk_r4_arg(1.0f), gk_r4_arg(gk_r4(alpha))});
    gm_wr16(c->at(T_TRUE), GK_TRUE);
    gk_form1(cpu, me, f1::g_004D1190, {cell, (uint32_t)x, (uint32_t)PREVIEW_Y, c->at(T_TRUE)});
}

void preview(guest_cpu* cpu, fe_ctx* c, int32_t ship, int32_t n) {
    // 4.1 The panel, then 4.2, 4.3 the four layers.
    fe_panel(cpu, c, 450.0f, 280.0f, 595.0f);
    const int32_t clock = gm_rdi32(c->at(L_SHIP_ANIM_CLOCK));
    const int32_t q = gk_idiv(cpu, clock, n, 0x5671E4u), r = gk_imod(cpu, clock, n, 0x5671E4u);
    const double step = gm_rdf(c->at(L_SHIP_ANIM_STEP)), div = gk_lit_r8(LIT_LAYER_DIV);
    layer(cpu, c, ship, q, 1, 1.0);
    layer(cpu, c, ship, q, 0, (double)r / step);
    layer(cpu, c, ship, q, 3, gk_lit_r8(LIT_LAYER3_BASE) - (double)r / div);
    layer(cpu, c, ship, q, 2, (double)r / div);
}

void back_to_players(guest_cpu* cpu, fe_ctx* c) {
    fe_set_page(c, 10);
    gm_wr32(c->me + me::MenuSelection, gm_rd32(gd::LastPlayerIndex));
}

}  // namespace

namespace fe {

int fe_page_ship(guest_cpu* cpu, fe_ctx* c) {
    const uint32_t me = c->me;
    // 1.
    gm_wrf(c->at(L_PAGE_TARGET_X), 10.0f);
    gm_wrf(c->at(L_PAGE_TARGET_Y), 165.0f);
    gm_wr32(me + me::MenuPageSize, 2);
    const uint32_t* t = kTexts[fe_language(cpu, lit::CharsetLanguage, lit::OtherLanguage)];
    for (int32_t k = 0; k < 4; k++) fe_item_text(me, k, t[k]);
    // 2.
    fe_sprite_page(cpu, c, false);
    // 3. The clock never starts below the guard's steps, so every lag stays a frame.
    const uint32_t clock = c->at(L_SHIP_ANIM_CLOCK), step = c->at(L_SHIP_ANIM_STEP);
    gm_wr32(clock, gm_rd32(me + me::StageClock));
    gm_wrf(step, 2.0f);
    const int32_t n = gk_fpi4(cpu, gm_rdf(step));
    if (gk_idiv(cpu, gm_rdi32(clock), n, 0x5671E4u) < 3)
        gm_wr32(clock, (uint32_t)gk_fpi4(cpu, (double)gk_lit_r4(LIT_PREVIEW_GUARD) * gm_rdf(step)));
    // 4.
    const int32_t sel = gm_rdi32(me + me::MenuSelection);
    if (sel == 0 || sel == 1) preview(cpu, c, sel, n);
    else if (sel == 2) gm_wr32(c->at(L_PANEL_SLIDE), (uint32_t)PANEL_SLIDE_IN);
    // 5.
    if (!fe_has_focus(cpu)) return BODY_DONE;
    // 6.
    if (fe_press(c->at(L_CONFIRM_RELEASED), fe_action(cpu, c, f1::g_00550340))) {
        fe_rumble_start(cpu, c);
        gm_wr32(c->at(L_RUMBLE_FRAMES), (uint32_t)RUMBLE_FRAMES);
        const int32_t s = gm_rdi32(me + me::MenuSelection);
        if (s == 0 || s == 1) {
            fe_confirm_sound(cpu, c);
            uint32_t w = gk_fixed_elem(me + me::PlayerWeapons, 0);
            if (w) gm_wr32(w + rec::PlayerWeaponRecord::ShipKind, (uint32_t)s);
            gm_wr32(c->at(L_PANEL_SLIDE), (uint32_t)PANEL_SLIDE_IN);
            gm_wr32(c->at(L_PLAYER_BEING_NAMED), 0);
            gm_wr16(gd::TypedChar, 0);  // a key typed on this page stays out of the name
            fe_set_page(c, 2);
            fe_flash(cpu, c);
        } else if (s == gm_rdi32(me + me::MenuPageSize)) {
            fe_confirm_sound(cpu, c);
            fe_flash(cpu, c);
            back_to_players(cpu, c);
        }
    }
    // 7. The menu key: no sound.
    const bool key = (gk_form1_i16(cpu, me, f1::g_00550790, {}) & 0xFFFF) != 0;
    if (fe_press(c->at(L_BACK_RELEASED), key)) {
        fe_flash(cpu, c);
        back_to_players(cpu, c);
    }
    return BODY_DONE;
}

}  // namespace fe
