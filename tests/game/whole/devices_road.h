// The devices' road: a ship of each kind on the first stage, a road of steps
// (the actions held until a step's condition holds), the pick-ups that raise
// the weapon level and bring each ship its device, and the charge beam and
// SUPERNOVA steps every ship takes. The roads of the devices and of the shot
// kinds they fire walk it.
#pragma once
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "kit/image_kit.h"

namespace wgk {
namespace {

typedef rec::PlayerRecord PR;
typedef rec::BeamStateRecord BS;
typedef rec::ForceDevice FD;
typedef rec::PyrocoreParticleRecord PP;
enum : int32_t {
    ACT_UP = 1, ACT_RIGHT = 2, ACT_SHOOT = 4, ACT_BEAM = 5, ACT_FORCE = 6, ACT_FORCEMODE = 7, ACT_SUPERNOVA = 9,
    SHIP_LINE = 280,
    // Timeline kinds of track 0: the general item (its variant in ValueA), the particle upgrade, the Force.
    EV_ITEM = 2, EV_UPGRADE = 5, EV_FORCE = 6,
    // The general items' variants as the image numbers them: a new particle, a weapon level.
    V_PARTICLE = 0, V_WEAPON = 4,
    FULL_CHARGE_BITS = 0x43250000,
};

// One step of a road: the actions held while it lasts, until `done` holds or `limit` frames pass.
struct road_step {
    std::string name;
    std::vector<int> actions;
    std::function<bool()> done;
    int limit;
};

// The general items' other variants: the extra guns 1 to 3, a shield, invulnerability, faster, slower.
const int32_t kExtras[] = {7, 8, 9, 5, 6, 2, 3};
enum : int32_t { EXTRAS_FROM = 120, EXTRAS_APART = 40 };

class Devices : public FrontEndTest {
protected:
    int ship_kind = 0;   // 0 Pyrocore, 1 Force, 2 chain
    int32_t item_line = SHIP_LINE;   // the line the pick-ups fly along
    bool extras = false; // the other general items fly in after the pick-ups
    std::vector<road_step> road;
    std::function<void(rich_stage&)> edit_stage;   // a road's own changes to the stage
    std::function<void()> note_every_frame;         // asked at each frame of the road
    std::vector<std::string> reached, timed_out;
    size_t at = 0;
    int step_from = 0;

    uint32_t beam() const { return gk_fixed_elem(g_form1 + me::BeamStates, 0); }
    uint32_t force() const { return g_form1 + me::ForceDevice; }
    int32_t level() const { return gm_rdi32(ship() + PR::WeaponLevel); }
    bool full() const { return gm_rd32(beam() + BS::Charge) == (uint32_t)FULL_CHARGE_BITS; }
    bool beam_over() const { return gm_rdi16(beam() + BS::InFlight) == 0 && gm_rdi32(beam() + BS::EndTimer) == 0; }
    bool detonating() const { return gm_rdi16(g_form1 + me::BehaviourFlag) != 0; }

    rich_stage stage() const {
        rich_stage s;
        const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
        s.scripts.push_back({"drone", {{LABEL, {5}}, {STEP, {-1, 0}}, {GOTO, {5}}}});
        s.scripts.push_back({"spread", {{LABEL, {5}}, {STEP, {-2, 1}}, {GOTO, {5}}}});
        stage_type drone;
        drone.hit_points = 40;
        drone.parts[0].hit_points = 40;
        s.types.push_back(drone);
        // A drone on the ship's line now and then: the beams and the SUPERNOVA find something to hit.
        for (int t = 60; t < 2400; t += 90) s.tracks[4].push_back({t, 0, 0, 0, SHIP_LINE});
        // The pick-ups fly in fast on the ship's line: three weapon levels, then the ship's own device.
        s.scroll[0] = 8;
        for (int k = 0; k < 3; k++) s.tracks[0].push_back({10 + 8 * k, EV_ITEM, V_WEAPON, 16, item_line});
        s.tracks[0].push_back({40, EV_ITEM, V_PARTICLE, 16, item_line});
        s.tracks[0].push_back({48, EV_ITEM, V_PARTICLE, 16, item_line});
        s.tracks[0].push_back({56, EV_UPGRADE, 0, 16, item_line});
        s.tracks[0].push_back({64, EV_FORCE, 0, 16, item_line});
        s.tracks[0].push_back({72, EV_FORCE, 1, 16, item_line});
        // Later, the general items of every other kind: the three extra guns one after another, a shield,
        // invulnerability, faster and slower.
        if (extras)
            for (int32_t k = 0; k < (int32_t)(sizeof kExtras / sizeof kExtras[0]); k++)
                s.tracks[0].push_back({EXTRAS_FROM + EXTRAS_APART * k, EV_ITEM, kExtras[k], 16, item_line});
        s.length = 20000;
        if (edit_stage) edit_stage(s);
        return s;
    }

    // A step that holds `actions` for `frames` frames.
    void hold(const std::string& name, std::vector<int> actions, int frames) {
        auto n = std::make_shared<int>(0);
        road.push_back({name, actions, [=] { return ++*n >= frames; }, frames + 1});
    }

    // A step that holds `actions` until `cond` holds or `frames` frames have passed, whichever is first.
    void until(const std::string& name, std::vector<int> actions, std::function<bool()> cond, int frames) {
        auto n = std::make_shared<int>(0);
        road.push_back({name, actions, [=] { return cond() || ++*n >= frames; }, frames + 1});
    }

    // Holds the current step's actions from the next frame on; true once the road has been walked.
    bool walk(int frame) {
        if (at >= road.size()) return true;
        road_step& s = road[at];
        if (step_from == 0) {
            step_from = frame;
            std::vector<int> diks;
            for (int a : s.actions) diks.push_back(key_of(a));
            keys.push_back({frame + 1, diks});
            return false;
        }
        const bool ok = s.done();
        if (ok || frame - step_from > s.limit) {
            (ok ? reached : timed_out).push_back(s.name);
            if (getenv("WHOLE_STEPS")) printf("step %s: %d frames\n", s.name.c_str(), frame - step_from);
            at++;
            step_from = 0;
            return walk(frame);
        }
        return false;
    }

    void drive() {
        write_stage_pack(*this, stage());
        ship_item = ship_kind == 1 ? 1 : 0;
        typing = players == 2 ? "ACE\rBOB\r" : "ACE\r";
        stop_when = [&](int frame) {
            // The chain ship is the direct start's third answer: the pilot page keeps whatever kind it finds.
            if (ship_kind == 2 && page() == FE_PAGE_PILOT)
                gm_wr32(gk_fixed_elem(g_form1 + me::PlayerWeapons, 0) + rec::PlayerWeaponRecord::ShipKind, 2);
            if (!front_end_to_stage(frame)) return false;
            note_beam();
            if (note_every_frame) note_every_frame();
            return walk(frame);
        };
        max_frames = 4000;
        run_end r = run();
        if (getenv("WHOLE_LOG")) printf("%s\n", kit_log_text().c_str());  // a look at the run while a test is written
        ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
        EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
        EXPECT_EQ(timed_out, std::vector<std::string>{});
    }

    // The steps every ship takes: onto the line, the pick-ups, a full charge of either beam kind released
    // to its end, then a SUPERNOVA to its end.
    void beams_and_supernova(std::function<bool()> device_ready, std::vector<road_step> device) {
        road.push_back({"onto the line", {ACT_RIGHT, ACT_SHOOT}, [] { return true; }, 0});
        road.push_back({"pick-ups", {ACT_SHOOT}, [=] { return (ship_kind == 1 || level() >= 3) && device_ready(); }, 400});
        for (int kind = 0; kind <= 1; kind++) {
            if (kind == 1) {
                road.push_back({"kind 1 asked", {ACT_FORCEMODE}, [=] { return gm_rdi32(beam() + BS::RequestedKind) == 1; }, 10});
                road.push_back({"kind 1 in use", {}, [=] { return gm_rdi16(beam() + BS::BeamKind) == 1; }, 10});
            }
            const std::string k = " kind " + std::to_string(kind);
            road.push_back({"charged" + k, {ACT_BEAM}, [=] { return full(); }, 60});
            road.push_back({"released" + k, {}, [=] { return gm_rdi16(beam() + BS::InFlight) != 0; }, 5});
            road.push_back({"ended" + k, {}, [=] { return beam_over(); }, 900});
        }
        for (road_step& s : device) road.push_back(s);
        supernova("");
    }
    // A SUPERNOVA pressed and held until it fires (what it fired noted), then let go until it has ended;
    // a Pyrocore ship's selected particle given `type` first.
    std::vector<int32_t> kinds_fired;
    int32_t bolts_after_trigger = 0;
    void supernova(const std::string& name, int32_t type = 0, bool set_type = false) {
        road.push_back({"supernova" + name, {ACT_SUPERNOVA}, [=] {
            if (!detonating()) {
                if (set_type) {
                    const int32_t sel = gm_rdi32(ship() + PR::SelectedParticle);
                    if (sel >= 0) gm_wr32(gk_fixed_elem(g_form1 + me::PyrocoreParticles, (uint32_t)sel) + PP::ParticleType, (uint32_t)type);
                }
                return false;
            }
            kinds_fired.push_back(gm_rdi32(g_form1 + me::SupernovaKind));
            bolts_after_trigger = std::max(bolts_after_trigger, gm_rdi32(g_form1 + me::PoolBHighestUsed) + 1);
            return true;
        }, 10});
        road.push_back({"supernova ended" + name, {}, [=] { return !detonating(); }, 1200});
    }
    // Score and beam flight noted at every frame of the road.
    int32_t beam_reach = 0;
    void note_beam() {
        if (gm_rdi16(beam() + BS::InFlight) != 0 && gm_rdi16(beam() + BS::BeamKind) == 0)
            beam_reach = std::max(beam_reach, (int32_t)(gm_rdf(beam() + BS::HeadX) - gm_rdf(beam() + BS::OriginX)));
    }
};

}  // namespace
}  // namespace wgk
