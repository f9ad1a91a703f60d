// Image files a hostile user could put where the port expects a bitmap:
// other formats stb_image knows (named like bitmaps), and bitmaps or PNGs
// whose headers claim sizes their bytes cannot hold.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The one bitmap writer of the tests: a w x h 24-bit BMP (stb_image_write's
// layout: 54-byte header, rows bottom-up) of colour(x, y) = 0xRRGGBB.
std::string kit_bmp24_of(int w, int h, const std::function<uint32_t(int x, int y)>& colour);

// The one PNG writer of the tests: w x h pixels of colour(x, y) = 0xRRGGBBAA as
// stb_image_write lays them out (signature, IHDR, one IDAT, IEND).
std::string kit_png_of(int w, int h, const std::function<uint32_t(int x, int y)>& rgba);
// A PNG taken apart into its chunks (after the signature) and put together
// again with fresh lengths and CRCs, so tests can add, split or empty chunks.
struct kit_png_chunk { std::string type, data; };
std::vector<kit_png_chunk> kit_png_chunks(const std::string& png);
std::string kit_png_join(const std::vector<kit_png_chunk>& chunks);

struct kit_bad_image {
    const char* what;       // for failure messages
    std::string bytes;
    bool huge;              // would take minutes and gigabytes if decoded (never decode it without the checks)
};
std::vector<kit_bad_image> kit_bad_images();
std::string kit_png_header(unsigned w, unsigned h, size_t total);  // PNG signature and IHDR claiming w x h, padded to total bytes
