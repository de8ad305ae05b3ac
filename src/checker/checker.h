// The playlist checker: one playlist, line by line, up to "No errors" or the first error,
// whose report ends the run (in keep-going mode, only the playlist).
#pragma once

#include "place.h"

// Checks the playlist at `place`; `isQpx` for the ".QPX" extension, otherwise M3U. Its relative
// names resolve against its folder. A playlist that cannot be opened ends the run as an input
// failure, after its progress line; with MayBeEmpty, an empty one is passed over unseen.
// Returns after writing "No errors" or, in keep-going mode, after the playlist's first report;
// the playlist is closed either way. In the GNU report form only reports are written.
void CheckPlaylist(const TPlaylistPlace& place, bool isQpx);

// Clears the checker's program-wide state, as at the start of a run: the report modes too.
void ResetChecker();
