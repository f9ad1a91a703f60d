/*
 * Builds packs as byte strings in memory, members laid end to end with no header, count or index
 * around them. An override changes just the one number or packed string it names, so a written
 * length can disagree with the bytes that follow it.
 */
#include "input_kpa.h"
#include <cstdio>
#include <zlib.h>

std::string kit_zlib(const std::string& raw) {
    uLongf n = compressBound((uLong)raw.size());
    std::string out(n, '\0');
    // compress2 takes n as the room available and sets it to the bytes written, hence the
    // worst-case buffer cut afterwards.
    if (compress2((Bytef*)&out[0], &n, (const Bytef*)raw.data(), (uLong)raw.size(), 9) != Z_OK) return "";
    out.resize(n);
    return out;
}

static void put_u32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; i++) s.push_back((char)(v >> (8 * i)));
}

std::string kit_kpa_member_bytes(const kit_kpa_member& m) {
    std::string pn = m.packed_name.empty() ? kit_zlib(m.name) : m.packed_name;
    std::string pd = m.packed_data.empty() ? kit_zlib(m.data) : m.packed_data;
    std::string s;
    // A negative override selects the true value, so 0 is a real override.
    put_u32(s, (uint32_t)(m.name_len >= 0 ? m.name_len : (int64_t)m.name.size()));
    put_u32(s, (uint32_t)(m.packed_name_len >= 0 ? m.packed_name_len : (int64_t)pn.size()));
    s += pn;
    put_u32(s, (uint32_t)(m.size >= 0 ? m.size : (int64_t)m.data.size()));
    put_u32(s, (uint32_t)(m.packed_size >= 0 ? m.packed_size : (int64_t)pd.size()));
    s += pd;
    return s;
}

std::string kit_kpa_bytes(const std::vector<kit_kpa_member>& members) {
    std::string s;
    for (const auto& m : members) s += kit_kpa_member_bytes(m);
    return s;
}

std::string kit_write_file(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return "";
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}
