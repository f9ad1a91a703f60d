// What the drawn control does to its container window at run time: two
// layered strips with per-pixel alpha along the right and bottom edges, drawn,
// moved, shown and hidden as the container's messages arrive, and the fades
// that show a copy of the container's screen area in a topmost layered window
// whose opacity falls on a 20 ms timer.
#include "game/forms/forms_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"

namespace {

// Both SWP flags fit in the low byte of the position record's flags, which is why g_00582B40 can
// test them after reading a single byte.
enum : uint32_t {
    SW_HIDE = 0u, SW_SHOWNOACTIVATE = 4u, SW_SHOW = 5u,
    SWP_SHOWWINDOW = 0x40u, SWP_HIDEWINDOW = 0x80u,
    SIZE_RESTORED = 0u,
    ULW_ALPHA = 2u, AC_SRC_ALPHA = 1u,
    EXSTYLE_FADE = 0x80088u,   // WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST
    FADE_TIMER_MS = 20u,
    BMI_SIZE = 40u, BI_RGB = 0u, DIB_RGB_COLORS = 0u,
    EVENT_FADE_IN_COMPLETE = 1u, EVENT_FADE_OUT_COMPLETE = 2u,
    FULL_LEVEL = 255u,
};

// WP and BLEND give guest addresses, not values, and they need a local named me in scope. WP
// points into the last copied window position, BLEND into the blend record that the fade steps
// share.
#define WP(field) (me + drawn::LastWindowPos + rec::WindowPosRecord::field)
#define BLEND(field) (me + drawn::FadeBlend + rec::BlendRecord::field)

// The block behind ControlStatics keeps its values from one message to the next: the move/size
// flag, the last requested strip state and the lengths last drawn.
uint32_t statics(uint32_t me) { return gm_rd32(me + drawn::ControlStatics); }

// A call of the strip drawer with its five ByRef arguments in a frame of its own.
void draw_strip(guest_cpu* cpu, uint32_t me, int32_t x, int32_t y, int32_t w, int32_t h, bool vertical) {
    gk_frame f(cpu, 20);
    gm_wr32(f.at(0), (uint32_t)x);
    gm_wr32(f.at(4), (uint32_t)y);
    gm_wr32(f.at(8), (uint32_t)w);
    gm_wr32(f.at(12), (uint32_t)h);
    gm_wr16(f.at(16), vertical ? GK_TRUE : GK_FALSE);
    drawn_own(cpu, me, drawnc::g_00582D60, {f.at(0), f.at(4), f.at(8), f.at(12), f.at(16)});
}
// The right strip starts one shadow size below the container's top and keeps the full height. A
// container at 100, 50 of 300 by 200 with size 10 gets a strip at 400, 60 of 10 by 200.
void draw_right(guest_cpu* cpu, uint32_t me) {
    int32_t d = gm_rdi32(me + drawn::ShadowSize);
    draw_strip(cpu, me, gm_rdi32(WP(X)) + gm_rdi32(WP(Cx)), gm_rdi32(WP(Y)) + d, d, gm_rdi32(WP(Cy)), true);
}
// The bottom strip starts one shadow size in from the left and is shorter by the same amount. The
// container in the example above gets a strip at 110, 250 of 290 by 10, so it ends at x 400, where
// the right strip begins, and the two do not overlap.
void draw_bottom(guest_cpu* cpu, uint32_t me) {
    int32_t d = gm_rdi32(me + drawn::ShadowSize);
    draw_strip(cpu, me, gm_rdi32(WP(X)) + d, gm_rdi32(WP(Y)) + gm_rdi32(WP(Cy)), gm_rdi32(WP(Cx)) - d, d, false);
}

// show/hide both strips through the control's own procedure.
void show_strips(guest_cpu* cpu, uint32_t me, bool show, bool force) {
    gk_frame f(cpu, 4);
    gm_wr16(f.at(0), show ? GK_TRUE : GK_FALSE);
    gm_wr16(f.at(2), force ? GK_TRUE : GK_FALSE);
    drawn_own(cpu, me, drawnc::g_00582CE0, {f.at(0), f.at(2)});
}

// True from the first sizing or moving message that hid the strips until the drag ends. It stays
// False during a drag if the matching hide property is off.
bool in_move_size(uint32_t me) { return gm_rd16(statics(me) + drawnst::InMoveSize) != 0; }

}  // namespace

// ---- the two callbacks -----------------------------------------------------------------

void g_00582260(guest_cpu* cpu) { RET(6, 0); }

// Message, wParam and lParam arrive by reference, so each is read through its address. Messages
// without a case fall through with no effect.
void g_005822D0(guest_cpu* cpu) {
    uint32_t me = gk_event_me(ARG(0)), window = ARG(3), message = ARG(4), wparam = ARG(5), lparam = ARG(6);
    uint32_t st = statics(me);
    switch (gm_rd32(message)) {
    case FORMS_WM_SIZING:
        // WM_SIZING repeats throughout a drag; the flag lets only the first one hide the strips.
        // WM_MOVING below follows the same rule with its own property.
        if (gm_rd16(me + drawn::HideShadowWhileSizing) != 0 && !in_move_size(me)) {
            gm_wr16(st + drawnst::InMoveSize, GK_TRUE);
            show_strips(cpu, me, false, false);
        }
        break;
    case FORMS_WM_MOVING:
        if (gm_rd16(me + drawn::HideShadowWhileMoving) != 0 && !in_move_size(me)) {
            gm_wr16(st + drawnst::InMoveSize, GK_TRUE);
            show_strips(cpu, me, false, false);
        }
        break;
    case FORMS_WM_EXITSIZEMOVE:
        if (in_move_size(me)) {
            gm_wr16(st + drawnst::InMoveSize, GK_FALSE);
            // The strips are placed from the last recorded position before they are shown, so they
            // reappear at the drag's final place and not where they were hidden.
            drawn_own(cpu, me, drawnc::g_00582B40, {});
            show_strips(cpu, me, true, false);
        }
        break;
    case FORMS_WM_SIZE: {
        // The three tests are one And: the window is asked about whatever wParam holds.
        bool restored = gm_rd32(wparam) == SIZE_RESTORED;
        bool shown = gk_slot(cpu, lit::ContainerQuerySlot, {gm_rd32(window)}) == 1;
        if (restored && shown && !in_move_size(me)) show_strips(cpu, me, true, false);
        break;
    }
    case FORMS_WM_SHOWWINDOW:
        // Shown by a call (not because a parent is), and only when being shown.
        if (gm_rd32(lparam) == 0 && gm_rd32(wparam) != 0 && gm_rd16(me + drawn::FadeInOnShow) != 0) {
            // FadingIn must be set before the fade starts, because the last timer step reads it to
            // choose which completion event to raise.
            gm_wr16(me + drawn::FadingIn, GK_TRUE);
            gm_wr32(me + drawn::FadeDuration, gm_rd32(me + drawn::FadeInDuration));
            drawn_own(cpu, me, drawnc::g_00582540, {});
        }
        break;
    case FORMS_WM_WINDOWPOSCHANGED:
        // The position is copied even while a drag has the strips hidden. Only the strip update is
        // skipped, and WM_EXITSIZEMOVE later works from this copy.
        gk_slot(cpu, lit::MoveMemorySlot, {me + drawn::LastWindowPos, gm_rd32(lparam), rec::WindowPosRecord::SIZE});
        if (!in_move_size(me)) drawn_own(cpu, me, drawnc::g_00582B40, {});
        break;
    default: break;
    }
    RET(7, 0);
}

// The window argument is passed on as an address, since both procedures read the handle through
// it. During WM_CREATE this is the only source of the handle, as FadeWindow is not yet filled.
void g_005824A0(guest_cpu* cpu) {
    uint32_t me = gk_event_me(ARG(0)), window = ARG(3), message = ARG(4);
    uint32_t m = gm_rd32(message);
    if (m == FORMS_WM_CREATE) drawn_own(cpu, me, drawnc::g_00582800, {window});
    else if (m == FORMS_WM_TIMER) drawn_own(cpu, me, drawnc::g_00582910, {window});
    RET(7, 0);
}

// ---- fades -------------------------------------------------------------------------------

void g_00580DC0(guest_cpu* cpu) {
    uint32_t me = ARG(0), duration = ARG(1), wait = ARG(2);
    if (gm_rd16(me + drawn::EffectsSupported) != 0) {
        gm_wr16(me + drawn::FadingIn, GK_FALSE);
        // The wait flag is set before the fade is started, because the final timer step is what
        // clears it and so ends the loop below.
        gm_wr16(me + drawn::WaitingForFade, gm_rd16(wait));
        gm_wr32(me + drawn::FadeDuration, gm_rd32(duration));
        drawn_own(cpu, me, drawnc::g_00582540, {});
        // The container is hidden only after the fade window has copied the screen. In the other
        // order the copy would show what lies behind the container.
        gk_slot(cpu, lit::ShowWindowSlot, {gm_rd32(me + drawn::ContainerWindow), SW_HIDE});
        // The timer steps run from the pump; the last one clears the flag.
        while (gm_rd16(me + drawn::WaitingForFade) != 0) gk_call(cpu, 0x585110u, {});
    }
    RET(3, 0);
}

void g_00582540(guest_cpu* cpu) {
    gk_frame f(cpu, 4);
    uint32_t me = f.arg(0);
    uint32_t helper = drawn_window_helper(cpu, me, drawn::FadeWindowHelper, lit::FadeClassPrefix);
    // Both messages are registered before the window is made. Otherwise the WM_CREATE that fills
    // the window and starts its timer would not reach the callback.
    for (uint32_t m : {FORMS_WM_CREATE, FORMS_WM_TIMER}) {
        gm_wr32(f.at(0), m);
        gk_method(cpu, helper, clsa::g_005839E0, {f.at(0)}, GK_IFACE_THUNKCLASSA);
    }
    // The window's WM_CREATE arrives inside this call, before FadeWindow is set.
    gm_wr32(me + drawn::FadeWindow, drawn_popup(cpu, helper, EXSTYLE_FADE, 0));
    f.ret(1, 0);
}

void g_00582800(guest_cpu* cpu) {
    gk_frame f(cpu, 32);  // +0 RECT, +16 position, +24 size
    uint32_t me = f.arg(0), window = gm_rd32(f.arg(1));
    uint32_t rect = f.at(0), pos = f.at(16), size = f.at(24);
    gk_slot(cpu, lit::GetWindowRectSlot, {gm_rd32(me + drawn::ContainerWindow), rect});
    gm_wr32(pos, gm_rd32(rect + rec::RectRecord::Left));
    gm_wr32(pos + 4, gm_rd32(rect + rec::RectRecord::Top));
    int32_t w = gm_rdi32(rect + rec::RectRecord::Right) - gm_rdi32(rect + rec::RectRecord::Left);
    int32_t h = gm_rdi32(rect + rec::RectRecord::Bottom) - gm_rdi32(rect + rec::RectRecord::Top);
    // With the shadow on, the copied area grows to the right and downwards to take in the strips:
    // 300 by 200 with size 10 becomes 310 by 210. The top left corner stays the container's.
    if (gm_rd16(me + drawn::ShadowVisible) != 0) {
        w += gm_rdi32(me + drawn::ShadowSize);
        h += gm_rdi32(me + drawn::ShadowSize);
    }
    gm_wr32(size, (uint32_t)w);
    gm_wr32(size + 4, (uint32_t)h);
    // AlphaFormat 0 means the copied pixels carry no alpha of their own. The constant alpha alone
    // sets the opacity, starting at 255 and lowered by each timer step.
    gm_wr8(BLEND(Operation), 0);
    gm_wr8(BLEND(Flags), 0);
    gm_wr8(BLEND(ConstantAlpha), FULL_LEVEL);
    gm_wr8(BLEND(AlphaFormat), 0);
    uint32_t wdc = gk_slot(cpu, lit::GetDCSlot, {window});
    // The screen is the source, and the same point serves as source and destination, so the copy
    // covers exactly the pixels it was taken from.
    uint32_t sdc = gk_slot(cpu, lit::GetDCSlot, {0});
    // The window shows, opaque, what the screen holds in that area now.
    gk_declare(cpu, 0x0042AA5Cu, {window, wdc, pos, size, sdc, pos, 0, me + drawn::FadeBlend, ULW_ALPHA});
    gk_import(cpu, "ReleaseDC", {window, wdc});
    gk_import(cpu, "ReleaseDC", {0, sdc});
    gk_slot(cpu, lit::ShowWindowSlot, {window, SW_SHOW});
    // The clock starts after the copy has been made and shown, so the time spent on that does not
    // shorten the fade.
    gm_wr32(me + drawn::FadeStartTick, gk_declare(cpu, 0x0040D424u, {}));
    // The window handle doubles as the timer id; g_00582910 must stop the timer with the same
    // pair.
    gk_slot(cpu, lit::SetTimerSlot, {window, window, FADE_TIMER_MS, 0});
    f.ret(2, 0);
}

void g_00582910(guest_cpu* cpu) {
    uint32_t me = ARG(0), window = gm_rd32(ARG(1));
    // The unsigned subtraction survives a wrap of the tick counter: a start of 0xFFFFFFF0 and a
    // present tick of 0x10 give 32.
    int32_t elapsed = (int32_t)(gk_declare(cpu, 0x0040D424u, {}) - gm_rd32(me + drawn::FadeStartTick));
    int32_t duration = gm_rdi32(me + drawn::FadeDuration);
    // A duration of 0 or less ends the fade on the first timer message. Inside the branch the
    // remaining time is at least 1, so the division below has a nonzero divisor.
    if (elapsed < duration) {
        int32_t remaining = duration - elapsed;
        int32_t a = gm_rd8(BLEND(ConstantAlpha));
        // The step is worked out afresh from the time left, so late timer messages lead to larger
        // steps. If the inner quotient is 10 and the opacity 200, the step is 20 and 180 remains.
        int32_t step = gk_fpi4(cpu, (double)a / ((double)remaining / gk_lit_r8(lit::FadeRemainingDivisor)));
        if (step < 1) step = 1;
        // Requiring the opacity to exceed the step keeps the byte from wrapping below 0. An
        // opacity of 5 with a step of 5 goes to the ending below.
        if (a > step) {
            gm_wr8(BLEND(ConstantAlpha), (uint8_t)(a - step));
            // With no source, position or size given, the window keeps its picture and place and
            // only the blend changes.
            gk_declare(cpu, 0x0042AA5Cu, {window, 0, 0, 0, 0, 0, 0, me + drawn::FadeBlend, ULW_ALPHA});
            RET(2, 0);
            return;
        }
    }
    // Time is up, or the opacity cannot fall by a whole step any more.
    gk_slot(cpu, lit::KillTimerSlot, {window, window});
    gk_obj_set_addref(cpu, me + drawn::FadeWindowHelper, gk_import(cpu, "__vbaCastObj", {0, GK_IFACE_THUNKCLASSA}));
    uint32_t event = gm_rd16(me + drawn::FadingIn) != 0 ? EVENT_FADE_IN_COMPLETE : EVENT_FADE_OUT_COMPLETE;
    gk_slot(cpu, lit::RaiseEventSlot, {me, event, 0});
    // Cleared last, so a caller waiting in g_00580DC0 goes on only after the completion event has
    // been raised.
    gm_wr16(me + drawn::WaitingForFade, GK_FALSE);
    RET(2, 0);
}

// ---- the strips -------------------------------------------------------------------------

void g_00582A50(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    // One And: the container is asked about whether effects are supported or not.
    bool supported = gm_rd16(me + drawn::EffectsSupported) != 0;
    bool shown = gk_slot(cpu, lit::ContainerQuerySlot, {gm_rd32(me + drawn::ContainerWindow)}) != 0;
    if (supported && shown) {
        draw_right(cpu, me);
        draw_bottom(cpu, me);
    }
    RET(1, 0);
}

void g_00582B40(guest_cpu* cpu) {
    uint32_t me = ARG(0), st = statics(me);
    uint32_t flags = gm_rd8(WP(Flags));
    if (flags & SWP_HIDEWINDOW) {
        // Hiding returns early, so the strips are neither redrawn nor moved and the remembered
        // lengths stay as they were.
        show_strips(cpu, me, false, false);
        RET(1, 0);
        return;
    }
    // A strip is drawn again only when its length changed; moving only moves it.
    if (gm_rd32(WP(Cx)) != gm_rd32(st + drawnst::LastStripCx)) {
        gm_wr32(st + drawnst::LastStripCx, gm_rd32(WP(Cx)));
        draw_bottom(cpu, me);
    }
    if (gm_rd32(WP(Cy)) != gm_rd32(st + drawnst::LastStripCy)) {
        gm_wr32(st + drawnst::LastStripCy, gm_rd32(WP(Cy)));
        draw_right(cpu, me);
    }
    // These rectangles must match those of draw_right and draw_bottom, or a strip would jump
    // between a redraw and a plain move.
    int32_t x = gm_rdi32(WP(X)), y = gm_rdi32(WP(Y)), cx = gm_rdi32(WP(Cx)), cy = gm_rdi32(WP(Cy));
    int32_t d = gm_rdi32(me + drawn::ShadowSize);
    gk_slot(cpu, lit::MoveWindowSlot, {gm_rd32(me + drawn::RightShadowWindow), (uint32_t)(x + cx), (uint32_t)(y + d),
                                       (uint32_t)d, (uint32_t)cy, 0});
    gk_slot(cpu, lit::MoveWindowSlot, {gm_rd32(me + drawn::BottomShadowWindow), (uint32_t)(x + d), (uint32_t)(y + cy),
                                       (uint32_t)(cx - d), (uint32_t)d, 0});
    // Showing comes after the moves, so the strips do not flash up at their old place.
    if (flags & SWP_SHOWWINDOW) show_strips(cpu, me, true, false);
    RET(1, 0);
}

void g_00582CE0(guest_cpu* cpu) {
    uint32_t me = ARG(0), show = gm_rd16(ARG(1)), force = gm_rd16(ARG(2)), st = statics(me);
    // An unchanged request is dropped unless forced. The ShadowVisible property forces it, because
    // its new value may equal the state already recorded.
    if (force == 0 && show == gm_rd16(st + drawnst::StripsShown)) {
        RET(3, 0);
        return;
    }
    // This records what was asked for, not what is on screen: with ShadowVisible False a show
    // request is stored but no window appears.
    gm_wr16(st + drawnst::StripsShown, (uint16_t)show);
    if (show != 0) {
        if (gm_rd16(me + drawn::ShadowVisible) != 0) {
            gk_slot(cpu, lit::ShowWindowSlot, {gm_rd32(me + drawn::RightShadowWindow), SW_SHOWNOACTIVATE});
            gk_slot(cpu, lit::ShowWindowSlot, {gm_rd32(me + drawn::BottomShadowWindow), SW_SHOWNOACTIVATE});
        }
    } else {
        // Hiding does not look at ShadowVisible, since that property is already False when turning
        // it off leads here.
        gk_slot(cpu, lit::ShowWindowSlot, {gm_rd32(me + drawn::RightShadowWindow), SW_HIDE});
        gk_slot(cpu, lit::ShowWindowSlot, {gm_rd32(me + drawn::BottomShadowWindow), SW_HIDE});
    }
    RET(3, 0);
}

namespace {
// Writes pixel (c, r) of the strip through ShadowPixels with the value of level.
struct strip_pixels {
    guest_cpu* cpu;
    uint32_t me, level, value;  // the two ByRef cells of the pixel-value call
    void put(int32_t c, int32_t r, int32_t lv) {
        gm_wr32(level, (uint32_t)lv);
        drawn_own(cpu, me, drawnc::g_005833A0, {level, value});
        // The element address is looked up through the temporary descriptor in ShadowPixels, so
        // this works only while g_00582D60 has it in place. A zero address means the pixel is
        // skipped.
        uint32_t e = gk_elem2(gm_rd32(me + drawn::ShadowPixels), c, r);
        if (e) gm_wr32(e, gm_rd32(value));
    }
    void clear(int32_t c, int32_t r) {
        uint32_t e = gk_elem2(gm_rd32(me + drawn::ShadowPixels), c, r);
        if (e) gm_wr32(e, 0);
    }
};
}  // namespace

void g_00582D60(guest_cpu* cpu) {
    enum : uint32_t { L_BMI = 0, L_BITS = 40, L_DESC = 44, L_DESCADDR = 76, L_LEVEL = 80, L_VALUE = 84,
                      L_BLEND = 88, L_POS = 92, L_SIZE = 100, L_SRC = 108, FRAME = 116 };
    gk_frame f(cpu, FRAME);
    uint32_t me = f.arg(0);
    int32_t x = gm_rdi32(f.arg(1)), y = gm_rdi32(f.arg(2)), w = gm_rdi32(f.arg(3)), h = gm_rdi32(f.arg(4));
    bool vertical = gm_rd16(f.arg(5)) != 0;
    gm_wr32(me + drawn::LastStripWidth, (uint32_t)w);
    uint32_t target = gm_rd32(me + (vertical ? drawn::RightShadowWindow : drawn::BottomShadowWindow));

    // A bottom-up 32-bit DIB section of the strip's size.
    uint32_t bmi = f.at(L_BMI);
    // The positive height makes the bitmap bottom-up: row 0 is the lowest line on screen and row h
    // - 1 the top one. The gradients and the corner below rely on this.
    gm_wr32(bmi + 0, BMI_SIZE);
    gm_wr32(bmi + 4, (uint32_t)w);
    gm_wr32(bmi + 8, (uint32_t)h);
    gm_wr16(bmi + 12, 1);
    gm_wr16(bmi + 14, 32);
    gm_wr32(bmi + 16, BI_RGB);
    // Rows of 32-bit pixels need no padding, so a strip of 10 by 200 takes 8000 bytes.
    gm_wr32(bmi + 20, (uint32_t)(w * h * 4));
    uint32_t mdc = gk_slot(cpu, lit::CreateCompatibleDCSlot, {0});
    uint32_t bitmap = gk_slot(cpu, lit::CreateDIBSectionSlot, {mdc, bmi, DIB_RGB_COLORS, f.at(L_BITS), 0, 0});
    uint32_t bits = gm_rd32(f.at(L_BITS));
    // Without bits there is nothing to draw on, so this leaves before ShadowPixels is pointed
    // anywhere and frees whatever was created.
    if (bits == 0) {
        gk_slot(cpu, lit::DeleteDCSlot, {mdc});
        if (bitmap) gk_slot(cpu, lit::DeleteObjectSlot, {bitmap});
        f.ret(6, 0);
        return;
    }

    // ShadowPixels points, for this drawing, at a descriptor over the bits:
    // columns 0 to W - 1 first, rows 0 to H - 1 last (bounds stored last first).
    uint32_t desc = f.at(L_DESC);
    gm_wr16(desc + 0, 2);
    gm_wr16(desc + 2, 0);
    gm_wr32(desc + 4, 4);
    gm_wr32(desc + 8, 0);
    // The array lies directly over the bitmap's memory. With a width of 10, column 3 of row 2 is
    // element 23, at byte offset 92.
    gm_wr32(desc + 12, bits);
    gm_wr32(desc + 16, (uint32_t)h);
    gm_wr32(desc + 20, 0);
    gm_wr32(desc + 24, (uint32_t)w);
    gm_wr32(desc + 28, 0);
    // Only the four-byte descriptor address goes into ShadowPixels. No pixels are copied, so each
    // write lands in the bitmap itself.
    uint32_t var = gk_declare(cpu, 0x0042AA10u, {me + drawn::ShadowPixels});
    gm_wr32(f.at(L_DESCADDR), gk_slot(cpu, lit::VarPtrSlot, {desc}));
    gk_slot(cpu, lit::MoveMemorySlot, {var, f.at(L_DESCADDR), 4});

    strip_pixels px = {cpu, me, f.at(L_LEVEL), f.at(L_VALUE)};
    int32_t d = gm_rdi32(me + drawn::ShadowSize);
    const uint32_t where = 0x582D60u;
    if (gm_rd16(me + drawn::SoftShadow) == 0) {
        // A hard shadow has the same value everywhere, so it is computed once and not for each
        // pixel.
        gm_wr32(px.level, FULL_LEVEL);
        drawn_own(cpu, me, drawnc::g_005833A0, {px.level, px.value});
        uint32_t p = gm_rd32(px.value);
        for (int32_t c = 0; c < w; c++)
            for (int32_t r = 0; r < h; r++) {
                uint32_t e = gk_elem2(gm_rd32(me + drawn::ShadowPixels), c, r);
                if (e) gm_wr32(e, p);
            }
    } else if (vertical) {
        // Fading away from the container and towards both ends.
        for (int32_t r = 0; r < h; r++) {
            // With d 10 and h 200, row 5 gives 127, rows 10 to 189 give 255 and row 195 gives 127
            // again.
            int32_t a = r < d ? gk_idiv(cpu, 255 * r, d, where)
                              : r < h - d ? 255 : gk_idiv(cpu, (h - r) * 255, d, where);
            // Column 0 touches the container and keeps the row's full level. With d 10 and a row
            // level of 127, column 4 gets 6 * 127 / 10 = 76.
            for (int32_t c = 0; c < w; c++) px.put(c, r, gk_idiv(cpu, (w - c) * a, d, where));
        }
    } else {
        // Fading downwards and towards the left end; the right end meets the right strip.
        for (int32_t c = 0; c < w; c++) {
            int32_t a = c < d ? gk_idiv(cpu, 255 * c, d, where) : 255;
            // Row 0 is the outer edge and gets level 0; with d 10 the top row gets 9 * 255 / 10 =
            // 229. Past the left ramp, row r has the level of column 0 in the right strip's row r,
            // so no seam shows where they meet.
            for (int32_t r = 0; r < d; r++) px.put(c, r, gk_idiv(cpu, r * a, d, where));
        }
    }
    if (vertical && gm_rd16(me + drawn::RoundedCorners) != 0) {
        // The top outer corner of the right strip, where it lies inside the strip.
        static const int8_t corner[12][2] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {1, 2},
                                             {2, 2}, {3, 2}, {1, 3}, {2, 3}, {1, 4}, {1, 5}};
        // Subtracting from h reaches the top lines of the bottom-up bitmap. Going down from the
        // top, 5, 3, 2, 1 and 1 outer pixels become transparent.
        for (const auto& k : corner) px.clear(w - k[0], h - k[1]);
    }
    // ShadowPixels is emptied before returning, because the descriptor lives in this call's frame
    // and the bits go with the bitmap. A pointer left there would outlive both.
    gm_wr32(f.at(L_DESCADDR), 0);
    var = gk_declare(cpu, 0x0042AA10u, {me + drawn::ShadowPixels});
    gk_slot(cpu, lit::MoveMemorySlot, {var, f.at(L_DESCADDR), 4});

    uint32_t blend = f.at(L_BLEND);
    gm_wr8(blend + rec::BlendRecord::Operation, 0);
    gm_wr8(blend + rec::BlendRecord::Flags, 0);
    // Only the low byte of ShadowOpacity counts, so a stored 300 acts as 44. It scales each
    // pixel's own alpha: level 127 at opacity 120 shows at about 60 of 255.
    gm_wr8(blend + rec::BlendRecord::ConstantAlpha, gm_rd8(me + drawn::ShadowOpacity));
    gm_wr8(blend + rec::BlendRecord::AlphaFormat, AC_SRC_ALPHA);
    gm_wr32(f.at(L_POS), (uint32_t)x);
    gm_wr32(f.at(L_POS) + 4, (uint32_t)y);
    gm_wr32(f.at(L_SIZE), (uint32_t)w);
    gm_wr32(f.at(L_SIZE) + 4, (uint32_t)h);
    uint32_t old = gk_slot(cpu, lit::SelectObjectSlot, {mdc, bitmap});
    // The update also moves and sizes the target window.
    gk_declare(cpu, 0x0042AA5Cu, {target, mdc, f.at(L_POS), f.at(L_SIZE), mdc, f.at(L_SRC), 0, blend, ULW_ALPHA});
    // The bitmap has to be out of the device context before it can be deleted, so the old one is
    // selected back first.
    gk_slot(cpu, lit::SelectObjectSlot, {mdc, old});
    gk_slot(cpu, lit::DeleteDCSlot, {mdc});
    gk_slot(cpu, lit::DeleteObjectSlot, {bitmap});
    f.ret(6, 0);
}

void g_005833A0(guest_cpu* cpu) {
    gk_frame f(cpu, 4);
    uint32_t me = f.arg(0), level = gm_rdi32(f.arg(1)), result = f.arg(2);
    double k = (double)(int32_t)level / gk_lit_r8(lit::ShadowLevelDivisor);
    // The colour holds red in its low byte while the pixel wants blue first, so the channels are
    // swapped: pure red, 0x0000FF, ends up in the third byte. Each channel is scaled by the level
    // because AC_SRC_ALPHA expects colours already multiplied by their alpha.
    uint32_t colour = gm_rd32(me + drawn::ShadowColorRGB);
    // Premultiplied BGRA, assembled byte by byte.
    gm_wr8(f.at(0), gk_fpui1(cpu, (double)((colour >> 16) & 255u) * k));
    gm_wr8(f.at(1), gk_fpui1(cpu, (double)((colour >> 8) & 255u) * k));
    gm_wr8(f.at(2), gk_fpui1(cpu, (double)(colour & 255u) * k));
    gm_wr8(f.at(3), (uint8_t)(level & 255u));
    gk_slot(cpu, lit::MoveMemorySlot, {result, f.at(0), 4});
    f.ret(3, 0);
}
