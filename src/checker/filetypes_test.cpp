// The file type table's lookups: the rows where order, case or sharing decide the answer.
#include "filetypes.h"

#include "../files/paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace std::literals;

std::string Shown(std::string_view text) {
    return testing::PrintToString(std::string(text));
}

struct TLookupCase {
    std::string_view Text;
    int32_t Row;  // 0: no row matches
};

void ExpectLookups(int32_t (*lookup)(std::string_view), const char* name, const TLookupCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const TLookupCase& c = cases[i];
        EXPECT_EQ(lookup(std::string(c.Text)), c.Row) << name << " " << Shown(c.Text);
    }
}

TEST(FileTypes, LookupExtensionFindsTheFirstRow) {
    const TLookupCase cases[] = {
        {".PSG", 3},                                          // EPSG comes before PSG
        {".ASC", 7},                                          // ASC before ASC0
        {".YM", 21},                                          // YM2, the first of five
        {".AY", 4},   {".OUT", 1},                            // the first row
        {".XMI", 44},                                         // and the last
        {".ZXAY", 2},                                         // five characters with the dot
        {".FXM", 18}, {".psg", 0},                            // the caller upper-cases; the table does not
        {".Ym", 0},   {"PSG", 0},                             // the dot belongs to the extension
        {".PSG ", 0}, {".PS", 0},  {".PSG\0"sv, 0}, {"", 0},  // a name without an extension
        {".", 0},
    };
    ExpectLookups(LookupExtension, "LookupExtension", cases, std::size(cases));
}

// By a path's extension in place, in any ASCII case: every extension of the table is found
// at the row the upper-cased lookup finds.
TEST(FileTypes, LookupExtensionOfFindsEveryExtensionInAnyCase) {
    for (int32_t row = 1; row <= FileTypeCount; ++row) {
        const std::string extension = FileTypeTable[row].Extension;
        const int32_t first = LookupExtension(extension);
        EXPECT_NE(first, 0) << extension;
        EXPECT_EQ(LookupExtensionFolded(extension.substr(0, 2) + AsciiLower(extension.substr(2))), first) << extension;
        for (const std::string& name : {"tune" + extension, "Tune" + AsciiLower(extension),
                                        "a.b/tune" + extension.substr(0, 2) + AsciiLower(extension.substr(2))}) {
            EXPECT_EQ(LookupExtensionOf(name), first) << Shown(name);
        }
    }
    const TLookupCase misses[] = {
        {"tune", 0},                                                               // no extension
        {"tune.pt3/x", 0},                                                         // the dot lies in a folder's name
        {".pt3", 0},                                                               // a leading dot starts none
        {"music/.pt3", 0},   {"tune.pt3 ", 0}, {"tune.pt", 0}, {"tune.zxays", 0},  // longer than any extension
        {"tune.pt3\0"sv, 0}, {"tune.", 0},     {"", 0},
    };
    ExpectLookups(LookupExtensionOf, "LookupExtensionOf", misses, std::size(misses));
    const TLookupCase foldedMisses[] = {{"pt3", 0}, {"tune.pt3", 0}, {".pt3 ", 0}};  // the extension alone, dot first
    ExpectLookups(LookupExtensionFolded, "LookupExtensionFolded", foldedMisses, std::size(foldedMisses));
}

TEST(FileTypes, LookupTypeCodeIsCaseSensitive) {
    const TLookupCase cases[] = {
        {"YM3b", 23},                                         // the code that ends in a lower-case letter
        {"YM3B", 0},  {"ym3b", 0}, {"YM3", 22}, {"PSG", 26},  // its own row, not the first with extension .PSG
        {"EPSG", 3},  {"ASC0", 8}, {"AY", 4},   {"ZXAY", 2},   {"OUT", 1}, {"XMI", 44},
        {"pt3", 0},   {"PT3", 15}, {".AY", 0},                                            // an extension is not a code
        {".PT3", 0},  {"YM", 0},   {"AY ", 0},  {"AY\0"sv, 0}, {"", 0},    {"ZXAYZ", 0},  // a code with one byte more
        {"XZXAY", 0}, {"Y", 0},
    };
    ExpectLookups(LookupTypeCode, "LookupTypeCode", cases, std::size(cases));
}

// Codes are unique: each finds its own row.
TEST(FileTypes, LookupTypeCodeFindsEveryRow) {
    for (int32_t row = 1; row <= FileTypeCount; ++row) {
        EXPECT_EQ(LookupTypeCode(FileTypeTable[row].Code), row) << FileTypeTable[row].Code;
    }
}

TEST(FileTypes, SizeExemptTypes) {
    const struct {
        std::string_view Code;
        bool Exempt;
    } cases[] = {
        {"AY", true},   {"YM2", true},   {"YM3", true},   {"YM3b", true}, {"YM5", true},
        {"YM6", true},  {"ZXAY", false}, {"AYM", false},  // the neighbours of the exempt rows
        {"VTX", false}, {"PSG", false},  {"EPSG", false}, {"FXM", false},  // the allowance for FXM files goes by extension, not by exemption
        {"OUT", false}, {"XMI", false},
    };
    for (const auto& c : cases) {
        const int32_t row = LookupTypeCode(std::string(c.Code));
        ASSERT_NE(row, 0) << Shown(c.Code);
        EXPECT_EQ(IsSizeExempt(row), c.Exempt) << Shown(c.Code) << " row " << row;
    }
    EXPECT_FALSE(IsSizeExempt(0)) << "no type yet";
}

}  // namespace
