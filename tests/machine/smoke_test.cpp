/*
 * Checks that the fixture sets g_mem and starts esp at GM_STACK_TOP.
 */
#include "kit/kit.h"
TEST_F(KitTest, MachineComesUp) { EXPECT_NE(g_mem, nullptr); EXPECT_EQ(g_cpu.esp, GM_STACK_TOP); }
