// Game controllers through SDL's game-controller layer and the "controls.ini"
// file that binds their buttons and triggers to the host actions; the same
// file carries the stick dead zone and the touch overlay settings. A missing
// file is written with the defaults so the user has something to edit. Only
// the left stick moves (always); the right stick is not read, and there is
// no rumble here (the emulated DirectInput has no joystick).
#include "platform/input.h"
#include "machine/hostfile.h"
#include <SDL2/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

// The settings' defaults, also what a value that is not a number reads as.
static constexpr float INPUT_DEADZONE_DEFAULT = 0.35f, INPUT_OPACITY_DEFAULT = 0.45f, INPUT_SCALE_DEFAULT = 1.0f;

// 0 is automatic, 1 on, 2 off. Only at 0 does the code here change g_touch_visible: controller use
// hides the overlay, and losing the last controller shows it again.
int g_touch_mode;
int g_touch_visible;
float g_touch_opacity = INPUT_OPACITY_DEFAULT;
float g_touch_scale = INPUT_SCALE_DEFAULT;

namespace {

// id is an SDL button or an SDL axis, as is_axis tells. The two numberings overlap (4 is both the
// back button and the left trigger), so a bind is identified by both fields together.
struct pad_bind { int is_axis; int id; int action; };
struct default_bind { const char* control; int action; };

enum {
    LINE_MAX_READ = 256,        // 255 characters and the terminator
    SECTION_MAX = 31,
    TRIGGER_DOWN = 16383,       // half of the trigger's range
};

// Feeds both controls_reset and write_defaults, so a newly written file matches the built-in
// binds. Two controls may share an action, as "a" and "righttrigger" do.
const default_bind DEFAULT_PAD[] = {
    {"a", ACT_SHOOT}, {"x", ACT_BEAM}, {"b", ACT_FORCE}, {"y", ACT_FORCEMODE},
    {"rightshoulder", ACT_ROTATION}, {"leftshoulder", ACT_SUPERNOVA},
    {"righttrigger", ACT_SHOOT}, {"lefttrigger", ACT_BEAM},
    {"start", ACT_PAUSE}, {"back", ACT_CONFIRM},
    {"dpleft", ACT_LEFT}, {"dpup", ACT_UP}, {"dpright", ACT_RIGHT}, {"dpdown", ACT_DOWN},
};
enum { DEFAULT_PAD_COUNT = sizeof DEFAULT_PAD / sizeof DEFAULT_PAD[0] };

// The section header has to stay last: the control lines written after it belong to that section.
const char* const DEFAULT_HEAD[] = {
    "; Controles do Quorb Port",
    "; [gamepad]: botao_SDL = ACAO. Botoes: a b x y leftshoulder rightshoulder start back guide",
    ";   leftstick rightstick dpup dpdown dpleft dpright; gatilhos: lefttrigger righttrigger",
    "; Acoes: LEFT UP RIGHT DOWN SHOOT BEAM FORCE FORCEMODE ROTATION SUPERNOVA PAUSE CONFIRM NONE",
    "; As teclas de cada acao vem do Key Config do jogo (config.cfg).",
    "[gamepad]",
};
// deadzone comes first because it still belongs to [gamepad]; parse_line does not look for it
// under [touch]. The numbers are plain text and must be kept in step with the INPUT_ defaults by
// hand.
const char* const DEFAULT_TAIL[] = {
    "; analogico esquerdo sempre move; zona morta 0.0-0.9",
    "deadzone=0.35",
    "",
    "[touch]",
    "; o modo (automatico / sempre / desligado) e escolhido no launcher",
    "opacity=0.45",
    "scale=1.0",
};

// Entries 0 to g_nbinds - 1 are live, with each control there at most once. Their order means
// nothing, since a removal moves the last entry into the gap.
pad_bind g_binds[INPUT_MAX_BINDS];
int g_nbinds;
float g_deadzone = INPUT_DEADZONE_DEFAULT;
// Each non-null slot owns an open SDL handle; null marks a free slot. Gaps are normal after a
// disconnect, so loops go over the whole array.
SDL_GameController* g_pads[INPUT_MAX_PADS];

float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// A setting's number; "nan" would pass every clamp (each comparison is false),
// so a value that is not a number keeps the default.
float number_or(const char* value, float def) {
    double d = strtod(value, nullptr);
    return std::isnan(d) ? def : (float)d;
}

// Strips leading and trailing blanks (and line ends) in place.
char* trim(char* s) {
    while (*s == ' ' || *s == '\t') s++;
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = 0;
    // The result points into the caller's buffer, past the leading blanks, so it must be used in
    // place of s and lives no longer than that buffer.
    return s;
}

// Writes only the file; the binds and settings in memory stay as they were.
void write_defaults(const char* path) {
    // Anything already there (a folder, a FIFO) is left alone.
    struct stat st;
    // lstat judges the name itself, so a symbolic link also counts as not regular and is not
    // written through. When nothing is there lstat fails and the file is created.
    if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        SDL_Log("input: %s não é um arquivo; usando os controles padrão", path);
        return;
    }
    FILE* f = fopen(path, "wb");
    if (!f) return;
    for (const char* l : DEFAULT_HEAD) fprintf(f, "%s\n", l);
    for (int i = 0; i < DEFAULT_PAD_COUNT; i++)
        fprintf(f, "%s=%s\n", DEFAULT_PAD[i].control, input_action_name(DEFAULT_PAD[i].action));
    for (const char* l : DEFAULT_TAIL) fprintf(f, "%s\n", l);
    fclose(f);
    SDL_Log("input: criado %s", path);
}

// Lines before the first header or in an unknown section are dropped silently. In [gamepad] every
// key except deadzone is taken as a control name.
void parse_line(const char* section, char* key, char* value, int lineno) {
    if (SDL_strcasecmp(section, "gamepad") == 0) {
        if (SDL_strcasecmp(key, "deadzone") == 0) {
            // The 0.9 ceiling keeps the stick usable: controls_poll wants a reading strictly above
            // the dead zone, so at 1.0 a full tilt to the right (1.0) would not count.
            g_deadzone = clampf(number_or(value, INPUT_DEADZONE_DEFAULT), 0.0f, 0.9f);
        } else if (controls_bind(key, value) != 0) {
            SDL_Log("input: controls.ini linha %d ignorada (%s=%s)", lineno, key, value);
        }
    } else if (SDL_strcasecmp(section, "touch") == 0) {
        if (SDL_strcasecmp(key, "mode") == 0) {
            // Any word other than "on" or "off" selects automatic.
            g_touch_mode = SDL_strcasecmp(value, "on") == 0 ? 1 : SDL_strcasecmp(value, "off") == 0 ? 2 : 0;
        } else if (SDL_strcasecmp(key, "opacity") == 0) {
            g_touch_opacity = clampf(number_or(value, INPUT_OPACITY_DEFAULT), 0.05f, 1.0f);
        } else if (SDL_strcasecmp(key, "scale") == 0) {
            g_touch_scale = clampf(number_or(value, INPUT_SCALE_DEFAULT), 0.5f, 2.0f);
        }
    }
}

// Returns the slot that holds the controller, whether newly opened or already open, or -1 when it
// is no game controller, fails to open or finds no free slot.
int open_pad(int device) {
    if (!SDL_IsGameController(device)) return -1;
    // SDL reports the controllers present at start-up again as "added"
    // events; opening them a second time would waste slots.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    // Compares instance ids because a device index can change as controllers come and go, while
    // the instance id stays with one connection.
    for (int i = 0; i < INPUT_MAX_PADS; i++)
        if (g_pads[i] && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_pads[i])) == id) return i;
    for (int i = 0; i < INPUT_MAX_PADS; i++) {
        if (g_pads[i]) continue;
        g_pads[i] = SDL_GameControllerOpen(device);
        // The failed open stored null, so the slot is still free.
        if (!g_pads[i]) return -1;
        const char* name = SDL_GameControllerName(g_pads[i]);
        SDL_Log("input: controle conectado: %s", name ? name : "?");
        return i;
    }
    return -1;
}

// Takes an instance id, not a device index; an id that matches no slot closes nothing.
void close_pad_id(SDL_JoystickID id) {
    for (int i = 0; i < INPUT_MAX_PADS; i++) {
        if (!g_pads[i]) continue;
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_pads[i])) != id) continue;
        const char* name = SDL_GameControllerName(g_pads[i]);
        SDL_Log("input: controle desconectado: %s", name ? name : "?");
        SDL_GameControllerClose(g_pads[i]);
        g_pads[i] = nullptr;
    }
    // Must follow the loop: the slot has to be null before input_pad_count can reach 0.
    if (g_touch_mode == 0 && input_pad_count() == 0) g_touch_visible = 1;
}

} // namespace

// Adds, changes or, with ACT_NONE, removes the bind of one control. An unknown action or control
// returns -1 before the table is touched.
int controls_bind(const char* control, const char* action) {
    int act = input_action_by_name(action);
    if (act == -1) return -1;
    // The file compares names without case; SDL's names are lower case.
    char name[LINE_MAX_READ];
    SDL_strlcpy(name, control ? control : "", sizeof name);
    for (char* p = name; *p; p++) *p = (char)SDL_tolower((unsigned char)*p);
    int is_axis = 0, id = SDL_GameControllerGetButtonFromString(name);
    if (id == SDL_CONTROLLER_BUTTON_INVALID) {
        id = SDL_GameControllerGetAxisFromString(name);
        // SDL also knows the stick axes, such as "leftx", but only the triggers may be bound. A
        // name SDL does not know gives the invalid axis and is refused here too.
        if (id != SDL_CONTROLLER_AXIS_TRIGGERLEFT && id != SDL_CONTROLLER_AXIS_TRIGGERRIGHT) return -1;
        is_axis = 1;
    }
    for (int i = 0; i < g_nbinds; i++) {
        if (g_binds[i].is_axis != is_axis || g_binds[i].id != id) continue;
        // Fills the gap with the last entry: removing index 3 of 14 copies entry 13 into it and
        // leaves 13. The early return matters, as the table has just changed under the loop.
        if (act == ACT_NONE) g_binds[i] = g_binds[--g_nbinds];
        else g_binds[i].action = act;
        return 0;
    }
    if (act != ACT_NONE && g_nbinds < INPUT_MAX_BINDS) g_binds[g_nbinds++] = {is_axis, id, act};
    return 0;
}

int controls_bind_count() { return g_nbinds; }

// Emptying the table comes first, because controls_bind replaces only the same control and would
// keep other old binds. Open controllers and g_touch_visible are not touched.
void controls_reset() {
    g_nbinds = 0;
    g_deadzone = INPUT_DEADZONE_DEFAULT;
    g_touch_mode = 0;
    g_touch_opacity = INPUT_OPACITY_DEFAULT;
    g_touch_scale = INPUT_SCALE_DEFAULT;
    for (int i = 0; i < DEFAULT_PAD_COUNT; i++)
        controls_bind(DEFAULT_PAD[i].control, input_action_name(DEFAULT_PAD[i].action));
}

// Applies the file on top of the current state without resetting it, so a control or setting the
// file leaves out keeps its value. When the file cannot be opened, the values in force simply
// stay.
void controls_load(const char* path) {
    if (!path) return;
    // A folder or FIFO in its place is a missing file (and is not replaced).
    FILE* f = hostfile_open(path, "rb", nullptr);
    if (!f) {
        write_defaults(path);
        return;
    }
    char line[LINE_MAX_READ];
    char section[SECTION_MAX + 1] = "";
    int lineno = 0;
    while (fgets(line, sizeof line, f)) {
        lineno++;
        char* s = trim(line);
        if (!*s || *s == '#' || *s == ';') continue;
        if (*s == '[') {
            char* end = strchr(s, ']');
            // A header without its closing bracket is skipped, and the previous section stays
            // current.
            if (!end) continue;
            // For "[touch]" the bracket is at offset 6, giving a length of 5. Longer names are cut
            // to SECTION_MAX, which leaves room for the terminator.
            size_t n = (size_t)(end - s - 1);
            if (n > SECTION_MAX) n = SECTION_MAX;
            memcpy(section, s + 1, n);
            section[n] = 0;
            continue;
        }
        // Splits at the first equals sign, so any later one stays in the value.
        char* eq = strchr(s, '=');
        if (!eq) continue;
        *eq = 0;
        parse_line(section, trim(s), trim(eq + 1), lineno);
    }
    fclose(f);
    SDL_Log("input: controls.ini carregado (%d binds, touch=%d)", g_nbinds, g_touch_mode);
}

// The extra mappings must be added before the controllers are opened, since SDL_IsGameController
// accepts only devices that have a mapping. A null path skips that step.
void controls_open_all(const char* gamecontrollerdb) {
    if (gamecontrollerdb) {
        FILE* f = hostfile_open(gamecontrollerdb, "rb", nullptr);
        // SDL_TRUE hands f to the RWops, and the argument 1 below makes SDL close the RWops after
        // reading. f is therefore closed by hand only when no RWops was made.
        SDL_RWops* rw = f ? SDL_RWFromFP(f, SDL_TRUE) : nullptr;
        if (f && !rw) fclose(f);
        if (rw) {
            int n = SDL_GameControllerAddMappingsFromRW(rw, 1);
            if (n > 0) SDL_Log("input: %d mapeamentos extras de controle (%s)", n, gamecontrollerdb);
        }
    }
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++) open_pad(i);
}

void controls_event(const SDL_Event* e) {
    switch (e->type) {
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device, which is a device index; for a removed one it is the instance id,
        // hence the two different helpers.
        open_pad(e->cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        close_pad_id(e->cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (g_touch_mode == 0) g_touch_visible = 0;
        break;
    default:
        break;
    }
}

void controls_poll() {
    // The state is rebuilt on every poll. Below, entries are only ever set to 1, so any control on
    // any controller can hold an action and none can cancel another.
    memset(g_act_pad, 0, sizeof g_act_pad);
    for (int p = 0; p < INPUT_MAX_PADS; p++) {
        SDL_GameController* c = g_pads[p];
        if (!c) continue;
        for (int i = 0; i < g_nbinds; i++) {
            const pad_bind& b = g_binds[i];
            // A trigger runs from 0 to 32767 and counts as pressed from 16384 on.
            bool on = b.is_axis ? SDL_GameControllerGetAxis(c, (SDL_GameControllerAxis)b.id) > TRIGGER_DOWN
                                : SDL_GameControllerGetButton(c, (SDL_GameControllerButton)b.id) != 0;
            if (on) g_act_pad[b.action] = 1;
        }
        float x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0f;
        float y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0f;
        // With the default dead zone of 0.35, a raw value of 11468 (0.34999) is still at rest and
        // 11469 (0.35002) moves. The axes are tested separately, so a diagonal sets two
        // directions.
        if (x < -g_deadzone) g_act_pad[ACT_LEFT] = 1;
        if (x > g_deadzone) g_act_pad[ACT_RIGHT] = 1;
        // SDL's vertical axis is negative towards the top.
        if (y < -g_deadzone) g_act_pad[ACT_UP] = 1;
        if (y > g_deadzone) g_act_pad[ACT_DOWN] = 1;
        if (g_touch_mode == 0 && (x < -g_deadzone || x > g_deadzone || y < -g_deadzone || y > g_deadzone))
            g_touch_visible = 0;
    }
}

// Clearing the slots makes a repeated call harmless and lets open_pad use them again. Unlike a
// disconnect, this leaves the touch overlay's visibility alone.
void controls_close_all() {
    for (int i = 0; i < INPUT_MAX_PADS; i++) {
        if (g_pads[i]) SDL_GameControllerClose(g_pads[i]);
        g_pads[i] = nullptr;
    }
}

int input_pad_count() {
    int n = 0;
    for (int i = 0; i < INPUT_MAX_PADS; i++) n += g_pads[i] != nullptr;
    return n;
}

float input_deadzone() { return g_deadzone; }
float input_touch_opacity() { return g_touch_opacity; }
float input_touch_scale() { return g_touch_scale; }
