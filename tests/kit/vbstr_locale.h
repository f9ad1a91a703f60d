// Test helper: switch the process to a locale whose decimal separator is a
// comma, so number text and parsing can be shown not to depend on it.
#pragma once

// Sets LC_ALL to a comma-decimal locale (de_DE or pt_BR), generating one
// with localedef into a temporary LOCPATH when none is installed.
// Returns 1 when such a locale is active, 0 when none can be had.
int vbstr_use_comma_locale();
void vbstr_restore_c_locale();  // back to the "C" locale
