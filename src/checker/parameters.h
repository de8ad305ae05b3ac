// Parameter lines of QPX blocks: 'keyword=value', the keyword table and the value rules.
// Every rule reports failure by setting ErrorFlag and never clears it.
#pragma once

#include <cstdint>
#include <string>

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
    KwName = 11,     // Name to Tracker (11 to 17) take any text
    KwTracker = 17,
    KwType = 18,
};

struct TParameter {
    int32_t KeywordIndex;
    std::string Value;
};

// Splits a line at its first equals sign, which must stand among the first 19 characters,
// and looks the key up in KeywordTable. Nothing is trimmed.
TParameter ParseParameter(const std::string& line);

void CheckChipType(const std::string& value);
void CheckChannels(const std::string& value);
void CheckChannelsAllocation(const std::string& value);

// The value as a signed 32-bit integer; 0 with ErrorFlag set when it is not one.
int32_t CheckNumber(const std::string& value);

// Reads an integer: optional spaces and tabs, sign, base prefix ("$", "x", "X" or "0x" for
// 16, "%" for 2, "&" for 8) and digits; a NUL byte ends it. Returns 0 on success with the
// value in `result`, non-zero on failure.
int ParseInteger(const std::string& text, int32_t& result);
