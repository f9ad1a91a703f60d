// The in-game pause menu: the stage freezes (sound effects, the message
// voice and the rumble stop, the music plays unattenuated), a still copy of
// the last frame is kept, saved as a picture and put into the mosaic, and a
// menu of two entries runs over it until player 0 confirms or goes back. The
// upper entry resumes the stage where it stood; the lower one enters both
// players' scores and leaves for the front end. While the window is in the
// background the keys are ignored and the process runs at idle priority.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/saves/saves_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    LIT_BOX_LEFT = 0x404420u,     // Double
    LIT_BOX_TOP = 0x404418u,      // Double
    LIT_BOX_X = 0x404410u,        // Single: the box's left edge term
    LIT_BOX_W = 0x40440Cu,        // Single: the box's width
    LIT_BOX_Y = 0x404408u,        // Single
    LIT_BOX_H = 0x404404u,        // Single
    PROC_HIGHSCORE_INSERT = 0x577A90u, PROC_POLL = 0x5780C0u, PROC_PUMP = 0x585110u,
    PROC_RUMBLE_STOP = 0x57A3C0u, PROC_RUMBLE_SET = 0x57A190u,
    DSBUFFER_GETCURRENTPOSITION = 0x20u, DSBUFFER_PLAY = 0x44u, DSBUFFER_SETCURRENTPOSITION = 0x48u,
    FRAME_W = 800, FRAME_H = 600, FADE_BOTTOM = 550,
};

bool active(guest_cpu* cpu) { return gk_declare(cpu, SV_DECL_GET_FOCUS, {}) == gm_rd32(gd::MainWindowHandle); }
bool back_down(const sv_pause& p) { return gk_form1_i16(p.cpu, p.me, f1::g_005506C0, {p.at(SV_PM_PLAYER)}) != 0; }
bool confirm_down(const sv_pause& p) { return gk_form1_i16(p.cpu, p.me, f1::g_00550340, {p.at(SV_PM_PLAYER)}) != 0; }

// Buffer 0 of the message voice's sound slot (0 when there is none).
uint32_t voice_buffer(uint32_t me) {
    static gk_site site = {"g_00524610 SoundBuffers", 0};
    gk_ref slot = gk_index(gk_dyn(gd::SoundBuffers), gm_rdi32(me + me::MessageVoiceSlot), &site);
    if (!slot.ok()) return 0;
    uint32_t var = gk_elem(slot.rd32(0), 0);
    return var ? gm_rd32(var) : 0;
}

// The menu sound at the options' sound volume.
void menu_sound(const sv_pause& p) {
    var_set_error(p.at(SV_PM_MISSING), VAR_MISSING);
    var_set_i4(p.at(SV_PM_VARIANT), gm_rdi32(gd::SoundVolume));
    gm_wr32(p.at(SV_PM_FLAGS), 0);
    gk_form1(p.cpu, p.me, f1::g_004EEAA0,
             {p.me + me::SndGameMenu, p.at(SV_PM_FLAGS), p.at(SV_PM_MISSING), p.at(SV_PM_VARIANT), p.at(SV_PM_MISSING),
              p.at(SV_PM_MISSING)});
}

void wait_back_released(const sv_pause& p) {
    while (back_down(p)) {
        gk_call(p.cpu, PROC_PUMP, {});
        gk_call(p.cpu, PROC_POLL, {});
    }
}

// Step 6: the menu picture from its pack, when the display is ready.
void load_menu_picture(const sv_pause& p) {
    guest_cpu* cpu = p.cpu;
    const uint32_t me = p.me;
    if (gk_form1_i16(cpu, me, f1::g_004D0CD0, {}) == 0) return;
    gm_wr32(p.at(SV_PM_REQUEST), gk_lit_bstr_dup(lit::PausePackRequest));
    gk_form1(cpu, me, f1::g_004A7170, {p.at(SV_PM_REQUEST), gd::AppFolder, p.at(SV_PM_TRUE), p.at(SV_PM_FOLDER)});
    gm_wr32(p.at(SV_PM_FILE), bstr_concat(gm_rd32(p.at(SV_PM_FOLDER)), gk_lit_bstr(lit::PausePictureFile)));
    var_set_error(p.at(SV_PM_MISSING), VAR_MISSING);
    const uint32_t m = p.at(SV_PM_MISSING);
    gm_wr32(p.at(SV_PM_PICTURE), (uint32_t)gk_form1_i32(cpu, me, f1::g_004F3700,
                                                        {p.at(SV_PM_FILE), p.at(SV_PM_FALSE), m, m, m, m, p.at(SV_PM_TRUE)}));
    gm_wr16(p.at(SV_PM_LOADED), GK_TRUE);
    gk_form1(cpu, me, f1::g_004A8250, {p.at(SV_PM_FOLDER)});
    gk_str_put(p.at(SV_PM_REQUEST), 0);
    gk_str_put(p.at(SV_PM_FILE), 0);
    gk_str_put(p.at(SV_PM_FOLDER), 0);
}

// Step 9: the still frame through the picture box into the saved frame picture.
void save_frame_picture(const sv_pause& p) {
    guest_cpu* cpu = p.cpu;
    const uint32_t me = p.me, dc = gk_form1_statics(me) + st::PauseMenuDC;
    const uint32_t snap = gm_rd32(p.at(SV_PM_SNAPSHOT));
    gk_method(cpu, snap, GK_DDSURFACE7_GETDC, {dc}, GK_IFACE_DDSURFACE7);
    gk_form_control(cpu, me, SV_PICTURE_BOX, p.at(SV_PM_BOX));
    const uint32_t box = gm_rd32(p.at(SV_PM_BOX));
    gk_method(cpu, box, SV_PICBOX_HDC, {p.at(SV_PM_BOXDC)}, GK_IFACE_PICTUREBOX);
    gk_declare(cpu, SV_DECL_BITBLT, {gm_rd32(p.at(SV_PM_BOXDC)), 0, 0, FRAME_W, FRAME_H, gm_rd32(dc), 0, 0, SV_ROP_COPY});
    gk_method(cpu, box, SV_PICBOX_REFRESH, {}, GK_IFACE_PICTUREBOX);
    uint32_t path = bstr_concat(gm_rd32(gd::DataFolder), gk_lit_bstr(lit::PauseFrameFileName));
    sv_save_picture(cpu, box, p.at(SV_PM_PIC), path);
    bstr_free(path);
    gk_obj_free(cpu, p.at(SV_PM_BOX));
    gk_method(cpu, snap, GK_DDSURFACE7_RELEASEDC, {gm_rd32(dc)}, GK_IFACE_DDSURFACE7);
}

// The entry's box (the same values the drawing uses).
void box_rect(guest_cpu* cpu, uint32_t r) {
    gm_wr32(r + 0, (uint32_t)gk_fpi4(cpu, gk_lit_r8(LIT_BOX_LEFT)));
    gm_wr32(r + 4, (uint32_t)gk_fpi4(cpu, gk_lit_r8(LIT_BOX_TOP)));
    gm_wr32(r + 8, (uint32_t)gk_fpi4(cpu, (double)gk_lit_r4(LIT_BOX_X) + gk_lit_r4(LIT_BOX_W)));
    gm_wr32(r + 12, (uint32_t)gk_fpi4(cpu, (double)gk_lit_r4(LIT_BOX_Y) + gk_lit_r4(LIT_BOX_H)));
}

}  // namespace

void g_00524610(guest_cpu* cpu) {
    gk_frame f(cpu, SV_PM_BYTES);
    const uint32_t me = f.arg(0);
    sv_pause p{cpu, &f, me};
    gk_import(cpu, "__vbaAryConstruct2", {f.at(SV_PM_RUMBLE), lit::PauseRumbleTemplate, VT_I4});
    gk_import(cpu, "__vbaAryConstruct2", {f.at(SV_PM_LINES), lit::PauseLinesTemplate, VT_BSTR});
    gm_wr32(f.at(SV_PM_RUMBLE_VAR), f.at(SV_PM_RUMBLE));
    gm_wr32(f.at(SV_PM_LINES_VAR), f.at(SV_PM_LINES));
    gk_import(cpu, "__vbaOnError", {1});
    gm_wr16(f.at(SV_PM_TRUE), GK_TRUE);
    const bool sound = gk_is_true16(gd::SoundEnabled);

    // A. 1. The box of the still frame.
    box_rect(cpu, me + me::DestRect);
    gm_wr32(f.at(SV_PM_SELECTION), 0);
    // 2. The stage falls silent; the music plays unattenuated.
    if (sound) {
        gk_form1(cpu, me, f1::g_0050C790, {});
        if (gm_rdi32(me + me::MessageVoiceSlot) != 0) {
            gk_method(cpu, voice_buffer(me), DSBUFFER_GETCURRENTPOSITION, {f.at(SV_PM_VOICE)}, GK_IFACE_DSBUFFER);
            gk_form1(cpu, me, f1::g_004EEF50, {me + me::MessageVoiceSlot});
        }
        gk_declare(cpu, SV_DECL_OGG_VOLUME, {0});
        menu_sound(p);
    }
    // 3.
    gk_form1(cpu, me, f1::g_00529600, {});
    gm_wr16(f.at(SV_PM_LOWERED), GK_FALSE);
    // 4. The rumble kept and stopped.
    for (int32_t i = 0; i <= 1; i++) {
        uint32_t cell = gk_elem(f.at(SV_PM_RUMBLE), i);
        if (cell) gm_wr32(cell, gm_rd32(gk_fixed_elem(gd::ForceEffectState, i)));
    }
    var_set_error(f.at(SV_PM_MISSING), VAR_MISSING);
    gk_call(cpu, PROC_RUMBLE_STOP, {f.at(SV_PM_MISSING)});
    // 5.
    sv_pause_lines(p);
    // 6.
    load_menu_picture(p);
    // 7. The still copy of the last stage frame.
    sv_surface_desc(f.at(SV_PM_DESC), FRAME_W, FRAME_H);
    sv_create_surface(cpu, f.at(SV_PM_DESC), f.at(SV_PM_SNAPSHOT));
    gk_method(cpu, gm_rd32(f.at(SV_PM_SNAPSHOT)), GK_DDSURFACE7_BLTFAST,
              {0, 0, gm_rd32(me + me::BackBuffer), me + me::BlitRectA, GK_DDBLTFAST_WAIT, f.at(SV_PM_RES)},
              GK_IFACE_DDSURFACE7);
    // 8.
    gk_form1(cpu, me, f1::g_00520F50, {});
    // 9.
    save_frame_picture(p);
    // 10. The frame scaled into the menu picture.
    static gk_site site = {"g_00524610 SpriteDefs", 0};
    if (gk_is_true16(f.at(SV_PM_LOADED))) {
        gk_ref e = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(f.at(SV_PM_PICTURE)), &site);
        gk_method(cpu, e.rd32(rec::SpriteDefRecord::Surface), GK_DDSURFACE7_BLT,
                  {e.ok() ? e.a + rec::SpriteDefRecord::SrcRect : f.at(SV_PM_RECT), gm_rd32(me + me::BackBuffer),
                   me + me::BlitRectA, GK_DDBLT_WAIT, f.at(SV_PM_RES)},
                  GK_IFACE_DDSURFACE7);
    }
    // 11.
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    gm_wrf(me + me::ScreenFade, 1.0f);
    // 12.
    wait_back_released(p);

    // B. The menu loop.
    for (;;) {
        const bool back = back_down(p), confirm = confirm_down(p);
        if (((back || confirm) && active(cpu)) || gm_rdi32(gd::GameState) == (int32_t)SV_GAME_STATE_CLOSING) break;
        gk_call(cpu, PROC_POLL, {});
        if (active(cpu)) {
            if (gk_is_true16(f.at(SV_PM_LOWERED))) {
                gm_wr16(f.at(SV_PM_LOWERED), GK_FALSE);
                gk_form1(cpu, me, f1::g_00529600, {});
            }
            if (gk_form1_i16(cpu, me, f1::g_005504B0, {f.at(SV_PM_PLAYER)}) != 0) gm_wr32(f.at(SV_PM_SELECTION), 0);
            if (gk_form1_i16(cpu, me, f1::g_00550610, {f.at(SV_PM_PLAYER)}) != 0) gm_wr32(f.at(SV_PM_SELECTION), 1);
        } else if (!gk_is_true16(f.at(SV_PM_LOWERED))) {
            gm_wr16(f.at(SV_PM_LOWERED), GK_TRUE);
            gk_form1(cpu, me, f1::g_00529550, {});
        }
        if (sound) gk_declare(cpu, SV_DECL_OGG_VOLUME, {0});
        sv_pause_frame(p);
    }

    // C. 19. Quit: the scores go in, back to the front end.
    if (confirm_down(p) && gm_rdi32(f.at(SV_PM_SELECTION)) == 1) {
        for (gk_for l(f.at(SV_PM_INDEX), 0, gm_rdi32(gd::LastPlayerIndex)); l.test(); l.next()) {
            const uint32_t pl = gk_fixed_elem(me + me::Players, l.i());
            if (!pl) continue;
            gk_call(cpu, PROC_HIGHSCORE_INSERT,
                    {pl + rec::PlayerRecord::PlayerName, pl + rec::PlayerRecord::Score, pl + rec::PlayerRecord::RunId});
        }
        gm_wr32(gd::GameState, SV_GAME_STATE_QUIT);
    }
    // 20.-22. The last menu frame into the fade quad, which the stage fades out.
    gm_wrf(me + me::ScreenFade, 1.0f);
    gm_wr16(me + me::ScreenFadeOn, GK_TRUE);
    gk_import(cpu, "__vbaCopyBytes", {16, me + me::SrcRect, me + me::BlitRectA});
    gm_wr32(me + me::SrcRect + 12, FADE_BOTTOM);
    {
        gk_ref e = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadScreenDim), &site);
        const uint32_t surf = e.rd32(rec::SpriteDefRecord::Surface), bb = gm_rd32(me + me::BackBuffer);
        if (gk_is_true16(gd::BlendCompatMode))
            gk_method(cpu, surf, GK_DDSURFACE7_BLT,
                      {e.ok() ? e.a + rec::SpriteDefRecord::SrcRect : f.at(SV_PM_RECT), bb, me + me::SrcRect, GK_DDBLT_WAIT,
                       f.at(SV_PM_RES)},
                      GK_IFACE_DDSURFACE7);
        else
            gk_method(cpu, surf, GK_DDSURFACE7_BLTFAST, {0, 0, bb, me + me::SrcRect, GK_DDBLTFAST_WAIT, f.at(SV_PM_RES)},
                      GK_IFACE_DDSURFACE7);
    }
    // 23., 24.
    gk_obj_free(cpu, f.at(SV_PM_SNAPSHOT));
    if (gk_is_true16(f.at(SV_PM_LOADED))) gk_form1(cpu, me, f1::g_005296B0, {f.at(SV_PM_TRUE)});
    // 25.
    wait_back_released(p);
    // 26. Resumed: the music of the options, the menu sound, the voice where it stood.
    if (sound && gm_rdi32(f.at(SV_PM_SELECTION)) == 0) {
        gk_declare(cpu, SV_DECL_OGG_VOLUME, {gm_rd32(gd::MusicVolume)});
        menu_sound(p);
        if (gm_rdi32(me + me::MessageVoiceSlot) != 0) {
            const uint32_t voice = voice_buffer(me);
            gk_method(cpu, voice, DSBUFFER_PLAY, {0}, GK_IFACE_DSBUFFER);
            gk_method(cpu, voice, DSBUFFER_SETCURRENTPOSITION, {gm_rd32(f.at(SV_PM_VOICE))}, GK_IFACE_DSBUFFER);
        }
    }
    // 27.
    gk_form1(cpu, me, f1::g_005294A0, {});
    // 28. Each player's rumble as it was.
    for (int16_t i = 0; i <= 1; i++) {
        var_set_i2(f.at(SV_PM_VARIANT), i);
        uint32_t cell = gk_elem(f.at(SV_PM_RUMBLE), i);
        gk_call(cpu, PROC_RUMBLE_SET, {cell ? cell : f.at(SV_PM_INDEX), f.at(SV_PM_VARIANT)});
    }
    var_clear(cpu, f.at(SV_PM_FIELD));
    gk_str_put(f.at(SV_PM_TEXT), 0);
    gk_str_put(f.at(SV_PM_FACE), 0);
    gk_str_put(f.at(SV_PM_HEAD), 0);
    gk_str_put(f.at(SV_PM_REST), 0);
    gk_str_put(f.at(SV_PM_SEPARATOR), 0);
    gk_import(cpu, "__vbaAryDestruct", {0, f.at(SV_PM_RUMBLE_VAR)});
    gk_import(cpu, "__vbaAryDestruct", {0, f.at(SV_PM_LINES_VAR)});
    f.ret(1, 0);
}
