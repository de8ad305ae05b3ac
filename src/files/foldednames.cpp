#include "foldednames.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// What the look at a folder part told, for every base that leads to the folder alike: the
// key is the top of the base's lineage and the path from there down to the folder, through
// the lineage as far as the part goes up it, then by the part's own names. So every base of
// the lineage that names the folder, and the walk's playlists in the folder itself, find one
// key. A listing kept of the folder then answers for it from every such base without a look
// per base: a run answers for an archive as each folder was when the run first read it.
struct TSharedLook {
    TNodeId Id;
    TFolderStamp Stamp;
    uint32_t QueriesWorthListing = 0;
    bool Below = false;   // the part goes down from the walk's folders: the walk lists it too
    bool Unkept = false;  // a listing read of it could not be kept (changing, unreadable)
};
using TSharedKey = std::pair<TNodeId, std::string>;
// Found by hashing: the keys of one archive share long beginnings ("Genre 01/Artist 07/..."),
// which an ordered search compares again at every step.
struct TSharedKeyHash {
    size_t operator()(const TSharedKey& key) const {
        uint64_t hash = std::hash<std::string_view>{}(key.second);
        for (uint64_t part : {key.first.Volume, key.first.NodeHigh, key.first.Node})
            hash = (hash ^ part) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(hash ^ (hash >> 32));
    }
};
const size_t SharedLooksMost = 4096;
// Their memory, keys included, about: the keys of a deep walk are long.
const size_t SharedLooksBytesMost = size_t{1} << 20;

// What is known of a folder part of names ('', 'sub', '../other', '/music') from the base
// folder. Forgotten when the base changes.
struct TFolderMemo {
    std::string Key;
    bool Searchable = false;  // a folder in which the system looks names up, by this route
    bool Unlistable = false;  // its listing cannot be read or kept
    // The system's code when the look at the folder, or the read of its listing, failed for
    // another reason than the folder's absence: its names can then not be told by folding.
    int FailedCode = 0;
    TNodeId Id;
    TFolderStamp Stamp;
    TListing* Listing = nullptr;  // its complete listing, when one is kept or read just now
    // A listing read while the folder may still change within its stamp's tick: it answers
    // for this base only, and is never kept for later ones.
    std::unique_ptr<TListing> Racy;
    uint32_t Queries = 0;  // names in it asked of the system from this base, when not counted below
    uint32_t QueriesWorthListing = 0;
    TSharedLook* Shared = nullptr;  // what other bases learn of the folder from this one
    // The folder opened by the look, with its facts, until its listing is read or not.
    bool Open = false;
    TFolderHandle Handle = FromWorkingFolder;
    TNodeFacts Facts;
};
}  // namespace

// What the lookups of a run know of folders.
struct TFoldedNames::TState {
    explicit TState(TKeptListings& kept) : Kept(kept) {}
    TKeptListings& Kept;
    TFolderHandle NameBase = FromWorkingFolder;
    std::unordered_map<TSharedKey, TSharedLook, TSharedKeyHash> SharedLooks;
    size_t SharedLooksBytes = 0;
    TSharedKey AskedKey;           // the key of the part asked about last: its storage serves every part
    std::vector<TNodeId> Lineage;  // of the base, as SetNameBase was given it
    std::string LineageBelow;      // the path from its top down to the base, in slashes
    std::vector<size_t> LineageEnds;
    bool WalkedBelow = false;
    // The first MemoCount are the base's; those after it keep their storage for the next base.
    std::vector<TFolderMemo> FolderMemos;
    size_t MemoCount = 0;
    size_t LastMemo = 0;  // the one found last
    // Names asked of the system per folder, over the whole run: archives whose playlists name
    // a few tunes each of many neighbouring folders reach a folder's worth only together.
    std::map<TNodeId, uint32_t> FolderQueries;
};

namespace {

using TState = TFoldedNames::TState;

size_t SharedLookBytes(const TSharedKey& key) {
    return sizeof(TSharedKey) + sizeof(TSharedLook) + 4 * sizeof(void*) + key.second.size();
}

// Shares a look, unless that would take the shared ones past their bounds: null then.
TSharedLook* ShareLook(TState& s, const TSharedKey& key, const TSharedLook& look) {
    size_t bytes = SharedLookBytes(key);
    if (s.SharedLooks.size() >= SharedLooksMost || s.SharedLooksBytes + bytes > SharedLooksBytesMost) return nullptr;
    auto [at, added] = s.SharedLooks.emplace(key, look);
    if (added) s.SharedLooksBytes += bytes;
    return &at->second;
}

// At a new base: what was shared is forgotten once it fills a bound, so that later bases
// share again.
void ForgetSharedLooksWhenFull(TState& s) {
    if (s.SharedLooks.size() < SharedLooksMost && s.SharedLooksBytes < SharedLooksBytesMost / 4 * 3) return;
    s.SharedLooks.clear();
    s.SharedLooksBytes = 0;
}

const size_t FolderMemosMost = 32;

// A memo for a new folder part. When there are too many, the base's memos are forgotten.
TFolderMemo& NewMemo(TState& s) {
    if (s.MemoCount >= FolderMemosMost) s.MemoCount = 0;
    if (s.MemoCount == s.FolderMemos.size()) s.FolderMemos.emplace_back();
    TFolderMemo& memo = s.FolderMemos[s.MemoCount++];
    std::string key = std::move(memo.Key);
    memo = TFolderMemo{};
    memo.Key = std::move(key);
    return memo;
}

const size_t FolderQueriesMost = 4096;

// The count of names asked in a memo's folder: the run's where it is kept, else the memo's.
uint32_t& QueriesOf(TState& s, TFolderMemo& memo) {
    auto found = s.FolderQueries.find(memo.Id);
    if (found != s.FolderQueries.end()) return found->second;
    if (s.FolderQueries.size() >= FolderQueriesMost) return memo.Queries;
    return s.FolderQueries[memo.Id];
}

// A listing costs a few calls (open, facts, a read or two, close), then about a third of a
// query per name, and a folder's recorded size is near 48 bytes per name. Its first block
// is no measure (ext4 records every small folder as 4096 bytes): it counts as the few calls.
const int64_t FewCalls = 4;

uint32_t QueriesWorthListingOf(int64_t folderSize) {
    const int64_t FirstBlock = 4096;
    int64_t names = std::max<int64_t>(0, folderSize - FirstBlock) / 128;
    return static_cast<uint32_t>(std::min<int64_t>(FewCalls + names, UINT32_MAX));
}

void ForgetListingInMemos(TState& s, const TListing* dropped) {
    for (size_t i = 0; i < s.MemoCount; ++i)
        if (s.FolderMemos[i].Listing == dropped) s.FolderMemos[i].Listing = nullptr;
}

// Where the system's separator is the backslash (Windows), the slash separates as well.
bool IsSeparator(char c) {
    return c == '/' || c == PlatformSeparator;
}

// The key under which bases share what a folder part told: only for a part that goes up
// the base's lineage ('..' at its start, no further than the lineage reaches) and then down by
// plain names; `down` tells whether it goes below the lineage. A root, a drive, '.' or '..'
// further on, or an empty name between separators leave the part to each base.
bool SharedKeyOf(TState& s, const std::string& part, TSharedKey& key, bool& down) {
    size_t up = 0, at = 0;
    while (at + 2 <= part.size() && part[at] == '.' && part[at + 1] == '.' &&
           (at + 2 == part.size() || IsSeparator(part[at + 2]))) {
        ++up;
        at = std::min(at + 3, part.size());
    }
    if (up >= s.Lineage.size()) return false;
    key.first = s.Lineage.back();
    key.second.assign(s.LineageBelow, 0, s.LineageEnds[up]);
    down = at < part.size();
    for (size_t start = at; start < part.size();) {
        size_t end = start;
        while (end < part.size() && !IsSeparator(part[end])) ++end;
        size_t length = end - start;
        if (length == 0 || (part[start] == '.' && (length == 1 || (length == 2 && part[start + 1] == '.'))))
            return false;
        if (PlatformHasDrives && std::memchr(part.data() + start, ':', length) != nullptr) return false;
        if (!key.second.empty()) key.second += '/';
        key.second.append(part, start, length);
        start = end + 1;
    }
    return true;
}

// The memo of a folder part as written. Trailing separators and a lone "." are dropped: they
// name the same folder.
TFolderMemo& FolderMemoOf(TState& s, const char* text, size_t length) {
    while (length > 1 && IsSeparator(text[length - 1])) --length;
    if (length == 1 && text[0] == '.') length = 0;
    // The parts one playlist names differ mostly at their ends ("Album 01", "Album 02").
    auto isKey = [text, length](const TFolderMemo& memo) {
        return memo.Key.size() == length && (length == 0 || (memo.Key.back() == text[length - 1] &&
                                                             std::memcmp(memo.Key.data(), text, length) == 0));
    };
    // A playlist's entries come folder by folder, mostly.
    if (s.LastMemo < s.MemoCount && isKey(s.FolderMemos[s.LastMemo])) return s.FolderMemos[s.LastMemo];
    for (size_t i = 0; i < s.MemoCount; ++i) {
        if (!isKey(s.FolderMemos[i])) continue;
        s.LastMemo = i;
        return s.FolderMemos[i];
    }
    TFolderMemo& memo = NewMemo(s);
    s.LastMemo = s.MemoCount - 1;
    memo.Key.assign(text, length);
    TSharedKey& key = s.AskedKey;
    bool down = false;
    bool shareable = SharedKeyOf(s, memo.Key, key, down);
    if (shareable) {
        auto found = s.SharedLooks.find(key);
        if (found != s.SharedLooks.end()) {
            memo.Searchable = true;
            memo.Id = found->second.Id;
            memo.Stamp = found->second.Stamp;
            memo.Listing = KeptListing(s.Kept, memo.Id, memo.Stamp);
            memo.QueriesWorthListing = found->second.QueriesWorthListing;
            memo.Shared = &found->second;
            return memo;
        }
    }
    // 'folder/.' resolves only where the system may look names up in the folder, so no
    // listing answers for a folder whose names a query would be refused.
    std::string probe = length == 0
                            ? std::string(".")
                            : memo.Key + (IsSeparator(memo.Key.back()) ? "." : std::string(1, PlatformSeparator) + ".");
    TNodeFacts facts;
    bool found = false;
    if (shareable && down && s.WalkedBelow) {
        // A folder the walk lists as well is mostly listed at once: the look opens it, and
        // the listing is read through that handle.
        TFolderHandle folder = FromWorkingFolder;
        TStatus look = PlatformOpenFolder(s.NameBase, probe, folder);
        if (look.Outcome == OcOk) {
            look = PlatformFolderFacts(folder, facts);
            found = look.Outcome == OcOk;
            if (found) {
                memo.Open = true;
                memo.Handle = folder;
                memo.Facts = facts;
            } else {
                PlatformCloseFolder(folder);
            }
        }
        if (look.Outcome == OcFailed) memo.FailedCode = look.Code;
    } else {
        TStatus look = PlatformQueryName(s.NameBase, probe, facts);
        if (look.Outcome == OcFailed) memo.FailedCode = look.Code;
        found = look.Outcome == OcOk && facts.Kind == NkFolder;
    }
    if (found) {
        memo.Searchable = true;
        memo.Id = facts.Id;
        memo.Stamp = TFolderStamp{facts.Modified, facts.Changed};
        memo.Listing = KeptListing(s.Kept, memo.Id, memo.Stamp);
        // Read once the queries it would spare match its cost.
        memo.QueriesWorthListing = QueriesWorthListingOf(facts.Size);
        if (shareable)
            memo.Shared = ShareLook(s, key, TSharedLook{memo.Id, memo.Stamp, memo.QueriesWorthListing, down});
    }
    return memo;
}

void CloseLookHandle(TFolderMemo& memo) {
    if (!memo.Open) return;
    PlatformCloseFolder(memo.Handle);
    memo.Open = false;
}

TListing* ReadListingOf(TState& s, TFolderMemo& memo, bool needed);

// The complete listing of a memo's folder: one kept already, or read now when `needed` or
// when enough of its names have been asked about. Null when there is none. A handle the look
// left open is closed here, used or not.
TListing* ListingOf(TState& s, TFolderMemo& memo, bool needed) {
    TListing* listing = ReadListingOf(s, memo, needed);
    CloseLookHandle(memo);
    return listing;
}

TListing* ReadListingOf(TState& s, TFolderMemo& memo, bool needed) {
    if (memo.Listing != nullptr) {
        TouchListing(*memo.Listing);
        return memo.Listing;
    }
    if (!memo.Searchable || memo.Unlistable) return nullptr;
    memo.Listing = KeptListing(s.Kept, memo.Id, memo.Stamp);
    if (memo.Listing != nullptr) return memo.Listing;
    // A small folder below the walk's own is read by the walk anyway: read now, its listing
    // is the walk's when it gets there, unless it could not be kept. A large one might be
    // dropped from the kept listings before the walk comes, and be read twice.
    if (memo.Shared != nullptr && memo.Shared->Below && !memo.Shared->Unkept && s.WalkedBelow &&
        memo.QueriesWorthListing <= 2 * FewCalls)
        needed = true;
    if (!needed && ++QueriesOf(s, memo) < memo.QueriesWorthListing) return nullptr;
    std::unique_ptr<TListing> listing;
    TStatus status;
    if (memo.Open) {
        status = ReadListing(s.Kept, memo.Handle, "*", memo.Facts, listing);
        CloseLookHandle(memo);
    } else {
        TFolderHandle folder = FromWorkingFolder;
        status = PlatformOpenFolder(s.NameBase, memo.Key, folder);
        if (status.Outcome == OcOk) {
            status = ReadListing(s.Kept, folder, "*", listing);
            PlatformCloseFolder(folder);
        }
    }
    if (status.Outcome == OcFailed) memo.FailedCode = status.Code;
    bool read = status.Outcome == OcOk;
    // A listing of another folder than the one the memo found (opened again by name), or one
    // missing names because its read failed, must not answer.
    if (read && listing->Id == memo.Id) {
        memo.Listing = KeepListing(s.Kept, listing);
        // Changed since the look: the other bases find the listing by its own stamp.
        if (memo.Listing != nullptr && memo.Shared != nullptr) memo.Shared->Stamp = memo.Listing->Stamp;
        if (memo.Listing == nullptr && listing->Racy) {
            memo.Racy = std::move(listing);
            memo.Listing = memo.Racy.get();
        }
    }
    if (memo.Listing == nullptr) memo.Unlistable = true;
    if (memo.Shared != nullptr && (memo.Listing == nullptr || memo.Listing == memo.Racy.get()))
        memo.Shared->Unkept = true;
    // A listing that could not be kept must be earned again, so that later bases naming one
    // name in the folder pay one query for it, not a listing.
    if (memo.Listing == nullptr || memo.Listing == memo.Racy.get()) QueriesOf(s, memo) = 0;
    return memo.Listing;
}

// Longer names are left to the system, which knows its own limits.
const size_t LongestFoldedName = 4096;
const size_t LongestListedName = 1024;

// Resolves `name` component by component, each matching a folder entry under ASCII case
// folding: the exact spelling when it exists, else the first folded match in the walk's order.
// Missing when a part matches none; failed when a folder on the way could not be looked at or
// listed.
TStatus FoldedPath(TState& s, const std::string& name, std::string& resolved) {
    const TStatus missing{OcMissing, 0};
    if (name.size() > LongestFoldedName) return missing;
    resolved = name[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (!part.empty()) {
            if (part != "." && part != "..") {
                TFolderMemo& memo = FolderMemoOf(s, resolved.data(), resolved.size());
                TListing* listing = ListingOf(s, memo, true);
                if (listing == nullptr) return memo.FailedCode != 0 ? TStatus{OcFailed, memo.FailedCode} : missing;
                int64_t at = FindName(*listing, part.data(), part.size(), true);
                if (at < 0) return missing;
                part = ListedName(*listing, static_cast<size_t>(at));
            }
            if (!resolved.empty() && resolved.back() != '/') resolved += '/';
            resolved += part;
        }
        start = end + 1;
    }
    if (!resolved.empty() && resolved.back() != '/' && name.back() == '/') resolved += '/';
    return resolved.empty() ? missing : TStatus{};
}

void ForgetDroppedListing(void* names, const TListing* dropped) {
    ForgetListingInMemos(*static_cast<TState*>(names), dropped);
}

}  // namespace

TFoldedNames::TFoldedNames(TKeptListings& kept) : State(std::make_unique<TState>(kept)) {
    kept.DropHandler = ForgetDroppedListing;
    kept.DropContext = State.get();
}

TFoldedNames::~TFoldedNames() {
    if (State->Kept.DropContext == State.get()) State->Kept.DropHandler = nullptr;
}

void SetNameBase(TFoldedNames& names, TFolderHandle base, TListing* listing, const TFolderLineage& lineage) {
    TState& s = *names.State;
    s.NameBase = base;
    s.MemoCount = 0;  // relative folder names now mean other folders
    s.Lineage.assign(lineage.Ids, lineage.Ids + lineage.Count);
    s.LineageEnds.clear();
    s.LineageBelow.clear();
    if (lineage.Count > 0) {
        s.LineageEnds.assign(lineage.Ends, lineage.Ends + lineage.Count);
        s.LineageBelow.assign(lineage.Below, lineage.Ends[0]);
        std::replace(s.LineageBelow.begin(), s.LineageBelow.end(), PlatformSeparator, '/');
    }
    s.WalkedBelow = lineage.WalkedBelow;
    ForgetSharedLooksWhenFull(s);
    if (listing == nullptr || !listing->Kept) return;
    TFolderMemo& memo = NewMemo(s);
    memo.Key.clear();
    memo.Searchable = true;
    memo.Id = listing->Id;
    memo.Stamp = listing->Stamp;
    memo.Listing = listing;
    // What the walk read of the base answers for it from the other folders of the lineage as
    // well, as a look at it would: a playlist opened in it shows that names are looked up in it
    // (one that cannot be opened ends the run). The walk has been in it: no listing of it is
    // read ahead.
    if (!s.Lineage.empty())
        ShareLook(s, TSharedKey{s.Lineage.back(), s.LineageBelow},
                  TSharedLook{memo.Id, memo.Stamp, QueriesWorthListingOf(listing->RecordedSize), false});
}

TStatus QueryFoldedName(TFoldedNames& names, const std::string& name, TNodeFacts& facts) {
    TState& s = *names.State;
    TStatus status = PlatformQueryName(s.NameBase, name, facts);
    if (status.Outcome != OcMissing || !PlatformNamesAreCaseSensitive) return status;
    std::string resolved;
    TStatus folding = FoldedPath(s, name, resolved);
    if (folding.Outcome != OcOk) return folding.Outcome == OcFailed ? folding : status;
    if (resolved == name) return status;
    TStatus folded = PlatformQueryName(s.NameBase, resolved, facts);
    return folded.Outcome == OcMissing ? status : folded;
}

int ListedAnswer(TFoldedNames& names, const std::string& name, int64_t& size) {
    TState& s = *names.State;
    size = -1;
    if (name.size() > LongestListedName) return -1;
    bool shaped = !PlatformNamesAreCaseSensitive;
    if (shaped && name.find(':') != std::string::npos) return -1;
    // Most entries name a file beside the playlist: a vectorised search tells those at once.
    size_t slash = shaped                                                  ? name.find_last_of("/\\")
                   : std::memchr(name.data(), '/', name.size()) == nullptr ? std::string::npos
                                                                           : name.rfind('/');
    size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    size_t length = name.size() - leaf;
    const char* part = name.data() + leaf;
    if (length == 0 || (part[0] == '.' && (length == 1 || (length == 2 && part[1] == '.')))) return -1;
    if (shaped && (part[length - 1] == '.' || part[length - 1] == ' ')) return -1;
    TListing* listing = ListingOf(s, FolderMemoOf(s, name.data(), leaf), false);
    if (listing == nullptr) return -1;
    int64_t at = FindName(*listing, part, length, false);
    if (at < 0) return -1;
    TEntryType type = ListedType(*listing, static_cast<size_t>(at));
    if (type == EtFile) size = ListedSize(*listing, static_cast<size_t>(at));
    return type == EtFile ? 1 : type == EtFolder ? 0 : -1;
}
