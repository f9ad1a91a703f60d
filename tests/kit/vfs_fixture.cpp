/*
 * Creates the three host roots and points the virtual file system at them, reads and writes host
 * files directly, and builds thunks and Variant arguments for imports. vfs_make_roots() has to run
 * before guest paths are resolved, because it makes the vfs_init call.
 */
#include "vfs_fixture.h"
#include "platform/vfs.h"
#include <filesystem>
#include <fstream>
#include <sstream>

vfs_fixture_roots vfs_make_roots() {
    vfs_fixture_roots r;
    r.base = kit_tempdir();
    r.game = r.base + "/game";
    r.temp = r.base + "/temp";
    r.appdata = r.base + "/appdata";
    for (auto* d : {&r.game, &r.temp, &r.appdata}) std::filesystem::create_directories(*d);
    vfs_init(r.game.c_str(), r.temp.c_str(), r.appdata.c_str());
    return r;
}

void vfs_write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string vfs_read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool vfs_exists(const std::string& path) { return std::filesystem::exists(path); }

uint32_t vfs_thunk(const char* dll, const char* name) {
    host_fn fn = rt_find_import(dll, name);
    EXPECT_NE(fn, nullptr) << dll << "!" << name << " is not bound";
    std::string full = std::string(dll) + "!" + name;
    // The strdup copy is never freed: the name has to outlive this function's local string.
    return dispatch_register_host(strdup(full.c_str()), fn);
}

uint32_t vfs_var_str(const char* utf8) {
    uint32_t v = kit_alloc(16);
    // A Variant takes 16 bytes, with its type word at +0 and its value at +8.
    gm_wr16(v, 8);
    gm_wr32(v + 8, kit_bstr(utf8));
    return v;
}

uint32_t vfs_var_missing() {
    uint32_t v = kit_alloc(16);
    gm_wr16(v, 10);
    gm_wr32(v + 8, 0x80020004u);
    return v;
}
