// The SUPERNOVA kinds that hit the whole field from the detonation point:
// the expanding ring of kind 0 and the delayed shock of the negative kinds.
#include "game/specials/specials_internal.h"

namespace spc {

sn_tail sn_kind_ring(const sn_ctx& c) { rt_fatal_nr(c.cpu, "g_0052A230: SUPERNOVA kind 0 not translated"); }
sn_tail sn_kind_shock(const sn_ctx& c) { rt_fatal_nr(c.cpu, "g_0052A230: SUPERNOVA negative kind not translated"); }

}  // namespace spc
