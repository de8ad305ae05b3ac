#include "foldedtext.h"

#include <iterator>

namespace {

// A run of code points folded by one rule: each adds `Delta` (`Alternate` false), or, in runs
// where capitals and small letters take turns, each of the parity of `First` adds 1.
struct TCaseRange {
    uint32_t First;
    uint32_t Last;
    int32_t Delta;
    bool Alternate;
};

// Sorted by First; the runs do not overlap.
constexpr TCaseRange CaseRanges[] = {
    {0x00B5, 0x00B5, 0x03BC - 0x00B5, false},  // the micro sign folds to Greek mu
    {0x00C0, 0x00D6, 32, false},
    {0x00D8, 0x00DE, 32, false},  // not U+00D7, the multiplication sign
    {0x0100, 0x012F, 1, true},
    {0x0132, 0x0137, 1, true},                 // not U+0130 and U+0131: Turkish i
    {0x0139, 0x0148, 1, true},                 // capitals at odd code points from here
    {0x014A, 0x0177, 1, true},                 // and at even ones again after U+0149
    {0x0178, 0x0178, 0x00FF - 0x0178, false},  // Y with diaeresis, whose small letter is Latin-1
    {0x0179, 0x017E, 1, true},
    {0x017F, 0x017F, 's' - 0x017F, false},     // long s
    {0x0386, 0x0386, 0x03AC - 0x0386, false},  // capitals with tonos
    {0x0388, 0x038A, 0x03AD - 0x0388, false},
    {0x038C, 0x038C, 0x03CC - 0x038C, false},
    {0x038E, 0x038F, 0x03CD - 0x038E, false},
    {0x0391, 0x03A1, 32, false},
    {0x03A3, 0x03AB, 32, false},  // U+03A2 is unassigned
    {0x03C2, 0x03C2, 1, false},   // final sigma is sigma
    {0x03D8, 0x03EF, 1, true},
    {0x0400, 0x040F, 0x0450 - 0x0400, false},
    {0x0410, 0x042F, 32, false},
    {0x0460, 0x0481, 1, true},
    {0x048A, 0x04BF, 1, true},
    {0x04C0, 0x04C0, 0x04CF - 0x04C0, false},  // palochka
    {0x04C1, 0x04CE, 1, true},
    {0x04D0, 0x052F, 1, true},
};

}  // namespace

uint32_t FoldedCodePoint(uint32_t codePoint) {
    if (codePoint < 0x80) return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint;
    if (codePoint < CaseRanges[0].First || codePoint > std::prev(std::end(CaseRanges))->Last) return codePoint;
    for (const TCaseRange& range : CaseRanges) {
        if (codePoint < range.First) break;
        if (codePoint > range.Last) continue;
        if (!range.Alternate) return static_cast<uint32_t>(static_cast<int32_t>(codePoint) + range.Delta);
        return (codePoint - range.First) % 2 == 0 ? codePoint + 1 : codePoint;
    }
    return codePoint;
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
