#include "typoindex.h"

#include "foldedtext.h"
#include "utf8text.h"

#include <algorithm>
#include <cstring>

namespace {

// A name while the index is made. Once sorted, Start and Bytes become where its tail starts
// and the code points it shares with the name before.
struct TFoldedName {
    // Its first eight bytes, the first one highest, which end most comparisons of the sort
    // without reading the name.
    uint64_t Key;
    size_t Start;  // in the buffer of every name's folded UTF-8
    uint32_t Bytes;
    uint32_t At;
};

uint64_t KeyOf(const char* text, uint32_t bytes) {
    uint64_t key = 0;
    for (uint32_t k = 0; k < 8; ++k) key = key << 8 | (k < bytes ? static_cast<unsigned char>(text[k]) : 0u);
    return key;
}

// UTF-8 in byte order is in the order of its code points. Folded names hold no zero byte, so
// names of equal keys agree in their first eight bytes, or are the same.
bool ComesBefore(const char* folded, const TFoldedName& a, const TFoldedName& b) {
    if (a.Key != b.Key) return a.Key < b.Key;
    uint32_t common = std::min(a.Bytes, b.Bytes);
    if (common > 8) {
        int order = std::memcmp(folded + a.Start + 8, folded + b.Start + 8, common - 8);
        if (order != 0) return order < 0;
    }
    if (a.Bytes != b.Bytes) return a.Bytes < b.Bytes;  // a name comes before those it starts
    return a.At < b.At;
}

uint32_t CodePointsIn(const char* text, uint32_t bytes) {
    uint32_t codePoints = 0;
    for (uint32_t k = 0; k < bytes; ++k) codePoints += IsUtf8Continuation(text[k]) ? 0 : 1;
    return codePoints;
}

// Writes a code point's UTF-8 at `at`, four bytes at most, and returns the end.
char* PutUtf8(uint32_t codePoint, char* at) {
    if (codePoint < 0x80) {
        *at++ = static_cast<char>(codePoint);
        return at;
    }
    int continuations = codePoint < 0x800 ? 1 : codePoint < 0x10000 ? 2 : 3;
    unsigned char lead = continuations == 1 ? 0xC0 : continuations == 2 ? 0xE0 : 0xF0;
    *at++ = static_cast<char>(lead | (codePoint >> (6 * continuations)));
    for (int k = continuations - 1; k >= 0; --k) *at++ = static_cast<char>(0x80 | ((codePoint >> (6 * k)) & 0x3F));
    return at;
}

// The code point at `at` of UTF-8 this index wrote, and `at` moved past it.
uint32_t NextCodePoint(const unsigned char*& at) {
    unsigned lead = *at++;
    if (lead < 0x80) return lead;
    int continuations = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    uint32_t codePoint = lead & (0x3F >> continuations);
    for (int k = 0; k < continuations; ++k) codePoint = (codePoint << 6) | (*at++ & 0x3F);
    return codePoint;
}

// The counts of the trie's row `depth` (the path's first `depth` code points against every
// start of `whole` within `most` of the diagonal, as EditDistanceWithin counts them), from the
// two rows above, which the path shares with every name below it. Returns the least of them.
// A row holds 2 * most + 1 counts between two that stay past `most`: those of the cells beside
// the band, which cannot be within it.
int CountRow(TTypoSearch& search, const std::vector<uint32_t>& whole, uint32_t depth, int most) {
    const int far = most + 1, width = 2 * most + 3;
    int* row = search.Rows.data() + static_cast<size_t>(depth) * width;
    const int* above = row - width;
    const int* twoAbove = depth >= 2 ? row - 2 * width : nullptr;
    uint32_t last = search.Path[depth - 1], before = depth >= 2 ? search.Path[depth - 2] : 0;
    int64_t wholeLength = static_cast<int64_t>(whole.size());
    int least = far, left = far;  // the cell before, kept out of memory: every cell waits for it
    for (int t = 1; t <= 2 * most + 1; ++t) {
        int64_t j = static_cast<int64_t>(depth) - most + t - 1;  // code points of `whole`
        int count = far;
        if (j == 0) {
            count = static_cast<int>(depth);
        } else if (j > 0 && j <= wholeLength) {
            // The cell above is one further right in its row, the one above left at the same place.
            count = std::min(std::min(above[t + 1], left) + 1, above[t] + (last == whole[j - 1] ? 0 : 1));
            if (twoAbove != nullptr && j >= 2 && last == whole[j - 2] && before == whole[j - 1])
                count = std::min(count, twoAbove[t] + 1);
            count = std::min(count, far);
        }
        row[t] = count;
        left = count;
        least = std::min(least, count);
    }
    return least;
}

// The count of the whole path against all of `whole`: past `most` when it lies beyond the band.
int EndCount(const TTypoSearch& search, size_t wholeLength, uint32_t depth, int most) {
    int64_t t = static_cast<int64_t>(wholeLength) - depth + most + 1;
    if (t < 1 || t > 2 * most + 1) return most + 1;
    return search.Rows[static_cast<size_t>(depth) * (2 * most + 3) + static_cast<size_t>(t)];
}

// Whether a path that is `onStem` up to `depth - 1` still is with `last` at `depth`: `stem`
// itself, then '.', then anything but '.'.
bool StaysOnStem(bool onStem, const std::vector<uint32_t>& stem, uint32_t depth, uint32_t last) {
    if (!onStem) return false;
    if (depth <= stem.size()) return last == stem[depth - 1];
    return depth == stem.size() + 1 ? last == '.' : last != '.';
}

}  // namespace

void BuildTypoIndex(const TListing& listing, bool (*takes)(const TListing& listing, size_t at), TTypoIndex& index) {
    index = TTypoIndex();
    // Read once each, in the listing's order: a name is folded while its bytes are at hand.
    std::string all, one;
    all.reserve(listing.Names.size());
    std::vector<TFoldedName> names;
    names.reserve(ListingSize(listing));
    for (size_t at = 0; at < ListingSize(listing); ++at) {
        if (!takes(listing, at)) continue;
        const char* name = ListedName(listing, at);
        size_t length = ListedLength(listing, at);
        // A byte is one code point at most, and a code point four bytes at most.
        one.resize(4 * length);
        char* end = one.data();
        for (size_t from = 0; from < length;) end = PutUtf8(NextFoldedCodePoint(name, length, from), end);
        uint32_t bytes = static_cast<uint32_t>(end - one.data());
        names.push_back(TFoldedName{KeyOf(one.data(), bytes), all.size(), bytes, static_cast<uint32_t>(at)});
        all.append(one.data(), bytes);
    }
    const char* folded = all.data();
    std::sort(names.begin(), names.end(),
              [folded](const TFoldedName& a, const TFoldedName& b) { return ComesBefore(folded, a, b); });
    // The tails first, in the index's order, and the folded names let go before the rest is
    // made: the index and all of them are never held at once.
    std::string tails;
    for (size_t i = 0, beforeStart = 0, beforeBytes = 0; i < names.size(); ++i) {
        const char* text = folded + names[i].Start;
        uint32_t bytes = names[i].Bytes, shared = 0;
        uint32_t most = static_cast<uint32_t>(std::min<size_t>(beforeBytes, bytes));
        while (shared < most && folded[beforeStart + shared] == text[shared]) ++shared;
        // Where they part inside a code point, its first bytes are not shared.
        while (shared > 0 && shared < bytes && IsUtf8Continuation(text[shared])) --shared;
        uint32_t sharedPoints = CodePointsIn(text, shared);
        index.Longest = std::max(index.Longest, sharedPoints + CodePointsIn(text + shared, bytes - shared));
        beforeStart = names[i].Start;
        beforeBytes = bytes;
        names[i].Start = tails.size();
        names[i].Bytes = sharedPoints;
        tails.append(text + shared, bytes - shared);
    }
    std::string().swap(all);
    index.Tails = tails;  // a copy of its size, without the room it grew into
    std::string().swap(tails);
    index.Names.resize(names.size());
    index.TailStarts.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        index.Names[i] = TTypoIndex::TName{names[i].Bytes, 0, names[i].At};
        index.TailStarts[i] = names[i].Start;
    }
    std::vector<TFoldedName>().swap(names);
    std::vector<uint32_t> waiting;
    std::vector<TTypoIndex::TName>& ordered = index.Names;
    for (size_t i = ordered.size(); i-- > 0;) {
        while (!waiting.empty() && ordered[waiting.back()].Shared >= ordered[i].Shared) waiting.pop_back();
        ordered[i].Skip = waiting.empty() ? static_cast<uint32_t>(ordered.size()) : waiting.back();
        waiting.push_back(static_cast<uint32_t>(i));
    }
}

size_t TypoIndexBytes(const TTypoIndex& index) {
    return index.Names.capacity() * sizeof(TTypoIndex::TName) + index.TailStarts.capacity() * sizeof(size_t) +
           index.Tails.capacity();
}

void FindTypoCandidates(const TTypoIndex& index, TTypoSearch& search, const std::vector<uint32_t>& whole,
                        const std::vector<uint32_t>& stem, int most, std::vector<uint32_t>& places) {
    if (index.Names.empty() || most < 0) return;
    const int far = most + 1, width = 2 * most + 3;
    size_t depths = static_cast<size_t>(index.Longest) + 1;
    search.Rows.assign(depths * width, far);
    search.Path.resize(depths);
    search.OnStem.resize(depths);
    for (int t = 1; t <= 2 * most + 1; ++t) {
        int j = t - 1 - most;
        search.Rows[t] = j >= 0 && static_cast<size_t>(j) <= whole.size() ? j : far;
    }
    search.OnStem[0] = 1;
    // Rows 0 to a name's Shared are those of the name before, or of the branch left before it.
    size_t count = index.Names.size();
    for (size_t i = 0; i < count;) {
        const TTypoIndex::TName& name = index.Names[i];
        const unsigned char* tails = reinterpret_cast<const unsigned char*>(index.Tails.data());
        const unsigned char* tail = tails + index.TailStarts[i];
        const unsigned char* end = tails + (i + 1 < count ? index.TailStarts[i + 1] : index.Tails.size());
        uint32_t depth = name.Shared, leftAt = 0;
        while (tail < end && leftAt == 0) {
            uint32_t last = NextCodePoint(tail);
            ++depth;
            search.Path[depth - 1] = last;
            int least = CountRow(search, whole, depth, most);
            search.OnStem[depth] = StaysOnStem(search.OnStem[depth - 1] != 0, stem, depth, last);
            if (least > most && search.OnStem[depth] == 0) leftAt = depth;
        }
        if (leftAt == 0) {
            bool sameStem = search.OnStem[depth] != 0 && depth >= stem.size();
            if (sameStem || EndCount(search, whole.size(), depth, most) <= most) places.push_back(name.At);
            ++i;
            continue;
        }
        // Every name after this one that shares its first `leftAt` code points is left with it.
        size_t next = i + 1;
        while (next < count && index.Names[next].Shared >= leftAt) next = index.Names[next].Skip;
        i = next;
    }
}
