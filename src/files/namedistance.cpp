#include "namedistance.h"

#include "foldedtext.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

int EditDistanceWithin(TEditRows& rows, const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int most) {
    const int far = most + 1;
    int lengthA = static_cast<int>(a.size()), lengthB = static_cast<int>(b.size());
    if (std::abs(lengthA - lengthB) > most) return far;
    // Three rows of the table: the one before the previous is what a swap looks back to. Only
    // the band of cells within `most` of the diagonal can stay within `most`. The band moves
    // right row by row, so the cells right of it are still `far`; the one left of it, which
    // holds an older row's value, is set again.
    std::vector<int>& before = rows.Before;
    std::vector<int>& previous = rows.Previous;
    std::vector<int>& current = rows.Current;
    before.assign(lengthB + 2, far);
    previous.assign(lengthB + 2, far);
    current.assign(lengthB + 2, far);
    for (int j = 0; j <= std::min(lengthB, most); ++j) previous[j] = j;
    for (int i = 1; i <= lengthA; ++i) {
        int low = std::max(1, i - most), high = std::min(lengthB, i + most);
        current[low - 1] = low == 1 ? std::min(i, far) : far;
        int rowLeast = current[low - 1];
        for (int j = low; j <= high; ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, before[j - 2] + 1);
            current[j] = std::min(best, far);
            rowLeast = std::min(rowLeast, current[j]);
        }
        // Every later cell grows from this row: once all of it is past `most`, so is the end.
        if (rowLeast > most) return far;
        before.swap(previous);
        previous.swap(current);
    }
    return previous[lengthB];
}

namespace {

// ASCII letters upper-cased take 1 to 26, '_' 31, the space 32, digits 48 to 57, the other
// punctuation of names the rest; a multiplicative hash spreads the others.
uint32_t ClassOf(uint32_t codePoint) {
    return codePoint < 0x80 ? (codePoint >= 'a' && codePoint <= 'z' ? codePoint - 32 : codePoint) & 63
                            : (codePoint * 0x9E3779B1u) >> 26;
}

void AddToOutline(TNameOutline& outline, uint32_t codePoint) {
    ++outline.Length;
    outline.Classes |= uint64_t{1} << ClassOf(codePoint);
}

// The folded code point at `at`, and `at` moved past it.
uint32_t NextFolded(const char* text, size_t length, size_t& at) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead >= 0x80) return NextFoldedCodePoint(text, length, at);
    ++at;
    return lead >= 'A' && lead <= 'Z' ? lead + 32u : lead;
}

}  // namespace

TNameOutline FoldedOutline(const char* text, size_t length) {
    TNameOutline outline;
    for (size_t at = 0; at < length;) AddToOutline(outline, NextFolded(text, length, at));
    return outline;
}

bool MayBeWithin(const TNameOutline& a, const TNameOutline& b, int most) {
    size_t lengthApart = a.Length > b.Length ? a.Length - b.Length : b.Length - a.Length;
    if (lengthApart > static_cast<size_t>(most)) return false;
    // A class only one side has needs an edit of its own, and one edit mends one such class
    // of each side at most.
    int classesApart = std::max(std::popcount(a.Classes & ~b.Classes), std::popcount(b.Classes & ~a.Classes));
    return classesApart <= most;
}

bool MayBeWithinText(const TNameOutline& a, const char* text, size_t length, int most) {
    size_t slack = static_cast<size_t>(most);
    // A code point takes one byte at least.
    if (length + slack < a.Length) return false;
    unsigned bytesOr = 0;
    for (size_t at = 0; at < length; ++at) bytesOr |= static_cast<unsigned char>(text[at]);
    if (bytesOr >= 0x80) return MayBeWithin(a, FoldedOutline(text, length), most);
    // ASCII alone, the most of the names: a code point a byte, and the classes in one pass
    // without branches, each upper-cased letter its own.
    if (length > a.Length + slack) return false;
    TNameOutline b;
    b.Length = length;
    for (size_t at = 0; at < length; ++at) {
        unsigned byte = static_cast<unsigned char>(text[at]);
        unsigned small = byte - 'a' < 26 ? 32u : 0u;
        b.Classes |= uint64_t{1} << ((byte - small) & 63);
    }
    return MayBeWithin(a, b, most);
}
