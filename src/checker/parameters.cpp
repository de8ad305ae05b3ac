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

bool EqualsOneOf(std::string_view value, std::initializer_list<std::string_view> accepted) {
    for (std::string_view text : accepted)
        if (value == text) return true;
    return false;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The keywords by length, so that a key is compared only with the keywords as long as it:
// every line of a block is looked up. Each length's first keyword, and after each keyword the
// next one as long; -1 ends a chain.
struct TKeywordsByLength {
    int32_t First[LongestKeyWithSign];
    int32_t Next[KeywordCount];
};

constexpr TKeywordsByLength KeywordsByLengthOf(const char* const* table) {
    TKeywordsByLength chains{};
    for (int32_t& first : chains.First) first = -1;
    for (int32_t index = KeywordCount - 1; index >= 0; --index) {
        size_t length = std::char_traits<char>::length(table[index]);
        chains.Next[index] = chains.First[length];
        chains.First[length] = index;
    }
    return chains;
}

constexpr TKeywordsByLength KeywordsByLength = KeywordsByLengthOf(KeywordTable);

}  // namespace

TParameter ParseParameter(std::string_view line) {
    const size_t limit = std::min(line.size(), LongestKeyWithSign);
    size_t sign = 0;
    while (sign < limit && line[sign] != '=') ++sign;
    if (sign < limit) {
        for (int32_t index = KeywordsByLength.First[sign]; index >= 0; index = KeywordsByLength.Next[index]) {
            const char* keyword = KeywordTable[index];
            if (keyword[0] == line[0] && std::memcmp(line.data(), keyword, sign) == 0)
                return TParameter{index, line.substr(sign + 1)};
        }
    }
    ErrorFlag = true;
    return TParameter{-1, {}};
}

void CheckChipType(std::string_view value) {
    if (!EqualsOneOf(value, {"AY", "YM"})) ErrorFlag = true;
}

void CheckChannels(std::string_view value) {
    if (!EqualsOneOf(value, {"Mono", "Stereo"})) ErrorFlag = true;
}

void CheckChannelsAllocation(std::string_view value) {
    if (EqualsOneOf(value, {"Mono", "ABC", "ACB", "BAC", "BCA", "CAB", "CBA"})) return;
    // Six volumes 0 to 255; whatever follows the sixth is not examined.
    const std::string text = std::string(value) + ",";
    const std::string_view rest = text;
    size_t start = 0;
    for (int count = 0; count < 6; ++count) {
        size_t comma = rest.find(',', start);
        int32_t volume = 0;
        if (comma == std::string_view::npos || ParseInteger(rest.substr(start, comma - start), volume) != 0 ||
            static_cast<uint32_t>(volume) >= 256) {
            ErrorFlag = true;
            return;
        }
        start = comma + 1;
    }
}

int32_t CheckNumber(std::string_view value) {
    int32_t result = 0;
    if (ParseInteger(value, result) != 0) {
        ErrorFlag = true;
        return 0;
    }
    return result;
}

int ParseInteger(std::string_view text, int32_t& result) {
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
