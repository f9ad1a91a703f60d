// The game image of the whole-game tests: one image for every road. Its
// pages start as a pattern, so that a read of an address the kit never wrote
// is told apart from a zero and fails the test naming the address; then the
// literal tables, the jump tables and the descriptors the run-time reads are
// written, each address once and each inside the room the image's own layout
// leaves it.
#include "whole_kit.h"
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include "game/common/gamedata.h"
#include "game/common/gamedata_map.h"
#include "game/datafiles/datafiles_internal.h"
#include "game/mainloop/mainloop_internal.h"
#include "game/scripts/scripts_internal.h"
#include "kit/array_desc.h"
#include "kit/gamelayout.h"
#include "machine/gmem.h"
#include "vbrt/safearray.h"
#include "vbrt/typedio.h"

namespace wgk {

const lit_jump kJumps[] = {
    // Path segments' motion kinds 0 .. 3.
    {lit::MotionKindCases, {DF_MOTION_HOLD, DF_MOTION_LINEAR, DF_MOTION_STEADY, DF_MOTION_ACCEL}},
    // Stage background kinds -2 .. 6: trails, streaks, picture, lissajous, blobs, veil, haze, flicker, white.
    {lit::BackgroundKindTable,
     {0x50F070u, 0x50D4FBu, 0x50EF40u, 0x50D9C4u, 0x50E62Du, 0x50E582u, 0x50E0A6u, 0x50F19Du, 0x50F258u}},
    // Death modes 0 .. 7 and fire modes 1 .. 7.
    {lit::DeathModeTable, {0x4B5A4Au, 0x4B5E8Fu, 0x4B71C9u, 0x4B8117u, 0x4B9394u, 0x4BCF9Bu, 0x4BDFEBu, 0x4BFF78u}},
    {lit::FireModeTable, {0x4C3091u, 0x4C2F38u, 0x4C31EAu, 0x4C345Fu, 0x4C2D8Eu, 0x4C2A3Au, 0x4C2BE4u}},
    // Item kinds 0 .. 4: general, overlay, none, upgrade, force.
    {lit::ItemJumpTable, {0x4D2095u, 0x4D1F91u, 0x4D207Du, 0x4D19BEu, 0x4D331Fu}},
    // Timeline event kinds 0 .. 7: effect, scenery, item 0, two-player and one-player save points, items 3
    // and 4, scenery.
    {lit::TimelineKindTable, {0x50CB93u, 0x50CAF6u, 0x50CDB2u, 0x50CCDEu, 0x50CC2Du, 0x50CDB2u, 0x50CDB2u, 0x50CAF6u}},
    // The Pyrocore slots' places on the status panel, one and two players.
    {lit::PyrocoreSlotsOnePlayer, {0x51214Cu, 0x51211Eu, 0x512168u, 0x51213Au}},
    {lit::PyrocoreSlotsTwoPlayers, {0x512930u, 0x512918u, 0x51290Au, 0x5128F2u}},
    // The DirectX error texts' chains of components 0 .. 6.
    {lit::DxErrorChains, {0x56A616u, 0x56C79Cu, 0x56D8BFu, 0x570A52u, 0x571819u, 0x5731F7u, 0x574B79u}},
    // The scripted scenes 0 .. 7: the ship's fly-in, the key prompt, the light band (2, zoom glow first),
    // none (3, its lightning in the early pass), the screen ripple (the logo screen's scene 4), the cruise,
    // the stage-end jump, the explosion sequence.
    {lit::SceneJumpTable, {0x538DD1u, 0x539D0Au, 0x53A4AAu, 0x53D0D8u, 0x53A69Bu, 0x53B1C4u, 0x53B5D4u, 0x53B620u}},
    // Part-look selectors 0 .. 4.
    {lit::PartLookCases, {0x4B11A0u, 0x4B11EAu, 0x4B1234u, 0x4B127Eu, 0x4B12C8u}},
    // The effect particle of a simple shot of kinds -2 .. 1 (red, blue, green, yellow), used up on an
    // object and stopped by an obstacle.
    {0x4DD0D0u, {0x4D3FCAu, 0x4D4083u, 0x4D413Cu, 0x4D41F5u}},
    {0x4DD0E0u, {0x4D447Cu, 0x4D452Du, 0x4D45D7u, 0x4D4688u}},
    // The FORCE action by State 1 .. 5: launch forward, launch backward, recall twice, hurry.
    {0x4DFE08u, {0x4DD767u, 0x4DD7F0u, 0x4DD8CEu, 0x4DD8CEu, 0x4DD998u}},
    // The Pyrocore ring's slot offsets 0 .. 3: +0, +180, +90, +270 degrees.
    {0x4E099Cu, {0x4E0175u, 0x4E017Du, 0x4E018Du, 0x4E019Au}},
    // The attached Force's fire by WeaponKind 0 .. 4: shot kinds 7, 6, 8, 10, 9.
    {0x4E9D1Cu, {0x4E4D6Du, 0x4E53FAu, 0x4E5B59u, 0x4E5D62u, 0x4E5F0Cu}},
    // The pods' fire by ParticleType 1 .. 7: the spread, the line, shot kinds 3, 4 and 5, the two random spreads.
    {0x4E9D30u, {0x4E7D1Cu, 0x4E6B7Cu, 0x4E8877u, 0x4E89C2u, 0x4E8B7Au, 0x4E8D19u, 0x4E90C1u}},
};
const int kJumpCount = (int)(sizeof kJumps / sizeof kJumps[0]);

namespace {

enum : uint32_t {
    PATTERN_FROM = 0x401380u,   // after the import slots, which stay zero until bound
    PATTERN_TO = 0x588000u,     // the module data block: the game's globals start zeroed
    CODE_REFS_END = 0x42B000u,  // the literal pool, the descriptors and the Declare stubs lie below
    PATTERN32 = 0x01010101u * IMAGE_PATTERN,
};

// What the kit writes into the image: its start and end, and what it is.
struct piece { uint32_t start, end; std::string what; };
std::map<uint32_t, piece> g_pieces;   // by address (a text's address is its first character)

std::string hex(uint32_t a) {
    char b[16];
    snprintf(b, sizeof b, "0x%06X", a);
    return b;
}

// Each address once, and no two pieces over each other's bytes.
void claim(uint32_t addr, uint32_t start, uint32_t end, const std::string& what) {
    auto same = g_pieces.find(addr);
    if (same != g_pieces.end()) {
        ADD_FAILURE() << "the image literal " << hex(addr) << " is given twice: " << same->second.what << " and " << what;
        return;
    }
    for (const auto& p : g_pieces)
        if (start < p.second.end && p.second.start < end)
            ADD_FAILURE() << what << " at " << hex(addr) << " (" << hex(start) << " to " << hex(end) << ") lies over "
                          << p.second.what << " at " << hex(p.first);
    g_pieces[addr] = {start, end, what};
}

void text(uint32_t addr, const char* utf8) {
    gi_lit_bstr(addr, utf8);
    claim(addr, addr - 4, addr + gm_rd32(addr - 4) + 2, "the text \"" + std::string(utf8) + "\"");
}

void jump(uint32_t table, const std::vector<uint32_t>& targets, const std::string& what) {
    claim(table, table, table + 4u * (uint32_t)targets.size(), what);
    uint32_t a = table;
    for (uint32_t t : targets) {
        gm_wr32(a, t);
        a += 4;
    }
}

void bytes_at(uint32_t at, uint32_t built, uint32_t n, const std::string& what) {
    claim(at, at, at + n, what);
    gmem_move(at, built, n, "whole");
}
void release(uint32_t at, const kit_rec& r, const std::string& what) {
    bytes_at(at, r.build(), REC_ENTRIES + (uint32_t)r.bytes.size(), what);
}

// The image addresses the translated procedures name, read once from their
// sources: every one of them is the start of something in the image (a
// literal, a descriptor, an interface, a Declare stub), which bounds the room
// of the piece before it. Those passed to gk_lit_bstr or gk_lit_bstr_dup (as
// a number, a lit:: name or a local name of one) are texts, whose length word
// lies 4 bytes below them.
struct code_refs_t { std::set<uint32_t> all, texts; };

bool ident_char(char c) { return isalnum((unsigned char)c) || c == '_'; }

// A hex number at s[i] ("0x..." with 6 to 8 digits), or -1.
int64_t hex_at(const std::string& s, size_t i) {
    if (s.compare(i, 2, "0x") != 0 || (i > 0 && ident_char(s[i - 1]))) return -1;
    size_t j = i + 2;
    uint32_t v = 0;
    while (j < s.size() && isxdigit((unsigned char)s[j]) && j - i - 2 < 8) {
        v = v * 16 + (uint32_t)(isdigit((unsigned char)s[j]) ? s[j] - '0' : (tolower(s[j]) - 'a' + 10));
        j++;
    }
    return j - i - 2 >= 6 ? (int64_t)v : -1;
}

const code_refs_t& code_refs() {
    static code_refs_t refs;
    static bool done = false;
    if (done) return refs;
    done = true;
    std::map<std::string, uint32_t> lits;
    for (const gdmap_cell& c : gdmap_cells)
        if (strcmp(c.base, "lit") == 0) lits[std::string("lit::") + c.name] = c.offset;
    namespace fs = std::filesystem;
    for (const auto& e : fs::recursive_directory_iterator(std::string(QUORB_SOURCE_DIR) + "/game")) {
        const std::string p = e.path().string();
        const bool cpp = p.size() > 4 && p.compare(p.size() - 4, 4, ".cpp") == 0;
        const bool h = p.size() > 2 && p.compare(p.size() - 2, 2, ".h") == 0;
        if (!e.is_regular_file() || (!cpp && !h)) continue;
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string s = ss.str();
        // The file's names for addresses: NAME = 0x..., NAME = lit::X.
        std::map<std::string, uint32_t> names = lits;
        for (size_t i = s.find(" = "); i != std::string::npos; i = s.find(" = ", i + 3)) {
            size_t b = i;
            while (b > 0 && ident_char(s[b - 1])) b--;
            const std::string name = s.substr(b, i - b);
            if (name.empty()) continue;
            const int64_t v = hex_at(s, i + 3);
            if (v >= 0) names[name] = (uint32_t)v;
            else if (s.compare(i + 3, 5, "lit::") == 0) {
                size_t k = i + 8;
                while (k < s.size() && ident_char(s[k])) k++;
                auto it = lits.find(s.substr(i + 3, k - i - 3));
                if (it != lits.end()) names[name] = it->second;
            }
        }
        for (size_t i = s.find("0x"); i != std::string::npos; i = s.find("0x", i + 2)) {
            const int64_t v = hex_at(s, i);
            if (v >= GM_SECTIONS && v < CODE_REFS_END) refs.all.insert((uint32_t)v);
        }
        // The arguments of the text helpers.
        for (size_t i = s.find("gk_lit_bstr"); i != std::string::npos; i = s.find("gk_lit_bstr", i + 11)) {
            size_t open = s.find('(', i), close = open == std::string::npos ? open : s.find(')', open);
            if (close == std::string::npos || open > i + 16) continue;
            for (size_t k = open + 1; k < close;) {
                if (!ident_char(s[k]) && s[k] != ':') {
                    k++;
                    continue;
                }
                size_t t = k;
                while (t < close && (ident_char(s[t]) || s[t] == ':')) t++;
                const std::string tok = s.substr(k, t - k);
                const int64_t v = hex_at(s, k);
                auto it = names.find(tok);
                if (v >= 0) refs.texts.insert((uint32_t)v);
                else if (it != names.end()) refs.texts.insert(it->second);
                k = t;
            }
        }
    }
    return refs;
}

// Where each image address begins: a text's length word 4 bytes below it, a
// Declare stub's descriptor 0x18 bytes below, anything else at the address.
std::map<uint32_t, uint32_t> layout_starts() {
    std::map<uint32_t, uint32_t> at;
    const code_refs_t& refs = code_refs();
    for (uint32_t a : refs.all) at[a] = refs.texts.count(a) ? a - 4 : a;
    for (const gdmap_cell& c : gdmap_cells)
        if (strcmp(c.base, "lit") == 0 && c.offset >= GM_SECTIONS && c.offset < CODE_REFS_END)
            at[c.offset] = strcmp(c.type, "String") == 0 ? c.offset - 4 : c.offset;
    for (int i = 0; i < ML_DECLARE_COUNT; i++) at[g_ml_declares[i].stub] = g_ml_declares[i].stub - 0x18u;
    for (const auto& p : g_pieces) at[p.first] = p.second.start;
    return at;
}

// What lies first in the image past `addr` up to `end`: "" when nothing.
std::string overrun(const std::map<uint32_t, uint32_t>& starts, uint32_t addr, uint32_t end) {
    uint32_t first = UINT32_MAX, owner_addr = 0;
    for (auto next = starts.upper_bound(addr); next != starts.end() && next->first < end + 0x20u; ++next)
        if (next->second < first) {
            first = next->second;
            owner_addr = next->first;
        }
    if (end <= first) return "";
    return "runs to " + hex(end) + ", past " + hex(first) + " where the image's " + hex(owner_addr) + " begins";
}

// Every piece ends before the next thing of the image begins.
void check_rooms() {
    const std::map<uint32_t, uint32_t> starts = layout_starts();
    for (const auto& p : g_pieces) {
        const std::string why = overrun(starts, p.first, p.second.end);
        if (!why.empty()) ADD_FAILURE() << p.second.what << " at " << hex(p.first) << " " << why;
    }
}

// The front end's page table: an index byte per page 1 .. 50, then the bodies.
void page_table() {
    const uint32_t bodies[] = {0x55A66D, 0x55BDC4, 0x55C7A9, 0x55CE5A, 0x55DD63, 0x55F100,
                               0x5603C7, 0x5653A8, 0x565F52, 0x5671E4, 0x5689E7};
    const int pages[] = {3, 10, 20, 30, 31, 32, 33, 40, 50, 1, 2};
    enum : uint32_t { INDEX = 0x56A1BEu, TABLE = 0x56A18Eu, NONE = 0x5693C2u };
    claim(INDEX, INDEX, INDEX + 50, "the front end's page index");
    for (int p = 1; p <= 50; p++) gm_wr8(INDEX + (uint32_t)(p - 1), 0);
    for (int k = 0; k < 11; k++) gm_wr8(INDEX + (uint32_t)(pages[k] - 1), (uint8_t)(k + 1));
    std::vector<uint32_t> t = {NONE};
    t.insert(t.end(), bodies, bodies + 11);
    jump(TABLE, t, "the front end's page bodies");
}

// The opcode table: the numbers the interpreter's bodies test themselves
// (the moves 1 and 3, the label 11, the block openers 13, 16 and 44 with
// else 14 and end-if 15, the loop 35 and 36) reach those bodies; the label
// and end-if are markers that do nothing; every other body takes the next
// free number in the interpreter's order.
void opcode_table() {
    const uint32_t NOP = 0x4ACDAEu, MOVE = 0x4B4845u;
    const std::map<int, uint32_t> fixed = {{1, MOVE},          {3, MOVE},          {11, NOP},          {13, 0x4AE010u},
                                           {14, 0x4AE589u},    {15, NOP},          {16, 0x4AE79Du},    {35, 0x4B2108u},
                                           {36, 0x4B2BECu},    {44, 0x4B4282u}};
    std::set<uint32_t> taken;
    for (const auto& e : fixed) taken.insert(e.second);
    std::vector<uint32_t> rest, table;
    for (const gk_case<sc_ctx>& b : sc_bodies)
        if ((b.addr < 0x4B11A0u || b.addr > 0x4B12C8u) && !taken.count(b.addr)) rest.push_back(b.addr);
    size_t next = 0;
    for (int op = 0; op <= SC_OP_LAST; op++) {
        auto it = fixed.find(op);
        table.push_back(it != fixed.end() ? it->second : next < rest.size() ? rest[next++] : NOP);
    }
    jump(lit::OpcodeTable, table, "the opcode table");
}

// The Get/Put and record descriptors the run-time reads (the restart save's,
// the save slot's, the high-score file's and every other record's) and the
// local arrays' templates, all from the shared layout of the data map.
void descriptors() {
    // The record descriptors and typed Get/Put descriptions the data map
    // places in the image, from the records' layouts.
    for (const gdmap_cell& c : gdmap_cells) {
        if (strcmp(c.base, "lit") != 0 || !c.record[0] || g_pieces.count(c.offset)) continue;
        const bool file = strncmp(c.type, "FileDescriptor(", 15) == 0;
        if (!file && strncmp(c.type, "RecordDescriptor(", 17) != 0) continue;
        const uint32_t n = gi_record_descriptor(c.offset);
        claim(c.offset, c.offset, c.offset + n,
              std::string("the ") + c.record + (file ? " Get/Put description" : " record descriptor"));
    }
    // Whole fixed arrays, read and written with their own array descriptor.
    uint32_t n = gi_array_file_descriptor(lit::BeamStatesFileDescriptor, "me", me::BeamStates);
    claim(lit::BeamStatesFileDescriptor, lit::BeamStatesFileDescriptor, lit::BeamStatesFileDescriptor + n,
          "the beams' Get/Put description");
    n = gi_array_file_descriptor(lit::PlayerPairFileDescriptor, "me", me::ScoreMultiplier);
    claim(lit::PlayerPairFileDescriptor, lit::PlayerPairFileDescriptor, lit::PlayerPairFileDescriptor + n,
          "the player pairs' Get/Put description");
    // Get/Put of a Byte array: raw bytes in Binary files.
    n = gi_byte_array_file_descriptor(lit::ByteArrayDescriptor);
    claim(lit::ByteArrayDescriptor, lit::ByteArrayDescriptor, lit::ByteArrayDescriptor + n,
          "the Byte arrays' Get/Put description");
    // The high-score record has nothing in it to release.
    release(lit::HighscoreDescriptor, kit_rec(rec::HighscoreRecord::SIZE), "the high-score record");
    // The local fixed arrays' templates.
    for (const gdmap_cell& c : gdmap_cells) {
        if (strcmp(c.base, "lit") != 0 || strncmp(c.type, "ArrayTemplate(", 14) != 0) continue;
        gi_array_template(c.offset);
        claim(c.offset, c.offset, c.offset + SA_BOUNDS + 8 * c.dims, std::string("the array template ") + c.name);
    }
}

// A literal read that finds the pattern: the kit never wrote that address.
std::set<uint32_t> g_told;
void check_read(uint32_t addr, uint32_t bytes, char kind) {
    const uint32_t at = kind == 's' ? addr - 4 : addr;
    bool unwritten = false;
    switch (kind) {
    case 's': case 'f': case 'u': case 'j': unwritten = gm_rd32(at) == PATTERN32; break;
    case 'd': unwritten = gm_rd32(at) == PATTERN32 && gm_rd32(at + 4) == PATTERN32; break;
    case 'b': unwritten = gm_rd8(at) == IMAGE_PATTERN; break;
    default: break;
    }
    if (!unwritten) return;
    if (g_told.insert(addr).second) {
        const char* what = kind == 's' ? "text" : kind == 'f' ? "Single" : kind == 'd' ? "Double"
                         : kind == 'j' ? "jump-table entry" : kind == 'b' ? "index byte" : "word";
        ADD_FAILURE() << "the road read the image's " << what << " at " << hex(addr)
                      << ", which the kit never wrote (add it to the image's literals)";
    }
    // The run goes on as over a zero there, so that one test names every such address at once.
    gmem_fill(at, 0, kind == 's' ? 6u : bytes, "whole");
}

}  // namespace

void write_image() {
    g_pieces.clear();
    g_told.clear();
    memset(g_mem + PATTERN_FROM, IMAGE_PATTERN, PATTERN_TO - PATTERN_FROM);
    for (int i = 0; i < kTextCount; i++) text(kTexts[i].addr, kTexts[i].text);
    for (int i = 0; i < kNumCount; i++) {
        const lit_num& n = kNums[i];
        claim(n.addr, n.addr, n.addr + (n.dbl ? 8u : 4u), std::string(n.dbl ? "the Double " : "the Single ") + std::to_string(n.v));
        if (n.dbl) gi_lit_r8(n.addr, n.v);
        else gi_lit_r4(n.addr, (float)n.v);
    }
    for (int i = 0; i < kJumpCount; i++) jump(kJumps[i].addr, kJumps[i].targets, "a jump table");
    opcode_table();
    page_table();
    descriptors();
    check_rooms();
    g_gk_lit_check = check_read;
}

void image_check_off() { g_gk_lit_check = nullptr; }

std::string image_text_overrun(uint32_t addr, const char* utf8) {
    const uint32_t n = (uint32_t)strlen(utf8);   // ASCII: one code unit a byte
    return overrun(layout_starts(), addr, addr + 2 * n + 2);
}

}  // namespace wgk
