// Release of the data tables at shutdown.
#include "game/mainloop/mainloop_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"

namespace {
enum : uint32_t { SLOT_POOLS = 7 };
}

// Erases the entry arrays of the seven slot pools and the tables the stage
// loader filled. Their counters are left alone: nothing reads them after this.
void g_004A5D50(guest_cpu* cpu) {
    uint32_t me = ARG(0);
    for (gk_for l(me + me::LoopI, 0, (int32_t)SLOT_POOLS - 1); l.test(); l.next()) {
        uint32_t pool = gm_rd32(gd::SlotPools) + rec::SlotPoolHeader::SIZE * (uint32_t)l.i();
        gk_import(cpu, "__vbaErase", {0, pool + rec::SlotPoolHeader::Entries});
    }
    gk_import(cpu, "__vbaErase", {lit::SpriteSetDescriptor, gd::SpriteSets});
    gk_import(cpu, "__vbaErase", {lit::ObjectTypeDescriptor, gd::ObjectTypes});
    gk_import(cpu, "__vbaErase", {lit::ScriptDescriptor, gd::ScriptCode});
    gk_import(cpu, "__vbaErase", {lit::EffectDefDescriptor, gd::EffectDefs});
    gk_import(cpu, "__vbaErase", {0, me + me::ExtractionFolders});
    RET(1, 0);
}
