// The entry stub, the thunk and vtable routing helpers and the Declare stubs.
#include <SDL.h>
#include "game/common/gk.h"
#include "game/mainloop/mainloop_internal.h"

// Hands control to the run time with the project header; ThunRTMain ends the
// run itself, so the stub only returns when a test double answers instead.
void g_004087A4(guest_cpu* cpu) {
    // The address is read from the slot at call time, so the slot must be filled before this runs,
    // and whatever it holds then is what gets called. ML_ENTRY_RET is the guest return address the
    // call is made with.
    gk_call_r(cpu, gm_rd32(ML_THUNRTMAIN_SLOT), ML_ENTRY_RET, {ML_PROJECT_HEADER});
    cpu->esp += 4;
}

// Adjusts the first stack argument in place and then runs the target as a jump, not a call. With
// an argument of 0x1034 and an imm of 0x34 the target sees 0x1000. The subtraction is unsigned and
// wraps, so an imm of 0xFFFFFFFF adds 1.
void ml_thunk_run(guest_cpu* cpu, const ml_thunk* t) {
    // At entry esp points at the return address, which puts the first argument one word above it.
    uint32_t a = cpu->esp + 4;
    gm_wr32(a, gm_rd32(a) - t->imm);
    // No new return address is set up here. The target finds the caller's own stack and returns
    // past the thunk.
    dispatch_call(cpu, t->target);
}

// Scans from the first row for an exact address, so the earlier row wins if an address occurs
// twice. The result points into the static table and must not be freed; null means the address is
// no thunk.
const ml_thunk* ml_thunk_find(uint32_t addr) {
    for (int i = 0; i < ML_THUNK_COUNT; i++)
        if (g_ml_thunks[i].addr == addr) return &g_ml_thunks[i];
    return nullptr;
}

// The offset is compared as the table stores it. For ML_DRAWN that is without ML_DRAWN_BASE, which
// only ml_vtable_fill adds, so the slot at ML_DRAWN_BASE + 8 is looked up as 8. A result of 0
// means no row matches.
uint32_t ml_slot_target(int object, uint32_t offset) {
    for (int i = 0; i < ML_VTABLE_SLOTS; i++)
        if (g_ml_slots[i].object == object && g_ml_slots[i].offset == offset) return g_ml_slots[i].target;
    return 0;
}

static_assert((uint32_t)drawnc::g_0057FCA0 == (uint32_t)ML_DRAWN_BASE, "the control's first slot is its base");

// Writes the object's targets into a guest vtable and returns how many were written, 0 when the
// object has no rows. Slots without a row keep their old contents. The vtable must reach past the
// base plus the object's highest offset.
int ml_vtable_fill(int object, uint32_t vtable) {
    uint32_t base = object == ML_DRAWN ? (uint32_t)ML_DRAWN_BASE : 0u;
    int n = 0;
    for (int i = 0; i < ML_VTABLE_SLOTS; i++) {
        // The table mixes the rows of different objects, so the whole of it is walked.
        if (g_ml_slots[i].object != object) continue;
        gm_wr32(vtable + base + g_ml_slots[i].offset, g_ml_slots[i].target);
        n++;
    }
    return n;
}

// ---- Declare stubs -------------------------------------------------------------
// A non-zero cache word is jumped to at once. Otherwise DllFunctionCall binds
// the function from the descriptor 0x18 bytes before the stub (this system's
// DllFunctionCall keeps its own cache and leaves the word 0), and the function
// runs on the caller's stack: it returns straight to the caller.
void ml_declare_run(guest_cpu* cpu, uint32_t stub, uint32_t cache) {
    uint32_t fn = gm_rd32(cache);
    // For the stub at 0x0040D100 the descriptor is at 0x0040D0E8 and the return address is
    // 0x0040D117. The result is not stored in the cache word here, so while that word stays 0 each
    // call binds again.
    if (!fn) fn = gk_call_r(cpu, ML_DLLCALL_STUB, stub + 0x17u, {stub - 0x18u});
    // The stack must be just as the caller left it, return address on top and arguments above, or
    // the function would read the wrong words.
    dispatch_call(cpu, fn);
}

// Each row holds stub address, cache word, library and function name, in ascending stub order.
// Binding goes by the guest descriptor, not by these names. Code that reads the names must allow
// for null.
const ml_declare g_ml_declares[ML_DECLARE_COUNT] = {
    {0x0040D100u, 0x588F2Cu, "vbogg", "InitOgg"},
    {0x0040D144u, 0x588F38u, "vbogg", "PlayOggFile"},
    {0x0040D18Cu, 0x588F44u, "vbogg", "OggIsPlaying"},
    {0x0040D1CCu, 0x588F50u, "vbogg", "StopOgg"},
    {0x0040D210u, 0x588F5Cu, "vbogg", "UpdateOgg"},
    {0x0040D258u, 0x588F68u, "vbogg", "CloseOgg"},
    {0x0040D2A0u, 0x588F74u, "vbogg", "SetOggVolume"},
    {0x0040D33Cu, 0x588F8Cu, "user32", "GetDesktopWindow"},
    {0x0040D384u, 0x588F98u, "user32", "GetWindowRect"},
    {0x0040D424u, 0x588FB0u, "kernel32", "GetTickCount"},
    {0x0040D4F8u, 0x588FD4u, "kernel32", "GetTempPathA"},
    {0x0040DC50u, 0x588FE4u, "kernel32", "GetCurrentThread"},
    {0x0040DC9Cu, 0x588FF0u, "kernel32", "GetCurrentProcess"},
    {0x0040DCE8u, 0x588FFCu, "kernel32", "SetThreadPriority"},
    {0x0040DD34u, 0x589008u, "kernel32", "SetPriorityClass"},
    {0x0040DD80u, 0x589014u, "kernel32", "GetThreadPriority"},
    {0x0040DDE8u, 0x589020u, "kernel32", "GetPriorityClass"},
    {0x0040DE2Cu, 0x58902Cu, "user32", "GetFocus"},
    {0x0040DE78u, 0x589038u, "gdi32", "BitBlt"},
    {0x0040EA18u, 0x589048u, "shell32", "SHGetSpecialFolderPathA"},
    {0x0040F710u, 0x589060u, "kernel32", "GetVersion"},
    {0x0040F750u, 0x58906Cu, "user32", "GetDC"},
    {0x0040F794u, 0x589078u, "user32", "ReleaseDC"},
    {0x0040F7DCu, 0x589084u, "gdi32", "GetDeviceCaps"},
    {0x0040FC18u, 0x58909Cu, "kernel32", "RtlMoveMemory"},
    {0x0040FC6Cu, 0x5890A8u, "zlib", "compress"},
    {0x0040FCB0u, 0x5890B4u, "zlib", "uncompress"},
    {0x0040FDE4u, 0x5890C0u, "user32", "PeekMessageA"},
    {0x0040FE30u, 0x5890CCu, "user32", "TranslateMessage"},
    {0x0040FE7Cu, 0x5890D8u, "user32", "DispatchMessageA"},
    {0x0041025Cu, 0x5890F0u, "gdi32", "TextOutA"},
    {0x0041035Cu, 0x589120u, "gdi32", "SetBkMode"},
    {0x004103A0u, 0x58912Cu, "gdi32", "CreateFontA"},
    {0x0041040Cu, 0x589138u, "gdi32", "SetBkColor"},
    {0x00410454u, 0x589144u, "gdi32", "SetTextColor"},
    {0x00410534u, 0x589168u, "gdi32", "DeleteObject"},
    {0x0041057Cu, 0x589174u, "gdi32", "SelectObject"},
    {0x004105CCu, 0x589180u, "gdi32", "GetTextExtentPoint32A"},
    {0x00413AA4u, 0x589198u, "gdi32", "CreateRoundRectRgn"},
    {0x00413AECu, 0x5891A4u, "user32", "SetWindowRgn"},
    {0x0042AA10u, 0x5891C4u, nullptr, nullptr},  // named only by its descriptor
    {0x0042AA5Cu, 0x5891D0u, "user32", "UpdateLayeredWindow"},
};

// The stubs repeat the address pair of their table row as constants, so a changed address has to
// be changed in both places.
void g_0040D100(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040D100u, 0x588F2Cu); }
void g_0040D144(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040D144u, 0x588F38u); }
void g_0040D18C(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040D18Cu, 0x588F44u); }
void g_0040D1CC(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040D1CCu, 0x588F50u); }
void g_0040D210(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040D210u, 0x588F5Cu); }
void g_0040D258(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040D258u, 0x588F68u); }
void g_0040D2A0(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040D2A0u, 0x588F74u); }
// GetDesktopWindow takes no arguments, yet the stub has the same form as the rest, because
// ml_declare_run never looks at the arguments.
void g_0040D33C(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040D33Cu, 0x588F8Cu); }
void g_0040D384(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040D384u, 0x588F98u); }
void g_0040D424(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040D424u, 0x588FB0u); }
void g_0040D4F8(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040D4F8u, 0x588FD4u); }
void g_0040DC50(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040DC50u, 0x588FE4u); }
void g_0040DC9C(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040DC9Cu, 0x588FF0u); }
void g_0040DCE8(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040DCE8u, 0x588FFCu); }
void g_0040DD34(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040DD34u, 0x589008u); }
void g_0040DD80(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040DD80u, 0x589014u); }
void g_0040DDE8(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040DDE8u, 0x589020u); }
void g_0040DE2C(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040DE2Cu, 0x58902Cu); }
void g_0040DE78(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040DE78u, 0x589038u); }
void g_0040EA18(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040EA18u, 0x589048u); }
void g_0040F710(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040F710u, 0x589060u); }
void g_0040F750(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040F750u, 0x58906Cu); }
void g_0040F794(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040F794u, 0x589078u); }
void g_0040F7DC(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040F7DCu, 0x589084u); }
void g_0040FC18(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040FC18u, 0x58909Cu); }
void g_0040FC6C(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040FC6Cu, 0x5890A8u); }
void g_0040FCB0(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040FCB0u, 0x5890B4u); }
void g_0040FDE4(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040FDE4u, 0x5890C0u); }
void g_0040FE30(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040FE30u, 0x5890CCu); }
void g_0040FE7C(guest_cpu* cpu) { ml_declare_run(cpu, 0x0040FE7Cu, 0x5890D8u); }
void g_0041025C(guest_cpu* cpu) { ml_declare_run(cpu, 0x0041025Cu, 0x5890F0u); }
void g_0041035C(guest_cpu* cpu) { ml_declare_run(cpu, 0x0041035Cu, 0x589120u); }
// The fourteen arguments of CreateFontA stay where the caller pushed them; nothing is copied or
// counted here.
void g_004103A0(guest_cpu* cpu) { ml_declare_run(cpu, 0x004103A0u, 0x58912Cu); }
void g_0041040C(guest_cpu* cpu) { ml_declare_run(cpu, 0x0041040Cu, 0x589138u); }
void g_00410454(guest_cpu* cpu) { ml_declare_run(cpu, 0x00410454u, 0x589144u); }
void g_00410534(guest_cpu* cpu) { ml_declare_run(cpu, 0x00410534u, 0x589168u); }
void g_0041057C(guest_cpu* cpu) { ml_declare_run(cpu, 0x0041057Cu, 0x589174u); }
void g_004105CC(guest_cpu* cpu) { ml_declare_run(cpu, 0x004105CCu, 0x589180u); }
void g_00413AA4(guest_cpu* cpu) { ml_declare_run(cpu, 0x00413AA4u, 0x589198u); }
void g_00413AEC(guest_cpu* cpu) { ml_declare_run(cpu, 0x00413AECu, 0x5891A4u); }
// Works without a name in the table, since the descriptor at 0x0042A9F8 identifies the function.
void g_0042AA10(guest_cpu* cpu) { ml_declare_run(cpu, 0x0042AA10u, 0x5891C4u); }
void g_0042AA5C(guest_cpu* cpu) { ml_declare_run(cpu, 0x0042AA5Cu, 0x5891D0u); }
