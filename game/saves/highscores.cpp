// The table of the ten best results and its file "Highscore.dat". The names
// and both numbers of every entry are kept scrambled with two random keys,
// in memory and on disk; a check value over the plain table and the keys
// finds a damaged or edited file, which the default table then replaces.
// The keys are renewed at every save. Readers call the scrambler (its own
// inverse) before and after they look at the table.
//
// The file: ten records of 24 bytes (16 name bytes, Score, RunId), the two
// keys (16 bytes each) and the check value (4 bytes), 276 bytes in the item
// order of g_sv_hs_items.
#include <SDL.h>
#include <cmath>
#include <string>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/saves/saves_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"
#include "vbrt/vbfile.h"

// Entries 0..9 do not stand in table order, and the keys and the check value
// stand between entries.
const int8_t g_sv_hs_items[SV_HS_ITEMS] = {3, 7, SV_ITEM_KEY0, 0, 9, 5, SV_ITEM_CHECK, 2, 8, SV_ITEM_KEY1, 4, 1, 6};

namespace {

typedef rec::HighscoreRecord HR;

// The file's bytes: ten records (the name's 16 characters, Score, RunId), the
// two keys' characters and the check value.
enum : int32_t { FILE_BYTES = SV_HS_ENTRIES * (SV_HS_NAME_CHARS + 4 + 4) + SV_HS_KEYS * SV_HS_KEY_CHARS + 4 };

enum : uint32_t {
    P_KEY_CHAR = 0x576D70u, P_SCRAMBLE = 0x576E60u, P_KEYGEN = 0x576B80u, P_CHECK = 0x5767B0u, P_WRITE = 0x5772E0u,
    NAME_MASK_TOP = 15,       // the top byte of a number mask keeps 4 bits
};
// Asc of a character: a character above 255 answers 63.
int32_t asc_unit(uint16_t u) { return u > 255 ? 63 : (int32_t)u; }
// The names of the default table, first to tenth.
const uint32_t kDefaultNames[SV_HS_ENTRIES] = {
    0x42A5D4u, 0x42A5ECu, 0x42A5FCu, 0x42A610u, 0x42A620u, 0x42A630u, 0x42A644u, 0x42A650u, 0x42A660u, 0x42A674u,
};

uint32_t entry(int32_t k) { return gk_fixed_elem(gd::HighscoreTable, k); }
uint32_t key_var(int32_t k) { return gk_fixed_elem(gd::HighscoreNameKey, k); }

// Asc of a String's first character, as the run-time answers it (an empty
// String is its fatal error 5).
int32_t asc_of(guest_cpu* cpu, uint32_t b) {
    uint32_t n = 0;
    const uint16_t* u = gk_units(b, &n);
    if (!n) return (int16_t)gk_import(cpu, "#516", {b});
    return asc_unit(u[0]);
}

// c(key, position): Asc of the key character procedure's answer; `cell` is
// the guest Long that carries the position.
int32_t key_code(guest_cpu* cpu, uint32_t cell, uint32_t key, int32_t pos) {
    gm_wr32(cell, (uint32_t)pos);
    uint32_t ch = gk_call(cpu, P_KEY_CHAR, {key, cell});
    int32_t c = asc_of(cpu, ch);
    bstr_free(ch);
    return c;
}

// A number mask of four key characters: the first code's low 4 bits on top,
// then one byte per code.
int32_t mask_of(guest_cpu* cpu, uint32_t cell, uint32_t key, int32_t top) {
    int32_t m = key_code(cpu, cell, key, top) & NAME_MASK_TOP;
    for (int32_t p = top - 1; p >= top - 3; p--) m = m * 256 + key_code(cpu, cell, key, p);
    return m;
}

void lset_name(guest_cpu* cpu, uint32_t rec, uint32_t text) {
    gk_import(cpu, "__vbaLsetFixstr", {SV_HS_NAME_CHARS, rec + HR::Name, text});
}

uint32_t score_path(guest_cpu* cpu) {
    return gk_import(cpu, "__vbaStrCat", {gk_lit_bstr(lit::HighscoreFileName), gm_rd32(gd::DataFolder)});
}

uint32_t free_file(guest_cpu* cpu, uint32_t missing_var) {
    var_set_error(missing_var, VAR_MISSING);
    return gk_import(cpu, "#648", {missing_var}) & 0xFFFFu;
}

// Adds `add` (an Integer) to the Variant sum, widening as Variant addition does.
void sum_add(guest_cpu* cpu, uint32_t sum, uint32_t tmp, int32_t add) {
    var_set_i2(tmp, (int16_t)add);
    var_arith(cpu, '+', tmp + 16, tmp, sum);
    gmem_move(sum, tmp + 16, 16, "g_005767B0");
}

// New keys, the check value, the scrambled table, the file.
void save_table(guest_cpu* cpu) {
    gk_call(cpu, P_KEYGEN, {});
    gm_wr32(gd::HighscoreCheckValue, gk_call(cpu, P_CHECK, {}));
    gk_call(cpu, P_SCRAMBLE, {});
    gk_call(cpu, P_WRITE, {});
}

}  // namespace

// ---- key character ----------------------------------------------------------------------
void g_00576D70(guest_cpu* cpu) {
    uint32_t key = gm_rd32(ARG(0));
    int32_t pos = gm_rdi32(ARG(1));
    int32_t n = (int32_t)bstr_len(key);
    // Positions wrap around the key; an empty key divides by zero.
    int32_t r = gk_imod(cpu, pos, n, P_KEY_CHAR);
    if (r == 0) r = n;
    RET(2, gk_mid(cpu, key, r, 1));
}

// ---- scrambler ------------------------------------------------------------------------------
void g_00576E60(guest_cpu* cpu) {
    gk_frame f(cpu, 4);  // the position argument of the key character
    uint32_t k0 = key_var(0), k1 = key_var(1);
    for (int32_t i = 1; i <= SV_HS_ENTRIES; i++) {
        uint32_t rec = entry(i - 1);
        if (!rec) continue;
        // 1.-2. Each name character against one character of each key.
        std::u16string out;
        int32_t j = 1;
        for (; j <= SV_HS_NAME_CHARS; j++) {
            uint16_t u = gm_rd16(rec + HR::Name + 2u * (uint32_t)(j - 1));
            int32_t x = asc_unit(u) ^ key_code(cpu, f.at(0), k0, j) ^ key_code(cpu, f.at(0), k1, i + j);
            out.push_back((char16_t)(x & 0xFF));
        }
        uint32_t text = bstr_alloc_len((const uint16_t*)out.data(), out.size());
        lset_name(cpu, rec, text);
        bstr_free(text);
        // 3.-4. Both numbers against a mask of K1's first four characters and
        // one of K0's four after the loop's end position.
        int32_t m1 = mask_of(cpu, f.at(0), k1, 4);
        gm_wr32(rec + HR::Score, gm_rd32(rec + HR::Score) ^ (uint32_t)m1);
        gm_wr32(rec + HR::RunId, gm_rd32(rec + HR::RunId) ^ (uint32_t)m1);
        int32_t m2 = mask_of(cpu, f.at(0), k0, j + 4);
        gm_wr32(rec + HR::Score, gm_rd32(rec + HR::Score) ^ (uint32_t)m2);
        gm_wr32(rec + HR::RunId, gm_rd32(rec + HR::RunId) ^ (uint32_t)m2);
    }
    f.ret(0, 0);
}

// ---- key generator ----------------------------------------------------------------------
void g_00576B80(guest_cpu* cpu) {
    gk_frame f(cpu, 16);  // the missing optional of Rnd
    float range = gk_lit_r4(lit::KeyCharRange);
    for (int32_t k = 0; k < SV_HS_KEYS; k++) {
        uint32_t var = key_var(k);
        if (!var) continue;
        gk_str_put(var, gk_lit_bstr_dup(lit::EmptyString));
        for (int32_t v = 0; v < SV_HS_KEY_CHARS; v++) {
            var_set_error(f.at(0), VAR_MISSING);
            double r = gk_import_fp(cpu, "#593", {f.at(0)});
            int32_t code = (int32_t)std::floor(r * (double)range);
            uint16_t ch = (uint16_t)(code & 0xFF);
            uint32_t one = bstr_alloc_len(&ch, 1);
            gk_str_put(var, bstr_concat(gm_rd32(var), one));
            bstr_free(one);
        }
    }
    f.ret(0, 0);
}

// ---- check value --------------------------------------------------------------------------
void g_005767B0(guest_cpu* cpu) {
    // +0 the sum, +16 an addend, +32 a result, +48 a Long Variant, +64 the operation's result
    gk_frame f(cpu, 80);
    uint32_t sum = f.at(0);
    var_set_i2(sum, 0);
    // 2. The characters of each name up to its trimmed length, from the start of the padded name.
    for (int32_t i = 1; i <= SV_HS_ENTRIES; i++) {
        uint32_t rec = entry(i - 1);
        if (!rec) continue;
        uint32_t name = bstr_alloc_len(nullptr, SV_HS_NAME_CHARS);
        gmem_move(name, rec + HR::Name, 2u * SV_HS_NAME_CHARS, "g_005767B0");
        uint32_t trimmed = gk_trim(name);
        uint32_t n = bstr_len(trimmed);
        bstr_free(trimmed);
        for (uint32_t j = 0; j < n; j++) {
            uint16_t u = gm_rd16(rec + HR::Name + 2u * j);
            sum_add(cpu, sum, f.at(16), asc_unit(u));
        }
        bstr_free(name);
    }
    // 3. Every character of both keys.
    for (int32_t k = 0; k < SV_HS_KEYS; k++) {
        uint32_t var = key_var(k);
        uint32_t n = 0;
        const uint16_t* u = var ? gk_units(gm_rd32(var), &n) : nullptr;
        for (uint32_t j = 0; j < n; j++) sum_add(cpu, sum, f.at(16), asc_unit(u[j]));
    }
    // 4. Each Score and RunId folded in by the image's Variant operation.
    for (int32_t i = 1; i <= SV_HS_ENTRIES; i++) {
        uint32_t rec = entry(i - 1);
        if (!rec) continue;
        for (uint32_t off : {(uint32_t)HR::Score, (uint32_t)HR::RunId}) {
            var_set_i4(f.at(48), gm_rdi32(rec + off));
            gk_slot(cpu, lit::HighscoreFoldSlot, {f.at(64), f.at(48), sum});
            var_clear(cpu, sum);
            gmem_move(sum, f.at(64), 16, "g_005767B0");
            gmem_fill(f.at(64), 0, 16, "g_005767B0");
        }
    }
    // 5. The sum as a Long. The game's handler covered a sum past the Long
    // range (where the conversion would stop the run at every start while
    // the file persists): the check value is then 0.
    gk_import(cpu, "__vbaOnError", {1});
    const var_ref s = var_resolve(sum);
    if (s.vt == VT_R4 || s.vt == VT_R8) {
        double x = gk_round(cpu, var_to_r8(cpu, sum));
        if (!(x >= -2147483648.0 && x <= 2147483647.0)) {
            SDL_Log("jogo: g_005767B0: soma de conferência dos recordes fora do intervalo de Long (%.0f); vale 0", x);
            f.ret(0, 0);
            return;
        }
    }
    uint32_t v = gk_slot(cpu, lit::HighscoreLongSlot, {sum});
    f.ret(0, v);
}

// ---- writer ---------------------------------------------------------------------------------
void g_005772E0(guest_cpu* cpu) {
    gk_frame f(cpu, 36);  // +0 the missing optional of FreeFile, +16 Kill's path Variant, +32 path
    // 1.-2. The old file killed (a missing one only sets Err), a new one written.
    uint32_t number = free_file(cpu, f.at(0));
    gk_import(cpu, "__vbaOnError", {0xFFFFFFFFu});
    uint32_t path = score_path(cpu);
    gm_wr32(f.at(32), path);
    var_set_bstr(f.at(16), bstr_dup(path));
    gk_import(cpu, "#529", {f.at(16)});
    var_clear(cpu, f.at(16));
    gk_import(cpu, "__vbaFileOpen", {SV_MODE_BINARY, SV_RECLEN_NONE, number, path});
    // 3. The items in the file's order, the table as it is in memory.
    for (int8_t it : g_sv_hs_items) {
        if (it >= 0) gk_import(cpu, "__vbaPutOwner3", {lit::HighscoreRecordIO, entry(it), number});
        else if (it == SV_ITEM_CHECK) gk_import(cpu, "__vbaPut3", {4, gd::HighscoreCheckValue, number});
        else gk_import(cpu, "__vbaPut3", {SV_GET_STRING, key_var(it == SV_ITEM_KEY0 ? 0 : 1), number});
    }
    gk_import(cpu, "__vbaFileClose", {number});
    gk_import_cd(cpu, "__vbaFreeStr", f.at(32), 0);
    f.ret(0, 0);
}

// ---- loader ---------------------------------------------------------------------------------
void g_00577610(guest_cpu* cpu) {
    gk_frame f(cpu, 36);  // +0 the missing optional of FreeFile, +16 Dir's path Variant, +32 path
    // 1.
    gk_import(cpu, "__vbaOnError", {1});
    // 2. An existing file is read and checked.
    uint32_t path = score_path(cpu);
    gm_wr32(f.at(32), path);
    var_set_bstr(f.at(16), bstr_dup(path));
    uint32_t found = gk_import(cpu, "#645", {f.at(16), 0});
    var_clear(cpu, f.at(16));
    bool exists = !gk_str_eq(found, gk_lit_bstr(lit::EmptyString));
    bstr_free(found);
    uint32_t number = 0;
    if (exists) {
        number = free_file(cpu, f.at(0));
        // The keys' lengths set how many characters their reads take.
        for (int32_t k = 0; k < SV_HS_KEYS; k++)
            if (key_var(k)) gk_str_put(key_var(k), bstr_alloc_fill(SV_HS_KEY_CHARS, ' '));
        gk_import(cpu, "__vbaFileOpen", {SV_MODE_BINARY, SV_RECLEN_NONE, number, path});
        // A file too short for the table (an empty one sums to its check
        // value 0) is no table: it counts as missing.
        vb_file* vf = vbfile_find(number);
        if (vf && vbfile_size(vf) < (int64_t)FILE_BYTES) {
            SDL_Log("jogo: \"Highscore.dat\" tem %lld bytes, menos que os %d da tabela; a tabela padrão o substitui",
                    (long long)vbfile_size(vf), (int)FILE_BYTES);
            gk_import(cpu, "__vbaFileClose", {number});
            exists = false;
        }
    }
    if (exists) {
        for (int8_t it : g_sv_hs_items) {
            if (it >= 0) {
                gk_import(cpu, "__vbaRecDestruct", {lit::HighscoreDescriptor, entry(it)});
                gk_import(cpu, "__vbaGetOwner3", {lit::HighscoreRecordIO, entry(it), number});
            } else if (it == SV_ITEM_CHECK) {
                gk_import(cpu, "__vbaGet3", {4, gd::HighscoreCheckValue, number});
            } else {
                gk_import(cpu, "__vbaGet3", {SV_GET_STRING, key_var(it == SV_ITEM_KEY0 ? 0 : 1), number});
            }
        }
        gk_import(cpu, "__vbaFileClose", {number});
        gk_call(cpu, P_SCRAMBLE, {});
        if (gk_call(cpu, P_CHECK, {}) == gm_rd32(gd::HighscoreCheckValue)) {
            gk_call(cpu, P_SCRAMBLE, {});
            gk_import_cd(cpu, "__vbaFreeStr", f.at(32), 0);
            f.ret(0, 0);
            return;
        }
        // A damaged file, or one written by another build of the game: the
        // defaults replace it (the user's installation keeps its own copy).
        SDL_Log("jogo: \"Highscore.dat\" não confere; a tabela padrão substitui o arquivo");
    }
    // 3. The default table.
    for (int32_t k = 0; k < SV_HS_ENTRIES; k++)
        if (entry(k)) lset_name(cpu, entry(k), gk_lit_bstr(kDefaultNames[k]));
    for (int32_t k = 1; k <= SV_HS_ENTRIES; k++) {
        uint32_t rec = entry(k - 1);
        if (!rec) continue;
        gm_wr32(rec + HR::Score, (uint32_t)((11 - k) * SV_HS_DEFAULT_STEP));
        gm_wr32(rec + HR::RunId, (uint32_t)SV_HS_DEFAULT_RUNID);
    }
    save_table(cpu);
    gk_import_cd(cpu, "__vbaFreeStr", f.at(32), 0);
    f.ret(0, 0);
}

// ---- RunId test -----------------------------------------------------------------------------
void g_00577A50(guest_cpu* cpu) {
    uint32_t id = ARG(0);
    uint32_t result = GK_TRUE;
    gk_call(cpu, P_SCRAMBLE, {});
    for (int32_t k = 0; k < SV_HS_ENTRIES; k++)
        if (entry(k) && gm_rdi32(entry(k) + HR::RunId) == gm_rdi32(id)) result = GK_FALSE;
    gk_call(cpu, P_SCRAMBLE, {});
    RET(1, result);
}

// ---- insert ---------------------------------------------------------------------------------
void g_00577A90(guest_cpu* cpu) {
    uint32_t name = ARG(0), score = ARG(1), id = ARG(2);
    // 1.-2. The place: before the first entry with an equal or lower score.
    gk_call(cpu, P_SCRAMBLE, {});
    int32_t s = gm_rdi32(score);
    int32_t pos = SV_HS_NONE;
    for (int32_t k = 1; k <= SV_HS_ENTRIES; k++)
        if (entry(k - 1) && s >= gm_rdi32(entry(k - 1) + HR::Score)) { pos = k; break; }
    // 3. Below the tenth entry: nothing.
    if (pos == SV_HS_NONE) {
        gk_call(cpu, P_SCRAMBLE, {});
        RET(3, SV_HS_NONE);
        return;
    }
    // 4. One entry per run: a better one stays, a worse one goes.
    for (int32_t k = 1; k <= SV_HS_ENTRIES; k++) {
        if (!entry(k - 1) || gm_rdi32(entry(k - 1) + HR::RunId) != gm_rdi32(id)) continue;
        if (k < pos) {
            gk_call(cpu, P_SCRAMBLE, {});
            RET(3, SV_HS_NONE);
            return;
        }
        for (int32_t m = k; m <= SV_HS_ENTRIES - 1; m++)
            gk_import(cpu, "__vbaCopyBytes", {HR::SIZE, entry(m - 1), entry(m)});
        break;
    }
    // 5. Room at the place; the tenth entry drops out.
    for (int32_t m = SV_HS_ENTRIES - 2; m >= pos - 1; m--)
        gk_import(cpu, "__vbaCopyBytes", {HR::SIZE, entry(m + 1), entry(m)});
    // 6. The new entry.
    uint32_t rec = entry(pos - 1);
    lset_name(cpu, rec, gm_rd32(name));
    gm_wr32(rec + HR::Score, (uint32_t)s);
    gm_wr32(rec + HR::RunId, gm_rd32(id));
    // 7.
    save_table(cpu);
    RET(3, (uint32_t)pos);
}
