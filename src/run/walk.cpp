#include "walk.h"

#include "../checker/checker.h"
#include "../checker/errors.h"
#include "../checker/otherplayers.h"
#include "../fix/fixer.h"
#include "../files/listings.h"
#include "../files/output.h"
#include "../files/paths.h"
#include "folderwalk.h"
#include "readahead.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// What the check's walk keeps of one folder, beside the walker's record of it.
struct TFrame {
    std::unique_ptr<TListing> Own;  // a listing not kept for lookups
    TListing* Listing = nullptr;
    size_t Next = 0;
    size_t Hinted = 0;        // entries before this one have been looked at for read-ahead hints
    size_t Pending = 0;       // playlists hinted after the one checked now
    size_t Ahead = 0;         // with workers: entries before this one have been handed to them
    size_t AheadPending = 0;  // entries handed to them after the one visited now
    // The playlists a worker reads through with the folder's listing: not given again.
    std::string ReadWithListing[PlaylistsReadWithFolder];
    size_t ReadWithListingCount = 0;
};

// The walk's state, made by ScanFolder for its walk.
struct TWalk {
    TWalk(TChecker& checker, const TWalkOptions& options, TReadAhead& ahead)
        : Checker(checker), Options(options), Workers(ahead) {}
    TChecker& Checker;
    const TWalkOptions& Options;
    TReadAhead& Workers;         // reading ahead of the walk, when the run started any
    TFolderWalk Walker;          // the folders from the target down, their path and handles
    std::vector<TFrame> Frames;  // beside the walker's, one for each
    // With workers the entries of a folder after the one visited now are handed to them by
    // their absolute paths (the walk may let the folder's own handle go meanwhile), half a
    // window at a time: waking the workers costs more than most of what they do for one entry.
    std::vector<TAheadWork> AheadWork;
    size_t Unsampled = 0;  // entries not given to the workers since the last sample
    // The frame's folder and those above it for as long as each was entered by its own entry:
    // '..' from each leads to the frame above it. The target's own parent is not known so.
    std::vector<TNodeId> LineageIds;
    std::vector<size_t> LineageEnds;
    TPlaylistAhead Playlist;  // a playlist as a worker read it, for its check
};

void SayFailure(TWalk& walk, const std::string& subject, int code) {
    WriteErrorLine(FailureLine(subject, code));
    NoteFailure(walk.Checker.Tally, IoFailureStatus);
}

// A folder the system will not let us read is skipped, as a drive's "System Volume
// Information" must be; it is said, and does not change the status.
void SayFailureOrDenial(TWalk& walk, const std::string& subject, int code) {
    if (PlatformDeniesAccess(code)) WriteErrorLine(FailureLine(subject, code));
    else SayFailure(walk, subject, code);
}

// Makes sure the frame's folder is open; false, with the failure said, when the way to it or
// the folder changed: the rest of the folder is not walked.
bool EnsureOpen(TWalk& walk, size_t index) {
    TReopenFailure failure;
    if (EnsureOpen(walk.Walker, index, failure)) return true;
    if (failure.Code != 0) {
        SayFailure(walk, FolderSubject(walk.Walker, failure.Index), failure.Code);
    } else {
        // Another folder stands under the name now: what it holds is not walked.
        WriteErrorLine("qpxlint: " + FolderSubject(walk.Walker, failure.Index) +
                       ": folder replaced while it was walked");
        NoteFailure(walk.Checker.Tally, IoFailureStatus);
    }
    return false;
}

// Makes the listing the frame walks: kept for the lookups of playlist entries when it holds
// every name, pinned while the frame lives.
void Adopt(TWalk& walk, TFrame& frame, std::unique_ptr<TListing> listing) {
    frame.Listing = IsAllMask(walk.Options.FileMask) ? KeepListing(walk.Checker.Listings, listing) : nullptr;
    if (frame.Listing == nullptr) {
        frame.Own = std::move(listing);
        frame.Listing = frame.Own.get();
    }
    ++frame.Listing->Pins;
}

void LeaveFrame(void* context, size_t index) {
    TWalk& walk = *static_cast<TWalk*>(context);
    TFrame& frame = walk.Frames[index];
    if (frame.Listing != nullptr) --frame.Listing->Pins;
    walk.Frames.pop_back();
    DropReadAheadUnder(walk.Workers, walk.Walker.Path);
}

// Opens and lists the subfolder `name` as a worker did, when one did: the walk then makes none
// of its calls again. False when the walk must do it itself.
bool TakeListedAhead(TWalk& walk, const std::string& path, TFolderAhead& ahead, std::unique_ptr<TListing>& listing,
                     TListing*& kept, TStatus& status) {
    if (!ReadingAhead(walk.Workers) || !TakeFolderAhead(walk.Workers, path, ahead)) return false;
    if (!ahead.Kept) {
        ListingFromEntries(walk.Checker.Listings, ahead.Entries, walk.Options.FileMask, listing, kept);
        return true;
    }
    // Its kept listing answers unless it has been dropped since.
    const TNodeFacts& facts = ahead.Entries.Facts;
    kept = KeptListing(walk.Checker.Listings, facts.Id, TFolderStamp{facts.Modified, facts.Changed});
    if (kept != nullptr) return true;
    status = ReadListing(walk.Checker.Listings, ahead.Handle, walk.Options.FileMask, facts, listing);
    return true;
}

void EnterSubfolder(TWalk& walk, size_t parent, const std::string& name, bool throughLink) {
    if (!EnsureOpen(walk, parent)) return;
    TFolderHandle handle = FromWorkingFolder;
    std::string subject = walk.Walker.Path + name;
    // A folder that playlists named before the walk came to it may have been listed already.
    std::unique_ptr<TListing> listing;
    TListing* kept = nullptr;
    TStatus status;
    TFolderAhead ahead;
    if (TakeListedAhead(walk, subject, ahead, listing, kept, status)) {
        handle = ahead.Handle;
    } else {
        status = PlatformOpenFolder(walk.Walker.Stack[parent].Handle, name, handle);
        if (status.Outcome == OcMissing) return;  // gone since the listing was read
        if (status.Outcome == OcFailed) {
            SayFailureOrDenial(walk, subject, status.Code);
            return;
        }
        status = ReadListingUnlessKept(walk.Checker.Listings, handle, walk.Options.FileMask, listing, kept);
    }
    if (status.Outcome != OcOk) {
        SayFailureOrDenial(walk, subject, status.Code);
        if (ListingSize(*listing) == 0) {
            PlatformCloseFolder(handle);
            return;
        }
    }
    if (!EnterFolder(walk.Walker, handle, name, kept != nullptr ? kept->Id : listing->Id, throughLink)) return;
    walk.Frames.emplace_back();
    TFrame& frame = walk.Frames.back();
    if (kept != nullptr) {
        frame.Listing = kept;
        ++kept->Pins;
        TouchListing(*kept);
    } else {
        Adopt(walk, frame, std::move(listing));
    }
    for (size_t i = 0; i < ahead.ReadWithItCount; ++i) frame.ReadWithListing[i].swap(ahead.ReadWithIt[i]);
    frame.ReadWithListingCount = ahead.ReadWithItCount;
}

// What an entry the listing could not type, or gave no size for, points to. False, with the
// failure said where it matters, when there is nothing to walk or check under the name.
bool Resolve(TWalk& walk, size_t index, const std::string& name, bool isPlaylist, TEntryType& type, int64_t& size) {
    if (!EnsureOpen(walk, index)) return false;
    TNodeFacts facts;
    TStatus status = PlatformQueryName(walk.Walker.Stack[index].Handle, name, facts);
    if (status.Outcome == OcMissing) return false;  // a dangling link, or gone
    if (status.Outcome == OcFailed) {
        // A playlist whose size cannot be read is not an empty one; an entry the listing could
        // not type may be a folder the walk cannot enter, which the system may simply deny.
        if (isPlaylist) SayFailure(walk, walk.Walker.Path + name, status.Code);
        else SayFailureOrDenial(walk, walk.Walker.Path + name, status.Code);
        return false;
    }
    type = facts.Kind == NkFolder ? EtFolder : facts.Kind == NkFile ? EtFile : EtUnknown;
    size = facts.Size;
    return true;
}

// The next playlists of the folder are asked to be read ahead, a few at a time, so that the
// disk works while the checker does. Each entry is looked at once, however long the folder.
const size_t HintedPlaylistsAhead = 4;

void HintAhead(TWalk& walk, size_t index, size_t at) {
    TFrame& frame = walk.Frames[index];
    if (at < frame.Hinted && frame.Pending > 0 && ListedType(*frame.Listing, at) == EtFile) --frame.Pending;  // hinted
    if (frame.Hinted <= at) frame.Hinted = at + 1;
    size_t size = ListingSize(*frame.Listing);
    bool isQpx = false;
    while (frame.Pending < HintedPlaylistsAhead && frame.Hinted < size) {
        size_t next = frame.Hinted++;
        if (ListedType(*frame.Listing, next) != EtFile || ListedSize(*frame.Listing, next) == 0) continue;
        const char* name = ListedName(*frame.Listing, next);
        if (!IsPlaylistName(name, walk.Checker.Options.OtherPlayers, isQpx)) continue;
        PlatformWillRead(walk.Walker.Stack[index].Handle, name);
        ++frame.Pending;
    }
}

// What the workers are given of an entry: a playlist to read through, or a folder the walk
// will enter to list. False for an entry they are not given.
bool AheadKindOf(TWalk& walk, const TListing& listing, size_t at, TAheadKind& kind) {
    TEntryType type = ListedType(listing, at);
    if (type == EtFolder) {
        kind = AkFolder;
        return walk.Options.Recurse;
    }
    bool isQpx = false;
    kind = AkPlaylist;
    return type == EtFile && ListedSize(listing, at) != 0 &&
           IsPlaylistName(ListedName(listing, at), walk.Checker.Options.OtherPlayers, isQpx);
}

// A longer absolute path is more than a system call takes at once on Linux (PATH_MAX): the walk
// goes that deep one folder at a time, workers cannot follow. It also bounds what the queue
// holds whatever the depth.
const size_t LongestPathAhead = 4096;

bool IsReadWithListing(const TFrame& frame, const char* name) {
    for (size_t i = 0; i < frame.ReadWithListingCount; ++i)
        if (frame.ReadWithListing[i] == name) return true;
    return false;
}

void KeepWorkersAhead(TWalk& walk, size_t index, size_t at) {
    TFrame& frame = walk.Frames[index];
    TAheadKind kind = AkPlaylist;
    if (at < frame.Ahead && frame.AheadPending > 0 && AheadKindOf(walk, *frame.Listing, at, kind)) --frame.AheadPending;
    if (frame.Ahead <= at) frame.Ahead = at + 1;
    size_t size = ListingSize(*frame.Listing);
    size_t window = ReadAheadWindow(walk.Workers);
    if (frame.AheadPending > window / 2 || walk.Walker.Path.size() >= LongestPathAhead) return;
    // In a warm archive one entry of each window still goes, as a sample.
    bool sampling = !ReadAheadPaysOff(walk.Workers);
    while (frame.AheadPending < window && frame.Ahead < size) {
        size_t next = frame.Ahead++;
        if (!AheadKindOf(walk, *frame.Listing, next, kind)) continue;
        ++frame.AheadPending;
        if (kind == AkPlaylist && IsReadWithListing(frame, ListedName(*frame.Listing, next))) continue;
        if (sampling && ++walk.Unsampled < window) continue;
        walk.Unsampled = 0;
        std::string path = walk.Walker.Path + ListedName(*frame.Listing, next);
        if (path.size() < LongestPathAhead) walk.AheadWork.push_back(TAheadWork{kind, index + 1, std::move(path)});
    }
    ReadAhead(walk.Workers, walk.AheadWork);
}

TFolderLineage LineageOf(TWalk& walk, size_t index) {
    const std::vector<TWalkedFolder>& folders = walk.Walker.Stack;
    walk.LineageIds.clear();
    size_t top = index;
    for (size_t i = index + 1; i-- > 0;) {
        walk.LineageIds.push_back(folders[i].Id);
        top = i;
        if (folders[i].ThroughLink) break;
    }
    // Each frame's path ends with a separator, which the path below the top leaves out.
    size_t start = folders[top].PathLength;
    walk.LineageEnds.clear();
    for (size_t i = index + 1; i-- > top;) walk.LineageEnds.push_back(i == top ? 0 : folders[i].PathLength - 1 - start);
    TFolderLineage lineage{walk.LineageIds.data(), walk.LineageIds.size()};
    lineage.Below = walk.Walker.Path.data() + start;
    lineage.Ends = walk.LineageEnds.data();
    // With a mask the walk reads its own listings of what the mask takes: none is shared.
    lineage.WalkedBelow = walk.Options.Recurse && IsAllMask(walk.Options.FileMask);
    return lineage;
}

// Whether a worker read the playlist whole, and the file is still the one it read (its
// identity where both know it, its size and its modification time): the check then takes the
// worker's bytes, as it would have read them from the file. What a worker read is taken
// whatever the check does with it, so that it holds no memory ahead.
bool IsStillReadAhead(TWalk& walk, const TPlaylistPlace& place) {
    if (!ReadingAhead(walk.Workers) || !TakePlaylistAhead(walk.Workers, place.FolderPath + place.Name, walk.Playlist))
        return false;
    // A fixer reads the playlist whole itself: no look is spent on bytes it does not take.
    if (walk.Options.Fixer != nullptr) return false;
    TNodeFacts now;
    if (PlatformQueryName(place.Folder, place.Name, now).Outcome != OcOk) return false;
    const TNodeFacts& read = walk.Playlist.Facts;
    bool idsKnown = now.Id != TNodeId{} && read.Id != TNodeId{};
    return now.Kind == NkFile && (!idsKnown || now.Id == read.Id) && now.Size == read.Size &&
           now.Modified.Seconds == read.Modified.Seconds && now.Modified.Nanoseconds == read.Modified.Nanoseconds;
}

void VisitEntry(TWalk& walk, size_t index, size_t at) {
    if (ReadingAhead(walk.Workers)) KeepWorkersAhead(walk, index, at);
    TFrame& frame = walk.Frames[index];
    const char* listed = ListedName(*frame.Listing, at);
    TEntryType type = ListedType(*frame.Listing, at);
    int64_t size = ListedSize(*frame.Listing, at);
    bool isQpx = false;
    bool isPlaylist = IsPlaylistName(listed, walk.Checker.Options.OtherPlayers, isQpx);
    // Most entries of an archive are music files, passed over as listed, with no copy made.
    if (!isPlaylist && !(walk.Options.Recurse && type != EtFile)) return;
    const std::string name = listed;
    bool listedFolder = type == EtFolder;
    if (type == EtUnknown && (walk.Options.Recurse || isPlaylist)) {
        if (!Resolve(walk, index, name, isPlaylist, type, size)) return;
    }
    if (type == EtFolder) {
        if (walk.Options.Recurse) EnterSubfolder(walk, index, name, !listedFolder);
        return;
    }
    if (!isPlaylist || type != EtFile || size == 0) return;
    if (!EnsureOpen(walk, index)) return;
    if (!ReadingAhead(walk.Workers)) HintAhead(walk, index, at);
    else if (IsAllMask(walk.Options.FileMask)) KeepFoldersAhead(walk.Workers, walk.Checker.Listings);
    TPlaylistPlace place;
    place.Folder = walk.Walker.Stack[index].Handle;
    place.FolderPath = walk.Walker.Path;
    place.Name = name;
    place.Listing = walk.Frames[index].Listing->Kept ? walk.Frames[index].Listing : nullptr;
    place.Lineage = LineageOf(walk, index);
    place.MayBeEmpty = size < 0;
    bool readAhead = IsStillReadAhead(walk, place);
    // A check that ends the run ends the walk too: its folders are let go on the way out.
    if (CheckOrFixPlaylist(walk.Checker, walk.Options.Fixer, place, isQpx,
                           readAhead ? &walk.Playlist.Bytes : nullptr) == VdQuit)
        StopFolderWalk(walk.Walker);
}

bool VisitNextEntry(void* context, size_t index) {
    TWalk& walk = *static_cast<TWalk*>(context);
    TFrame& frame = walk.Frames[index];
    if (frame.Next >= ListingSize(*frame.Listing)) return false;
    VisitEntry(walk, index, frame.Next++);
    return true;
}

}  // namespace

TVerdict CheckOrFixPlaylist(TChecker& checker, TFixer* fixer, const TPlaylistPlace& place, bool isQpx,
                            const std::string* readAhead) {
    if (fixer != nullptr) return FixPlaylist(*fixer, checker, place, isQpx);
    return CheckPlaylist(checker, place, isQpx, readAhead);
}

bool IsPlaylistName(const std::string& name, bool otherPlayers) {
    bool isQpx = false;
    return IsPlaylistName(name, otherPlayers, isQpx);
}

bool IsPlaylistName(const std::string& name, bool otherPlayers, bool& isQpx) {
    return IsPlaylistName(name.data(), name.size(), otherPlayers, isQpx);
}

bool IsPlaylistName(const char* name, bool otherPlayers, bool& isQpx) {
    return IsPlaylistName(name, std::strlen(name), otherPlayers, isQpx);
}

bool IsPlaylistName(const char* name, size_t length, bool otherPlayers, bool& isQpx) {
    isQpx = false;
    // Most names of an archive cannot be a playlist's, told by their fourth-last byte (the
    // fifth-last for ".m3u8") and their last.
    if (length < 4) return false;
    char last = name[length - 1];
    bool four = name[length - 4] == '.' && (last == 'x' || last == 'X' || last == 'u' || last == 'U');
    bool five = otherPlayers && length >= 5 && name[length - 5] == '.' && last == '8';
    if (!four && !five) return false;
    isQpx = four && HasExtension(name, length, ".QPX");
    return isQpx || (four && HasExtension(name, length, ".M3U")) || (five && HasExtension(name, length, ".M3U8"));
}

TStatus ScanFolder(TChecker& checker, const TWalkOptions& options, TReadAhead& ahead, TFolderHandle folder,
                   const std::string& path) {
    TWalk walk(checker, options, ahead);
    std::unique_ptr<TListing> listing;
    TStatus status = ReadListing(checker.Listings, folder, options.FileMask, listing);
    if (status.Outcome != OcOk && ListingSize(*listing) == 0) {
        PlatformCloseFolder(folder);
        return status;
    }
    if (status.Outcome != OcOk) SayFailure(walk, path, status.Code);
    StartFolderWalk(walk.Walker, folder, WithTrailingSeparator(path), listing->Id, false);
    walk.Frames.emplace_back();
    Adopt(walk, walk.Frames.back(), std::move(listing));
    // What the workers learn of the names playlists give answers the check's questions first.
    checker.Facts.Ahead = FactsAheadOf(ahead);
    WalkFolders(walk.Walker, TFolderVisitor{VisitNextEntry, LeaveFrame, &walk});
    checker.Facts.Ahead = TFactsAhead{};
    return TStatus{};
}
