// The program start of a compiled Visual Basic project and its main form.
// Emulates: ThunRTMain reading the project header, object table, object
// descriptors, method tables and data descriptors the compiler left in the
// image; a form class whose vtable slots lead straight to the translated
// procedures; the fixed-size arrays and Static blocks that the image only
// describes; the built-in members of a form (Show, hWnd, Caption,
// position and size) kept as plain values, its WindowState the platform
// window's (minimised or not).
// The game's subset: one project that starts with Form1 and never with a
// Sub Main; its main cycle is Timer1_Timer, called once right after Form_Load.
// Left out: windows, form events, Unload, design-time properties of a form
// (its caption and size start at fixed values, not the designer's).
#include "vbrt/forms.h"
#include "platform/host.h"
#include "vbrt/objref.h"
#include "vbrt/controls.h"
#include "vbrt/vbglobal.h"
#include "vbrt/bstr.h"
#include "machine/dispatch.h"
#include "machine/gheap.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include <SDL2/SDL_log.h>
#include <cstdlib>
#include <cstring>

vbc* g_cls_form1;
uint32_t g_form1;
uint32_t g_vb_header = VB_HEADER_ADDR;
int g_port_sound = 1;

void rt_set_sound(int on) { g_port_sound = on; }

// ---- checked readers ----------------------------------------------------------

int vbi_rd32(uint32_t a, uint32_t* out) {
    if (!gmem_is_committed(a, 4)) return 0;
    *out = gm_rd32(a);
    return 1;
}

int vbi_rd16(uint32_t a, uint32_t* out) {
    if (!gmem_is_committed(a, 2)) return 0;
    *out = gm_rd16(a);
    return 1;
}

int vbi_rd8(uint32_t a, uint32_t* out) {
    if (!gmem_is_committed(a, 1)) return 0;
    *out = gm_rd8(a);
    return 1;
}

int vbi_str(uint32_t a, char* out, size_t cap) {
    if (!cap) return -1;
    size_t n = 0;
    for (;;) {
        if (a + (uint32_t)n < a || !gmem_is_committed(a + (uint32_t)n, 1)) { out[0] = 0; return -1; }
        char c = (char)gm_rd8(a + (uint32_t)n);
        if (!c || n + 1 >= cap) break;
        out[n++] = c;
    }
    out[n] = 0;
    return (int)n;
}

// ---- object table ---------------------------------------------------------------

uint32_t vb_object_table() {
    uint32_t pi = 0, ot = 0;
    if (!vbi_rd32(g_vb_header + VB_HDR_PROJINFO, &pi) || !vbi_rd32(pi + VB_PI_OBJTAB, &ot)) return 0;
    return ot;
}

int vb_object_count() {
    uint32_t ot = vb_object_table(), n = 0;
    if (!ot || !vbi_rd16(ot + VB_OT_COUNT, &n)) return 0;
    return (int)n;
}

uint32_t vb_object_desc(int i) {
    uint32_t ot = vb_object_table(), arr = 0;
    if (!ot || !vbi_rd32(ot + VB_OT_DESCS, &arr)) return 0;
    return arr + (uint32_t)i * VB_DESC_SIZE;
}

uint32_t vb_find_object(const char* name, uint32_t* desc_out) {
    int n = vb_object_count();
    for (int i = 0; i < n; i++) {
        uint32_t d = vb_object_desc(i), na = 0, info = 0;
        if (!d || !vbi_rd32(d + VB_OD_NAME, &na) || !na) continue;
        char buf[VB_NAME_MAX];
        if (vbi_str(na, buf, sizeof buf) < 0 || strcmp(buf, name) != 0) continue;
        if (!vbi_rd32(d + VB_OD_INFO, &info)) return 0;
        if (desc_out) *desc_out = d;
        return info;
    }
    return 0;
}

uint32_t vb_find_info(uint32_t info) {
    int n = vb_object_count();
    for (int i = 0; i < n; i++) {
        uint32_t d = vb_object_desc(i), v = 0;
        if (d && vbi_rd32(d + VB_OD_INFO, &v) && v && v == info) return d;
    }
    return 0;
}

// ---- classes from method tables ---------------------------------------------------

// Length of the adjust instruction at t (sub/add of the first stack argument), 0 for none.
static uint32_t thunk_adjust_len(uint32_t t) {
    uint32_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    if (!vbi_rd8(t, &b0) || !vbi_rd8(t + 1, &b1) || !vbi_rd8(t + 2, &b2) || !vbi_rd8(t + 3, &b3)) return 0;
    if ((b1 != 0x6C && b1 != 0x44) || b2 != 0x24 || b3 != 0x04) return 0;
    if (b0 == 0x81) return 8;
    if (b0 == 0x83) return 5;
    return 0;
}

// The first E9 from `from` through t + 16 and its target.
static int thunk_jump(uint32_t t, uint32_t from, uint32_t* target) {
    for (uint32_t a = from; a <= t + VB_THUNK_SCAN; a++) {
        uint32_t b = 0, rel = 0;
        if (!vbi_rd8(a, &b)) return 0;
        if (b != 0xE9) continue;
        if (!vbi_rd32(a + 1, &rel)) return 0;
        *target = a + 5 + rel;
        return 1;
    }
    return 0;
}

int vb_thunk_target(uint32_t t, uint32_t* target) { return thunk_jump(t, t + thunk_adjust_len(t), target); }

vbc* vbc_create_vb(const char* name, uint32_t base, uint32_t* size_out) {
    uint32_t desc = 0, info = vb_find_object(name, &desc);
    if (!info) {
        SDL_Log("vb: objeto %s não encontrado", name);
        return nullptr;
    }
    uint32_t n = 0, meths = 0;
    if (!vbi_rd16(info + VB_OI_NMETH, &n) || !vbi_rd32(info + VB_OI_METHS, &meths)) {
        SDL_Log("vb: objeto %s: bloco de informação ilegível em 0x%08x", name, info);
        return nullptr;
    }
    // The class keeps its name for the rest of the process.
    char* kept = strdup(name);
    vbc* c = vbc_create(kept, (int)(base / 4 + n));
    if (!c) { free(kept); return nullptr; }
    vbc_iunknown(c);
    int untranslated = 0;
    for (uint32_t j = 0; j < n; j++) {
        uint32_t t = 0, target = 0;
        if (!vbi_rd32(meths + 4 * j, &t)) { untranslated++; continue; }
        if (!t) continue;
        if (!vb_thunk_target(t, &target)) { untranslated++; continue; }
        if (!dispatch_has_guest(target)) untranslated++;
        // The game calls every method, event procedures included, with the
        // object itself: the slot leads to the procedure without the adjust.
        gm_wr32(c->vtable + base + 4 * j, target);
    }
    uint32_t s = 0xFFFF, dd = 0, g = 0;
    vbi_rd32(desc + VB_OD_SOFF, &s);
    if (vbi_rd32(desc + VB_OD_DATA, &dd) && dd) vbi_rd16(dd + 2, &g);
    uint32_t size = (s == 0xFFFF || s + 8 < g) ? g : s + 8;
    SDL_Log("vb: classe %s: %u métodos a partir de +0x%X (%d sem tradução), instância 0x%X bytes", name, n, base,
            untranslated, size);
    if (size_out) *size_out = size;
    return c;
}

// ---- fixed arrays and Static blocks -------------------------------------------------

static int kind_ok(uint32_t a) {
    uint32_t k = 0;
    return vbi_rd16(a, &k) && (k & 0xFF) == 5 && k < 0x2200;
}

// A SAFEARRAY template of a static, fixed-size array at a: its length and byte size, or 0.
static uint32_t template_at(uint32_t a, uint64_t* bytes) {
    uint32_t dims = 0, feat = 0, elem = 0, locks = 0, data = 0;
    if (!vbi_rd16(a, &dims) || !vbi_rd16(a + 2, &feat) || !vbi_rd32(a + 4, &elem) || !vbi_rd32(a + 8, &locks) ||
        !vbi_rd32(a + 12, &data))
        return 0;
    if (dims < 1 || dims > 3 || (feat & 0xF01A) != 0x12 || elem < 1 || elem > 0xFFFF || locks || data) return 0;
    uint64_t total = elem;
    for (uint32_t d = 0; d < dims; d++) {
        uint32_t cnt = 0;
        if (!vbi_rd32(a + 16 + 8 * d, &cnt) || cnt < 1 || cnt > VB_ARRAY_MAX_COUNT) return 0;
        total *= cnt;  // stays below 2^36 per step because it is checked after each one
        if (total > VB_ARRAY_MAX_BYTES) return 0;
    }
    *bytes = total;
    return 16 + 8 * dims;
}

int init_arrays_from(const char* name, uint32_t desc, uint32_t block) {
    uint32_t len = 0;
    if (!desc || !vbi_rd16(desc, &len) || len < 32) return 0;
    int count = 0;
    for (uint32_t p = 8; p + 26 <= len;) {
        uint64_t bytes = 0;
        uint32_t tlen = template_at(desc + p, &bytes);
        if (!tlen) { p += 2; continue; }
        uint32_t pair = 0;
        int found = 0;
        if (p >= 16 && kind_ok(desc + p - 14)) { pair = p - 16; found = 1; }
        else if (p >= 4) {
            for (int k = 0; k < 30; k++) {
                int64_t q = (int64_t)p - 4 - 2 * k;
                if (q < 0) break;
                if (kind_ok(desc + (uint32_t)q + 2)) { pair = (uint32_t)q; found = 1; break; }
            }
        }
        uint32_t off = 0;
        if (found) vbi_rd16(desc + pair, &off);
        if (!found || !off) {
            SDL_Log("vb: %s: array fixo em 0x%08x sem offset reconhecido", name, desc + p);
            p += 2;
            continue;
        }
        uint32_t data = gheap_alloc(bytes);
        uint32_t var = block + off;
        if (!data || gmem_move(var, desc + p, tlen, "vb: array fixo") != 0) {
            SDL_Log("vb: %s: array fixo em 0x%08x não alocado", name, desc + p);
            p += tlen;
            continue;
        }
        gm_wr32(var + 12, data);
        // The game reaches a fixed array of a form through the word before
        // its descriptor, which must point at the descriptor.
        if (off >= 4) gm_wr32(var - 4, var);
        count++;
        p += tlen;
    }
    if (count) SDL_Log("vb: %s: %u arrays fixos alocados (base 0x%08x)", name, (unsigned)count, block);
    return count;
}

static void desc_name(uint32_t d, char* buf, size_t cap) {
    uint32_t na = 0;
    if (!vbi_rd32(d + VB_OD_NAME, &na) || !na || vbi_str(na, buf, cap) < 0) snprintf(buf, cap, "?");
}

int vb_init_module_arrays() {
    int total = 0, n = vb_object_count();
    for (int i = 0; i < n; i++) {
        uint32_t d = vb_object_desc(i), data = 0, sdata = 0, mod = 0, sblock = 0, off = 0xFFFF, flags = 0;
        if (!d || !vbi_rd32(d + VB_OD_DATA, &data) || !vbi_rd32(d + VB_OD_SDATA, &sdata) ||
            !vbi_rd32(d + VB_OD_MODDATA, &mod) || !vbi_rd32(d + VB_OD_SBLOCK, &sblock) ||
            !vbi_rd32(d + VB_OD_SOFF, &off) || !vbi_rd8(d + VB_OD_FLAGS, &flags)) {
            SDL_Log("vb: descritor de objeto %d ilegível", i);
            continue;
        }
        char name[VB_NAME_MAX];
        desc_name(d, name, sizeof name);
        if (mod) total += init_arrays_from(name, data, mod);
        if (sblock) total += init_arrays_from(name, sdata, sblock);
        if (!(flags & VB_OD_FLAG_SUNLINKED) && mod && sblock && off >= 1 && off <= 0xFFFE) {
            if (gmem_is_committed(mod + off, 4)) {
                gm_wr32(mod + off, sblock);
                SDL_Log("vb: %s: bloco Static 0x%08x ligado em 0x%08x", name, sblock, mod + off);
            }
        }
    }
    return total;
}

int vb_init_instance_arrays(const char* name, uint32_t inst) {
    uint32_t d = 0, info = vb_find_object(name, &d);
    if (!info) return 0;
    uint32_t data = 0, sdata = 0, sblock = 0, off = 0;
    vbi_rd32(d + VB_OD_DATA, &data);
    vbi_rd32(d + VB_OD_SDATA, &sdata);
    vbi_rd32(d + VB_OD_SBLOCK, &sblock);
    vbi_rd32(d + VB_OD_SOFF, &off);
    int count = init_arrays_from(name, data, inst);
    if (sdata && !sblock && off != 0 && off != 0xFFFF) {
        uint32_t ssize = 0;
        vbi_rd16(sdata + 2, &ssize);
        uint32_t block = gheap_alloc(ssize ? ssize : 4);
        if (block && gmem_is_committed(inst + off, 4)) {
            gm_wr32(inst + off, block);
            count += init_arrays_from(name, sdata, block);
            SDL_Log("vb: %s: bloco Static de %u bytes em 0x%08x (Me+0x%X)", name, ssize, block, off);
        }
    }
    return count;
}

// ---- program start ---------------------------------------------------------------

void vb_ThunkRTMain(guest_cpu* cpu) {
    uint32_t hdr = ARG(0), magic = 0;
    if (!vbi_rd32(hdr, &magic) || memcmp(&magic, "VB5!", 4) != 0) {
        rt_fatal_nr(cpu, "ThunkRTMain: cabeçalho VB5! inválido em 0x%08x", hdr);
    }
    g_vb_header = hdr;
    uint32_t forms = 0, submain = 0;
    vbi_rd16(hdr + VB_HDR_FORMS, &forms);
    vbi_rd32(hdr + VB_HDR_SUBMAIN, &submain);
    SDL_Log("vb: ThunkRTMain hdr=0x%08x, %u forms, Sub Main=0x%08x", hdr, forms, submain);
    if (submain) rt_fatal_nr(cpu, "projeto com Sub Main: não esperado no Quorb");
    vbobj_init();
    vb_init_module_arrays();
    uint32_t size = 0;
    g_cls_form1 = vbc_create_vb("Form1", VB_FORM_BASE, &size);
    if (!g_cls_form1) rt_fatal_nr(cpu, "ThunkRTMain: Form1 não pôde ser criado");
    vb_form_controls(g_cls_form1);
    vb_form_builtins(g_cls_form1);
    dispatch_register_guest(VB_PLAYVIDEO, form1_PlayVideo);
    g_form1 = vbo_new(g_cls_form1, size + 256);
    if (!g_form1) rt_fatal_nr(cpu, "ThunkRTMain: sem memória para Form1");
    vb_init_instance_arrays("Form1", g_form1);
    uint32_t info = vb_find_object("Form1", nullptr), rec = 0;
    if (vbi_rd32(info + VB_OI_INSTREC, &rec) && gmem_is_committed(rec + 8, 4)) gm_wr32(rec + 8, g_form1);
    // The game's own Form1 variable names the running form, so code that
    // tests it for Nothing before a New reaches this instance, not a second one.
    if (gmem_is_committed(VB_FORM1_INSTANCE, 4) && gm_rd32(VB_FORM1_INSTANCE) == 0) {
        obj_addref(cpu, g_form1);
        gm_wr32(VB_FORM1_INSTANCE, g_form1);
    }
    SDL_Log("vb: Form1 criado em 0x%08x; disparando Form_Load", g_form1);
    guest_call(cpu, VB_FORM_LOAD, 1, &g_form1);
    SDL_Log("vb: Form_Load retornou; som no config.cfg = %d, launcher = %d", (int)gm_rdi16(VB_SOUND_ENABLED),
            g_port_sound);
    gm_wr16(VB_SOUND_ENABLED, g_port_sound ? 0xFFFF : 0);
    SDL_Log("vb: iniciando o laço principal (Form1.Timer1_Timer)");
    guest_call(cpu, VB_TIMER1_TIMER, 1, &g_form1);
    SDL_Log("vb: laço principal retornou");
    rt_exit(cpu, 0);
}

void form1_PlayVideo(guest_cpu* cpu) {
    uint32_t var = ARG(1), b = 0;
    if (var) vbi_rd32(var, &b);
    char* t = bstr_to_utf8(b);
    SDL_Log("vb: vídeo \"%s\" pulado (reprodução de vídeo ainda não implementada)", t ? t : "");
    free(t);
    RET(3, 0);
}

// ---- form built-ins ---------------------------------------------------------------

struct form_rec {
    uint32_t obj;
    uint32_t caption;  // BSTR owned by the record
    float left, top, width, height;  // twips
};
static form_rec g_formrec[FORM_REC_MAX];
static int g_nformrec;

static form_rec* form_find(guest_cpu* cpu, uint32_t obj) {
    for (int i = 0; i < g_nformrec; i++) if (g_formrec[i].obj == obj) return &g_formrec[i];
    if (g_nformrec >= (int)FORM_REC_MAX) {
        rt_fatal_nr(cpu, "forms demais");
    }
    form_rec* r = &g_formrec[g_nformrec++];
    r->obj = obj;
    r->caption = 0;
    r->left = r->top = 0.0f;
    r->width = FORM_TWIPS_W;
    r->height = FORM_TWIPS_H;
    return r;
}

void form_Show(guest_cpu* cpu) {
    vbc* c = vbo_class(ARG(0));
    const char* name = c ? c->name : "?";
    if (strcmp(name, "Form1") == 0) SDL_Log("vb: Form1.Show (janela do jogo = janela do port)");
    else if (strcmp(name, "SetupForm") == 0)
        SDL_Log("vb: SetupForm.Show (janela de opções original: substituída pelo launcher do port)");
    // The other forms have no window here: what they would show is in the log lines of their controls.
    else SDL_Log("vb: %s.Show (sem janela no port: os textos dos controles estão no registro)", name);
    RET(9, 0);
}

void form_get_hWnd(guest_cpu* cpu) {
    if (ARG(1)) gm_wr32(ARG(1), VB_HWND_FORM);
    RET(2, 0);
}

// vbMinimized while the platform's window is minimised, else vbNormal.
void form_get_WindowState(guest_cpu* cpu) {
    if (ARG(1)) gm_wr16(ARG(1), g_host_minimized ? 1 : 0);
    RET(2, 0);
}

void form_put_Caption(guest_cpu* cpu) {
    uint32_t b = ARG(1);
    char* t = bstr_to_utf8(b);
    SDL_Log("vb: Form.Caption = \"%s\"", t ? t : "");
    free(t);
    form_rec* r = form_find(cpu, ARG(0));
    bstr_free(r->caption);
    r->caption = bstr_dup(b);
    RET(2, 0);
}

void form_get_Caption(guest_cpu* cpu) {
    form_rec* r = form_find(cpu, ARG(0));
    if (ARG(1)) gm_wr32(ARG(1), bstr_dup(r->caption));
    RET(2, 0);
}

void form_noarg_2B4(guest_cpu* cpu) {
    SDL_Log("vb: Form +0x2B4 (sem argumentos; Show/Refresh)");
    RET(1, 0);
}

static void form_get_f(guest_cpu* cpu, float form_rec::*field) {
    form_rec* r = form_find(cpu, ARG(0));
    if (ARG(1)) gm_wrf(ARG(1), r->*field);
    RET(2, 0);
}

static void form_put_f(guest_cpu* cpu, float form_rec::*field) {
    form_rec* r = form_find(cpu, ARG(0));
    r->*field = ARGF(1);
    RET(2, 0);
}

void form_get_Left(guest_cpu* cpu) { form_get_f(cpu, &form_rec::left); }
void form_put_Left(guest_cpu* cpu) { form_put_f(cpu, &form_rec::left); }
void form_get_Top(guest_cpu* cpu) { form_get_f(cpu, &form_rec::top); }
void form_put_Top(guest_cpu* cpu) { form_put_f(cpu, &form_rec::top); }
void form_get_Width(guest_cpu* cpu) { form_get_f(cpu, &form_rec::width); }
void form_put_Width(guest_cpu* cpu) { form_put_f(cpu, &form_rec::width); }
void form_get_Height(guest_cpu* cpu) { form_get_f(cpu, &form_rec::height); }
void form_put_Height(guest_cpu* cpu) { form_put_f(cpu, &form_rec::height); }

struct form_slot { uint32_t off; host_fn fn; };
static const form_slot k_form_slots[] = {
    {0x2B0, form_Show},          {0x58, form_get_hWnd},    {0x98, form_get_WindowState},
    {0x54, form_put_Caption},    {0x50, form_get_Caption}, {0x2B4, form_noarg_2B4},
    {0x70, form_get_Left},       {0x74, form_put_Left},    {0x78, form_get_Top},
    {0x7C, form_put_Top},        {0x80, form_get_Width},   {0x84, form_put_Width},
    {0x88, form_get_Height},     {0x8C, form_put_Height},
};

void vb_form_builtins(vbc* c) {
    for (const form_slot& s : k_form_slots) vbc_set(c, s.off, s.fn);
}

void forms_reset_for_tests() {
    g_cls_form1 = nullptr;
    g_form1 = 0;
    g_vb_header = VB_HEADER_ADDR;
    g_nformrec = 0;
    memset(g_formrec, 0, sizeof g_formrec);
}
