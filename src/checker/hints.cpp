// Placeholder until the hint search lands: no hint for any entry, and no index.
#include "hints.h"

void HintsForMissing(const TPlaylistPlace&, const std::string&, bool, std::vector<std::string>& hints) {
    hints.clear();
}

void AddIndexedFile(const std::string&, const std::string&) {}

void ResetHints() {}
