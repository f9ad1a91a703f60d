/*
 * Lays out an installed game and an older copy on disk, takes snapshots of folders as maps that
 * tests can compare with ==, and writes shell scripts that act as folder choosers. Fixture files
 * go through kit_put, which makes the parent folders first. A test and a chooser script talk
 * through files in one folder: the answer to print, the arguments received, the process id and the
 * "go" signal.
 */
#include "kit/launcher_kit.h"
#include "kit/image_kit.h"
#include "kit/input_kpa.h"
#include "kit/pe_builder.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Adds the entries below base/rel to out, keyed by their path from base, such as "Data" and then
// "Data/ro.dat". A folder that can't be opened adds nothing, so it looks the same as an empty one.
static void walk(const std::string& base, const std::string& rel, std::map<std::string, std::string>* out) {
    std::string dir = rel.empty() ? base : base + "/" + rel;
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    // Names are gathered and the stream closed before descending, so a deep tree doesn't hold one
    // open directory per level.
    closedir(d);
    for (const std::string& n : names) {
        std::string r = rel.empty() ? n : rel + "/" + n;
        std::string p = base + "/" + r;
        struct stat st;
        // lstat sees the link itself; with stat, a link to a folder would be walked and the
        // outside files would enter the snapshot.
        if (lstat(p.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            char buf[4096];
            // readlink writes no terminator, so the string is cut by the returned length; a
            // failure (-1) gives an empty target.
            ssize_t k = readlink(p.c_str(), buf, sizeof buf - 1);
            (*out)[r] = "l:" + std::string(buf, k > 0 ? (size_t)k : 0);
        } else if (S_ISDIR(st.st_mode)) {
            (*out)[r] = "d";
            walk(base, r, out);
        } else {
            (*out)[r] = "f:" + kit_read(p);
        }
    }
}

std::map<std::string, std::string> kit_tree(const std::string& folder) {
    std::map<std::string, std::string> m;
    walk(folder, "", &m);
    return m;
}

std::string kit_read(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

void kit_mkdirs(const std::string& path) {
    // For "/tmp/a/b" this makes "/tmp", "/tmp/a" and "/tmp/a/b" in turn. Starting at 1 skips the
    // leading slash, and mkdir failing on a folder that exists is harmless.
    for (size_t i = 1; i <= path.size(); i++)
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

void kit_put(const std::string& path, const std::string& bytes) {
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) kit_mkdirs(path.substr(0, slash));
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

bool kit_exists(const std::string& path) {
    struct stat st;
    // A link counts as existing even when its target is gone.
    return lstat(path.c_str(), &st) == 0;
}

std::string kit_bmp24(int w, int h, uint32_t rgb) {
    return kit_bmp24_of(w, h, [rgb](int, int) { return rgb; });
}

std::string kit_game_exe() {
    pe_spec s;
    s.image = pe_sample_image(4096, 11);
    s.entry = 0x401000;
    pe_import(s, "MSVBVM60.DLL", "__vbaEnd", 0x00);
    std::vector<uint8_t> f = pe_build(s);
    // A non-fatal failure, because gtest's fatal assertions need a function returning void; the
    // caller goes on with an empty executable.
    if (f.empty()) ADD_FAILURE() << "the pack builder is missing: " << pe_error();
    return std::string(f.begin(), f.end());
}

kit_game kit_make_game(const std::string& base) {
    kit_game g;
    g.chosen = base;
    g.root = base + "/Jogos/Quorb";
    // A sibling of base, not a child, so a snapshot of base holds these files only if a link was
    // wrongly followed.
    g.outside = base + "_fora";
    std::string r = g.root;
    kit_put(r + "/Quorb.exe", kit_game_exe());
    kit_put(r + "/Data/Zevovuro.kpa", kit_kpa_bytes({{"Logo.bmp", kit_bmp24(66, 25, 0x3080FF)},
                                                      {"Glitzer.bmp", kit_bmp24(8, 8, 0xFFFFFF)}}));
    kit_put(r + "/Data/Menu.kpa", kit_kpa_bytes({{"Hangar0.bmp", kit_bmp24(80, 60, 0x204060)},
                                                  {"Menu_Back.bmp", kit_bmp24(20, 4, 0x405040)},
                                                  {"Menu_bottomg.bmp", kit_bmp24(16, 3, 0x80A080)},
                                                  {"Menu_Button.bmp", kit_bmp24(28, 8, 0xC0C8B0)},
                                                  {"Menu_Lighta.bmp", kit_bmp24(20, 8, 0x406080)},
                                                  {"Menu_Lightb.bmp", kit_bmp24(20, 8, 0x60FF60)}}));
    kit_put(r + "/Data/Sound/readme.txt", "som");
    kit_put(r + "/Data/ro.dat", "somente leitura");
    // The mode is set after the contents are written, since a read-only file could not normally be
    // opened for writing again.
    chmod((r + "/Data/ro.dat").c_str(), 0444);
    kit_put(r + "/Stages/a/b/c.txt", std::string(200000, 'x'));
    kit_put(g.outside + "/secret.txt", "fora da pasta do jogo");
    symlink(g.outside.c_str(), (r + "/Data/link_out").c_str());
    symlink((r + "/Quorb.exe").c_str(), (r + "/Data/link_file").c_str());
    // Quorb.exe, two packs, readme.txt, ro.dat and c.txt; the two links are not counted. Change
    // this with the files above.
    g.files = 6;
    return g;
}

// Two files share their paths with the game from kit_make_game but differ in contents, and the
// third has no counterpart there, so a test can tell a replaced copy from a merged one.
void kit_make_old_copy(const std::string& port) {
    kit_put(port + "/Quorb/Quorb.exe", "old executable");
    kit_put(port + "/Quorb/Data/Zevovuro.kpa", "old pack");
    kit_put(port + "/Quorb/only_old.txt", "only in the old copy");
}

void kit_fake_chooser(const std::string& dir, const std::string& name, const std::string& out, int code) {
    // The answer is kept in a file, so any folder name passes through unquoted.
    kit_put(dir + "/answer_" + name + ".txt", out.empty() ? "" : out + "\n");
    // args.txt is emptied first, so it holds the latest call only. The paths stand in single
    // quotes, so dir must not contain one. /bin/cat is named in full so that the script works with
    // a PATH holding nothing but dir.
    std::string script = "#!/bin/sh\n: > '" + dir + "/args.txt'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                         dir + "/args.txt'; done\n/bin/cat '" + dir + "/answer_" + name + ".txt'\nexit " +
                         std::to_string(code) + "\n";
    kit_put(dir + "/" + name, script);
    chmod((dir + "/" + name).c_str(), 0755);
}

void kit_waiting_chooser(const std::string& dir, const std::string& name, const std::string& out) {
    kit_put(dir + "/answer_" + name + ".txt", out + "\n");
    std::string pid = dir + "/chooser.pid", go = dir + "/go";
    // The id is written to a temporary name and moved into place, so a reader finds either no file
    // or a complete one. The loop allows 1000 sleeps of 0.02 s, which is 20 s, and the test after
    // it tells a "go" from a timeout. A "go" file left from an earlier run ends the wait at once.
    std::string script = "#!/bin/sh\necho $$ > '" + pid + ".tmp' && /bin/mv '" + pid + ".tmp' '" + pid +
                         "'\ni=0\nwhile [ ! -e '" + go + "' ] && [ $i -lt 1000 ]; do /bin/sleep 0.02; i=$((i+1)); done\n"
                         "[ -e '" + go + "' ] || exit 1\n/bin/cat '" + dir + "/answer_" + name + ".txt'\n";
    kit_put(dir + "/" + name, script);
    chmod((dir + "/" + name).c_str(), 0755);
}

int kit_waiting_chooser_pid(const std::string& dir) {
    std::string s = kit_read(dir + "/chooser.pid");
    return s.empty() ? 0 : atoi(s.c_str());
}
