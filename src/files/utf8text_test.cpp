// The one reading of UTF-8 that names are shown, escaped, folded and sniffed by: each border of
// the well-formed forms, where a reading that is off by one takes an overlong form, a surrogate
// or a value past U+10FFFF for a character.
#include "utf8text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Text, CharactersAtTheBordersOfTheWellFormed) {
    struct TCase {
        std::string Bytes;
        size_t Length;  // 0: no character
        uint32_t CodePoint;
    };
    const TCase cases[] = {
        {"A", 1, 0x41},
        {"\x7F", 1, 0x7F},
        {"\xC2\x80", 2, 0x80},
        {"\xDF\xBF", 2, 0x7FF},
        {"\xC1\xBF", 0, 0},  // overlong
        {"\xC0\x80", 0, 0},
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xE0\x9F\xBF", 0, 0},  // overlong
        {"\xED\x9F\xBF", 3, 0xD7FF},
        {"\xED\xA0\x80", 0, 0},  // a surrogate
        {"\xEE\x80\x80", 3, 0xE000},
        {"\xEF\xBF\xBF", 3, 0xFFFF},
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0},
        {"\x80", 0, 0},      // a continuation alone
        {"\xC3\x28", 0, 0},  // a lead without its continuation
        {"\xE2\x82", 0, 0},  // cut by the end
        {"\xE2\x82\xAC!", 3, 0x20AC},
    };
    for (const TCase& c : cases) {
        uint32_t codePoint = 0xFFFFFFFF;
        EXPECT_EQ(Utf8CharacterAt(c.Bytes.data(), c.Bytes.size(), 0, codePoint), c.Length) << c.Bytes;
        if (c.Length > 0) {
            EXPECT_EQ(codePoint, c.CodePoint) << c.Bytes;
        }
    }
    // From inside a text, and not past its size.
    const std::string text = "a\xC3\xA9";
    uint32_t codePoint = 0;
    EXPECT_EQ(Utf8CharacterAt(text.data(), text.size(), 1, codePoint), 2u);
    EXPECT_EQ(codePoint, 0xE9u);
    EXPECT_EQ(Utf8CharacterAt(text.data(), 2, 1, codePoint), 0u);
}

TEST(Utf8Text, CharactersCutByTheEnd) {
    const struct {
        std::string Bytes;
        bool Cut;
    } cases[] = {
        {"\xE2\x82", true},  {"\xF0\x9F\x98", true}, {"\xF0", true},
        {"\xE0\x9F", false}, {"\xED\xA0", false},    {"\xE2\x82\xAC", false},  // whole
        {"\xC3\x28", false}, {"A", false},           {"\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsCutUtf8Character(c.Bytes.data(), c.Bytes.size(), 0), c.Cut) << c.Bytes;
}

}  // namespace
