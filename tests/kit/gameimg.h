// The game-image kit for tests of translated game procedures: a fresh machine
// with every translated procedure registered, import slots bound by name
// (to the real host functions or to recording doubles), literals at chosen
// addresses, the Declare machinery, a Form1 instance with its vtable, module
// globals, arrays, and seams for clock, Rnd, input and presentation.
//
//   class MyTest : public GameTest {};            // gi_machine() + standard imports
//   TEST_F(MyTest, Something) {
//       gi_lit_bstr(0x40FD9C, "");                // a literal of the image
//       gi_proc_double(0x585CB0, "exists", 2, 0xFFFF);  // over a translated procedure
//       uint32_t me = gi_form1();                 // Form1 with the game's slot map
//       kit_call(0x585170, {...});
//       EXPECT_EQ(gi_call_names(), (std::vector<std::string>{"exists", ...}));
//   }
//
// Recording doubles log every call (name and argument words) into one list in
// call order, remove their arguments and answer with their result (or run a
// hook). Import doubles are named after the import; procedure doubles after
// the name given.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>
#include "kit.h"
#include "array_desc.h"

struct gi_call {
    std::string name;
    std::vector<uint32_t> args;
};
typedef std::function<uint32_t(guest_cpu* cpu, const std::vector<uint32_t>& args)> gi_hook;

// ---- machine -------------------------------------------------------------------
// kit_machine(), every translated procedure registered, the import list empty,
// recorded calls and doubles forgotten, the files of the run-time closed.
void gi_machine();

// ---- imports -------------------------------------------------------------------
// Binds an import slot (slot 0: the next free slot from 0x401000 up; an
// import already bound keeps its slot) to fn and enters it in the import
// list; returns the slot.
uint32_t gi_import_fn(const char* name, host_fn fn, uint32_t slot = 0);
// The same with the real host function of the run-time binding tables
// (MSVBVM60 names and "#ordinal" keys); fails the test when there is none.
uint32_t gi_import(const char* name, uint32_t slot = 0);
// A recording double: logs (name, `words` argument words), removes ret + words
// (0 words for caller-cleaned), eax = result or the hook's value.
uint32_t gi_import_double(const char* name, int words, uint32_t result = 0, gi_hook hook = nullptr, uint32_t slot = 0);
// The imports nearly every game procedure needs: __vbaHresultCheckObj,
// __vbaSetSystemError, string, Variant and file basics, DllFunctionCall
// (through the kit's Declare seam) and its jump stub at 0x408300.
void gi_imports_std();

// ---- recording doubles -------------------------------------------------------------
uint32_t gi_double_thunk(const char* name, int words, uint32_t result = 0, gi_hook hook = nullptr); // host thunk
// Registers a double over a translated procedure's address (for direct calls,
// vtable slots and thunks alike).
void gi_proc_double(uint32_t addr, const char* name, int words, uint32_t result = 0, gi_hook hook = nullptr);
const std::vector<gi_call>& gi_calls();
std::vector<std::string> gi_call_names();
int gi_call_count(const std::string& name);
void gi_calls_clear();

// ---- Declare stubs -------------------------------------------------------------
// Writes the Declare descriptor of every Declare stub of the game at stub - 0x18
// (DLL and function names in the image scratch area). DllFunctionCall is
// recorded as "DllFunctionCall" and binds through the real run-time unless a
// declared function has a double.
void gi_declares();
void gi_declare_double(const char* fn, int words, uint32_t result = 0, gi_hook hook = nullptr);

// ---- literals ------------------------------------------------------------------
void gi_lit_bstr(uint32_t addr, const char* utf8);    // length word at addr - 4, text, NUL unit
void gi_lit_r4(uint32_t addr, float v);
void gi_lit_r8(uint32_t addr, double v);
void gi_lit_jump(uint32_t table, std::initializer_list<uint32_t> targets);

// ---- Form1 ---------------------------------------------------------------------
// The main form's class with the game's complete slot map (slots lead to the
// procedures, IUnknown/IDispatch stubs below) and one zeroed instance of
// `size` bytes; sets g_cls_form1 and g_form1 and returns the instance.
uint32_t gi_form1(uint32_t size = 0x1400);
void gi_form1_slot(uint32_t offset, uint32_t target);  // overrides one slot of Form1's vtable

// ---- globals and arrays --------------------------------------------------------------
void gi_str(uint32_t var, const char* utf8);           // String variable := new BSTR (old not freed)
std::string gi_read_str(uint32_t var);                 // text of the String variable at var
// A fixed array named by `at` (a module global or Me + offset: the data-pointer
// word, its inline descriptor 12 bytes below), with a zeroed data block;
// returns the data address.
uint32_t gi_fixed_array(uint32_t at, uint32_t cb, std::initializer_list<kit_dim> dims);
// A dynamic array stored into the variable at `var`; returns the descriptor.
uint32_t gi_dyn_array(uint32_t var, uint32_t cb, std::initializer_list<kit_dim> dims, uint16_t features = 0x0080);
uint32_t gi_var_str(const char* utf8);                 // a String Variant (small heap)
uint32_t gi_var_missing();                             // an omitted optional Variant
std::string gi_var_text(uint32_t var);                 // String form of a String Variant

// ---- seams -----------------------------------------------------------------------
void gi_clock(uint32_t ms);                 // GetTickCount (Declare and import) answers ms from now on
void gi_rnd_seed(uint32_t seed);            // the run-time's 24-bit Rnd state
void gi_key(int dik, bool down);            // the emulated DirectInput key state
int gi_pumps();                             // platform event pumps since gi_machine()
int gi_presents();                          // frames presented since gi_machine() (none reach a window)
const uint8_t* gi_frame(int* w, int* h);    // RGBA bytes of the last presented frame, or null
