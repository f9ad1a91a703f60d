// The menu's own media: three sounds loaded into sound slots, and the menu
// pictures extracted from their pack (a background drawn at random between
// two numbered variants with its matching picture, two ship preview
// animations of 37 frames and seven named pictures), some with their quad
// prepared at once.
#include "game/frontend/frontend_internal.h"
#include <cmath>
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace fe;

namespace {

enum : uint32_t {
    // g_00550830
    S_PACK = 0, S_FILE = 4, S_BOUND = 8, S_RATE = 12, S_BYTES = 16,
    // g_00550A20
    P_REQUEST = 0, P_BASE = 4, P_REGISTER = 8, P_FOLDER = 12, P_FILE = 16, P_COMPANION = 20, P_KEY = 24,
    P_ONE = 28, P_MISSING = 32, P_BYTES = 48,
    SAMPLE_RATE = 44100, PREVIEW_SETS = 1, PREVIEW_LAST_FRAME = 36,
};

void sound(guest_cpu* cpu, gk_frame& f, uint32_t me, uint32_t file, int32_t bound, uint32_t field) {
    gk_str_put(f.at(S_PACK), gk_lit_bstr_dup(LIT_SOUND_PACK));
    gk_str_put(f.at(S_FILE), gk_lit_bstr_dup(file));
    gm_wr32(f.at(S_BOUND), (uint32_t)bound);
    gm_wr32(f.at(S_RATE), SAMPLE_RATE);
    gk_form1_into(cpu, me, f1::g_004EE2E0, {f.at(S_PACK), f.at(S_FILE), f.at(S_BOUND), f.at(S_RATE)}, me + field);
    gk_str_put(f.at(S_PACK), 0);
    gk_str_put(f.at(S_FILE), 0);
}

// One picture: the folder & its name into the sprite loader, the index into `cell`.
void picture(guest_cpu* cpu, gk_frame& f, uint32_t me, uint32_t name, bool companion, bool key, uint32_t cell) {
    gk_str_put(f.at(P_FILE), name);
    gm_wr16(f.at(P_COMPANION), companion ? GK_TRUE : GK_FALSE);
    gm_wr16(f.at(P_KEY), key ? GK_TRUE : GK_FALSE);
    var_set_error(f.at(P_MISSING), VAR_MISSING);
    uint32_t m = f.at(P_MISSING);
    if (cell)
        gk_form1_into(cpu, me, f1::g_004F3700, {f.at(P_FILE), f.at(P_COMPANION), m, m, m, m, f.at(P_KEY)}, cell);
    gk_str_put(f.at(P_FILE), 0);
}
uint32_t folder_and(gk_frame& f, uint32_t literal) {
    return bstr_concat(gm_rd32(f.at(P_FOLDER)), gk_lit_bstr(literal));
}

// The quad shows the whole picture, white and opaque, at the picture's own place.
void prepare(guest_cpu* cpu, gk_frame& f, uint32_t me, uint32_t cell) {
    static gk_site site = {"g_00550A20 SpriteDefs", 0};
    if (!cell) return;
    int32_t index = gm_rdi32(cell);
    gk_ref r = gk_index(gk_dyn(gd::SpriteDefs), index, &site);
    if (!r.ok()) return;
    uint32_t rect = r.a + rec::SpriteDefRecord::SrcRect, one = f.at(P_ONE);
    gm_wrf(one, 1.0f);
    gk_form1(cpu, me, f1::g_005065F0, {(uint32_t)index, rect, rect, one, one, one, one, 0});
}

}  // namespace

void g_00550830(guest_cpu* cpu) {
    gk_frame f(cpu, S_BYTES);
    uint32_t me = f.arg(0);
    if (gk_is_true16(gd::SoundEnabled)) {
        sound(cpu, f, me, LIT_SND_MOVE, 2, me::SndMenuMove);
        sound(cpu, f, me, LIT_SND_A, 0, me::SndMenuA);
        sound(cpu, f, me, LIT_SND_C, 0, me::SndMenuC);
    }
    f.ret(1, 0);
}

void g_00550A20(guest_cpu* cpu) {
    gk_frame f(cpu, P_BYTES);
    uint32_t me = f.arg(0);
    // 1.
    if (gm_rdi32(gd::GameState) == GAME_STATE_END) { f.ret(1, 0); return; }
    // 2. The pictures' pack into a registered extraction folder.
    gk_str_put(f.at(P_REQUEST), gk_lit_bstr_dup(LIT_PICTURE_REQUEST));
    gk_str_put(f.at(P_BASE), bstr_dup(gm_rd32(me + me::MediaFolder)));
    gm_wr16(f.at(P_REGISTER), GK_TRUE);
    gk_str_put(f.at(P_FOLDER), gk_form1_str(cpu, me, f1::g_004A7170, {f.at(P_REQUEST), f.at(P_BASE), f.at(P_REGISTER)}));
    gk_str_put(f.at(P_REQUEST), 0);
    gk_str_put(f.at(P_BASE), 0);
    // 3.
    if (gm_rdi32(gd::GameState) != GAME_STATE_END) {
        // 4, 5. One background number for both pictures.
        var_set_error(f.at(P_MISSING), VAR_MISSING);
        double r = gk_import_fp(cpu, "#593", {f.at(P_MISSING)});
        gm_wr32(me + me::LoopI, (uint32_t)gk_fpi4(cpu, std::floor(2.0 * (double)gk_r4(r))));
        auto numbered = [&](uint32_t head) {
            uint32_t t = gk_cat_free(folder_and(f, head), gk_int_text(gm_rdi32(me + me::LoopI)));
            return gk_cat_free(t, gk_lit_bstr(LIT_PICTURE_EXT));
        };
        picture(cpu, f, me, numbered(LIT_BG_F), false, true, me + me::MenuQuadF);
        picture(cpu, f, me, numbered(LIT_BG_G), true, false, me + me::MenuQuadG);
        prepare(cpu, f, me, me + me::MenuQuadG);
        // 6. The ship previews: (i, j) named with i and the last two characters of the middle text & j.
        for (gk_for i(me + me::LoopI, 0, PREVIEW_SETS); i.test(); i.next()) {
            for (gk_for j(me + me::LoopJ, 0, PREVIEW_LAST_FRAME); j.test(); j.next()) {
                uint32_t t = gk_cat_free(folder_and(f, LIT_PREVIEW_HEAD), gk_int_text(i.i()));
                t = gk_cat_free(t, gk_lit_bstr(LIT_PREVIEW_MID));
                uint32_t tail = gk_cat_free(gk_lit_bstr_dup(LIT_PREVIEW_MID), gk_int_text(j.i()));
                uint32_t two = gk_right(tail, 2);
                bstr_free(tail);
                t = gk_cat_free(t, two);
                bstr_free(two);
                t = gk_cat_free(t, gk_lit_bstr(LIT_PICTURE_EXT));
                uint32_t cell = gk_elem2(gk_fixed_sa(me + me::ShipPreviewFrames), i.i(), j.i());
                if (cell) {
                    picture(cpu, f, me, t, true, false, cell);
                    prepare(cpu, f, me, cell);
                } else {
                    bstr_free(t);
                }
            }
        }
        // 7, 8. The named pictures.
        picture(cpu, f, me, folder_and(f, LIT_PIC_B), false, true, me + me::MenuQuadB);
        picture(cpu, f, me, folder_and(f, LIT_PIC_C), false, true, me + me::MenuQuadC);
        picture(cpu, f, me, folder_and(f, LIT_PIC_D0), false, true, gk_fixed_elem(me + me::MenuQuadD, 0));
        picture(cpu, f, me, folder_and(f, LIT_PIC_E0), false, true, gk_fixed_elem(me + me::MenuQuadE, 0));
        picture(cpu, f, me, folder_and(f, LIT_PIC_E1), false, true, gk_fixed_elem(me + me::MenuQuadE, 1));
        picture(cpu, f, me, folder_and(f, LIT_PIC_PANEL), true, true, me + me::MenuPanelQuad);
        prepare(cpu, f, me, me + me::MenuPanelQuad);
        picture(cpu, f, me, folder_and(f, LIT_PIC_A), true, true, me + me::MenuQuadA);
        prepare(cpu, f, me, me + me::MenuQuadA);
    }
    // 10. The folder goes; the pictures live on in their surfaces.
    gk_form1(cpu, me, f1::g_004A8250, {f.at(P_FOLDER)});
    gk_str_put(f.at(P_FOLDER), 0);
    f.ret(1, 0);
}
