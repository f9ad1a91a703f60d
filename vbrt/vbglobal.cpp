// VB.Global: the object behind the run-time's global members.
// Emulates: Load/Unload of a form (slot 0x10: logged, the form stays), App
// (app.h), Screen with its twips-per-pixel and size getters for the current
// display mode, LoadPicture of BMP/PNG files and SavePicture as 24-bit BMP.
// Left out: every other global member (Forms, Printer, Clipboard, ...),
// LoadPicture's size, colour-depth and position arguments (ignored).
#include "vbrt/vbglobal.h"
#include "vbrt/app.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"
#include "vbrt/picture.h"
#include "vbrt/variant.h"
#include "dx7/ddraw.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include <SDL2/SDL_log.h>
#include <cstdlib>

vbc* g_cls_global;
vbc* g_cls_screen;
uint32_t g_screen;
static int g_load_logs;

void vbobj_init() {
    if (g_cls_global) return;
    g_cls_global = vbc_create("VB.Global", GLOBAL_SLOTS);
    if (!g_cls_global) return;
    vbc_set(g_cls_global, 0x00, iu_qi);
    vbc_set(g_cls_global, 0x04, iu_addref);
    vbc_set(g_cls_global, 0x08, iu_release);
    vbc_set(g_cls_global, 0x0C, id_typeinfocount);
    vbc_set(g_cls_global, 0x10, glob_Load);
    // The game reads Screen through slot 0x18 with the object and one out
    // address; an IDispatch stub there would take 36 bytes off the stack.
    vbc_set(g_cls_global, 0x18, glob_get_Screen);
    vbc_set(g_cls_global, 0x40, glob_SavePicture);
    vbc_set(g_cls_global, 0x44, glob_LoadPicture);
    vbapi_init_classes(g_cls_global);
}

uint32_t vbglobal_new() {
    vbobj_init();
    return g_cls_global ? vbo_new(g_cls_global, GLOBAL_OBJ_SIZE) : 0;
}

void glob_Load(guest_cpu* cpu) {
    if (g_load_logs < (int)GLOBAL_LOAD_LOG_MAX) {
        g_load_logs++;
        uint32_t var = ARG(1), obj = 0;
        if (var && gmem_is_committed(var, 4)) obj = gm_rd32(var);
        vbc* c = vbo_class(obj);
        SDL_Log("vb: Global.Load(%s 0x%08x) chamado de 0x%08x", c ? c->name : "?", obj, hf_retaddr(cpu));
    }
    RET(2, 0);
}

static uint32_t screen_obj() {
    if (g_screen) return g_screen;
    g_cls_screen = vbc_create("VB.Screen", SCREEN_SLOTS);
    if (!g_cls_screen) return 0;
    vbc_iunknown(g_cls_screen);
    vbc_set(g_cls_screen, 0x80, scr_get_TwipsPerPixelX);
    vbc_set(g_cls_screen, 0x88, scr_get_TwipsPerPixelY);
    vbc_set(g_cls_screen, 0x98, scr_get_Width);
    vbc_set(g_cls_screen, 0x50, scr_get_Height);
    g_screen = vbo_new(g_cls_screen, SCREEN_OBJ_SIZE);
    return g_screen;
}

void glob_get_Screen(guest_cpu* cpu) {
    uint32_t s = screen_obj();
    if (s) gm_wr32(s + 4, gm_rd32(s + 4) + 1);
    if (ARG(1)) gm_wr32(ARG(1), s);
    RET(2, 0);
}

static void scr_put(guest_cpu* cpu, float v) {
    if (ARG(1)) gm_wrf(ARG(1), v);
    RET(2, 0);
}

void scr_get_TwipsPerPixelX(guest_cpu* cpu) { scr_put(cpu, (float)SCREEN_TWIPS_PER_PIXEL); }
void scr_get_TwipsPerPixelY(guest_cpu* cpu) { scr_put(cpu, (float)SCREEN_TWIPS_PER_PIXEL); }
// The screen is the current display mode, as GetWindowRect of the desktop reports it.
void scr_get_Width(guest_cpu* cpu) { scr_put(cpu, (float)(g_dd_w * (int32_t)SCREEN_TWIPS_PER_PIXEL)); }
void scr_get_Height(guest_cpu* cpu) { scr_put(cpu, (float)(g_dd_h * (int32_t)SCREEN_TWIPS_PER_PIXEL)); }

void glob_SavePicture(guest_cpu* cpu) {
    pic_rec* p = pic_of(ARG(1));
    char* path = bstr_to_utf8(ARG(2));
    int err = p ? pic_save_bmp(p, path ? path : "") : 481;  // 481: invalid picture
    SDL_Log("vb: SavePicture \"%s\"%s", path ? path : "", err ? " falhou" : "");
    free(path);
    if (err) vb_err_set(err, nullptr);
    RET(3, 0);
}

void glob_LoadPicture(guest_cpu* cpu) {
    // Five Variants by value (file name, size, colour depth, x, y), then the out address.
    uint32_t name_var = cpu->esp + 8, out = ARG(21);
    uint32_t result = 0;
    if (var_is_missing(name_var)) {
        pic_rec* p = pic_new(cpu, 0, 0);  // LoadPicture() gives an empty picture
        result = p ? p->obj : 0;
    } else {
        uint32_t b = var_to_bstr(cpu, name_var);
        char* path = bstr_to_utf8(b);
        bstr_free(b);
        int err = 0;
        pic_rec* p = pic_load(cpu, path ? path : "", &err);
        if (p) result = p->obj;
        else {
            SDL_Log("vb: LoadPicture \"%s\" falhou (erro %d)", path ? path : "", err);
            vb_err_set(err, nullptr);
        }
        free(path);
    }
    if (out) gm_wr32(out, result);
    RET(22, 0);
}

void vbglobal_reset_for_tests() {
    g_cls_global = nullptr;
    g_cls_screen = nullptr;
    g_screen = 0;
    g_load_logs = 0;
}
