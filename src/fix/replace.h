// Putting a fixed playlist in place of the old one, so that a failure at any step leaves the
// old one whole and nothing beside it: the new bytes go to a new file in the same folder,
// created where no name stood, with the old one's permissions, flushed to the disk, then
// renamed over the old one in one step.
#pragma once

#include "../platform/platform.h"

#include <string>

// What the fixer learnt of a playlist as it read it, which must still hold when it is replaced.
struct TReadFacts {
    TNodeFacts Facts;
    TFileRights Rights;
};

// Why a replacement was not made: the system's failure (Code), or a reason of the fixer's own.
struct TReplaceFailure {
    int Code = 0;
    std::string Reason;  // when not empty, said instead of the system's text
};

// Replaces the playlist `name` of `folder` (through a link: the file the link names) with
// `bytes`, provided it is still the file read (`read`: its identity, size and modification
// time), has one name only and may be written. False with the reason when it was not replaced.
bool ReplacePlaylist(TFolderHandle folder, const std::string& name, const TReadFacts& read, const std::string& bytes,
                     TReplaceFailure& failure);
