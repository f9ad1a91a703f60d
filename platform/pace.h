// Frame pacing of the port's own screens (the launcher and the test scene).
// They draw once per frame and swap; where the swap returns at once (no
// vertical sync: headless, some drivers, a refused swap interval) a frame
// that ends early sleeps until the next 60 Hz frame boundary instead of
// starting the next frame and pegging a core. The game paces itself.
#pragma once
#include <cstdint>

enum : uint64_t { PACE_HZ = 60, PACE_PERIOD_US = 1000000 / PACE_HZ };

struct pace_state { uint64_t next_us; };  // the next frame boundary (0: none yet)

// After a frame's swap: waits until the next frame boundary, sleeping for all
// but the last millisecond. A frame later than a whole period restarts the
// boundaries from now, so a stall is never followed by a burst of frames.
void pace_frame_end(pace_state* p);

// The screens' clock in microseconds: their animations and timers read it,
// so that a test's clock (below) drives them frame by frame.
uint64_t pace_now_us();

// Test seams: the clock in microseconds and the sleep in milliseconds (null
// restores SDL's performance counter and SDL_Delay).
typedef uint64_t (*pace_clock_fn)();
typedef void (*pace_sleep_fn)(uint32_t ms);
void pace_set_clock(pace_clock_fn clock, pace_sleep_fn sleep);
