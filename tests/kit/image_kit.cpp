/*
 * Builds image files in memory, both well-formed ones and ones whose headers disagree with their
 * data. The well-formed BMPs and PNGs go from a colour function through pixel_bytes into
 * stb_image_write, which appends to a string. The others are assembled byte by byte, with
 * little-endian fields for BMP and big-endian ones for PNG. PNGs can also be split into chunks and
 * joined again, and kit_bad_images collects the samples a loader is tried on.
 */
#include "kit/image_kit.h"
#include <zlib.h>
#include <cstdint>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Appends rather than assigns, because the writer may deliver one file in several pieces.
static void append_out(void* ctx, void* data, int n) { ((std::string*)ctx)->append((const char*)data, (size_t)n); }

// Rows of w x h pixels, n bytes each: colour(x, y)'s low n bytes, highest first.
static std::vector<uint8_t> pixel_bytes(int w, int h, int n, const std::function<uint32_t(int x, int y)>& colour) {
    std::vector<uint8_t> px((size_t)w * (size_t)h * (size_t)n);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t c = colour(x, y);
            uint8_t* p = &px[((size_t)y * (size_t)w + (size_t)x) * (size_t)n];
            // With n = 3, 0x112233 is shifted by 16, 8 and 0 and gives 11 22 33; a fourth, higher
            // byte would be dropped.
            for (int i = 0; i < n; i++) p[i] = (uint8_t)(c >> (8 * (n - 1 - i)));
        }
    return px;
}

std::string kit_bmp24_of(int w, int h, const std::function<uint32_t(int x, int y)>& colour) {
    std::vector<uint8_t> rgb = pixel_bytes(w, h, 3, colour);
    std::string out;
    stbi_write_bmp_to_func(append_out, &out, w, h, 3, rgb.data());
    return out;
}

std::string kit_png_of(int w, int h, const std::function<uint32_t(int x, int y)>& rgba) {
    std::vector<uint8_t> px = pixel_bytes(w, h, 4, rgba);
    std::string out;
    stbi_write_png_to_func(append_out, &out, w, h, 4, px.data(), w * 4);
    return out;
}

namespace {

// Does no bounds check: the caller must make sure that four bytes follow at.
uint32_t rd32be(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = v << 8 | (uint8_t)s[at + i];
    return v;
}

void put32le(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) s[at + i] = (char)(v >> (8 * i));
}
void app32be(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; i--) s += (char)(v >> (8 * i));
}

// A 24-bit BMP header claiming w x h, with only extra bytes of pixel data.
std::string bmp_claim(uint32_t w, uint32_t h, size_t extra) {
    // 54 is the 14-byte file header plus the 40-byte info header. Claiming 2000x2000 with extra =
    // 200 makes 254 bytes, where the pixels alone would need 12,000,000.
    std::string s(54 + extra, '\x40');
    s[0] = 'B', s[1] = 'M';
    put32le(s, 2, (uint32_t)s.size());
    put32le(s, 10, 54);
    put32le(s, 14, 40);
    put32le(s, 18, w);
    put32le(s, 22, h);
    s[26] = 1, s[27] = 0, s[28] = 24, s[29] = 0;
    put32le(s, 30, 0);
    put32le(s, 34, 0);
    return s;
}

}  // namespace

// The fixed part is 41 bytes: signature 8, IHDR chunk 25, then the IDAT length and type. A smaller
// total is not honoured, and no IEND follows.
std::string kit_png_header(unsigned w, unsigned h, size_t total) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    app32be(s, 13);
    s += "IHDR";
    app32be(s, w);
    app32be(s, h);
    s += std::string("\x08\x06\x00\x00\x00", 5);
    app32be(s, 0);  // the CRC is not what is tested here
    // Here s is 33 bytes long, and 12 more go to the chunk's length, type and CRC. For total =
    // 9000 the length is 8955, which makes the chunk end exactly at the end of the file.
    app32be(s, (uint32_t)(total > s.size() + 12 ? total - s.size() - 12 : 0));
    s += "IDAT";
    s.resize(total > s.size() ? total : s.size(), '\x78');
    return s;
}

std::vector<kit_png_chunk> kit_png_chunks(const std::string& png) {
    std::vector<kit_png_chunk> v;
    // Starts past the signature, which is not checked. 12 is the size of a chunk without data, so
    // the loop condition also keeps the subtraction below from wrapping.
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t n = rd32be(png, at);
        // A chunk that claims more than is left ends the walk; those before it are still returned.
        if (n > png.size() - at - 12) break;
        v.push_back({png.substr(at + 4, 4), png.substr(at + 8, n)});
        at += 12 + n;
    }
    return v;
}

std::string kit_png_join(const std::vector<kit_png_chunk>& chunks) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    for (const kit_png_chunk& c : chunks) {
        app32be(s, (uint32_t)c.data.size());
        std::string body = c.type + c.data;
        s += body;
        // The CRC covers type and data but not the length, hence the joined body.
        app32be(s, (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
    }
    return s;
}

// A small PNG (105 bytes) whose IDAT chunk claims 0x7FFFFFFF bytes: a
// decoder that reserves the claimed length first asks for 2 GiB.
static std::string png_claiming_2gib() {
    std::string s = kit_png_of(3, 5, [](int x, int y) { return 0x10203040u * (uint32_t)(x + 4 * y + 1); });
    // Offset 33 is the 8-byte signature plus the 25-byte IHDR chunk. Only the length changes; the
    // data stays as written.
    s[33] = '\x7f', s[34] = s[35] = s[36] = '\xff';  // the IDAT length, right after the IHDR
    return s;
}

std::vector<kit_bad_image> kit_bad_images() {
    std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n";
    // The last two bytes give a scanline width of 8, matching the +X 8 above.
    hdr += std::string("\x02\x02\x00\x08", 4);  // a run-length scanline header, then the data ends
    hdr += std::string(300, '\x80');
    // The samples are complete: 3 x 3 pixels at two bytes each make the 18 bytes.
    std::string pgm = "P5\n3 3\n65535\n" + std::string(18, '\x7f');
    // The explicit length 43 is needed because the bytes contain NULs, at which a plain literal
    // would be cut off.
    std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);
    return {
        {"HDR image", hdr, false},
        {"16-bit PGM", pgm, false},
        {"GIF", gif, false},
        {"BMP claiming 2000x2000 in 254 bytes", bmp_claim(2000, 2000, 200), false},
        {"BMP wider than any surface", bmp_claim(20000, 1, 60000), false},
        {"BMP claiming 16384x16384 in 9 KB", bmp_claim(16384, 16384, 9000), true},
        {"PNG claiming 16384x16384 in 9 KB", kit_png_header(16384, 16384, 9000), true},
        {"PNG whose IDAT claims 2 GiB", png_claiming_2gib(), true},
    };
}
