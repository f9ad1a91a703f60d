/*
 * Binds run-time imports to thunks and builds or reads guest fixtures. VbImportTest clears the Err
 * state and installs the argument check before each test; its TearDown fails the test on a logged
 * mismatch and then removes the check.
 */
#include "vbstr_calls.h"
#include "vbrt/bstr.h"
#include "vbrt/err.h"
#include <deque>

uint32_t vbstr_thunk(const char* name) {
    // A deque does not move its elements on push_back, so each c_str() pointer handed to the
    // dispatcher stays valid.
    static std::deque<std::string> names;  // thunk names must outlive the thunks
    host_fn f = rt_find_import("MSVBVM60.DLL", name);
    EXPECT_NE(f, nullptr) << name << " is not bound";
    names.push_back(std::string("MSVBVM60.DLL!") + name);
    return dispatch_register_host(names.back().c_str(), f);
}

void vbstr_check_argc() { g_dispatch_argc = rt_vb_argc; }

int vbstr_argc_mismatches() { return kit_log_count("desempilhou"); }

uint32_t vbstr_units(const std::vector<uint16_t>& u) { return bstr_alloc_len(u.data(), u.size()); }

std::vector<uint16_t> vbstr_read_units(uint32_t b) {
    std::vector<uint16_t> out;
    uint32_t n = bstr_len(b);
    for (uint32_t i = 0; i < n; i++) out.push_back(gm_rd16(b + 2 * i));
    return out;
}

uint32_t vbstr_cell(uint32_t v) {
    uint32_t c = gheap_alloc(4);
    gm_wr32(c, v);
    return c;
}

void VbImportTest::SetUp() {
    KitTest::SetUp();
    vb_err_reset_for_tests();
    vbstr_check_argc();
}

void VbImportTest::TearDown() {
    EXPECT_EQ(vbstr_argc_mismatches(), 0) << kit_log_text();
    g_dispatch_argc = nullptr;
}
