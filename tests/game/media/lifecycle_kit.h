// Set-up shared by the tests of the DirectX start-up, the display surfaces,
// the shut-down and the error report: the run-time imports they use, the
// Form1 arrays the start-up fills, doubles for the game log (texts kept),
// the desktop height, the input modules and the music library, and Form1's
// built-in members as recording doubles.
#pragma once
#include <string>
#include <vector>
#include "media_fixture.h"
#include "kit/vfs_fixture.h"

namespace mediat {

class LifecycleTest : public MediaTest {
protected:
    std::vector<std::string> logs;
    int32_t desktop_height = 600;
    int16_t joy_flag[2] = {-1, -1};

    void SetUp() override {
        MediaTest::SetUp();
        for (const char* n : {"__vbaStrCmp", "__vbaCastObj", "__vbaVarVargNofree", "__vbaLineInputStr", "__vbaEnd"})
            gi_import(n);
        gi_import("__vbaStrBool", lit::StrBoolSlot);
        gi_declares();
        gi_declare_double("InitOgg", 2);
        gi_declare_double("CloseOgg", 0);
        gi_proc_double(0x5761A0, "log", 1, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            logs.push_back(kit_read_bstr(gm_rd32(a[0])));
            return 0u;
        });
        gi_proc_double(0x577BC0, "desktop", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
            return (uint32_t)desktop_height;
        });
        gi_proc_double(0x577F60, "keyboard", 0);
        gi_proc_double(0x579150, "joysticks", 0, 0, [this](guest_cpu*, const std::vector<uint32_t>&) {
            for (int i = 0; i < 2; i++) gm_wr16(gk_fixed_elem(gd::JoystickFlag, i), (uint16_t)joy_flag[i]);
            return 0u;
        });
        // Form1's built-in members.
        gi_form1_double(GK_FORM_SHOW, "Show", 8);
        gi_form1_double(GK_FORM_2B4, "Form2B4", 0);
        gi_form1_double(0x58, "hWnd", 1, [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[1], 0x10001);
            return 0u;
        });
        gi_form1_double(0x50, "CaptionGet", 1, [](guest_cpu*, const std::vector<uint32_t>& a) {
            gm_wr32(a[1], kit_bstr("Game window"));
            return 0u;
        });
        // The module and Form1 arrays the start-up writes and reads.
        for (uint32_t a : {gd::ForceFeedbackEnabled, gd::JoystickFlag, gd::JoystickPresent, gd::JoystickNames,
                           gd::JoystickGuids})
            gi_declared_array("gd", 0, a);
        gi_declared_array("me", me, me::SinTable);
        gi_declared_array("me", me, me::CosTable);
        gi_declared_array("me", me, me::GreyLevelColours);
        gm_wrf(me + me::Pi, 3.14159265358979f);
        gi_lit_r8(lit::HalfTurnDegrees, 180.0);
        gi_str(gd::AppFolder, "C:\\QUORB\\");
        gi_str(gd::LanguageCode, "xx");
        gm_wr16(gd::LogEnabled, 0xFFFF);
        gm_wr16(gd::WindowedMode, 0xFFFF);
    }
    // Lines of the log from the first holding `text` (-1 when none).
    int log_index(const std::string& text) const {
        for (size_t i = 0; i < logs.size(); i++)
            if (logs[i] == text) return (int)i;
        return -1;
    }
    // The names of the recorded calls that are in `keep`, in call order.
    static std::vector<std::string> calls_among(std::initializer_list<const char*> keep) {
        std::vector<std::string> v;
        for (const std::string& n : gi_call_names())
            for (const char* k : keep)
                if (n == k) v.push_back(n);
        return v;
    }
};

}  // namespace mediat
