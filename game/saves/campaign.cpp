// The campaign save slots: 21 binary files in the slot folder, each with a
// format version, a description for the listings and the game state as a
// zlib stream. Continuing from a slot unpacks the state into a temporary
// plain file next to the slots, reads it back field by field and deletes it.
//
// A slot file is outside input (the user's files, or an old half-written
// slot): every length in it is checked against the file and a sane maximum
// before it sizes anything, a stream that does not inflate or a state whose
// player count is not 1 or 2 restores nothing, and each such slot lists as an
// empty line with one log line, never a stop of the run.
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

enum : uint32_t {
    P_UNCOMPRESS = 0x57F8A0u,
    ATTR_NORMAL = 0, ATTR_HIDDEN = 2,
    FIELD_LONG = 4, PYROCORE_COUNT = 4,
    VERSION_4_BITS = 0x40800000u,  // the Single 4.0 the save screen writes
};

uint32_t free_file(guest_cpu* cpu, uint32_t missing_var) {
    var_set_error(missing_var, VAR_MISSING);
    return gk_import(cpu, "#648", {missing_var}) & 0xFFFFu;
}

int64_t file_len(guest_cpu* cpu, uint32_t path) { return (int64_t)gk_slot(cpu, lit::FileLenSlot, {path}); }

void get_long(guest_cpu* cpu, uint32_t addr, uint32_t fn) { gk_import(cpu, "__vbaGet3", {FIELD_LONG, addr, fn}); }

// The Byte buffer ReDim'd 0 To n - 1 and filled from #fn.
void read_buffer(guest_cpu* cpu, uint32_t buf, int32_t n, uint32_t fn) {
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 1, buf, VT_UI1, 1, (uint32_t)(n - 1), 0});
    gk_import(cpu, "__vbaGetOwner3", {lit::ByteArrayDescriptor, buf, fn});
}

bool length_ok(int32_t n, int64_t room, int64_t max) { return n >= 0 && (int64_t)n <= room && (int64_t)n <= max; }

void unreadable(int32_t slot, const char* why) {
    SDL_Log("jogo: espaço de jogo salvo %d ilegível (%s); ignorado", slot, why);
}

// Frame of the description reader.
enum : uint32_t { R_VAR = 0, R_MISSING = 16, R_BUF = 32, R_VERSION = 36, R_TEXT = 40, R_BYTES = 44 };

}  // namespace

// ---- names ------------------------------------------------------------------------------
uint32_t sv_slot_path(guest_cpu* cpu, int32_t n) {
    uint32_t num = gk_int_text(n);
    uint32_t p = bstr_concat(gm_rd32(gd::SaveSlotFolder), num);
    bstr_free(num);
    return gk_cat_free(p, gk_lit_bstr(lit::SaveSlotFileExtension));
}

uint32_t sv_scratch_path(guest_cpu* cpu) {
    (void)cpu;
    return bstr_concat(gm_rd32(gd::SaveSlotFolder), gk_lit_bstr(lit::SaveSlotScratchName));
}

bool sv_dir_found(guest_cpu* cpu, uint32_t var, uint32_t path, uint32_t attr) {
    var_set_bstr(var, bstr_dup(path));
    uint32_t found = gk_import(cpu, "#645", {var, attr});
    var_clear(cpu, var);
    bool r = !gk_str_eq(found, gk_lit_bstr(lit::EmptyString));
    bstr_free(found);
    return r;
}

void sv_kill(guest_cpu* cpu, uint32_t var, uint32_t path) {
    var_set_bstr(var, bstr_dup(path));
    gk_import(cpu, "#529", {var});
    var_clear(cpu, var);
}

// ---- the line of one slot in the listings ------------------------------------------------
uint32_t sv_slot_description(guest_cpu* cpu, int32_t slot) {
    gk_frame f(cpu, R_BYTES);
    uint32_t path = sv_slot_path(cpu, slot);
    if (!sv_dir_found(cpu, f.at(R_VAR), path, ATTR_HIDDEN)) {
        bstr_free(path);
        return gk_lit_bstr_dup(lit::FreeSlotText);
    }
    uint32_t fn = free_file(cpu, f.at(R_MISSING));
    gk_import(cpu, "__vbaFileOpen", {SV_MODE_BINARY, SV_RECLEN_NONE, fn, path});
    int64_t size = file_len(cpu, path);
    gk_import(cpu, "__vbaGet3", {FIELD_LONG, f.at(R_VERSION), fn});
    float v = gm_rdf(f.at(R_VERSION));
    uint32_t text = 0;
    if (gk_le(v, gk_lit_r4(SV_VERSION_OLD))) {
        // The older layout: the description is a compressed block of its own.
        get_long(cpu, gd::UnpackedLength, fn);
        get_long(cpu, gd::PackedLength, fn);
        int32_t packed = gm_rdi32(gd::PackedLength), plain = gm_rdi32(gd::UnpackedLength);
        if (!length_ok(packed, size - 12, size) || !length_ok(plain, SV_OLD_TEXT_MAX, SV_OLD_TEXT_MAX)) {
            unreadable(slot, "comprimento da descrição");
        } else {
            read_buffer(cpu, f.at(R_BUF), packed, fn);
            gk_call(cpu, P_UNCOMPRESS, {f.at(R_BUF), gd::UnpackedLength});
            if (gm_rdi32(gd::ZlibResult) != 0) {
                unreadable(slot, "descrição não descomprime");
            } else {
                // The text joined one character per byte.
                std::u16string s;
                uint32_t sa = gk_dyn(f.at(R_BUF));
                uint32_t n = sa ? gm_rd32(sa + 16) : 0;
                for (uint32_t i = 0; i < n; i++) s.push_back((char16_t)gm_rd8(gm_rd32(sa + 12) + i));
                text = bstr_alloc_len((const uint16_t*)s.data(), s.size());
            }
            gk_import(cpu, "__vbaErase", {0, f.at(R_BUF)});
        }
    } else if (gm_rd32(f.at(R_VERSION)) == VERSION_4_BITS) {
        get_long(cpu, f.at(R_TEXT), fn);
        int32_t n = gm_rdi32(f.at(R_TEXT));
        gm_wr32(f.at(R_TEXT), 0);
        if (!length_ok(n, size - 8, size)) {
            unreadable(slot, "comprimento da descrição");
        } else {
            gm_wr32(f.at(R_TEXT), bstr_alloc_fill((uint32_t)n, ' '));
            gk_import(cpu, "__vbaGet3", {SV_GET_STRING, f.at(R_TEXT), fn});
            text = gm_rd32(f.at(R_TEXT));
        }
    }
    gk_import(cpu, "__vbaFileClose", {fn});
    bstr_free(path);
    return text ? text : gk_lit_bstr_dup(lit::EmptyString);
}

// ---- continue from a slot ---------------------------------------------------------------------
namespace {
enum : uint32_t {
    C_VAR = 0, C_MISSING = 16, C_BUF = 32, C_VERSION = 36, C_TEXT = 40, C_LONG = 44, C_BYTES = 48,
};
}  // namespace

void g_00540970(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    int32_t slot = gm_rdi32(ARG(1));
    gk_frame f(cpu, C_BYTES);
    // 1.
    gk_import(cpu, "__vbaOnError", {1});
    // A slot without a file: nothing to continue from (an Open would create
    // an empty slot that lists as a blank line).
    uint32_t path = sv_slot_path(cpu, slot);
    if (!sv_dir_found(cpu, f.at(C_VAR), path, ATTR_HIDDEN)) {
        SDL_Log("jogo: espaço de jogo salvo %d não existe; nada a continuar", slot);
        bstr_free(path);
        f.ret(2, 0);
        return;
    }
    // 2.-4.
    uint32_t fn = free_file(cpu, f.at(C_MISSING));
    gk_import(cpu, "__vbaFileOpen", {SV_MODE_BINARY, SV_RECLEN_NONE, fn, path});
    int64_t size = file_len(cpu, path);
    gk_import(cpu, "__vbaGet3", {FIELD_LONG, f.at(C_VERSION), fn});
    float v = gm_rdf(f.at(C_VERSION));
    bstr_free(path);
    // 5. A newer format than this game knows.
    if (gk_gt(v, gk_lit_r4(SV_VERSION_NEWEST))) {
        gk_import(cpu, "__vbaFileClose", {fn});
        f.ret(2, 0);
        return;
    }
    // 6. The description, skipped.
    const char* bad = nullptr;
    int64_t at = 4;
    if (gk_le(v, gk_lit_r4(SV_VERSION_OLD))) {
        get_long(cpu, gd::UnpackedLength, fn);
        get_long(cpu, gd::PackedLength, fn);
        int32_t packed = gm_rdi32(gd::PackedLength), plain = gm_rdi32(gd::UnpackedLength);
        at += 8;
        if (!length_ok(packed, size - at, size) || !length_ok(plain, SV_OLD_TEXT_MAX, SV_OLD_TEXT_MAX)) {
            bad = "comprimento da descrição";
        } else {
            read_buffer(cpu, f.at(C_BUF), packed, fn);
            at += packed;
        }
    } else {
        get_long(cpu, f.at(C_TEXT), fn);
        int32_t m = gm_rdi32(f.at(C_TEXT));
        gm_wr32(f.at(C_TEXT), 0);
        at += 4;
        if (!length_ok(m, size - at, size)) {
            bad = "comprimento da descrição";
        } else {
            gm_wr32(f.at(C_TEXT), bstr_alloc_fill((uint32_t)m, ' '));
            gk_import(cpu, "__vbaGet3", {SV_GET_STRING, f.at(C_TEXT), fn});
            at += m;
        }
    }
    // 7.-8. The state block's stream.
    if (!bad) {
        get_long(cpu, gd::UnpackedLength, fn);
        get_long(cpu, gd::PackedLength, fn);
        int32_t packed = gm_rdi32(gd::PackedLength), plain = gm_rdi32(gd::UnpackedLength);
        at += 8;
        if (!length_ok(packed, size - at, size) || !length_ok(plain, SV_STATE_MAX, SV_STATE_MAX))
            bad = "comprimento do estado";
        else
            read_buffer(cpu, f.at(C_BUF), packed, fn);
    }
    gk_import(cpu, "__vbaFileClose", {fn});
    gk_import_cd(cpu, "__vbaFreeStr", f.at(C_TEXT), 0);
    // 9. The plain state block.
    if (!bad) {
        gk_call(cpu, P_UNCOMPRESS, {f.at(C_BUF), gd::UnpackedLength});
        if (gm_rdi32(gd::ZlibResult) != 0) bad = "o estado não descomprime";
    }
    if (bad) {
        gk_import(cpu, "__vbaErase", {0, f.at(C_BUF)});
        unreadable(slot, bad);
        f.ret(2, 0);
        return;
    }
    // 10. Through the temporary plain file.
    uint32_t scratch = sv_scratch_path(cpu);
    gk_import(cpu, "__vbaFileOpen", {SV_MODE_BINARY, SV_RECLEN_NONE, fn, scratch});
    gk_import(cpu, "__vbaPutOwner3", {lit::ByteArrayDescriptor, f.at(C_BUF), fn});
    gk_import(cpu, "__vbaFileClose", {fn});
    gk_import(cpu, "__vbaErase", {0, f.at(C_BUF)});
    // 11. The fields; the player count is checked before anything is stored.
    gk_import(cpu, "__vbaFileOpen", {SV_MODE_BINARY, SV_RECLEN_NONE, fn, scratch});
    get_long(cpu, f.at(C_LONG), fn);
    int32_t last = gm_rdi32(f.at(C_LONG));
    if (last == 0 || last == 1) {
        gm_wr32(gd::LastPlayerIndex, (uint32_t)last);
        gk_import(cpu, "__vbaGetOwner3", {lit::CampaignProgressFileDescriptor, me + me::CampaignProgress, fn});
        uint32_t ships[2] = {gk_fixed_elem(me + me::Players, 0), gk_fixed_elem(me + me::Players, 1)};
        if (gk_ge(v, gk_lit_r4(SV_VERSION_OLD))) {
            for (uint32_t s : ships) {
                get_long(cpu, f.at(C_LONG), fn);
                int32_t k = gm_rdi32(f.at(C_LONG));
                k = k < 0 ? 0 : k > (int32_t)SV_OLD_TEXT_MAX ? (int32_t)SV_OLD_TEXT_MAX : k;
                if (s) gk_str_put(s + PR::PlayerName, bstr_alloc_fill((uint32_t)k, ' '));
            }
        }
        for (uint32_t s : ships)
            if (s) gk_import(cpu, "__vbaGetOwner3", {lit::PlayerFileDescriptor, s, fn});
        for (int32_t p = 0; p < 2; p++) {
            uint32_t w = gk_fixed_elem(me + me::PlayerWeapons, p);
            if (w) gk_import(cpu, "__vbaGet3", {rec::PlayerWeaponRecord::SIZE, w, fn});
        }
        gk_import(cpu, "__vbaGetOwner3", {lit::ForceDeviceFileDescriptor, me + me::ForceDevice, fn});
        for (int32_t k = 0; k < (int32_t)PYROCORE_COUNT; k++) {
            uint32_t r = gk_fixed_elem(me + me::PyrocoreParticles, k);
            if (r) gk_import(cpu, "__vbaGetOwner3", {lit::PyrocoreFileDescriptor, r, fn});
        }
        gk_import(cpu, "__vbaGetOwner3", {lit::BeamStatesFileDescriptor, gk_fixed_sa(me + me::BeamStates), fn});
        if (gk_ge(v, gk_lit_r4(SV_VERSION_VARIANT)))
            gk_import(cpu, "__vbaGet3", {SV_GET_VARIANT, me + me::SessionVariant, fn});
        if (gk_ge(v, gk_lit_r4(SV_VERSION_STAGE))) get_long(cpu, me + me::CurrentStage, fn);
    } else {
        unreadable(slot, "número de jogadores");
    }
    // 12.
    gk_import(cpu, "__vbaFileClose", {fn});
    sv_kill(cpu, f.at(C_VAR), scratch);
    bstr_free(scratch);
    f.ret(2, 0);
}
