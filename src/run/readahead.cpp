#include "readahead.h"

#include "aheadnames.h"
#include "../files/output.h"
#include "../platform/platform.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Each read-through is cut off after this many bytes, so that a huge playlist cannot keep a
// worker from the next ones; the checker's own sequential reads go on from there.
const int64_t BytesReadAhead = int64_t{4} << 20;

// Bytes a worker reads at a time, into a buffer of its own that it forgets at once.
const size_t WorkerBufferSize = size_t{1} << 15;

// The playlists of a folder not entered yet that a worker reads through after listing it; the
// walk asks for the rest once it is inside.
const size_t FirstPlaylistsOfFolder = 2;

// Queued work at most, whatever the depth.
const size_t MostQueued = 256;

using TJob = TAheadWork;

// How many playlists found in the cache one after another make an archive warm.
const size_t WarmAfter = 32;

struct TWorker {
    TReadAhead::TState* Shared = nullptr;
    std::unique_ptr<char[]> Buffer;
    std::string Name;  // a listed name, kept here so that reading it needs no allocation
    size_t PlaylistsLeft = 0;
    TFolderHandle Folder = FromWorkingFolder;
    TThreadHandle Thread = 0;
    // The names of the playlist being read through, and the folder they are relative to: open
    // already (NamesBaseOpen), or opened at the first name from NamesFolder and closed after
    // the playlist, so that a playlist found in the cache or naming nothing costs no opening.
    TNameScan Scan;
    std::string NamesFolder;
    TFolderHandle NamesBase = FromWorkingFolder;
    bool NamesBaseOpen = false;
    bool NamesBaseOwned = false;
};

}  // namespace

// What the workers share with the walk's thread. Each worker holds a pointer to it; the run's
// TReadAhead owns it and joins the workers before letting it go.
struct TReadAhead::TState {
    // Behind Lock.
    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<TJob> Queue;
    bool Stopping = false;
    // Set before the workers start.
    std::string Mask;
    bool (*IsPlaylist)(const std::string&, bool) = nullptr;
    bool OtherPlayers = false;  // the argument of IsPlaylist
    // Playlists found in the cache one after another by the workers; a hint, so unordered.
    std::atomic<size_t> WarmStreak{0};
    // The walk's thread's alone.
    std::vector<std::unique_ptr<TWorker>> Workers;
};

namespace {

using TShared = TReadAhead::TState;

// Whether this thread is a worker, or the walk's thread making the workers or their shared
// state: an allocation that fails there ends the worker, or the making of workers, and never
// the run. Per thread, since the new-handler that reads them is one for the process.
thread_local bool InWorker = false;
thread_local bool MakingWorker = false;

void NoteReadThrough(TShared& shared, bool cached) {
    if (cached) shared.WarmStreak.fetch_add(1, std::memory_order_relaxed);
    else shared.WarmStreak.store(0, std::memory_order_relaxed);
}

// The job the walk needs soonest: the oldest of the deepest folder. False when stopping.
bool TakeJob(TShared& shared, TJob& job) {
    std::unique_lock<std::mutex> hold(shared.Lock);
    shared.Wake.wait(hold, [&shared] { return shared.Stopping || !shared.Queue.empty(); });
    if (shared.Stopping) return false;
    size_t best = 0;
    for (size_t i = 1; i < shared.Queue.size(); ++i)
        if (shared.Queue[i].Depth > shared.Queue[best].Depth) best = i;
    job = std::move(shared.Queue[best]);
    shared.Queue.erase(shared.Queue.begin() + static_cast<std::ptrdiff_t>(best));
    return true;
}

// Whether the workers also ask about the names that playlists' entries give. Not on Windows,
// where it has not been measured: there the workers read every playlist through, warm or cold,
// since the system cannot tell what its cache holds, so that every name would be asked about
// in a warm archive too (as on a POSIX system that cannot tell either).
bool WarmsNames() {
    return PlatformSeparator == '/';
}

void AskAbout(void* context, const std::string& name) {
    TWorker& worker = *static_cast<TWorker*>(context);
    if (!worker.NamesBaseOpen) {
        if (PlatformOpenFolder(FromWorkingFolder, worker.NamesFolder, worker.NamesBase).Outcome != OcOk) {
            // Nothing to ask relative to: the playlist's other names are passed over.
            worker.Scan.Given = MostAheadNamesPerPlaylist;
            return;
        }
        worker.NamesBaseOpen = true;
        worker.NamesBaseOwned = true;
    }
    TNodeFacts facts;
    PlatformQueryName(worker.NamesBase, name, facts);
}

void ScanPiece(void* context, const char* bytes, size_t count) {
    ScanNames(static_cast<TWorker*>(context)->Scan, bytes, count);
}

// Reads the playlist `name` through, relative to `base`, and asks about the names it gives,
// relative to the playlist's folder: `base` itself when `baseIsFolder`, otherwise the folder
// of the absolute `name`. True when the playlist was in the cache already.
bool ReadPlaylistThrough(TWorker& worker, TFolderHandle base, const std::string& name, bool baseIsFolder) {
    size_t cut = name.rfind(PlatformSeparator);
    if (!WarmsNames() || (!baseIsFolder && cut == std::string::npos))
        return PlatformReadThrough(base, name, worker.Buffer.get(), WorkerBufferSize, BytesReadAhead);
    worker.NamesBaseOpen = baseIsFolder;
    worker.NamesBaseOwned = false;
    worker.NamesBase = base;
    if (!baseIsFolder) worker.NamesFolder.assign(name, 0, cut == 0 ? 1 : cut);
    StartNameScan(worker.Scan, PlatformSeparator, AskAbout, &worker);
    bool cached =
        PlatformReadThrough(base, name, worker.Buffer.get(), WorkerBufferSize, BytesReadAhead, ScanPiece, &worker);
    EndNameScan(worker.Scan);
    if (worker.NamesBaseOwned) PlatformCloseFolder(worker.NamesBase);
    worker.NamesBaseOwned = false;
    return cached;
}

void VisitListed(void* context, const char* name, size_t length, TEntryType type, int64_t size) {
    TWorker& worker = *static_cast<TWorker*>(context);
    if (worker.PlaylistsLeft == 0 || type != EtFile || size == 0) return;
    worker.Name.assign(name, length);
    if (!worker.Shared->IsPlaylist(worker.Name, worker.Shared->OtherPlayers)) return;
    --worker.PlaylistsLeft;
    NoteReadThrough(*worker.Shared, ReadPlaylistThrough(worker, worker.Folder, worker.Name, true));
}

// The new-handler while workers run. A worker only warms the system's cache, so one that runs
// out of memory just ends (its allocation fails with std::bad_alloc, caught where the worker
// starts) and the walk goes on without it; writing the end of the run from a worker would race
// the walk's own output. Workers that cannot be made, or their shared state, are not made
// (caught in MakeWorker and PrepareShared). Elsewhere on the walk's thread the run ends as
// without workers: FailOutOfMemory ends the process at once, the workers with it, and runs no
// destructor of what they may still be using.
void OutOfMemory() {
    if (InWorker || MakingWorker) throw std::bad_alloc();
    FailOutOfMemory();
}

void WorkOn(TWorker& worker) {
    TJob job;
    while (TakeJob(*worker.Shared, job)) {
        switch (job.Kind) {
        case AkPlaylist:
            NoteReadThrough(*worker.Shared, ReadPlaylistThrough(worker, FromWorkingFolder, job.Path, false));
            break;
        case AkFolder:
            if (PlatformOpenFolder(FromWorkingFolder, job.Path, worker.Folder).Outcome != OcOk) break;
            worker.PlaylistsLeft = FirstPlaylistsOfFolder;
            PlatformReadFolder(worker.Folder, worker.Shared->Mask, VisitListed, &worker);
            PlatformCloseFolder(worker.Folder);
            break;
        }
    }
}

void Work(void* context) {
    InWorker = true;
    try {
        WorkOn(*static_cast<TWorker*>(context));
    } catch (const std::bad_alloc&) {
        // Out of memory: this worker ends here; see OutOfMemory.
    }
}

// The state the workers will share, ready for `workers` of them and for the queue's work at
// its fullest, or false when memory is short: the run then goes on without workers, as it
// would without them.
bool PrepareShared(TReadAhead& ahead, size_t workers, const std::string& mask) {
    MakingWorker = true;
    bool prepared = true;
    try {
        if (ahead.State == nullptr) ahead.State.reset(new TShared);
        TShared& shared = *ahead.State;
        shared.Mask = mask;
        shared.Queue.reserve(MostQueued);
        shared.Workers.reserve(workers);
    } catch (const std::bad_alloc&) {
        prepared = false;
    }
    MakingWorker = false;
    return prepared;
}

// A worker with all it holds, or null when memory is short: the run then goes on with the
// workers made so far, or none, as it would without them.
std::unique_ptr<TWorker> MakeWorker(TShared& shared) {
    MakingWorker = true;
    std::unique_ptr<TWorker> worker;
    try {
        worker.reset(new TWorker);
        worker->Shared = &shared;
        worker->Buffer.reset(new char[WorkerBufferSize]);
        worker->Name.reserve(4096);
        worker->NamesFolder.reserve(4096);
        worker->Scan.Line.reserve(LongestAheadName + 1);
    } catch (const std::bad_alloc&) {
        worker.reset();
    }
    MakingWorker = false;
    return worker;
}

}  // namespace

TReadAhead::TReadAhead() = default;

TReadAhead::~TReadAhead() {
    StopReadAhead(*this);
}

size_t StartReadAhead(TReadAhead& ahead, size_t workers, const std::string& mask,
                      bool (*isPlaylist)(const std::string& name, bool otherPlayers), bool otherPlayers) {
    StopReadAhead(ahead);
    if (workers == 0) return 0;
    PlatformSetOutOfMemoryHandler(OutOfMemory);
    if (PrepareShared(ahead, workers, mask)) {
        TShared& shared = *ahead.State;
        shared.Stopping = false;
        shared.IsPlaylist = isPlaylist;
        shared.OtherPlayers = otherPlayers;
        shared.WarmStreak.store(0, std::memory_order_relaxed);
        for (size_t i = 0; i < workers; ++i) {
            std::unique_ptr<TWorker> worker = MakeWorker(shared);
            if (worker == nullptr || !PlatformStartThread(Work, worker.get(), worker->Thread)) break;
            shared.Workers.push_back(std::move(worker));
        }
    }
    if (!ReadingAhead(ahead)) PlatformSetOutOfMemoryHandler(FailOutOfMemory);
    return ReadingAhead(ahead) ? ahead.State->Workers.size() : 0;
}

bool ReadAheadPaysOff(const TReadAhead& ahead) {
    return !ReadingAhead(ahead) || ahead.State->WarmStreak.load(std::memory_order_relaxed) < WarmAfter;
}

bool ReadingAhead(const TReadAhead& ahead) {
    return ahead.State != nullptr && !ahead.State->Workers.empty();
}

size_t ReadAheadWindow(const TReadAhead& ahead) {
    size_t window = ReadingAhead(ahead) ? 2 * ahead.State->Workers.size() : 0;
    return window < 4 ? 4 : window > 64 ? 64 : window;
}

void ReadAhead(TReadAhead& ahead, std::vector<TAheadWork>& work) {
    if (!ReadingAhead(ahead) || work.empty()) {
        work.clear();
        return;
    }
    TShared& shared = *ahead.State;
    {
        std::lock_guard<std::mutex> hold(shared.Lock);
        for (TAheadWork& job : work) {
            if (shared.Queue.size() >= MostQueued) break;
            shared.Queue.push_back(std::move(job));
        }
    }
    if (work.size() == 1) shared.Wake.notify_one();
    else shared.Wake.notify_all();
    work.clear();
}

void DropReadAheadBelow(TReadAhead& ahead, size_t depth) {
    if (!ReadingAhead(ahead)) return;
    TShared& shared = *ahead.State;
    std::lock_guard<std::mutex> hold(shared.Lock);
    std::erase_if(shared.Queue, [depth](const TJob& job) { return job.Depth > depth; });
}

void StopReadAhead(TReadAhead& ahead) {
    if (!ReadingAhead(ahead)) return;
    TShared& shared = *ahead.State;
    {
        std::lock_guard<std::mutex> hold(shared.Lock);
        shared.Stopping = true;
        shared.Queue.clear();
        shared.Wake.notify_all();
    }
    for (std::unique_ptr<TWorker>& worker : shared.Workers) PlatformJoinThread(worker->Thread);
    shared.Workers.clear();
    PlatformSetOutOfMemoryHandler(FailOutOfMemory);
}
