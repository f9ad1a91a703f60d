// Placeholder until the loader lands.
#include "machine/loader.h"
#include <cstdlib>
#include <SDL2/SDL_log.h>
int loader_load(const char* path, loader_rec* rec) {
    rec->entry = 0; rec->nimports = 0; rec->imports = nullptr;
    SDL_Log("loader: falhou ao carregar %s", path);
    return -1;
}
void loader_free(loader_rec* rec) { free(rec->imports); rec->imports = nullptr; }
long nrv2b_le32(const uint8_t*, size_t, size_t, uint8_t*, size_t*) { return -1; }
