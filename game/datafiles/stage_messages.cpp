// Sections 9 to 12 of the stage data file (stage sounds, the message-text
// file's name, message definitions, stage settings) and the message texts.
#include <SDL.h>
#include "game/common/gk.h"
#include "game/common/gamedata.h"
#include "game/datafiles/datafiles_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using MD = rec::MessageDefRecord;
using MT = rec::MessageTextSection;

namespace {
// GET_LONG and GET_INTEGER are the byte widths handed to df_get, 4 for a Long and 2 for an
// Integer. A wrong width would shift the reads that follow it in the file.
enum : uint32_t {
    GET_LONG = 4, GET_INTEGER = 2,
    FADF_RECORDS = 0x0020u, ONE_DIM = 1,
    SAMPLE_RATE = 44100,
    MB_PLAIN = 0,
    GAME_STATE_QUIT = 10,
    DIR_PLAIN = 0, DIR_HIDDEN = 2,
    MODE_INPUT = 1, RECLEN_NONE = 0xFFFFFFFFu,
    P_GAME_LOG = 0x5761A0u,
    COLOUR_LONGS = 6,
};

// The 32-byte frame holds two variants of 16 bytes. The first carries the prompt. The second, an
// error variant meaning "argument omitted", stands in for the three optional arguments at once.
void message_box(guest_cpu* cpu, uint32_t prompt) {
    gk_frame f(cpu, 32);
    var_set_bstr(f.at(0), gk_lit_bstr_dup(prompt));
    var_set_error(f.at(16), DF_PARAM_MISSING);
    gk_import(cpu, "#595", {f.at(0), MB_PLAIN, f.at(16), f.at(16), f.at(16)});
    // Only the prompt variant owns a string; the error variant has nothing to release.
    var_clear(cpu, f.at(0));
}

// The log procedure takes its text by reference, so a copy of the literal sits in a frame cell
// whose address is passed, and the copy is freed afterwards.
void game_log(guest_cpu* cpu, uint32_t text_lit) {
    gk_frame f(cpu, 4);
    gm_wr32(f.at(0), gk_lit_bstr_dup(text_lit));
    gk_call(cpu, P_GAME_LOG, {f.at(0)});
    gk_import_cd(cpu, "__vbaFreeStr", f.at(0), 0);
}

// Dir(path, attributes) is not empty.
bool exists(guest_cpu* cpu, uint32_t path, uint32_t attr) {
    gk_frame f(cpu, 16);
    // The variant gets its own copy because var_clear releases it, while the caller still owns
    // path and frees it itself.
    var_set_bstr(f.at(0), bstr_dup(path));
    uint32_t found = gk_import(cpu, "#645", {f.at(0), attr});
    var_clear(cpu, f.at(0));
    bool any = !gk_str_eq(found, gk_lit_bstr(lit::EmptyString));
    bstr_free(found);
    return any;
}
}  // namespace

// ---- section 9: stage sounds ----------------------------------------------------------------
int df_stage_sounds(guest_cpu* cpu, df_stage* s) {
    // 1. The sound slots rebuilt: the general effects first.
    gk_form1(cpu, s->me, f1::g_004EF1D0, {});
    gk_form1(cpu, s->me, f1::g_004F5F60, {});
    // 2.
    if (df_count(cpu, s, gd::StageSoundCount, DF_MIN_STAGE_SOUND)) return 1;
    // The "count" cell holds the last index: 2 means three sounds, 0 to 2, and a negative value
    // means none, in which case the array is erased and the loop below does not run.
    const int32_t last = gm_rdi32(gd::StageSoundCount);
    if (last < 0) gk_import(cpu, "__vbaErase", {0, gd::StageSoundSlots});
    else gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 4, gd::StageSoundSlots, VT_I4, ONE_DIM, (uint32_t)last, 0});
    gk_frame f(cpu, 16);   // pack name, file name, buffer bound, sample rate
    const uint32_t pack = f.at(0), name = f.at(4), bound = f.at(8), rate = f.at(12);
    for (int32_t i = 0; i <= last; i++) {
        if (df_raw(cpu, s, name)) return 1;
        df_get(cpu, s, GET_LONG, bound);
        // A buffer bound past what the sound slots hold is brought into range.
        const int32_t b = gm_rdi32(bound);
        // The casts keep the comparison signed, so a negative bound from the file counts as too
        // small and not as a huge unsigned number. A bound already in range is left alone.
        if (b > (int32_t)DF_SOUND_BOUND_MAX || b < (int32_t)DF_SOUND_BOUND_MIN) {
            const int32_t to = b > (int32_t)DF_SOUND_BOUND_MAX ? (int32_t)DF_SOUND_BOUND_MAX : (int32_t)DF_SOUND_BOUND_MIN;
            SDL_Log("jogo: som %d da fase: limite de buffers %d passa a %d", i, b, to);
            gm_wr32(bound, (uint32_t)to);
        }
        // Name and bound have been read by now, so the file position advances equally with sound
        // on or off; only the loading is skipped.
        if (gm_rd16(gd::SoundEnabled) != 0) {
            gk_str_put(pack, gk_lit_bstr_dup(lit::StageSoundPack));
            gm_wr32(rate, SAMPLE_RATE);
            const int32_t slot = gk_form1_i32(cpu, s->me, f1::g_004EE2E0, {pack, name, bound, rate});
            // The slot number is stored under the sound's own index in the file. A zero element
            // address leaves it unrecorded.
            uint32_t e = gk_elem(gk_dyn(gd::StageSoundSlots), i);
            if (e) gm_wr32(e, (uint32_t)slot);
        }
    }
    gk_import_cd(cpu, "__vbaFreeStr", pack, 0);
    gk_import_cd(cpu, "__vbaFreeStr", name, 0);
    return 0;
}

// ---- sections 10 and 11: the message-text file's name, message definitions --------------------
int df_stage_messages(guest_cpu* cpu, df_stage* s) {
    // 3.
    if (df_raw(cpu, s, gd::MessageTextFile)) return 1;
    // 4.
    if (df_count(cpu, s, gd::MessageDefCount, DF_MIN_MESSAGE_DEF)) return 1;
    // This is a last index too. The erase and the ReDim both receive the record descriptor, where
    // the erase of the plain sound array passes 0.
    const int32_t last = gm_rdi32(gd::MessageDefCount);
    if (last < 0)
        gk_import(cpu, "__vbaErase", {lit::MessageDefDescriptor, gd::MessageDefs});
    else
        gk_import(cpu, "__vbaRedim", {FADF_RECORDS, MD::SIZE, gd::MessageDefs, lit::MessageDefDescriptor, ONE_DIM,
                                      (uint32_t)last, 0});
    for (int32_t i = 0; i <= last; i++) {
        const uint32_t d = gk_elem(gk_dyn(gd::MessageDefs), i);
        // The order of these four reads is the file's order. MD::TextSection is not in the file:
        // df_stage_message_texts fills it later by matching SectionName against the section
        // headers.
        if (df_raw(cpu, s, d + MD::PortraitMode)) return 1;
        if (df_text(cpu, s, d + MD::SectionName)) return 1;
        df_get(cpu, s, GET_INTEGER, d + MD::Flag);
        df_get(cpu, s, GET_LONG, d + MD::ShowLimit);
    }
    return 0;
}

// ---- section 12: stage settings -------------------------------------------------------------
int df_stage_settings(guest_cpu* cpu, df_stage* s) {
    // 5.
    df_get(cpu, s, GET_LONG, s->me + me::StageLength);
    df_get(cpu, s, GET_LONG, s->me + me::FieldOffsetY);
    df_get(cpu, s, GET_LONG, s->me + me::SavedValue1DC);
    df_get(cpu, s, GET_LONG, s->me + me::MotionFactor);
    if (df_raw(cpu, s, s->path)) return 1;
    // s->path serves here as a scratch cell for whatever string was read last, so the music name
    // is copied out before the next df_raw reuses the cell.
    gk_str_put(gd::StageMusicFile, bstr_dup(gm_rd32(s->path)));
    // 6. The stage's music must be there when sound is on.
    if (gm_rd16(gd::SoundEnabled) != 0) {
        uint32_t music = bstr_concat(gm_rd32(gd::SoundFolder), gm_rd32(gd::StageMusicFile));
        const bool found = exists(cpu, music, DIR_PLAIN);
        bstr_free(music);
        // Missing music does not stop the read. The quit state is set, the rest of the section is
        // still read, the file is closed and 0 is returned, so the outcome shows only in
        // GameState.
        if (!found) {
            message_box(cpu, lit::StageMusicMissingPrompt);
            gm_wr32(gd::GameState, GAME_STATE_QUIT);
        }
    }
    // 7.
    if (df_raw(cpu, s, s->path)) return 1;
    gk_str_put(gd::DataFileString2, bstr_dup(gm_rd32(s->path)));
    // The six values are read into consecutive cells, at offsets 0, 4, 8, 12, 16 and 20 from
    // DataColorARed, so those cells must stay adjacent.
    for (uint32_t k = 0; k < COLOUR_LONGS; k++) df_get(cpu, s, GET_LONG, gd::DataColorARed + 4 * k);
    // Section 12 is the last one, so the data file is closed here. s->file can then take the
    // number of the message-text file.
    gk_import(cpu, "__vbaFileClose", {(uint32_t)(int32_t)gm_rdi16(s->file)});
    game_log(cpu, lit::StageDataReadLogLine);
    return 0;
}

// ---- the message texts ----------------------------------------------------------------------
namespace {

// A line of the open message-text file, trimmed of spaces (a new BSTR).
uint32_t read_line(guest_cpu* cpu, df_stage* s) {
    // The line lands in s->path, overwriting what it held. The caller owns the trimmed copy and
    // must free it.
    gk_import(cpu, "__vbaLineInputStr", {s->path, (uint32_t)(int32_t)gm_rdi16(s->file)});
    return gk_trim(gm_rd32(s->path));
}
// The result is a 16-bit VB Boolean, so the upper half of the returned word is masked off.
bool at_end(guest_cpu* cpu, df_stage* s) {
    return (gk_import(cpu, "#571", {(uint32_t)(int32_t)gm_rdi16(s->file)}) & 0xFFFFu) != 0;
}
bool starts_section(uint32_t line) {
    uint32_t first = gk_left(line, 1);
    const bool yes = gk_str_eq(first, gk_lit_bstr(lit::MessageSectionOpen));
    bstr_free(first);
    return yes;
}
bool is_header(uint32_t line) {
    uint32_t last = gk_right(line, 1);
    const bool closes = gk_str_eq(last, gk_lit_bstr(lit::MessageSectionClose));
    bstr_free(last);
    return starts_section(line) && closes;
}

// TEXT_LINES is both the starting state and the one left when the file ends inside a section. Only
// NEXT_LINE_HEADER repeats the do loop, with the line already in hand.
enum { TEXT_LINES = 0, NEXT_LINE_HEADER = 1, SECTION_ENDED = 2 };

}  // namespace

// Needs the definitions and the file name from df_stage_messages. Text is linked to definitions by
// index: each header adds a section, and definitions of that name receive its number.
void df_stage_message_texts(guest_cpu* cpu, df_stage* s) {
    const uint32_t me = s->me;
    // 1.
    gm_wr32(me + me::MessageTextSectionHighest, (uint32_t)-1);
    const int32_t last_def = gm_rdi32(gd::MessageDefCount);
    for (int32_t i = 0; i <= last_def; i++) {
        const uint32_t d = gk_elem(gk_dyn(gd::MessageDefs), i);
        // -1 marks a definition without text, and it stays if no header carries its section name.
        if (d) gm_wr32(d + MD::TextSection, (uint32_t)-1);
    }
    // 2. The file of the chosen language, when named and extracted.
    uint32_t path = gk_cat_free(gk_cat_free(bstr_concat(gm_rd32(s->folder), gm_rd32(gd::MessageTextFile)),
                                            gm_rd32(gd::LanguageCode)),
                                gk_lit_bstr(lit::MessageTextExtension));
    const bool named = !gk_str_eq(gm_rd32(gd::MessageTextFile), gk_lit_bstr(lit::EmptyString));
    const bool found = exists(cpu, path, DIR_HIDDEN);
    // A missing file is reported and the function returns normally, with no sections and the
    // definitions still at -1.
    if (!(named && found)) {
        bstr_free(path);
        gk_frame f(cpu, 4);
        gm_wr32(f.at(0), gk_lit_bstr_dup(lit::MessageTextMissing));
        gk_form1(cpu, me, f1::g_0050FB90, {f.at(0)});
        gk_import_cd(cpu, "__vbaFreeStr", f.at(0), 0);
        return;
    }
    // 3.
    game_log(cpu, lit::MessageTextLogLine);
    gk_frame f(cpu, 16);
    var_set_error(f.at(0), DF_PARAM_MISSING);
    gm_wr16(s->file, (uint16_t)gk_import(cpu, "#648", {f.at(0)}));
    gk_import(cpu, "__vbaFileOpen", {MODE_INPUT, RECLEN_NONE, (uint32_t)(int32_t)gm_rdi16(s->file), path});
    bstr_free(path);
    // 4. Sections: a header, then its lines up to an empty line or the next line that opens one.
    while (!at_end(cpu, s)) {
        uint32_t line = read_line(cpu, s);
        int state;
        do {
            state = TEXT_LINES;
            // Lines outside a section end here and are dropped. So is a line that opens like a
            // header but does not close like one: it ends the section before it, yet starts none.
            if (!is_header(line)) break;
            // 5.1 A new section.
            const int32_t top = gm_rdi32(me + me::MessageTextSectionHighest) + 1;
            gm_wr32(me + me::MessageTextSectionHighest, (uint32_t)top);
            gk_import(cpu, "__vbaRedimPreserve", {FADF_RECORDS, MT::SIZE, me + me::MessageTextSections,
                                                  lit::MessageTextSectionDescriptor, ONE_DIM, (uint32_t)top, 0});
            // The element address is taken after the ReDim, which may move the array.
            const uint32_t sec = gk_elem(gk_dyn(me + me::MessageTextSections), top);
            if (!sec) break;
            gm_wr32(sec + MT::LastLine, (uint32_t)-1);
            // Drops the first and last characters: a 7-character header yields the 5 characters
            // from position 2.
            gk_str_put(sec + MT::Name, gk_mid(cpu, line, 2, bstr_len(line) - 2));
            // 5.2 The definitions of that name, letter case aside.
            for (int32_t i = 0; i <= last_def; i++) {
                const uint32_t d = gk_elem(gk_dyn(gd::MessageDefs), i);
                // Several definitions may share one section. If a name occurs twice in the file,
                // the later section overwrites the number.
                if (d && bstr_cmp(gm_rd32(sec + MT::Name), gm_rd32(d + MD::SectionName), 1) == 0)
                    gm_wr32(d + MD::TextSection, (uint32_t)top);
            }
            // 5.3 Its lines.
            while (!at_end(cpu, s) && state == TEXT_LINES) {
                bstr_free(line);
                line = read_line(cpu, s);
                if (starts_section(line)) {
                    // The line is kept, not freed, because the next pass of the do loop must
                    // examine it. A header on the file's last line therefore still gives a
                    // section, without lines.
                    state = NEXT_LINE_HEADER;
                } else if (bstr_len(line) == 0) {
                    // Lines are trimmed on reading, so one of nothing but spaces ends the section
                    // as well.
                    state = SECTION_ENDED;
                } else {
                    // LastLine starts at -1, so the first line goes to index 0. sec stays valid
                    // here because only its own Lines array grows, not the array of sections.
                    const int32_t n = gm_rdi32(sec + MT::LastLine) + 1;
                    gm_wr32(sec + MT::LastLine, (uint32_t)n);
                    gk_import(cpu, "__vbaRedimPreserve",
                              {GK_FADF_STRINGS, 4, sec + MT::Lines, VT_BSTR, ONE_DIM, (uint32_t)n, 0});
                    const uint32_t cell = gk_elem(gk_dyn(sec + MT::Lines), n);
                    if (cell) gk_str_put(cell, bstr_dup(line));
                }
            }
        } while (state == NEXT_LINE_HEADER);
        bstr_free(line);
    }
    // 6.
    gk_import(cpu, "__vbaFileClose", {(uint32_t)(int32_t)gm_rdi16(s->file)});
}
