#include "folderwalk.h"

namespace {

void LetGo(TFolderWalk& walk, size_t index) {
    TWalkedFolder& folder = walk.Stack[index];
    if (!folder.Open || index == 0) return;
    PlatformCloseFolder(folder.Handle);
    folder.Open = false;
}

// The deepest folders stay open; the shallower ones are let go and opened again by name when
// the walk comes back to them.
void BoundOpenFolders(TFolderWalk& walk) {
    size_t open = 0;
    for (size_t i = walk.Stack.size(); i-- > 1;) {
        if (!walk.Stack[i].Open) continue;
        if (++open > MostOpenFolders) LetGo(walk, i);
    }
}

// The name of the folder at `index` in its parent.
std::string FolderName(const TFolderWalk& walk, size_t index) {
    size_t start = walk.Stack[index - 1].PathLength;
    return walk.Path.substr(start, walk.Stack[index].PathLength - 1 - start);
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
    folder.Handle = top;
    folder.Open = true;
}

bool EnterFolder(TFolderWalk& walk, TFolderHandle handle, const std::string& name, const TNodeId& id,
                 bool throughLink) {
    if (!EnterFolderOnce(walk.Entered, id)) {
        PlatformCloseFolder(handle);
        return false;
    }
    walk.Stack.emplace_back();
    TWalkedFolder& folder = walk.Stack.back();
    walk.Path += name;
    walk.Path += PlatformSeparator;
    folder.PathLength = walk.Path.size();
    folder.ThroughLink = throughLink;
    folder.Id = id;
    folder.Handle = handle;
    folder.Open = true;
    BoundOpenFolders(walk);
    return true;
}

bool EnsureOpen(TFolderWalk& walk, size_t index, TReopenFailure& failure) {
    if (walk.Stack[index].Open) return true;
    size_t ancestor = index;
    while (!walk.Stack[ancestor].Open) --ancestor;
    // One name at a time from the nearest open ancestor; the deepest folders opened on the way
    // stay open.
    for (size_t k = ancestor + 1; k <= index; ++k) {
        TWalkedFolder& folder = walk.Stack[k];
        TStatus status = PlatformOpenFolder(walk.Stack[k - 1].Handle, FolderName(walk, k), folder.Handle);
        TNodeFacts facts;
        if (status.Outcome == OcOk) {
            folder.Open = true;
            status = PlatformFolderFacts(folder.Handle, facts);
        }
        if (status.Outcome == OcOk && !(facts.Id == folder.Id)) status = TStatus{OcMissing, 0};
        if (k > ancestor + 1 && index - (k - 1) >= MostOpenFolders) LetGo(walk, k - 1);
        if (status.Outcome != OcOk) {
            LetGo(walk, k);
            failure = TReopenFailure{k, status.Code};
            walk.Stack[index].Lost = true;
            return false;
        }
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
