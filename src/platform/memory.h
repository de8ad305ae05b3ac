// The controls of the platform in memory (memory.cpp), which the unit tests link instead of a
// real system. It behaves as POSIX does (slash separator, case-sensitive names, no drives, LF
// line endings, masks left to the portable matcher): a tree of folders, files and other
// nodes, each with its size, bytes and times, under absolute paths such as "/music/a.m3u",
// with symbolic links, hard links, permission bits and failures injected by call and name.
//
// Names are resolved as the system would: relative to the working folder or an open folder,
// "." and ".." taken as they come, links followed (at most 40 in one lookup: ELOOP), a NUL
// byte missing. Writing follows POSIX too: a file is created exclusively in a folder whose
// owner write bit is set, renamed over another name, unlinked; an open file goes on naming its
// node (its facts, and the bytes written through it) whatever happens to its names; folders
// are never renamed (EISDIR), which the program never asks. Codes are the POSIX errno
// values, which the fake uses as its own on every build, Windows included.
#pragma once

#include "platform.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Empties the tree (only the root "/" is left, also the working folder), the streams, the
// failures, the actions before calls and the counts; the clock is set to FakeStartTime.
void FakeReset();

// Makes the folder `path` and every folder on its way.
void FakeFolder(const std::string& path);

// Makes the file `path` with exactly `bytes` (its folders as needed).
void FakeFile(const std::string& path, const std::string& bytes);

// Makes the file `path` of `size` bytes whose content means nothing; reading it gives spaces.
void FakeSizedFile(const std::string& path, int64_t size);

// Makes a FIFO, device or socket at `path`: an object that is neither file nor folder.
void FakeOther(const std::string& path);

// Makes `path` a symbolic link to `target` (absolute, or relative to the link's folder).
void FakeLink(const std::string& path, const std::string& target);

// Removes `path` and everything below it; a link is removed, not what it points to.
void FakeRemove(const std::string& path);

// Sets the times of the node at `path` (not following a link). New nodes get the clock's time.
void FakeSetTimes(const std::string& path, TNodeTime modified, TNodeTime changed);

// Makes `path` a second name (a hard link) of the file at `existingPath` (not following a
// link there): one node under both names, with one Id, one set of bytes and Links 2; what is
// written through one is read through the other. Nothing may stand at `path` yet.
void FakeHardLink(const std::string& path, const std::string& existingPath);

// The permission bits (07777) of the node `path` names, links followed as chmod and stat
// follow them; setting them stamps its Changed with the clock. New files get 0644, folders
// 0755. A file without any write bit (mode & 0222 == 0) is not Writable in its TFileRights; a
// folder without its owner write bit (mode & 0200 == 0) refuses (EACCES) the creation,
// replacement and removal of its entries. Reading is never refused.
void FakeSetPermissions(const std::string& path, uint32_t mode);
uint32_t FakePermissionsOf(const std::string& path);

// The user and group of the node `path` names, links followed (0 and 0 for new nodes); the
// fake's process may give a file to anyone (PlatformKeepOwner), as root may.
void FakeSetOwner(const std::string& path, uint32_t owner, uint32_t group);
std::pair<uint32_t, uint32_t> FakeOwnerOf(const std::string& path);

// The bytes of the file `path` names, links followed (a sized file's are spaces).
std::string FakeFileBytes(const std::string& path);

// Every path in the tree but the root, sorted by their bytes: folders, files, links and other
// nodes alike, so that a test sees what a run left behind.
std::vector<std::string> FakePaths();

// The working folder; FakeWorkingFolderFails makes PlatformWorkingFolder fail with `code`
// (the folder itself still serves relative names).
void FakeSetWorkingFolder(const std::string& path);
void FakeWorkingFolderFails(int code);

// The clock of PlatformNow. Every change of a folder's entries stamps it with the clock; the
// clock does not move by itself.
const TNodeTime FakeStartTime{1700000000, 0};
void FakeSetClock(TNodeTime now);

// The calls a failure can be injected into.
enum TFakeCall {
    FcQueryName,      // PlatformQueryName
    FcOpenFolder,     // PlatformOpenFolder
    FcFolderFacts,    // PlatformFolderFacts
    FcReadFolder,     // PlatformReadFolder
    FcOpenFile,       // PlatformOpenFile
    FcReadFile,       // PlatformReadFile
    FcWrite,          // PlatformWrite (the path is "stdout" or "stderr")
    FcWillRead,       // PlatformWillRead: an injected failure changes nothing, as for the system
    FcOpenFileFacts,  // PlatformOpenFileFacts (the path the file was opened or created at)
    FcFinalPath,      // PlatformFinalPath
    FcCreateFile,     // PlatformCreateFile (the name to be created; see FakeFail)
    FcWriteFile,      // PlatformWriteFile (the path the file was created at)
    FcFlushFile,      // PlatformFlushFile (the path the file was opened or created at)
    FcReplaceFile,    // PlatformReplaceFile (the path `from`)
    FcRemoveFile,     // PlatformRemoveFile (the name removed)
};

// From now on, `call` fails with `code` for the object at the absolute, normalised `path` (as
// the fake resolves the name, links followed), after `after` calls for it that went through
// (answering ok or missing: a name looked up again after it was found missing). For
// FcReadFolder `after` counts entries: that many are given, then the read fails part way. For
// FcReadFile it counts bytes, and for FcWriteFile bytes written through the handle: that many
// are written, then the call fails (a write that fails part way; none of the bytes after
// them are written). An injected ENOENT or ENOTDIR comes back as missing.
//
// The calls that take the last name as it stands, never following a link there
// (FcCreateFile, FcReplaceFile, FcRemoveFile), match `path` against the name normalised as
// given and against it with the links of its folders followed. For FcCreateFile, a `path` with
// a trailing slash names a folder instead: every file created in it fails
// (FakeFail(FcCreateFile, "/music/", ENOSPC)); so for the other writing calls (FcWriteFile,
// FcFlushFile, FcReplaceFile, FcRemoveFile): each fails for every file of that folder. An injected failure makes nothing and changes
// nothing.
void FakeFail(TFakeCall call, const std::string& path, int code, int after = 0);

// Runs `action(context)` once, just before the next call of `call` does anything (counted
// already, nothing looked up yet), and forgets it: so that a test changes the tree between the
// program's read of a file and its replacement. A second one for the same call before that
// takes the first one's place; FakeReset forgets them all. The action may use every control.
void FakeBeforeCall(TFakeCall call, void (*action)(void* context), void* context);

// From now on, PlatformReadFile gives at most `most` bytes per call for the file at the absolute,
// normalised `path` (as FakeFail takes it), as a read on a network or FUSE file system, or of a
// file being written, may: less than asked is no end of the file. 0 lifts the limit.
void FakeReadAtMost(const std::string& path, size_t most);

// From now on, PlatformOpenFolder and PlatformOpenFile fail with EMFILE while `most` handles
// are open (folders and files together). 0 lifts the limit.
void FakeLimitHandles(int most);

// The handles open now, and the most open at once since FakeReset.
int FakeOpenHandles();
int FakePeakOpenHandles();

// How often `call` was made since FakeReset.
int64_t FakeCalls(TFakeCall call);

// The files PlatformWillRead was asked about since FakeReset, in order, as absolute normalised
// paths; a name that resolves to nothing is kept as written.
const std::vector<std::string>& FakeWillReads();

// Everything written to standard output and to the error stream since FakeReset.
const std::string& FakeOutput();
const std::string& FakeErrors();

// Whether each stream counts as a terminal (neither does at FakeReset).
void FakeSetTerminal(TStream stream, bool terminal);

// The arguments PlatformArguments gives, and the locale and ANSI code page the text calls see
// (at FakeReset: none, "", 0). The fake decodes code pages 1252 and 1251 itself (undefined
// bytes U+FFFD) and fails for every other page; output is copied unconverted.
void FakeSetLocale(const std::string& locale);

// PlatformQuickExit does not return; in the fake it throws a TFakeExit, which FakeRun catches.
struct TFakeExit {
    int Status;
};

// The tree is for one thread only: PlatformStartThread starts none, as a system out of
// threads would, so a run asked to read ahead goes on without workers; PlatformReadThrough,
// which only workers call, does nothing and PlatformJoinThread is never reached.

// Runs `entry` (such as a call of Run) and returns the status it returned or exited with.
int FakeRun(int (*entry)(void* context), void* context);
