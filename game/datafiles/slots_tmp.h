// Form1 slots this folder calls, named after their procedures.
#pragma once
#include <cstdint>

namespace f1 {
enum : uint32_t {
    g_004A7170 = 0x720u,  // pack extraction
    g_004A8250 = 0x724u,  // extraction folder removal
    g_004F2390 = 0x824u,  // alpha texture
    g_005294A0 = 0x90Cu,  // raise the priorities
};
}  // namespace f1
