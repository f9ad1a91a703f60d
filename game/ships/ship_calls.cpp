// The calls the ship procedures make to the particle, spark, sound, rumble,
// quad, object-scan and lightning-bolt methods of other subsystems, each with
// the by-reference temporaries the game keeps on its stack, and the
// position-history shift.
#include <SDL.h>
#include "game/ships/ships_internal.h"
#include "vbrt/variant.h"

namespace shp {

// Wraps calls into other subsystems so that ship code can pass plain values. Each wrapper opens a
// gk_frame, stores the arguments the target takes by reference in its cells, and passes their
// addresses beside the by-value ones. The cells belong to the frame, so a target can use them
// during the call but must not keep their addresses. The last two functions differ: one shifts a
// player's history records, the other finds a cell in the ship sprite table.
double rnd(guest_cpu* cpu) {
    gk_frame f(cpu, 16);
    var_set_error(f.at(0), VAR_MISSING);
    return gk_import_fp(cpu, "#593", {f.at(0)});
}

// Position and size go by value, the other nine arguments through 4-byte cells. Cell order and
// argument order differ, since size sits between blue and delay in the call, so a new argument has
// to be placed in both.
void particle(guest_cpu* cpu, uint32_t me, float x, float y, float vx, float vy, float r, float g, float b,
              int32_t size, int32_t delay, int32_t life, int32_t kind, float extra) {
    gk_frame f(cpu, 36);
    gm_wrf(f.at(0), vx);
    gm_wrf(f.at(4), vy);
    gm_wrf(f.at(8), r);
    gm_wrf(f.at(12), g);
    gm_wrf(f.at(16), b);
    gm_wr32(f.at(20), (uint32_t)delay);
    gm_wr32(f.at(24), (uint32_t)life);
    gm_wr32(f.at(28), (uint32_t)kind);
    gm_wrf(f.at(32), extra);
    gk_form1(cpu, me, f1::g_004EA7E0,
             {gk_r4_arg(x), gk_r4_arg(y), f.at(0), f.at(4), f.at(8), f.at(12), f.at(16), (uint32_t)size, f.at(20),
              f.at(24), f.at(28), f.at(32)});
}

// Unlike particle, this target takes its coordinates by reference as well; size alone goes by
// value.
void cloud(guest_cpu* cpu, uint32_t me, float x1, float y1, float x2, float y2, float r, float g, float b,
           int32_t size, int32_t delay, int32_t life) {
    gk_frame f(cpu, 36);
    gm_wrf(f.at(0), x1);
    gm_wrf(f.at(4), y1);
    gm_wrf(f.at(8), x2);
    gm_wrf(f.at(12), y2);
    gm_wrf(f.at(16), r);
    gm_wrf(f.at(20), g);
    gm_wrf(f.at(24), b);
    gm_wr32(f.at(28), (uint32_t)delay);
    gm_wr32(f.at(32), (uint32_t)life);
    gk_form1(cpu, me, f1::g_004EA920,
             {f.at(0), f.at(4), f.at(8), f.at(12), f.at(16), f.at(20), f.at(24), (uint32_t)size, f.at(28), f.at(32)});
}

// One corner goes by value and the opposite one by reference. Both may be the same point, as when
// destroyed Pyrocore particles burst.
void sparks_box(guest_cpu* cpu, uint32_t me, int32_t count, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int flag) {
    enum : uint32_t { SPARK_KIND = 1 };
    gk_frame f(cpu, 16);
    gm_wr32(f.at(0), SPARK_KIND);
    gm_wr32(f.at(4), (uint32_t)x2);
    gm_wr32(f.at(8), (uint32_t)y2);
    gm_wr16(f.at(12), (uint16_t)gk_bool(flag));
    gk_form1(cpu, me, f1::g_004EDAE0, {f.at(0), (uint32_t)count, (uint32_t)x1, (uint32_t)y1, f.at(4), f.at(8), f.at(12)});
}

void sparks_around(guest_cpu* cpu, uint32_t me, int32_t x, int32_t y, int32_t count) {
    enum : uint32_t { SPARK_STYLE = 6 };
    gk_frame f(cpu, 24);
    gm_wr32(f.at(0), 0);
    gm_wr32(f.at(4), SPARK_STYLE);
    gm_wr32(f.at(8), 0);
    gm_wr32(f.at(12), (uint32_t)x);
    gm_wr32(f.at(16), (uint32_t)y);
    gm_wr32(f.at(20), (uint32_t)count);
    gk_form1(cpu, me, f1::g_004EA360, {f.at(0), f.at(4), f.at(8), f.at(12), f.at(16), f.at(20)});
}

// p_cell is the address of a cell holding the player index, not the index itself; a is the
// strength and b the duration in frames.
void rumble(guest_cpu* cpu, uint32_t me, int32_t a, int32_t b, uint32_t p_cell) {
    gk_frame f(cpu, 8);
    gm_wr32(f.at(0), (uint32_t)a);
    gm_wr32(f.at(4), (uint32_t)b);
    gk_form1(cpu, me, f1::g_00529870, {f.at(0), f.at(4), p_cell});
}

// slot_cell is likewise an address. The volume Variant starts at offset 20 and its pointer sits 8
// bytes further on, at 28, so the target reads the current SoundVolume. One missing Variant at 36
// stands for both omitted arguments.
void sound(guest_cpu* cpu, uint32_t me, uint32_t slot_cell) {
    // flags 0 (once); position an Integer 0; volume SoundVolume by reference;
    // frequency and pan omitted
    gk_frame f(cpu, 52);
    gm_wr32(f.at(0), 0);
    var_set_i2(f.at(4), 0);
    gm_wr16(f.at(20), VT_I4 | VT_BYREF);
    gm_wr32(f.at(28), gd::SoundVolume);
    var_set_error(f.at(36), VAR_MISSING);
    gk_form1(cpu, me, f1::g_004EEAA0, {slot_cell, f.at(0), f.at(4), f.at(20), f.at(36), f.at(36)});
}

// The answer comes back through the 16-bit cell at offset 12, which has to be read before the
// frame closes.
bool scan(guest_cpu* cpu, uint32_t me, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    enum : int32_t { NO_OBJECT = -1 };
    gk_frame f(cpu, 16);
    gm_wr32(f.at(0), (uint32_t)x2);
    gm_wr32(f.at(4), (uint32_t)y2);
    gm_wr32(f.at(8), (uint32_t)NO_OBJECT);
    gk_form1(cpu, me, f1::g_004C5EE0, {(uint32_t)x1, (uint32_t)y1, f.at(0), f.at(4), f.at(8), f.at(12)});
    return gm_rd16(f.at(12)) != 0;
}

void quad_colour(guest_cpu* cpu, uint32_t me, uint32_t sprite_cell, float r, float g, float b, float a) {
    gk_form1(cpu, me, f1::g_005064E0, {sprite_cell, gk_r4_arg(r), gk_r4_arg(g), gk_r4_arg(b), gk_r4_arg(a)});
}

void quad_rect(guest_cpu* cpu, uint32_t me, uint32_t sprite_cell, float l, float t, float rt, float b) {
    gk_form1(cpu, me, f1::g_00506270, {sprite_cell, gk_r4_arg(l), gk_r4_arg(t), gk_r4_arg(rt), gk_r4_arg(b)});
}

// Takes the sprite value, while quad_colour and quad_rect take the address of the cell that holds
// it.
void quad_draw(guest_cpu* cpu, uint32_t me, uint32_t sprite, int additive) {
    gk_frame f(cpu, 4);
    gm_wr16(f.at(0), (uint16_t)gk_bool(additive));
    gk_form1(cpu, me, f1::g_005072D0, {sprite, f.at(0)});
}

void bolt(guest_cpu* cpu, uint32_t me, float x1, float y1, float x2, float y2, float half_width, int32_t segments,
          float jitter, float r, float g, float b, uint32_t seed_cell, int additive) {
    gk_frame f(cpu, 56);
    gm_wrf(f.at(0), x1);
    gm_wrf(f.at(4), y1);
    gm_wrf(f.at(8), x2);
    gm_wrf(f.at(12), y2);
    gm_wrf(f.at(16), half_width);
    gm_wrf(f.at(20), jitter);
    gm_wrf(f.at(24), r);
    gm_wrf(f.at(28), g);
    gm_wrf(f.at(32), b);
    // An optional argument: a non-zero seed_cell is passed as a by-reference Long, with the
    // pointer at 36 + 8 = 44, and 0 marks the argument as missing.
    if (seed_cell) {
        gm_wr16(f.at(36), VT_I4 | VT_BYREF);
        gm_wr32(f.at(44), seed_cell);
    } else {
        var_set_error(f.at(36), VAR_MISSING);
    }
    gm_wr16(f.at(52), (uint16_t)gk_bool(additive));
    gk_form1(cpu, me, f1::g_005353A0,
             {f.at(0), f.at(4), f.at(8), f.at(12), f.at(16), (uint32_t)segments, f.at(20), f.at(24), f.at(28), f.at(32),
              f.at(36), f.at(52)});
}

// Copies upwards from entry 1, so entry 0 is the oldest and its content is lost. The order
// matters: going downwards would spread the newest record over all the others. The loop counter is
// the form's LoopI, so a caller cannot keep its own value there across this call.
void history_shift(guest_cpu* cpu, uint32_t me, int32_t p) {
    for (gk_for l(me + me::LoopI, 1, HISTORY_NEWEST); l.test(); l.next()) {
        const int32_t k = l.i();
        gk_import(cpu, "__vbaRecAssign", {lit::PlayerDescriptor, history(me, p, k - 1), history(me, p, k)});
    }
    // The newest slot is free by now and takes the player's present record; the invulnerability
    // step in g_0050B710 later takes its shield from there.
    gk_import(cpu, "__vbaRecAssign", {lit::PlayerDescriptor, history(me, p, HISTORY_NEWEST), player(me, p)});
}

}  // namespace shp

// Returns the address of the sprite cell, or 0 for indices outside the table, so the caller has to
// test it before drawing. The check covers each index separately because a tilt that is too large
// could otherwise land on a cell of another row.
uint32_t shp::ship_sprite_cell(uint32_t w, int32_t tilt, int32_t row, gk_site* site) {
    if (tilt < 0 || tilt > SHIP_SPRITES_LAST || row < 0 || row > SHIP_SPRITES_LAST) {
        if (gk_site_once(site))
            SDL_Log("jogo: %s: índice (%d, %d) fora dos limites de ShipSprites (não desenhado)", site->name, tilt, row);
        return 0;
    }
    // Tilt varies fastest: one step of tilt moves 4 bytes, one step of row moves SHIP_SPRITES_ROW
    // cells.
    return w + rec::PlayerWeaponRecord::ShipSprites + 4u * (uint32_t)(tilt + SHIP_SPRITES_ROW * row);
}
