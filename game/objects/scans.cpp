// The obstacle scans: whether, and where, scenery (the active entries of
// slot pool 3) or the visible parts of living objects lie in a screen
// rectangle. One scan order and one overlap test serve the three answers.
// The scans only read: they call nothing and change no game state.
#include "game/objects/objects_internal.h"

namespace {
gk_site s_set = {"obstacle scan SpriteSets", 0};
gk_site s_entry = {"obstacle scan SpriteSetRecord.Entries", 0};
gk_site s_def = {"obstacle scan SpriteDefs", 0};
gk_site s_row = {"obstacle scan outline rows", 0};

enum : int32_t {
    SCENERY_POOL = 3,        // the slot pool whose entries are obstacles
    NO_LEFT = 10000,         // the row search's start for the leftmost column
    SCREEN_WIDTH = 800,      // ObstacleLeftEdge without an overlap
};
enum scan_kind { SCAN_ANY, SCAN_RIGHT, SCAN_LEFT };

using SD = rec::SpriteDefRecord;
using OR = rec::ObjectRecord;
using OP = rec::ObjectPartRecord;
using SP = rec::SlotPoolRecord;

// One scan; the result as its procedure reports it.
int32_t scan(guest_cpu* cpu, scan_kind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t excluded) {
    // The starting value is the answer when nothing overlaps. It also bounds the edge scans: a
    // right edge replaces it only above -1, a left edge only below 800.
    int32_t result = kind == SCAN_ANY ? 0 : kind == SCAN_RIGHT ? -1 : SCREEN_WIDTH;
    int32_t l, r;
    // True comes back for SCAN_ANY alone, so the loops below stop at the first obstacle. The edge
    // scans get false even on an overlap and go on: right edges 120, 300 and 250 leave 300.
    auto hit = [&](uint32_t D, int32_t x, int32_t y) {
        if (!D || !ob_overlap(D, x, y, x1, y1, x2, y2, &l, &r, &s_row)) return false;
        if (kind == SCAN_RIGHT && r > result) result = r;
        if (kind == SCAN_LEFT && l < result) result = l;
        return kind == SCAN_ANY;
    };

    const uint32_t pools = gm_rd32(gd::SlotPools);
    const uint32_t pool = pools + rec::SlotPoolHeader::SIZE * SCENERY_POOL;
    if (pools) {
        const int32_t n = gm_rdi32(pool + rec::SlotPoolHeader::HighestUsed);
        const uint32_t entries = gk_dyn(pool + rec::SlotPoolHeader::Entries);
        for (int32_t k = 0; k <= n; k++) {
            const uint32_t e = gk_elem(entries, k);
            if (!e) break;
            if (gm_rd16(e + SP::Active) == 0) continue;
            // The frame comes from the set's AnimEntry, not from the slot entry, so scenery
            // sharing a set is tested with the same image. A missing set gives image 0, which hit
            // passes over.
            gk_ref S = gk_index(gk_dyn(gd::SpriteSets), gm_rdi32(e + SP::SpriteSet), &s_set);
            const uint32_t D = S.ok() ? ob_part_image(gm_rdi32(e + SP::SpriteSet),
                                                      S.rdi32(rec::SpriteSetRecord::AnimEntry), &s_set, &s_entry, &s_def)
                                      : 0;
            if (hit(D, gk_fpi4(cpu, gm_rdf(e + SP::X)), gk_fpi4(cpu, gm_rdf(e + SP::Y)))) return -1;
        }
    }

    const int32_t n = gm_rdi32(gd::ObjectHighestUsed);
    for (int32_t i = 0; i <= n; i++) {
        const uint32_t o = gk_elem(gk_fixed_sa(gd::ObjectTable), i);
        if (!o) break;
        if (gm_rd16(o + OR::InUse) == 0 || gm_rd16(o + OR::Dying) != 0) continue;
        // Solid and the excluded index matter to SCAN_ANY alone. The edge scans also count living
        // objects that are not solid.
        if (kind == SCAN_ANY && (gm_rdi32(o + OR::Solid) <= 0 || i == excluded)) continue;
        const int32_t m = gm_rdi32(o + OR::LastPart);
        const uint32_t parts = gk_dyn(o + OR::Parts);
        // Kept as doubles so that position and offset are added before the one rounding: 10.4 +
        // 0.4 becomes 11, while rounding them separately would give 10.
        const double ox = gm_rdf(o + OR::X), oy = gm_rdf(o + OR::Y);
        for (int32_t j = 0; j <= m; j++) {
            const uint32_t p = gk_elem(parts, j);
            if (!p) break;
            if (gm_rd16(p + OP::Visible) == 0) continue;
            const uint32_t D = ob_part_image(gm_rdi32(p + OP::SpriteSet), gm_rdi32(p + OP::SpriteEntry), &s_set,
                                             &s_entry, &s_def);
            if (hit(D, gk_fpi4(cpu, ox + gm_rdf(p + OP::OffsetX)), gk_fpi4(cpu, oy + gm_rdf(p + OP::OffsetY))))
                return -1;
        }
    }
    return result;
}
}  // namespace

uint32_t ob_part_image(int32_t set, int32_t entry, gk_site* ss, gk_site* se, gk_site* sd) {
    gk_ref S = gk_index(gk_dyn(gd::SpriteSets), set, ss);
    if (!S.ok()) return 0;
    gk_ref E = gk_index(gk_dyn(S.a + rec::SpriteSetRecord::Entries), entry, se);
    if (!E.ok()) return 0;
    return gk_index(gk_dyn(gd::SpriteDefs), E.rdi32(rec::SpriteSetEntry::SpriteIndex), sd).a;
}

bool ob_overlap(uint32_t D, int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* left,
                int32_t* right, gk_site* s_row) {
    const int32_t top = gm_rdi32(D + SD::OutlineTop), bottom = gm_rdi32(D + SD::OutlineBottom);
    // A cheap rejection before the rows are read. It takes the horizontal extent from SrcRect and
    // the vertical one from the outline, and leaves left and right unwritten when it fails.
    if (!(x + gm_rdi32(D + SD::SrcRect + 0) < x2 && x + gm_rdi32(D + SD::SrcRect + 8) > x1 && y + top < y2 &&
          y + bottom > y1))
        return false;
    // Rows count from the image's top edge, and both ends are included. An image at y 100 with
    // outline 0 to 50 against y 120 to 130 gives rows 20 to 30.
    const int32_t r0 = y1 - y > top ? y1 - y : top;
    const int32_t r1 = y2 - y < bottom ? y2 - y : bottom;
    const uint32_t lefts = gk_dyn(D + SD::OutlineRowStart), rights = gk_dyn(D + SD::OutlineRowEnd);
    int32_t minl = NO_LEFT, maxr = 0;
    for (int32_t r = r0; r <= r1; r++) {
        // A negative left column marks an empty row, and -1 for a row outside the array falls
        // under the same rule.
        const int32_t lc = gk_rdi32_checked(lefts, r, s_row, -1);
        if (lc < 0) continue;
        if (lc < minl) minl = lc;
        const int32_t rc = gk_rdi32_checked(rights, r, s_row, -1);
        if (rc > maxr) maxr = rc;
    }
    *left = x + minl;
    *right = x + maxr;
    // The extremes over the common rows are compared, not single rows. With x 100 and columns 5 to
    // 20 the span is 105 to 120, so a rectangle starting at 120 is missed. Without a filled row
    // minl is still 10000 and the first comparison fails for screen coordinates. The outputs are
    // written even then, so callers use them only on true.
    return x + minl < x2 && x + maxr > x1;
}

void g_004C5EE0(guest_cpu* cpu) {
    const int32_t r = scan(cpu, SCAN_ANY, (int32_t)ARG(1), (int32_t)ARG(2), gm_rdi32(ARG(3)), gm_rdi32(ARG(4)),
                           gm_rdi32(ARG(5)));
    // The result cell is a 16-bit Boolean: -1 is stored as FFFF, the Basic True.
    gm_wr16(ARG(6), (uint16_t)r);
    RET(7, 0);
}

void g_004C64B0(guest_cpu* cpu) {
    gm_wr32(ARG(5), (uint32_t)scan(cpu, SCAN_RIGHT, (int32_t)ARG(1), (int32_t)ARG(2), gm_rdi32(ARG(3)),
                                   gm_rdi32(ARG(4)), -1));
    RET(6, 0);
}

void g_004C6A60(guest_cpu* cpu) {
    gm_wr32(ARG(5), (uint32_t)scan(cpu, SCAN_LEFT, (int32_t)ARG(1), (int32_t)ARG(2), gm_rdi32(ARG(3)),
                                   gm_rdi32(ARG(4)), -1));
    RET(6, 0);
}
