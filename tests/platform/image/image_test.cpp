// PNG chunk frames before decoding: a chunk that claims more bytes than the
// file has left is refused with its own reason before the decoder reserves
// anything, and empty IDAT chunks (legal PNG) decode as the image they are.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <string>
#include <vector>
#include "kit/image_kit.h"
#include "platform/image.h"

namespace {

const int W = 5, H = 3;
uint32_t colour(int x, int y) { return 0x11000000u * (uint32_t)(x + 1) | 0x2200u * (uint32_t)(y + 1) | 0xF0u; }

void put32be(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) s[at + i] = (char)(v >> (24 - 8 * i));
}

std::string decode_failure(const std::string& bytes) {
    int w = -1, h = -1;
    uint8_t* px = img_decode_rgba((const uint8_t*)bytes.data(), bytes.size(), IMG_BMP | IMG_PNG, &w, &h);
    if (px) {
        img_free(px);
        return "decoded";
    }
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    return stbi_failure_reason();
}

// The pixels of a good W x H PNG, checked against colour().
void expect_pixels(const std::string& bytes, const char* what) {
    int w = 0, h = 0;
    uint8_t* px = img_decode_rgba((const uint8_t*)bytes.data(), bytes.size(), IMG_PNG, &w, &h);
    ASSERT_NE(px, nullptr) << what << ": " << stbi_failure_reason();
    EXPECT_EQ(w, W) << what;
    EXPECT_EQ(h, H) << what;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const uint8_t* p = px + 4 * (y * W + x);
            uint32_t got = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
            ASSERT_EQ(got, colour(x, y)) << what << " at " << x << "," << y;
        }
    img_free(px);
}

struct chunks_of_good {
    std::vector<kit_png_chunk> c = kit_png_chunks(kit_png_of(W, H, colour));
    size_t idat() const {
        for (size_t i = 0; i < c.size(); i++)
            if (c[i].type == "IDAT") return i;
        return 0;
    }
};

TEST(ImageDecode, ChunksClaimingBytesTheFileLacksAreRefusedBeforeDecoding) {
    const std::string good = kit_png_of(W, H, colour);
    ASSERT_EQ(kit_png_chunks(good).size(), 3u);  // IHDR, IDAT, IEND
    const size_t idat_len_at = 33;               // after the signature and the 25-byte IHDR
    const uint32_t idat_len = (uint32_t)good.size() - idat_len_at - 12 - 12;  // minus its frame and IEND

    struct row { const char* what; std::string bytes; };
    std::vector<row> rows;
    std::string s = good;
    put32be(s, idat_len_at, 0x7FFFFFFFu);
    rows.push_back({"IDAT claiming 2 GiB", s});
    s = good;
    put32be(s, idat_len_at, 0xFFFFFFFFu);
    rows.push_back({"IDAT claiming 4 GiB", s});
    s = good;
    put32be(s, idat_len_at, idat_len + 13);  // runs one byte past the IEND's CRC
    rows.push_back({"IDAT one byte past the end", s});
    s = good.substr(0, good.size() - 12);    // no IEND
    put32be(s, idat_len_at, idat_len + 1);   // the CRC's last byte missing
    rows.push_back({"IDAT whose CRC is cut", s});
    chunks_of_good g;
    g.c.insert(g.c.begin() + (long)g.idat(), {"tEXt", std::string("k\0v", 3)});
    s = kit_png_join(g.c);
    put32be(s, idat_len_at, 0x7FFFFFF0u);    // an ancillary chunk before the data
    rows.push_back({"text chunk claiming 2 GiB", s});
    rows.push_back({"chunk header cut after IHDR", good.substr(0, idat_len_at + 7)});
    for (const row& r : rows) EXPECT_EQ(decode_failure(r.bytes), "bloco PNG além do fim do arquivo") << r.what;
    for (const kit_bad_image& b : kit_bad_images())
        if (b.what == std::string("PNG whose IDAT claims 2 GiB")) {
            EXPECT_LT(b.bytes.size(), 128u);
            EXPECT_EQ(decode_failure(b.bytes), "bloco PNG além do fim do arquivo");
        }
}

TEST(ImageDecode, EmptyIdatChunksDecodeAsTheImageTheyAre) {
    expect_pixels(kit_png_of(W, H, colour), "as written");
    chunks_of_good g;
    const size_t i = g.idat();
    const std::string data = g.c[i].data;

    struct row { const char* what; std::vector<kit_png_chunk> chunks; };
    std::vector<row> rows;
    std::vector<kit_png_chunk> c = g.c;
    c.insert(c.begin() + (long)i, {"IDAT", ""});
    rows.push_back({"empty IDAT before the data", c});
    c = g.c;
    c[i] = {"IDAT", data.substr(0, 7)};
    c.insert(c.begin() + (long)i + 1, {{"IDAT", ""}, {"IDAT", data.substr(7)}, {"IDAT", ""}});
    rows.push_back({"data split around empty IDATs", c});
    c = g.c;
    c.insert(c.begin() + (long)i, {{"IDAT", ""}, {"IDAT", ""}});
    rows.push_back({"two empty IDATs first", c});
    for (const row& r : rows) expect_pixels(kit_png_join(r.chunks), r.what);

    // Whatever follows IEND is not walked, as the decoder does not read it.
    std::string tail = kit_png_of(W, H, colour) + std::string("\x7f\xff\xff\xffjunk", 8);
    expect_pixels(tail, "bytes after IEND");
}

}  // namespace
