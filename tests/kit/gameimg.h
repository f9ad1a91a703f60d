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
// the name given. Tracing doubles (gi_trace_proc, gi_trace_form1, gi_object
// methods with an argument format) also write one readable line into the
// shared trace, with their by-reference arguments read at call time.
//
// In every test of game code the argument count is checked: after each call
// that game code makes (gk_call, gk_method, gk_form1 ...) to a translated
// procedure or a double (not the caller-cleaned run-time imports), esp must
// be where the callee's convention leaves it; a mismatch fails the test once
// per target, naming it. gi_run checks the same for the procedure a test
// calls. Every call into a procedure of the signature table, and into a
// double standing for one, is checked against its row too (gamesig.h), and
// such doubles take their word count and readings from the row.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>
#include "kit.h"
#include "array_desc.h"
#include "gamelayout.h"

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
// Binds an import slot (slot 0: the next free slot from 0x401078 up; an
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
// vtable slots and thunks alike). Over a procedure of the signature table
// `words` (Me included) must be its row's.
void gi_proc_double(uint32_t addr, const char* name, int words, uint32_t result = 0, gi_hook hook = nullptr);
const std::vector<gi_call>& gi_calls();
std::vector<std::string> gi_call_names();
int gi_call_count(const std::string& name);
void gi_calls_clear();

// ---- tracing doubles and the shared trace ---------------------------------------
// `args` has one character per argument word: for a Form1 slot or an object
// method those after the object, for a procedure all of them. The double
// removes exactly these words (and the object). In the trace line the name is
// followed by the arguments the characters select:
//   '.' not shown           'v' the word (signed)     'f' a Single by value
//   'd' a Double by value (its first word; the second is '.')
//   's' a String by value (its text)                  'a' a ByRef argument's address
//   'L' ByRef Long          'I' ByRef Integer or Boolean   'F' ByRef Single
//   'D' ByRef Double        'S' ByRef String (its text)    'V' ByRef Variant (its value)
// Over a procedure of the signature table (gamesig.h) the count is the row's
// and every letter must read its argument as the row says (a ByVal Integer's
// 'v' shows the 16-bit value): the double reads what the procedure reads.
// Then the hook runs (its value is eax) or the result is returned.
std::vector<std::string>& gi_trace();
void gi_trace_proc(uint32_t addr, const char* name, const char* args, gi_hook hook = nullptr, uint32_t result = 0);
void gi_trace_form1(uint32_t slot, const char* name, const char* args, gi_hook hook = nullptr, uint32_t result = 0);
// An object of a new class whose methods are doubles named "<label>.<name>"
// (label: the class name unless given; IUnknown below them, `size` bytes of
// zeroed instance). A method is given its argument format, or just the
// number of its words after the object; one with `trace` set writes trace
// lines.
struct gi_method {
    uint32_t off;
    const char* name;
    std::string args;
    gi_hook hook;
    uint32_t result;
    bool trace;
    gi_method(uint32_t o, const char* n, const char* a, gi_hook h = nullptr, uint32_t r = 0, bool t = false)
        : off(o), name(n), args(a), hook(std::move(h)), result(r), trace(t) {}
    gi_method(uint32_t o, const char* n, int words, uint32_t r = 0, gi_hook h = nullptr)
        : off(o), name(n), args((size_t)words, '.'), hook(std::move(h)), result(r), trace(false) {}
};
uint32_t gi_object(const char* cls, std::initializer_list<gi_method> methods, uint32_t size = 64,
                   const char* label = nullptr);
// A double over one method of an existing object (its vtable entry at `off`;
// Form1's with gi_form1_double): named `name`, `words` argument words after
// the object (over one of Form1's procedures, its row's), no trace line.
void gi_method_double(uint32_t obj, uint32_t off, const char* name, int words, gi_hook hook = nullptr,
                      uint32_t result = 0);
void gi_form1_double(uint32_t off, const char* name, int words, gi_hook hook = nullptr, uint32_t result = 0);
// The first trace index at or after `start` holding `line` (the size when none),
// and the lines from the first `from` up to, not including, the next `until`.
size_t gi_trace_find(const std::string& line, size_t start = 0);
std::vector<std::string> gi_trace_slice(const std::string& from, const std::string& until, size_t start = 0);
// The kit keeps the texts of names it is given for the life of the process.
const char* gi_name(const std::string& name);

// The program's path for benchmarks: the argument-count and call checks off.
void gi_checks_off();

// ---- running a procedure, frame cap ----------------------------------------------
// Calls a translated procedure as the game would (args pushed, fake return
// address) and expects it to remove exactly its arguments. A guest_exit (End,
// a fatal error), the frame cap and the call check's stop at a bad argument
// (gamesig.h) end the call; `exit` is its code (0 when it returned), `capped`
// whether the frame cap stopped it, `stopped` whether the call check did.
struct gi_result { uint32_t eax; int exit; bool capped; bool stopped; };
gi_result gi_run(uint32_t target, std::initializer_list<uint32_t> args);
gi_result gi_run_v(uint32_t target, const std::vector<uint32_t>& args);
// A test's per-frame double calls gi_frame_tick with where it stands; past
// the cap (GI_FRAME_CAP_DEFAULT unless gi_frame_cap sets another) the test
// fails, naming `where`, the frame and the last trace lines, and the run is
// left. gi_frames() counts the frames since gi_machine().
enum : int { GI_FRAME_CAP_DEFAULT = 3000 };
void gi_frame_cap(int frames);
int gi_frame_tick(const char* where);
int gi_frames();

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
// Overrides one slot of Form1's vtable; a recording double put there stands
// for the slot's procedure (its words are checked against the row).
void gi_form1_slot(uint32_t offset, uint32_t target);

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
// The fake clock. gi_clock(ms) sets it and puts GetTickCount (Declare and
// import) and the run-time's own clock on it: Timer, Now, Date$ and Time$ read
// the local time GI_LOCAL_START_* at fake ms 0 plus the fake milliseconds, so
// that Randomize Timer seeds Rnd the same way in every run (gi_machine() gives
// the run-time its host tick clock and its starting Rnd state back, with Now,
// Date$ and Time$ at GI_LOCAL_START_*, so that no test sees the day it runs).
// gi_fake_clock(ms) also puts a DirectX7 object whose TickCount reads it into
// DirectXObject and the frame pacing's sleep on it (a sleep advances the
// clock), and makes it a watched clock: read three times without other work
// it moves on by 1 ms, as a real one does.
enum : int { GI_LOCAL_START_YEAR = 2004, GI_LOCAL_START_MONTH = 6, GI_LOCAL_START_DAY = 15,
             GI_LOCAL_START_SECOND = 14 * 3600 + 30 * 60 };   // 15 Jun 2004, 14:30:00
void gi_clock(uint32_t ms);
void gi_fake_clock(uint32_t ms);
// The same watched fake clock behind GetTickCount, the pacing sleep and the
// real DirectX7 object's TickCount (for runs without doubles of DirectX).
void gi_fake_clock_dx(uint32_t ms);
uint32_t& gi_now();                         // the fake clock (ms); tests may move it
uint32_t& gi_slept();                       // ms given to the fake sleep (tests may reset it)
void gi_rnd_seed(uint32_t seed);            // the run-time's 24-bit Rnd state
// The k-th value of one fixed irregular sequence in [0, 1) for Rnd doubles
// (it repeats after 13 draws): distinct values, each exact in a Single, none
// 0, 0.25, 0.5 or 0.75, so that the order of draws, a dropped or an extra draw, a
// swapped pair and the scaling of a draw all show in what the code does.
double gi_rnd_irregular(uint32_t k);
void gi_key(int dik, bool down);            // the emulated DirectInput key state
int gi_pumps();                             // platform event pumps since gi_machine()
int gi_presents();                          // frames presented since gi_machine() (none reach a window)
const uint8_t* gi_frame(int* w, int* h);    // RGBA bytes of the last presented frame, or null
