// Shared set-up of the visual-effect tests: a Form1 instance with its pools
// (particles, sparks, puffs), angle tables, Static block and picture-index
// fields; a tiny SpriteDefs table; chosen values for the image literals; a
// scripted Rnd that counts its calls; recording doubles over the media,
// animation, contact and arc procedures that write one readable trace; fake
// surfaces for the grabs and the capture; a recording Direct3D device that
// keeps the vertex arrays it is given, a DirectX7 object that makes vertices,
// and real emulated surfaces (the dx7 kit) where pixels are the evidence.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"

namespace fxt {

enum : uint32_t {
    COS = 0x004E9D50u, SIN = 0x004E9DF0u, TAKE = 0x004EA7E0u, FILL = 0x004EA920u, BURST = 0x004EABE0u,
    FRAME = 0x004EB7E0u, FREE = 0x0050F360u, PUFFS = 0x0050F430u, PLACE = 0x0050F670u,
};
// Picture indices the form's fields hold in the fixture (entries of SpriteDefs).
enum : int32_t {
    SPR_SPIN = 1, SPR_FULLSCREEN = 2, SPR_MASK = 3, SPR_LENS = 4, SPR_RING = 5, SPR_OVERLAY = 6, SPR_GLOW = 7,
    SPR_ROT2 = 8, SPR_DRIFTER = 9, SPR_PUFF0 = 10,      // puffs 10..13
    SPR_EXPLOSION0 = 14,                               // explosion frames 14..20
    SPR_DEBRIS = 21, SPR_BACKGROUND = 22, SPR_CAPTURE = 23, SPR_FLASH = 24, SPR_COUNT = 25,
};
enum : int32_t { FIELD_OFFSET_Y = 13 };  // FieldOffsetY of the fixture's stage: the floor line at 537
enum : uint32_t {
    RING = 0x004EA360u, SPARK = 0x004EA610u, SCATTER = 0x004EDAE0u, SPARKS = 0x004EDF80u,
    GRID = 0x004FBB20u, FADE_RESET = 0x004A9FA0u, FLASH = 0x004FEBC0u,
};

struct spark {
    float x = 0, y = 0, vx = 0, vy = 0;
    int32_t pixel = 0;
    float red = 0, green = 0, blue = 0, spare = 0;
    int32_t size = 0;
    int16_t life = 0, max_life = 0, active = 0;
};
// One vertex as DrawPrimitive was given it.
struct tl_vertex { float sx, sy, sz, rhw; uint32_t color, highlight; float tu, tv; };

struct particle {
    float x = 0, y = 0, vx = 0, vy = 0, red = 0, green = 0, blue = 0;
    int32_t size = 0, delay = 0, life = 0, max_life = 0, kind = 99;
    float param = 0;
};

class FxTest : public ::testing::Test {
public:
    uint32_t me = 0, statics = 0, particles = 0, drifters = 0, sin_table = 0, cos_table = 0, snd_explosion = 0;
    uint32_t surf_back = 0, surf_overlay = 0, surf_lens = 0, surf_mask = 0;
    std::vector<std::string> trace;
    std::deque<float> rnd;         // the numbers Rnd answers, in order
    int rnd_calls = 0;
    float rnd_fallback = -1.0f;    // answered once the script is used up (negative: that fails the test)
    int16_t found = 0;             // what the contact test answers
    std::function<void(const std::vector<uint32_t>&)> on_anim;   // extra work of the animation stepper

    void SetUp() override;
    uint32_t particle_at(int i) const { return particles + 60u * (uint32_t)i; }
    uint32_t drifter_at(int i) const { return drifters + 20u * (uint32_t)i; }
    // Writes an active record at index i and raises the highest used index to it.
    void put(int i, const particle& p);
    particle get(int i) const;
    // g_004EA7E0 with the fields of p (Life as given, MaxLife ignored); checks the 52 bytes removed.
    void take(const particle& p);
    void frame();                  // one g_004EB7E0; checks the 4 bytes removed
    void puffs();                  // one g_0050F430
    void place(float x, float y, int32_t size);
    uint32_t sprite(int32_t i) const;  // SpriteDefs entry i
    // A surface object whose Blt and BltFast are recorded under `name`.
    uint32_t fake_surface(const char* name);
    std::string surface_name(uint32_t obj) const;
    int32_t highest() const { return gm_rdi32(me + me::ParticleHighestUsed); }
    int32_t first_free() const { return gm_rdi32(me + me::ParticleFirstFree); }
    int active_count() const;

    // Sparks: two layers of 1501 records, record (k, i) at data + (k + 2 i) * 48.
    uint32_t sparks = 0;
    uint32_t spark_at(int k, int i) const { return sparks + 48u * (uint32_t)(k + 2 * i); }
    void put_spark(int k, int i, const spark& s);  // active; the counters are the test's
    spark get_spark(int k, int i) const;
    int32_t spark_free(int k) const;
    int32_t spark_used(int k) const;
    void set_spark_counters(int k, int32_t first_free, int32_t used);
    // The colour-conversion fields of a 5:6:5 and of an 8:8:8 back buffer.
    void colours_565();
    void colours_888();

    // Direct3D: every DrawPrimitive's vertex array, and the vertices made.
    uint32_t device = 0, directx = 0;
    std::vector<std::vector<tl_vertex>> prims;
    int tl_vertices = 0;
    // A real emulated surface of w x h pixels (16-bit 5:6:5 or 32-bit); the
    // DirectDraw object is made on first use.
    uint32_t dx_surface(int w, int h, int bits);
};

std::string num(double v);  // "%.7g"

// ---- Scenery layers and keyframed effects ------------------------------------
// On top of FxTest: two sprite sets of two entries (set 0 drawn as quads from
// pictures 3 and 4, set 1 blitted from pictures 5 and 6; every picture is
// 16 x 8), the slot pools dimensioned as the start-up does (pool 4 without
// entries), the layer settings, an empty effect pool, effect definitions
// built as the stage loader leaves them, the run-time functions these
// procedures call, and a tracing double over the blit (0x798).
enum : uint32_t {
    SLOT_NEW = 0x004EA200u, SLOT_UPDATE = 0x004E9F70u, SLOT_FREE = 0x004E9E90u,
    FX_NEW = 0x004A88E0u, FX_RELEASE = 0x004A8AE0u, FX_UPDATE = 0x004A8BB0u,
};
enum : int32_t { SET_QUAD = 0, SET_BLIT = 1, SET_COUNT = 2 };
// One keyframe as the stage file gives it; the fixture's loader adds the
// sentinels and the per-tick steps (position steps of motions 2 and 3 as given).
struct key {
    int32_t time = 0;
    float x = 0, y = 0, red = 1, green = 1, blue = 1, alpha = 1;
    int32_t angle = 0, frame = 0;
    int16_t visible = -1, blend = 0;
    float sx = 1, sy = 1;
    int32_t motion = 1;
    float stepx = 0, accelx = 0, stepy = 0, accely = 0;
};
struct path_def {
    int32_t set = SET_QUAD;
    std::vector<key> keys;  // keyframes 1 to n of the file (at least one); empty: a file count of -1
};
struct state {  // EffectPathState
    float x, y, red, green, blue, alpha, angle;
    int32_t frame;
    int16_t visible;
    float sx, sy;
    int32_t keyframe, timer;
};

class LayerTest : public FxTest {
public:
    void SetUp() override;
    // Binds import slot 0x401170 to the run-time's truncation or flooring.
    void bind_whole_part(const char* name);
    uint32_t pool(int32_t k) const;                 // SlotPools(k)
    uint32_t item(int32_t k, int32_t i) const;      // SlotPools(k).Entries(i)
    uint32_t settings(int32_t k) const;             // SlotPoolSettings(k)
    uint32_t effect(int32_t i) const;               // EffectPool(i)
    uint32_t set(int32_t k) const;                  // SpriteSets(k)
    // Puts an active item into pool k at entry i (raising HighestUsed to it).
    void put_item(int32_t k, int32_t i, float x, float y, int32_t sprite_set, float vx = 0, float vy = 0);
    // EffectDefs 0 To count - 1 (EffectDefCount = count - 1); define() fills one.
    void defs(int32_t count);
    void define(int32_t i, std::vector<path_def> paths, int32_t last_tick, bool loops, bool scrolls = false,
                int32_t extent = 0);
    uint32_t keyframe(int32_t def, int32_t path, int32_t k) const;
    state path_state(int32_t e, int32_t j) const;
    void slot_new(int32_t pool, int32_t sprite_set, int32_t y, int32_t x, int32_t append);
    void slot_update(int32_t pool);
    void slot_free(int32_t pool, int32_t index);
    // Creates an effect; posx a Variant address, 0 for a missing one.
    void fx_new(int32_t layer, int32_t def, int32_t posy, uint32_t posx = 0);
    void fx_release(int32_t index);
    void fx_update(int32_t layer);
    int32_t fx_highest() const { return gm_rdi32(gd::EffectHighestUsed); }
    int32_t fx_first_free() const { return gm_rdi32(gd::EffectFirstFree); }
};

}  // namespace fxt

namespace fxt {
// ---- Score awards, pop-up numbers and items ------------------------------------
// On top of FxTest: two players (ships at 100, 100 with the hit box 0 / 17 /
// 64 / 54, ship kind 0), their weapons, multipliers and chain arrays, the
// Force device, four empty Pyrocore slots, the pop-up and item pools empty,
// the digit and item picture tables (DigitQuads(d) = 40 + d, ItemSprites(e)
// = 100 + e, UpgradeItemSprites(c, k) = 200 + 100 c + k), the item jump table
// in the order kind 0 upgrade, 1 overlay, 2 none, 3 general, 4 Force, chosen
// literals (item variants 0 to 9 in the update's order), and tracing doubles
// over the blit (0x798) and the selection step (0x7B8), which moves the
// selection as the ship devices do.
enum : uint32_t {
    AWARD = 0x0050F750u, POP_FREE = 0x0050F930u, POPUPS = 0x0050FA00u,
    ITEM_NEW = 0x004D16E0u, ITEM_FREE = 0x004D1840u, ITEMS = 0x004D1910u,
    BODY_UPGRADE = 0x4D19BEu, BODY_OVERLAY = 0x4D1F91u, BODY_NONE = 0x4D207Du, BODY_GENERAL = 0x4D2095u,
    BODY_FORCE = 0x4D331Fu,
};
enum : int32_t {
    SND_PICKUP = 31, SND_SPEED = 32,
    // Variants of the general items.
    V_NEW = 0, V_STRIP = 1, V_FASTER = 2, V_SLOWER = 3, V_WEAPON = 4, V_SHIELD = 5, V_INVULNERABLE = 6,
    V_GUN1 = 7, V_GUN2 = 8, V_GUN3 = 9,
    K_UPGRADE = 0, K_OVERLAY = 1, K_NONE = 2, K_GENERAL = 3, K_FORCE = 4,
};
struct slot_cfg {  // one Pyrocore slot
    int16_t present = 0;
    int32_t type = 0, level = 0;
};
class ItemTest : public FxTest {
public:
    void SetUp() override;
    uint32_t player(int p) const;
    uint32_t weapons(int p) const;
    uint32_t popup(int i) const;
    uint32_t item(int i) const;
    uint32_t pslot(int j) const;
    uint32_t force() const { return me + me::ForceDevice; }
    void award(int32_t value, float x, float y, float speed_y, int32_t p);
    void popups();
    // Creates an item with g_004D16E0 (SpeedY 0 through the reference).
    void item_new(int32_t kind, float x, float y, float variant, float speed_x = 0, float height = 0);
    void items();  // one g_004D1910
    void put_slots(const std::vector<slot_cfg>& s);
    std::vector<slot_cfg> get_slots() const;
    void selection_moves(bool on) { select_moves = on; }
    bool select_moves = true;
};
}  // namespace fxt
