// Module helpers of the game: process and thread priorities, the game log,
// the field splitter, the message pump, the data folders and system queries,
// the desktop height, the temporary folder and the colour packing.
#include <SDL.h>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/mainloop/mainloop_internal.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    PRIO_CLASS_NORMAL = 0x20, PRIO_CLASS_IDLE = 0x40,
    THREAD_PRIO_ERROR = 0x7FFFFFFFu,
    TEMP_PATH_CHARS = 260, SPECIAL_PATH_CHARS = 260,
    DIR_ANY = 23, DIR_FILES = 7,
    CSIDL_DPI_X = 88, CSIDL_DPI_Y = 90,
    MB_EXCLAMATION = 48,
};

// The three priority methods share one body.
void set_priorities(guest_cpu* cpu, uint32_t klass, uint32_t thread_prio) {
    // Both queries run before either change: a thread priority of THREAD_PRIO_ERROR or a class of
    // 0 counts as a failed query, and then neither value is touched.
    uint32_t thread = gk_declare(cpu, 0x0040DC50u, {});
    uint32_t process = gk_declare(cpu, 0x0040DC9Cu, {});
    uint32_t cur_thread = gk_declare(cpu, 0x0040DD80u, {thread});
    uint32_t cur_class = gk_declare(cpu, 0x0040DDE8u, {process});
    if (cur_thread != THREAD_PRIO_ERROR && cur_class != 0) {
        gk_declare(cpu, 0x0040DD34u, {process, klass});
        gk_declare(cpu, 0x0040DCE8u, {thread, thread_prio});
    }
    // The guest call is finished here, so the three methods that use this body must do nothing
    // after calling it.
    RET(1, 0);
}

// A new BSTR: a & b (either may be 0).
uint32_t cat(uint32_t a, uint32_t b) { return bstr_concat(a, b); }

// Compares only the first unit of sep. If b or sep is empty the answer is 0, so callers append a
// separator to an empty path too.
int last_is(uint32_t b, uint32_t sep) {
    uint32_t n = 0, m = 0;
    const uint16_t* u = gk_units(b, &n);
    const uint16_t* s = gk_units(sep, &m);
    return n && m && u[n - 1] == s[0];
}

// Index of the first unit 0 of b, or -1.
int64_t find_nul(uint32_t b) {
    uint32_t n = 0;
    const uint16_t* u = gk_units(b, &n);
    for (uint32_t i = 0; i < n; i++)
        if (u[i] == 0) return i;
    return -1;
}

// Path exists through the game's own procedure (a String Variant and a Long, by reference).
int path_exists(guest_cpu* cpu, uint32_t path) {
    // The frame holds the 16-byte Variant and, at +16, the files-only Long. That Long is 0, so
    // folders count as existing. The Variant gets a copy of path because var_clear releases it,
    // while path stays the caller's.
    gk_frame f(cpu, 20);
    var_set_bstr(f.at(0), bstr_dup(path));
    gm_wr32(f.at(16), 0);
    uint32_t r = gk_call(cpu, 0x00585CB0u, {f.at(0), f.at(16)});
    var_clear(cpu, f.at(0));
    return (r & 0xFFFF) != 0;
}

// Nothing is reported back, so callers learn whether the folder was created by asking path_exists
// again.
void make_dir(guest_cpu* cpu, uint32_t path) { gk_import(cpu, "#531", {path}); }

// The procedure's error trap never transfers control here: the error is set,
// logged, and the next statement runs.
void raise_soft(int32_t number) {
    SDL_Log("jogo: erro %d na preparação das pastas de dados (continua)", number);
    vb_err_set(number, nullptr);
}

}  // namespace

// ---- priorities ------------------------------------------------------------------
void g_005294A0(guest_cpu* cpu) { set_priorities(cpu, PRIO_CLASS_NORMAL, 1); }
void g_00529550(guest_cpu* cpu) { set_priorities(cpu, PRIO_CLASS_IDLE, (uint32_t)-2); }
void g_00529600(guest_cpu* cpu) { set_priorities(cpu, PRIO_CLASS_NORMAL, 0); }

// ---- game log ----------------------------------------------------------------------
// Opens DataFolder & the log name for Append, prints the line, closes: one
// line per call, so the log survives any abrupt end.
void g_005761A0(guest_cpu* cpu) {
    uint32_t text = ARG(0);
    gk_frame f(cpu, 20);  // +0 the missing optional range of FreeFile, +16 the path
    var_set_error(f.at(0), VAR_MISSING);
    // FreeFile's answer is an Integer, so only the low 16 bits of eax are the file number.
    uint32_t number = gk_import(cpu, "#648", {f.at(0)}) & 0xFFFF;
    // __vbaStrCat takes the right operand first, which gives DataFolder & the log name. No
    // separator is put between them, so DataFolder must already end in one; g_00585170 adds it
    // when its trailing flag is set.
    uint32_t path = gk_import(cpu, "__vbaStrCat", {gk_lit_bstr(lit::LogFileName), gm_rd32(gd::DataFolder)});
    // The path is kept in the frame because __vbaFreeStr takes the address of a string variable,
    // not the string itself.
    gm_wr32(f.at(16), path);
    gk_import(cpu, "__vbaFileOpen", {8, 0xFFFFFFFFu, number, path});
    gk_import_cd(cpu, "__vbaFreeStr", f.at(16), 0);
    gk_import(cpu, "__vbaPrintFile", {lit::PrintDescriptor, number, gm_rd32(text)});
    gk_import(cpu, "__vbaFileClose", {number});
    f.ret(1, 0);
}

// ---- field splitter -------------------------------------------------------------
// (&result, text, n, &delimiter, &other delimiter): the n-th field of text,
// Trim'd; the image's missing-field literal when there are fewer fields.
void g_00576270(guest_cpu* cpu) {
    // The text and n arrive by value, the delimiter by reference, and the other delimiter as an
    // optional Variant. With "a,b;c", delimiters "," and ";" and n = 2, the first pass cuts "a" at
    // position 2 and the second cuts "b" at position 4.
    uint32_t result = ARG(0), text = ARG(1), delim = gm_rd32(ARG(3)), other_var = ARG(4);
    int32_t n = ARGI(2);
    uint32_t other = var_is_missing(other_var) ? 0 : var_to_bstr(cpu, other_var);
    int have_other = !var_is_missing(other_var);
    uint32_t len = bstr_len(text);
    // pos is the 1-based place of the last delimiter found, 0 before the first pass. Each field
    // starts one unit after it, so a delimiter is taken to be one character wide.
    int64_t pos = 0;
    int32_t count = 0;
    uint32_t field = 0;
    for (;;) {
        int64_t start = pos + 1;
        // InStr finds nothing once start lies past the end of the text.
        pos = start > (int64_t)len + 1 ? 0 : bstr_instr((uint32_t)start, text, delim, 0);
        // The nearer of the two delimiters ends the field, and 0 means not found. With pos 7 and o
        // 5 the first test picks 5; with pos 0 and o 5 the second does; with o 0, pos stands.
        if (have_other) {
            int64_t o = start > (int64_t)len + 1 ? 0 : bstr_instr((uint32_t)start, text, other, 0);
            if (o < pos && o != 0) pos = o;
            if (o > pos && pos == 0) pos = o;
        }
        bstr_free(field);
        // Without a further delimiter the field runs to the end of the text. When the text ends in
        // a delimiter, start - 1 equals len and this last field is empty.
        if (pos == 0)
            field = gk_substr(text, (uint32_t)(start - 1), start - 1 < (int64_t)len ? len - (uint32_t)(start - 1) : 0);
        else
            field = gk_substr(text, (uint32_t)(start - 1), (uint32_t)(pos - start));
        count++;
        if (pos == 0 || count == n) break;
    }
    // An n of 0 or less never equals count, so the loop runs to the end of the text and the
    // missing-field literal is returned, as for an n that is too large.
    uint32_t value = count == n ? gk_trim(field) : gk_lit_bstr_dup(lit::MissingField);
    bstr_free(field);
    bstr_free(other);
    var_set_bstr(result, value);
    RET(5, result);
}

// ---- desktop height, temporary folder, colour ------------------------------------
void g_00577BC0(guest_cpu* cpu) {
    // The bottom edge is the fourth Long of the rectangle, at +12. It equals the height as long as
    // the top edge is 0.
    gk_frame f(cpu, 16);  // RECT
    uint32_t hwnd = gk_declare(cpu, 0x0040D33Cu, {});
    gk_declare(cpu, 0x0040D384u, {hwnd, f.at(0)});
    f.ret(0, gm_rd32(f.at(12)));
}

void g_00577C00(guest_cpu* cpu) {
    uint32_t result = ARG(0);
    gk_frame f(cpu, 32);  // +0 String(260, 0) result, +16 the character 0
    var_set_i2(f.at(16), 0);
    gk_slot(cpu, lit::StringSlot, {f.at(0), TEMP_PATH_CHARS, f.at(16)});
    uint32_t buffer = var_to_bstr(cpu, f.at(0));
    var_clear(cpu, f.at(0));
    // The declared function works on a byte string, so the buffer is converted for the call and
    // converted back afterwards to pick up what was written.
    uint32_t bytes = bstr_to_bytestr(buffer);
    uint32_t n = gk_declare(cpu, 0x0040D4F8u, {TEMP_PATH_CHARS, bytes});
    bstr_free(buffer);
    buffer = bstr_from_bytestr(bytes);
    bstr_free(bytes);
    // This stays 0 when the call answers 0, so the result is then an empty string and gets no
    // backslash.
    uint32_t value = 0;
    if (n != 0) {
        int64_t p = find_nul(buffer);
        // The buffer keeps its full length after the call, so the path ends at the first zero.
        // Both branches make a new string, which lets the buffer be freed below.
        value = p < 0 ? bstr_dup(buffer) : gk_substr(buffer, 0, (uint32_t)p);
        if (!last_is(value, gk_lit_bstr(lit::Backslash))) {
            uint32_t joined = cat(value, gk_lit_bstr(lit::Backslash));
            bstr_free(value);
            value = joined;
        }
    }
    bstr_free(buffer);
    var_set_bstr(result, value);
    f.ret(1, result);
}

void g_00577E70(guest_cpu* cpu) {
    double scale = gk_lit_r4(lit::ColourScale);
    int32_t c[4];
    for (int i = 0; i < 4; i++) {
        int32_t v = gk_fpi4(cpu, (double)gm_rdf(ARG(i)) * scale);
        // Each channel is clamped after scaling, so a component out of range cannot spill into its
        // neighbour when packed. Channels 255, 128 and 0 give 16711680 + 32768 + 0 = 0xFF8000.
        c[i] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
    int32_t rgb = c[0] * 65536 + c[1] * 256 + c[2];
    int32_t r;
    // 127 is the largest alpha that fits a signed Long: 127 * 16777216 + 16777215 is exactly
    // 2147483647.
    if (c[3] <= 127) {
        r = c[3] * 16777216 + rgb;
    } else {
        // The unsigned sum wraps and drops the top bit of alpha: 255 gives 0x7F000000 and 128
        // gives 0. The remaining sum is made in Double and converted to a Long at the end.
        int32_t x = (int32_t)((uint32_t)c[3] * 16777216u + 0x80000000u);
        r = gk_fpi4(cpu, (double)x + ((double)rgb - gk_lit_r8(lit::ColourBias)));
    }
    RET(4, (uint32_t)r);
}

// ---- message pump, folders, system queries ----------------------------------------
void g_00585110(guest_cpu* cpu) {
    uint32_t msg = gm_rd32(gd::PumpMessageStatics);
    // Loops until the first stub answers 0, so one call handles all waiting messages. The three
    // stubs share the same static message record.
    while (gk_declare(cpu, 0x0040FDE4u, {msg, 0, 0, 0, 1}) != 0) {
        gk_declare(cpu, 0x0040FE30u, {msg});
        gk_declare(cpu, 0x0040FE7Cu, {msg});
    }
    RET(0, 0);
}

void g_00585CB0(guest_cpu* cpu) {
    uint32_t path = ARG(0);
    int32_t files_only = gm_rdi32(ARG(1));
    uint32_t text = var_to_bstr(cpu, path);
    uint32_t r = 0;
    // An empty path answers False without any search.
    if (bstr_len(text) != 0) {
        // DIR_ANY is DIR_FILES plus 16, the attribute bit that lets folders match as well. A
        // non-empty name found means the path exists.
        uint32_t found = gk_import(cpu, "#645", {path, files_only == 0 ? (uint32_t)DIR_ANY : (uint32_t)DIR_FILES});
        r = bstr_len(found) != 0 ? (uint32_t)GK_TRUE : 0u;
        bstr_free(found);
    }
    bstr_free(text);
    RET(2, r);
}

void g_00585EE0(guest_cpu* cpu) {
    uint32_t major = ARG(0), minor = ARG(1), build_low = ARG(2), build_high = ARG(3), is_nt = ARG(4);
    // The version is packed in one Long: major in the lowest byte, then minor, then the two build
    // bytes. 0x0A280105 gives major 5, minor 1, build low 40 and build high 10; its clear top bit
    // makes is_nt True.
    uint32_t v = gk_declare(cpu, 0x0040F710u, {});
    int32_t high = (int32_t)((v >> 24) & 0x7F);
    if (v & 0x80000000u) high |= 128;
    var_clear(cpu, build_high);
    var_set_i4(build_high, high);
    var_clear(cpu, build_low);
    var_set_i4(build_low, (int32_t)((v >> 16) & 0xFF));
    var_clear(cpu, minor);
    var_set_i4(minor, (int32_t)((v >> 8) & 0xFF));
    var_clear(cpu, major);
    var_set_i4(major, (int32_t)(v & 0xFF));
    var_clear(cpu, is_nt);
    var_set_bool(is_nt, (v & 0x80000000u) == 0);
    // Without a device context dpi stays 0, so no warning is shown and LargeFontDpi becomes False.
    uint32_t dc = gk_declare(cpu, 0x0040F750u, {0});
    int32_t dpi = 0;
    if (dc != 0) {
        dpi = (int32_t)gk_declare(cpu, 0x0040F7DCu, {dc, CSIDL_DPI_X});
        gk_declare(cpu, 0x0040F7DCu, {dc, CSIDL_DPI_Y});
        gk_declare(cpu, 0x0040F794u, {0, dc});
    }
    // Only values strictly between 96 and 120 warn; 120 itself sets LargeFontDpi below instead.
    if (dpi >= 97 && dpi <= 119) {
        // The warning's text lives in the image at an address not recorded
        // here; the message box shows nothing in this system either way.
        gk_frame f(cpu, 48);
        var_set_bstr(f.at(0), bstr_alloc_len(nullptr, 0));
        var_set_error(f.at(16), VAR_MISSING);
        var_set_error(f.at(32), VAR_MISSING);
        gk_import(cpu, "#595", {f.at(0), MB_EXCLAMATION, f.at(16), f.at(32), f.at(32)});
        var_clear(cpu, f.at(0));
    }
    gm_wr16(gd::LargeFontDpi, (uint16_t)gk_bool(dpi == 120));
    RET(5, 0);
}

void g_00585D90(guest_cpu* cpu) {
    // Five Variants of 16 bytes, in the argument order of g_00585EE0; all are cleared once major
    // and minor are read.
    gk_frame f(cpu, 80);
    gk_call(cpu, 0x00585EE0u, {f.at(0), f.at(16), f.at(32), f.at(48), f.at(64)});
    int32_t major = (int32_t)var_to_r8(cpu, f.at(0));
    int32_t minor = (int32_t)var_to_r8(cpu, f.at(16));
    for (uint32_t o = 0; o < 80; o += 16) var_clear(cpu, f.at(o));
    uint32_t r = 0;
    // Version 6.1 sets the first flag, 5.1 the second, 5.0 the third. Below 5 the three flags keep
    // their previous values. Only the first case returns True.
    if (major > 5) {
        gm_wr16(gd::WindowsVistaOrLater, 0xFFFF);
        gm_wr16(gd::WindowsXp, 0);
        gm_wr16(gd::Windows2000, 0);
        r = GK_TRUE;
    } else if (major == 5 && minor > 0) {
        gm_wr16(gd::WindowsVistaOrLater, 0);
        gm_wr16(gd::WindowsXp, 0xFFFF);
        gm_wr16(gd::Windows2000, 0);
    } else if (major == 5 && minor == 0) {
        gm_wr16(gd::WindowsVistaOrLater, 0);
        gm_wr16(gd::WindowsXp, 0);
        gm_wr16(gd::Windows2000, 0xFFFF);
    }
    f.ret(0, r);
}

void g_00586220(guest_cpu* cpu) {
    uint32_t text = gm_rd32(ARG(0));
    int64_t p = find_nul(text);
    // The caller always gets a new string to free, even for a null text, which gives an empty one.
    uint32_t r = p < 0 ? (text ? bstr_dup(text) : bstr_alloc_len(nullptr, 0)) : gk_substr(text, 0, (uint32_t)p);
    RET(1, r);
}

void g_00586100(guest_cpu* cpu) {
    uint32_t folder = gm_rd32(ARG(0));
    gk_frame f(cpu, 4);
    // The buffer starts as all zeros, so if the call writes nothing the cut at NUL yields an empty
    // string.
    uint32_t buffer = bstr_alloc_fill(SPECIAL_PATH_CHARS, 0);
    uint32_t bytes = bstr_to_bytestr(buffer);
    gk_declare(cpu, 0x0040EA18u, {0, bytes, folder, 0});
    bstr_free(buffer);
    buffer = bstr_from_bytestr(bytes);
    bstr_free(bytes);
    gm_wr32(f.at(0), buffer);
    uint32_t r = gk_call(cpu, 0x00586220u, {f.at(0)});
    bstr_free(buffer);
    f.ret(1, r);
}

// (&AppName, &SubFolder, &AddTrailingSeparator, &FolderId, &PreferSpecialFolder)
void g_00585170(guest_cpu* cpu) {
    uint32_t app = gm_rd32(ARG(0)), sub = gm_rd32(ARG(1));
    int trailing = gm_rd16(ARG(2)) != 0;
    uint32_t folder_id = ARG(3);
    int prefer = gm_rd16(ARG(4)) != 0;
    const uint32_t sep = gk_lit_bstr(lit::Backslash);

    uint32_t special = gk_call(cpu, 0x00586100u, {folder_id});
    uint32_t t = cat(special, sep);
    uint32_t base = cat(t, app);
    bstr_free(t);
    bstr_free(special);

    // Called for the flags it stores, not for its answer; it must run before WindowsVistaOrLater
    // is read.
    gk_call(cpu, 0x00585D90u, {});
    int vista = gm_rd16(gd::WindowsVistaOrLater) != 0;
    if (!path_exists(cpu, base) && (prefer || vista)) {
        make_dir(cpu, base);
        // A folder that still does not exist only sets the error; the set-up goes on with the same
        // path.
        if (!path_exists(cpu, base)) raise_soft(514);
        gk_str_put(gd::DataFolder, bstr_dup(base));
    }
    if (!prefer && !vista) rt_fatal_nr(cpu, "g_00585170: pasta de dados em App.Path ainda não implementada");
    gk_str_put(gd::DataFolder, bstr_dup(base));
    bstr_free(base);

    // The slot folder is built before any trailing separator is added to DataFolder, otherwise the
    // separator would be doubled. An empty sub leaves SaveSlotFolder as it was.
    if (bstr_len(sub) != 0) {
        uint32_t a = cat(gm_rd32(gd::DataFolder), sep);
        uint32_t slot_folder = cat(a, sub);
        bstr_free(a);
        if (!path_exists(cpu, slot_folder)) {
            make_dir(cpu, slot_folder);
            if (!path_exists(cpu, slot_folder)) raise_soft(515);
        }
        // gk_str_put takes the string over, so slot_folder is not freed here, whereas base was
        // stored as a copy and freed.
        gk_str_put(gd::SaveSlotFolder, slot_folder);
    }
    if (trailing) {
        if (!last_is(gm_rd32(gd::DataFolder), sep)) gk_str_put(gd::DataFolder, cat(gm_rd32(gd::DataFolder), sep));
        if (bstr_len(sub) != 0 && !last_is(gm_rd32(gd::SaveSlotFolder), sep))
            gk_str_put(gd::SaveSlotFolder, cat(gm_rd32(gd::SaveSlotFolder), sep));
    }
    RET(5, GK_TRUE);
}
