// Parameter lines and value rules, each answering whether it takes its text.
#include "parameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace std::literals;

std::string Shown(std::string_view text) {
    return testing::PrintToString(std::string(text));
}

// --- ParseParameter ---

TEST(ParseParameter, SplitsAtTheFirstEqualsSign) {
    const struct {
        std::string_view Line;
        int32_t Index;
        std::string_view Value;
    } cases[] = {
        {"ChipType=AY", 0, "AY"},
        {"ChipType= AY", 0, " AY"},  // nothing is trimmed
        {"ChipType=AY ", 0, "AY "},
        {"Comment=a=b", 16, "a=b"},  // later equals signs belong to the value
        {"Comment==", 16, "="},
        {"Name=", 11, ""},                     // an empty value
        {"ChannelsAllocation=ABC", 2, "ABC"},  // an 18-character key: '=' at position 19
        {"ChannelsAllocation=", 2, ""},
        {"FormatSpec=3", 20, "3"},  // the last keyword
        {"ams_andsix=1", 19, "1"},
        {"Type=YM3b", 18, "YM3b"},
        {"Tracker=Vortex", 17, "Vortex"},
        {"Name=a\0b"sv, 11, "a\0b"sv},  // a NUL byte stays in the value
        {"Name=\t\r", 11, "\t\r"},
    };
    for (const auto& c : cases) {
        const TParameter parameter = ParseParameter(c.Line);
        EXPECT_EQ(parameter.KeywordIndex, c.Index) << Shown(c.Line);
        EXPECT_EQ(parameter.Value, c.Value) << Shown(c.Line);
    }
}

TEST(ParseParameter, FindsEveryKeywordAtItsIndex) {
    for (int32_t index = 0; index < KeywordCount; ++index) {
        const std::string line = std::string(KeywordTable[index]) + "=1";
        EXPECT_EQ(ParseParameter(line).KeywordIndex, index) << line;
    }
}

TEST(ParseParameter, RejectsLinesWithoutAKeyword) {
    const std::string_view cases[] = {
        "chiptype=AY",   // keywords are case-sensitive
        "ChipType =AY",  // a space before '=' belongs to the key
        " ChipType=AY",
        "=AY",      // an empty key
        "Comment",  // no equals sign
        "Type",
        "",           // an empty line
        "Typ=PT3",    // a keyword's prefix
        "TypeX=PT3",  // a keyword with more after it
        "ams_Andsix=1",
        "Comment\0=x"sv,                   // a NUL byte inside the key
        "ChannelsAllocationX=ABC",         // a 19-character key: '=' at position 20
        "ChannelsAllocationXY=ABC",        // 20 characters
        "ChannelsAllocationX",             // 19 characters, no equals sign
        "ABCDEFGHIJKLMNOPQRSTUVW=Name=x",  // '=' after position 19, and a keyword after it
    };
    for (std::string_view line : cases) {
        EXPECT_EQ(ParseParameter(std::string(line)).KeywordIndex, -1) << Shown(line);
    }
}

// --- CheckChipType, CheckChannels, CheckChannelsAllocation ---

struct TValueCase {
    std::string_view Value;
    bool Passes;
};

void ExpectRule(bool (*rule)(std::string_view), const char* name, const TValueCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(rule(std::string(cases[i].Value)), cases[i].Passes) << name << " " << Shown(cases[i].Value);
}

TEST(ValueRules, ChipTypeAndChannels) {
    const TValueCase chipTypes[] = {
        {"AY", true}, {"YM", true}, {"ay", false},  {"Ay", false},     {" AY", false},  {"AY ", false},
        {"", false},  {"A", false}, {"AYM", false}, {"AY\0"sv, false}, {"Mono", false},
    };
    ExpectRule(CheckChipType, "CheckChipType", chipTypes, std::size(chipTypes));
    const TValueCase channels[] = {
        {"Mono", true}, {"Stereo", true}, {"mono", false}, {"STEREO", false},   {"Stereo ", false},
        {"", false},    {"ABC", false},   {"Mon", false},  {"Mono\0"sv, false},
    };
    ExpectRule(CheckChannels, "CheckChannels", channels, std::size(channels));
}

TEST(ValueRules, ChannelsAllocation) {
    const TValueCase cases[] = {
        {"Mono", true},
        {"ABC", true},
        {"ACB", true},
        {"BAC", true},
        {"BCA", true},
        {"CAB", true},
        {"CBA", true},
        {"Stereo", false},  // a channels value, not an allocation
        {"abc", false},
        {"AAB", false},
        {"ABC ", false},
        {"255,0,128,0,0,255", true},
        {"0,0,0,0,0,0", true},
        {"255,0,128,0,0,256", false},  // 256 is one too many
        {"256,0,0,0,0,0", false},
        {"1,2,3,4,5", false},   // five numbers
        {"1,2,3,4,5,", false},  // an empty sixth
        {"1,2,3,4,5,6,", true},
        {"1,2,3,4,5,6,junk", true},  // after the sixth nothing is examined
        {"1,2,3,4,5,6,7", true},
        {"-1,0,0,0,0,0", false},  // negative numbers are too big unsigned
        {"-0,0,0,0,0,0", true},
        {"-$FFFFFFFF,0,0,0,0,0", true},  // the negation wraps to 1
        {"$FFFFFFFF,0,0,0,0,0", false},  // -1
        {",1,2,3,4,5", false},           // an empty first number
        {"1,,2,3,4,5", false},
        {"$FF,%11111111,&377,0xFF,xff,255", true},  // every base
        {"$100,0,0,0,0,0", false},
        {" 1,\t2, 3,4,5,6", true},  // blanks before a number are skipped
        {"1 ,2,3,4,5,6", false},    // but not after it
        {"1;2;3;4;5;6", false},
        {"1.0,2,3,4,5,6", false},
        {"", false},
        {"ABC,1,2,3,4,5", false},
        {"1\0,2,3,4,5,6"sv, true},  // a NUL byte ends a number
        {"\0,2,3,4,5,6"sv, false},
    };
    ExpectRule(CheckChannelsAllocation, "CheckChannelsAllocation", cases, std::size(cases));
}

// --- ParseInteger, CheckNumber ---

struct TIntegerCase {
    std::string_view Text;
    int32_t Value;
};

const TIntegerCase AcceptedIntegers[] = {
    {"0", 0},
    {"123", 123},
    {"+123", 123},
    {"-123", -123},
    {" 123", 123},
    {"\t \t7", 7},
    {" -5", -5},  // blanks before the sign
    {"007", 7},
    {"00", 0},
    {"-0", 0},
    {"$1F", 31},
    {"$1f", 31},
    {"x1F", 31},
    {"X1F", 31},
    {"0x1F", 31},
    {"0X1f", 31},
    {"-x10", -16},
    {"%101", 5},
    {"&17", 15},
    {"$0", 0},
    {"0x0", 0},
    {"$000F", 15},               // zeros after a prefix
    {"2147483647", 2147483647},  // the largest in base 10
    {"-2147483648", INT32_MIN},  // and the smallest
    {"-2147483647", -2147483647},
    {"00000000002147483647", 2147483647},  // leading zeros do not count
    {"$7FFFFFFF", 2147483647},
    {"$80000000", INT32_MIN},  // other bases give the 32-bit pattern
    {"$FFFFFFFF", -1},
    {"-$FFFFFFFF", 1},  // the negation wraps
    {"-$80000000", INT32_MIN},
    {"-$1", -1},
    {"&37777777777", -1},
    {"%11111111111111111111111111111111", -1},
    {"%10000000000000000000000000000000", INT32_MIN},
    {"0xFFFFFFFF", -1},
    {"12\0"sv, 12},  // a NUL byte ends the number
    {"12\0junk"sv, 12},
    {"$1F\0G"sv, 31},
    {"0\0"sv, 0},  // a NUL right after a zero
    {"00\0"sv, 0},
    {"-0\0"sv, 0},
    {"$0\0"sv, 0},
    {"0x0\0"sv, 0},
};

const std::string_view RejectedIntegers[] = {
    "",
    " ",
    "\t",
    "-",
    "+",
    "$",
    "%",
    "&",
    "x",
    "0x",  // a prefix without digits
    "-$",
    "123 ",  // a trailing space
    "1 2",
    "1.7",
    "1e3",
    "12a",
    "a",  // a hexadecimal digit in base 10
    "$G",
    "%2",  // a digit not below the base
    "&8",
    "%102",
    "0b101",
    "--1",
    "+-1",
    "- 1",  // no blank after the sign
    "$-1",  // no sign after the prefix
    "$$1",
    "0xx1",
    "00x1",  // the prefix must come first
    "1\x80",
    "2147483648",  // one past the largest in base 10
    "+2147483648",
    "-2147483649",  // one past the smallest
    "4294967295",
    "99999999999999999999",
    "$100000000",  // one past 32 bits in the other bases
    "-$100000000",
    "0x100000000",
    "&40000000000",
    "%100000000000000000000000000000000",
    "$FFFFFFFFF",
    "\0"sv,  // a NUL byte reached without a zero before it
    " \0"sv,
    "-\0"sv,
    "$\0"sv,
    "0x\0"sv,
    "\0"
    "1"sv,
};

TEST(ParseInteger, Accepted) {
    for (const TIntegerCase& c : AcceptedIntegers) {
        int32_t result = 12345;
        EXPECT_EQ(ParseInteger(std::string(c.Text), result), 0) << Shown(c.Text);
        EXPECT_EQ(result, c.Value) << Shown(c.Text);
    }
}

TEST(ParseInteger, Rejected) {
    for (std::string_view text : RejectedIntegers) {
        int32_t result = 0;
        EXPECT_NE(ParseInteger(std::string(text), result), 0) << Shown(text);
    }
}

TEST(ParseInteger, TextsOf256BytesFail) {
    const struct {
        std::string Text;
        bool Passes;
    } cases[] = {
        {std::string(254, '0') + "1", true},   // 255 bytes
        {std::string(255, '0') + "1", false},  // 256
        {std::string(254, ' ') + "1", true},       {std::string(255, ' ') + "1", false},
        {"-" + std::string(253, '0') + "1", true}, {std::string(300, '0') + "1", false},
    };
    for (const auto& c : cases) {
        int32_t result = 0;
        const int code = ParseInteger(c.Text, result);
        EXPECT_EQ(code == 0, c.Passes) << c.Text.size() << " bytes: " << Shown(c.Text);
        if (c.Passes) {
            EXPECT_EQ(result, c.Text[0] == '-' ? -1 : 1) << c.Text.size() << " bytes";
        }
    }
}

TEST(CheckNumber, AgreesWithParseInteger) {
    for (const TIntegerCase& c : AcceptedIntegers) {
        int32_t number = 12345;
        EXPECT_TRUE(CheckNumber(std::string(c.Text), number)) << Shown(c.Text);
        EXPECT_EQ(number, c.Value) << Shown(c.Text);
    }
    for (std::string_view text : RejectedIntegers) {
        int32_t number = 12345;
        EXPECT_FALSE(CheckNumber(std::string(text), number)) << Shown(text);
        EXPECT_EQ(number, 0) << Shown(text);
    }
}

}  // namespace
