// Form controls as the game reaches them: the form's getter slot of a control
// returns one guest object per (form, control index), whose class answers
// Enabled (every control; it starts and stops timers), the Path of a file
// list (logged), and the picture-box members of picture.h.
// Left out: every other control property (captions, fonts, colours, Move),
// control events other than the Timer event, and controls with an index
// outside 1 to 63.
#include "vbrt/controls.h"
#include "vbrt/forms.h"
#include "vbrt/picture.h"
#include "vbrt/vbtimer.h"
#include "vbrt/bstr.h"
#include "machine/dispatch.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/rt.h"
#include <SDL2/SDL_log.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ctl_rec g_ctl[CTL_MAX];
int g_nctl;
static int g_enabled_logs;

// The control descriptor of the named form with this index, or 0.
static uint32_t ctl_desc(const char* form_name, int index) {
    uint32_t info = vb_find_object(form_name, nullptr), n = 0, arr = 0;
    if (!info || !vbi_rd32(info + VB_OI_NCTL, &n) || !vbi_rd32(info + VB_OI_CTLS, &arr)) return 0;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t d = arr + i * CTL_DESC_SIZE, idx = 0;
        if (!vbi_rd16(d + CTL_D_INDEX, &idx)) return 0;
        if ((int)idx == index) return d;
    }
    return 0;
}

void vb_form_controls(vbc* c) {
    if (!c) return;
    uint32_t info = vb_find_object(c->name, nullptr), n = 0, arr = 0;
    if (!info || !vbi_rd32(info + VB_OI_NCTL, &n) || !vbi_rd32(info + VB_OI_CTLS, &arr)) return;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t idx = 0;
        if (!vbi_rd16(arr + i * CTL_DESC_SIZE + CTL_D_INDEX, &idx)) return;
        if (idx >= 1 && idx <= CTL_INDEX_MAX) vbc_set(c, CTL_GETTER_BASE + 4 * idx, form_get_control);
    }
}

ctl_rec* ctl_find_obj(uint32_t obj) {
    for (int i = 0; i < g_nctl; i++) if (g_ctl[i].obj == obj) return &g_ctl[i];
    return nullptr;
}

static void ctl_make(guest_cpu* cpu, ctl_rec* r) {
    vbc* fc = vbo_class(r->form);
    const char* form_name = fc ? fc->name : "Form";
    char ctl_name[VB_NAME_MAX] = "controle";
    uint32_t d = fc ? ctl_desc(fc->name, r->index) : 0;
    if (d) {
        uint32_t na = 0;
        if (!vbi_rd32(d + CTL_D_NAME, &na) || !na || vbi_str(na, ctl_name, sizeof ctl_name) < 0)
            snprintf(ctl_name, sizeof ctl_name, "controle");
    }
    if (d && strstr(ctl_name, "Timer")) {
        uint32_t ev = 0, t = 0, target = 0;
        if (vbi_rd32(d + CTL_D_EVENTS, &ev) && ev && vbi_rd32(ev + CTL_EV_FIRST, &t) && t) {
            // Only the jump matters: the procedure is called with the plain form.
            if (!vb_thunk_target(t, &target)) target = 0;
        }
        r->timer_proc = target;
    }
    snprintf(r->name, sizeof r->name, "%s.%s", form_name, ctl_name);
    r->cls = vbc_create(r->name, CTL_SLOTS);
    if (!r->cls) rt_fatal_nr(cpu, "controles: tabela de classes cheia (%s)", r->name);
    vbc_iunknown(r->cls);
    vbc_set(r->cls, 0x5C, ctl_put_Enabled);
    if (strstr(ctl_name, "File")) vbc_set(r->cls, 0xAC, file_put_Path);
    if (strstr(ctl_name, "Picture")) {
        vbc_set(r->cls, 0x1C0, pic_get_hWnd);
        picbox_install(r->cls);
    }
    r->obj = vbo_new(r->cls, CTL_OBJ_SIZE);
    if (!r->obj) rt_fatal_nr(cpu, "controles: sem memória para %s", r->name);
}

void form_get_control(guest_cpu* cpu) {
    uint32_t form = ARG(0);
    int index = (int)(((g_dispatch_ud & 0xFFFF) - CTL_GETTER_BASE) / 4);
    ctl_rec* r = nullptr;
    for (int i = 0; i < g_nctl; i++)
        if (g_ctl[i].form == form && g_ctl[i].index == index) { r = &g_ctl[i]; break; }
    if (!r) {
        if (g_nctl >= (int)CTL_MAX) rt_fatal_nr(cpu, "controles demais");
        r = &g_ctl[g_nctl];
        memset(r, 0, sizeof *r);
        r->form = form;
        r->index = index;
        ctl_make(cpu, r);
        g_nctl++;  // counted once complete, so the timer poll never sees a half-made record
    }
    gm_wr32(r->obj + 4, gm_rd32(r->obj + 4) + 1);
    RET(1, r->obj);
}

void ctl_put_Enabled(guest_cpu* cpu) {
    uint32_t obj = ARG(0);
    int on = (ARG(1) & 0xFFFF) != 0;
    if (g_enabled_logs < (int)CTL_ENABLED_LOG_MAX) {
        g_enabled_logs++;
        vbc* c = vbo_class(obj);
        SDL_Log("vb: %s.Enabled = %s", c ? c->name : "?", on ? "True" : "False");
    }
    for (int i = 0; i < g_nctl; i++) {
        ctl_rec* r = &g_ctl[i];
        if (r->obj != obj) continue;
        if (on && !r->enabled) r->next_tick = vbtimer_now() + CTL_TIMER_PERIOD_MS;
        r->enabled = on;
    }
    RET(2, 0);
}

void file_put_Path(guest_cpu* cpu) {
    char* t = bstr_to_utf8(ARG(1));
    SDL_Log("vb: File1.Path = \"%s\"", t ? t : "");
    free(t);
    RET(2, 0);
}

void pic_get_hWnd(guest_cpu* cpu) {
    if (ARG(1)) gm_wr32(ARG(1), PIC_HWND);
    RET(2, 0);
}

void controls_reset_for_tests() {
    memset(g_ctl, 0, sizeof g_ctl);
    g_nctl = 0;
    g_enabled_logs = 0;
}
