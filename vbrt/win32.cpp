// Declared Windows, shell and zlib functions.
// Emulates: the handful of kernel32, user32, gdi32, shell32, shfolder and
// msvbvm60 functions the game declares, each with the fixed answer of one
// virtual machine (Windows 5.1, 800x600x32 at 96 dpi, the virtual folders,
// constant handles, the focus as the platform reports it); waiting and
// message functions pump the host's events.
// The zlib pair uses the zlib stream format: uncompress through stb_image's
// zlib decoder, compress by writing stored (uncompressed) deflate blocks.
// Subset: priorities never change, no message ever waits, GetDeviceCaps
// knows six indices. Left out: every other Win32 function.
#include "vbrt/win32.h"
#include "vbrt/datetime.h"
#include "platform/host.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include <SDL2/SDL.h>
#include <stb_image.h>
#include <climits>
#include <cstring>
#include <vector>

static const char k_appdata[] = "C:\\APPDATA";
static const char k_temp[] = "C:\\TEMP\\";
static const char k_windows[] = "C:\\WINDOWS";

// Writes a fixed text and its NUL into guest memory.
static void put_text(uint32_t out, const char* s, const char* who) {
    gmem_write(out, s, strlen(s) + 1, who);
}

void sh_GetSpecialFolderPathA(guest_cpu* cpu) {
    put_text(ARG(1), k_appdata, "SHGetSpecialFolderPathA");
    RET(4, 1);
}

void sh_GetFolderPathA(guest_cpu* cpu) {
    put_text(ARG(4), k_appdata, "SHGetFolderPathA");
    RET(5, 0);
}

void k_GetVersion(guest_cpu* cpu) { RET(0, WIN_VERSION); }
void k_GetTickCount(guest_cpu* cpu) { RET(0, (uint32_t)rtc_ticks_ms()); }

void (*g_win_sleep)(uint32_t ms) = SDL_Delay;

void k_Sleep(guest_cpu* cpu) {
    uint32_t ms = ARG(0);
    rt_pump_events();
    g_win_sleep(ms < WIN_SLEEP_MAX_MS ? ms : (uint32_t)WIN_SLEEP_MAX_MS);
    RET(1, 0);
}

void k_GetCurrentProcess(guest_cpu* cpu) { RET(0, 0xFFFFFFFFu); }
void k_GetCurrentThread(guest_cpu* cpu) { RET(0, 0xFFFFFFFEu); }
void k_GetPriorityClass(guest_cpu* cpu) { RET(1, 32); }
void k_SetPriorityClass(guest_cpu* cpu) { RET(2, 1); }
void k_GetThreadPriority(guest_cpu* cpu) { RET(1, 0); }
void k_SetThreadPriority(guest_cpu* cpu) { RET(2, 1); }

// As Windows does: a buffer too small for the text and its NUL receives
// nothing and the answer is the size needed.
void k_GetTempPathA(guest_cpu* cpu) {
    uint32_t size = ARG(0), buf = ARG(1);
    uint32_t n = (uint32_t)strlen(k_temp);
    if (size < n + 1) { RET(2, n + 1); return; }
    put_text(buf, k_temp, "GetTempPathA");
    RET(2, n);
}

void k_GetWindowsDirectoryA(guest_cpu* cpu) {
    uint32_t buf = ARG(0), size = ARG(1);
    uint32_t n = (uint32_t)strlen(k_windows);
    if (size < n + 1) { RET(2, n + 1); return; }
    put_text(buf, k_windows, "GetWindowsDirectoryA");
    RET(2, n);
}

// A range outside guest memory would have been an access violation on
// Windows: here it stops the run instead of silently copying nothing.
void k_RtlMoveMemory(guest_cpu* cpu) {
    uint32_t dst = ARG(0), src = ARG(1), n = ARG(2);
    if (gmem_move(dst, src, n, "RtlMoveMemory") != 0)
        rt_fatal(cpu, "RtlMoveMemory: intervalo inválido (%u bytes de 0x%08x para 0x%08x)", n, src, dst);
    RET(3, 0);
}

void u_GetDesktopWindow(guest_cpu* cpu) { RET(0, WIN_DESKTOP_HWND); }
// The game window while it has the keyboard focus, else no window.
void u_GetFocus(guest_cpu* cpu) { RET(0, g_host_focused ? WIN_GAME_HWND : 0u); }

void u_PeekMessageA(guest_cpu* cpu) {
    rt_pump_events();
    RET(5, 0);
}

void u_TranslateMessage(guest_cpu* cpu) { RET(1, 0); }
void u_DispatchMessageA(guest_cpu* cpu) { RET(1, 0); }
void u_GetDC(guest_cpu* cpu) { RET(1, WIN_WINDOW_DC); }
void u_ReleaseDC(guest_cpu* cpu) { RET(2, 1); }

void g_GetDeviceCaps(guest_cpu* cpu) {
    uint32_t index = ARG(1), v;
    switch (index) {
    case 8: v = 800; break;         // HORZRES
    case 10: v = 600; break;        // VERTRES
    case 12: v = 32; break;         // BITSPIXEL
    case 14: v = 1; break;          // PLANES
    case 88: case 90: v = 96; break; // LOGPIXELSX, LOGPIXELSY
    default:
        SDL_Log("win32: GetDeviceCaps(%u) não mapeado -> 0", index);
        v = 0;
    }
    RET(2, v);
}

// ---- zlib ------------------------------------------------------------------

uint32_t z_adler32(const uint8_t* p, uint64_t n) {
    enum : uint32_t { ADLER_MOD = 65521u, ADLER_RUN = 5552u };  // largest run without 32-bit overflow
    uint32_t a = 1, b = 0;
    while (n > 0) {
        uint32_t run = n < ADLER_RUN ? (uint32_t)n : ADLER_RUN;
        n -= run;
        while (run--) { a += *p++; b += a; }
        a %= ADLER_MOD;
        b %= ADLER_MOD;
    }
    return (b << 16) | a;
}

uint64_t z_compress_bound(uint64_t n) { return n + 5 * (n / Z_STORED_MAX) + 11; }

int32_t z_uncompress_guest(uint32_t dst, uint32_t len_addr, uint32_t src, uint32_t src_len) {
    if (!gmem_range(len_addr, 4, "uncompress")) return Z_DATA_ERROR_;
    uint32_t cap = gm_rd32(len_addr);
    const uint8_t* in = gmem_range(src, src_len, "uncompress");
    uint8_t* out = gmem_range(dst, cap, "uncompress");
    if (!in || !out || src_len > (uint32_t)INT_MAX) return Z_DATA_ERROR_;
    int olen = cap > (uint32_t)INT_MAX ? INT_MAX : (int)cap;
    int got = stbi_zlib_decode_buffer((char*)out, olen, (const char*)in, (int)src_len);
    if (got < 0) return Z_DATA_ERROR_;
    gm_wr32(len_addr, (uint32_t)got);
    return Z_OK_;
}

int32_t z_compress_guest(uint32_t dst, uint32_t len_addr, uint32_t src, uint32_t src_len) {
    if (!gmem_range(len_addr, 4, "compress")) return Z_BUF_ERROR_;
    uint64_t n = src_len;
    if ((uint64_t)gm_rd32(len_addr) < z_compress_bound(n)) return Z_BUF_ERROR_;
    const uint8_t* in = gmem_range(src, n, "compress");
    if (!in) return Z_BUF_ERROR_;
    uint64_t blocks = n == 0 ? 1 : (n + Z_STORED_MAX - 1) / Z_STORED_MAX;
    std::vector<uint8_t> z;
    z.reserve((size_t)(2 + 5 * blocks + n + 4));
    z.push_back(0x78);
    z.push_back(0x01);
    uint64_t done = 0;
    do {
        uint64_t left = n - done;
        uint32_t len = left < (uint64_t)Z_STORED_MAX ? (uint32_t)left : (uint32_t)Z_STORED_MAX;
        z.push_back(left < 65536 ? 1 : 0);
        z.push_back((uint8_t)len);
        z.push_back((uint8_t)(len >> 8));
        z.push_back((uint8_t)~len);
        z.push_back((uint8_t)(~len >> 8));
        z.insert(z.end(), in + done, in + done + len);
        done += len;
    } while (done < n);
    uint32_t ad = z_adler32(in, n);
    for (int s = 24; s >= 0; s -= 8) z.push_back((uint8_t)(ad >> s));
    if (gmem_write(dst, z.data(), z.size(), "compress") != 0) return Z_BUF_ERROR_;
    gm_wr32(len_addr, (uint32_t)z.size());
    return Z_OK_;
}

void z_uncompress(guest_cpu* cpu) {
    RET(4, (uint32_t)z_uncompress_guest(ARG(0), ARG(1), ARG(2), ARG(3)));
}

void z_compress(guest_cpu* cpu) {
    RET(4, (uint32_t)z_compress_guest(ARG(0), ARG(1), ARG(2), ARG(3)));
}
