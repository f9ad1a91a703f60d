/*
 * Builds the guest-memory world in which the effect routines run under test, and records what they
 * do. FxTest::SetUp creates the form, its arrays, the literals and the DirectX objects, and puts
 * doubles in place of the form's methods; LayerTest and ItemTest call it first and then add their
 * own data. Each recording double appends a line of text to the fixture's trace, reaching the
 * running fixture through a shared pointer, so one fixture is live at a time. The put and get
 * helpers copy host structs to and from guest records, and the remaining helpers call one guest
 * routine with its arguments laid out as it expects them.
 */
#include "fx_kit.h"
#include <cstdio>
#include <map>
#include "vbrt/variant.h"
#include "vbrt/vbc.h"
#include "kit/dx7_kit.h"
#include "dx7/dx7.h"
#include "game/common/gk.h"

namespace fxt {

typedef rec::SpriteDefRecord SD;
typedef rec::RectRecord RC;
typedef rec::ParticleRecord PR;
typedef rec::SparkRecord SK;
typedef rec::SlotPoolHeader SH;
typedef rec::SlotPoolRecord SP;
typedef rec::PathKeyframe KF;
typedef rec::EffectDefRecord ED;
typedef rec::EffectPathRecord EP;
typedef rec::EffectRecord ER;
typedef rec::EffectPathState PS;

namespace {
// The running fixture, set at the start of SetUp. The doubles find it here when they are called,
// so a second fixture set up meanwhile would receive their trace lines.
FxTest* g_t = nullptr;
// Guest address of each fake surface and the name that trace lines show for it. Addresses differ
// between runs, names do not.
std::map<uint32_t, std::string> g_surfaces;
// DirectDraw object shared by the surfaces of one test; 0 until dx_surface makes it.
uint32_t g_ddraw = 0;

float rf(uint32_t a) { return gm_rdf(a); }
// Reinterprets an argument word as a Single passed by value: the word 0x3F800000 gives 1. A Single
// passed by reference goes through rf instead, which reads from the address.
float argf(uint32_t w) {
    float f;
    memcpy(&f, &w, 4);
    return f;
}
// Reads four consecutive Longs from address a, in the order left, top, right, bottom.
std::string rect(uint32_t a) {
    return num(gm_rdi32(a)) + " " + num(gm_rdi32(a + 4)) + " " + num(gm_rdi32(a + 8)) + " " + num(gm_rdi32(a + 12));
}
// Describes the Variant at address v: the type word is at offset 0 and the value at offset 8. The
// value is printed as a signed 32-bit number whatever the type, so a Single shows its bit pattern
// and a by-reference Variant shows an address.
std::string var(uint32_t v) {
    uint16_t t = gm_rd16(v);
    if (t == VT_ERROR && gm_rd32(v + 8) == VAR_MISSING) return "missing";
    char b[48];
    snprintf(b, sizeof b, "type %X value %d", t, (int32_t)gm_rd32(v + 8));
    return b;
}
// Puts a recording double into the form's method table at offset off. The count in words includes
// the form itself, which arrives as a[0], so the method's own arguments start at a[1]. Returning 0
// reports success to the caller.
void slot(uint32_t off, const char* name, int words, std::function<std::string(const std::vector<uint32_t>&)> text) {
    gi_form1_slot(off, gi_double_thunk(name, words, 0, [text](guest_cpu*, const std::vector<uint32_t>& a) {
        g_t->trace.push_back(text(a));
        return 0u;
    }));
}
}  // namespace

std::string num(double v) {
    char b[32];
    if (v == (double)(int64_t)v && v > -1e15 && v < 1e15) snprintf(b, sizeof b, "%lld", (long long)v);
    else snprintf(b, sizeof b, "%.7g", v);
    return b;
}

// The order matters: the machine and its imports come before the form, the form before the arrays
// that hang from it, and the surfaces before the fields that refer to them.
void FxTest::SetUp() {
    g_t = this;
    g_surfaces.clear();
    g_ddraw = 0;
    gi_machine();
    gi_imports_std();
    for (const char* n : {"__vbaAryLock", "__vbaAryUnlock", "__vbaObjSetAddref", "__vbaFreeObj"}) gi_import(n);
    // Scripted Rnd: it hands out the numbers of rnd in order. Once they run out it returns
    // rnd_fallback, unless that is negative, in which case the extra call fails the test and
    // yields 0.
    gi_import_double("#593", 1, 0, [](guest_cpu* cpu, const std::vector<uint32_t>& a) {
        EXPECT_EQ(gm_rd16(a[0]), VT_ERROR) << "Rnd takes the omitted argument";
        g_t->rnd_calls++;
        float v = 0.0f;
        if (g_t->rnd.empty()) {
            if (g_t->rnd_fallback < 0) ADD_FAILURE() << "Rnd called more often than scripted";
            else v = g_t->rnd_fallback;
        } else {
            v = g_t->rnd.front();
            g_t->rnd.pop_front();
        }
        // A float result is returned on the FPU stack. The push happens in the failing case too,
        // so the caller still finds a value to pop.
        fpu_push(cpu, v);
        return 0u;
    });
    me = gi_form1();
    statics = gi_form1_statics(me);
    particles = gi_declared_array("me", me, me::Particles);
    drifters = gi_declared_array("me", me, me::Drifters);
    // 0xFFFFFFFF is -1 as a Long: no slot is in use yet, and the first particle put raises it to a
    // real index.
    gm_wr32(me + me::ParticleHighestUsed, 0xFFFFFFFFu);
    gm_wr32(me + me::DrifterHighestUsed, 0xFFFFFFFFu);
    // A stage with its floor line raised (550 - 13 = 537), so that the line's offset and its sign show.
    gm_wr32(me + me::FieldOffsetY, FIELD_OFFSET_Y);
    sin_table = gi_declared_array("me", me, me::SinTable);
    cos_table = gi_declared_array("me", me, me::CosTable);
    // The tables hold codes instead of real sines and cosines, so a result shows which table and
    // which degree were read: 2090 is the sine entry for 90, 1090 the cosine entry.
    for (int i = 0; i < 360; i++) {
        gm_wrf(sin_table + 4u * i, 2000.0f + (float)i);
        gm_wrf(cos_table + 4u * i, 1000.0f + (float)i);
    }

    // Literal values chosen for the tests (the image holds the real ones).
    gi_lit_r4(0x401738, 2.0f);   // GrowStep divisor, burst size divisor
    gi_lit_r4(0x401750, 5.0f);
    gi_lit_r4(0x4024B4, 4.0f);
    gi_lit_r4(0x401400, 0.0f);
    gi_lit_r4(0x4016D0, 1.0f);
    gi_lit_r4(0x40277C, 0.25f);
    gi_lit_r4(0x402778, 0.75f);
    gi_lit_r8(0x402770, 0.5);
    gi_lit_r8(0x4013F0, 1.5);
    gi_lit_r8(0x4016C8, 2.0);
    gi_lit_r8(0x402768, 1.5);
    gi_lit_r8(0x402530, 6.0);
    gi_lit_r8(0x4025F8, 3.0);
    gi_lit_r8(0x402648, 0.5);
    gi_lit_r4(0x4024B0, 6.0f);
    gi_lit_r8(0x4024C0, 32.0);
    gi_lit_r8(0x402360, 0.0);
    gi_lit_r8(0x401398, 1.25);
    gi_lit_r4(0x402750, 0.5f);
    gi_lit_r8(0x401858, 0.5);
    gi_lit_r8(0x4023A0, 0.25);
    gi_lit_r8(0x401860, 0.125);
    gi_lit_r4(0x40171C, 8.0f);
    gi_lit_r4(0x4023C8, 16.0f);

    // Pictures: entry i is 16 + i wide, 8 + i high, its source rectangle (i, 2i)-(i + 16, 2i + 8).
    uint32_t defs = gi_declared_dyn("gd", 0, gd::SpriteDefs, SPR_COUNT);
    for (int i = 0; i < SPR_COUNT; i++) {
        uint32_t e = gk_elem(defs, i);
        gm_wr16(e + SD::TexWidth, (uint16_t)(16 + i));
        gm_wr16(e + SD::TexHeight, (uint16_t)(8 + i));
        gm_wr32(e + SD::SrcRect + RC::Left, (uint32_t)i);
        gm_wr32(e + SD::SrcRect + RC::Top, (uint32_t)(2 * i));
        gm_wr32(e + SD::SrcRect + RC::Right, (uint32_t)(i + 16));
        gm_wr32(e + SD::SrcRect + RC::Bottom, (uint32_t)(2 * i + 8));
    }
    // This holds the last valid index, not the number of entries, hence the minus one.
    gm_wr32(gd::SpriteDefHighest, SPR_COUNT - 1);
    // Each picture field gets its own sprite constant, so the index in a trace line tells which
    // field the code took it from.
    const struct { uint32_t field; int32_t v; } fields[] = {
        {me::QuadSpinParticle, SPR_SPIN}, {me::QuadFullScreen, SPR_FULLSCREEN}, {me::QuadLensMask, SPR_MASK},
        {me::QuadLens, SPR_LENS}, {me::QuadChargeRing, SPR_RING}, {me::QuadOverlay, SPR_OVERLAY},
        {me::QuadChargeBar, SPR_GLOW}, {me::QuadRotParticle2, SPR_ROT2}, {me::QuadDrifter, SPR_DRIFTER},
    };
    for (auto& f : fields) gm_wr32(me + f.field, (uint32_t)f.v);
    uint32_t puffs = gi_declared_array("me", me, me::QuadPuffSprites);
    for (int i = 0; i < 4; i++) gm_wr32(puffs + 4u * i, (uint32_t)(SPR_PUFF0 + i));
    uint32_t frames = gi_declared_array("me", me, me::QuadExplosionFrames);
    for (int i = 0; i < 7; i++) gm_wr32(frames + 4u * i, (uint32_t)(SPR_EXPLOSION0 + i));
    snd_explosion = gi_declared_array("me", me, me::SndExplosion);
    // Only element 0 gets a sound number. The sound double compares the argument's address with
    // this one and marks a match as "(element 0)".
    gm_wr32(snd_explosion, 77);
    // 0xFFFF is the 16-bit True of Visual Basic, which is -1 as a signed number.
    gm_wr16(me + me::DrawThisFrame, 0xFFFF);

    // Sparks: both layers empty, the pool on.
    sparks = gi_declared_array("me", me, me::Sparks);
    gi_declared_array("me", me, me::SparkFree);
    gi_declared_array("me", me, me::SparkUsed);
    // First free slot 0 and highest used slot -1 describe an empty layer.
    set_spark_counters(0, 0, -1);
    set_spark_counters(1, 0, -1);
    gm_wr16(gd::SparksEnabled, 0xFFFF);
    gm_wr32(me + me::QuadBackground, SPR_BACKGROUND);
    gm_wr32(me + me::QuadCapture, SPR_CAPTURE);
    gm_wr32(me + me::QuadFlash, SPR_FLASH);
    gi_lit_r4(0x402714, 255.0f);
    gi_lit_r4(0x402718, 64.0f);
    gi_lit_r4(0x402528, 12.0f);
    gi_lit_r4(0x401748, 8.0f);
    gi_lit_r4(0x401414, 128.0f);
    gi_lit_r8(0x402790, 0.5);
    gi_lit_r8(0x4016B0, 800.0);
    gi_lit_r8(0x401758, 600.0);
    gi_lit_r4(0x402FB4, 16.0f);
    gi_lit_r4(0x402FB0, 32.0f);
    gi_lit_r8(0x402FA8, 10.0);

    surf_back = fake_surface("back");
    surf_overlay = fake_surface("overlay");
    surf_lens = fake_surface("lens");
    surf_mask = fake_surface("mask");
    uint32_t surf_capture = fake_surface("capture");
    // The surface object is the first field of a sprite record, so the record's own address is
    // where it is stored.
    gm_wr32(sprite(SPR_CAPTURE), surf_capture);

    // The device keeps every vertex array it draws; DirectX7 makes vertices.
    auto rec_line = [](const char* name, int n) {
        // Makes a double that prints its name and its first n arguments as signed numbers. a[0] is
        // the object, so printing starts at a[1].
        return [name, n](guest_cpu*, const std::vector<uint32_t>& a) {
            std::string line = name;
            for (int k = 1; k <= n; k++) line += " " + num((int32_t)a[k]);
            g_t->trace.push_back(line);
            return 0u;
        };
    };
    // The numbers are offsets in the object's method table. In this list the argument count leaves
    // out the object itself, unlike the counts given to gi_double_thunk, yet the object still
    // arrives as a[0].
    device = gi_object("Device", {
        {0x98, "SetRenderState", 2, 0, rec_line("rs", 2)},
        {0xA4, "SetTextureStageState", 3, 0, rec_line("tss", 3)},
        {0xA0, "SetTexture", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
             g_t->trace.push_back("texture " + num((int32_t)a[1]) + " " + g_t->surface_name(a[2]));
             return 0u;
         }},
        {0x38, "DrawPrimitive", 5, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
             g_t->trace.push_back("prim " + num((int32_t)a[1]) + " " + num((int32_t)a[2]) + " n " +
                                  num((int32_t)a[4]) + " flags " + num((int32_t)a[5]));
             std::vector<tl_vertex> vs((size_t)(int32_t)a[4]);
             // The vertices are copied out during the call, because the caller may refill the same
             // array for its next quad. A vertex takes 32 bytes, so vertex 3 is read from a[3] +
             // 96.
             for (size_t k = 0; k < vs.size(); k++) gmem_read(&vs[k], a[3] + 32u * (uint32_t)k, 32, "prim");
             g_t->prims.push_back(vs);
             return 0u;
         }},
    });
    gm_wr32(gd::Direct3DDeviceObject, device);
    directx = gi_object("DirectX7", {{0xDC, "CreateD3DTLVertex", 9, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        g_t->tl_vertices++;
        // Moves the eight argument words into the result vertex at a[9] bit for bit, without
        // converting any: a[1] lands at offset 0 and a[8] at offset 28, which fills the 32 bytes
        // that DrawPrimitive reads back.
        for (uint32_t k = 0; k < 8; k++) gm_wr32(a[9] + 4u * k, a[1 + k]);
        return 0u;
    }}});
    gm_wr32(gd::DirectXObject, directx);
    gm_wr32(me + me::BackBuffer, surf_back);
    gm_wr32(sprite(SPR_OVERLAY), surf_overlay);
    gm_wr32(sprite(SPR_LENS), surf_lens);
    gm_wr32(sprite(SPR_MASK), surf_mask);

    // In these doubles gm_rdi32, rf and rect read through an address, while argf and plain casts
    // use the word itself. Each line must follow how the method receives that argument: here the
    // index comes by reference and the four Singles by value.
    slot(f1::g_00506270, "corners", 6, [](const std::vector<uint32_t>& a) {
        return "corners " + num(gm_rdi32(a[1])) + " " + num(argf(a[2])) + " " + num(argf(a[3])) + " " +
               num(argf(a[4])) + " " + num(argf(a[5]));
    });
    slot(f1::g_005063A0, "uv", 6, [](const std::vector<uint32_t>& a) {
        return "uv " + num(gm_rdi32(a[1])) + " " + num(rf(a[2])) + " " + num(rf(a[3])) + " " + num(rf(a[4])) + " " +
               num(rf(a[5]));
    });
    slot(f1::g_005064E0, "colour", 6, [](const std::vector<uint32_t>& a) {
        return "colour " + num(gm_rdi32(a[1])) + " " + num(argf(a[2])) + " " + num(argf(a[3])) + " " +
               num(argf(a[4])) + " alpha " + num(argf(a[5]));
    });
    slot(f1::g_005065F0, "rot", 9, [](const std::vector<uint32_t>& a) {
        return "rot " + num((int32_t)a[1]) + " src " + rect(a[2]) + " dst " + rect(a[3]) + " rgb " + num(rf(a[4])) +
               " " + num(rf(a[5])) + " " + num(rf(a[6])) + " alpha " + num(rf(a[7])) + " angle " +
               num((int32_t)a[8]);
    });
    slot(f1::g_005071C0, "blend_off", 1, [](const std::vector<uint32_t>&) { return std::string("blend_off"); });
    slot(f1::g_00506EA0, "blend_on", 1, [](const std::vector<uint32_t>&) { return std::string("blend_on"); });
    // The "lin" part is not an argument. It is the form's filter field as it stands at the moment
    // of the call, so the trace shows whether it was switched before the draw or after it.
    slot(f1::g_005072D0, "draw", 3, [](const std::vector<uint32_t>& a) {
        return "draw " + num((int32_t)a[1]) + " add " + num((int16_t)gm_rd16(a[2])) + " lin " +
               num((int16_t)gm_rd16(g_t->me + me::TextureFilterLinear));
    });
    slot(f1::g_004D13C0, "stretch", 7, [](const std::vector<uint32_t>& a) {
        return "stretch " + num(gm_rdi32(a[1])) + " " + num(argf(a[2])) + " " + num(argf(a[3])) + " " +
               num(argf(a[4])) + " " + num(argf(a[5])) + " quad " + num((int16_t)gm_rd16(a[6]));
    });
    slot(f1::g_004EEAA0, "sound", 7, [](const std::vector<uint32_t>& a) {
        std::string vol = var(a[4]);
        // A volume passed by reference carries the address of the global as its value. It is
        // replaced by a name here, so the expected text needs no address.
        if ((gm_rd16(a[4]) & VT_BYREF) && gm_rd32(a[4] + 8) == gd::SoundVolume) vol = "byref SoundVolume";
        return "sound " + num(gm_rdi32(a[1])) + (a[1] == g_t->snd_explosion ? " (element 0)" : "") + " " +
               num(gm_rdi32(a[2])) + " pos " + var(a[3]) + " vol " + vol + " " + var(a[5]) + " " + var(a[6]);
    });
    slot(f1::g_005353A0, "arc", 13, [](const std::vector<uint32_t>& a) {
        return "arc " + num(rf(a[1])) + " " + num(rf(a[2])) + " " + num(rf(a[3])) + " " + num(rf(a[4])) + " w " +
               num(rf(a[5])) + " seg " + num((int32_t)a[6]) + " j " + num(rf(a[7])) + " rgb " + num(rf(a[8])) + " " +
               num(rf(a[9])) + " " + num(rf(a[10])) + " " + var(a[11]) + " flag " + num((int16_t)gm_rd16(a[12]));
    });
    gi_form1_slot(f1::g_004B5520, gi_double_thunk("anim", 4, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        // Nine characters keep the type and drop the value: a by-reference Long gives "type 4003"
        // without its address, and an omitted argument stays "missing".
        g_t->trace.push_back("anim " + num(gm_rdi32(a[1])) + " " + var(a[2]).substr(0, 9) + " " +
                             var(a[3]).substr(0, 9));
        // The hook runs after the line is recorded and gets the raw arguments, so a test can act
        // on guest memory as the animation routine would.
        if (g_t->on_anim) g_t->on_anim(a);
        return 0u;
    }));
    gi_form1_slot(f1::g_004C5EE0, gi_double_thunk("contact", 7, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        g_t->trace.push_back("contact " + num((int32_t)a[1]) + " " + num((int32_t)a[2]) + " " + num(gm_rdi32(a[3])) +
                             " " + num(gm_rdi32(a[4])) + " flag " + num(gm_rdi32(a[5])));
        // a[6] is the address of the 16-bit result. The test sets found beforehand to choose the
        // answer that the caller receives.
        gm_wr16(a[6], (uint16_t)g_t->found);
        return 0u;
    }));
}

// Makes a guest object whose three drawing methods only write a trace line, and registers its name
// for surface_name. No pixels move; dx_surface is the helper for a surface with a pixel format.
uint32_t FxTest::fake_surface(const char* name) {
    // 0x24 / 4 + 1 makes ten slots, offsets 0 to 0x24, enough for the three offsets filled below.
    vbc* c = vbc_create("FakeSurface", 0x24 / 4 + 1);
    vbc_iunknown(c);
    // The six words are the surface, the four arguments printed below and one more that is not
    // recorded.
    gm_wr32(c->vtable + 0x18, gi_double_thunk("Blt", 6, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        g_t->trace.push_back("Blt " + g_t->surface_name(a[0]) + " dst " + rect(a[1]) + " from " +
                             g_t->surface_name(a[2]) + " " + rect(a[3]) + " flags " + num((int32_t)a[4]));
        return 0u;
    }));
    gm_wr32(c->vtable + 0x20, gi_double_thunk("BltFast", 7, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        g_t->trace.push_back("BltFast " + g_t->surface_name(a[0]) + " at " + num((int32_t)a[1]) + " " +
                             num((int32_t)a[2]) + " from " + g_t->surface_name(a[3]) + " " + rect(a[4]) + " flags " +
                             num((int32_t)a[5]));
        return 0u;
    }));
    gm_wr32(c->vtable + 0x1C, gi_double_thunk("BltColorFill", 4, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        g_t->trace.push_back("BltColorFill " + g_t->surface_name(a[0]) + " " + rect(a[1]) + " value " +
                             num((int32_t)a[2]));
        return 0u;
    }));
    uint32_t obj = vbo_new(c, 16);
    g_surfaces[obj] = name;
    return obj;
}

// An address that fake_surface did not make, null included, gives "?", so a wrong surface shows up
// as a mismatch in the trace.
std::string FxTest::surface_name(uint32_t obj) const {
    auto it = g_surfaces.find(obj);
    return it == g_surfaces.end() ? "?" : it->second;
}

uint32_t FxTest::sprite(int32_t i) const { return gk_elem(gk_dyn(gd::SpriteDefs), i); }

// Writes a live particle straight into slot i, without the guest routine, and updates the pool's
// two counters to match. First free only moves on by one when i was that slot, so fill slots in
// ascending order: after put(0) and put(1) it is 2.
void FxTest::put(int i, const particle& p) {
    uint32_t r = particle_at(i);
    gm_wrf(r + PR::X, p.x);
    gm_wrf(r + PR::Y, p.y);
    gm_wrf(r + PR::VX, p.vx);
    gm_wrf(r + PR::VY, p.vy);
    gm_wrf(r + PR::Red, p.red);
    gm_wrf(r + PR::Green, p.green);
    gm_wrf(r + PR::Blue, p.blue);
    gm_wr32(r + PR::Size, (uint32_t)p.size);
    gm_wr32(r + PR::Delay, (uint32_t)p.delay);
    gm_wr32(r + PR::Life, (uint32_t)p.life);
    gm_wr32(r + PR::MaxLife, (uint32_t)p.max_life);
    gm_wr16(r + PR::Active, 0xFFFF);
    gm_wr32(r + PR::Kind, (uint32_t)p.kind);
    gm_wrf(r + PR::Param, p.param);
    if (i > highest()) gm_wr32(me + me::ParticleHighestUsed, (uint32_t)i);
    if (first_free() == i) gm_wr32(me + me::ParticleFirstFree, (uint32_t)(i + 1));
}

// The counterpart of put. X is read at the record's own address, being its first field. The Active
// flag is not part of the result, so a freed slot reads back just like a live one.
particle FxTest::get(int i) const {
    uint32_t r = particle_at(i);
    particle p;
    p.x = gm_rdf(r);
    p.y = gm_rdf(r + PR::Y);
    p.vx = gm_rdf(r + PR::VX);
    p.vy = gm_rdf(r + PR::VY);
    p.red = gm_rdf(r + PR::Red);
    p.green = gm_rdf(r + PR::Green);
    p.blue = gm_rdf(r + PR::Blue);
    p.size = gm_rdi32(r + PR::Size);
    p.delay = gm_rdi32(r + PR::Delay);
    p.life = gm_rdi32(r + PR::Life);
    p.max_life = gm_rdi32(r + PR::MaxLife);
    p.kind = gm_rdi32(r + PR::Kind);
    p.param = gm_rdf(r + PR::Param);
    return p;
}

// Calls the guest routine that adds a particle. Position and size go by value; the other values go
// by reference, so they are first laid out in a block of guest cells whose addresses are passed.
void FxTest::take(const particle& p) {
    uint32_t cells = kit_alloc(40);
    gm_wrf(cells, p.vx);
    gm_wrf(cells + 4, p.vy);
    gm_wrf(cells + 8, p.red);
    gm_wrf(cells + 12, p.green);
    gm_wrf(cells + 16, p.blue);
    gm_wr32(cells + 20, (uint32_t)p.delay);
    gm_wr32(cells + 24, (uint32_t)p.life);
    gm_wr32(cells + 28, (uint32_t)p.kind);
    gm_wrf(cells + 32, p.param);
    uint32_t x, y;
    // Copies the bits of the Singles into argument words; a cast would turn 1.5 into the integer
    // 1.
    memcpy(&x, &p.x, 4);
    memcpy(&y, &p.y, 4);
    int removed = 0;
    EXPECT_EQ(kit_call(TAKE, {me, x, y, cells, cells + 4, cells + 8, cells + 12, cells + 16, (uint32_t)p.size,
                              cells + 20, cells + 24, cells + 28, cells + 32},
                       &removed),
              0u);
    // The routine removes its own arguments from the stack: 13 words of 4 bytes make 52. Any other
    // number means that it was called with the wrong argument list.
    EXPECT_EQ(removed, 52);
}

void FxTest::frame() {
    int removed = 0;
    EXPECT_EQ(kit_call(FRAME, {me}, &removed), 0u);
    EXPECT_EQ(removed, 4);
}

void FxTest::puffs() {
    int removed = 0;
    EXPECT_EQ(kit_call(PUFFS, {me}, &removed), 0u);
    EXPECT_EQ(removed, 4);
}

// x and y go by value as raw bits, while size goes as the address of a cell. With the form that
// makes four words, so 16 bytes must be removed.
void FxTest::place(float x, float y, int32_t size) {
    uint32_t cell = kit_var((uint32_t)size);
    uint32_t xb, yb;
    memcpy(&xb, &x, 4);
    memcpy(&yb, &y, 4);
    int removed = 0;
    EXPECT_EQ(kit_call(PLACE, {me, xb, yb, cell}, &removed), 0u);
    EXPECT_EQ(removed, 16);
}

// Unlike put, this leaves the layer's counters alone. Call set_spark_counters as well, or first
// free and highest used will not reflect the spark.
void FxTest::put_spark(int k, int i, const spark& s) {
    uint32_t r = spark_at(k, i);
    gm_wrf(r + SK::X, s.x);
    gm_wrf(r + SK::Y, s.y);
    gm_wrf(r + SK::SpeedX, s.vx);
    gm_wrf(r + SK::SpeedY, s.vy);
    gm_wr32(r + SK::Pixel, (uint32_t)s.pixel);
    gm_wrf(r + SK::Red, s.red);
    gm_wrf(r + SK::Green, s.green);
    gm_wrf(r + SK::Blue, s.blue);
    gm_wrf(r + SK::Spare, s.spare);
    gm_wr32(r + SK::Size, (uint32_t)s.size);
    gm_wr16(r + SK::Life, (uint16_t)s.life);
    gm_wr16(r + SK::MaxLife, (uint16_t)s.max_life);
    gm_wr16(r + SK::Active, 0xFFFF);
}

// Life, MaxLife and Active are 16-bit fields and are sign-extended, so an active spark reads back
// as -1.
spark FxTest::get_spark(int k, int i) const {
    uint32_t r = spark_at(k, i);
    spark s;
    s.x = gm_rdf(r);
    s.y = gm_rdf(r + SK::Y);
    s.vx = gm_rdf(r + SK::SpeedX);
    s.vy = gm_rdf(r + SK::SpeedY);
    s.pixel = gm_rdi32(r + SK::Pixel);
    s.red = gm_rdf(r + SK::Red);
    s.green = gm_rdf(r + SK::Green);
    s.blue = gm_rdf(r + SK::Blue);
    s.spare = gm_rdf(r + SK::Spare);
    s.size = gm_rdi32(r + SK::Size);
    s.life = (int16_t)gm_rd16(r + SK::Life);
    s.max_life = (int16_t)gm_rd16(r + SK::MaxLife);
    s.active = (int16_t)gm_rd16(r + SK::Active);
    return s;
}

int32_t FxTest::spark_free(int k) const { return gm_rdi32(gk_fixed_elem(me + me::SparkFree, k)); }
int32_t FxTest::spark_used(int k) const { return gm_rdi32(gk_fixed_elem(me + me::SparkUsed, k)); }
// Both values are stored as given, with no check against the sparks actually present in layer k.
void FxTest::set_spark_counters(int k, int32_t first_free, int32_t used) {
    gm_wr32(gk_fixed_elem(me + me::SparkFree, k), (uint32_t)first_free);
    gm_wr32(gk_fixed_elem(me + me::SparkUsed, k), (uint32_t)used);
}

void FxTest::colours_565() {
    // 2048, 32 and 1 are the place values of the three fields in a 5-6-5 pixel, and 8, 4 and 8
    // reduce 256 levels to 32, 64 and 32. Full red is 255 / 8 = 31, and 31 * 2048 is 0xF800, the
    // red mask in dx_surface.
    const int32_t v[6] = {2048, 8, 32, 4, 1, 8};  // red, green, blue: Shift, Bits
    // The six Longs lie one after another from RedMultiplier on, so the order of v must follow the
    // order of the fields.
    for (int k = 0; k < 6; k++) gm_wr32(me + me::RedMultiplier + 4u * (uint32_t)k, (uint32_t)v[k]);
}
void FxTest::colours_888() {
    // Each channel has a whole byte, so the place values are 65536, 256 and 1 and nothing is
    // divided away.
    const int32_t v[6] = {65536, 1, 256, 1, 1, 1};
    for (int k = 0; k < 6; k++) gm_wr32(me + me::RedMultiplier + 4u * (uint32_t)k, (uint32_t)v[k]);
}

// Creates an offscreen surface through the DirectX kit. The first call in a test resets that kit
// and makes the DirectDraw object; later calls reuse the object, so surfaces made earlier in the
// test stay valid.
uint32_t FxTest::dx_surface(int w, int h, int bits) {
    if (!g_ddraw) {
        dx7_reset_for_tests();
        uint32_t dx = dx7_create();
        uint32_t res = dx_result();
        EXPECT_EQ(dx_call(dx, 0x10, {0, res}), 0u);
        g_ddraw = gm_rd32(res);
    }
    dx_surf_req q;
    q.w = w;
    q.h = h;
    q.caps = DDSCAPS_OFFSCREENPLAIN;
    q.bits = bits;
    // 16 bits means 5-6-5. Any other depth gets the masks of one byte per channel.
    if (bits == 16) { q.rm = 0xF800; q.gm = 0x07E0; q.bm = 0x001F; }
    else { q.rm = 0xFF0000; q.gm = 0xFF00; q.bm = 0xFF; }
    uint32_t s = dx_create(g_ddraw, q);
    EXPECT_NE(s, 0u);
    return s;
}

// Looks at slots 0 to 4000 inclusive instead of stopping at the highest used index, so a particle
// left active above that counter is counted too.
int FxTest::active_count() const {
    int n = 0;
    for (int i = 0; i <= 4000; i++) n += gm_rd16(particle_at(i) + 0x30) != 0;
    return n;
}

// ---- Scenery layers and keyframed effects ------------------------------------

namespace {
// Last slot index of each pool: pool 0 has slots 0 to 10. The -1 marks a pool without slots, for
// which no entry array is allocated.
const int32_t kPoolUpper[7] = {10, 50, 20, 100, -1, 20, 15};
}  // namespace

void LayerTest::SetUp() {
    FxTest::SetUp();
    trace.clear();
    for (const char* n : {"__vbaRedim", "__vbaErase", "#592", "__vbaVarVargNofree", "__vbaR4Var"}) gi_import(n);
    gi_lit_r8(0x4016B0, 800.0);  // entry edge of scrolling effects
    // Sprite sets: set k draws pictures 3 + 2k and 4 + 2k, showing its entry 1.
    uint32_t sets = gi_declared_dyn("gd", 0, gd::SpriteSets, SET_COUNT);
    for (int32_t k = 0; k < SET_COUNT; k++) {
        uint32_t s = gk_elem(sets, k);
        gm_wr16(s + rec::SpriteSetRecord::DrawAsQuad, k == SET_QUAD ? 0xFFFF : 0);
        uint32_t e = gi_declared_dyn("rec.SpriteSetRecord", s, rec::SpriteSetRecord::Entries, 2);
        for (int32_t i = 0; i < 2; i++)
            gm_wr32(gk_elem(e, i) + rec::SpriteSetEntry::SpriteIndex, (uint32_t)(3 + 2 * k + i));
        gm_wr32(s + rec::SpriteSetRecord::LastEntry, 1);
        // Entry 1 differs from entry 0 in its picture, so a trace shows that the current entry was
        // followed: set 2 must draw picture 8, not 7.
        gm_wr32(s + rec::SpriteSetRecord::AnimEntry, 1);
    }
    gi_declared_array("gd", 0, gd::SlotPools);
    for (int32_t k = 0; k < 7; k++) {
        if (kPoolUpper[k] >= 0) gi_declared_dyn("rec.SlotPoolHeader", pool(k), rec::SlotPoolHeader::Entries, (uint32_t)kPoolUpper[k] + 1);
        gm_wr32(pool(k) + rec::SlotPoolHeader::UpperBound, (uint32_t)kPoolUpper[k]);
        gm_wr32(pool(k) + rec::SlotPoolHeader::HighestUsed, 0xFFFFFFFFu);
    }
    gi_declared_array("gd", 0, gd::SlotPoolSettings);
    gi_declared_array("gd", 0, gd::EffectPool);
    gm_wr32(gd::EffectHighestUsed, 0xFFFFFFFFu);
    // Despite its name this field holds the last index, so -1 means that no effect is defined;
    // defs stores count - 1 here.
    gm_wr32(gd::EffectDefCount, 0xFFFFFFFFu);
    gm_wr32(me + me::StageBackgroundKind, 1);
    gi_form1_slot(f1::g_004D1190, gi_double_thunk("blit", 5, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        g_t->trace.push_back("blit " + num(gm_rdi32(a[1])) + " " + num((int32_t)a[2]) + " " + num((int32_t)a[3]) +
                             " quad " + num((int16_t)gm_rd16(a[4])));
        return 0u;
    }));
    bind_whole_part("__vbaFPFix");
}

void LayerTest::bind_whole_part(const char* name) { gi_import(name, lit::WholePartSlot); }

uint32_t LayerTest::pool(int32_t k) const { return gk_fixed_elem(gd::SlotPools, k); }
uint32_t LayerTest::item(int32_t k, int32_t i) const {
    return gk_elem(gk_dyn(pool(k) + SH::Entries), i);
}
uint32_t LayerTest::settings(int32_t k) const { return gk_fixed_elem(gd::SlotPoolSettings, k); }
uint32_t LayerTest::effect(int32_t i) const { return gk_fixed_elem(gd::EffectPool, i); }
uint32_t LayerTest::set(int32_t k) const { return gk_elem(gk_dyn(gd::SpriteSets), k); }

// Writes a live item into slot i of pool k, which must lie within kPoolUpper[k]. The highest used
// index is raised when needed and never lowered, so items can be put in any order.
void LayerTest::put_item(int32_t k, int32_t i, float x, float y, int32_t sprite_set, float vx, float vy) {
    uint32_t e = item(k, i);
    gm_wrf(e + SP::X, x);
    gm_wrf(e + SP::Y, y);
    gm_wr32(e + SP::SpriteSet, (uint32_t)sprite_set);
    gm_wrf(e + SP::VelocityX, vx);
    gm_wrf(e + SP::VelocityY, vy);
    gm_wr16(e + SP::Active, 0xFFFF);
    if (i > gm_rdi32(pool(k) + SH::HighestUsed)) gm_wr32(pool(k) + SH::HighestUsed, (uint32_t)i);
}

// Allocates the definition array. It must run before define, which looks its record up in that
// array.
void LayerTest::defs(int32_t count) {
    gi_declared_dyn("gd", 0, gd::EffectDefs, (uint32_t)count);
    gm_wr32(gd::EffectDefCount, (uint32_t)(count - 1));
}

namespace {
// Writes the values a key is given directly. The per-tick Step fields are not touched, since they
// depend on the next key and are filled in by define.
void write_key(uint32_t a, const key& k) {
    gm_wr32(a + KF::Time, (uint32_t)k.time);
    gm_wrf(a + KF::X, k.x);
    gm_wrf(a + KF::Y, k.y);
    gm_wrf(a + KF::Red, k.red);
    gm_wrf(a + KF::Green, k.green);
    gm_wrf(a + KF::Blue, k.blue);
    gm_wrf(a + KF::Alpha, k.alpha);
    gm_wr32(a + KF::Angle, (uint32_t)k.angle);
    gm_wr32(a + KF::Frame, (uint32_t)k.frame);
    gm_wr16(a + KF::Visible, (uint16_t)k.visible);
    gm_wr16(a + KF::Blend, (uint16_t)k.blend);
    gm_wrf(a + KF::Size, k.sx);
    gm_wrf(a + KF::ScaleY, k.sy);
    gm_wr32(a + KF::MotionKind, (uint32_t)k.motion);
    gm_wrf(a + KF::VelocityX, k.stepx);
    gm_wrf(a + KF::AccelX, k.accelx);
    gm_wrf(a + KF::VelocityY, k.stepy);
    gm_wrf(a + KF::AccelY, k.accely);
}
}  // namespace

// Builds effect definition i as the loader would leave it: the header, the paths, and for each
// path its keys between two sentinels, with the change per tick worked out for every interval.
// Without paths, LastPath is -1 and no array is made.
void LayerTest::define(int32_t i, std::vector<path_def> paths, int32_t last_tick, bool loops, bool scrolls,
                       int32_t extent) {
    uint32_t d = gk_elem(gk_dyn(gd::EffectDefs), i);
    gm_wr16(d + ED::Loops, loops ? 0xFFFF : 0);
    gm_wr16(d + ED::ScrollsWithLayer, scrolls ? 0xFFFF : 0);
    gm_wr32(d + ED::LastTick, (uint32_t)last_tick);
    gm_wr32(d + ED::Extent, (uint32_t)extent);
    gm_wr32(d + ED::LastPath, (uint32_t)((int32_t)paths.size() - 1));
    if (paths.empty()) return;
    uint32_t pa = gi_declared_dyn("rec.EffectDefRecord", d, ED::Paths, (uint32_t)paths.size());
    for (size_t j = 0; j < paths.size(); j++) {
        uint32_t p = gk_elem(pa, (int32_t)j);
        gm_wr32(p + EP::SpriteSet, (uint32_t)paths[j].set);
        const std::vector<key>& file = paths[j].keys;
        const int32_t n = (int32_t)file.size();
        // The file's keys sit at 1 to n, after the opening sentinel, so the last real key has
        // index n. A path without keys gets -1 and no keyframe array.
        gm_wr32(p + EP::LastKeyframe, (uint32_t)(n == 0 ? -1 : n));
        if (n == 0) continue;
        // Keyframes 0 To n + 1: the file's 1 To n and the loader's two sentinels.
        std::vector<key> k(n + 2);
        for (int32_t m = 0; m < n; m++) k[m + 1] = file[m];
        // One cycle lasts last_tick + 1 ticks, and the sentinels are the last key one cycle
        // earlier and the first key one cycle later. With last_tick 100 and keys at 10 and 90 they
        // fall at 90 - 101 = -11 and 10 + 101 = 111, which carries the movement across the seam.
        if (loops) {
            k[0] = k[n];
            k[0].time = k[n].time - last_tick - 1;
            k[n + 1] = k[1];
            k[n + 1].time = last_tick + k[1].time + 1;
        } else {
            // Without looping, the opening sentinel is a hidden copy of the first key one tick
            // earlier, so nothing shows before that key. The closing one repeats the last key
            // without motion, so the effect stands still there.
            k[0] = k[1];
            k[0].visible = 0;
            k[0].time = k[1].time - 1;
            k[n + 1] = k[n];
            k[n + 1].motion = 0;
            k[n + 1].time = k[n].time + 1;
        }
        // An opening time before the start becomes -1. In the looping example -11 turns into -1,
        // so the first interval is 11 ticks long instead of 21 and its steps are larger.
        if (k[0].time < 0) k[0].time = -1;
        // Keeps the closing sentinel beyond the last tick. A path that does not loop, with its
        // last key at 90 and last_tick 100, first gets 91 and then 101, so every tick up to 100
        // lies before it.
        if (k[n + 1].time <= last_tick) k[n + 1].time = last_tick + 1;
        uint32_t ka = gi_declared_dyn("rec.EffectPathRecord", p, EP::Keyframes, (uint32_t)n + 2);
        for (int32_t m = 0; m <= n + 1; m++) {
            uint32_t a = gk_elem(ka, m);
            write_key(a, k[m]);
            // The closing sentinel has no key after it, so it gets no steps.
            if (m > n) continue;
            const key& a0 = k[m];
            const key& a1 = k[m + 1];
            // Every step is divided by this interval, so neighbouring keys must have different,
            // ascending times.
            const float dt = (float)(a1.time - a0.time);
            // The key being approached decides how the interval before it is crossed. Kind 1 is a
            // straight line, and its even velocity replaces the one write_key stored: x going from
            // 10 to 50 in 20 ticks gives 2 per tick. Other kinds keep the stored velocity and
            // acceleration.
            if (a1.motion == 1) {
                gm_wrf(a + KF::VelocityX, (a1.x - a0.x) / dt);
                gm_wrf(a + KF::VelocityY, (a1.y - a0.y) / dt);
            }
            // The remaining values change evenly whatever the motion kind: an alpha going from 0
            // to 1 in 4 ticks steps by 0.25.
            gm_wrf(a + KF::StepRed, (a1.red - a0.red) / dt);
            gm_wrf(a + KF::StepGreen, (a1.green - a0.green) / dt);
            gm_wrf(a + KF::StepBlue, (a1.blue - a0.blue) / dt);
            gm_wrf(a + KF::StepAlpha, (a1.alpha - a0.alpha) / dt);
            gm_wrf(a + KF::StepAngle, (float)(a1.angle - a0.angle) / dt);
            gm_wrf(a + KF::StepScaleX, (a1.sx - a0.sx) / dt);
            gm_wrf(a + KF::StepScaleY, (a1.sy - a0.sy) / dt);
        }
    }
}

// Returns the address of a stored key. k counts the opening sentinel, so the first key passed to
// define is number 1.
uint32_t LayerTest::keyframe(int32_t def, int32_t path, int32_t k) const {
    uint32_t d = gk_elem(gk_dyn(gd::EffectDefs), def);
    uint32_t p = gk_elem(gk_dyn(d + ED::Paths), path);
    return gk_elem(gk_dyn(p + EP::Keyframes), k);
}

state LayerTest::path_state(int32_t e, int32_t j) const {
    uint32_t s = gk_elem(gk_dyn(effect(e) + ER::PathStates), j);
    // The values are matched to the fields of state by position, so this list must keep the order
    // of that struct.
    return state{gm_rdf(s + PS::X), gm_rdf(s + PS::Y), gm_rdf(s + PS::Red), gm_rdf(s + PS::Green), gm_rdf(s + PS::Blue),
                 gm_rdf(s + PS::Alpha), gm_rdf(s + PS::Angle), gm_rdi32(s + PS::Frame), (int16_t)gm_rd16(s + PS::Visible),
                 gm_rdf(s + PS::ScaleX), gm_rdf(s + PS::ScaleY), gm_rdi32(s + PS::Keyframe), gm_rdi32(s + PS::FrameTimer)};
}

// The routine takes y before x, and so does this helper. Each argument is passed as the address of
// a cell.
void LayerTest::slot_new(int32_t pool_, int32_t sprite_set, int32_t y, int32_t x, int32_t append) {
    gi_run(SLOT_NEW, {me, kit_var((uint32_t)pool_), kit_var((uint32_t)sprite_set), kit_var((uint32_t)y),
                      kit_var((uint32_t)x), kit_var((uint32_t)append)});
}
void LayerTest::slot_update(int32_t pool_) { gi_run(SLOT_UPDATE, {me, kit_var((uint32_t)pool_)}); }
void LayerTest::slot_free(int32_t pool_, int32_t index) {
    gi_run(SLOT_FREE, {me, kit_var((uint32_t)pool_), kit_var((uint32_t)index)});
}
// posx is the address of a prepared Variant, not a number. Passing 0 stands for an omitted
// argument and sends the missing Variant. As in slot_new, y comes before x.
void LayerTest::fx_new(int32_t layer, int32_t def, int32_t posy, uint32_t posx) {
    gi_run(FX_NEW, {me, kit_var((uint32_t)layer), kit_var((uint32_t)def), kit_var((uint32_t)posy),
                    posx ? posx : gi_var_missing()});
}
void LayerTest::fx_release(int32_t index) { gi_run(FX_RELEASE, {me, kit_var((uint32_t)index)}); }
void LayerTest::fx_update(int32_t layer) { gi_run(FX_UPDATE, {me, kit_var((uint32_t)layer)}); }

}  // namespace fxt

namespace fxt {
namespace {
// The same fixture as g_t, with its derived type, because the "select" double needs player, pslot
// and select_moves, which FxTest does not have.
ItemTest* g_it = nullptr;
}

void ItemTest::SetUp() {
    FxTest::SetUp();
    g_it = this;
    gi_declared_array("me", me, me::Players);
    gi_declared_array("me", me, me::PlayerWeapons);
    for (int p = 0; p < 2; p++) {
        gm_wrf(player(p) + rec::PlayerRecord::ShipX, 100.0f);
        gm_wrf(player(p) + rec::PlayerRecord::ShipY, 100.0f);
        // -1 means that the player has no particle selected.
        gm_wr32(player(p) + rec::PlayerRecord::SelectedParticle, 0xFFFFFFFFu);
        gm_wr32(weapons(p) + rec::PlayerWeaponRecord::HitBoxLeft, 0);
        gm_wr32(weapons(p) + rec::PlayerWeaponRecord::HitBoxTop, 17);
        gm_wr32(weapons(p) + rec::PlayerWeaponRecord::HitBoxRight, 64);
        gm_wr32(weapons(p) + rec::PlayerWeaponRecord::HitBoxBottom, 54);
    }
    uint32_t mult = gi_declared_array("me", me, me::ScoreMultiplier);
    gm_wrf(mult, 1.0f);
    gm_wrf(mult + 4, 1.0f);
    gi_declared_array("me", me, me::ChainCounter);
    gi_declared_array("me", me, me::ChainBonus);
    gi_declared_array("me", me, me::PyrocoreParticles);
    gi_declared_array("me", me, me::NumberPopups);
    gm_wr32(me + me::PopupHighestUsed, 0xFFFFFFFFu);
    gi_declared_array("me", me, me::Items);
    gm_wr32(me + me::ItemHighestUsed, 0xFFFFFFFFu);
    uint32_t digits = gi_declared_array("me", me, me::DigitQuads);
    // The picture numbers lie in separate ranges, so a number in a trace names its table: digits
    // 40 to 49, items 100 to 159, upgrades 200 to 229 and 300 to 329.
    for (int d = 0; d < 10; d++) gm_wr32(digits + 4u * d, (uint32_t)(40 + d));
    uint32_t pics = gi_declared_array("me", me, me::ItemSprites);
    for (int e = 0; e < 60; e++) gm_wr32(pics + 4u * e, (uint32_t)(100 + e));
    uint32_t up = gi_declared_array("me", me, me::UpgradeItemSprites);
    // The table has two columns, and the column changes fastest in memory. Entry k of column c
    // lies at 2 * k + c, so picture 312 is entry 12 of column 1, stored at position 25.
    for (int k = 0; k < 30; k++)
        for (int c = 0; c < 2; c++) gm_wr32(up + 4u * (2 * k + c), (uint32_t)(200 + 100 * c + k));
    gm_wr32(me + me::SndItemPickup, SND_PICKUP);
    gm_wr32(me + me::SndItemSpecial, SND_SPEED);
    gm_wr16(gd::SoundEnabled, 0xFFFF);
    // This is the index of the last player, so 0 means a game with one player, even though both
    // records are filled in above.
    gm_wr32(gd::LastPlayerIndex, 0);
    // The order of the five addresses is the order of the cases that the item routine jumps on.
    gi_lit_jump(lit::ItemJumpTable, {BODY_UPGRADE, BODY_OVERLAY, BODY_NONE, BODY_GENERAL, BODY_FORCE});

    gi_lit_r8(0x4024C8, -50.0);  // left limit
    gi_lit_r8(0x4013C8, 16.0);   // box: near edge 32 - 16
    gi_lit_r4(0x4013C0, 8.0f);   // box: far edge
    gi_lit_r8(0x4013D0, 10.0);   // pop-up offset; new particle x offset
    gi_lit_r4(0x4024B8, 3.0f);
    gi_lit_r4(0x4024AC, 7.0f);
    gi_lit_r4(0x4024A8, 9.0f);
    gi_lit_r4(0x401768, 25.0f);  // shield gain
    // The base set-up gave this address the value 128, so this call has to come after
    // FxTest::SetUp.
    gi_lit_r4(0x401414, 100.0f); // slot 3's swing

    // LayerTest binds the same kind of double, but this fixture builds on FxTest directly and
    // needs its own.
    gi_form1_slot(f1::g_004D1190, gi_double_thunk("blit", 5, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        g_t->trace.push_back("blit " + num(gm_rdi32(a[1])) + " " + num((int32_t)a[2]) + " " + num((int32_t)a[3]) +
                             " quad " + num((int16_t)gm_rd16(a[4])));
        return 0u;
    }));
    // Records the call and, if select_moves is set, also moves the selection as a working method
    // would. With it off the selection stays put, and a test sees only what the item code itself
    // changed.
    gi_form1_slot(f1::g_004DD3D0, gi_double_thunk("select", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
        const int32_t p = gm_rdi32(a[1]);
        g_t->trace.push_back("select " + num(p));
        if (!g_it->select_moves) return 0u;
        const uint32_t pl = g_it->player(p);
        const int32_t sel = gm_rdi32(pl + rec::PlayerRecord::SelectedParticle);
        int32_t next = -1;
        // The search starts after the current slot, or at slot 0 when nothing is selected, and
        // wraps round all four. With slot 1 selected and only 0 and 1 present it tries 2, 3 and 0
        // and stops at 0. The current slot is tried last, and -1 remains if none is present.
        const int32_t start = sel < 0 ? 0 : sel + 1;
        for (int k = 0; k < 4 && next < 0; k++)
            if (gm_rd16(g_it->pslot((start + k) % 4) + rec::PyrocoreParticleRecord::Present) != 0) next = (start + k) % 4;
        gm_wr32(pl + rec::PlayerRecord::SelectedParticle, (uint32_t)next);
        return 0u;
    }));
}

uint32_t ItemTest::player(int p) const { return gk_fixed_elem(me + me::Players, p); }
uint32_t ItemTest::weapons(int p) const { return gk_fixed_elem(me + me::PlayerWeapons, p); }
uint32_t ItemTest::popup(int i) const { return gk_fixed_elem(me + me::NumberPopups, i); }
uint32_t ItemTest::item(int i) const { return gk_fixed_elem(me + me::Items, i); }
uint32_t ItemTest::pslot(int j) const { return gk_fixed_elem(me + me::PyrocoreParticles, j); }

// The numbers go by value and the player index by reference, hence the separate cell for p.
void ItemTest::award(int32_t value, float x, float y, float speed_y, int32_t p) {
    uint32_t pa = kit_alloc(4);
    gm_wr32(pa, (uint32_t)p);
    gi_run(AWARD, {me, (uint32_t)value, gk_r4_arg(x), gk_r4_arg(y), gk_r4_arg(speed_y), pa});
}
void ItemTest::popups() { gi_run(POPUPS, {me}); }
// The parameters here are not in the routine's order: it takes both speeds before variant and
// height. The vertical speed is fixed at 0 and passed by reference.
void ItemTest::item_new(int32_t kind, float x, float y, float variant, float speed_x, float height) {
    uint32_t sy = kit_alloc(4);
    gm_wrf(sy, 0.0f);
    gi_run(ITEM_NEW, {me, (uint32_t)kind, gk_r4_arg(x), gk_r4_arg(y), gk_r4_arg(speed_x), sy, gk_r4_arg(variant),
                      gk_r4_arg(height)});
}
void ItemTest::items() { gi_run(ITEMS, {me}); }
// Writes as many slots as s has entries, at most four. Slots beyond its end keep what they had.
void ItemTest::put_slots(const std::vector<slot_cfg>& s) {
    for (size_t j = 0; j < s.size(); j++) {
        gm_wr16(pslot((int)j) + rec::PyrocoreParticleRecord::Present, (uint16_t)s[j].present);
        gm_wr32(pslot((int)j) + rec::PyrocoreParticleRecord::ParticleType, (uint32_t)s[j].type);
        gm_wr32(pslot((int)j) + rec::PyrocoreParticleRecord::Level, (uint32_t)s[j].level);
    }
}
// Reads all four slots back, however many were written. Present is sign-extended, so a filled slot
// that holds True compares equal to -1.
std::vector<slot_cfg> ItemTest::get_slots() const {
    std::vector<slot_cfg> s(4);
    for (int j = 0; j < 4; j++) {
        s[j].present = (int16_t)gm_rd16(pslot(j) + rec::PyrocoreParticleRecord::Present);
        s[j].type = gm_rdi32(pslot(j) + rec::PyrocoreParticleRecord::ParticleType);
        s[j].level = gm_rdi32(pslot(j) + rec::PyrocoreParticleRecord::Level);
    }
    return s;
}
}  // namespace fxt
