// The stage restart save: a snapshot of the running stage in a plain file of
// the temporary folder, taken when a stage starts, after every restart, at
// the save point and in scripted sequences, and read back into the same
// variables after a lost life. The game run deletes the files and their
// folder when the stage run ends.
//
// The file is the 31 blocks of g_sv_snapshot one after another with nothing
// between them; writer and reader walk that one table, so their orders
// cannot drift apart. The save driver leaves its file open: the next Reset
// (load, delete or the next save) closes it and makes its bytes final.
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/saves/saves_internal.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"
#include "vbrt/typedio.h"
#include "vbrt/variant.h"
#include "vbrt/vbfile.h"

namespace {

typedef rec::PlayerRecord PR;
typedef rec::PlayerWeaponRecord PW;

enum : uint32_t {
    P_TEMP_FOLDER = 0x577C00u,  // the temporary folder with its trailing separator
    SNAPSHOT_FILES = 11,        // files 0 to 10
    MODE_BINARY_UPDATE = 0x1220u,
    MODE_BINARY_READ = 0x1120u,
    DD7_BEFORE_MESSAGE = 0x70u, // the DirectDraw member the game calls before a message in full screen
    OVERLAP_ANY = 0xFFFFFFFFu,  // the object scan's "any object" selector
};

// Frame of the writer.
enum : uint32_t {
    W_COPY = 0,                      // the tested ship's copy (a PlayerRecord)
    W_RIGHT = PR::SIZE, W_BOTTOM = W_RIGHT + 4, W_SELECT = W_BOTTOM + 4, W_RESULT = W_SELECT + 4,
    W_BYTES = W_RESULT + 4,
};

// A cell of the table: Form1 field or module global.
uint32_t cell(uint32_t me, uint32_t at, bool on_me) { return on_me ? me + at : at; }

uint32_t item_base(const sv_snap_item& it, uint32_t me) { return cell(me, it.at, (it.flags & SV_SNAP_ON_ME) != 0); }

// Element i of the item's array (0 when the array has no such element: the
// site logs it once and the item's remaining elements are not moved).
uint32_t item_elem(const sv_snap_item& it, uint32_t me, int32_t i, gk_site* site) {
    uint32_t base = item_base(it, me);
    switch (it.arr) {
    case SV_SNAP_FIXED: return gk_elem_checked(gk_fixed_sa(base), i, site);
    case SV_SNAP_FIXED2: return gk_elem2_checked(gk_fixed_sa(base), it.player, i, site);
    case SV_SNAP_DYN: return gk_elem_checked(gk_dyn(base), i, site);
    default: return 0;
    }
}

// How many elements the item moves: its constant, or the value of its count
// cell + 1 as it stands now (for the reader: just read from the file).
int64_t item_count(const sv_snap_item& it, uint32_t me) {
    if (it.count >= 0) return it.count;
    uint32_t c = cell(me, it.count_at, (it.flags & SV_SNAP_COUNT_ON_ME) != 0);
    return (int64_t)gm_rdi32(c) + 1;
}

void put_raw(guest_cpu* cpu, uint32_t width, uint32_t addr, uint32_t fn, int dir) {
    if (dir == SV_SNAP_WRITE) gk_import(cpu, "__vbaPut3", {width, addr, fn});
    else gk_import(cpu, "__vbaGet3", {width, addr, fn});
}

void put_typed(guest_cpu* cpu, uint32_t io, uint32_t addr, uint32_t fn, int dir) {
    if (dir == SV_SNAP_WRITE) gk_import(cpu, "__vbaPutOwner3", {io, addr, fn});
    else gk_import(cpu, "__vbaGetOwner3", {io, addr, fn});
}

// Block 8 of the writer: both ships, the tested one through a copy whose
// position becomes the other ship's when an object overlaps it (a restart
// must not put a ship inside an object).
void write_ships(guest_cpu* cpu, uint32_t me, uint32_t trigger, uint32_t fn, const gk_frame& f) {
    uint32_t players = me + me::Players;
    int32_t c = gm_rdi32(trigger) != 0 ? 0 : 1;
    int32_t s = 1 - c;
    uint32_t ship_c = gk_fixed_elem(players, c), ship_s = gk_fixed_elem(players, s);
    uint32_t weapons = gk_fixed_elem(me + me::PlayerWeapons, c);
    if (!ship_c || !ship_s || !weapons) {
        rt_fatal_nr(cpu, "g_0051DF40: as naves não estão na tabela (subscrito fora do intervalo)");
    }
    if (c == 1) put_typed(cpu, lit::PlayerFileDescriptor, gk_fixed_elem(players, 0), fn, SV_SNAP_WRITE);
    uint32_t copy = f.at(W_COPY);
    gk_import(cpu, "__vbaRecAssign", {lit::PlayerDescriptor, copy, ship_c});
    double x = gm_rdf(copy + PR::ShipX), y = gm_rdf(copy + PR::ShipY);
    gm_wr32(f.at(W_RIGHT), (uint32_t)gk_fpi4(cpu, x + (double)gm_rdi32(weapons + PW::HitBoxRight)));
    gm_wr32(f.at(W_BOTTOM), (uint32_t)gk_fpi4(cpu, y + (double)gm_rdi32(weapons + PW::HitBoxBottom)));
    int32_t top = gk_fpi4(cpu, y + (double)gm_rdi32(weapons + PW::HitBoxTop));
    int32_t left = gk_fpi4(cpu, x + (double)gm_rdi32(weapons + PW::HitBoxLeft));
    gm_wr32(f.at(W_SELECT), OVERLAP_ANY);
    gm_wr16(f.at(W_RESULT), 0);
    gk_form1(cpu, me, f1::g_004C5EE0,
             {(uint32_t)left, (uint32_t)top, f.at(W_RIGHT), f.at(W_BOTTOM), f.at(W_SELECT), f.at(W_RESULT)});
    if (gm_rd16(f.at(W_RESULT)) != 0) {
        gm_wr32(copy + PR::ShipX, gm_rd32(ship_s + PR::ShipX));
        gm_wr32(copy + PR::ShipY, gm_rd32(ship_s + PR::ShipY));
    }
    put_typed(cpu, lit::PlayerFileDescriptor, copy, fn, SV_SNAP_WRITE);
    if (c == 0) put_typed(cpu, lit::PlayerFileDescriptor, gk_fixed_elem(players, 1), fn, SV_SNAP_WRITE);
}

// ScriptVars re-dimensioned to 0 To ScriptVarCount (-1 gives an empty array).
void redim_script_vars(guest_cpu* cpu, uint32_t me) {
    int32_t last = gm_rdi32(me + me::ScriptVarCount);
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 4, me + me::ScriptVars, VT_R4, 1, (uint32_t)last, 0});
}

gk_site g_write_site = {"g_0051DF40 restart save", 0};
gk_site g_read_site = {"g_0051F0B0 restart save", 0};

// The whole snapshot, in the table's order, to or from #fn.
void transfer(guest_cpu* cpu, uint32_t me, uint32_t fn, int dir, uint32_t trigger, const gk_frame* wf) {
    gk_site* site = dir == SV_SNAP_WRITE ? &g_write_site : &g_read_site;
    for (int k = 0; k < SV_SNAP_ITEMS; k++) {
        const sv_snap_item& it = g_sv_snapshot[k];
        switch (it.op) {
        case SV_SNAP_RAW:
            put_raw(cpu, it.width, item_base(it, me), fn, dir);
            break;
        case SV_SNAP_RAW_ELEMS:
        case SV_SNAP_TYPED_ELEMS: {
            int64_t n = item_count(it, me);
            for (int64_t j = 0; j < n; j++) {
                uint32_t e = item_elem(it, me, (int32_t)(it.first + it.step * j), site);
                if (!e) break;
                if (it.op == SV_SNAP_RAW_ELEMS) {
                    put_raw(cpu, it.width, e, fn, dir);
                    continue;
                }
                if (dir == SV_SNAP_READ && it.release) gk_import(cpu, "__vbaRecDestruct", {it.release, e});
                put_typed(cpu, it.io, e, fn, dir);
            }
            break;
        }
        case SV_SNAP_TYPED: {
            uint32_t a = item_base(it, me);
            if (it.flags & SV_SNAP_ARRAY_DESC) a = gk_fixed_sa(a);
            if (dir == SV_SNAP_READ && it.release) gk_import(cpu, "__vbaRecDestruct", {it.release, a});
            put_typed(cpu, it.io, a, fn, dir);
            break;
        }
        case SV_SNAP_SHIPS:
            if (dir == SV_SNAP_WRITE) {
                write_ships(cpu, me, trigger, fn, *wf);
                break;
            }
            for (int32_t p = 0; p < 2; p++) {
                uint32_t e = gk_fixed_elem(me + me::Players, p);
                if (!e) rt_fatal_nr(cpu, "g_0051F0B0: as naves não estão na tabela (subscrito fora do intervalo)");
                gk_import(cpu, "__vbaRecDestruct", {lit::PlayerDescriptor, e});
                put_typed(cpu, lit::PlayerFileDescriptor, e, fn, dir);
            }
            break;
        }
        if (dir == SV_SNAP_READ && (it.flags & SV_SNAP_REDIM_AFTER)) redim_script_vars(cpu, me);
        if (dir == SV_SNAP_READ && (it.flags & SV_SNAP_BG_RESET_AFTER)) gm_wr16(me + me::BackgroundReset, GK_FALSE);
    }
}

// ---- the check before the reader applies anything ---------------------------------
// A snapshot is read back only when all of it can be: every block is in the
// file, every array header is one Get accepts, and every count that bounds a
// loop of the game lies in its pool (-1 up to the pool's size: all the game
// ever writes there). Anything else was not written by the game, and reading
// it would leave the stage half restored, loop for ever over a count or stop
// the run in ReDim.
struct sv_bound { uint32_t cell; bool on_me; uint32_t pool; bool pool_on_me; };
const sv_bound kBounds[] = {
    {gd::ObjectFirstFree, false, gd::ObjectTable, false}, {gd::ObjectHighestUsed, false, gd::ObjectTable, false},
    {gd::EffectHighestUsed, false, gd::EffectPool, false},
    {me::ShotFirstFree, true, me::PlayerShots, true}, {me::ShotHighestUsed, true, me::PlayerShots, true},
    {me::SparkFree, true, me::Sparks, true}, {me::SparkUsed, true, me::Sparks, true},
    {me::PoolBFirstFree, true, me::PoolB, true}, {me::PoolBHighestUsed, true, me::PoolB, true},
    {me::PoolAFirstFree, true, me::PoolA, true}, {me::PoolAHighestUsed, true, me::PoolA, true},
    {me::ParticleFirstFree, true, me::Particles, true}, {me::ParticleHighestUsed, true, me::Particles, true},
    {me::ItemFirstFree, true, me::Items, true}, {me::ItemHighestUsed, true, me::Items, true},
    {me::DrifterNext, true, me::Drifters, true}, {me::DrifterHighestUsed, true, me::Drifters, true},
    {me::PopupFirstFree, true, me::NumberPopups, true}, {me::PopupHighestUsed, true, me::NumberPopups, true},
};

struct snap_check {
    uint32_t me;
    vb_file* f;
    int block;
    struct { uint32_t at; int32_t v; } read[8];  // count cells read so far, by their address
    int nread;
    char why[128];
};

bool refuse(snap_check& c, const char* what) {
    snprintf(c.why, sizeof c.why, "%s no bloco %d", what, c.block);
    return false;
}
bool refuse_count(snap_check& c, int32_t v) {
    snprintf(c.why, sizeof c.why, "contador %d fora do seu conjunto no bloco %d", (int)v, c.block);
    return false;
}

// The number of records of a pool (of one player's row of a two-dimensional one).
int64_t pool_size(uint32_t named) {
    uint32_t sa = gk_fixed_sa(named);
    return gm_rd16(sa) >= 1 ? (int64_t)gm_rd32(sa + 16) : 0;
}

// Element i of the item's array as the reader finds it, without the site's line.
uint32_t item_elem_quiet(const sv_snap_item& it, uint32_t me, int32_t i) {
    uint32_t base = item_base(it, me);
    switch (it.arr) {
    case SV_SNAP_FIXED: return gk_elem(gk_fixed_sa(base), i);
    case SV_SNAP_FIXED2: return gk_elem2(gk_fixed_sa(base), it.player, i);
    case SV_SNAP_DYN: return gk_elem(gk_dyn(base), i);
    default: return 0;
    }
}

// `width` raw bytes for the cell at `addr` of the item; a count is kept and checked.
bool check_raw(snap_check& c, const sv_snap_item& it, uint32_t addr) {
    uint8_t b[32] = {0};
    if (it.width > sizeof b || vbfile_read(c.f, b, it.width) < it.width) return refuse(c, "o arquivo acaba");
    if (it.width != 4) return true;
    const int32_t v = (int32_t)(b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24);
    for (const sv_bound& bd : kBounds) {
        if (bd.cell != it.at || bd.on_me != ((it.flags & SV_SNAP_ON_ME) != 0)) continue;
        if (v < -1 || v > pool_size(cell(c.me, bd.pool, bd.pool_on_me)))
            return refuse_count(c, v);
    }
    if ((it.flags & SV_SNAP_REDIM_AFTER) && v < -1) return refuse_count(c, v);
    // Keep the value of a cell that gives a later block its count.
    for (const sv_snap_item& later : g_sv_snapshot)
        if (later.count < 0 && cell(c.me, later.count_at, (later.flags & SV_SNAP_COUNT_ON_ME) != 0) == addr &&
            c.nread < (int)(sizeof c.read / sizeof c.read[0])) {
            c.read[c.nread++] = {addr, v};
            break;
        }
    return true;
}

// The elements the item moves: from a count read before in this walk (then
// the reader re-dimensions a dynamic array to it), or as item_count gives.
int64_t check_count(const snap_check& c, const sv_snap_item& it, bool* from_file) {
    *from_file = false;
    if (it.count >= 0) return it.count;
    uint32_t at = cell(c.me, it.count_at, (it.flags & SV_SNAP_COUNT_ON_ME) != 0);
    for (int k = 0; k < c.nread; k++)
        if (c.read[k].at == at) {
            *from_file = true;
            return (int64_t)c.read[k].v + 1;
        }
    return item_count(it, c.me);
}

// The whole snapshot walked as the reader would read it, nothing written;
// null when it can be read, else what is wrong.
const char* check_snapshot(snap_check& c) {
    for (int k = 0; k < SV_SNAP_ITEMS; k++) {
        const sv_snap_item& it = g_sv_snapshot[k];
        c.block = it.block;
        bool ok = true;
        switch (it.op) {
        case SV_SNAP_RAW:
            ok = check_raw(c, it, item_base(it, c.me));
            break;
        case SV_SNAP_RAW_ELEMS:
        case SV_SNAP_TYPED_ELEMS: {
            bool from_file = false;
            const int64_t n = check_count(c, it, &from_file);
            for (int64_t j = 0; j < n && ok; j++) {
                const int32_t i = (int32_t)(it.first + it.step * j);
                const uint32_t e = from_file && it.arr == SV_SNAP_DYN ? 1u : item_elem_quiet(it, c.me, i);
                if (!e) break;   // the reader stops at the array's end too
                if (it.op == SV_SNAP_RAW_ELEMS) ok = check_raw(c, it, e);
                else if (tio_check_record(c.f, it.io, e) != 0) ok = refuse(c, "registro ilegível");
            }
            break;
        }
        case SV_SNAP_TYPED: {
            uint32_t a = item_base(it, c.me);
            if (it.flags & SV_SNAP_ARRAY_DESC) a = gk_fixed_sa(a);
            if (tio_check_record(c.f, it.io, a) != 0) ok = refuse(c, "registro ilegível");
            break;
        }
        case SV_SNAP_SHIPS:
            for (int32_t p = 0; p < 2 && ok; p++) {
                const uint32_t e = gk_fixed_elem(c.me + me::Players, p);
                if (e && tio_check_record(c.f, lit::PlayerFileDescriptor, e) != 0) ok = refuse(c, "registro ilegível");
            }
            break;
        }
        if (!ok) return c.why;
    }
    return nullptr;
}

// The temporary folder T (a new String; "" when there is none).
uint32_t temp_folder(guest_cpu* cpu, uint32_t var) {
    gk_call(cpu, P_TEMP_FOLDER, {var});
    uint32_t t = var_to_bstr(cpu, var);
    var_clear(cpu, var);
    return t;
}

// Snapshot file n: T & name & n & extension (a new String).
uint32_t snapshot_path(guest_cpu* cpu, uint32_t var, int32_t n) {
    uint32_t p = gk_cat_free(temp_folder(cpu, var), gk_lit_bstr(lit::SnapshotFileName));
    uint32_t num = gk_int_text(n);
    p = gk_cat_free(p, num);
    bstr_free(num);
    return gk_cat_free(p, gk_lit_bstr(lit::SnapshotFileExtension));
}

uint32_t snapshot_folder(guest_cpu* cpu, uint32_t var) {
    return gk_cat_free(temp_folder(cpu, var), gk_lit_bstr(lit::SnapshotFolderName));
}

// Dir of the path finds something.
bool exists(guest_cpu* cpu, uint32_t var, uint32_t path) {
    var_set_bstr(var, bstr_dup(path));
    uint32_t found = gk_import(cpu, "#645", {var, 0});
    var_clear(cpu, var);
    bool r = !gk_str_eq(found, gk_lit_bstr(lit::EmptyString));
    bstr_free(found);
    return r;
}

void kill(guest_cpu* cpu, uint32_t var, uint32_t path) {
    var_set_bstr(var, bstr_dup(path));
    gk_import(cpu, "#529", {var});
    var_clear(cpu, var);
}

uint32_t free_file(guest_cpu* cpu, uint32_t missing_var) {
    var_set_error(missing_var, VAR_MISSING);
    return gk_import(cpu, "#648", {missing_var}) & 0xFFFFu;
}

// Frame of the drivers and the delete procedure.
enum : uint32_t { D_FOLDER = 0, D_PATH_VAR = 16, D_MISSING = 32, D_PROMPT = 48, D_FN = 64, D_BYTES = 68 };

}  // namespace

// ---- the snapshot's blocks ------------------------------------------------------------
namespace {

constexpr uint8_t ME = SV_SNAP_ON_ME;

constexpr sv_snap_item raw(uint8_t b, uint32_t at, uint32_t width, uint8_t fl = 0) {
    return {b, SV_SNAP_RAW, SV_SNAP_CELL, fl, at, width, 0, 0, 0, 0, 0, 0, 0};
}
// Element `first + player` of a fixed array of per-player values.
constexpr sv_snap_item raw_of(uint8_t b, uint32_t at, int32_t first, uint8_t fl = 0) {
    return {b, SV_SNAP_RAW_ELEMS, SV_SNAP_FIXED, fl, at, 4, 0, 0, 0, first, 1, 1, 0};
}
constexpr sv_snap_item raw_elems(uint8_t b, uint8_t arr, uint32_t at, uint32_t width, int32_t count, uint8_t fl = 0,
                                 uint32_t count_at = 0) {
    return {b, SV_SNAP_RAW_ELEMS, arr, fl, at, width, 0, 0, 0, 0, 1, count, count_at};
}
constexpr sv_snap_item typed_elems(uint8_t b, uint32_t at, uint32_t io, uint32_t release, int32_t first, int32_t count,
                                   uint8_t fl = 0, int32_t step = 1, uint32_t count_at = 0) {
    return {b, SV_SNAP_TYPED_ELEMS, SV_SNAP_FIXED, fl, at, 0, io, release, 0, first, step, count, count_at};
}
// Elements 0 .. count - 1 of row p of a two-dimensional Form1 array (p, n).
constexpr sv_snap_item typed_row(uint8_t b, uint32_t at, uint32_t io, uint32_t release, int32_t p, int32_t count) {
    return {b, SV_SNAP_TYPED_ELEMS, SV_SNAP_FIXED2, ME, at, 0, io, release, p, 0, 1, count, 0};
}
constexpr sv_snap_item typed(uint8_t b, uint32_t at, uint32_t io, uint8_t fl, uint32_t release = 0) {
    return {b, SV_SNAP_TYPED, SV_SNAP_CELL, fl, at, 0, io, release, 0, 0, 0, 0, 0};
}

enum : int32_t {
    OBJECTS = 101, SLOT_POOLS_LAST = 6, STARS = 101, HISTORY = 11, SHOTS = 1001, SPARKS = 1501, POOL_B = 501,
    POOL_A = 51, PARTICLES = 4001, MOTES = 11, ITEMS = 16, DRIFTERS = 201, POPUPS = 101, PYROCORE = 4,
    FROM_CELL = -1,
};

}  // namespace

const sv_snap_item g_sv_snapshot[SV_SNAP_ITEMS] = {
    raw(1, me::StageClock, 4, ME),
    typed_elems(2, gd::ObjectTable, lit::ObjectFileDescriptor, lit::ObjectRecordDescriptor, 0, OBJECTS),
    raw(3, gd::ObjectFirstFree, 4), raw(3, gd::ObjectHighestUsed, 4), raw(3, gd::EffectHighestUsed, 4),
    typed_elems(4, gd::EffectPool, lit::EffectFileDescriptor, lit::EffectDescriptor, 0, FROM_CELL, 0, 1,
                gd::EffectHighestUsed),
    // Element 0 of both pool tables is not saved.
    typed_elems(5, gd::SlotPools, lit::SlotPoolFileDescriptor, lit::SlotPoolDescriptor, 1, 1),
    typed_elems(5, gd::SlotPoolSettings, lit::SlotPoolSettingFileDescriptor, lit::SlotPoolSettingDescriptor, 1, 1),
    typed_elems(5, gd::SlotPools, lit::SlotPoolFileDescriptor, lit::SlotPoolDescriptor, 2, 1),
    typed_elems(5, gd::SlotPoolSettings, lit::SlotPoolSettingFileDescriptor, lit::SlotPoolSettingDescriptor, 2, 1),
    typed_elems(5, gd::SlotPools, lit::SlotPoolFileDescriptor, lit::SlotPoolDescriptor, 3, 1),
    typed_elems(5, gd::SlotPoolSettings, lit::SlotPoolSettingFileDescriptor, lit::SlotPoolSettingDescriptor, 3, 1),
    typed_elems(5, gd::SlotPools, lit::SlotPoolFileDescriptor, lit::SlotPoolDescriptor, 4, 1),
    typed_elems(5, gd::SlotPoolSettings, lit::SlotPoolSettingFileDescriptor, lit::SlotPoolSettingDescriptor, 4, 1),
    typed_elems(5, gd::SlotPools, lit::SlotPoolFileDescriptor, lit::SlotPoolDescriptor, 5, 1),
    typed_elems(5, gd::SlotPoolSettings, lit::SlotPoolSettingFileDescriptor, lit::SlotPoolSettingDescriptor, 5, 1),
    typed_elems(5, gd::SlotPools, lit::SlotPoolFileDescriptor, lit::SlotPoolDescriptor, SLOT_POOLS_LAST, 1),
    typed_elems(5, gd::SlotPoolSettings, lit::SlotPoolSettingFileDescriptor, lit::SlotPoolSettingDescriptor,
                SLOT_POOLS_LAST, 1),
    raw(6, me::StageBackgroundArg, 4, ME), raw(6, me::StageScrollX, 4, ME), raw(6, me::StageBackgroundKind, 4, ME),
    raw_elems(7, SV_SNAP_FIXED, me::BackgroundStars, 28, STARS, ME | SV_SNAP_BG_RESET_AFTER),
    {8, SV_SNAP_SHIPS, SV_SNAP_CELL, ME, me::Players, 0, lit::PlayerFileDescriptor, lit::PlayerDescriptor, 0, 0, 0, 0, 0},
    // Snapshot k of ship p is element p + 2k.
    typed_elems(9, me::ShipHistory, lit::PlayerFileDescriptor, lit::PlayerDescriptor, 0, HISTORY, ME, 2),
    typed_elems(9, me::ShipHistory, lit::PlayerFileDescriptor, lit::PlayerDescriptor, 1, HISTORY, ME, 2),
    raw(10, me::ShipFlagB78, 2, ME),
    typed_row(11, me::PlayerShots, lit::ShotFileDescriptor, lit::ShotDescriptor, 0, SHOTS),
    raw_of(11, me::ShotFirstFree, 0, ME), raw_of(11, me::ShotHighestUsed, 0, ME),
    typed_row(11, me::Sparks, lit::SparkFileDescriptor, 0, 0, SPARKS),
    raw_of(11, me::SparkFree, 0, ME), raw_of(11, me::SparkUsed, 0, ME),
    typed_row(11, me::PlayerShots, lit::ShotFileDescriptor, lit::ShotDescriptor, 1, SHOTS),
    raw_of(11, me::ShotFirstFree, 1, ME), raw_of(11, me::ShotHighestUsed, 1, ME),
    typed_row(11, me::Sparks, lit::SparkFileDescriptor, 0, 1, SPARKS),
    raw_of(11, me::SparkFree, 1, ME), raw_of(11, me::SparkUsed, 1, ME),
    typed_elems(12, me::PoolB, lit::PoolBFileDescriptor, 0, 0, POOL_B, ME),
    raw(12, me::PoolBFirstFree, 4, ME), raw(12, me::PoolBHighestUsed, 4, ME),
    typed_elems(13, me::PoolA, lit::PoolAFileDescriptor, 0, 0, POOL_A, ME),
    raw(13, me::PoolAFirstFree, 4, ME), raw(13, me::PoolAHighestUsed, 4, ME),
    typed_elems(14, me::Particles, lit::ParticleFileDescriptor, 0, 0, PARTICLES, ME),
    raw(14, me::ParticleFirstFree, 4, ME), raw(14, me::ParticleHighestUsed, 4, ME),
    typed_elems(15, me::BeamAux, lit::BeamMoteFileDescriptor, 0, 0, MOTES, ME),
    typed(16, me::BeamStates, lit::BeamStatesFileDescriptor, ME | SV_SNAP_ARRAY_DESC),
    typed_elems(17, me::BeamAux, lit::BeamMoteFileDescriptor, 0, 0, MOTES, ME),
    raw(18, me::ItemFirstFree, 4, ME), raw(18, me::ItemHighestUsed, 4, ME),
    typed_elems(19, me::Items, lit::ItemFileDescriptor, 0, 0, ITEMS, ME),
    typed(20, me::ScoreMultiplier, lit::PlayerPairFileDescriptor, ME | SV_SNAP_ARRAY_DESC),
    typed(20, me::ChainCounter, lit::PlayerPairFileDescriptor, ME | SV_SNAP_ARRAY_DESC),
    raw(21, me::FieldOffsetY, 4, ME),
    typed_elems(22, me::Drifters, lit::DrifterFileDescriptor, 0, 0, DRIFTERS, ME),
    raw(22, me::DrifterNext, 4, ME), raw(22, me::DrifterHighestUsed, 4, ME),
    typed_elems(23, me::NumberPopups, lit::PopupFileDescriptor, 0, 0, POPUPS, ME),
    raw(23, me::PopupFirstFree, 4, ME), raw(23, me::PopupHighestUsed, 4, ME),
    raw(24, me::ScriptVarCount, 4, ME | SV_SNAP_REDIM_AFTER),
    raw_elems(24, SV_SNAP_DYN, me::ScriptVars, 4, FROM_CELL, ME | SV_SNAP_COUNT_ON_ME, me::ScriptVarCount),
    typed_elems(25, me::PyrocoreParticles, lit::PyrocoreFileDescriptor, 0, 0, PYROCORE, ME),
    raw(26, me::SceneFlagA, 2, ME),
    typed(27, me::ForceDevice, lit::ForceDeviceFileDescriptor, ME),
    // The layer count is not in the file: the table reset sized the array for this stage.
    raw_elems(28, SV_SNAP_DYN, me::BackgroundLayers, 16, FROM_CELL, ME | SV_SNAP_COUNT_ON_ME, me::SavedValue1DC),
    typed(29, me::ScriptSceneFlag, lit::ScriptSceneFileDescriptor, ME),
    raw(30, me::SavedValue1BC, 4, ME),
    typed(31, me::ChainDeviceState, lit::ChainDeviceDescriptor, ME, lit::TrailDescriptor),
};

// ---- delete procedure -----------------------------------------------------------------
void g_0051DC00(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    gk_frame f(cpu, D_BYTES);
    // 1.-2. Every later failure is ignored; the open snapshot is closed first.
    gk_import(cpu, "__vbaOnError", {0xFFFFFFFFu});
    gk_import(cpu, "#554", {});
    // 3. Files 0 to 10.
    for (gk_for l(me + me::LoopI, 0, (int32_t)SNAPSHOT_FILES - 1); l.test(); l.next()) {
        uint32_t path = snapshot_path(cpu, f.at(D_FOLDER), gm_rdi32(me + me::LoopI));
        if (exists(cpu, f.at(D_PATH_VAR), path)) kill(cpu, f.at(D_PATH_VAR), path);
        bstr_free(path);
        gk_err_clear(cpu);
    }
    // 4. Their folder.
    uint32_t folder = snapshot_folder(cpu, f.at(D_FOLDER));
    gk_import(cpu, "#532", {folder});
    bstr_free(folder);
    f.ret(1, 0);
}

// ---- save driver ------------------------------------------------------------------------
void g_0051EA00(guest_cpu* cpu) {
    uint32_t me = ARG(0), trigger = ARG(1);
    gk_frame f(cpu, D_BYTES);
    // 1. A snapshot only while at least one ship is alive.
    uint32_t ship0 = gk_fixed_elem(me + me::Players, 0), ship1 = gk_fixed_elem(me + me::Players, 1);
    int32_t dead0 = ship0 ? gm_rdi32(ship0 + PR::DeathCounter) : 0;
    int32_t dead1 = ship1 ? gm_rdi32(ship1 + PR::DeathCounter) : 0;
    if (dead0 != 0 && !(gm_rdi32(gd::LastPlayerIndex) == 1 && dead1 == 0)) {
        f.ret(2, 0);
        return;
    }
    // 2.
    gk_import(cpu, "#554", {});
    // 3. The previous file removed; every attempt aims at file SaveSlot.
    int32_t i = 0;
    for (; i < (int32_t)SNAPSHOT_FILES; i++) {
        gk_import(cpu, "__vbaOnError", {0xFFFFFFFFu});
        uint32_t path = snapshot_path(cpu, f.at(D_FOLDER), gm_rdi32(me + me::SaveSlot));
        if (exists(cpu, f.at(D_PATH_VAR), path)) {
            kill(cpu, f.at(D_PATH_VAR), path);
            bstr_free(path);
            if (gk_err_number(cpu) == 0) {
                gm_wr32(me + me::SaveSlot, (uint32_t)i);
                break;
            }
            gk_err_clear(cpu);
            continue;
        }
        bstr_free(path);
        gm_wr32(me + me::SaveSlot, (uint32_t)i);
        break;
    }
    // 4. Eleven failed deletions: the message, then the end. The run-time's
    // message box only logs, so the end goes through the fatal stop with the
    // message's text instead of looking like a normal end.
    if (i == (int32_t)SNAPSHOT_FILES) {
        if (gm_rd16(gd::WindowedMode) == 0)
            gk_method(cpu, gm_rd32(gd::DirectDrawObject), DD7_BEFORE_MESSAGE, {}, GK_IFACE_DIRECTDRAW7);
        var_set_bstr(f.at(D_PROMPT), gk_lit_bstr_dup(lit::SnapshotKillFailedPrompt));
        var_set_error(f.at(D_MISSING), VAR_MISSING);
        gk_import(cpu, "#595", {f.at(D_PROMPT), 0, f.at(D_MISSING), f.at(D_MISSING), f.at(D_MISSING)});
        var_clear(cpu, f.at(D_PROMPT));
        char* text = bstr_to_utf8(gk_lit_bstr(lit::SnapshotKillFailedPrompt));
        std::string msg = text ? text : "";
        free(text);
        rt_fatal_nr(cpu, "%s", msg.c_str());
    }
    // 5.-7. The folder (an existing one is no error) and the file, opened for update.
    uint32_t folder = snapshot_folder(cpu, f.at(D_FOLDER));
    gk_import(cpu, "#531", {folder});
    bstr_free(folder);
    uint32_t fn = free_file(cpu, f.at(D_MISSING));
    uint32_t path = snapshot_path(cpu, f.at(D_FOLDER), gm_rdi32(me + me::SaveSlot));
    gk_import(cpu, "__vbaFileOpen", {MODE_BINARY_UPDATE, SV_RECLEN_NONE, fn, path});
    bstr_free(path);
    // 8.-9. The writer; the file stays open.
    gm_wr16(f.at(D_FN), (uint16_t)fn);
    gk_form1(cpu, me, f1::g_0051DF40, {trigger, f.at(D_FN)});
    f.ret(2, 0);
}

// ---- writer -------------------------------------------------------------------------------
void g_0051DF40(guest_cpu* cpu) {
    uint32_t me = ARG(0), trigger = ARG(1), fn = gm_rd16(ARG(2));
    gk_frame f(cpu, W_BYTES);
    transfer(cpu, me, fn, SV_SNAP_WRITE, trigger, &f);
    gk_import(cpu, "__vbaRecDestruct", {lit::PlayerDescriptor, f.at(W_COPY)});
    f.ret(3, 0);
}

// ---- reader -------------------------------------------------------------------------------
void g_0051F0B0(guest_cpu* cpu) {
    uint32_t me = ARG(0), fn = gm_rd16(ARG(1));
    // A snapshot that cannot be read whole is not read at all: the tables stay
    // as the restart's reset left them and the stage starts again from its
    // first frame, as when there is no snapshot to go back to.
    if (vb_file* vf = vbfile_find(fn)) {
        const int64_t start = vbfile_tell(vf);
        snap_check c{};
        c.me = me;
        c.f = vf;
        const char* why = check_snapshot(c);
        vbfile_seek(vf, start);
        if (why) {
            SDL_Log("jogo: g_0051F0B0: arquivo de reinício recusado (%s); a fase recomeça do início", why);
            gm_wr32(me + me::StageClock, gm_rd32(me + me::MainLoopTick));
            RET(2, 0);
            return;
        }
    }
    transfer(cpu, me, fn, SV_SNAP_READ, 0, nullptr);
    RET(2, 0);
}

// ---- load driver ----------------------------------------------------------------------------
void g_0051F8E0(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    gk_frame f(cpu, D_BYTES);
    // 1.-3. The last save's file closed, then opened for reading.
    gk_import(cpu, "#554", {});
    uint32_t fn = free_file(cpu, f.at(D_MISSING));
    uint32_t path = snapshot_path(cpu, f.at(D_FOLDER), gm_rdi32(me + me::SaveSlot));
    gk_import(cpu, "__vbaFileOpen", {MODE_BINARY_READ, SV_RECLEN_NONE, fn, path});
    bstr_free(path);
    // 4.-6.
    gm_wr16(f.at(D_FN), (uint16_t)fn);
    gk_form1(cpu, me, f1::g_0051F0B0, {f.at(D_FN)});
    gm_wr16(me + me::BackgroundReset, GK_FALSE);
    f.ret(1, 0);
}
