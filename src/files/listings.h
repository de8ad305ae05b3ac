// Folder listings: a folder's names read once into one compact block, sorted in the walk's
// order, searched by halves or through a hash table under ASCII case folding. The walk goes
// through them, and the existence tests of playlist entries are answered from them without a
// system call per name (case-folded names, filefacts). Listings of every name of a folder are
// kept, by the folder's identity, within bounds of count and memory.
#pragma once

#include "../platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// When a folder last changed, its entries or its own attributes. A kept listing answers for its
// folder only while the folder still shows this stamp; it also tells a new folder that took an
// old one's node.
struct TFolderStamp {
    TNodeTime Modified;
    TNodeTime Changed;
};

bool SameStamp(const TFolderStamp& a, const TFolderStamp& b);

struct TKeptListings;

// One folder's names in one block of memory, so that a folder of 100,000 files costs a few
// megabytes rather than a string each: per name its length as one byte (255 for 255 and
// longer), its TEntryType as one byte, the name and a NUL.
// `Order` holds where each name starts, in the walk's order: where names are case-sensitive
// sorted by the ASCII upper-cased bytes, ties by the plain bytes; elsewhere the system's order. `Sizes`, where the platform's listing gives sizes, holds
// them in the same order; otherwise it is empty.
struct TListing {
    // Which read of its store made it, from 1: the names of a listing never change, so what is
    // worked out from them holds for as long as a listing of this serial is what is searched.
    uint64_t Serial = 0;
    TNodeId Id;
    TFolderStamp Stamp;        // as the folder was when it was read
    int64_t RecordedSize = 0;  // the folder's own size as the system records it then
    // The stamp was not older than the read by more than the file system's timestamp
    // granularity: a change in the same tick would leave it as it is, so the listing may have
    // missed one and must not answer for the folder later ("racily clean").
    bool Racy = false;
    std::string Names;
    std::vector<uint32_t> Order;
    std::vector<int64_t> Sizes;
    std::vector<uint32_t> Slots;      // open addressing over the folded names: 1 + index into Order
    size_t Lookups = 0;               // names asked about before Slots were made
    int Pins = 0;                     // users that walk it: a pinned listing is never dropped
    bool Kept = false;                // among the kept listings
    TKeptListings* KeptIn = nullptr;  // those kept listings, while Kept
    uint64_t LastUse = 0;
};

// A name's place in the walk's order as far as its first sixteen bytes tell it: upper-cased,
// packed into two numbers whose order is theirs byte by byte, zeros after a shorter name (a
// name that ends first comes first). They decide most comparisons of a large folder without
// touching the names.
struct TListingSortKey {
    uint64_t High;
    uint64_t Low;
    uint32_t Start;  // where the name starts in the listing's block
    uint32_t Index;  // its place in the order of reading
};

// Kept listings are found by hashing: every entry naming another folder asks for one.
struct TNodeIdHash {
    size_t operator()(const TNodeId& id) const {
        uint64_t hash = id.Node;
        for (uint64_t part : {id.NodeHigh, id.Volume}) hash = (hash ^ part) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(hash ^ (hash >> 29));
    }
};

// Listings of every name of a folder, kept for lookups by the folder's identity. Pinned ones
// stay; beyond the bounds (see listings.cpp) the others go, least recently used first. The run
// makes one store and hands it to those who keep, look for or read listings.
struct TKeptListings {
    std::unordered_map<TNodeId, std::unique_ptr<TListing>, TNodeIdHash> Listings;
    size_t Bytes = 0;  // their memory
    uint64_t Uses = 0;
    // Called with each listing that is dropped, so that those who point to it forget it.
    void (*DropHandler)(void* context, const TListing* dropped) = nullptr;
    void* DropContext = nullptr;
    // The keys' buffer of the sort of every listing read with this store, kept or not. It
    // serves every listing of a few thousand names; a larger folder's keys are given back after
    // its sort, so that they add nothing to the run's memory while the walk goes on through the
    // folder. Listings are made on the run's own thread only (the read-ahead's workers hand
    // over entries, TFolderEntries), and the buffer goes with the store: no thread_local, whose
    // destructor the C library would register at the first sort, ending the process by abort
    // when it finds no memory.
    std::vector<TListingSortKey> SortKeys;
    uint64_t Reads = 0;  // listings read with this store: the last one's Serial
};

// The fields of the `at`th name in the walk's order, read in place: the walk and the lookups
// ask them of every name.
inline size_t ListingSize(const TListing& listing) {
    return listing.Order.size();
}
inline const char* ListedName(const TListing& listing, size_t at) {
    return listing.Names.data() + listing.Order[at];
}
size_t ListedLength(const TListing& listing, size_t at);  // of ListedName, without measuring it
inline TEntryType ListedType(const TListing& listing, size_t at) {
    return static_cast<TEntryType>(ListedName(listing, at)[-1]);
}
inline int64_t ListedSize(const TListing& listing, size_t at) {  // -1 when the listing gives none
    return listing.Sizes.empty() ? -1 : listing.Sizes[at];
}

// True for the masks that take every name.
bool IsAllMask(const std::string& mask);

// Reads the names of the open `folder` that match `mask` into a new listing, sorted, with the
// folder's identity and stamp. On a failed read part way, `listing` holds the names read
// before the failure and the failure is returned; a folder whose facts cannot be read fails
// with nothing read. The listing is sorted in the store's buffer (SortKeys) and not kept.
TStatus ReadListing(TKeptListings& store, TFolderHandle folder, const std::string& mask,
                    std::unique_ptr<TListing>& listing);

// As ReadListing, with the facts the caller has just read of the open folder.
TStatus ReadListing(TKeptListings& store, TFolderHandle folder, const std::string& mask, const TNodeFacts& facts,
                    std::unique_ptr<TListing>& listing);

// As ReadListing, except that with a mask taking every name a kept listing of the folder as it
// is now answers instead: then `kept` points to it, `listing` is null and nothing is read.
// `kept` is null otherwise.
TStatus ReadListingUnlessKept(TKeptListings& store, TFolderHandle folder, const std::string& mask,
                              std::unique_ptr<TListing>& listing, TListing*& kept);

// A folder's facts and entries as another thread read them, for a listing made later on the
// run's own thread: the read-ahead's workers read folders so and hand them over.
struct TFolderEntries {
    TNodeFacts Facts;  // of the folder, read before its entries
    TNodeTime ReadAt;  // the clock once the last entry was read
    // Per entry, in the system's order: its type as one byte, its size as eight (-1 where the
    // listing gives none), its length as four, then the name and a NUL.
    std::string Records;
};

// Appends an entry as PlatformReadFolder gives it; false, with nothing appended, when that
// would take Records past `most` bytes of memory.
bool RecordEntry(TFolderEntries& entries, const char* name, size_t length, TEntryType type, int64_t size, size_t most);

// Gives each entry of `entries` to `visit`, in the order recorded.
void VisitRecordedEntries(const TFolderEntries& entries, TEntryVisitor visit, void* context);

// What ReadListingUnlessKept gives for the folder whose facts and entries `entries` holds, read
// with `mask`, without a call to the system: the kept listing when it answers, otherwise a new
// listing of those entries.
void ListingFromEntries(TKeptListings& store, const TFolderEntries& entries, const std::string& mask,
                        std::unique_ptr<TListing>& listing, TListing*& kept);

// Below, at or above 0 as the NUL-terminated `listed` comes before `name` (`length` bytes, no
// NUL) in the walk's order, equals it under ASCII case folding, or comes after it.
int CompareFoldedTo(const char* listed, const char* name, size_t length);

// The walk's order: names ASCII upper-cased and compared byte by byte, a name that ends first
// coming first; names equal so are ordered by their plain bytes. Below, at or above 0 as `a`
// comes before `b`. For NUL-terminated names, from `from` on (the bytes before are known to
// agree); for names of given lengths, `equalFolded` tells whether they are equal under ASCII
// folding.
int CompareInWalkOrder(const char* a, const char* b, size_t from = 0);
int CompareInWalkOrder(const char* a, size_t lengthA, const char* b, size_t lengthB, bool* equalFolded = nullptr);

// The position in the listing of `name` (`length` bytes, no NUL) as written; with `folded`,
// when it is not there, of the first name in the walk's order that equals it under ASCII case
// folding. -1 when none.
int64_t FindName(TListing& listing, const char* name, size_t length, bool folded);

// Keeps a complete, not racy listing for lookups, in place of an older one of the same folder
// unless that one is pinned. Returns the kept listing, or null when it is not kept (then
// `listing` still holds it). Beyond the bounds the least recently used unpinned ones go; a
// dropped listing is destroyed, so callers hold kept listings only while pinned or until the
// next call that may keep another.
TListing* KeepListing(TKeptListings& store, std::unique_ptr<TListing>& listing);

// Whether `listing` may be kept ahead of the walk: kept, it would leave a quarter of each
// bound free, which the walk's own listings fill before any listing is dropped.
bool HasRoomToKeepAhead(const TKeptListings& store, const TListing& listing);

// The kept listing of a folder as it is now; null when there is none or the folder changed
// after it was read.
TListing* KeptListing(TKeptListings& store, const TNodeId& id, const TFolderStamp& stamp);

// Marks a kept listing as used now, so that it is among the last to go. Inline: each entry a
// listing answers for touches it.
inline void TouchListing(TListing& listing) {
    if (listing.Kept) listing.LastUse = ++listing.KeptIn->Uses;
}
