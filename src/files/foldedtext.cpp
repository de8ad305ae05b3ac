#include "foldedtext.h"

namespace {

#include "casefoldingtable.inc"

}  // namespace

uint32_t FoldedCodePoint(uint32_t codePoint) {
    // Most names are ASCII, and their letters are folded here without a look at the table.
    if (codePoint < 0x80) return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint;
    if (codePoint >= FoldTableEnd) return codePoint;
    uint32_t block = FoldBlocks[codePoint >> FoldBlockShift];
    uint32_t within = codePoint & ((1u << FoldBlockShift) - 1);
    return static_cast<uint32_t>(static_cast<int32_t>(codePoint) +
                                 FoldDeltas[FoldDeltaPlaces[(block << FoldBlockShift) | within]]);
}

uint32_t NextFoldedCodePoint(const char* text, size_t length, size_t& at) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    unsigned char lead = bytes[at];
    if (lead < 0x80) {
        ++at;
        return FoldedCodePoint(lead);
    }
    size_t count = lead >= 0xC2 && lead <= 0xDF   ? 1
                   : lead >= 0xE0 && lead <= 0xEF ? 2
                   : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                  : 0;
    uint32_t codePoint = lead & (0x3F >> count);
    bool wellFormed = count > 0;
    for (size_t k = 1; wellFormed && k <= count; ++k) {
        if (at + k >= length || (bytes[at + k] & 0xC0) != 0x80) wellFormed = false;
        else codePoint = (codePoint << 6) | (bytes[at + k] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (wellFormed && ((count == 2 && (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) ||
                       (count == 3 && (codePoint < 0x10000 || codePoint > 0x10FFFF))))
        wellFormed = false;
    if (!wellFormed) {
        ++at;
        return 0xDC00 + lead;
    }
    at += count + 1;
    return FoldedCodePoint(codePoint);
}

void FoldedCodePoints(const char* text, size_t length, std::vector<uint32_t>& folded) {
    folded.clear();
    size_t at = 0;
    while (at < length) folded.push_back(NextFoldedCodePoint(text, length, at));
}

bool SameFoldedText(const char* a, size_t lengthA, const char* b, size_t lengthB) {
    size_t atA = 0, atB = 0;
    while (atA < lengthA && atB < lengthB)
        if (NextFoldedCodePoint(a, lengthA, atA) != NextFoldedCodePoint(b, lengthB, atB)) return false;
    return atA == lengthA && atB == lengthB;
}
