// Form controls as the game reaches them: the form's getter slot of a control
// returns one guest object per (form, control index), whose class answers
// Enabled (every control; it starts and stops timers), the Path of a file
// list (logged), the Caption and Text of the other controls (logged), the
// drive list's Drive, ListCount and ListIndex (one drive, C:, the only
// drive of the virtual paths), and the picture-box members of picture.h.
// Left out: every other control property (fonts, colours, Move, Caption and
// Text gets), control events other than the Timer event, and controls with
// an index outside 1 to 63.
#include "vbrt/controls.h"
#include "vbrt/forms.h"
#include "vbrt/picture.h"
#include "vbrt/vbtimer.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"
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
static int g_enabled_logs, g_text_logs;
static const char k_drive_names[CTL_DRIVE_COUNT][4] = {"c:"};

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
    // Form1's control 2 is the drive list the media search walks.
    int drive = strstr(ctl_name, "Drive") ||
                (fc && strcmp(fc->name, "Form1") == 0 && r->index == (int)CTL_DRIVE_FORM1_INDEX);
    if (drive) {
        vbc_set(r->cls, 0xA8, drive_get_Drive);
        vbc_set(r->cls, 0xAC, drive_put_Drive);
        vbc_set(r->cls, 0xB0, drive_get_ListCount);
        vbc_set(r->cls, 0xB8, drive_get_ListIndex);
        vbc_set(r->cls, 0xBC, drive_put_ListIndex);
    } else if (strstr(ctl_name, "File")) {
        vbc_set(r->cls, 0xAC, file_put_Path);
    }
    int picture = strstr(ctl_name, "Picture") != nullptr;
    if (picture) {
        vbc_set(r->cls, 0x1C0, pic_get_hWnd);
        picbox_install(r->cls);
    }
    if (!drive && !picture && !strstr(ctl_name, "File") && !strstr(ctl_name, "Timer")) {
        // Labels, buttons and text boxes: the error report fills them.
        vbc_set(r->cls, 0x54, ctl_put_Caption);
        vbc_set(r->cls, 0xA4, ctl_put_Text);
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

static void log_text_put(uint32_t obj, const char* member, uint32_t b) {
    if (g_text_logs >= (int)CTL_TEXT_LOG_MAX) return;
    g_text_logs++;
    vbc* c = vbo_class(obj);
    char* t = bstr_to_utf8(b);
    SDL_Log("vb: %s.%s = \"%s\"", c ? c->name : "?", member, t ? t : "");
    free(t);
}

void ctl_put_Caption(guest_cpu* cpu) {
    log_text_put(ARG(0), "Caption", ARG(1));
    RET(2, 0);
}

void ctl_put_Text(guest_cpu* cpu) {
    log_text_put(ARG(0), "Text", ARG(1));
    RET(2, 0);
}

// The drive list's record; a control object always has one.
static ctl_rec* drive_rec(guest_cpu* cpu, uint32_t obj) {
    ctl_rec* r = ctl_find_obj(obj);
    if (!r) rt_fatal_nr(cpu, "controles: objeto 0x%08x desconhecido", obj);
    return r;
}

void drive_get_Drive(guest_cpu* cpu) {
    ctl_rec* r = drive_rec(cpu, ARG(0));
    if (ARG(1) && gmem_is_committed(ARG(1), 4)) gm_wr32(ARG(1), bstr_from_ascii(k_drive_names[r->list_index]));
    RET(2, 0);
}

void drive_put_Drive(guest_cpu* cpu) {
    ctl_rec* r = drive_rec(cpu, ARG(0));
    char* t = bstr_to_utf8(ARG(1));
    int found = -1;
    for (int i = 0; i < (int)CTL_DRIVE_COUNT && t && t[0]; i++)
        if ((t[0] | 0x20) == k_drive_names[i][0]) found = i;
    if (found >= 0) {
        r->list_index = found;
    } else {
        SDL_Log("vb: %s.Drive = \"%s\": unidade inexistente (erro 68)", r->name, t ? t : "");
        vb_err_set(68, nullptr);
    }
    free(t);
    RET(2, 0);
}

void drive_get_ListCount(guest_cpu* cpu) {
    drive_rec(cpu, ARG(0));
    if (ARG(1) && gmem_is_committed(ARG(1), 2)) gm_wr16(ARG(1), (uint16_t)CTL_DRIVE_COUNT);
    RET(2, 0);
}

void drive_get_ListIndex(guest_cpu* cpu) {
    ctl_rec* r = drive_rec(cpu, ARG(0));
    if (ARG(1) && gmem_is_committed(ARG(1), 2)) gm_wr16(ARG(1), (uint16_t)r->list_index);
    RET(2, 0);
}

void drive_put_ListIndex(guest_cpu* cpu) {
    ctl_rec* r = drive_rec(cpu, ARG(0));
    int32_t i = (int16_t)(ARG(1) & 0xFFFF);
    if (i >= 0 && i < (int32_t)CTL_DRIVE_COUNT) {
        r->list_index = i;
    } else {
        SDL_Log("vb: %s.ListIndex = %d fora da lista (erro 380)", r->name, i);
        vb_err_set(380, nullptr);
    }
    RET(2, 0);
}

void pic_get_hWnd(guest_cpu* cpu) {
    if (ARG(1)) gm_wr32(ARG(1), PIC_HWND);
    RET(2, 0);
}

void controls_reset_for_tests() {
    memset(g_ctl, 0, sizeof g_ctl);
    g_nctl = 0;
    g_enabled_logs = g_text_logs = 0;
}
