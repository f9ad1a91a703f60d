// The general sound effects every stage uses, loaded after all slots were
// released, so they always take the lowest slot indices; each slot index
// lands in the Form1 cell that the procedures playing the effect read.
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/common/slots.h"
#include "game/media/media.h"
#include "game/media/media_internal.h"
#include "vbrt/bstr.h"

// In load order: the order decides the slot numbers. Two rows load the same
// file (0x410DE4) into two slots of their own.
const md_sound_row g_md_general_sounds[MD_GENERAL_SOUNDS] = {
    {me::SndFireBase, 1, 0x410CBCu, 5},       {me::SndFireBase, 0, 0x410CD8u, 5},
    {me::SndPodShotKind4, -1, 0x410CF4u, 5},  {me::SndForceShotKind6, -1, 0x410D0Cu, 1},
    {me::SndForceShotKind7, -1, 0x410D34u, 1}, {me::SndShotKind10, -1, 0x410D5Cu, 1},
    {me::SndForceShotKind9, -1, 0x410D80u, 1}, {me::SndFireC, -1, 0x410DA8u, 0},
    {me::SndFireA, -1, 0x410DD0u, 5},         {me::SndFireB, -1, 0x410DE4u, 0},
    {me::SndFireD, -1, 0x410E00u, 0},         {me::SndPodShotKind5, -1, 0x410E18u, 5},
    {me::SndWeaponKindTwo, -1, 0x410E34u, 1}, {me::SndExtraGunShotKind11, -1, 0x410E70u, 1},
    {me::SndBeam, -1, 0x410E88u, 1},          {me::SndWeaponLink, -1, 0x410EA4u, 1},
    {me::SndPartSelect, -1, 0x410EC8u, 1},    {me::SndItemPickup, -1, 0x410EE4u, 5},
    {me::SndItemSpecial, -1, 0x410EFCu, 5},   {me::SndSavePoint, -1, 0x410F14u, 2},
    {me::SndExplosion, 0, 0x410F38u, 3},      {me::SndExplosion, 1, 0x410F58u, 3},
    {me::SndExplosion, 2, 0x410F7Cu, 3},      {me::SndScrape, -1, 0x410FA0u, 2},
    {me::SndBeamB, 0, 0x410FC8u, 1},          {me::SndBeamB, 1, 0x410FE4u, 1},
    {me::SndBeamC, 0, 0x411000u, 1},          {me::SndBeamC, 1, 0x411018u, 1},
    {me::SndObjectA, -1, 0x410E5Cu, 5},       {me::SndGameMenu, -1, 0x411034u, 0},
    {me::SndMenuC, -1, 0x41104Cu, 0},         {me::SndObjectB, -1, 0x411068u, 5},
    {me::SndSupernovaA, -1, 0x411080u, 0},    {me::SndSupernovaB, -1, 0x411098u, 5},
    {me::SndObjectC, -1, 0x4110BCu, 0},       {me::SndForceAttach, -1, 0x4110D4u, 0},
    {me::SndForceLaunch, -1, 0x4110F4u, 0},   {me::SndWaterSplash, -1, 0x411114u, 0},
    {me::SndShipWreck, -1, 0x411138u, 1},     {me::SndEffectSeq, -1, 0x411158u, 0},
    {me::SndScriptedA, -1, 0x411170u, 1},     {me::SndExtraLife, -1, 0x41118Cu, 0},
    {me::SndScriptedB, -1, 0x410DE4u, 0},
};

namespace {
// Handed to the loader as the rate argument for every row of the table.
enum : uint32_t { SAMPLE_RATE = 44100u };
// Highest element of SndObjectSeries, inclusive, so the closing loop covers seven cells, 0 to 6.
enum : int32_t { OBJECT_SERIES_LAST = 6 };
}  // namespace

// Walks the table in order, hands each row to the slot loader g_004EE2E0 and stores the returned
// slot number in the row's Form1 cell. Inserting or moving a row shifts the numbers of the rows
// after it.
void g_004F5F60(guest_cpu* cpu) {
    enum : uint32_t { L_PACK = 0, L_FILE = 4, L_UPPER = 8, L_RATE = 12, L_BYTES = 16 };
    const uint32_t me = ARG(0);
    gk_frame f(cpu, L_BYTES);
    // With sound off nothing is loaded and no cell is written, so the SndObjectSeries cells also
    // keep their old contents.
    if (gm_rd16(gd::SoundEnabled) == 0) {
        f.ret(1, 0);
        return;
    }
    for (const md_sound_row& row : g_md_general_sounds) {
        // The loader takes its arguments by reference, so each value first goes into a frame cell.
        // Both strings are fresh copies made for this row.
        gm_wr32(f.at(L_FILE), gk_lit_bstr_dup(row.file));
        gm_wr32(f.at(L_PACK), gk_lit_bstr_dup(lit::SoundPack));
        gm_wr32(f.at(L_UPPER), (uint32_t)row.upper);
        gm_wr32(f.at(L_RATE), SAMPLE_RATE);
        int32_t slot = gk_form1_i32(cpu, me, f1::g_004EE2E0, {f.at(L_PACK), f.at(L_FILE), f.at(L_UPPER), f.at(L_RATE)});
        // A negative index means a plain field: SndPodShotKind4 goes to me + field. Otherwise the
        // cell is an array element: the first row fills element 1 of SndFireBase, the second row
        // element 0.
        uint32_t cell = row.index < 0 ? me + row.field : gk_fixed_elem(me + row.field, row.index);
        // A zero address means there is no such element; the slot number is then dropped, but the
        // strings below are still freed.
        if (cell) gm_wr32(cell, (uint32_t)slot);
        // Freed on every pass, because the next row overwrites both frame cells and the old
        // pointers would be lost.
        bstr_free(gm_rd32(f.at(L_PACK)));
        bstr_free(gm_rd32(f.at(L_FILE)));
    }
    // No table row fills SndObjectSeries, so its cells are set to -1 here and hold no slot number
    // from before this load.
    for (int32_t i = 0; i <= OBJECT_SERIES_LAST; i++) {
        uint32_t cell = gk_fixed_elem(me + me::SndObjectSeries, i);
        if (cell) gm_wr32(cell, (uint32_t)-1);
    }
    f.ret(1, 0);
}
