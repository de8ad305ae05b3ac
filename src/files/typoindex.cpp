#include "typoindex.h"

#include "foldedtext.h"

#include <algorithm>
#include <cstring>

namespace {

struct TFoldedName {
    size_t Start;  // in the buffer of every name's folded UTF-8
    uint32_t Bytes;
    uint32_t Length;  // code points
    uint32_t At;
};

void AppendUtf8(uint32_t codePoint, std::string& text) {
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
        return;
    }
    int continuations = codePoint < 0x800 ? 1 : codePoint < 0x10000 ? 2 : 3;
    unsigned char lead = continuations == 1 ? 0xC0 : continuations == 2 ? 0xE0 : 0xF0;
    text += static_cast<char>(lead | (codePoint >> (6 * continuations)));
    for (int k = continuations - 1; k >= 0; --k) text += static_cast<char>(0x80 | ((codePoint >> (6 * k)) & 0x3F));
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

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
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

void BuildTypoIndex(const TListing& listing, const std::vector<uint32_t>& positions, TTypoIndex& index) {
    index = TTypoIndex();
    std::string all;
    std::vector<TFoldedName> names;
    names.reserve(positions.size());
    for (uint32_t at : positions) {
        const char* name = ListedName(listing, at);
        size_t length = ListedLength(listing, at), start = all.size();
        uint32_t codePoints = 0;
        for (size_t from = 0; from < length; ++codePoints) AppendUtf8(NextFoldedCodePoint(name, length, from), all);
        names.push_back(TFoldedName{start, static_cast<uint32_t>(all.size() - start), codePoints, at});
    }
    // UTF-8 in byte order is in the order of its code points.
    const char* folded = all.data();
    std::sort(names.begin(), names.end(), [folded](const TFoldedName& a, const TFoldedName& b) {
        int order = std::memcmp(folded + a.Start, folded + b.Start, std::min(a.Bytes, b.Bytes));
        if (order != 0) return order < 0;
        if (a.Bytes != b.Bytes) return a.Bytes < b.Bytes;  // a name comes before those it starts
        return a.At < b.At;
    });
    index.Names.resize(names.size());
    index.Branches.resize(names.size());
    std::vector<uint32_t> sharedBytes(names.size(), 0);
    size_t tails = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        TTypoIndex::TName& name = index.Names[i];
        name.Length = names[i].Length;
        name.At = names[i].At;
        const char* text = folded + names[i].Start;
        uint32_t shared = 0;
        if (i > 0) {
            const char* before = folded + names[i - 1].Start;
            uint32_t most = std::min(names[i - 1].Bytes, names[i].Bytes);
            while (shared < most && before[shared] == text[shared]) ++shared;
            // Where they part inside a code point, its first bytes are not shared.
            while (shared > 0 && shared < names[i].Bytes && IsContinuation(text[shared])) --shared;
        }
        sharedBytes[i] = shared;
        uint32_t& sharedPoints = index.Branches[i].Shared;
        sharedPoints = 0;
        for (uint32_t k = 0; k < shared; ++k) sharedPoints += IsContinuation(text[k]) ? 0 : 1;
        tails += names[i].Bytes - shared;
        index.Longest = std::max(index.Longest, name.Length);
    }
    index.Tails.reserve(tails);
    for (size_t i = 0; i < names.size(); ++i) {
        index.Names[i].Tail = index.Tails.size();
        index.Tails.append(folded + names[i].Start + sharedBytes[i], names[i].Bytes - sharedBytes[i]);
    }
    std::vector<uint32_t> waiting;
    std::vector<TTypoIndex::TBranch>& branches = index.Branches;
    for (size_t i = branches.size(); i-- > 0;) {
        while (!waiting.empty() && branches[waiting.back()].Shared >= branches[i].Shared) waiting.pop_back();
        branches[i].Skip = waiting.empty() ? static_cast<uint32_t>(branches.size()) : waiting.back();
        waiting.push_back(static_cast<uint32_t>(i));
    }
}

size_t TypoIndexBytes(const TTypoIndex& index) {
    return index.Names.capacity() * sizeof(TTypoIndex::TName) +
           index.Branches.capacity() * sizeof(TTypoIndex::TBranch) + index.Tails.capacity();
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
        uint32_t shared = index.Branches[i].Shared;
        const unsigned char* tail = reinterpret_cast<const unsigned char*>(index.Tails.data()) + name.Tail;
        uint32_t leftAt = 0;
        for (uint32_t depth = shared + 1; depth <= name.Length && leftAt == 0; ++depth) {
            uint32_t last = NextCodePoint(tail);
            search.Path[depth - 1] = last;
            int least = CountRow(search, whole, depth, most);
            search.OnStem[depth] = StaysOnStem(search.OnStem[depth - 1] != 0, stem, depth, last);
            if (least > most && search.OnStem[depth] == 0) leftAt = depth;
        }
        if (leftAt == 0) {
            bool sameStem = search.OnStem[name.Length] != 0 && name.Length >= stem.size();
            if (sameStem || EndCount(search, whole.size(), name.Length, most) <= most) places.push_back(name.At);
            ++i;
            continue;
        }
        // Every name after this one that shares its first `leftAt` code points is left with it.
        size_t next = i + 1;
        while (next < count && index.Branches[next].Shared >= leftAt) next = index.Branches[next].Skip;
        i = next;
    }
}
