// End of the game: the End statement (__vbaEnd) and KERNEL32 ExitProcess.
//
// Emulates: both ways the game leaves itself. The process does not end here:
// the run is left through rt_exit, which unwinds back to run_game as a normal
// end (whatever exit code the game asked for, which is only logged).
// Left out: End's release of forms and objects and ExitProcess's DLL
// detach notifications; the host tears down the machine itself.
#include "vbrt/vb_end.h"
#include "machine/hostfn.h"
#include "machine/rt.h"

void vb_End(guest_cpu* cpu) {
    rt_exit(cpu, 0);
    // Outside a run rt_exit only logs; behave as a call without arguments.
    RET(0, 0);
}

void k32_ExitProcess(guest_cpu* cpu) {
    uint32_t code = ARG(0);
    rt_exit(cpu, code);
    RET(1, 0);
}
