// The shared game data laid out as the data map declares it
// (game/common/gamedata_map.h, generated from tools/gamedata): Form1's
// instance and Static block, the fixed and dynamic arrays of the module data,
// of Form1, of its Static block and of the records, and the record
// descriptors of the game image. Every folder's fixtures and the whole-game
// kit take bounds, element sizes and record layouts from here, so that a
// procedure is tested against the memory every other procedure sees.
//
// A cell is named by the map's base ("gd", "me", "st", "slotalloc",
// "rec.ShotRecord", ...) and its offset, the name gamedata.h gives it; `origin`
// is where that base lies: 0 for gd and lit, the Form1 instance for me, the
// Static block for st, the record's address for rec.NAME.
//
//   uint32_t me = gi_form1();
//   gi_form1_statics(me);
//   uint32_t shots = gi_declared_array("me", me, me::PlayerShots);        // data address
//   uint32_t sets = gi_declared_dyn("gd", 0, gd::SpriteSets, 4);          // descriptor, 0 To 3
//   gi_declared_dyn("rec.SpriteSetRecord", kit_sa_data(sets), rec::SpriteSetRecord::Entries, 2);
//
// A test fills elements; it never reshapes an array. One that needs another
// shape on purpose (a damaged count, a lower bound the game never gives)
// says so with gi_misshapen_array / gi_misshapen_dyn.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>
#include "kit/array_desc.h"
#include "game/common/gamedata.h"
#include "game/common/gamedata_map.h"
#include "game/common/gk.h"  // gk_fixed_elem, gk_elem, gk_dyn: the elements as the game addresses them

// The map's row of the array at `off` of `base` (a fixed array's data-pointer
// word, a dynamic array's variable, an inline array's first element); fails
// the test and returns null when there is none.
const gdmap_cell* gi_array_cell(const char* base, uint32_t off);

// Bounds of a fixed or inline array as the map declares them, first dimension
// first; the element size and the feature word a fixed array of this kind has
// at start; and the features ReDim gives a dynamic array of this element
// type (Strings, interfaces or plain data).
struct gi_shape {
    uint32_t elem = 0;
    uint16_t features = 0;
    std::vector<kit_dim> dims;
};
gi_shape gi_declared_shape(const gdmap_cell& c);

// A fixed array as the map declares it, zeroed: its descriptor 12 bytes below
// the data-pointer word at origin + off; returns the data address.
uint32_t gi_declared_array(const char* base, uint32_t origin, uint32_t off);
// Every fixed array of a base at once, as the forms' and modules' data
// descriptors leave them at start.
void gi_declared_arrays(const char* base, uint32_t origin);
// A dynamic array of the cell's element type with `count` zeroed elements
// from 0 (ReDim 0 To count - 1, the bounds the game gives), stored into the
// variable at origin + off; returns the descriptor.
uint32_t gi_declared_dyn(const char* base, uint32_t origin, uint32_t off, uint32_t count);
// The same arrays with other bounds than the game gives them, for tests of
// damaged or unexpected shapes (the element size and kind stay the map's).
uint32_t gi_misshapen_array(const char* base, uint32_t origin, uint32_t off, std::initializer_list<kit_dim> dims);
uint32_t gi_misshapen_dyn(const char* base, uint32_t origin, uint32_t off, std::initializer_list<kit_dim> dims);

// The element count of dimension `dim` (0 the first) of a fixed or inline
// array as the map declares it, and the address just past the last element
// of a fixed array laid out at origin + off (where a write past it would
// land).
uint32_t gi_array_count(const char* base, uint32_t off, int dim = 0);
uint32_t gi_array_end(const char* base, uint32_t origin, uint32_t off);

// Bytes the map's cells of a base reach, rounded up to 0x100: the size of
// Form1's instance ("me") and of its Static block ("st").
uint32_t gi_block_size(const char* base);
// Form1's Static block: zeroed, as big as the map's cells reach, its address
// stored at Me + StaticBlock; returns it.
uint32_t gi_form1_statics(uint32_t me);
// The joystick code tables (declared already) as the game's defaults fill
// them: joystick j's directions 212 + 35j + 0..3 (left, up, right, down),
// its buttons 216 + 35j + b.
void gi_joystick_codes();

// The descriptor the game image holds at the literal `at` of the map
// (RecordDescriptor(NAME): the record descriptor that Erase, record copies
// and ReDim walk; FileDescriptor(NAME): the typed-record Get/Put
// description), built from the map's record layout and written there;
// returns its bytes.
uint32_t gi_record_descriptor(uint32_t at);
// The descriptor template of a local fixed array at the literal `at`
// (ArrayTemplate(T(bounds)) in the map): one or two dimensions, the element
// size, the features of a local fixed array and the bounds, last dimension
// first, from +16, as __vbaAryConstruct2 reads it.
void gi_array_template(uint32_t at);
// The Get/Put description at `at` of a whole one-dimensional fixed array of
// plain elements, read and written with its own array descriptor; returns
// its bytes.
uint32_t gi_array_file_descriptor(uint32_t at, const char* base, uint32_t off);
// The Get/Put description at `at` of a dynamic Byte array (raw bytes in a
// Binary file); returns its bytes.
uint32_t gi_byte_array_file_descriptor(uint32_t at);
// The same descriptors built in the heap: a record's rec_type_info (0 for a
// record with nothing to copy or release), and its Get/Put description
// (false when the record holds what the builder leaves out: Variants,
// objects, arrays of managed records).
uint32_t gi_record_rec_desc(const char* record);
bool gi_record_owner(const char* record, kit_owner* out);
// The map's record of that name (null when there is none) and its fields in
// offset order.
const gdmap_record* gi_record(const char* record);
// Whether the record holds anything the run-time must copy or release
// (Strings, Variants, objects, dynamic arrays, records that do).
bool gi_record_managed(const char* record);
std::vector<const gdmap_cell*> gi_record_fields(const char* record);
