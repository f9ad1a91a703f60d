// Internal to game/datafiles. The picture table: DirectDraw values the
// loaders pass, the Err-object steps the loader and the reload share, and the
// inversion of marked pictures.
#pragma once
#include <cstdint>
#include "game/datafiles/datafiles.h"
#include "machine/cpu.h"

// Values of the DirectDraw interface the loaders pass (not image data).
enum : uint32_t {
    DF_DESC_SIZE = 232u, DF_PIXELFORMAT_SIZE = 128u,
    DF_DESC_FLAGS = 0x04u, DF_DESC_HEIGHT = 0x08u, DF_DESC_WIDTH = 0x0Cu,
    DF_DESC_KEY_LOW = 0x40u, DF_DESC_KEY_HIGH = 0x44u,
    DF_DESC_PF_FLAGS = 0x4Cu, DF_DESC_PF_BITS = 0x68u, DF_DESC_PF_RED = 0x80u, DF_DESC_PF_GREEN = 0x94u,
    DF_DESC_PF_BLUE = 0xA4u, DF_DESC_PF_ALPHA = 0xB4u,
    DF_DESC_CAPS = 0xC8u, DF_DESC_CAPS2 = 0xCCu,
    DF_PF_BITS = 0x20u,                          // bit count in a DDPIXELFORMAT of its own
    DF_FLAGS_SIZE_CAPS = 7u,                     // caps, height and width valid
    DF_FLAGS_KEY = 0x10000u,                     // source colour key valid
    DF_CAPS_VIDEO_PLAIN = 0x4040u, DF_CAPS_SYSTEM_PLAIN = 0x840u, DF_CAPS_TEXTURE = 0x1000u,
    DF_CAPS_3D_PLAIN = 0x2040u,
    DF_CAPS2_MANAGED = 0x10u,
    DF_KEY_SRCBLT = 8u,
    DF_ROP_DSTINVERT = 0x550009u,
    DF_BLT_ROP_WAIT = 0x01020000u,
    // Methods (vtable offsets).
    DF_DD_CREATESURFACE = 0x1Cu, DF_DD_CREATESURFACEFROMFILE = 0x20u,
    DF_SURF_GETPIXELFORMAT = 0x9Cu, DF_SURF_GETSURFACEDESC = 0xA0u,
    DF_SURF_LOCK = 0xACu, DF_SURF_SETCOLORKEY = 0xBCu, DF_SURF_SETFORECOLOR = 0xD8u,
    DF_SURF_UNLOCK = 0xE4u, DF_SURF_GETLOCKEDARRAY = 0xF8u,
    // Error modes of __vbaOnError.
    DF_ON_ERROR_RESUME = 0xFFFFFFFFu, DF_ON_ERROR_HANDLER = 1u,
    DF_FADF_RECORDS = 0x0020u,                   // feature word of a ReDim of a record array
    DF_BITBLT = 0x0040DE78u,                     // Declare stub of the GDI BitBlt
    // Open For Binary without Len = (the collision-outline cache).
    DF_OPEN_BINARY = 0x20u, DF_RECLEN_NONE = 0xFFFFFFFFu,
};

// On Error through the run-time (mode as __vbaOnError takes it).
void df_on_error(guest_cpu* cpu, uint32_t mode);
// UCase through the run-time (rtcUpperCaseVar); a new BSTR.
uint32_t df_ucase(guest_cpu* cpu, uint32_t b);
// Set cell = DirectDrawObject.CreateSurfaceFromFile(name, desc).
void df_surface_from_file(guest_cpu* cpu, uint32_t cell, uint32_t name, uint32_t desc);
// surface.SetColorKey(source key, {low, high}) with the colour key local at key.
void df_set_key(guest_cpu* cpu, uint32_t surface, uint32_t key, uint32_t value);
// Inverts the colours of surface inside the RECT at rect: a BltFx with the
// raster operation where the device did it at set-up, else the GDI BitBlt on
// the surface's device context.
void df_invert(guest_cpu* cpu, uint32_t me, uint32_t surface, uint32_t rect);

// Procedures of other subsystems called directly.
enum : uint32_t {
    DF_INFLATE = 0x0057F8A0u,     // zlib inflation of a Byte array (&bytes, &plain length): eax the zlib result
    DF_SPLIT = 0x00576270u,       // the field splitter
    DF_TEMP_FOLDER = 0x00577C00u, // the system temporary folder (&result Variant)
    DF_PUMP = 0x00585110u,        // the message pump
};

// ---- stage text fields ----------------------------------------------------------------------
// The seven letters a stage text stores as single bytes and the literal
// that stands for each of them in the String built from the bytes.
struct df_text_letter { uint8_t byte; uint32_t lit; };
extern const df_text_letter g_df_text_letters[7];

// ---- the stage data file --------------------------------------------------------------------
// The stage loader's state that its sections share: Me, its locals in guest
// memory (laid out by df_stage_layout in a block of DF_STAGE_LOCALS bytes of
// the loader's frame) and the loader's redraw after each sprite-set entry.
struct df_stage;
typedef int (*df_entry_done_fn)(guest_cpu* cpu, df_stage* s, int32_t set, int32_t entry);
struct df_stage {
    uint32_t me;
    uint32_t file;     // Integer: the data file's number
    uint32_t folder;   // String: the extraction folder, with its trailing separator
    uint32_t name;     // String: the identification, then the background name
    uint32_t n;        // Long: the length of a Text or Raw field, a discarded Long
    uint32_t rect;     // four Longs: a picture's source rectangle
    uint32_t args;     // four Variants: the rectangle (or missing) for the sprite image loader
    uint32_t path;     // String: a picture's path
    uint32_t flags;    // two Integers: the quad flag False, the load option True
    uint32_t value;    // a Long or Single read and converted
    uint32_t vars;     // three Variants of the background test
    df_entry_done_fn entry_done;  // after each sprite-set entry; non-zero leaves the load
};
enum : uint32_t { DF_STAGE_LOCALS = 196 };
void df_stage_layout(df_stage* s, uint32_t me, uint32_t locals);

enum : uint32_t { DF_PARAM_MISSING = 0x80020004u };  // an omitted optional argument (VT_ERROR)

// Minimum bytes one record takes in the file: a count that promises more
// records than the bytes left can hold marks the file damaged.
enum : uint32_t {
    DF_MIN_SPRITE_SET = 14, DF_MIN_SPRITE_ENTRY = 24, DF_MIN_OBJECT_TYPE = 80, DF_MIN_OBJECT_PART = 56,
};

// Reading helpers; each returns non-zero when the file is damaged, after the
// damaged-file message and GameState 10 (the load must then be left).
int df_stage_damaged(guest_cpu* cpu, df_stage* s);
int df_get(guest_cpu* cpu, df_stage* s, uint32_t bytes, uint32_t addr);     // one Get of `bytes` (0: a String)
int df_text(guest_cpu* cpu, df_stage* s, uint32_t dest);                     // Text(n) into a String variable
int df_raw(guest_cpu* cpu, df_stage* s, uint32_t dest);                      // Raw(n) into a String variable
int df_count(guest_cpu* cpu, df_stage* s, uint32_t cell, uint32_t least);   // a count c, checked against the bytes left

// Sections of the stage data file; each returns non-zero when the load must be left.
int df_stage_header(guest_cpu* cpu, df_stage* s);        // section 1: identification and background
int df_stage_sprite_sets(guest_cpu* cpu, df_stage* s);   // section 2
int df_stage_object_types(guest_cpu* cpu, df_stage* s);  // section 3
int df_stage_scripts(guest_cpu* cpu, df_stage* s);       // section 4
int df_stage_slot_pools(guest_cpu* cpu, df_stage* s);    // section 5
int df_stage_effects(guest_cpu* cpu, df_stage* s);       // section 6
int df_stage_pool_a(guest_cpu* cpu, df_stage* s);        // section 7
int df_stage_pool_b(guest_cpu* cpu, df_stage* s);        // section 8

// Minimum file bytes of the records of sections 4 to 8.
enum : uint32_t {
    DF_MIN_SCRIPT = 8, DF_MIN_INSTRUCTION = 8, DF_MIN_OPERAND = 8, DF_MIN_POOL_ENTRY = 20, DF_MIN_EFFECT_DEF = 20,
    DF_MIN_EFFECT_FRAME = 158, DF_MIN_EFFECT_PATH = 8, DF_MIN_KEYFRAME = 56, DF_MIN_POOL_A_TYPE = 10,
    DF_MIN_POOL_A_PART = 52, DF_MIN_POOL_B_TYPE = 58,
};
// Case bodies of a segment's motion kind (guest addresses of the game's code).
enum : uint32_t {
    DF_MOTION_HOLD = 0x4CD57Au, DF_MOTION_LINEAR = 0x4CD5DBu, DF_MOTION_STEADY = 0x4CD6DEu, DF_MOTION_ACCEL = 0x4CD8B6u,
    DF_MOTION_KINDS = 4,
};
int df_stage_sounds(guest_cpu* cpu, df_stage* s);        // sound reset and section 9
int df_stage_messages(guest_cpu* cpu, df_stage* s);      // sections 10 and 11
int df_stage_settings(guest_cpu* cpu, df_stage* s);      // section 12, the music test, the file closed
void df_stage_message_texts(guest_cpu* cpu, df_stage* s);  // the message-text file, or the missing-texts message

enum : uint32_t {
    DF_MIN_STAGE_SOUND = 8, DF_MIN_MESSAGE_DEF = 14,
    DF_SOUND_BOUND_MAX = 15, DF_SOUND_BOUND_MIN = (uint32_t)-1,   // buffer bounds a stage sound may ask for
};
