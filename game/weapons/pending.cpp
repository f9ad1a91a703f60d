// Shot kinds 3, 4 and 5 and the device fire of the Pyrocore ship are
// not in this build yet: reaching one stops the run with its name, so that a
// shot or ship that needs them is never silently mishandled.
#include "game/weapons/weapons_internal.h"
#include "machine/rt.h"

namespace {
[[noreturn]] void kind_pending(guest_cpu* cpu, const wp_visit* v) {
    rt_fatal_nr(cpu, "g_004D37C0: shot kind %d not available", (int)gm_rdi32(v->shot + rec::ShotRecord::Kind));
}
}  // namespace

void wp_kind3(guest_cpu* cpu, const wp_visit* v) { kind_pending(cpu, v); }
void wp_kind4(guest_cpu* cpu, const wp_visit* v) { kind_pending(cpu, v); }
void wp_kind5(guest_cpu* cpu, const wp_visit* v) { kind_pending(cpu, v); }

void wp_pod_fire(guest_cpu* cpu, uint32_t) { rt_fatal_nr(cpu, "g_004E2C20: the Pyrocore pod fire is not available"); }
