// The hints from the entry's own folder (hints.h, kinds 1 and 3): the same name but for case
// or extension, and the names a typing mistake away. Asked for every missing entry, over
// folders of any size: the names are searched through an index of each folder's listing,
// made at its first search and kept for the entries after.
#pragma once

#include "../files/listings.h"
#include "../files/namedistance.h"
#include "../files/typoindex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum TFolderHintKind {
    FhCase,       // the same name but for the case of non-ASCII letters
    FhExtension,  // another music extension
    FhTypo,       // a typing mistake away
};

struct TFolderHint {
    TFolderHintKind Kind;
    int Distance;  // edits, for a typo; 0 otherwise
    size_t At;     // the name's place in the listing
};

// The entry's file name as the folder's names are compared with it.
struct TFolderQuery {
    std::string Leaf;
    size_t LeafStem = 0;          // bytes before its extension
    std::vector<uint32_t> Stem;   // the folded code points before its extension
    std::vector<uint32_t> Whole;  // and of all of it
    TNameOutline Outline;
    int Most = 0;  // edits a typing mistake may be: none below four letters before the extension,
                   // one up to seven, two from eight on
};

void MakeFolderQuery(const std::string& leaf, TFolderQuery& query);

// What judging names counts in, kept by the caller: nothing is allocated per name.
struct TFolderHintWork {
    TEditRows Rows;
    std::vector<uint32_t> Listed;
};

// Whether the listing's name at `at` is a hint for the query, and which. Folders, the entry's
// own name (ASCII case ignored), names without a music extension and names a playlist could
// not write are none; where the system folds case itself, neither is the same name in another
// case.
bool JudgeListedName(const TFolderQuery& query, TFolderHintWork& work, const TListing& listing, size_t at,
                     TFolderHint& hint);

// The kept indexes besides the one made last: a playlist whose missing entries go back and
// forth between a few folders finds theirs again, and an archive of large folders does not
// hold one per folder.
const size_t MostKeptFolderIndexes = 16;
const size_t MostKeptFolderIndexBytes = size_t{4} << 20;

// The typo indexes of the listings searched, by the listing's serial, and what a search
// counts in. The one made last is always kept, and of the others as many as the bounds allow,
// least recently used going first.
struct TFolderHintIndexes {
    struct TKept {
        const TListing* Listing = nullptr;
        uint64_t Serial = 0;
        uint64_t LastUse = 0;
        TTypoIndex Index;
    };
    std::vector<std::unique_ptr<TKept>> Kept;
    uint64_t Uses = 0;
    TTypoSearch Search;
    TFolderHintWork Work;
    std::vector<uint32_t> Places;
};

// The memory the kept indexes hold, in bytes.
size_t FolderHintIndexBytes(const TFolderHintIndexes& indexes);

// Appends the hints of `listing` for the query, each as JudgeListedName tells it, in no
// particular order: every name it would take, found through the listing's index.
void FindFolderHints(TFolderHintIndexes& indexes, const TListing& listing, const TFolderQuery& query,
                     std::vector<TFolderHint>& hints);
