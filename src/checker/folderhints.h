// The hints from the entry's own folder (hints.h, kinds 1 and 3): the same name but for case
// or extension, and the names a typing mistake away. Asked for every missing entry, over
// folders of any size: the names of a large folder are searched through an index of its
// listing, made when the listing is searched the second time and kept for the entries after.
#pragma once

#include "../files/listings.h"
#include "../files/namedistance.h"
#include "../files/typoindex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

// The entry's file name as the folder's names are compared with it, made for each missing
// entry: an entry's name may be long, and what is made of it is not kept after.
struct TFolderQuery {
    std::string_view Leaf;        // the caller's, which outlives the query
    size_t LeafStem = 0;          // bytes before its extension
    std::vector<uint32_t> Stem;   // the folded code points before its extension
    std::vector<uint32_t> Whole;  // and of all of it
    TNameOutline Outline;
    int Most = 0;  // edits a typing mistake may be: none below four letters before the extension,
                   // one up to seven, two from eight on
};

void MakeFolderQuery(std::string_view leaf, TFolderQuery& query);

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

// A listing of fewer names is judged name by name at every search, which costs less than a
// search of an index (on names of the benchmark's kind, 2.0 against 2.4 us for 64 names, 3.8
// against 2.7 for 128).
const size_t LeastIndexedNames = 128;

// The kept indexes besides the one used last: a playlist whose missing entries go back and
// forth between a few folders finds theirs again, and an archive of large folders does not
// hold one per folder.
const size_t MostKeptFolderIndexes = 16;
const size_t MostKeptFolderIndexBytes = size_t{4} << 20;

// The larger listings searched, by the listing's serial, with their typo indexes once made,
// and what a search counts in. The one used last is always kept, and of the others as many as
// the bounds allow, least recently used going first.
struct TFolderHintIndexes {
    struct TKept {
        const TListing* Listing = nullptr;
        uint64_t Serial = 0;
        uint64_t LastUse = 0;
        bool Made = false;  // the first search judges every name; the index is made at the second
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
// particular order: every name it would take, judged one by one, or found through the
// listing's index from the second search of a listing of LeastIndexedNames or more on. Made at
// the first search, an index would cost a folder whose one missing entry asks once about eight
// times what judging its names does.
void FindFolderHints(TFolderHintIndexes& indexes, const TListing& listing, const TFolderQuery& query,
                     std::vector<TFolderHint>& hints);
