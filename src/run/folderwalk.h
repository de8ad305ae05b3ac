// The walker of the run's walks over folders, the check's (walk.cpp) and the hints' index pass
// (hintindex.cpp): the folders from the top down to the one walked now, the few of them held
// open, and every folder entered. Its users visit the entries and say what fails; the walker
// keeps the rules of entering that they share: links are followed, no folder is entered twice
// (by identity, so that links back end), and a folder opened again must be the one entered,
// reached from a folder above it by the names the walk came down by, never through '..', which
// leads elsewhere after a followed link.
//
// However deep the walk, it holds at most MostOpenFolders folders open below the top, and
// coming back up costs about one opening per folder: besides the deepest folders, it holds
// ancestors spaced out geometrically above the one walked now (see folderwalk.cpp).
#pragma once

#include "../platform/platform.h"
#include "enteredfolders.h"

#include <cstddef>
#include <string>
#include <vector>

// Folders held open below the top of a walk, whatever its depth.
const size_t MostOpenFolders = 8;

// One folder of the walk.
struct TWalkedFolder {
    size_t PathLength = 0;  // of the walk's path up to this folder, its trailing separator included
    TFolderHandle Handle = FromWorkingFolder;
    bool Open = false;
    bool ThroughLink = false;  // entered by a name its parent's listing did not show as a folder
    bool Lost = false;         // it could not be opened again: the rest of its entries is not walked
    TNodeId Id;
};

// One walk's folders, made by its user and handed to the procedures below.
struct TFolderWalk {
    std::vector<TWalkedFolder> Stack;  // from the top down
    // The path of the deepest folder: the top's, then each name below followed by a separator.
    // One path for all of them, so that memory grows with the depth, not with its square.
    std::string Path;
    TEnteredFolders Entered;  // every folder entered, by identity
    // The folders open below the top, in no order: at most MostOpenFolders between two calls.
    std::vector<size_t> OpenBelowTop;
    size_t Deepest = 0;         // the deepest the walk has been
    size_t Spacing = 2;         // of the ancestors held open, set by Deepest
    bool TopIsCallers = false;  // the top's handle stays open when the walk ends
    bool Stopped = false;       // no more entries are visited: the walk lets its folders go
};

// Why a folder could not be opened again: the folder at `Index` on the way to it failed with
// `Code`, or stands for another folder now (Code 0).
struct TReopenFailure {
    size_t Index = 0;
    int Code = 0;
};

// What a user does at the deepest folder of the walk, `index` in its Stack: visits its next
// entry, false when there is none left; and forgets what it held for the folder, which the
// walker leaves next.
struct TFolderVisitor {
    bool (*VisitNext)(void* context, size_t index);
    void (*Leave)(void* context, size_t index);
    void* Context;
};

// Starts the walk at the open folder `top`, of identity `id`, whose path is `path` (empty, or
// with its trailing separator). With `callersTop` the walk never lets go of `top`; otherwise it
// closes it at its end.
void StartFolderWalk(TFolderWalk& walk, TFolderHandle top, const std::string& path, const TNodeId& id, bool callersTop);

// Visits the deepest folder's entries until it has none left or it is lost, leaves it, and so
// on up, until the top is left; once the walk is stopped, every folder is left unvisited.
void WalkFolders(TFolderWalk& walk, const TFolderVisitor& visitor);

// Ends the walk: WalkFolders visits nothing more.
inline void StopFolderWalk(TFolderWalk& walk) {
    walk.Stopped = true;
}

// Enters the open folder `handle`, named `name` in the deepest folder, of identity `id`, as the
// new deepest folder; when it was entered before, closes `handle` and returns false.
bool EnterFolder(TFolderWalk& walk, TFolderHandle handle, const std::string& name, const TNodeId& id, bool throughLink);

// Makes sure the folder at `index` is open, opening it again if it was let go. False, with the
// folder marked lost, when the way to it failed or leads to another folder now: `failure` says
// where.
bool EnsureOpen(TFolderWalk& walk, size_t index, TReopenFailure& failure);

// The folder at `index` as a subject of the error stream: its path without the trailing
// separator (the root stays "/").
std::string FolderSubject(const TFolderWalk& walk, size_t index);
