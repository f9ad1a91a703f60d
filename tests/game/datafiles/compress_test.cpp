// In-place compression and uncompression of Byte arrays.
#include "df_fixture.h"

namespace dft {
namespace {

// Calls pass the address of the `data` cell, not of the array, so a procedure can put another
// array in its place. The array must therefore be read back through the cell after each call.
class Compress : public PictureTest {
public:
    uint32_t data = 0;
    void SetUp() override {
        PictureTest::SetUp();
        data = kit_alloc(4);
    }
    void bytes(const std::vector<uint8_t>& v) {
        gm_wr32(data, 0);
        uint32_t sa = gi_dyn_array(data, 1, {{(uint32_t)v.size(), 0}});
        // The descriptor keeps the data pointer at offset 12 and the element count at offset 16.
        for (size_t i = 0; i < v.size(); i++) gm_wr8(gm_rd32(sa + 12) + (uint32_t)i, v[i]);
    }
    std::vector<uint8_t> bytes() const {
        uint32_t sa = gm_rd32(data);
        std::vector<uint8_t> v;
        if (!sa) return v;
        uint32_t n = gm_rd32(sa + 16), p = gm_rd32(sa + 12);
        for (uint32_t i = 0; i < n; i++) v.push_back(gm_rd8(p + i));
        return v;
    }
    int32_t compress() {
        int removed = -1;
        int32_t r = (int32_t)kit_call(0x57F6D0, {data}, &removed);
        EXPECT_EQ(removed, 4);
        return r;
    }
    // `plain` is the address of a length, so the default hands over the global cell itself, not
    // its value.
    int32_t uncompress(uint32_t plain = gd::UnpackedLength) {
        int removed = -1;
        int32_t r = (int32_t)kit_call(0x57F8A0, {data, plain}, &removed);
        EXPECT_EQ(removed, 8);
        return r;
    }
};

TEST_F(Compress, RoundTripsKeepTheBytesAndSetTheLengths) {
    // 70000 does not fit in 16 bits (it would wrap to 4464), so a truncated length would show.
    for (uint32_t n : {1u, 70000u}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> plain(n);
        for (uint32_t i = 0; i < n; i++) plain[i] = (uint8_t)(i * 7 + 3);
        bytes(plain);
        // A stale value that compression has to overwrite for the check against the packed size to
        // hold.
        gm_wr32(gd::PackedLength, 0xAAAA);
        ASSERT_EQ(compress(), 0);
        std::vector<uint8_t> packed = bytes();
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0], 0x78);  // a zlib stream
        EXPECT_EQ(gm_rd32(gd::UnpackedLength), n);
        EXPECT_EQ(gm_rd32(gd::PackedLength), (uint32_t)packed.size());
        EXPECT_EQ(gm_rd32(gd::ZlibResult), 0u);
        // Relies on the two lengths that compress() has just left in the globals.
        ASSERT_EQ(uncompress(), 0);
        EXPECT_EQ(bytes(), plain);
        EXPECT_EQ(gm_rd32(gd::UnpackedLength), 0u);
        EXPECT_EQ(gm_rd32(gd::PackedLength), 0u);
        EXPECT_EQ(gm_rd32(gd::ZlibResult), 0u);
    }
}

TEST_F(Compress, GarbageGivesTheDataErrorAndAZeroBufferOfTheWorkLength) {
    // 0xFF cannot begin a zlib stream, whose low four bits name method 8, hence -3, zlib's data
    // error.
    bytes(std::vector<uint8_t>(10, 0xFF));
    gm_wr32(gd::UnpackedLength, 100);
    gm_wr32(gd::PackedLength, 10);
    EXPECT_EQ(uncompress(), -3);
    EXPECT_EQ(gm_rdi32(gd::ZlibResult), -3);
    // S = CLng(100 x 0.01 + 100 + 12).
    EXPECT_EQ(bytes(), std::vector<uint8_t>(113, 0));
    EXPECT_EQ(gm_rd32(gd::UnpackedLength), 100u);
    EXPECT_EQ(gm_rd32(gd::PackedLength), 10u);
}

TEST_F(Compress, PlainLengthsNoBlockCanHaveAreRefusedBeforeAnyBuffer) {
    // 0x10000001 is positive, and even with 1% and 12 bytes added it fits in a Long, so an
    // overflow check alone would let it through.
    for (int32_t l : {-1, 0x7FFFFFFF, 0x10000001}) {
        SCOPED_TRACE(l);
        bytes({1, 2, 3});
        uint32_t sa = gm_rd32(data);
        gm_wr32(gd::UnpackedLength, (uint32_t)l);
        gm_wr32(gd::PackedLength, 3);
        gm_wr32(gd::ZlibResult, 0);
        // The log carries over from one pass to the next, so the count is compared with its
        // earlier value.
        int before = kit_log_count("descompressão recusada");
        EXPECT_EQ(uncompress(), -3);
        EXPECT_EQ(gm_rdi32(gd::ZlibResult), -3);
        EXPECT_EQ(gm_rd32(data), sa);
        EXPECT_EQ(bytes(), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(gm_rdi32(gd::UnpackedLength), l);
        EXPECT_EQ(gm_rd32(gd::PackedLength), 3u);
        EXPECT_EQ(kit_log_count("descompressão recusada"), before + 1);
        EXPECT_EQ(kit_log_count("ReDim"), 0);
    }
}

}  // namespace
}  // namespace dft
