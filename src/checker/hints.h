// Hints for an entry that names no file: the names the playlist most likely meant. Used in
// every-error mode only; hints never change which entry is an error.
#pragma once

#include "place.h"

#include "../files/listings.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// At most this many hints for one entry.
const size_t MostHints = 3;

// How a hint was found, in the order of the list above.
enum THintKind {
    HkCase,       // the same name but for the case of non-ASCII letters
    HkExtension,  // another music extension
    HkMoved,      // the same name in another folder
    HkTypo,       // a typing mistake away
    HkSpelling,   // not a hint: the entry's own file, spelled as on disk (a letter-case warning's)
};

// The best of an entry's hints, and how sure it is: a fixer rewrites an entry without asking
// only where one name alone was found, of a kind that cannot be a guess.
struct TBestHint {
    std::string Name;  // written as the hints are; empty when nothing was found
    THintKind Kind = HkTypo;
    bool Alone = false;    // no other name was found
    bool Nearest = false;  // nearer than every other: of a better kind, or fewer edits or folders
};

// What the hints of a run know: the target, the index of the files under it, the folder of the
// entries asked about last. The run makes one with its kept listings, which hints read too.
struct THints {
    explicit THints(TKeptListings& kept);
    ~THints();
    THints(const THints&) = delete;
    THints& operator=(const THints&) = delete;
    struct TState;
    std::unique_ptr<TState> State;
};

// The run's target: the folder walked, absolute, in the system's form (a trailing separator is
// added when it has none). Hints look at nothing outside it: an entry whose folder lies
// elsewhere gets hints for moved files only. Until it is set, no entry gets a hint. Setting
// another target forgets everything of the one before: each target's hints are its own.
void SetHintTarget(THints& hints, const std::string& targetPath);

// Fills `hints` (emptied first) with at most MostHints replacement names for the entry `name`
// as the playlist wrote it, best first, each written as the playlist would write it (relative
// to the playlist's folder, backslashes in a QPX playlist), so that it can be pasted in place
// of the entry. `place` is the playlist being checked. Looks only inside the run's target;
// what cannot be read gives no hint and is not said. Empty when nothing is close.
//
// Only files with a known music extension are proposed, in this order:
// 1. in the entry's folder, the same name but for the case of non-ASCII letters, then the
//    same name (in any case) with another known music extension, in the walk's order;
// 2. the same file name (ASCII case ignored) in another folder of the index (AddIndexedFileWithin),
//    the nearest first: fewest folders up and down from the playlist's folder, then the walk's
//    order. Written relative to the playlist's folder with ".." parts as needed; in an M3U
//    playlist with the separator its entry uses, '/' when it uses none;
// 3. in the entry's folder, a name a typing mistake away, the closest first: at most one edit
//    for a name of four to seven letters before its extension, two from eight on, none below
//    (edits as in namedistance.h, letters of either case taken as one as in foldedtext.h).
// Hints keep the entry's folder part as written. A name the playlist could not write (holding
// a backslash where the system's separator is '/') is never proposed.
//
// With `best`, it also receives what a fix may take of them: the best name, of every name found
// and not only the first MostHints.
void HintsForMissing(THints& index, const TPlaylistPlace& place, const std::string& name, bool isQpx,
                     std::vector<std::string>& hints, TBestHint* best = nullptr);

// Files known under the whole target, for moved files: filled before the walk by the index
// pass (../run/hintindex.h). `relativeFolder` is the folder's path below the target with a
// trailing separator (empty for the target itself), `name` the file's name as listed (`length`
// bytes). Names without a known music extension are not kept. The files of one folder come one
// after the other; blocks of memory hold the names, at about a name's length and 11 bytes a
// file. A file that would take HintIndexBytes past both `mostBytes` and what it is now is not
// added: then the result is false, and true otherwise.
bool AddIndexedFileWithin(THints& hints, const std::string& relativeFolder, const char* name, size_t length,
                          size_t mostBytes);

// The files the index holds.
size_t HintIndexFiles(const THints& hints);

// The memory the index holds now, in bytes, which the index pass keeps within its bound.
size_t HintIndexBytes(const THints& hints);
