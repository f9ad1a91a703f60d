// Form1 vtable slots the media layer calls, named by their target procedure
// (to give way to the generated slot header).
#pragma once
#include <cstdint>

// Form1 vtable slots by target procedure (called through dispatch).
namespace f1 {
enum : uint32_t {
    g_004E9D50 = 0x7D0u, g_004E9DF0 = 0x7D4u,            // cosine and sine table lookups
    g_004D0D80 = 0x794u, g_005060E0 = 0x860u, g_00506270 = 0x864u, g_005072D0 = 0x87Cu,
    g_00529550 = 0x910u,                                  // lower the priority
    g_00529870 = 0x91Cu, g_004D0CD0 = 0x9ECu,
};
}  // namespace f1
