// The front end: its entry (sounds reloaded, start state, the logo screens
// and the opening video on the first call of a run, the menu music), the
// menu's frame loop with the page Select Case read from the image's jump
// table, and the exit that finishes what GameState asks for.
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace fe;

namespace fe {

// Focus counts only when GetFocus returns the main window itself; focus on another window, or
// none, gives false.
bool fe_has_focus(guest_cpu* cpu) {
    return gk_declare(cpu, DECL_GET_FOCUS, {}) == gm_rd32(gd::MainWindowHandle);
}

void fe_confirm_sound(guest_cpu* cpu, fe_ctx* c) {
    if (!gk_is_true16(gd::SoundEnabled)) return;
    // flags 0, start position an Integer 0, SoundVolume by reference, frequency and pan omitted
    gm_wr32(c->at(T_SOUND_FLAGS), 0);
    var_set_i2(c->at(T_POSITION), 0);
    // The whole 16-byte Variant is cleared first, because only its type word and its data field
    // are written below.
    gmem_fill(c->at(T_VOLUME), 0, 16, "fe_confirm_sound");
    gm_wr16(c->at(T_VOLUME), VT_I4 | VT_BYREF);
    // The Variant carries the address of SoundVolume, not its value, which is what VT_BYREF
    // demands. Writing the number here would make the callee read memory at that number.
    gm_wr32(c->at(T_VOLUME) + 8, gd::SoundVolume);
    var_set_error(c->at(T_MISSING), VAR_MISSING);
    gk_form1(cpu, c->me, f1::g_004EEAA0,
             {c->me + me::SndMenuMove, c->at(T_SOUND_FLAGS), c->at(T_POSITION), c->at(T_VOLUME), c->at(T_MISSING),
              c->at(T_MISSING)});
}

// Turns a held key into one press. The flag is True while the key is up: the first frame down
// returns 1 and clears it, later frames down return 0, and a frame up sets it again. It must
// therefore be called with down false as well, or the flag is never set again and the next press
// is lost.
int fe_press(uint32_t released_flag, bool down) {
    if (!down) {
        gm_wr16(released_flag, GK_TRUE);
        return 0;
    }
    // The flag is read before it is cleared; the other order would return 0 for every press.
    int acts = gk_is_true16(released_flag);
    gm_wr16(released_flag, GK_FALSE);
    return acts;
}

// Draws the backing panel with linear filtering switched on just for this quad. The filter flag
// ends as False whatever it was before the call.
void fe_panel(guest_cpu* cpu, fe_ctx* c, float left, float top, float bottom) {
    uint32_t me = c->me;
    gm_wr16(me + me::TextureFilterLinear, GK_TRUE);
    // The slide moves the left edge alone, since the right edge stays at 800. With left 100 and a
    // slide of 400 the panel spans 500 to 800, and it widens leftwards as frame_end shrinks the
    // slide.
    float l = gk_r4((double)gm_rdi32(c->at(L_PANEL_SLIDE)) + left);
    gk_form1(cpu, me, f1::g_00506270,
             {me + me::MenuPanelQuad, gk_r4_arg(l), gk_r4_arg(top), gk_r4_arg(800.0f), gk_r4_arg(bottom)});
    gm_wr16(c->at(T_FALSE), GK_FALSE);
    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(me + me::MenuPanelQuad), c->at(T_FALSE)});
    gm_wr16(me + me::TextureFilterLinear, GK_FALSE);
}

int fe_language(guest_cpu*, uint32_t first, uint32_t second) {
    uint32_t code = gm_rd32(gd::LanguageCode);
    if (gk_str_eq(gk_lit_bstr(first), code)) return 0;
    if (gk_str_eq(gk_lit_bstr(second), code)) return 1;
    return 2;
}

// Only starts the motor. The stop comes from the countdown in frame_start, so the caller has to
// set L_RUMBLE_FRAMES as well.
void fe_rumble_start(guest_cpu* cpu, fe_ctx* c) {
    gm_wr32(c->at(T_LONG), (uint32_t)RUMBLE_STRENGTH);
    var_set_error(c->at(T_MISSING), VAR_MISSING);
    gk_call(cpu, PROC_RUMBLE_START, {c->at(T_LONG), c->at(T_MISSING)});
}

// Both temporary strings belong to this function: the wide name is freed once its ANSI copy
// exists, the copy only after the call that reads it has returned.
bool fe_music_start(guest_cpu* cpu, fe_ctx*) {
    uint32_t name = bstr_concat(gm_rd32(gd::SoundFolder), gk_lit_bstr(LIT_MUSIC));
    uint32_t ansi = bstr_to_bytestr(name);
    bstr_free(name);
    int32_t r = (int32_t)gk_declare(cpu, DECL_PLAY_OGG, {ansi});
    bstr_free(ansi);
    return r == -1;
}

}  // namespace fe

namespace {

// Keyed by body address, not by page number, because page_body gets an address from the image's
// table. The end address BODY_NONE has no row here and is caught before the lookup.
const gk_case<fe_ctx> kPages[] = {
    {BODY_PAGE_3, fe_page_main},   {BODY_PAGE_10, fe_page_players}, {BODY_PAGE_20, fe_page_slots},
    {BODY_PAGE_30, fe_page_options}, {BODY_PAGE_31, fe_page_switches}, {BODY_PAGE_32, fe_page_volumes},
    {BODY_PAGE_33, fe_page_keys},  {BODY_PAGE_40, fe_page_stages},  {BODY_PAGE_50, fe_page_highscores},
    {BODY_PAGE_1, fe_page_ship},   {BODY_PAGE_2, fe_page_pilot},
};

// Reads the global afresh on each call. The main loop and the chain of tests in leave depend on
// seeing changes made by the calls between them.
int32_t game_state() { return gm_rdi32(gd::GameState); }

// A sprite drawn over the whole 800 x 600 frame as a quad.
void draw_full(guest_cpu* cpu, fe_ctx* c, uint32_t sprite_field) {
    gm_wr16(c->at(T_TRUE), GK_TRUE);
    gk_form1(cpu, c->me, f1::g_004D13C0,
             {c->me + sprite_field, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(800.0f), gk_r4_arg(600.0f),
              c->at(T_TRUE)});
}
void colour(guest_cpu* cpu, fe_ctx* c, uint32_t sprite_field, float r, float g, float b, float a) {
    gk_form1(cpu, c->me, f1::g_005064E0,
             {c->me + sprite_field, gk_r4_arg(r), gk_r4_arg(g), gk_r4_arg(b), gk_r4_arg(a)});
}
void draw_at(guest_cpu* cpu, fe_ctx* c, uint32_t sprite_field, int32_t x, int32_t y) {
    gm_wr16(c->at(T_FALSE), GK_FALSE);
    gk_form1(cpu, c->me, f1::g_004D1190, {c->me + sprite_field, (uint32_t)x, (uint32_t)y, c->at(T_FALSE)});
}

void rumble_stop(guest_cpu* cpu, fe_ctx* c) {
    var_set_error(c->at(T_MISSING), VAR_MISSING);
    gk_call(cpu, PROC_RUMBLE_STOP, {c->at(T_MISSING)});
}

// The logo screen: pack and picture names, two Longs and two Booleans, all by reference.
void logo(guest_cpu* cpu, fe_ctx* c, uint32_t picture, int32_t a, bool last_flag) {
    gk_str_put(c->at(T_STR), gk_lit_bstr_dup(LIT_LOGO_PACK));
    gk_str_put(c->at(T_STR2), gk_lit_bstr_dup(picture));
    gm_wr32(c->at(T_LONG), (uint32_t)a);
    gm_wr32(c->at(T_LONG2), 30);
    gm_wr16(c->at(T_FALSE), GK_FALSE);
    // True only for the first of entry's three logos.
    gm_wr16(c->at(T_TRUE), last_flag ? GK_TRUE : GK_FALSE);
    gk_form1(cpu, c->me, f1::g_00553730,
             {c->at(T_STR), c->at(T_STR2), c->at(T_LONG), c->at(T_LONG2), c->at(T_FALSE), c->at(T_TRUE)});
    // Storing 0 empties both string cells, so no logo name stays behind in the frame after the
    // call.
    gk_str_put(c->at(T_STR), 0);
    gk_str_put(c->at(T_STR2), 0);
}

// The menu background into the screen-dimming sprite, so the first menu
// frames fade in from it.
void capture_background(guest_cpu* cpu, fe_ctx* c) {
    static gk_site site = {"g_00559630 SpriteDefs", 0};
    uint32_t me = c->me, sa = gk_dyn(gd::SpriteDefs);
    gk_ref s = gk_index(sa, gm_rdi32(me + me::QuadScreenDim), &site);
    gk_ref m = gk_index(sa, gm_rdi32(me + me::MenuQuadF), &site);
    // If either sprite index is out of bounds the copy is skipped without an error, and entry goes
    // on with the fade already switched on.
    if (!s.ok() || !m.ok()) return;
    uint32_t surf = s.rd32(rec::SpriteDefRecord::Surface);
    uint32_t src = m.rd32(rec::SpriteDefRecord::Surface);
    // The two branches copy the same source rectangle. Blt takes a destination rectangle, here the
    // dimming sprite's own SrcRect, and can stretch; BltFast takes just a position, 0, 0, and
    // copies unscaled.
    if (gm_rdi16(gd::BlendCompatMode) != 0)
        gk_method(cpu, surf, GK_DDSURFACE7_BLT,
                  {s.a + rec::SpriteDefRecord::SrcRect, src, m.a + rec::SpriteDefRecord::SrcRect, GK_DDBLT_WAIT,
                   c->at(T_RESULT)},
                  GK_IFACE_DDSURFACE7);
    else
        gk_method(cpu, surf, GK_DDSURFACE7_BLTFAST,
                  {0, 0, src, m.a + rec::SpriteDefRecord::SrcRect, GK_DDBLTFAST_WAIT, c->at(T_RESULT)},
                  GK_IFACE_DDSURFACE7);
}

void entry(guest_cpu* cpu, fe_ctx* c) {
    uint32_t me = c->me;
    // 1.
    gk_import(cpu, "__vbaOnError", {1});
    // 2.
    if (gk_is_true16(gd::SoundEnabled)) {
        gk_form1(cpu, me, f1::g_004EF1D0, {});
        gk_form1(cpu, me, f1::g_00550830, {});
    }
    // 3.
    gm_wrf(c->at(L_TITLE_FADE), -1.0f);
    // The page starts far off the left side; frame_end then eases it from here towards the target
    // cells.
    gm_wrf(c->at(L_PAGE_X), -1000.0f);
    gm_wrf(c->at(L_PAGE_Y), 200.0f);
    // 4.
    gk_form1(cpu, me, f1::g_004A6370, {});
    // 5.
    gm_wr32(gk_fixed_elem(me + me::Players, 0) + rec::PlayerRecord::ControlsLocked, 0);
    gm_wr32(me + me::MotionFactor, 0x3E4CCCCDu);
    gm_wr16(me + me::SceneFlagA, GK_FALSE);
    // 6. File1.Path = AppFolder & the folder text.
    {
        // The control reference is held in T_OBJ and has to be released there once the path is
        // set.
        uint32_t ctl = gk_form_control(cpu, me, FILE1_CONTROL, c->at(T_OBJ));
        uint32_t path = bstr_concat(gm_rd32(gd::AppFolder), gk_lit_bstr(LIT_FILE1_FOLDER));
        gk_method(cpu, ctl, FILE1_PATH, {path}, GK_IFACE_FILELIST);
        bstr_free(path);
        gk_obj_free(cpu, c->at(T_OBJ));
    }
    // 7. The first call of a run: logos, the opening video, the fade from the background.
    if (gm_rdi32(gk_form1_statics(me) + st::MenuPage) == 0) {
        logo(cpu, c, LIT_LOGO_1, 42, true);
        logo(cpu, c, LIT_LOGO_2, 40, false);
        logo(cpu, c, LIT_LOGO_3, 40, false);
        uint32_t name = bstr_concat(gk_lit_bstr(LIT_VIDEO_HEAD), gm_rd32(gd::LanguageCode));
        gk_str_put(c->at(T_STR), gk_cat_free(name, gk_lit_bstr(LIT_VIDEO_TAIL)));
        gk_str_put(c->at(T_STR2), gk_lit_bstr_dup(lit::EmptyString));
        gk_form1(cpu, me, f1::g_00551930, {c->at(T_STR), c->at(T_STR2)});
        gk_str_put(c->at(T_STR), 0);
        gk_str_put(c->at(T_STR2), 0);
        gm_wrf(me + me::ScreenFade, 1.0f);
        gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
        capture_background(cpu, c);
    }
    // 8.
    gm_wr32(gk_form1_statics(me) + st::MenuPage, (uint32_t)PAGE_MAIN);
    gm_wr32(me + me::MenuSelection, 0);
    // 9.
    if (gk_is_true16(gd::SoundEnabled)) {
        // A failed start is only logged, and only with LogEnabled; the menu then runs on and
        // frame_end tries again. The volume is set in either case.
        if (!fe_music_start(cpu, c) && gk_is_true16(gd::LogEnabled)) gk_log(cpu, gk_lit_bstr(LIT_MUSIC_FAIL_ENTRY));
        gk_declare(cpu, DECL_SET_OGG_VOLUME, {gm_rd32(gd::MusicVolume)});
    }
    // 10.
    gm_wr32(gd::LastPlayerIndex, gm_rd32(gk_form1_statics(me) + st::SavedLastPlayerIndex));
    gm_wr16(me + me::FrameLimiterOn, GK_FALSE);
}

void frame_start(guest_cpu* cpu, fe_ctx* c) {
    uint32_t me = c->me;
    // 1.
    gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    gm_wr16(me + me::SceneFlagC, GK_FALSE);
    gm_wr16(me + me::MenuStateReset, GK_FALSE);
    // 2.
    gk_call(cpu, PROC_POLL_INPUT, {});
    // 3.
    uint32_t rumble = c->at(L_RUMBLE_FRAMES);
    // Counts down to one single stop. From 2 the cell goes to 1, then to 0 where the motor stops,
    // then to -1 where it rests, so the stop is not repeated on later frames.
    if (gm_rdi32(rumble) >= 0) gm_wr32(rumble, (uint32_t)gk_add32(gm_rdi32(rumble), -1));
    if (gm_rdi32(rumble) == 0) rumble_stop(cpu, c);
    // 4.
    gm_wr32(me + me::StageClock, (uint32_t)gk_add32(gm_rdi32(me + me::StageClock), 1));
    // 5, 6.
    gk_import(cpu, "__vbaOnError", {1});
    gk_form1(cpu, me, f1::g_00506EA0, {});
    // 7.
    colour(cpu, c, me::QuadBackground, 0.0f, 0.0f, 0.0f, 1.0f);
    draw_full(cpu, c, me::QuadBackground);
    // 8. The background fades in over its first picture.
    uint32_t fade = c->at(L_TITLE_FADE);
    // Once the threshold is reached the fade is pinned to 1 every frame, which also holds
    // ScriptTimeScale steady. Below it MenuQuadF is drawn first and MenuQuadG over it, with the
    // fade as alpha.
    if (gk_ge(gm_rdf(fade), gk_lit_r4(LIT_FADE_THRESHOLD))) {
        colour(cpu, c, me::MenuQuadG, 1.0f, 1.0f, 1.0f, 1.0f);
        draw_full(cpu, c, me::MenuQuadG);
        gm_wrf(fade, 1.0f);
    } else {
        draw_at(cpu, c, me::MenuQuadF, 0, 0);
        colour(cpu, c, me::MenuQuadG, 1.0f, 1.0f, 1.0f, gm_rdf(fade));
        draw_full(cpu, c, me::MenuQuadG);
        // The rise comes after the drawing, so this frame shows the old value while
        // ScriptTimeScale below already uses the new one.
        gm_wrf(fade, gk_r4((double)gm_rdf(fade) + gk_lit_r8(LIT_FADE_STEP)));
    }
    // 9.
    gm_wrf(me + me::ScriptTimeScale, gk_r4((double)gm_rdf(fade) * gk_lit_r8(LIT_FADE_TO_SCALE)));
    // 10.
    draw_at(cpu, c, me::QuadMenuPicture, 200, 0);
}

// The page Select Case: a byte index per page 1 to 50 selects one of the
// image's body addresses; other pages and the end address run no body.
void page_body(guest_cpu* cpu, fe_ctx* c) {
    int32_t page = gm_rdi32(gk_form1_statics(c->me) + st::MenuPage);
    // The index table has bytes for pages 1 to 50 only, so this test keeps the read inside it.
    // Page 3 reads byte 2.
    if (page < 1 || page > 50) return;
    uint32_t target = gk_lit_jump8(LIT_PAGE_INDEX, LIT_PAGE_TARGETS, (uint32_t)(page - 1));
    if (target == BODY_NONE) return;
    gk_case_run(cpu, kPages, target, c, BODY_UNKNOWN);
}

void frame_end(guest_cpu* cpu, fe_ctx* c) {
    uint32_t me = c->me;
    // 1. The page eases towards its target.
    double div = gk_lit_r4(LIT_EASE_DIV);
    uint32_t px = c->at(L_PAGE_X), py = c->at(L_PAGE_Y);
    // Each frame covers a fixed fraction of the remaining distance, so the movement slows as it
    // nears the target. If the divisor were 10, a page at -1000 heading for 0 would go to -900,
    // then -810. The sum is made in Double and rounded to Single on storing.
    gm_wrf(px, gk_r4((double)gm_rdf(px) + ((double)gm_rdf(c->at(L_PAGE_TARGET_X)) - gm_rdf(px)) / div));
    gm_wrf(py, gk_r4((double)gm_rdf(py) + ((double)gm_rdf(c->at(L_PAGE_TARGET_Y)) - gm_rdf(py)) / div));
    // 2. The panel slides in.
    uint32_t slide = c->at(L_PANEL_SLIDE);
    // The slide is stepped only while positive, so it rests at the first value of 0 or less. A
    // slide of 400 is tripled to 1200 before the division and subtraction, and the result is
    // converted back to a Long.
    if (gm_rdi32(slide) > 0) {
        int32_t triple = (int32_t)((uint32_t)gm_rdi32(slide) * 3u);
        gm_wr32(slide, (uint32_t)gk_fpi4(cpu, (double)triple / gk_lit_r8(LIT_SLIDE_DIV) - gk_lit_r8(LIT_SLIDE_SUB)));
    }
    // 3.
    gm_wr32(c->at(T_ZERO_GROUP), 1);
    gk_form1(cpu, me, f1::g_004EDF80, {c->at(T_ZERO_GROUP)});
    gk_form1(cpu, me, f1::g_004EB7E0, {});
    // 4.
    gk_form1(cpu, me, f1::g_00538260, {me + me::BlitRectA});
    // 5.
    gk_import(cpu, "__vbaOnError", {1});
    gk_form1(cpu, me, f1::g_005071C0, {});
    // 6. The music is kept alive; a stopped track starts again at the volume already set.
    if (gk_is_true16(gd::SoundEnabled)) {
        // The update call is made only while a track plays; otherwise the track is started again,
        // and a failure is retried on the next frame.
        if (gk_declare(cpu, DECL_OGG_PLAYING, {}) != 0) gk_declare(cpu, DECL_UPDATE_OGG, {});
        else if (!fe_music_start(cpu, c) && gk_is_true16(gd::LogEnabled)) gk_log(cpu, gk_lit_bstr(LIT_MUSIC_FAIL_LOOP));
    }
    // 7, 8.
    gm_wr16(c->at(T_FALSE), GK_FALSE);
    gk_form1(cpu, me, f1::g_004D0D80, {c->at(T_FALSE)});
    gm_wr32(c->at(T_LONG), (uint32_t)FRAME_MS);
    gk_form1(cpu, me, f1::g_00505950, {c->at(T_LONG)});
}

// Settles GameState by tests run in order, each on the current value. Unless a called routine
// changes it, 9 becomes 10 after the key wait, 8 becomes 10 after the closing screen, and other
// values below 10, the campaign's 1 included, end as 0.
void leave(guest_cpu* cpu, fe_ctx* c) {
    uint32_t me = c->me;
    // 1, 2.
    if (gk_is_true16(gd::SoundEnabled)) gk_declare(cpu, DECL_STOP_OGG, {});
    // Needed even in mid-rumble, because the countdown that would stop the motor runs only in the
    // frame loop.
    rumble_stop(cpu, c);
    // 3. A campaign fades out.
    if (game_state() == GAME_STATE_CAMPAIGN) {
        gm_wr32(c->at(T_LONG), 1);
        gm_wr16(c->at(T_FALSE), GK_FALSE);
        gk_form1(cpu, me, f1::g_00545C70, {c->at(T_LONG), c->at(T_FALSE)});
    }
    // 4. Quitting waits until the menu key is up.
    if (game_state() == GAME_STATE_QUIT) {
        gk_form1(cpu, me, f1::g_00529600, {});
        // The wait has to pump messages and poll the input itself, since no frames run any more;
        // without the poll the key state could not change. The mask keeps the Integer result's 16
        // bits.
        while ((gk_form1_i16(cpu, me, f1::g_00550790, {}) & 0xFFFF) != 0) {
            gk_call(cpu, PROC_MESSAGE_PUMP, {});
            gk_call(cpu, PROC_POLL_INPUT, {});
        }
        gm_wr32(gd::GameState, (uint32_t)GAME_STATE_END);
    }
    // 5. The three-key combination shows the closing screen first.
    if (game_state() == GAME_STATE_CLOSING) {
        // The closing screen runs with GameState at 0; the end state is stored only after it
        // returns.
        gm_wr32(gd::GameState, 0);
        gk_form1(cpu, me, f1::g_00546C30, {});
        gm_wr32(gd::GameState, (uint32_t)GAME_STATE_END);
    }
    // 6.
    if (game_state() < GAME_STATE_END) gm_wr32(gd::GameState, 0);
}

}  // namespace

void g_00559630(guest_cpu* cpu) {
    gk_frame f(cpu, FE_FRAME);
    fe_ctx c{f.arg(0), f.at(FE_FRAME)};
    entry(cpu, &c);
    // GameState is tested between frames only, so a page that sets it still gets its frame_end. If
    // it is not 0 after entry, no frame runs, but leave does.
    while (game_state() == 0) {
        frame_start(cpu, &c);
        page_body(cpu, &c);
        frame_end(cpu, &c);
    }
    leave(cpu, &c);
    // The text list's Strings go with the frame.
    for (uint32_t k = 0; k < 27; k++) {
        uint32_t cell = c.at(L_TEXT_LIST) + rec::TextListRecord::Text + 4u * k;
        bstr_free(gm_rd32(cell));
        gm_wr32(cell, 0);
    }
    f.ret(1, 0);
}
