/*
 * Folds text one code point at a time through a table of signed offsets. Whole-text folding and
 * comparison both step through NextFoldedCodePoint, so malformed bytes count alike in each. The
 * only state between steps is the caller's position.
 */
#include "foldedtext.h"

#include "utf8text.h"

namespace {

#include "casefoldingtable.inc"

}  // namespace

uint32_t FoldedCodePoint(uint32_t codePoint) {
    // Most names are ASCII, and their letters are folded here without a look at the table.
    if (codePoint < 0x80) return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint;
    if (codePoint >= FoldTableEnd) return codePoint;
    // The high bits pick a block, the low bits a place in it, which holds the index of the offset.
    // Offsets can be negative, as from U+212A down to k.
    uint32_t block = FoldBlocks[codePoint >> FoldBlockShift];
    uint32_t within = codePoint & ((1u << FoldBlockShift) - 1);
    return static_cast<uint32_t>(static_cast<int32_t>(codePoint) +
                                 FoldDeltas[FoldDeltaPlaces[(block << FoldBlockShift) | within]]);
}

uint32_t NextFoldedCodePoint(const char* text, size_t length, size_t& at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        ++at;
        return FoldedCodePoint(lead);
    }
    uint32_t codePoint = 0;
    const size_t count = Utf8CharacterAt(text, length, at, codePoint);
    if (count == 0) {
        // Only one byte is passed, so the next is tried afresh: E2 82 78 gives U+DCE2, U+DC82, x.
        ++at;
        return 0xDC00 + lead;
    }
    at += count;
    return FoldedCodePoint(codePoint);
}

void FoldedCodePoints(const char* text, size_t length, std::vector<uint32_t>& folded) {
    folded.clear();
    size_t at = 0;
    while (at < length) folded.push_back(NextFoldedCodePoint(text, length, at));
}

// Differing byte lengths prove nothing: the three-byte Kelvin sign equals a one-byte k.
bool SameFoldedText(const char* a, size_t lengthA, const char* b, size_t lengthB) {
    size_t atA = 0, atB = 0;
    while (atA < lengthA && atB < lengthB)
        if (NextFoldedCodePoint(a, lengthA, atA) != NextFoldedCodePoint(b, lengthB, atB)) return false;
    // A text that is only the beginning of the other is not equal to it.
    return atA == lengthA && atB == lengthB;
}
