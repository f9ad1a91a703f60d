// Touch overlay (floating stick on the left, eight action buttons on the
// right, a toggle for the system's on-screen keyboard), typed characters and
// the name-prompt window. Touch presses become action requests like a
// controller's. Typed characters reach the game's key cell one at a time and
// only while the game is drawing a name prompt, so keys typed during play
// never turn up later in a name. Multi-touch gestures, mouse emulation and
// haptics are left out.
#include "platform/input.h"
#include "platform/font.h"
#include "platform/gfx.h"
#include "platform/host.h"
#include "machine/gmem.h"
#include <SDL2/SDL.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

enum {
    // FINGER_NONE still occupies a slot: the finger is tracked but has no effect until it lifts.
    FINGER_NONE = 0, FINGER_STICK = 1, FINGER_BUTTON = 2,
    PROMPT_OPEN_MS = 600,           // one drawn prompt keeps the window open this long
    PROMPT_FORGET_MS = 3000,        // characters are dropped this long after the last prompt
    KEYPRESS_LOG_MAX = 40,
};

// A slot is free when active is 0. Positions are in pixels, and button is -1 while the finger is
// on no button.
struct finger_rec { SDL_FingerID id; int active; int kind; int button; float x, y; };
struct touch_button { float x, y, r; };
struct button_def { int action; float r, g, b; };

// Paired by index with g_btn, so an entry moved here must move in layout too.
const button_def TB_DEF[INPUT_TOUCH_BUTTONS] = {
    {ACT_SHOOT, 0.3f, 0.8f, 0.3f},       {ACT_BEAM, 0.25f, 0.5f, 0.95f},
    {ACT_FORCE, 0.9f, 0.25f, 0.25f},     {ACT_FORCEMODE, 0.95f, 0.8f, 0.2f},
    {ACT_ROTATION, 0.75f, 0.75f, 0.8f},  {ACT_SUPERNOVA, 0.75f, 0.75f, 0.8f},
    {ACT_PAUSE, 0.85f, 0.85f, 0.85f},    {ACT_CONFIRM, 0.85f, 0.85f, 0.85f},
};

finger_rec g_fingers[INPUT_MAX_FINGERS];
int g_stick_active;
SDL_FingerID g_stick_finger;
// Stick origin, current finger position and radius, in pixels. The origin is set where the finger
// lands.
float g_stick_ox, g_stick_oy, g_stick_x, g_stick_y, g_stick_r;
touch_button g_btn[INPUT_TOUCH_BUTTONS];
float g_kb_x, g_kb_y, g_kb_w, g_kb_h;
int g_text_on;

uint8_t g_chq[INPUT_CHAR_RING];
int g_chq_head, g_chq_n;
// Tick at which the prompt window closes; 0 means no prompt has been drawn since the reset.
uint32_t g_prompt_until;
uint32_t g_prompt_seen_at;
int g_prompt_seen;
int g_autotyped;
int g_keypress_logged;

// Every size is a multiple of G, which follows the window height. With H = 1000 and a scale of 1,
// G is 85, so the four main buttons sit 131.75 pixels around a centre 255 pixels from the right
// and bottom edges.
void layout(int W, int H) {
    float G = 0.085f * H * g_touch_scale;
    float cx = W - 3 * G, cy = H - 3 * G, w = 1.55f * G;
    g_btn[0] = {cx, cy + w, 0.95f * G};
    g_btn[1] = {cx - w, cy, 0.85f * G};
    g_btn[2] = {cx + w, cy, 0.85f * G};
    g_btn[3] = {cx, cy - w, 0.85f * G};
    g_btn[4] = {cx + 1.7f * G, cy - 3.3f * G, 0.7f * G};
    g_btn[5] = {cx - 1.7f * G, cy - 3.3f * G, 0.7f * G};
    g_btn[6] = {W - G, G, 0.55f * G};
    g_btn[7] = {G, G, 0.55f * G};
    g_stick_r = 1.6f * G;
    g_kb_w = 3.6f * G;
    g_kb_h = G;
    g_kb_x = (W - g_kb_w) / 2;
    g_kb_y = 0.35f * G;
}

// Accepts touches up to 1.2 radii from a centre. Where two such circles overlap the nearer centre
// wins, and -1 means no button was hit.
int hit_button(float x, float y) {
    int best = -1;
    float best_d = 0;
    for (int i = 0; i < INPUT_TOUCH_BUTTONS; i++) {
        float dx = x - g_btn[i].x, dy = y - g_btn[i].y, d = dx * dx + dy * dy;
        float lim = 1.2f * g_btn[i].r;
        if (d > lim * lim) continue;
        if (best < 0 || d < best_d) best = i, best_d = d;
    }
    return best;
}

bool prompt_open() { return g_prompt_until != 0 && host_ticks() < g_prompt_until; }

finger_rec* find_finger(SDL_FingerID id) {
    for (auto& f : g_fingers)
        if (f.active && f.id == id) return &f;
    return nullptr;
}

// Rebuilds the requests from the finger table instead of clearing single ones, so an action held
// by two fingers stays on until both have left it.
void recompute_requests() {
    memset(g_act_touch, 0, sizeof g_act_touch);
    for (const auto& f : g_fingers)
        if (f.active && f.kind == FINGER_BUTTON && f.button >= 0) g_act_touch[TB_DEF[f.button].action] = 1;
    if (g_stick_active) {
        // The axes are tested separately, each with a dead zone of 0.4 radius, so diagonals work:
        // with a radius of 100, an offset of (60, -60) requests right and up.
        float dx = g_stick_x - g_stick_ox, dy = g_stick_y - g_stick_oy, t = 0.4f * g_stick_r;
        if (dx < -t) g_act_touch[ACT_LEFT] = 1;
        if (dx > t) g_act_touch[ACT_RIGHT] = 1;
        if (dy < -t) g_act_touch[ACT_UP] = 1;
        if (dy > t) g_act_touch[ACT_DOWN] = 1;
    }
}

void toggle_text_input() {
    if (g_text_on) {
        SDL_StopTextInput();
        g_text_on = 0;
    } else {
        SDL_StartTextInput();
        g_text_on = 1;
    }
}

void finger_down(SDL_FingerID id, float x, float y, int W) {
    // An id that is already tracked reuses its slot, so one finger never fills two. With all slots
    // taken, a new finger is ignored.
    finger_rec* f = find_finger(id);
    for (int i = 0; !f && i < INPUT_MAX_FINGERS; i++)
        if (!g_fingers[i].active) f = &g_fingers[i];
    if (!f) return;
    *f = {id, 1, FINGER_NONE, -1, x, y};
    int b = hit_button(x, y);
    if (b >= 0) {
        f->kind = FINGER_BUTTON;
        f->button = b;
    } else if (x < 0.45f * W && !g_stick_active) {
        f->kind = FINGER_STICK;
        g_stick_active = 1;
        g_stick_finger = id;
        g_stick_ox = g_stick_x = x;
        g_stick_oy = g_stick_y = y;
    } else if (x >= 0.45f * W) {
        // A touch on the right that misses the buttons keeps button -1, so it can still slide onto
        // one later. A second finger on the left stays FINGER_NONE and cannot.
        f->kind = FINGER_BUTTON;
    }
}

void finger_motion(SDL_FingerID id, float x, float y) {
    finger_rec* f = find_finger(id);
    if (!f) return;
    f->x = x;
    f->y = y;
    if (f->kind == FINGER_STICK && g_stick_active && g_stick_finger == id) {
        float dx = x - g_stick_ox, dy = y - g_stick_oy, d = std::sqrt(dx * dx + dy * dy), lim = 1.5f * g_stick_r;
        // Past 1.5 radii the origin is dragged behind the finger, so a change of direction
        // registers without travelling all the way back. With a radius of 100 and the finger 200
        // to the right, the origin moves 50 to the right.
        if (d > lim) {
            g_stick_ox = x - dx / d * lim;
            g_stick_oy = y - dy / d * lim;
        }
        g_stick_x = x;
        g_stick_y = y;
    } else if (f->kind == FINGER_BUTTON) {
        int b = hit_button(x, y);
        if (b >= 0) {
            f->button = b;
        } else if (f->button >= 0) {
            // Letting go needs more distance (1.6 radii) than pressing (1.2), so a finger
            // trembling at the edge doesn't flicker. At 1.4 radii a held button stays held, but a
            // new touch there would miss it.
            const touch_button& t = g_btn[f->button];
            float dx = x - t.x, dy = y - t.y, lim = 1.6f * t.r;
            if (dx * dx + dy * dy > lim * lim) f->button = -1;
        }
    }
}

void finger_up(SDL_FingerID id) {
    finger_rec* f = find_finger(id);
    if (!f) return;
    if (g_stick_active && g_stick_finger == id) g_stick_active = 0;
    f->active = 0;
}

// A full ring drops the new character and keeps the older ones in order.
void queue_char(int c) {
    if (g_chq_n >= INPUT_CHAR_RING) return;
    g_chq[(g_chq_head + g_chq_n) % INPUT_CHAR_RING] = (uint8_t)c;
    g_chq_n++;
}

// The delivery rule shared by the frame's key-cell write and input_pop_char.
int take_char() {
    uint32_t now = host_ticks();
    if (prompt_open()) {
        g_prompt_seen = 1;
        // Records when a call last found the window open, not when the prompt was drawn; the
        // forgetting time counts from here.
        g_prompt_seen_at = now;
    } else if (!g_prompt_seen || now - g_prompt_seen_at > PROMPT_FORGET_MS) {
        // Reached before any prompt was seen, or too long after one. In the shorter gap after a
        // prompt closes, waiting characters are still handed out.
        g_chq_n = 0;
        return 0;
    }
    if (g_chq_n == 0) return 0;
    int c = g_chq[g_chq_head];
    g_chq_head = (g_chq_head + 1) % INPUT_CHAR_RING;
    g_chq_n--;
    return c;
}

} // namespace

// Also lets the automatic text be typed again at the next prompt. The state of the on-screen
// keyboard is left as it is.
void touch_reset() {
    memset(g_fingers, 0, sizeof g_fingers);
    g_stick_active = 0;
    memset(g_act_touch, 0, sizeof g_act_touch);
    // No character waits and no name prompt is open.
    g_chq_head = g_chq_n = 0;
    g_prompt_until = g_prompt_seen_at = 0;
    g_prompt_seen = 0;
    g_autotyped = 0;
}

void input_set_touch_mode(int mode) {
    const char* env = SDL_getenv("QUORB_TOUCH");
    // The environment variable overrides the argument, and any value other than "on" or "off"
    // selects automatic mode (0). An argument out of range is clamped to 0..2.
    if (env) mode = SDL_strcasecmp(env, "on") == 0 ? 1 : SDL_strcasecmp(env, "off") == 0 ? 2 : 0;
    else mode = mode < 0 ? 0 : mode > 2 ? 2 : mode;
    g_touch_mode = mode;
    if (mode == 1) g_touch_visible = 1;
    else if (mode == 0) g_touch_visible = input_pad_count() == 0;
    else {
        g_touch_visible = 0;
        // Clears the fingers and requests, so nothing held at the moment of switching off stays
        // pressed.
        touch_reset();
    }
}

int input_touch_mode() { return g_touch_mode; }
int input_touch_visible() { return g_touch_visible && g_touch_mode != 2; }
int input_text_on() { return g_text_on; }

void touch_event(const SDL_Event* e, int W, int H) {
    // Must come first: the hit tests below use the rectangles and circles it computes for this
    // window size.
    layout(W, H);
    const SDL_TouchFingerEvent& t = e->tfinger;
    float x = t.x * W, y = t.y * H;
    // Tested before the mode check, so the keyboard toggle works during a name prompt even with
    // touch switched off. The tap gets no finger slot, so its later motion and release find
    // nothing to change.
    if (e->type == SDL_FINGERDOWN && (input_touch_visible() || prompt_open()) && x >= g_kb_x &&
        x <= g_kb_x + g_kb_w && y >= g_kb_y - 0.3f * g_kb_h && y <= g_kb_y + 1.3f * g_kb_h) {
        toggle_text_input();
        return;
    }
    if (g_touch_mode == 2) return;
    // In the other modes any touch brings the overlay back, for instance after a connected
    // controller had hidden it.
    g_touch_visible = 1;
    if (e->type == SDL_FINGERDOWN) finger_down(t.fingerId, x, y, W);
    else if (e->type == SDL_FINGERMOTION) finger_motion(t.fingerId, x, y);
    else if (e->type == SDL_FINGERUP) finger_up(t.fingerId);
    recompute_requests();
}

void touch_key_char(const SDL_Event* e) {
    SDL_Scancode sc = e->key.keysym.scancode;
    // Enter and Backspace are queued here in either case, because SDL's text events don't carry
    // them.
    if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) return queue_char(13);
    if (sc == SDL_SCANCODE_BACKSPACE) return queue_char(8);
    // While text input is active the printable characters arrive through touch_text_event; queuing
    // them here as well would double each one.
    if (SDL_IsTextInputActive()) return;
    bool shift = (e->key.keysym.mod & KMOD_SHIFT) != 0;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) queue_char((shift ? 'A' : 'a') + (sc - SDL_SCANCODE_A));
    else if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) queue_char('1' + (sc - SDL_SCANCODE_1));
    else if (sc == SDL_SCANCODE_0) queue_char('0');
    else if (sc == SDL_SCANCODE_MINUS) queue_char(shift ? '_' : '-');
    else if (sc == SDL_SCANCODE_SPACE) queue_char(' ');
}

void touch_text_event(const SDL_Event* e) {
    for (const char* p = e->text.text; *p && p < e->text.text + sizeof e->text.text; p++) {
        unsigned char c = (unsigned char)*p;
        // The text is UTF-8, and bytes outside printable ASCII are dropped: an accented letter
        // vanishes whole, since each of its bytes is above 127.
        if (c >= 32 && c <= 126) queue_char(c);
    }
}

void touch_deliver() {
    // Waits for an open prompt, because take_char would throw away text queued earlier. It runs
    // once per reset, and '|' stands for Enter: "AB|" queues 65, 66, 13.
    if (!g_autotyped && prompt_open()) {
        const char* text = SDL_getenv("QUORB_AUTOTYPE");
        if (text) {
            g_autotyped = 1;
            for (const char* p = text; *p; p++) queue_char(*p == '|' ? 13 : (unsigned char)*p);
        }
    }
    // The key cell lives in the game image; before the game is loaded (the
    // launcher pumps events too) there is nobody to deliver to.
    if (!g_mem || !gmem_is_committed(INPUT_KEY_CELL, 2)) return;
    // A nonzero cell still holds a character, so the next one stays in the ring instead of
    // overwriting it.
    if (gm_rd16(INPUT_KEY_CELL) != 0) return;
    int c = take_char();
    if (!c) return;
    gm_wr16(INPUT_KEY_CELL, (uint16_t)c);
    if (g_keypress_logged < KEYPRESS_LOG_MAX) {
        g_keypress_logged++;
        SDL_Log("input: KeyPress %d ('%c')", c, c < 32 ? '?' : c);
    }
}

// Takes from the same ring as touch_deliver, so a character goes to one or the other, never both.
int input_pop_char() { return take_char(); }

// Each call moves the closing time forward, so the window stays open while calls come less than
// 600 ms apart.
void input_text_prompt() { g_prompt_until = host_ticks() + PROMPT_OPEN_MS; }

void input_draw_overlay(int W, int H) {
    // Repeated here because drawing may happen before any touch event, or after the window size
    // has changed.
    layout(W, H);
    bool open = prompt_open();
    if (input_touch_visible() || open) {
        float o = g_touch_opacity;
        // During a prompt with the keyboard closed the button pulses between 0.27 and 0.9 opacity,
        // about every 785 ms, whatever the configured opacity.
        if (open) o = g_text_on ? 0.9f : 0.9f * (0.65f + 0.35f * std::sin(host_ticks() * 0.008f));
        float m = 0.06f * g_kb_h;
        gfx_overlay_rect(g_kb_x - m, g_kb_y - m, g_kb_w + 2 * m, g_kb_h + 2 * m, {0, 0, 0, 0.6f * o});
        gfx_rgba body = g_text_on ? gfx_rgba{0.25f, 0.65f, 0.3f, o} : gfx_rgba{0.12f, 0.45f, 0.85f, o};
        gfx_overlay_rect(g_kb_x, g_kb_y, g_kb_w, g_kb_h, body);
        float size = 0.55f * g_kb_h;
        font_draw_centered(g_text_on ? "Fechar teclado" : "Teclado", g_kb_x + g_kb_w / 2,
                           g_kb_y + (g_kb_h - 1.25f * size) / 2, size, {1, 1, 1, std::fmin(1.0f, o + 0.2f)});
    }
    if (!input_touch_visible()) return;
    float A = g_touch_opacity, R = g_stick_r;
    // With no finger on the stick it is drawn at a resting place in the lower left corner.
    float bx = g_stick_active ? g_stick_ox : 1.95f * R, by = g_stick_active ? g_stick_oy : H - 2 * R;
    gfx_overlay_circle(bx, by, 1.03f * R, {0, 0, 0, 0.55f * A}, 0.14f);
    gfx_overlay_circle(bx, by, R, {1, 1, 1, 0.6f * A}, 0.08f);
    float kx = bx, ky = by;
    if (g_stick_active) {
        float dx = g_stick_x - g_stick_ox, dy = g_stick_y - g_stick_oy, d = std::sqrt(dx * dx + dy * dy);
        // The finger may be up to 1.5 radii from the origin, but the knob is drawn no farther than
        // the ring: an offset of 150 with R = 100 is shown as 100.
        if (d > R) dx *= R / d, dy *= R / d;
        kx += dx;
        ky += dy;
    }
    gfx_overlay_circle(kx, ky, 0.5f * R, {0, 0, 0, 0.55f * A}, 0);
    gfx_overlay_circle(kx, ky, 0.45f * R, {1, 1, 1, g_stick_active ? A : 0.6f * A}, 0);
    for (int i = 0; i < INPUT_TOUCH_BUTTONS; i++) {
        const touch_button& b = g_btn[i];
        const button_def& d = TB_DEF[i];
        // Read from the requests rather than the fingers, so the picture matches what
        // recompute_requests last produced.
        bool pressed = g_act_touch[d.action] != 0;
        gfx_overlay_circle(b.x, b.y, 1.04f * b.r, {0, 0, 0, 0.55f * A}, pressed ? 0 : 0.2f);
        gfx_overlay_circle(b.x, b.y, b.r, {d.r, d.g, d.b, pressed ? A : 0.7f * A}, pressed ? 0 : 0.14f);
    }
}
