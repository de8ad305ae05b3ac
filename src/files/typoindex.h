// An index of a folder's names for the hints that tell a typing mistake: the names a few edits
// from a given one, found without counting the edits to every name of the folder.
#pragma once

#include "listings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Names of one listing as their folded code points (foldedtext.h), sorted by them: a trie laid
// out in that order. Each name keeps only the code points after those it shares with the name
// before it, so that names which start alike are stored, and searched, once for their start.
// The code points are kept in UTF-8 (U+DC80 to U+DCFF, which stand for bytes that are not
// UTF-8, as any other), a byte for most of them and in the same order.
struct TTypoIndex {
    struct TName {
        uint32_t Shared;  // code points it shares with the name before it
        // The first name after it that shares fewer with the one before it: past every name
        // between, which share at least as many. A search leaves a branch by these.
        uint32_t Skip;
        uint32_t At;  // its place in the listing
    };
    std::vector<TName> Names;
    std::vector<size_t> TailStarts;  // where each name's code points after the shared ones start
    std::string Tails;               // and end, where the next one's start
    uint32_t Longest = 0;            // code points of the longest name
};

// Makes `index` from the names of `listing` that `takes` takes.
void BuildTypoIndex(const TListing& listing, bool (*takes)(const TListing& listing, size_t at), TTypoIndex& index);

// The memory the index holds, in bytes.
size_t TypoIndexBytes(const TTypoIndex& index);

// What a search counts in, kept by the caller: a search allocates nothing per name.
struct TTypoSearch {
    std::vector<int> Rows;  // per depth of the trie, the counts within the band of the diagonal
    std::vector<uint32_t> Path;
    std::vector<char> OnStem;
};

// Appends to `places` the listing places of the indexed names
// - within `most` edits of `whole` (counted as EditDistanceWithin counts them, namedistance.h),
// - or that are `stem` (the start of `whole` before its extension), alone or followed by '.'
//   and code points other than '.': the names of the same stem with any extension.
// Every name is given once at most, in the index's order. A branch of the trie is left as soon
// as every count on it is past `most` and it cannot be of the same stem.
void FindTypoCandidates(const TTypoIndex& index, TTypoSearch& search, const std::vector<uint32_t>& whole,
                        const std::vector<uint32_t>& stem, int most, std::vector<uint32_t>& places);
