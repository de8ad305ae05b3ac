// Every system service the program uses. One source file per platform implements it
// (posix.cpp, windows.cpp); nothing outside this folder includes a system header.
//
// Strings crossing this boundary are byte strings holding the program's internal UTF-8.
// Procedures return results as values and never print or end the process, except
// EndProcess. A "system code" is the platform's own error number (errno, GetLastError):
// 0 means success, and PlatformErrorText turns any other into the system's message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// --- Platform facts, passed to the portable code as data ---

// The separator the program appends when it builds a path ('/' on POSIX, '\\' on Windows).
extern const char PlatformSeparator;

// True where a colon can never stand inside a file name (Windows): every colon then splits
// a path. Where it is false (POSIX) a colon splits only as a drive prefix, the second
// character of a name whose first is an ASCII letter ('C:x').
extern const bool PlatformColonSplits;

// True where paths carry drive letters and server shares (Windows).
extern const bool PlatformHasDrives;

// --- Process ---

// The command-line arguments after the program's own name, in UTF-8. On Windows they are
// taken from the wide command line; argc and argv are used where the system hands them over.
std::vector<std::string> PlatformArguments(int argc, char** argv);

// Ends the process at once with the given status. Nothing is flushed: callers flush first.
[[noreturn]] void EndProcess(int status);

// The system's message for a system code, with the system's own line break at its end
// (strerror and LF on POSIX; FormatMessageW's text, CR LF included, on Windows). Empty when
// the system has no text for the code.
std::string PlatformErrorText(int code);

// --- Working directory ---

// The current working directory as an absolute path without a trailing separator (a root
// keeps its separator). Cached: asking costs no system call after the first time.
const std::string& PlatformWorkingDirectory();

// Makes `path` the working directory. Returns 0 or the system code; on failure the working
// directory stays what it was.
int PlatformChangeDirectory(const std::string& path);

// The current directory of a drive ('C'), for drive-relative paths such as 'C:x'. Only
// meaningful where PlatformHasDrives; elsewhere the working directory.
std::string PlatformDriveDirectory(char drive);

// --- Attributes and file facts ---

enum TPathKind { PkMissing, PkFolder, PkOther };

struct TPathQuery {
    TPathKind Kind;
    int Code;  // the system code of a failed query (Kind is PkMissing), otherwise 0
};

// The attribute query of the command-line target, taken exactly as given (no case folding):
// GetFileAttributesW on Windows, stat following links on POSIX. A relative target fails with
// the system's code where the working directory has no name (removed while the program was
// started in it), since the walk could not name the target either.
TPathQuery PlatformQueryPath(const std::string& path);

struct TFileFacts {
    bool Exists;    // the name denotes an existing object of any kind
    bool IsFolder;  // that object is a directory
    int64_t Size;   // its size in bytes (0 for a directory); -1 when it does not exist
};

// The facts of a name from a playlist, relative names against the working directory.
// A missing name, a name holding a NUL byte and a failed query all give Exists false.
// On POSIX backslashes are read as slashes, and a name that does not exist exactly as written
// is looked up again one component at a time under ASCII case folding.
TFileFacts PlatformFileFacts(const std::string& name);

// Whether `name` denotes an existing object that is not a directory, for callers that may need
// no size: IsFile is PlatformFileFacts(name).Exists && !IsFolder. It may be cheaper: on POSIX a
// name that a listing of its folder shows as a plain file or a folder is answered from that
// listing without a system call, where the listing was read earlier in the run (by a search
// of the walk, or because many names of that folder were asked about); so a file made or
// removed by another program while the run goes on may be seen late. A name the listing does
// not show as written, or shows as a link or of another type, and a folder that cannot be
// listed or searched, are asked of the system as PlatformFileFacts asks them; then HaveFacts
// is true and Facts holds what PlatformFileFacts would give, size included.
struct TFileExistence {
    bool IsFile;
    bool HaveFacts;
    TFileFacts Facts;  // meaningful only with HaveFacts
};
TFileExistence PlatformFileExistence(const std::string& name);

// --- Folder listing ---

enum TEntryKind { EkFile, EkFolder, EkUnresolved };

struct TFolderEntry {
    std::string Name;
    TEntryKind Kind;  // EkUnresolved when the listing could not tell (a link, an unknown type)
    int64_t Size;     // -1 when the listing gives no size; resolve it with PlatformResolveEntry
};

// Identifies a folder on its volume, so that the walk can tell one it has already entered.
struct TFolderId {
    uint64_t Volume;
    uint64_t Node;
    bool operator<(const TFolderId& other) const {
        return Volume != other.Volume ? Volume < other.Volume : Node < other.Node;
    }
};

// Lists the entries of `folder` (which ends with a separator) whose names match `mask`, the
// Windows way: '*' any run of characters, '?' one character, letters under ASCII case
// folding, "*.*" every name. "." and ".." are never listed. On POSIX the entries come sorted
// by their ASCII upper-cased names, ties by the plain bytes; on Windows in the system's order.
// Returns false when the folder cannot be searched (then `entries` is empty). The walk goes
// through a search instead (below), which gives the same entries one at a time.
bool PlatformListFolder(const std::string& folder, const std::string& mask,
                        std::vector<TFolderEntry>& entries, TFolderId& id);

// A directory search in progress: the walk's way through a folder, one entry at a time, so
// that a large folder is held compactly (by the platform) rather than as one string each.
using TSearchHandle = intptr_t;

// Starts a search of `folder` (which ends with a separator) for the names matching `mask`, as
// PlatformListFolder matches them, and sets `id`. Returns false when the folder cannot be
// searched; then there is nothing to end. On POSIX a search for every name ("*.*", "*")
// also leaves the folder's listing to PlatformFileExistence while the search is open, and
// for a while after it, within a bounded amount of memory.
bool PlatformStartSearch(const std::string& folder, const std::string& mask, TSearchHandle& search,
                         TFolderId& id);

// Fills `entry` with the search's next entry, in the order PlatformListFolder gives and with
// the Kind and Size it would give. Returns false when no entry is left.
bool PlatformNextEntry(TSearchHandle search, TFolderEntry& entry);

// Ends a search that PlatformStartSearch started, whether or not all entries were taken.
void PlatformEndSearch(TSearchHandle search);

// Fills in the kind and size of an entry of `folder` by what it points to. An entry whose
// facts cannot be read (a dangling link, no permission) becomes EkFile with Size -1.
void PlatformResolveEntry(const std::string& folder, TFolderEntry& entry);

// --- Reading files ---

using TFileHandle = intptr_t;

// Opens a regular file for reading. Returns 0 or the system code. Whatever else stands under
// the name by now (a folder, a FIFO, a device put in the playlist's place after the walk saw
// it) fails too, with a code of the platform's choice, and is never read.
int PlatformOpenFile(const std::string& path, TFileHandle& handle);

// Reads up to `size` bytes; `got` is 0 at the end of the file. Returns 0 or the system code.
int PlatformReadFile(TFileHandle handle, char* buffer, size_t size, size_t& got);

void PlatformCloseFile(TFileHandle handle);

// --- Text encodings ---

// Converts a line from the platform's ANSI code page (GetACP on Windows; chosen from the
// locale on POSIX) to UTF-8. A byte the code page leaves undefined becomes U+FFFD.
void PlatformAnsiToUtf8(const std::string& bytes, std::string& utf8);

// --- Output ---

// Prepares standard output: its encoding, and line buffering on a terminal, full buffering
// otherwise. On POSIX a closed pipe is made to fail the write instead of killing the process.
void PlatformOutputStart();

// Converts a UTF-8 line to the output encoding, appends the platform's line ending and
// buffers it. Returns 0 or the system code of a failed write.
int PlatformOutputLine(const std::string& utf8);

// Writes what is buffered. Returns 0 or the system code of a failed write.
int PlatformOutputFlush();

// Writes one line to the error stream, unbuffered; failures are ignored.
void PlatformErrorLine(const std::string& utf8);
