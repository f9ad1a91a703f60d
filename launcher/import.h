// Game importer: finds the user's installed game in a folder they choose,
// copies it on a worker thread into a staging folder beside the port's
// imported copy and swaps it into place, then makes the copy the game folder.
// The launcher sees only the state and the message (import_state).
#pragma once
#include <cstddef>

enum {
    IMPORT_IDLE = 0, IMPORT_CHOOSING = 1, IMPORT_COPYING = 2, IMPORT_DONE = 3, IMPORT_FAILED = 4,
    IMPORT_CANCELLED = 5,
    IMPORT_MSG_MAX = 512,              // bytes of the shared message, terminator included
    IMPORT_PATH_MAX = 4096,            // bytes of every path the importer builds; longer ones are refused
    IMPORT_FIND_DEPTH = 2,             // levels below the chosen folder searched for the game
    IMPORT_TREE_DEPTH = 64,            // deepest folder nesting copied or deleted
    IMPORT_NAME_MSG_MAX = 260,         // bytes of a file name shown in a progress message
};

// Test seam: called by the worker at each step; a non-zero answer makes that
// step fail as an I/O error would. files = files copied so far.
enum { IMPORT_STEP_FILE = 1, IMPORT_STEP_ASIDE = 2, IMPORT_STEP_PLACE = 3 };
typedef int (*import_hook_fn)(int step, int files);
extern import_hook_fn g_import_hook;

// Starts an import: with QUORB_IMPORT_FROM the copy starts at once; else the
// desktop's folder chooser opens beside the caller (state IMPORT_CHOOSING)
// and import_poll takes its answer when it ends. The outcome is in the state.
void import_start(void* unused);
void import_poll();                               // main thread, every frame: takes the chooser's answer once it has ended; never waits
int import_state(char* msg, size_t size);         // state and message, read together under the lock (msg may be null)
void import_reset();                              // state back to idle; the message stays
void import_cancel();                             // asks a running copy to stop at the next file (state 5, old copy untouched); any thread
void import_shutdown();                           // closes an open chooser (ended and reaped), cancels a running copy and waits for the worker
int import_cancel_pending();                      // 1 once a cancel is asked for, until the next import starts
int import_busy();                                // 1 while the chooser is open or a worker thread has not finished
int port_after_import();                          // game folder := the imported copy, virtual roots again; 1 when the data pack resolves

// Tree helpers (worker side, also used by tests). Paths are host UTF-8.
int import_find_root(const char* folder, char* found, size_t size, int depth); // 1 with the folder holding the game's executable, else 0
int import_copy_tree(const char* src, const char* dst);   // 1 copied, 0 on the first failure (symbolic links are skipped)
int import_delete_tree(const char* folder);               // deletes folder and contents without following links; 0 when it is gone
int import_find_name(const char* folder, const char* name, char* out, size_t size); // 1 with the entry of folder matching name without regard to case
