// The list of targets "--files-from=" names: one a line, read whole before the first target is
// checked, so that the run knows its targets before it says anything of them.
#pragma once

#include "../platform/platform.h"

#include <string>
#include <vector>

// Appends the targets of the regular file `name` (relative to the working folder unless
// absolute; "-" is standard input) to `targets`: each line as it stands, its line feed and a
// carriage return before it taken off, empty lines passed over. A failure to open or read is
// the system's; the targets read before it are kept.
TStatus ReadTargetList(const std::string& name, std::vector<std::string>& targets);
