/*
 * Lays out in guest memory the structures that array and record code reads: safe arrays, record
 * descriptors and owner descriptors. The two descriptor builders gather entries in host memory in
 * the order of the chained calls, and nothing reaches the guest until build() copies the bytes to
 * a new guest heap block and returns its address, or build_at() writes them at a given address and
 * returns their length. Failures are reported through EXPECT, so the helper still returns and the
 * test goes on. The last helpers set up temporary folders and read host files back.
 */
#include "array_desc.h"
#include <algorithm>
#include "platform/vfs.h"
#include "vbrt/safearray.h"
#include <fstream>
#include <iterator>

// The dimensions reach sa_create in the order given, split into parallel lists of counts and lower
// bounds.
uint32_t kit_sa_new(uint16_t features, uint32_t cb, std::initializer_list<kit_dim> dims) {
    std::vector<uint32_t> counts;
    std::vector<int32_t> lbs;
    for (auto& d : dims) { counts.push_back(d.count); lbs.push_back(d.lbound); }
    uint32_t sa = sa_create(features, cb, (uint32_t)counts.size(), counts.data(), lbs.data());
    EXPECT_NE(sa, 0u);
    return sa;
}

uint32_t kit_sa_fixed(uint32_t cb, std::initializer_list<kit_dim> dims, uint16_t features) {
    return kit_sa_new(features, cb, dims);
}

uint32_t kit_sa_data(uint32_t sa) { return gm_rd32(sa + SA_PVDATA); }

// A four-byte guest cell holding the value; the result is the cell's address, not the value.
uint32_t kit_var(uint32_t value) {
    uint32_t v = gheap_alloc(4);
    gm_wr32(v, value);
    return v;
}

uint32_t kit_thunk(const char* name) {
    host_fn f = rt_find_import("MSVBVM60.DLL", name);
    EXPECT_NE(f, nullptr) << name << " is not bound";
    return dispatch_register_host(name, f);
}

// ---- rec_type_info -----------------------------------------------------------

static void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { b[at] = (uint8_t)v; b[at + 1] = (uint8_t)(v >> 8); }
// Low byte first: 0x12345678 is stored as 78 56 34 12. The four bytes must already exist, since
// indexing does not grow the vector.
static void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

// Appends a zeroed entry, so fields a caller leaves alone read as 0. It returns an index rather
// than a pointer because the next entry may move the buffer.
static size_t rec_entry(kit_rec& r, size_t len, uint16_t off, uint16_t flags) {
    size_t at = r.bytes.size();
    r.bytes.resize(at + len, 0);
    put16(r.bytes, at, off);
    put16(r.bytes, at + 2, flags);
    r.count++;
    return at;
}

kit_rec& kit_rec::str(uint16_t off) { rec_entry(*this, 4, off, RK_STRING); return *this; }
kit_rec& kit_rec::variant(uint16_t off) { rec_entry(*this, 4, off, RK_VARIANT); return *this; }
kit_rec& kit_rec::object(uint16_t off) { rec_entry(*this, 4, off, RK_OBJECT); return *this; }
kit_rec& kit_rec::plain(uint16_t off) { rec_entry(*this, 4, off, 6); return *this; }

// The entry's length depends on the element: 32 bytes with an element descriptor, otherwise 14 for
// kind 10 and 10 for the rest. The 0x20 flag goes with the descriptor's address.
kit_rec& kit_rec::dyn_array(uint16_t off, uint16_t elem_kind, uint32_t elem_desc) {
    uint16_t ef = elem_desc ? (uint16_t)(elem_kind | 0x20) : elem_kind;
    size_t at = rec_entry(*this, elem_desc ? 32 : (elem_kind == 10 ? 14 : 10), off, RK_ARRAY | RF_DYNAMIC);
    put16(bytes, at + RE_ELEM_FLAGS, ef);
    if (elem_desc) put32(bytes, at + RE_ELEM_DESC, elem_desc);
    return *this;
}

// Unlike dyn_array, the entry carries a one-dimension array template: element size, features and
// count.
kit_rec& kit_rec::inline_array(uint16_t off, uint16_t elem_kind, uint32_t cb, uint32_t count, uint32_t elem_desc) {
    uint16_t ef = elem_desc ? (uint16_t)(elem_kind | 0x20) : elem_kind;
    size_t at = rec_entry(*this, elem_desc ? 56 : 40, off, RK_ARRAY);
    put16(bytes, at + RE_ELEM_FLAGS, ef);
    if (elem_desc) put32(bytes, at + RE_ELEM_DESC, elem_desc);
    put16(bytes, at + RE_TPL_CDIMS, 1);
    put16(bytes, at + RE_TPL_FEATURES, 0x0011);
    put32(bytes, at + RE_TPL_CB, cb);
    put32(bytes, at + RE_TPL_BOUNDS, count);
    return *this;
}

// Stores the nested descriptor's guest address, so that one has to be built first.
kit_rec& kit_rec::record(uint16_t off, uint32_t desc) {
    size_t at = rec_entry(*this, 28, off, RK_RECORD);
    put32(bytes, at + RE_NESTED, desc);
    return *this;
}

// Counts as one entry however many bytes are given, so use one call per entry.
kit_rec& kit_rec::raw(std::initializer_list<uint8_t> b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    count++;
    return *this;
}

static std::vector<uint8_t> rec_image(const kit_rec& r) {
    std::vector<uint8_t> all(REC_ENTRIES + r.bytes.size(), 0);
    put16(all, REC_SIZE, r.size);
    put16(all, REC_COUNT, r.count);
    std::copy(r.bytes.begin(), r.bytes.end(), all.begin() + REC_ENTRIES);
    return all;
}

uint32_t kit_rec::build() const {
    std::vector<uint8_t> all = rec_image(*this);
    uint32_t a = gheap_alloc(all.size());
    EXPECT_EQ(gmem_write(a, all.data(), all.size(), "kit_rec"), 0);
    return a;
}

// The length returned lets a caller place the next item right behind; no padding is added.
uint32_t kit_rec::build_at(uint32_t at) const {
    std::vector<uint8_t> all = rec_image(*this);
    EXPECT_EQ(gmem_write(at, all.data(), all.size(), "kit_rec"), 0);
    return (uint32_t)all.size();
}

// ---- owner_desc --------------------------------------------------------------

enum : uint32_t { K_OD_HEADER = 10, K_OD_ENTRY = 12 };

kit_owner& kit_owner::item(uint32_t raw, uint16_t flags, int32_t count, uint16_t extra) {
    entries.push_back({raw, flags, count, extra, -1});
    return *this;
}
kit_owner& kit_owner::str(uint32_t raw, int32_t count) { return item(raw, (uint16_t)(count != 1 ? 0x10 : 0), count); }
kit_owner& kit_owner::bytes(uint32_t raw, uint16_t size, int32_t count) {
    return item(raw, (uint16_t)(3 | (count != 1 ? 0x10 : 0)), count, size);
}
kit_owner& kit_owner::fixstr(uint32_t raw, uint16_t chars, int32_t count) {
    return item(raw, (uint16_t)(6 | (count != 1 ? 0x10 : 0)), count, chars);
}
// Kinds 4 and 5 carry the item size in the flags' high byte, so it must stay below 256: kind 4
// with size 8 gives 0x0824. Kind 3 carries it in the extra field, and other kinds drop it.
kit_owner& kit_owner::dyn_array(uint32_t raw, uint16_t kind, uint16_t item_size, uint16_t extra_flags) {
    uint16_t flags = (uint16_t)(kind | 0x20 | extra_flags);
    if (kind == 4 || kind == 5) flags = (uint16_t)(flags | (item_size << 8));
    return item(raw, flags, 1, kind == 3 ? item_size : 0);
}
// Keeps a copy of the inner descriptor, so finish it before this call; later changes to it are not
// seen.
kit_owner& kit_owner::nested(uint32_t raw, const kit_owner& inner, int32_t count, uint16_t array_flags) {
    children.push_back(inner);
    entries.push_back({raw, (uint16_t)(2 | array_flags | (count != 1 ? 0x10 : 0)), count, 0, (int)children.size() - 1});
    return *this;
}

// Reserves the header and the whole entry table before placing any child, which keeps a
// descriptor's entries contiguous and puts nested ones behind them.
static size_t owner_place(const kit_owner& o, std::vector<uint8_t>& out) {
    size_t pos = out.size();
    out.resize(pos + K_OD_HEADER + K_OD_ENTRY * o.entries.size(), 0);
    put32(out, pos + 0, (uint32_t)o.size);
    put32(out, pos + 4, (uint32_t)o.entries.size());
    put16(out, pos + 8, (uint16_t)o.slack);
    for (size_t i = 0; i < o.entries.size(); i++) {
        const kit_owner::entry& e = o.entries[i];
        size_t at = pos + K_OD_HEADER + K_OD_ENTRY * i;
        uint16_t extra = e.extra;
        // The distance runs from this entry's own start, so the bytes hold at any address. With
        // one entry in an outermost descriptor, the entry is at 10 and the child at 22, giving 12.
        if (e.child >= 0) extra = (uint16_t)(owner_place(o.children[(size_t)e.child], out) - at);
        put32(out, at + 0, e.raw);
        put16(out, at + 4, e.flags);
        put32(out, at + 6, (uint32_t)e.count);
        put16(out, at + 10, extra);
    }
    return pos;
}

uint32_t kit_owner::build() const {
    std::vector<uint8_t> out;
    owner_place(*this, out);
    uint32_t a = gheap_alloc(out.size());
    EXPECT_EQ(gmem_write(a, out.data(), out.size(), "kit_owner"), 0);
    return a;
}

uint32_t kit_owner::build_at(uint32_t at) const {
    std::vector<uint8_t> out;
    owner_place(*this, out);
    EXPECT_EQ(gmem_write(at, out.data(), out.size(), "kit_owner"), 0);
    return (uint32_t)out.size();
}

// ---- files -------------------------------------------------------------------

std::string kit_vfs_temp() {
    // Three separate folders are made, but only the temp one's path is returned.
    std::string game = kit_tempdir(), temp = kit_tempdir(), app = kit_tempdir();
    vfs_init(game.c_str(), temp.c_str(), app.c_str());
    return temp;
}

// Binary mode keeps line ends as stored. A file that cannot be opened gives an empty vector, just
// as an empty file does.
std::vector<uint8_t> kit_file_bytes(const std::string& host_path) {
    std::ifstream in(host_path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
