// The playlist checker: one playlist, line by line, up to "No errors" or the first error,
// whose verdict ends the run (in keep-going mode, only the playlist; in every-error mode the
// check goes on).
#pragma once

#include "context.h"
#include "errors.h"
#include "place.h"

// Checks the playlist at `place`; `isQpx` for the ".QPX" extension, otherwise M3U. Its relative
// names resolve against its folder. With MayBeEmpty, an empty one is passed over unseen.
// Returns after writing "No errors" or after the report that ends the playlist; the playlist is
// closed either way. In the GNU report form only reports are written. The counts go to
// `checker`'s tally. Returns VdQuit when the run ends here: a report said so, or the playlist
// could not be opened or read (said on the error stream after its progress line) or the
// output written, which marks the tally BrokenOff; VdContinue otherwise.
// With `readAhead`, the playlist's bytes as a worker read them through to its end a moment ago
// (../run/readahead.h): the check reads them as it would read the file, which it then neither
// opens nor reads.
[[nodiscard]] TVerdict CheckPlaylist(TChecker& checker, const TPlaylistPlace& place, bool isQpx,
                                     const std::string* readAhead = nullptr);

// For a fixer, which reads the playlist whole and checks what it would write: whether the
// playlist at `place` (`path`), whose open went as `opened` and found `size` bytes, is passed
// over as CheckPlaylist passes it over (said on the error stream where the system cannot tell).
bool IsPassedOver(TRunTally& tally, const TPlaylistPlace& place, const std::string& path, const TStatus& opened,
                  int64_t size);

// Checks `bytes` as CheckPlaylist would check the playlist at `place` holding them, and writes
// nothing of its own: no progress or closing line. The findings go to the checker's taker (or
// are written), the counts to its tally; `encoding` receives the encoding the lines were read in.
[[nodiscard]] TVerdict CheckPlaylistBytes(TChecker& checker, const TPlaylistPlace& place, bool isQpx,
                                          const std::string& bytes, TPlaylistEncoding& encoding);
