// Launcher and importer fixtures: a test-built installed game (the executable
// two levels down, data packs with tiny pictures, a read-only file, symbolic
// links), an older imported copy, tree snapshots for exact comparison, and
// a fake desktop folder chooser on PATH.
#pragma once
#include <cstdint>
#include <map>
#include <string>

// What a folder holds, by path relative to it: "f:" + contents for a file,
// "d" for a folder, "l:" + target for a symbolic link. Links are not followed.
std::map<std::string, std::string> kit_tree(const std::string& folder);

std::string kit_read(const std::string& path);                      // whole file, "" when missing
void kit_mkdirs(const std::string& path);                           // path and its parents
void kit_put(const std::string& path, const std::string& bytes);    // writes a file, making its folders
bool kit_exists(const std::string& path);                           // lstat succeeds

std::string kit_bmp24(int w, int h, uint32_t rgb);                  // a w x h 24-bit BMP of one colour

// A small packed executable the loader takes (the importer checks it).
std::string kit_game_exe();

// The installed game: <base>/Jogos/Quorb/Quorb.exe with Data/Zevovuro.kpa,
// Data/Menu.kpa (the launcher's pictures), Data/Sound/readme.txt, a read-only
// "Data/ro.dat", a link "Data/link_out" to a folder outside holding
// "secret.txt" and a link "Data/link_file" to a file. Returns the folder the
// user would choose (<base>, two levels above the executable).
struct kit_game {
    std::string chosen;     // folder to choose
    std::string root;       // folder holding Quorb.exe
    std::string outside;    // the folder the link points to
    int files;              // regular files below root
};
kit_game kit_make_game(const std::string& base);

// An older imported copy in port/Quorb with a file only it has.
void kit_make_old_copy(const std::string& port);

// A fake chooser script named name (zenity or kdialog) in folder dir: it
// writes its arguments one per line to dir/args.txt, prints out and exits
// with code.
void kit_fake_chooser(const std::string& dir, const std::string& name, const std::string& out, int code);

// A fake chooser that stays open: it writes its process id to
// dir/chooser.pid, waits until dir/go exists, then prints out and exits 0;
// after 20 s without it, it gives up as a cancel (exit 1), so a caller that
// waits for it fails instead of hanging.
void kit_waiting_chooser(const std::string& dir, const std::string& name, const std::string& out);
int kit_waiting_chooser_pid(const std::string& dir);                // 0 until the chooser has started
