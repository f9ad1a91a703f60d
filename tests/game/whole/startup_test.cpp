// Start-up to the title menu with every game procedure real.
#include "whole_kit.h"

namespace wgk {
namespace {

class Startup : public WholeGameTest {};

TEST_F(Startup, ReachesTheTitleMenu) {
    stop_when = [](int frame) { return frame >= 50; };
    run_end r = run();
    EXPECT_TRUE(r.stopped) << "exit " << r.exit << "\n" << kit_log_text();
    EXPECT_EQ(faults(), std::vector<std::string>{}) << kit_log_text();
}

}  // namespace
}  // namespace wgk
