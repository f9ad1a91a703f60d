// Shared set-up of the campaign-slot tests: the slot folder in the appdata
// root, the format versions and names of the image, the record descriptors
// of the state block, compress and uncompress doubles over host zlib, and a
// builder of slot files in every layout.
#pragma once
#include <cmath>
#include <string>
#include <zlib.h>
#include "saves_kit.h"
#include "game/saves/saves_internal.h"
#include "kit/array_desc.h"
#include "vbrt/bstr.h"
#include "vbrt/typedio.h"
#include "vbrt/variant.h"

namespace svt {

// Builds campaign slot files on the host and prepares the guest memory in which the tests list and
// continue them. state_block lays a state_t out as plain bytes, and slot_file wraps those bytes
// with the version, the description and a zlib stream. CampaignTest gives the code under test the
// same version limits that its tests pass to the builders, so both sides agree on which fields
// exist. A test writes a file and usually calls sentinels, then listing or continue_from, and ends
// with expect_restored or untouched, which rely on the values sentinels left.
typedef rec::PlayerRecord PR;
typedef rec::CampaignProgressRecord CP;

enum : uint32_t { P_COMPRESS = 0x57F6D0u, P_UNCOMPRESS = 0x57F8A0u, PW_SIZE = rec::PlayerWeaponRecord::SIZE };

// Level 0 stores the bytes without shrinking them, so the stream comes out slightly longer than
// its input. n goes in as the buffer's capacity and comes back as the length written, which is why
// the string is cut to it afterwards.
inline std::string zpack(const std::string& plain) {
    uLongf n = compressBound(plain.size()) + 16;
    std::string out(n, 0);
    EXPECT_EQ(compress2((Bytef*)out.data(), &n, (const Bytef*)plain.data(), plain.size(), 0), Z_OK);
    out.resize(n);
    return out;
}

// The 16 fields of the plain state block as the test sets them.
struct state_t {
    int32_t last = 1;
    int16_t mode = 0;
    int32_t position = 57;
    std::string next = "stage7.pak|fase";
    std::string name0 = "ANA", name1 = "BRUNO";
    uint8_t ship_seed = 3, weapon_seed = 5, force_seed = 7, pyro_seed = 9, beam_seed = 11;
    int32_t extra = 6;  // the session Variant: an Integer
    int32_t stage = 8;
};

// Byte i is seed * 31 + i * 7, cut to 8 bits: seed 3 gives 93, 100, 107 and seed 4 starts at 124.
// Neighbouring records get neighbouring seeds, so a record restored into the wrong place fails its
// comparison.
inline std::string seeded(uint32_t n, uint8_t seed) {
    std::string s(n, 0);
    for (uint32_t i = 0; i < n; i++) s[i] = (char)(seed * 31 + i * 7);
    return s;
}

// The plain state block of a slot of version v.
inline std::string state_block(const state_t& s, float v, float v2, float v3, float v4) {
    le_file b;
    b.i32(s.last);
    // The zero after the mode fills the record's two-byte gap and keeps the position at its
    // offset. The next stage carries a 16-bit length, unlike the 32-bit name lengths below.
    b.i16(s.mode).i16(0).i32(s.position).i16((int32_t)s.next.size()).text(s.next);
    // A NaN version fails this comparison and the two at the end, so such a block holds none of
    // the optional fields.
    if (v >= v2) b.i32((int32_t)s.name0.size()).i32((int32_t)s.name1.size());
    for (int p = 0; p < 2; p++) {
        const std::string& n = p ? s.name1 : s.name0;
        // The name sits inside the record, between its first 0x68 bytes and the last four. Those
        // four use a seed 9 higher, 12 for player 0 by default, so they differ from the start of
        // the record.
        b.bytes(seeded(0x68, (uint8_t)(s.ship_seed + p))).i16((int32_t)n.size()).text(n).bytes(seeded(4, (uint8_t)(s.ship_seed + 9 + p)));
    }
    for (int p = 0; p < 2; p++) b.bytes(seeded(PW_SIZE, (uint8_t)(s.weapon_seed + p)));
    b.bytes(seeded(rec::ForceDevice::SIZE, s.force_seed));
    for (int k = 0; k < 4; k++) b.bytes(seeded(48, (uint8_t)(s.pyro_seed + k)));
    // Both beam records are one run of 104 bytes from a single seed, and expect_restored compares
    // them as one run too.
    b.bytes(seeded(2 * 52, s.beam_seed));
    // The Variant takes four bytes here, a 16-bit type and a 16-bit value, so extra must fit in an
    // int16_t although its field is wider.
    if (v >= v3) b.i16(VT_I2).i16(s.extra);
    if (v >= v4) b.i32(s.stage);
    return b.b;
}

inline std::string f32(float v) {
    std::string s(4, 0);
    memcpy(&s[0], &v, 4);
    return s;
}

// A slot file: the version, the description (older layout: its compressed
// block), both lengths and the stream.
inline std::string slot_file(float v, float v2, const std::string& description, const std::string& plain) {
    le_file b;
    b.bytes(f32(v));
    // Written as a negation so that NaN, like a version equal to v2, takes the older layout with
    // the packed description.
    if (!(v > v2)) {
        std::string z = zpack(description);
        b.i32((int32_t)description.size()).i32((int32_t)z.size()).bytes(z);
    } else {
        b.i32((int32_t)description.size()).text(description);
    }
    std::string z = zpack(plain);
    // With a newer version and the description "Jogo", the plain length lies at offset 12, the
    // packed length at 16 and the stream from 20. The damaged-slot test patches these offsets, so
    // a change of layout here must be followed there.
    b.i32((int32_t)plain.size()).i32((int32_t)z.size()).bytes(z);
    return b.b;
}

// A version-4.0 slot worked out by hand from the slot file's description:
// the plain state block in hex, the records' plain bytes as runs of one byte
// each (another byte for every record), the Strings in their counted form.
inline std::string known_state_block() {
    auto run = [](size_t n, uint8_t b) { return std::string(n, (char)b); };
    // Numbers are little-endian: 39050000 reads as 0x0539, which is 1337. The bytes do not come
    // from state_block, so a mistake in that builder cannot repeat itself here.
    return from_hex("01000000"                // LastPlayerIndex: two players
                    "0300" "0000" "39050000"  // CampaignProgress: mode 3, the gap, script position 1337
                    "0600" "4D756E646F33"     // its next stage "Mundo3"
                    "03000000" "05000000") +  // the two name lengths
           run(0x68, 0xA1) + from_hex("0300" "414E41" "10203040") +      // Players(0): "ANA", RunId
           run(0x68, 0xB1) + from_hex("0500" "4252554E4F" "50607080") +  // Players(1): "BRUNO", RunId
           run(PW_SIZE, 0xC1) + run(PW_SIZE, 0xC2) +                     // PlayerWeapons(0), (1)
           run(rec::ForceDevice::SIZE, 0xD1) +                           // ForceDevice
           run(48, 0xE0) + run(48, 0xE1) + run(48, 0xE2) + run(48, 0xE3) +  // PyrocoreParticles(0..3)
           run(52, 0xF1) + run(52, 0xF2) +                               // BeamStates(0), (1)
           from_hex("0200" "2A00"             // the session Variant: Integer 42
                    "0C000000");              // CurrentStage 12
}
// Its file: the head (version and description), both lengths and the stream.
inline std::string known_slot_file(const std::string& plain,
                                   const std::string& head = from_hex("00008040"     // version 4.0
                                                                      "0B000000"     // description length 11
                                                                      "43616D70616E6861203031")) {  // "Campanha 01"
    const std::string z = zpack(plain);
    le_file b;
    b.bytes(head);
    b.i32((int32_t)plain.size()).i32((int32_t)z.size()).bytes(z);
    return b.b;
}

class CampaignTest : public SavesTest {
public:
    // The limits must keep the order V2 < V3 < V4 < V1. Version 3.2, for example, then has the
    // session Variant but no stage, 4.0 has both, and 5.0 is refused.
    static constexpr float V1 = 4.5f, V2 = 2.0f, V3 = 3.0f, V4 = 3.5f;
    uint32_t ships = 0, weapons = 0, pyro = 0, beams = 0;
    std::string folder;
    std::string slot_host(int n) const { return folder + "/" + std::to_string(n) + ".qsv"; }
    std::string scratch_host() const { return folder + "/plain.tmp"; }

    void SetUp() override {
        SavesTest::SetUp();
        for (const char* n : {"__vbaRedim", "__vbaErase", "__vbaFreeStr", "#529", "#554", "#685", "__vbaFreeObj"}) gi_import(n);
        gi_import("#578", lit::FileLenSlot);
        // Only the path is set here; a test class that writes slots has to create the directory.
        // It must name the same place as the guest path on the next line.
        folder = roots.appdata + "/Saves";
        gi_str(gd::SaveSlotFolder, "C:\\APPDATA\\Saves\\");
        gi_lit_bstr(lit::SaveSlotFileExtension, ".qsv");
        gi_lit_bstr(lit::SaveSlotScratchName, "plain.tmp");
        gi_lit_bstr(lit::FreeSlotText, "- livre -");
        gi_lit_r4(SV_VERSION_NEWEST, V1);
        gi_lit_r4(SV_VERSION_OLD, V2);
        gi_lit_r4(SV_VERSION_VARIANT, V3);
        gi_lit_r4(SV_VERSION_STAGE, V4);
        // Builds a descriptor in guest memory, then copies it to the fixed address where the code
        // under test looks for it. The size copied grows with the number of entries.
        auto owner = [](uint32_t at, const kit_owner& o) {
            gmem_move(at, o.build(), OD_ENTRIES + OD_ENTRY_SIZE * (uint32_t)o.entries.size(), "test");
        };
        owner(lit::CampaignProgressFileDescriptor, kit_owner(CP::SIZE).str(CP::NextStageSpec));
        owner(lit::PlayerFileDescriptor, kit_owner(PR::SIZE).str(PR::PlayerName));
        owner(lit::ForceDeviceFileDescriptor, kit_owner(rec::ForceDevice::SIZE));
        owner(lit::PyrocoreFileDescriptor, kit_owner(48));
        // The 104 bytes are a fixed array of two elements of 52 bytes each.
        owner(lit::BeamStatesFileDescriptor, kit_owner(104).item(0, OF_FIXED | OF_HAS_COUNT | OK_BYTES3, 2, 52));
        owner(lit::ByteArrayDescriptor, kit_owner(4).dyn_array(0, OK_BYTES4, 1, OF_FIXED));
        ships = gi_declared_array("me", me, me::Players);
        weapons = gi_declared_array("me", me, me::PlayerWeapons);
        pyro = gi_declared_array("me", me, me::PyrocoreParticles);
        beams = gi_declared_array("me", me, me::BeamStates);
        zlib_doubles();
    }
    void TearDown() override { kit_call(kit_thunk("#554"), {}); }

    // Compress and uncompress in place as the data-file procedures do, over
    // host zlib (stored blocks).
    void zlib_doubles() {
        gi_proc_double(P_UNCOMPRESS, "uncompress", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
            uint32_t sa = gm_rd32(a[0]);
            // In a 32-bit SAFEARRAY the element count lies at offset 16 and the data pointer at
            // 12. A null array counts as empty input.
            std::string in = sa ? std::string(gm_rd32(sa + 16), 0) : std::string();
            if (!in.empty()) gmem_read(&in[0], gm_rd32(sa + 12), in.size(), "test");
            uLongf n = (uLongf)gm_rdi32(a[1]);
            // At least one byte is allocated, so the output has a valid address even when the
            // expected length is 0.
            std::string out(n ? n : 1, 0);
            int r = uncompress((Bytef*)&out[0], &n, (const Bytef*)in.data(), in.size());
            // A stream that inflates to fewer bytes than the caller announced fails just like a
            // broken one. The caller's array variable and both length globals then stay as they
            // were.
            if (r != Z_OK || n != (uLongf)gm_rdi32(a[1])) {
                gm_wr32(gd::ZlibResult, (uint32_t)Z_DATA_ERROR);
                return (uint32_t)Z_DATA_ERROR;
            }
            uint32_t nsa = kit_sa_new(0x0080, 1, {{(uint32_t)n, 0}});
            if (n) gmem_write(kit_sa_data(nsa), out.data(), n, "test");
            gm_wr32(a[0], nsa);
            gm_wr32(gd::ZlibResult, 0);
            gm_wr32(gd::UnpackedLength, 0);
            gm_wr32(gd::PackedLength, 0);
            return 0u;
        });
        gi_proc_double(P_COMPRESS, "compress", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            uint32_t sa = gm_rd32(a[0]);
            if (!sa) {
                ADD_FAILURE() << "compress of no array";
                gm_wr32(gd::ZlibResult, (uint32_t)Z_DATA_ERROR);
                return (uint32_t)Z_DATA_ERROR;
            }
            std::string in(gm_rd32(sa + 16), 0);
            gmem_read(&in[0], gm_rd32(sa + 12), in.size(), "test");
            // Set before the forced failure below, so a failing compress still leaves the plain
            // length behind, while the packed length is written only on success.
            gm_wr32(gd::UnpackedLength, (uint32_t)in.size());
            if (compress_result) {
                gm_wr32(gd::ZlibResult, (uint32_t)compress_result);
                return (uint32_t)compress_result;
            }
            std::string z = zpack(in);
            uint32_t nsa = kit_sa_new(0x0080, 1, {{(uint32_t)z.size(), 0}});
            gmem_write(kit_sa_data(nsa), z.data(), z.size(), "test");
            gm_wr32(a[0], nsa);
            gm_wr32(gd::ZlibResult, 0);
            gm_wr32(gd::PackedLength, (uint32_t)z.size());
            return 0u;
        });
    }
    // Zero lets the compress double do its work; any other value becomes its answer, and the
    // caller's array stays unpacked. It is read at each call, so a test may set it after SetUp.
    int32_t compress_result = 0;

    uint32_t ship(int p) const { return ships + PR::SIZE * (uint32_t)p; }
    std::string bytes_at(uint32_t a, uint32_t n) const {
        std::string s(n, 0);
        gmem_read(&s[0], a, n, "test");
        return s;
    }
    std::string listing(int n) {
        uint32_t b = sv_slot_description(&g_cpu, n);
        // The text is copied out before the BSTR is freed, since the caller owns the returned
        // string.
        std::string s = kit_read_bstr(b);
        bstr_free(b);
        return s;
    }
    gi_result continue_from(int n) {
        // The procedure takes the slot number by reference, so the number goes into a guest cell
        // whose address is passed.
        uint32_t v = kit_alloc(4);
        gm_wr32(v, (uint32_t)n);
        return gi_run(0x540970u, {me, v});
    }
    // Memory before a continue: values no slot holds.
    void sentinels() {
        gm_wr32(gd::LastPlayerIndex, 0);
        gm_wr32(me + me::CurrentStage, 99);
        gm_wr32(me + me::CampaignProgress + CP::CampaignScriptPosition, 4242);
        var_set_i2(me + me::SessionVariant, -5);
        gmem_fill(weapons, 0xEE, 2 * PW_SIZE, "test");
    }
    bool untouched() const {
        // True only after sentinels. LastPlayerIndex comes first in the state block and
        // CurrentStage last, with the other samples between them, so a restore that stopped
        // halfway shows up as well. Offset 8 is the Variant's value, behind its type and reserved
        // words.
        return gm_rdi32(gd::LastPlayerIndex) == 0 && gm_rdi32(me + me::CurrentStage) == 99 &&
               gm_rdi32(me + me::CampaignProgress + CP::CampaignScriptPosition) == 4242 &&
               gm_rd8(weapons) == 0xEE && gm_rdi16(me + me::SessionVariant + 8) == -5;
    }
    // The 16 fields in memory equal the state.
    void expect_restored(const state_t& s, float v) {
        EXPECT_EQ(gm_rdi32(gd::LastPlayerIndex), s.last);
        EXPECT_EQ(gm_rdi16(me + me::CampaignProgress + CP::CampaignMode), s.mode);
        EXPECT_EQ(gm_rdi32(me + me::CampaignProgress + CP::CampaignScriptPosition), s.position);
        EXPECT_EQ(kit_read_bstr(gm_rd32(me + me::CampaignProgress + CP::NextStageSpec)), s.next);
        for (int p = 0; p < 2; p++) {
            EXPECT_EQ(bytes_at(ship(p), 0x68), seeded(0x68, (uint8_t)(s.ship_seed + p)));
            EXPECT_EQ(kit_read_bstr(gm_rd32(ship(p) + PR::PlayerName)), p ? s.name1 : s.name0);
            EXPECT_EQ(bytes_at(weapons + PW_SIZE * (uint32_t)p, PW_SIZE), seeded(PW_SIZE, (uint8_t)(s.weapon_seed + p)));
        }
        EXPECT_EQ(bytes_at(me + me::ForceDevice, rec::ForceDevice::SIZE), seeded(rec::ForceDevice::SIZE, s.force_seed));
        for (int k = 0; k < 4; k++) EXPECT_EQ(bytes_at(pyro + 48 * (uint32_t)k, 48), seeded(48, (uint8_t)(s.pyro_seed + k)));
        EXPECT_EQ(bytes_at(beams, 104), seeded(104, s.beam_seed));
        if (v >= V3) {
            EXPECT_EQ(gm_rd16(me + me::SessionVariant), VT_I2);
            EXPECT_EQ(gm_rdi16(me + me::SessionVariant + 8), s.extra);
        } else {
            // Below V3, or with NaN, the slot has no Variant, so the -5 from sentinels must still
            // be there; the 99 of the stage below works the same way under V4.
            EXPECT_EQ(gm_rdi16(me + me::SessionVariant + 8), -5);
        }
        EXPECT_EQ(gm_rdi32(me + me::CurrentStage), v >= V4 ? s.stage : 99);
    }
};

}  // namespace svt
