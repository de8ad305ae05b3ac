// Work ahead of the walk, asked for with "--jobs": worker threads read the playlists the walk
// will check next and list the folders it will enter next, and on POSIX ask about the names
// those playlists give, so that the system holds them in its cache by the time the walk asks. The workers only warm that cache: the walk still makes
// every call of its own and reports every failure it meets itself, so that nothing it writes
// depends on what the workers did, or when. A worker reports nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

enum TAheadKind {
    AkPlaylist,  // read the file through
    AkFolder,    // list the folder and read its first playlists through
};

// The read-ahead of one run: its workers and what they share with the walk's thread. The run
// makes one for its walk; a run without workers makes nothing more. Letting it go stops and
// joins the workers, so that no way out of the run leaves a thread behind.
struct TReadAhead {
    TReadAhead();
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;
    struct TState;
    std::unique_ptr<TState> State;
};

// Starts up to `workers` threads; a thread the system cannot start is gone without, and the
// run goes on with those there are, as it does when memory for their state is short. Folders
// are listed with `mask`, as the walk lists them; `isPlaylist` tells the names worth reading
// in a listed folder. Returns how many started: with none, the calls below do nothing.
size_t StartReadAhead(TReadAhead& ahead, size_t workers, const std::string& mask,
                      bool (*isPlaylist)(const std::string& name, bool otherPlayers), bool otherPlayers);

// True while workers run.
bool ReadingAhead(const TReadAhead& ahead);

// How many entries of a folder, playlists and subfolders, the walk asks to be read ahead of
// the one it visits now.
size_t ReadAheadWindow(const TReadAhead& ahead);

// False once the workers have found the playlists they were given in the system's cache
// already, many in a row: in a warm archive they cost more than they save. The walk then
// gives them only a sample of its work, which tells when the archive turns cold again.
bool ReadAheadPaysOff(const TReadAhead& ahead);

// Work for a path, absolute and in the system's form, asked by the walk's folder at `depth`
// (the target is 1).
struct TAheadWork {
    TAheadKind Kind = AkPlaylist;
    size_t Depth = 0;
    std::string Path;
};

// Queues `work`, emptying it; handed over at once, so that the workers are woken once for all
// of it. The deepest folders' work is done first, oldest first among them: it is what the walk
// needs soonest. Work that finds the queue full is dropped.
void ReadAhead(TReadAhead& ahead, std::vector<TAheadWork>& work);

// Drops the queued work of folders deeper than `depth`: the walk has left them.
void DropReadAheadBelow(TReadAhead& ahead, size_t depth);

// Drops the queued work and waits for the workers to finish what they do. Also done when the
// read-ahead is let go.
void StopReadAhead(TReadAhead& ahead);
