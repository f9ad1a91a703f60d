// The DirectX shut-down on recording objects: what is released, in which
// order, in a window and in full screen.
#include "lifecycle_kit.h"

using namespace mediat;

namespace {

class Shutdown : public LifecycleTest {
protected:
    uint32_t dd_obj = 0, relay = 0;
    // Static because trace() is static too, so it outlives a test and has to be cleared in SetUp.
    static std::vector<uint32_t> unloaded;

    void SetUp() override {
        LifecycleTest::SetUp();
        unloaded.clear();
        // The label given last becomes the prefix in the call record, as in "ds.Release", so the
        // order can be read by object even though the method is the same.
        gm_wr32(gd::DirectSoundObject, gi_object("ds", {{0x08, "Release", 0}}, 64, "ds"));
        gm_wr32(me + me::PictureSurface, gi_object("pic", {{0x08, "Release", 0}}, 64, "picture"));
        gm_wr32(me + me::MosaicSurface, gi_object("mos", {{0x08, "Release", 0}}, 64, "mosaic"));
        gm_wr32(gd::Direct3DDeviceObject, gi_object("dev", {{0x08, "Release", 0}}, 64, "device"));
        gm_wr32(gd::Direct3DObject, gi_object("d3d", {{0x08, "Release", 0}}, 64, "d3d"));
        gm_wr32(me + me::WindowClipper, gi_object("clip", {{0x08, "Release", 0}}, 64, "clipper"));
        gm_wr32(me + me::BackBuffer, gi_object("back", {{0x08, "Release", 0}}, 64, "back"));
        gm_wr32(me + me::PrimarySurface, gi_object("prim", {{0x08, "Release", 0}}, 64, "primary"));
        // DirectDraw also gets the two calls that hand the display back, so that a call made in
        // the wrong mode shows up in the trace.
        dd_obj = gi_object("ddraw", {{0x08, "Release", 0}, {0x70, "RestoreDisplayMode", 0}, {0x74, "SetCooperativeLevel", 2}},
                           64, "dd");
        gm_wr32(gd::DirectDrawObject, dd_obj);
        gm_wr32(gd::DirectXObject, gi_object("dx", {{0x08, "Release", 0}}, 64, "dx"));
        relay = gi_object("relay", {}, 64, "relay");
        gm_wr32(gd::KeyRelayFormInstance, relay);
        // Unload receives the address of a variable holding the form, and the variable may change
        // later, so the form is read during the call.
        gm_wr32(gd::VbGlobalObject, gi_object("Global", {{0x10, "Unload", 1, 0,
                                                          [this](guest_cpu*, const std::vector<uint32_t>& a) {
                                                              unloaded.push_back(gm_rd32(a[1]));   // the form, at call time
                                                              return 0u;
                                                          }}},
                                              64, "global"));
        gm_wr32(gd::MainWindowHandle, 0x20002);
        gm_wr16(gd::SoundEnabled, 0xFFFF);
    }
    // The recorded calls, Unload with the form it is given.
    static std::vector<std::string> trace() {
        std::vector<std::string> v;
        size_t k = 0;
        for (const gi_call& c : gi_calls()) {
            std::string n = c.name;
            // The k-th Unload in the record belongs to the k-th stored form. at() throws if the
            // two lists ever get out of step.
            if (n == "global.Unload") n += " " + std::to_string(unloaded.at(k++));
            if (n == "dd.SetCooperativeLevel") n += " " + std::to_string(c.args[1]) + " " + std::to_string(c.args[2]);
            if (n.find("Release") != std::string::npos || n.find("Unload") != std::string::npos ||
                n.rfind("dd.", 0) == 0 || n == "CloseOgg")
                v.push_back(n);
        }
        return v;
    }
};

std::vector<uint32_t> Shutdown::unloaded;

// Objects go before the ones they were made from: the device before Direct3D, the surfaces before
// DirectDraw, DirectX last. The main form is unloaded after them all.
TEST_F(Shutdown, WindowedReleasesTheClipperAndKeepsTheDisplay) {
    method(f1::g_004FE710, {}, 1);
    EXPECT_EQ(trace(), (std::vector<std::string>{"CloseOgg", "ds.Release", "picture.Release", "mosaic.Release",
                                                 "device.Release", "d3d.Release", "clipper.Release", "back.Release",
                                                 "primary.Release", "dd.Release", "dx.Release",
                                                 "global.Unload " + std::to_string(me)}));
    // State 10 marks the shut-down, the same value under which presenting treats the display as
    // ready.
    EXPECT_EQ(gm_rd32(gd::GameState), 10u);
    EXPECT_EQ(gm_rd16(gd::SoundEnabled), 0u);
    // The variables are cleared as well as released, so nothing can call through a pointer to an
    // object that is gone.
    for (uint32_t v : {gd::DirectSoundObject, gd::Direct3DDeviceObject, gd::Direct3DObject, gd::DirectDrawObject,
                       gd::DirectXObject})
        EXPECT_EQ(gm_rd32(v), 0u);
    for (uint32_t v : {me::PictureSurface, me::MosaicSurface, me::WindowClipper, me::BackBuffer, me::PrimarySurface})
        EXPECT_EQ(gm_rd32(me + v), 0u);
}

TEST_F(Shutdown, FullScreenRestoresTheDisplayAndUnloadsTheKeyRelayForm) {
    gm_wr16(gd::WindowedMode, 0);
    gm_wr16(gd::SoundEnabled, 0);
    // Entering with the state already at 10 shows that the procedure does not take it as a sign
    // that the work is done.
    gm_wr32(gd::GameState, 10);
    // Kept to show that the full-screen path leaves the clipper field untouched, neither released
    // nor cleared.
    uint32_t clip = gm_rd32(me + me::WindowClipper);
    method(f1::g_004FE710, {}, 1);
    // The display mode is restored after the surfaces go but before DirectDraw itself is released,
    // since both display calls need the object. 131074 is the window handle 0x20002, and the key
    // relay form is unloaded ahead of the main one.
    EXPECT_EQ(trace(), (std::vector<std::string>{"picture.Release", "mosaic.Release", "device.Release", "d3d.Release",
                                                 "back.Release", "primary.Release", "dd.RestoreDisplayMode",
                                                 "dd.SetCooperativeLevel 131074 8", "dd.Release", "dx.Release",
                                                 "global.Unload " + std::to_string(relay),
                                                 "global.Unload " + std::to_string(me)}));
    EXPECT_EQ(gm_rd32(me + me::WindowClipper), clip);
    EXPECT_NE(gm_rd32(gd::DirectSoundObject), 0u);   // sound was off: left as it was
    EXPECT_EQ(gm_rd32(gd::GameState), 10u);
}

}  // namespace
