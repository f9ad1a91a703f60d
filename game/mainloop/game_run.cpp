// The game run: plays one stage from its first frame to its end. The set-up
// resets the entity tables, fills the slot pools, writes the restart save
// and starts the music; each pass of the frame loop is one game frame with
// its fixed order of updates and drawing, the music fade, presentation,
// pacing and the pause test. The outcome (restart after a lost life, game
// over with its continue, leaving the stage) is decided in stage_outcome.cpp,
// which may send the run back to the loop entry.
#include "game/mainloop/mainloop_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {
enum : uint32_t {
    LIT_FORCED_DRAW = 0x401400u,   // Single: ShotInterval above it forces drawing
    LIT_FADE_DIVISOR = 0x403980u,  // Double: music level to volume fraction
    LIT_DIM_DIVISOR = 0x402668u,   // Double: frames to opacity of the dimming quad
    LIT_OVERLAY_MAX_X = 0x4016B0u, // Double: right edge of the overlay labels
    LIT_OVERLAY_MAX_Y = 0x402540u, // Double: bottom edge of the overlay labels
    LIT_OVERLAY_MIN = 0x404BFCu,   // Single: left and top edge of the overlay labels
    LIT_LABEL_SEP = 0x40FD80u,     // BSTR: between an object's hit points and its index
    LIT_OVERLAY_FONT = 0x41254Cu,  // BSTR: face name of the game's font
    LIT_SETUP_LOG = 0x412860u,     // BSTR: after GameDataPath in the set-up log line
    LIT_MUSIC_LOG = 0x412884u,     // BSTR: after the music file, at set-up
};
enum : int32_t {
    DIM_FRAMES = 50, FADE_OUT_STEP = -2, FADE_IN_STEP = 5, LEVEL_MAX = 100,
    OVERLAY_FONT_HEIGHT = 18, OVERLAY_X = 100, OVERLAY_Y = 530, OVERLAY_BACK = 1,
    FRAME_MS = 16,
};
const uint32_t kOverlayColour = 64u | (255u << 8) | (64u << 16);  // RGB(64, 255, 64)
const float kScriptEventSize = 9.0f, kQuadRight = 800.0f, kQuadBottom = 550.0f;

// The guest locals of one game run.
enum : uint32_t {
    L_ARG = 0,          // the by-reference number of the current call
    L_NOFLIP = 8,       // presentation by copy
    L_SIZE = 12,        // the Single 9.0 of the script effects
    L_FLAG = 16,        // their Boolean
    L_LOCK = 20,        // lock temporary of ScriptEvents
    L_DC = 24, L_COLOUR = 28, L_BACK = 32, L_TRANSPARENT = 36,
    L_TEXT = 40, L_FONT = 44, L_BLEND = 48,
    L_VARIANT = 64,     // 16 bytes
    L_BYTES = STAGE_FRAME_BYTES,
};

bool normal_play(uint32_t me) { return gm_rd16(me + me::BehaviourFlag) == 0; }

// A Form1 method with one by-reference Long.
void form1_n(guest_cpu* cpu, uint32_t me, uint32_t slot, uint32_t cell, int32_t n) {
    gm_wr32(cell, (uint32_t)n);
    gk_form1(cpu, me, slot, {cell});
}

void set_rect(uint32_t at, int32_t l, int32_t t, int32_t r, int32_t b) {
    gm_wr32(at, (uint32_t)l);
    gm_wr32(at + 4, (uint32_t)t);
    gm_wr32(at + 8, (uint32_t)r);
    gm_wr32(at + 12, (uint32_t)b);
}

void music_fade(guest_cpu* cpu, uint32_t me) {
    double frac = (double)gm_rdi32(me + me::MusicFadeLevel) / gk_lit_r8(LIT_FADE_DIVISOR);
    int32_t v = gk_fpi4(cpu, (double)gm_rdi32(gd::MusicVolume) * frac);
    gk_declare(cpu, STAGE_DECL_OGGVOLUME, {(uint32_t)v});
    int32_t level = gk_add32(gm_rdi32(me + me::MusicFadeLevel), gm_rdi32(me + me::MusicFadeStep));
    gm_wr32(me + me::MusicFadeLevel, (uint32_t)level);
    if (level <= 0) {
        gm_wr32(me + me::MusicFadeLevel, 0);
        gm_wr32(me + me::MusicFadeStep, 0);
    } else if (level >= LEVEL_MAX) {
        gm_wr32(me + me::MusicFadeLevel, LEVEL_MAX);
        gm_wr32(me + me::MusicFadeStep, 0);
    }
    if (gm_rdi32(me + me::StageClock) >= gk_add32(gm_rdi32(me + me::StageLength), -DIM_FRAMES))
        gm_wr32(me + me::MusicFadeStep, (uint32_t)FADE_OUT_STEP);
}

// The events the enemy scripts queued during the frame, drawn and dropped.
void drain_script_events(guest_cpu* cpu, uint32_t me, uint32_t locals) {
    static gk_site site = {"g_0053D170 script event", 0};
    int32_t last = gm_rdi32(me + me::ScriptEventCount);
    if (last < 0) return;
    for (gk_for j(me + me::LoopJ, 0, last); j.test(); j.next()) {
        uint32_t sa = gk_dyn(me + me::ScriptEvents);
        gk_import(cpu, "__vbaAryLock", {locals + L_LOCK, sa});
        uint32_t e = gk_elem_checked(sa, j.i(), &site);
        if (e) {
            gm_wrf(locals + L_SIZE, kScriptEventSize);
            gm_wr16(locals + L_FLAG, (uint16_t)gk_bool(gm_rdi32(e + 16) == 1));
            gk_form1(cpu, me, f1::g_004FBB20,
                     {e + 0, e + 4, e + 12, e + 8, locals + L_SIZE, locals + L_FLAG});
        }
        gk_import(cpu, "__vbaAryUnlock", {locals + L_LOCK});
    }
    gk_import(cpu, "__vbaErase", {0, me + me::ScriptEvents});
    gm_wr32(me + me::ScriptEventCount, 0xFFFFFFFFu);
}

// Over the last frames of the stage the play area grows darker.
void dimming_quad(guest_cpu* cpu, uint32_t me, uint32_t locals) {
    uint32_t sprite = me + me::QuadBackground;
    gk_form1(cpu, me, f1::g_00506270, {sprite, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(kQuadRight), gk_r4_arg(kQuadBottom)});
    int32_t left = gk_add32(gm_rdi32(me + me::StageLength), -gm_rdi32(me + me::StageClock));
    float a = gk_r4((double)gk_add32(DIM_FRAMES, -left) / gk_lit_r8(LIT_DIM_DIVISOR));
    gk_form1(cpu, me, f1::g_005064E0, {sprite, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(a)});
    gm_wr16(locals + L_BLEND, 0);
    gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(sprite), locals + L_BLEND});
}

// One text of the overlay at (x, y) in the overlay's colours.
void overlay_text(guest_cpu* cpu, uint32_t me, uint32_t locals, uint32_t text_var, int32_t x, int32_t y) {
    gm_wr32(locals + L_COLOUR, kOverlayColour);
    gm_wr32(locals + L_BACK, OVERLAY_BACK);
    gm_wr16(locals + L_TRANSPARENT, GK_TRUE);
    gk_call(cpu, 0x0057DD50u, {text_var, (uint32_t)(int32_t)(int16_t)x, (uint32_t)(int32_t)(int16_t)y,  // text out
                               me + me::TextDC, locals + L_COLOUR, locals + L_BACK, locals + L_TRANSPARENT});
}

// The developer overlay: the counter line and a label next to every object on screen.
void developer_overlay(guest_cpu* cpu, uint32_t me, uint32_t locals) {
    uint32_t back = gm_rd32(me + me::BackBuffer);
    gm_wr32(locals + L_DC, 0);
    gk_method(cpu, back, GK_DDSURFACE7_GETDC, {locals + L_DC}, GK_IFACE_DDSURFACE7);
    gm_wr32(me + me::TextDC, gm_rd32(locals + L_DC));
    gm_wr32(locals + L_FONT, gk_lit_bstr(LIT_OVERLAY_FONT));
    gk_call(cpu, 0x0057DE40u, {me + me::TextDC, locals + L_FONT, (uint32_t)OVERLAY_FONT_HEIGHT});  // font select
    overlay_text(cpu, me, locals, me + me::DebugText, OVERLAY_X, OVERLAY_Y);

    const double max_x = gk_lit_r8(LIT_OVERLAY_MAX_X), max_y = gk_lit_r8(LIT_OVERLAY_MAX_Y);
    const double min_xy = gk_lit_r4(LIT_OVERLAY_MIN);
    uint32_t sa = gk_fixed_sa(gd::ObjectTable);
    int32_t last = gm_rdi32(gd::ObjectHighestUsed);
    for (gk_for l(me + me::LoopI, 0, last); l.test(); l.next()) {
        int32_t i = l.i();
        uint32_t o = gk_elem(sa, i);
        if (!o || gm_rd16(o + rec::ObjectRecord::InUse) == 0) continue;
        double x = gm_rdf(o + rec::ObjectRecord::X), y = gm_rdf(o + rec::ObjectRecord::Y);
        if (!(gk_lt(x, max_x) && gk_lt(y, max_y) && gk_gt(x, min_xy) && gk_gt(y, min_xy))) continue;
        var_set_r4(locals + L_VARIANT, gm_rdf(o + rec::ObjectRecord::HitPoints));
        uint32_t hp = gk_import(cpu, "#536", {locals + L_VARIANT});
        uint32_t num = gk_int_text(i);
        gm_wr32(locals + L_TEXT, gk_cat_free(gk_cat_free(hp, gk_lit_bstr(LIT_LABEL_SEP)), num));
        bstr_free(num);
        overlay_text(cpu, me, locals, locals + L_TEXT, (int32_t)gk_round(cpu, x), (int32_t)gk_round(cpu, y));
        bstr_free(gm_rd32(locals + L_TEXT));
        gm_wr32(locals + L_TEXT, 0);
    }
    gk_call(cpu, 0x0057DF40u, {me + me::TextDC});  // font restore
    gk_method(cpu, back, GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)}, GK_IFACE_DDSURFACE7);
}

}  // namespace

// One game frame (the loop test is the caller's).
void stage_frame(guest_cpu* cpu, uint32_t me, uint32_t locals) {
    const uint32_t n = locals + L_ARG;
    if (gk_gt((double)gm_rdf(me + me::ShotInterval), (double)gk_lit_r4(LIT_FORCED_DRAW)))
        gm_wr16(me + me::DrawThisFrame, GK_TRUE);
    gm_wr16(me + me::SceneFlagC, 0);
    gm_wr16(me + me::MenuStateReset, 0);
    gm_wrf(me + me::ScriptTimeScale, (float)gm_rdi32(me + me::FrameValue6D4));
    gk_call(cpu, 0x005780C0u, {});  // input poll
    gk_form1(cpu, me, f1::g_00507780, {});
    if (normal_play(me) && gm_rd16(gd::SoundEnabled) != 0) music_fade(cpu, me);
    if (normal_play(me)) gk_form1(cpu, me, f1::g_0050C9F0, {});
    if (gm_rd16(me + me::DrawThisFrame) != 0) gk_form1(cpu, me, f1::g_00506EA0, {});
    gk_form1(cpu, me, f1::g_0050D490, {});
    if (normal_play(me)) {
        form1_n(cpu, me, f1::g_004E9F70, n, 0);
        form1_n(cpu, me, f1::g_004A8BB0, n, 0);
        form1_n(cpu, me, f1::g_00538CF0, n, 0);
        form1_n(cpu, me, f1::g_004E9F70, n, 1);
        form1_n(cpu, me, f1::g_004A8BB0, n, 1);
        form1_n(cpu, me, f1::g_004E9F70, n, 2);
        form1_n(cpu, me, f1::g_004A8BB0, n, 2);
        form1_n(cpu, me, f1::g_004E9F70, n, 5);
        form1_n(cpu, me, f1::g_004A8BB0, n, 5);
        form1_n(cpu, me, f1::g_0051FAA0, n, 0);
        gk_form1(cpu, me, f1::g_00507DB0, {});
    }
    gk_form1(cpu, me, f1::g_004DFE20, {});
    gk_form1(cpu, me, f1::g_004E0ED0, {});
    if (normal_play(me)) {
        gk_form1(cpu, me, f1::g_004E2C20, {});
        form1_n(cpu, me, f1::g_004D37C0, n, 0);
    }
    form1_n(cpu, me, f1::g_004EDF80, n, 0);
    if (normal_play(me)) gk_form1(cpu, me, f1::g_004D1910, {});
    gk_form1(cpu, me, f1::g_00509110, {});
    gk_form1(cpu, me, f1::g_004B5850, {});
    gk_form1(cpu, me, f1::g_0050F430, {});
    if (normal_play(me)) {
        form1_n(cpu, me, f1::g_004A8BB0, n, 4);
        form1_n(cpu, me, f1::g_004E9F70, n, 3);
    }
    gk_form1(cpu, me, f1::g_004E09B0, {});
    if (normal_play(me)) {
        form1_n(cpu, me, f1::g_004D37C0, n, 1);
        form1_n(cpu, me, f1::g_004A8BB0, n, 3);
        gk_form1(cpu, me, f1::g_004AA0D0, {});
        gk_form1(cpu, me, f1::g_00513940, {});
    }
    gk_form1(cpu, me, f1::g_0052A230, {});
    form1_n(cpu, me, f1::g_004EDF80, n, 1);
    gk_form1(cpu, me, f1::g_004EB7E0, {});
    if (normal_play(me)) gk_form1(cpu, me, f1::g_004AAFE0, {});
    gk_form1(cpu, me, f1::g_004DD5F0, {});
    gk_form1(cpu, me, f1::g_0050FA00, {});
    gk_form1(cpu, me, f1::g_00533150, {});
    if (normal_play(me)) {
        if (gm_rdi32(me + me::SavedValue1DC) > 0) gk_form1(cpu, me, f1::g_00536970, {});
        drain_script_events(cpu, me, locals);
        form1_n(cpu, me, f1::g_0051FAA0, n, 1);
        form1_n(cpu, me, f1::g_004E9F70, n, 6);
        form1_n(cpu, me, f1::g_004A8BB0, n, 6);
        gk_form1(cpu, me, f1::g_00533390, {});
        gk_form1(cpu, me, f1::g_00537150, {});
    }
    form1_n(cpu, me, f1::g_00538CF0, n, 1);
    gk_form1(cpu, me, f1::g_00529BC0, {});
    if (normal_play(me) && gm_rd16(me + me::PanelTextShown) != 0) gk_form1(cpu, me, f1::g_005492E0, {});
    if (normal_play(me)) gk_form1(cpu, me, f1::g_0050B710, {});
    gk_form1(cpu, me, f1::g_00538260, {me + me::BlitRectB});
    if (normal_play(me) &&
        gm_rdi32(me + me::StageClock) > gk_add32(gm_rdi32(me + me::StageLength), -DIM_FRAMES))
        dimming_quad(cpu, me, locals);
    gk_form1(cpu, me, f1::g_00510E10, {});
    if (gm_rd16(me + me::DrawThisFrame) != 0) {
        gk_form1(cpu, me, f1::g_005071C0, {});
        if (gm_rd16(me + me::ShowDebugInfo) != 0) developer_overlay(cpu, me, locals);
        gk_form1(cpu, me, f1::g_0050FCC0, {});
        uint16_t no_flip = (uint16_t)(gk_bool(gm_rdi32(me + me::StageBackgroundKind) < 1) | gm_rd16(me + me::KeyToggle51C));
        gm_wr16(locals + L_NOFLIP, no_flip);
        gk_form1(cpu, me, f1::g_004D0D80, {locals + L_NOFLIP});
    }
    gk_form1(cpu, me, f1::g_005299B0, {});
    if (gm_rd16(gd::SoundEnabled) != 0) {
        if (gk_declare(cpu, STAGE_DECL_OGGPLAYING, {}) == 0) stage_music_play(cpu, lit::MusicRestartLog);
        else gk_declare(cpu, STAGE_DECL_UPDATEOGG, {});
    }
    form1_n(cpu, me, f1::g_00505950, n, FRAME_MS);
    if (gm_rdi32(me + me::StageOutcome) == 1) gk_form1(cpu, me, f1::g_00520F50, {});

    int16_t menu_key = (int16_t)gk_form1_i16(cpu, me, f1::g_00550790, {});
    uint32_t focus = gk_declare(cpu, STAGE_DECL_GETFOCUS, {});
    if (focus == gm_rd32(gd::MainWindowHandle) && menu_key == 0) return;
    gk_form1(cpu, me, f1::g_00524610, {});
    gk_call(cpu, 0x005780C0u, {});  // input poll
}

// The music of the stage from its start; the log line names the music file
// when the start failed.
void stage_music_play(guest_cpu* cpu, uint32_t log_literal) {
    uint32_t path = bstr_concat(gm_rd32(gd::SoundFolder), gm_rd32(gd::StageMusicFile));
    uint32_t ansi = bstr_to_bytestr(path);
    int32_t r = (int32_t)gk_declare(cpu, STAGE_DECL_PLAYOGG, {ansi});
    bstr_free(ansi);
    bstr_free(path);
    if (r != -1 && gk_log_on()) gk_log_cat(cpu, gm_rd32(gd::StageMusicFile), gk_lit_bstr(log_literal));
}

void stage_music_start(guest_cpu* cpu, uint32_t me, uint32_t first_flag, uint32_t log_literal) {
    stage_music_play(cpu, log_literal);
    if (gm_rd16(first_flag) != 0) {
        gm_wr16(first_flag, 0);
        gm_wr32(me + me::MusicFadeLevel, LEVEL_MAX);
    } else {
        gm_wr32(me + me::MusicFadeLevel, 0);
    }
    gm_wr32(me + me::MusicFadeStep, FADE_IN_STEP);
}

void g_0053D170(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    gk_frame f(cpu, L_BYTES + STAGE_OUTCOME_BYTES);
    const uint32_t locals = f.at(0), first = f.at(L_BYTES);

    set_rect(me + me::BlitRectA, 0, 0, 800, 600);
    set_rect(me + me::BlitRectB, 0, 0, 800, 550);
    set_rect(me + me::SrcRect, 540, 422, 796, 540);
    gk_form1(cpu, me, f1::g_004A6370, {});
    gm_wr32(me + me::StageClock, gm_rd32(me + me::MainLoopTick));
    gm_wr16(first, GK_TRUE);
    if (gk_log_on()) gk_log_cat(cpu, gm_rd32(gd::GameDataPath), gk_lit_bstr(LIT_SETUP_LOG));
    gk_form1(cpu, me, f1::g_0050D230, {});
    form1_n(cpu, me, f1::g_0051EA00, locals + L_ARG, 0);
    if (gm_rd16(gd::SoundEnabled) != 0) stage_music_start(cpu, me, first, LIT_MUSIC_LOG);

    do {
        gm_wr16(me + me::FrameLimiterOn, GK_TRUE);
        gm_wr16(me + me::DrawThisFrame, GK_TRUE);
        gm_wr32(me + me::NextFrameTick, gk_declare(cpu, STAGE_DECL_TICKS, {}));
        while (gm_rdi32(me + me::StageOutcome) == 0 && gm_rdi32(gd::GameState) == 0) stage_frame(cpu, me, locals);
    } while (stage_outcome(cpu, me, f.at(L_BYTES)));
    f.ret(1, 0);
}
