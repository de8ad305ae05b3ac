#include "parameters.h"

#include "errors.h"

#include <algorithm>
#include <cstring>
#include <string>

constexpr const char* KeywordTable[KeywordCount] = {
    "ChipType", "Channels", "ChannelsAllocation", "ChipFrequency", "PlayerFrequency",
    "Offset", "Length", "Address", "Loop", "Time", "Original",
    "Name", "Author", "Program", "Computer", "Date", "Comment", "Tracker",
    "Type", "ams_andsix", "FormatSpec",
};
static_assert(sizeof KeywordTable / sizeof KeywordTable[0] == 21);

namespace {

// Keys are at most 18 characters: the equals sign must come within the first 19.
const size_t LongestKeyWithSign = 19;
const size_t LongestNumberText = 255;

bool EqualsOneOf(const std::string& value, std::initializer_list<const char*> accepted) {
    for (const char* text : accepted)
        if (value.size() == std::strlen(text) && value.compare(text) == 0) return true;
    return false;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Each keyword's length, so that a key is compared only with the keywords as long as it:
// every line of a block is looked up.
struct TKeywordLengths {
    size_t Of[KeywordCount];
};

constexpr TKeywordLengths KeywordLengthsOf(const char* const* table) {
    TKeywordLengths lengths{};
    for (int32_t index = 0; index < KeywordCount; ++index)
        lengths.Of[index] = std::char_traits<char>::length(table[index]);
    return lengths;
}

constexpr TKeywordLengths KeywordLengths = KeywordLengthsOf(KeywordTable);

}  // namespace

TParameter ParseParameter(const std::string& line) {
    TParameter parameter{-1, ""};
    const void* found = std::memchr(line.data(), '=', std::min(line.size(), LongestKeyWithSign));
    if (found == nullptr) {
        ErrorFlag = true;
        return parameter;
    }
    size_t sign = static_cast<size_t>(static_cast<const char*>(found) - line.data());
    for (int32_t index = 0; index < KeywordCount; ++index) {
        const char* keyword = KeywordTable[index];
        if (KeywordLengths.Of[index] == sign && keyword[0] == line[0] && std::memcmp(line.data(), keyword, sign) == 0) {
            parameter.KeywordIndex = index;
            parameter.Value.assign(line, sign + 1);
            return parameter;
        }
    }
    ErrorFlag = true;
    return parameter;
}

void CheckChipType(const std::string& value) {
    if (!EqualsOneOf(value, {"AY", "YM"})) ErrorFlag = true;
}

void CheckChannels(const std::string& value) {
    if (!EqualsOneOf(value, {"Mono", "Stereo"})) ErrorFlag = true;
}

void CheckChannelsAllocation(const std::string& value) {
    if (EqualsOneOf(value, {"Mono", "ABC", "ACB", "BAC", "BCA", "CAB", "CBA"})) return;
    // Six volumes 0 to 255; whatever follows the sixth is not examined.
    const std::string text = value + ",";
    size_t start = 0;
    for (int count = 0; count < 6; ++count) {
        size_t comma = text.find(',', start);
        int32_t volume = 0;
        if (comma == std::string::npos || ParseInteger(text.substr(start, comma - start), volume) != 0 ||
            static_cast<uint32_t>(volume) >= 256) {
            ErrorFlag = true;
            return;
        }
        start = comma + 1;
    }
}

int32_t CheckNumber(const std::string& value) {
    int32_t result = 0;
    if (ParseInteger(value, result) != 0) {
        ErrorFlag = true;
        return 0;
    }
    return result;
}

int ParseInteger(const std::string& text, int32_t& result) {
    result = 0;
    const size_t size = text.size();
    if (size > LongestNumberText) return 1;
    size_t at = 0;
    while (at < size && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < size && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    uint32_t base = 10;
    if (at < size) {
        char c = text[at];
        if (c == '$' || c == 'x' || c == 'X') {
            base = 16;
            ++at;
        } else if (c == '%') {
            base = 2;
            ++at;
        } else if (c == '&') {
            base = 8;
            ++at;
        } else if (c == '0' && at + 1 < size && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
            base = 16;
            at += 2;
        }
    }
    while (at + 1 < size && text[at] == '0') ++at;
    if (at >= size) return 1;
    if (text[at] == '\0') return at > 0 && text[at - 1] == '0' ? 0 : 1;

    // The bound is checked on a 64-bit accumulator, which a 32-bit magnitude times 16 plus
    // a digit cannot overflow.
    const uint64_t bound = base != 10 ? 0xFFFFFFFFu : negative ? 2147483648u : 2147483647u;
    uint64_t magnitude = 0;
    for (; at < size && text[at] != '\0'; ++at) {
        int digit = DigitValue(text[at]);
        if (digit < 0 || static_cast<uint32_t>(digit) >= base) return 1;
        magnitude = magnitude * base + static_cast<uint32_t>(digit);
        if (magnitude > bound) return 1;
    }
    uint32_t pattern = static_cast<uint32_t>(magnitude);
    if (negative) pattern = 0u - pattern;
    result = static_cast<int32_t>(pattern);
    return 0;
}
