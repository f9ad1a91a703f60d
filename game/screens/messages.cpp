// The message list and its ticker: messages are collected in one growing
// String array; the ticker joins them all every frame and scrolls the text
// to the left through a 100-character window, faster while much is left.
#include <vector>
#include "game/screens/screens_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace scr;

namespace {
enum : uint32_t {
    GAP_SPACES = 10,    // the gap line after an idle ticker
    CUT = 5,            // characters cut off the end of the joined text
    PAD_SPACES = 99,    // spaces after the text before the window is cut
    WINDOW = 100,       // characters shown
    SPEED_DIV = 50, SPEED_BASE = 2,
    FONT_HEIGHT = 12, TEXT_X = 575, TEXT_Y = 552,
};

void append_units(std::vector<uint16_t>& out, uint32_t b) {
    uint32_t n;
    const uint16_t* u = gk_units(b, &n);
    if (u) out.insert(out.end(), u, u + n);
}
}  // namespace

void g_0050FB90(guest_cpu* cpu) {
    gk_frame f(cpu, 4);  // +0 the gap line
    uint32_t me = f.arg(0), msg = f.arg(1);
    // 1. After the ticker went idle a gap line of spaces keeps the new text apart.
    if (gk_is_true16(me + me::MessageListReady)) {
        gm_wr16(me + me::MessageListReady, GK_FALSE);
        gm_wr32(f.at(0), bstr_alloc_fill(GAP_SPACES, ' '));
        gk_form1(cpu, me, f1::g_0050FB90, {f.at(0)});
        bstr_free(gm_rd32(f.at(0)));
    }
    // 2, 3, 4.
    int32_t count = gk_add32(gm_rdi32(me + me::MessageCount), 1);
    gm_wr32(me + me::MessageCount, (uint32_t)count);
    gk_import(cpu, "__vbaRedimPreserve", {GK_FADF_STRINGS, 4, me + me::MessageLines, VT_BSTR, 1, (uint32_t)count, 0});
    static gk_site site = {"g_0050FB90 MessageLines", 0};
    uint32_t e = gk_elem_checked(gk_dyn(me + me::MessageLines), count, &site);
    if (e) gk_str_put(e, bstr_dup(gm_rd32(msg)));
    f.ret(2, 0);
}

void g_0050FCC0(guest_cpu* cpu) {
    // +0 RTrim$'s source Variant, +16 its result, +32 the text drawn, +36 font face,
    // +40 colour, +44 background, +48 opaque flag
    gk_frame f(cpu, 52);
    uint32_t me = f.arg(0);
    static gk_site site = {"g_0050FCC0 MessageLines", 0};
    const uint32_t where = 0x0050FCC0u;

    // 1. All messages joined, each between the two literals (the count is read every turn).
    std::vector<uint16_t> s;
    for (gm_wr32(me + me::LoopI, 0); gm_rdi32(me + me::LoopI) <= gm_rdi32(me + me::MessageCount);
         gm_wr32(me + me::LoopI, (uint32_t)gk_add32(gm_rdi32(me + me::LoopI), 1))) {
        append_units(s, gk_lit_bstr(LIT_MSG_BEFORE));
        uint32_t e = gk_elem_checked(gk_dyn(me + me::MessageLines), gm_rdi32(me + me::LoopI), &site);
        if (e) append_units(s, gm_rd32(e));
        append_units(s, gk_lit_bstr(LIT_MSG_AFTER));
    }
    // 2. Left$ with Len - 5: a negative count keeps the whole text, as the run-time's does.
    if (gm_rdi32(me + me::MessageCount) >= 0) {
        uint32_t keep = (uint32_t)((int32_t)s.size() - (int32_t)CUT);
        if (keep < s.size()) s.resize(keep);
    }
    int32_t len = (int32_t)s.size();
    // 3, 4. Everything shown: idle until the next message.
    int32_t q = gk_idiv(cpu, gm_rdi32(me + me::MessageTimer), gk_fpi4(cpu, gk_lit_r8(LIT_TICKER_UNITS)), where);
    if (q >= len) {
        gm_wr16(me + me::MessageListReady, GK_TRUE);
        f.ret(1, 0);
        return;
    }
    // 5. Advanced on every frame, drawn or not.
    gm_wr32(me + me::MessageTimer,
            (uint32_t)gk_add32(gm_rdi32(me + me::MessageTimer), gk_add32(gk_idiv(cpu, len - q, SPEED_DIV, where), SPEED_BASE)));
    // 6.
    if (!gk_is_true16(me + me::DrawThisFrame)) { f.ret(1, 0); return; }
    // 7.
    uint32_t bb = gm_rd32(me + me::BackBuffer);
    gk_method(cpu, bb, GK_DDSURFACE7_GETDC, {me + me::TextDC}, GK_IFACE_DDSURFACE7);
    gm_wr32(f.at(36), gk_lit_bstr(LIT_TICKER_FONT));
    gk_call(cpu, PROC_FONT_MAKE, {me + me::TextDC, f.at(36), FONT_HEIGHT});
    // 8. The window: Mid$(s & Space$(99), MessageTimer \ k + 1, 100), right-trimmed.
    int32_t start = gk_add32(gk_idiv(cpu, gm_rdi32(me + me::MessageTimer), gk_fpi4(cpu, gk_lit_r8(LIT_TICKER_UNITS)), where), 1);
    s.insert(s.end(), PAD_SPACES, (uint16_t)' ');
    uint32_t padded = bstr_alloc_len(s.data(), s.size());
    uint32_t window = gk_mid(cpu, padded, start, WINDOW);
    bstr_free(padded);
    var_set_bstr(f.at(0), window);
    uint32_t res = gk_slot(cpu, lit::RightTrimSlot, {f.at(16), f.at(0)});
    gm_wr32(f.at(32), gk_import(cpu, "__vbaStrVarMove", {res}));
    var_clear(cpu, f.at(0));
    var_clear(cpu, f.at(16));
    // 9, 10.
    gm_wr32(f.at(40), rgb(64, 255, 64));
    gk_call(cpu, PROC_TEXT_OUT, {f.at(32), TEXT_X, TEXT_Y, me + me::TextDC, f.at(40), f.at(44), f.at(48)});
    bstr_free(gm_rd32(f.at(32)));
    gk_call(cpu, PROC_FONT_DROP, {me + me::TextDC});
    gk_method(cpu, bb, GK_DDSURFACE7_RELEASEDC, {gm_rd32(me + me::TextDC)}, GK_IFACE_DDSURFACE7);
    f.ret(1, 0);
}
