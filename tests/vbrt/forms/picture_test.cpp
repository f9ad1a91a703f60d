// Pictures, the picture box and LoadPicture/SavePicture, the way the
// collision-outline scan, the thumbnail mosaic and the pause snapshot use them.
#include "forms_fixture.h"
#include "kit/image_kit.h"
#include "kit/input_kpa.h"
#include "platform/vfs.h"
#include "vbrt/err.h"
#include <stb_image.h>
#include <array>
#include <fstream>
#include <sys/stat.h>

namespace {
uint32_t f2u(float v) { uint32_t u; memcpy(&u, &v, 4); return u; }

// The DC the GDI emulation would give: remembered so a test can draw through it.
uint32_t* g_dc_px;
int g_dc_w, g_dc_h, g_dc_made, g_dc_released;
uint32_t fake_image_dc(uint32_t* px, int w, int h) { g_dc_px = px; g_dc_w = w; g_dc_h = h; return 0x30000u + (uint32_t)++g_dc_made; }
void fake_release_dc(uint32_t) { g_dc_released++; }
}  // namespace

class PictureTest : public FormsTest {
protected:
    std::string dir;
    uint32_t box = 0, global = 0;
    void SetUp() override {
        FormsTest::SetUp();
        dir = kit_tempdir();
        vfs_init(dir.c_str(), dir.c_str(), dir.c_str());
        vbi_image im;
        vbi_object& f = vbi_form(im, "Form1");
        f.controls = {vbi_control{"Picture1", 4}};
        vbi_build(im);
        uint32_t size = 0;
        vbc* c = vbc_create_vb("Form1", VB_FORM_BASE, &size);
        vb_form_controls(c);
        uint32_t form = vbo_new(c, size + 256);
        box = call_slot(form, 0x308, {});
        global = vbglobal_new();
        g_dc_px = nullptr;
        g_dc_made = g_dc_released = 0;
    }
    // LoadPicture(name, four omitted Variants) by value, then the out address.
    uint32_t load_picture(const char* guest_path, int* removed = nullptr) {
        uint32_t out = kit_alloc(4);
        std::vector<uint32_t> a = {8, 0, kit_bstr(guest_path), 0};
        for (int i = 0; i < 4; i++) { a.push_back(10); a.push_back(0); a.push_back(0x80020004u); a.push_back(0); }
        a.push_back(out);
        call_slot(global, 0x44, a, removed);
        return gm_rd32(out);
    }
    float getf(uint32_t obj, uint32_t off) {
        uint32_t out = kit_alloc(4);
        call_slot(obj, off, {out});
        return gm_rdf(out);
    }
    int32_t point(float x, float y) {
        uint32_t out = kit_alloc(4);
        int removed = -1;
        call_slot(box, 0x284, {f2u(x), f2u(y), out}, &removed);
        EXPECT_EQ(removed, 16);
        return gm_rdi32(out);
    }
    // A 24-bit BMP of w x h, black but for the given pixels (x, y, 0xRRGGBB).
    void write_bmp(const std::string& name, int w, int h, std::vector<std::array<uint32_t, 3>> px) {
        pic_rec* p = pic_new(&g_cpu, w, h);
        for (auto& q : px) p->px[q[1] * (uint32_t)w + q[0]] = 0xFF000000u | q[2];
        ASSERT_EQ(pic_save_bmp(p, ("C:\\QUORB\\" + name).c_str()), 0);
    }
};

TEST_F(PictureTest, LoadedPictureSizesTheBoxAndPointReadsItsColours) {
    write_bmp("ship.bmp", 10, 10, {{5, 7, 0x123456}, {0, 0, 0x0000FF}});
    int removed = -1;
    uint32_t pic = load_picture("C:\\QUORB\\ship.bmp", &removed);
    EXPECT_EQ(removed, 88);
    ASSERT_NE(pic_of(pic), nullptr);
    call_slot(box, 0x64, {pic}, &removed);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(getf(box, 0x108), 10.0f);
    EXPECT_EQ(getf(box, 0x110), 10.0f);
    EXPECT_EQ(point(5, 7), 0x563412);   // COLORREF 0x00BBGGRR
    EXPECT_EQ(point(0, 0), 0xFF0000);
    EXPECT_EQ(point(1, 1), 0);          // black: no pixel for the outline scan
    // x = width and y = height are outside the picture, as are negatives.
    EXPECT_EQ(point(10, 7), -1);
    EXPECT_EQ(point(5, 10), -1);
    EXPECT_EQ(point(-1, 0), -1);
    // The temporary's release frees the loaded picture; the box keeps its copy.
    call_slot(pic, 0x08, {});
    EXPECT_EQ(pic_of(pic), nullptr);
    EXPECT_EQ(point(5, 7), 0x563412);
}

TEST_F(PictureTest, MissingFileSetsErrAndGivesNothing) {
    EXPECT_EQ(load_picture("C:\\QUORB\\nothere.bmp"), 0u);
    EXPECT_EQ(vb_err_number(), 53);
}

// Other formats named like bitmaps, and headers claiming more than their
// bytes hold, are invalid pictures; so is a folder named like one.
TEST_F(PictureTest, OtherFormatsAndLyingSizesAreInvalidPictures) {
    for (const kit_bad_image& b : kit_bad_images()) {
        kit_write_file(dir, "bad.bmp", b.bytes);
        EXPECT_EQ(load_picture("C:\\QUORB\\bad.bmp"), 0u) << b.what;
        EXPECT_EQ(vb_err_number(), 481) << b.what;
    }
    ASSERT_EQ(mkdir((dir + "/dir.bmp").c_str(), 0755), 0);
    EXPECT_EQ(load_picture("C:\\QUORB\\dir.bmp"), 0u);
    EXPECT_EQ(vb_err_number(), 53);
}

TEST_F(PictureTest, ClearedBoxSavedAsTheDefaultLoadingPicture) {
    // Width 800, Height 600, Cls, Image, SavePicture: an empty 800 x 600 picture.
    write_bmp("small.bmp", 3, 2, {{1, 1, 0xFFFFFF}});
    call_slot(box, 0x64, {load_picture("C:\\QUORB\\small.bmp")});
    int removed = -1;
    call_slot(box, 0x84, {f2u(800.0f)}, &removed);
    EXPECT_EQ(removed, 8);
    call_slot(box, 0x8C, {f2u(600.0f)});
    EXPECT_EQ(point(1, 1), 0xFFFFFF);  // resizing keeps what both sizes share
    call_slot(box, 0x278, {}, &removed);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(point(1, 1), 0);
    uint32_t out = kit_alloc(4);
    call_slot(box, 0x188, {out}, &removed);
    EXPECT_EQ(removed, 8);
    call_slot(global, 0x40, {gm_rd32(out), kit_bstr("C:\\APPDATA\\Mosaic.bmp")}, &removed);
    EXPECT_EQ(removed, 12);
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load((dir + "/Mosaic.bmp").c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    int lit = 0;
    for (int i = 0; i < w * h * 3; i++) lit += px[i] != 0;
    EXPECT_EQ(lit, 0);
    stbi_image_free(px);
}

TEST_F(PictureTest, DrawingThroughTheDcReachesTheSavedFile) {
    g_pic_image_dc = fake_image_dc;
    g_pic_release_dc = fake_release_dc;
    uint32_t out = kit_alloc(4);
    call_slot(box, 0x84, {f2u(200.0f)});
    call_slot(box, 0x8C, {f2u(150.0f)});
    call_slot(box, 0xE0, {out});
    uint32_t dc = gm_rd32(out);
    EXPECT_NE(dc, 0u);
    ASSERT_NE(g_dc_px, nullptr);
    EXPECT_EQ(g_dc_w, 200);
    EXPECT_EQ(g_dc_h, 150);
    call_slot(box, 0xE0, {out});
    EXPECT_EQ(gm_rd32(out), dc);  // the same DC while the image keeps its size
    g_dc_px[3 * 200 + 199] = 0xFF10A0F0;  // what a BitBlt into the DC does
    call_slot(box, 0x264, {});
    EXPECT_EQ(point(199, 3), 0xF0A010);
    call_slot(box, 0x188, {out});
    call_slot(global, 0x40, {gm_rd32(out), kit_bstr("C:\\TEMP\\pause.bmp")});
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load((dir + "/pause.bmp").c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    const unsigned char* q = px + 3 * (3 * 200 + 199);
    EXPECT_EQ(q[0], 0x10);
    EXPECT_EQ(q[1], 0xA0);
    EXPECT_EQ(q[2], 0xF0);
    stbi_image_free(px);
    // A new size gives a new buffer: the old DC is released.
    call_slot(box, 0x84, {f2u(800.0f)});
    EXPECT_EQ(g_dc_released, 1);
    call_slot(box, 0xE0, {out});
    EXPECT_NE(gm_rd32(out), dc);
    EXPECT_EQ(g_dc_w, 800);
}

TEST_F(PictureTest, BadSizesAndPicturesAreSoftErrors) {
    call_slot(box, 0x84, {f2u(-5.0f)});
    EXPECT_EQ(vb_err_number(), 380);
    EXPECT_EQ(getf(box, 0x108), 800.0f);  // unchanged
    vb_err_clear();
    call_slot(global, 0x40, {0x12345678u & 0, kit_bstr("C:\\TEMP\\x.bmp")});
    EXPECT_EQ(vb_err_number(), 481);
    std::ofstream(dir + "/junk.bmp") << "not a picture";
    EXPECT_EQ(load_picture("C:\\QUORB\\junk.bmp"), 0u);
    EXPECT_EQ(vb_err_number(), 481);
}

// SavePicture replaces a file whole or not at all: the new picture appears
// only complete, no temporary is left behind, and a folder that cannot be
// written keeps the old file with Err 75.
TEST_F(PictureTest, SavePictureReplacesTheFileWholeOrKeepsTheOld) {
    pic_rec* p = pic_new(&g_cpu, 4, 3);
    p->px[0] = 0xFFFFFFFFu;
    ASSERT_EQ(mkdir((dir + "/ro").c_str(), 0755), 0);
    kit_write_file(dir + "/ro", "shot.bmp", "old picture");
    int removed = -1;
    call_slot(global, 0x40, {p->obj, kit_bstr("C:\\QUORB\\ro\\shot.bmp")}, &removed);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(vb_err_number(), 0);
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load((dir + "/ro/shot.bmp").c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(px[0], 255);
    stbi_image_free(px);
    struct stat st;
    EXPECT_NE(stat((dir + "/ro/shot.bmp.quorbtmp").c_str(), &st), 0);

    // A folder in the way of the temporary name makes the write fail, for
    // any user.
    kit_write_file(dir + "/ro", "shot.bmp", "old picture");
    ASSERT_EQ(mkdir((dir + "/ro/shot.bmp.quorbtmp").c_str(), 0755), 0);
    call_slot(global, 0x40, {p->obj, kit_bstr("C:\\QUORB\\ro\\shot.bmp")});
    EXPECT_EQ(vb_err_number(), 75);
    std::ifstream in(dir + "/ro/shot.bmp", std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "old picture");
}
