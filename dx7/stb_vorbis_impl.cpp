// The one place stb_vorbis is compiled (Ogg Vorbis decoding for the music
// stream). The header holds the whole library unless STB_VORBIS_HEADER_ONLY
// is defined, so every other file defines that before including it.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <stb/stb_vorbis.h>

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
