// Parameter lines of QPX blocks: 'keyword=value', the keyword table and the value rules.
// Each rule answers whether it takes its text; the block reader reports what it refuses.
#pragma once

#include <cstdint>
#include <string_view>

const int32_t KeywordCount = 21;

// Indexed from 0; the index is what the block reader dispatches on.
extern const char* const KeywordTable[KeywordCount];

// The keywords the block reader treats specially, by their index in KeywordTable.
enum TKeyword {
    KwChipType = 0,
    KwChannels = 1,
    KwChannelsAllocation = 2,
    KwChipFrequency = 3,
    KwPlayerFrequency = 4,
    KwOffset = 5,
    KwLength = 6,
    KwName = 11,  // Name to Tracker (11 to 17) take any text
    KwTracker = 17,
    KwType = 18,
};

struct TParameter {
    int32_t KeywordIndex;    // -1: the line names no keyword
    std::string_view Value;  // a part of the line parsed: it holds as long as the line does
};

// Splits a line at its first equals sign, which must stand among the first 19 characters,
// and looks the key up in KeywordTable. Nothing is trimmed. KeywordIndex is -1 when the line
// names no keyword.
TParameter ParseParameter(std::string_view line);

bool CheckChipType(std::string_view value);
bool CheckChannels(std::string_view value);
bool CheckChannelsAllocation(std::string_view value);

// Whether the value is a signed 32-bit integer, given in `number` (0 when it is not one).
bool CheckNumber(std::string_view value, int32_t& number);

// Reads an integer: optional spaces and tabs, sign, base prefix ("$", "x", "X" or "0x" for
// 16, "%" for 2, "&" for 8) and digits; a NUL byte ends it. Returns 0 on success with the
// value in `result`, non-zero on failure.
int ParseInteger(std::string_view text, int32_t& result);
