// The stage text field: n bytes of the open stage data file as a String.
#include <vector>
#include "game/common/gk.h"
#include "game/common/gamedata.h"
#include "game/datafiles/datafiles_internal.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

const df_text_letter g_df_text_letters[7] = {
    {0xFCu, lit::TextLowerUUmlaut}, {0xDCu, lit::TextUpperUUmlaut}, {0xE4u, lit::TextLowerAUmlaut},
    {0xC4u, lit::TextUpperAUmlaut}, {0xF6u, lit::TextLowerOUmlaut}, {0xD6u, lit::TextUpperOUmlaut},
    {0xDFu, lit::TextSharpS},
};

namespace {
enum : uint32_t {
    BYTES_VAR = 0,   // the dynamic Byte array variable
    FRAME = 4,
};
}

void g_004C7010(guest_cpu* cpu) {
    gk_frame f(cpu, FRAME);
    uint32_t file_var = f.arg(1), n_var = f.arg(2), result = f.arg(3);
    // 1. The caller's variable starts empty.
    gm_wr32(result, 0);
    // 2. ReDim bytes(0 To n - 1).
    int32_t n = gm_rdi32(n_var);
    uint32_t bytes = f.at(BYTES_VAR);
    gk_import(cpu, "__vbaRedim", {GK_FADF_PLAIN, 1, bytes, VT_UI1, 1, (uint32_t)(n - 1), 0});
    // 3. Get #file, , bytes: the n elements as raw bytes.
    uint32_t number = (uint32_t)(int32_t)gm_rdi16(file_var);
    gk_import(cpu, "__vbaGetOwner3", {lit::ByteArrayDescriptor, bytes, number});
    // 4. Text := "".
    std::vector<uint16_t> text;
    uint32_t lead_len = 0;
    const uint16_t* lead = gk_units(gk_lit_bstr(lit::EmptyString), &lead_len);
    for (uint32_t k = 0; k < lead_len && lead; k++) text.push_back(lead[k]);
    // 5. Each byte, first to last: one of the seven letters becomes its
    // literal, any other byte the character of that code.
    int32_t last = (int32_t)gk_import(cpu, "__vbaUbound", {1, gm_rd32(bytes)});
    uint32_t sa = gm_rd32(bytes);
    for (int32_t i = 0; i <= last; i++) {
        uint32_t at = gk_elem(sa, i);
        uint8_t b = at ? gm_rd8(at) : 0;
        uint32_t lit = 0;
        for (const df_text_letter& l : g_df_text_letters)
            if (l.byte == b) lit = l.lit;
        if (!lit) {
            text.push_back(b);
            continue;
        }
        uint32_t len = 0;
        const uint16_t* u = gk_units(gk_lit_bstr(lit), &len);
        for (uint32_t k = 0; k < len && u; k++) text.push_back(u[k]);
    }
    // 6. Erase bytes.
    gk_import(cpu, "__vbaErase", {0, bytes});
    // 7. The function value: Trim of the text (spaces only, both ends).
    uint32_t whole = bstr_alloc_len(text.data(), text.size());
    gm_wr32(result, gk_trim(whole));
    bstr_free(whole);
    f.ret(4, 0);
}
