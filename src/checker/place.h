// The types the checker shares with the walk that hands it playlists: where a playlist stands,
// with what the walk already knows of its folder.
#pragma once

#include "../files/foldednames.h"
#include "../files/listings.h"
#include "../platform/platform.h"

#include <string>

// Where a playlist stands: its open folder, that folder's absolute path with a trailing
// separator, and its name in the folder as the system listed it.
struct TPlaylistPlace {
    TFolderHandle Folder = FromWorkingFolder;
    std::string FolderPath;
    std::string Name;
    TListing* Listing = nullptr;  // the folder's kept listing, when the walk has one
    TFolderLineage Lineage;       // the folder and those above it, as the walk came down
    // The walk did not learn the playlist's size (no listing gives it on POSIX): an empty
    // playlist, which is passed over, is told by its opening.
    bool MayBeEmpty = false;
};
