// The index pass of every-error mode with "/r": before the walk checks anything, the names of
// every file under the target are listed once, so that a hint for a moved file may point to a
// folder the walk has not reached yet.
#pragma once

#include "../platform/platform.h"

#include <string>

// Lists the tree under the open folder `target` (absolute path `targetPath`, with its trailing
// separator) into the hints' index, by the walk's rules for links and folders entered once,
// within the index's bounds. Failures are not said here: the walk says them when it reaches
// them. `target` stays open.
void IndexTargetForHints(TFolderHandle target, const std::string& targetPath);
