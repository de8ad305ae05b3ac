#include "filetypes.h"

#include "../files/paths.h"
#include "errors.h"

#include <string>

// Several types share an extension; a lookup by extension finds the first, so the order
// of the rows is part of the format.
constexpr TFileType FileTypeTable[FileTypeCount + 1] = {
    {"", ""},
    {"OUT", ".OUT"}, {"ZXAY", ".ZXAY"}, {"EPSG", ".PSG"}, {"AY", ".AY"}, {"AYM", ".AYM"},
    {"STC", ".STC"}, {"ASC", ".ASC"}, {"ASC0", ".ASC"}, {"STP", ".STP"}, {"PSC", ".PSC"},
    {"FLS", ".FLS"}, {"FTC", ".FTC"}, {"PT1", ".PT1"}, {"PT2", ".PT2"}, {"PT3", ".PT3"},
    {"SQT", ".SQT"}, {"GTR", ".GTR"}, {"FXM", ".FXM"}, {"PSM", ".PSM"}, {"VTX", ".VTX"},
    {"YM2", ".YM"}, {"YM3", ".YM"}, {"YM3b", ".YM"}, {"YM5", ".YM"}, {"YM6", ".YM"},
    {"PSG", ".PSG"}, {"MP3", ".MP3"}, {"MP2", ".MP2"}, {"MP1", ".MP1"}, {"OGG", ".OGG"},
    {"WAV", ".WAV"}, {"WMA", ".WMA"}, {"MO3", ".MO3"}, {"IT", ".IT"}, {"XM", ".XM"},
    {"S3M", ".S3M"}, {"MTM", ".MTM"}, {"MOD", ".MOD"}, {"UMX", ".UMX"}, {"CDA", ".CDA"},
    {"MID", ".MID"}, {"RMI", ".RMI"}, {"KAR", ".KAR"}, {"XMI", ".XMI"},
};
static_assert(sizeof FileTypeTable / sizeof FileTypeTable[0] == 45);

namespace {

const int32_t AyRow = 4;
const int32_t FirstYmRow = 21;
const int32_t LastYmRow = 25;

// An extension as one number: its bytes after the dot below its length, upper-cased when
// `fold` says so; 0 for one no row holds (no dot, nothing or more than four bytes after it).
// Every entry of a playlist is looked up, and numbers compare at once where strings do not.
constexpr uint64_t ExtensionKey(const char* extension, size_t length, bool fold) {
    if (length < 2 || length > 5 || extension[0] != '.') return 0;
    uint64_t bytes = 0;
    for (size_t at = 1; at < length; ++at) {
        unsigned char c = static_cast<unsigned char>(extension[at]);
        if (fold && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        bytes = bytes << 8 | c;
    }
    return uint64_t{length} << 32 | bytes;
}

// The rows by extension key in open addressing: a key stands at its hash's slot or the next
// free one after it. Filled in row order, and a key already there is passed over, so the
// first row of a shared extension is the one found.
const size_t ExtensionSlotBits = 7;
const size_t ExtensionSlotCount = size_t{1} << ExtensionSlotBits;  // about three times the rows
static_assert(ExtensionSlotCount > 2 * FileTypeCount);

struct TExtensionSlots {
    uint64_t Key[ExtensionSlotCount];  // 0 for a free slot
    int32_t Row[ExtensionSlotCount];
};

constexpr size_t ExtensionSlotOf(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - ExtensionSlotBits));
}

constexpr TExtensionSlots ExtensionSlotsOf(const TFileType* table) {
    TExtensionSlots slots{};
    for (int32_t row = 1; row <= FileTypeCount; ++row) {
        const char* extension = table[row].Extension;
        uint64_t key = ExtensionKey(extension, std::char_traits<char>::length(extension), false);
        size_t slot = ExtensionSlotOf(key);
        while (slots.Key[slot] != 0 && slots.Key[slot] != key) slot = (slot + 1) % ExtensionSlotCount;
        if (slots.Key[slot] == 0) {
            slots.Key[slot] = key;
            slots.Row[slot] = row;
        }
    }
    return slots;
}

constexpr TExtensionSlots ExtensionSlots = ExtensionSlotsOf(FileTypeTable);

int32_t LookupExtensionKey(uint64_t key) {
    if (key != 0) {
        for (size_t slot = ExtensionSlotOf(key); ExtensionSlots.Key[slot] != 0; slot = (slot + 1) % ExtensionSlotCount)
            if (ExtensionSlots.Key[slot] == key) return ExtensionSlots.Row[slot];
    }
    ErrorFlag = true;
    return 0;
}

// `text` equals the NUL-terminated `cell`, told at the first differing byte.
bool EqualsCell(std::string_view text, const char* cell) {
    for (size_t at = 0; at < text.size(); ++at)
        if (cell[at] != text[at] || cell[at] == '\0') return false;
    return cell[text.size()] == '\0';
}

int32_t LookupColumn(std::string_view text, const char* TFileType::*column) {
    for (int32_t row = 1; row <= FileTypeCount; ++row)
        if (EqualsCell(text, FileTypeTable[row].*column)) return row;
    ErrorFlag = true;
    return 0;
}

}  // namespace

int32_t LookupExtension(std::string_view extension) {
    return LookupExtensionKey(ExtensionKey(extension.data(), extension.size(), false));
}

int32_t LookupExtensionOf(std::string_view name) {
    size_t start = NameExtensionStart(name.data(), name.size());
    return LookupExtensionKey(ExtensionKey(name.data() + start, name.size() - start, true));
}

int32_t LookupTypeCode(std::string_view code) {
    return LookupColumn(code, &TFileType::Code);
}

bool IsSizeExempt(int32_t typeIndex) {
    return typeIndex == AyRow || (typeIndex >= FirstYmRow && typeIndex <= LastYmRow);
}
