// Placeholder until the hint search lands: the index pass lists nothing.
#include "hintindex.h"

void IndexTargetForHints(TFolderHandle, const std::string&) {}
