#include "folderwalk.h"

#include <algorithm>
#include <array>
#include <cstdint>

// Which folders stay open. Until more than MostOpenFolders are open below the top, none is let
// go: a walk no deeper than that opens each folder once. Deeper, the walk at depth c holds the
// ancestors at c with its last digits cleared in base b (Spacing): c - c mod b, c - c mod b^2,
// and so on up; it lets the others go first, the shallowest first, so that the folders nearest
// above c stay while there is room. Coming back up to a folder let go, it opens the held
// ancestors shut on the way down to it, each from the open folder above it, then the folder,
// each by one call with the relative path of the names below that folder: down a chain and
// back up, each folder is opened once each way, from fewer than b levels up but at multiples of
// b^k, which are rarer by as much as they are farther. The base is the least whose
// MostOpenFolders - 1 digits count past the deepest the walk has been, so that the held
// ancestors always fit: 2 up to 127 levels, 3 up to 2,186, 4 up to 16,383.

namespace {

// A relative path longer than this is opened a piece at a time: some systems take no more in
// one call (PATH_MAX is 1,024 on some).
const size_t LongestReopenPath = 1000;

// Folders entered through links in one piece of a reopened path: a system follows a bounded
// number of links in one lookup (40 on Linux, 32 on others), and a link may lead to another.
const size_t MostLinksPerPiece = 8;

void LetGo(TFolderWalk& walk, size_t index) {
    TWalkedFolder& folder = walk.Stack[index];
    if (!folder.Open || index == 0) return;
    PlatformCloseFolder(folder.Handle);
    folder.Open = false;
    auto at = std::find(walk.OpenBelowTop.begin(), walk.OpenBelowTop.end(), index);
    if (at != walk.OpenBelowTop.end()) {
        *at = walk.OpenBelowTop.back();
        walk.OpenBelowTop.pop_back();
    }
}

void MarkOpen(TFolderWalk& walk, size_t index, TFolderHandle handle) {
    walk.Stack[index].Handle = handle;
    walk.Stack[index].Open = true;
    if (index > 0) walk.OpenBelowTop.push_back(index);
}

// Whether `ancestor` is held while the walk is at `current`: `current` with its last digits
// cleared in base Spacing, `current` itself included.
bool IsHeld(const TFolderWalk& walk, size_t current, size_t ancestor) {
    for (size_t power = 1;; power *= walk.Spacing) {
        size_t held = current - current % power;
        if (held == ancestor) return true;
        if (held < ancestor || power > current / walk.Spacing) return false;
    }
}

// The ancestors held at `current`, the shallowest first, `current` last, the top left out.
// Returns how many: at most MostOpenFolders - 1 (see above), within the array's room whatever.
size_t HeldAncestors(const TFolderWalk& walk, size_t current, std::array<size_t, 64>& held) {
    size_t count = 0;
    for (size_t power = 1; count < held.size(); power *= walk.Spacing) {
        size_t ancestor = current - current % power;
        if (ancestor == 0) break;
        if (count == 0 || held[count - 1] != ancestor) held[count++] = ancestor;
        if (power > current / walk.Spacing) break;
    }
    std::reverse(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

// Lets go of folders until at most MostOpenFolders are open below the top: the shallowest of
// those not held at `current` first, never `keep`.
void BoundOpenFolders(TFolderWalk& walk, size_t current, size_t keep) {
    while (walk.OpenBelowTop.size() > MostOpenFolders) {
        size_t loose = SIZE_MAX, held = SIZE_MAX;
        for (size_t index : walk.OpenBelowTop) {
            if (index == keep) continue;
            if (!IsHeld(walk, current, index)) loose = std::min(loose, index);
            else held = std::min(held, index);
        }
        LetGo(walk, loose != SIZE_MAX ? loose : held);
    }
}

// The least base whose MostOpenFolders - 1 digits count past `deepest`.
void SetSpacing(TFolderWalk& walk) {
    for (;;) {
        size_t count = 1;  // Spacing to the power MostOpenFolders - 1, saturated
        for (size_t digit = 1; digit < MostOpenFolders && count <= walk.Deepest; ++digit) count *= walk.Spacing;
        if (count > walk.Deepest) return;
        ++walk.Spacing;
    }
}

// The relative path from the folder `from` down to the folder `to`, without its trailing
// separator.
std::string PathBetween(const TFolderWalk& walk, size_t from, size_t to) {
    size_t start = walk.Stack[from].PathLength;
    return walk.Path.substr(start, walk.Stack[to].PathLength - 1 - start);
}

// Opens the folder `to` by its path from the open folder `from`, and checks that it is the
// folder entered under that path. Let go of again when it fails.
bool OpenFrom(TFolderWalk& walk, size_t current, size_t from, size_t to, TReopenFailure& failure) {
    TFolderHandle handle = FromWorkingFolder;
    TStatus status = PlatformOpenFolder(walk.Stack[from].Handle, PathBetween(walk, from, to), handle);
    TNodeFacts facts;
    if (status.Outcome == OcOk) {
        MarkOpen(walk, to, handle);
        status = PlatformFolderFacts(handle, facts);
    }
    if (status.Outcome == OcOk && !(facts.Id == walk.Stack[to].Id)) status = TStatus{OcMissing, 0};
    if (status.Outcome != OcOk) {
        LetGo(walk, to);
        failure = TReopenFailure{to, status.Code};
        return false;
    }
    BoundOpenFolders(walk, current, to);
    return true;
}

// Whether the folder's name means the same inside a longer path as alone: Windows drops a
// trailing dot or space from a name inside a path, so such a name is opened by itself.
bool ReadsAlikeInAPath(const TFolderWalk& walk, size_t index) {
    char last = walk.Path[walk.Stack[index].PathLength - 2];
    return last != '.' && last != ' ';
}

// The deepest folder down to `to` that one call may open from `from`.
size_t PieceEnd(const TFolderWalk& walk, size_t from, size_t to) {
    size_t end = from + 1;
    if (!ReadsAlikeInAPath(walk, end)) return end;
    size_t links = walk.Stack[end].ThroughLink ? 1 : 0;
    while (end < to) {
        const TWalkedFolder& next = walk.Stack[end + 1];
        if (next.PathLength - 1 - walk.Stack[from].PathLength > LongestReopenPath) break;
        if (next.ThroughLink && ++links > MostLinksPerPiece) break;
        if (!ReadsAlikeInAPath(walk, end + 1)) break;
        ++end;
    }
    return end;
}

// The deepest open folder above `index`; the top is always open.
size_t OpenAbove(const TFolderWalk& walk, size_t index) {
    size_t above = 0;
    for (size_t open : walk.OpenBelowTop)
        if (open < index) above = std::max(above, open);
    return above;
}

// Opens the folder `to` again from the open folder `from` above it, a piece of its path at a
// time. A piece that fails is taken again one name at a time, so that the failure is said of
// the folder on the way that failed, as a walk coming down by the names would meet it.
bool Reopen(TFolderWalk& walk, size_t current, size_t from, size_t to, TReopenFailure& failure) {
    while (from < to) {
        size_t end = PieceEnd(walk, from, to);
        if (!OpenFrom(walk, current, from, end, failure)) {
            if (end == from + 1) return false;
            for (size_t next = from + 1; next <= end; ++next)
                if (!OpenFrom(walk, current, next - 1, next, failure)) return false;
        }
        from = end;
    }
    return true;
}

}  // namespace

void StartFolderWalk(TFolderWalk& walk, TFolderHandle top, const std::string& path, const TNodeId& id,
                     bool callersTop) {
    EnterFolderOnce(walk.Entered, id);
    walk.Path = path;
    walk.TopIsCallers = callersTop;
    walk.Stack.emplace_back();
    TWalkedFolder& folder = walk.Stack.back();
    folder.PathLength = path.size();
    folder.Id = id;
    MarkOpen(walk, 0, top);
}

bool EnterFolder(TFolderWalk& walk, TFolderHandle handle, const std::string& name, const TNodeId& id,
                 bool throughLink) {
    if (!EnterFolderOnce(walk.Entered, id)) {
        PlatformCloseFolder(handle);
        return false;
    }
    size_t index = walk.Stack.size();
    walk.Stack.emplace_back();
    TWalkedFolder& folder = walk.Stack.back();
    walk.Path += name;
    walk.Path += PlatformSeparator;
    folder.PathLength = walk.Path.size();
    folder.ThroughLink = throughLink;
    folder.Id = id;
    MarkOpen(walk, index, handle);
    if (index > walk.Deepest) {
        walk.Deepest = index;
        SetSpacing(walk);
    }
    BoundOpenFolders(walk, index, index);
    return true;
}

bool EnsureOpen(TFolderWalk& walk, size_t index, TReopenFailure& failure) {
    if (walk.Stack[index].Open) return true;
    // The held ancestors on the way down from the deepest open folder are opened on the way:
    // coming back up, the walk starts from them. Those above it wait until they are needed.
    size_t from = OpenAbove(walk, index);
    std::array<size_t, 64> held;
    size_t count = HeldAncestors(walk, index, held);
    for (size_t at = 0; at < count; ++at) {
        if (held[at] <= from) continue;
        if (!Reopen(walk, index, from, held[at], failure)) {
            walk.Stack[index].Lost = true;
            return false;
        }
        from = held[at];
    }
    return true;
}

void WalkFolders(TFolderWalk& walk, const TFolderVisitor& visitor) {
    while (!walk.Stack.empty()) {
        size_t index = walk.Stack.size() - 1;
        if (!walk.Stopped && !walk.Stack[index].Lost && visitor.VisitNext(visitor.Context, index)) continue;
        visitor.Leave(visitor.Context, index);
        if (index > 0) LetGo(walk, index);
        else if (!walk.TopIsCallers) PlatformCloseFolder(walk.Stack[0].Handle);
        walk.Stack.pop_back();
        walk.Path.resize(walk.Stack.empty() ? 0 : walk.Stack.back().PathLength);
    }
}

std::string FolderSubject(const TFolderWalk& walk, size_t index) {
    size_t length = walk.Stack[index].PathLength;
    if (index > 0 || length > 1) --length;
    return walk.Path.substr(0, length);
}
