// The host folders of a run: the game folder (the user's copy of the game),
// the port folder "portdata" next to the program (our settings, log, imported
// copy, fonts) and inside it the "appdata" (the game's writable settings and
// high scores) and "temp" folders. On the first run the game's settings and
// high scores are copied from the user's Windows application-data folder.
#pragma once
#include <cstddef>

enum : int {
    PATHS_MAX = 1024,                                     // bytes of each folder buffer
    PATH_GAME = 0, PATH_APPDATA = 1, PATH_TEMP = 2, PATH_PORT = 3, PATHS_COUNT = 4,
};

extern char g_paths[PATHS_COUNT][PATHS_MAX];              // game, appdata, temp, port (UTF-8, no trailing separator)

int paths_is_sep(char c);                                  // 1 for a host path separator: "/" (and "\\" on Windows)
int paths_join(char* buf, size_t size, const char* folder, const char* name); // folder "/" name; length it would have
int paths_exists(const char* path);                       // 1 when stat succeeds
int paths_mkdirs(const char* path);                       // creates path and missing parents (skips "C:"); 0 when it exists afterwards
int paths_restore_aside(const char* port);                // "Quorb.antigo" back to "Quorb" when "Quorb" is missing; 1 restored
int paths_init(int argc, char** argv);                    // fills g_paths, first-run migration; 0, or -1 without a base folder
// Same with the folders given: game null = the imported copy or the default
// install folder; migrate_from null = no migration. Reads neither argv nor
// QUORB_DIR, QUORB_PORT_DIR or APPDATA (the test seam).
int paths_init_at(const char* game, const char* port, const char* migrate_from);
void paths_use_imported();                                // game folder := port/"Quorb" (the imported copy)
const char* paths_game();                                 // the game folder (App.Path's host side)
// Where a user's copy of the Windows game usually lives on this host: the
// default install folder and the game's application-data folder (the first-run
// migration source). Written into buf; "" when unknown.
void paths_default_game(char* buf, size_t size);
void paths_default_appdata(char* buf, size_t size);
