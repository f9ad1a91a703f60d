// Placeholder start-up until the full order lands: brings up the guest machine.
#include "machine/startup.h"
#include "machine/dispatch.h"
#include "machine/gmem.h"
#include "machine/registry.h"
#include <SDL2/SDL.h>

// Commits the image and stack ranges once gmem_init has succeeded, writes one guest word and logs
// it read back, then registers the translated functions, which needs dispatch_init to have run; a
// failed memory step returns 1.
int startup_main(int argc, char** argv) {
    SDL_Log("inicio");
    dispatch_init();
    if (gmem_init() != 0 || gmem_commit(GM_IMAGE_BASE, GM_IMAGE_SIZE) != 0 ||
        gmem_commit(GM_STACK_BASE, GM_STACK_END - GM_STACK_BASE) != 0)
        return 1;
    gm_wr32(GM_IMAGE_BASE, 0x00905A4D);
    SDL_Log("guest: memória ok (base host %p, teste 0x%08x)", (void*)g_mem, gm_rd32(GM_IMAGE_BASE));
    SDL_Log("guest: %d funções traduzidas registradas no dispatch", guest_register_all());
    return 0;
}
