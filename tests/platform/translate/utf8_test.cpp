// The shared UTF-8 decoder: invalid bytes become one replacement character
// each and never swallow the character after them, and cuts fall on the
// decoder's own boundaries.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/utf8.h"

namespace {

std::vector<uint32_t> decode(const char* s) {
    std::vector<uint32_t> out;
    for (uint32_t c; (c = utf8_next(&s)) != 0;) out.push_back(c);
    return out;
}

const uint32_t R = UTF8_REPLACEMENT;

TEST(Utf8, DecodesByTheStandardAndRestartsAfterAnInvalidSequence) {
    struct { const char* what; const char* text; std::vector<uint32_t> chars; } cases[] = {
        { "ASCII", "Ab 1", { 'A', 'b', ' ', '1' } },
        { "two, three and four bytes", "\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80", { 0xE7, 0x20AC, 0x1F600 } },
        { "lead byte then ASCII keeps the ASCII", "\xC3" "A", { R, 'A' } },
        { "three-byte lead, one continuation, ASCII", "\xE2\x82x", { R, 'x' } },
        { "four-byte lead cut short: one replacement", "\xF0\x9F\x98z", { R, 'z' } },
        { "lead byte at the end", "z\xC3", { 'z', R } },
        { "stray continuations, one each", "\x80\xBFy", { R, R, 'y' } },
        { "overlong two-byte form", "\xC0\xAF", { R, R } },
        { "overlong three-byte form", "\xE0\x80\x80", { R, R, R } },
        { "encoded surrogate", "\xED\xA0\x80", { R, R, R } },
        { "above U+10FFFF", "\xF4\x90\x80\x80", { R, R, R, R } },
        { "bytes that never start a character", "\xF5\xFF", { R, R } },
        { "a lead byte inside a sequence starts afresh", "\xE2\xC3\xA9", { R, 0xE9 } },
        { "empty", "", {} },
    };
    for (auto& c : cases) EXPECT_EQ(decode(c.text), c.chars) << c.what;
}

TEST(Utf8, DecodeStopsAtTheGivenLength) {
    const unsigned char s[] = { 0xE2, 0x82, 0xAC };
    int used = 0;
    EXPECT_EQ(utf8_decode(s, 2, &used), R);
    EXPECT_EQ(used, 2);
    EXPECT_EQ(utf8_decode(s, 3, &used), 0x20ACu);
    EXPECT_EQ(used, 3);
}

TEST(Utf8, CutsOnlyBetweenCharacters) {
    struct { const char* text; size_t max; size_t want; } cases[] = {
        { "abc", 10, 3 },
        { "ab\xC3\xA7", 4, 4 },
        { "ab\xC3\xA7", 3, 2 },            // the two-byte character does not fit
        { "\xE2\x82\xAC", 2, 0 },
        { "\xC3" "A\xC3\xA7", 2, 2 },       // the invalid lead is a character of its own
        { "\x80\x80\x80", 2, 2 },           // stray continuations are cut between, not skipped
        { "\xF0\x9F\x98\x80!", 4, 4 },
        { "", 0, 0 },
    };
    for (auto& c : cases) EXPECT_EQ(utf8_cut(c.text, c.max), c.want) << c.text << " at " << c.max;
}

}  // namespace
