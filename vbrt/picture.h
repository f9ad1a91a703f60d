// Pictures and the picture box: a picture is a guest object of the class
// "StdPicture" over a host image of 32-bit ARGB pixels (0xFFRRGGBB); a
// picture box owns one such image, which its Picture, size, Cls, Point,
// hDC and Image members work on (as a box with AutoRedraw and AutoSize, in
// pixel units). LoadPicture reads BMP and PNG; SavePicture writes 24-bit BMP.
#pragma once
#include <cstdint>
#include "machine/cpu.h"
#include "vbrt/vbc.h"

enum : int {
    PIC_MAX = 1024,             // pictures alive at once (loaded ones are freed at their last Release)
    PICBOX_MAX = 8,             // picture-box controls
    PIC_DIM_MAX = 8192,         // largest width or height of a picture
    PIC_FILE_MAX = 0x10000000,  // largest picture file read (256 MiB)
    PIC_SLOTS = 16, PIC_OBJ_SIZE = 16,
    PICBOX_DEFAULT_W = 800, PICBOX_DEFAULT_H = 600,
};
enum : uint32_t { PIC_BACK = 0xFF000000u, PIC_NO_PIXEL = 0xFFFFFFFFu };
#define PIC_TEMP_SUFFIX ".quorbtmp"  // the name a picture file is written under before it replaces the old one

struct pic_rec {
    int used;
    uint32_t obj;      // guest object (word 2 holds the record index)
    int w, h;
    uint32_t* px;      // host ARGB pixels, w * h (null when empty)
    int box;           // 1 when the image of a picture box (never freed)
};
extern pic_rec g_pics[PIC_MAX];

// Device contexts over a picture box's image, supplied by the GDI emulation
// (a DC over a host 32-bit ARGB image); without them the box's hDC is 0.
extern uint32_t (*g_pic_image_dc)(uint32_t* pixels, int w, int h);
extern void (*g_pic_release_dc)(uint32_t dc);

pic_rec* pic_new(guest_cpu* cpu, int w, int h);       // new picture filled with PIC_BACK, or null (logged)
pic_rec* pic_of(uint32_t obj);                         // the picture of a guest object, or null
pic_rec* pic_load(guest_cpu* cpu, const char* guest_path, int* err); // from a BMP/PNG file; null and *err = VB error
int pic_save_bmp(const pic_rec* p, const char* guest_path);          // 24-bit BMP, whole or not at all; 0, or a VB error (75 keeps the old file)
uint32_t pic_point(const pic_rec* p, int x, int y);    // COLORREF 0x00BBGGRR, PIC_NO_PIXEL outside
void pic_release(guest_cpu* cpu);                      // StdPicture +0x08: count - 1; frees a loaded picture at 0; rm 4

void picbox_install(vbc* c);                // the picture-box slots of a control class
pic_rec* picbox_image(guest_cpu* cpu, uint32_t ctl);  // the image of a picture-box control (made on first use)
void picbox_put_Width(guest_cpu* cpu);      // +0x84 (Single pixels); resizes the image; rm 8
void picbox_put_Height(guest_cpu* cpu);     // +0x8C (Single pixels); rm 8
void picbox_put_Picture(guest_cpu* cpu);    // +0x64 (picture or 0): the image becomes a copy, sized to it; rm 8
void picbox_get_ScaleWidth(guest_cpu* cpu); // +0x108 (&out Single); rm 8
void picbox_get_ScaleHeight(guest_cpu* cpu);// +0x110 (&out Single); rm 8
void picbox_Cls(guest_cpu* cpu);            // +0x278: clears the image to the back colour; rm 4
void picbox_Refresh(guest_cpu* cpu);        // +0x264: nothing to redraw; rm 4
void picbox_get_Image(guest_cpu* cpu);      // +0x188 (&out): the image's picture, AddRef'd; rm 8
void picbox_get_hDC(guest_cpu* cpu);        // +0xE0 (&out Long): a DC over the image; rm 8
void picbox_Point(guest_cpu* cpu);          // +0x284 (x, y Singles, &out Long): colour or -1; rm 16
void picture_reset_for_tests();             // free every picture, forget the boxes and the class
