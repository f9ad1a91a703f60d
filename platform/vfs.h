// Virtual file system: the game's absolute Windows paths below "C:\QUORB",
// "C:\TEMP" and "C:\APPDATA" mapped onto three host folders, each component
// found on disk regardless of letter case. Relative paths lie below the game
// folder. A ".." component is refused: no guest path leaves its root.
#pragma once
#include <cstddef>
#include <cstdio>

enum : int {
    VFS_ROOTS = 3, VFS_HOST_MAX = 1024,       // roots; bytes of a host folder or resolved path
    VFS_ROOT_GAME = 0, VFS_ROOT_TEMP = 1, VFS_ROOT_APPDATA = 2,
    VFS_COMPONENT_MAX = 259,                  // longer components are split after this many bytes
    VFS_NAME_MAX = 255,                       // longest name of one folder entry the host file systems hold (bytes)
};

struct vfs_root { const char* prefix; char host[VFS_HOST_MAX]; };
extern vfs_root g_roots[VFS_ROOTS];          // "C:\QUORB" game, "C:\TEMP" temp, "C:\APPDATA" appdata

void vfs_init(const char* game, const char* temp, const char* appdata);  // sets the three host folders (cut at 1023)
// Host path of a guest path: 1 every component exists, 0 some component is
// missing (out is the path to create), -1 outside the roots, a ".." component
// or a result that does not fit (out is then not to be used).
int vfs_resolve(const char* guest, char* out, size_t out_size);
int vfs_resolve_root(const char* guest, char* out, size_t out_size, int* root); // same; *root = VFS_ROOT_* of the match
FILE* vfs_fopen(const char* guest, const char* mode);                   // null when outside, or missing and mode starts with "r"
// Finds name in folder without regard to letter case: 1 found (its stored
// spelling in match), 0 not found, -1 the folder could not be listed.
int vfs_find_entry(const char* folder, const char* name, char* match, size_t msize);
char vfs_lower(char c);                                                  // ASCII letter case folding of the game's file names
int vfs_is_sep(char c);                                                  // 1 for a separator of a virtual Windows path ("\\" or "/")
