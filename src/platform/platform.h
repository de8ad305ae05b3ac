// The one door to the system. Three sources implement it: posix.cpp and windows.cpp, one per
// build, holding system calls only, and memory.cpp, a tree in memory with injectable failures
// for the unit tests. Nothing outside this folder includes a system header or tests a platform
// macro; what the portable code must know of a platform comes as the constants below.
//
// Every name crossing this door is a byte string holding UTF-8, in the system's own form: the
// portable code has already turned the backslashes of playlist and command-line names into the
// platform's separator where it must. A name holding a NUL byte is missing, never cut short.
//
// A call that can fail answers with a TStatus: ok, missing (the name, or a folder on its way,
// is not there), or failed, with the system's code (errno, GetLastError) in both of the latter.
// No procedure here keeps a cache, knows of playlists or the walk, prints, or ends the process,
// except PlatformQuickExit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- Platform facts, passed to the portable code as data ---

// The separator the program appends when it builds a path ('/' on POSIX, '\\' on Windows).
extern const char PlatformSeparator;

// True where a colon can never stand inside a file name (Windows): every colon then splits a
// path. Where it is false (POSIX) a colon splits a playlist's name only as a drive prefix, the
// second character of a name whose first is an ASCII letter ('C:x'), and never a target.
extern const bool PlatformColonSplits;

// True where paths carry drive letters and server shares (Windows).
extern const bool PlatformHasDrives;

// The end of every output line: "\n" on POSIX, "\r\n" on Windows.
extern const char* const PlatformLineEnding;

// True where the file system compares names byte for byte (POSIX): a playlist's name that is
// not found as written is then looked up again under ASCII case folding, by the portable code.
// Where it is false (Windows) the system folds case itself.
extern const bool PlatformNamesAreCaseSensitive;

// True where the system drops the trailing dots and spaces of a name's last part before it
// looks the name up (Win32; never for '\\?\' names): 'list.m3u. ' and 'list.m3u' are one name
// there. The portable code then spells command-line targets so, to show the name found. Where
// it is false (POSIX) a trailing dot or space is a byte of the name like any other.
extern const bool PlatformDropsTrailingDotsAndSpaces;

// True where PlatformReadFolder applies the mask itself (Windows: FindFirstFileExW, which also
// matches 8.3 short names). Where it is false the folder's every entry is given and the
// portable mask matcher chooses.
extern const bool PlatformReadMatchesMask;

// --- Results ---

enum TOutcome { OcOk, OcMissing, OcFailed };

struct TStatus {
    TOutcome Outcome = OcOk;
    int Code = 0;  // the system's code when Outcome is not OcOk
};

// True when `code` means that the system refused access (EACCES, EPERM; ERROR_ACCESS_DENIED),
// which the walk tells from other failures.
bool PlatformDeniesAccess(int code);

// The system's message for a code, with the system's own line break at its end (strerror and
// LF on POSIX; FormatMessageW's text, CR LF included, at most 254 UTF-16 units, on Windows).
// Empty when the system has no text for the code.
std::string PlatformErrorText(int code);

// --- Process ---

// The command-line arguments after the program's own name, in UTF-8. On Windows they are
// taken from the wide command line; argc and argv are used where the system hands them over.
std::vector<std::string> PlatformArguments(int argc, char** argv);

// Ends the process at once with `status`, other threads with it. No handler registered with
// atexit and no destructor of a static object runs (a thread could still be using one), and
// nothing is flushed: callers write out first what must stand.
[[noreturn]] void PlatformQuickExit(int status);

// Called when an allocation fails: the portable code installs it as the new-handler.
void PlatformSetOutOfMemoryHandler(void (*handler)());

// --- Time ---

struct TNodeTime {
    int64_t Seconds = 0;      // since 1970, UTC
    int32_t Nanoseconds = 0;  // 0 to 999,999,999; 0 also where the file system keeps none
};

// The system's clock now, in the file systems' terms.
TNodeTime PlatformNow();

// --- Folders and names ---

// An open folder. Names are looked up relative to one; FromWorkingFolder stands for the
// working folder the program was started in.
using TFolderHandle = intptr_t;
const TFolderHandle FromWorkingFolder = -1;

// The working folder as an absolute path without a trailing separator (a root keeps its own).
// Fails where the system cannot name it (a folder removed while the program ran in it, a path
// longer than the system gives); there is no stand-in.
TStatus PlatformWorkingFolder(std::string& folder);

// The current folder of a drive ('C'), for drive-relative names such as 'C:x', in the same form.
// Only meaningful where PlatformHasDrives; elsewhere the working folder.
TStatus PlatformDriveFolder(char drive, std::string& folder);

enum TNodeKind { NkFile, NkFolder, NkOther };  // NkOther: a FIFO, a device, a socket

// Identifies an object on its volume: a folder met again through a link, or a folder
// reopened after its handle was let go, is told by it. 128 bits of node for ReFS.
struct TNodeId {
    uint64_t Volume = 0;
    uint64_t NodeHigh = 0;
    uint64_t Node = 0;
    bool operator==(const TNodeId&) const = default;
    bool operator<(const TNodeId& other) const {
        if (Volume != other.Volume) return Volume < other.Volume;
        if (NodeHigh != other.NodeHigh) return NodeHigh < other.NodeHigh;
        return Node < other.Node;
    }
};

// Id and the times are given for folders; for files a layer may leave them zero (Windows
// would have to open every file for them).
struct TNodeFacts {
    TNodeKind Kind = NkFile;
    int64_t Size = 0;  // bytes, for NkFile; 0 for the other kinds
    TNodeId Id;
    TNodeTime Modified;  // of a folder: when an entry was last added, removed or renamed
    TNodeTime Changed;   // when the object's own attributes last changed (POSIX ctime)
};

// The facts of `name`, relative to `base` unless absolute, following links. Missing when the
// name or a folder on its way is not there (a dangling link too, and a link whose chain never
// ends: to itself or in a cycle), and for a name longer than the system takes; failed for
// anything else, no permission to look in a folder on the way included.
TStatus PlatformQueryName(TFolderHandle base, const std::string& name, TNodeFacts& facts);

// Opens the folder `name`, relative to `base` unless absolute, following links, for reading
// its entries and as a base for further names. Missing as PlatformQueryName; a name that is
// not a folder fails (ENOTDIR, ERROR_DIRECTORY). An empty name opens `base` again.
TStatus PlatformOpenFolder(TFolderHandle base, const std::string& name, TFolderHandle& folder);

// The facts of an open folder itself: its identity and times.
TStatus PlatformFolderFacts(TFolderHandle folder, TNodeFacts& facts);

void PlatformCloseFolder(TFolderHandle folder);

enum TEntryType { EtFile, EtFolder, EtUnknown };  // EtUnknown: a link, or a type not given

// Receives one entry of a folder: `name` is `length` bytes with a NUL after them; `size` is the
// entry's size in bytes where the listing gives it (Windows), otherwise -1.
using TEntryVisitor = void (*)(void* context, const char* name, size_t length, TEntryType type, int64_t size);

// Calls `visit` for every entry of the open folder, in the system's order, "." and ".." left
// out; with PlatformReadMatchesMask only for the names matching `mask` (ignored elsewhere).
// Ok once the last entry has been given. A read that fails part way is failed: the entries
// given before the failure stand, the rest are unknown.
TStatus PlatformReadFolder(TFolderHandle folder, const std::string& mask, TEntryVisitor visit, void* context);

// --- Files ---

using TFileHandle = intptr_t;

// Opens the regular file `name`, relative to `base` unless absolute, for reading. Whatever
// else stands under the name (a folder, a FIFO, a device) fails, with a code of the
// platform's choice, and is never read; opening never waits. When `size` is given it receives
// the file's size in bytes as the open found it (the systems tell it with the check of what
// was opened, at no further cost); it is untouched on a failure.
TStatus PlatformOpenFile(TFolderHandle base, const std::string& name, TFileHandle& file, int64_t* size = nullptr);

// Reads up to `size` bytes; `got` is 0 at the end of the file.
TStatus PlatformReadFile(TFileHandle file, char* buffer, size_t size, size_t& got);

void PlatformCloseFile(TFileHandle file);

// Standard input, for PlatformReadFile; never to be closed. The platform in memory has none:
// its reads fail.
TFileHandle PlatformStandardInput();

// Asks the system to start reading the regular file `name`, relative to `base` unless absolute,
// into its cache, for a read soon after; returns at once. A hint only: nothing is reported, a
// missing name or anything but a regular file is passed over, and where the system offers no
// such hint nothing is done (Windows, which reads ahead of a file opened for sequential reads).
// It holds nothing open afterwards.
void PlatformWillRead(TFolderHandle base, const std::string& name);

// Reads the regular file `name`, relative to `base` unless absolute, from its start through
// `buffer` (`size` bytes at a time) and forgets the bytes, stopping after `limit` bytes: so
// that the system holds them in its cache when the program reads the file again soon after.
// Opened as PlatformWillRead opens, and like it a hint: nothing is reported, what is missing
// or no regular file is passed over, and nothing is held open afterwards. A file whose start
// the system can tell is in its cache already is not read: the result is then true (false
// otherwise, and always where the system cannot tell, Windows). Safe to call from several
// threads at once, each with its own buffer. When `seen` is given, every piece read is handed
// to it, in order, before the next is read (none for a file not read). When `whole` is given it
// tells whether the pieces were the whole file: read to its end, within `limit`, without a
// failure (false for a file not read, or not to its end); `facts` then receives the facts of
// the file read (Id, Size, Modified and Changed, as PlatformOpenFileFacts gives them), by which
// a caller tells whether the file is still the one read.
using TPieceVisitor = void (*)(void* context, const char* bytes, size_t count);
bool PlatformReadThrough(TFolderHandle base, const std::string& name, char* buffer, size_t size, int64_t limit,
                         TPieceVisitor seen = nullptr, void* context = nullptr, bool* whole = nullptr,
                         TNodeFacts* facts = nullptr);

// --- Writing ---
//
// Only a run that fixes playlists in place writes, and only the playlist it fixes: the new
// bytes go to a new file in the playlist's folder, which then takes the playlist's name in one
// step, so that a failure at any point leaves the playlist whole. Every other run makes none of
// these calls.

// What a file's replacement keeps, and what tells whether the file may be replaced.
struct TFileRights {
    uint32_t Permissions = 0;  // POSIX: the mode's permission bits (07777); unused on Windows
    int64_t Links = 1;         // names (hard links) of the file
    bool Writable = true;
    uint32_t Owner = 0;  // POSIX: the file's user and group; unused on Windows
    uint32_t Group = 0;  // POSIX: some write bit is set and the program may write it
                         // (faccessat W_OK with AT_EACCESS); Windows: not read-only
};

// The facts of an open file (from PlatformOpenFile or PlatformCreateFile), Id, Size, Modified
// and Changed always given (fstat; GetFileInformationByHandle), and its rights: what the file
// is now, however it was renamed or unlinked since it was opened.
TStatus PlatformOpenFileFacts(TFileHandle file, TNodeFacts& facts, TFileRights& rights);

// The absolute path, in the system's form, of the file `name` relative to `base` unless
// absolute, links followed to the file itself (realpath; on Windows GetFinalPathNameByHandleW,
// given without its \\?\ prefix where Win32 reads the path back as it is; a path the system
// gives that does not name the same object again fails, ERROR_BAD_PATHNAME). Missing as
// PlatformQueryName.
TStatus PlatformFinalPath(TFolderHandle base, const std::string& name, std::string& path);

// Creates the file at the absolute `path` for writing, exclusively: it fails (EEXIST,
// ERROR_FILE_EXISTS) when anything stands under the name, a link too, which is never followed
// (O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC; CREATE_NEW), so that nothing the program did not make
// is ever written. On POSIX the file gets exactly `permissions` (fchmod after the open, the
// umask not applied); unused on Windows. Closed with PlatformCloseFile.
TStatus PlatformCreateFile(const std::string& path, uint32_t permissions, TFileHandle& file);

// Gives a file from PlatformCreateFile the owner and group of `rights`, the file it is to
// replace, where the process may (POSIX: fchown, then the permissions again, which a change of
// owner may clear; a user who is not root keeps at least the group where it is theirs), so that
// a playlist fixed by root stays its owner's. A refusal of the system is no failure: the file is
// then the process's own, as any file it makes. Nothing on Windows, where the replacement keeps
// the security of the file replaced.
TStatus PlatformKeepOwner(TFileHandle file, const TFileRights& rights);

// Writes all of `size` bytes at the end of a file from PlatformCreateFile, writing again after
// a short write; a write that gives nothing fails with ENOSPC / ERROR_DISK_FULL. A failure may
// come after some of the bytes were written.
TStatus PlatformWriteFile(TFileHandle file, const char* data, size_t size);

// Flushes the file's bytes and size to the disk (fsync; FlushFileBuffers), so that the name
// never holds a file whose bytes a crash could still take.
TStatus PlatformFlushFile(TFileHandle file);

// Puts the file at `from` in place of the file at `to`, both absolute and in one folder, in one
// step: POSIX rename, then the folder flushed (open O_DIRECTORY|O_RDONLY, fsync; a file system
// that refuses fsync of a folder with EINVAL counts as done); Windows ReplaceFileW (which keeps
// `to`'s attributes, security and creation time), `from` gone after it. A link at `to` is
// itself replaced, as rename does: callers pass the final path. Neither file may be open:
// Windows refuses to replace a file PlatformOpenFile holds (ERROR_SHARING_VIOLATION), and a
// read-only file (ERROR_ACCESS_DENIED). When the rename fails `to` is as it was; when only
// the folder's flush fails, `to` holds the new file and the failure is given. On Windows the
// old file passes through a backup name beside it ('~qpxlint-' and 16 hexadecimal digits),
// removed once the new file stands: ReplaceFileW without one can fail with the old file gone.
TStatus PlatformReplaceFile(const std::string& from, const std::string& to);

// Removes the file (or link, not what it names) at the absolute `path` (unlink; DeleteFileW).
TStatus PlatformRemoveFile(const std::string& path);

// True when `code` means that a name was there already (EEXIST; ERROR_FILE_EXISTS,
// ERROR_ALREADY_EXISTS): PlatformCreateFile may then try another name.
bool PlatformMeansExists(int code);

// --- Threads ---
//
// Only the read-ahead of the walk runs threads. Besides PlatformReadThrough, the calls it makes
// from them are PlatformOpenFolder with an absolute name from FromWorkingFolder,
// PlatformFolderFacts, PlatformReadFolder and PlatformCloseFolder of the folders so opened,
// PlatformQueryName with an absolute name from FromWorkingFolder or relative to such a folder,
// and PlatformNow: the system layers keep these safe while the walk's own thread calls anything
// else. A folder a worker opened may be handed to the walk's thread, which then uses and closes
// it as one of its own. The writing calls are never made from them.

using TThreadHandle = intptr_t;

// Starts a thread running `body(context)`, with a small stack. False when the system could
// not start one (then `thread` is untouched and `body` never runs). What the system layer
// holds for the thread is made here, with allocations that come back empty (std::nothrow)
// rather than fail later in the thread, and given back when `body` returns.
bool PlatformStartThread(void (*body)(void*), void* context, TThreadHandle& thread);

// Waits until the thread has returned from its body, and lets it go.
void PlatformJoinThread(TThreadHandle thread);

// --- Text ---

// The platform's ANSI code page (GetACP on Windows). 0 where the platform has none (POSIX):
// the portable code then chooses one from PlatformLocaleName.
int PlatformAnsiCodePage();

// The locale the user set: the first non-empty of LC_ALL, LC_CTYPE and LANG on POSIX; empty
// where none is set, and on Windows.
std::string PlatformLocaleName();

// Converts `bytes` from the Windows code page `codePage` to UTF-8. A byte or sequence the code
// page leaves undefined becomes U+FFFD. False when the platform cannot convert from that page
// at all (then `utf8` is untouched).
bool PlatformDecode(int codePage, const std::string& bytes, std::string& utf8);

// --- Output ---

enum TStream { SmOutput, SmErrors };

// Prepares both streams once, before anything is written: the output encoding, and on POSIX a
// closed pipe made to fail the write instead of killing the process.
void PlatformStartStreams();

// True when the stream is a terminal (a console on Windows).
bool PlatformIsTerminal(TStream stream);

// Converts UTF-8 text to the output encoding (the locale's codeset on POSIX, the console's
// output code page on Windows); a character it cannot show becomes '?'. Text that needs no
// conversion is copied.
void PlatformEncodeOutput(const std::string& utf8, std::string& bytes);

// Writes all of `size` bytes, waiting while a pipe is full.
TStatus PlatformWrite(TStream stream, const char* data, size_t size);

// --- Limits ---

// What the process may hold at once and what it holds now, as its limits tell: open files and
// folders, and bytes of address space (on Windows, of committed memory). A count of 0 is no limit
// (or none the system tells), and what is held now is 0 where the system cannot tell it.
struct TProcessLimits {
    uint64_t Descriptors = 0;
    uint64_t DescriptorsInUse = 0;
    uint64_t AddressSpace = 0;
    uint64_t AddressSpaceInUse = 0;
};

// The process's limits now (getrlimit; on Windows the memory limits of the process's job, and no
// limit of handles). Counting the descriptors in use looks at each descriptor below the first
// 1,024 at most, without opening anything.
void PlatformProcessLimits(TProcessLimits& limits);

// True when `code` says the process or the system ran out of descriptors or memory (EMFILE,
// ENFILE, ENOMEM; ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY).
bool PlatformIsShortage(int code);

// Where the C library gives every thread a heap of its own, reserving address space for each
// (glibc: 64 MiB a heap), makes all threads share the one heap from now on, so that threads
// started under a limit of address space take no more of it than they use. Nothing elsewhere.
void PlatformShareOneHeap();
