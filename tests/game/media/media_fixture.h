// Shared set-up of the media-layer tests: a fresh machine with the run-time
// imports these procedures use, Form1 with a zeroed Static block, the
// emulated DirectX 7 (DirectX7 and DirectDraw7 objects, surfaces made through
// CreateSurface), the colour-packing literals, a sprite table builder,
// recording doubles for the angle lookups and a recording Direct3D device
// (the kit's doubles).
#pragma once
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "kit/dx7_kit.h"
#include "kit/vbimage.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "dx7/classes.h"
#include "dx7/d3d.h"
#include "dx7/ddraw.h"
#include "dx7/dx7.h"
#include "vbrt/err.h"
#include "vbrt/forms.h"
#include "vbrt/vbc.h"

namespace mediat {

using SD = rec::SpriteDefRecord;
using RR = rec::RectRecord;
using TL = rec::TLVertexRecord;


inline uint32_t f2u(float f) { uint32_t u; memcpy(&u, &f, 4); return u; }
inline float u2f(uint32_t u) { float f; memcpy(&f, &u, 4); return f; }

class MediaTest : public ::testing::Test {
protected:
    uint32_t me = 0, statics = 0, dx = 0, dd = 0;

    void SetUp() override {
        dx7_reset_for_tests();   // before the machine, which installs the frame counter
        d3d_reset_for_tests();
        gi_machine();
        gi_imports_std();
        for (const char* n : {"__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj", "__vbaNew2", "__vbaAryLock",
                              "__vbaAryUnlock", "__vbaRedimPreserve", "__vbaUbound", "__vbaOnError", "#593", "#685"})
            gi_import(n);
        me = gi_form1();
        statics = gi_form1_statics(me);
        before_directx();
        dx = dx7_create();
        ASSERT_NE(dx, 0u);
        gm_wr32(gd::DirectXObject, dx);
        uint32_t res = dx_result();
        ASSERT_EQ(dx_call(dx, 0x10, {0, res}), 0u);
        dd = gm_rd32(res);
        gm_wr32(gd::DirectDrawObject, dd);
        gi_lit_r4(lit::ColourScale, 255.0f);
        gi_lit_r8(lit::ColourBias, 2147483648.0);
    }
    virtual void before_directx() {}
    void TearDown() override {
        d3d_reset_for_tests();
        dx7_reset_for_tests();
    }

    // The DirectX7 class descriptor of the image, for objects made on demand.
    static void dx7_class_desc() {
        uint32_t d = vbi_clsid_desc(0xE1211353u, 0x8E94, 0x11D1);
        gm_wr32(lit::DirectX7Class + 4, gm_rd32(d + 4));
    }
    // Calls a Form1 method through its vtable slot with Me first; checks the words it removed.
    uint32_t method(uint32_t slot, std::initializer_list<uint32_t> args, int words) {
        std::vector<uint32_t> v{me};
        v.insert(v.end(), args.begin(), args.end());
        EXPECT_EQ((size_t)words, v.size()) << "slot 0x" << std::hex << slot;
        gi_result r = gi_run_v(gm_rd32(gm_rd32(me) + slot), v);
        EXPECT_EQ(r.exit, 0) << "slot 0x" << std::hex << slot;
        return r.eax;
    }
    // Calls a module procedure; checks the words it removed.
    uint32_t proc(uint32_t addr, std::initializer_list<uint32_t> args, int words) {
        EXPECT_EQ((size_t)words, args.size()) << "procedure 0x" << std::hex << addr;
        gi_result r = gi_run(addr, args);
        EXPECT_EQ(r.exit, 0) << "procedure 0x" << std::hex << addr;
        return r.eax;
    }
    // A Long, Integer or Single variable in the small heap.
    static uint32_t lng(int32_t v) { return kit_var((uint32_t)v); }
    static uint32_t intv(int16_t v) { return kit_var((uint16_t)v); }
    static uint32_t sng(float v) { return kit_var(f2u(v)); }

    // SpriteDefs with n zeroed entries (0 To n - 1).
    uint32_t sprite_table(uint32_t n) {
        gi_declared_dyn("gd", 0, gd::SpriteDefs, n);
        gm_wr32(gd::SpriteDefHighest, n - 1);
        return gk_dyn(gd::SpriteDefs);
    }
    static uint32_t entry(int32_t i) { return gk_elem(gk_dyn(gd::SpriteDefs), i); }
    static uint32_t vtx(int32_t i, int k) { return entry(i) + SD::Quad + TL::SIZE * (uint32_t)k; }
    static float vx(int32_t i, int k) { return gm_rdf(vtx(i, k) + TL::Sx); }
    static float vy(int32_t i, int k) { return gm_rdf(vtx(i, k) + TL::Sy); }
    // An entry's surface, size and source rectangle as the sprite loader leaves them.
    static void set_entry(int32_t i, uint32_t surf, int16_t tw, int16_t th, int32_t l, int32_t t, int32_t r, int32_t b) {
        uint32_t e = entry(i);
        gm_wr32(e + SD::Surface, surf);
        gm_wr16(e + SD::TexWidth, (uint16_t)tw);
        gm_wr16(e + SD::TexHeight, (uint16_t)th);
        gm_wr32(e + (SD::SrcRect + RR::Left), (uint32_t)l);
        gm_wr32(e + (SD::SrcRect + RR::Top), (uint32_t)t);
        gm_wr32(e + (SD::SrcRect + RR::Right), (uint32_t)r);
        gm_wr32(e + (SD::SrcRect + RR::Bottom), (uint32_t)b);
    }

    // Doubles over the angle lookups: the sine and cosine of whole degrees as Singles.
    static void lookup_doubles() {
        auto table = [](double (*fn)(double)) {
            return [fn](guest_cpu*, const std::vector<uint32_t>& a) -> uint32_t {
                int32_t deg = (int32_t)a[1] % 360;
                if (deg < 0) deg += 360;
                gm_wrf(a[2], (float)fn(deg * M_PI / 180.0));
                return 0;
            };
        };
        gi_proc_double(0x4E9DF0, "sin", 3, 0, table(std::sin));
        gi_proc_double(0x4E9D50, "cos", 3, 0, table(std::cos));
    }

    // A Direct3D device whose methods are recording doubles named "dev.<method>".
    static uint32_t recording_device() {
        uint32_t dev = gi_object("RecordingDevice",
                                 {{0x18, "Begin", 0},        {0x38, "DrawPrimitive", 5},
                                  {0x40, "End", 0},          {0x98, "SetRenderState", 2},
                                  {0x9C, "SetRenderTarget", 1}, {0xA0, "SetTexture", 2},
                                  {0xA4, "SetTextureStageState", 3}},
                                 16, "dev");
        gm_wr32(gd::Direct3DDeviceObject, dev);
        return dev;
    }
    // The recorded device calls as "Name a b c" lines (the object left out).
    static std::vector<std::string> device_trace() {
        std::vector<std::string> v;
        for (const gi_call& c : gi_calls()) {
            if (c.name.rfind("dev.", 0) != 0) continue;
            std::string s = c.name.substr(4);
            for (size_t i = 1; i < c.args.size(); i++) s += " " + std::to_string((int32_t)c.args[i]);
            v.push_back(s);
        }
        return v;
    }

    // A plain surface of w x h (optionally colour-keyed, optionally a Direct3D target).
    uint32_t surface(int32_t w, int32_t h, bool keyed = false, uint32_t key = 0, bool target = false) {
        dx_surf_req q;
        q.w = w;
        q.h = h;
        q.caps = DDSCAPS_OFFSCREENPLAIN | (target ? DDSCAPS_3DDEVICE : 0u);
        q.key = keyed;
        q.key_value = key;
        uint32_t s = dx_create(dd, q);
        EXPECT_NE(s, 0u);
        return s;
    }
};

}  // namespace mediat
