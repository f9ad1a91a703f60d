// The ambient sprite layer over the stage background, up to sixty records
// that move on their own and are recycled when they leave the screen: sprites
// that fall and sway (kind 1), large translucent quads drifting left (kind 2),
// or sprites slanting down fast with a looping sound (kind 3). The kind is
// StageEventValue; the first call after the table reset armed the layer
// initialises every record, loading the sprites when they are not loaded.
#include "game/specials/layers_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace spc;

namespace {

// Constants of the game image.
enum : uint32_t {
    LIT_PHASE_STEP = 0x4024B8u,     // Single: scale of the random step of the sway phase
    LIT_PHASE_PERIOD = 0x401410u,   // Single: period of the sway phase
    LIT_FALL_DIV = 0x4016C8u,       // Double: kind 1's speed and sway divisor, and its extra fall
    LIT_BOTTOM = 0x404570u,         // Single: kinds 1 and 3 go back up from this y
    LIT_BACK_UP = 0x404574u,        // Single: how far back up; kind 3's right wrap edge
    LIT_WRAP = 0x404578u,           // Single: kind 3: width of the horizontal wrap
    LIT_LEFT_EDGE = 0x40457Cu,      // Single: kind 3: left wrap edge
    LIT_CLOUD_X = 0x4016B0u,        // Double: kind 2: range of the start x
    LIT_CLOUD_Y = 0x401758u,        // Double: kind 2: range of y
    LIT_CLOUD_Y0 = 0x402668u,       // Double: kind 2: subtracted from the random y
    LIT_CLOUD_VX = 0x403790u,       // Single: kind 2: base of vx
    LIT_CLOUD_VXR = 0x4023C8u,      // Single: kind 2: random part of vx
    LIT_CLOUD_VY0 = 0x4013F0u,      // Double: kind 2: subtracted from the random vy
    LIT_CLOUD_ABOVE = 0x401768u,    // Single: kind 2: height of the quad above y
    LIT_CLOUD_WIDTH = 0x404404u,    // Single: kind 2: base width of the quad
    LIT_CLOUD_BELOW = 0x402378u,    // Single: kind 2: height of the quad below y
    LIT_PACK_FALL = 0x412758u,      // String: kind 1's pack request
    LIT_FILE_FALL = 0x4127BCu,      // String: kind 1's file name before the number
    LIT_FILE_FALL_END = 0x4112A4u,  // String: kind 1's file name after the number
    LIT_PACK_SLANT = 0x4127D0u,     // String: kind 3's pack request
    LIT_FILE_SLANT = 0x412800u,     // String: kind 3's file name
};

enum : int32_t {
    KIND_FALL = 1, KIND_CLOUD = 2, KIND_SLANT = 3,
    LAYERS_LAST = 2,   // I = 0 To 2 (kind 3: 0 To 1)
    ROWS_LAST = 19,    // J = 0 To 19
    CELL = 256,        // the start grid of kinds 1 and 3
    GRID_COLUMNS = 5,
    NOT_LOADED = -1,
    PLAY_LOOPING = 1,
    CLOUD_RESTART_X = 800,
};
const float SPRITE_ALPHA_FALL = 0.8f, SPRITE_ALPHA_SLANT = 0.4f, CLOUD_ALPHA = 0.3f;

// Frame cells.
enum : uint32_t {
    F_TRIG = 0,       // Single: the sine
    F_TRUE = 4,       // Integer True
    F_FALSE = 6,      // Integer False
    F_STR = 8,        // String: the request, then a file name
    F_REGISTER = 12,  // Integer: register flag of the extraction (False)
    F_LOAD = 14,      // Integer: load mode (True)
    F_RED = 16,       // Singles: the colour of the set-up
    F_GREEN = 20,
    F_BLUE = 24,
    F_ALPHA = 28,
    F_FLAGS = 32,     // Long: play flags
    F_STATUS = 36,    // Long: GetStatus
    F_MISSING = 40,   // Variant: missing argument
    F_START = 56,     // Variant: start position 0
    F_VOLUME = 72,    // Variant referring to SoundVolume
    F_BYTES = 88,
};

struct amb {
    guest_cpu* cpu;
    uint32_t me, st, fr, missing;
    uint32_t at(uint32_t off) const { return fr + off; }
};

uint32_t sprite_cell(uint32_t me, int32_t k) { return gk_fixed_elem(me + me::WeatherSprites, k); }

// The sprites of kind 1 or 3: extracted, loaded into the three weather
// sprites, set up white at the kind's alpha, and the files deleted.
void load_sprites(const amb& a, int32_t kind) {
    guest_cpu* cpu = a.cpu;
    const uint32_t me = a.me, folder = a.st + st::WeatherFolder;
    static gk_site s_sprite = {"g_00537150 SpriteDefs", 0};
    // 1.
    gk_str_put(a.at(F_STR), gk_lit_bstr_dup(kind == KIND_FALL ? LIT_PACK_FALL : LIT_PACK_SLANT));
    gm_wr16(a.at(F_REGISTER), GK_FALSE);
    gk_str_put(folder, gk_form1_str(cpu, me, f1::g_004A7170, {a.at(F_STR), gd::AppFolder, a.at(F_REGISTER)}));
    gk_str_put(a.at(F_STR), 0);
    // 2.
    for (gk_for lk(me + me::LoopK, 0, LAYERS_LAST); lk.test(); lk.next()) {
        uint32_t name;
        if (kind == KIND_FALL) {
            name = bstr_concat(gm_rd32(folder), gk_lit_bstr(LIT_FILE_FALL));
            name = gk_cat_free(name, gk_int_text(lk.i() + 1));
            name = gk_cat_free(name, gk_lit_bstr(LIT_FILE_FALL_END));
        } else {
            name = bstr_concat(gm_rd32(folder), gk_lit_bstr(LIT_FILE_SLANT));
        }
        gk_str_put(a.at(F_STR), name);
        gm_wr16(a.at(F_LOAD), GK_TRUE);
        gm_wr16(a.at(F_TRUE), GK_TRUE);
        const uint32_t cell = sprite_cell(me, lk.i());
        const uint32_t m = a.missing;
        if (cell)
            gk_form1_into(cpu, me, f1::g_004F3700, {a.at(F_STR), a.at(F_LOAD), m, m, m, m, a.at(F_TRUE)}, cell);
        gk_str_put(a.at(F_STR), 0);
        const int32_t idx = cell ? gm_rdi32(cell) : NOT_LOADED;
        const uint32_t r = gk_elem_checked(gk_dyn(gd::SpriteDefs), idx, &s_sprite);
        if (!r) continue;
        gm_wrf(a.at(F_RED), 1.0f);
        gm_wrf(a.at(F_GREEN), 1.0f);
        gm_wrf(a.at(F_BLUE), 1.0f);
        gm_wrf(a.at(F_ALPHA), kind == KIND_FALL ? SPRITE_ALPHA_FALL : SPRITE_ALPHA_SLANT);
        const uint32_t rect = r + rec::SpriteDefRecord::SrcRect;
        gk_form1(cpu, me, f1::g_005065F0,
                 {(uint32_t)idx, rect, rect, a.at(F_RED), a.at(F_GREEN), a.at(F_BLUE), a.at(F_ALPHA), 0});
    }
    // 3.
    gk_form1(cpu, me, f1::g_004A8250, {folder});
}

double sway(const amb& a) {
    gm_wrf(a.at(F_TRIG), 0.0f);
    gk_form1(a.cpu, a.me, f1::g_004E9DF0,
             {(uint32_t)gk_fpi4(a.cpu, gm_rdf(a.st + st::WeatherPhase)), a.at(F_TRIG)});
    return gm_rdf(a.at(F_TRIG));
}

void draw_sprite(const amb& a, int32_t layer, float x, float y) {
    const uint32_t cell = sprite_cell(a.me, layer);
    if (!cell) return;
    gk_form1(a.cpu, a.me, f1::g_005060E0, {cell, gk_r4_arg(x), gk_r4_arg(y)});
    gm_wr16(a.at(F_TRUE), GK_TRUE);
    gk_form1(a.cpu, a.me, f1::g_005072D0, {gm_rd32(cell), a.at(F_TRUE)});
}

bool arming(const amb& a) { return gk_is_true16(a.me + me::EffectSeqActive); }
void load_if_needed(const amb& a, int32_t kind) {
    const uint32_t first = sprite_cell(a.me, 0);
    if (first && gm_rdi32(first) == NOT_LOADED) load_sprites(a, kind);
}

typedef rec::WeatherRecord R;

// Kind 1: the speeds of layer i.
void fall_speeds(uint32_t r, int32_t i, double div) {
    gm_wrf(r + R::VX, gk_r4((2.0 * i - 6.0) / div));
    gm_wrf(r + R::VY, gk_r4((7.0 - 2.0 * i) / div + div));
}
void kind_fall(const amb& a, uint32_t r, int32_t i, int32_t j) {
    const double div = gk_lit_r8(LIT_FALL_DIV);
    // 1.
    if (arming(a)) {
        load_if_needed(a, KIND_FALL);
        gm_wrf(r + R::X, (float)((j % GRID_COLUMNS) * CELL));
        gm_wrf(r + R::Y, (float)((j / GRID_COLUMNS) * CELL));
        fall_speeds(r, i, div);
    }
    // 2.
    if (gk_ge(gm_rdf(r + R::Y), gk_lit_r4(LIT_BOTTOM))) {
        gm_wrf(r + R::X, (float)((j % GRID_COLUMNS) * CELL));
        gm_wrf(r + R::Y, gk_r4((double)gm_rdf(r + R::Y) - gk_lit_r4(LIT_BACK_UP)));
        fall_speeds(r, i, div);
    }
    // 3. Layer 0 sways most.
    const double s = sway(a);
    gm_wrf(r + R::X, gk_r4((double)gm_rdf(r + R::X) + gm_rdf(r + R::VX) - s * (3 - i) / div));
    gm_wrf(r + R::Y, gk_r4((double)gm_rdf(r + R::Y) + gm_rdf(r + R::VY)));
    // 4.
    if (gk_is_true16(a.me + me::DrawThisFrame)) draw_sprite(a, i, gm_rdf(r + R::X), gm_rdf(r + R::Y));
}

// Kind 2: a new y and speeds (three Rnd values).
void cloud_motion(const amb& a, uint32_t r) {
    gm_wrf(r + R::Y, gk_r4(layer_rnd(a.cpu, a.missing) * gk_lit_r8(LIT_CLOUD_Y) - gk_lit_r8(LIT_CLOUD_Y0)));
    gm_wrf(r + R::VX, gk_r4((double)gk_lit_r4(LIT_CLOUD_VX) -
                            (double)gk_lit_r4(LIT_CLOUD_VXR) * layer_rnd(a.cpu, a.missing)));
    gm_wrf(r + R::VY, gk_r4(layer_rnd(a.cpu, a.missing) - gk_lit_r8(LIT_CLOUD_VY0)));
}
void kind_cloud(const amb& a, uint32_t r, int32_t i) {
    guest_cpu* cpu = a.cpu;
    // 1.
    if (arming(a)) {
        gm_wrf(r + R::X, gk_r4(layer_rnd(cpu, a.missing) * gk_lit_r8(LIT_CLOUD_X)));
        cloud_motion(a, r);
    }
    // 2. Deeper layers go further past the left edge before they come back.
    if (gk_lt(gm_rdf(r + R::X), (double)((-15 - i) * 20))) {
        gm_wrf(r + R::X, (float)CLOUD_RESTART_X);
        cloud_motion(a, r);
    }
    // 3.
    gm_wrf(r + R::X, gk_r4((double)gm_rdf(r + R::X) + gm_rdf(r + R::VX)));
    gm_wrf(r + R::Y, gk_r4((double)gm_rdf(r + R::Y) + gm_rdf(r + R::VY)));
    // 4.
    if (gk_is_true16(a.me + me::DrawThisFrame)) {
        const uint32_t quad = gk_fixed_elem(a.me + me::QuadPuffSprites, 0);
        if (!quad) return;
        const double x = gm_rdf(r + R::X), y = gm_rdf(r + R::Y);
        gk_form1(cpu, a.me, f1::g_005064E0,
                 {quad, gk_r4_arg(1.0f), gk_r4_arg(1.0f), gk_r4_arg(1.0f), gk_r4_arg(CLOUD_ALPHA)});
        gk_form1(cpu, a.me, f1::g_00506270,
                 {quad, gk_r4_arg(gk_r4(x)), gk_r4_arg(gk_r4(y - gk_lit_r4(LIT_CLOUD_ABOVE))),
                  gk_r4_arg(gk_r4(50.0 * i + gk_lit_r4(LIT_CLOUD_WIDTH) + x)),
                  gk_r4_arg(gk_r4((double)gk_lit_r4(LIT_CLOUD_BELOW) + y))});
        gm_wr16(a.at(F_FALSE), GK_FALSE);
        gk_form1(cpu, a.me, f1::g_005072D0, {gm_rd32(quad), a.at(F_FALSE)});
    }
}

// Kind 3.
void slant_speeds(uint32_t r, int32_t i) {
    gm_wrf(r + R::VX, (float)(4 * i - 7));
    gm_wrf(r + R::VY, (float)(2 * i + 7));
}
void kind_slant(const amb& a, uint32_t r, int32_t i, int32_t j) {
    guest_cpu* cpu = a.cpu;
    const uint32_t me = a.me;
    // 1. Layer 1 starts a cell to the left of layer 0.
    if (arming(a)) {
        load_if_needed(a, KIND_SLANT);
        gm_wrf(r + R::X, (float)(((j % GRID_COLUMNS) - i) * CELL));
        gm_wrf(r + R::Y, (float)((j / GRID_COLUMNS) * CELL));
        slant_speeds(r, i);
    }
    // 2. The loop sound is restarted whenever its first buffer is not looping;
    // a slot that is not loaded, or has no buffer, is left alone.
    if (gk_is_true16(gd::SoundEnabled) && gm_rdi32(me + me::SndEffectSeq) >= 0 &&
        spc_sound_status(cpu, gm_rdi32(me + me::SndEffectSeq), a.at(F_STATUS)) &&
        gm_rd32(a.at(F_STATUS)) != DSB_STATUS_LOOPING) {
        gm_wr32(a.at(F_FLAGS), (uint32_t)PLAY_LOOPING);
        var_set_i2(a.at(F_START), 0);
        gm_wr16(a.at(F_VOLUME), VT_I4 | VT_BYREF);
        gm_wr32(a.at(F_VOLUME) + 8, gd::SoundVolume);
        gk_form1(cpu, me, f1::g_004EEAA0,
                 {me + me::SndEffectSeq, a.at(F_FLAGS), a.at(F_START), a.at(F_VOLUME), a.missing, a.missing});
    }
    // 3.
    const double wrap = gk_lit_r4(LIT_WRAP), edge = gk_lit_r4(LIT_BACK_UP);
    if (gk_lt(gm_rdf(r + R::X), gk_lit_r4(LIT_LEFT_EDGE))) gm_wrf(r + R::X, gk_r4((double)gm_rdf(r + R::X) + wrap));
    if (gk_gt(gm_rdf(r + R::X), edge)) gm_wrf(r + R::X, gk_r4((double)gm_rdf(r + R::X) - wrap));
    if (gk_ge(gm_rdf(r + R::Y), gk_lit_r4(LIT_BOTTOM))) {
        gm_wrf(r + R::Y, gk_r4((double)gm_rdf(r + R::Y) - edge));
        slant_speeds(r, i);
    }
    // 4.
    const double s = sway(a);
    gm_wrf(r + R::X, gk_r4((double)gm_rdf(r + R::X) + gm_rdf(r + R::VX) - s * i));
    gm_wrf(r + R::Y, gk_r4((double)gm_rdf(r + R::Y) + gm_rdf(r + R::VY)));
    // 5.
    if (gk_is_true16(me + me::DrawThisFrame)) draw_sprite(a, i, gm_rdf(r + R::X), gm_rdf(r + R::Y));
}

}  // namespace

void g_00537150(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0);
    amb a{cpu, me, gk_form1_statics(me), f.base, f.at(F_MISSING)};
    var_set_error(a.missing, VAR_MISSING);

    // 1.
    const int32_t kind = gm_rdi32(me + me::StageEventValue);
    if (kind <= 0 || gm_rdi32(me + me::StageBackgroundKind) <= 0 || kind > KIND_SLANT) {
        f.ret(1, 0);
        return;
    }
    // 2. The sway phase, modulo its period.
    const uint32_t phase = a.st + st::WeatherPhase;
    gm_wrf(phase, gk_r4((double)gm_rdf(phase) + layer_rnd(cpu, a.missing) * gk_lit_r4(LIT_PHASE_STEP)));
    const double period = gk_lit_r4(LIT_PHASE_PERIOD);
    while (gk_ge(gm_rdf(phase), period)) gm_wrf(phase, gk_r4((double)gm_rdf(phase) - period));
    // 3.
    const int32_t layers_last = kind == KIND_SLANT ? 1 : LAYERS_LAST;
    for (gk_for li(me + me::LoopI, 0, layers_last); li.test(); li.next()) {
        for (gk_for lj(me + me::LoopJ, 0, ROWS_LAST); lj.test(); lj.next()) {
            const int32_t i = li.i(), j = lj.i();
            const uint32_t data = gm_rd32(me + me::EffectSeqValue);
            if (!data) continue;
            const uint32_t r = data + (uint32_t)(i + 3 * j) * R::SIZE;
            if (kind == KIND_FALL) kind_fall(a, r, i, j);
            else if (kind == KIND_CLOUD) kind_cloud(a, r, i);
            else kind_slant(a, r, i, j);
        }
    }
    // 4.
    gm_wr16(me + me::EffectSeqActive, GK_FALSE);
    f.ret(1, 0);
}
