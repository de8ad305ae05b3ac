// The playlist checker: one playlist, line by line, up to "No errors" or the first error,
// whose report ends the run (in keep-going mode, only the playlist).
#pragma once

#include <cstdint>
#include <string>

// Playlists handed to the checker in this run.
extern int32_t FoundCount;

// The line under examination: an entry's file name, or a parameter line inside a block.
extern std::string CurrentLine;

// The line that follows the current entry's file name.
extern std::string LookaheadLine;

// Checks the playlist at the absolute `path`; `isQpx` for the ".QPX" extension, otherwise
// M3U. Changes the working directory to the playlist's folder first, so that its relative
// names resolve there. Returns after writing "No errors" or, in keep-going mode, after the
// playlist's first report; the playlist is closed either way. In the GNU report form only
// reports are written.
void CheckPlaylist(const std::string& path, bool isQpx);

// Clears the checker's program-wide state, as at the start of a run: the report modes too.
void ResetChecker();
