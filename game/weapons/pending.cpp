// The device fire of the Pyrocore ship is not in this build yet: reaching it
// stops the run with its name, so that a ship that needs it is never
// silently mishandled.
#include "game/weapons/weapons_internal.h"
#include "machine/rt.h"

void wp_pod_fire(guest_cpu* cpu, uint32_t) { rt_fatal_nr(cpu, "g_004E2C20: the Pyrocore pod fire is not available"); }
