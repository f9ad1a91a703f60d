// No-op host stand-ins for the procedures a game-code benchmark's frame
// calls but does not measure: each removes its argument words and answers 0,
// recording nothing, so a benchmark times only the procedure under test.
#pragma once
#include "game/common/gk.h"
#include "kit/gameimg.h"

template <int WORDS>
void bench_ret0(guest_cpu* cpu) { RET(WORDS, 0); }

// The sprite drawing, colour, placement, cached and rotated quad, particle
// and sound slots of Form1 (what the object and projectile updates both call).
inline void bench_stub_drawing() {
    gi_form1_slot(f1::g_004D1190, dispatch_register_host("bench draw", bench_ret0<5>));
    gi_form1_slot(f1::g_005064E0, dispatch_register_host("bench colour", bench_ret0<6>));
    gi_form1_slot(f1::g_005060E0, dispatch_register_host("bench place", bench_ret0<4>));
    gi_form1_slot(f1::g_005072D0, dispatch_register_host("bench quad", bench_ret0<3>));
    gi_form1_slot(f1::g_005065F0, dispatch_register_host("bench rotated", bench_ret0<9>));
    gi_form1_slot(f1::g_004EA7E0, dispatch_register_host("bench particle", bench_ret0<13>));
    gi_form1_slot(f1::g_004EEAA0, dispatch_register_host("bench sound", bench_ret0<7>));
}
