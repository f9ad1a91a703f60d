// A stage whose data file uses every kind of timeline event, played with
// every game procedure real: scenery on the pool tracks, an effect, items of
// both kinds, the one-player save point (reached with sound on), the events
// of the other tracks that do nothing in a one-player game; on the object
// track objects of every way of dying, with guns of every fire mode, a
// scripted spread of trailed projectiles, a stage sound played, looped and
// stopped, and a message with a voice; the falling drops over the stage.
#include "whole_kit.h"
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/scripts/scripts_internal.h"
#include "kit/image_kit.h"
#include "kit/vfs_fixture.h"
#include "vbrt/forms.h"

namespace wgk {
namespace {

typedef rec::PlayerRecord PR;
typedef rec::ObjectRecord OR;
enum : int32_t {
    ACT_RIGHT = 2, ACT_SHOOT = 4,
    SHIP_LINE = 280,   // the line the ship's shots fly along: every object enters on it
    PLAY_FRAMES = 420,
    // The timeline event kinds of the pool tracks (the image's table) and of the object track.
    EV_EFFECT = 0, EV_SPRITE = 1, EV_ITEM = 2, EV_SAVE_TWO = 3, EV_SAVE_ONE = 4, EV_UPGRADE = 5, EV_NONE = 6,
    EV_SPRITE_TOO = 7, EV_OBJECT = 0, EV_SOUND = 1, EV_MESSAGE = 2,
    // The sixteen Longs of an object type: where the ways of dying are asked for.
    T_FRAGMENTS = 3, T_BREAK_UP = 9, T_SPECIAL = 11, T_PART_BY_PART = 15,
};

class EveryEvent : public FrontEndTest {
protected:
    rich_stage stage() {
        rich_stage s;
        // Script 0 flies left; script 1 (the spread's projectiles) does the same.
        const int32_t LABEL = 11, GOTO = opcode_of(0x4ADD00u), STEP = opcode_of(0x4ACDBBu);
        s.scripts.push_back({"drone", {{LABEL, {5}}, {STEP, {-3, 0}}, {GOTO, {5}}}});
        s.scripts.push_back({"spread", {{LABEL, {5}}, {STEP, {-2, 1}}, {GOTO, {5}}}});
        // Object types: a plain drone and one for every way of dying, each part with another fire mode.
        auto type = [&](const char* name, int long_at, int32_t v, int32_t mode, int32_t gun) {
            stage_type t;
            t.name = name;
            t.hit_points = 600;   // a few volleys of the ship's gun: its guns fire meanwhile
            if (long_at >= 0) t.longs[long_at] = v;
            t.parts[0].hit_points = 600;
            t.parts[0].fire_mode = mode;
            t.parts[0].gun = gun;
            return t;
        };
        s.types.push_back(type("drone", -1, 0, 1, 0));
        s.types.push_back(type("special", T_SPECIAL, 1, 2, 0));
        stage_type pieces = type("pieces", T_PART_BY_PART, 1, 3, 0);
        stage_part second = pieces.parts[0];
        second.fire_mode = 4;
        second.y = 12;
        pieces.parts.push_back(second);
        s.types.push_back(pieces);
        s.types.push_back(type("fragments", T_FRAGMENTS, 1, 5, 0));
        s.types.push_back(type("carrier", T_BREAK_UP, 1, 6, 1));   // one drone of type 0 inside
        s.types.push_back(type("spreader", -1, 0, 7, 1));
        for (int k = 0; k < (int)s.types.size(); k++)
            s.tracks[4].push_back({40 + 45 * k, EV_OBJECT, k, 0, SHIP_LINE});
        // The stage sound once, looping, stopped; the message.
        s.sounds = {"st.wav"};
        s.tracks[4].push_back({20, EV_SOUND, 0, 0, 0});
        s.tracks[4].push_back({24, EV_SOUND, 0, 1, 0});
        s.tracks[4].push_back({36, EV_SOUND, 0, 2, 0});
        s.tracks[4].push_back({50, EV_MESSAGE, 0, 0, 0});
        std::sort(s.tracks[4].begin(), s.tracks[4].end(),
                  [](const stage_event& a, const stage_event& b) { return a.time < b.time; });
        s.message_file = "msg";
        s.messages = {"hello"};
        // The pool tracks.
        s.tracks[0] = {{10, EV_SPRITE, 1, 0, 100}, {15, EV_EFFECT, 0, 0, 200}, {30, EV_ITEM, 1, 0, SHIP_LINE},
                       {45, EV_UPGRADE, 1, 0, SHIP_LINE}, {60, EV_SAVE_ONE, 40, 0, SHIP_LINE}, {61, EV_SAVE_TWO, 40, 0, 400},
                       {62, EV_NONE, 0, 0, 0}, {70, EV_SPRITE_TOO, 1, 1, 500}};
        s.tracks[1] = {{12, EV_SPRITE, 1, 0, 150}};
        s.length = 2000;
        s.drops = 1;
        return s;
    }
    // Right and fire from the stage's 20th frame, then fire on: every object enters on the shots' line.
    void fly_and_fire(int frame, int n) {
        if (n != 0) return;
        keys.push_back({frame + 20, {key_of(ACT_RIGHT), key_of(ACT_SHOOT)}});
        keys.push_back({frame + 40, {key_of(ACT_SHOOT)}});
    }
    // Each object type seen dying, with its death mode.
    static void dying_types(std::set<std::string>* dying) {
        for (int32_t i = 0; i <= gm_rdi32(gd::ObjectHighestUsed); i++) {
            const uint32_t o = gk_fixed_elem(gd::ObjectTable, i);
            if (o && gm_rd16(o + OR::InUse) != 0 && gm_rd16(o + OR::Dying) != 0)
                dying->insert(kit_read_bstr(gm_rd32(o + OR::TypeName)) + " " + std::to_string(gm_rdi32(o + OR::DeathMode)));
        }
    }
};

TEST_F(EveryEvent, EveryTimelineEventHappensOnTheFirstStage) {
    // The first quad picture has a mask beside it: its texture takes its alpha from the mask.
    write_stage_pack(*this, stage(),
                     {{"msgE.txt", "[hello]\r\n2|v.wav|320|HELLO\r\n"},
                      {"q0m.bmp", kit_bmp24_of(32, 16, [](int x, int) { return x < 16 ? 0xFFFFFFu : 0u; })}});
    // The message's voice, in the stage's voice pack.
    vfs_write(game_file("Data/Stage1" + image_text(0x4156A8u)), kit_kpa_bytes({{"v.wav", short_sound()}}));
    typing = "ACE\r";
    std::set<std::string> seen;
    std::set<std::string> dying;        // the types seen dying, with their death mode
    std::set<std::string> made;         // the types that entered
    std::set<int32_t> item_kinds;
    float effect_x0 = 0, effect_x = 0, drop_y0 = 0, drop_y = 0;
    int32_t score_before_save = -1, score_after_save = -1;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int n = frame - stage_at;
        fly_and_fire(frame, n);
        for (int32_t i = 0; i <= gm_rdi32(gd::ObjectHighestUsed); i++) {
            const uint32_t o = gk_fixed_elem(gd::ObjectTable, i);
            if (o && gm_rd16(o + OR::InUse) != 0) made.insert(kit_read_bstr(gm_rd32(o + OR::TypeName)));
        }
        dying_types(&dying);
        // The effect of track 0 flies its path left from where the event put it.
        const uint32_t e = gk_fixed_elem(gd::EffectPool, 0);
        if (gm_rdi32(gd::EffectHighestUsed) >= 0 && gm_rdi16(e + rec::EffectRecord::Active) != 0) {
            const uint32_t st = gk_elem(gk_dyn(e + rec::EffectRecord::PathStates), 0);
            if (!seen.count("effect")) effect_x0 = gm_rdf(st + rec::EffectPathState::X);
            effect_x = gm_rdf(st + rec::EffectPathState::X);
            seen.insert("effect");
            if (gm_rdi32(e + rec::EffectRecord::DefIndex) != 0) seen.insert("another effect");
        }
        for (int32_t i = 0; i <= gm_rdi32(g_form1 + me::ItemHighestUsed); i++) {
            const uint32_t it = gk_fixed_elem(g_form1 + me::Items, i);
            if (it && gm_rd16(it + rec::ItemRecord::Active) != 0) item_kinds.insert(gm_rdi32(it + rec::ItemRecord::Kind));
        }
        // The scenery of tracks 0 and 1 in their slot pools, scrolling left.
        for (int pool = 0; pool <= 1; pool++) {
            const uint32_t h = gk_fixed_elem(gd::SlotPools, pool);
            const uint32_t r = gk_elem(gk_dyn(h + rec::SlotPoolHeader::Entries), 0);
            if (gm_rdi32(h + rec::SlotPoolHeader::HighestUsed) >= 0 && r && gm_rd16(r + rec::SlotPoolRecord::Active) != 0 &&
                gm_rdi32(r + rec::SlotPoolRecord::SpriteSet) == 1 && gk_lt(gm_rdf(r + rec::SlotPoolRecord::VelocityX), 0))
                seen.insert("scenery " + std::to_string(pool));
        }
        const uint32_t sp = g_form1 + me::StageSavePoint;
        if (gm_rd16(sp + rec::StageSavePoint::Active) != 0) {
            seen.insert("save point");
            if (gm_rd16(sp + rec::StageSavePoint::Reached) == 0) score_before_save = gm_rdi32(ship() + PR::Score);
            else if (score_after_save < 0) score_after_save = gm_rdi32(ship() + PR::Score);
        }
        if (gm_rd16(g_form1 + me::MessagePending) != 0 && gm_rdi32(g_form1 + me::MessageVoiceSlot) > 0) seen.insert("voice");
        const uint32_t drop = gk_elem(gk_dyn(g_form1 + me::BackgroundLayers), 0);
        if (drop) {
            if (!seen.count("drops")) drop_y0 = gm_rdf(drop + rec::BackgroundLayerRecord::Y);
            drop_y = gm_rdf(drop + rec::BackgroundLayerRecord::Y);
            seen.insert("drops");
        }
        return n >= PLAY_FRAMES;
    };
    max_frames = 2000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    // The pool tracks: the scenery of both tracks, the effect flying its path, the general item and the
    // upgrade; the one-player save point, reached: its points and the stage's restart save.
    EXPECT_EQ(seen, (std::set<std::string>{"drops", "effect", "save point", "scenery 0", "scenery 1", "voice"}));
    EXPECT_LT(effect_x, effect_x0 - 20);
    EXPECT_EQ(item_kinds, (std::set<int32_t>{0, 3}));
    EXPECT_GE(score_after_save, score_before_save + 1000) << "the save point was not reached";
    // The restart save is written when the stage starts and again when the save point is reached.
    const std::string save = "kpx\\snap0" + image_text(lit::SnapshotFileExtension);
    EXPECT_EQ(kit_log_count(("vb: Open \"C:\\TEMP\\" + save + "\"").c_str()), 2) << kit_log_text();
    // The object track: every type entered; the break-up's carrier let out the type it carries; each
    // special way of dying ran its sequence (the plain ones blow up at once).
    EXPECT_EQ(made, (std::set<std::string>{"carrier", "drone", "fragments", "pieces", "special", "spreader"}));
    EXPECT_EQ(dying, (std::set<std::string>{"fragments 3", "pieces 7", "special 5"}));
    // The falling drops moved down the field.
    EXPECT_NE(drop_y, drop_y0);
    // The stage sound was loaded from the sounds' pack and the message's voice from the stage's voice pack.
    EXPECT_EQ(kit_log_count("jogo> som st.wav"), 1) << kit_log_text();
    EXPECT_GE(kit_log_count("jogo> som v.wav"), 1);
    // The masked quad picture was made from its colour file and its mask.
    EXPECT_EQ(kit_log_count("CreateSurfaceFromFile \"C:\\TEMP\\kpx\\Stage1.kpa~\\q0m.bmp\""), 1) << kit_log_text();
}

// The same stage with the launcher's sound switched off: nothing is loaded
// into a sound buffer, the message is shown without its voice, the save
// point is reached without its sound, and everything else happens as with
// the sound on.
TEST_F(EveryEvent, TheStagePlaysTheSameWithTheSoundOff) {
    struct sound_back { ~sound_back() { rt_set_sound(1); } } restore;
    rt_set_sound(0);
    write_stage_pack(*this, stage(), {{"msgE.txt", "[hello]\r\n2|v.wav|320|HELLO\r\n"}});
    vfs_write(game_file("Data/Stage1" + image_text(0x4156A8u)), kit_kpa_bytes({{"v.wav", short_sound()}}));
    typing = "ACE\r";
    std::set<std::string> dying;
    bool message = false, voice = false, save_reached = false;
    int32_t score_before_save = -1, score_after_save = -1;
    stop_when = [&](int frame) {
        if (!front_end_to_stage(frame)) return false;
        const int n = frame - stage_at;
        fly_and_fire(frame, n);
        dying_types(&dying);
        const uint32_t sp = g_form1 + me::StageSavePoint;
        if (gm_rd16(sp + rec::StageSavePoint::Active) != 0) {
            if (gm_rd16(sp + rec::StageSavePoint::Reached) == 0) score_before_save = gm_rdi32(ship() + PR::Score);
            else if (score_after_save < 0) score_after_save = gm_rdi32(ship() + PR::Score);
            save_reached |= gm_rd16(sp + rec::StageSavePoint::Reached) != 0;
        }
        message |= gm_rd16(g_form1 + me::MessagePending) != 0;
        voice |= gm_rdi32(g_form1 + me::MessageVoiceSlot) > 0;
        return n >= PLAY_FRAMES;
    };
    max_frames = 2000;
    run_end r = run();
    ASSERT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
    EXPECT_EQ(gm_rd16(gd::SoundEnabled), 0);
    // No DirectSound and no sound loaded at all: neither the menu's, the stage's nor the voice.
    EXPECT_EQ(kit_log_count("jogo> sound"), 0);
    EXPECT_EQ(kit_log_count("jogo> som "), 0) << kit_log_text();
    EXPECT_TRUE(message);
    EXPECT_FALSE(voice);
    EXPECT_TRUE(save_reached);
    EXPECT_GE(score_after_save, score_before_save + 1000);
    EXPECT_EQ(dying, (std::set<std::string>{"fragments 3", "pieces 7", "special 5"}));
}

}  // namespace
}  // namespace wgk
