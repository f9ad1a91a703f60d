// Test helpers for the folders, the virtual file system and the file and
// Win32 imports: three host roots in a fresh temporary folder, host files,
// and imports bound through the run-time binding tables.
#pragma once
#include <cstdint>
#include <string>
#include "kit.h"

struct vfs_fixture_roots { std::string base, game, temp, appdata; };

// A temporary folder holding game/, temp/ and appdata/, set as the roots.
vfs_fixture_roots vfs_make_roots();
void vfs_write(const std::string& path, const std::string& bytes);   // creates parents
std::string vfs_read(const std::string& path);                       // whole file ("" when missing)
bool vfs_exists(const std::string& path);
// Thunk address of dll!name as the game's binding finds it (fails the test when unbound).
uint32_t vfs_thunk(const char* dll, const char* name);
// A Variant holding a String (type 8) / an omitted argument (type 10, 0x80020004).
uint32_t vfs_var_str(const char* utf8);
uint32_t vfs_var_missing();
