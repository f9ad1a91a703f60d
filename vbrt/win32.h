// The Windows, shell and zlib functions the game declares (and its user
// control and classes import), answering for one fixed virtual machine:
// Windows 5.1, an 800x600 32-bit display at 96 dpi, the virtual folders
// "C:\TEMP\" and "C:\APPDATA", constant window and device-context handles.
#pragma once
#include <cstdint>
#include "machine/cpu.h"

enum : uint32_t {
    WIN_DESKTOP_HWND = 0x10000u, WIN_GAME_HWND = 0x10001u, WIN_PICTURE_HWND = 0x10002u, WIN_WINDOW_DC = 0x20001u,
    WIN_VERSION = 0x0A280105u,   // GetVersion: 5.1 build 2600
    WIN_SLEEP_MAX_MS = 50,       // Sleep waits at most this long after pumping events
};
enum : int32_t { Z_OK_ = 0, Z_BUF_ERROR_ = -5, Z_DATA_ERROR_ = -3, Z_STORED_MAX = 65535 };

// Host-side zlib pair over guest memory (also used by other layers).
int32_t z_uncompress_guest(uint32_t dst, uint32_t len_addr, uint32_t src, uint32_t src_len); // 0 or -3
int32_t z_compress_guest(uint32_t dst, uint32_t len_addr, uint32_t src, uint32_t src_len);   // 0 or -5
uint64_t z_compress_bound(uint64_t n);                          // n + 5 * floor(n / 65535) + 11
uint32_t z_adler32(const uint8_t* p, uint64_t n);               // the published Adler-32 (start 1)

// Sleep's wait (SDL_Delay unless a test records the waits instead).
extern void (*g_win_sleep)(uint32_t ms);

// Declared functions (stdcall: each removes its arguments).
void sh_GetSpecialFolderPathA(guest_cpu* cpu);  // (hwnd, out, folder, create): "C:\APPDATA"; 1
void sh_GetFolderPathA(guest_cpu* cpu);         // (hwnd, folder, token, flags, out): "C:\APPDATA"; 0
void k_GetVersion(guest_cpu* cpu);              // 0x0A280105
void k_GetTickCount(guest_cpu* cpu);            // the run-time clock (rtc_ticks_ms) in ms
void k_Sleep(guest_cpu* cpu);                   // (ms): pumps events, sleeps min(ms, 50); 0
void k_GetCurrentProcess(guest_cpu* cpu);       // 0xFFFFFFFF
void k_GetCurrentThread(guest_cpu* cpu);        // 0xFFFFFFFE
void k_GetPriorityClass(guest_cpu* cpu);        // (process): 32
void k_SetPriorityClass(guest_cpu* cpu);        // (process, class): 1, no effect
void k_GetThreadPriority(guest_cpu* cpu);       // (thread): 0
void k_SetThreadPriority(guest_cpu* cpu);       // (thread, priority): 1, no effect
void k_GetTempPathA(guest_cpu* cpu);            // (size, buf): "C:\TEMP\"; 8
void k_GetWindowsDirectoryA(guest_cpu* cpu);    // (buf, size): "C:\WINDOWS"; 10
void k_RtlMoveMemory(guest_cpu* cpu);           // (dst, src, n): overlap-safe guest copy; 0; fatal for a range outside guest memory
void u_GetDesktopWindow(guest_cpu* cpu);        // 0x10000
void u_GetFocus(guest_cpu* cpu);                // 0x10001 while the window has the focus, else 0
void u_PeekMessageA(guest_cpu* cpu);            // (msg, hwnd, first, last, remove): pumps events; 0
void u_TranslateMessage(guest_cpu* cpu);        // (msg): 0
void u_DispatchMessageA(guest_cpu* cpu);        // (msg): 0
void u_GetDC(guest_cpu* cpu);                   // (hwnd): 0x20001
void u_ReleaseDC(guest_cpu* cpu);               // (hwnd, dc): 1
void g_GetDeviceCaps(guest_cpu* cpu);           // (dc, index): 800/600/32/1/96, others 0 (logged)
void z_uncompress(guest_cpu* cpu);              // (dst, &dst_len, src, src_len): 0 or -3
void z_compress(guest_cpu* cpu);                // (dst, &dst_len, src, src_len): 0 or -5
