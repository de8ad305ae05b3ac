// The controls of the platform in memory (memory.cpp), which the unit tests link instead of a
// real system. It behaves as POSIX does (slash separator, case-sensitive names, no drives, LF
// line endings, masks left to the portable matcher): a tree of folders, files and other
// nodes, each with its size, bytes and times, under absolute paths such as "/music/a.m3u",
// with symbolic links and failures injected by call and name.
//
// Names are resolved as the system would: relative to the working folder or an open folder,
// "." and ".." taken as they come, links followed (at most 40 in one lookup: ELOOP), a NUL
// byte missing. Codes are the POSIX errno values, which the fake uses as its own on every
// build, Windows included.
#pragma once

#include "platform.h"

#include <cstdint>
#include <string>
#include <vector>

// Empties the tree (only the root "/" is left, also the working folder), the streams, the
// failures and the counts; the clock is set to FakeStartTime.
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
    FcQueryName,    // PlatformQueryName
    FcOpenFolder,   // PlatformOpenFolder
    FcFolderFacts,  // PlatformFolderFacts
    FcReadFolder,   // PlatformReadFolder
    FcOpenFile,     // PlatformOpenFile
    FcReadFile,     // PlatformReadFile
    FcWrite,        // PlatformWrite (the path is "stdout" or "stderr")
    FcWillRead,     // PlatformWillRead: an injected failure changes nothing, as for the system
};

// From now on, `call` fails with `code` for the object at the absolute, normalised `path` (as
// the fake resolves the name, links followed), after `after` calls for it that went through
// (answering ok or missing: a name looked up again after it was found missing). For
// FcReadFolder `after` counts entries: that many are given, then the read fails part way. For
// FcReadFile it counts bytes. An injected ENOENT or ENOTDIR comes back as missing.
void FakeFail(TFakeCall call, const std::string& path, int code, int after = 0);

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
