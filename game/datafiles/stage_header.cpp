// The stage data file: reading conventions, the checks of damaged files, and
// sections 1 to 3 (identification and background, sprite sets, object types).
#include <SDL.h>
#include "game/common/gk.h"
#include "game/common/gamedata.h"
#include "game/datafiles/datafiles_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/safearray.h"
#include "vbrt/variant.h"
#include "vbrt/vbfile.h"

using SS = rec::SpriteSetRecord;
using SE = rec::SpriteSetEntry;
using OT = rec::ObjectTypeRecord;
using OP = rec::ObjectPartRecord;
using SD = rec::SpriteDefRecord;
using RR = rec::RectRecord;

namespace {
enum : uint32_t {
    GET_STRING = 0,              // __vbaGet3 length of a String variable
    GET_LONG = 4, GET_INTEGER = 2,
    IDENT_CHARS = 15,            // characters of the identification
    DIR_HIDDEN = 2,              // Dir attribute: hidden files too (members are extracted hidden)
    FADF_RECORDS = 0x0020u,      // ReDim of a record array through its descriptor
    ONE_DIM = 1,
    MB_PLAIN = 0,
    GAME_STATE_QUIT = 10,
    SINGLE_ONE = 0x3F800000u,    // 1.0, the colour and scale the code stores
    PART_SETTINGS = 16,          // Longs of an object type after its speed
    FLASH_MIN = 0,               // FlashMode above this asks for alternate pictures
};
// Local layout of the sections' state.
enum : uint32_t {
    // The sizes follow from the gaps: L_RECT has room for four Longs, L_ARGS for four 16-byte
    // Variants (32 to 96), L_FLAGS for two Integers (at 100 and 102) and L_VARS for three Variants
    // (112 to 160).
    L_FILE = 0, L_FOLDER = 4, L_NAME = 8, L_N = 12, L_RECT = 16, L_ARGS = 32, L_PATH = 96, L_FLAGS = 100,
    L_VALUE = 104, L_VARS = 112, L_END = 160,
};
// The loader places its own locals from DF_STAGE_LOCALS on, so a layout that outgrew that size
// would overwrite its result flag and surface pointer.
static_assert((uint32_t)L_END <= (uint32_t)DF_STAGE_LOCALS, "stage locals");

// Reads the cell afresh at each call, because the loader stores the file number there only after
// df_stage_layout has run.
uint32_t number(const df_stage* s) { return (uint32_t)(int32_t)gm_rdi16(s->file); }

// Bytes between the file position and its end (0 when not open).
int64_t bytes_left(const df_stage* s) {
    // A file that was not opened counts as having nothing left, so a positive text length or a
    // count of 0 or more is then refused as damage.
    vb_file* f = vbfile_find(number(s));
    if (!f) return 0;
    int64_t left = vbfile_size(f) - vbfile_tell(f);
    return left > 0 ? left : 0;
}

// The array descriptor of a record array variable and its element i, looked
// up at a site that logs its first miss.
uint32_t checked(uint32_t var, int32_t i, gk_site* site) { return gk_elem_checked(gk_dyn(var), i, site); }

// The sprite image loader: path, quad flag and load option by reference, the
// four rectangle arguments as Variants.
int32_t load_picture(guest_cpu* cpu, df_stage* s, uint32_t path, uint32_t quad_flag) {
    // The path string is handed over to s->path, so callers must not free it afterwards. The
    // Integer at s->flags + 2 is the load option, set to True by df_stage_layout.
    gk_str_put(s->path, path);
    return gk_form1_i32(cpu, s->me, f1::g_004F3700,
                        {s->path, quad_flag, s->args, s->args + 16, s->args + 32, s->args + 48, s->flags + 2});
}
// A Variant referring to a Long (VT_BYREF | VT_I4).
void byref_long(uint32_t v, uint32_t cell) {
    // The Variant holds only the address of the cell, so the cell must outlive the call that
    // receives it, and a later write to the cell shows through.
    gmem_fill(v, 0, 16, "stage loader");
    gm_wr16(v, VT_BYREF | VT_I4);
    gm_wr32(v + 8, cell);
}
// Stands for four omitted optional arguments. All four must be reset, since section 2 leaves them
// referring to the rectangle of the last picture it loaded.
void missing_rect_args(df_stage* s) {
    for (uint32_t k = 0; k < 4; k++) var_set_error(s->args + 16 * k, DF_PARAM_MISSING);
}
}  // namespace

// Turns one block of guest memory into the addresses the sections share. The block must hold
// DF_STAGE_LOCALS bytes and stay in place for the whole load. The entry_done callback is not
// touched here; the loader sets it afterwards.
void df_stage_layout(df_stage* s, uint32_t me, uint32_t locals) {
    s->me = me;
    s->file = locals + L_FILE;
    s->folder = locals + L_FOLDER;
    s->name = locals + L_NAME;
    s->n = locals + L_N;
    s->rect = locals + L_RECT;
    s->args = locals + L_ARGS;
    s->path = locals + L_PATH;
    s->flags = locals + L_FLAGS;
    s->value = locals + L_VALUE;
    s->vars = locals + L_VARS;
    // This first flag stays False and is passed as the quad flag for the background and the
    // alternate pictures; sprite sets pass their own DrawAsQuad instead.
    gm_wr16(s->flags, GK_FALSE);
    gm_wr16(s->flags + 2, GK_TRUE);
}

// ---- reading conventions --------------------------------------------------------------------
// A file the game could not have written (a length or count past its end):
// the message of a wrong identification, and the load is given up.
int df_stage_damaged(guest_cpu* cpu, df_stage* s) {
    // Returns 1 in every case, so a reader can report the damage and leave in one statement. The
    // non-zero result travels up to the loader, which closes the file and removes the extraction
    // folder.
    gk_frame f(cpu, 32);
    var_set_bstr(f.at(0), gk_lit_bstr_dup(lit::StageDamagedPrompt));
    var_set_error(f.at(16), DF_PARAM_MISSING);
    // One missing-argument Variant serves for title, help file and context alike.
    gk_import(cpu, "#595", {f.at(0), MB_PLAIN, f.at(16), f.at(16), f.at(16)});
    var_clear(cpu, f.at(0));
    gm_wr32(gd::GameState, GAME_STATE_QUIT);
    (void)s;
    return 1;
}

// The result is 0 whatever the read did, so limits have to be checked before the call, as
// field_length and df_count do. With a byte count of 0 the target is a String variable, and its
// present length decides how many characters are read.
int df_get(guest_cpu* cpu, df_stage* s, uint32_t bytes, uint32_t addr) {
    gk_import(cpu, "__vbaGet3", {bytes, addr, number(s)});
    return 0;
}

// The length n of a Text or Raw field: below 0 or past the file's end is damage.
static int field_length(guest_cpu* cpu, df_stage* s, int32_t* n) {
    df_get(cpu, s, GET_LONG, s->n);
    *n = gm_rdi32(s->n);
    // A length equal to the rest of the file is still accepted: with 10 bytes left, 10 passes and
    // 11 is refused. The check comes before a string of that length is allocated. The length also
    // stays in s->n, which df_text passes on by reference.
    if (*n < 0 || *n > bytes_left(s)) {
        SDL_Log("jogo: arquivo da fase danificado: texto de %d bytes com %lld restantes", *n, (long long)bytes_left(s));
        return df_stage_damaged(cpu, s);
    }
    return 0;
}

// Leaves the reading of the characters to a Form1 procedure, which gets the file number and the
// length by reference, with the file positioned just behind the length.
int df_text(guest_cpu* cpu, df_stage* s, uint32_t dest) {
    int32_t n = 0;
    if (field_length(cpu, s, &n)) return 1;
    gk_str_put(dest, gk_form1_str(cpu, s->me, f1::g_004C7010, {s->file, s->n}));
    return 0;
}

int df_raw(guest_cpu* cpu, df_stage* s, uint32_t dest) {
    int32_t n = 0;
    if (field_length(cpu, s, &n)) return 1;
    // The blanks give the String its length, which is what tells the following read how much to
    // fetch.
    gk_str_put(dest, bstr_alloc_fill((uint64_t)n, ' '));
    return df_get(cpu, s, GET_STRING, dest);
}

// The number in the file is the last index, not the count, so -1 means no records. Negative values
// pass, and the callers then skip both the ReDim and the loop. The parameter least is the smallest
// size in bytes that one record can take.
int df_count(guest_cpu* cpu, df_stage* s, uint32_t cell, uint32_t least) {
    df_get(cpu, s, GET_LONG, cell);
    int64_t c = gm_rdi32(cell);
    // Dividing the rest of the file keeps the test free of overflow, and the 64-bit c lets c + 1
    // exceed the Long range. With least 20 and 100 bytes left, c = 4 means 5 records and passes,
    // while c = 5 means 6 and is refused.
    if (c >= 0 && (c + 1) > bytes_left(s) / (int64_t)least) {
        SDL_Log("jogo: arquivo da fase danificado: %lld registros com %lld bytes restantes", (long long)c + 1,
                (long long)bytes_left(s));
        return df_stage_damaged(cpu, s);
    }
    return 0;
}

// ---- section 1: identification and background -----------------------------------------------
int df_stage_header(guest_cpu* cpu, df_stage* s) {
    // 1. Fifteen characters that name the file's kind.
    gk_str_put(s->name, bstr_alloc_fill(IDENT_CHARS, ' '));
    df_get(cpu, s, GET_STRING, s->name);
    if (!gk_str_eq(gm_rd32(s->name), gk_lit_bstr(lit::StageIdentification))) return df_stage_damaged(cpu, s);
    // 2. The background's name.
    if (df_raw(cpu, s, s->name)) return 1;
    // 3. A picture when a file of that name was extracted and the name is not empty.
    uint32_t name = gk_trim(gm_rd32(s->name));
    // The path and the trimmed name are separate strings owned here. The Variants below get
    // copies, so clearing them leaves both strings usable in either branch.
    uint32_t path = bstr_concat(gm_rd32(s->folder), name);
    const uint32_t v_dir = s->vars, v_name = s->vars + 16, v_empty = s->vars + 32;
    var_set_bstr(v_dir, bstr_dup(path));
    uint32_t found = gk_import(cpu, "#645", {v_dir, DIR_HIDDEN});
    var_clear(cpu, v_dir);
    // The cleared Variant is used again, now for the result of the file test. The name needs its
    // own test because with an empty name the path is the bare folder, for which Dir may still
    // find an entry.
    var_set_bool(v_dir, !gk_str_eq(found, gk_lit_bstr(lit::EmptyString)));
    bstr_free(found);
    var_set_bstr(v_name, bstr_dup(name));
    var_set_bstr(v_empty, gk_lit_bstr_dup(lit::EmptyString));
    gk_frame f(cpu, 32);
    uint32_t ne = gk_slot(cpu, lit::VariantNotEqualSlot, {f.at(0), v_empty, v_name});
    uint32_t both = gk_slot(cpu, lit::VariantAndSlot, {f.at(16), ne, v_dir});
    bool picture = (gk_import(cpu, "__vbaBoolVarNull", {both}) & 0xFFFFu) != 0;
    for (uint32_t v : {v_dir, v_name, v_empty, f.at(0), f.at(16)}) var_clear(cpu, v);
    if (picture) {
        // 4. The background picture.
        missing_rect_args(s);
        // The loader call takes over the path, which is why only the other branch frees it.
        gm_wr32(s->me + me::StageBackgroundArg, (uint32_t)load_picture(cpu, s, path, s->flags));
        gm_wr32(s->me + me::StageBackgroundKind, 1);
    } else {
        // 5. A number names a background drawn by the game.
        bstr_free(path);
        // Val reads the leading number of the name, so "3" gives kind 3, and a name without
        // leading digits, or an empty one, gives kind 0.
        double v = gk_import_fp(cpu, "#581", {name});
        gm_wr32(s->me + me::StageBackgroundKind, (uint32_t)gk_fpi4(cpu, v));
    }
    bstr_free(name);
    return 0;
}

// ---- section 2: sprite sets -----------------------------------------------------------------
int df_stage_sprite_sets(guest_cpu* cpu, df_stage* s) {
    // 1.
    if (df_count(cpu, s, gd::SpriteSetCount, DF_MIN_SPRITE_SET)) return 1;
    // The count variable keeps the last index, and the progress display of entry_done divides by
    // this value plus 1, so it must be stored before the first entry is read.
    const int32_t last_set = gm_rdi32(gd::SpriteSetCount);
    if (last_set >= 0)
        gk_import(cpu, "__vbaRedim", {FADF_RECORDS, SS::SIZE, gd::SpriteSets, lit::SpriteSetDescriptor, ONE_DIM,
                                      (uint32_t)last_set, 0});
    // 2.
    for (int32_t i = 0; i <= last_set; i++) {
        const uint32_t r = gk_elem(gk_dyn(gd::SpriteSets), i);
        // The read is still needed to move the file position past the four bytes; s->n is
        // overwritten by the length of the next text.
        df_get(cpu, s, GET_LONG, s->n);                      // 2.1 discarded
        if (df_text(cpu, s, r + SS::SetName)) return 1;       // 2.2
        df_get(cpu, s, GET_INTEGER, r + SS::DrawAsQuad);
        if (df_count(cpu, s, r + SS::LastEntry, DF_MIN_SPRITE_ENTRY)) return 1;
        const int32_t last_entry = gm_rdi32(r + SS::LastEntry);
        if (last_entry >= 0)
            gk_import(cpu, "__vbaRedim", {FADF_RECORDS, SE::SIZE, r + SS::Entries, lit::SpriteSetEntryDescriptor,
                                          ONE_DIM, (uint32_t)last_entry, 0});
        // 2.3
        for (int32_t j = 0; j <= last_entry; j++) {
            const uint32_t e = gk_elem(gk_dyn(r + SS::Entries), j);
            if (df_text(cpu, s, e + SE::PictureName)) return 1;   // 1.
            // The four Longs are present even for an entry without a picture, so they are read
            // before the marker is tested; skipping them would shift every later field.
            for (uint32_t k = 0; k < 4; k++) df_get(cpu, s, GET_LONG, s->rect + 4 * k);
            if (!gk_str_eq(gm_rd32(e + SE::PictureName), gk_lit_bstr(lit::NoPictureMarker))) {   // 2.
                for (uint32_t k = 0; k < 4; k++) byref_long(s->args + 16 * k, s->rect + 4 * k);
                uint32_t path = bstr_concat(gm_rd32(s->folder), gm_rd32(e + SE::PictureName));
                gm_wr32(e + SE::SpriteIndex, (uint32_t)load_picture(cpu, s, path, r + SS::DrawAsQuad));
                // No alternate picture yet; section 3 replaces the -1 when an object type with
                // flashing uses this set.
                gm_wr32(e + SE::AltSpriteIndex, (uint32_t)-1);
                gk_form1(cpu, s->me, f1::g_004EF710, {e + SE::SpriteIndex});
                if (gm_rd16(r + SS::DrawAsQuad) != 0) {
                    static gk_site site = {"g_004C72C0 sprite set picture", 0};
                    const int32_t idx = gm_rdi32(e + SE::SpriteIndex);
                    const uint32_t sd = checked(gd::SpriteDefs, idx, &site);
                    // An index outside the sprite table skips the quad setup but not the rest of
                    // the entry. The setup gets the same rectangle address twice and one cell
                    // holding 1.0 four times.
                    if (sd) {
                        gk_frame f(cpu, 4);
                        gm_wr32(f.at(0), SINGLE_ONE);
                        const uint32_t one = f.at(0), rc = sd + SD::SrcRect;
                        gk_form1(cpu, s->me, f1::g_005065F0, {(uint32_t)idx, rc, rc, one, one, one, one, 0});
                    }
                }
            }
            df_get(cpu, s, GET_LONG, e + SE::Frames);                 // 3.
            // Called once the entry is complete, because the redraw reads the set's LastEntry and
            // the pictures already loaded may be shown. The callback may be null; a non-zero
            // result, as after a quit request, ends the load here.
            if (s->entry_done && s->entry_done(cpu, s, i, j)) return 1;   // 4.
        }
        gm_wr32(r + SS::AnimEntry, 0);                               // 4.
        gm_wr32(r + SS::AnimCounter, 0);
    }
    return 0;
}

// ---- section 3: object types ----------------------------------------------------------------
int df_stage_object_types(guest_cpu* cpu, df_stage* s) {
    // 1.
    if (df_count(cpu, s, gd::ObjectTypeCount, DF_MIN_OBJECT_TYPE)) return 1;
    const int32_t last_type = gm_rdi32(gd::ObjectTypeCount);
    if (last_type >= 0)
        gk_import(cpu, "__vbaRedim", {FADF_RECORDS, OT::SIZE, gd::ObjectTypes, lit::ObjectTypeDescriptor, ONE_DIM,
                                      (uint32_t)last_type, 0});
    // The factor is LastPlayerIndex times the first literal plus the second, so at index 0 it is
    // the second literal alone.
    const double c1 = gk_lit_r8(lit::PlayerFactorStep), c2 = gk_lit_r8(lit::PlayerFactorBase);
    for (int32_t i = 0; i <= last_type; i++) {
        const uint32_t t = gk_elem(gk_dyn(gd::ObjectTypes), i);
        // 2. Hit points scaled by the number of players.
        df_get(cpu, s, GET_LONG, s->value);
        const double factor = (double)gm_rdi32(gd::LastPlayerIndex) * c1 + c2;
        // The value is rounded to Single before scaling and again after it. A file value of
        // 16777217 is therefore stored as 16777216 first, and that is what gets multiplied.
        gm_wrf(t + OT::HitPoints, gk_r4((double)gm_rdi32(s->value)));
        gm_wrf(t + OT::HitPoints, gk_r4((double)gm_rdf(t + OT::HitPoints) * factor));
        // 3.
        if (df_count(cpu, s, t + OT::LastPart, DF_MIN_OBJECT_PART)) return 1;
        if (df_text(cpu, s, t + OT::TypeName)) return 1;
        df_get(cpu, s, GET_LONG, t + OT::Speed);
        // Fills sixteen consecutive Longs from BreaksOnTouch on, so the record fields there must
        // keep their order and stay adjacent to match the file.
        for (uint32_t k = 0; k < PART_SETTINGS; k++) df_get(cpu, s, GET_LONG, t + OT::BreaksOnTouch + 4 * k);
        // 4.
        const int32_t last_part = gm_rdi32(t + OT::LastPart);
        if (last_part >= 0)
            gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, OP::SIZE, t + OT::Parts, 0, ONE_DIM, (uint32_t)last_part, 0});
        // 5.
        int32_t max_x = 0, max_y = 0;
        // 6.
        for (int32_t j = 0; j <= last_part; j++) {
            const uint32_t p = gk_elem(gk_dyn(t + OT::Parts), j);
            // The four Tint parts come from the file last to first, at +12, +8, +4 and +0, with
            // other fields in between. The order of these reads is the file format and cannot be
            // rearranged to follow the record.
            df_get(cpu, s, GET_LONG, p + OP::Tint + 12);        // 1. +0x1C
            df_get(cpu, s, GET_INTEGER, p + OP::Vital);
            df_get(cpu, s, GET_LONG, p + OP::Tint + 8);
            df_get(cpu, s, GET_LONG, p + OP::Tint + 4);
            df_get(cpu, s, GET_INTEGER, p + OP::DamagesObject);
            // 2. The damage flag as the number of players scales it.
            const double v = (double)gm_rdi16(p + OP::DamagesObject) * factor;
            // The comparison uses the scaled value, and the number read from the file is then
            // replaced by a plain True or False.
            gm_wr16(p + OP::DamagesObject, gk_eq(v, gk_lit_r8(lit::PartDamageOff)) ? GK_FALSE : GK_TRUE);
            // 3.
            df_get(cpu, s, GET_LONG, s->value);
            // Unlike the hit points of the type, those of a part are not multiplied by the player
            // factor.
            gm_wrf(p + OP::HitPoints, gk_r4((double)gm_rdi32(s->value)));
            // 4.
            df_get(cpu, s, GET_LONG, p + OP::SpriteSet);
            df_get(cpu, s, GET_LONG, p + OP::Tint);
            df_get(cpu, s, GET_LONG, p + OP::ScriptNo);
            df_get(cpu, s, GET_INTEGER, p + OP::RunsScript);
            df_get(cpu, s, GET_LONG, p + OP::GunType);
            df_get(cpu, s, GET_LONG, p + OP::FireMode);
            df_get(cpu, s, GET_INTEGER, p + OP::NoFlashImage);
            df_get(cpu, s, GET_LONG, p + OP::Angle);
            // 5.
            df_get(cpu, s, GET_LONG, s->value);
            gm_wrf(p + OP::OffsetX, gk_r4((double)gm_rdi32(s->value)));
            df_get(cpu, s, GET_LONG, s->value);
            gm_wrf(p + OP::OffsetY, gk_r4((double)gm_rdi32(s->value)));
            // 6. The extent from the first picture of the part's set; a set,
            // entry or picture outside its table counts as size 0.
            static gk_site set_site = {"g_004C72C0 part sprite set", 0};
            static gk_site entry_site = {"g_004C72C0 part sprite set entry", 0};
            static gk_site def_site = {"g_004C72C0 part picture", 0};
            int32_t w = 0, h = 0;
            // Each lookup depends on the one before, and a miss gives 0, which ends the chain with
            // w and h at 0. This relies on section 2 having filled the sets and their sprite
            // indexes already.
            const uint32_t r = checked(gd::SpriteSets, gm_rdi32(p + OP::SpriteSet), &set_site);
            const uint32_t e = r ? checked(r + SS::Entries, 0, &entry_site) : 0;
            const uint32_t sd = e ? checked(gd::SpriteDefs, gm_rdi32(e + SE::SpriteIndex), &def_site) : 0;
            if (sd) {
                w = gm_rdi16(sd + SD::TexWidth);
                h = gm_rdi16(sd + SD::TexHeight);
            }
            // The right edge of the part, measured from the object's origin. Offsets 10 and -20
            // with pictures 32 wide give 42 and 12, so max_x becomes 42. As the maximum starts at
            // 0, a part lying wholly on the negative side adds nothing.
            const int32_t x = gk_fpi4(cpu, (double)gm_rdf(p + OP::OffsetX) + w);
            if (x > max_x) max_x = x;
            const int32_t y = gk_fpi4(cpu, (double)gm_rdf(p + OP::OffsetY) + h);
            if (y > max_y) max_y = y;
            // 7. Run-time fields.
            gm_wr32(p + OP::SpriteEntry, 0);
            gm_wr32(p + OP::AnimCounter, 0);
            gm_wr16(p + OP::Visible, GK_TRUE);
            // Has to follow the read of HitPoints above, from which it is rounded to a Long.
            gm_wr32(p + OP::BlastValue, (uint32_t)gk_fpi4(cpu, gm_rdf(p + OP::HitPoints)));
            gm_wr32(p + OP::FireCounter, 0);
            gm_wr32(p + OP::WaitCount, 0);
            gm_wr32(p + OP::VelX, 0);
            gm_wr32(p + OP::VelY, 0);
            gm_wr32(p + OP::Ip, 0);
            gm_wr32(p + OP::Speed, SINGLE_ONE);
        }
        // 7.
        gm_wr32(t + OT::HitWidth, (uint32_t)max_x);
        gm_wr32(t + OT::HitHeight, (uint32_t)max_y);
        // Taken from the hit points after scaling, so the score value carries the player factor
        // too.
        gm_wr32(t + OT::ScoreValue, (uint32_t)gk_fpi4(cpu, gm_rdf(t + OT::HitPoints)));
        // 8. Alternate pictures for every picture of the sets the parts use.
        if (gm_rdi32(t + OT::FlashMode) > (int32_t)FLASH_MIN) {
            static gk_site alt_set_site = {"g_004C72C0 alternate picture set", 0};
            static gk_site alt_def_site = {"g_004C72C0 alternate picture", 0};
            for (int32_t j = 0; j <= last_part; j++) {
                const uint32_t p = gk_elem(gk_dyn(t + OT::Parts), j);
                const uint32_t r = checked(gd::SpriteSets, gm_rdi32(p + OP::SpriteSet), &alt_set_site);
                // A part is passed over when its set is outside the table, when it declines the
                // flash image, or when its set is drawn as quads.
                if (!r || gm_rd16(p + OP::NoFlashImage) != 0 || gm_rd16(r + SS::DrawAsQuad) != 0) continue;
                const int32_t last_entry = gm_rdi32(r + SS::LastEntry);
                for (int32_t k = 0; k <= last_entry; k++) {
                    const uint32_t e = gk_elem(gk_dyn(r + SS::Entries), k);
                    if (!e || gk_str_eq(gm_rd32(e + SE::PictureName), gk_lit_bstr(lit::NoPictureMarker))) continue;
                    // Without this the arguments would still refer to s->rect, which holds the
                    // rectangle of the last sprite entry read, not of this picture.
                    missing_rect_args(s);
                    uint32_t path = gk_cat_free(bstr_concat(gm_rd32(s->folder), gm_rd32(e + SE::PictureName)),
                                                gk_lit_bstr(lit::AltPictureSuffix));
                    gm_wr32(e + SE::AltSpriteIndex, (uint32_t)load_picture(cpu, s, path, s->flags));
                    // Both records are looked up after the load, so the addresses come from the
                    // sprite table as it stands once the new picture is in it.
                    const uint32_t from = checked(gd::SpriteDefs, gm_rdi32(e + SE::SpriteIndex), &alt_def_site);
                    const uint32_t to = checked(gd::SpriteDefs, gm_rdi32(e + SE::AltSpriteIndex), &alt_def_site);
                    // The alternate was loaded without a rectangle, so it takes over the source
                    // rectangle of the normal picture and both show the same section. If either
                    // record is missing, nothing is copied.
                    if (from && to)
                        gk_import(cpu, "__vbaCopyBytes", {RR::SIZE, to + SD::SrcRect, from + SD::SrcRect});
                }
            }
        }
    }
    return 0;
}
