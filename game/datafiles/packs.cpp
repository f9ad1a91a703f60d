// Pack members: the game reads its own kpa packs and writes the members a
// caller asks for, one file each, into a temporary folder named after the
// pack; the caller reads them there and hands the folder back for removal.
//
// The walk trusts nothing in the pack: member names that would leave the
// folder or that no host file can be named, entry lengths outside what a kpa
// can hold and streams that do not inflate are refused with a log line
// instead of being written.
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "game/datafiles/datafiles.h"
#include "game/datafiles/datafiles_internal.h"
#include "platform/kpa.h"
#include "platform/vfs.h"
#include "vbrt/bstr.h"
#include "vbrt/safearray.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    LIT_EXCLUDE = 0x40E8D0u,        // BSTR: marker after each listed member of an exclude list
    LIT_PARENT = 0x40FB54u,         // BSTR: the extraction folders' parent below the temporary folder
    LIT_FOLDER_SUFFIX = 0x40FB68u,  // BSTR: after the pack name in an extraction folder's name
    LIT_LOG_REQUEST = 0x40FB78u,    // BSTR: game log line of an extraction, before the request
    LIT_LOG_REMEMBER = 0x40FB90u,   // BSTR: ... before the remember flag
    LIT_LOG_REMOVE = 0x40FEFCu,     // BSTR: game log line of a removal
    LIT_ALL_FILES = 0x40FF40u,      // BSTR: the listing pattern of a folder's files
    LIT_DOT = 0x40FF4Cu,            // BSTR: the listing's entry for the folder itself
    LIT_DOTDOT = 0x40FF54u,         // BSTR: the listing's entry for the parent
    LIT_LOG_RETRY = 0x40FF60u,      // BSTR: game log line of a file or folder that resisted deletion
    LIT_LOG_ATTEMPTS = 0x40FF94u,   // BSTR: game log line of the folder's attempt count
    // Import slots fixed by the image.
    SLOT_LOC = 0x4011F4u, SLOT_LOF = 0x40129Cu, SLOT_SEEK = 0x4011ECu, SLOT_FILE_SEEK = 0x401280u,
};

// The seven bytes of the game's single-byte texts that stand for String
// literals of the image, in the order the game tests them.
struct letter { uint8_t byte; uint32_t literal; };
const letter k_letters[] = {
    {0xFC, 0x40FCF8u}, {0xDC, 0x40FD04u}, {0xE4, 0x40FD10u}, {0xC4, 0x40FD1Cu},
    {0xF6, 0x40FD28u}, {0xD6, 0x40FD34u}, {0xDF, 0x40FD40u},
};

enum : int32_t { MODE_ALL = 0, MODE_INCLUDE = 1, MODE_EXCLUDE = 2 };
enum : uint32_t {
    ON_ERROR_HANDLER = 1u, ON_ERROR_RESUME_NEXT = 0xFFFFFFFFu,
    OPEN_BINARY_READ = 0x120u, OPEN_BINARY_WRITE = 0x220u, RECLEN_NONE = 0xFFFFFFFFu,
    FEATURES_BYTES = 0x80u, VT_BYTE = 0x11u, VT_STRING = 8u,
    ATTR_NORMAL = 0u, ATTR_HIDDEN = 2u,
    KILL_RETRIES = 10u, RMDIR_TRIES = 10u, RMDIR_PAUSE_MS = 10u,
    QUIT = 10u,
};

// Guest locals of the extraction.
enum : uint32_t {
    L_SEP = 0, L_BUF = 4, L_MISSING = 16, L_FIELD = 32, L_TEMP = 48, L_PATH = 64, L_BOOL = 80, L_CAT = 96,
    L_TEXT = 112, L_BYTES = 128,
};

uint32_t cat3(uint32_t a, uint32_t b, uint32_t c) { return gk_cat_free(bstr_concat(a, b), c); }

// Field n of a request, split at the separator literal (a new BSTR).
uint32_t request_field(guest_cpu* cpu, const gk_frame& f, uint32_t request, int32_t n) {
    gm_wr32(f.at(L_SEP), gk_lit_bstr_dup(lit::FieldSeparator));
    var_set_error(f.at(L_MISSING), VAR_MISSING);
    gk_call(cpu, DF_SPLIT, {f.at(L_FIELD), request, (uint32_t)n, f.at(L_SEP), f.at(L_MISSING)});
    uint32_t v = var_to_bstr(cpu, f.at(L_FIELD));
    var_clear(cpu, f.at(L_FIELD));
    bstr_free(gm_rd32(f.at(L_SEP)));
    gm_wr32(f.at(L_SEP), 0);
    return v;
}

// The system temporary folder with its trailing backslash (a new BSTR).
uint32_t temp_folder(guest_cpu* cpu, const gk_frame& f) {
    gk_call(cpu, DF_TEMP_FOLDER, {f.at(L_TEMP)});
    uint32_t v = var_to_bstr(cpu, f.at(L_TEMP));
    var_clear(cpu, f.at(L_TEMP));
    return v;
}

// Dir(path, attributes), or Dir() continuing the listing when path is 0 (a new BSTR).
uint32_t dir(guest_cpu* cpu, const gk_frame& f, uint32_t path, uint32_t attributes) {
    if (path) var_set_bstr(f.at(L_PATH), bstr_dup(path));
    else var_set_error(f.at(L_PATH), VAR_MISSING);
    uint32_t r = gk_import(cpu, "#645", {f.at(L_PATH), attributes});
    var_clear(cpu, f.at(L_PATH));
    return r;
}

void on_error(guest_cpu* cpu, uint32_t selector) { gk_import(cpu, "__vbaOnError", {selector}); }
void set_attr(guest_cpu* cpu, uint32_t path, uint32_t attributes) { gk_import(cpu, "#580", {path, attributes}); }
uint32_t free_file(guest_cpu* cpu, const gk_frame& f) {
    var_set_error(f.at(L_MISSING), VAR_MISSING);
    return gk_import(cpu, "#648", {f.at(L_MISSING)}) & 0xFFFFu;
}
int32_t file_loc(guest_cpu* cpu, uint32_t p) { return (int32_t)gk_slot(cpu, SLOT_LOC, {p}); }
int32_t file_lof(guest_cpu* cpu, uint32_t p) { return (int32_t)gk_slot(cpu, SLOT_LOF, {p}); }
int64_t bytes_left(guest_cpu* cpu, uint32_t p) { return (int64_t)file_lof(cpu, p) - file_loc(cpu, p); }

// ReDim the Byte buffer 0 To n - 1 and fill it from the pack.
void read_bytes(guest_cpu* cpu, const gk_frame& f, uint32_t p, int32_t n) {
    gk_import(cpu, "__vbaRedim", {FEATURES_BYTES, 1, f.at(L_BUF), VT_BYTE, 1, (uint32_t)gk_add32(n, -1), 0});
    gk_import(cpu, "__vbaGetOwner3", {lit::ByteArrayDescriptor, f.at(L_BUF), p});
}

// The inflated name bytes as text: seven bytes become literals of the
// image, every other byte the character of the same code.
uint32_t member_name(uint32_t buf_sa) {
    std::vector<uint16_t> units;
    int32_t lo = 0, hi = -1;
    if (sa_bounds(buf_sa, 1, &lo, &hi) != 0) hi = -1;
    for (int32_t i = 0; i <= hi; i++) {
        uint32_t a = gk_elem(buf_sa, i);
        if (!a) break;
        uint8_t b = gm_rd8(a);
        uint32_t replaced = 0;
        for (const letter& l : k_letters)
            if (b == l.byte) { replaced = l.literal; break; }
        if (!replaced) {
            units.push_back(b);
            continue;
        }
        uint32_t n = 0;
        const uint16_t* u = gk_units(gk_lit_bstr(replaced), &n);
        units.insert(units.end(), u, u + n);
    }
    return bstr_alloc_len(units.empty() ? nullptr : units.data(), units.size());
}

// A member name that can only name a file of its own inside the folder.
bool safe_member_name(uint32_t name) {
    uint32_t n = 0;
    const uint16_t* u = gk_units(name, &n);
    if (n == 0 || (n == 1 && u[0] == '.') || (n == 2 && u[0] == '.' && u[1] == '.')) return false;
    for (uint32_t i = 0; i < n; i++)
        if (u[i] < 0x20 || u[i] == '\\' || u[i] == '/' || u[i] == ':') return false;
    return true;
}

// A member file the host can hold: its name (as UTF-8, where each byte from
// 0x80 up takes two) fits one folder entry and its path resolves. Open would
// otherwise stop the run over one member.
bool host_can_hold(uint32_t folder, uint32_t name) {
    uint32_t path = bstr_concat(folder, name);
    char* n = bstr_to_utf8(name);
    char* p = bstr_to_utf8(path);
    char host[VFS_HOST_MAX];
    bool ok = n && p && strlen(n) <= (size_t)VFS_NAME_MAX && vfs_resolve(p, host, sizeof host) >= 0;
    free(p);
    free(n);
    bstr_free(path);
    return ok;
}

// A pack name that stays below the extraction parent (sub-folders allowed).
bool safe_pack_name(uint32_t name) {
    uint32_t n = 0;
    const uint16_t* u = gk_units(name, &n);
    for (uint32_t i = 0; i < n; i++) {
        if (u[i] == ':') return false;
        if (u[i] == '.' && i + 1 < n && u[i + 1] == '.') return false;
    }
    return true;
}

void log_bad_entry(uint32_t pack, const char* what, int32_t a, int32_t b) {
    char* p = bstr_to_utf8(pack);
    SDL_Log("jogo: pacote \"%s\": %s (%d, %d); leitura do pacote encerrada", p, what, a, b);
    free(p);
}
void log_member(uint32_t pack, uint32_t name, const char* what) {
    char* p = bstr_to_utf8(pack);
    char* n = bstr_to_utf8(name);
    SDL_Log("jogo: pacote \"%s\": membro \"%s\" %s", p, n, what);
    free(n);
    free(p);
}

// Whether marker & name & marker occurs in the working list (ASCII letters without case).
bool listed(uint32_t list, uint32_t marker, uint32_t name) {
    uint32_t needle = cat3(gk_lit_bstr(marker), name, gk_lit_bstr(marker));
    bool r = bstr_instr(1, list, needle, 1) != 0;
    bstr_free(needle);
    return r;
}

}  // namespace

// ---- extraction -------------------------------------------------------------------------
void g_004A7170(guest_cpu* cpu) {
    const uint32_t me = ARG(0), a_request = ARG(1), a_base = ARG(2), a_remember = ARG(3), a_result = ARG(4);
    gk_frame f(cpu, L_BYTES);
    gm_wr32(a_result, gk_lit_bstr_dup(lit::EmptyString));
    on_error(cpu, ON_ERROR_HANDLER);

    uint32_t list = request_field(cpu, f, gm_rd32(a_request), 2);
    int32_t mode = MODE_ALL;
    if (bstr_instr(1, list, gk_lit_bstr(lit::IncludeMarker), 1) != 0) {
        mode = MODE_INCLUDE;
        list = gk_cat_free(gk_lit_bstr_dup(lit::IncludeMarker), list);
    } else if (bstr_instr(1, list, gk_lit_bstr(LIT_EXCLUDE), 1) != 0) {
        mode = MODE_EXCLUDE;
        list = gk_cat_free(gk_lit_bstr_dup(LIT_EXCLUDE), list);
    }
    const uint32_t marker = mode == MODE_INCLUDE ? (uint32_t)lit::IncludeMarker : (uint32_t)LIT_EXCLUDE;

    uint32_t pack = request_field(cpu, f, gm_rd32(a_request), 1);
    uint32_t temp = temp_folder(cpu, f);
    uint32_t folder = gk_cat_free(cat3(temp, gk_lit_bstr(LIT_PARENT), pack), gk_lit_bstr(LIT_FOLDER_SUFFIX));
    bstr_free(temp);
    gk_str_put(a_result, bstr_dup(folder));

    auto leave = [&]() {
        bstr_free(folder);
        bstr_free(pack);
        bstr_free(list);
        f.ret(5, 0);
    };
    // A pack name with a parent step or a drive would put the folder, and
    // what the removal deletes, outside the extraction parent.
    if (!safe_pack_name(pack)) {
        char* r = bstr_to_utf8(gm_rd32(a_request));
        SDL_Log("jogo: pedido de extração recusado (nome de pacote fora da pasta temporária): \"%s\"", r);
        free(r);
        leave();
        return;
    }

    if (gk_log_on()) {
        uint32_t line = cat3(gk_lit_bstr(LIT_LOG_REQUEST), gm_rd32(a_request), gk_lit_bstr(LIT_LOG_REMEMBER));
        var_set_bstr(f.at(L_TEXT), line);
        var_set_bool(f.at(L_BOOL), gm_rd16(a_remember) != 0);
        gk_import(cpu, "__vbaVarCat", {f.at(L_CAT), f.at(L_BOOL), f.at(L_TEXT)});
        uint32_t text = var_to_bstr(cpu, f.at(L_CAT));
        var_clear(cpu, f.at(L_CAT));
        var_clear(cpu, f.at(L_TEXT));
        gk_log(cpu, text);
        bstr_free(text);
    }

    if (gm_rd16(a_remember) != 0) {
        uint32_t folders = me + me::ExtractionFolders;
        int32_t n = gk_add32((int32_t)gk_import(cpu, "__vbaUbound", {1, gk_dyn(folders)}), 1);
        gk_import(cpu, "__vbaRedimPreserve", {GK_FADF_STRINGS, 4, folders, VT_STRING, 1, (uint32_t)n, 0});
        int32_t last = (int32_t)gk_import(cpu, "__vbaUbound", {1, gk_dyn(folders)});
        uint32_t entry = cat3(pack, gk_lit_bstr(lit::FieldSeparator), gm_rd32(a_base));
        uint32_t e = gk_elem(gk_dyn(folders), last);
        if (e) gk_str_put(e, entry);
        else bstr_free(entry);
    }

    on_error(cpu, ON_ERROR_RESUME_NEXT);
    temp = temp_folder(cpu, f);
    uint32_t parent = bstr_concat(temp, gk_lit_bstr(LIT_PARENT));
    bstr_free(temp);
    gk_import(cpu, "#531", {parent});
    bstr_free(parent);
    gk_import(cpu, "#531", {folder});
    set_attr(cpu, folder, ATTR_HIDDEN);

    on_error(cpu, ON_ERROR_HANDLER);
    uint32_t p = free_file(cpu, f);
    uint32_t pack_path = cat3(gm_rd32(a_base), gk_lit_bstr(lit::PackFolder), pack);
    gk_import(cpu, "__vbaFileOpen", {OPEN_BINARY_READ, RECLEN_NONE, p, pack_path});
    bstr_free(pack_path);

    while (file_loc(cpu, p) < file_lof(cpu, p)) {
        gk_import(cpu, "__vbaGet3", {4, gd::UnpackedLength, p});
        gk_import(cpu, "__vbaGet3", {4, gd::PackedLength, p});
        int32_t name_len = gm_rdi32(gd::UnpackedLength), packed_name = gm_rdi32(gd::PackedLength);
        if (name_len < 1 || name_len > (int32_t)KPA_NAME_MAX || packed_name < 1 ||
            packed_name > (int32_t)KPA_PACKED_NAME_MAX || packed_name > bytes_left(cpu, p)) {
            log_bad_entry(pack, "nome de membro com tamanhos inválidos", name_len, packed_name);
            break;
        }
        read_bytes(cpu, f, p, packed_name);
        uint32_t name_result = gk_call(cpu, DF_INFLATE, {f.at(L_BUF), gd::UnpackedLength});
        uint32_t name = member_name(gk_dyn(f.at(L_BUF)));

        gk_import(cpu, "__vbaGet3", {4, gd::UnpackedLength, p});
        gk_import(cpu, "__vbaGet3", {4, gd::PackedLength, p});
        int32_t size = gm_rdi32(gd::UnpackedLength), packed = gm_rdi32(gd::PackedLength);
        if (size < 0 || (uint32_t)size > (uint32_t)KPA_SIZE_MAX || packed < 0 || packed > bytes_left(cpu, p)) {
            log_bad_entry(pack, "membro com tamanhos inválidos", size, packed);
            bstr_free(name);
            gk_import(cpu, "__vbaErase", {0, f.at(L_BUF)});
            break;
        }

        bool skip = false;
        if (name_result != 0) {
            char* pk = bstr_to_utf8(pack);
            SDL_Log("jogo: pacote \"%s\": nome de membro danificado (zlib %d); membro ignorado", pk, (int32_t)name_result);
            free(pk);
            skip = true;
        } else if (!safe_member_name(name)) {
            log_member(pack, name, "com nome fora da pasta de extração: ignorado");
            skip = true;
        } else if (!host_can_hold(folder, name)) {
            log_member(pack, name, "com nome que o sistema de arquivos não comporta: ignorado");
            skip = true;
        } else if (mode == MODE_INCLUDE) {
            skip = !listed(list, marker, name);
        } else if (mode == MODE_EXCLUDE) {
            skip = listed(list, marker, name);
        }

        if (skip) {
            int32_t next = gk_add32((int32_t)gk_slot(cpu, SLOT_SEEK, {p}), gm_rdi32(gd::PackedLength));
            gk_slot(cpu, SLOT_FILE_SEEK, {(uint32_t)next, p});
        } else {
            read_bytes(cpu, f, p, gm_rdi32(gd::PackedLength));
            uint32_t data_result = gk_call(cpu, DF_INFLATE, {f.at(L_BUF), gd::UnpackedLength});
            if (data_result != 0) {
                char text[48];
                snprintf(text, sizeof text, "danificado (zlib %d): não gravado", (int32_t)data_result);
                log_member(pack, name, text);
            } else {
                uint32_t q = free_file(cpu, f);
                uint32_t path = bstr_concat(folder, name);
                uint32_t found = dir(cpu, f, path, ATTR_HIDDEN);
                if (bstr_len(found) != 0) {
                    set_attr(cpu, path, ATTR_NORMAL);
                } else {
                    gk_import(cpu, "__vbaFileOpen", {OPEN_BINARY_WRITE, RECLEN_NONE, q, path});
                    gk_import(cpu, "__vbaPutOwner3", {lit::ByteArrayDescriptor, f.at(L_BUF), q});
                    gk_import(cpu, "__vbaFileClose", {q});
                    set_attr(cpu, path, ATTR_HIDDEN);
                }
                bstr_free(found);
                bstr_free(path);
            }
        }
        bstr_free(name);
        gk_import(cpu, "__vbaErase", {0, f.at(L_BUF)});
    }
    gk_import(cpu, "__vbaFileClose", {p});
    gk_import(cpu, "__vbaExitProc", {});
    leave();
}

// ---- removal --------------------------------------------------------------------------
void g_004A8250(guest_cpu* cpu) {
    const uint32_t me = ARG(0), a_folder = ARG(1);
    gk_frame f(cpu, L_BYTES);
    on_error(cpu, ON_ERROR_RESUME_NEXT);
    gk_call(cpu, DF_PUMP, {});
    if (gk_log_on()) gk_log(cpu, gk_lit_bstr(LIT_LOG_REMOVE));

    int32_t tries = 0;
    uint32_t pattern = bstr_concat(gm_rd32(a_folder), gk_lit_bstr(LIT_ALL_FILES));
    uint32_t name = dir(cpu, f, pattern, ATTR_HIDDEN);
    bstr_free(pattern);
    while (bstr_len(name) != 0) {
        if (!gk_str_eq(name, gk_lit_bstr(LIT_DOT)) && !gk_str_eq(name, gk_lit_bstr(LIT_DOTDOT))) {
            for (;;) {
                uint32_t path = bstr_concat(gm_rd32(a_folder), name);
                set_attr(cpu, path, ATTR_NORMAL);
                var_set_bstr(f.at(L_TEXT), path);
                gk_import(cpu, "#529", {f.at(L_TEXT)});
                var_clear(cpu, f.at(L_TEXT));
                if (gk_err_number(cpu) == 0) break;
                gk_err_clear(cpu);
                if (gk_log_on()) gk_log_cat(cpu, gk_lit_bstr(LIT_LOG_RETRY), name);
                if (tries >= (int32_t)KILL_RETRIES) break;
                tries++;
                gk_import(cpu, "#554", {});
            }
        }
        bstr_free(name);
        name = dir(cpu, f, 0, ATTR_NORMAL);
    }
    bstr_free(name);

    tries = 0;
    do {
        if (gk_err_number(cpu) != 0) {
            gm_wr32(f.at(L_SEP), RMDIR_PAUSE_MS);
            gk_form1(cpu, me, f1::g_00505950, {f.at(L_SEP)});
            gk_import(cpu, "#554", {});
            gk_err_clear(cpu);
            if (gk_log_on() && tries == 1) gk_log_cat(cpu, gk_lit_bstr(LIT_LOG_RETRY), gm_rd32(a_folder));
        }
        gk_import(cpu, "#532", {gm_rd32(a_folder)});
        tries++;
    } while (!(gk_err_number(cpu) == 0 || tries >= (int32_t)RMDIR_TRIES || gm_rdi32(gd::GameState) == (int32_t)QUIT));

    if (tries > 1) {
        uint32_t count = gk_int_text(tries);
        gk_log_cat(cpu, gk_lit_bstr(LIT_LOG_ATTEMPTS), count);
        bstr_free(count);
    }

    on_error(cpu, ON_ERROR_RESUME_NEXT);
    uint32_t temp = temp_folder(cpu, f);
    uint32_t parent = bstr_concat(temp, gk_lit_bstr(LIT_PARENT));
    bstr_free(temp);
    gk_import(cpu, "#532", {parent});
    bstr_free(parent);
    f.ret(2, 0);
}
