// The platform layer on POSIX systems (Linux first; macOS builds it too).
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

const char PlatformSeparator = '/';
const bool PlatformColonSplits = false;
const bool PlatformHasDrives = false;

namespace {

// Playlists are written where '\' separates folders; POSIX only knows '/'.
std::string SystemName(const std::string& name) {
    std::string result = name;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

bool HoldsNul(const std::string& name) {
    return name.find('\0') != std::string::npos;
}

char UpperAscii(char c) {
    return static_cast<char>(c - ((static_cast<unsigned char>(c - 'a') < 26) << 5));
}

// One UTF-8 character, so that '?' takes a whole letter as a Windows search does.
size_t CharacterLength(const std::string& s, size_t at) {
    size_t length = 1;
    while (at + length < s.size() && (static_cast<unsigned char>(s[at + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

bool MatchesMask(const std::string& name, size_t n, const std::string& mask, size_t m) {
    while (m < mask.size()) {
        char c = mask[m];
        if (c == '*') {
            while (m < mask.size() && mask[m] == '*') ++m;
            if (m == mask.size()) return true;
            for (size_t at = n; at <= name.size(); ++at)
                if (MatchesMask(name, at, mask, m)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        if (c == '?') {
            n += CharacterLength(name, n);
        } else {
            if (UpperAscii(c) != UpperAscii(name[n])) return false;
            ++n;
        }
        ++m;
    }
    return n == name.size();
}

bool MatchesMask(const std::string& name, const std::string& mask) {
    return mask == "*.*" || mask == "*" || MatchesMask(name, 0, mask, 0);
}

// --- Folder listings ---

// When a folder last changed, its entries or its own attributes. A listing is good for the
// folder only while this holds; it also tells a new folder that took an old one's inode.
struct TFolderStamp {
    int64_t Modified[2];
    int64_t Changed[2];
};

TFolderStamp StampOf(const struct stat& info) {
#if defined(__APPLE__)
    const timespec& modified = info.st_mtimespec;
    const timespec& changed = info.st_ctimespec;
#else
    const timespec& modified = info.st_mtim;
    const timespec& changed = info.st_ctim;
#endif
    return TFolderStamp{{modified.tv_sec, modified.tv_nsec}, {changed.tv_sec, changed.tv_nsec}};
}

bool SameStamp(const TFolderStamp& a, const TFolderStamp& b) {
    return a.Modified[0] == b.Modified[0] && a.Modified[1] == b.Modified[1] && a.Changed[0] == b.Changed[0] &&
           a.Changed[1] == b.Changed[1];
}

TFolderId IdOf(const struct stat& info) {
    return TFolderId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool SameId(const TFolderId& a, const TFolderId& b) {
    return a.Volume == b.Volume && a.Node == b.Node;
}

// One folder's names in one block of memory, so that a folder of 100,000 files costs a few
// megabytes rather than a string each: per name its d_type byte, the name and a NUL. `Order`
// holds where each name starts, in the walk's order, which lookups search by halves. `Slots`
// is an open-addressing table over the names under ASCII case folding (1 + an index into
// Order; 0 is a free slot), made once a listing has been asked about many names.
struct TListing {
    TFolderId Id{};
    TFolderStamp Stamp{};  // as the folder was when it was read
    std::string Names;
    std::vector<uint32_t> Order;
    std::vector<uint32_t> Slots;
    size_t Lookups = 0;  // names asked about before Slots were made
    int Pins = 0;        // open searches walking it; a pinned listing is never dropped
    bool Kept = false;   // among KeptListings, whose bytes count its Slots too
    uint64_t LastUse = 0;
};

size_t KeptBytes = 0;  // the memory of the kept listings

[[maybe_unused]] unsigned char TypeOf(const dirent& entry) {
#ifdef DT_DIR
    return static_cast<unsigned char>(entry.d_type);
#else
    return 0;
#endif
}

bool IsFolderType(unsigned char type) {
#ifdef DT_DIR
    return type == DT_DIR;
#else
    return false;
#endif
}

bool IsFileType(unsigned char type) {
#ifdef DT_REG
    return type == DT_REG;
#else
    return false;
#endif
}

// The walk's order on NUL-terminated names: ASCII upper-cased and compared byte by byte from
// `from` on (the bytes before are known to agree), a name that ends first coming first;
// names equal so are ordered by their plain bytes.
int CompareListed(const char* a, const char* b, size_t from) {
    for (size_t at = from;; ++at) {
        unsigned char x = static_cast<unsigned char>(UpperAscii(a[at]));
        unsigned char y = static_cast<unsigned char>(UpperAscii(b[at]));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) break;
    }
    return std::strcmp(a, b);
}

// Sorts a listing into the walk's order. The first sixteen upper-cased bytes, packed into two
// numbers, decide most comparisons of a large folder without touching the names.
void SortListing(TListing& listing) {
    struct TKeyed {
        uint64_t High;
        uint64_t Low;
        uint32_t Start;
    };
    std::vector<TKeyed> keyed(listing.Order.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        const char* name = listing.Names.data() + listing.Order[i];
        uint64_t key[2] = {0, 0};
        size_t at = 0;
        for (; at < 16 && name[at] != '\0'; ++at)
            key[at / 8] |= uint64_t{static_cast<unsigned char>(UpperAscii(name[at]))} << (8 * (7 - at % 8));
        keyed[i] = TKeyed{key[0], key[1], listing.Order[i]};
    }
    const char* names = listing.Names.data();
    std::sort(keyed.begin(), keyed.end(), [names](const TKeyed& a, const TKeyed& b) {
        if (a.High != b.High) return a.High < b.High;
        if (a.Low != b.Low) return a.Low < b.Low;
        // Sixteen bytes agree when the last of them is no NUL; otherwise both names ended alike.
        return CompareListed(names + a.Start, names + b.Start, (a.Low & 0xFF) != 0 ? 16 : 0) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i) listing.Order[i] = keyed[i].Start;
}

bool IsAllMask(const std::string& mask) {
    return mask == "*.*" || mask == "*";
}

// Calls `visit(name, type)` for each entry of the open folder `fd`. A failure ends the listing
// there, as its end does.
template <typename TVisit>
void VisitEntries(int fd, TVisit visit) {
#if defined(__linux__)
    // Straight from the system in large pieces: opendir and fdopendir add a stat of their own.
    alignas(struct dirent64) static char buffer[1 << 16];
    for (;;) {
        ssize_t got = getdents64(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const struct dirent64* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            visit(entry->d_name, static_cast<unsigned char>(entry->d_type));
            at += entry->d_reclen;
        }
    }
#else
    int copy = dup(fd);
    DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
    if (dir == nullptr) {
        if (copy >= 0) close(copy);
        return;
    }
    while (dirent* entry = readdir(dir)) visit(entry->d_name, TypeOf(*entry));
    closedir(dir);
#endif
}

// Reads the names of the folder at `path` that match `mask`, in the walk's order; null when
// the folder cannot be read. With `keptFolder` the folder stays open, for lookups relative to
// it, and its descriptor is stored there.
std::unique_ptr<TListing> ReadListing(const std::string& path, const std::string& mask, int* keptFolder) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        close(fd);
        return nullptr;
    }
    auto listing = std::make_unique<TListing>();
    listing->Id = IdOf(info);
    listing->Stamp = StampOf(info);
    bool all = IsAllMask(mask);
    // A folder's own size is close to the bytes of its names on most file systems. Memory
    // reserved and never touched costs nothing, while growing a large block copies it.
    if (all) listing->Names.reserve(static_cast<size_t>(std::min<int64_t>(info.st_size, int64_t{1} << 26)) + 4096);
    bool full = false;
    VisitEntries(fd, [&](const char* name, unsigned char type) {
        if (full || (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))) return;
        if (!all && !MatchesMask(name, mask)) return;
        size_t length = std::strlen(name);
        if (listing->Names.size() + length + 2 > UINT32_MAX) {
            full = true;
            return;
        }
        listing->Names += static_cast<char>(type);
        listing->Order.push_back(static_cast<uint32_t>(listing->Names.size()));
        listing->Names.append(name, length + 1);
    });
    if (keptFolder != nullptr) *keptFolder = fd;
    else close(fd);
    SortListing(*listing);
    return listing;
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

uint32_t FoldedHash(const char* name, size_t length) {
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ length;
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word;
        std::memcpy(&word, name + at, 8);
        hash = (hash ^ FoldWord(word)) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 29;
    }
    if (at < length) {
        uint64_t word = 0;
        std::memcpy(&word, name + at, length - at);
        hash = (hash ^ FoldWord(word)) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 29;
    }
    hash *= 0x94D049BB133111EBull;
    return static_cast<uint32_t>(hash >> 32);
}

void MakeSlots(TListing& listing) {
    size_t size = 16;
    while (size < listing.Order.size() * 2) size *= 2;
    listing.Slots.assign(size, 0);
    if (listing.Kept) KeptBytes += sizeof(uint32_t) * listing.Slots.capacity();
    for (size_t i = 0; i < listing.Order.size(); ++i) {
        const char* name = listing.Names.data() + listing.Order[i];
        size_t slot = FoldedHash(name, std::strlen(name)) & (size - 1);
        while (listing.Slots[slot] != 0) slot = (slot + 1) & (size - 1);
        listing.Slots[slot] = static_cast<uint32_t>(i + 1);
    }
}

bool ListedNameIs(const char* listed, const char* name, size_t length) {
    return std::strncmp(listed, name, length) == 0 && listed[length] == '\0';
}

bool ListedNameFolds(const char* listed, const char* name, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (listed[i] == '\0' || UpperAscii(listed[i]) != UpperAscii(name[i])) return false;
    return listed[length] == '\0';
}

const char* ListedName(const TListing& listing, size_t at) {
    return listing.Names.data() + listing.Order[at];
}

// Below, at or above 0 as `listed` comes before `name` (`length` bytes, no NUL) in the walk's
// order, equals it under ASCII case folding, or comes after it.
int CompareFoldedTo(const char* listed, const char* name, size_t length) {
    for (size_t at = 0; at < length; ++at) {
        unsigned char x = static_cast<unsigned char>(UpperAscii(listed[at]));
        unsigned char y = static_cast<unsigned char>(UpperAscii(name[at]));
        if (x != y) return x < y ? -1 : 1;  // a listed name that ends here comes before
    }
    return listed[length] == '\0' ? 0 : 1;
}

// The position in Order of `name` (which holds no NUL) as written; with `folded`, when it is
// not there, of the first name in the walk's order that equals it under ASCII case folding.
// -1 when none. The sorted listing is searched by halves; a listing asked about often enough
// to pay for it gets a hash table.
int64_t FindName(TListing& listing, const char* name, size_t length, bool folded) {
    size_t count = listing.Order.size();
    if (listing.Slots.empty() && ++listing.Lookups > count / 32) MakeSlots(listing);
    int64_t first = -1;
    if (!listing.Slots.empty()) {
        size_t mask = listing.Slots.size() - 1;
        for (size_t slot = FoldedHash(name, length) & mask; listing.Slots[slot] != 0; slot = (slot + 1) & mask) {
            size_t at = listing.Slots[slot] - 1;
            const char* listed = ListedName(listing, at);
            if (ListedNameIs(listed, name, length)) return static_cast<int64_t>(at);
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
        if (ListedNameIs(ListedName(listing, at), name, length)) return static_cast<int64_t>(at);
        if (first < 0) first = static_cast<int64_t>(at);
    }
    return folded ? first : -1;
}

unsigned char ListedType(const TListing& listing, int64_t at) {
    return static_cast<unsigned char>(ListedName(listing, static_cast<size_t>(at))[-1]);
}

size_t BytesOf(const TListing& listing) {
    return listing.Names.capacity() + sizeof(uint32_t) * (listing.Order.capacity() + listing.Slots.capacity());
}

// Listings of every name of a folder, kept for lookups by the folder's identity. Those of
// open searches stay; beyond these bounds the others go, least recently used first.
std::vector<std::unique_ptr<TListing>> KeptListings;
const size_t KeptListingsMost = 256;
const size_t KeptBytesMost = size_t{6} << 20;
uint64_t ListingUses = 0;

void ForgetListingInMemos(const TListing* dropped);

// The kept listing of a folder as it is now; null when there is none or the folder changed
// after it was read.
TListing* KeptListing(const TFolderId& id, const TFolderStamp& stamp) {
    for (auto& listing : KeptListings)
        if (SameId(listing->Id, id) && SameStamp(listing->Stamp, stamp)) {
            listing->LastUse = ++ListingUses;
            return listing.get();
        }
    return nullptr;
}

bool OverBounds(size_t count, size_t bytes) {
    return count > KeptListingsMost || bytes > KeptBytesMost;
}

// Drops unpinned listings, least recently used first, until a quarter of each bound is
// free again, so that the search for them is made once in a while only.
void DropListingsBeyondBounds(const TListing* keep) {
    if (!OverBounds(KeptListings.size(), KeptBytes)) return;
    std::vector<TListing*> droppable;
    for (auto& listing : KeptListings)
        if (listing->Pins == 0 && listing.get() != keep) droppable.push_back(listing.get());
    std::sort(droppable.begin(), droppable.end(),
              [](const TListing* a, const TListing* b) { return a->LastUse < b->LastUse; });
    size_t count = KeptListings.size(), bytes = KeptBytes;
    size_t dropping = 0;
    while (dropping < droppable.size() &&
           (count > KeptListingsMost * 3 / 4 || bytes > KeptBytesMost * 3 / 4)) {
        --count;
        bytes -= BytesOf(*droppable[dropping++]);
    }
    for (size_t i = 0; i < dropping; ++i) {
        droppable[i]->Kept = false;
        ForgetListingInMemos(droppable[i]);
    }
    KeptBytes = bytes;
    KeptListings.erase(std::remove_if(KeptListings.begin(), KeptListings.end(),
                                      [](const auto& listing) { return !listing->Kept; }),
                       KeptListings.end());
}

// Keeps a complete listing for lookups, in place of an older one of the same folder unless
// an open search still walks that one. Returns the kept listing, or null when it is not kept
// (then `listing` still holds it).
TListing* KeepListing(std::unique_ptr<TListing>& listing) {
    for (auto it = KeptListings.begin(); it != KeptListings.end(); ++it) {
        if (!SameId((*it)->Id, listing->Id)) continue;
        if ((*it)->Pins > 0) return nullptr;
        ForgetListingInMemos(it->get());
        KeptBytes -= BytesOf(**it);
        KeptListings.erase(it);
        break;
    }
    listing->LastUse = ++ListingUses;
    listing->Kept = true;
    KeptBytes += BytesOf(*listing);
    KeptListings.push_back(std::move(listing));
    TListing* kept = KeptListings.back().get();
    DropListingsBeyondBounds(kept);
    return kept;
}

// --- Folders named relative to the working directory ---

// What is known of a folder part of names ('', 'sub', '../other', '/music') from the current
// working directory. Forgotten when the working directory changes.
struct TFolderMemo {
    std::string Key;
    bool Searchable = false;  // a folder in which the system looks names up, by this route
    bool Unlistable = false;  // its listing cannot be read or kept
    TFolderId Id{};
    TFolderStamp Stamp{};
    TListing* Listing = nullptr;  // its complete listing, when one is kept
    uint32_t Queries = 0;         // names in it asked of the system so far
    uint32_t QueriesWorthListing = 0;
};
std::vector<TFolderMemo> FolderMemos;
const size_t FolderMemosMost = 32;

void ForgetListingInMemos(const TListing* dropped) {
    for (TFolderMemo& memo : FolderMemos)
        if (memo.Listing == dropped) memo.Listing = nullptr;
}

// The memo of a folder part as written. Trailing slashes and a lone "." are dropped: they
// name the same folder.
TFolderMemo& FolderMemoOf(const char* text, size_t length) {
    while (length > 1 && text[length - 1] == '/') --length;
    if (length == 1 && text[0] == '.') length = 0;
    for (TFolderMemo& memo : FolderMemos)
        if (memo.Key.size() == length && std::memcmp(memo.Key.data(), text, length) == 0) return memo;
    if (FolderMemos.size() >= FolderMemosMost) FolderMemos.clear();
    FolderMemos.emplace_back();
    TFolderMemo& memo = FolderMemos.back();
    memo.Key.assign(text, length);
    // 'folder/.' resolves only where the system may look names up in the folder, so no
    // listing answers for a folder whose names a stat would be refused.
    std::string probe = length == 0 ? std::string(".") : memo.Key + (memo.Key.back() == '/' ? "." : "/.");
    struct stat info;
    if (stat(probe.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        memo.Searchable = true;
        memo.Id = IdOf(info);
        memo.Stamp = StampOf(info);
        memo.Listing = KeptListing(memo.Id, memo.Stamp);
        // Reading a listing costs about a third of a stat per name, and a folder's size is
        // near 48 bytes per name: read it once the stats it would spare match its cost.
        memo.QueriesWorthListing =
            static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(8, info.st_size / 128), UINT32_MAX));
    }
    return memo;
}

// The complete listing of a memo's folder: one kept already, or read now when `needed` or
// when enough of its names have been asked about. Null when there is none.
TListing* ListingOf(TFolderMemo& memo, bool needed) {
    if (memo.Listing != nullptr) {
        memo.Listing->LastUse = ++ListingUses;
        return memo.Listing;
    }
    if (!memo.Searchable || memo.Unlistable) return nullptr;
    memo.Listing = KeptListing(memo.Id, memo.Stamp);
    if (memo.Listing != nullptr) return memo.Listing;
    if (!needed && ++memo.Queries < memo.QueriesWorthListing) return nullptr;
    std::unique_ptr<TListing> listing = ReadListing(memo.Key.empty() ? "." : memo.Key, "*", nullptr);
    if (listing != nullptr && SameId(listing->Id, memo.Id)) memo.Listing = KeepListing(listing);
    if (memo.Listing == nullptr) memo.Unlistable = true;
    return memo.Listing;
}

// --- Case-folded lookup ---

// Resolves `name` component by component, each matching a directory entry under ASCII case
// folding: the exact spelling when it exists, else the first folded match in the walk's order.
bool FoldedPath(const std::string& name, std::string& resolved) {
    if (name.size() > PATH_MAX) return false;
    resolved = name[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (!part.empty()) {
            if (part != "." && part != "..") {
                TListing* listing = ListingOf(FolderMemoOf(resolved.data(), resolved.size()), true);
                if (listing == nullptr) return false;
                int64_t at = FindName(*listing, part.data(), part.size(), true);
                if (at < 0) return false;
                part = ListedName(*listing, static_cast<size_t>(at));
            }
            if (!resolved.empty() && resolved.back() != '/') resolved += '/';
            resolved += part;
        }
        start = end + 1;
    }
    if (!resolved.empty() && resolved.back() != '/' && name.back() == '/') resolved += '/';
    return !resolved.empty();
}

TFileFacts FactsOf(const struct stat& info) {
    bool isFolder = S_ISDIR(info.st_mode);
    return TFileFacts{true, isFolder, isFolder ? 0 : static_cast<int64_t>(info.st_size)};
}

const TFileFacts NoFile{false, false, -1};

// The facts of a name in the system's form: as written, else case-folded.
TFileFacts SystemFacts(const std::string& systemName) {
    struct stat info;
    if (stat(systemName.c_str(), &info) == 0) return FactsOf(info);
    if (errno != ENOENT && errno != ENOTDIR) return NoFile;
    std::string resolved;
    if (!FoldedPath(systemName, resolved) || resolved == systemName) return NoFile;
    if (stat(resolved.c_str(), &info) != 0) return NoFile;
    return FactsOf(info);
}

// Longer names are left to the system, which knows its own limits.
const size_t LongestListedName = 1024;

// 1 when a listing shows `systemName` as written as a plain file, 0 as a folder; -1 when the
// system must be asked (not listed as written, a link or another type, no listing).
int ListedAnswer(const std::string& systemName) {
    if (systemName.size() > LongestListedName) return -1;
    // Most entries name a file beside the playlist: a vectorised search tells those at once.
    size_t slash = std::memchr(systemName.data(), '/', systemName.size()) == nullptr ? std::string::npos
                                                                                     : systemName.rfind('/');
    size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    size_t length = systemName.size() - leaf;
    const char* name = systemName.data() + leaf;
    if (length == 0 || (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.')))) return -1;
    TListing* listing = ListingOf(FolderMemoOf(systemName.data(), leaf), false);
    if (listing == nullptr) return -1;
    int64_t at = FindName(*listing, name, length, false);
    if (at < 0) return -1;
    unsigned char type = ListedType(*listing, at);
    return IsFileType(type) ? 1 : IsFolderType(type) ? 0 : -1;
}

// One buffer for every name asked about spares an allocation per playlist entry.
std::string SystemNameBuffer;

const std::string& SystemNameOf(const std::string& name) {
    if (std::memchr(name.data(), '\\', name.size()) == nullptr) return name;
    SystemNameBuffer.assign(name);
    std::replace(SystemNameBuffer.begin(), SystemNameBuffer.end(), '\\', '/');
    return SystemNameBuffer;
}

// --- Searches ---

struct TSearch {
    bool Open = false;
    std::string Folder;             // as the system was given it, with its trailing slash
    int Fd = -1;                    // the folder, open
    std::unique_ptr<TListing> Own;  // a listing of some names only, not kept for lookups
    TListing* Listing = nullptr;
    size_t Next = 0;
};
std::vector<TSearch> Searches;

// The open search of a folder named as the system was given it, with or without its
// trailing slash; null when there is none.
const TSearch* SearchOf(const std::string& name) {
    for (const TSearch& search : Searches) {
        if (!search.Open) continue;
        const std::string& folder = search.Folder;
        if (name.empty() ? false
            : name.back() == '/' ? folder == name
                                 : folder.size() == name.size() + 1 && folder.compare(0, name.size(), name) == 0)
            return &search;
    }
    return nullptr;
}

// A playlist's folder is the folder of an open search: entered just now, it is that folder,
// and searchable, so the working directory's memo needs no stat.
void NoteWorkingFolder(const TSearch& search) {
    if (!search.Listing->Kept) return;
    FolderMemos.emplace_back();
    TFolderMemo& memo = FolderMemos.back();
    memo.Searchable = true;
    memo.Id = search.Listing->Id;
    memo.Stamp = search.Listing->Stamp;
    memo.Listing = search.Listing;
}

// --- Code pages ---

// The ANSI code page Windows would pick for the locale's language (and territory).
const char* AnsiCodePageName() {
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale == nullptr) return "CP1252";
    std::string text = locale;
    std::string language = text.substr(0, text.find_first_of("_.@"));
    std::string territory;
    size_t underscore = text.find('_');
    if (underscore != std::string::npos && underscore == language.size())
        territory = text.substr(underscore + 1, text.find_first_of(".@", underscore) - underscore - 1);
    bool latinScript = text.find("@latin") != std::string::npos;

    struct TLanguagePage {
        const char* Language;
        const char* Page;
    };
    static const TLanguagePage Pages[] = {
        {"ru", "CP1251"}, {"uk", "CP1251"}, {"be", "CP1251"}, {"bg", "CP1251"}, {"mk", "CP1251"},
        {"kk", "CP1251"}, {"ky", "CP1251"}, {"tt", "CP1251"}, {"mn", "CP1251"},
        {"pl", "CP1250"}, {"cs", "CP1250"}, {"sk", "CP1250"}, {"hu", "CP1250"}, {"sl", "CP1250"},
        {"hr", "CP1250"}, {"ro", "CP1250"}, {"sq", "CP1250"}, {"bs", "CP1250"},
        {"el", "CP1253"}, {"tr", "CP1254"}, {"az", "CP1254"}, {"he", "CP1255"},
        {"ar", "CP1256"}, {"fa", "CP1256"}, {"ur", "CP1256"},
        {"lt", "CP1257"}, {"lv", "CP1257"}, {"et", "CP1257"}, {"vi", "CP1258"},
        {"th", "CP874"}, {"ja", "CP932"}, {"ko", "CP949"},
    };
    if (language == "sr") return latinScript ? "CP1250" : "CP1251";
    if (language == "zh") {
        if (territory == "CN" || territory == "SG") return "CP936";
        if (territory == "TW" || territory == "HK") return "CP950";
        return "CP1252";
    }
    for (const TLanguagePage& row : Pages)
        if (language == row.Language) return row.Page;
    return "CP1252";
}

iconv_t AnsiDecoder = reinterpret_cast<iconv_t>(-1);
bool AnsiDecoderTried = false;

const char ReplacementCharacter[] = "\xEF\xBF\xBD";

// Runs `converter` over `input`; an input sequence it cannot take is replaced by
// `replacement`, skipping `skipOf(input, at)` bytes of it.
template <typename TSkip>
void Convert(iconv_t converter, const std::string& input, std::string& output,
             const char* replacement, TSkip skipOf) {
    output.clear();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char chunk[4096];
    size_t at = 0;
    while (at < input.size()) {
        char* in = const_cast<char*>(input.data() + at);
        size_t inLeft = input.size() - at;
        char* out = chunk;
        size_t outLeft = sizeof chunk;
        size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        int failure = result == static_cast<size_t>(-1) ? errno : 0;
        output.append(chunk, out - chunk);
        at = input.size() - inLeft;
        if (failure == EILSEQ || failure == EINVAL) {
            output += replacement;
            at += skipOf(input, at);
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        } else if (failure != 0 && failure != E2BIG) {
            break;
        }
    }
}

// Eight bytes at a time: every line of an M3U playlist is asked about.
bool IsAscii(const std::string& text) {
    const uint64_t High = 0x8080808080808080ull;
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        if ((word & High) != 0) return false;
    }
    for (; at < text.size(); ++at)
        if (static_cast<unsigned char>(text[at]) >= 0x80) return false;
    return true;
}

// --- Output ---

iconv_t OutputEncoder = reinterpret_cast<iconv_t>(-1);
bool OutputToTerminal = false;
std::string OutputBuffer;
const size_t OutputBufferLimit = 1 << 16;

int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            // Output shared with a parent that made it non-blocking: a full pipe is only slow.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd, POLLOUT, 0};
                if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return errno;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace

std::vector<std::string> PlatformArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

void EndProcess(int status) {
    std::exit(status);
}

std::string PlatformErrorText(int code) {
    const char* text = std::strerror(code);
    if (text == nullptr || *text == '\0') return "";
    return std::string(text) + "\n";
}

namespace {
std::string WorkingDirectory;
int WorkingDirectoryFailure = 0;  // why the system could not name the working directory
}

const std::string& PlatformWorkingDirectory() {
    if (WorkingDirectory.empty()) {
        std::vector<char> buffer(PATH_MAX + 1);
        const char* name = nullptr;
        while ((name = getcwd(buffer.data(), buffer.size())) == nullptr && errno == ERANGE)
            buffer.resize(buffer.size() * 2);
        WorkingDirectoryFailure = name == nullptr ? errno : 0;
        WorkingDirectory = name != nullptr && *name != '\0' ? name : "/";
    }
    return WorkingDirectory;
}

int PlatformChangeDirectory(const std::string& path) {
    if (HoldsNul(path)) return ENOENT;
    std::string name = SystemName(path);
    // The folder of an open search is entered by its descriptor, without resolving the path.
    const TSearch* search = SearchOf(name);
    if ((search != nullptr ? fchdir(search->Fd) : chdir(name.c_str())) != 0) return errno;
    FolderMemos.clear();  // relative folder names now mean other folders
    if (search != nullptr) NoteWorkingFolder(*search);
    // The path the program asked for, as a Windows working directory keeps it; a relative
    // one is read back from the system.
    if (name.empty() || name[0] != '/') {
        WorkingDirectory.clear();
    } else {
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        WorkingDirectory = name;
    }
    return 0;
}

std::string PlatformDriveDirectory(char) {
    return PlatformWorkingDirectory();
}

TPathQuery PlatformQueryPath(const std::string& path) {
    const std::string name = SystemName(path);
    // A relative target is walked by its absolute form. A working directory removed after the
    // program started in it has no name: the root must not stand in for it.
    if (!name.empty() && name[0] != '/') {
        PlatformWorkingDirectory();
        if (WorkingDirectoryFailure != 0) return TPathQuery{PkMissing, WorkingDirectoryFailure};
    }
    struct stat info;
    if (stat(name.c_str(), &info) != 0) return TPathQuery{PkMissing, errno};
    return TPathQuery{S_ISDIR(info.st_mode) ? PkFolder : PkOther, 0};
}

TFileFacts PlatformFileFacts(const std::string& name) {
    if (name.empty() || HoldsNul(name)) return NoFile;
    return SystemFacts(SystemNameOf(name));
}

TFileExistence PlatformFileExistence(const std::string& name) {
    if (name.empty() || HoldsNul(name)) return TFileExistence{false, true, NoFile};
    const std::string& systemName = SystemNameOf(name);
    int listed = ListedAnswer(systemName);
    if (listed >= 0) return TFileExistence{listed == 1, false, NoFile};
    TFileFacts facts = SystemFacts(systemName);
    return TFileExistence{facts.Exists && !facts.IsFolder, true, facts};
}

bool PlatformStartSearch(const std::string& folder, const std::string& mask, TSearchHandle& search,
                         TFolderId& id) {
    int fd = -1;
    std::unique_ptr<TListing> listing = ReadListing(SystemName(folder), mask, &fd);
    if (listing == nullptr) return false;
    size_t slot = 0;
    while (slot < Searches.size() && Searches[slot].Open) ++slot;
    if (slot == Searches.size()) Searches.emplace_back();
    TSearch& found = Searches[slot];
    found.Open = true;
    found.Folder = SystemName(folder);
    found.Fd = fd;
    found.Next = 0;
    id = listing->Id;
    found.Listing = IsAllMask(mask) ? KeepListing(listing) : nullptr;
    if (found.Listing == nullptr) {
        found.Own = std::move(listing);
        found.Listing = found.Own.get();
    }
    ++found.Listing->Pins;
    search = static_cast<TSearchHandle>(slot);
    return true;
}

bool PlatformNextEntry(TSearchHandle search, TFolderEntry& entry) {
    TSearch& found = Searches[static_cast<size_t>(search)];
    if (found.Next >= found.Listing->Order.size()) return false;
    int64_t at = static_cast<int64_t>(found.Next++);
    unsigned char type = ListedType(*found.Listing, at);
    entry.Name.assign(ListedName(*found.Listing, static_cast<size_t>(at)));
    entry.Kind = IsFolderType(type) ? EkFolder : IsFileType(type) ? EkFile : EkUnresolved;
    entry.Size = -1;
    return true;
}

void PlatformEndSearch(TSearchHandle search) {
    TSearch& found = Searches[static_cast<size_t>(search)];
    --found.Listing->Pins;
    found.Listing = nullptr;
    found.Own.reset();
    close(found.Fd);
    found.Fd = -1;
    found.Open = false;
}

bool PlatformListFolder(const std::string& folder, const std::string& mask,
                        std::vector<TFolderEntry>& entries, TFolderId& id) {
    entries.clear();
    TSearchHandle search = 0;
    if (!PlatformStartSearch(folder, mask, search, id)) return false;
    TFolderEntry entry;
    while (PlatformNextEntry(search, entry)) entries.push_back(entry);
    PlatformEndSearch(search);
    return true;
}

void PlatformResolveEntry(const std::string& folder, TFolderEntry& entry) {
    struct stat info;
    // The entry of an open search, a name without a separator, is asked of its folder.
    const TSearch* search = SearchOf(SystemName(folder));
    bool plain = entry.Name.find_first_of("/\\") == std::string::npos;
    int failed = search != nullptr && plain ? fstatat(search->Fd, entry.Name.c_str(), &info, 0)
                                            : stat(SystemName(folder + entry.Name).c_str(), &info);
    if (failed != 0) {
        entry.Kind = EkFile;
        entry.Size = -1;
        return;
    }
    entry.Kind = S_ISDIR(info.st_mode) ? EkFolder : EkFile;
    entry.Size = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
}

int PlatformOpenFile(const std::string& path, TFileHandle& handle) {
    if (HoldsNul(path)) return ENOENT;
    // O_NONBLOCK: a FIFO put in a playlist's place must not make the open wait.
    int fd = open(SystemName(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    // The walk saw a regular file; what is there by the time of the open may be a FIFO that
    // reads as empty or a device that never ends (a link to /dev/zero put in its place).
    struct stat info;
    int code = fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (code != 0) {
        close(fd);
        return code;
    }
    handle = fd;
    return 0;
}

int PlatformReadFile(TFileHandle handle, char* buffer, size_t size, size_t& got) {
    for (;;) {
        ssize_t count = read(static_cast<int>(handle), buffer, size);
        if (count >= 0) {
            got = static_cast<size_t>(count);
            return 0;
        }
        if (errno != EINTR) {
            got = 0;
            return errno == EAGAIN ? EIO : errno;
        }
    }
}

void PlatformCloseFile(TFileHandle handle) {
    close(static_cast<int>(handle));
}

void PlatformAnsiToUtf8(const std::string& bytes, std::string& utf8) {
    if (IsAscii(bytes)) {
        utf8 = bytes;
        return;
    }
    if (!AnsiDecoderTried) {
        AnsiDecoderTried = true;
        AnsiDecoder = iconv_open("UTF-8", AnsiCodePageName());
        if (AnsiDecoder == reinterpret_cast<iconv_t>(-1)) AnsiDecoder = iconv_open("UTF-8", "CP1252");
    }
    if (AnsiDecoder == reinterpret_cast<iconv_t>(-1)) {
        utf8 = bytes;
        return;
    }
    Convert(AnsiDecoder, bytes, utf8, ReplacementCharacter,
            [](const std::string&, size_t) { return size_t{1}; });
}

void PlatformOutputStart() {
    std::signal(SIGPIPE, SIG_IGN);
    OutputToTerminal = isatty(STDOUT_FILENO) == 1;
    OutputBuffer.reserve(OutputBufferLimit);
    const char* locale = std::setlocale(LC_CTYPE, "");
    bool plainLocale = locale == nullptr || std::strcmp(locale, "C") == 0 ||
                       std::strcmp(locale, "POSIX") == 0;
    const char* codeset = nl_langinfo(CODESET);
    if (!plainLocale && codeset != nullptr && std::strcmp(codeset, "UTF-8") != 0 &&
        std::strcmp(codeset, "utf8") != 0)
        OutputEncoder = iconv_open(codeset, "UTF-8");
    std::setlocale(LC_CTYPE, "C");
}

int PlatformOutputLine(const std::string& utf8) {
    if (OutputEncoder == reinterpret_cast<iconv_t>(-1) || IsAscii(utf8)) {
        OutputBuffer += utf8;
    } else {
        std::string encoded;
        Convert(OutputEncoder, utf8, encoded, "?", CharacterLength);
        OutputBuffer += encoded;
    }
    OutputBuffer += '\n';
    if (OutputToTerminal || OutputBuffer.size() >= OutputBufferLimit) return PlatformOutputFlush();
    return 0;
}

int PlatformOutputFlush() {
    int code = WriteAll(STDOUT_FILENO, OutputBuffer.data(), OutputBuffer.size());
    OutputBuffer.clear();
    return code;
}

void PlatformErrorLine(const std::string& utf8) {
    std::string line = utf8 + "\n";
    WriteAll(STDERR_FILENO, line.data(), line.size());
}
