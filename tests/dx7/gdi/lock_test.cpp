// Surface locking, locked byte arrays and device contexts.
#include "kit/gdi_kit.h"
#include "dx7/blit.h"
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/lock.h"
#include "vbrt/safearray.h"
#include <cstdlib>

namespace {

// These are byte offsets into the method table of the surface interface, at 4 bytes a slot: 0xAC
// is slot 43.
enum : uint32_t { LOCK = 0xAC, UNLOCK = 0xE4, GETLOCKEDARRAY = 0xF8, COLORFILL = 0x1C };

// The helpers call the surface methods through their table offsets and return the status, so a
// test can try a call in a state where it has to fail.
struct LockTest : GdiTest {
    uint32_t make(int w, int h) { return dx_create(dd, {w, h, DDSCAPS_OFFSCREENPLAIN}); }
    uint32_t lock(uint32_t s, uint32_t desc = 0, int* removed = nullptr) { return dx_call(s, LOCK, {0, desc, 0, 0}, removed); }
    uint32_t unlock(uint32_t s) { return dx_call(s, UNLOCK, {0}); }
    // The status of a colour fill arrives through its result pointer and not as the return value.
    // The tests use it to ask whether the surface is busy.
    uint32_t fill(uint32_t s) {
        uint32_t res = dx_result();
        dx_call(s, COLORFILL, {0, 0x123456, res});
        return gm_rd32(res);
    }
};

TEST_F(LockTest, OneLockStateServesLockAndGetDC) {
    uint32_t s = make(16, 8);
    int removed = 0;
    EXPECT_EQ(lock(s, 0, &removed), DX_S_OK);
    // Lock takes the object pointer and four arguments: 5 words, so 20 bytes.
    EXPECT_EQ(removed, 20);
    // The lock is a state and not a count: the second Lock fails, and one Unlock is enough
    // afterwards.
    EXPECT_EQ(lock(s), DX_E_FAIL) << "a second Lock";
    uint32_t st = 0;
    EXPECT_EQ(gk_getdc(s, &st), 0u);
    EXPECT_EQ(st, DDERR_SURFACEBUSY) << "GetDC on a locked surface";
    EXPECT_EQ(fill(s), DDERR_SURFACEBUSY) << "a colour fill while locked";
    EXPECT_EQ(unlock(s), DX_S_OK);
    EXPECT_EQ(unlock(s), DDERR_NOTLOCKED);

    uint32_t dc = gk_getdc(s, &st);
    EXPECT_EQ(st, DX_S_OK);
    EXPECT_EQ(dc & 0xFFFF0000u, GDI_DC_BASE);
    EXPECT_EQ(lock(s), DX_E_FAIL) << "Lock while a DC is lent";
    // The surface remembers which call locked it. Only ReleaseDC ends the lock taken by GetDC, so
    // a stray Unlock cannot pull the surface away from under a lent DC.
    EXPECT_EQ(unlock(s), DDERR_NOTLOCKED) << "Unlock does not end a GetDC lock";
    EXPECT_EQ(fill(s), DDERR_SURFACEBUSY);
    EXPECT_EQ(gk_releasedc(s, dc), DX_S_OK);
    EXPECT_EQ(gdi_dc_get(dc), nullptr) << "the DC slot is free again";
    EXPECT_EQ(fill(s), DX_S_OK);
    EXPECT_EQ(gk_releasedc(s, dc), DX_S_OK) << "ReleaseDC without a lent DC still succeeds";
}

TEST_F(LockTest, LockWritesTheDescriptionOfTheFirstVisiblePixel) {
    uint32_t s = make(10, 4);
    uint32_t desc = kit_alloc(DD_DESC_SIZE);
    ASSERT_EQ(lock(s, desc), DX_S_OK);
    surf_rec* r = dx_rec(s);
    EXPECT_EQ(gm_rd32(desc + DESC_SURFACE), r->pixels);
    // Ten pixels of 4 bytes make a row of 40 bytes, with no padding.
    EXPECT_EQ(gm_rd32(desc + DESC_PITCH), 40u);
    EXPECT_TRUE(gm_rd32(desc + DESC_FLAGS) & DDSD_LPSURFACE);
}

TEST_F(LockTest, LockedArrayIsByteXOfRowY) {
    uint32_t s = make(100, 50);
    surf_rec* r = dx_rec(s);
    // The array variable is a pointer to a descriptor, and 0 means an empty array. GetLockedArray
    // fills only an empty variable, so it never overwrites an array the game still holds.
    uint32_t var = kit_alloc(4);
    EXPECT_EQ(dx_call(s, GETLOCKEDARRAY, {var}), DX_E_FAIL) << "not locked";
    ASSERT_EQ(lock(s), DX_S_OK);
    int removed = 0;
    ASSERT_EQ(dx_call(s, GETLOCKEDARRAY, {var}, &removed), DX_S_OK);
    EXPECT_EQ(removed, 8);
    uint32_t sa = gm_rd32(var);
    ASSERT_NE(sa, 0u);
    int32_t lo = -1, hi = -1;
    ASSERT_EQ(sa_bounds(sa, 1, &lo, &hi), 0);
    EXPECT_EQ(lo, 0);
    // 100 pixels of 4 bytes give 400 bytes, so the first index runs from 0 to 399.
    EXPECT_EQ(hi, 399) << "left-hand index: the bytes of a row";
    ASSERT_EQ(sa_bounds(sa, 2, &lo, &hi), 0);
    EXPECT_EQ(hi, 49) << "right-hand index: the rows";
    EXPECT_EQ(gm_rd16(sa + SA_FEATURES), LOCK_ARRAY_FEATURES);
    dx_set_px(s, 1, 1, 0x00AABBCCu);
    // The byte within the row comes first and the row second. {4, 1} is therefore 400 + 4 bytes
    // past the first pixel: the lowest byte of pixel (1, 1), which holds blue.
    int32_t idx[2] = {4, 1};
    uint32_t e = sa_elem(sa, idx);
    EXPECT_EQ(e, r->pixels + r->pitch + 4);
    EXPECT_EQ(gm_rd8(e), 0xCC) << "a(4, 1) is the blue byte of pixel (1, 1)";

    EXPECT_EQ(dx_call(s, GETLOCKEDARRAY, {var}), DX_E_INVALIDARG) << "the variable still holds an array";
    EXPECT_EQ(dx_call(s, GETLOCKEDARRAY, {0}), DX_E_INVALIDARG);
    ASSERT_EQ(unlock(s), DX_S_OK);
    // Unlock has to clear the variable itself, otherwise the game would keep an array over
    // unlocked pixels and the next GetLockedArray would refuse the variable.
    EXPECT_EQ(gm_rd32(var), 0u) << "Unlock empties the game's array";
    ASSERT_EQ(lock(s), DX_S_OK);
    ASSERT_EQ(dx_call(s, GETLOCKEDARRAY, {var}), DX_S_OK);
    EXPECT_EQ(gm_rd32(var), sa) << "the descriptor block is reused";
    ASSERT_EQ(unlock(s), DX_S_OK);

    uint32_t dc = gk_getdc(s);
    ASSERT_NE(dc, 0u);
    // The variable was emptied by the last Unlock, so this failure comes from the kind of lock and
    // not from the variable.
    EXPECT_EQ(dx_call(s, GETLOCKEDARRAY, {var}), DX_E_FAIL) << "a DC lock lends no array";
}

TEST_F(LockTest, EraseOfTheLockedArrayNeverFreesThePixels) {
    uint32_t s = make(8, 8);
    uint32_t var = kit_alloc(4);
    ASSERT_EQ(lock(s), DX_S_OK);
    ASSERT_EQ(dx_call(s, GETLOCKEDARRAY, {var}), DX_S_OK);
    uint32_t px = dx_rec(s)->pixels;
    // The array only borrows the surface's pixels. Destroying it must leave all 8 * 8 * 4 = 256
    // bytes committed, and the Unlock below must cope with an array that is already gone.
    sa_destroy(var);
    EXPECT_TRUE(gmem_is_committed(px, 8 * 8 * 4));
    EXPECT_EQ(dx_rec(s)->pixels, px);
    EXPECT_EQ(unlock(s), DX_S_OK);
}

TEST_F(LockTest, PrimaryPresentsOnUnlockAndReleaseDCOnly) {
    uint32_t p = dx_create(dd, {0, 0, DDSCAPS_PRIMARYSURFACE});
    ASSERT_NE(p, 0u);
    ASSERT_EQ(lock(p), DX_S_OK);
    // The frame counter goes up with each presentation, so the checks below catch a missing one as
    // well as a double one.
    EXPECT_EQ(g_dx_frames.count, 0) << "Lock does not present";
    ASSERT_EQ(unlock(p), DX_S_OK);
    EXPECT_EQ(g_dx_frames.count, 1) << "Unlock presents exactly once";
    EXPECT_EQ(unlock(p), DDERR_NOTLOCKED);
    EXPECT_EQ(g_dx_frames.count, 1) << "a failed Unlock presents nothing";

    uint32_t dc = gk_getdc(p);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(g_dx_frames.count, 1);
    gk_releasedc(p, dc);
    EXPECT_EQ(g_dx_frames.count, 2) << "ReleaseDC of the primary presents";
    // The DC was already returned. The call still succeeds, but without a lent DC it must not
    // present a second frame.
    gk_releasedc(p, dc);
    EXPECT_EQ(g_dx_frames.count, 2) << "nothing lent, nothing presented";

    uint32_t off = make(8, 8);
    ASSERT_EQ(lock(off), DX_S_OK);
    ASSERT_EQ(unlock(off), DX_S_OK);
    EXPECT_EQ(g_dx_frames.count, 2) << "an offscreen surface never presents";
}

TEST_F(LockTest, UnlockAndReleaseDCRaiseTheChangeCounter) {
    uint32_t s = make(8, 8);
    int before = dx_rec(s)->changes;
    ASSERT_EQ(lock(s), DX_S_OK);
    ASSERT_EQ(unlock(s), DX_S_OK);
    // Nothing was written between Lock and Unlock. The counter rises all the same, because writes
    // through the raw pixel pointer cannot be noticed.
    EXPECT_GT(dx_rec(s)->changes, before);
    before = dx_rec(s)->changes;
    gk_releasedc(s, gk_getdc(s));
    EXPECT_GT(dx_rec(s)->changes, before);
}

// With every DC slot taken, GetDC must fail and leave the surface usable:
// the game only ever answers GetDC with ReleaseDC, so a lock without a DC
// would stay for the rest of the run.
TEST_F(LockTest, GetDCWithAFullTableFailsAndLeavesTheSurfaceUnlocked) {
    static uint32_t img[4];
    // Slot 0 is not handed out, so GDI_DCS - 1 image DCs fill the table. Image DCs and surface DCs
    // share it.
    for (int i = 1; i < GDI_DCS; i++) ASSERT_NE(gdi_image_dc(img, 2, 2), 0u);
    uint32_t s = make(8, 8);
    uint32_t res = dx_result();
    // 0x68 is the table offset of GetDC. It is called directly here to see both the raw status and
    // the value written to the result pointer.
    EXPECT_EQ(dx_call(s, 0x68, {res}), DX_E_FAIL);
    EXPECT_EQ(gm_rd32(res), 0u);
    EXPECT_EQ(kit_log_count("gdi: DCs demais"), 1);
    // Neither the lock flag nor the DC handle may be left behind by the failed call, and the fill
    // and Lock below confirm it from outside.
    EXPECT_EQ(dx_rec(s)->locked, 0);
    EXPECT_EQ(dx_rec(s)->dc, 0u);
    EXPECT_EQ(fill(s), DX_S_OK) << "blits and fills still reach the surface";
    EXPECT_EQ(lock(s), DX_S_OK);
    EXPECT_EQ(unlock(s), DX_S_OK);
}

TEST_F(LockTest, FreeingASurfaceReleasesItsDC) {
    uint32_t s = make(8, 8);
    uint32_t dc = gk_getdc(s);
    ASSERT_NE(gdi_dc_get(dc), nullptr);
    // The word at offset 4 is the object's reference count. Setting it to 1 makes the Release at
    // table offset 0x08 the last one, so the surface is freed while its DC is still lent.
    gm_wr32(s + 4, 1);
    dx_call(s, 0x08, {});
    EXPECT_EQ(gdi_dc_get(dc), nullptr);
}

TEST_F(LockTest, TextSettersStoreTheirValues) {
    uint32_t s = make(8, 8);
    EXPECT_EQ(dx_rec(s)->font_transparent, 1);
    // The low 16 bits of 0xFFFF0000 are zero, which is False, whatever the upper half holds.
    // 0xFFFF is the 16-bit True of Visual Basic.
    EXPECT_EQ(dx_call(s, 0xD4, {0xFFFF0000u}), DX_S_OK);
    EXPECT_EQ(dx_rec(s)->font_transparent, 0) << "only the 16-bit Boolean counts";
    EXPECT_EQ(dx_call(s, 0xD4, {0xFFFFu}), DX_S_OK);
    EXPECT_EQ(dx_rec(s)->font_transparent, 1);
    EXPECT_EQ(dx_call(s, 0xD8, {0x00112233u}), DX_S_OK);
    EXPECT_EQ(dx_rec(s)->fore_colour, 0x00112233u);
}

struct WideLockTest : LockTest {
    void SetUp() override {
        setenv("QUORB_WIDE_SURF", "1", 1);
        LockTest::SetUp();
        // A view of 1066 pixels gives an 800 pixel surface a margin of 133 columns on each side.
        dd_set_view_probe([] { return 2; }, [] { return 1066; });
    }
    void TearDown() override {
        unsetenv("QUORB_WIDE_SURF");
        LockTest::TearDown();
    }
};

TEST_F(WideLockTest, ArrayAndViewStartAtTheFirstVisiblePixel) {
    uint32_t s = dx_create(dd, {800, 600, DDSCAPS_3DDEVICE});
    surf_rec* r = dx_rec(s);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->wide_margin, 133u);
    uint32_t var = kit_alloc(4);
    ASSERT_EQ(lock(s), DX_S_OK);
    ASSERT_EQ(dx_call(s, GETLOCKEDARRAY, {var}), DX_S_OK);
    uint32_t sa = gm_rd32(var);
    // The array skips the left margin: 133 pixels of 4 bytes, so it starts 532 bytes into the
    // first row.
    EXPECT_EQ(gm_rd32(sa + SA_PVDATA), r->pixels + 4 * 133);
    // Each array row is a full pitch long although the array starts 532 bytes into the surface.
    // Its last element therefore lies at pixels + 600 * pitch + 531, beyond the last stored row,
    // and the pixel memory needs that much room at its end.
    int32_t last[2] = {(int32_t)r->pitch - 1, 599};
    uint32_t e = sa_elem(sa, last);
    ASSERT_NE(e, 0u);
    EXPECT_TRUE(gmem_is_committed(e, 1)) << "the last element of the array is addressable";
    ASSERT_EQ(unlock(s), DX_S_OK);

    // The view describes the visible part as an ordinary 800 pixel surface without margins, so
    // code using it needs no offset of its own. The pitch has to stay that of the whole stored
    // row, or every row after the first would be read from the wrong place.
    const surf_rec* v = dx_view(r);
    EXPECT_EQ(v->pixels, r->pixels + 4 * 133);
    EXPECT_EQ(v->w, 800);
    EXPECT_EQ(v->wide_margin, 0u);
    EXPECT_EQ(v->pitch, r->pitch);
}

}  // namespace
