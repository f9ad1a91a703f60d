// Import binding table: vbogg music and winmm functions.
// One row per import: DLL, function name ("#n" for an ordinal), host function.
#include "machine/rt.h"
#include "dx7/music.h"

const rt_import g_rt_imports_sound[] = {
    {"vbogg", "InitOgg", og_InitOgg},
    {"vbogg", "PlayOggFile", og_PlayOggFile},
    {"vbogg", "OggIsPlaying", og_OggIsPlaying},
    {"vbogg", "StopOgg", og_StopOgg},
    {"vbogg", "UpdateOgg", og_UpdateOgg},
    {"vbogg", "CloseOgg", og_CloseOgg},
    {"vbogg", "SetOggVolume", og_SetOggVolume},
    {"vbogg", "SetOggPan", og_SetOggPan},
    {"winmm", "mciSendStringA", mm_mciSendStringA},
    {nullptr, nullptr, nullptr},
};
