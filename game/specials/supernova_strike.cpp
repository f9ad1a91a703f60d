// The SUPERNOVA default kinds: the staggered homing strike, and the ship dash
// of kind 8.
#include "game/specials/specials_internal.h"

namespace spc {

sn_tail sn_kind_default(const sn_ctx& c) {
    if (gm_rdi32(c.me + me::SupernovaKind) == 8) return sn_kind_dash(c);
    rt_fatal_nr(c.cpu, "g_0052A230: SUPERNOVA default kind not translated");
}
sn_tail sn_kind_dash(const sn_ctx& c) { rt_fatal_nr(c.cpu, "g_0052A230: SUPERNOVA kind 8 not translated"); }

}  // namespace spc
