// Sound slots: one sound file loaded into several DirectSound buffers, so a
// sound can start again while its earlier starts still sound. Starts walk
// the buffers in rotation without asking any of them for its state.
//
// A buffer that could not be created stays Nothing and a slot may have no
// buffers at all (an upper bound of -1 from a stage file): starting and
// stopping such buffers touches nothing.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "game/media/media.h"
#include "game/media/media_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    LIT_LOG_NEW_SLOT = 0x4103D0u,  // BSTR: game log line of a new slot, before its index
    LIT_MISSING_SOUND = 0x410748u,     // BSTR: before the missing file's name (log and message list)
    LIT_LOG_LOAD = 0x410900u,          // BSTR: game log line of a load, before the file name
    LIT_LOG_BAD_SLOT = 0x410958u,      // BSTR: game log line of a start of a slot that does not exist
    LIT_LOG_RELEASE = 0x41098Cu,       // BSTR: game log line of the release of every slot
    LIT_ALIGN_NUMERATOR = 0x4013C8u,   // Double: block-align expression
    LIT_ALIGN_DENOMINATOR = 0x4026A0u, // Double: block-align expression
};
// Selectors for __vbaOnError: 1 turns on the method's own handler, and -1 (0xFFFFFFFF) is On Error
// Resume Next.
enum : uint32_t {
    ON_ERROR_HANDLER = 1u, ON_ERROR_RESUME_NEXT = 0xFFFFFFFFu,
    QUIT = 10u, ATTR_HIDDEN = 2u,
    FEATURES_INTERFACES = 0x240u,      // an array of interface pointers with an interface identifier
    DSBCAPS_CTRLFREQUENCY_PAN_VOLUME = 0xE0u,
    WAVE_FORMAT_PCM = 1u, FORMAT_CHANNELS = 2u, FORMAT_BITS = 16u,
};
// The two records the loader hands to CreateSoundBufferFromFile.
enum : uint32_t {
    // These are byte offsets into the two records; the values written there are the DSBCAPS_,
    // WAVE_FORMAT_ and FORMAT_ constants above.
    DESC_FLAGS = 4u, DESC_BYTES = 20u,
    FMT_TAG = 0u, FMT_CHANNELS = 2u, FMT_RATE = 4u, FMT_AVG_BYTES = 8u, FMT_BLOCK_ALIGN = 12u, FMT_BITS = 14u,
    FMT_BYTES = 24u,
};
typedef rec::SoundSlotRecord SR;

void on_error(guest_cpu* cpu, uint32_t selector) { gk_import(cpu, "__vbaOnError", {selector}); }

// An index, not a count: -1 means no slots, so loops from 0 to it run zero times and the next load
// makes slot 0.
int32_t highest_slot() { return gm_rdi32(gd::SoundHighestSlot); }
// The address is worked out from the array as it stands now. A ReDim may move the records, so
// fetch it again after one.
uint32_t slot_record(int32_t slot) { return gk_elem(gk_dyn(gd::SoundBuffers), slot); }
// Element i of a slot's buffers (0 when the slot has no such element).
uint32_t buffer_var(uint32_t record, int32_t i) { return record ? gk_elem(gk_dyn(record + SR::Buffers), i) : 0; }

// Takes the address of the variable that holds the buffer, not the interface pointer itself, which
// is read here at the moment of the call.
uint32_t buffer_call(guest_cpu* cpu, uint32_t var, uint32_t member, std::initializer_list<uint32_t> args) {
    return gk_method(cpu, gm_rd32(var), member, args, GK_IFACE_DSBUFFER);
}

// Set var = Nothing: the old buffer is released (the last release frees it).
void set_nothing(guest_cpu* cpu, uint32_t var) { gk_obj_set(cpu, var, 0); }

}  // namespace

// ---- loading -------------------------------------------------------------------------------
void g_004EE2E0(guest_cpu* cpu) {
    // The description and the wave format lie inside the frame, at 32 and 52. The result pointer
    // follows at 76 and the three 16-byte Variants for the name at 80, 96 and 112.
    enum : uint32_t {
        L_REQUEST = 0, L_FOLDER = 4, L_FLAG = 8, L_TEXT = 12, L_DIR = 16, L_DESC = 32, L_FMT = L_DESC + DESC_BYTES,
        L_RESULT = L_FMT + FMT_BYTES, L_TRIM_IN = L_RESULT + 4, L_TRIM_OUT = L_TRIM_IN + 16, L_UPPER = L_TRIM_OUT + 16,
        L_BYTES = L_UPPER + 16,
    };
    const uint32_t me = ARG(0), a_pack = ARG(1), a_file = ARG(2), a_upper = ARG(3), a_rate = ARG(4), a_result = ARG(5);
    gk_frame f(cpu, L_BYTES);
    on_error(cpu, ON_ERROR_HANDLER);
    // The caller gets 0 when the game is already quitting, -1 when the file is not found, and
    // otherwise the index of the new slot.
    int32_t value = 0;

    if (gm_rdi32(gd::GameState) != (int32_t)QUIT) {
        if (gk_log_on()) gk_log_cat(cpu, gk_lit_bstr(LIT_LOG_LOAD), gm_rd32(a_file));

        // A pack name means the file must first be extracted from that pack; an empty one means it
        // lies loose in the sound folder.
        const bool from_pack = bstr_len(gm_rd32(a_pack)) != 0;
        if (from_pack) {
            // The request is the pack, the field separator, the file and the include marker in one
            // string. The extraction method writes the folder it used into L_FOLDER.
            uint32_t request = gk_cat_free(bstr_concat(gm_rd32(a_pack), gk_lit_bstr(lit::FieldSeparator)), gm_rd32(a_file));
            gm_wr32(f.at(L_REQUEST), gk_cat_free(request, gk_lit_bstr(lit::IncludeMarker)));
            gm_wr16(f.at(L_FLAG), GK_FALSE);
            gk_form1_into(cpu, me, f1::g_004A7170, {f.at(L_REQUEST), gd::AppFolder, f.at(L_FLAG)}, f.at(L_FOLDER));
        } else {
            // A copy, because the clean-up at the end frees L_FOLDER on both routes and must not
            // free the global's own string.
            gm_wr32(f.at(L_FOLDER), bstr_dup(gm_rd32(gd::SoundFolder)));
        }
        const uint32_t folder = gm_rd32(f.at(L_FOLDER));

        // Folder and file name are joined with nothing between them, so the path separator has to
        // be part of one of them. The Dir call also matches hidden files and gives an empty string
        // when nothing matches.
        var_set_bstr(f.at(L_DIR), bstr_concat(folder, gm_rd32(a_file)));
        uint32_t found = gk_import(cpu, "#645", {f.at(L_DIR), ATTR_HIDDEN});
        var_clear(cpu, f.at(L_DIR));
        if (bstr_len(found) == 0) {
            if (gk_log_on()) {
                // gk_cat_free uses up only its left string, so the number and the description are
                // still owned here and are freed after the line is logged.
                uint32_t number = gk_int_text(gk_err_number(cpu));
                uint32_t description = gk_err_description(cpu);
                uint32_t line = gk_cat_free(bstr_concat(gk_lit_bstr(LIT_MISSING_SOUND), number), gk_lit_bstr(lit::MissingField));
                line = gk_cat_free(line, description);
                gk_log(cpu, line);
                bstr_free(line);
                bstr_free(description);
                bstr_free(number);
            }
            gm_wr32(f.at(L_TEXT), bstr_concat(gk_lit_bstr(LIT_MISSING_SOUND), gm_rd32(a_file)));
            gk_form1(cpu, me, f1::g_0050FB90, {f.at(L_TEXT)});
            value = -1;
        } else {
            // The slot is added only once the file is known to exist, so a missing file leaves the
            // table unchanged. With slots 0 to 4 in use the new one is 5.
            const int32_t slot = gk_add32(highest_slot(), 1);
            gm_wr32(gd::SoundHighestSlot, (uint32_t)slot);
            // Preserve keeps the earlier slots and their buffers. The added record starts as
            // zeros, so its rotation cursor begins at 0.
            gk_import(cpu, "__vbaRedimPreserve", {0, SR::SIZE, gd::SoundBuffers, lit::SoundSlotDescriptor, 1,
                                                  (uint32_t)slot, 0});

            // DirectSound accepts volume, pan and frequency changes only on buffers created with
            // these flags, and g_004EEAA0 makes all three kinds of call.
            gm_wr32(f.at(L_DESC + DESC_FLAGS), DSBCAPS_CTRLFREQUENCY_PAN_VOLUME);
            gm_wr16(f.at(L_FMT + FMT_TAG), WAVE_FORMAT_PCM);
            gm_wr16(f.at(L_FMT + FMT_CHANNELS), FORMAT_CHANNELS);
            gm_wr32(f.at(L_FMT + FMT_RATE), gm_rd32(a_rate));
            // The quotient travels on the FPU stack, which is why __vbaFpI2 has no arguments; it
            // pops the value and rounds it to 16 bits. PCM wants channels * bits / 8 here, which
            // is 4 for two 16-bit channels.
            fpu_push(cpu, gk_lit_r8(LIT_ALIGN_NUMERATOR) / gk_lit_r8(LIT_ALIGN_DENOMINATOR) * 2.0);
            int16_t align = (int16_t)gk_import(cpu, "__vbaFpI2", {});
            // Bytes per second are the block size times the sample rate: a block of 4 at 22050
            // gives 88200.
            gm_wr32(f.at(L_FMT + FMT_AVG_BYTES), (uint32_t)((int32_t)align * gm_rdi32(a_rate)));
            gm_wr16(f.at(L_FMT + FMT_BLOCK_ALIGN), (uint16_t)align);
            gm_wr16(f.at(L_FMT + FMT_BITS), FORMAT_BITS);

            // Fetched only now, since the ReDim Preserve above may have moved the whole table.
            uint32_t record = slot_record(slot);
            gm_wr32(record + SR::BufferUpper, gm_rd32(a_upper));
            gk_import(cpu, "__vbaRedim", {FEATURES_INTERFACES, 4, record + SR::Buffers, GK_IFACE_DSBUFFER, 1,
                                          gm_rd32(record + SR::BufferUpper), 0});

            // The name is kept trimmed and in upper case, so " ding.wav " is stored as "DING.WAV";
            // anything compared with it needs the same form.
            var_set_bstr(f.at(L_TRIM_IN), bstr_dup(gm_rd32(a_file)));
            gk_import(cpu, "#520", {f.at(L_TRIM_OUT), f.at(L_TRIM_IN)});
            gk_import(cpu, "#528", {f.at(L_UPPER), f.at(L_TRIM_OUT)});
            gk_str_put(record + SR::SoundName, var_to_bstr(cpu, f.at(L_UPPER)));
            for (uint32_t v : {L_TRIM_IN, L_TRIM_OUT, L_UPPER}) var_clear(cpu, f.at(v));

            const int32_t upper = gm_rdi32(record + SR::BufferUpper);
            // Each buffer is created from the file separately, so the file must stay in place
            // until the loop ends. An upper bound of -1 creates none.
            for (int32_t i = 0; i <= upper; i++) {
                uint32_t path = bstr_concat(folder, gm_rd32(a_file));
                gk_method(cpu, gm_rd32(gd::DirectSoundObject), MD_DS_CREATE_FROM_FILE,
                          {path, f.at(L_DESC), f.at(L_FMT), f.at(L_RESULT)}, GK_IFACE_DIRECTSOUND);
                bstr_free(path);
                uint32_t element = buffer_var(slot_record(slot), i);
                // The element takes its own reference before the temporary's is dropped, so the
                // table ends up as the owner of the buffer.
                if (element) gk_obj_set_addref(cpu, element, gm_rd32(f.at(L_RESULT)));
                gk_obj_free(cpu, f.at(L_RESULT));
            }

            if (gk_log_on()) {
                uint32_t number = gk_int_text(highest_slot());
                gk_log_cat(cpu, gk_lit_bstr(LIT_LOG_NEW_SLOT), number);
                bstr_free(number);
            }
            value = highest_slot();
            // Only an extraction folder is handed on here, never the shared sound folder, and only
            // after the last buffer has been read from it.
            if (from_pack) gk_form1(cpu, me, f1::g_004A8250, {f.at(L_FOLDER)});
        }
        bstr_free(found);
        // L_REQUEST stays unset for a loose file and L_TEXT on success, so this relies on the
        // frame starting as zeros.
        for (uint32_t v : {L_REQUEST, L_FOLDER, L_TEXT}) bstr_free(gm_rd32(f.at(v)));
    }
    gm_wr32(a_result, (uint32_t)value);
    f.ret(6, 0);
}

// ---- starting and stopping -----------------------------------------------------------------
void g_004EEAA0(guest_cpu* cpu) {
    // Starts one buffer of a slot. The slot number comes by reference, and position, volume,
    // frequency and pan are optional Variants. A missing one makes no call, so the buffer keeps
    // what an earlier start gave it.
    enum : uint32_t { L_LOCK = 0, L_ZERO = 16, L_BYTES = 32 };
    const uint32_t a_slot = ARG(1), a_flags = ARG(2), a_position = ARG(3), a_volume = ARG(4), a_frequency = ARG(5),
                   a_pan = ARG(6);
    gk_frame f(cpu, L_BYTES);
    on_error(cpu, ON_ERROR_RESUME_NEXT);
    const int32_t slot = gm_rdi32(a_slot);
    // After a release the highest slot is -1, so this test turns away every number.
    if (slot < 0 || slot > highest_slot()) {
        gk_log(cpu, gk_lit_bstr(LIT_LOG_BAD_SLOT));
        f.ret(7, 0);
        return;
    }
    // The lock keeps the table from being resized while record addresses into it are in use. Every
    // path from here must reach the unlock below.
    gk_import(cpu, "__vbaAryLock", {f.at(L_LOCK), gk_dyn(gd::SoundBuffers)});
    uint32_t record = slot_record(slot);
    if (record) {
        // The cursor moves before it is used: with an upper bound of 2 a fresh slot plays buffers
        // 1, 2, 0, 1 and so on. With an upper bound of 0 it always wraps back to 0.
        int32_t cursor = gk_add32(gm_rdi32(record + SR::BufferCursor), 1);
        if (cursor > gm_rdi32(record + SR::BufferUpper)) cursor = 0;
        gm_wr32(record + SR::BufferCursor, (uint32_t)cursor);
        uint32_t buffer = buffer_var(record, cursor);
        if (buffer) {
            if (!var_is_missing(a_position)) {
                var_set_i2(f.at(L_ZERO), 0);
                // Position 0 is a restart, so the buffer is stopped before it is rewound; another
                // position moves it without a stop. The comparison returns a 16-bit Boolean, hence
                // the mask.
                if ((gk_import(cpu, "__vbaVarTstEq", {a_position, f.at(L_ZERO)}) & 0xFFFFu) != 0)
                    buffer_call(cpu, buffer, MD_BUF_STOP, {});
                buffer_call(cpu, buffer, MD_BUF_SET_POSITION, {gk_import(cpu, "__vbaI4Var", {a_position})});
            }
            if (!var_is_missing(a_volume))
                buffer_call(cpu, buffer, MD_BUF_SET_VOLUME, {gk_import(cpu, "__vbaI4Var", {a_volume})});
            if (!var_is_missing(a_frequency))
                buffer_call(cpu, buffer, MD_BUF_SET_FREQUENCY, {gk_import(cpu, "__vbaI4Var", {a_frequency})});
            if (!var_is_missing(a_pan))
                buffer_call(cpu, buffer, MD_BUF_SET_PAN, {gk_import(cpu, "__vbaI4Var", {a_pan})});
            // Play comes last so that the sound begins with its new position, volume, frequency
            // and pan.
            buffer_call(cpu, buffer, MD_BUF_PLAY, {gm_rd32(a_flags)});
        }
    }
    gk_import(cpu, "__vbaAryUnlock", {f.at(L_LOCK)});
    f.ret(7, 0);
}

// Stops all buffers of a slot, because nothing records which of them are sounding. Neither the
// play positions nor the rotation cursor are reset. A bad slot number is ignored without a log
// line.
void g_004EEF50(guest_cpu* cpu) {
    enum : uint32_t { L_LOCK = 0, L_BYTES = 4 };
    const uint32_t me = ARG(0), a_slot = ARG(1);
    gk_frame f(cpu, L_BYTES);
    on_error(cpu, ON_ERROR_RESUME_NEXT);
    const int32_t slot = gm_rdi32(a_slot);
    if (slot < 0 || slot > highest_slot()) {
        f.ret(2, 0);
        return;
    }
    gk_import(cpu, "__vbaAryLock", {f.at(L_LOCK), gk_dyn(gd::SoundBuffers)});
    uint32_t record = slot_record(slot);
    // Without a record the bound is -1 and the loop does not run.
    const int32_t upper = record ? gm_rdi32(record + SR::BufferUpper) : -1;
    for (gk_for l(gk_form1_statics(me) + st::SoundStopLoop, 0, upper); l.test(); l.next()) {
        uint32_t buffer = buffer_var(record, l.i());
        if (buffer) buffer_call(cpu, buffer, MD_BUF_STOP, {});
    }
    gk_import(cpu, "__vbaAryUnlock", {f.at(L_LOCK)});
    f.ret(2, 0);
}

void g_004EF130(guest_cpu* cpu) {
    enum : uint32_t { L_SLOT = 0, L_BYTES = 4 };
    const uint32_t me = ARG(0);
    gk_frame f(cpu, L_BYTES);
    const int32_t highest = highest_slot();
    // The loop cell doubles as the argument, since g_004EEF50 takes the slot by reference.
    for (gk_for l(f.at(L_SLOT), 0, highest); l.test(); l.next()) gk_form1(cpu, me, f1::g_004EEF50, {f.at(L_SLOT)});
    f.ret(1, 0);
}

// ---- releasing ------------------------------------------------------------------------------
void g_004EF1D0(guest_cpu* cpu) {
    const uint32_t me = ARG(0);
    gk_log(cpu, gk_lit_bstr(LIT_LOG_RELEASE));
    // Everything is stopped while the table is still whole; only then are the buffers released,
    // each slot's array erased and finally the table itself.
    gk_form1(cpu, me, f1::g_004EF130, {});
    const int32_t highest = highest_slot();
    for (int32_t s = 0; s <= highest; s++) {
        uint32_t record = slot_record(s);
        if (!record) continue;
        const int32_t upper = gm_rdi32(record + SR::BufferUpper);
        for (int32_t i = 0; i <= upper; i++) {
            uint32_t buffer = buffer_var(slot_record(s), i);
            if (buffer) set_nothing(cpu, buffer);
        }
        gk_import(cpu, "__vbaErase", {0, slot_record(s) + SR::Buffers});
    }
    gk_import(cpu, "__vbaErase", {lit::SoundSlotDescriptor, gd::SoundBuffers});
    // With the voice slot at 0, a later g_00510070 returns at once instead of removing a slot from
    // the emptied table.
    gm_wr32(me + me::MessageVoiceSlot, 0);
    gm_wr32(gd::SoundHighestSlot, (uint32_t)-1);
    RET(1, 0);
}

// The message timer loads each message's voice as the newest slot; when the
// message is over the newest slot goes again, whichever slot that is.
void g_00510070(guest_cpu* cpu) {
    enum : uint32_t { L_SLOT = 0, L_BYTES = 4 };
    const uint32_t me = ARG(0);
    gk_frame f(cpu, L_BYTES);
    // A voice slot of 0 or less counts as no voice, and then nothing is stopped or removed.
    if (gm_rd16(gd::SoundEnabled) == 0 || gm_rdi32(me + me::MessageVoiceSlot) <= 0) {
        f.ret(1, 0);
        return;
    }
    gm_wr32(f.at(L_SLOT), gm_rd32(me + me::MessageVoiceSlot));
    gk_form1(cpu, me, f1::g_004EEF50, {f.at(L_SLOT)});

    // The stop above goes to the remembered slot, but the release goes to the highest one, so the
    // two agree only while the voice is the last sound loaded.
    uint32_t record = slot_record(highest_slot());
    const int32_t upper = record ? gm_rdi32(record + SR::BufferUpper) : -1;
    for (gk_for l(me + me::LoopI, 0, upper); l.test(); l.next()) {
        uint32_t buffer = buffer_var(slot_record(highest_slot()), l.i());
        if (buffer) set_nothing(cpu, buffer);
    }
    // Lowered only after the loop, which finds its record through the highest slot. If that was 5,
    // it becomes 4 and the ReDim Preserve drops record 5.
    const int32_t slot = gk_add32(highest_slot(), -1);
    gm_wr32(gd::SoundHighestSlot, (uint32_t)slot);
    gk_import(cpu, "__vbaRedimPreserve", {0, SR::SIZE, gd::SoundBuffers, lit::SoundSlotDescriptor, 1, (uint32_t)slot, 0});
    gm_wr32(me + me::MessageVoiceSlot, 0);
    f.ret(1, 0);
}
