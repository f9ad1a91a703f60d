// The fatal DirectX error report: the error number looked up in the code
// chain of one DirectX component, then a title, the name, the code and a
// detailed text on the error window, two log lines, the window centred on the
// screen and shown.
//
// The chains hold every key in the image's order, so that a number stops at
// the same row as it does in the game. The texts of a row are literals the
// row's own code names: the rows in kTexts are known here; every other row's
// name and description are read from the chain's code in the image, where
// each row's body follows its test. A chain whose code does not read back
// as its rows (a different count, or a known row that reads otherwise)
// keeps only the known rows; a number that stops at a row without texts is
// shown with the texts of an unknown number, and the row is logged once.
#include <SDL.h>
#include "game/media/media_internal.h"
#include "machine/imports.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    // String literals of the image.
    LIT_FIRST_LOG = 0x42A2D0u,       // the first log line
    LIT_UNKNOWN_NAME = 0x42A2ECu,    // name text of a number no row holds
    LIT_UNKNOWN_TITLE = 0x42A304u,   // title of a number no row holds
    LIT_FOUND_TITLE = 0x42A418u,     // title of a number a row holds
    LIT_LOG_SEP = 0x40FD9Cu,         // between name, code and description in the log line
    LIT_TEXT_SEP = 0x413648u,        // between the parts of the detailed text
    // The error window's controls and members.
    CTL_DETAIL = 3u, CTL_CODE = 4u, CTL_NAME = 7u, CTL_TITLE = 8u,
    LABEL_CAPTION = 0x54u, TEXTBOX_TEXT = 0xA4u,
    FORM_WIDTH_GET = 0x80u, FORM_HEIGHT_GET = 0x88u, FORM_LEFT_LET = 0x74u, FORM_TOP_LET = 0x7Cu,
    GLOBAL_SCREEN = 0x18u, SCREEN_WIDTH = 0x98u, SCREEN_HEIGHT = 0x50u,
    ERR_DESCRIPTION = 0x2Cu,
    CHAINS = 7u,
    QUOTE = 34u,                     // Chr(34)
    MODAL = 1u,
};

enum { CH_D3D, CH_D3DRM, CH_DDRAW, CH_DINPUT, CH_DMUSIC, CH_DPLAY, CH_DSOUND };

// The keys of each chain in the image's order.
const uint32_t K_D3D[] = {
    0x00000000u, 0x887602BCu, 0x887602BDu, 0x88760802u, 0x8876081Eu, 0x88760826u, 0x88760821u, 0x887602C3u,
    0x887602C2u, 0x88760302u, 0x88760835u, 0x887602C1u, 0x887602DFu, 0x88760824u, 0x887602E8u, 0x887602E0u,
    0x887602E3u, 0x88760834u, 0x88760800u, 0x887602E1u, 0x887602EEu, 0x887602EFu, 0x887602F0u, 0x887602E4u,
    0x887602E5u, 0x887602E7u, 0x887602E6u, 0x887602DAu, 0x887602DBu, 0x887602DDu, 0x887602DCu, 0x88760307u,
    0x88760303u, 0x88760836u, 0x88760304u, 0x887602FAu, 0x887602FBu, 0x887602F8u, 0x887602F9u, 0x887602DEu,
    0x88760817u, 0x887602EBu, 0x887602E2u, 0x887602D1u, 0x887602D2u, 0x887602D9u, 0x887602D5u, 0x887602D3u,
    0x887602D7u, 0x887602D0u, 0x887602D8u, 0x887602D6u, 0x887602D4u, 0x8876081Du, 0x88760823u, 0x8876081Cu,
    0x8876081Bu, 0x8876081Au, 0x88760819u, 0x8876081Fu, 0x88760822u, 0x8876080Du, 0x8876080Eu, 0x8876080Cu,
    0x8876080Fu, 0x88760305u, 0x88760306u, 0x88760818u, 0x887602E9u, 0x887602EAu, 0x88760816u,
};
const uint32_t K_D3DRM[] = {
    0x00000000u, 0x8876030Fu, 0x88760315u, 0x88760314u, 0x88760317u, 0x88760318u, 0x8876030Du, 0x88760325u,
    0x8876030Eu, 0x88760316u, 0x88760324u, 0x88760326u, 0x88760320u, 0x8876032Au, 0x88760310u, 0x88760313u,
    0x8876031Bu, 0x8876031Au, 0x88760321u, 0x88760328u, 0x88760327u, 0x88760312u, 0x8876031Du, 0x88760311u,
    0x8876031Cu, 0x8876031Eu, 0x8876031Fu, 0x8876032Bu, 0x88760319u, 0x88760082u, 0x00000005u, 0x887600FFu,
    0x800401F0u, 0x00000007u,
};
const uint32_t K_DDRAW[] = {
    0x00000000u, 0x88760005u, 0x8876023Eu, 0x8876000Au, 0x88760014u, 0x88760249u, 0x88760247u, 0x887601B3u,
    0x88760280u, 0x88760294u, 0x88760237u, 0x88760190u, 0x88760028u, 0x8876026Cu, 0x887602BBu, 0x88760232u,
    0x88760037u, 0x88760245u, 0x887602B3u, 0x80004005u, 0x8876005Au, 0x8876023Bu, 0x8876023Au, 0x8876024Cu,
    0x8876005Fu, 0x88760064u, 0x8876006Eu, 0x88760231u, 0x88760078u, 0x88760082u, 0x00000005u, 0x88760091u,
    0x88760243u, 0x88760096u, 0x88760209u, 0x88760250u, 0x887600A0u, 0x887602B2u, 0x887600AAu, 0x887600B4u,
    0x8876023Fu, 0x887600CDu, 0x88760238u, 0x887600D2u, 0x887600D7u, 0x887600DCu, 0x887600D4u, 0x8876024Au,
    0x88760240u, 0x88760233u, 0x887600DEu, 0x88760235u, 0x887600E1u, 0x887600E6u, 0x8876025Au, 0x887600F0u,
    0x88760239u, 0x8876024Fu, 0x887600FAu, 0x88760276u, 0x88760258u, 0x88760104u, 0x8876023Cu, 0x8876023Du,
    0x88760118u, 0x88760122u, 0x887600B5u, 0x88760136u, 0x887600B6u, 0x8876013Cu, 0x8876013Du, 0x88760140u,
    0x88760244u, 0x8876014Au, 0x88760246u, 0x887600FFu, 0x800401F0u, 0x88760259u, 0x88760248u, 0x887602A8u,
    0x8876024Du, 0x8876014Fu, 0x88760154u, 0x8876015Eu, 0x88760168u, 0x00000007u, 0x8876017Cu, 0x8876010Eu,
    0x8876017Eu, 0x88760180u, 0x88760241u, 0x88760183u, 0x88760234u, 0x88760236u, 0x8876019Au, 0x887601A4u,
    0x887601AEu, 0x887601B8u, 0x887601C2u, 0x887601CCu, 0x887601D6u, 0x887601E0u, 0x887601EAu, 0x80004001u,
    0x887601FEu, 0x88760208u, 0x8876024Eu, 0x88760219u, 0x887602B7u, 0x8876021Cu, 0x8876024Bu, 0x88760230u,
};
const uint32_t K_DINPUT[] = {
    0x80040260u, 0x800700AAu, 0x800704DFu, 0x80070077u, 0x80070481u, 0x80040201u, 0x80040154u, 0x80040208u,
    0x80040204u, 0x80004005u, 0x80070005u, 0x80040206u, 0x8007001Eu, 0x80070006u, 0x00000005u, 0x80040202u,
    0x80004002u, 0x000001AEu, 0x8007000Cu, 0x80040207u, 0x80040203u, 0x80040205u, 0x80070015u, 0x80070002u,
    0x8007047Eu, 0x00000007u, 0x000001BDu, 0x80070007u,
};
const uint32_t K_DMUSIC[] = {
    0x88781160u, 0x8878113Au, 0x88781121u, 0x88781201u, 0x88781151u, 0x88781111u, 0x88781204u, 0x88781130u,
    0x8878112Fu, 0x88781126u, 0x88781127u, 0x8878112Cu, 0x8878112Bu, 0x88781128u, 0x88781135u, 0x88781136u,
    0x88781106u, 0x88781105u, 0x88781206u, 0x88781103u, 0x88781134u, 0x88781101u, 0x8878113Eu, 0x88781139u,
    0x80070057u, 0x88781124u, 0x88781104u, 0x00000005u, 0x88781152u, 0x88781119u, 0x8878113Fu, 0x8878113Bu,
    0x88781200u, 0x88781114u, 0x88781113u, 0x88781181u, 0x88781184u, 0x88781182u, 0x88781183u, 0x88781185u,
    0x88781170u, 0x000001AEu, 0x88781120u, 0x88781161u, 0x88781162u, 0x88781108u, 0x000001BDu, 0x88781202u,
    0x00000007u, 0x88781138u, 0x88781102u, 0x88781203u, 0x88781123u, 0x88781165u, 0x88781166u, 0x88781163u,
    0x88781164u, 0x88781122u, 0x88781150u,
};
const uint32_t K_DPLAY[] = {
    0x00000000u, 0x887701A4u, 0x8877000Au, 0x88770014u, 0x88770005u, 0x887703FCu, 0x887707D0u, 0x887703E8u,
    0x8877001Eu, 0x8877010Eu, 0x8877017Cu, 0x8877019Au, 0x88770122u, 0x88770028u, 0x88770032u, 0x8877003Cu,
    0x887703F2u, 0x88770046u, 0x8877080Cu, 0x887707F8u, 0x887707DAu, 0x88770050u, 0x8877015Eu, 0x88770168u,
    0x887707E4u, 0x8877005Au, 0x80004005u, 0x88770078u, 0x8877009Bu, 0x88770406u, 0x88770082u, 0x80070057u,
    0x88770154u, 0x88770096u, 0x88770186u, 0x88770820u, 0x887700A0u, 0x887700AAu, 0x000001AEu, 0x887700BEu,
    0x887700C8u, 0x8877014Au, 0x887700D2u, 0x887700DCu, 0x8877042Eu, 0x88770816u, 0x00000007u, 0x80070007u,
    0x8877012Cu, 0x887700E6u, 0x88770136u, 0x887707EEu, 0x887700F0u, 0x887700FAu, 0x88770140u, 0x8877041Au,
    0x88770172u, 0x000001BDu, 0x88770118u,
};
const uint32_t K_DSOUND[] = {
    0x00000000u, 0x8878000Au, 0x88780082u, 0x88780064u, 0x88780096u, 0x8878001Eu, 0x80004005u, 0x88780032u,
    0x80070057u, 0x88780078u, 0x000001AEu, 0x887800A0u, 0x00000007u, 0x88780046u, 0x887800AAu, 0x80004001u,
};

struct chain {
    uint32_t start;        // the chain's code address, as the selector table holds it
    const char* name;
    const uint32_t* keys;
    uint32_t count;
    uint32_t first_row;    // index of its first row among all rows (the once-only log)
};
#define CHAIN(start, name, keys, first) {start, name, keys, (uint32_t)(sizeof keys / sizeof keys[0]), first}
const chain kChains[CHAINS] = {
    CHAIN(0x56A616u, "Direct3D", K_D3D, 0),
    CHAIN(0x56C79Cu, "Direct3D retained mode", K_D3DRM, 71),
    CHAIN(0x56D8BFu, "DirectDraw", K_DDRAW, 105),
    CHAIN(0x570A52u, "DirectInput", K_DINPUT, 217),
    CHAIN(0x571819u, "DirectMusic", K_DMUSIC, 245),
    CHAIN(0x5731F7u, "DirectPlay", K_DPLAY, 304),
    CHAIN(0x574B79u, "DirectSound", K_DSOUND, 363),
};
#undef CHAIN
enum : uint32_t { ALL_ROWS = 379u };
static_assert(sizeof K_D3D / 4 == 71 && sizeof K_D3DRM / 4 == 34 && sizeof K_DDRAW / 4 == 112 &&
                  sizeof K_DINPUT / 4 == 28 && sizeof K_DMUSIC / 4 == 59 && sizeof K_DPLAY / 4 == 59 &&
                  sizeof K_DSOUND / 4 == 16,
              "row counts of the chains");

// The rows whose texts are known: name and description literals; a
// description of three literals is joined with a double quote between each pair.
struct text_row {
    int chain;
    uint32_t key, name, desc, desc2, desc3;
};
const text_row kTexts[] = {
    {CH_D3D, 0x00000000u, 0x415FB8u, 0x415EF4u, 0, 0},
    {CH_D3D, 0x887602BCu, 0x415FE0u, 0x416014u, 0x4160B8u, 0x4160D8u},
    {CH_D3D, 0x887602BDu, 0x416140u, 0x4161B8u, 0x416314u, 0x416334u},
    {CH_D3DRM, 0x00000000u, 0x41AD50u, 0x41AD68u, 0, 0},
    {CH_DDRAW, 0x00000000u, 0x41C284u, 0x41C618u, 0, 0},
    {CH_DDRAW, 0x887601C2u, 0x421444u, 0x4214C8u, 0, 0},
    {CH_DDRAW, 0x00000005u, 0x41C320u, 0x41C34Cu, 0, 0},
    {CH_D3DRM, 0x00000005u, 0x41C320u, 0x41C34Cu, 0, 0},
    {CH_DPLAY, 0x00000000u, 0x4263D0u, 0x41C618u, 0, 0},
    {CH_DSOUND, 0x00000000u, 0x429240u, 0x41C618u, 0, 0},
    {CH_DSOUND, 0x80004001u, 0x42929Cu, 0x42A264u, 0, 0},
    {CH_DINPUT, 0x80040260u, 0x422010u, 0x42203Cu, 0, 0},
    {CH_DMUSIC, 0x88781160u, 0x41F230u, 0x423D78u, 0, 0},
};

// DirectInput's chain has no row for 0: the first of its keyless text pairs,
// which stands before the row of this key, matches 0 and shows no code.
enum : uint32_t { DINPUT_PAIR_BEFORE = 0x000001BDu, DINPUT_PAIR_NAME = 0x4236FCu, DINPUT_PAIR_DESC = 0x423AF4u };

bool g_row_logged[ALL_ROWS];
bool g_chain_logged[CHAINS];

// The keyless text pairs' names: bodies that stand between the rows.
const uint32_t kKeylessNames[] = {0x416E88u, 0x41B4D8u, 0x41B614u, 0x41B750u, 0x41B7F0u, 0x41BC50u,
                                  0x421EF0u, 0x421F8Cu, 0x4236FCu, 0x4227CCu, 0x429DE4u};

// Where the procedure's code starts, and where the last chain's ends: the
// selector table after the procedure.
enum : uint32_t { CODE_START = 0x56A4E0u, CODE_END = lit::DxErrorChains };
// Instruction bytes of the chains' code.
enum : uint8_t {
    OP_CALL_IND = 0xFFu, MODRM_CALL_ABS = 0x15u,                            // call [slot]
    MODRM_CALL_REG = 0xD0u, OP_MOV_R_RM = 0x8Bu, MODRM_ABS = 0x05u,         // call r32; mov r32, [slot]
    REG_EBX = 3, REG_ESI = 6, REG_EDI = 7,                                  // kept across calls
    OP_MOV_RM_IMM = 0xC7u, MODRM_EBP_D8 = 0x45u, MODRM_EBP_D32 = 0x85u,     // mov [ebp+d], imm32
    MODRM_SIB_D8 = 0x44u, MODRM_SIB_D32 = 0x84u, SIB_ESP = 0x24u,           // mov [esp+d], imm32
    OP_PUSH_IMM = 0x68u, OP_MOV_R_IMM = 0xB8u, OP_MOV_R_IMM_LAST = 0xBFu,   // push imm32, mov r32, imm32
};
enum : uint32_t { LITERAL_MAX_BYTES = 0x2000u };

// Whether addr is a text literal of the image: a byte length before it and
// a zero unit after the text, all inside the image.
bool text_literal(uint32_t addr) {
    if (addr < GM_IMAGE_BASE + 4 || addr >= GM_IMAGE_BASE + GM_IMAGE_SIZE) return false;
    uint32_t len = gm_rd32(addr - 4);
    if (len == 0 || len > LITERAL_MAX_BYTES || (len & 1) || addr + len + 2 > GM_IMAGE_BASE + GM_IMAGE_SIZE) return false;
    return gm_rd16(addr + len) == 0;
}

// The 32-bit operand of an instruction at a that takes an immediate the
// game loads literals with, and the instruction's length; 0 when none.
uint32_t imm_operand(uint32_t a, uint32_t* imm) {
    const uint8_t op = gm_rd8(a), m = gm_rd8(a + 1);
    uint32_t at = 0, len = 0;
    if (op == OP_PUSH_IMM || (op >= OP_MOV_R_IMM && op <= OP_MOV_R_IMM_LAST)) at = 1, len = 5;
    else if (op == OP_MOV_RM_IMM && m == MODRM_EBP_D8) at = 3, len = 7;
    else if (op == OP_MOV_RM_IMM && m == MODRM_EBP_D32) at = 6, len = 10;
    else if (op == OP_MOV_RM_IMM && m == MODRM_SIB_D8 && gm_rd8(a + 2) == SIB_ESP) at = 4, len = 8;
    else if (op == OP_MOV_RM_IMM && m == MODRM_SIB_D32 && gm_rd8(a + 2) == SIB_ESP) at = 7, len = 11;
    if (!len) return 0;
    *imm = gm_rd32(a + at);
    return len;
}

// The import slots that the registers kept across calls hold, as the code
// loads them (mov ebx/esi/edi, [slot]); call_len is set when the bytes at a
// call the import of `slot`, directly or through such a register.
struct reg_slots {
    uint32_t held[8] = {};
    void load(uint32_t a) {
        const uint8_t m = gm_rd8(a + 1);
        const int r = (m >> 3) & 7;
        if (gm_rd8(a) == OP_MOV_R_RM && (m & 0xC7u) == MODRM_ABS && (r == REG_EBX || r == REG_ESI || r == REG_EDI))
            held[r] = gm_rd32(a + 2);
    }
    uint32_t call_len(uint32_t a, uint32_t slot) const {
        if (gm_rd8(a) != OP_CALL_IND) return 0;
        const uint8_t m = gm_rd8(a + 1);
        if (m == MODRM_CALL_ABS && gm_rd32(a + 2) == slot) return 6;
        if ((m & 0xF8u) == MODRM_CALL_REG && held[m & 7] == slot) return 2;
        return 0;
    }
};

// Name and description literals of every row of a chain, read from its
// code: each test (a call of __vbaVarTstEq) is followed by its row's body,
// whose first two text literals are the name and the description. False
// when the code does not read back as the chain's rows.
struct row_text { uint32_t name, desc; };
bool read_chain(const chain& c, int ci, row_text* out) {
    const uint32_t tst = imports_slot("__vbaVarTstEq");
    if (!tst) return false;
    uint32_t end = CODE_END;
    for (const chain& k : kChains)
        if (k.start > c.start && k.start < end) end = k.start;
    if (c.start < CODE_START || end <= c.start || end - CODE_START > GM_IMAGE_SIZE) return false;
    reg_slots regs;
    for (uint32_t a = CODE_START; a + 6 <= c.start; a++) regs.load(a);
    uint32_t row = 0, found = 0;
    bool in_body = false, keyless = false;
    for (uint32_t a = c.start; a + 6 <= end && row <= c.count;) {
        if (const uint32_t n = regs.call_len(a, tst)) {
            if (in_body && !keyless) row++;
            in_body = true, keyless = false, found = 0;
            a += n;
            continue;
        }
        regs.load(a);
        uint32_t imm = 0, len = imm_operand(a, &imm);
        if (len && in_body && found < 2 && text_literal(imm)) {
            if (found == 0) {
                for (uint32_t k : kKeylessNames) keyless = keyless || imm == k;
                if (!keyless && row < c.count) out[row].name = imm;
            } else if (!keyless && row < c.count) {
                out[row].desc = imm;
            }
            found++;
            a += len;
            continue;
        }
        a++;
    }
    if (in_body && !keyless) row++;
    if (row < c.count) return false;
    for (uint32_t r = 0; r < c.count; r++)
        if (!out[r].name || !out[r].desc) return false;
    // The known rows must read back as they are known.
    for (const text_row& t : kTexts) {
        if (t.chain != ci || t.desc2) continue;
        for (uint32_t r = 0; r < c.count; r++)
            if (c.keys[r] == t.key && (out[r].name != t.name || out[r].desc != t.desc)) return false;
    }
    return true;
}

// Whether the error number (test Variant) equals the Long key.
bool key_equal(guest_cpu* cpu, uint32_t test, uint32_t key_var, uint32_t key) {
    var_set_i4(key_var, (int32_t)key);
    return var_compare(cpu, test, key_var) == 0;
}

// The String form of a Variant as a new BSTR (Empty gives the empty text).
uint32_t var_text(guest_cpu* cpu, uint32_t v) {
    if (gm_rd16(v) == VT_EMPTY) return bstr_alloc_len(nullptr, 0);
    return var_to_bstr(cpu, v);
}

// desc & sep & Err.Description & sep & context, a new BSTR.
uint32_t detail_text(guest_cpu* cpu, uint32_t desc_var, uint32_t err_desc, uint32_t context) {
    uint32_t t = var_text(cpu, desc_var);
    t = gk_cat_free(t, gk_lit_bstr(LIT_TEXT_SEP));
    t = gk_cat_free(t, err_desc);
    t = gk_cat_free(t, gk_lit_bstr(LIT_TEXT_SEP));
    return gk_cat_free(t, context);
}

// The current Err.Description, a new BSTR (0 when the call fails).
uint32_t err_description(guest_cpu* cpu, uint32_t obj_var, uint32_t str_var) {
    gk_obj_set(cpu, obj_var, gk_import(cpu, "#685", {}));
    gm_wr32(str_var, 0);
    gk_method(cpu, gm_rd32(obj_var), ERR_DESCRIPTION, {str_var}, GK_IFACE_ERROBJECT);
    gk_obj_free(cpu, obj_var);
    uint32_t d = gm_rd32(str_var);
    gm_wr32(str_var, 0);
    return d;
}

// The error window, made first while ErrorFormInstance is Nothing.
uint32_t error_form(guest_cpu* cpu) { return gk_auto_new(cpu, gd::ErrorFormInstance, lit::ErrorFormClass); }

// A String property of one of the error window's controls.
void control_text(guest_cpu* cpu, uint32_t index, uint32_t slot, uint32_t iface, uint32_t text, uint32_t ctl_var) {
    uint32_t ctl = gk_form_control(cpu, error_form(cpu), index, ctl_var);
    gk_method(cpu, ctl, slot, {text}, iface);
    gk_obj_free(cpu, ctl_var);
}

// One extent of the window: left := screen / K - form / K.
void place(guest_cpu* cpu, uint32_t form_get, uint32_t screen_get, uint32_t form_let, uint32_t form_val,
           uint32_t screen_val, uint32_t screen_var) {
    gm_wrf(form_val, 0.0f);
    gm_wrf(screen_val, 0.0f);
    gk_method(cpu, error_form(cpu), form_get, {form_val}, GK_IFACE_ERRORFORM);
    gk_method(cpu, gk_global(cpu), GLOBAL_SCREEN, {screen_var}, GK_IFACE_GLOBAL);
    gk_method(cpu, gm_rd32(screen_var), screen_get, {screen_val}, GK_IFACE_SCREEN);
    gk_obj_free(cpu, screen_var);
    double k = gk_lit_r4(lit::ErrorFormCentreDivisor);
    double v = (double)gm_rdf(screen_val) / k - (double)gm_rdf(form_val) / k;
    gk_method(cpu, error_form(cpu), form_let, {gk_r4_arg(gk_r4(v))}, GK_IFACE_ERRORFORM);
}

}  // namespace

void md_dxerror_forget_logged() {
    for (bool& b : g_row_logged) b = false;
    for (bool& b : g_chain_logged) b = false;
}

// (&error number Variant, &selector Long, &context String)
void g_0056A4E0(guest_cpu* cpu) {
    enum : uint32_t {
        V_NAME = 0, V_DESC = 16, V_CODE = 32, V_TEST = 48, V_KEY = 64, V_MODAL = 80, V_OWNER = 96,
        O_CTL = 112, O_ERR = 116, O_SCREEN = 120, S_TEXT = 124, F_FORM = 128, F_SCREEN = 132, L_BYTES = 136,
    };
    gk_frame f(cpu, L_BYTES);
    uint32_t number = f.arg(0), selector = f.arg(1), context = f.arg(2);

    // 1.-2. The chain the selector picks, then its first row equal to the number.
    uint32_t sel = gm_rd32(selector);
    if (sel <= CHAINS - 1) {
        uint32_t target = gk_lit_jump(lit::DxErrorChains, sel);
        const chain* c = nullptr;
        for (const chain& k : kChains)
            if (k.start == target) c = &k;
        if (!c) {
            gk_call(cpu, target, {});   // an address without code: dispatch reports it
        } else {
            var_copy_raw(cpu, f.at(V_TEST), gk_import_cd(cpu, "__vbaVarVargNofree", 0, number));
            int ci = (int)(c - kChains);
            row_text read[sizeof K_DDRAW / sizeof K_DDRAW[0]] = {};
            bool readable = read_chain(*c, ci, read);
            if (!readable && !g_chain_logged[ci]) {
                g_chain_logged[ci] = true;
                SDL_Log("g_0056A4E0: o código da cadeia %s não se lê como as suas %u linhas: só as linhas conhecidas têm textos",
                        c->name, c->count);
            }
            for (uint32_t r = 0; r < c->count; r++) {
                if (ci == CH_DINPUT && c->keys[r] == DINPUT_PAIR_BEFORE && key_equal(cpu, f.at(V_TEST), f.at(V_KEY), 0)) {
                    var_set_bstr(f.at(V_NAME), gk_lit_bstr_dup(DINPUT_PAIR_NAME));
                    var_set_bstr(f.at(V_DESC), gk_lit_bstr_dup(DINPUT_PAIR_DESC));
                    break;
                }
                if (!key_equal(cpu, f.at(V_TEST), f.at(V_KEY), c->keys[r])) continue;
                const text_row* t = nullptr;
                for (const text_row& k : kTexts)
                    if (k.chain == ci && k.key == c->keys[r]) t = &k;
                text_row own = {ci, c->keys[r], readable ? read[r].name : 0, readable ? read[r].desc : 0, 0, 0};
                if (!t && own.name) t = &own;
                if (!t) {
                    if (!g_row_logged[c->first_row + r]) {
                        g_row_logged[c->first_row + r] = true;
                        SDL_Log("g_0056A4E0: chave 0x%08X da cadeia %s sem textos conhecidos: mostrada como desconhecida",
                                c->keys[r], c->name);
                    }
                    break;
                }
                var_set_bstr(f.at(V_NAME), gk_lit_bstr_dup(t->name));
                uint32_t d = gk_lit_bstr_dup(t->desc);
                if (t->desc2) {
                    uint16_t q = QUOTE;
                    uint32_t quote = bstr_alloc_len(&q, 1);
                    d = gk_cat_free(d, quote);
                    d = gk_cat_free(d, gk_lit_bstr(t->desc2));
                    d = gk_cat_free(d, quote);
                    d = gk_cat_free(d, gk_lit_bstr(t->desc3));
                    bstr_free(quote);
                }
                var_set_bstr(f.at(V_DESC), d);
                var_set_i4(f.at(V_CODE), (int32_t)t->key);
                break;
            }
            var_clear(cpu, f.at(V_TEST));
            var_clear(cpu, f.at(V_KEY));
        }
    }

    // 3. The first log line.
    if (gk_log_on()) gk_log(cpu, gk_lit_bstr(LIT_FIRST_LOG));

    // 4. Nothing found: the texts of an unknown number.
    uint32_t name_text = var_text(cpu, f.at(V_NAME));
    bool unknown = gk_str_eq(name_text, gk_lit_bstr(lit::EmptyString));
    bstr_free(name_text);
    if (unknown) {
        var_clear(cpu, f.at(V_NAME));
        var_set_bstr(f.at(V_NAME), gk_lit_bstr_dup(LIT_UNKNOWN_NAME));
        var_clear(cpu, f.at(V_DESC));
        gk_slot(cpu, lit::ErrorNumberTextSlot, {f.at(V_DESC), number});
        var_clear(cpu, f.at(V_CODE));
        var_copy_raw(cpu, f.at(V_CODE), gk_import_cd(cpu, "__vbaVarVargNofree", 0, number));
        control_text(cpu, CTL_TITLE, LABEL_CAPTION, GK_IFACE_LABEL, gk_lit_bstr(LIT_UNKNOWN_TITLE), f.at(O_CTL));
    } else {
        control_text(cpu, CTL_TITLE, LABEL_CAPTION, GK_IFACE_LABEL, gk_lit_bstr(LIT_FOUND_TITLE), f.at(O_CTL));
    }

    // 5. The detail log line.
    if (gk_log_on()) {
        uint32_t t = var_text(cpu, f.at(V_NAME));
        t = gk_cat_free(t, gk_lit_bstr(LIT_LOG_SEP));
        uint32_t code = var_text(cpu, f.at(V_CODE));
        t = gk_cat_free(t, code);
        bstr_free(code);
        t = gk_cat_free(t, gk_lit_bstr(LIT_LOG_SEP));
        uint32_t ed = err_description(cpu, f.at(O_ERR), f.at(S_TEXT));
        uint32_t d = detail_text(cpu, f.at(V_DESC), ed, gm_rd32(context));
        bstr_free(ed);
        t = gk_cat_free(t, d);
        bstr_free(d);
        gk_log(cpu, t);
        bstr_free(t);
    }

    // 6. The name.
    uint32_t text = var_text(cpu, f.at(V_NAME));
    control_text(cpu, CTL_NAME, LABEL_CAPTION, GK_IFACE_LABEL, text, f.at(O_CTL));
    bstr_free(text);
    // 7. The detailed text.
    uint32_t ed = err_description(cpu, f.at(O_ERR), f.at(S_TEXT));
    text = detail_text(cpu, f.at(V_DESC), ed, gm_rd32(context));
    bstr_free(ed);
    control_text(cpu, CTL_DETAIL, TEXTBOX_TEXT, GK_IFACE_TEXTBOX, text, f.at(O_CTL));
    bstr_free(text);
    // 8. The code.
    text = var_text(cpu, f.at(V_CODE));
    control_text(cpu, CTL_CODE, LABEL_CAPTION, GK_IFACE_LABEL, text, f.at(O_CTL));
    bstr_free(text);

    // 9. Centred on the screen.
    place(cpu, FORM_WIDTH_GET, SCREEN_WIDTH, FORM_LEFT_LET, f.at(F_FORM), f.at(F_SCREEN), f.at(O_SCREEN));
    place(cpu, FORM_HEIGHT_GET, SCREEN_HEIGHT, FORM_TOP_LET, f.at(F_FORM), f.at(F_SCREEN), f.at(O_SCREEN));

    // 10. Shown modally, the owner omitted (both Variants by value).
    var_set_i4(f.at(V_MODAL), (int32_t)MODAL);
    var_set_error(f.at(V_OWNER), DISP_E_PARAMNOTFOUND);
    uint32_t m = f.at(V_MODAL), o = f.at(V_OWNER);
    gk_method(cpu, error_form(cpu), GK_FORM_SHOW,
              {gm_rd32(m), gm_rd32(m + 4), gm_rd32(m + 8), gm_rd32(m + 12), gm_rd32(o), gm_rd32(o + 4),
               gm_rd32(o + 8), gm_rd32(o + 12)},
              GK_IFACE_ERRORFORM);

    // 11. The Variant locals freed.
    var_clear(cpu, f.at(V_NAME));
    var_clear(cpu, f.at(V_DESC));
    var_clear(cpu, f.at(V_CODE));
    f.ret(3, 0);
}
