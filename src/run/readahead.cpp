#include "readahead.h"

#include "aheadnames.h"
#include "../files/output.h"
#include "../platform/platform.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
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

struct TWorker {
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

// The state the workers share with the walk's thread, behind Lock. Made once and never
// destroyed: a run that exits from inside the walk finds it still there for the workers
// until they have been stopped.
struct TShared {
    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<TJob> Queue;
    bool Stopping = false;
    std::string Mask;
    bool (*IsPlaylist)(const std::string&, bool) = nullptr;
    bool OtherPlayers = false;  // the argument of IsPlaylist
    std::vector<std::unique_ptr<TWorker>> Workers;
    bool StopAtExit = false;
};
TShared& Shared = *new TShared;

// Whether this thread is a worker, or the walk's thread making one: an allocation that fails
// there ends the worker, or the making of workers, and never the run.
thread_local bool InWorker = false;
thread_local bool MakingWorker = false;

// Playlists found in the cache one after another by the workers, and how many make an archive
// warm.
std::atomic<size_t> WarmStreak{0};
const size_t WarmAfter = 32;

void NoteReadThrough(bool cached) {
    if (cached) WarmStreak.fetch_add(1, std::memory_order_relaxed);
    else WarmStreak.store(0, std::memory_order_relaxed);
}

// The job the walk needs soonest: the oldest of the deepest folder. False when stopping.
bool TakeJob(TJob& job) {
    std::unique_lock<std::mutex> hold(Shared.Lock);
    Shared.Wake.wait(hold, [] { return Shared.Stopping || !Shared.Queue.empty(); });
    if (Shared.Stopping) return false;
    size_t best = 0;
    for (size_t i = 1; i < Shared.Queue.size(); ++i)
        if (Shared.Queue[i].Depth > Shared.Queue[best].Depth) best = i;
    job = std::move(Shared.Queue[best]);
    Shared.Queue.erase(Shared.Queue.begin() + static_cast<std::ptrdiff_t>(best));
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
    if (!Shared.IsPlaylist(worker.Name, Shared.OtherPlayers)) return;
    --worker.PlaylistsLeft;
    NoteReadThrough(ReadPlaylistThrough(worker, worker.Folder, worker.Name, true));
}

// The new-handler while workers run. A worker only warms the system's cache, so one that runs
// out of memory just ends (its allocation fails with std::bad_alloc, caught where the worker
// starts) and the walk goes on without it; writing the end of the run from a worker would race
// the walk's own output. A worker that cannot be made is not made (caught in MakeWorker).
// Elsewhere on the walk's thread the run ends as without workers.
void OutOfMemory() {
    if (InWorker || MakingWorker) throw std::bad_alloc();
    FailOutOfMemory();
}

void WorkOn(TWorker& worker) {
    TJob job;
    while (TakeJob(job)) {
        switch (job.Kind) {
        case AkPlaylist: NoteReadThrough(ReadPlaylistThrough(worker, FromWorkingFolder, job.Path, false)); break;
        case AkFolder:
            if (PlatformOpenFolder(FromWorkingFolder, job.Path, worker.Folder).Outcome != OcOk) break;
            worker.PlaylistsLeft = FirstPlaylistsOfFolder;
            PlatformReadFolder(worker.Folder, Shared.Mask, VisitListed, &worker);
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

void StopAtExit() {
    // Workers never end the process (see OutOfMemory); should one ever, it cannot wait for itself.
    if (InWorker) {
        std::lock_guard<std::mutex> hold(Shared.Lock);
        Shared.Stopping = true;
        Shared.Wake.notify_all();
        return;
    }
    StopReadAhead();
}

// A worker with all it holds, or null when memory is short: the run then goes on with the
// workers made so far, or none, as it would without them.
std::unique_ptr<TWorker> MakeWorker() {
    MakingWorker = true;
    std::unique_ptr<TWorker> worker;
    try {
        worker.reset(new TWorker);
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

size_t StartReadAhead(size_t workers, const std::string& mask,
                      bool (*isPlaylist)(const std::string& name, bool otherPlayers), bool otherPlayers) {
    StopReadAhead();
    Shared.Stopping = false;
    Shared.Mask = mask;
    Shared.IsPlaylist = isPlaylist;
    Shared.OtherPlayers = otherPlayers;
    Shared.Queue.reserve(MostQueued);
    WarmStreak.store(0, std::memory_order_relaxed);
    if (!Shared.StopAtExit && workers > 0) {
        std::atexit(StopAtExit);
        Shared.StopAtExit = true;
    }
    if (workers > 0) PlatformSetOutOfMemoryHandler(OutOfMemory);
    Shared.Workers.reserve(workers);
    for (size_t i = 0; i < workers; ++i) {
        std::unique_ptr<TWorker> worker = MakeWorker();
        if (worker == nullptr || !PlatformStartThread(Work, worker.get(), worker->Thread)) break;
        Shared.Workers.push_back(std::move(worker));
    }
    return Shared.Workers.size();
}

bool ReadAheadPaysOff() {
    return WarmStreak.load(std::memory_order_relaxed) < WarmAfter;
}

bool ReadingAhead() {
    return !Shared.Workers.empty();
}

size_t ReadAheadWindow() {
    size_t window = 2 * Shared.Workers.size();
    return window < 4 ? 4 : window > 64 ? 64 : window;
}

void ReadAhead(std::vector<TAheadWork>& work) {
    if (Shared.Workers.empty() || work.empty()) {
        work.clear();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(Shared.Lock);
        for (TAheadWork& job : work) {
            if (Shared.Queue.size() >= MostQueued) break;
            Shared.Queue.push_back(std::move(job));
        }
    }
    if (work.size() == 1) Shared.Wake.notify_one();
    else Shared.Wake.notify_all();
    work.clear();
}

void DropReadAheadBelow(size_t depth) {
    if (Shared.Workers.empty()) return;
    std::lock_guard<std::mutex> hold(Shared.Lock);
    std::erase_if(Shared.Queue, [depth](const TJob& job) { return job.Depth > depth; });
}

void StopReadAhead() {
    if (Shared.Workers.empty()) return;
    {
        std::lock_guard<std::mutex> hold(Shared.Lock);
        Shared.Stopping = true;
        Shared.Queue.clear();
        Shared.Wake.notify_all();
    }
    for (std::unique_ptr<TWorker>& worker : Shared.Workers) PlatformJoinThread(worker->Thread);
    Shared.Workers.clear();
    PlatformSetOutOfMemoryHandler(FailOutOfMemory);
}
