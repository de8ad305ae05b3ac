#include "hintindex.h"

#include "../checker/hints.h"
#include "../files/listings.h"
#include "../files/output.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Folders held open below the target, the deepest ones; the others are opened again by name.
const size_t MostOpenFolders = 8;

// One folder of the pass, from the target down to the folder listed now.
struct TIndexFrame {
    size_t PathLength = 0;  // of the pass's path up to this folder, its trailing separator included
    size_t NameStart = 0;   // where the folder's own name starts in that path
    TFolderHandle Handle = FromWorkingFolder;
    bool Open = false;
    TNodeId Id;
    std::string Pending;          // the entries still to visit: per entry its TEntryType as one byte, name, NUL
    std::vector<uint32_t> Order;  // where each pending entry starts, in the walk's order, when not read so
    size_t Next = 0;              // in Pending, or in Order when it is filled
};

bool HasPending(const TIndexFrame& frame) {
    return frame.Order.empty() ? frame.Next < frame.Pending.size() : frame.Next < frame.Order.size();
}

void SkipPending(TIndexFrame& frame) {
    frame.Next = frame.Order.empty() ? frame.Pending.size() : frame.Order.size();
}

// Takes the next pending entry.
TEntryType NextPending(TIndexFrame& frame, std::string& name) {
    size_t start = frame.Order.empty() ? frame.Next : frame.Order[frame.Next];
    name = frame.Pending.c_str() + start + 1;
    frame.Next = frame.Order.empty() ? frame.Next + name.size() + 2 : frame.Next + 1;
    return static_cast<TEntryType>(frame.Pending[start]);
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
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
    std::sort(frame.Order.begin(), frame.Order.end(), [pending](uint32_t a, uint32_t b) {
        const char* x = pending + a + 1;
        const char* y = pending + b + 1;
        for (size_t at = 0;; ++at) {
            unsigned char upperX = static_cast<unsigned char>(UpperAscii(x[at]));
            unsigned char upperY = static_cast<unsigned char>(UpperAscii(y[at]));
            if (upperX != upperY) return upperX < upperY;
            if (upperX == 0) break;
        }
        return std::strcmp(x, y) < 0;
    });
}

// The identities of the folders entered, by a 64-bit mix of each: open addressing over a
// power of two, 0 for a free slot. Two folders that mix alike are taken for one, and the
// second is not indexed: a lost hint, never a wrong one.
struct TEnteredFolders {
    std::vector<uint64_t> Slots;
    size_t Count = 0;
};

uint64_t Mix(uint64_t hash, uint64_t value) {
    hash = (hash ^ value) * 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 31);
}

bool Enter(TEnteredFolders& entered, const TNodeId& id) {
    uint64_t key = Mix(Mix(Mix(0x9E3779B97F4A7C15ull, id.Volume), id.NodeHigh), id.Node) | 1;
    if ((entered.Count + 1) * 2 > entered.Slots.size()) {
        std::vector<uint64_t> old;
        old.swap(entered.Slots);
        entered.Slots.assign(old.empty() ? 64 : old.size() * 2, 0);
        size_t mask = entered.Slots.size() - 1;
        for (uint64_t k : old) {
            if (k == 0) continue;
            size_t slot = k & mask;
            while (entered.Slots[slot] != 0) slot = (slot + 1) & mask;
            entered.Slots[slot] = k;
        }
    }
    size_t mask = entered.Slots.size() - 1;
    size_t slot = key & mask;
    while (entered.Slots[slot] != 0) {
        if (entered.Slots[slot] == key) return false;
        slot = (slot + 1) & mask;
    }
    entered.Slots[slot] = key;
    ++entered.Count;
    return true;
}

struct TPass {
    TPass(TKeptListings& kept, THints& hints) : Kept(kept), Hints(hints) {}
    TKeptListings& Kept;  // where the listings read are kept for the walk
    THints& Hints;        // where the files found are indexed
    std::vector<TIndexFrame> Frames;
    std::string Path;  // below the target, with a trailing separator
    TEnteredFolders Entered;
    size_t Listed = 0;  // folders listed whole
    size_t MostFolders = 0;
    size_t MostBytes = 0;
    bool Full = false;
};

// Adds a file to the index unless it would pass the bound, which then ends the pass.
void AddFile(TPass& pass, const char* name, size_t length) {
    if (pass.Full) return;
    if (!AddIndexedFileWithin(pass.Hints, pass.Path, name, length, pass.MostBytes)) pass.Full = true;
}

void LetGo(TPass& pass, size_t index) {
    TIndexFrame& frame = pass.Frames[index];
    if (!frame.Open || index == 0) return;  // the target is the caller's
    PlatformCloseFolder(frame.Handle);
    frame.Open = false;
}

void BoundOpenFolders(TPass& pass) {
    size_t open = 0;
    for (size_t i = pass.Frames.size(); i-- > 1;)
        if (pass.Frames[i].Open && ++open > MostOpenFolders) LetGo(pass, i);
}

// Opens the frame's folder again from its nearest open ancestor, one name at a time, each
// checked to be the folder listed before. False when the way changed.
bool EnsureOpen(TPass& pass, size_t index) {
    size_t ancestor = index;
    while (!pass.Frames[ancestor].Open) --ancestor;
    for (size_t k = ancestor + 1; k <= index; ++k) {
        TIndexFrame& frame = pass.Frames[k];
        std::string name = pass.Path.substr(frame.NameStart, frame.PathLength - 1 - frame.NameStart);
        TNodeFacts facts;
        bool same = PlatformOpenFolder(pass.Frames[k - 1].Handle, name, frame.Handle).Outcome == OcOk;
        if (same) {
            frame.Open = true;
            same = PlatformFolderFacts(frame.Handle, facts).Outcome == OcOk && facts.Id == frame.Id;
        }
        if (k > ancestor + 1 && index - (k - 1) >= MostOpenFolders) LetGo(pass, k - 1);
        if (!same) {
            LetGo(pass, k);
            return false;
        }
    }
    return true;
}

void PopFrame(TPass& pass) {
    LetGo(pass, pass.Frames.size() - 1);
    pass.Frames.pop_back();
    pass.Path.resize(pass.Frames.empty() ? 0 : pass.Frames.back().PathLength);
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

TIndexFrame& NewFrame(TPass& pass, TFolderHandle handle, const std::string& name, const TNodeId& id) {
    pass.Frames.emplace_back();
    TIndexFrame& frame = pass.Frames.back();
    frame.NameStart = pass.Path.size();
    if (!name.empty()) {
        pass.Path += name;
        pass.Path += PlatformSeparator;
    }
    frame.PathLength = pass.Path.size();
    frame.Handle = handle;
    frame.Open = true;
    frame.Id = id;
    return frame;
}

// Lists the open folder `handle` as a new frame named `name` (empty for the target); false
// when it was entered before. A read that fails part way keeps what it gave: hints are made
// from what could be read.
//
// The target is read as it comes, since the walk reads it again, and only the entries to visit
// are sorted. A folder below it is read as
// the walk reads it, sorted, and kept for the walk and the hints while the kept listings have
// room for it, so that it is not read again.
bool PushFolder(TPass& pass, TFolderHandle handle, const std::string& name) {
    TNodeFacts facts;
    if (name.empty()) {
        if (PlatformFolderFacts(handle, facts).Outcome != OcOk || !Enter(pass.Entered, facts.Id)) return false;
        TReading reading{&pass, &NewFrame(pass, handle, name, facts.Id)};
        PlatformReadFolder(handle, "*", AddReadEntry, &reading);
        SortPending(*reading.Frame);
    } else {
        std::unique_ptr<TListing> listing;
        TStatus status = ReadListing(pass.Kept, handle, "*", listing);
        // Nothing read: the folder's facts may be what failed.
        if (status.Outcome != OcOk && ListingSize(*listing) == 0 && PlatformFolderFacts(handle, facts).Outcome != OcOk)
            return false;
        if (!Enter(pass.Entered, listing->Id)) return false;
        TIndexFrame& frame = NewFrame(pass, handle, name, listing->Id);
        for (size_t at = 0; at < ListingSize(*listing); ++at) {
            const char* entry = ListedName(*listing, at);
            AddEntry(pass, frame, entry, std::strlen(entry), ListedType(*listing, at));
        }
        if (status.Outcome == OcOk && HasRoomToKeepAhead(pass.Kept, *listing)) KeepListing(pass.Kept, listing);
    }
    if (!pass.Full) ++pass.Listed;
    return true;
}

void EnterFolder(TPass& pass, size_t parent, const std::string& name) {
    TFolderHandle handle = FromWorkingFolder;
    if (PlatformOpenFolder(pass.Frames[parent].Handle, name, handle).Outcome != OcOk) return;
    if (!PushFolder(pass, handle, name)) {
        PlatformCloseFolder(handle);
        return;
    }
    BoundOpenFolders(pass);
}

// Visits the frame's next pending entry: a folder is entered, a link is asked what it is.
void VisitNext(TPass& pass, size_t index) {
    std::string name;
    TEntryType type = NextPending(pass.Frames[index], name);
    if (!EnsureOpen(pass, index)) {
        SkipPending(pass.Frames[index]);
        return;
    }
    if (type == EtUnknown) {
        TNodeFacts facts;
        if (PlatformQueryName(pass.Frames[index].Handle, name, facts).Outcome != OcOk) return;
        if (facts.Kind == NkFile) {
            AddFile(pass, name.data(), name.size());
            return;
        }
        if (facts.Kind != NkFolder) return;
    }
    if (pass.Listed >= pass.MostFolders) {
        pass.Full = true;
        return;
    }
    EnterFolder(pass, index, name);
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
    } else if (!PushFolder(pass, target, "")) {
        return;
    }
    while (!pass.Full && !pass.Frames.empty()) {
        size_t index = pass.Frames.size() - 1;
        if (!HasPending(pass.Frames[index])) {
            PopFrame(pass);
            continue;
        }
        VisitNext(pass, index);
    }
    while (!pass.Frames.empty()) PopFrame(pass);
    if (pass.Full)
        WriteErrorLine("qpxlint: hints limited to the first " + std::to_string(pass.Listed) +
                       (pass.Listed == 1 ? " folder" : " folders"));
}
