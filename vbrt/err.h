// The Visual Basic Err state. Soft errors of other run-time parts set it
// through vb_err_set; the game reads it back through the Err object.
#pragma once
#include <cstdint>

void vb_err_set(int32_t number, const char* description_utf8);  // clears, sets Number (and Description when given)
int32_t vb_err_number();                                         // current Err.Number
