// The two helper classes of the drawn user control. Each instance assembles a
// small window procedure in machine code inside its Byte-array member from a
// hexadecimal text of the image, patches addresses and counts into it and
// hands it to Windows: ThunkClassA as the procedure of a window class it
// registers (and of the windows it creates), ThunkClassB as the new procedure
// of a window it subclasses. The code itself is data here; nothing runs it.
#include "game/forms/forms_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace {

enum : uint32_t {
    // Literals of the image.
    LIT_HEX_PREFIX = 0x42AE94u,      // put before each pair of hex digits for Val
    LIT_API_MODULE = 0x42B29Cu,      // the module whose two functions the code calls
    LIT_CODE_A = 0x42AF8Cu,          // ThunkClassA's code as hex text
    LIT_TEMPLATE_A = 0x42AF2Cu,      // its array template
    LIT_API_A1 = 0x42AEB8u, LIT_API_A2 = 0x42AEDCu,
    LIT_CODE_B = 0x42B3B8u,          // ThunkClassB's code as hex text
    LIT_TEMPLATE_B = 0x42B37Cu,
    LIT_API_B1 = 0x42B334u, LIT_API_B2 = 0x42B358u,
    LIT_WINDOW_KEY = 0x42A934u,      // appended to a window's decimal handle: its Collection key

    VT_I4 = 3u, VT_UI1 = 17u,
    GWL_WNDPROC = 0xFFFFFFFCu,       // -4
    WNDCLASSEX_SIZE = 48u,
    STRCONV_ANSI = 128u,
    ALL_MESSAGES = 0xFFFFFFFFu,      // a message count of -1, and a free table entry
    VB_PARAM_NOT_FOUND = 0x80020004u, // an omitted optional argument

    // Code offsets patched by ThunkClassA.
    A_AT_CODEWORD = 9, A_AT_OWNER = 22, A_AT_COUNT = 34, A_AT_TABLE = 49, A_AT_STATIC = 63,
    A_AT_API1 = 137, A_AT_API2 = 157,
    // ... and by ThunkClassB.
    B_AT_CODEWORD = 9, B_AT_COUNT1 = 22, B_AT_TABLE1 = 37, B_AT_STATIC1 = 51, B_AT_OWNER1 = 69,
    B_AT_PREV1 = 141, B_AT_API1 = 146, B_AT_COUNT2 = 154, B_AT_TABLE2 = 169, B_AT_STATIC2 = 183,
    B_AT_OWNER2 = 201, B_AT_PREV2 = 250, B_AT_API2 = 260,
};

// Window classes a window can be created of besides the registered one (class choice 1 to 9).
const uint32_t kPredefinedClasses[9] = {0x42AF54u, 0x42AF68u, 0x4161A8u, 0x415FCCu, 0x415F68u,
                                        0x42B234u, 0x42B24Cu, 0x42B270u, 0x42B288u};

// An ANSI copy of a String for a type-library import, kept in `tmp` until freed.
uint32_t ansi(guest_cpu* cpu, uint32_t tmp, uint32_t bstr) { return gk_import(cpu, "__vbaStrToAnsi", {tmp, bstr}); }
void ansi_free(guest_cpu* cpu, uint32_t tmp) { gk_import_cd(cpu, "__vbaFreeStr", tmp, 0); }

// Step 1 of both Class_Initialize: buffer(i) = CByte(Val(prefix & Mid$(text, 2i - 1, 2))).
void build_code(guest_cpu* cpu, uint32_t buffer, uint32_t tpl, uint32_t text) {
    gk_import(cpu, "__vbaAryConstruct2", {buffer, tpl, VT_UI1});
    int32_t last = (int32_t)gk_import(cpu, "__vbaUbound", {1, buffer});
    for (int32_t i = 1; i <= last; i++) {
        uint32_t pair = gk_mid(cpu, gk_lit_bstr(text), 2 * i - 1, 2);
        uint32_t number = gk_cat_free(gk_lit_bstr_dup(LIT_HEX_PREFIX), pair);
        bstr_free(pair);
        double v = gk_import_fp(cpu, "#581", {number});
        bstr_free(number);
        uint8_t b = gk_fpui1(cpu, v);
        uint32_t e = gk_elem(buffer, i);
        if (e) gm_wr8(e, b);
    }
}

// The address of the named function of the code's module.
uint32_t api_address(guest_cpu* cpu, uint32_t name) {
    gk_frame f(cpu, 8);
    uint32_t module = gk_slot(cpu, lit::GetModuleHandleSlot, {ansi(cpu, f.at(0), gk_lit_bstr(LIT_API_MODULE))});
    ansi_free(cpu, f.at(0));
    uint32_t a = gk_slot(cpu, lit::GetProcAddressSlot, {module, ansi(cpu, f.at(4), gm_rd32(name))});
    ansi_free(cpu, f.at(4));
    return a;
}

// The address of a message table's first element; 0 when it has none.
uint32_t table_address(guest_cpu* cpu, uint32_t table_var) {
    gk_frame f(cpu, 4);
    gk_slot(cpu, lit::OnErrorSlot, {0xFFFFFFFFu});
    uint32_t sa = gk_dyn(table_var);
    if (!sa) return 0;  // Resume Next past the lock of an array without data
    gk_import(cpu, "__vbaAryLock", {f.at(0), sa});
    uint32_t e = gk_elem(sa, 1);
    uint32_t a = e ? gk_slot(cpu, lit::VarPtrSlot, {e}) : 0;
    gk_import(cpu, "__vbaAryUnlock", {f.at(0)});
    return a;
}

// The value both classes write into their code: the first Long of the Static
// block is set to 1 when it is 0, then cleared; the result is 0.
uint32_t static_zero(uint32_t statics_member) {
    uint32_t block = gm_rd32(statics_member);
    if (block) {
        if (gm_rd32(block) == 0) gm_wr32(block, 1);
        gm_wr32(block, 0);
    }
    return 0;
}

// RtlMoveMemory(buffer + offset, value, 4): the writers of both classes.
void code_write(guest_cpu* cpu, uint32_t buffer_addr, uint32_t offset, uint32_t value_addr) {
    gk_slot(cpu, lit::MoveMemorySlot, {buffer_addr + offset, value_addr, 4});
}

// Calls of the class's own procedures through its vtable, with ByRef locals.
struct own {
    guest_cpu* cpu;
    uint32_t me;
    gk_frame f;
    own(guest_cpu* c, uint32_t m) : cpu(c), me(m), f(c, 12) {}
    void write(uint32_t slot, uint32_t offset, uint32_t value) {
        gm_wr32(f.at(0), offset);
        gm_wr32(f.at(4), value);
        gk_method_nocheck(cpu, me, slot, {f.at(0), f.at(4)});
    }
    void write_from(uint32_t slot, uint32_t offset, uint32_t value_addr) {
        gm_wr32(f.at(0), offset);
        gk_method_nocheck(cpu, me, slot, {f.at(0), value_addr});
    }
    uint32_t result(uint32_t slot, std::initializer_list<uint32_t> args_before) {
        gm_wr32(f.at(8), 0);
        uint32_t a[4] = {0, 0, 0, 0};
        size_t n = 0;
        for (uint32_t x : args_before) a[n++] = x;
        if (n == 0) gk_method_nocheck(cpu, me, slot, {f.at(8)});
        else if (n == 1) gk_method_nocheck(cpu, me, slot, {a[0], f.at(8)});
        return gm_rd32(f.at(8));
    }
};

// The add rule of a message list. Returns false when the list ended without a
// change of count or table (a free slot taken, a message already there).
bool list_add(guest_cpu* cpu, uint32_t m, uint32_t count_cell, uint32_t table_var) {
    if (m == ALL_MESSAGES) {
        gm_wr32(count_cell, ALL_MESSAGES);
        return true;
    }
    int32_t count = gm_rdi32(count_cell);
    if (count > 0) {
        uint32_t sa = gk_dyn(table_var);
        for (int32_t i = 1; i <= count; i++) {
            uint32_t e = gk_elem(sa, i);
            if (!e) break;
            if (gm_rd32(e) == ALL_MESSAGES) {
                gm_wr32(e, m);
                return false;
            }
            if (gm_rd32(e) == m) return false;
        }
    } else {
        count = 0;  // all messages or none: the table starts again with this one
    }
    gk_import(cpu, "__vbaRedimPreserve", {0, 4, table_var, VT_I4, 1, (uint32_t)(count + 1), 1});
    gm_wr32(count_cell, (uint32_t)(count + 1));
    uint32_t e = gk_elem(gk_dyn(table_var), count + 1);
    if (e) gm_wr32(e, m);
    return true;
}

// The remove rule: -1 stops every report; a message's entry becomes free.
// Returns true when the count went to 0 (the code must be told).
bool list_remove(uint32_t m, uint32_t count_cell, uint32_t table_var) {
    if (m == ALL_MESSAGES) {
        gm_wr32(count_cell, 0);
        return true;
    }
    int32_t count = gm_rdi32(count_cell);
    uint32_t sa = gk_dyn(table_var);
    for (int32_t i = 1; i <= count; i++) {
        uint32_t e = gk_elem(sa, i);
        if (!e) break;
        if (gm_rd32(e) == m) {
            gm_wr32(e, ALL_MESSAGES);
            break;
        }
    }
    return false;
}

// hInstance of App through the global object (the run-time's App has no such member: a missing slot).
uint32_t app_hinstance(guest_cpu* cpu) {
    gk_frame f(cpu, 8);
    uint32_t app = gk_app(cpu, f.at(0));
    gk_method(cpu, app, GK_APP_HINSTANCE, {f.at(4)}, GK_IFACE_APP);
    gk_obj_free(cpu, f.at(0));
    return gm_rd32(f.at(4));
}

// The Collection key of a window: its decimal handle and the key literal.
uint32_t window_key(int32_t window) { return gk_cat_free(gk_int_text(window), gk_lit_bstr(LIT_WINDOW_KEY)); }

// The four small procedures both classes have, each on its own members.
void api_proc(guest_cpu* cpu) {
    uint32_t name = ARG(1), result = ARG(2);
    gm_wr32(result, api_address(cpu, name));
    RET(3, 0);
}
void value_proc(guest_cpu* cpu, uint32_t code_member) {
    uint32_t me = ARG(0), offset = ARG(1), value = ARG(2);
    code_write(cpu, gm_rd32(me + code_member), gm_rd32(offset), value);
    RET(3, 0);
}
void call_proc(guest_cpu* cpu, uint32_t code_member) {
    gk_frame f(cpu, 4);
    uint32_t me = f.arg(0), offset = gm_rd32(f.arg(1)), target = gm_rd32(f.arg(2));
    uint32_t buf = gm_rd32(me + code_member);
    gm_wr32(f.at(0), target - (buf + offset) - 4);
    code_write(cpu, buf, offset, f.at(0));
    f.ret(3, 0);
}
void static_proc(guest_cpu* cpu, uint32_t statics_member) {
    uint32_t me = ARG(0), result = ARG(1);
    gm_wr32(result, static_zero(me + statics_member));
    RET(2, 0);
}

}  // namespace

// ---- ThunkClassA -------------------------------------------------------------------

void g_00583520(guest_cpu* cpu) {
    gk_frame f(cpu, 8);
    uint32_t me = gk_event_me(f.arg(0));
    build_code(cpu, me + classa::CodeBuffer, LIT_TEMPLATE_A, LIT_CODE_A);
    uint32_t first = gk_elem(me + classa::CodeBuffer, 1);
    gm_wr32(me + classa::CodeAddress, gk_slot(cpu, lit::VarPtrSlot, {first}));
    {
        own o(cpu, me);
        o.write(clsa::g_005845E0, A_AT_CODEWORD, me + classa::CodeWord);
        uint32_t v = o.result(clsa::g_00584650, {});
        o.write(clsa::g_005845E0, A_AT_STATIC, v);
        gk_str_put(f.at(0), gk_lit_bstr_dup(LIT_API_A1));
        uint32_t api = o.result(clsa::g_00584440, {f.at(0)});
        o.write(clsa::g_00584610, A_AT_API1, api);
        gk_str_put(f.at(0), gk_lit_bstr_dup(LIT_API_A2));
        api = o.result(clsa::g_00584440, {f.at(0)});
        o.write(clsa::g_00584610, A_AT_API2, api);
        gk_str_put(f.at(0), 0);
    }
    uint32_t coll = gk_slot(cpu, lit::NewObjectSlot, {lit::CollectionClass});
    gk_obj_set(cpu, me + classa::Windows, coll);
    f.ret(1, 0);
}

void g_00583780(guest_cpu* cpu) {
    gk_frame f(cpu, 40);  // +0 index Variant, +16 item Variant, +32 ANSI name, +36 count
    uint32_t me = gk_event_me(f.arg(0));
    {
        own o(cpu, me);
        o.write(clsa::g_005845E0, A_AT_COUNT, 0);
    }
    uint32_t coll = gm_rd32(me + classa::Windows);
    gk_method(cpu, coll, GK_COLLECTION_COUNT, {f.at(36)}, GK_IFACE_COLLECTION);
    // Newest window first, so each Remove leaves the lower indexes in place.
    for (int32_t i = gm_rdi32(f.at(36)); i >= 1; i--) {
        var_set_i4(f.at(0), i);
        gk_method(cpu, coll, GK_COLLECTION_ITEM, {f.at(0), f.at(16)}, GK_IFACE_COLLECTION);
        uint32_t window = gk_import(cpu, "__vbaI4Var", {f.at(16)});
        gk_import_cd(cpu, "__vbaFreeVar", f.at(16), 0);
        gk_slot(cpu, lit::DestroyWindowSlot, {window});
        gk_method(cpu, coll, GK_COLLECTION_REMOVE, {f.at(0)}, GK_IFACE_COLLECTION);
    }
    gk_obj_set(cpu, me + classa::Windows, 0);
    uint32_t name = gm_rd32(me + classa::ClassName);
    if (bstr_len(name) != 0) {
        uint32_t hinst = app_hinstance(cpu);
        gk_slot(cpu, lit::UnregisterClassSlot, {ansi(cpu, f.at(32), name), hinst});
        ansi_free(cpu, f.at(32));
    }
    f.ret(1, 0);
}

void g_005839E0(guest_cpu* cpu) {
    uint32_t me = ARG(0), m = gm_rd32(ARG(1));
    if (list_add(cpu, m, me + classa::MessageCount, me + classa::MessageTable)) {
        own o(cpu, me);
        o.write_from(clsa::g_005845E0, A_AT_COUNT, me + classa::MessageCount);
        uint32_t table = o.result(clsa::g_00584500, {});
        o.write(clsa::g_005845E0, A_AT_TABLE, table);
    }
    RET(2, 0);
}

void g_00583B30(guest_cpu* cpu) {
    uint32_t window = ARG(1), message = ARG(2), wparam = ARG(3), lparam = ARG(4), result = ARG(5);
    uint32_t lp = gk_import(cpu, "__vbaI4Var", {lparam});
    gm_wr32(result, gk_slot(cpu, lit::WindowMessageSlot, {gm_rd32(window), gm_rd32(message), gm_rd32(wparam), lp}));
    RET(6, 0);
}

void g_00583BD0(guest_cpu* cpu) {
    uint32_t me = ARG(0), result = ARG(1);
    gk_str_put(result, bstr_dup(gm_rd32(me + classa::ClassName)));
    RET(2, 0);
}

void g_00583C60(guest_cpu* cpu) {
    uint32_t me = ARG(0), m = gm_rd32(ARG(1));
    if (list_remove(m, me + classa::MessageCount, me + classa::MessageTable)) {
        own o(cpu, me);
        o.write(clsa::g_005845E0, A_AT_COUNT, 0);
    }
    RET(3, 0);
}

void g_00583D30(guest_cpu* cpu) {
    uint32_t me = ARG(0), owner = gm_rd32(ARG(1));
    gk_obj_set_addref(cpu, me + classa::Owner, owner);
    own o(cpu, me);
    o.write(clsa::g_005845E0, A_AT_OWNER, owner);
    o.f.ret(2, 0);
}

void g_00583DF0(guest_cpu* cpu) {
    gk_frame f(cpu, WNDCLASSEX_SIZE + 40);  // the class record, then two Variants and the ANSI cell
    uint32_t me = f.arg(0), name = f.arg(1), colour = f.arg(2), style = f.arg(3), cursor = f.arg(4),
             icon = f.arg(5), small_icon = f.arg(6), cls_extra = f.arg(7), wnd_extra = f.arg(8), result = f.arg(9);
    uint32_t rec = f.at(0), src = f.at(WNDCLASSEX_SIZE), conv = f.at(WNDCLASSEX_SIZE + 16);
    gk_str_put(me + classa::ClassName, bstr_dup(gm_rd32(name)));
    gm_wr32(rec + 0, WNDCLASSEX_SIZE);
    gm_wr32(rec + 4, gm_rd32(style));
    gm_wr32(rec + 8, gm_rd32(me + classa::CodeAddress));
    gm_wr32(rec + 12, gm_rd32(cls_extra));
    gm_wr32(rec + 16, gm_rd32(wnd_extra));
    gm_wr32(rec + 20, app_hinstance(cpu));
    gm_wr32(rec + 24, gm_rd32(icon));
    gm_wr32(rec + 28, gm_rd32(cursor));
    gm_wr32(rec + 32, gk_slot(cpu, lit::CreateBrushSlot, {gm_rd32(colour)}));
    gm_wr32(rec + 36, 0);
    // The ANSI name lives in the converted Variant until the registration returns.
    var_set_bstr(src, bstr_dup(gm_rd32(me + classa::ClassName)));
    gk_slot(cpu, lit::StrConvSlot, {conv, src, STRCONV_ANSI});
    gm_wr32(rec + 40, gm_rd16(conv) == 8 ? gm_rd32(conv + 8) : 0);
    gm_wr32(rec + 44, gm_rd32(small_icon));
    uint32_t atom = gk_slot(cpu, lit::RegisterClassExSlot, {rec});
    gm_wr16(result, (atom & 0xFFFFu) != 0 ? GK_TRUE : GK_FALSE);
    gk_import_cd(cpu, "__vbaFreeVar", src, 0);
    gk_import_cd(cpu, "__vbaFreeVar", conv, 0);
    f.ret(10, 0);
}

void g_00583FD0(guest_cpu* cpu) {
    gk_frame f(cpu, 76);  // +0 class name, +4/+8 ANSI cells, +12 item, +28 key, +44/+60 omitted Variants
    uint32_t me = f.arg(0), exstyle = f.arg(1), style = f.arg(2), choice = f.arg(3), x = f.arg(4), y = f.arg(5),
             w = f.arg(6), h = f.arg(7), title = f.arg(8), parent = f.arg(9), menu = f.arg(10), param = f.arg(11),
             result = f.arg(12);
    int32_t c = gm_rdi32(choice);
    if (c == 0) gk_str_put(f.at(0), bstr_dup(gm_rd32(me + classa::ClassName)));
    else if (c >= 1 && c <= 9) gk_str_put(f.at(0), gk_lit_bstr_dup(kPredefinedClasses[c - 1]));
    uint32_t hinst = app_hinstance(cpu);
    uint32_t window = gk_slot(cpu, lit::CreateWindowExSlot,
                              {gm_rd32(exstyle), ansi(cpu, f.at(4), gm_rd32(f.at(0))), ansi(cpu, f.at(8), gm_rd32(title)),
                               gm_rd32(style), gm_rd32(x), gm_rd32(y), gm_rd32(w), gm_rd32(h), gm_rd32(parent),
                               gm_rd32(menu), hinst, param});
    ansi_free(cpu, f.at(4));
    ansi_free(cpu, f.at(8));
    // Every handle is remembered, a failed 0 too.
    var_set_i4(f.at(12), (int32_t)window);
    var_set_bstr(f.at(28), window_key((int32_t)window));
    var_set_error(f.at(44), VB_PARAM_NOT_FOUND);
    var_set_error(f.at(60), VB_PARAM_NOT_FOUND);
    gk_method(cpu, gm_rd32(me + classa::Windows), GK_COLLECTION_ADD, {f.at(12), f.at(28), f.at(44), f.at(60)},
              GK_IFACE_COLLECTION);
    gk_import_cd(cpu, "__vbaFreeVar", f.at(28), 0);
    gk_str_put(f.at(0), 0);
    gm_wr32(result, window);
    f.ret(13, 0);
}

void g_005842D0(guest_cpu* cpu) {
    gk_frame f(cpu, 32);  // +0 key Variant, +16 item Variant
    uint32_t me = f.arg(0), window = f.arg(1), result = f.arg(2);
    gk_slot(cpu, lit::OnErrorSlot, {0xFFFFFFFFu});
    uint32_t coll = gm_rd32(me + classa::Windows);
    var_set_bstr(f.at(0), window_key((int32_t)window));
    gk_method(cpu, coll, GK_COLLECTION_ITEM, {f.at(0), f.at(16)}, GK_IFACE_COLLECTION);
    uint32_t found = gk_import(cpu, "__vbaI4Var", {f.at(16)});
    gk_import_cd(cpu, "__vbaFreeVar", f.at(16), 0);
    gk_slot(cpu, lit::DestroyWindowSlot, {found});
    gk_method(cpu, coll, GK_COLLECTION_REMOVE, {f.at(0)}, GK_IFACE_COLLECTION);
    gk_import_cd(cpu, "__vbaFreeVar", f.at(0), 0);
    gm_wr16(result, GK_TRUE);
    f.ret(3, 0);
}

void g_00584440(guest_cpu* cpu) { api_proc(cpu); }

void g_00584500(guest_cpu* cpu) {
    uint32_t me = ARG(0), result = ARG(1);
    gm_wr32(result, table_address(cpu, me + classa::MessageTable));
    RET(2, 0);
}

void g_005845E0(guest_cpu* cpu) { value_proc(cpu, classa::CodeAddress); }

void g_00584610(guest_cpu* cpu) { call_proc(cpu, classa::CodeAddress); }

void g_00584650(guest_cpu* cpu) { static_proc(cpu, classa::Statics); }

// ---- ThunkClassB -------------------------------------------------------------------

void g_00584680(guest_cpu* cpu) {
    gk_frame f(cpu, 4);
    uint32_t me = gk_event_me(f.arg(0));
    build_code(cpu, me + classb::CodeBuffer, LIT_TEMPLATE_B, LIT_CODE_B);
    uint32_t first = gk_elem(me + classb::CodeBuffer, 1);
    gm_wr32(me + classb::CodeAddress, gk_slot(cpu, lit::VarPtrSlot, {first}));
    {
        own o(cpu, me);
        uint32_t v = o.result(clsb::g_005850E0, {});
        o.write(clsb::g_00585070, B_AT_CODEWORD, me + classb::CodeWord);
        o.write(clsb::g_00585070, B_AT_STATIC1, v);
        gk_str_put(f.at(0), gk_lit_bstr_dup(LIT_API_B1));
        uint32_t api = o.result(clsb::g_00584ED0, {f.at(0)});
        o.write(clsb::g_005850A0, B_AT_API1, api);
        o.write(clsb::g_00585070, B_AT_STATIC2, v);
        gk_str_put(f.at(0), gk_lit_bstr_dup(LIT_API_B2));
        api = o.result(clsb::g_00584ED0, {f.at(0)});
        o.write(clsb::g_005850A0, B_AT_API2, api);
        gk_str_put(f.at(0), 0);
    }
    f.ret(1, 0);
}

void g_005848C0(guest_cpu* cpu) {
    uint32_t me = gk_event_me(ARG(0));
    if (gm_rd32(me + classb::Window) != 0) gk_method(cpu, me, clsb::g_00584C30, {}, GK_IFACE_THUNKCLASSB);
    RET(1, 0);
}

namespace {
// The count cell and table of list 1 (list argument 1) or list 2 (any other).
void pick_list(uint32_t me, uint32_t list, uint32_t* count, uint32_t* table) {
    bool one = gm_rdi32(list) == 1;
    *count = me + (one ? classb::MessageCount1 : classb::MessageCount2);
    *table = me + (one ? classb::MessageTable1 : classb::MessageTable2);
}
}  // namespace

void g_00584950(guest_cpu* cpu) {
    uint32_t me = ARG(0), message = ARG(1), list = ARG(2), count, table;
    pick_list(me, list, &count, &table);
    gk_method_nocheck(cpu, me, clsb::g_00584CF0, {message, count, table, list});
    RET(3, 0);
}

void g_005849E0(guest_cpu* cpu) {
    uint32_t me = ARG(0), message = ARG(1), wparam = ARG(2), lparam = ARG(3), result = ARG(4);
    uint32_t window = gm_rd32(me + classb::Window);
    if (window != 0)
        gm_wr32(result, gk_slot(cpu, lit::CallWindowProcSlot,
                                {gm_rd32(me + classb::PreviousProc), window, message, wparam, lparam}));
    RET(5, 0);
}

void g_00584A70(guest_cpu* cpu) {
    uint32_t me = ARG(0), message = ARG(1), list = ARG(2), count, table;
    pick_list(me, list, &count, &table);
    gk_method_nocheck(cpu, me, clsb::g_00584E20, {message, count, table, list});
    RET(3, 0);
}

void g_00584B00(guest_cpu* cpu) {
    uint32_t me = ARG(0), window = gm_rd32(ARG(1)), owner = gm_rd32(ARG(2));
    gm_wr32(me + classb::Window, window);
    gm_wr32(me + classb::PreviousProc,
            gk_slot(cpu, lit::SetWindowLongSlot, {window, GWL_WNDPROC, gm_rd32(me + classb::CodeAddress)}));
    own o(cpu, me);
    // Only the owner's pointer goes into the code; no reference is kept.
    o.write(clsb::g_00585070, B_AT_OWNER1, owner);
    o.write(clsb::g_00585070, B_AT_OWNER2, owner);
    o.write_from(clsb::g_00585070, B_AT_PREV1, me + classb::PreviousProc);
    o.write_from(clsb::g_00585070, B_AT_PREV2, me + classb::PreviousProc);
    o.f.ret(3, 0);
}

void g_00584C30(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    uint32_t window = gm_rd32(me + classb::Window);
    if (window != 0) {
        {
            own o(cpu, me);
            o.write(clsb::g_00585070, B_AT_COUNT1, 0);
            o.write(clsb::g_00585070, B_AT_COUNT2, 0);
        }
        gk_slot(cpu, lit::SetWindowLongSlot, {window, GWL_WNDPROC, gm_rd32(me + classb::PreviousProc)});
        gm_wr32(me + classb::Window, 0);
        gm_wr32(me + classb::MessageCount1, 0);  // the tables stay allocated
        gm_wr32(me + classb::MessageCount2, 0);
    }
    RET(1, 0);
}

void g_00584CF0(guest_cpu* cpu) {
    uint32_t me = ARG(0), m = gm_rd32(ARG(1)), count = ARG(2), table = ARG(3), list = ARG(4);
    if (list_add(cpu, m, count, table)) {
        bool one = gm_rdi32(list) == 1;
        own o(cpu, me);
        o.write_from(clsb::g_00585070, one ? B_AT_COUNT1 : B_AT_COUNT2, count);
        uint32_t t = o.result(clsb::g_00584F90, {table});
        o.write(clsb::g_00585070, one ? B_AT_TABLE1 : B_AT_TABLE2, t);
    }
    RET(5, 0);
}

void g_00584E20(guest_cpu* cpu) {
    uint32_t me = ARG(0), m = gm_rd32(ARG(1)), count = ARG(2), table = ARG(3), list = ARG(4);
    if (list_remove(m, count, table)) {
        own o(cpu, me);
        o.write(clsb::g_00585070, gm_rdi32(list) == 1 ? B_AT_COUNT1 : B_AT_COUNT2, 0);
    }
    RET(5, 0);
}

void g_00584ED0(guest_cpu* cpu) { api_proc(cpu); }

void g_00584F90(guest_cpu* cpu) {
    uint32_t table = ARG(1), result = ARG(2);
    gm_wr32(result, table_address(cpu, table));
    RET(3, 0);
}

void g_00585070(guest_cpu* cpu) { value_proc(cpu, classb::CodeAddress); }

void g_005850A0(guest_cpu* cpu) { call_proc(cpu, classb::CodeAddress); }

void g_005850E0(guest_cpu* cpu) { static_proc(cpu, classb::Statics); }
