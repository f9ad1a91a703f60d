// Launcher screen: the model, input and loop of the start menu. Eight items
// (render height, view, filter, sound, language, touch mode, import, play)
// driven by keyboard, game controllers and touch (mouse clicks arrive as
// touch), the intro music with its fades, the importer's progress in the
// status line, the exit animation and the unattended self-test screenshot.
// The settings record is borrowed from start-up and saved at the end.
// Render heights are offered only while the renderer can keep them whole on
// this GPU. The folder chooser runs beside the screen, which keeps drawing
// and answering while it is open. Leaving (or a quit) while an import runs
// closes the chooser or cancels the copy and waits for the worker, so the
// game folder is never left half replaced and no chooser outlives the screen.
// Left out: a folder browser of our own (the desktop's chooser is used).
#include "launcher/launcher.h"
#include "launcher/import.h"
#include "dx7/music.h"
#include "platform/gfx.h"
#include "platform/input.h"
#include "platform/pace.h"

#include <SDL.h>
#include <cmath>
#include <cstdio>
#include <cstring>

// Runs the start menu frame by frame and turns input into changes of the caller's settings.
// launcher_run fills g_ls and points g_lcfg at the settings before anything else, because the
// helpers here and the drawing work through those two globals. In a frame, key and stick steps act
// at once, while confirmations, taps and exit requests wait in one pending action that is carried
// out after the event queue is empty. Import polling, sparks, music volume and drawing follow, so
// the picture shows the state after that frame's input. Leaving is a state with its own animation,
// and the loop returns its value.
const int k_launcher_steps[LAUNCHER_STEPS] = {600, 768, 960, 1080, 1200, 1440, 1800, 2160};

launcher_screen g_ls;
launcher_cfg* g_lcfg = nullptr;
void (*g_launcher_frame_hook)(int frame) = nullptr;

static const char k_intro[] = "C:\\QUORB\\Data\\Sound\\Intro.ogg";

// The screen's time in milliseconds, on the pacing clock that also paces its frames.
static uint32_t now_ms() { return (uint32_t)(pace_now_us() / 1000u); }

// ---------------------------------------------------------------- texts

static const char* const k_labels[2][LAUNCHER_ITEMS] = {
    {"RESOLUÇÃO", "TELA", "FILTRO", "SOM", "IDIOMA", "TOUCH", "IMPORTAR", "Play!"},
    {"RESOLUTION", "SCREEN", "FILTER", "SOUND", "LANGUAGE", "TOUCH", "IMPORT", "Play!"},
};

const char* launcher_label(int item, int lang) {
    if (item < 0 || item >= LAUNCHER_ITEMS) return "";
    // Only 1 picks the English row; any other language value falls back to Portuguese, so the row
    // index stays 0 or 1.
    return k_labels[lang == 1][item];
}

int launcher_step_of(int h) {
    int s = 0;
    // Needs the table in ascending order, since the last height not above h wins. A height of 1000
    // passes 600, 768 and 960 and gives step 2; one below 600 matches nothing and keeps step 0.
    for (int i = 0; i < LAUNCHER_STEPS; i++)
        if (k_launcher_steps[i] <= h) s = i;
    return s;
}

// Climbs from the lowest step and stops at the first one that fails, so every step up to the
// result is usable. Step 0 is never tested and is the answer when nothing higher fits. With
// max_tex 1024, step 3 (1080) fails at the latest, so the result is at most 2; a max_tex of 0 or
// less skips this height test.
int launcher_top_step(int view, int dw, int dh, int max_tex) {
    int top = 0;
    for (int i = 1; i < LAUNCHER_STEPS; i++) {
        gfx_cfg c = {view, k_launcher_steps[i], 1};
        int lw, rw, rh;
        if (max_tex > 0 && k_launcher_steps[i] > max_tex) break;
        if (gfx_sizes_for(&c, dw, dh, max_tex, &lw, &rw, &rh)) break;  // the renderer would cut it down
        top = i;
    }
    return top;
}

void launcher_value(int item, const launcher_cfg* c, int lang, int dw, int dh, char* buf, int size) {
    int en = lang == 1;
    const char* s = "";
    switch (item) {
    case 0: {
        int h = k_launcher_steps[launcher_step_of(c->render_h)];
        // Only view 2 has a width that depends on the display. The stretched view still renders
        // 800 units wide, so 1080 shows as 1440 x 1080 there too.
        int W = c->view == 2 ? gfx_wide_width_for(dw, dh) : 800;
        int w = (int)(h * (double)W / 600.0 + 0.5);
        // Rounds an odd width up to an even one. With W 1067 and height 1080 the product is
        // 1920.6, which rounds to 1921 and becomes 1922.
        w = (w + 1) & ~1;
        snprintf(buf, (size_t)size, "%d x %d%s", w, h, h == 600 ? " (original)" : h >= 2160 ? " (4K)" : "");
        return;
    }
    // Views 1 and 2 share one text, since any non-zero view counts as wide here.
    case 1: s = c->view ? "Widescreen" : "Original 4:3"; break;
    case 2: s = c->smooth == 1 ? (en ? "Smooth" : "Suave") : (en ? "Sharp" : "Nítido"); break;
    case 3: s = c->sound == 1 ? (en ? "On" : "Ligado") : (en ? "Off" : "Desligado"); break;
    case 4: s = c->lang == 1 ? "English" : "Português"; break;
    case 5:
        s = c->touch == 1   ? (en ? "Always on" : "Sempre visível")
            : c->touch == 2 ? (en ? "Off" : "Desligado")
                            : (en ? "Automatic" : "Automático");
        break;
    case 6: s = en ? "Choose folder" : "Escolher pasta"; break;
    default: break;
    }
    // Play has no value, so it arrives here with the empty text and the buffer still ends up a
    // valid string.
    snprintf(buf, (size_t)size, "%s", s);
}

// Returns string literals, so the caller must not free them. View and touch mode pick the text by
// the current setting; the other items have one fixed text per language.
const char* launcher_help(int item, const launcher_cfg* c, int lang) {
    int en = lang == 1;
    switch (item) {
    case 0:
        return en ? "Resolution the game is rendered at before scaling to the screen (up to 4K)."
                  : "Resolução em que o jogo é desenhado antes de ir para a tela (até 4K).";
    case 1:
        if (c->view == 0)
            return en ? "Original aspect ratio, with side bars." : "Proporção original do jogo, com barras laterais.";
        return en ? "Fills the whole screen (image stretched horizontally)."
                  : "Ocupa a tela inteira do aparelho (imagem esticada na horizontal).";
    case 2:
        return en ? "Smooth interpolates when scaling; Sharp keeps the pixels crisp."
                  : "Suave interpola ao escalar; Nítido mantém os pixels marcados.";
    case 3:
        return en ? "Game music and sound effects (replaces the original setup window option)."
                  : "Música e efeitos do jogo (substitui a opção da janela original).";
    case 4:
        return en ? "Language of the game's menus and texts and of this launcher."
                  : "Idioma dos menus e textos do jogo e deste launcher.";
    case 5:
        if (c->touch == 1)
            return en ? "On-screen buttons always visible, even with a gamepad."
                      : "Botões na tela sempre visíveis, mesmo com controle conectado.";
        if (c->touch == 2)
            return en ? "No on-screen controls (use a gamepad or keyboard)."
                      : "Sem controles na tela (use controle ou teclado).";
        return en ? "Shown without a gamepad; hidden with one, but still works when touched."
                  : "Aparece sem controle conectado; com controle, some mas continua funcionando ao tocar.";
    case 6:
        // Folders only: there is no archive reader.
        return en ? "Copies the original Quorb files (the folder installed on the PC) into the app."
                  : "Copia os arquivos originais do Quorb (pasta instalada no PC) para o app.";
    case 7:
        return en ? "Starts the game with these options (they are saved)."
                  : "Começa o jogo com estas opções (ficam salvas).";
    default: return "";
    }
}

int launcher_status(const launcher_screen* s, int pads, char* buf, int size, gfx_rgba* colour) {
    int en = s->lang == 1;
    // Any import state but idle takes over the line, ahead of the gamepad and missing-files texts.
    // A finished import therefore keeps its message on screen, green when done and orange when
    // failed.
    if (s->imp_st != IMPORT_IDLE) {
        snprintf(buf, (size_t)size, "%s", s->imp_msg);
        *colour = s->imp_st == IMPORT_DONE     ? gfx_rgba{0.45f, 1, 0.45f, 1}
                  : s->imp_st == IMPORT_FAILED ? gfx_rgba{1, 0.75f, 0.35f, 1}
                                               : gfx_rgba{0.93f, 0.95f, 0.92f, 1};
        return 1;
    }
    if (s->play_enabled) {
        if (pads > 0) {
            snprintf(buf, (size_t)size, en ? "Gamepad connected (%d)" : "Controle conectado (%d)", pads);
            *colour = gfx_rgba{0.45f, 1, 0.45f, 1};
        } else {
            snprintf(buf, (size_t)size, "%s", en ? "No gamepad: touch controls active" : "Sem controle: controles touch ativos");
            *colour = gfx_rgba{0.7f, 0.74f, 0.7f, 1};
        }
        return 0;
    }
    snprintf(buf, (size_t)size, "%s",
             en ? "Game files not found. Use IMPORT and choose the installed Quorb folder."
                : "Arquivos do jogo não encontrados. Use IMPORTAR e escolha a pasta do Quorb instalado.");
    *colour = gfx_rgba{1, 0.75f, 0.35f, 1};
    return 0;
}

// ---------------------------------------------------------------- model

void launcher_change(launcher_cfg* c, int item, int dir) {
    switch (item) {
    case 0: {
        // The wrap ends at the highest step usable on this display, not at the end of the table.
        // With top 5, a step right from 1440 goes to 600 and a step left from 600 goes to 1440.
        int top = g_ls.top_step;
        int s = launcher_step_of(c->render_h) + dir;
        if (s < 0) s = top;
        else if (s > top) s = 0;
        c->render_h = k_launcher_steps[s];
        break;
    }
    // Toggles between 0 and 1 only. A view of 2 set before the launcher started goes to 0 at the
    // first step and cannot be reached again from here.
    case 1: c->view = c->view == 0 ? 1 : 0; break;
    case 2: c->smooth = c->smooth == 0 ? 1 : 0; break;
    case 3: c->sound = c->sound == 0 ? 1 : 0; break;
    case 4:
        c->lang = c->lang == 0 ? 1 : 0;
        // The screen keeps its own copy of the language for its texts, so both must change
        // together.
        g_ls.lang = c->lang;
        break;
    // The inner remainder can be negative in C++, hence the added 3: from 0 with dir -1 it is -1,
    // then 2, which stays 2.
    case 5: c->touch = (((c->touch + dir) % 3) + 3) % 3; break;
    default: break;
    }
}

// Turns a held stick into single steps, with vertical movement winning over horizontal. A new
// direction fires at once, the next step comes after 380 ms and later ones every 140 ms: a push at
// 1000 ms steps at 1000, 1380 and 1520. Returning to the centre resets the direction, so a second
// push the same way fires at once again.
int launcher_stick(launcher_screen* s, uint32_t now) {
    int dir = LAUNCHER_STICK_NONE;
    if (fabsf(s->stick_y) > 0.6f) dir = s->stick_y < 0 ? LAUNCHER_STICK_UP : LAUNCHER_STICK_DOWN;
    else if (fabsf(s->stick_x) > 0.6f) dir = s->stick_x < 0 ? LAUNCHER_STICK_LEFT : LAUNCHER_STICK_RIGHT;
    if (dir != s->stick_dir) {
        s->stick_dir = dir;
        s->stick_next_ms = now;
        s->stick_first = 1;
    }
    // The signed difference keeps the comparison right when the 32-bit millisecond counter wraps
    // round to zero.
    if (dir == LAUNCHER_STICK_NONE || (int32_t)(now - s->stick_next_ms) < 0) return LAUNCHER_STICK_NONE;
    s->stick_next_ms = now + (s->stick_first ? 380 : 140);
    s->stick_first = 0;
    return dir;
}

// Top left corner of an item in a grid of two columns and four rows, filled downward. Item 6 is
// column 1, row 2, so it lies at 414, 274.
static void origin(int item, float* x, float* y) {
    *x = 22 + 392.0f * (item / 4);
    *y = 150 + 62.0f * (item % 4);
}

// Tests the grid items and then the Play button, which has its own rectangle instead of a grid
// cell. The outputs are written only on a hit, so callers must check the result before reading
// them.
int launcher_hit(float lx, float ly, int* item, int* dir, int* confirmed) {
    for (int i = 0; i <= LAUNCHER_IMPORT; i++) {
        float ox, oy;
        origin(i, &ox, &oy);
        // The left 186 units are the label, and a tap there counts as a confirmation stepping
        // forward.
        if (lx >= ox && lx < ox + 186 && ly >= oy && ly < oy + 56) {
            *item = i;
            *dir = 1;
            *confirmed = 1;
            return 1;
        }
        // The value strip is split in the middle, left half back and right half forward. For item
        // 0 it runs from x 208 to 404 with the middle at 306, so a tap at 250 gives -1. It does
        // not confirm, which is why a tap here on the import item only selects it.
        if (lx >= ox + 186 && lx < ox + 382 && ly >= oy + 4 && ly < oy + 44) {
            *item = i;
            *dir = lx < ox + 186 + 98 ? -1 : 1;
            *confirmed = 0;
            return 1;
        }
    }
    if (lx >= 262.78f && lx < 547.22f && ly >= 396 && ly < 458) {
        *item = LAUNCHER_PLAY;
        *dir = 1;
        *confirmed = 1;
        return 1;
    }
    return 0;
}

// Gives the point where sparks start for a selected item, 17 right and 20 below its corner. Play
// needs its own numbers because it lies outside the grid.
static void selection_point(int item, float* x, float* y) {
    if (item == LAUNCHER_PLAY) {
        *x = 279.78f;
        *y = 416;
        return;
    }
    origin(item, x, y);
    *x += 17;
    *y += 20;
}

// ---------------------------------------------------------------- loop

static void music_start() {
    // A result of 0 means the music started. On failure the flag stays 0 and the loop leaves the
    // volume alone, so the screen simply runs silent.
    g_ls.music_on = snd_host_music(k_intro, 1) == 0;
    // Starts silent; the volume step in launcher_run then fades it in.
    g_ls.volume = 0;
    if (g_ls.music_on) snd_host_music_volume(0);
}

static void music_stop() {
    snd_host_music_stop();
    g_ls.music_on = 0;
}

// Adding the item count keeps the sum from going negative: up from item 0 gives 7, which is Play.
static void move_selection(int d) { g_ls.selected = (g_ls.selected + d + LAUNCHER_ITEMS) % LAUNCHER_ITEMS; }

static void side_step(int d) {
    if (g_ls.selected <= LAUNCHER_IMPORT) launcher_change(g_lcfg, g_ls.selected, d);
}

// Polls the chooser and the worker while an import is running; on success
// the imported copy becomes the game folder and the art is reloaded from it.
static void poll_import(const char* autotest) {
    import_poll();
    char msg[LAUNCHER_MSG];
    int st = import_state(msg, sizeof msg);
    if (st == IMPORT_IDLE) return;
    // Both buffers are LAUNCHER_MSG bytes. The copy is taken before import_reset, so the text
    // outlives the importer's own state.
    memcpy(g_ls.imp_msg, msg, sizeof msg);
    if (st >= IMPORT_DONE) {
        import_reset();
        if (st == IMPORT_DONE) {
            // A finished copy is not yet a usable game: Play is unlocked and the art replaced only
            // if this check finds the files.
            int ok = port_after_import();
            SDL_Log("launcher: importação concluída (%s), arquivos %s", g_ls.imp_msg, ok ? "ok" : "AINDA FALTANDO");
            if (ok) {
                // The old textures are freed before the new art is loaded into their place.
                launcher_assets_free();
                launcher_assets_load();
                if (!autotest && g_lcfg->sound == 1 && !g_ls.music_on) music_start();
                launcher_spark_burst(376.26f, 416, 80, 420);
                g_ls.play_enabled = 1;
                g_ls.selected = LAUNCHER_PLAY;
            } else {
                snprintf(g_ls.imp_msg, sizeof g_ls.imp_msg, "%s", "Cópia feita, mas Data\\Zevovuro.kpa não foi encontrado");
                // Turned into a failure so that the status line shows the replaced message in the
                // warning colour instead of green.
                st = IMPORT_FAILED;
            }
        }
    }
    // Storing a finished state also ends the polling, since the loop calls this function only
    // while choosing or copying.
    g_ls.imp_st = st;
}

int launcher_run(SDL_Window* win, launcher_cfg* cfg, const char* ini_path, int has_game, const char* game_dir,
                 const char* autotest) {
    (void)game_dir;
    g_lcfg = cfg;
    memset(&g_ls, 0, sizeof g_ls);
    // Must follow the memset, because 0 would already mean leaving with the exit result.
    g_ls.leaving = -1;
    g_ls.play_enabled = has_game != 0;
    g_ls.selected = g_ls.play_enabled ? LAUNCHER_PLAY : 0;
    SDL_GL_GetDrawableSize(win, &g_ls.dw, &g_ls.dh);
    g_ls.top_step = launcher_top_step(cfg->view, g_ls.dw, g_ls.dh, gfx_max_texture());
    // Lowers a stored height that this display cannot keep whole. It changes the caller's record,
    // so the lower height is also what gets saved at the end.
    if (cfg->render_h > k_launcher_steps[g_ls.top_step]) cfg->render_h = k_launcher_steps[g_ls.top_step];
    g_ls.lang = cfg->lang;
    launcher_rand_seed((uint32_t)SDL_GetPerformanceCounter());
    launcher_assets_load();
    if (g_ls.play_enabled && !autotest && cfg->sound == 1) music_start();
    // With this variable set, an import begins without any input. Copying its state here is what
    // makes the loop poll it from the first frame.
    if (getenv("QUORB_IMPORT_FROM")) {
        import_start(nullptr);
        g_ls.imp_st = import_state(g_ls.imp_msg, sizeof g_ls.imp_msg);
    }
    // The clock starts after the art is loaded, so loading time does not eat into the opening
    // animation.
    g_ls.start_ms = g_ls.prev_ms = now_ms();

    int result = 0;
    pace_state pace = {0};
    for (;; g_ls.frames++) {
        if (g_launcher_frame_hook) g_launcher_frame_hook(g_ls.frames);
        SDL_GL_GetDrawableSize(win, &g_ls.dw, &g_ls.dh);
        uint32_t now = now_ms();
        // Worked out again every frame, because both the view setting and the window size can
        // change while the menu is open.
        g_ls.top_step = launcher_top_step(cfg->view, g_ls.dw, g_ls.dh, gfx_max_texture());
        float s, ox, oy;
        launcher_layout(g_ls.dw, g_ls.dh, &s, &ox, &oy);

        int sel0 = g_ls.selected, quit = 0;
        int act = -1, act_dir = 1, confirmed = 0;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // During the exit animation events are still taken off the queue but ignored, a quit
            // included; the loop then ends by itself with the result already chosen.
            if (g_ls.leaving >= 0) continue;
            switch (e.type) {
            case SDL_QUIT: quit = 1; break;
            case SDL_KEYDOWN:
                switch (e.key.keysym.scancode) {
                case SDL_SCANCODE_RETURN:
                case SDL_SCANCODE_SPACE:
                case SDL_SCANCODE_KP_ENTER:
                    act = g_ls.selected;
                    act_dir = 1;
                    confirmed = 1;
                    break;
                case SDL_SCANCODE_ESCAPE:
                // The exit request is number 8, one past the last item, so it can share act with
                // the item numbers.
                case SDL_SCANCODE_AC_BACK: act = LAUNCHER_EXIT; break;
                case SDL_SCANCODE_RIGHT: side_step(1); break;
                case SDL_SCANCODE_LEFT: side_step(-1); break;
                case SDL_SCANCODE_DOWN: move_selection(1); break;
                case SDL_SCANCODE_UP: move_selection(-1); break;
                default: break;
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_A:
                    act = g_ls.selected;
                    act_dir = 1;
                    confirmed = 1;
                    break;
                case SDL_CONTROLLER_BUTTON_START:
                    // Start asks for Play whatever item is selected.
                    act = LAUNCHER_PLAY;
                    confirmed = 1;
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP: move_selection(-1); break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: move_selection(1); break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: side_step(-1); break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: side_step(1); break;
                default: break;
                }
                break;
            case SDL_CONTROLLERAXISMOTION:
                // Only the position is stored here. A stick held still sends no further events, so
                // the repeat is worked out once per frame by launcher_stick.
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) g_ls.stick_x = e.caxis.value / 32767.0f;
                else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) g_ls.stick_y = e.caxis.value / 32767.0f;
                break;
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED: input_handle_event(&e, g_ls.dw, g_ls.dh); break;
            case SDL_FINGERDOWN: {
                // A window without a usable size has no scale, and the next line divides by it.
                if (s <= 0) break;
                // SDL gives finger positions as 0 to 1 of the window; they become pixels and then
                // layout units. With a width of 1600, scale 1.5 and offset 200, x 0.5 is pixel 800
                // and unit 400.
                float lx = (e.tfinger.x * g_ls.dw - ox) / s, ly = (e.tfinger.y * g_ls.dh - oy) / s;
                int item, dir, conf;
                if (launcher_hit(lx, ly, &item, &dir, &conf)) {
                    g_ls.selected = item;
                    act = item;
                    act_dir = dir;
                    confirmed |= conf;
                }
                break;
            }
            default: break;
            }
        }

        float t = (now - g_ls.start_ms) / 1000.0f;
        float dt = (now - g_ls.prev_ms) / 1000.0f;
        // Caps the step at 50 ms, so that a stalled frame does not make the sparks and the fade
        // jump.
        if (dt > 0.05f) dt = 0.05f;
        g_ls.prev_ms = now;
        // Taken before the action is handled, so the frame that starts the exit still draws with
        // -1 and the animation begins on the next one.
        float tl = g_ls.leaving >= 0 ? (now - g_ls.leave_ms) / 1000.0f : -1;

        if (g_ls.leaving < 0) {
            switch (launcher_stick(&g_ls, now)) {
            case LAUNCHER_STICK_UP: move_selection(-1); break;
            case LAUNCHER_STICK_DOWN: move_selection(1); break;
            case LAUNCHER_STICK_LEFT: side_step(-1); break;
            case LAUNCHER_STICK_RIGHT: side_step(1); break;
            default: break;
            }
        }
        // Compares with the selection at the start of the frame, so several moves in one frame
        // give one burst, at the final item.
        if (g_ls.selected != sel0) {
            float x, y;
            selection_point(g_ls.selected, &x, &y);
            launcher_spark_burst(x, y, 10, 160);
        }

        // While an import is busy, Import and Play are swallowed below, but the settings can still
        // be changed and the exit still works.
        int busy = g_ls.imp_st == IMPORT_CHOOSING || g_ls.imp_st == IMPORT_COPYING;
        if (act == LAUNCHER_IMPORT && confirmed && !busy) {
            float x, y;
            origin(LAUNCHER_IMPORT, &x, &y);
            launcher_spark_burst(x + 113.48f, y + 20, 30, 260);
            import_reset();
            import_start(nullptr);  // opens the desktop's folder chooser beside the screen
            g_ls.imp_st = import_state(g_ls.imp_msg, sizeof g_ls.imp_msg);
            // Restarts the frame clock, so time spent starting the import is not counted in the
            // next dt.
            g_ls.prev_ms = now_ms();
        } else if (busy && (act == LAUNCHER_IMPORT || act == LAUNCHER_PLAY)) {
            // nothing while the copy runs
        } else if (act == LAUNCHER_PLAY && g_ls.play_enabled) {
            launcher_spark_burst(376.26f, 416, 60, 380);
            // Sets both the animation state and the value that launcher_run will return, here 1
            // for play and below 0 for exit.
            g_ls.leaving = 1;
            g_ls.leave_ms = now;
        } else if (act == LAUNCHER_EXIT) {
            g_ls.leaving = 0;
            g_ls.leave_ms = now;
        } else if (act >= 0 && act <= LAUNCHER_IMPORT) {
            launcher_change(cfg, act, act_dir);
            if (act != LAUNCHER_IMPORT) {
                float x, y;
                origin(act, &x, &y);
                // Places the burst at the end of the value strip that matches the direction of the
                // step.
                launcher_spark_burst(x + (act_dir < 0 ? 200 : 368), y + 16, 14, 200);
            }
            // The intro comes from the game's files, so switching sound on starts it only when
            // they are present.
            if (!autotest && act == 3 && g_ls.play_enabled) {
                if (cfg->sound == 1) music_start();
                else music_stop();
            }
        }

        // Reads the state again instead of using busy, so an import started in this very frame is
        // polled at once.
        if (g_ls.imp_st == IMPORT_CHOOSING || g_ls.imp_st == IMPORT_COPYING) poll_import(autotest);

        // After the opening, each frame has a 6 percent chance of two idle sparks, about 3 or 4
        // times a second at 60 frames.
        if (t > 1.3f && g_ls.leaving < 0 && launcher_rand01() < 0.06) {
            float x, y;
            selection_point(g_ls.selected, &x, &y);
            launcher_spark_burst(x, y, 2, 120);
        }
        launcher_spark_update(dt);

        if (g_ls.music_on) {
            float target = g_ls.leaving < 0 ? 0.8f : 0.0f;
            float rate = g_ls.leaving < 0 ? 1.2f : 5.0f;
            // Moves the volume a fraction of the remaining way each frame, so it eases towards its
            // target. At dt 0.05 the fade-in goes from 0 to 0.048, while the faster fade-out goes
            // from 0.8 to 0.6.
            float k = dt * rate;
            g_ls.volume += (k < 1 ? k : 1) * (target - g_ls.volume);
            snd_host_music_volume(g_ls.volume);
        }

        launcher_draw(t, tl);

        // The self-test waits 3 seconds and takes its picture before the swap, since the back
        // buffer's contents are undefined afterwards. It returns 1 even if saving fails; the
        // failure is only logged.
        if (autotest && t > 3) {
            int r = gfx_save_window_bmp(g_ls.dw, g_ls.dh, autotest);
            SDL_Log("autoteste launcher: %s -> %s", autotest, r == 0 ? "ok" : SDL_GetError());
            gfx_flush();
            SDL_GL_SwapWindow(win);
            result = 1;
            break;
        }
        gfx_flush();
        SDL_GL_SwapWindow(win);
        pace_frame_end(&pace);
        // A quit ends the loop after this frame without the exit animation, and its 0 wins over a
        // Play chosen in the same frame.
        if (quit) {
            result = 0;
            break;
        }
        if (g_ls.leaving >= 0 && tl > 0.6f) {
            result = g_ls.leaving;
            break;
        }
    }

    // An open chooser is ended and reaped; an import still copying is
    // cancelled at its next file and waited for: the old copy stays whole
    // and the staging folder goes.
    import_shutdown();
    if (g_ls.music_on) music_stop();
    launcher_assets_free();
    // Settings are saved on exit as well as on play. The self-test skips this, so it leaves the
    // user's file alone.
    if (!autotest) launcher_save(cfg, ini_path);
    return result;
}
