// The stage timeline: the seven tracks of timed events fired at the stage
// clock, the exit locks and the stage end; and the catch-up that places the
// scenery sprites of the recent past after the clock has jumped.
#include <SDL.h>
#include <cmath>
#include "game/ships/ships_internal.h"
#include "vbrt/variant.h"

using namespace shp;

namespace {
typedef rec::SlotPoolSettingRecord TR;
typedef rec::SlotPoolEntry EV;

enum : uint32_t {
    D_ENTRY_X = 0x4016B0u,      // Double: the x at which items and scenery enter
    S_NO_SCROLL = 0x401400u,    // Single: a track scrolling at this speed is not caught up
    S_CATCH_UP = 0x403820u,     // Single: the distance the catch-up reaches back
    // Bodies of the Select Case of the tracks other than 4
    BODY_POOL_SPRITE = 0x50CAF6u, BODY_EFFECT = 0x50CB93u, BODY_SAVE_1P = 0x50CC2Du, BODY_SAVE_2P = 0x50CCDEu,
    BODY_ITEM = 0x50CDB2u,
    NEW_OBJECT = 0x00575FF0u,   // module procedure: a new object of a type
};
enum : int32_t {
    TRACK_LAST = 6, OBJECT_TRACK = 4,
    KIND_LAST = 7,
    OBJ_NEW = 0, OBJ_SOUND = 1, OBJ_MESSAGE = 2,
    SOUND_ONCE = 0, SOUND_LOOP = 1, SOUND_STOP = 2,
    ENTRY_X = 800,              // the x at which objects, pool sprites and save points enter
    EXIT_LEAD = 150,            // frames before the stage length at which the exit flight starts
    OUTCOME_CLEARED = 2,
    ITEM_KIND_BASE = 2,         // an item event's kind minus this is the item kind
    PLAYERS_ONE = 0, PLAYERS_TWO = 1,
};

uint32_t track(int32_t l) { return gk_fixed_elem(gd::SlotPoolSettings, l); }

// The event NextEntry of a track (0 when its index misses the array).
uint32_t next_event(uint32_t t, gk_site* site) {
    return gk_elem_checked(gk_dyn(t + TR::Events), gm_rdi32(t + TR::NextEntry), site);
}
void advance(uint32_t t) { gm_wr32(t + TR::NextEntry, (uint32_t)(gm_rdi32(t + TR::NextEntry) + 1)); }

// A stage sound event: ValueB 0 once, 1 looping, 2 stop.
void sound_event(guest_cpu* cpu, uint32_t me, uint32_t e) {
    static gk_site s_slots = {"g_0050C9F0 StageSoundSlots", 0};
    if (gm_rdi16(gd::SoundEnabled) == 0) return;
    if (gm_rdi32(gd::StageSoundCount) < 0) {
        // A stage without sounds keeps the slots of an earlier one in the array.
        static gk_site s_count = {"g_0050C9F0 StageSoundCount", 0};
        if (gk_site_once(&s_count)) {
            SDL_Log("jogo: g_0050C9F0: evento de som %d numa fase sem sons (ignorado)", gm_rdi32(e + EV::ValueA));
        }
        return;
    }
    const int32_t b = gm_rdi32(e + EV::ValueB);
    if (b != SOUND_ONCE && b != SOUND_LOOP && b != SOUND_STOP) return;
    const uint32_t slot = gk_elem_checked(gk_dyn(gd::StageSoundSlots), gm_rdi32(e + EV::ValueA), &s_slots);
    if (!slot) return;
    if (b == SOUND_STOP) {
        gk_form1(cpu, me, f1::g_004EEF50, {slot});
        return;
    }
    gk_frame f(cpu, 52);
    gm_wr32(f.at(0), (uint32_t)b);
    var_set_error(f.at(4), VAR_MISSING);
    gm_wr16(f.at(20), VT_I4 | VT_BYREF);
    gm_wr32(f.at(28), gd::MessageSoundVolume);
    var_set_error(f.at(36), VAR_MISSING);
    gk_form1(cpu, me, f1::g_004EEAA0, {slot, f.at(0), f.at(4), f.at(20), f.at(36), f.at(36)});
}

// An event of track 4: objects, sounds and messages.
void object_event(guest_cpu* cpu, uint32_t me, uint32_t e) {
    static gk_site s_types = {"g_0050C9F0 ObjectTypes", 0};
    switch (gm_rdi32(e + EV::Kind)) {
    case OBJ_NEW: {
        const uint32_t type = gk_elem_checked(gk_dyn(gd::ObjectTypes), gm_rdi32(e + EV::ValueA), &s_types);
        if (!type) return;
        gk_frame f(cpu, 4);
        gm_wr32(f.at(0), ENTRY_X);
        gk_call(cpu, NEW_OBJECT, {type, e + EV::ValueB, me + me::StageClock, e + EV::ValueC, f.at(0)});
        return;
    }
    case OBJ_SOUND: sound_event(cpu, me, e); return;
    case OBJ_MESSAGE: gk_form1(cpu, me, f1::g_004AC700, {e + EV::ValueA}); return;
    default: return;
    }
}

// The save point: x = SpawnOffsetX + 800 + ValueA \ 2, rounded.
void save_point(guest_cpu* cpu, uint32_t me, uint32_t t, uint32_t e) {
    gk_frame f(cpu, 4);
    const double x = (double)gm_rdf(t + TR::ScrollFraction) + ENTRY_X + gm_rdi32(e + EV::ValueA) / 2;
    gm_wr32(f.at(0), (uint32_t)gk_fpi4(cpu, x));
    gk_form1(cpu, me, f1::g_005202B0, {f.at(0), e + EV::ValueC, e + EV::ValueA});
}

// An event of the tracks other than 4, through the image's table of actions.
void track_event(guest_cpu* cpu, uint32_t me, uint32_t t, uint32_t e, uint32_t l_cell) {
    const uint32_t kind = gm_rd32(e + EV::Kind);
    if (kind > (uint32_t)KIND_LAST) return;
    const uint32_t target = gk_lit_jump(lit::TimelineKindTable, kind);
    switch (target) {
    case BODY_POOL_SPRITE: {
        gk_frame f(cpu, 4);
        gm_wr32(f.at(0), ENTRY_X);
        gk_form1(cpu, me, f1::g_004EA200, {l_cell, e + EV::ValueA, e + EV::ValueC, f.at(0), e + EV::ValueB});
        return;
    }
    case BODY_EFFECT: {
        gk_frame f(cpu, 16);
        var_set_error(f.at(0), VAR_MISSING);
        gk_form1(cpu, me, f1::g_004A88E0, {l_cell, e + EV::ValueB, e + EV::ValueC, f.at(0)});
        return;
    }
    case BODY_SAVE_1P:
        if (gm_rdi32(gd::LastPlayerIndex) == PLAYERS_ONE) save_point(cpu, me, t, e);
        return;
    case BODY_SAVE_2P:
        if (gm_rdi32(gd::LastPlayerIndex) == PLAYERS_TWO) save_point(cpu, me, t, e);
        return;
    case BODY_ITEM: {
        gk_frame f(cpu, 4);
        const float x = gk_r4((double)gm_rdf(t + TR::ScrollFraction) + gk_lit_r8(D_ENTRY_X));
        const float y = (float)gm_rdi32(e + EV::ValueC);
        const float vx = -gm_rdf(t + TR::Speed);
        gk_form1(cpu, me, f1::g_004D16E0,
                 {kind - (uint32_t)ITEM_KIND_BASE, gk_r4_arg(x), gk_r4_arg(y), gk_r4_arg(vx), f.at(0),
                  gk_r4_arg((float)gm_rdi32(e + EV::ValueA)), gk_r4_arg((float)gm_rdi32(e + EV::ValueB))});
        return;
    }
    default: gk_call(cpu, target, {}); return;
    }
}
}  // namespace

void g_0050C9F0(guest_cpu* cpu) {
    static gk_site s_entries = {"g_0050C9F0 Entries", 0};
    const uint32_t me = ARG(0);
    const uint32_t l_cell = gk_form1_statics(me) + st::TimelineTrack;
    for (gk_for l(l_cell, 0, TRACK_LAST); l.test(); l.next()) {
        const uint32_t t = track(l.i());
        while (gm_rdi32(t + TR::NextEntry) <= gm_rdi32(t + TR::LastEntry)) {
            const uint32_t e = next_event(t, &s_entries);
            if (e) {
                const int32_t time = gm_rdi32(e + EV::Time), clock = gm_rdi32(me + me::StageClock);
                if (time > clock) break;
                if (time == clock) {
                    if (l.i() == OBJECT_TRACK) object_event(cpu, me, e);
                    else track_event(cpu, me, t, e, l_cell);
                }
            }
            advance(t);
        }
    }
    const int32_t clock = gm_rdi32(me + me::StageClock) + 1;
    gm_wr32(me + me::StageClock, (uint32_t)clock);
    const int32_t length = gm_rdi32(me + me::StageLength);
    if (clock == length - EXIT_LEAD) {
        gm_wr32(player(me, 0) + PR::ControlsLocked, 1);
        gm_wr32(player(me, 1) + PR::ControlsLocked, 1);
    }
    if (gm_rdi32(me + me::StageClock) == length) gm_wr32(me + me::StageOutcome, OUTCOME_CLEARED);
    RET(1, 0);
}

// For each track whose speed is not the image's no-scroll value, t runs from
// StageClock - Int(distance / speed) to StageClock - 1 and the Kind-0 sprites
// of time t are placed where they have scrolled to by now. A tiny speed from a
// stage file would make that up to 2^31 steps, most of which only recompute
// the position: t jumps straight to the time of the next event (or to the last
// step), which leaves the calls, NextEntry and the Static cells as the step by
// step loop leaves them.
void g_0050D230(guest_cpu* cpu) {
    static gk_site s_entries = {"g_0050D230 Entries", 0};
    const uint32_t me = ARG(0);
    const uint32_t sb = gk_form1_statics(me);
    const uint32_t l_cell = sb + st::CatchUpTrack, t_cell = sb + st::CatchUpTime, x_cell = sb + st::CatchUpX;
    for (gk_for l(l_cell, 0, TRACK_LAST); l.test(); l.next()) {
        const uint32_t t = track(l.i());
        gm_wrf(t + TR::ScrollFraction, 0.0f);
        const float speed = gm_rdf(t + TR::Speed);
        if (gk_eq(speed, gk_lit_r4(S_NO_SCROLL))) continue;
        const int32_t clock = gm_rdi32(me + me::StageClock);
        const double reach = std::floor((double)gk_lit_r4(S_CATCH_UP) / (double)speed);
        const int32_t first = gk_fpi4(cpu, (double)clock - reach);
        const int32_t last = clock - 1;
        for (gk_for tt(t_cell, first, last); tt.test(); tt.next()) {
            const int32_t now = gm_rdi32(me + me::StageClock);
            gm_wr32(x_cell, (uint32_t)gk_fpi4(cpu, gk_lit_r8(D_ENTRY_X) -
                                                       std::floor((double)speed * (double)(now - tt.i()))));
            int32_t wait = last;  // the time of the event the track waits for, at most the last step
            while (gm_rdi32(t + TR::NextEntry) <= gm_rdi32(t + TR::LastEntry)) {
                const uint32_t e = next_event(t, &s_entries);
                if (e) {
                    const int32_t time = gm_rdi32(e + EV::Time);
                    if (time > tt.i()) {
                        if (time < wait) wait = time;
                        break;
                    }
                    if (time == tt.i() && l.i() != OBJECT_TRACK && gm_rdi32(e + EV::Kind) == 0) {
                        gk_frame f(cpu, 4);
                        gk_form1(cpu, me, f1::g_004EA200, {l_cell, e + EV::ValueA, e + EV::ValueC, x_cell, f.at(0)});
                    }
                }
                advance(t);
            }
            // The steps in between would find nothing due: go on at the next one that does.
            if (wait > tt.i() + 1) gm_wr32(t_cell, (uint32_t)(wait - 1));
        }
    }
    RET(1, 0);
}
