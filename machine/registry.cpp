// Fills the guest dispatch table with every translated procedure.
#include "machine/registry.h"
#include "machine/dispatch.h"

int guest_register_all() {
    for (int i = 0; i < g_guest_count; i++) dispatch_register_guest(g_guest_list[i].addr, g_guest_list[i].fn);
    return g_guest_count;
}
