// Portuguese for a fixed set of the game's interface texts, applied when the
// emulated GDI draws or measures them; the game's files stay unchanged. With
// QUORB_LOG_TEXT set every distinct drawn text is logged once (digits
// ignored), to help extend the table.
#pragma once

enum { LANG_PT = 0, LANG_EN = 1, LANG_SEEN_MAX = 2048 };

extern int g_port_lang;                 // launcher language: LANG_PT translates, LANG_EN draws the game's texts

// text/len: the game's byte string (not NUL-terminated). Writes the Portuguese
// text as NUL-terminated Latin-1 into out (at most size - 1 bytes) and returns
// its length; 0 when there is no translation (or len < 1, or English).
int lang_translate(const char* text, int len, char* out, int size);
// The drawn-text log as at start: QUORB_LOG_TEXT read again at the next text, no text seen.
void lang_reset_for_tests();
