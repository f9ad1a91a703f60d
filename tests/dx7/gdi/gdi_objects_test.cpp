// GDI device contexts and objects.
#include "kit/gdi_kit.h"
#include "dx7/dx7.h"
#include "dx7/gdi.h"
#include "dx7/gdi_draw.h"
#include "dx7/gdi_text.h"
#include "machine/rt.h"

namespace {

using GdiObjects = GdiTest;

// Every gdi32/user32/shell32 function removes exactly its own arguments.
TEST_F(GdiObjects, EveryFunctionRemovesItsArguments) {
    // Each row pairs an import name with its handler and its argument count in 32-bit words. The
    // handler has to pop those arguments itself, so a wrong count would shift the caller's stack:
    // TextOutA takes 5 words and must remove 20 bytes.
    struct Row { const char* dll; const char* name; host_fn fn; int words; } rows[] = {
        {"gdi32", "CreateFontA", g_CreateFontA, 14}, {"gdi32", "CreatePen", g_CreatePen, 3},
        {"gdi32", "CreateRoundRectRgn", g_CreateRoundRectRgn, 6}, {"gdi32", "DeleteObject", g_DeleteObject, 1},
        {"gdi32", "SelectObject", g_SelectObject, 2}, {"gdi32", "SetBkMode", g_SetBkMode, 2},
        {"gdi32", "SetBkColor", g_SetBkColor, 2}, {"gdi32", "SetTextColor", g_SetTextColor, 2},
        {"gdi32", "TextOutA", g_TextOutA, 5}, {"gdi32", "GetTextExtentPoint32A", g_GetTextExtentPoint32A, 4},
        {"gdi32", "MoveToEx", g_MoveToEx, 4}, {"gdi32", "LineTo", g_LineTo, 3},
        {"gdi32", "Ellipse", g_Ellipse, 5}, {"gdi32", "Arc", g_Arc, 9}, {"gdi32", "BitBlt", g_BitBlt, 9},
        {"user32", "GetWindowRect", u_GetWindowRect, 2}, {"user32", "SetWindowRgn", u_SetWindowRgn, 3},
        {"user32", "PaintDesktop", u_PaintDesktop, 1}, {"user32", "UpdateLayeredWindow", u_UpdateLayeredWindow, 9},
        {"shell32", "ShellAboutA", sh_ShellAboutA, 4},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(rt_find_import(r.dll, r.name), r.fn) << r.name << " is bound";
        // All arguments are zero, so each function also has to get through null handles and null
        // pointers and still pop the full count.
        std::vector<uint32_t> args((size_t)r.words, 0);
        // -1 can never equal 4 * words, so a call that reports no count fails the check.
        int removed = -1;
        kit_call_v(dispatch_register_host(r.name, r.fn), args, &removed);
        EXPECT_EQ(removed, 4 * r.words) << r.name;
    }
    // The lookup must accept a DLL name in capitals and with its extension, where the rows above
    // use the bare lower-case name.
    EXPECT_EQ(rt_find_import("GDI32.DLL", "TextOutA"), (host_fn)g_TextOutA);
}

TEST_F(GdiObjects, The32ndSimultaneousGetDCFails) {
    std::vector<uint32_t> dcs;
    uint32_t st = 0;
    // No DC is released inside the loop, so every pass takes one more slot until the table is
    // full.
    for (int i = 0; i < 32; i++) {
        uint32_t s = dx_create(dd, {4, 4, DDSCAPS_OFFSCREENPLAIN});
        ASSERT_NE(s, 0u);
        uint32_t dc = gk_getdc(s, &st);
        if (i < 31) {
            EXPECT_EQ(st, DX_S_OK) << i;
            // A DC handle is the base with the slot index in its low bits. Index 0 is not handed
            // out: the first DC is base | 1 and the 31st is base | 31, after which no slot is
            // left.
            EXPECT_EQ(dc, GDI_DC_BASE | (uint32_t)(i + 1));
        } else {
            EXPECT_EQ(dc, 0u);
            EXPECT_NE(st, DX_S_OK);
        }
    }
    EXPECT_EQ(kit_log_count("gdi: DCs demais"), 1);
}

TEST_F(GdiObjects, DCStartsWithTheDocumentedState) {
    static uint32_t img[16];
    // This DC draws into a plain pixel array instead of a surface; 16 words hold the 4 by 4
    // pixels.
    uint32_t h = gdi_image_dc(img, 4, 4);
    gdi_dc* d = gdi_dc_get(h);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->font, GDI_STOCK_FONT);
    EXPECT_EQ(d->pen, GDI_STOCK_PEN);
    EXPECT_EQ(d->bk_mode, (int32_t)GDI_OPAQUE);
    EXPECT_EQ(d->text_argb, 0xFF000000u);
    EXPECT_EQ(d->bk_argb, 0xFFFFFFFFu);
    // The setters take and return COLORREF, with red in the lowest byte, while the DC stores ARGB
    // with full alpha. The conversion therefore swaps red and blue in both directions.
    EXPECT_EQ(gk_call(g_SetTextColor, {h, 0x0000FFu}), 0u) << "previous text COLORREF";
    EXPECT_EQ(d->text_argb, 0xFFFF0000u) << "COLORREF red becomes ARGB red";
    EXPECT_EQ(gk_call(g_SetTextColor, {h, 0x00FF00u}), 0x0000FFu);
    EXPECT_EQ(gk_call(g_SetBkColor, {h, 0x00123456u}), 0x00FFFFFFu);
    // COLORREF 0x00123456 holds red 0x56, green 0x34 and blue 0x12, which gives 0xFF563412 as
    // ARGB.
    EXPECT_EQ(d->bk_argb, 0xFF563412u);
    EXPECT_EQ(gk_call(g_SetBkMode, {h, GDI_TRANSPARENT}), (uint32_t)GDI_OPAQUE);
    EXPECT_EQ(gk_call(g_SetBkMode, {h, GDI_OPAQUE}), (uint32_t)GDI_TRANSPARENT);
    // Invalid DCs: neutral answers.
    EXPECT_EQ(gk_call(g_SetTextColor, {0x3001F, 1}), CLR_INVALID);
    EXPECT_EQ(gk_call(g_SetBkColor, {0x12345, 1}), CLR_INVALID);
    // Zero cannot be mistaken for a previous mode, because TRANSPARENT is 1 and OPAQUE is 2.
    EXPECT_EQ(gk_call(g_SetBkMode, {0, 1}), 0u);
    gdi_release_dc(h);
    EXPECT_EQ(gdi_dc_get(h), nullptr);
    gdi_release_dc(0x12345);  // ignored
}

TEST_F(GdiObjects, SelectObjectByKind) {
    static uint32_t img[16];
    uint32_t dc = gdi_image_dc(img, 4, 4);
    uint32_t pen = gk_call(g_CreatePen, {PS_SOLID, 0, 0x0000FFu});
    EXPECT_EQ(pen, GDI_OBJ_BASE | 3u) << "new objects start at index 3";
    // SelectObject returns the previous object of the same kind. Pens and fonts are tracked
    // separately, so the first font selection further down still returns the stock font although
    // two pens were selected before it.
    EXPECT_EQ(gk_call(g_SelectObject, {dc, pen}), GDI_STOCK_PEN) << "the first pen selection returns the stock pen";
    // The low byte of the handle is the slot index in g_dc, which lets the test look at the state
    // behind the handle.
    EXPECT_EQ(g_dc[dc & 0xFF].pen_w, 1) << "width below 2 becomes 1";
    EXPECT_EQ(g_dc[dc & 0xFF].pen_argb, 0xFFFF0000u);
    uint32_t wide = gk_call(g_CreatePen, {PS_NULL, 5, 0});
    EXPECT_EQ(gk_call(g_SelectObject, {dc, wide}), pen);
    EXPECT_EQ(g_dc[dc & 0xFF].pen_w, 5);
    EXPECT_EQ(g_dc[dc & 0xFF].pen_style, (int32_t)PS_NULL);

    uint32_t rgn = gk_call(g_CreateRoundRectRgn, {0, 0, 10, 10, 3, 3});
    ASSERT_NE(rgn, 0u);
    // For a region the answer is a region type and not a handle, so it must not be passed back to
    // SelectObject as the old object.
    EXPECT_EQ(gk_call(g_SelectObject, {dc, rgn}), (uint32_t)SIMPLEREGION);
    EXPECT_EQ(g_dc[dc & 0xFF].pen, wide) << "a region changes nothing";

    uint32_t font = gk_call(g_CreateFontA, {(uint32_t)-20, 0, 0, 0, 400, 0, 0, 0, 0, 7, 0x10, 2, 4, gk_bytes("Arial")});
    ASSERT_NE(font, 0u);
    EXPECT_EQ(kit_log_count("gdi: CreateFont(\"Arial\", altura -20, peso 400) -> ok"), 1);
    EXPECT_EQ(gk_call(g_SelectObject, {dc, font}), GDI_STOCK_FONT);
    EXPECT_NE(g_dc[dc & 0xFF].fi, nullptr);
    // Height -20 asks for a character height of 20, and the selected instance must have exactly
    // that em size.
    EXPECT_EQ(g_dc[dc & 0xFF].fi->em, 20);

    // A deleted font cannot be selected, and the DC keeps its font.
    uint32_t other = gk_call(g_CreateFontA, {12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, gk_bytes("Tahoma")});
    // The font was never selected into the DC, so deleting it frees its index at once and a second
    // delete finds nothing.
    EXPECT_EQ(gk_call(g_DeleteObject, {other}), 1u);
    EXPECT_EQ(gk_call(g_DeleteObject, {other}), 0u) << "already free";
    EXPECT_EQ(gk_call(g_SelectObject, {dc, other}), 0u);
    EXPECT_EQ(g_dc[dc & 0xFF].font, font);

    // Invalid DC or a handle outside the object table.
    EXPECT_EQ(gk_call(g_SelectObject, {0x30005, font}), 0u);
    EXPECT_EQ(gk_call(g_SelectObject, {dc, 0x50400}), 0u);
    EXPECT_EQ(gk_call(g_DeleteObject, {0x50000}), 0u);
    EXPECT_EQ(gk_call(g_DeleteObject, {0x1234}), 0u);
}

TEST_F(GdiObjects, StockObjectsSurviveDeleteObject) {
    static uint32_t img[16];
    uint32_t dc = gdi_image_dc(img, 4, 4);
    // Deleting a stock object reports success but must leave it in place, since new DCs start with
    // these two handles.
    EXPECT_EQ(gk_call(g_DeleteObject, {GDI_STOCK_FONT}), 1u);
    EXPECT_EQ(gk_call(g_DeleteObject, {GDI_STOCK_PEN}), 1u);
    uint32_t font = gk_call(g_CreateFontA, {16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, gk_bytes("Arial")});
    gk_call(g_SelectObject, {dc, font});
    EXPECT_EQ(gk_call(g_SelectObject, {dc, GDI_STOCK_FONT}), font) << "the stock font is still selectable";
    // No other pen was selected in this DC, so the stock pen comes back as its own predecessor.
    EXPECT_EQ(gk_call(g_SelectObject, {dc, GDI_STOCK_PEN}), GDI_STOCK_PEN);
}

TEST_F(GdiObjects, FullObjectTableAnswersZero) {
    // Takes every index from GDI_FIRST_OBJ up to GDI_OBJS - 1. The indices below that range are
    // not given to created objects.
    for (int i = GDI_FIRST_OBJ; i < GDI_OBJS; i++) ASSERT_NE(gk_call(g_CreatePen, {0, 1, 0}), 0u);
    EXPECT_EQ(gk_call(g_CreatePen, {0, 1, 0}), 0u);
    EXPECT_EQ(gk_call(g_CreateRoundRectRgn, {0, 0, 1, 1, 0, 0}), 0u);
    // Pens and regions share one table, so both failed calls above log the same message.
    EXPECT_EQ(kit_log_count("gdi: objetos demais"), 2);
    // Index 500 is now the only free one, so the next pen must land there whatever the search
    // order.
    EXPECT_EQ(gk_call(g_DeleteObject, {GDI_OBJ_BASE | 500u}), 1u);
    EXPECT_EQ(gk_call(g_CreatePen, {0, 1, 0}), GDI_OBJ_BASE | 500u) << "the freed index is reused";
}

TEST_F(GdiObjects, CreateFontLogsItsFirstFortyCalls) {
    uint32_t face = gk_bytes("Arial");
    // 45 calls are 5 more than the log limit; the last 5 must stay silent.
    for (int i = 0; i < 45; i++) gk_call(g_CreateFontA, {10, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, face});
    EXPECT_EQ(kit_log_count("gdi: CreateFont("), 40);
}

}  // namespace
