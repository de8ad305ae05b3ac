/*
 * Finds the names in one folder's listing that a missing entry may have meant. MakeFolderQuery
 * folds the entry's name once, then FindFolderHints passes candidates to JudgeListedName, which
 * alone decides whether a name is a hint and of what kind. Candidates are the whole listing or,
 * once a large listing is searched again, the places its typo index gives. TFolderHintIndexes
 * carries the indexes and work buffers from one search to the next.
 */
#include "folderhints.h"

#include "../files/foldedtext.h"
#include "../platform/platform.h"
#include "hintnames.h"

#include <algorithm>
#include <cstddef>

namespace {

// The names an index holds: those JudgeListedName may take at all.
bool MayBeHint(const TListing& listing, size_t at) {
    // This must refuse no name that JudgeListedName would accept, or the index would lose hints
    // the first search gave.
    if (ListedType(listing, at) == EtFolder) return false;
    const char* name = ListedName(listing, at);
    size_t length = ListedLength(listing, at);
    size_t stem = ExtensionStart(name, length);
    return IsMusicExtension(name + stem, length - stem) && IsWritable(name);
}

void DropBeyondBounds(TFolderHintIndexes& indexes, const TFolderHintIndexes::TKept* newest) {
    for (;;) {
        size_t bytes = 0, oldest = indexes.Kept.size();
        for (size_t i = 0; i < indexes.Kept.size(); ++i) {
            if (indexes.Kept[i].get() == newest) continue;
            bytes += TypoIndexBytes(indexes.Kept[i]->Index);
            if (oldest == indexes.Kept.size() || indexes.Kept[i]->LastUse < indexes.Kept[oldest]->LastUse) oldest = i;
        }
        // The count includes `newest` but `bytes` does not, so 17 entries may stay and an 18th
        // costs the oldest its place; with `newest` alone there is nothing to drop.
        if (oldest == indexes.Kept.size() ||
            (indexes.Kept.size() <= MostKeptFolderIndexes + 1 && bytes <= MostKeptFolderIndexBytes))
            return;
        indexes.Kept.erase(indexes.Kept.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
}

// The listing's entry among the kept ones, made when there is none; `searchedBefore` when
// there was one.
TFolderHintIndexes::TKept& KeptFor(TFolderHintIndexes& indexes, const TListing& listing, bool& searchedBefore) {
    ++indexes.Uses;
    searchedBefore = true;
    // A later listing may take the address of one that is gone, so the serial must match too.
    for (std::unique_ptr<TFolderHintIndexes::TKept>& kept : indexes.Kept)
        if (kept->Listing == &listing && kept->Serial == listing.Serial) {
            kept->LastUse = indexes.Uses;
            return *kept;
        }
    searchedBefore = false;
    auto made = std::make_unique<TFolderHintIndexes::TKept>();
    made->Listing = &listing;
    made->Serial = listing.Serial;
    made->LastUse = indexes.Uses;
    indexes.Kept.push_back(std::move(made));
    // The new entry is last and is never dropped here, so back() still names it afterwards.
    DropBeyondBounds(indexes, indexes.Kept.back().get());
    return *indexes.Kept.back();
}

}  // namespace

void MakeFolderQuery(std::string_view leaf, TFolderQuery& query) {
    query.Leaf = leaf;
    query.LeafStem = ExtensionStart(leaf.data(), leaf.size());
    FoldedCodePoints(leaf.data(), query.LeafStem, query.Stem);
    FoldedCodePoints(leaf.data(), leaf.size(), query.Whole);
    query.Outline = FoldedOutline(leaf.data(), leaf.size());
    size_t stem = query.Stem.size();
    // Counted in folded code points, not bytes: Rainbow_2.pt3 has a stem of nine, so two edits are
    // allowed.
    query.Most = stem < 4 ? 0 : stem < 8 ? 1 : 2;
}

bool JudgeListedName(const TFolderQuery& query, TFolderHintWork& work, const TListing& listing, size_t at,
                     TFolderHint& hint) {
    if (ListedType(listing, at) == EtFolder) return false;
    std::string_view leaf = query.Leaf;
    const char* listed = ListedName(listing, at);
    size_t length = ListedLength(listing, at);
    size_t listedStem = ExtensionStart(listed, length);
    bool equal = false;
    if (length == leaf.size()) CompareInWalkOrder(listed, length, leaf.data(), leaf.size(), &equal);
    if (equal) return false;  // the entry itself: it is no file
    // Written before the verdict, so callers may read it only when the result is true.
    hint = TFolderHint{FhTypo, 0, at};
    // Names that differ in their first letter, told without decoding them.
    unsigned char first = static_cast<unsigned char>(listed[0]), leafFirst = static_cast<unsigned char>(leaf[0]);
    // Bytes beyond ASCII are left to the full comparison, since a long s folds to an ASCII letter.
    // `leaf` must not be empty.
    bool firstDiffers = first < 0x80 && leafFirst < 0x80 && UpperAscii(listed[0]) != UpperAscii(leaf[0]);
    if (!firstDiffers && SameFoldedText(listed, listedStem, leaf.data(), query.LeafStem)) {
        bool sameExtension = false;
        CompareInWalkOrder(listed + listedStem, length - listedStem, leaf.data() + query.LeafStem,
                           leaf.size() - query.LeafStem, &sameExtension);
        // Where the system folds case itself, it would have found a name that differs only in
        // case.
        if (sameExtension && !PlatformNamesAreCaseSensitive) return false;
        // No edit bound applies here: ab.ay gets ab.pt3 as a hint though its stem is too short for
        // typos.
        hint.Kind = sameExtension ? FhCase : FhExtension;
    } else {
        int most = query.Most;
        // A code point takes at most four bytes: names further apart in bytes are further apart.
        size_t byteSlack = static_cast<size_t>(most) * 4;
        // With two edits, a leaf of 13 bytes is compared with names of 5 to 21 bytes.
        if (most == 0 || length + byteSlack < leaf.size() || length > leaf.size() + byteSlack) return false;
        if (!MayBeWithinText(query.Outline, listed, length, most)) return false;
        FoldedCodePoints(listed, length, work.Listed);
        hint.Distance = EditDistanceWithin(work.Rows, query.Whole, work.Listed, most);
        if (hint.Distance > most) return false;
    }
    return IsMusicExtension(listed + listedStem, length - listedStem) && IsWritable(listed);
}

size_t FolderHintIndexBytes(const TFolderHintIndexes& indexes) {
    size_t bytes = 0;
    for (const std::unique_ptr<TFolderHintIndexes::TKept>& kept : indexes.Kept) bytes += TypoIndexBytes(kept->Index);
    return bytes;
}

void FindFolderHints(TFolderHintIndexes& indexes, const TListing& listing, const TFolderQuery& query,
                     std::vector<TFolderHint>& hints) {
    TFolderHint hint{};
    bool searchedBefore = false;
    TFolderHintIndexes::TKept* kept = nullptr;
    if (ListingSize(listing) >= LeastIndexedNames) kept = &KeptFor(indexes, listing, searchedBefore);
    if (!searchedBefore) {
        for (size_t at = 0; at < ListingSize(listing); ++at)
            if (JudgeListedName(query, indexes.Work, listing, at, hint)) hints.push_back(hint);
        return;
    }
    if (!kept->Made) {
        BuildTypoIndex(listing, MayBeHint, kept->Index);
        kept->Made = true;
        // The index just made is not counted, but the one used before it now is and may have to
        // go.
        DropBeyondBounds(indexes, kept);
    }
    indexes.Places.clear();
    FindTypoCandidates(kept->Index, indexes.Search, query.Whole, query.Stem, query.Most, indexes.Places);
    // Candidates are still judged, as the index gives neither kind nor distance and may give the
    // entry's own name.
    for (uint32_t at : indexes.Places)
        if (JudgeListedName(query, indexes.Work, listing, at, hint)) hints.push_back(hint);
}
