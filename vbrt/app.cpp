// The App object: a host class "VB.App" with one guest instance, reached
// through the App getter of the VB.Global object.
// Emulates: Path, EXEName, Title, PrevInstance, Major, Minor and Revision.
// Subset: fixed answers; PrevInstance is always False (one copy per port).
// Left out: every other App member (a call ends the run with the class's
// missing-slot message).
#include "vbrt/app.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include "vbrt/bstr.h"
#include <cstdio>

static const char APP_DEFAULT_PATH[] = "C:\\QUORB";
static const char APP_EXENAME[] = "Quorb";
static const char APP_TITLE[] = "QUORB - The Vantrel";

vbc* g_cls_app = nullptr;
uint32_t g_app = 0;
static char g_app_path[APP_PATH_MAX] = "C:\\QUORB";

void app_set_path(const char* p) {
    snprintf(g_app_path, sizeof g_app_path, "%s", p ? p : APP_DEFAULT_PATH);
}

const char* app_path() { return g_app_path; }

void app_reset_for_tests() {
    g_cls_app = nullptr;
    g_app = 0;
    app_set_path(nullptr);
}

static void put_string(guest_cpu* cpu, const char* s) {
    gm_wr32(ARG(1), bstr_from_utf8(s));
    RET(2, 0);
}

static void put_integer(guest_cpu* cpu, int16_t v) {
    gm_wr16(ARG(1), (uint16_t)v);
    RET(2, 0);
}

void app_get_Path(guest_cpu* cpu) { put_string(cpu, g_app_path); }
void app_get_EXEName(guest_cpu* cpu) { put_string(cpu, APP_EXENAME); }
void app_get_Title(guest_cpu* cpu) { put_string(cpu, APP_TITLE); }
void app_get_PrevInstance(guest_cpu* cpu) { put_integer(cpu, 0); }
void app_get_Major(guest_cpu* cpu) { put_integer(cpu, APP_MAJOR); }
void app_get_Minor(guest_cpu* cpu) { put_integer(cpu, APP_MINOR); }
void app_get_Revision(guest_cpu* cpu) { put_integer(cpu, APP_REVISION); }

struct app_slot { uint32_t offset; host_fn fn; };
static const app_slot g_app_slots[] = {
    {0x50, app_get_Path},   {0x58, app_get_EXEName}, {0x60, app_get_Title}, {0x68, app_get_PrevInstance},
    {0xB8, app_get_Major},  {0xC0, app_get_Minor},   {0xC8, app_get_Revision}, {0xF8, app_get_Title},
};
enum : int { APP_SLOT_ROWS = (int)(sizeof g_app_slots / sizeof g_app_slots[0]) };

static uint32_t app_instance() {
    if (!g_app) {
        if (!g_cls_app) {
            g_cls_app = vbc_create("VB.App", APP_SLOTS);
            if (!g_cls_app) {
                rt_fatal(&g_cpu, "App: a classe VB.App não pôde ser criada");
                return 0;
            }
            vbc_iunknown(g_cls_app);
            for (int i = 0; i < APP_SLOT_ROWS; i++) vbc_set(g_cls_app, g_app_slots[i].offset, g_app_slots[i].fn);
        }
        g_app = vbo_new(g_cls_app, APP_OBJ_SIZE);
    }
    return g_app;
}

void glb_get_App(guest_cpu* cpu) {
    uint32_t res = ARG(1);
    uint32_t app = app_instance();
    if (app) gm_wr32(app + 4, gm_rd32(app + 4) + 1);
    gm_wr32(res, app);
    RET(2, 0);
}

void vbapi_init_classes(vbc* global_cls) {
    if (global_cls) vbc_set(global_cls, GLOBAL_APP_SLOT, glb_get_App);
}
