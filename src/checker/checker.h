// The playlist checker: one playlist, line by line, up to "No errors" or the first error,
// whose report ends the run (in keep-going mode, only the playlist).
#pragma once

#include "../files/foldednames.h"
#include "../files/listings.h"
#include "../platform/platform.h"

#include <cstdint>
#include <string>

// Playlists handed to the checker in this run.
extern int32_t FoundCount;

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

// Checks the playlist at `place`; `isQpx` for the ".QPX" extension, otherwise M3U. Its relative
// names resolve against its folder. A playlist that cannot be opened ends the run as an input
// failure, after its progress line; with MayBeEmpty, an empty one is passed over unseen. Returns after writing "No errors" or, in keep-going mode,
// after the playlist's first report; the playlist is closed either way. In the GNU report
// form only reports are written.
void CheckPlaylist(const TPlaylistPlace& place, bool isQpx);

// Clears the checker's program-wide state, as at the start of a run: the report modes too.
void ResetChecker();
