// Work ahead of the walk, asked for with "--jobs": worker threads list the folders the walk
// will enter next and hand over what they read (the open folder, its facts and its entries),
// so that the walk makes none of those calls again; they read the playlists the walk will
// check next, and ask about the names whose sizes those playlists' size rules will want, so
// that the system holds them in its cache by the time the check asks.
//
// A worker reports nothing. What it could not do, whatever the reason (a failure of the
// system, no descriptor or memory left in its budget), it hands over as not done, and the
// walk's thread does it itself and says what fails as the default run says it: the output and
// the status never depend on what the workers did, or when.
//
// The workers keep within a budget taken from the process's limits when they start (see
// AheadBudgetOf): descriptors and memory are left for the walk's thread first, so that the
// workers never make one of its calls fail. A worker that meets a shortage all the same (EMFILE,
// ENOMEM, an allocation that fails) stops all of them: the rest of the run is the walk's.
#pragma once

#include "../files/filefacts.h"
#include "../files/listings.h"
#include "../platform/platform.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

enum TAheadKind {
    AkPlaylist,  // read the file through, asking about the names its size rules will want
    AkFolder,    // list the folder for the walk, and read its first playlists through
};

// What the workers may take. Descriptors and Bytes are for all of them together; the folders
// they hand over count until the walk takes them.
struct TAheadBudget {
    size_t Workers = 0;
    size_t Descriptors = 0;
    size_t Bytes = 0;
};

// Descriptors left to the walk's thread, beside the standard streams: the folders its walk
// holds open (MostOpenFolders and the one opened on the way), the playlist it reads, and the
// folders its lookups and the hints' index open, with room to spare.
const size_t DescriptorsForTheCheck = 32;

// Memory left to the walk's thread under a limit of address space: at least this, and never
// less than half of what is free when the workers start.
const size_t BytesForTheCheck = size_t{16} << 20;

// Memory a worker takes whatever it does: its stack, its buffers and the system's records.
const size_t BytesPerWorker = size_t{512} << 10;

// Memory ahead of the check at most, whatever the limits: the listings handed over and not
// taken yet. Folders handed over and not taken are at most MostFoldersAhead.
const size_t MostBytesAhead = size_t{8} << 20;
const size_t MostFoldersAhead = 64;

// The budget of `workers` workers under `limits`, as the process found them before starting
// any: no more workers than the memory left after the check's share holds, and none at all
// when no descriptor is left beside the check's.
TAheadBudget AheadBudgetOf(const TProcessLimits& limits, size_t workers);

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

// Starts up to `workers` threads, within the budget of the process's limits now; a thread the
// system cannot start is gone without, and the run goes on with those there are, as it does
// when memory for their state is short. Folders are listed with `mask`, as the walk lists them;
// `isPlaylist` tells the names worth reading in a listed folder. Returns how many started:
// with none, the calls below do nothing.
size_t StartReadAhead(TReadAhead& ahead, size_t workers, const std::string& mask,
                      bool (*isPlaylist)(const std::string& name, bool otherPlayers), bool otherPlayers);

// True while workers run.
bool ReadingAhead(const TReadAhead& ahead);

// How many entries of a folder, playlists and subfolders, the walk asks to be read ahead of
// the one it visits now.
size_t ReadAheadWindow(const TReadAhead& ahead);

// False once the workers have found the playlists they were given in the system's cache
// already, many in a row: in a warm archive they cost more than they save. The walk then
// gives them only a sample of its playlists, which tells when the archive turns cold again.
bool ReadAheadPaysOff(const TReadAhead& ahead);

// Work for a path, absolute and in the system's form, asked by the walk's folder at `depth`
// (the target is 1), or found by a worker: the subfolders of a folder a worker listed are
// listed too, across the tree ahead of the walk, as long as the budget leaves room beside what
// the walk asks for.
struct TAheadWork {
    TAheadKind Kind = AkPlaylist;
    size_t Depth = 0;
    std::string Path;
    bool Found = false;  // by a worker, not asked for by the walk (yet)
};

// Subfolders of one folder that a worker lists ahead of the walk at most; the walk asks for
// the others as it comes to them.
const size_t MostFoundPerFolder = 64;

// Queues `work`, emptying it; handed over at once, so that the workers are woken once for all
// of it. The walk's folders go first, then its playlists, then the folders the workers found;
// among each the deepest, oldest first: that is what the walk needs soonest. Work that finds
// the queue full is dropped; a folder already queued or listed is not queued again.
void ReadAhead(TReadAhead& ahead, std::vector<TAheadWork>& work);

// The playlists of a folder that a worker reads through once it has listed the folder: the
// first in the walk's order. The walk gives the others once inside.
const size_t PlaylistsReadWithFolder = 2;

// A folder a worker listed for the walk: open, with its facts and entries, and the names of
// the playlists the worker reads through next, which the walk need not give again.
struct TFolderAhead {
    TFolderHandle Handle = FromWorkingFolder;
    TFolderEntries Entries;
    std::string ReadWithIt[PlaylistsReadWithFolder];
    size_t ReadWithItCount = 0;
    // The entries went to the kept listings (KeepFoldersAhead), and Entries holds only the
    // facts: the kept listing answers, or, where it has gone since, the folder is read again.
    bool Kept = false;
};

// The folder at `path` as a worker listed it: waits while a worker lists it, and takes it, the
// open handle now the caller's. False when no worker did (not asked for, not started yet, not
// done, or failed): the caller then opens and lists the folder itself, and a job for it not
// started yet is dropped.
bool TakeFolderAhead(TReadAhead& ahead, const std::string& path, TFolderAhead& folder);

// A playlist a worker read through to its end: its bytes, and the facts of the file it read,
// which tell whether the file is still that one when the check comes to it.
struct TPlaylistAhead {
    std::string Bytes;
    TNodeFacts Facts;
};

// The playlist at `path` (absolute, in the system's form) as a worker read it through to its
// end, moved into `playlist`, each taken once; waits while a worker reads it. False when no
// worker read it whole (not asked for, not started, larger than a worker keeps, or beyond the
// bytes ahead): the check then reads it itself, and a job for it not started is dropped.
// Playlists handed over hold at most a quarter of the bytes ahead, and 1 MiB each.
bool TakePlaylistAhead(TReadAhead& ahead, const std::string& path, TPlaylistAhead& playlist);

// The facts of the names the workers asked about, for the check's file facts (filefacts.h),
// each taken once: the check then asks the system only about the others. None without workers.
TFactsAhead FactsAheadOf(TReadAhead& ahead);

// Hands the folders listed and not taken yet to `store`, each as a kept listing of all its
// names where the store has room ahead of the walk (HasRoomToKeepAhead): a playlist that names
// a file in a folder the walk enters later then finds the folder listed, as it would had the
// walk been there. Called by the walk's thread before a playlist is checked.
void KeepFoldersAhead(TReadAhead& ahead, TKeptListings& store);

// Drops the queued work under the folder `path` (with its trailing separator), and the
// folders listed under it: the walk has left it.
void DropReadAheadUnder(TReadAhead& ahead, const std::string& path);

// Drops the queued work and waits for the workers to finish what they do, closing what they
// hold. Also done when the read-ahead is let go.
void StopReadAhead(TReadAhead& ahead);
