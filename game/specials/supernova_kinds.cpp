// The blast kinds 1, 2, 3, 4, 6 and 7 of a SUPERNOVA detonation. Not
// translated yet: a detonation of one of them stops the run naming the kind.
#include "game/specials/specials_internal.h"

namespace spc {

sn_tail sn_kind_storm(const sn_ctx& c) {
    rt_fatal_nr(c.cpu, "g_0052A230: SUPERNOVA kind 1 not translated");
}
sn_tail sn_kind_orbit(const sn_ctx& c) {
    rt_fatal_nr(c.cpu, "g_0052A230: SUPERNOVA kind 2 not translated");
}
sn_tail sn_kind_chain(const sn_ctx& c) {
    rt_fatal_nr(c.cpu, "g_0052A230: SUPERNOVA kind 3 not translated");
}
sn_tail sn_kind_ripple(const sn_ctx& c) {
    rt_fatal_nr(c.cpu, "g_0052A230: SUPERNOVA kind 4 not translated");
}
sn_tail sn_kind_hunt(const sn_ctx& c) {
    rt_fatal_nr(c.cpu, "g_0052A230: SUPERNOVA kind 6 not translated");
}
sn_tail sn_kind_spokes(const sn_ctx& c) {
    rt_fatal_nr(c.cpu, "g_0052A230: SUPERNOVA kind 7 not translated");
}

}  // namespace spc
