// The playlist checker: one playlist, line by line, up to "No errors" or the first error,
// whose report ends the run (in keep-going mode, only the playlist; in every-error mode the
// check goes on).
#pragma once

#include "context.h"
#include "place.h"

// Checks the playlist at `place`; `isQpx` for the ".QPX" extension, otherwise M3U. Its relative
// names resolve against its folder. A playlist that cannot be opened ends the run as an input
// failure, after its progress line; with MayBeEmpty, an empty one is passed over unseen.
// Returns after writing "No errors" or after the report that ends the playlist; the playlist is
// closed either way. In the GNU report form only reports are written. The counts go to
// `checker`'s tally, which a report that ends the run marks Ended.
void CheckPlaylist(TChecker& checker, const TPlaylistPlace& place, bool isQpx);
