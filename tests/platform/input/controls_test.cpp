// Game controllers (SDL virtual joysticks) and controls.ini.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include "kit/input_kit.h"
#include "kit/kit.h"
#include "platform/input.h"

namespace {

// Drives the input layer from outside: a test hands settings files to init, sets SDL device state
// or sends events, then reads back the 256-entry key state, the getters and the log. VirtualPad
// plays the hardware, and frame carries its state through SDL into input_update before key looks
// at the result. Settings are read during init, so a changed file needs another init. The string
// below is the whole file expected on disk after a start without controls.ini.
const char DEFAULT_CONTROLS_INI[] =
    "; Controles do Quorb Port\n"
    "; [gamepad]: botao_SDL = ACAO. Botoes: a b x y leftshoulder rightshoulder start back guide\n"
    ";   leftstick rightstick dpup dpdown dpleft dpright; gatilhos: lefttrigger righttrigger\n"
    "; Acoes: LEFT UP RIGHT DOWN SHOOT BEAM FORCE FORCEMODE ROTATION SUPERNOVA PAUSE CONFIRM NONE\n"
    "; As teclas de cada acao vem do Key Config do jogo (config.cfg).\n"
    "[gamepad]\n"
    "a=SHOOT\n"
    "x=BEAM\n"
    "b=FORCE\n"
    "y=FORCEMODE\n"
    "rightshoulder=ROTATION\n"
    "leftshoulder=SUPERNOVA\n"
    "righttrigger=SHOOT\n"
    "lefttrigger=BEAM\n"
    "start=PAUSE\n"
    "back=CONFIRM\n"
    "dpleft=LEFT\n"
    "dpup=UP\n"
    "dpright=RIGHT\n"
    "dpdown=DOWN\n"
    "; analogico esquerdo sempre move; zona morta 0.0-0.9\n"
    "deadzone=0.35\n"
    "\n"
    "[touch]\n"
    "; o modo (automatico / sempre / desligado) e escolhido no launcher\n"
    "opacity=0.45\n"
    "scale=1.0\n";

// Binary mode keeps the bytes as they are on disk, which the exact comparison needs. A file that
// can't be opened gives an empty string, not an error.
std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// One virtual game controller, with the raw button and axis numbers SDL's
// mapping gives the standard controls.
struct VirtualPad {
    // Position in SDL's device list, not an instance id, so it holds only while no device before
    // it goes away.
    int device = -1;
    // Borrowed from gc, which owns it: button and axis may be called only between grab and
    // release.
    SDL_Joystick* joy = nullptr;
    SDL_GameController* gc = nullptr;
    bool attach() {
        // Asks for the full set of standard axes and buttons but no hats, so the d-pad consists of
        // buttons and button() can press it too.
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        return device >= 0;
    }
    // After input_init opened it: our own handles on the same device.
    bool grab() {
        // SDL counts the opens of one device, so this shares the controller with the input layer,
        // and release gives back only this reference.
        gc = SDL_GameControllerOpen(device);
        joy = gc ? SDL_GameControllerGetJoystick(gc) : nullptr;
        return joy != nullptr;
    }
    void button(SDL_GameControllerButton b, bool down) {
        SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(gc, b);
        // A fatal assertion leaves only this helper; the calling test carries on with the button
        // unchanged.
        ASSERT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_BUTTON);
        SDL_JoystickSetVirtualButton(joy, bind.value.button, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis a, int v) {
        SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(gc, a);
        ASSERT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_AXIS);
        // v has to lie in -32768 to 32767 to survive the cast. The value reaches the controller at
        // the next SDL update, so call frame before checking keys.
        SDL_JoystickSetVirtualAxis(joy, bind.value.axis, (Sint16)v);
    }
    void release() {
        if (gc) SDL_GameControllerClose(gc);
        gc = nullptr;
    }
};

// SDL has to take over the virtual values first; input_update then builds the keys from them in
// the same frame.
void frame() {
    SDL_GameControllerUpdate();
    input_update();
}

// A pressed key reads 0x80 and a released one 0. The index isn't wrapped, so dik must be 0 to 255.
uint8_t key(int dik) { return input_dik_state()[dik]; }

using Controls = KitInputTest;

TEST_F(Controls, MissingFileIsWrittenByteExact) {
    init(nullptr, nullptr);
    std::string got = slurp(path("controls.ini"));
    EXPECT_EQ(got.size(), 727u);
    EXPECT_EQ(got, DEFAULT_CONTROLS_INI);
    EXPECT_EQ(kit_log_count(("input: criado " + path("controls.ini")).c_str()), 1);
    EXPECT_EQ(controls_bind_count(), 14);
    // The written file reads back to the same settings.
    kit_log_begin();
    // Null arguments leave the folder as it is, so this second start finds the file that the first
    // one wrote.
    init(nullptr, nullptr);
    EXPECT_EQ(controls_bind_count(), 14);
    EXPECT_FLOAT_EQ(input_deadzone(), 0.35f);
    EXPECT_FLOAT_EQ(input_touch_opacity(), 0.45f);
    EXPECT_FLOAT_EQ(input_touch_scale(), 1.0f);
    // Shows that the second start loaded the file instead of creating it again. touch=0 is the
    // default mode, as the written file has no mode line.
    EXPECT_EQ(kit_log_count("input: controls.ini carregado (14 binds, touch=0)"), 1) << kit_log_text();
}

TEST_F(Controls, FileSettingsClampAndBindingsReplace) {
    std::string ini =
        "; mine\n"
        "\n"
        "  [GamePad]  \n"
        "A=beam\n"
        "start = NONE\t\r\n"
        "leftx=SHOOT\n"
        "guide=JUMP\n"
        "deadzone=2\n"
        "no equals sign\n"
        "[touch\n"
        "mode = On\n"
        "[touch]\n"
        "opacity=0\n"
        "scale=big\n"
        "mode=on\n"
        "[other]\n"
        "a=NONE\n";
    init(nullptr, &ini);
    // The 14 defaults stay unless a line changes them: A=beam replaces one action by another, and
    // start=NONE removes one, leaving 13. The a=NONE under [other] doesn't count, or there would
    // be 12.
    EXPECT_EQ(controls_bind_count(), 13);
    // Numbers out of range go to the nearest limit: 2 becomes 0.9 here, and an opacity of 0
    // becomes 0.05.
    EXPECT_FLOAT_EQ(input_deadzone(), 0.9f);
    EXPECT_FLOAT_EQ(input_touch_opacity(), 0.05f);
    // A word such as "big" ends at the lower limit, unlike "nan", which keeps the default of 1.0.
    EXPECT_FLOAT_EQ(input_touch_scale(), 0.5f);
    EXPECT_EQ(input_touch_mode(), 1);
    EXPECT_EQ(kit_log_count("input: controls.ini linha 6 ignorada (leftx=SHOOT)"), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count("input: controls.ini linha 7 ignorada (guide=JUMP)"), 1);
    EXPECT_EQ(kit_log_count("input: controls.ini carregado (13 binds, touch=1)"), 1);
}

// "nan" fails every comparison of a clamp: a value that is not a number keeps
// the default instead of hiding the overlay or freezing the stick.
TEST_F(Controls, NotANumberKeepsTheDefault) {
    std::string ini = "[gamepad]\ndeadzone=nan\n[touch]\nopacity=NaN\nscale=-nan\n";
    init(nullptr, &ini);
    EXPECT_FLOAT_EQ(input_deadzone(), 0.35f);
    EXPECT_FLOAT_EQ(input_touch_opacity(), 0.45f);
    EXPECT_FLOAT_EQ(input_touch_scale(), 1.0f);
    ini = "[gamepad]\ndeadzone=inf\n[touch]\nopacity=-inf\nscale=1e999\n";  // infinities are numbers: clamped
    init(nullptr, &ini);
    EXPECT_FLOAT_EQ(input_deadzone(), 0.9f);
    EXPECT_FLOAT_EQ(input_touch_opacity(), 0.05f);
    EXPECT_FLOAT_EQ(input_touch_scale(), 2.0f);
}

// A folder or a FIFO where a settings file should be is a missing file: it
// is neither read (a FIFO would block for ever) nor replaced.
TEST_F(Controls, FoldersAndFifosInPlaceOfTheFilesAreMissing) {
    // SIGALRM ends the process by default, so a stuck open can't stall the run for longer than a
    // minute.
    alarm(60);  // a blocked open fails the test instead of hanging it
    for (int fifo = 0; fifo < 2; fifo++) {
        for (const char* f : {"config.cfg", "controls.ini", "gamecontrollerdb.txt"}) {
            std::string p = path(f);
            // Clears what an earlier start or the folder pass left, since mkdir and mkfifo fail on
            // an existing name. Errors are ignored because there may be nothing to remove.
            remove(p.c_str());
            rmdir(p.c_str());
            ASSERT_EQ(fifo ? mkfifo(p.c_str(), 0644) : mkdir(p.c_str(), 0755), 0) << p;
        }
        kit_log_begin();
        init(nullptr, nullptr);
        EXPECT_EQ(kit_log_count("input: config.cfg não encontrado, usando teclas padrão"), 1) << kit_log_text();
        EXPECT_EQ(kit_log_count(("input: " + path("controls.ini") + " não é um arquivo; usando os controles padrão").c_str()), 1)
            << kit_log_text();
        EXPECT_EQ(kit_log_count("carregado"), 0);
        EXPECT_EQ(kit_log_count("input: criado"), 0);
        EXPECT_EQ(controls_bind_count(), 14);
        struct stat st;
        // lstat looks at the entry itself, proving that the folder or FIFO is still there and
        // wasn't swapped for a regular file.
        ASSERT_EQ(lstat(path("controls.ini").c_str(), &st), 0);
        EXPECT_EQ(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true);
    }
    // Cancels the timer, which would otherwise end a later test in the same process.
    alarm(0);
}

TEST_F(Controls, DamagedFilesKeepTheDefaults) {
    std::string junk;
    // 131 is odd, so 256 steps in a row give each byte value once, NUL and line breaks included:
    // 0, 131, 6, 137 and so on.
    for (int i = 0; i < 5000; i++) junk.push_back((char)(i * 131 % 256));
    junk += "\n[gamepad]\n" + std::string(1000, '=') + "\n" + std::string(600, 'a') + "=SHOOT\n";
    // The last mapping has a huge button number and no line end, so the reader meets both at the
    // end of the file.
    std::string db = junk + "\n03000000ffff00000000000000000000,broken,a:b999999999,";
    init(nullptr, &junk, &db);
    EXPECT_EQ(controls_bind_count(), 14);
    // Nothing was pressed by the junk.
    input_update();
    for (int i = 0; i < 256; i++) EXPECT_EQ(key(i), 0) << i;
}

TEST_F(Controls, ExtraMappingsAreCounted) {
    std::string db =
        "# extra pads\n"
        "03000000aaaa0000bbbb000000000000,Test Pad,a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux,\n";
    init(nullptr, nullptr, &db);
    EXPECT_EQ(kit_log_count(("input: 1 mapeamentos extras de controle (" + path("gamecontrollerdb.txt") + ")").c_str()), 1)
        << kit_log_text();
}

TEST_F(Controls, VirtualControllerPressesTheConfiguredKeys) {
    // In config.cfg order: LEFT, UP, RIGHT, DOWN, SHOOT, BEAM, FORCE, FORCEMODE, ROTATION,
    // SUPERNOVA. They differ from the default keys, so a pass shows that the pad follows the
    // player's file.
    const uint32_t keys[10] = {0x1E, 0x11, 0x20, 0x1F, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    std::string cfg = kit_config_cfg(keys);
    std::string ini = "[gamepad]\na=BEAM\nstart = NONE\ndeadzone=0.35\n";
    VirtualPad pad;
    ASSERT_TRUE(pad.attach()) << SDL_GetError();
    init(&cfg, &ini);
    ASSERT_EQ(input_pad_count(), 1);
    EXPECT_EQ(kit_log_count("input: controle conectado:"), 1) << kit_log_text();
    ASSERT_TRUE(pad.grab());

    frame();
    for (int i = 0; i < 256; i++) EXPECT_EQ(key(i), 0) << "at rest " << i;

    // a now means BEAM (0x2E here), not SHOOT (0x2D).
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    frame();
    EXPECT_EQ(key(0x2E), 0x80);
    EXPECT_EQ(key(0x2D), 0);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    // start has no action left; back keeps CONFIRM.
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    frame();
    EXPECT_EQ(key(0x01), 0);
    EXPECT_EQ(key(0x1C), 0x80);
    // The release of a had no frame of its own; the one above applied it together with the two new
    // presses.
    EXPECT_EQ(key(0x2E), 0);
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    pad.button(SDL_CONTROLLER_BUTTON_BACK, false);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    frame();
    EXPECT_EQ(key(0x11), 0x80);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);

    // The stick against the dead zone: 0.3 left is nothing, 0.4 is LEFT.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -9830);
    frame();
    EXPECT_EQ(key(0x1E), 0);
    // -13107 / 32768 is about -0.4, past the 0.35 dead zone, while -9830 gives -0.3. Positive Y is
    // down, so 20000, about 0.61, adds DOWN, and both keys are held as a diagonal.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -13107);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 20000);
    frame();
    EXPECT_EQ(key(0x1E), 0x80);
    EXPECT_EQ(key(0x1F), 0x80);
    EXPECT_EQ(key(0x20), 0);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);

    // A trigger pulled fully is its action.
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    frame();
    // The file doesn't mention righttrigger, so it keeps its default SHOOT, here key 0x2D.
    EXPECT_EQ(key(0x2D), 0x80);
    pad.release();
}

TEST_F(Controls, HotPlugLimitsAndTouchVisibility) {
    init(nullptr, nullptr);
    input_set_touch_mode(0);
    EXPECT_EQ(input_touch_visible(), 1);
    // These are list positions that shift when an earlier device goes, which is why the detaching
    // below runs from the last to the first.
    int dev[5];
    for (int i = 0; i < 5; i++) {
        dev[i] = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(dev[i], 0) << SDL_GetError();
    }
    SDL_Event e;
    int added = 0;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_CONTROLLERDEVICEADDED) added++;
        input_handle_event(&e, 1280, 720);
    }
    EXPECT_EQ(added, 5);
    // Five controllers are announced but only four slots exist; the fifth is left unopened.
    EXPECT_EQ(input_pad_count(), 4);
    // A repeated "added" for an open controller takes no second slot.
    input_shutdown();
    controls_open_all(nullptr);
    EXPECT_EQ(input_pad_count(), 4);
    SDL_Event again{};
    again.type = SDL_CONTROLLERDEVICEADDED;
    // For an "added" event, which is a device index; for removals and buttons it is an instance
    // id.
    again.cdevice.which = 0;
    input_handle_event(&again, 1280, 720);
    EXPECT_EQ(input_pad_count(), 4);

    // A button press hides the overlay in automatic mode.
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    input_handle_event(&b, 1280, 720);
    EXPECT_EQ(input_touch_visible(), 0);

    // Unplugging everything shows it again.
    for (int i = 4; i >= 0; i--) SDL_JoystickDetachVirtual(dev[i]);
    while (SDL_PollEvent(&e)) input_handle_event(&e, 1280, 720);
    EXPECT_EQ(input_pad_count(), 0);
    EXPECT_EQ(input_touch_visible(), 1);
    EXPECT_GE(kit_log_count("input: controle desconectado:"), 4);
}

} // namespace
