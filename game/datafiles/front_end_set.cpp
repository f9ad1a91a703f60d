// The standard picture set every screen relies on: the table is emptied, one
// pack extracted, its pictures loaded in a fixed order (so the indices are the
// same every time), their quads prepared, and the extracted files deleted.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/datafiles/datafiles.h"
#include "game/datafiles/datafiles_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

// String literals of the image.
enum : uint32_t {
    LIT_REQUEST = 0x41163Cu,       // pack and members to extract
    LIT_OVERLAY = 0x41165Cu,       // overlay picture (loaded twice: overlay and grab)
    LIT_DIM_BLEND = 0x411674u,     // dimming picture with blending
    LIT_DIM_COMPAT = 0x411614u,    // dimming picture in compatibility mode
    LIT_SPIN = 0x41168Cu,          // spin particle (loaded twice into one entry)
    LIT_FULL_SCREEN = 0x4116A8u,
    LIT_BACKGROUND = 0x4116C8u,
    LIT_ROT_PARTICLE = 0x4116E0u,
    LIT_STAGE_LAYER = 0x411714u,
    LIT_BEAM = 0x411730u,
    LIT_PUFF = 0x41174Cu,          // first part of the numbered puff names
    LIT_GLOW = 0x41175Cu,
    LIT_EXPLOSION = 0x411774u,     // first part of the numbered explosion names
    LIT_MENU = 0x411784u,
    LIT_FLASH = 0x41179Cu,
    LIT_GRAB_MASK = 0x4117B4u,
    LIT_NUMBERED_END = 0x4112A4u,  // last part of both numbered names
    LIT_NAME_HIDE = lit::MissingField,  // appended to a stored name so the loader's name test misses it
};
enum : uint32_t {
    GAME_QUITTING = 10,
    WORDS = 1,
    SCREEN_W = 800, SCREEN_H = 600,
    ALPHA_DIM = 0x3F333333u,       // 0.7
    ALPHA_OPAQUE = 0x3F800000u,    // 1.0
    ALPHA_HALF = 0x3F000000u,      // 0.5
    KEY_WHITE = 0xFFFFFFFFu,
    HIDE_CHARS = 1,
    // Frame.
    F_FOLDER = 0, F_NAME = 4, F_AS_TEXTURE = 8, F_KEYED = 12, F_INDEX = 16, F_VARS = 20,  // 4 Variants
    F_RED = 84, F_GREEN = 88, F_BLUE = 92, F_ALPHA = 96, F_REQUEST = 100, F_REGISTER = 104, F_LOCK = 108,
    F_KEY = 112, F_NORECT = 120, F_SIZE = 136,
};

using R = rec::SpriteDefRecord;
using RC = rec::RectRecord;

gk_site sprite_site = {"g_004FCB10 SpriteDefs", 0};

struct run {
    guest_cpu* cpu;
    uint32_t me;
    const gk_frame& f;
};

// Loads F & the text in `name` (taken over) with the two Integers; the index.
int32_t load_name(const run& r, uint32_t name, int16_t as_texture, int16_t keyed) {
    gk_str_put(r.f.at(F_NAME), bstr_concat(gm_rd32(r.f.at(F_FOLDER)), name));
    bstr_free(name);
    gm_wr16(r.f.at(F_AS_TEXTURE), (uint16_t)as_texture);
    gm_wr16(r.f.at(F_KEYED), (uint16_t)keyed);
    for (uint32_t k = 0; k < 4; k++) var_set_error(r.f.at(F_VARS + 16 * k), VAR_MISSING);
    gm_wr32(r.f.at(F_INDEX), 0);
    uint32_t v = r.f.at(F_VARS);
    gk_form1(r.cpu, r.me, f1::g_004F3700,
             {r.f.at(F_NAME), r.f.at(F_AS_TEXTURE), v, v + 16, v + 32, v + 48, r.f.at(F_KEYED), r.f.at(F_INDEX)});
    return gm_rdi32(r.f.at(F_INDEX));
}

// Loads F & literal into the Long at `field`.
void load(const run& r, uint32_t literal, uint32_t field, int16_t as_texture, int16_t keyed) {
    gm_wr32(field, (uint32_t)load_name(r, gk_lit_bstr_dup(literal), as_texture, keyed));
}

// The quad of entry `idx` from its own source rectangle onto `dest` (0: the
// same rectangle), white, with the given alpha, not rotated. The addresses are
// taken while the table is locked.
void quad(const run& r, int32_t idx, uint32_t dest, uint32_t alpha_bits) {
    gm_wrf(r.f.at(F_RED), 1.0f);
    gm_wrf(r.f.at(F_GREEN), 1.0f);
    gm_wrf(r.f.at(F_BLUE), 1.0f);
    gm_wr32(r.f.at(F_ALPHA), alpha_bits);
    uint32_t sa = gk_dyn(gd::SpriteDefs);
    if (sa) gk_import(r.cpu, "__vbaAryLock", {r.f.at(F_LOCK), sa});
    gk_ref e = gk_index(sa, idx, &sprite_site);
    uint32_t src = e.ok() ? e.a + R::SrcRect + RC::Left : r.f.at(F_NORECT);
    if (sa) gk_import(r.cpu, "__vbaAryUnlock", {r.f.at(F_LOCK)});
    gk_form1(r.cpu, r.me, f1::g_005065F0,
             {(uint32_t)idx, src, dest ? dest : src, r.f.at(F_RED), r.f.at(F_GREEN), r.f.at(F_BLUE), r.f.at(F_ALPHA), 0});
}

void load_own_quad(const run& r, uint32_t literal, uint32_t field) {
    load(r, literal, field, -1, -1);
    quad(r, gm_rdi32(field), 0, ALPHA_OPAQUE);
}

// F & first & CStr(n) & the numbered ending.
uint32_t numbered(uint32_t first, int32_t n) {
    uint32_t s = gk_cat_free(gk_lit_bstr_dup(first), gk_int_text(n));
    return gk_cat_free(s, gk_lit_bstr_dup(LIT_NUMBERED_END));
}

}  // namespace

// (Me): rebuilds the standard picture set in SpriteDefs from the front-end pack.
void g_004FCB10(guest_cpu* cpu) {
    gk_frame f(cpu, F_SIZE);
    uint32_t me = f.arg(0);
    run r{cpu, me, f};
    // 1.
    if (gm_rdi32(gd::GameState) == (int32_t)GAME_QUITTING) {
        f.ret(WORDS, 0);
        return;
    }
    // 2, 3.
    gk_form1(cpu, me, f1::g_004EF360, {});
    gk_str_put(f.at(F_REQUEST), gk_lit_bstr_dup(LIT_REQUEST));
    gm_wr16(f.at(F_REGISTER), GK_TRUE);
    gk_form1(cpu, me, f1::g_004A7170, {f.at(F_REQUEST), gd::AppFolder, f.at(F_REGISTER), f.at(F_FOLDER)});
    // 4, 5.
    load(r, LIT_OVERLAY, me + me::QuadOverlay, -1, 0);
    if (gm_rdi32(gd::GameState) != (int32_t)GAME_QUITTING) {
        // 6, 7.
        uint32_t blit = me + me::BlitRectA;
        gm_wr32(blit + RC::Left, 0);
        gm_wr32(blit + RC::Top, 0);
        gm_wr32(blit + RC::Right, SCREEN_W);
        gm_wr32(blit + RC::Bottom, SCREEN_H);
        quad(r, gm_rdi32(me + me::QuadOverlay), blit, ALPHA_DIM);
        // 8, 9.
        if (gm_rdi16(gd::BlendCompatMode) == 0) {
            load(r, LIT_DIM_BLEND, me + me::QuadScreenDim, -1, 0);
            gk_form1(cpu, me, f1::g_004F5EA0, {me + me::QuadScreenDim});
        } else {
            load(r, LIT_DIM_COMPAT, me + me::QuadScreenDim, -1, 0);
        }
        quad(r, gm_rdi32(me + me::QuadScreenDim), blit, ALPHA_DIM);
        // 10.
        load_own_quad(r, LIT_SPIN, me + me::QuadSpinParticle);
        load_own_quad(r, LIT_FULL_SCREEN, me + me::QuadFullScreen);
        load_own_quad(r, LIT_BACKGROUND, me + me::QuadBackground);
        load_own_quad(r, LIT_ROT_PARTICLE, me + me::QuadChargeRing);
        load_own_quad(r, LIT_STAGE_LAYER, me + me::QuadStageLayer);
        load_own_quad(r, LIT_BEAM, me + me::QuadBeamTail);
        // 11.
        for (gk_for l(me + me::LoopI, 0, 3, 1); l.test(); l.next()) {
            int32_t idx = load_name(r, numbered(LIT_PUFF, gm_rdi32(me + me::LoopI)), -1, -1);
            uint32_t el = gk_fixed_elem(me + me::QuadPuffSprites, gm_rdi32(me + me::LoopI));
            if (el) gm_wr32(el, (uint32_t)idx);
            el = gk_fixed_elem(me + me::QuadPuffSprites, gm_rdi32(me + me::LoopI));
            if (el) quad(r, gm_rdi32(el), 0, ALPHA_OPAQUE);
        }
        // 12.
        load_own_quad(r, LIT_GLOW, me + me::QuadChargeBar);
        // 13.
        for (gk_for l(me + me::LoopI, 0, 6, 1); l.test(); l.next()) {
            int32_t idx = load_name(r, numbered(LIT_EXPLOSION, gm_rdi32(me + me::LoopI) + 1), -1, -1);
            uint32_t el = gk_fixed_elem(me + me::QuadExplosionFrames, gm_rdi32(me + me::LoopI));
            if (el) gm_wr32(el, (uint32_t)idx);
            el = gk_fixed_elem(me + me::QuadExplosionFrames, gm_rdi32(me + me::LoopI));
            if (el) quad(r, gm_rdi32(el), 0, ALPHA_OPAQUE);
        }
        // 14-17.
        load_own_quad(r, LIT_SPIN, me + me::QuadSpinParticleCopy);
        load(r, LIT_MENU, me + me::QuadMenuPicture, 0, -1);
        load(r, LIT_FLASH, me + me::QuadFlash, -1, 0);
        load(r, LIT_GRAB_MASK, me + me::QuadLensMask, 0, -1);
        // 18. White replaces the key the loader gave the entry just appended.
        uint32_t last = gk_elem(gk_dyn(gd::SpriteDefs), gm_rdi32(gd::SpriteDefHighest));
        if (last) df_set_key(cpu, gm_rd32(last + R::Surface), f.at(F_KEY), KEY_WHITE);
        // 19-21. The overlay's name is hidden so that the same file makes an entry of its own.
        gk_ref ov = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadOverlay), &sprite_site);
        if (ov.ok()) gk_str_put(ov.a + R::FileName, bstr_concat(gm_rd32(ov.a + R::FileName), gk_lit_bstr(LIT_NAME_HIDE)));
        load(r, LIT_OVERLAY, me + me::QuadLens, -1, -1);
        ov = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadOverlay), &sprite_site);
        if (ov.ok()) {
            uint32_t name = gm_rd32(ov.a + R::FileName);
            gk_str_put(ov.a + R::FileName, gk_left(name, (uint32_t)((int32_t)bstr_len(name) - (int32_t)HIDE_CHARS)));
        }
        // 22.
        quad(r, gm_rdi32(me + me::QuadLens), 0, ALPHA_HALF);
    }
    // 23, 24.
    gk_form1(cpu, me, f1::g_004A8250, {f.at(F_FOLDER)});
    gk_str_put(f.at(F_FOLDER), 0);
    gk_str_put(f.at(F_NAME), 0);
    gk_str_put(f.at(F_REQUEST), 0);
    f.ret(WORDS, 0);
}
