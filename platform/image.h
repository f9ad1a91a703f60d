// Decoding of the image files the port reads (launcher art, the test scene's
// logo, DirectDraw surfaces from files, LoadPicture). Image files are outside
// input: each caller names the formats it is for, the magic bytes are checked
// before anything is decoded, and a size the bytes cannot hold or that passes
// the largest surface is refused before a pixel is allocated, as is a PNG one
// of whose chunks claims more bytes than the file has left. Empty IDAT chunks
// (legal, and carrying nothing) are dropped before decoding.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int {
    IMG_BMP = 1,                 // Windows bitmap ("BM")
    IMG_PNG = 2,                 // PNG (its eight-byte signature)
    IMG_MAX_SIDE = 16384,        // largest width or height of any surface
};

// 8-bit RGBA pixels (free with img_free) of a BMP or PNG in memory whose format
// is one of formats; null on failure with the reason in stbi_failure_reason().
uint8_t* img_decode_rgba(const uint8_t* data, size_t len, int formats, int* w, int* h);
void img_free(uint8_t* px);
