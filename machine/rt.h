// Game run: import binding, host-to-guest calls, fatal errors, exits, traps
// and the crash report. Leaving the game from any depth throws guest_exit,
// which only run_game catches, so every C++ frame in between unwinds.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

struct guest_exit { int code; };  // 1 normal end, 2 fatal error

struct rt_import { const char* dll; const char* name; host_fn fn; };

// The nine binding tables, searched in this order; each ends with a null name.
extern const rt_import g_rt_imports[];        // ThunRTMain, __vbaNew2, DllFunctionCall, __vbaEnd, ExitProcess
extern const rt_import g_rt_imports_file[];   // file numbers and file I/O
extern const rt_import g_rt_imports_vba[];    // strings, objects, Err, conversions
extern const rt_import g_rt_imports_rtc[];    // rtc library functions
extern const rt_import g_rt_imports_var[];    // VARIANT functions
extern const rt_import g_rt_imports_win32[];  // declared Win32, shell and zlib functions
extern const rt_import g_rt_imports_array[];  // arrays and record descriptors
extern const rt_import g_rt_imports_gdi[];    // GDI drawing and window functions
extern const rt_import g_rt_imports_sound[];  // vbogg, winmm

extern uint8_t g_running;  // 1 while the game runs inside run_game
// End-of-run work of the layers above (the run-time library's open files),
// called by run_game once the game has stopped with its result: 0 a normal
// end, 2 a fatal stop. Installed by them; null does nothing.
extern void (*g_rt_run_end)(int result);

int run_game(const char* exe_host_path);                  // 0, 2, or -1 when the loader failed
[[noreturn]] void rt_fatal_nr(guest_cpu* cpu, const char* fmt, ...); // logs as rt_fatal, then throws guest_exit{2} even outside a run
void rt_fatal(guest_cpu* cpu, const char* fmt, ...);     // logs; throws guest_exit{2} while running
void rt_exit(guest_cpu* cpu, uint32_t code);             // logs; throws guest_exit{1} while running
int rt_pump_events();                                     // host_pump(); on quit throws guest_exit{1} while running
void rt_trap(guest_cpu* cpu, uint32_t addr, const char* text);
void rt_div_error(guest_cpu* cpu, uint32_t addr);
uint32_t guest_call(guest_cpu* cpu, uint32_t addr, int n, const uint32_t* values);
uint32_t rt_call(guest_cpu* cpu, uint32_t target, int n, const uint32_t* values);
host_fn rt_find_import(const char* dll, const char* fn);
void rt_dump_trace();
void on_missing(guest_cpu* cpu, const char* name);
void rt_crash_install();     // the SIGSEGV/SIGBUS handler (acts only while g_running)
void rt_bind_imports(struct loader_rec* rec);  // bind every import slot of a loaded image
void rt_prepare_cpu(guest_cpu* cpu);           // TIB page, CPU reset
void rt_reset_stub_memory();                   // forget announced stubs (tests)
void rt_reset_trap_reports();                  // the 64-line trap report limit starts over (tests)

// The frame pump the run-time asks for events; installed by the platform layer.
extern int (*g_rt_pump)();
