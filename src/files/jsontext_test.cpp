/*
 * Compares the exact bytes appended for a table of inputs, from plain ASCII through controls to
 * malformed UTF-8, and checks that text already in the target string stays in front.
 */
#include "jsontext.h"

#include <gtest/gtest.h>

namespace {

std::string Quoted(const std::string& bytes) {
    std::string json;
    AppendJsonString(json, bytes);
    return json;
}

// One row of the table: Json is the whole expected result, its outer quotes included, and Why is
// printed when the row fails.
struct TEscapeCase {
    const char* Why;
    // A std::string can hold NUL bytes: the row of C0 controls gives its length, 5, because a bare
    // literal would end at its leading \x00.
    std::string Bytes;
    std::string Json;
};

TEST(JsonText, EscapesWhatJsonOrATerminalCannotTakeAndKeepsEveryByte) {
    const TEscapeCase cases[] = {
        {"plain ASCII is copied", "Tetris.AY", "\"Tetris.AY\""},
        {"the empty string", "", "\"\""},
        {"quotes and backslashes, as in a QPX name", "a\\\"b\"\\", "\"a\\\\\\\"b\\\"\\\\\""},
        {"the short escapes", "\n\r\t", "\"\\n\\r\\t\""},
        {"other C0 controls, NUL and DEL", std::string("\x00\x01\x1b\x1f\x7f", 5),
         "\"\\u0000\\u0001\\u001b\\u001f\\u007f\""},
        {"C1 controls, U+0080 and U+009F, written as UTF-8", "\xC2\x80x\xC2\x9F", "\"\\u0080x\\u009f\""},
        {"U+00A0, the first after C1, is copied", "\xC2\xA0", "\"\xC2\xA0\""},
        {"valid two-, three- and four-byte sequences are copied", "\xD0\x9C\xE2\x82\xAC\xF0\x9F\x8E\xB5",
         "\"\xD0\x9C\xE2\x82\xAC\xF0\x9F\x8E\xB5\""},
        {"the highest code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        {"a Windows-1251 name: every byte escaped alone", "\xCC\xE5\xEB", "\"\\udccc\\udce5\\udceb\""},
        {"a lone continuation byte and 0xFF", "a\x80z\xFF", "\"a\\udc80z\\udcff\""},
        {"a sequence cut short by the end", "x\xE2\x82", "\"x\\udce2\\udc82\""},
        {"a sequence cut short by ASCII: the ASCII is kept", "\xE2\x82z", "\"\\udce2\\udc82z\""},
        {"an overlong slash", "\xC0\xAF", "\"\\udcc0\\udcaf\""},
        {"an overlong three-byte form", "\xE0\x80\xAF", "\"\\udce0\\udc80\\udcaf\""},
        {"an encoded surrogate (CESU)", "\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
        {"a lead byte that can start nothing", "\xF5\x80", "\"\\udcf5\\udc80\""},
        {"a bad byte between good sequences", "\xC3\xA9\xE9\xC3\xA9", "\"\xC3\xA9\\udce9\xC3\xA9\""},
    };
    // EXPECT_EQ goes on after a mismatch, so one run reports every failing row.
    for (const TEscapeCase& c : cases) EXPECT_EQ(Quoted(c.Bytes), c.Json) << c.Why;
}

TEST(JsonText, AppendsToWhatIsThere) {
    std::string json = "{\"a\":";
    AppendJsonString(json, "b");
    // No closing brace is expected: the call adds the string and its quotes, nothing of the object
    // around it.
    EXPECT_EQ(json, "{\"a\":\"b\"");
}

}  // namespace
