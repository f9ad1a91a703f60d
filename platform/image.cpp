// Image decoding over stb_image, which is built here with only the BMP and PNG
// decoders (the two formats any caller asks for); every other stb_image user
// includes the header only. The header and chunk checks below run before
// stb_image sees the bytes, so a hostile file fails with stb_image's own
// failure text.
#include "platform/image.h"
#include "machine/gmem.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_MAX_DIMENSIONS IMG_MAX_SIDE
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const uint8_t k_png_sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Deflate never expands more than about 1032 to 1; a PNG whose smallest
// possible pixel data (one bit per pixel plus the filter byte of each row)
// needs more than that many times its own size is lying about its size.
enum : uint64_t { IMG_DEFLATE_RATIO = 1032 };

// Sets stb_image's failure text, so callers log every refusal alike.
void refuse(const char* why) { stbi__err(why, why); }

uint16_t rd16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t rd32be(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

// The fewest bytes of the file that w x h pixels of this format can occupy.
uint64_t min_bytes(const uint8_t* data, size_t len, int png, uint64_t w, uint64_t h) {
    if (png) return (h * (1 + (w + 7) / 8) + IMG_DEFLATE_RATIO - 1) / IMG_DEFLATE_RATIO;
    // BMP: uncompressed rows of the header's bit depth (stb_image reads no
    // run-length bitmaps); the bit count is at 28 in every header version
    // stb_image accepts except the 12-byte core header, where it is at 24.
    uint32_t hsize = len >= 18 ? (uint32_t)rd16(data + 14) | (uint32_t)rd16(data + 16) << 16 : 0;
    size_t at = hsize == 12 ? 24 : 28;
    uint64_t bits = len >= at + 2 ? rd16(data + at) : 1;
    if (bits == 0) bits = 1;
    return h * ((w * bits + 7) / 8);
}

// PNG chunk frame: length (4 bytes, big-endian), type (4), data, CRC (4).
enum : size_t { PNG_CHUNK_FRAME = 12, PNG_FIRST_CHUNK = 8 };

bool png_type_is(const uint8_t* chunk, const char* type) { return memcmp(chunk + 4, type, 4) == 0; }

// Walks the chunks after the signature up to IEND (or the end of the bytes).
// stb_image reserves an IDAT chunk's claimed length before it reads it, so a
// length the file cannot back is refused here: every chunk, with its type and
// CRC, lies within the bytes that remain, and so the IDAT chunks together hold
// at most the file. Null, or the reason; *empty_idats counts the IDAT chunks
// without data.
const char* png_walk(const uint8_t* data, size_t len, size_t* empty_idats) {
    *empty_idats = 0;
    for (size_t at = PNG_FIRST_CHUNK; at < len;) {
        if (len - at < PNG_CHUNK_FRAME || rd32be(data + at) > len - at - PNG_CHUNK_FRAME)
            return "bloco PNG além do fim do arquivo";
        uint32_t n = rd32be(data + at);
        if (png_type_is(data + at, "IEND")) break;
        if (n == 0 && png_type_is(data + at, "IDAT")) ++*empty_idats;
        at += PNG_CHUNK_FRAME + n;
    }
    return nullptr;
}

// A copy of a walked PNG without its empty IDAT chunks: they carry no data,
// and stb_image would copy their zero bytes through a null buffer when one
// comes before the first IDAT with data. Null when out of memory.
uint8_t* png_without_empty_idats(const uint8_t* data, size_t len, size_t* out_len) {
    uint8_t* out = (uint8_t*)malloc(len);
    if (!out) return nullptr;
    memcpy(out, data, PNG_FIRST_CHUNK);
    size_t o = PNG_FIRST_CHUNK;
    for (size_t at = PNG_FIRST_CHUNK; at < len;) {
        size_t whole = PNG_CHUNK_FRAME + rd32be(data + at);
        bool end = png_type_is(data + at, "IEND");
        if (end) whole = len - at;  // IEND and whatever follows it, as they are
        if (end || whole != PNG_CHUNK_FRAME || !png_type_is(data + at, "IDAT")) {
            memcpy(out + o, data + at, whole);
            o += whole;
        }
        at += whole;
    }
    *out_len = o;
    return out;
}

// The size checks and the decoding proper, on bytes whose format is known.
uint8_t* decode_sized(const uint8_t* data, size_t len, int png, int* w, int* h) {
    int iw = 0, ih = 0, comp = 0;
    if (!stbi_info_from_memory(data, (int)len, &iw, &ih, &comp)) return nullptr;
    if (iw < 1 || ih < 1 || iw > IMG_MAX_SIDE || ih > IMG_MAX_SIDE) {
        refuse("tamanho fora do limite");
        return nullptr;
    }
    uint64_t pw = (uint64_t)iw, ph = (uint64_t)ih;
    if (pw * ph * 4 > GM_BIG_MAX || min_bytes(data, len, png, pw, ph) > len) {
        refuse("tamanho maior que os dados");
        return nullptr;
    }
    int n = 0;
    uint8_t* px = stbi_load_from_memory(data, (int)len, &iw, &ih, &n, 4);
    if (!px) return nullptr;
    *w = iw;
    *h = ih;
    return px;
}

}  // namespace

uint8_t* img_decode_rgba(const uint8_t* data, size_t len, int formats, int* w, int* h) {
    *w = *h = 0;
    if (!data || len > (size_t)INT_MAX) {
        refuse("arquivo grande demais");
        return nullptr;
    }
    int png = 0;
    if ((formats & IMG_BMP) && len >= 2 && data[0] == 'B' && data[1] == 'M') {
        png = 0;
    } else if ((formats & IMG_PNG) && len >= 8 && memcmp(data, k_png_sig, 8) == 0) {
        png = 1;
    } else {
        refuse((formats & IMG_PNG) ? "nem BMP nem PNG" : "não é um BMP");
        return nullptr;
    }
    if (!png) return decode_sized(data, len, 0, w, h);
    size_t empty = 0;
    if (const char* why = png_walk(data, len, &empty)) {
        refuse(why);
        return nullptr;
    }
    if (!empty) return decode_sized(data, len, 1, w, h);
    size_t n = 0;
    uint8_t* copy = png_without_empty_idats(data, len, &n);
    if (!copy) {
        refuse("sem memória");
        return nullptr;
    }
    uint8_t* px = decode_sized(copy, n, 1, w, h);
    free(copy);
    return px;
}

void img_free(uint8_t* px) { stbi_image_free(px); }
