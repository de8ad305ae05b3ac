// Case folding beyond ASCII, and the decoding of names that may not be UTF-8.
#include "foldedtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TFoldCase {
    uint32_t From;
    uint32_t To;
};

TEST(FoldedText, EachRunFoldsItsCapitalsOnly) {
    const TFoldCase cases[] =
        {
            {'A', 'a'},       {'Z', 'z'},       {'a', 'a'},         {'@', '@'},
            {'[', '['},                                            // the ASCII edges
            {0x00B5, 0x03BC},                                      // micro sign to Greek mu
            {0x00C0, 0x00E0}, {0x00D6, 0x00F6}, {0x00D7, 0x00D7},  // the multiplication sign has no case
            {0x00D8, 0x00F8}, {0x00DE, 0x00FE}, {0x00DF, 0x00DF},  // sharp s stays: its fold is two letters
            {0x00E0, 0x00E0}, {0x00FF, 0x00FF}, {0x0100, 0x0101},   {0x0101, 0x0101},
            {0x012E, 0x012F},                                      // pairs, capital at the even point
            {0x0130, 0x0130}, {0x0131, 0x0131},                    // Turkish i: language-dependent, left alone
            {0x0132, 0x0133}, {0x0136, 0x0137}, {0x0138, 0x0138},  // kra has no capital
            {0x0139, 0x013A}, {0x013A, 0x013A}, {0x0141, 0x0142},   {0x0147, 0x0148},  // capital at the odd point
            {0x0149, 0x0149}, {0x014A, 0x014B}, {0x0160, 0x0161},   {0x0176, 0x0177},
            {0x0178, 0x00FF},  // Y with diaeresis to its Latin-1 small letter
            {0x0179, 0x017A}, {0x017D, 0x017E}, {0x017E, 0x017E},   {0x017F, 's'},  // long s
            {0x0386, 0x03AC}, {0x0388, 0x03AD}, {0x038A, 0x03AF},   {0x038C, 0x03CC},
            {0x038E, 0x03CD}, {0x038F, 0x03CE}, {0x0391, 0x03B1},   {0x03A1, 0x03C1},
            {0x03A2, 0x03A2},  // unassigned between rho and sigma
            {0x03A3, 0x03C3}, {0x03A9, 0x03C9}, {0x03AB, 0x03CB},   {0x03C2, 0x03C3},  // final sigma
            {0x03B1, 0x03B1}, {0x03D8, 0x03D9}, {0x03EE, 0x03EF},   {0x0400, 0x0450},
            {0x0401, 0x0451}, {0x040F, 0x045F}, {0x0410, 0x0430},   {0x042F, 0x044F},
            {0x0430, 0x0430}, {0x0451, 0x0451}, {0x0460, 0x0461},   {0x0480, 0x0481},
            {0x0482, 0x0482},                                                          // a sign, not a letter
            {0x048A, 0x048B}, {0x0490, 0x0491}, {0x04BE, 0x04BF},   {0x04C0, 0x04CF},  // palochka
            {0x04C1, 0x04C2}, {0x04CD, 0x04CE}, {0x04D0, 0x04D1},   {0x052E, 0x052F},
            {0x0530, 0x0530}, {0x0531, 0x0561}, {0x10400, 0x10428},  // past the European scripts
        };
    for (const TFoldCase& c : cases) EXPECT_EQ(FoldedCodePoint(c.From), c.To) << std::hex << c.From;
}

TEST(FoldedText, ScriptsBeyondEuropeAndTheFoldsNotMade) {
    const TFoldCase cases[] = {
        {0x1EA0, 0x1EA1},   {0x1EA1, 0x1EA1},     {0x1EF8, 0x1EF9},   {0x1EFE, 0x1EFF},  // Vietnamese
        {0x0531, 0x0561},   {0x0556, 0x0586},     {0x0561, 0x0561},                      // Armenian
        {0x0587, 0x0587},  // the Armenian ligature ech yiwn: its fold is two letters
        {0x10A0, 0x2D00},   {0x10C5, 0x2D25},     {0x10C7, 0x2D27},   {0x10CD, 0x2D2D},  // Georgian Asomtavruli
        {0x2D00, 0x2D00},                                                                // to Nuskhuri
        {0x1C90, 0x10D0},   {0x1CBF, 0x10FF},     {0x10D0, 0x10D0},                      // Mtavruli to Mkhedruli
        {0x13A0, 0x13A0},   {0x13F5, 0x13F5},  // Cherokee capitals stay: the small letters fold to them
        {0xAB70, 0x13A0},   {0xABBF, 0x13EF},     {0x13F8, 0x13F0},   {0x13FD, 0x13F5},
        {0x00DF, 0x00DF},   {0x1E9E, 0x00DF},  // sharp s is not "ss"; the capital sharp s folds to it
        {'I', 'i'},         {0x0130, 0x0130},     {0x0131, 0x0131},    // Turkish dotted and dotless i stay
        {0x212A, 'k'},      {0x2126, 0x03C9},     {0x212B, 0x00E5},    // Kelvin, ohm and angstrom signs
        {0x0345, 0x03B9},   {0x1FBE, 0x03B9},     {0x1F88, 0x1F80},    // Greek iota subscripts, a titlecase letter
        {0x2C00, 0x2C30},   {0x2C80, 0x2C81},     {0xFF21, 0xFF41},    // Glagolitic, Coptic, fullwidth Latin
        {0x1E900, 0x1E922}, {0x1E921, 0x1E943},   {0x1E922, 0x1E922},  // Adlam, the last fold of all
        {0x1EC00, 0x1EC00}, {0x10FFFF, 0x10FFFF},                      // past the last fold
        {0xDC80, 0xDC80},   {0xDCFF, 0xDCFF},                          // the stand-ins for bytes that are not UTF-8
    };
    for (const TFoldCase& c : cases) EXPECT_EQ(FoldedCodePoint(c.From), c.To) << std::hex << c.From;
}

TEST(FoldedText, EveryFoldIsItsOwnFold) {
    // A block of the table put at the wrong place would fold small letters onto capitals.
    for (uint32_t c = 0; c <= 0x10FFFF; ++c)
        EXPECT_EQ(FoldedCodePoint(FoldedCodePoint(c)), FoldedCodePoint(c)) << std::hex << c;
}

struct TDecodeCase {
    const char* Why;
    std::string Bytes;
    std::vector<uint32_t> Folded;
};

TEST(FoldedText, BytesThatAreNotUtf8StandForThemselves) {
    const TDecodeCase cases[] = {
        {"ASCII, folded", "Ab1", {'a', 'b', '1'}},
        {"two, three and four bytes", "\xC3\x84\xE2\x82\xAC\xF0\x9F\x8E\xB5", {0xE4, 0x20AC, 0x1F3B5}},
        {"Cyrillic capitals", "\xD0\x9F\xD0\x81", {0x043F, 0x0451}},
        {"a Windows-1251 byte alone",
         "\xCF"
         "a",
         {0xDCCF, 'a'}},
        {"a lead byte cut short at the end", "a\xD0", {'a', 0xDCD0}},
        {"a lead byte before ASCII",
         "\xE2\x82"
         "x",
         {0xDCE2, 0xDC82, 'x'}},
        {"an overlong slash", "\xC0\xAF", {0xDCC0, 0xDCAF}},
        {"an overlong three-byte form", "\xE0\x80\xAF", {0xDCE0, 0xDC80, 0xDCAF}},
        {"a surrogate", "\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
        {"a continuation byte alone", "\x80", {0xDC80}},
        {"nothing", "", {}},
    };
    std::vector<uint32_t> folded;
    for (const TDecodeCase& c : cases) {
        FoldedCodePoints(c.Bytes.data(), c.Bytes.size(), folded);
        EXPECT_EQ(folded, c.Folded) << c.Why;
    }
}

}  // namespace
