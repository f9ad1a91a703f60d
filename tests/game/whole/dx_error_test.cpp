// Start-up on a machine whose DirectDraw gives no Direct3D: the display
// preparation cannot make its device, so it hands the error to the DirectX
// error window, which logs what went wrong, fills its texts and is shown,
// and the run ends with End before any frame is presented.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include "dx7/dx7.h"
#include "dx7/d3d.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"

namespace wgk {
namespace {

class DirectXError : public WholeGameTest {};

TEST_F(DirectXError, NoDirect3DDeviceEndsTheRunThroughTheErrorWindow) {
    g_dx7_hooks.d3d_get = [] { return 0u; };   // GetDirect3D fails: E_FAIL
    max_frames = 50;
    run_end r = run();
    d3d_install();
    // The run ends with End (a normal end of the program) before any frame or stage.
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.exit, 1) << kit_log_text();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(presented(), 0);
    EXPECT_EQ(kit_log_count("<- data"), 0);
    // The device is asked for on the back buffer that was made; the failed calls are the only faults.
    EXPECT_EQ(kit_log_count("jogo> back in video"), 1) << kit_log_text();
    EXPECT_EQ(faults({"HRESULT 0x80004005 em DirectDraw7+0x38", "chamado em Nothing: erro 91"}), std::vector<std::string>{})
        << kit_log_text();
    // The error window: the number (91, the device call on the missing Direct3D object) is in no row of the
    // DirectDraw chain, so it has the unknown number's texts; the context is the language's prefix and the
    // device's message. Its texts go to the log, first the report's two lines.
    const std::string prefix = image_text(0x411880u), context = prefix + image_text(0x411A38u);
    const std::string name = image_text(0x42A2ECu), sep = image_text(0x40FD9Cu), bar = image_text(0x413648u);
    EXPECT_EQ(kit_log_count(("jogo> " + image_text(0x42A2D0u)).c_str()), 1) << kit_log_text();
    const std::string detail = " 91" + bar + bar + context;   // Str of the number, the Err description (none), the context
    EXPECT_EQ(kit_log_count(("jogo> " + name + sep + "91" + sep + detail).c_str()), 1) << kit_log_text();
    EXPECT_EQ(kit_log_count(("vb: ErrorForm.TitleLabel.Caption = \"" + image_text(0x42A304u) + "\"").c_str()), 1);
    EXPECT_EQ(kit_log_count(("vb: ErrorForm.NameLabel.Caption = \"" + name + "\"").c_str()), 1);
    EXPECT_EQ(kit_log_count(("vb: ErrorForm.DetailText.Text = \"" + detail + "\"").c_str()), 1);
    EXPECT_EQ(kit_log_count("vb: ErrorForm.CodeLabel.Caption = \"91\""), 1);
    EXPECT_EQ(kit_log_count("vb: ErrorForm.Show (sem janela no port"), 1);
}

}  // namespace
}  // namespace wgk
