// Parameter lines of QPX blocks: 'keyword=value', the keyword table and the value rules.
// Every rule reports failure by setting ErrorFlag and never clears it.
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
    int32_t KeywordIndex;
    std::string_view Value;  // a part of the line parsed: it holds as long as the line does
};

// Splits a line at its first equals sign, which must stand among the first 19 characters,
// and looks the key up in KeywordTable. Nothing is trimmed.
TParameter ParseParameter(std::string_view line);

void CheckChipType(std::string_view value);
void CheckChannels(std::string_view value);
void CheckChannelsAllocation(std::string_view value);

// The value as a signed 32-bit integer; 0 with ErrorFlag set when it is not one.
int32_t CheckNumber(std::string_view value);

// Reads an integer: optional spaces and tabs, sign, base prefix ("$", "x", "X" or "0x" for
// 16, "%" for 2, "&" for 8) and digits; a NUL byte ends it. Returns 0 on success with the
// value in `result`, non-zero on failure.
int ParseInteger(std::string_view text, int32_t& result);
