// The death sequences the object update dispatches to. Until a sequence is
// written, reaching it stops the run naming its body.
#include "game/objects/objects_internal.h"
#include "machine/rt.h"

int ob_death_final(guest_cpu* cpu, ob_upd*) { rt_fatal_nr(cpu, "g_004B5850: sequência de morte 0x4B9394 ainda não implementada"); }
