#include "hintindex.h"

#include "../checker/hints.h"
#include "../files/listings.h"
#include "../files/output.h"
#include "folderwalk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// What the pass keeps of one folder, beside the walker's record of it.
struct TIndexFrame {
    std::string Pending;          // the entries still to visit: per entry its TEntryType as one byte, name, NUL
    std::vector<uint32_t> Order;  // where each pending entry starts, in the walk's order, when not read so
    size_t Next = 0;              // in Pending, or in Order when it is filled
};

bool HasPending(const TIndexFrame& frame) {
    return frame.Order.empty() ? frame.Next < frame.Pending.size() : frame.Next < frame.Order.size();
}

// Takes the next pending entry.
TEntryType NextPending(TIndexFrame& frame, std::string& name) {
    size_t start = frame.Order.empty() ? frame.Next : frame.Order[frame.Next];
    name = frame.Pending.c_str() + start + 1;
    frame.Next = frame.Order.empty() ? frame.Next + name.size() + 2 : frame.Next + 1;
    return static_cast<TEntryType>(frame.Pending[start]);
}

// Puts the pending entries of a folder read as it came in the walk's order (listings.h), so
// that the pass lists the folders below in the order the walk comes to them: the listings it
// keeps are then the walk's next ones, and the walk drops those it has done with first.
void SortPending(TIndexFrame& frame) {
    // The system's order is the walk's where it folds case; a folder past 4 GiB of names stays
    // as read.
    if (!PlatformNamesAreCaseSensitive || frame.Pending.size() > UINT32_MAX) return;
    for (size_t at = 0; at < frame.Pending.size(); at += std::strlen(frame.Pending.c_str() + at + 1) + 2)
        frame.Order.push_back(static_cast<uint32_t>(at));
    const char* pending = frame.Pending.c_str();
    std::sort(frame.Order.begin(), frame.Order.end(),
              [pending](uint32_t a, uint32_t b) { return CompareInWalkOrder(pending + a + 1, pending + b + 1) < 0; });
}

struct TPass {
    TPass(TKeptListings& kept, THints& hints) : Kept(kept), Hints(hints) {}
    TKeptListings& Kept;  // where the listings read are kept for the walk
    THints& Hints;        // where the files found are indexed
    // The folders from the target down, by the walk's rules; the path is below the target, with
    // a trailing separator.
    TFolderWalk Walker;
    std::vector<TIndexFrame> Frames;  // beside the walker's, one for each
    size_t Listed = 0;                // folders listed whole
    size_t MostFolders = 0;
    size_t MostBytes = 0;
    bool Full = false;
};

// Adds a file to the index unless it would pass the bound, which then ends the pass.
void AddFile(TPass& pass, const char* name, size_t length) {
    if (pass.Full) return;
    if (AddIndexedFileWithin(pass.Hints, pass.Walker.Path, name, length, pass.MostBytes)) return;
    pass.Full = true;
    StopFolderWalk(pass.Walker);
}

// A listed entry: a file goes to the index, anything else is visited after the folder's files.
void AddEntry(TPass& pass, TIndexFrame& frame, const char* name, size_t length, TEntryType type) {
    if (type == EtFile) {
        AddFile(pass, name, length);
        return;
    }
    frame.Pending += static_cast<char>(type);
    frame.Pending.append(name, length);
    frame.Pending += '\0';
}

struct TReading {
    TPass* Pass;
    TIndexFrame* Frame;
};

void AddReadEntry(void* context, const char* name, size_t length, TEntryType type, int64_t) {
    TReading& reading = *static_cast<TReading*>(context);
    AddEntry(*reading.Pass, *reading.Frame, name, length, type);
}

// Lists the target, open as `handle`, as the walk's top. False when its facts cannot be read.
// The target is read as it comes, since the walk reads it again, and only the entries to visit
// are sorted.
bool StartAtTarget(TPass& pass, TFolderHandle handle) {
    TNodeFacts facts;
    if (PlatformFolderFacts(handle, facts).Outcome != OcOk) return false;
    StartFolderWalk(pass.Walker, handle, "", facts.Id, true);
    pass.Frames.emplace_back();
    TReading reading{&pass, &pass.Frames.back()};
    PlatformReadFolder(handle, "*", AddReadEntry, &reading);
    SortPending(*reading.Frame);
    if (!pass.Full) ++pass.Listed;
    return true;
}

// Lists the subfolder `name` of the deepest folder, open as `handle`, as the walk's new deepest
// unless it was entered before. It is read as the walk reads it, sorted, and kept for the walk
// and the hints while the kept listings have room for it, so that it is not read again. A read
// that fails part way keeps what it gave: hints are made from what could be read.
void EnterSubfolder(TPass& pass, TFolderHandle handle, const std::string& name, bool throughLink) {
    std::unique_ptr<TListing> listing;
    TStatus status = ReadListing(pass.Kept, handle, "*", listing);
    // Nothing read: the folder's facts may be what failed.
    TNodeFacts facts;
    if (status.Outcome != OcOk && ListingSize(*listing) == 0 && PlatformFolderFacts(handle, facts).Outcome != OcOk) {
        PlatformCloseFolder(handle);
        return;
    }
    if (!EnterFolder(pass.Walker, handle, name, listing->Id, throughLink)) return;
    pass.Frames.emplace_back();
    TIndexFrame& frame = pass.Frames.back();
    for (size_t at = 0; at < ListingSize(*listing); ++at) {
        const char* entry = ListedName(*listing, at);
        AddEntry(pass, frame, entry, std::strlen(entry), ListedType(*listing, at));
    }
    if (status.Outcome == OcOk && HasRoomToKeepAhead(pass.Kept, *listing)) KeepListing(pass.Kept, listing);
    if (!pass.Full) ++pass.Listed;
}

// Visits the frame's next pending entry: a folder is entered, a link is asked what it is.
bool VisitNext(void* context, size_t index) {
    TPass& pass = *static_cast<TPass*>(context);
    if (!HasPending(pass.Frames[index])) return false;
    std::string name;
    TEntryType type = NextPending(pass.Frames[index], name);
    TReopenFailure failure;  // said by the walk when it comes there
    if (!EnsureOpen(pass.Walker, index, failure)) return true;
    TFolderHandle folder = pass.Walker.Stack[index].Handle;
    if (type == EtUnknown) {
        TNodeFacts facts;
        if (PlatformQueryName(folder, name, facts).Outcome != OcOk) return true;
        if (facts.Kind == NkFile) {
            AddFile(pass, name.data(), name.size());
            return true;
        }
        if (facts.Kind != NkFolder) return true;
    }
    if (pass.Listed >= pass.MostFolders) {
        pass.Full = true;
        StopFolderWalk(pass.Walker);
        return true;
    }
    TFolderHandle handle = FromWorkingFolder;
    if (PlatformOpenFolder(folder, name, handle).Outcome == OcOk) EnterSubfolder(pass, handle, name, type == EtUnknown);
    return true;
}

void Leave(void* context, size_t) {
    static_cast<TPass*>(context)->Frames.pop_back();
}

}  // namespace

void IndexTargetForHints(TKeptListings& kept, THints& hints, TFolderHandle target, const std::string& targetPath) {
    IndexTargetForHints(kept, hints, target, targetPath, MostIndexedFolders, MostIndexedBytes);
}

void IndexTargetForHints(TKeptListings& kept, THints& hints, TFolderHandle target, const std::string& /*targetPath*/,
                         size_t mostFolders, size_t mostBytes) {
    TPass pass(kept, hints);
    pass.MostFolders = mostFolders;
    pass.MostBytes = mostBytes;
    if (mostFolders == 0) {
        pass.Full = true;
    } else if (!StartAtTarget(pass, target)) {
        return;
    }
    WalkFolders(pass.Walker, TFolderVisitor{VisitNext, Leave, &pass});
    if (pass.Full)
        WriteErrorLine("qpxlint: hints limited to the first " + std::to_string(pass.Listed) +
                       (pass.Listed == 1 ? " folder" : " folders"));
}
