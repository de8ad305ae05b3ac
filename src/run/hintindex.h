// The index pass of every-error mode with "/r": before the walk checks anything, the names of
// every file under the target are listed once, so that a hint for a moved file may point to a
// folder the walk has not reached yet.
#pragma once

#include "../checker/hints.h"
#include "../files/listings.h"
#include "../platform/platform.h"

#include <cstddef>
#include <string>

// The bounds of the index: past either, the pass stops, and hints for moved files know only
// the folders listed before.
const size_t MostIndexedFolders = 65536;
const size_t MostIndexedBytes = size_t{4} << 20;

// Lists the tree under the open folder `target` (absolute path `targetPath`, with its trailing
// separator) into the hints' index, by the walk's rules for links and folders entered once,
// within the index's bounds. Failures are not said here: the walk says them when it reaches
// them. `target` stays open. When a bound stops the pass, one line says so on the error stream,
// "qpxlint: hints limited to the first N folders"; it changes no status.
void IndexTargetForHints(TKeptListings& kept, THints& hints, TFolderHandle target, const std::string& targetPath);

// The same within other bounds: at most `mostFolders` folders listed, the target included,
// and at most `mostBytes` of index memory (HintIndexBytes).
void IndexTargetForHints(TKeptListings& kept, THints& hints, TFolderHandle target, const std::string& targetPath,
                         size_t mostFolders, size_t mostBytes);
