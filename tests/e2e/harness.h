// End-to-end harness: builds small trees in a fresh temporary folder with exact bytes, runs
// the built qpxlint on them, and gives the expected output in the platform's own form.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct TRun {
    std::string Output;  // standard output, byte for byte
    std::string Errors;  // the error stream
    int Status = -1;     // the exit status; -1 when the process did not exit normally
    bool Signalled = false;
    bool TimedOut = false;  // killed at the end of TRunConditions::TimeLimitSeconds
};

// Variables set for the run (name, value); an empty value unsets the variable. Every run
// starts with LC_ALL and LC_CTYPE unset and LANG=C.UTF-8, unless a variable here says otherwise.
using TEnvironment = std::vector<std::pair<std::string, std::string>>;

// A fresh, empty temporary folder, removed again by RemoveTree.
std::string MakeTempFolder();
void RemoveTree(const std::string& root);

// Creates `relative` below `root` with exactly `bytes`, making its folders as needed.
void WriteFile(const std::string& root, const std::string& relative, const std::string& bytes);
void MakeFolder(const std::string& root, const std::string& relative);
// A file of `size` bytes whose content means nothing.
void WriteSized(const std::string& root, const std::string& relative, size_t size);

// Runs qpxlint with `arguments` in the folder `workingFolder`. Standard input is empty.
TRun RunQpxlint(const std::vector<std::string>& arguments, const std::string& workingFolder,
                const TEnvironment& environment = {});

// Where a run's standard output goes, for the tests of output failures.
enum TOutputMode {
    OmCaptured,    // a temporary file, read back into TRun::Output (as RunQpxlint does)
    OmClosed,      // no standard output at all: the descriptor is closed
    OmDevice,      // TRunConditions::Device opened for writing, such as "/dev/full"
    OmBrokenPipe,  // a pipe whose reading end is closed before the program starts
    OmSlowPipe,    // a small pipe, read into TRun::Output a few bytes at a time with pauses
};

struct TRunConditions {
    TOutputMode Output = OmCaptured;
    std::string Device;                 // for OmDevice
    bool NonBlocking = false;           // for OmSlowPipe: the pipe is non-blocking, as a parent may
                                        // leave a descriptor it shares
    bool Unprivileged = false;          // started as root, run as an ordinary user, who lacks root's
                                        // right to read anything
    int TimeLimitSeconds = 0;           // 0: wait as long as it takes; otherwise kill the run then
    std::string VanishingPlaylist;      // removed by the system layer when the program opens it,
                                        // that is between the walk's look at it and the open
    std::string ReplacedBy;             // then a symbolic link to this takes its place, if set
    bool WorkingFolderRemoved = false;  // the working folder (empty) is removed once the
                                        // program has been started in it
    int StackLimitKiB = 0;              // 0: the stack the tests have; otherwise at most this
    int AddressSpaceKiB = 0;            // 0: as the tests have it; otherwise at most this (ulimit -v)
    int Descriptors = 0;                // 0: as the tests have it; otherwise at most this open (ulimit -n)
    int ThreadsStarted = -1;            // -1: what the system gives; otherwise it refuses threads after so many
    std::string ThreadsRefusedLog;      // a byte is added to this file for each thread refused
    std::string Input;                  // standard input's bytes (empty: an empty input)
};

// Runs qpxlint as RunQpxlint does, under `conditions`. Whatever the program inherits, a closed
// pipe would kill it by signal: it has to protect itself.
TRun RunQpxlintUnder(const std::vector<std::string>& arguments, const std::string& workingFolder,
                     const TRunConditions& conditions, const TEnvironment& environment = {});

// Whether VanishingPlaylist and ThreadsStarted work here; a test that needs them skips where
// they do not.
bool CanMakeVanish();

// Whether a process under `conditions` (Unprivileged counts) can open `path` for reading: a
// test of an unreadable file skips where the file is readable all the same.
bool CanRead(const std::string& path, const TRunConditions& conditions);

// Gives everyone read access to the tree, and search access to its folders, so that an
// unprivileged run sees what the test made; call it before taking access away.
void ShareWithEveryone(const std::string& root);

// Special files below `root`; false where the platform or the test's rights allow none.
bool MakeFifo(const std::string& root, const std::string& relative);
bool MakeCharacterDevice(const std::string& root, const std::string& relative);  // as /dev/null

// Expected output: `lines` joined, each ended by the platform's line ending, in the bytes the
// target writes: UTF-8 on POSIX under the harness's LANG=C.UTF-8; on a Windows build the
// ANSI code page Windows-1252 (no console under Wine), '?' for what it cannot show.
std::string Lines(std::initializer_list<std::string> lines);
std::string Lines(const std::vector<std::string>& lines);

// The three banner lines every run starts with.
std::string Banner();

// How the program prints the absolute path of `relative` below `root` (slashes in `relative`
// become the platform's separators).
std::string Shown(const std::string& root, const std::string& relative);

// The "Analizing" line of a playlist.
std::string Progress(const std::string& root, const std::string& relative);

// The two lines of an error report.
std::string Report(int line, const std::string& message);

// The QPX header line of the given version digit, without a line ending.
std::string QpxHeader(char version = '6');

// A kind of playlist error as a run shows it: the message of its report and the exit status.
struct TErrorKind {
    const char* Message;
    int Status;
};
extern const TErrorKind NotQpx, NoRecords, UnknownKeyword, BadParameter, FileNotFound, UnsupportedType, BadTsLink,
    BadSize;

// What follows a playlist's progress line: the report of `kind` on `line`, or the line
// "No errors" when `kind` is null.
std::string Outcome(int line, const TErrorKind* kind);

// `bytes` as readable text for a failure message: control and non-ASCII bytes as \xNN, at
// most `limit` bytes of it, the rest counted.
std::string Printable(const std::string& bytes, size_t limit = 120);

// --- The platform of the program under test ---
//
// The suite runs natively against the native build, and against a Windows build started
// through an emulator (QPXLINT_TARGET=windows, QPXLINT_EMULATOR=wine). Everything that the
// two platforms print or order differently is answered here, once; Lines, Shown and Progress
// already give the target's own form.

// The program under test is a Windows build.
bool TargetIsWindows();

// A path the harness made on the host ('/tmp/x') in the form the program under test sees and
// prints it: unchanged on POSIX, 'Z:\tmp\x' for a Windows build under Wine, whose drive Z:
// is the host's root.
std::string TargetPath(const std::string& hostPath);

enum TMissing {
    MsName,    // the last part of the name is not there
    MsFolder,  // a folder on the way is not there, or there is no name at all
};

// The system's message for a target that cannot be queried, with the system's own line
// break, as the program prints it: strerror(ENOENT) on POSIX; FormatMessageW's text on
// Windows (Wine's own wording under Wine).
std::string MissingText(TMissing kind);

// `names` (UTF-8, the entries of one folder) in the order the walk visits them: on POSIX
// sorted by their ASCII upper-cased bytes; on Windows the system's order, which for NTFS and
// Wine is the UTF-16 units after upper-casing (ASCII, Latin-1 and Cyrillic letters here).
std::vector<std::string> InWalkOrder(std::vector<std::string> names);

// A temporary folder for one test, removed when the test ends.
struct TTempTree {
    std::string Root = MakeTempFolder();
    TTempTree() = default;
    TTempTree(const TTempTree&) = delete;
    TTempTree& operator=(const TTempTree&) = delete;
    ~TTempTree() { RemoveTree(Root); }
    void File(const std::string& relative, const std::string& bytes) { WriteFile(Root, relative, bytes); }
    void Sized(const std::string& relative, size_t size) { WriteSized(Root, relative, size); }
    void Folder(const std::string& relative) { MakeFolder(Root, relative); }
    TRun Run(const std::vector<std::string>& arguments, const TEnvironment& environment = {}) const {
        return RunQpxlint(arguments, Root, environment);
    }
    std::string Progress(const std::string& relative) const { return ::Progress(Root, relative); }
};
