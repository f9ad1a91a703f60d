// Form_Load: the first game code of a run.
#include <cmath>
#include "game/mainloop/mainloop_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {
enum : uint32_t {
    LIT_QUESTION_A = 0x4135A8u,   // pieces of the second-instance question
    LIT_QUESTION_NL = 0x413648u,
    LIT_QUESTION_B = 0x413654u,
    LIT_QUESTION_C = 0x41368Cu,
    LIT_INSTALL_FILE = 0x4136B4u, // file of the installation tested under AppFolder
    LIT_EMPTY = lit::EmptyString, // what Dir answers for no file
    LIT_RND_RANGE = 0x4023C8u,    // Single: range of the caption draw
    MB_ABORTRETRYIGNORE = 2, ID_ABORT = 3, ID_RETRY = 4, ID_IGNORE = 5,
    DIR_NORMAL = 0,
    CAPTIONS = 10,
    QUIT_STATE = 10,
};
// The caption literals and the Single case values that select them, in case order.
const uint32_t kCaptions[CAPTIONS] = {0x4136C4u, 0x4136F4u, 0x413734u, 0x4137A8u, 0x4137D4u,
                                      0x413808u, 0x413910u, 0x413940u, 0x413970u, 0x413998u};
const uint32_t kCaseValues[CAPTIONS] = {0x401400u, 0x4016D0u, 0x401738u, 0x4024B8u, 0x4024B4u,
                                        0x401750u, 0x4024B0u, 0x4024ACu, 0x40171Cu, 0x4024A8u};

// The instance question: one text put together from the image's pieces.
uint32_t question() {
    const uint32_t parts[] = {LIT_QUESTION_NL, LIT_QUESTION_NL, LIT_QUESTION_B, LIT_QUESTION_NL, LIT_QUESTION_NL,
                              LIT_QUESTION_C};
    uint32_t q = gk_lit_bstr_dup(LIT_QUESTION_A);
    for (uint32_t p : parts) q = gk_cat_free(q, gk_lit_bstr(p));
    return q;
}
}  // namespace

void g_0054F580(guest_cpu* cpu) {
    uint32_t me = ARG(0) & ~1u;
    // +0 App object, +4 PrevInstance, +8 prompt Variant, +24 missing Variant, +40 Dir pattern Variant,
    // +56 and +72 the two optional Show arguments
    gk_frame f(cpu, 88);
    if (gm_rdi32(gd::GameState) == (int32_t)QUIT_STATE) {
        f.ret(1, 0);
        return;
    }

    // Another copy running: ask until it is gone, the user ignores it or aborts.
    gm_wr32(me + me::LoopI, 0);
    for (;;) {
        uint32_t app = gk_app(cpu, f.at(0));
        gm_wr16(f.at(4), 0);
        gk_method(cpu, app, GK_APP_PREVINSTANCE, {f.at(4)}, GK_IFACE_APP);
        gk_obj_free(cpu, f.at(0));
        if (gm_rdi32(me + me::LoopI) != 0 || gm_rd16(f.at(4)) == 0) break;
        var_set_bstr(f.at(8), question());
        var_set_error(f.at(24), VAR_MISSING);
        uint32_t answer = gk_import(cpu, "#595", {f.at(8), MB_ABORTRETRYIGNORE, f.at(24), f.at(24), f.at(24)});
        var_clear(cpu, f.at(8));
        gm_wr32(me + me::LoopI, answer);
        if (gm_rd32(me + me::LoopI) == ID_IGNORE) gm_wr32(me + me::LoopI, 1);
        if (gm_rd32(me + me::LoopI) == ID_RETRY) gm_wr32(me + me::LoopI, 0);
        if (gm_rd32(me + me::LoopI) == ID_ABORT) gk_import(cpu, "__vbaEnd", {});
    }

    gk_form1(cpu, me, f1::g_004A5E20, {});

    // A missing installation file is only noted.
    var_set_bstr(f.at(40), bstr_concat(gm_rd32(gd::AppFolder), gk_lit_bstr(LIT_INSTALL_FILE)));
    uint32_t found = gk_import(cpu, "#645", {f.at(40), DIR_NORMAL});
    var_clear(cpu, f.at(40));
    gm_wr16(gd::InstallFileMissing, (uint16_t)gk_bool(gk_str_eq(found, gk_lit_bstr(LIT_EMPTY))));
    bstr_free(found);

    // One of ten captions at random; no match leaves the caption alone.
    var_set_error(f.at(24), VAR_MISSING);
    double r = gk_import_fp(cpu, "#593", {f.at(24)});
    float v = gk_r4(std::floor((double)gk_r4(r) * (double)gk_lit_r4(LIT_RND_RANGE)));
    for (uint32_t i = 0; i < CAPTIONS; i++) {
        if (gk_ne(v, gk_lit_r4(kCaseValues[i]))) continue;
        gk_method(cpu, me, GK_FORM_CAPTION, {gk_lit_bstr(kCaptions[i])}, GK_IFACE_FORM);
        break;
    }

    gk_form1(cpu, me, f1::g_00504E80, {});
    gk_method(cpu, me, GK_FORM_2B4, {}, GK_IFACE_FORM);

    uint32_t setup = gk_auto_new(cpu, gd::SetupFormInstance, lit::SetupFormClass);
    var_set_error(f.at(56), VAR_MISSING);
    var_set_error(f.at(72), VAR_MISSING);
    // Show's two optional arguments go by value: four words each.
    std::initializer_list<uint32_t> show = {gm_rd32(f.at(56)), gm_rd32(f.at(60)), gm_rd32(f.at(64)), gm_rd32(f.at(68)),
                                            gm_rd32(f.at(72)), gm_rd32(f.at(76)), gm_rd32(f.at(80)), gm_rd32(f.at(84))};
    gk_method(cpu, setup, GK_FORM_SHOW, show, GK_IFACE_SETUPFORM);
    f.ret(1, 0);
}
