#include "filetypes.h"

#include "../files/asciitext.h"
#include "../files/paths.h"

#include <string>

// Several types share an extension; a lookup by extension finds the first, so the order
// of the rows is part of the format.
constexpr TFileType FileTypeTable[FileTypeCount + 1] = {
    {"", ""},        {"OUT", ".OUT"}, {"ZXAY", ".ZXAY"}, {"EPSG", ".PSG"}, {"AY", ".AY"},   {"AYM", ".AYM"},
    {"STC", ".STC"}, {"ASC", ".ASC"}, {"ASC0", ".ASC"},  {"STP", ".STP"},  {"PSC", ".PSC"}, {"FLS", ".FLS"},
    {"FTC", ".FTC"}, {"PT1", ".PT1"}, {"PT2", ".PT2"},   {"PT3", ".PT3"},  {"SQT", ".SQT"}, {"GTR", ".GTR"},
    {"FXM", ".FXM"}, {"PSM", ".PSM"}, {"VTX", ".VTX"},   {"YM2", ".YM"},   {"YM3", ".YM"},  {"YM3b", ".YM"},
    {"YM5", ".YM"},  {"YM6", ".YM"},  {"PSG", ".PSG"},   {"MP3", ".MP3"},  {"MP2", ".MP2"}, {"MP1", ".MP1"},
    {"OGG", ".OGG"}, {"WAV", ".WAV"}, {"WMA", ".WMA"},   {"MO3", ".MO3"},  {"IT", ".IT"},   {"XM", ".XM"},
    {"S3M", ".S3M"}, {"MTM", ".MTM"}, {"MOD", ".MOD"},   {"UMX", ".UMX"},  {"CDA", ".CDA"}, {"MID", ".MID"},
    {"RMI", ".RMI"}, {"KAR", ".KAR"}, {"XMI", ".XMI"},
};
static_assert(sizeof FileTypeTable / sizeof FileTypeTable[0] == 45);

namespace {

const int32_t AyRow = 4;
const int32_t FirstYmRow = 21;
const int32_t LastYmRow = 25;

// A text of one to four bytes as one number: its bytes below its length, upper-cased when
// `fold` says so; 0 for any other text, which no row holds. Every entry of a playlist is looked
// up, and numbers compare at once where strings do not.
constexpr uint64_t ShortTextKey(const char* text, size_t length, bool fold) {
    if (length < 1 || length > 4) return 0;
    uint64_t bytes = 0;
    for (size_t at = 0; at < length; ++at) {
        const unsigned char c = static_cast<unsigned char>(fold ? UpperAscii(text[at]) : text[at]);
        bytes = bytes << 8 | c;
    }
    return uint64_t{length} << 32 | bytes;
}

// An extension's key is that of its bytes after the dot; 0 without a dot.
constexpr uint64_t ExtensionKey(const char* extension, size_t length, bool fold) {
    return length > 0 && extension[0] == '.' ? ShortTextKey(extension + 1, length - 1, fold) : 0;
}

// The rows by the key of one column in open addressing: a key stands at its hash's slot or the
// next free one after it. Filled in row order, and a key already there is passed over, so the
// first row of a shared extension is the one found.
const size_t KeySlotBits = 7;
const size_t KeySlotCount = size_t{1} << KeySlotBits;  // about three times the rows
static_assert(KeySlotCount > 2 * FileTypeCount);

struct TKeySlots {
    uint64_t Key[KeySlotCount];  // 0 for a free slot
    int32_t Row[KeySlotCount];
};

constexpr size_t KeySlotOf(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - KeySlotBits));
}

constexpr TKeySlots KeySlotsOf(const TFileType* table, bool byExtension) {
    TKeySlots slots{};
    for (int32_t row = 1; row <= FileTypeCount; ++row) {
        const char* cell = byExtension ? table[row].Extension : table[row].Code;
        const size_t length = std::char_traits<char>::length(cell);
        uint64_t key = byExtension ? ExtensionKey(cell, length, false) : ShortTextKey(cell, length, false);
        size_t slot = KeySlotOf(key);
        while (slots.Key[slot] != 0 && slots.Key[slot] != key) slot = (slot + 1) % KeySlotCount;
        if (slots.Key[slot] == 0) {
            slots.Key[slot] = key;
            slots.Row[slot] = row;
        }
    }
    return slots;
}

constexpr TKeySlots ExtensionSlots = KeySlotsOf(FileTypeTable, true);
constexpr TKeySlots CodeSlots = KeySlotsOf(FileTypeTable, false);

int32_t LookupKey(const TKeySlots& slots, uint64_t key) {
    if (key != 0) {
        for (size_t slot = KeySlotOf(key); slots.Key[slot] != 0; slot = (slot + 1) % KeySlotCount)
            if (slots.Key[slot] == key) return slots.Row[slot];
    }
    return 0;
}

}  // namespace

int32_t LookupExtension(std::string_view extension) {
    return LookupKey(ExtensionSlots, ExtensionKey(extension.data(), extension.size(), false));
}

int32_t LookupExtensionFolded(std::string_view extension) {
    return LookupKey(ExtensionSlots, ExtensionKey(extension.data(), extension.size(), true));
}

int32_t LookupExtensionOf(std::string_view name) {
    return LookupExtensionFolded(name.substr(NameExtensionStart(name.data(), name.size())));
}

int32_t LookupTypeCode(std::string_view code) {
    return LookupKey(CodeSlots, ShortTextKey(code.data(), code.size(), false));
}

bool IsSizeExempt(int32_t typeIndex) {
    return typeIndex == AyRow || (typeIndex >= FirstYmRow && typeIndex <= LastYmRow);
}
