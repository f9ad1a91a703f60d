// Two small texts the menu pages and the in-game key prompts build their
// rows from: a switch's on/off word in the current language, and the names
// of a key binding (the main key, and the extra key after a separator when
// one is bound).
#include "game/frontend/frontend_internal.h"
#include "vbrt/bstr.h"

using namespace fe;

namespace {

enum : uint32_t {
    LIT_ON_OTHER = 0x4141FCu, LIT_OFF_OTHER = 0x414208u,
    LIT_ON_DEFAULT = 0x414214u, LIT_OFF_DEFAULT = 0x414220u,
    LIT_ON_CHARSET = 0x41422Cu, LIT_OFF_CHARSET = 0x41423Cu,
    LIT_KEY_SEPARATOR = 0x4141F0u,   // String: between the main and the extra key's names
};

// The key name function takes the code by value and answers a new String.
uint32_t key_name(guest_cpu* cpu, uint32_t code_cell) { return gk_call(cpu, PROC_KEY_NAME, {gm_rd32(code_cell)}); }

}  // namespace

void g_00559530(guest_cpu* cpu) {
    gk_frame f(cpu, 0);
    const uint32_t value = f.arg(1), result = f.arg(2);
    gm_wr32(result, 0);
    // Only 0 is off; a language none of the three gives the empty string.
    static const uint32_t words[3][2] = {
        {LIT_ON_OTHER, LIT_OFF_OTHER}, {LIT_ON_DEFAULT, LIT_OFF_DEFAULT}, {LIT_ON_CHARSET, LIT_OFF_CHARSET}};
    const int l = fe_language3(lit::OtherLanguage, lit::DefaultLanguage, lit::CharsetLanguage);
    if (l >= 0) gk_str_put(result, gk_lit_bstr_dup(words[l][gm_rdi16(value) != 0 ? 0 : 1]));
    f.ret(3, 0);
}

void g_00559400(guest_cpu* cpu) {
    gk_frame f(cpu, 0);
    const uint32_t key_a = f.arg(1), key_b = f.arg(2), result = f.arg(3);
    gm_wr32(result, 0);
    // 1.
    gk_str_put(result, key_name(cpu, key_a));
    // 2. The extra key's name is asked for again for the join.
    const uint32_t b = key_name(cpu, key_b);
    const bool bound = !gk_str_eq(b, gk_lit_bstr(lit::EmptyString));
    bstr_free(b);
    if (bound) {
        uint32_t text = bstr_concat(gm_rd32(result), gk_lit_bstr(LIT_KEY_SEPARATOR));
        const uint32_t again = key_name(cpu, key_b);
        text = gk_cat_free(text, again);
        bstr_free(again);
        gk_str_put(result, text);
    }
    f.ret(4, 0);
}
