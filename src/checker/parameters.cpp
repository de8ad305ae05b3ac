#include "parameters.h"

#include "../files/asciitext.h"

#include <initializer_list>
#include <string>
#include <string_view>

constexpr const char* KeywordTable[KeywordCount] = {
    "ChipType",      "Channels",        "ChannelsAllocation",
    "ChipFrequency", "PlayerFrequency", "Offset",
    "Length",        "Address",         "Loop",
    "Time",          "Original",        "Name",
    "Author",        "Program",         "Computer",
    "Date",          "Comment",         "Tracker",
    "Type",          "ams_andsix",      "FormatSpec",
};
static_assert(sizeof KeywordTable / sizeof KeywordTable[0] == 21);

namespace {

const size_t LongestNumberText = 255;

bool EqualsOneOf(std::string_view value, std::initializer_list<std::string_view> accepted) {
    for (std::string_view text : accepted)
        if (value == text) return true;
    return false;
}

// The most digits, leading zeros aside, of a 32-bit pattern in each base.
size_t MostDigitsIn(uint32_t base) {
    switch (base) {
    case 2: return 32;
    case 8: return 11;
    case 10: return 10;
    }
    return 8;
}

// The keywords by their first byte, so that a line is compared only with the keywords it can
// be: every line of a block is looked up. Each byte's first keyword, and after each keyword
// the next one that starts alike; -1 ends a chain.
struct TKeywordChains {
    int32_t First[256];
    int32_t Next[KeywordCount];
    size_t Length[KeywordCount];
};

constexpr TKeywordChains KeywordChainsOf(const char* const* table) {
    TKeywordChains chains{};
    for (int32_t& first : chains.First) first = -1;
    for (int32_t index = KeywordCount - 1; index >= 0; --index) {
        unsigned char lead = static_cast<unsigned char>(table[index][0]);
        chains.Length[index] = std::char_traits<char>::length(table[index]);
        chains.Next[index] = chains.First[lead];
        chains.First[lead] = index;
    }
    return chains;
}

constexpr TKeywordChains KeywordChains = KeywordChainsOf(KeywordTable);

}  // namespace

// No keyword holds an equals sign: a line whose key is a keyword has its first one right after
// the key, within the first 19 characters, and no search for the sign is needed.
TParameter ParseParameter(std::string_view line) {
    if (!line.empty()) {
        for (int32_t index = KeywordChains.First[static_cast<unsigned char>(line[0])]; index >= 0;
             index = KeywordChains.Next[index]) {
            const size_t length = KeywordChains.Length[index];
            if (length >= line.size() || line[length] != '=') continue;
            // Keys are short: compared here, not by a call. The first bytes are alike.
            const char* keyword = KeywordTable[index];
            size_t at = 1;
            while (at < length && line[at] == keyword[at]) ++at;
            if (at == length) return TParameter{index, line.substr(length + 1)};
        }
    }
    return TParameter{-1, {}};
}

bool CheckChipType(std::string_view value) {
    return EqualsOneOf(value, {"AY", "YM"});
}

bool CheckChannels(std::string_view value) {
    return EqualsOneOf(value, {"Mono", "Stereo"});
}

bool CheckChannelsAllocation(std::string_view value) {
    if (EqualsOneOf(value, {"Mono", "ABC", "ACB", "BAC", "BCA", "CAB", "CBA"})) return true;
    // Six volumes 0 to 255; whatever follows the sixth is not examined.
    const std::string text = std::string(value) + ",";
    const std::string_view rest = text;
    size_t start = 0;
    for (int count = 0; count < 6; ++count) {
        size_t comma = rest.find(',', start);
        int32_t volume = 0;
        if (comma == std::string_view::npos || ParseInteger(rest.substr(start, comma - start), volume) != 0 ||
            static_cast<uint32_t>(volume) >= 256)
            return false;
        start = comma + 1;
    }
    return true;
}

bool CheckNumber(std::string_view value, int32_t& number) {
    return ParseInteger(value, number) == 0;
}

int ParseInteger(std::string_view text, int32_t& result) {
    result = 0;
    if (text.size() > LongestNumberText) return 1;
    const char* at = text.data();
    const char* const end = at + text.size();
    bool negative = false;
    uint32_t base = 10;
    // Most numbers are plain decimals without a leading zero: nothing comes before their digits.
    if (at == end || *at < '1' || *at > '9') {
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        if (at < end && (*at == '-' || *at == '+')) negative = *at++ == '-';
        if (at < end) {
            const char c = *at;
            if (c == '$' || c == 'x' || c == 'X') {
                base = 16;
                ++at;
            } else if (c == '%') {
                base = 2;
                ++at;
            } else if (c == '&') {
                base = 8;
                ++at;
            } else if (c == '0' && end - at > 1 && (at[1] == 'x' || at[1] == 'X')) {
                base = 16;
                at += 2;
            }
        }
        while (end - at > 1 && *at == '0') ++at;
        if (at >= end) return 1;
        if (*at == '\0') return at > text.data() && at[-1] == '0' ? 0 : 1;
    }

    // Leading zeros are passed: a number with more digits than the base allows is out of range,
    // and one with no more cannot overflow the 64-bit accumulator.
    const char* const first = at;
    const size_t most = MostDigitsIn(base);
    uint64_t magnitude = 0;
    for (; at < end && *at != '\0'; ++at) {
        const uint32_t digit = base == 10 ? static_cast<uint32_t>(static_cast<unsigned char>(*at)) - '0'
                                          : static_cast<uint32_t>(HexDigitValue(*at));
        if (digit >= base || static_cast<size_t>(at - first) == most) return 1;
        magnitude = magnitude * base + digit;
    }
    const uint64_t bound = base != 10 ? 0xFFFFFFFFu : negative ? 2147483648u : 2147483647u;
    if (magnitude > bound) return 1;
    uint32_t pattern = static_cast<uint32_t>(magnitude);
    if (negative) pattern = 0u - pattern;
    result = static_cast<int32_t>(pattern);
    return 0;
}
