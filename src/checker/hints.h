// Hints for an entry that names no file: the names the playlist most likely meant. Used in
// every-error mode only; hints never change which entry is an error.
#pragma once

#include "checker.h"

#include <string>
#include <vector>

// At most this many hints for one entry.
const size_t MostHints = 3;

// Fills `hints` (emptied first) with at most MostHints replacement names for the entry `name`
// as the playlist wrote it, best first, each written as the playlist would write it (relative
// to the playlist's folder, backslashes in a QPX playlist), so that it can be pasted in place
// of the entry. `place` is the playlist being checked. Looks only inside the run's target;
// what cannot be read gives no hint and is not said. Empty when nothing is close.
void HintsForMissing(const TPlaylistPlace& place, const std::string& name, bool isQpx,
                     std::vector<std::string>& hints);

// Files known under the whole target, for moved files: filled before the walk by the index
// pass (../run/hintindex.h). `relativeFolder` is the folder's path below the target with a
// trailing separator (empty for the target itself), `name` the file's name as listed.
void AddIndexedFile(const std::string& relativeFolder, const std::string& name);

// Forgets the index and the target, as at the start of a run.
void ResetHints();
