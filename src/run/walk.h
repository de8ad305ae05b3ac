// The walk over folders: every playlist of a folder, and with Recurse of its subfolders, in
// the walk's order (a folder's entries sorted by their ASCII upper-cased names), each
// subfolder finished before the next entry of its parent.
#pragma once

#include "../checker/context.h"
#include "../checker/errors.h"
#include "../platform/platform.h"

#include <string>

struct TFixer;
struct TReadAhead;

struct TWalkOptions {
    bool Recurse = false;  // "/r"
    // The name mask of the walk: "*.*" for a folder target, otherwise the file target's name.
    std::string FileMask;
    // In a run that fixes ("--diff", "--fix"), each playlist is checked and fixed through it.
    TFixer* Fixer = nullptr;
};

// Checks the playlist at `place` as the run asks: through the fixer when there is one (which
// reads the playlist itself), otherwise from `readAhead` when a worker read it.
[[nodiscard]] TVerdict CheckOrFixPlaylist(TChecker& checker, TFixer* fixer, const TPlaylistPlace& place, bool isQpx,
                                          const std::string* readAhead = nullptr);

// Walks the open folder `folder`, whose absolute path is `path`, and lets it go at the end;
// each playlist found is checked by `checker`, and a check that ends the run ends the walk.
// A folder is never entered twice (links lead back); a subfolder the system denies is skipped
// with a line on the error stream; any other failure of the walk is said there too and makes
// the run's status IoFailureStatus unless a report came first. The walk holds a bounded number
// of folders open whatever the depth, and no recursion. Returns the failure to read `folder`
// itself when nothing of it could be read: the caller reports that the target cannot be read.
// With workers started in `ahead` the walk hands them the work ahead of it.
TStatus ScanFolder(TChecker& checker, const TWalkOptions& options, TReadAhead& ahead, TFolderHandle folder,
                   const std::string& path);

// Whether a walked name may be a playlist's: its upper-cased extension is ".QPX" or ".M3U",
// or with "/x" (`otherPlayers`) ".M3U8". Sets `isQpx` for the first.
bool IsPlaylistName(const std::string& name, bool otherPlayers, bool& isQpx);
bool IsPlaylistName(const std::string& name, bool otherPlayers);
// The same for a listed name or `length` bytes at `name`, looked at where they are.
bool IsPlaylistName(const char* name, bool otherPlayers, bool& isQpx);
bool IsPlaylistName(const char* name, size_t length, bool otherPlayers, bool& isQpx);
