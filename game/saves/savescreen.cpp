// The campaign save screen between stages: both players' scores go into the
// high-score table, the 21 save slots are listed, and over the stage
// background the screen shows the heading, the scores with their places,
// the high-score table, a no-save line and the slot grid. Player 1 moves the
// selection; leaving with the confirm action over a slot writes that slot,
// shows a banner and plays a sound. The fade-out transition ends the screen.
//
// The slot is written so that the old one survives anything short of a
// complete new file: the plain state block goes through the temporary plain
// file (never under the slot's own name), and the old slot is removed only
// once the compressed stream exists; the run-time keeps a killed appdata file
// until its name has been written again.
#include <SDL.h>
#include <cstring>
#include <string>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/saves/saves_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

typedef rec::PlayerRecord PR;
typedef rec::HighscoreRecord HR;

enum : uint32_t {
    P_INSERT = 0x577A90u, P_SCRAMBLE = 0x576E60u, P_POLL = 0x5780C0u, P_LOG = 0x5761A0u,
    P_TEXT = 0x57DD50u, P_FONT = 0x57DE40u, P_FONT_DROP = 0x57DF40u, P_MEASURE = 0x57DF80u,
    P_COMPRESS = 0x57F6D0u,
    DECL_PLAY_OGG = 0x40D144u, DECL_OGG_PLAYING = 0x40D18Cu, DECL_UPDATE_OGG = 0x40D210u, DECL_STOP_OGG = 0x40D1CCu,
    DECL_SET_OGG_VOLUME = 0x40D2A0u,
};

// Literals of the image.
enum : uint32_t {
    LIT_FACE = 0x41254Cu, LIT_MUSIC = 0x4129D4u, LIT_MUSIC_FAILED = 0x4129F8u, LIT_MUSIC_RESTART = 0x412BE8u,
    LIT_ROW_SEPARATOR = 0x412BDCu,
    LIT_DESC_START = 0x412C2Cu, LIT_DESC_PLAYERS = 0x4128A4u, LIT_DESC_SHIP = 0x40FD80u,
    LIT_DESC_DATE = lit::ConfigVersionRead, LIT_SET_END = lit::NoPictureMarker,
    LIT_SET_FIND = 0x412698u, LIT_SET_REPLACE = 0x4126A8u,
    LIT_SOUND_PACK = lit::SoundPack, LIT_SOUND_FILE = 0x412C78u,
};
// Single constants of the layout; Doubles marked.
enum : uint32_t {
    K_ROW_H = 0x401748u, K_ROW_Y_BLACK = 0x4051FCu, K_ROW_Y = 0x40250Cu, K_SCORE_R_BLACK = 0x4051F8u,
    K_SCORE_R = 0x4051F4u, K_GRID_X = 0x4051ECu, K_GRID_X0 = 0x402628u, K_GRID_Y = 0x4051F0u,
    D_GRID_ROWS = 0x4026C8u,              // Double: slots per grid column
    D_SLIDE = lit::RumbleLevelSteps,      // Double: the heading sprite's slide divisor
    D_FADE_BASE = lit::PlayerFactorBase,  // Double: alpha of the black overlay at the start
    D_FADE_RATE = lit::SetupCornerHeightAdd,  // Double: frames per unit of overlay alpha
    K_FADE_MIN = 0x401400u,               // the overlay is drawn while its alpha is above this
};

// One language's texts and banner.
struct language_t {
    uint32_t code, no_save, heading, heading_path, lower, prefix1, prefix2, place_before, place_after, banner;
    int32_t banner_height, banner_y;
};
const language_t kLanguages[3] = {
    {lit::CharsetLanguage, 0x412974u, 0x412A24u, 0, 0x412A4Cu, 0x412A74u, 0x412A8Cu, 0, 0, 0x412C34u, 170, 140},
    {lit::DefaultLanguage, 0x412994u, 0, 0x412AA4u, 0x412ABCu, 0x412AD8u, 0x412B2Cu, 0x412AF4u, 0x412B14u, 0x412C4Cu, 300, 120},
    {lit::OtherLanguage, 0x4129B0u, 0, 0x412B48u, 0x412B64u, 0x412B8Cu, 0x412BC0u, 0x412AF4u, 0x412BA8u, 0x412C5Cu, 150, 150},
};

enum : int32_t {
    SLOTS = SV_CAMPAIGN_SLOTS, GRID_STEP = 7, GRID_COLUMNS = 3, GRID_ROWS = 7, NO_PLACE = 11,
    HS_ROWS = 10, HS_NAME_CHARS = 16,
    START_X = -400, BACKGROUND_KIND = 4, FRAME_MS = 16, GAME_STATE_END = 10,
    QB_WHITE = 15, QB_YELLOW = 14, BLACK = 0,
    FONT_BIG = 24, FONT_SCORE = 18, FONT_GRID = 16, FONT_SELECTED = 17,
    X_TEXT = 50, X_ROW = 460, SHADOW = 2,
    Y_HEADING = 170, Y_LOWER = 280, Y_SCORE1 = 200, Y_SCORE2 = 220, Y_NO_SAVE = 310, X_BANNER = 20,
    SCREEN_W = 800, SCREEN_H = 600, SPRITE_X = 10, SPRITE_Y = 10,
    FIRST_LETTER = 64, LAST_STAGE_LETTER = 26, LETTER_Z = 90,
    SOUND_RATE = 44100, ATTR_FOLDER_HIDDEN = 0x12, ATTR_HIDDEN = 2, FIELD_LONG = 4,
    VERSION_4_BITS = 0x40800000,
};

// The frame.
enum : uint32_t {
    L_R = 0,                     // R(0), R(1)
    L_T = 8,                     // T(0) .. T(21)
    L_VAR = L_T + 4 * (SLOTS + 1), L_MISSING = L_VAR + 16, L_POS = L_MISSING + 16, L_VOL = L_POS + 16,
    L_TEXT = L_VOL + 16, L_FACE = L_TEXT + 4, L_COLOUR = L_FACE + 4, L_BACK = L_COLOUR + 4, L_OPAQUE = L_BACK + 4,
    L_WIDTH = L_OPAQUE + 4, L_HEIGHT = L_WIDTH + 4, L_ZERO = L_HEIGHT + 4, L_FLAG = L_ZERO + 4,
    L_MS = L_FLAG + 4, L_BUF = L_MS + 4, L_VERSION = L_BUF + 4, L_LONG = L_VERSION + 4, L_SOUND = L_LONG + 4,
    L_BYTES = L_SOUND + 4,
};

struct screen {
    guest_cpu* cpu;
    uint32_t me;
    const gk_frame& f;
    const language_t* lang;
    uint32_t at(uint32_t off) const { return f.at(off); }
    uint32_t dc() const { return me + me::TextDC; }
    uint32_t ship(int32_t p) const { return gk_fixed_elem(me + me::Players, p); }

    int32_t qb(int32_t n) { return (int32_t)gk_import(cpu, "#589", {(uint32_t)n}); }
    void font(int32_t height) {
        gm_wr32(at(L_FACE), gk_lit_bstr(LIT_FACE));
        gk_call(cpu, P_FONT, {dc(), at(L_FACE), (uint32_t)height});
    }
    void font_drop() { gk_call(cpu, P_FONT_DROP, {dc()}); }
    // One text at (x, y) in colour, over a transparent background (takes the String).
    void text(uint32_t s, int32_t x, int32_t y, int32_t colour) {
        gm_wr32(at(L_TEXT), s);
        gm_wr32(at(L_COLOUR), (uint32_t)colour);
        gm_wr32(at(L_BACK), 0);
        gm_wr16(at(L_OPAQUE), GK_FALSE);
        gk_call(cpu, P_TEXT, {at(L_TEXT), (uint32_t)x, (uint32_t)y, dc(), at(L_COLOUR), at(L_BACK), at(L_OPAQUE)});
    }
    // The black copy, then the coloured one.
    void shadowed(uint32_t s, int32_t xb, int32_t yb, int32_t x, int32_t y, int32_t colour) {
        text(s, xb, yb, BLACK);
        text(s, x, y, colour);
        bstr_free(s);
    }
    uint32_t with_path(uint32_t l) { return bstr_concat(gm_rd32(gd::GameDataPath), gk_lit_bstr(l)); }
};

const language_t* language_of(guest_cpu* cpu) {
    (void)cpu;
    for (const language_t& l : kLanguages)
        if (gk_str_eq(gk_lit_bstr(l.code), gm_rd32(gd::LanguageCode))) return &l;
    return nullptr;
}

int32_t cint(guest_cpu* cpu, double x) { return (int16_t)gk_round(cpu, x); }

// A player's score line: prefix & score [& place text].
uint32_t score_line(const language_t& l, uint32_t ship, int32_t place, uint32_t prefix) {
    uint32_t s = gk_int_text(ship ? gm_rdi32(ship + PR::Score) : 0);
    uint32_t line = gk_cat_free(gk_lit_bstr_dup(prefix), s);
    bstr_free(s);
    if (l.place_before && place < NO_PLACE) {
        line = gk_cat_free(line, gk_lit_bstr(l.place_before));
        uint32_t n = gk_int_text(place);
        line = gk_cat_free(line, n);
        bstr_free(n);
        line = gk_cat_free(line, gk_lit_bstr(l.place_after));
    }
    return line;
}

// 6.4 The heading, the lower line and the score lines.
void draw_language(screen& s) {
    const language_t& l = *s.lang;
    s.font(FONT_BIG);
    s.shadowed(l.heading_path ? s.with_path(l.heading_path) : gk_lit_bstr_dup(l.heading), X_TEXT + SHADOW,
               Y_HEADING + SHADOW, X_TEXT, Y_HEADING, s.qb(QB_WHITE));
    s.shadowed(gk_lit_bstr_dup(l.lower), X_TEXT + SHADOW, Y_LOWER + SHADOW, X_TEXT, Y_LOWER, s.qb(QB_WHITE));
    s.font_drop();
    s.font(FONT_SCORE);
    s.shadowed(score_line(l, s.ship(0), gm_rdi32(s.at(L_R)), l.prefix1), X_TEXT + SHADOW, Y_SCORE1 + SHADOW, X_TEXT,
               Y_SCORE1, s.qb(QB_WHITE));
    if (gm_rdi32(gd::LastPlayerIndex) == 1)
        s.shadowed(score_line(l, s.ship(1), gm_rdi32(s.at(L_R + 4)), l.prefix2), X_TEXT + SHADOW, Y_SCORE2 + SHADOW,
                   X_TEXT, Y_SCORE2, s.qb(QB_WHITE));
}

// 6.5 The high-score table; the rows of this run's players highlighted.
void draw_table(screen& s) {
    guest_cpu* cpu = s.cpu;
    gk_call(cpu, P_SCRAMBLE, {});
    double h = gk_lit_r4(K_ROW_H);
    for (int32_t i = 1; i <= HS_ROWS; i++) {
        uint32_t e = gk_fixed_elem(gd::HighscoreTable, i - 1);
        if (!e) continue;
        uint32_t name = bstr_alloc_len(nullptr, HS_NAME_CHARS);
        gmem_move(name, e + HR::Name, 2u * HS_NAME_CHARS, "g_00541010");
        uint32_t row = gk_cat_free(gk_int_text(i), gk_lit_bstr(LIT_ROW_SEPARATOR));
        row = gk_cat_free(row, name);
        bstr_free(name);
        int32_t id = gm_rdi32(e + HR::RunId);
        uint32_t s0 = s.ship(0), s1 = s.ship(1);
        bool mine = (s0 && id == gm_rdi32(s0 + PR::RunId)) ||
                    (gm_rdi32(gd::LastPlayerIndex) == 1 && s1 && id == gm_rdi32(s1 + PR::RunId));
        int32_t colour = s.qb(mine ? QB_YELLOW : QB_WHITE);
        int32_t yb = cint(cpu, i * h + gk_lit_r4(K_ROW_Y_BLACK)), y = cint(cpu, i * h + gk_lit_r4(K_ROW_Y));
        s.shadowed(row, X_ROW + SHADOW, yb, X_ROW, y, colour);
        uint32_t score = gk_int_text(gm_rdi32(e + HR::Score));
        gm_wr32(s.at(L_TEXT), score);
        gm_wrf(s.at(L_WIDTH), 0.0f);
        gm_wrf(s.at(L_HEIGHT), 0.0f);
        gk_call(cpu, P_MEASURE, {gm_rd32(s.dc()), s.at(L_TEXT), s.at(L_WIDTH), s.at(L_HEIGHT)});
        double w = gm_rdf(s.at(L_WIDTH));
        s.shadowed(score, cint(cpu, gk_lit_r4(K_SCORE_R_BLACK) - w), yb, cint(cpu, gk_lit_r4(K_SCORE_R) - w), y, colour);
    }
    gk_call(cpu, P_SCRAMBLE, {});
}

// 6.6 The no-save line and the slot grid, the selection larger and yellow.
void draw_grid(screen& s, int32_t sel) {
    guest_cpu* cpu = s.cpu;
    if (sel != 0) {
        s.font_drop();
        s.font(FONT_GRID);
    }
    s.shadowed(bstr_dup(gm_rd32(s.at(L_T))), X_TEXT + SHADOW, Y_NO_SAVE + SHADOW, X_TEXT, Y_NO_SAVE,
               s.qb(sel == 0 ? QB_YELLOW : QB_WHITE));
    if (sel == 0) {
        s.font_drop();
        s.font(FONT_GRID);
    }
    static gk_site site = {"g_00541010 slot texts", 0};
    for (int32_t c = 0; c < GRID_COLUMNS; c++)
        for (int32_t r = 1; r <= GRID_ROWS; r++) {
            double k = c * gk_lit_r8(D_GRID_ROWS) + r;
            bool chosen = gk_eq(k, sel);
            if (chosen) {
                s.font_drop();
                s.font(FONT_SELECTED);
            }
            int32_t i = gk_fpi4(cpu, k);
            int32_t x = cint(cpu, c * (double)gk_lit_r4(K_GRID_X) + gk_lit_r4(K_GRID_X0));
            int32_t y = cint(cpu, r * (double)gk_lit_r4(K_ROW_H) + gk_lit_r4(K_GRID_Y));
            if (i >= 0 && i <= SLOTS) {
                s.shadowed(bstr_dup(gm_rd32(s.at(L_T + 4u * (uint32_t)i))), x, y, x, y,
                           s.qb(chosen ? QB_YELLOW : QB_WHITE));
            } else {
                gk_elem_miss(0, i, &site);
            }
            if (chosen) {
                s.font_drop();
                s.font(FONT_GRID);
            }
        }
}

void music_path_play(guest_cpu* cpu, int32_t* result) {
    uint32_t name = bstr_concat(gm_rd32(gd::SoundFolder), gk_lit_bstr(LIT_MUSIC));
    uint32_t ansi = bstr_to_bytestr(name);
    bstr_free(name);
    *result = (int32_t)gk_declare(cpu, DECL_PLAY_OGG, {ansi});
    bstr_free(ansi);
}

void game_log(guest_cpu* cpu, const gk_frame& f, uint32_t text_lit) {
    gm_wr32(f.at(L_TEXT), gk_lit_bstr_dup(text_lit));
    gk_call(cpu, P_LOG, {f.at(L_TEXT)});
    gk_import_cd(cpu, "__vbaFreeStr", f.at(L_TEXT), 0);
}

// An edge of a direction key: True once per press.
bool pressed(guest_cpu* cpu, uint32_t me, const gk_frame& f, uint32_t slot, int16_t* held) {
    gm_wr32(f.at(L_ZERO), 0);
    if (gk_form1_i16(cpu, me, slot, {f.at(L_ZERO)}) & 0xFFFF) {
        if (*held) return false;
        *held = -1;
        return true;
    }
    *held = 0;
    return false;
}

// The slot's description: players, ship kind, stage letter, game set, date.
uint32_t description(guest_cpu* cpu, uint32_t me, const language_t* lang) {
    int32_t stage = gm_rdi32(me + me::CurrentStage);
    int32_t code = stage > LAST_STAGE_LETTER ? LETTER_Z : FIRST_LETTER + stage;
    uint16_t letter_unit = (uint16_t)(code & 0xFF);
    uint32_t letter = code >= 0 && code <= 255 ? bstr_alloc_len(&letter_unit, 1) : gk_lit_bstr_dup(lit::EmptyString);
    uint32_t path = gm_rd32(gd::GameDataPath);
    uint32_t n_units = 0, m_units = 0;
    const uint16_t* p = gk_units(path, &n_units);
    const uint16_t* m = gk_units(gk_lit_bstr(LIT_SET_END), &m_units);
    int32_t at = 0;
    if (m_units)
        for (uint32_t i = 0; i + m_units <= n_units && !at; i++)
            if (memcmp(p + i, m, 2u * m_units) == 0) at = (int32_t)i + 1;
    uint32_t set = gk_left(path, (uint32_t)(at + 1));
    if (lang == &kLanguages[0]) {
        uint32_t r = gk_slot(cpu, lit::ReplaceSlot,
                             {set, gk_lit_bstr(LIT_SET_FIND), gk_lit_bstr(LIT_SET_REPLACE), 1, 0xFFFFFFFFu, 1});
        bstr_free(set);
        set = r;
    }
    uint32_t d = gk_lit_bstr_dup(LIT_DESC_START);
    uint32_t n = gk_int_text(gk_add32(gm_rdi32(gd::LastPlayerIndex), 1));
    d = gk_cat_free(d, n);
    bstr_free(n);
    d = gk_cat_free(d, gk_lit_bstr(LIT_DESC_PLAYERS));
    uint32_t weapons = gk_fixed_elem(me + me::PlayerWeapons, 0);
    n = gk_int_text(gk_add32(weapons ? gm_rdi32(weapons + rec::PlayerWeaponRecord::ShipKind) : 0, 1));
    d = gk_cat_free(d, n);
    bstr_free(n);
    d = gk_cat_free(d, letter);
    bstr_free(letter);
    d = gk_cat_free(d, gk_lit_bstr(LIT_DESC_SHIP));
    d = gk_cat_free(d, set);
    bstr_free(set);
    d = gk_cat_free(d, gk_lit_bstr(LIT_DESC_DATE));
    uint32_t date = gk_import(cpu, "#609", {});
    d = gk_cat_free(d, date);
    bstr_free(date);
    return d;
}

void put_long(guest_cpu* cpu, uint32_t addr, uint32_t fn) { gk_import(cpu, "__vbaPut3", {FIELD_LONG, addr, fn}); }

// Opens `path` For Binary as a new file (an old file of that name removed first).
void open_fresh(guest_cpu* cpu, const gk_frame& f, uint32_t path, uint32_t fn) {
    if (sv_dir_found(cpu, f.at(L_VAR), path, ATTR_HIDDEN)) sv_kill(cpu, f.at(L_VAR), path);
    gk_import(cpu, "__vbaFileOpen", {SV_MODE_BINARY, SV_RECLEN_NONE, fn, path});
}

// 7.2 Slot `sel` written: the plain state block, compressed, behind the
// version and the description. False when nothing was written.
bool write_slot(guest_cpu* cpu, uint32_t me, const gk_frame& f, int32_t sel, const language_t* lang) {
    gk_import(cpu, "__vbaOnError", {0xFFFFFFFFu});
    var_set_error(f.at(L_MISSING), VAR_MISSING);
    uint32_t fn = gk_import(cpu, "#648", {f.at(L_MISSING)}) & 0xFFFFu;
    // The plain state block, fields 1 to 16, in the temporary plain file.
    uint32_t scratch = sv_scratch_path(cpu);
    open_fresh(cpu, f, scratch, fn);
    put_long(cpu, gd::LastPlayerIndex, fn);
    gk_import(cpu, "__vbaPutOwner3", {lit::CampaignProgressFileDescriptor, me + me::CampaignProgress, fn});
    uint32_t ships[2] = {gk_fixed_elem(me + me::Players, 0), gk_fixed_elem(me + me::Players, 1)};
    for (uint32_t s : ships) {
        gm_wr32(f.at(L_LONG), s ? bstr_len(gm_rd32(s + PR::PlayerName)) : 0);
        put_long(cpu, f.at(L_LONG), fn);
    }
    for (uint32_t s : ships)
        if (s) gk_import(cpu, "__vbaPutOwner3", {lit::PlayerFileDescriptor, s, fn});
    for (int32_t p = 0; p < 2; p++) {
        uint32_t w = gk_fixed_elem(me + me::PlayerWeapons, p);
        if (w) gk_import(cpu, "__vbaPut3", {rec::PlayerWeaponRecord::SIZE, w, fn});
    }
    gk_import(cpu, "__vbaPutOwner3", {lit::ForceDeviceFileDescriptor, me + me::ForceDevice, fn});
    for (int32_t k = 0; k < 4; k++) {
        uint32_t r = gk_fixed_elem(me + me::PyrocoreParticles, k);
        if (r) gk_import(cpu, "__vbaPutOwner3", {lit::PyrocoreFileDescriptor, r, fn});
    }
    gk_import(cpu, "__vbaPutOwner3", {lit::BeamStatesFileDescriptor, gk_fixed_sa(me + me::BeamStates), fn});
    gk_import(cpu, "__vbaPut3", {SV_GET_VARIANT, me + me::SessionVariant, fn});
    put_long(cpu, me + me::CurrentStage, fn);
    gk_import(cpu, "__vbaFileClose", {fn});
    // Read back whole into the buffer, and the temporary file removed.
    int32_t size = (int32_t)gk_slot(cpu, lit::FileLenSlot, {scratch});
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 1, f.at(L_BUF), VT_UI1, 1, (uint32_t)(size - 1), 0});
    gk_import(cpu, "__vbaFileOpen", {SV_MODE_BINARY, SV_RECLEN_NONE, fn, scratch});
    gk_import(cpu, "__vbaGetOwner3", {lit::ByteArrayDescriptor, f.at(L_BUF), fn});
    gk_import(cpu, "__vbaFileClose", {fn});
    sv_kill(cpu, f.at(L_VAR), scratch);
    bstr_free(scratch);
    // The stream; without it the old slot stays as it is.
    int32_t z = (int32_t)gk_call(cpu, P_COMPRESS, {f.at(L_BUF)});
    if (z != 0) {
        SDL_Log("jogo: g_00541010: a compressão do estado falhou (%d); o espaço %d não foi gravado", z, sel);
        gk_import(cpu, "__vbaErase", {0, f.at(L_BUF)});
        return false;
    }
    // The slot itself: the old file removed (the run-time keeps it until the
    // new one is complete), then version, description, lengths and stream.
    uint32_t path = sv_slot_path(cpu, sel);
    if (sv_dir_found(cpu, f.at(L_VAR), path, ATTR_HIDDEN)) {
        gk_import(cpu, "#580", {path, 0});
        sv_kill(cpu, f.at(L_VAR), path);
    }
    gk_import(cpu, "__vbaFileOpen", {SV_MODE_BINARY, SV_RECLEN_NONE, fn, path});
    gm_wr32(f.at(L_VERSION), (uint32_t)VERSION_4_BITS);
    gk_import(cpu, "__vbaPut3", {FIELD_LONG, f.at(L_VERSION), fn});
    gm_wr32(f.at(L_TEXT), description(cpu, me, lang));
    gm_wr32(f.at(L_LONG), bstr_len(gm_rd32(f.at(L_TEXT))));
    put_long(cpu, f.at(L_LONG), fn);
    gk_import(cpu, "__vbaPut3", {SV_GET_STRING, f.at(L_TEXT), fn});
    gk_import_cd(cpu, "__vbaFreeStr", f.at(L_TEXT), 0);
    put_long(cpu, gd::UnpackedLength, fn);
    put_long(cpu, gd::PackedLength, fn);
    gk_import(cpu, "__vbaPutOwner3", {lit::ByteArrayDescriptor, f.at(L_BUF), fn});
    gk_import(cpu, "__vbaFileClose", {fn});
    gk_import(cpu, "__vbaErase", {0, f.at(L_BUF)});
    bstr_free(path);
    return true;
}

}  // namespace

void g_00541010(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    gk_frame f(cpu, L_BYTES);
    // 1.
    gk_import(cpu, "__vbaOnError", {0xFFFFFFFFu});
    // 2. Both scores into the high-score table; the second player's entry
    // pushes the first one's down when it lands at or above it.
    int32_t last = gm_rdi32(gd::LastPlayerIndex);
    for (int32_t p = 0; p <= last && p < 2; p++) {
        uint32_t s = gk_fixed_elem(me + me::Players, p);
        if (!s) continue;
        gm_wr32(f.at(L_R + 4u * (uint32_t)p), gk_call(cpu, P_INSERT, {s + PR::PlayerName, s + PR::Score, s + PR::RunId}));
    }
    if (gm_rdi32(f.at(L_R + 4)) <= gm_rdi32(f.at(L_R)) && gm_rdi32(gd::LastPlayerIndex) == 1)
        gm_wr32(f.at(L_R), (uint32_t)gk_add32(gm_rdi32(f.at(L_R)), 1));
    // 3. The no-save line.
    const language_t* lang = language_of(cpu);
    gm_wr32(f.at(L_T), lang ? gk_lit_bstr_dup(lang->no_save) : 0);
    // 4. The slot listing.
    if (!sv_dir_found(cpu, f.at(L_VAR), gm_rd32(gd::SaveSlotFolder), ATTR_FOLDER_HIDDEN))
        gk_import(cpu, "#531", {gm_rd32(gd::SaveSlotFolder)});
    for (int32_t i = 1; i <= SLOTS; i++) gm_wr32(f.at(L_T + 4u * (uint32_t)i), sv_slot_description(cpu, i));
    // 5. Set-up.
    gk_import(cpu, "__vbaOnError", {1});
    gm_wr16(me + me::BackgroundReset, GK_TRUE);
    gm_wr32(me + me::StageClock, 0);
    int32_t x = START_X;
    int16_t menu_seen = 0, confirm_seen = 0, up = 0, down = 0, right = 0, left = 0;
    int32_t sel = 0;
    gm_wr32(me + me::StageBackgroundKind, BACKGROUND_KIND);
    if (gm_rd16(gd::SoundEnabled) != 0) {
        int32_t r = 0;
        music_path_play(cpu, &r);
        if (r != 0) gk_declare(cpu, DECL_SET_OGG_VOLUME, {gm_rd32(gd::MusicVolume)});
        else if (gm_rd16(gd::LogEnabled) != 0) game_log(cpu, f, LIT_MUSIC_FAILED);
    }
    uint32_t s0 = gk_fixed_elem(me + me::Players, 0);
    if (s0) gm_wr32(s0 + PR::ControlsLocked, 0);
    screen sc{cpu, me, f, lang};
    // 6. The loop, until a menu key or the confirm action has been pressed
    // and released, or the game closes.
    for (;;) {
        gm_wr32(f.at(L_ZERO), 0);
        int16_t k = (int16_t)gk_form1_i16(cpu, me, f1::g_00550790, {});
        gm_wr32(f.at(L_ZERO), 0);
        int16_t c = (int16_t)gk_form1_i16(cpu, me, f1::g_00550340, {f.at(L_ZERO)});
        int16_t running = (int16_t)(gm_rdi32(gd::GameState) != GAME_STATE_END ? -1 : 0);
        if (((k | (int16_t)~menu_seen) & running & (c | (int16_t)~confirm_seen)) == 0) break;
        // 6.1 Input.
        if (gk_form1_i16(cpu, me, f1::g_00550790, {}) & 0xFFFF) menu_seen = -1;
        gm_wr32(f.at(L_ZERO), 0);
        if (gk_form1_i16(cpu, me, f1::g_00550340, {f.at(L_ZERO)}) & 0xFFFF) confirm_seen = -1;
        if (pressed(cpu, me, f, f1::g_005504B0, &up) && --sel < 0) sel = SLOTS;
        if (pressed(cpu, me, f, f1::g_00550610, &down) && ++sel > SLOTS) sel = 0;
        if (pressed(cpu, me, f, f1::g_00550560, &right) && sel > 0) {
            sel += GRID_STEP;
            if (sel > SLOTS) sel -= SLOTS;
        }
        if (pressed(cpu, me, f, f1::g_00550410, &left) && sel > 0) {
            sel -= GRID_STEP;
            if (sel < 0) sel += SLOTS;
        }
        // 6.2 The clock and the heading sprite's slide.
        gm_wr32(me + me::StageClock, (uint32_t)gk_add32(gm_rdi32(me + me::StageClock), 1));
        if (x < 0) x = gk_fpi4(cpu, x / gk_lit_r8(D_SLIDE));
        bool drawn = gm_rd16(me + me::DrawThisFrame) != 0;
        if (drawn) {
            // 6.3 The stage background.
            gk_form1(cpu, me, f1::g_00506EA0, {});
            gk_form1(cpu, me, f1::g_0050D490, {});
            gk_form1(cpu, me, f1::g_005071C0, {});
            // 6.4-6.7 The texts. Without a known language the table and the
            // grid are still drawn.
            uint32_t bb = gm_rd32(me + me::BackBuffer);
            gk_method(cpu, bb, GK_DDSURFACE7_GETDC, {me + me::TextDC}, GK_IFACE_DDSURFACE7);
            if (lang) draw_language(sc);
            else sc.font(FONT_SCORE);
            draw_table(sc);
            draw_grid(sc, sel);
            sc.font_drop();
            gk_method(cpu, bb, GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)}, GK_IFACE_DDSURFACE7);
        }
        // 6.8
        gk_form1(cpu, me, f1::g_0050FCC0, {});
        if (drawn) {
            // 6.9 The black overlay fading out, the heading sprite, the status display.
            gk_form1(cpu, me, f1::g_00506EA0, {});
            float alpha = gk_r4(gk_lit_r8(D_FADE_BASE) - gm_rdi32(me + me::StageClock) / gk_lit_r8(D_FADE_RATE));
            if (gk_gt(alpha, gk_lit_r4(K_FADE_MIN))) {
                uint32_t q = me + me::QuadBackground;
                gk_form1(cpu, me, f1::g_005064E0, {q, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg(alpha)});
                gk_form1(cpu, me, f1::g_00506270,
                         {q, gk_r4_arg(0.0f), gk_r4_arg(0.0f), gk_r4_arg((float)SCREEN_W), gk_r4_arg((float)SCREEN_H)});
                gm_wr16(f.at(L_FLAG), GK_FALSE);
                gk_form1(cpu, me, f1::g_005072D0, {gm_rd32(q), f.at(L_FLAG)});
            }
            gm_wr16(f.at(L_FLAG), GK_FALSE);
            gk_form1(cpu, me, f1::g_004D1190,
                     {me + me::QuadMenuPicture, (uint32_t)gk_add32(x, SPRITE_X), (uint32_t)SPRITE_Y, f.at(L_FLAG)});
            gk_form1(cpu, me, f1::g_00510E10, {});
            gk_form1(cpu, me, f1::g_005071C0, {});
            int16_t flag = (int16_t)((gm_rdi32(me + me::StageBackgroundKind) <= 0 ? -1 : 0) | gm_rdi16(me + me::KeyToggle51C));
            gm_wr16(f.at(L_FLAG), (uint16_t)flag);
            gk_form1(cpu, me, f1::g_004D0D80, {f.at(L_FLAG)});
            if (gm_rd16(gd::SoundEnabled) != 0) {
                if (gk_declare(cpu, DECL_OGG_PLAYING, {}) != 0) {
                    gk_declare(cpu, DECL_UPDATE_OGG, {});
                } else {
                    int32_t r = 0;
                    music_path_play(cpu, &r);
                    if (r != -1 && gm_rd16(gd::LogEnabled) != 0) game_log(cpu, f, LIT_MUSIC_RESTART);
                }
            }
        }
        // 6.10
        gm_wr32(f.at(L_MS), FRAME_MS);
        gk_form1(cpu, me, f1::g_00505950, {f.at(L_MS)});
        gk_call(cpu, P_POLL, {});
    }
    // 7. Leaving.
    if (gm_rd16(gd::SoundEnabled) != 0) gk_declare(cpu, DECL_STOP_OGG, {});
    if (confirm_seen && sel > 0 && write_slot(cpu, me, f, sel, lang)) {
        // The banner over the last frame, then the sound.
        uint32_t bb = gm_rd32(me + me::BackBuffer);
        gk_method(cpu, bb, GK_DDSURFACE7_GETDC, {me + me::TextDC}, GK_IFACE_DDSURFACE7);
        if (lang) {
            sc.font(lang->banner_height);
            sc.shadowed(gk_lit_bstr_dup(lang->banner), X_BANNER + SHADOW, lang->banner_y + SHADOW, X_BANNER,
                        lang->banner_y, sc.qb(QB_WHITE));
            sc.font_drop();
        }
        gk_method(cpu, bb, GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)}, GK_IFACE_DDSURFACE7);
        gm_wr32(f.at(L_VAR), gk_lit_bstr(LIT_SOUND_PACK));
        gm_wr32(f.at(L_VAR + 4), gk_lit_bstr(LIT_SOUND_FILE));
        gm_wr32(f.at(L_LONG), 0);
        gm_wr32(f.at(L_MS), SOUND_RATE);
        gm_wr32(f.at(L_SOUND), (uint32_t)gk_form1_i32(cpu, me, f1::g_004EE2E0,
                                                      {f.at(L_VAR), f.at(L_VAR + 4), f.at(L_LONG), f.at(L_MS)}));
        gm_wr32(f.at(L_VAR), 0);
        gm_wr32(f.at(L_VAR + 4), 0);
        if (gm_rd16(gd::SoundEnabled) != 0) {
            gm_wr32(f.at(L_ZERO), 0);
            var_set_i2(f.at(L_POS), 0);
            gm_wr16(f.at(L_VOL), VT_I4 | VT_BYREF);
            gm_wr32(f.at(L_VOL) + 8, gd::SoundVolume);
            var_set_error(f.at(L_MISSING), VAR_MISSING);
            gk_form1(cpu, me, f1::g_004EEAA0,
                     {f.at(L_SOUND), f.at(L_ZERO), f.at(L_POS), f.at(L_VOL), f.at(L_MISSING), f.at(L_MISSING)});
        }
    }
    // 7.3 The fade-out.
    gm_wr32(f.at(L_LONG), 0);
    gm_wr16(f.at(L_FLAG), 0);
    gk_form1(cpu, me, f1::g_00545C70, {f.at(L_LONG), f.at(L_FLAG)});
    // 7.4 The local texts released.
    for (int32_t i = 0; i <= SLOTS; i++) bstr_free(gm_rd32(f.at(L_T + 4u * (uint32_t)i)));
    f.ret(1, 0);
}
