#include "listings.h"

#include "asciitext.h"
#include "masks.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

namespace {

bool SameTime(const TNodeTime& a, const TNodeTime& b) {
    return a.Seconds == b.Seconds && a.Nanoseconds == b.Nanoseconds;
}

// FAT and exFAT keep times in steps of 2 s, many SMB and NFS servers in whole seconds; a
// file system that shows sub-second digits still stamps from a clock that moves in ticks.
const int64_t CoarseGranularity = 2000000000;
const int64_t FineGranularity = 20000000;

int64_t NanosecondsOf(const TNodeTime& time) {
    return time.Seconds * 1000000000 + time.Nanoseconds;
}

bool IsRacy(const TFolderStamp& stamp, const TNodeTime& readAt) {
    bool fine = stamp.Modified.Nanoseconds != 0 || stamp.Changed.Nanoseconds != 0;
    int64_t granularity = fine ? FineGranularity : CoarseGranularity;
    int64_t newest = std::max(NanosecondsOf(stamp.Modified), NanosecondsOf(stamp.Changed));
    return NanosecondsOf(readAt) - newest <= granularity;
}

// Eight bytes at once with 'a' to 'z' upper-cased: a byte below 0x80 whose low seven bits
// reach 'a' but not past 'z' loses its 0x20 bit. Seven-bit sums cannot carry into the next byte.
uint64_t FoldWord(uint64_t word) {
    const uint64_t Ones = 0x0101010101010101ull;
    const uint64_t High = 0x8080808080808080ull;
    uint64_t low = word & ~High;
    uint64_t fromA = low + (0x80 - 'a') * Ones;
    uint64_t pastZ = low + (0x80 - 'z' - 1) * Ones;
    uint64_t letters = fromA & ~pastZ & ~word & High;
    return word ^ (letters >> 2);
}

// Eight bytes loaded in the machine's order, as a number whose order is theirs byte by byte.
uint64_t InByteOrder(uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) return word;
    word = (word & 0x00000000FFFFFFFFull) << 32 | (word & 0xFFFFFFFF00000000ull) >> 32;
    word = (word & 0x0000FFFF0000FFFFull) << 16 | (word & 0xFFFF0000FFFF0000ull) >> 16;
    return (word & 0x00FF00FF00FF00FFull) << 8 | (word & 0xFF00FF00FF00FF00ull) >> 8;
}

TListingSortKey SortKeyOf(const char* name, size_t length, uint32_t start, uint32_t index) {
    uint64_t words[2] = {0, 0};
    if (length >= 16) std::memcpy(words, name, 16);
    else std::memcpy(words, name, length);
    return TListingSortKey{InByteOrder(FoldWord(words[0])), InByteOrder(FoldWord(words[1])), start, index};
}

// Sorts a listing into the walk's order, in the keys' buffer `keys` (TKeptListings::SortKeys),
// given back after the sort of a folder of more than a few thousand names.
void SortListing(TListing& listing, std::vector<TListingSortKey>& keys) {
    const size_t KeysKept = 4096;
    keys.resize(listing.Order.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] =
            SortKeyOf(ListedName(listing, i), ListedLength(listing, i), listing.Order[i], static_cast<uint32_t>(i));
    const char* names = listing.Names.data();
    std::sort(keys.begin(), keys.end(), [names](const TListingSortKey& a, const TListingSortKey& b) {
        if (a.High != b.High) return a.High < b.High;
        if (a.Low != b.Low) return a.Low < b.Low;
        // Sixteen bytes agree when the last of them is no NUL; otherwise both names ended alike.
        return CompareInWalkOrder(names + a.Start, names + b.Start, (a.Low & 0xFF) != 0 ? 16 : 0) < 0;
    });
    for (size_t i = 0; i < keys.size(); ++i) listing.Order[i] = keys[i].Start;
    if (!listing.Sizes.empty()) {
        std::vector<int64_t> sizes(listing.Sizes.size());
        for (size_t i = 0; i < keys.size(); ++i) sizes[i] = listing.Sizes[keys[i].Index];
        listing.Sizes.swap(sizes);
    }
    if (keys.capacity() > KeysKept) std::vector<TListingSortKey>().swap(keys);
}

// The length byte of a name of this length or longer, which is measured instead.
const size_t LongLength = 255;

struct TReading {
    TListing* Listing;
    const std::string* Mask;
    bool All;
    bool Full;
};

void AddEntry(void* context, const char* name, size_t length, TEntryType type, int64_t size) {
    TReading& reading = *static_cast<TReading*>(context);
    TListing& listing = *reading.Listing;
    if (reading.Full) return;
    if (!reading.All && !PlatformReadMatchesMask && !MatchesMask(std::string(name, length), *reading.Mask)) return;
    if (listing.Names.size() + length + 3 > UINT32_MAX) {
        reading.Full = true;
        return;
    }
    // Its length and type, then the name with the NUL the platform gives after it.
    const char header[2] = {static_cast<char>(std::min<size_t>(length, LongLength)), static_cast<char>(type)};
    listing.Names.append(header, 2);
    listing.Order.push_back(static_cast<uint32_t>(listing.Names.size()));
    listing.Names.append(name, length + 1);
    if (size >= 0 && listing.Sizes.empty()) listing.Sizes.assign(listing.Order.size() - 1, -1);
    if (!listing.Sizes.empty()) listing.Sizes.push_back(size);
}

// Loads `count` bytes (at most eight) as one number.
uint64_t Load(const char* bytes, size_t count) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, count);
    return word;
}

// A hash that the spellings of a name under ASCII case folding share: every byte is taken
// without its 0x20 bit, all that folding changes. Bytes that differ in it otherwise ('@' and
// '`', 0xC1 and 0xE1) hash alike too and are told apart by the comparison. Eight bytes a step;
// the last step takes the last eight bytes, overlapping those before, and a name shorter than
// that is taken in two overlapping pieces, so no step goes byte by byte. Inline: a call would
// cost a good share of a name's hash.
inline uint32_t FoldedHash(const char* name, size_t length) {
    const uint64_t WithoutCaseBits = ~0x2020202020202020ull;
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ length;
    // A multiplication carries each bit only upwards: the rotation brings the high bits down
    // for the next one, and the last one decides the high half taken.
    auto mix = [&hash](uint64_t word) { hash = (std::rotl(hash, 26) ^ word) * 0xBF58476D1CE4E5B9ull; };
    if (length >= 8) {
        size_t at = 0;
        for (; at + 8 < length; at += 8) mix(Load(name + at, 8) & WithoutCaseBits);
        mix(Load(name + length - 8, 8) & WithoutCaseBits);
    } else if (length >= 4) {
        mix((Load(name, 4) | Load(name + length - 4, 4) << 32) & WithoutCaseBits);
    } else if (length > 0) {
        uint64_t word = uint64_t{static_cast<unsigned char>(name[0])} |
                        uint64_t{static_cast<unsigned char>(name[length / 2])} << 8 |
                        uint64_t{static_cast<unsigned char>(name[length - 1])} << 16;
        mix(word & WithoutCaseBits);
    }
    hash ^= hash >> 29;
    hash *= 0x94D049BB133111EBull;
    return static_cast<uint32_t>(hash >> 32);
}

size_t BytesOf(const TListing& listing) {
    return listing.Names.capacity() + sizeof(uint32_t) * (listing.Order.capacity() + listing.Slots.capacity()) +
           sizeof(int64_t) * listing.Sizes.capacity();
}

void MakeSlots(TListing& listing) {
    size_t size = 16;
    while (size < listing.Order.size() * 2) size *= 2;
    size_t before = BytesOf(listing);
    listing.Slots.assign(size, 0);
    if (listing.Kept) listing.KeptIn->Bytes += BytesOf(listing) - before;
    for (size_t i = 0; i < listing.Order.size(); ++i) {
        size_t slot = FoldedHash(ListedName(listing, i), ListedLength(listing, i)) & (size - 1);
        while (listing.Slots[slot] != 0) slot = (slot + 1) & (size - 1);
        listing.Slots[slot] = static_cast<uint32_t>(i + 1);
    }
}

bool ListedNameIs(const TListing& listing, size_t at, const char* name, size_t length) {
    return ListedLength(listing, at) == length && std::memcmp(ListedName(listing, at), name, length) == 0;
}

bool ListedNameFolds(const char* listed, const char* name, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (listed[i] == '\0' || UpperAscii(listed[i]) != UpperAscii(name[i])) return false;
    return listed[length] == '\0';
}

// The bounds of the kept listings. The count allows for archives whose playlists name tunes
// all over a thousand small folders; memory is the bound that matters for large ones.
const size_t KeptListingsMost = 1024;
const size_t KeptBytesMost = size_t{6} << 20;

void Dropped(TKeptListings& store, const TListing* listing) {
    if (store.DropHandler != nullptr) store.DropHandler(store.DropContext, listing);
}

bool OverBounds(size_t count, size_t bytes) {
    return count > KeptListingsMost || bytes > KeptBytesMost;
}

// Drops unpinned listings, least recently used first, until a quarter of each bound is free
// again, so that the search for them is made once in a while only.
void DropListingsBeyondBounds(TKeptListings& store, const TListing* keep) {
    if (!OverBounds(store.Listings.size(), store.Bytes)) return;
    std::vector<TListing*> droppable;
    for (auto& [id, listing] : store.Listings)
        if (listing->Pins == 0 && listing.get() != keep) droppable.push_back(listing.get());
    std::sort(droppable.begin(), droppable.end(),
              [](const TListing* a, const TListing* b) { return a->LastUse < b->LastUse; });
    size_t count = store.Listings.size(), bytes = store.Bytes;
    size_t dropping = 0;
    while (dropping < droppable.size() && (count > KeptListingsMost * 3 / 4 || bytes > KeptBytesMost * 3 / 4)) {
        --count;
        bytes -= BytesOf(*droppable[dropping++]);
    }
    for (size_t i = 0; i < dropping; ++i) {
        droppable[i]->Kept = false;
        Dropped(store, droppable[i]);
        store.Listings.erase(droppable[i]->Id);
    }
    store.Bytes = bytes;
}

}  // namespace

int CompareInWalkOrder(const char* a, const char* b, size_t from) {
    for (size_t at = from;; ++at) {
        unsigned char x = static_cast<unsigned char>(UpperAscii(a[at]));
        unsigned char y = static_cast<unsigned char>(UpperAscii(b[at]));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) break;
    }
    return std::strcmp(a, b);
}

int CompareInWalkOrder(const char* a, size_t lengthA, const char* b, size_t lengthB, bool* equalFolded) {
    size_t common = std::min(lengthA, lengthB);
    for (size_t at = 0; at < common; ++at) {
        unsigned char x = static_cast<unsigned char>(UpperAscii(a[at]));
        unsigned char y = static_cast<unsigned char>(UpperAscii(b[at]));
        if (x != y) {
            if (equalFolded != nullptr) *equalFolded = false;
            return x < y ? -1 : 1;
        }
    }
    if (equalFolded != nullptr) *equalFolded = lengthA == lengthB;
    if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
    int plain = std::memcmp(a, b, common);
    return plain < 0 ? -1 : plain > 0 ? 1 : 0;
}

int CompareFoldedTo(const char* listed, const char* name, size_t length) {
    for (size_t at = 0; at < length; ++at) {
        unsigned char x = static_cast<unsigned char>(UpperAscii(listed[at]));
        unsigned char y = static_cast<unsigned char>(UpperAscii(name[at]));
        if (x != y) return x < y ? -1 : 1;  // a listed name that ends here comes before
    }
    return listed[length] == '\0' ? 0 : 1;
}

bool SameStamp(const TFolderStamp& a, const TFolderStamp& b) {
    return SameTime(a.Modified, b.Modified) && SameTime(a.Changed, b.Changed);
}

size_t ListedLength(const TListing& listing, size_t at) {
    const char* name = ListedName(listing, at);
    size_t length = static_cast<unsigned char>(name[-2]);
    return length < LongLength ? length : std::strlen(name);
}

bool IsAllMask(const std::string& mask) {
    return mask == "*.*" || mask == "*";
}

namespace {

// Gives a listing's entries to AddEntry: from the folder itself, or as recorded elsewhere.
using TEntrySource = TStatus (*)(const void* source, const std::string& mask, TReading& reading);

TStatus FromFolder(const void* source, const std::string& mask, TReading& reading) {
    return PlatformReadFolder(*static_cast<const TFolderHandle*>(source), mask, AddEntry, &reading);
}

const size_t RecordHeader = 1 + 8 + 4;

void VisitRecords(const std::string& records, TEntryVisitor visit, void* context) {
    for (size_t at = 0; at + RecordHeader <= records.size();) {
        int64_t size = 0;
        uint32_t length = 0;
        std::memcpy(&size, records.data() + at + 1, 8);
        std::memcpy(&length, records.data() + at + 9, 4);
        visit(context, records.data() + at + RecordHeader, length, static_cast<TEntryType>(records[at]), size);
        at += RecordHeader + length + 1;
    }
}

TStatus FromRecords(const void* source, const std::string&, TReading& reading) {
    VisitRecords(static_cast<const TFolderEntries*>(source)->Records, AddEntry, &reading);
    return TStatus{};
}

TStatus ListEntries(TKeptListings& store, TEntrySource source, const void* from, const std::string& mask,
                    const TNodeFacts& facts, const TNodeTime* readAt, std::unique_ptr<TListing>& listing) {
    TStatus status;
    listing->Serial = ++store.Reads;
    listing->Id = facts.Id;
    listing->Stamp = TFolderStamp{facts.Modified, facts.Changed};
    listing->RecordedSize = facts.Size;
    // Grown as names come: a folder's recorded size can be far beyond what it holds now. A
    // start of the size of a small folder spares most of the steps of growth.
    listing->Names.reserve(1024);
    listing->Order.reserve(32);
    TReading reading{listing.get(), &mask, IsAllMask(mask), false};
    status = source(from, mask, reading);
    listing->Racy = IsRacy(listing->Stamp, readAt != nullptr ? *readAt : PlatformNow());
    // A small folder gives back what the start did not take: a deep walk holds the listing of
    // every folder above it, which at 5,000 levels kept 5 MiB unused.
    if (listing->Names.size() <= 512) listing->Names.shrink_to_fit();
    if (listing->Order.size() <= 16) listing->Order.shrink_to_fit();
    // Where the system folds case itself (Windows), its search gives the walk's order (NTFS
    // keeps names sorted), and names are never looked up in a listing by halves.
    if (PlatformNamesAreCaseSensitive) SortListing(*listing, store.SortKeys);
    return status;
}

TStatus ReadListingWithFacts(TKeptListings& store, TFolderHandle folder, const std::string& mask,
                             const TNodeFacts& facts, std::unique_ptr<TListing>& listing) {
    return ListEntries(store, FromFolder, &folder, mask, facts, nullptr, listing);
}

}  // namespace

bool RecordEntry(TFolderEntries& entries, const char* name, size_t length, TEntryType type, int64_t size, size_t most) {
    std::string& records = entries.Records;
    size_t needed = records.size() + RecordHeader + length + 1;
    if (length > UINT32_MAX || needed > most) return false;
    // Grown by halves again, within `most`: capacity is what the memory costs.
    if (needed > records.capacity()) {
        size_t grown = records.capacity() + records.capacity() / 2;
        records.reserve(grown < needed ? needed : grown > most ? most : grown);
    }
    char header[RecordHeader];
    header[0] = static_cast<char>(type);
    uint32_t length32 = static_cast<uint32_t>(length);
    std::memcpy(header + 1, &size, 8);
    std::memcpy(header + 9, &length32, 4);
    records.append(header, RecordHeader);
    records.append(name, length);
    records.push_back('\0');
    return true;
}

void VisitRecordedEntries(const TFolderEntries& entries, TEntryVisitor visit, void* context) {
    VisitRecords(entries.Records, visit, context);
}

void ListingFromEntries(TKeptListings& store, const TFolderEntries& entries, const std::string& mask,
                        std::unique_ptr<TListing>& listing, TListing*& kept) {
    const TNodeFacts& facts = entries.Facts;
    kept = IsAllMask(mask) ? KeptListing(store, facts.Id, TFolderStamp{facts.Modified, facts.Changed}) : nullptr;
    if (kept != nullptr) {
        listing.reset();
        return;
    }
    listing = std::make_unique<TListing>();
    ListEntries(store, FromRecords, &entries, mask, facts, &entries.ReadAt, listing);
}

TStatus ReadListing(TKeptListings& store, TFolderHandle folder, const std::string& mask,
                    std::unique_ptr<TListing>& listing) {
    listing = std::make_unique<TListing>();
    TNodeFacts facts;
    TStatus status = PlatformFolderFacts(folder, facts);
    if (status.Outcome != OcOk) return status;
    return ReadListingWithFacts(store, folder, mask, facts, listing);
}

TStatus ReadListing(TKeptListings& store, TFolderHandle folder, const std::string& mask, const TNodeFacts& facts,
                    std::unique_ptr<TListing>& listing) {
    listing = std::make_unique<TListing>();
    return ReadListingWithFacts(store, folder, mask, facts, listing);
}

TStatus ReadListingUnlessKept(TKeptListings& store, TFolderHandle folder, const std::string& mask,
                              std::unique_ptr<TListing>& listing, TListing*& kept) {
    kept = nullptr;
    listing = std::make_unique<TListing>();
    TNodeFacts facts;
    TStatus status = PlatformFolderFacts(folder, facts);
    if (status.Outcome != OcOk) return status;
    if (IsAllMask(mask)) kept = KeptListing(store, facts.Id, TFolderStamp{facts.Modified, facts.Changed});
    if (kept != nullptr) {
        listing.reset();
        return status;
    }
    return ReadListingWithFacts(store, folder, mask, facts, listing);
}

int64_t FindName(TListing& listing, const char* name, size_t length, bool folded) {
    size_t count = listing.Order.size();
    // A listing in the system's own order (Windows) is searched through its table alone.
    if (listing.Slots.empty() && (!PlatformNamesAreCaseSensitive || ++listing.Lookups > count / 32)) MakeSlots(listing);
    int64_t first = -1;
    if (!listing.Slots.empty()) {
        size_t mask = listing.Slots.size() - 1;
        for (size_t slot = FoldedHash(name, length) & mask; listing.Slots[slot] != 0; slot = (slot + 1) & mask) {
            size_t at = listing.Slots[slot] - 1;
            const char* listed = ListedName(listing, at);
            if (ListedNameIs(listing, at, name, length)) return static_cast<int64_t>(at);
            if (folded && (first < 0 || static_cast<int64_t>(at) < first) && ListedNameFolds(listed, name, length))
                first = static_cast<int64_t>(at);
        }
        return first;
    }
    size_t low = 0, high = count;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (CompareFoldedTo(ListedName(listing, middle), name, length) < 0) low = middle + 1;
        else high = middle;
    }
    // The names equal under folding stand together, in the walk's order.
    for (size_t at = low; at < count && CompareFoldedTo(ListedName(listing, at), name, length) == 0; ++at) {
        if (ListedNameIs(listing, at, name, length)) return static_cast<int64_t>(at);
        if (first < 0) first = static_cast<int64_t>(at);
    }
    return folded ? first : -1;
}

TListing* KeepListing(TKeptListings& store, std::unique_ptr<TListing>& listing) {
    if (listing->Racy) return nullptr;
    auto old = store.Listings.find(listing->Id);
    if (old != store.Listings.end()) {
        if (old->second->Pins > 0) return nullptr;
        Dropped(store, old->second.get());
        store.Bytes -= BytesOf(*old->second);
        store.Listings.erase(old);
    }
    listing->Kept = true;
    listing->KeptIn = &store;
    TouchListing(*listing);
    store.Bytes += BytesOf(*listing);
    TListing* kept = listing.get();
    store.Listings.emplace(kept->Id, std::move(listing));
    DropListingsBeyondBounds(store, kept);
    return kept;
}

bool HasRoomToKeepAhead(const TKeptListings& store, const TListing& listing) {
    return (store.Listings.size() + 1) * 4 <= KeptListingsMost * 3 &&
           (store.Bytes + BytesOf(listing)) * 4 <= KeptBytesMost * 3;
}

TListing* KeptListing(TKeptListings& store, const TNodeId& id, const TFolderStamp& stamp) {
    auto found = store.Listings.find(id);
    if (found == store.Listings.end() || !SameStamp(found->second->Stamp, stamp)) return nullptr;
    TouchListing(*found->second);
    return found->second.get();
}
