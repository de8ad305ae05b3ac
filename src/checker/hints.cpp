#include "hints.h"

#include "../files/listings.h"
#include "../files/paths.h"
#include "folderhints.h"
#include "hintnames.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

bool EqualFolded(const std::string& a, const std::string& b) {
    bool equal = false;
    CompareInWalkOrder(a.data(), a.size(), b.data(), b.size(), &equal);
    return equal;
}

bool StartsWithFolded(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualFolded(text.substr(0, prefix.size()), prefix);
}

bool IsSeparator(char c) {
    return c == '/' || c == PlatformSeparator;
}

// Where the leaf of a name in the system's form starts: after its last separator, or where
// colons split, its last colon (a drive prefix such as 'C:' has no leaf of its own).
size_t LeafStart(const std::string& name) {
    for (size_t at = name.size(); at > 0; --at)
        if (IsSeparator(name[at - 1]) || (PlatformColonSplits && name[at - 1] == ':')) return at;
    return 0;
}

// --- The index of the files under the target ---

// Names are kept in blocks of this size, so that growing the index never copies it; a
// reference is a block's number times the size plus the offset in it.
const size_t IndexBlockSize = size_t{1} << 16;
const size_t MostIndexBlocks = size_t{1} << 16;

struct TIndex {
    std::vector<std::unique_ptr<char[]>> Blocks;
    size_t LastUsed = IndexBlockSize;  // bytes used in the last block
    // Each folder's path below the target, NUL-terminated. A folder's record comes before its
    // files' in the blocks, and after those of the folders before it.
    std::vector<uint32_t> Folders;
    std::vector<uint32_t> Files;  // each file: its name's FoldedNameHash (4 bytes), its name, a NUL
    // The files searched: per file its name's FoldedNameHash in the high half and its
    // reference in the low one, sorted. Files move here from the list above at the first search.
    std::vector<uint64_t> Keyed;
    std::string LastFolder;
    bool HaveLastFolder = false;
};

// The folder of the entries asked about last, while the same playlist is checked: the
// entries of one playlist mostly share a few folders.
struct TFolderMemo {
    std::string Playlist;
    std::string Folder;  // below the target
    bool Readable = false;
    std::unique_ptr<TListing> Listing;
};

}  // namespace

// What the hints of a run know: the target, the index of its files, the folder asked last.
struct THints::TState {
    explicit TState(TKeptListings& kept) : Kept(kept) {}
    TKeptListings& Kept;
    std::string HintTarget;  // empty until set: then no entry gets a hint
    TIndex Index;
    TFolderMemo Memo;
    // The entry's folder's hints: the indexes of the listings searched, kept from one missing
    // entry to the next.
    TFolderHintIndexes FolderIndexes;
};

namespace {

using TState = THints::TState;

const char* IndexedText(TState& h, uint32_t reference) {
    return h.Index.Blocks[reference / IndexBlockSize].get() + reference % IndexBlockSize;
}

// Stores `prefix` (0 to 4 bytes) and `length` bytes with a NUL; false when they do not fit.
bool Store(TState& h, const void* prefix, size_t prefixLength, const char* text, size_t length, uint32_t& reference) {
    size_t need = prefixLength + length + 1;
    if (need > IndexBlockSize) return false;
    if (h.Index.LastUsed + need > IndexBlockSize) {
        if (h.Index.Blocks.size() >= MostIndexBlocks) return false;
        h.Index.Blocks.push_back(std::make_unique<char[]>(IndexBlockSize));
        h.Index.LastUsed = 0;
    }
    char* at = h.Index.Blocks.back().get() + h.Index.LastUsed;
    if (prefixLength > 0) std::memcpy(at, prefix, prefixLength);
    std::memcpy(at + prefixLength, text, length);
    at[prefixLength + length] = '\0';
    reference = static_cast<uint32_t>((h.Index.Blocks.size() - 1) * IndexBlockSize + h.Index.LastUsed + prefixLength);
    h.Index.LastUsed += need;
    return true;
}

// The folder whose record is the last one before the file's.
uint32_t FolderOfFile(TState& h, uint32_t file) {
    return static_cast<uint32_t>(std::upper_bound(h.Index.Folders.begin(), h.Index.Folders.end(), file) -
                                 h.Index.Folders.begin() - 1);
}

uint32_t HashOfFile(TState& h, uint32_t file) {
    uint32_t hash;
    std::memcpy(&hash, IndexedText(h, file) - 4, 4);
    return hash;
}

// A hash of a name under ASCII case folding: the index is searched by it, so that it is
// sorted by whole numbers once rather than by names.
uint32_t FoldedNameHash(const char* name, size_t length) {
    uint32_t hash = 2166136261u;
    for (size_t at = 0; at < length; ++at) hash = (hash ^ static_cast<unsigned char>(UpperAscii(name[at]))) * 16777619u;
    return hash ^ (hash >> 15);
}

// Makes the files added since the last search searchable: a search then compares whole
// numbers, and touches only the names whose hash is the one looked for.
void SortIndex(TState& h) {
    if (h.Index.Files.empty()) return;
    size_t old = h.Index.Keyed.size();
    h.Index.Keyed.resize(old + h.Index.Files.size());
    for (size_t i = 0; i < h.Index.Files.size(); ++i)
        h.Index.Keyed[old + i] = uint64_t{HashOfFile(h, h.Index.Files[i])} << 32 | h.Index.Files[i];
    std::vector<uint32_t>().swap(h.Index.Files);
    // By the hashes, four bytes in four passes; each pass keeps the order of equal bytes, and
    // references grow as files are added, so that equal hashes stay in the order of theirs.
    // Faster than comparisons, whose outcome on random numbers cannot be foreseen.
    std::vector<uint64_t> other(h.Index.Keyed.size());
    for (int shift = 32; shift < 64; shift += 8) {
        size_t starts[257] = {};
        for (uint64_t key : h.Index.Keyed) ++starts[((key >> shift) & 0xFF) + 1];
        for (size_t byte = 0; byte < 256; ++byte) starts[byte + 1] += starts[byte];
        for (uint64_t key : h.Index.Keyed) other[starts[(key >> shift) & 0xFF]++] = key;
        h.Index.Keyed.swap(other);
    }
}

uint32_t KeyedFile(TState& h, size_t at) {
    return static_cast<uint32_t>(h.Index.Keyed[at]);
}

// --- Candidates ---

struct TCandidate {
    THintKind Class;
    int Distance;  // edits for a typo, folders up and down for a moved file
    size_t Order;  // place in the listing, or the file in the index
};

// The listing of an open folder: a kept one that still answers for it, else read into `own`.
// Null when it cannot be read whole.
TListing* ListingOfOpenFolder(TState& h, TFolderHandle folder, std::unique_ptr<TListing>& own) {
    TNodeFacts facts;
    if (PlatformFolderFacts(folder, facts).Outcome != OcOk) return nullptr;
    TListing* listing = KeptListing(h.Kept, facts.Id, TFolderStamp{facts.Modified, facts.Changed});
    if (listing != nullptr) return listing;
    if (ReadListing(h.Kept, folder, "*", own).Outcome != OcOk) return nullptr;
    return own.get();
}

// Opens the folder `relative` below the target one name at a time, each looked up as the
// entries are: as written, else under ASCII case folding where the system does not fold.
bool OpenBelowTarget(TState& h, const std::string& relative, TFolderHandle& folder) {
    TFolderHandle current = FromWorkingFolder;
    if (PlatformOpenFolder(FromWorkingFolder, h.HintTarget, current).Outcome != OcOk) return false;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = start;
        while (end < relative.size() && !IsSeparator(relative[end])) ++end;
        std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        TFolderHandle next = FromWorkingFolder;
        TStatus status = PlatformOpenFolder(current, part, next);
        if (status.Outcome == OcMissing && PlatformNamesAreCaseSensitive) {
            std::unique_ptr<TListing> own;
            TListing* listing = ListingOfOpenFolder(h, current, own);
            int64_t at = listing != nullptr ? FindName(*listing, part.data(), part.size(), true) : -1;
            if (at >= 0) status = PlatformOpenFolder(current, ListedName(*listing, static_cast<size_t>(at)), next);
        }
        PlatformCloseFolder(current);
        if (status.Outcome != OcOk) return false;
        current = next;
    }
    folder = current;
    return true;
}

// The listing of the entry's folder, `relative` below the target; null when it cannot be read.
// Nothing here keeps a listing, so none is dropped while a hint is made.
const TListing* EntryFolderListing(TState& h, const TPlaylistPlace& place, const std::string& relative,
                                   bool playlistFolder) {
    if (playlistFolder && place.Listing != nullptr) return place.Listing;
    std::string playlist = place.FolderPath + place.Name;
    if (h.Memo.Playlist == playlist && h.Memo.Folder == relative)
        return h.Memo.Readable ? h.Memo.Listing.get() : nullptr;
    h.Memo.Playlist = playlist;
    h.Memo.Folder = relative;
    h.Memo.Listing.reset();
    h.Memo.Readable = false;
    TFolderHandle folder = FromWorkingFolder;
    if (!OpenBelowTarget(h, relative, folder)) return nullptr;
    const TListing* listing = ListingOfOpenFolder(h, folder, h.Memo.Listing);
    PlatformCloseFolder(folder);
    if (listing == nullptr) return nullptr;
    if (listing == h.Memo.Listing.get()) {
        h.Memo.Readable = true;
        return listing;
    }
    // A kept listing may be dropped by the next one kept: this call uses it, the next asks again.
    h.Memo.Playlist.clear();
    return listing;
}

// The hints of the entry's folder, whose file name is `leaf`.
void AddFolderCandidates(TState& h, const TListing& listing, const std::string& leaf,
                         std::vector<TCandidate>& candidates) {
    TFolderQuery query;
    MakeFolderQuery(leaf, query);
    std::vector<TFolderHint> found;
    FindFolderHints(h.FolderIndexes, listing, query, found);
    for (const TFolderHint& hint : found) {
        THintKind kind = hint.Kind == FhCase ? HkCase : hint.Kind == FhExtension ? HkExtension : HkTypo;
        candidates.push_back(TCandidate{kind, hint.Distance, hint.At});
    }
}

// The parts of a folder path below the target.
std::vector<std::string> PartsOf(const std::string& relative) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = start;
        while (end < relative.size() && !IsSeparator(relative[end])) ++end;
        if (end > start) parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

size_t CommonParts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
    return common;
}

// The files of the index named `leaf` (ASCII case ignored) outside the entry's folder.
void AddMovedCandidates(TState& h, const std::string& playlistFolder, const std::string& entryFolder,
                        const std::string& leaf, std::vector<TCandidate>& candidates) {
    SortIndex(h);
    uint64_t hash = FoldedNameHash(leaf.data(), leaf.size());
    size_t at = static_cast<size_t>(std::lower_bound(h.Index.Keyed.begin(), h.Index.Keyed.end(), hash << 32) -
                                    h.Index.Keyed.begin());
    if (at == h.Index.Keyed.size() || h.Index.Keyed[at] >> 32 != hash) return;
    std::vector<std::string> from = PartsOf(playlistFolder);
    for (; at < h.Index.Keyed.size() && h.Index.Keyed[at] >> 32 == hash; ++at) {
        const char* listed = IndexedText(h, KeyedFile(h, at));
        if (CompareFoldedTo(listed, leaf.data(), leaf.size()) != 0) continue;
        const char* folder = IndexedText(h, h.Index.Folders[FolderOfFile(h, KeyedFile(h, at))]);
        if (!IsWritable(folder) || !IsWritable(listed) || EqualFolded(folder, entryFolder)) continue;
        std::vector<std::string> to = PartsOf(folder);
        size_t common = CommonParts(from, to);
        int distance = static_cast<int>(from.size() - common + to.size() - common);
        candidates.push_back(TCandidate{HkMoved, distance, at});
    }
}

// The separator a hint is written with.
char HintSeparator(const std::string& name, bool isQpx) {
    if (isQpx) return '\\';
    size_t at = name.find_first_of("\\/");
    return at == std::string::npos ? '/' : name[at];
}

std::string MovedHint(TState& h, const std::string& playlistFolder, uint32_t file, char separator) {
    std::vector<std::string> from = PartsOf(playlistFolder);
    std::vector<std::string> to = PartsOf(IndexedText(h, h.Index.Folders[FolderOfFile(h, file)]));
    size_t common = CommonParts(from, to);
    std::string hint;
    for (size_t k = common; k < from.size(); ++k) hint += std::string("..") + separator;
    for (size_t k = common; k < to.size(); ++k) hint += to[k] + separator;
    return hint + IndexedText(h, file);
}

}  // namespace

THints::THints(TKeptListings& kept) : State(std::make_unique<TState>(kept)) {}

THints::~THints() = default;

void SetHintTarget(THints& hints, const std::string& targetPath) {
    // What was indexed and found under another target names nothing of this one.
    if (!hints.State->HintTarget.empty()) hints.State = std::make_unique<TState>(hints.State->Kept);
    TState& h = *hints.State;
    h.HintTarget = WithTrailingSeparator(targetPath);
}

void HintsForMissing(THints& index, const TPlaylistPlace& place, const std::string& name, bool isQpx,
                     std::vector<std::string>& hints, TBestHint* best) {
    TState& h = *index.State;
    hints.clear();
    if (best != nullptr) *best = TBestHint{};
    if (h.HintTarget.empty() || name.empty() || name.find('\0') != std::string::npos) return;
    std::string translated;
    const std::string& system = SystemFormOf(name, translated);
    size_t leafStart = LeafStart(system);
    const std::string leaf = system.substr(leafStart);
    if (leaf.empty() || leaf == "." || leaf == "..") return;
    // The entry's folder, made absolute by its spelling: one outside the target is not read.
    std::string entryFolder = place.FolderPath;
    if (leafStart > 0)
        entryFolder = WithTrailingSeparator(AbsolutePathFrom(system.substr(0, leafStart), place.FolderPath));
    bool inTarget = StartsWithFolded(entryFolder, h.HintTarget);
    std::string relative = inTarget ? entryFolder.substr(h.HintTarget.size()) : std::string();
    std::string playlistFolder;
    bool playlistInTarget = StartsWithFolded(place.FolderPath, h.HintTarget);
    if (playlistInTarget) playlistFolder = place.FolderPath.substr(h.HintTarget.size());

    std::vector<TCandidate> candidates;
    const TListing* listing = nullptr;
    if (inTarget) {
        listing = EntryFolderListing(h, place, relative, entryFolder == place.FolderPath);
        if (listing != nullptr) AddFolderCandidates(h, *listing, leaf, candidates);
    }
    if (playlistInTarget)
        AddMovedCandidates(h, playlistFolder, inTarget ? relative : std::string(1, '\0'), leaf, candidates);

    std::stable_sort(candidates.begin(), candidates.end(), [&h](const TCandidate& a, const TCandidate& b) {
        if (a.Class != b.Class) return a.Class < b.Class;
        if (a.Distance != b.Distance) return a.Distance < b.Distance;
        if (a.Class != HkMoved) return a.Order < b.Order;
        // Every moved candidate has the entry's name but for ASCII case: the walk's order is
        // the order of their folders, then of their names.
        uint32_t fileA = KeyedFile(h, a.Order), fileB = KeyedFile(h, b.Order);
        const char* folderA = IndexedText(h, h.Index.Folders[FolderOfFile(h, fileA)]);
        const char* folderB = IndexedText(h, h.Index.Folders[FolderOfFile(h, fileB)]);
        if (std::strcmp(folderA, folderB) != 0) return CompareInWalkOrder(folderA, folderB) < 0;
        return CompareInWalkOrder(IndexedText(h, fileA), IndexedText(h, fileB)) < 0;
    });
    char separator = HintSeparator(name, isQpx);
    const std::string written = name.substr(0, leafStart);
    auto hintOf = [&](const TCandidate& candidate) {
        if (candidate.Class == HkMoved) return MovedHint(h, playlistFolder, KeyedFile(h, candidate.Order), separator);
        return written + ListedName(*listing, candidate.Order);
    };
    const TCandidate* first = nullptr;
    for (const TCandidate& candidate : candidates) {
        if (hints.size() == MostHints) break;
        std::string hint = hintOf(candidate);
        if (std::find(hints.begin(), hints.end(), hint) != hints.end()) continue;
        hints.push_back(hint);
        if (first == nullptr) first = &candidate;
    }
    if (best == nullptr || first == nullptr) return;
    best->Name = hints.front();
    best->Kind = first->Class;
    // The first other name found, among all of them: whether one stands alone, or nearest,
    // needs the candidates past those shown too.
    const TCandidate* second = nullptr;
    for (const TCandidate& candidate : candidates)
        if (&candidate != first && hintOf(candidate) != best->Name) {
            second = &candidate;
            break;
        }
    best->Alone = second == nullptr;
    best->Nearest = best->Alone || first->Class != second->Class || first->Distance < second->Distance;
}

namespace {

size_t Grown(size_t size, size_t capacity) {
    return size < capacity ? capacity : std::max<size_t>(1, capacity * 2);
}

size_t IndexBytes(const TState& h, size_t blocks, size_t blockSlots, size_t folders, size_t files, size_t lastFolder) {
    return blocks * IndexBlockSize + blockSlots * sizeof(h.Index.Blocks[0]) + (folders + files) * sizeof(uint32_t) +
           lastFolder + h.Index.Keyed.capacity() * sizeof(uint64_t);
}

// What HintIndexBytes would be after a file of a name of `length` bytes is added, in a new
// folder of `folderLength` bytes or the last one: more by a whole block when the name starts a
// new one. Vectors at least double when they grow; a string may take its length and a little
// more.
size_t IndexBytesAfter(TState& h, bool newFolder, size_t folderLength, size_t length) {
    size_t need = 4 + length + 1 + (newFolder ? folderLength + 1 : 0);
    size_t blocks = h.Index.Blocks.size(), blockSlots = h.Index.Blocks.capacity();
    if (h.Index.LastUsed + need > IndexBlockSize) {
        blocks += 1 + (newFolder ? 1 : 0);
        blockSlots = Grown(h.Index.Blocks.size() + 1, Grown(h.Index.Blocks.size(), blockSlots));
    }
    size_t folders = newFolder ? Grown(h.Index.Folders.size(), h.Index.Folders.capacity()) : h.Index.Folders.capacity();
    size_t lastFolder =
        newFolder ? std::max(h.Index.LastFolder.capacity(), 2 * folderLength + 16) : h.Index.LastFolder.capacity();
    return IndexBytes(h, blocks, blockSlots, folders, Grown(h.Index.Files.size(), h.Index.Files.capacity()),
                      lastFolder);
}

}  // namespace

size_t HintIndexFiles(const THints& hints) {
    const TState& h = *hints.State;
    return h.Index.Files.size() + h.Index.Keyed.size();
}

size_t HintIndexBytes(const THints& hints) {
    const TState& h = *hints.State;
    return IndexBytes(h, h.Index.Blocks.size(), h.Index.Blocks.capacity(), h.Index.Folders.capacity(),
                      h.Index.Files.capacity(), h.Index.LastFolder.capacity());
}

bool AddIndexedFileWithin(THints& hints, const std::string& relativeFolder, const char* name, size_t length,
                          size_t mostBytes) {
    TState& h = *hints.State;
    size_t stem = ExtensionStart(name, length);
    if (!IsMusicExtension(name + stem, length - stem)) return true;
    bool newFolder = !h.Index.HaveLastFolder || relativeFolder != h.Index.LastFolder;
    size_t before = HintIndexBytes(hints);
    size_t after = IndexBytesAfter(h, newFolder, relativeFolder.size(), length);
    if (after > before && after > mostBytes) return false;
    if (newFolder) {
        uint32_t folder = 0;
        if (h.Index.Folders.size() >= UINT32_MAX ||
            !Store(h, nullptr, 0, relativeFolder.data(), relativeFolder.size(), folder))
            return true;
        h.Index.Folders.push_back(folder);
        h.Index.LastFolder = relativeFolder;
        h.Index.HaveLastFolder = true;
    }
    uint32_t hash = FoldedNameHash(name, length);
    uint32_t file = 0;
    if (!Store(h, &hash, sizeof hash, name, length, file)) return true;
    h.Index.Files.push_back(file);
    return true;
}
