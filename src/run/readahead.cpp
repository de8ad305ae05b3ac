#include "readahead.h"

#include "aheadnames.h"
#include "../files/output.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Each read-through is cut off after this many bytes, so that a huge playlist cannot keep a
// worker from the next ones; the checker's own sequential reads go on from there.
const int64_t BytesReadAhead = int64_t{4} << 20;

// Bytes a worker reads at a time, into a buffer of its own that it forgets at once.
const size_t WorkerBufferSize = size_t{1} << 15;

// Queued work at most, whatever the depth.
const size_t MostQueued = 256;

// A read-through holds the playlist open; its names are asked about by their absolute paths.
const size_t DescriptorsPerReadThrough = 1;

// What a folder's job costs beside its entries: the record and its path.
const size_t BytesPerFolderJob = 512;

// What a name's facts handed over cost beside its path: the table's node and record.
const size_t BytesPerFactsAhead = 128;

// A playlist read through is handed over whole to the check, which then neither opens nor
// reads it, when it holds at most this many bytes; a larger one the check reads itself.
const size_t MostBytesPerPlaylistAhead = size_t{1} << 20;

// What a playlist handed over costs beside its bytes and path: the table's node and record.
const size_t BytesPerPlaylistAhead = 128;

using TJob = TAheadWork;

// How many playlists found in the cache one after another make an archive warm.
const size_t WarmAfter = 32;

enum TFolderJobState { FsListing, FsListed };

// A folder a worker lists for the walk, from the moment it takes the job until the walk takes
// the folder, the walk leaves the folder above it, or the listing fails.
struct TFolderJob {
    std::string Path;
    size_t Depth = 0;
    TFolderJobState State = FsListing;
    bool Dropped = false;  // the walk will not take it: the worker lets it go when done
    bool Offered = false;  // to the kept listings, once (KeepFoldersAhead)
    bool Kept = false;     // a kept listing answers for it: its entries are given up
    TFolderAhead Folder;
    size_t Charged = 0;  // bytes taken from the budget for it
};

struct TWorker {
    TReadAhead::TState* Shared = nullptr;
    std::unique_ptr<char[]> Buffer;
    // The first playlists in the walk's order of a folder listed, read through once the folder
    // is handed over (the walk gives the others once inside), and the path of one; their room
    // reserved once.
    std::string FirstPlaylists[PlaylistsReadWithFolder];
    size_t PlaylistsFound = 0;
    std::string PlaylistPath;
    std::string Name;               // a listed name, kept here so that telling a playlist needs no allocation
    TFolderJob* Listing = nullptr;  // the job whose folder is read now
    bool OverBudget = false;        // its entries would take more memory than is left
    TThreadHandle Thread = 0;
    // The names of the playlist being read through, asked about by their absolute paths: the
    // playlist's folder with its separator (NamesFolder), then the name, in NamePath.
    TNameScan Scan;
    std::string NamesFolder;
    std::string NamePath;
    // The bytes of the playlist being read through, while they may still be handed over, and
    // the room taken for them from the budget.
    std::string Bytes;
    size_t BytesCharged = 0;
    bool KeepsBytes = false;
    TNodeFacts BytesFacts;  // of the file the bytes are
};

// A playlist handed over, and what it took of the budget.
struct TPlaylistHeld {
    TPlaylistAhead Playlist;
    size_t Cost = 0;
};

}  // namespace

// What the workers share with the walk's thread. Each worker holds a pointer to it; the run's
// TReadAhead owns it and joins the workers before letting it go.
struct TReadAhead::TState {
    // Behind Lock.
    std::mutex Lock;
    std::condition_variable Wake;      // work queued, or stopping
    std::condition_variable Finished;  // a folder's job ended
    std::vector<TJob> Queue;
    std::vector<std::unique_ptr<TFolderJob>> Folders;
    bool Stopping = false;
    // Descriptors kept for the walk's own jobs and the playlists: folders found by the workers
    // are listed only while more are left. Set before the workers start.
    size_t KeptForAsked = 0;
    // The walk's thread's: the listed folders KeepFoldersAhead goes through.
    std::vector<TFolderJob*> ToKeep;
    // Set before the workers start.
    std::string Mask;
    bool (*IsPlaylist)(const std::string&, bool) = nullptr;
    bool OtherPlayers = false;  // the argument of IsPlaylist
    // What is left of the budget: taken before a worker opens or keeps anything, given back
    // when it lets go or the walk takes the folder.
    std::atomic<size_t> DescriptorsLeft{0};
    std::atomic<size_t> BytesLeft{0};
    // The facts of names asked about, by their absolute paths, until the check takes them, and
    // the bytes they hold (behind FactsLock), at most MostFactsBytes: facts the check never
    // asks for (a name guessed wrongly, one the check spells otherwise) must not crowd out the
    // folders. Set before the workers start.
    std::mutex FactsLock;
    std::unordered_map<std::string, TNodeFacts> Facts;
    size_t FactsBytes = 0;
    size_t MostFactsBytes = 0;
    // The playlists read through whole, by their absolute paths, until the check takes them,
    // and the bytes they hold (behind PlaylistsLock), at most MostPlaylistBytes. Set before the
    // workers start.
    std::mutex PlaylistsLock;
    std::unordered_map<std::string, TPlaylistHeld> Playlists;
    size_t PlaylistBytes = 0;
    size_t MostPlaylistBytes = 0;
    // The playlists a worker reads through now: the check waits for one rather than read it
    // again beside the worker (behind PlaylistsLock).
    std::unordered_set<std::string> BeingRead;
    std::condition_variable PlaylistDone;
    // A worker met a shortage: no more work is done.
    std::atomic<bool> Yielded{false};
    // Playlists found in the cache one after another by the workers; a hint, so unordered.
    std::atomic<size_t> WarmStreak{0};
    // The walk's thread's alone.
    std::vector<std::unique_ptr<TWorker>> Workers;
};

namespace {

using TShared = TReadAhead::TState;

// Whether this thread is a worker, or the walk's thread making the workers or their shared
// state: an allocation that fails there ends the worker's work, or the making of workers, and
// never the run. Per thread, since the new-handler that reads them is one for the process.
thread_local bool InWorker = false;
thread_local bool MakingWorker = false;

bool TakeFrom(std::atomic<size_t>& left, size_t count) {
    size_t now = left.load(std::memory_order_relaxed);
    do {
        if (now < count) return false;
    } while (!left.compare_exchange_weak(now, now - count, std::memory_order_relaxed));
    return true;
}

void GiveBack(std::atomic<size_t>& left, size_t count) {
    left.fetch_add(count, std::memory_order_relaxed);
}

void Yield(TShared& shared) {
    shared.Yielded.store(true, std::memory_order_relaxed);
}

void NoteFailure(TShared& shared, const TStatus& status) {
    if (status.Outcome == OcFailed && PlatformIsShortage(status.Code)) Yield(shared);
}

void NoteReadThrough(TShared& shared, bool cached) {
    if (cached) shared.WarmStreak.fetch_add(1, std::memory_order_relaxed);
    else shared.WarmStreak.store(0, std::memory_order_relaxed);
}

// Lets go of what a folder's job holds, and of the job. Behind the lock.
void EndFolderJob(TShared& shared, TFolderJob* job) {
    if (job->State == FsListed) {
        PlatformCloseFolder(job->Folder.Handle);
        GiveBack(shared.DescriptorsLeft, 1);
    }
    GiveBack(shared.BytesLeft, job->Charged);
    for (size_t i = 0; i < shared.Folders.size(); ++i)
        if (shared.Folders[i].get() == job) {
            shared.Folders[i] = std::move(shared.Folders.back());
            shared.Folders.pop_back();
            break;
        }
}

// Whether `a` is wanted sooner than `b`: the walk's folders before its playlists (a folder
// handed over spares the walk its calls, a playlist read through only warms the cache), the
// folders the workers found last, then the deeper.
int Urgency(const TJob& job) {
    return job.Found ? 0 : job.Kind == AkFolder ? 2 : 1;
}

bool IsSooner(const TJob& a, const TJob& b) {
    if (Urgency(a) != Urgency(b)) return Urgency(a) > Urgency(b);
    return a.Depth > b.Depth;
}

// Whether a folder found by a worker may be listed now: half the folders ahead at most,
// descriptors left for the walk's own work, and not in a warm archive, where the walk lists a
// folder faster than it could take one over. Behind the lock.
bool MayListFound(const TShared& shared) {
    return shared.Folders.size() < MostFoldersAhead / 2 &&
           shared.WarmStreak.load(std::memory_order_relaxed) < WarmAfter &&
           shared.DescriptorsLeft.load(std::memory_order_relaxed) > shared.KeptForAsked;
}

// The queued job a worker takes next, or SIZE_MAX for none it may take now. Behind the lock.
size_t NextJob(const TShared& shared) {
    size_t best = SIZE_MAX;
    bool mayListFound = MayListFound(shared);
    for (size_t i = 0; i < shared.Queue.size(); ++i) {
        if (shared.Queue[i].Found && !mayListFound) continue;
        if (best == SIZE_MAX || IsSooner(shared.Queue[i], shared.Queue[best])) best = i;
    }
    return best;
}

// The job the walk needs soonest (IsSooner), the oldest of those alike. A folder's job is
// recorded among the folders being listed before it leaves the queue, so that the walk waits
// for it rather than list it again. False when stopping.
bool TakeJob(TShared& shared, TJob& job, TFolderJob*& listing) {
    std::unique_lock<std::mutex> hold(shared.Lock);
    for (;;) {
        size_t best = SIZE_MAX;
        shared.Wake.wait(hold, [&shared, &best] {
            if (shared.Stopping) return true;
            if (shared.Yielded.load(std::memory_order_relaxed)) shared.Queue.clear();
            best = NextJob(shared);
            return best != SIZE_MAX;
        });
        if (shared.Stopping) return false;
        listing = nullptr;
        if (shared.Queue[best].Kind == AkFolder) {
            size_t cost = BytesPerFolderJob + shared.Queue[best].Path.size();
            if (TakeFrom(shared.BytesLeft, cost)) {
                try {
                    shared.Folders.reserve(shared.Folders.size() + 1);
                    std::unique_ptr<TFolderJob> made(new TFolderJob);
                    made->Path = shared.Queue[best].Path;
                    made->Depth = shared.Queue[best].Depth;
                    made->Charged = cost;
                    listing = made.get();
                    shared.Folders.push_back(std::move(made));
                } catch (const std::bad_alloc&) {
                    GiveBack(shared.BytesLeft, cost);
                    Yield(shared);
                    listing = nullptr;
                }
            }
        }
        job = std::move(shared.Queue[best]);
        shared.Queue.erase(shared.Queue.begin() + static_cast<std::ptrdiff_t>(best));
        return true;
    }
}

// Whether the workers also ask about the names that playlists' size rules want. Not on
// Windows, where it has not been measured: there the workers read every playlist through, warm
// or cold, since the system cannot tell what its cache holds, so that every such name would be
// asked about in a warm archive too (as on a POSIX system that cannot tell either).
bool WarmsNames() {
    return PlatformSeparator == '/';
}

// Longer paths than this are not asked about (PATH_MAX on Linux).
const size_t LongestNamePath = 4095;

void AskAbout(void* context, const std::string& name) {
    TWorker& worker = *static_cast<TWorker*>(context);
    std::string& path = worker.NamePath;
    if (!name.empty() && name[0] == PlatformSeparator) {
        path.assign(name);
    } else {
        if (worker.NamesFolder.size() + name.size() > LongestNamePath) return;
        path.assign(worker.NamesFolder);
        path += name;
    }
    TShared& shared = *worker.Shared;
    TNodeFacts facts;
    TStatus status = PlatformQueryName(FromWorkingFolder, path, facts);
    NoteFailure(shared, status);
    // Only a name found is handed over: what else the system answers, the check asks again
    // and says as the default run does.
    size_t cost = BytesPerFactsAhead + path.size();
    if (status.Outcome != OcOk) return;
    std::lock_guard<std::mutex> hold(shared.FactsLock);
    if (shared.FactsBytes + cost > shared.MostFactsBytes) {
        // Those left over are forgotten: the check asks the system about them, as it would.
        shared.Facts.clear();
        GiveBack(shared.BytesLeft, shared.FactsBytes);
        shared.FactsBytes = 0;
    }
    if (!TakeFrom(shared.BytesLeft, cost)) return;
    if (shared.Facts.try_emplace(path, facts).second) shared.FactsBytes += cost;
    else GiveBack(shared.BytesLeft, cost);
}

// Keeps a piece of the playlist being read, its room taken from the budget first, in steps of
// the worker's buffer: the bytes kept by every worker together stay within the bytes ahead.
void KeepPiece(TWorker& worker, const char* bytes, size_t count) {
    size_t need = worker.Bytes.size() + count;
    if (need > MostBytesPerPlaylistAhead) {
        worker.KeepsBytes = false;
        return;
    }
    if (need > worker.BytesCharged) {
        size_t more = std::max(need - worker.BytesCharged, WorkerBufferSize);
        if (!TakeFrom(worker.Shared->BytesLeft, more)) {
            worker.KeepsBytes = false;
            return;
        }
        worker.BytesCharged += more;
        worker.Bytes.reserve(worker.BytesCharged);
    }
    worker.Bytes.append(bytes, count);
}

// Called back from inside the platform's read, which an exception must not cross.
void ScanPiece(void* context, const char* bytes, size_t count) {
    TWorker& worker = *static_cast<TWorker*>(context);
    try {
        if (worker.KeepsBytes) KeepPiece(worker, bytes, count);
        if (worker.Scan.Given < MostAheadNamesPerPlaylist) ScanNames(worker.Scan, bytes, count);
    } catch (const std::bad_alloc&) {
        Yield(*worker.Shared);
        worker.Scan.Given = MostAheadNamesPerPlaylist;
        worker.KeepsBytes = false;
    }
}

// Hands the playlist at `path` over to the check, its bytes those the worker read to its end,
// within the bytes ahead; the check reads it itself otherwise.
// The room its bytes took goes with them; what is not handed over is given back.
void HandOverPlaylist(TWorker& worker, const std::string& path) {
    TShared& shared = *worker.Shared;
    size_t record = BytesPerPlaylistAhead + path.size();
    size_t cost = record + worker.BytesCharged;
    std::lock_guard<std::mutex> hold(shared.PlaylistsLock);
    if (shared.PlaylistBytes + cost > shared.MostPlaylistBytes || !TakeFrom(shared.BytesLeft, record)) return;
    try {
        TPlaylistHeld held{TPlaylistAhead{std::move(worker.Bytes), worker.BytesFacts}, cost};
        if (shared.Playlists.try_emplace(path, std::move(held)).second) {
            shared.PlaylistBytes += cost;
            worker.BytesCharged = 0;
            return;
        }
    } catch (const std::bad_alloc&) {
        Yield(shared);
    }
    GiveBack(shared.BytesLeft, record);
}

// Reads the playlist at the absolute `path` through and asks about the names its size rules
// want, relative to the playlist's folder, within the budget's descriptors.
void ReadPlaylistThrough(TWorker& worker, const std::string& path) {
    TShared& shared = *worker.Shared;
    if (!TakeFrom(shared.DescriptorsLeft, DescriptorsPerReadThrough)) return;
    size_t cut = path.rfind(PlatformSeparator);
    bool cached = false;
    bool whole = false;
    worker.Bytes.clear();
    worker.BytesCharged = 0;
    worker.KeepsBytes = true;
    try {
        std::lock_guard<std::mutex> hold(shared.PlaylistsLock);
        shared.BeingRead.insert(path);
    } catch (const std::bad_alloc&) {
        Yield(shared);
        worker.KeepsBytes = false;
    }
    // Without names to ask about (the scan given its fill at once), the pieces are only kept.
    bool scans = WarmsNames() && cut != std::string::npos;
    if (scans) worker.NamesFolder.assign(path, 0, cut + 1);
    StartNameScan(worker.Scan, PlatformSeparator, AskAbout, &worker);
    if (!scans) worker.Scan.Given = MostAheadNamesPerPlaylist;
    cached = PlatformReadThrough(FromWorkingFolder, path, worker.Buffer.get(), WorkerBufferSize, BytesReadAhead,
                                 ScanPiece, &worker, &whole, &worker.BytesFacts);
    if (scans) EndNameScan(worker.Scan);
    GiveBack(shared.DescriptorsLeft, DescriptorsPerReadThrough);
    if (whole && worker.KeepsBytes) HandOverPlaylist(worker, path);
    {
        std::lock_guard<std::mutex> hold(shared.PlaylistsLock);
        shared.BeingRead.erase(path);
        shared.PlaylistDone.notify_all();
    }
    worker.Bytes = std::string();  // a large playlist's room is not kept for the next
    GiveBack(shared.BytesLeft, worker.BytesCharged);
    worker.BytesCharged = 0;
    NoteReadThrough(shared, cached);
}

// Records one entry of the folder being listed, within the budget's bytes, and keeps the
// paths of its first playlists.
void RecordWithin(TWorker& worker, const char* name, size_t length, TEntryType type, int64_t size) {
    TFolderJob& job = *worker.Listing;
    TFolderEntries& entries = job.Folder.Entries;
    size_t needed = entries.Records.size() + length + 16 + BytesPerFolderJob;
    if (needed > job.Charged) {
        size_t more = needed - job.Charged;
        if (more < job.Charged / 2) more = job.Charged / 2;
        if (!TakeFrom(worker.Shared->BytesLeft, more)) {
            worker.OverBudget = true;
            return;
        }
        job.Charged += more;
    }
    if (!RecordEntry(entries, name, length, type, size, job.Charged - BytesPerFolderJob)) {
        worker.OverBudget = true;
        return;
    }
    if (type != EtFile || size == 0) return;
    // Kept in the walk's order; a playlist after the last kept one is left for the walk.
    size_t found = worker.PlaylistsFound;
    std::string* kept = worker.FirstPlaylists;
    if (found == PlaylistsReadWithFolder &&
        CompareInWalkOrder(name, length, kept[found - 1].data(), kept[found - 1].size()) >= 0)
        return;
    worker.Name.assign(name, length);
    if (!worker.Shared->IsPlaylist(worker.Name, worker.Shared->OtherPlayers)) return;
    size_t at = found < PlaylistsReadWithFolder ? found++ : found - 1;
    kept[at].swap(worker.Name);
    for (; at > 0 && CompareInWalkOrder(kept[at].data(), kept[at].size(), kept[at - 1].data(), kept[at - 1].size()) < 0;
         --at)
        kept[at].swap(kept[at - 1]);
    worker.PlaylistsFound = found;
}

// Called back from inside the platform's listing, which an exception must not cross.
void RecordListed(void* context, const char* name, size_t length, TEntryType type, int64_t size) {
    TWorker& worker = *static_cast<TWorker*>(context);
    if (worker.OverBudget) return;
    try {
        RecordWithin(worker, name, length, type, size);
    } catch (const std::bad_alloc&) {
        Yield(*worker.Shared);
        worker.OverBudget = true;
    }
}

// Where a listed folder's subfolders are queued: the job, the queue's room left.
struct TSubfolderQueue {
    TShared* Shared;
    const TFolderJob* Job;
    size_t Left;
};

void QueueFound(void* context, const char* name, size_t length, TEntryType type, int64_t) {
    TSubfolderQueue& finding = *static_cast<TSubfolderQueue*>(context);
    if (type != EtFolder || finding.Left == 0) return;
    const std::string& folder = finding.Job->Path;
    if (folder.size() + 1 + length >= LongestNamePath) return;
    TJob found;
    found.Kind = AkFolder;
    found.Depth = finding.Job->Depth + 1;
    found.Found = true;
    found.Path.reserve(folder.size() + 1 + length);
    found.Path = folder;
    found.Path += PlatformSeparator;
    found.Path.append(name, length);
    finding.Shared->Queue.push_back(std::move(found));
    --finding.Left;
}

// Queues the subfolders of the folder a worker has just listed, before the walk may take it;
// returns how many. Behind the lock; an allocation that fails leaves the rest out.
size_t QueueSubfolders(TShared& shared, const TFolderJob& job) {
    size_t room = MostQueued > shared.Queue.size() ? MostQueued - shared.Queue.size() : 0;
    size_t most = room < MostFoundPerFolder ? room : MostFoundPerFolder;
    TSubfolderQueue finding{&shared, &job, most};
    try {
        VisitRecordedEntries(job.Folder.Entries, QueueFound, &finding);
    } catch (const std::bad_alloc&) {
        Yield(shared);
    }
    return most - finding.Left;
}

// Wakes the workers for folders they found that the budget let no one take, once it gives
// some room back: the others are woken as work is queued. Behind the lock.
void WakeForFound(TShared& shared) {
    if (!MayListFound(shared)) return;
    for (const TJob& job : shared.Queue)
        if (job.Found) {
            shared.Wake.notify_one();
            return;
        }
}

// Lists the folder of `job` for the walk: opened by its absolute path, its facts, its entries.
// Handed over when all of it was read; otherwise let go, for the walk to do itself.
void ListFolder(TWorker& worker, TFolderJob& job) {
    TShared& shared = *worker.Shared;
    TStatus status{OcFailed, 0};
    bool open = false;
    worker.Listing = &job;
    worker.OverBudget = false;
    worker.PlaylistsFound = 0;
    if (TakeFrom(shared.DescriptorsLeft, 1)) {
        status = PlatformOpenFolder(FromWorkingFolder, job.Path, job.Folder.Handle);
        open = status.Outcome == OcOk;
        if (!open) GiveBack(shared.DescriptorsLeft, 1);
    }
    if (open) status = PlatformFolderFacts(job.Folder.Handle, job.Folder.Entries.Facts);
    if (status.Outcome == OcOk) status = PlatformReadFolder(job.Folder.Handle, shared.Mask, RecordListed, &worker);
    job.Folder.Entries.ReadAt = PlatformNow();
    NoteFailure(shared, status);
    bool listed = status.Outcome == OcOk && !worker.OverBudget;
    if (open && !listed) {
        PlatformCloseFolder(job.Folder.Handle);
        GiveBack(shared.DescriptorsLeft, 1);
    }
    if (!listed) worker.PlaylistsFound = 0;
    // The job is the walk's once handed over: what the worker still needs of it is copied.
    worker.PlaylistPath.assign(job.Path);
    worker.PlaylistPath += PlatformSeparator;
    try {
        for (size_t i = 0; i < worker.PlaylistsFound; ++i) job.Folder.ReadWithIt[i].assign(worker.FirstPlaylists[i]);
    } catch (const std::bad_alloc&) {
        Yield(shared);
        worker.PlaylistsFound = 0;
    }
    job.Folder.ReadWithItCount = worker.PlaylistsFound;
    {
        std::lock_guard<std::mutex> hold(shared.Lock);
        if (listed) job.State = FsListed;
        bool warm = shared.WarmStreak.load(std::memory_order_relaxed) >= WarmAfter;
        size_t found = listed && !job.Dropped && !warm ? QueueSubfolders(shared, job) : 0;
        if (!listed || job.Dropped) EndFolderJob(shared, &job);
        shared.Finished.notify_all();
        // This worker takes one of them itself.
        if (found > 1) shared.Wake.notify_all();
    }
    worker.Listing = nullptr;
    size_t folderLength = worker.PlaylistPath.size();
    for (size_t i = 0; i < worker.PlaylistsFound; ++i) {
        worker.PlaylistPath.resize(folderLength);
        worker.PlaylistPath += worker.FirstPlaylists[i];
        ReadPlaylistThrough(worker, worker.PlaylistPath);
    }
}

// The new-handler while workers run. A worker hands over only what it read whole, so one that
// runs out of memory stops (its allocation fails with std::bad_alloc, caught where the worker
// starts) and the walk goes on without the workers, which yield; writing the end of the run
// from a worker would race the walk's own output. Workers that cannot be made, or their shared
// state, are not made (caught in MakeWorker and PrepareShared). Elsewhere on the walk's thread
// the run ends as without workers: FailOutOfMemory ends the process at once, the workers with
// it, and runs no destructor of what they may still be using.
void OutOfMemory() {
    if (InWorker || MakingWorker) throw std::bad_alloc();
    FailOutOfMemory();
}

void WorkOn(TWorker& worker) {
    TJob job;
    TFolderJob* listing = nullptr;
    while (TakeJob(*worker.Shared, job, listing)) {
        if (job.Kind == AkPlaylist) ReadPlaylistThrough(worker, job.Path);
        else if (listing != nullptr) ListFolder(worker, *listing);
    }
}

void Work(void* context) {
    InWorker = true;
    TWorker& worker = *static_cast<TWorker*>(context);
    try {
        WorkOn(worker);
    } catch (const std::bad_alloc&) {
        // Out of memory between jobs (the calls back from the platform catch their own): see
        // OutOfMemory. The worker holds nothing then.
        Yield(*worker.Shared);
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
        shared.Folders.reserve(MostFoldersAhead);
        shared.ToKeep.reserve(MostFoldersAhead);
        shared.Facts.reserve(1024);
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
        worker->Name.reserve(256);
        for (std::string& name : worker->FirstPlaylists) name.reserve(256);
        worker->PlaylistPath.reserve(4096 + 256);
        worker->NamesFolder.reserve(4096);
        worker->NamePath.reserve(2 * 4096);
        worker->Scan.Line.reserve(LongestAheadName + 1);
        worker->Scan.Name.reserve(LongestAheadName + 1);
    } catch (const std::bad_alloc&) {
        worker.reset();
    }
    MakingWorker = false;
    return worker;
}

size_t Smaller(size_t a, size_t b) {
    return a < b ? a : b;
}

}  // namespace

TAheadBudget AheadBudgetOf(const TProcessLimits& limits, size_t workers) {
    TAheadBudget budget;
    // Each worker holds a folder or a playlist and its names' folder at once; the folders
    // handed over wait open.
    budget.Descriptors = DescriptorsPerReadThrough * workers + MostFoldersAhead;
    if (limits.Descriptors != 0) {
        uint64_t taken = limits.DescriptorsInUse + DescriptorsForTheCheck;
        uint64_t left = limits.Descriptors > taken ? limits.Descriptors - taken : 0;
        budget.Descriptors = static_cast<size_t>(Smaller(budget.Descriptors, static_cast<size_t>(left)));
    }
    budget.Workers = budget.Descriptors == 0 ? 0 : Smaller(workers, budget.Descriptors);
    budget.Bytes = MostBytesAhead;
    if (limits.AddressSpace != 0) {
        // Unknown use is no room: the workers would be guessing at the check's share.
        uint64_t free = limits.AddressSpaceInUse == 0 || limits.AddressSpace < limits.AddressSpaceInUse
                            ? 0
                            : limits.AddressSpace - limits.AddressSpaceInUse;
        uint64_t kept = free / 2 > BytesForTheCheck ? free / 2 : BytesForTheCheck;
        uint64_t room = free > kept ? free - kept : 0;
        // Half of the room at most for the workers themselves, the rest for what they read.
        budget.Workers = Smaller(budget.Workers, static_cast<size_t>(room / (2 * BytesPerWorker)));
        uint64_t rest = room - budget.Workers * uint64_t{BytesPerWorker};
        budget.Bytes = static_cast<size_t>(Smaller(budget.Bytes, static_cast<size_t>(rest)));
    }
    if (budget.Workers == 0) budget = TAheadBudget{};
    return budget;
}

TReadAhead::TReadAhead() = default;

TReadAhead::~TReadAhead() {
    StopReadAhead(*this);
}

size_t StartReadAhead(TReadAhead& ahead, size_t workers, const std::string& mask,
                      bool (*isPlaylist)(const std::string& name, bool otherPlayers), bool otherPlayers) {
    StopReadAhead(ahead);
    if (workers == 0) return 0;
    TProcessLimits limits;
    PlatformProcessLimits(limits);
    TAheadBudget budget = AheadBudgetOf(limits, workers);
    if (budget.Workers == 0) return 0;
    // Under a limit of address space a heap per thread would reserve far more than it uses.
    if (limits.AddressSpace != 0) PlatformShareOneHeap();
    PlatformSetOutOfMemoryHandler(OutOfMemory);
    if (PrepareShared(ahead, budget.Workers, mask)) {
        TShared& shared = *ahead.State;
        shared.Stopping = false;
        shared.IsPlaylist = isPlaylist;
        shared.OtherPlayers = otherPlayers;
        shared.DescriptorsLeft.store(budget.Descriptors, std::memory_order_relaxed);
        shared.KeptForAsked = budget.Workers * DescriptorsPerReadThrough;
        shared.BytesLeft.store(budget.Bytes, std::memory_order_relaxed);
        shared.FactsBytes = 0;
        shared.MostFactsBytes = budget.Bytes / 2;
        shared.PlaylistBytes = 0;
        shared.MostPlaylistBytes = budget.Bytes / 4;
        shared.Yielded.store(false, std::memory_order_relaxed);
        shared.WarmStreak.store(0, std::memory_order_relaxed);
        for (size_t i = 0; i < budget.Workers; ++i) {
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

namespace {

// Whether the folder at `path` is queued, being listed or listed: a job a worker found is the
// walk's from now on. Behind the lock.
bool IsAskedFor(TShared& shared, const std::string& path) {
    for (TJob& queued : shared.Queue)
        if (queued.Kind == AkFolder && queued.Path == path) {
            queued.Found = false;
            return true;
        }
    for (const std::unique_ptr<TFolderJob>& job : shared.Folders)
        if (!job->Dropped && job->Path == path) return true;
    return false;
}

bool IsUnder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

}  // namespace

void ReadAhead(TReadAhead& ahead, std::vector<TAheadWork>& work) {
    if (!ReadingAhead(ahead) || work.empty() || ahead.State->Yielded.load(std::memory_order_relaxed)) {
        work.clear();
        return;
    }
    TShared& shared = *ahead.State;
    {
        std::lock_guard<std::mutex> hold(shared.Lock);
        for (TAheadWork& job : work) {
            if (job.Kind == AkFolder && IsAskedFor(shared, job.Path)) continue;
            if (shared.Queue.size() >= MostQueued) break;
            shared.Queue.push_back(std::move(job));
        }
    }
    if (work.size() == 1) shared.Wake.notify_one();
    else shared.Wake.notify_all();
    work.clear();
}

namespace {

bool TakeFacts(void* context, const std::string& path, TNodeFacts& facts) {
    TShared& shared = *static_cast<TShared*>(context);
    std::lock_guard<std::mutex> hold(shared.FactsLock);
    auto found = shared.Facts.find(path);
    if (found == shared.Facts.end()) return false;
    facts = found->second;
    shared.Facts.erase(found);
    shared.FactsBytes -= BytesPerFactsAhead + path.size();
    GiveBack(shared.BytesLeft, BytesPerFactsAhead + path.size());
    return true;
}

}  // namespace

TFactsAhead FactsAheadOf(TReadAhead& ahead) {
    if (!ReadingAhead(ahead) || !WarmsNames()) return TFactsAhead{};
    return TFactsAhead{TakeFacts, ahead.State.get()};
}

namespace {

// Drops the job of `kind` for `path` from the queue, behind Lock: the walk's thread does it
// now. False when none is queued.
bool DropQueued(TShared& shared, TAheadKind kind, const std::string& path) {
    for (size_t i = 0; i < shared.Queue.size(); ++i)
        if (shared.Queue[i].Kind == kind && shared.Queue[i].Path == path) {
            shared.Queue.erase(shared.Queue.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

}  // namespace

bool TakeFolderAhead(TReadAhead& ahead, const std::string& path, TFolderAhead& folder) {
    if (!ReadingAhead(ahead)) return false;
    TShared& shared = *ahead.State;
    std::unique_lock<std::mutex> hold(shared.Lock);
    if (DropQueued(shared, AkFolder, path)) return false;
    for (;;) {
        TFolderJob* job = nullptr;
        for (const std::unique_ptr<TFolderJob>& each : shared.Folders)
            if (!each->Dropped && each->Path == path) job = each.get();
        if (job == nullptr) return false;
        if (job->State == FsListing) {
            shared.Finished.wait(hold);
            continue;
        }
        folder = std::move(job->Folder);
        folder.Kept = job->Kept;
        // The handle and the entries are the walk's now.
        job->State = FsListing;
        GiveBack(shared.DescriptorsLeft, 1);
        EndFolderJob(shared, job);
        WakeForFound(shared);
        return true;
    }
}

void KeepFoldersAhead(TReadAhead& ahead, TKeptListings& store) {
    if (!ReadingAhead(ahead)) return;
    TShared& shared = *ahead.State;
    std::vector<TFolderJob*>& listed = shared.ToKeep;
    {
        std::lock_guard<std::mutex> hold(shared.Lock);
        listed.clear();
        for (const std::unique_ptr<TFolderJob>& job : shared.Folders)
            if (job->State == FsListed && !job->Offered && !job->Dropped) listed.push_back(job.get());
    }
    // A listed job is the walk's thread's from here on: only it takes, drops or keeps one.
    for (TFolderJob* job : listed) {
        job->Offered = true;
        std::unique_ptr<TListing> listing;
        TListing* kept = nullptr;
        ListingFromEntries(store, job->Folder.Entries, "*.*", listing, kept);
        // Racy listings are not kept, and none where the walk's own would have to make room.
        if (kept == nullptr && HasRoomToKeepAhead(store, *listing)) kept = KeepListing(store, listing);
        if (kept == nullptr) continue;
        job->Kept = true;
        job->Folder.Entries.Records = std::string();
    }
}

void DropReadAheadUnder(TReadAhead& ahead, const std::string& path) {
    if (!ReadingAhead(ahead)) return;
    TShared& shared = *ahead.State;
    std::lock_guard<std::mutex> hold(shared.Lock);
    std::erase_if(shared.Queue, [&path](const TJob& job) { return IsUnder(job.Path, path); });
    for (size_t i = shared.Folders.size(); i-- > 0;) {
        TFolderJob* job = shared.Folders[i].get();
        if (!IsUnder(job->Path, path)) continue;
        if (job->State == FsListed) EndFolderJob(shared, job);
        else job->Dropped = true;
    }
    {
        std::lock_guard<std::mutex> holdPlaylists(shared.PlaylistsLock);
        std::erase_if(shared.Playlists, [&](const auto& playlist) {
            if (!IsUnder(playlist.first, path)) return false;
            shared.PlaylistBytes -= playlist.second.Cost;
            GiveBack(shared.BytesLeft, playlist.second.Cost);
            return true;
        });
    }
    // What was let go may let a worker list a folder it found.
    WakeForFound(shared);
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
    while (!shared.Folders.empty()) EndFolderJob(shared, shared.Folders.back().get());
    shared.Facts.clear();
    GiveBack(shared.BytesLeft, shared.FactsBytes);
    shared.FactsBytes = 0;
    shared.Playlists.clear();
    GiveBack(shared.BytesLeft, shared.PlaylistBytes);
    shared.PlaylistBytes = 0;
    PlatformSetOutOfMemoryHandler(FailOutOfMemory);
}

bool TakePlaylistAhead(TReadAhead& ahead, const std::string& path, TPlaylistAhead& playlist) {
    if (!ReadingAhead(ahead)) return false;
    TShared& shared = *ahead.State;
    {
        // Not started yet: the check reads it now, and no worker after it.
        std::lock_guard<std::mutex> hold(shared.Lock);
        if (DropQueued(shared, AkPlaylist, path)) return false;
    }
    std::unique_lock<std::mutex> hold(shared.PlaylistsLock);
    shared.PlaylistDone.wait(hold, [&] { return shared.BeingRead.count(path) == 0; });
    auto found = shared.Playlists.find(path);
    if (found == shared.Playlists.end()) return false;
    size_t cost = found->second.Cost;
    playlist.Bytes.swap(found->second.Playlist.Bytes);
    playlist.Facts = found->second.Playlist.Facts;
    shared.Playlists.erase(found);
    shared.PlaylistBytes -= cost;
    GiveBack(shared.BytesLeft, cost);
    return true;
}
