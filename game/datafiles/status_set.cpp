// The stage's own fixed picture set: status display, ships and their devices,
// shots, items and the ticker, appended after the standard set; on the way
// each player's ship configuration is written for the kind it flies.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/datafiles/datafiles.h"
#include "game/datafiles/datafiles_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

// String literals of the image.
enum : uint32_t {
    LIT_REQUEST = 0x4111ECu,
    LIT_NUMBERED_END = 0x4112A4u,
    LIT_SHOT0 = 0x411264u, LIT_SHOT = 0x411288u,
    LIT_FORCE = 0x4112CCu, LIT_FORCE_MID = 0x4112E0u,
    LIT_CHAIN = 0x4112ECu, LIT_CHAIN_MID = 0x410218u,
    LIT_SHIP = 0x4112F8u,
    LIT_DIGIT = 0x411328u, LIT_LIVES_DIGIT = 0x411330u,
    LIT_PANEL = 0x411340u,
    LIT_PANEL_MAIN = 0x411358u, LIT_PANEL_SHIELD = 0x411374u, LIT_PANEL_SHIELD_BACK = 0x4111A8u,
    LIT_PANEL_BEAM_KIND = 0x4111C8u, LIT_PANEL_BEAM_COUNT = 0x4111D8u,
    LIT_PANEL_SPEED = 0x411390u, LIT_PANEL_WEAPON = 0x4113A4u, LIT_PANEL_QUAD = 0x4113B8u,
    LIT_EXTRA_ONE = 0x4113C8u, LIT_EXTRA_TWO = 0x4113ECu,
    LIT_SYMBOL = 0x411414u, LIT_SYMBOL_END = 0x41141Cu,
    LIT_POOL_B0 = 0x41142Cu, LIT_POOL_B1 = 0x41144Cu,
    LIT_UPGRADE0 = 0x41146Cu, LIT_UPGRADE1 = 0x41147Cu, LIT_VARIANT_ICON0 = 0x411490u,
    LIT_PYROCORE = 0x4112B4u,
    LIT_ITEM = 0x4114B4u, LIT_ITEM_SINGLE_END = 0x4114C0u,
    LIT_SHOT_B0 = 0x4114D0u, LIT_SHOT_B1 = 0x411500u,
    LIT_SHOT_FX = 0x411530u, LIT_SHOT_A = 0x411558u, LIT_SHOT_KIND_B = 0x411574u, LIT_ROT2 = 0x411590u,
    LIT_OBJECT_MARKER = 0x4115A8u, LIT_SHIP_MARKER = 0x4115CCu, LIT_DRIFTER = 0x4115E4u, LIT_HUD_MARK = 0x4115FCu,
    LIT_CAPTURE = 0x411614u,
    LIT_TICKER = 0x41162Cu,
    LIT_NONE = lit::EmptyString,        // what Dir answers when nothing matches
    LIT_NAME_HIDE = lit::MissingField,  // appended to a stored name so the loader's name test misses it
};
// The ALPHA values are the bit patterns of single-precision floats, because colour4 stores them
// with a plain 32-bit write: 0x3ECCCCCD is 0.4, 0x3F000000 is 0.5 and 0x3F666666 is 0.9.
enum : uint32_t {
    WORDS = 1,
    DIR_HIDDEN = 2,
    ALPHA_OPAQUE = 0x3F800000u, ALPHA_04 = 0x3ECCCCCDu, ALPHA_HALF = 0x3F000000u, ALPHA_09 = 0x3F666666u,
    SQUARE = 64,
    HIDE_CHARS = 1,
    SHIP_COLUMNS = 5, SHIP_ROWS_MAX = 5,   // the ship table inside the record: 5 x 5 Longs
    // FORCE_FRAME_LAST and CHAIN_FRAMES are both used as inclusive upper bounds from 0, so they
    // give 8 pictures for each level and 10 chain pictures.
    FORCE_LEVELS = 3, FORCE_FRAME_LAST = 7, CHAIN_FRAMES = 9,
    // Frame.
    F_FOLDER = 0, F_NAME = 4, F_AS_TEXTURE = 8, F_KEYED = 12, F_INDEX = 16, F_VARS = 20,  // 4 Variants
    F_RED = 84, F_GREEN = 88, F_BLUE = 92, F_ALPHA = 96, F_REQUEST = 100, F_REGISTER = 104, F_LOCK = 108,
    // F_NORECT has 16 bytes, room for one rectangle of four Longs, and F_VAR the 16 bytes of one
    // Variant, which ends the frame at 164. A new slot has to go after that and raise F_SIZE.
    F_LOCK2 = 112, F_U0 = 116, F_V0 = 120, F_U1 = 124, F_V1 = 128, F_NORECT = 132, F_VAR = 148, F_SIZE = 164,
};

using R = rec::SpriteDefRecord;
using RC = rec::RectRecord;
using PW = rec::PlayerWeaponRecord;

// Ship configuration by kind: rows of pictures, gun points.
struct ship_kind { int32_t rows, gun_x, gun_a[5], gun_b[5]; };
// Indexed directly by ShipKind, so a kind must be checked against 0 to 2 first. The five values of
// gun_a and gun_b go to five consecutive Longs each in the player's record.
const ship_kind kKinds[] = {
    {1, 45, {26, 30, 39, 46, 49}, {50, 48, 39, 25, 24}},
    {1, 43, {23, 26, 34, 38, 49}, {41, 40, 34, 29, 23}},
    {3, 44, {27, 30, 38, 41, 43}, {46, 43, 38, 31, 25}},
};
// One box for every kind, inside the 64 x 64 ship picture: full width, and 37 high from 17 to 54.
enum : int32_t { HIT_LEFT = 0, HIT_TOP = 17, HIT_RIGHT = 64, HIT_BOTTOM = 54 };

gk_site sprite_site = {"g_004F7290 SpriteDefs", 0};

// What the helpers share. The frame is held by reference, so a run must not outlive the call that
// made it. The helpers also reuse the same frame slots for their arguments, so a value left there
// by one call is overwritten by the next.
struct run {
    guest_cpu* cpu;
    uint32_t me;
    const gk_frame& f;
};

// Gives a fresh copy of the literal, because name_of frees each part it is handed; the literal
// itself must not be passed there.
uint32_t txt(uint32_t a) { return gk_lit_bstr_dup(a); }
uint32_t num(int32_t v) { return gk_int_text(v); }
// F & the parts, each taken over.
uint32_t name_of(const run& r, std::initializer_list<uint32_t> parts) {
    // Starts from a copy, so the folder text in the frame survives for the next name. F_FOLDER is
    // filled by the extraction in step 1, and no name can be built before that.
    uint32_t s = bstr_dup(gm_rd32(r.f.at(F_FOLDER)));
    // gk_cat_free releases the old left-hand string but not the part, so the part is freed
    // separately, after it has been joined on.
    for (uint32_t p : parts) s = gk_cat_free(s, p), bstr_free(p);
    return s;
}

// Loads the name (taken over) with AsTexture `as_texture` into the Long at
// `cell`; a cell of 0 (an element outside its table) keeps the index only in
// the frame. Returns the cell the index is in.
uint32_t load(const run& r, uint32_t name, int16_t as_texture, uint32_t cell, int16_t keyed = -1) {
    // The frame slot becomes the owner of the name and drops the one from the previous load, so
    // callers must not free a name after passing it here.
    gk_str_put(r.f.at(F_NAME), name);
    gm_wr16(r.f.at(F_AS_TEXTURE), (uint16_t)as_texture);
    gm_wr16(r.f.at(F_KEYED), (uint16_t)keyed);
    // The four optional arguments are marked as omitted again on each call, 16 bytes apart, which
    // is the size of a Variant.
    for (uint32_t k = 0; k < 4; k++) var_set_error(r.f.at(F_VARS + 16 * k), VAR_MISSING);
    // With no table element to write to, the index still needs a valid address. The frame's slot
    // serves until the next such load, so a caller can go on to build the quad with the returned
    // cell.
    uint32_t target = cell ? cell : r.f.at(F_INDEX);
    uint32_t v = r.f.at(F_VARS);
    gk_form1(r.cpu, r.me, f1::g_004F3700,
             {r.f.at(F_NAME), r.f.at(F_AS_TEXTURE), v, v + 16, v + 32, v + 48, r.f.at(F_KEYED), target});
    return target;
}

// Red, green and blue are always full; only the alpha differs between callers, and it arrives as
// float bits, not as a number to convert.
void colour4(const run& r, uint32_t alpha_bits) {
    gm_wrf(r.f.at(F_RED), 1.0f);
    gm_wrf(r.f.at(F_GREEN), 1.0f);
    gm_wrf(r.f.at(F_BLUE), 1.0f);
    gm_wr32(r.f.at(F_ALPHA), alpha_bits);
}

// The entry's own source rectangle as source and destination.
void own_quad(const run& r, uint32_t cell, uint32_t alpha_bits = ALPHA_OPAQUE) {
    // The cell must already hold a loaded index, which is why callers pass the result of load
    // straight in.
    int32_t idx = gm_rdi32(cell);
    colour4(r, alpha_bits);
    uint32_t sa = gk_dyn(gd::SpriteDefs);
    // The call below receives raw addresses inside the array's data. A locked array cannot be
    // resized, so the element stays where it is until the call returns. There is one lock for the
    // source and one for the destination, though both are the same rectangle.
    if (sa) {
        gk_import(r.cpu, "__vbaAryLock", {r.f.at(F_LOCK), sa});
        gk_import(r.cpu, "__vbaAryLock", {r.f.at(F_LOCK2), sa});
    }
    gk_ref e = gk_index(sa, idx, &sprite_site);
    // An index outside the table gets the frame's spare rectangle, so the call never receives an
    // address computed from a null element.
    uint32_t src = e.ok() ? e.a + R::SrcRect + RC::Left : r.f.at(F_NORECT);
    gk_form1(r.cpu, r.me, f1::g_005065F0,
             {(uint32_t)idx, src, src, r.f.at(F_RED), r.f.at(F_GREEN), r.f.at(F_BLUE), r.f.at(F_ALPHA), 0});
    // Same condition as for locking, so both locks are released exactly when they were taken; one
    // left over would block later resizing of SpriteDefs.
    if (sa) {
        gk_import(r.cpu, "__vbaAryUnlock", {r.f.at(F_LOCK)});
        gk_import(r.cpu, "__vbaAryUnlock", {r.f.at(F_LOCK2)});
    }
}

// SrcRect (0, 0, 64, 64) as source and destination.
void square_quad(const run& r, uint32_t cell) {
    colour4(r, ALPHA_OPAQUE);
    // This rectangle belongs to the object and is filled in step 4. The ships of step 6 depend on
    // that order.
    uint32_t rect = r.me + me::SrcRect;
    gk_form1(r.cpu, r.me, f1::g_005065F0,
             {gm_rd32(cell), rect, rect, r.f.at(F_RED), r.f.at(F_GREEN), r.f.at(F_BLUE), r.f.at(F_ALPHA), 0});
}

void trim(const run& r, uint32_t cell) { gk_form1(r.cpu, r.me, f1::g_004F5EA0, {cell}); }

// Hands over the corners (0, 0) and (1, 1), the whole picture in texture coordinates. They are
// passed as addresses of frame slots, unlike the values in colour.
void texture(const run& r, uint32_t cell) {
    gm_wrf(r.f.at(F_U0), 0.0f);
    gm_wrf(r.f.at(F_V0), 0.0f);
    gm_wrf(r.f.at(F_U1), 1.0f);
    gm_wrf(r.f.at(F_V1), 1.0f);
    gk_form1(r.cpu, r.me, f1::g_005063A0, {cell, r.f.at(F_U0), r.f.at(F_V0), r.f.at(F_U1), r.f.at(F_V1)});
}

void colour(const run& r, uint32_t cell) {
    uint32_t one = gk_r4_arg(1.0f);
    gk_form1(r.cpu, r.me, f1::g_005064E0, {cell, one, one, one, one});
}

uint32_t elem(uint32_t me, uint32_t table, int32_t i) { return gk_fixed_elem(me + table, i); }
uint32_t elem2(uint32_t me, uint32_t table, int32_t i, int32_t j) { return gk_elem2(gk_fixed_sa(me + table), i, j); }
// The counters of the gk_for loops are fields of the object, not C++ locals, so the body reads
// them back through here. Nested loops need different fields: step 17 uses LoopI, LoopK and LoopJ
// together. configure_ship counts in locals and so leaves the LoopI of step 6 alone.
int32_t loop(uint32_t me, uint32_t counter) { return gm_rdi32(me + counter); }

int file_absent(const run& r, uint32_t path) {
    // The Variant owns a copy of the path, which var_clear releases; the caller keeps its own
    // string and can still load from it.
    var_set_bstr(r.f.at(F_VAR), bstr_dup(path));
    // Import #645 is Dir. The hidden attribute makes it report hidden files as well as normal
    // ones, so a hidden picture counts as present.
    uint32_t found = gk_import(r.cpu, "#645", {r.f.at(F_VAR), DIR_HIDDEN});
    var_clear(r.cpu, r.f.at(F_VAR));
    int absent = gk_str_eq(found, gk_lit_bstr(LIT_NONE));
    bstr_free(found);
    return absent;
}

// Step 6 for one player's record.
void configure_ship(const run& r, uint32_t w) {
    uint32_t me = r.me;
    int32_t kind = gm_rdi32(w + PW::ShipKind);
    // Any other kind skips the table and the extra pictures, but still gets the hit box and the
    // ship pictures below, with the row count already in its record.
    if (kind >= 0 && kind <= 2) {
        const ship_kind& k = kKinds[kind];
        gm_wr32(w + PW::SpriteRows, (uint32_t)k.rows);
        gm_wr32(w + PW::GunPointX, (uint32_t)k.gun_x);
        for (uint32_t c = 0; c < 5; c++) {
            gm_wr32(w + PW::GunPointA + 4 * c, (uint32_t)k.gun_a[c]);
            gm_wr32(w + PW::GunPointB + 4 * c, (uint32_t)k.gun_b[c]);
        }
        if (kind == 1) {
            // Levels 1 to 3 of the file names are elements 0 to 2 of the table.
            for (int32_t j = 1; j <= (int32_t)FORCE_LEVELS; j++)
                for (int32_t fr = 0; fr <= (int32_t)FORCE_FRAME_LAST; fr++) {
                    // The file name carries the level from 1 and the frame from 0: level 2, frame
                    // 5 goes to element (1, 5).
                    uint32_t cell = load(r, name_of(r, {txt(LIT_FORCE), num(j), txt(LIT_FORCE_MID), num(fr),
                                                        txt(LIT_NUMBERED_END)}),
                                         -1, elem2(me, me::ForceSprites, j - 1, fr));
                    square_quad(r, cell);
                }
        } else if (kind == 2) {
            for (int32_t fr = 0; fr <= (int32_t)CHAIN_FRAMES; fr++) {
                uint32_t cell = load(r, name_of(r, {txt(LIT_CHAIN), num(1), txt(LIT_CHAIN_MID), num(fr),
                                                    txt(LIT_NUMBERED_END)}),
                                     -1, elem(me, me::ChainSatelliteQuads, fr));
                own_quad(r, cell);
            }
        }
    }
    gm_wr32(w + PW::HitBoxTop, (uint32_t)HIT_TOP);
    gm_wr32(w + PW::HitBoxBottom, (uint32_t)HIT_BOTTOM);
    gm_wr32(w + PW::HitBoxLeft, (uint32_t)HIT_LEFT);
    gm_wr32(w + PW::HitBoxRight, (uint32_t)HIT_RIGHT);
    for (int32_t j = 1; j <= (int32_t)SHIP_COLUMNS; j++) {
        // SpriteRows was set above from the kind, so this makes 5 pictures for kinds 0 and 1, and
        // 15 for kind 2.
        int32_t rows = gm_rdi32(w + PW::SpriteRows);
        // The table is stored row by row, five columns to a row. Column 2 of row 3 is element 1 +
        // 5 * 2 = 11, at byte offset 44.
        for (int32_t k = 1; k <= rows; k++) {
            // Rows past the record's table (a stale count of another kind) are not stored.
            uint32_t cell = k <= (int32_t)SHIP_ROWS_MAX ? w + PW::ShipSprites + 4u * (uint32_t)((j - 1) + 5 * (k - 1)) : 0;
            // The name has kind, then column, then row, the opposite nesting to the storage. When
            // the cell is 0, load answers with the frame's index slot, so the picture still gets
            // its quad.
            cell = load(r, name_of(r, {txt(LIT_SHIP), num(gm_rdi32(w + PW::ShipKind)), num(j), num(k),
                                       txt(LIT_NUMBERED_END)}),
                        -1, cell);
            square_quad(r, cell);
        }
    }
}

}  // namespace

// (Me): loads the status-display, ship, shot, item and ticker pictures of a stage.
void g_004F7290(guest_cpu* cpu) {
    gk_frame f(cpu, F_SIZE);
    uint32_t me = f.arg(0);
    run r{cpu, me, f};
    // 1.
    gk_str_put(f.at(F_REQUEST), gk_lit_bstr_dup(LIT_REQUEST));
    // True registers the pack, so that g_004F04F0 can extract it again later; that method passes
    // False for its own extractions. The folder that comes back in F_FOLDER is the start of every
    // name below.
    gm_wr16(f.at(F_REGISTER), GK_TRUE);
    gk_form1(cpu, me, f1::g_004A7170, {f.at(F_REQUEST), gd::AppFolder, f.at(F_REGISTER), f.at(F_FOLDER)});
    // 2, 3.
    own_quad(r, load(r, name_of(r, {txt(LIT_SHOT0)}), -1, elem(me, me::ShotQuadsA, 0)));
    // File numbers run one ahead of the table: elements 1 to 3 take files 2 to 4, while element 0
    // has the separately named picture above.
    for (gk_for l(me + me::LoopI, 1, 3, 1); l.test(); l.next())
        own_quad(r, load(r, name_of(r, {txt(LIT_SHOT), num(loop(me, me::LoopI) + 1), txt(LIT_NUMBERED_END)}), -1,
                         elem(me, me::ShotQuadsA, loop(me, me::LoopI))));
    // 4.
    gm_wr32(me + me::SrcRect + RC::Left, 0);
    gm_wr32(me + me::SrcRect + RC::Top, 0);
    gm_wr32(me + me::SrcRect + RC::Right, SQUARE);
    gm_wr32(me + me::SrcRect + RC::Bottom, SQUARE);
    // 5. In a two-player game player 2 flies the other kind.
    if (gm_rdi32(gd::LastPlayerIndex) == 1) {
        uint32_t p0 = elem(me, me::PlayerWeapons, 0), p1 = elem(me, me::PlayerWeapons, 1);
        // Swaps 0 and 1: if player 1 flies 0, player 2 gets 1, and the reverse. It has to precede
        // step 6, which reads ShipKind to choose the configuration and the file names.
        if (p0 && p1) gm_wr32(p1 + PW::ShipKind, (uint32_t)(1 - gm_rdi32(p0 + PW::ShipKind)));
    }
    // 6.
    for (gk_for l(me + me::LoopI, 0, gm_rdi32(gd::LastPlayerIndex), 1); l.test(); l.next()) {
        uint32_t w = elem(me, me::PlayerWeapons, loop(me, me::LoopI));
        if (w) configure_ship(r, w);
    }
    // 7.
    for (gk_for l(me + me::LoopI, 0, 9, 1); l.test(); l.next()) {
        // Loaded with AsTexture 0 and given no quad, unlike the pictures passed through own_quad
        // or square_quad. Both digit sets are filled in the same pass.
        load(r, name_of(r, {txt(LIT_DIGIT), num(loop(me, me::LoopI)), txt(LIT_NUMBERED_END)}), 0,
             elem(me, me::DigitQuads, loop(me, me::LoopI)));
        load(r, name_of(r, {txt(LIT_LIVES_DIGIT), num(loop(me, me::LoopI)), txt(LIT_NUMBERED_END)}), 0,
             elem(me, me::LivesSprites, loop(me, me::LoopI)));
    }
    // 8. The panel set of player 1's kind, or the two-player set.
    {
        uint32_t p0 = elem(me, me::PlayerWeapons, 0);
        // LoopJ serves here as the number of the panel set, not as a counter. Kinds 0 to 2 select
        // their own set, and 3 replaces them when there are two players.
        gm_wr32(me + me::LoopJ, p0 ? gm_rd32(p0 + PW::ShipKind) : 0);
    }
    if (gm_rdi32(gd::LastPlayerIndex) == 1) gm_wr32(me + me::LoopJ, 3);
    uint32_t panel = name_of(r, {txt(LIT_PANEL), num(loop(me, me::LoopJ))});
    // Each panel name begins with a copy of the prefix, because load takes over the finished name
    // while the prefix is needed again up to step 13.
    auto P = [&](std::initializer_list<uint32_t> parts) {
        uint32_t s = bstr_dup(panel);
        for (uint32_t p : parts) s = gk_cat_free(s, p), bstr_free(p);
        return s;
    };
    // 9-12.
    load(r, P({txt(LIT_PANEL_MAIN)}), 0, me + me::HudPanelSprite);
    load(r, P({txt(LIT_PANEL_SHIELD)}), 0, me + me::ShieldBarSprite);
    // With the option set, this picture and the BeamModeSprites in the loop below are not loaded,
    // and their cells keep whatever index they held before.
    if (gm_rdi16(me + me::BeamAlternationOption) == 0) load(r, P({txt(LIT_PANEL_SHIELD_BACK)}), 0, me + me::ShieldBarBackSprite);
    for (gk_for l(me + me::LoopI, 0, 1, 1); l.test(); l.next()) {
        load(r, P({txt(LIT_PANEL_BEAM_KIND), num(loop(me, me::LoopI)), txt(LIT_NUMBERED_END)}), 0,
             elem(me, me::BeamBarSprites, loop(me, me::LoopI)));
        if (gm_rdi16(me + me::BeamAlternationOption) == 0)
            load(r, P({txt(LIT_PANEL_BEAM_COUNT), num(loop(me, me::LoopI)), txt(LIT_NUMBERED_END)}), 0,
                 elem(me, me::BeamModeSprites, loop(me, me::LoopI)));
    }
    load(r, P({txt(LIT_PANEL_SPEED)}), 0, me + me::SpeedBarSprite);
    load(r, P({txt(LIT_PANEL_WEAPON)}), 0, me + me::WeaponBarSprite);
    // 13.
    if (gm_rdi16(gd::BlendCompatMode) == 0 && gm_rdi32(gd::LastPlayerIndex) == 0) {
        for (gk_for l(me + me::LoopI, 0, 2, 1); l.test(); l.next()) {
            uint32_t cell = load(r, P({txt(LIT_PANEL_QUAD), num(loop(me, me::LoopI)), txt(LIT_NUMBERED_END)}), -1,
                                 elem(me, me::HudGlowQuads, loop(me, me::LoopI)));
            // These entries get no own_quad call, only the trim, the texture corners and a full
            // colour.
            trim(r, cell);
            texture(r, cell);
            colour(r, cell);
        }
    }
    // The prefix belongs to this method, and P is not to be called after this point.
    bstr_free(panel);
    // 14, 15.
    {
        uint32_t x = gm_rdi32(gd::LastPlayerIndex) == 0 ? LIT_EXTRA_ONE : LIT_EXTRA_TWO;
        for (gk_for l(me + me::LoopI, 0, 2, 1); l.test(); l.next())
            load(r, name_of(r, {txt(x), num(loop(me, me::LoopI)), txt(LIT_NUMBERED_END)}), 0,
                 elem(me, me::PickupLevelSprites, loop(me, me::LoopI)));
    }
    for (gk_for l(me + me::LoopI, 0, 4, 1); l.test(); l.next())
        load(r, name_of(r, {txt(LIT_SYMBOL), num(loop(me, me::LoopI)), txt(LIT_SYMBOL_END)}), 0,
             elem(me, me::SlotFrameSprites, loop(me, me::LoopI)));
    // 16.
    own_quad(r, load(r, name_of(r, {txt(LIT_POOL_B0)}), -1, elem(me, me::ProjectileBlinkSprites, 0)));
    own_quad(r, load(r, name_of(r, {txt(LIT_POOL_B1)}), -1, elem(me, me::ProjectileBlinkSprites, 1)));
    // 17. Upgrade items by variant, kind and frame; the variant icons.
    for (gk_for li(me + me::LoopI, 0, 4, 1); li.test(); li.next()) {
        // 5 variants, 2 kinds and 6 frames give 60 pictures. The single icon of each variant is
        // loaded after both kinds are done.
        for (gk_for lk(me + me::LoopK, 0, 1, 1); lk.test(); lk.next())
            for (gk_for lj(me + me::LoopJ, 0, 5, 1); lj.test(); lj.next()) {
                // The second subscript packs frame and variant as 5 * frame + variant: frame 3 of
                // variant 2 is 17, and the last one is 5 * 5 + 4 = 29.
                int32_t v = loop(me, me::LoopI), fr = loop(me, me::LoopJ), c = loop(me, me::LoopK);
                uint32_t y = c == 0 ? LIT_UPGRADE0 : LIT_UPGRADE1;
                uint32_t cell = load(r, name_of(r, {txt(y), num(v), num(fr), txt(LIT_NUMBERED_END)}), -1,
                                     elem2(me, me::UpgradeItemSprites, c, 5 * fr + v));
                own_quad(r, cell);
                colour(r, cell);
                texture(r, cell);
            }
        // The icon's name has the variant but no frame number. Icons are stored one place up,
        // variant 0 in element 1 and variant 4 in element 5, because element 0 is taken by the
        // picture of step 18.
        uint32_t cell = load(r, name_of(r, {txt(LIT_UPGRADE0), num(loop(me, me::LoopI)), txt(LIT_NUMBERED_END)}), -1,
                             elem(me, me::ParticleTypeSprites, loop(me, me::LoopI) + 1));
        // own_quad reads the entry's source rectangle at the moment it is called, so trim goes
        // first and any change it makes to that rectangle reaches the quad.
        trim(r, cell);
        own_quad(r, cell);
        texture(r, cell);
        colour(r, cell);
    }
    // 18.
    {
        uint32_t cell = load(r, name_of(r, {txt(LIT_VARIANT_ICON0)}), -1, elem(me, me::ParticleTypeSprites, 0));
        trim(r, cell);
        own_quad(r, cell);
        texture(r, cell);
        colour(r, cell);
    }
    // 19.
    for (gk_for l(me + me::LoopI, 0, 13, 1); l.test(); l.next())
        own_quad(r, load(r, name_of(r, {txt(LIT_PYROCORE), num(loop(me, me::LoopI)), txt(LIT_NUMBERED_END)}), -1,
                         elem(me, me::PyrocoreFrameQuads, loop(me, me::LoopI))));
    // 20. Items by variant and frame; a missing frame takes the variant's single picture.
    for (gk_for li(me + me::LoopI, 0, 9, 1); li.test(); li.next())
        for (gk_for lj(me + me::LoopJ, 0, 5, 1); lj.test(); lj.next()) {
            // Ten variants to a frame: variant 4 of frame 2 is element 10 * 2 + 4 = 24, and the
            // last of the 60 is element 59.
            int32_t v = loop(me, me::LoopI), fr = loop(me, me::LoopJ);
            uint32_t t = name_of(r, {txt(LIT_ITEM), num(v), num(fr), txt(LIT_NUMBERED_END)});
            uint32_t cell = elem(me, me::ItemSprites, 10 * fr + v);
            if (file_absent(r, t)) {
                // Nothing has taken over the tested name on this path, so it is freed here; in the
                // other branch load becomes its owner. The single picture's name has no frame
                // number, so several frames of a variant can ask for the same file.
                bstr_free(t);
                cell = load(r, name_of(r, {txt(LIT_ITEM), num(v), txt(LIT_ITEM_SINGLE_END)}), -1, cell);
            } else {
                cell = load(r, t, -1, cell);
            }
            own_quad(r, cell);
        }
    // 21.
    own_quad(r, load(r, name_of(r, {txt(LIT_SHOT_B0)}), -1, elem(me, me::ShotQuadsB, 0)));
    own_quad(r, load(r, name_of(r, {txt(LIT_SHOT_B1)}), -1, elem(me, me::ShotQuadsB, 1)));
    // 22.
    own_quad(r, load(r, name_of(r, {txt(LIT_SHOT_FX)}), -1, me + me::QuadShotKind11));
    // The one picture of this step's shot kinds that is loaded with AsTexture 0 and without a
    // quad.
    load(r, name_of(r, {txt(LIT_SHOT_A)}), 0, me + me::QuadShotKind12);
    own_quad(r, load(r, name_of(r, {txt(LIT_SHOT_KIND_B)}), -1, me + me::QuadShotKind13));
    own_quad(r, load(r, name_of(r, {txt(LIT_ROT2)}), -1, me + me::QuadRotParticle2));
    // This and the next two quads are translucent, with alpha 0.4, 0.5 and 0.9; the colour stays
    // full.
    own_quad(r, load(r, name_of(r, {txt(LIT_OBJECT_MARKER)}), -1, me + me::QuadObjectMarker), ALPHA_04);
    own_quad(r, load(r, name_of(r, {txt(LIT_SHIP_MARKER)}), -1, me + me::QuadShipMarker), ALPHA_HALF);
    own_quad(r, load(r, name_of(r, {txt(LIT_DRIFTER)}), -1, me + me::QuadDrifter), ALPHA_09);
    load(r, name_of(r, {txt(LIT_HUD_MARK)}), 0, me + me::ChainLabelSprite);
    // 23. The capture picture gets an entry of its own even when the dimming picture has its name.
    {
        // The sequence is to lengthen the stored name, load, then restore the name. The load must
        // stay between the two changes, since only then does the name comparison fail to find the
        // dimming picture's entry.
        gk_ref dim = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadScreenDim), &sprite_site);
        if (dim.ok())
            gk_str_put(dim.a + R::FileName, bstr_concat(gm_rd32(dim.a + R::FileName), gk_lit_bstr(LIT_NAME_HIDE)));
        // The only load here that passes 0 for the keyed argument; the others use the default of
        // -1.
        load(r, name_of(r, {txt(LIT_CAPTURE)}), -1, me + me::QuadCapture, 0);
        // The entry is looked up afresh because loading may add to SpriteDefs, and an address
        // taken before a resize would no longer be valid.
        dim = gk_index(gk_dyn(gd::SpriteDefs), gm_rdi32(me + me::QuadScreenDim), &sprite_site);
        if (dim.ok()) {
            uint32_t name = gm_rd32(dim.a + R::FileName);
            // Cuts off exactly the text added above, so HIDE_CHARS has to equal the length of
            // LIT_NAME_HIDE. Otherwise the entry would keep a wrong file name, and g_004F04F0
            // reads its surface from that name.
            gk_str_put(dim.a + R::FileName, gk_left(name, (uint32_t)((int32_t)bstr_len(name) - (int32_t)HIDE_CHARS)));
        }
        own_quad(r, me + me::QuadCapture, ALPHA_HALF);
    }
    // 24, 25.
    for (gk_for l(me + me::LoopI, 0, 2, 1); l.test(); l.next()) {
        uint32_t e = elem(me, me::WeatherSprites, loop(me, me::LoopI));
        // No picture is loaded for these three cells. They are set to -1, which lies below the
        // first index of SpriteDefs, so no index from an earlier stage remains in them.
        if (e) gm_wr32(e, (uint32_t)-1);
    }
    // Files are numbered 1 to 32 and the elements 0 to 31. This is the last use of the extracted
    // folder, which is deleted in step 26, so any further load must be added before that.
    for (gk_for l(me + me::LoopI, 0, 31, 1); l.test(); l.next())
        load(r, name_of(r, {txt(LIT_TICKER), num(loop(me, me::LoopI) + 1), txt(LIT_NUMBERED_END)}), 0,
             elem(me, me::PortraitSprites, loop(me, me::LoopI)));
    // 26.
    gk_form1(cpu, me, f1::g_004A8250, {f.at(F_FOLDER)});
    // Storing 0 releases the string a slot owns. The folder text is dropped only after the
    // deletion call that needs it.
    gk_str_put(f.at(F_FOLDER), 0);
    gk_str_put(f.at(F_NAME), 0);
    gk_str_put(f.at(F_REQUEST), 0);
    f.ret(WORDS, 0);
}
