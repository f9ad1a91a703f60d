// Class building for the emulated DirectX 7 classes: a host class of the
// object model per DirectX interface, its vtable filled from a checked row
// array. Left out: nothing; the rows themselves live with their methods.
#include "dx7/classes.h"
#include "machine/rt.h"
#include <SDL2/SDL_log.h>

vbc* dx_class_build(const char* name, int slots, int iunknown, const dx_method* rows, int nrows) {
    vbc* c = vbc_create(name, slots);
    if (!c) {
        SDL_Log("dx7: não foi possível criar a classe %s", name);
        return nullptr;
    }
    if (iunknown) vbc_iunknown(c);
    for (int i = 0; i < nrows; i++) {
        if (!rows[i].fn) {
            rt_fatal(&g_cpu, "dx7: classe %s sem função no slot +0x%03X", name, rows[i].off);
            continue;
        }
        vbc_set(c, rows[i].off, rows[i].fn);
    }
    return c;
}
