// The lives of stage objects on the first stage with every game procedure
// real, and the ways they end without a death sequence of their own: an
// object that faces its direction of motion and whose script ends, parts
// with scripts of their own (one ends, one destroys itself), a gun that turns
// toward the ship, objects whose scripts run their hit points out (with a
// shock ring, with fragments, part by part), a gun that makes objects, an
// object that breaks up on touching a solid one and leaves objects behind,
// rammers, and parts the ship's shots flash, deflect or knock off; then the
// death sequences the ways of destroying them lead to: split in two while a
// full kind-1 beam fires, frozen by a SUPERNOVA, an area blast, and the
// implosion of what a piercing beam destroys, and in a two-player game the
// final destruction of a shared-score object a ship rams.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"

namespace wgk {
namespace {

typedef rec::ObjectRecord OR;
typedef rec::ObjectPartRecord OP;
enum : int32_t {
    ACT_RIGHT = 2, ACT_SHOOT = 4,
    SHIP_LINE = 280,
    // The sixteen Longs of an object type.
    T_BREAKS_ON_TOUCH = 0, T_RAM_INSET = 1, T_FACING = 2, T_FRAGMENTS = 3, T_SHOCK_RING = 4, T_PASS_THROUGH = 5,
    T_GUN_SPAWN = 7, T_SOLID = 8, T_BREAK_UP = 9, T_FLASH = 10, T_FLY_OFF = 13, T_PART_BY_PART = 15,
    // The interpreter's target code of the running entity's hit points.
    CODE_STRENGTH = 32768,
    // The fire modes as the image's table numbers them: every 25 frames, once.
    FIRE_EVERY25 = 2, FIRE_ONCE = 4,
    GUN_OBJECT = -1, GUN_TURRET = 2,
    PLAY_FRAMES = 330,
};

// What a test sees of one object over the run.
struct seen_object {
    std::string name;
    std::set<int32_t> entries;     // the entries its first part showed
    std::set<int32_t> modes;       // the death modes it went through
    bool released = false;         // its slot was freed
    int32_t visible_at_end = -1;   // bit k: part k visible when last seen
    float angle = 0;               // its last part's angle when last seen
    int32_t flashes = 0;           // frames with a part flashing
    float hit_points = 0;
    int frames_dying = 0;          // frames seen in a death sequence
};

class ObjectLife : public FrontEndTest {
protected:
    rich_stage s;
    std::function<void()> each_frame;   // a test's own look at every frame of the stage
    // Every object that entered, keyed by its slot and creation clock.
    std::map<std::pair<int32_t, int32_t>, seen_object> objects;
    std::map<std::string, int> count;   // objects of each type name that entered

    int32_t op(uint32_t body) { return opcode_of(body); }

    void note_objects() {
        std::set<std::pair<int32_t, int32_t>> live;
        for (int32_t i = 0; i <= gm_rdi32(gd::ObjectHighestUsed); i++) {
            const uint32_t o = gk_fixed_elem(gd::ObjectTable, i);
            if (!o || gm_rd16(o + OR::InUse) == 0) continue;
            const std::pair<int32_t, int32_t> key{i, gm_rdi32(o + OR::SpawnClock)};
            live.insert(key);
            seen_object& so = objects[key];
            if (so.name.empty()) {
                so.name = kit_read_bstr(gm_rd32(o + OR::TypeName));
                count[so.name]++;
            }
            const uint32_t parts = gk_dyn(o + OR::Parts);
            so.visible_at_end = 0;
            for (int32_t j = 0; j <= gm_rdi32(o + OR::LastPart); j++) {
                const uint32_t p = gk_elem(parts, j);
                if (!p) continue;
                if (j == 0) so.entries.insert(gm_rdi32(p + OP::SpriteEntry));
                if (gm_rd16(p + OP::Visible) != 0) so.visible_at_end |= 1 << j;
                if (gm_rdi32(p + OP::FlashFrames) > 0) so.flashes++;
                so.angle = gm_rdf(p + OP::Angle);
            }
            so.hit_points = gm_rdf(o + OR::HitPoints);
            if (gm_rd16(o + OR::Dying) != 0) {
                so.modes.insert(gm_rdi32(o + OR::DeathMode));
                so.frames_dying++;
            }
        }
        for (auto& e : objects)
            if (!live.count(e.first)) e.second.released = true;
    }
    // The objects of one type name.
    std::vector<seen_object> of(const std::string& name) const {
        std::vector<seen_object> v;
        for (const auto& e : objects)
            if (e.second.name == name) v.push_back(e.second);
        return v;
    }

    // The stage's frames `frames` long, firing along the ship's line from frame 20 on when `shoot`.
    void play(int frames, bool shoot) {
        write_stage_pack(*this, s);
        typing = "ACE\r";
        stop_when = [=](int frame) {
            if (!front_end_to_stage(frame)) return false;
            const int n = frame - stage_at;
            if (n == 0 && shoot) {
                keys.push_back({frame + 20, {key_of(ACT_RIGHT), key_of(ACT_SHOOT)}});
                keys.push_back({frame + 40, {key_of(ACT_SHOOT)}});
            }
            note_objects();
            if (each_frame) each_frame();
            return n >= frames;
        };
        max_frames = 2500;
        finish(run());
    }

    // One step of a road: the actions held while it lasts, until `done` holds or `limit` frames pass.
    struct road_step { std::vector<int> actions; std::function<bool()> done; int limit; };
    std::vector<road_step> road;
    std::vector<size_t> timed_out;      // the steps that ran out of frames
    size_t at = 0;
    int from = 0;
    // The stage played along the road, from its first frame until the road's end.
    void play_road(int frames_at_most) {
        ship_item = ship_kind;
        write_stage_pack(*this, s);
        typing = "ACE\r";
        stop_when = [&](int frame) {
            if (!front_end_to_stage(frame)) return false;
            note_objects();
            if (each_frame) each_frame();
            return walk(frame);
        };
        max_frames = frames_at_most;
        finish(run());
        EXPECT_EQ(timed_out, std::vector<size_t>{});
    }
    int ship_kind = 0;   // the ship page's item: 0 Pyrocore, 1 Force

    bool walk(int frame) {
        while (at < road.size()) {
            road_step& st = road[at];
            if (from == 0) {
                from = frame;
                std::vector<int> diks;
                for (int a : st.actions) diks.push_back(key_of(a));
                keys.push_back({frame + 1, diks});
                return false;
            }
            const bool ok = st.done();
            if (!ok && frame - from <= st.limit) return false;
            if (!ok) timed_out.push_back(at);
            if (getenv("WHOLE_STEPS")) printf("step %zu: %d frames\n", at, frame - from);
            at++;
            from = 0;
        }
        return true;
    }
    void finish(const run_end& r) {
        ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
        EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
        if (getenv("WHOLE_STEPS"))
            for (const auto& e : objects)
                printf("%d@%d %s entries %zu modes %d..%d released %d visible %x angle %g flashes %d hp %g\n",
                       e.first.first, e.first.second, e.second.name.c_str(), e.second.entries.size(),
                       e.second.modes.empty() ? -1 : *e.second.modes.begin(),
                       e.second.modes.empty() ? -1 : *e.second.modes.rbegin(), e.second.released,
                       e.second.visible_at_end, e.second.angle, e.second.flashes, e.second.hit_points);
    }
    // Whether an object of the type went into the death mode.
    bool gone_into(const char* name, int32_t mode) const {
        for (const auto& e : objects)
            if (e.second.name == name && e.second.modes.count(mode)) return true;
        return false;
    }
    // Whether an object of the type went through the death mode and was released.
    bool gone(const char* name, int32_t mode) const {
        for (const auto& e : objects)
            if (e.second.name == name && e.second.modes.count(mode) && e.second.released) return true;
        return false;
    }
};

// Scripts, parts and contacts: nothing is shot at.
TEST_F(ObjectLife, ScriptsPartsGunsAndContactsEndObjectsTheirOwnWays) {
    const int32_t LABEL = 11, GOTO = op(0x4ADD00u), STEP = op(0x4ACDBBu), SET = op(0x4AD944u);
    // Script 0: a walk through every direction of motion, steep and flat, then the script ends.
    stage_script walk{"walk", {}};
    const float dirs[][2] = {{-4, 0}, {-4, -4}, {0, -4}, {4, -4}, {4, 0}, {4, 4}, {0, 4}, {-4, 4}, {-1, -8}, {-8, -1},
                             {-1, 8}, {-8, 1}, {1, -8}, {8, -1}, {1, 8}, {8, 1}, {0, 0}, {-2, 0}};
    for (const auto& d : dirs) walk.ops.push_back({STEP, {d[0], d[1]}});
    s.scripts.push_back(walk);
    // Script 1: slowly left for ever; script 2: standing still for ever.
    s.scripts.push_back({"left", {{LABEL, {5}}, {STEP, {-1, 0}}, {GOTO, {5}}}});
    s.scripts.push_back({"still", {{LABEL, {5}}, {STEP, {0, 0}}, {GOTO, {5}}}});
    // Script 3: a part's script that ends; script 4: one that runs its own hit points out.
    s.scripts.push_back({"part end", {{STEP, {0, 1}}, {STEP, {0, -1}}}});
    s.scripts.push_back({"part out", {{STEP, {0, 0}}, {STEP, {0, 0}}, {SET, {CODE_STRENGTH, -1}}, {LABEL, {5}}, {STEP, {0, 0}}, {GOTO, {5}}}});
    // Script 5: a few steps left, then the object runs its own hit points out.
    s.scripts.push_back({"out", {{STEP, {-2, 0}}, {STEP, {-2, 0}}, {STEP, {-2, 0}}, {SET, {CODE_STRENGTH, -1}},
                                 {LABEL, {5}}, {STEP, {-1, 0}}, {GOTO, {5}}}});
    auto type = [](const char* name, int32_t hp, int nparts = 1) {
        stage_type t;
        t.name = name;
        t.hit_points = hp;
        t.parts = std::vector<stage_part>((size_t)nparts);
        for (int k = 0; k < nparts; k++) {
            t.parts[(size_t)k].hit_points = hp;
            t.parts[(size_t)k].fire_mode = 0;
            t.parts[(size_t)k].y = 4 * k;
        }
        return t;
    };
    s.facing_set = true;
    s.turret = true;
    // 0: the walker, drawn from the facing pictures.
    stage_type walker = type("walker", 50);
    walker.longs[T_FACING] = 1;
    walker.parts[0].sprite_set = 2;
    s.types.push_back(walker);
    // 1: a body with a part whose script ends, a part that destroys itself (a large blast) and a turret.
    stage_type body = type("body", 50, 4);
    body.parts[1].runs_script = true;
    body.parts[1].script = 3;
    body.parts[2].runs_script = true;
    body.parts[2].script = 4;
    body.parts[2].hit_points = 1600;
    body.parts[3].gun = GUN_TURRET;
    body.parts[3].fire_mode = FIRE_EVERY25;
    s.types.push_back(body);
    // 2..4: objects that run their hit points out: with a shock ring (a large blast), with fragments, part by part.
    stage_type ring = type("ring", 1600, 2);
    ring.longs[T_SHOCK_RING] = 16;
    s.types.push_back(ring);
    stage_type frag = type("frag", 50, 2);
    frag.longs[T_FRAGMENTS] = 1;
    s.types.push_back(frag);
    stage_type pbp = type("pbp", 50, 3);
    pbp.longs[T_PART_BY_PART] = 1;
    s.types.push_back(pbp);
    // 5: a gun that makes one walker with the walk script.
    stage_type maker = type("maker", 50);
    maker.parts[0].gun = GUN_OBJECT;
    maker.parts[0].fire_mode = FIRE_ONCE;
    maker.longs[T_GUN_SPAWN] = 0;
    s.types.push_back(maker);
    // 6: a solid wall; 7: an object that breaks up on touching it and leaves two walkers behind.
    stage_type wall = type("wall", 50);
    wall.longs[T_SOLID] = 1;
    s.types.push_back(wall);
    stage_type breaker = type("breaker", 50);
    breaker.longs[T_BREAKS_ON_TOUCH] = 1;
    breaker.longs[T_BREAK_UP] = 1;
    s.types.push_back(breaker);
    // 8: a victim of 5 hit points; 9: a rammer of 3.
    s.types.push_back(type("victim", 5));
    stage_type rammer = type("rammer", 3);
    rammer.longs[T_RAM_INSET] = 2;
    s.types.push_back(rammer);
    auto at = [&](int32_t t, int32_t type_no, int32_t script, int32_t y) { s.tracks[4].push_back({t, 0, type_no, script, y}); };
    at(20, 0, 0, 300);
    at(30, 1, 1, 100);
    at(40, 2, 5, 200);
    at(50, 3, 5, 400);
    at(50, 6, 2, 400);    // a wall where the fragments fly out: they blow up on it
    at(60, 4, 5, 450);
    at(70, 5, 2, 500);
    at(80, 6, 2, 150);
    at(90, 7, 2, 150);
    at(100, 8, 2, 350);
    at(110, 9, 2, 350);   // breaks up on the victim, left with 2 hit points
    at(120, 9, 2, 350);   // destroys it and lives on
    // Scenery on the obstacle track, where the objects' and the ship's scans look.
    s.tracks[3] = {{10, 1, 0, 0, 420}, {40, 1, 0, 0, 160}, {70, 1, 0, 0, 520}};
    s.length = 3000;
    play(PLAY_FRAMES, false);

    // The walker faced every one of the eight directions and was released when its script ended.
    std::vector<seen_object> w = of("walker");
    ASSERT_GE(w.size(), 1u);
    EXPECT_EQ(w[0].entries, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(w[0].released);
    EXPECT_TRUE(w[0].modes.empty());
    // The body lost the part whose script ended and the part that destroyed itself; its turret turned.
    std::vector<seen_object> b = of("body");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].visible_at_end, 0x9);
    EXPECT_NE(b[0].angle, 0.0f);
    // Running the hit points out: released at once, or through fragments (3) or part by part (7).
    for (const char* n : {"ring", "frag", "pbp"}) {
        std::vector<seen_object> v = of(n);
        ASSERT_EQ(v.size(), 1u) << n;
        EXPECT_TRUE(v[0].released) << n;
    }
    EXPECT_TRUE(of("ring")[0].modes.empty());
    EXPECT_EQ(of("frag")[0].modes, std::set<int32_t>{3});
    EXPECT_LE(of("frag")[0].frames_dying, 3) << "the fragments flew out onto a wall: they blow up at once";
    EXPECT_EQ(of("pbp")[0].modes, std::set<int32_t>{7});
    // One walker from the gun, two from the break-up (in the frame the breaker came, at its clock), besides
    // the one of the timeline; the breaker was never seen alive, the wall stays.
    std::map<int32_t, int> walkers_at;
    for (const auto& e : objects)
        if (e.second.name == "walker") walkers_at[e.first.second]++;
    EXPECT_EQ(walkers_at, (std::map<int32_t, int>{{20, 1}, {71, 1}, {91, 2}}));
    EXPECT_EQ(count["breaker"], 0);
    ASSERT_EQ(of("wall").size(), 2u);
    EXPECT_FALSE(of("wall")[0].released);
    EXPECT_FALSE(of("wall")[1].released);
    // The first rammer broke up on the victim in the frame it came, leaving it 2 hit points; the second
    // destroyed it and lives on with the 1 point its hit had left over.
    std::vector<seen_object> r = of("rammer"), v = of("victim");
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].hit_points, 2.0f);
    EXPECT_TRUE(v[0].released);
    EXPECT_TRUE(v[0].modes.empty());
    EXPECT_FALSE(r[0].released);
    EXPECT_EQ(r[0].hit_points, 1.0f);
}

// The ship's shots on objects drawn as quads, plain and turned, that flash (the hit part or every part), on
// a blitted object whose parts show their alternate picture while they flash, on an armoured part that
// deflects them until its script ends, and on parts that fly off when destroyed.
TEST_F(ObjectLife, ShotsFlashPartsAreDeflectedByArmourAndKnockPartsOff) {
    const int32_t LABEL = 11, GOTO = op(0x4ADD00u), STEP = op(0x4ACDBBu);
    s.scripts.push_back({"left", {{LABEL, {5}}, {STEP, {-1, 0}}, {GOTO, {5}}}});
    stage_script shield{"shield", {}};
    for (int k = 0; k < 60; k++) shield.ops.push_back({STEP, {0, 0}});
    s.scripts.push_back(shield);
    auto type = [](const char* name, int32_t hp, int nparts, int32_t set) {
        stage_type t;
        t.name = name;
        t.hit_points = hp;
        t.parts = std::vector<stage_part>((size_t)nparts);
        for (stage_part& p : t.parts) {
            p.hit_points = hp;
            p.fire_mode = 0;
            p.sprite_set = set;
            p.tint = 1;
        }
        return t;
    };
    stage_type one = type("flash one", 400, 1, 1);
    one.longs[T_FLASH] = 1;
    one.longs[T_SHOCK_RING] = 16;   // shot down, it sends out a shock ring
    s.types.push_back(one);
    stage_type all = type("flash all", 400, 2, 1);
    all.longs[T_FLASH] = 2;
    all.parts[0].angle = 30;
    all.parts[1].y = 8;
    s.types.push_back(all);
    stage_type armour = type("armour", 400, 2, 0);
    armour.longs[T_PASS_THROUGH] = 1;
    armour.parts[1].armoured = true;
    armour.parts[1].runs_script = true;
    armour.parts[1].script = 1;
    s.types.push_back(armour);
    stage_type flyoff = type("fly off", 400, 2, 0);
    flyoff.longs[T_FLY_OFF] = 1;
    for (stage_part& p : flyoff.parts) p.damages_object = false;
    flyoff.parts[1].vital = false;
    s.types.push_back(flyoff);
    // A blitted one whose parts all show their alternate picture while they flash.
    stage_type blit = type("flash blit", 400, 2, 0);
    blit.longs[T_FLASH] = 2;
    s.types.push_back(blit);
    for (int32_t k = 0; k < 5; k++) s.tracks[4].push_back({40 + 60 * k, 0, k, 0, SHIP_LINE});
    s.length = 3000;
    // The alternate picture the image's suffix asks for is the picture's negative.
    const uint32_t flash_colour = picture_colour("a") ^ 0xFFFFFFu;
    int flash_seen = 0;
    each_frame = [&] {
        for (const auto& e : objects) {
            if (e.second.name != "flash blit" || e.second.released) continue;
            const uint32_t o = gk_fixed_elem(gd::ObjectTable, e.first.first);
            const int x0 = (int)gm_rdf(o + OR::X), y0 = (int)gm_rdf(o + OR::Y);
            for (int y = y0; y < y0 + 16; y++)
                for (int x = x0; x < x0 + 32; x++)
                    if (x >= 0 && x < frame_w && y >= 0 && y < frame_h && (pixel(x, y) & 0xFFFFFFu) == flash_colour) flash_seen++;
        }
    };
    play(400, true);
    EXPECT_GT(flash_seen, 0) << "the flashing parts never showed their alternate picture";
    for (const char* n : {"flash one", "flash all", "armour", "fly off", "flash blit"}) {
        std::vector<seen_object> v = of(n);
        ASSERT_EQ(v.size(), 1u) << n;
        EXPECT_TRUE(v[0].released) << n;
    }
    EXPECT_GT(of("flash one")[0].flashes, 0);
    EXPECT_GT(of("flash all")[0].flashes, 0);
    EXPECT_EQ(of("armour")[0].flashes, 0);
    // The parts that take their own damage: the object's hit points untouched, the part in front knocked off
    // before the vital one.
    EXPECT_EQ(of("fly off")[0].hit_points, 400.0f);
    EXPECT_EQ(of("fly off")[0].visible_at_end, 0x1);
}

// A Force ship's kind-1 beam released at full charge keeps its beam firing for 500 frames: objects the ship
// destroys meanwhile split in two, and objects whose scripts end meanwhile reset the beam chains. Then a
// SUPERNOVA freezes every object on the field and releases them all when it ends.
TEST_F(ObjectLife, ObjectsDestroyedWhileTheBeamFiresSplitInTwoAndASupernovaFreezesTheRest) {
    typedef rec::BeamStateRecord BS;
    enum : int32_t { ACT_BEAM = 5, ACT_FORCEMODE = 7, ACT_SUPERNOVA = 9, EV_FORCE = 6, FULL_CHARGE_BITS = 0x43250000,
                     DEATH_FROZEN = 0, DEATH_SPLIT = 1 };
    const int32_t LABEL = 11, GOTO = op(0x4ADD00u), STEP = op(0x4ACDBBu);
    s.scripts.push_back({"left", {{LABEL, {5}}, {STEP, {-1, 0}}, {GOTO, {5}}}});
    stage_script brief{"brief", {}};
    for (int k = 0; k < 20; k++) brief.ops.push_back({STEP, {-1, 0}});
    s.scripts.push_back(brief);
    // Drones of two parts: blitted, and drawn as quads (one turned).
    for (int32_t set = 0; set <= 1; set++) {
        stage_type t;
        t.name = set ? "quad drone" : "drone";
        t.hit_points = 150;
        t.parts = std::vector<stage_part>(2);
        for (stage_part& p : t.parts) {
            p.hit_points = 150;
            p.fire_mode = 0;
            p.sprite_set = set;
            p.tint = 1;
        }
        t.parts[1].y = 8;
        t.parts[1].angle = set ? 20.0f : 0.0f;
        s.types.push_back(t);
    }
    stage_type passer;
    passer.name = "passer";
    passer.parts[0].fire_mode = 0;
    s.types.push_back(passer);
    for (int t = 60, k = 0; t < 2400; t += 30, k++) s.tracks[4].push_back({t, 0, k % 2, 0, SHIP_LINE});
    for (int t = 75; t < 2400; t += 30) s.tracks[4].push_back({t, 0, 2, 1, 100});
    // Fast gnats of one shot each, every few frames once the beam's firing is near its end.
    s.scripts.push_back({"fast", {{LABEL, {5}}, {STEP, {-8, 0}}, {GOTO, {5}}}});
    stage_type gnat;
    gnat.name = "gnat";
    gnat.hit_points = 10;
    gnat.parts[0].hit_points = 10;
    gnat.parts[0].fire_mode = 0;
    s.types.push_back(gnat);
    for (int t = 640; t < 1200; t += 6) s.tracks[4].push_back({t, 0, 3, 2, SHIP_LINE});
    std::sort(s.tracks[4].begin(), s.tracks[4].end(), [](const stage_event& a, const stage_event& b) { return a.time < b.time; });
    s.scroll[0] = 8;
    s.tracks[0].push_back({64, EV_FORCE, 0, 16, SHIP_LINE});
    s.tracks[0].push_back({72, EV_FORCE, 1, 16, SHIP_LINE});
    s.length = 20000;
    ship_kind = 1;
    auto beam = [&] { return gk_fixed_elem(g_form1 + me::BeamStates, 0); };
    auto force_state = [&] { return gm_rdi32(g_form1 + me::ForceDevice + rec::ForceDevice::State); };
    road = {
        {{ACT_RIGHT, ACT_SHOOT}, [] { return true; }, 0},
        {{ACT_SHOOT}, [&] { return force_state() == 1 || force_state() == 2; }, 400},
        // FORCEMODE held charges kind 1 (the options' beam alternation).
        {{ACT_FORCEMODE}, [&] {
            return gm_rdi16(beam() + BS::BeamKind) == 1 && gm_rd32(beam() + BS::Charge) == (uint32_t)FULL_CHARGE_BITS;
        }, 80},
        {{}, [&] { return gm_rdi16(beam() + BS::InFlight) != 0; }, 5},
        {{}, [&] { return gm_rdi16(beam() + BS::BeamFiring) != 0; }, 5},
        {{ACT_SHOOT}, [&] { return gm_rdi16(beam() + BS::BeamFiring) == 0; }, 700},
        {{ACT_SHOOT}, [&] {
            for (const auto& e : objects)
                if (e.second.name == "gnat" && !e.second.released && e.second.modes.empty()) return true;
            return false;
        }, 300},
        {{ACT_SUPERNOVA}, [&] { return gm_rdi16(g_form1 + me::BehaviourFlag) != 0; }, 10},
        {{ACT_SHOOT}, [&] { return gm_rdi16(g_form1 + me::BehaviourFlag) == 0; }, 1200},
    };
    bool chain_reset = false;   // a chain counter cleared while the beam fired, with no object destroyed
    int32_t chain_before = 0;
    each_frame = [&] {
        const uint32_t chain = gk_fixed_elem(g_form1 + me::ChainCounter, 0);
        if (gm_rdi16(beam() + BS::BeamFiring) != 0) {
            if (chain_before > 0 && gm_rdi32(chain) == 0) chain_reset = true;
            chain_before = gm_rdi32(chain);
        }
    };
    play_road(4500);
    // Drones and gnats shot while the beam fired split in two; the gnats on the field when the SUPERNOVA went
    // off were frozen, and every object was gone when it ended.
    int split = 0, frozen = 0, left = 0;
    for (const auto& e : objects) {
        split += e.second.modes.count(DEATH_SPLIT) != 0 && e.second.name != "passer";
        frozen += e.second.name == "gnat" && e.second.modes.count(DEATH_FROZEN) != 0;
        left += !e.second.released;
    }
    EXPECT_GE(split, 10);
    EXPECT_GE(frozen, 1);
    EXPECT_EQ(left, 0);
    // The ends of the passers' scripts reset the chain the beam's kills had built.
    EXPECT_TRUE(chain_reset);
}

// An object that dies in an area blast over the whole field, which takes shield from the ship and strikes
// the objects around it until its strength is used up; then a Pyrocore ship's beam released at full charge
// pierces and its kills implode.
TEST_F(ObjectLife, AnAreaBlastStrikesShipAndObjectsAndTheKillsOfAFullPyrocoreBeamImplode) {
    typedef rec::BeamStateRecord BS;
    enum : int32_t { ACT_BEAM = 5, FULL_CHARGE_BITS = 0x43250000, T_SPECIAL = 11, DEATH_BLAST = 5, DEATH_IMPLOSION = 6,
                     // Strength 50 x 10000 + margin 999 x 10 + shield factor 1 + 1.
                     BLAST = 50 * 10000 + 999 * 10 + 2 };
    const int32_t LABEL = 11, GOTO = op(0x4ADD00u), STEP = op(0x4ACDBBu);
    s.scripts.push_back({"left", {{LABEL, {5}}, {STEP, {-1, 0}}, {GOTO, {5}}}});
    auto type = [](const char* name, int32_t hp) {
        stage_type t;
        t.name = name;
        t.hit_points = hp;
        t.parts[0].hit_points = hp;
        t.parts[0].fire_mode = 0;
        return t;
    };
    stage_type blaster = type("blaster", 30);
    blaster.longs[T_SPECIAL] = BLAST;
    blaster.longs[T_SHOCK_RING] = 16;
    s.types.push_back(blaster);
    s.types.push_back(type("neighbour", 20));
    s.types.push_back(type("tank", 400));
    // The blaster comes once the ship's invulnerability from the stage's start has run out.
    s.tracks[4] = {{130, 0, 0, 0, SHIP_LINE}, {130, 0, 1, 0, SHIP_LINE - 60}, {130, 0, 1, 0, SHIP_LINE + 60}};
    for (int t = 200; t < 2000; t += 40) s.tracks[4].push_back({t, 0, 2, 0, SHIP_LINE});
    s.length = 20000;
    auto beam = [&] { return gk_fixed_elem(g_form1 + me::BeamStates, 0); };
    float shield_before = 0, shield_after = 0;
    road = {
        {{ACT_RIGHT, ACT_SHOOT}, [&] { shield_before = gm_rdf(ship() + rec::PlayerRecord::Shield); return true; }, 0},
        {{ACT_SHOOT}, [&] { return gone("blaster", DEATH_BLAST); }, 300},
        {{}, [&] { shield_after = gm_rdf(ship() + rec::PlayerRecord::Shield); return true; }, 0},
        {{ACT_BEAM}, [&] { return gm_rd32(beam() + BS::Charge) == (uint32_t)FULL_CHARGE_BITS; }, 80},
        {{}, [&] { return gm_rdi16(beam() + BS::InFlight) != 0; }, 5},
        {{}, [&] { return gone("tank", DEATH_IMPLOSION); }, 400},
    };
    play_road(3000);
    // The blaster went through the area blast, the first tank the beam destroyed imploded to its end.
    EXPECT_TRUE(gone("blaster", DEATH_BLAST));
    EXPECT_TRUE(gone("tank", DEATH_IMPLOSION));
    // The blast took the shield factor's 10 from the ship and destroyed both neighbours at once.
    EXPECT_EQ(shield_after, shield_before - 10);
    std::vector<seen_object> n = of("neighbour");
    ASSERT_EQ(n.size(), 2u);
    for (const seen_object& o : n) {
        EXPECT_TRUE(o.released);
        EXPECT_TRUE(o.modes.empty());
    }
}

// In a two-player game an object whose score both players share flies at a ship and is rammed to
// death: its final destruction starts and the other player gets the same points.
TEST_F(ObjectLife, ASharedScoreObjectRammedInATwoPlayerGameScoresForBoth) {
    enum : int32_t { T_SHARED_SCORE = 12, DEATH_FINAL = 4, MOVE_TO = 3, CODE_SHIP_X = 32763, CODE_SHIP_Y = 32762 };
    typedef rec::PlayerRecord PR;
    const int32_t LABEL = 11, GOTO = op(0x4ADD00u), SPEED = op(0x4ACE15u);
    // At the targeted ship, fast.
    s.scripts.push_back({"ram", {{SPEED, {8}}, {LABEL, {5}}, {MOVE_TO, {CODE_SHIP_X, CODE_SHIP_Y, 0}}, {GOTO, {5}}}});
    stage_type core;
    core.name = "core";
    core.hit_points = 3;
    core.parts[0].hit_points = 3;
    core.parts[0].fire_mode = 0;
    core.parts[0].x = 10;   // the part where the ship's box lies below and right of its position
    core.parts[0].y = 24;
    core.longs[T_SHARED_SCORE] = 1;
    s.types.push_back(core);
    // Once the ships' invulnerability from the stage's start has run out.
    s.tracks[4].push_back({120, 0, 0, 0, SHIP_LINE});
    s.length = 3000;
    players = 2;
    write_stage_pack(*this, s);
    typing = "ACE\rBOB\r";
    int died_at = -1;
    int32_t score[2] = {0, 0}, score_before[2] = {0, 0}, invulnerable[2] = {0, 0};
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int n = frame - stage_at;
        note_objects();
        if (died_at < 0 && gone_into("core", DEATH_FINAL)) died_at = n;   // the scores before it are kept
        for (uint32_t k = 0; k < 2; k++) {
            const uint32_t p = gk_fixed_elem(g_form1 + me::Players, k);
            if (died_at < 0) score_before[k] = gm_rdi32(p + PR::Score);
            score[k] = gm_rdi32(p + PR::Score);
            invulnerable[k] = gm_rdi32(p + PR::InvulnerableFrames);
        }
        return (died_at >= 0 && n >= died_at + 10) || n > 400;
    };
    max_frames = 2500;
    finish(run());
    ASSERT_GE(died_at, 0) << "the core was never rammed to death";
    ASSERT_EQ(gm_rdi32(gd::LastPlayerIndex), 1);
    // The same points for both players, both made invulnerable for the sequence.
    EXPECT_GT(score[0], score_before[0]);
    EXPECT_EQ(score[0] - score_before[0], score[1] - score_before[1]);
    EXPECT_GT(invulnerable[0], 500);
    EXPECT_GT(invulnerable[1], 500);
}

}  // namespace
}  // namespace wgk
