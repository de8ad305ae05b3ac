// What only the platform in memory can do: inject failures, limit handles, keep a clock,
// capture the streams and turn an exit into a return; and the exact codes it answers with,
// which must be those of the real POSIX layer.
#include "memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

namespace {

// One listed entry as PlatformReadFolder hands it over. The name is copied into a string of its
// own, so a test can go on comparing entries after the folder is closed.
struct TEntry {
    std::string Name;
    TEntryType Type;
    int64_t Size;
};

// The callback given to PlatformReadFolder. The context must point to a std::vector<TEntry>, since
// the cast cannot check it; the name is built from pointer and length, so nothing here relies on a
// NUL after it.
void KeepEntry(void* context, const char* name, size_t length, TEntryType type, int64_t size) {
    static_cast<std::vector<TEntry>*>(context)->push_back(TEntry{std::string(name, length), type, size});
}

std::vector<std::string> NamesOf(const std::vector<TEntry>& entries) {
    std::vector<std::string> names;
    for (const TEntry& entry : entries) names.push_back(entry.Name);
    return names;
}

// Lists a whole folder through the mask "*". Entries delivered before a failure stay in `entries`,
// which is what lets a test of a read that breaks off compare how far it came.
TStatus ReadEntries(const std::string& path, std::vector<TEntry>& entries) {
    entries.clear();
    TFolderHandle folder = 0;
    TStatus status = PlatformOpenFolder(FromWorkingFolder, path, folder);
    if (status.Outcome != OcOk) return status;
    status = PlatformReadFolder(folder, "*", KeepEntry, &entries);
    // Closed whether the read went well or not, so that tests which expect zero open handles hold
    // after a failed read too.
    PlatformCloseFolder(folder);
    return status;
}

// Reads the open file in pieces of `piece` bytes until its end or a failure.
TStatus ReadAll(TFileHandle file, std::string& bytes, size_t piece) {
    // `piece` must be above 0: a read asked for nothing can only give 0 bytes, which the loop
    // takes for the end. Bytes got before a failure stay in `bytes`; with the failure set after 4
    // bytes and pieces of 3, it ends as "0123" beside a failed status.
    bytes.clear();
    std::vector<char> buffer(piece);
    for (;;) {
        size_t got = 0;
        TStatus status = PlatformReadFile(file, buffer.data(), buffer.size(), got);
        // Only a count of 0 ends the file. A short count just goes round again, so the loop also
        // works under FakeReadAtMost.
        if (status.Outcome != OcOk || got == 0) return status;
        bytes.append(buffer.data(), got);
    }
}

TStatus Query(const std::string& name, TNodeFacts& facts) {
    return PlatformQueryName(FromWorkingFolder, name, facts);
}

// Both parts matter, as one code can come with two outcomes: ENOTDIR is missing for a file on the
// way and failed for a file opened as a folder. EXPECT rather than ASSERT lets the remaining rows
// of a table run, and `what` tells which row went wrong.
void ExpectStatus(const TStatus& status, TOutcome outcome, int code, const std::string& what) {
    EXPECT_EQ(status.Outcome, outcome) << what;
    EXPECT_EQ(status.Code, code) << what;
}

bool SameTime(const TNodeTime& a, const TNodeTime& b) {
    return a.Seconds == b.Seconds && a.Nanoseconds == b.Nanoseconds;
}

// A small tree most tests share.
void MakeTree() {
    // The reset comes first because it also drops injected failures, limits, links and counts. A
    // test that loops over rows can call MakeTree for each and start even, but must inject its
    // failures after this call.
    FakeReset();
    // Ten different digits, so that a piece of the content shows both how many bytes were moved
    // and from where.
    FakeFile("/m/a.m3u", "0123456789");
    FakeFile("/m/b.m3u", "b");
    FakeFolder("/m/sub");
    FakeOther("/m/pipe");
}

// One call of `call` on the object the failure table injects into, the tree made again as it
// was for the next attempt.
TStatus Attempt(TFakeCall call) {
    // Declared ahead of the switch because C++ does not let a case label jump over an initialised
    // variable in the same scope.
    TNodeFacts facts;
    TFileRights rights;
    TFolderHandle folder = 0;
    TFileHandle file = 0;
    TStatus status;
    std::string path;
    switch (call) {
    case FcQueryName: return PlatformQueryName(FromWorkingFolder, "/m/a.m3u", facts);
    case FcOpenFolder:
        status = PlatformOpenFolder(FromWorkingFolder, "/m/sub", folder);
        // A handle exists only after a successful open, so only then is there one to close; the
        // caller expects none to be left over.
        if (status.Outcome == OcOk) PlatformCloseFolder(folder);
        return status;
    case FcFolderFacts:
        // The open is a step on the way, not the call under test, and must succeed even while
        // FcFolderFacts fails. It is an EXPECT because a fatal ASSERT returns without a value,
        // which a function returning TStatus cannot do.
        EXPECT_EQ(PlatformOpenFolder(FromWorkingFolder, "/m/sub", folder).Outcome, OcOk);
        status = PlatformFolderFacts(folder, facts);
        PlatformCloseFolder(folder);
        return status;
    case FcReadFolder:
    case FcReadFile: break;  // counted by entries and bytes: tested on their own
    case FcOpenFile:
        status = PlatformOpenFile(FromWorkingFolder, "/m/a.m3u", file);
        if (status.Outcome == OcOk) PlatformCloseFile(file);
        return status;
    // One byte for each success, so the length of FakeErrors() afterwards equals the number of
    // writes that went through.
    case FcWrite: return PlatformWrite(SmErrors, "x", 1);
    case FcWillRead: break;  // a hint reports nothing
    case FcOpenFileFacts:
        EXPECT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/a.m3u", file).Outcome, OcOk);
        status = PlatformOpenFileFacts(file, facts, rights);
        PlatformCloseFile(file);
        return status;
    case FcFinalPath: return PlatformFinalPath(FromWorkingFolder, "/m/a.m3u", path);
    case FcCreateFile:
        status = PlatformCreateFile("/m/new", 0644, file);
        if (status.Outcome != OcOk) return status;
        PlatformCloseFile(file);
        // Creation is exclusive: with the file left in place, the next attempt would answer EEXIST
        // instead of the result being tested. The control is used for this, not
        // PlatformRemoveFile, so no platform call is added to the counts.
        FakeRemove("/m/new");
        return status;
    case FcWriteFile: break;  // counted by bytes: tested on its own
    case FcFlushFile:
        // Flushing needs a handle from PlatformCreateFile, so each attempt makes a new file and
        // takes it away again, whatever the flush answered.
        EXPECT_EQ(PlatformCreateFile("/m/new", 0644, file).Outcome, OcOk);
        status = PlatformFlushFile(file);
        PlatformCloseFile(file);
        FakeRemove("/m/new");
        return status;
    case FcReplaceFile:
        // The source is made anew for each attempt, since a successful rename uses it up. After a
        // failure it still stands under its old name and is removed here; either way the set of
        // paths ends as it began.
        FakeFile("/m/new", "new");
        status = PlatformReplaceFile("/m/new", "/m/b.m3u");
        if (status.Outcome != OcOk) FakeRemove("/m/new");
        return status;
    case FcRemoveFile:
        FakeFile("/m/c.m3u", "c");
        status = PlatformRemoveFile("/m/c.m3u");
        // Success has already removed the file; only a refused removal leaves it to be cleared
        // away.
        if (status.Outcome != OcOk) FakeRemove("/m/c.m3u");
        return status;
    }
    // Reached by the calls whose case only breaks. The code -1 matches no row of the table, so
    // such a row would fail its status check as well.
    ADD_FAILURE() << "no attempt for call " << call;
    return TStatus{OcFailed, -1};
}

// Each row injects one failure and repeats the call around the point where it sets in, checking
// the answers, the counts, the handles and the tree that is left.
TEST(FakePlatform, InjectedFailuresComeAfterTheirCalls) {
    struct TCase {
        TFakeCall Call;
        const char* Path;
        int Code;
        int After;
        TOutcome Outcome;
    };
    const TCase cases[] = {
        {FcQueryName, "/m/a.m3u", EACCES, 0, OcFailed},
        {FcQueryName, "/m/a.m3u", ENOENT, 2, OcMissing},  // an injected ENOENT is missing
        {FcOpenFolder, "/m/sub", EIO, 1, OcFailed},
        {FcOpenFolder, "/m/sub", ENOTDIR, 0, OcMissing},  // and so is ENOTDIR
        {FcFolderFacts, "/m/sub", EIO, 3, OcFailed},
        {FcOpenFile, "/m/a.m3u", EACCES, 1, OcFailed},
        {FcWrite, "stderr", EIO, 2, OcFailed},
        {FcOpenFileFacts, "/m/a.m3u", EIO, 1, OcFailed},
        {FcFinalPath, "/m/a.m3u", ENOENT, 1, OcMissing},
        {FcCreateFile, "/m/new", ENOSPC, 2, OcFailed},  // a name not there yet
        {FcCreateFile, "/m/", EROFS, 1, OcFailed},      // any name in the folder
        {FcFlushFile, "/m/new", EIO, 1, OcFailed},
        {FcReplaceFile, "/m/new", EXDEV, 1, OcFailed},
        {FcRemoveFile, "/m/c.m3u", EBUSY, 1, OcFailed},
    };
    for (const TCase& row : cases) {
        MakeTree();
        // Must follow MakeTree, whose reset forgets every failure.
        FakeFail(row.Call, row.Path, row.Code, row.After);
        // Two attempts beyond `After` show that the failure stays once it has begun. With After 2,
        // attempts 0 and 1 succeed, 2 and 3 fail, and the call is counted 4 times.
        for (int attempt = 0; attempt < row.After + 2; ++attempt) {
            TStatus status = Attempt(row.Call);
            if (attempt < row.After) ExpectStatus(status, OcOk, 0, std::to_string(row.Call) + " before");
            else ExpectStatus(status, row.Outcome, row.Code, std::to_string(row.Call) + " after");
        }
        // Failed calls count like successful ones. Helper calls inside Attempt, such as the open
        // before FcFolderFacts, are counted under their own names and do not disturb this.
        EXPECT_EQ(FakeCalls(row.Call), row.After + 2) << row.Call;
        EXPECT_EQ(FakeOpenHandles(), 0) << row.Call;
        EXPECT_EQ(FakePaths(), (std::vector<std::string>{"/m", "/m/a.m3u", "/m/b.m3u", "/m/pipe", "/m/sub"}))
            << row.Call << ": a failed call changes nothing";
        if (row.Call == FcWrite) {
            // The row for FcWrite has After 2, so two of its four writes of "x" arrive.
            EXPECT_EQ(FakeErrors(), "xx") << "a failed write writes nothing";
        }
    }
}

TEST(FakePlatform, FailuresFollowTheResolvedPath) {
    MakeTree();
    // The target is relative to the link's own folder, here the root, so it leads to /m/a.m3u
    // wherever the working folder is.
    FakeLink("/link.m3u", "m/a.m3u");
    // Makes "../a.m3u" in the list below another spelling of /m/a.m3u.
    FakeSetWorkingFolder("/m/sub");
    FakeFail(FcOpenFile, "/m/a.m3u", EIO);
    FakeFail(FcQueryName, "/m/none", EACCES);  // a failure needs no object
    TFolderHandle m = 0;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/m", m).Outcome, OcOk);
    TFileHandle file = 0;
    // Four spellings of one file: direct, relative to the working folder, through a link, and with
    // "." and "..". The failure was set under the first alone and must meet them all.
    for (const char* name : {"/m/a.m3u", "../a.m3u", "/link.m3u", "/m/./sub/../a.m3u"})
        ExpectStatus(PlatformOpenFile(FromWorkingFolder, name, file), OcFailed, EIO, name);
    ExpectStatus(PlatformOpenFile(m, "a.m3u", file), OcFailed, EIO, "relative to a handle");
    ASSERT_EQ(PlatformOpenFile(m, "b.m3u", file).Outcome, OcOk) << "another file";
    PlatformCloseFile(file);
    TNodeFacts facts;
    // The failure on a.m3u was set for FcOpenFile, so a query of the same name goes through.
    EXPECT_EQ(PlatformQueryName(m, "a.m3u", facts).Outcome, OcOk) << "another call";
    ExpectStatus(PlatformQueryName(m, "none", facts), OcFailed, EACCES, "a name not there");
    PlatformCloseFolder(m);
}

TEST(FakePlatform, FolderReadsFailPartWay) {
    struct TCase {
        int After;
        std::vector<std::string> Given;
    };
    // `After` counts entries here. /m holds four, so 9 is more than it can give: the read hands
    // over all four and still fails where it would have ended well.
    const TCase cases[] = {
        {0, {}}, {2, {"a.m3u", "b.m3u"}}, {9, {"a.m3u", "b.m3u", "pipe", "sub"}},  // every entry, and still no end
    };
    for (const TCase& row : cases) {
        MakeTree();
        FakeFail(FcReadFolder, "/m", EIO, row.After);
        // The count starts afresh with each read: with After 2, the second pass is given a.m3u and
        // b.m3u again, not an immediate failure.
        for (int read = 0; read < 2; ++read) {  // every read of the folder fails alike
            std::vector<TEntry> entries;
            ExpectStatus(ReadEntries("/m", entries), OcFailed, EIO, std::to_string(row.After));
            EXPECT_EQ(NamesOf(entries), row.Given) << row.After;
        }
        std::vector<TEntry> entries;
        // A failure set on /m does not reach the folders below it.
        EXPECT_EQ(ReadEntries("/m/sub", entries).Outcome, OcOk) << "another folder";
    }
}

TEST(FakePlatform, FileReadsFailAfterTheirBytes) {
    struct TCase {
        int After;
        const char* Given;
    };
    const TCase cases[] = {
        {0, ""}, {4, "0123"}, {10, "0123456789"},  // every byte, then the failure where the end would be
    };
    for (const TCase& row : cases) {
        MakeTree();
        FakeFail(FcReadFile, "/m/a.m3u", EIO, row.After);
        TFileHandle file = 0;
        ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/a.m3u", file).Outcome, OcOk);
        std::string bytes;
        // Pieces of 3 do not divide 4 or 10, so the failure falls inside a piece. The bytes before
        // it must still be delivered, and the failure must come on a later read instead of
        // swallowing them.
        ExpectStatus(ReadAll(file, bytes, 3), OcFailed, EIO, std::to_string(row.After));
        EXPECT_EQ(bytes, row.Given) << row.After;
        PlatformCloseFile(file);
    }
    MakeTree();
    // One byte more than the file holds, so the failing point is never reached and the read ends
    // normally. Folder reads differ: there a count beyond the last entry still fails.
    FakeFail(FcReadFile, "/m/a.m3u", EIO, 11);
    TFileHandle file = 0;
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/a.m3u", file).Outcome, OcOk);
    std::string bytes;
    EXPECT_EQ(ReadAll(file, bytes, 4).Outcome, OcOk) << "the end comes first";
    EXPECT_EQ(bytes, "0123456789");
    PlatformCloseFile(file);
}

TEST(FakePlatform, ShortReads) {
    MakeTree();
    // Written with a detour through "..", yet the limit applies to /m/a.m3u: the control
    // normalises the path it is given.
    FakeReadAtMost("/m/../m/a.m3u", 4);
    TFileHandle file = 0;
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/a.m3u", file).Outcome, OcOk);
    char buffer[16];
    std::vector<size_t> gots;
    std::string bytes;
    // `got` starts at 1 only to enter the loop. The final read of 0 bytes is recorded too, as it
    // belongs to the expected sequence.
    for (size_t got = 1; got > 0;) {
        ASSERT_EQ(PlatformReadFile(file, buffer, sizeof buffer, got).Outcome, OcOk);
        gots.push_back(got);
        bytes.append(buffer, got);
    }
    // Ten bytes at no more than 4 a call, though 16 are asked for: 4 + 4 + 2, then 0 at the real
    // end.
    EXPECT_EQ(gots, (std::vector<size_t>{4, 4, 2, 0}));
    EXPECT_EQ(bytes, "0123456789");
    PlatformCloseFile(file);
    // Other files, and the file once the limit is lifted, are read as asked.
    TFileHandle other = 0;
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/b.m3u", other).Outcome, OcOk);
    size_t got = 0;
    ASSERT_EQ(PlatformReadFile(other, buffer, sizeof buffer, got).Outcome, OcOk);
    EXPECT_EQ(got, 1u);
    PlatformCloseFile(other);
    FakeReadAtMost("/m/a.m3u", 0);
    // Opened again so that reading starts at the first byte; all ten then come in one call.
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/a.m3u", file).Outcome, OcOk);
    ASSERT_EQ(PlatformReadFile(file, buffer, sizeof buffer, got).Outcome, OcOk);
    EXPECT_EQ(got, 10u);
    PlatformCloseFile(file);
}

TEST(FakePlatform, HandleLimitAndCounts) {
    MakeTree();
    // One limit covers both kinds of handle: the folder and the file opened next use it up
    // together.
    FakeLimitHandles(2);
    TFolderHandle folder = 0;
    TFileHandle file = 0, extra = 0;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/m", folder).Outcome, OcOk);
    ASSERT_EQ(PlatformOpenFile(folder, "a.m3u", file).Outcome, OcOk);
    EXPECT_EQ(FakeOpenHandles(), 2);
    TFolderHandle other = 0;
    ExpectStatus(PlatformOpenFolder(FromWorkingFolder, "/m/sub", other), OcFailed, EMFILE, "folder");
    ExpectStatus(PlatformOpenFile(folder, "b.m3u", extra), OcFailed, EMFILE, "file");
    // The limit is checked ahead of the lookup, so a name that does not exist answers EMFILE here.
    // Once a handle is free, the same name answers missing a few lines down.
    ExpectStatus(PlatformOpenFile(folder, "none", extra), OcFailed, EMFILE, "before the name is looked up");
    TNodeFacts facts;
    EXPECT_EQ(PlatformQueryName(folder, "b.m3u", facts).Outcome, OcOk) << "a query takes no handle";
    PlatformCloseFile(file);
    EXPECT_EQ(PlatformOpenFile(folder, "none", extra).Outcome, OcMissing);
    EXPECT_EQ(PlatformOpenFile(folder, "sub", extra).Outcome, OcFailed);
    // Only `folder` is still open. The two opens just above failed on the name itself and must not
    // keep the slot they could have taken.
    EXPECT_EQ(FakeOpenHandles(), 1) << "failed opens hold nothing";
    ASSERT_EQ(PlatformOpenFile(folder, "b.m3u", file).Outcome, OcOk) << "one let go";
    FakeLimitHandles(0);
    ASSERT_EQ(PlatformOpenFolder(folder, "sub", other).Outcome, OcOk) << "the limit lifted";
    // The folder /m, the file b.m3u and the folder sub are open together. Closing them later
    // brings the open count to 0 but leaves this peak as it is.
    EXPECT_EQ(FakePeakOpenHandles(), 3);
    PlatformCloseFolder(other);
    PlatformCloseFile(file);
    PlatformCloseFolder(folder);
    EXPECT_EQ(FakeOpenHandles(), 0);
    EXPECT_EQ(FakePeakOpenHandles(), 3);
    // Opens that failed are counted: a.m3u, b.m3u refused, "none" twice, sub opened as a file, and
    // b.m3u at last make 6. The folder opens are /m, sub refused, and sub, which makes 3.
    EXPECT_EQ(FakeCalls(FcOpenFile), 6);
    EXPECT_EQ(FakeCalls(FcOpenFolder), 3);
    EXPECT_EQ(FakeCalls(FcQueryName), 1);
    FakeReset();
    EXPECT_EQ(FakePeakOpenHandles(), 0);
    EXPECT_EQ(FakeCalls(FcOpenFile), 0);
}

TEST(FakePlatform, TimesFollowTheClock) {
    FakeReset();
    EXPECT_TRUE(SameTime(PlatformNow(), FakeStartTime));
    // Three moments that differ in seconds and nanoseconds, so a stamp taken from the wrong moment
    // or with its nanoseconds lost would show.
    const TNodeTime first{1700000100, 5}, second{1700000200, 999999999}, third{1700000300, 0};
    FakeSetClock(first);
    FakeFolder("/m");
    FakeSetClock(second);
    FakeFile("/m/a.m3u", "x");
    TNodeFacts root, m, file;
    ASSERT_EQ(Query("/", root).Outcome, OcOk);
    ASSERT_EQ(Query("/m", m).Outcome, OcOk);
    ASSERT_EQ(Query("/m/a.m3u", file).Outcome, OcOk);
    // The file added in /m at `second` did not touch the root: only the folder whose own entries
    // change is stamped, not the folders above it.
    EXPECT_TRUE(SameTime(root.Modified, first)) << "an entry added";
    EXPECT_TRUE(SameTime(m.Modified, second) && SameTime(m.Changed, second)) << "an entry added";
    EXPECT_TRUE(SameTime(file.Modified, second) && SameTime(file.Changed, second)) << "a new node";
    EXPECT_TRUE(SameTime(PlatformNow(), second));

    FakeSetClock(third);
    FakeRemove("/m/a.m3u");
    ASSERT_EQ(Query("/m", m).Outcome, OcOk);
    EXPECT_TRUE(SameTime(m.Modified, third)) << "an entry removed";
    FakeFile("/m/b.m3u", "x");
    FakeLink("/m/link", "b.m3u");
    FakeSetTimes("/m/link", first, first);  // the link's own, not its target's
    // Comes after the last change to the entries of /m, since each such change would stamp the
    // folder with the clock again.
    FakeSetTimes("/m", first, second);
    ASSERT_EQ(Query("/m/link", file).Outcome, OcOk);
    // Query follows the link to b.m3u, which was made at `third`. Had FakeSetTimes followed the
    // link as well, this would read `first`.
    EXPECT_TRUE(SameTime(file.Modified, third));
    TFolderHandle folder = 0;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/m", folder).Outcome, OcOk);
    ASSERT_EQ(PlatformFolderFacts(folder, m).Outcome, OcOk);
    PlatformCloseFolder(folder);
    EXPECT_TRUE(SameTime(m.Modified, first));
    EXPECT_TRUE(SameTime(m.Changed, second));
    FakeReset();
    EXPECT_TRUE(SameTime(PlatformNow(), FakeStartTime));
}

TEST(FakePlatform, StreamsAreCaptured) {
    FakeReset();
    EXPECT_FALSE(PlatformIsTerminal(SmOutput));
    EXPECT_FALSE(PlatformIsTerminal(SmErrors));
    FakeSetTerminal(SmErrors, true);
    EXPECT_FALSE(PlatformIsTerminal(SmOutput));
    EXPECT_TRUE(PlatformIsTerminal(SmErrors));
    PlatformStartStreams();
    // The length is given because the string holds a NUL, where a plain literal would be cut
    // short. The CR and LF must come out as they went in.
    const std::string binary("a\0b\r\n", 5);
    EXPECT_EQ(PlatformWrite(SmOutput, binary.data(), binary.size()).Outcome, OcOk);
    EXPECT_EQ(PlatformWrite(SmErrors, "oops\n", 5).Outcome, OcOk);
    // Counting starts when the failure is set: the write to stdout made before this line does not
    // use up the one success, so "more" still goes through and "lost" is the first to fail.
    FakeFail(FcWrite, "stdout", EIO, 1);
    EXPECT_EQ(PlatformWrite(SmOutput, "more", 4).Outcome, OcOk);
    ExpectStatus(PlatformWrite(SmOutput, "lost", 4), OcFailed, EIO, "stdout");
    EXPECT_EQ(PlatformWrite(SmErrors, "!", 1).Outcome, OcOk) << "only stdout fails";
    EXPECT_EQ(FakeOutput(), binary + "more");
    EXPECT_EQ(FakeErrors(), "oops\n!");
    std::string encoded;
    PlatformEncodeOutput("\xC3\xA9t\xC3\xA9", encoded);
    EXPECT_EQ(encoded, "\xC3\xA9t\xC3\xA9");
    FakeReset();
    EXPECT_EQ(FakeOutput(), "");
    EXPECT_EQ(FakeErrors(), "");
    EXPECT_FALSE(PlatformIsTerminal(SmErrors));
}

// Has no return after the exit call, which is sound only because PlatformQuickExit leaves by an
// exception here and control never reaches the end of the function.
int WritesAndExits(void* context) {
    PlatformWrite(SmOutput, "before\n", 7);
    PlatformQuickExit(*static_cast<int*>(context));
}

int Returns(void* context) {
    return *static_cast<int*>(context) + 1;
}

TEST(FakePlatform, RunTurnsAnExitIntoAReturn) {
    FakeReset();
    int status = 217;
    EXPECT_EQ(FakeRun(WritesAndExits, &status), 217);
    EXPECT_EQ(FakeOutput(), "before\n");
    // An exit with 0 must be carried back like any other status.
    status = 0;
    EXPECT_EQ(FakeRun(WritesAndExits, &status), 0);
    status = 2;
    EXPECT_EQ(FakeRun(Returns, &status), 3);
}

// The codes of the real POSIX layer, and the kinds of result they make.
TEST(FakePlatform, NamesResolveAsOnPosix) {
    MakeTree();
    FakeFolder("/m/sub/deep");
    FakeLink("/m/back", "sub/deep");
    // A link to itself never reaches an object, so each lookup through it ends at the limit on
    // links.
    FakeLink("/m/loop", "loop");
    FakeLink("/m/chain0", "a.m3u");
    // Each link leads to the one before, and chain0 to a.m3u. Resolving chainN thus follows N + 1
    // links: chain39 takes 40 and is found, chain40 takes 41 and is refused.
    for (int i = 1; i <= 40; ++i) FakeLink("/m/chain" + std::to_string(i), "chain" + std::to_string(i - 1));
    struct TCase {
        std::string Name;
        TOutcome Outcome;
        int Code;
    };
    // The rows with long names sit on both sides of a limit. A name of 255 bytes is looked up and
    // merely not there, while 256 is too long. A path of 4095 bytes in all, nothing but slashes,
    // is the root, while 4096 is refused.
    const TCase cases[] = {
        {"/m/a.m3u/x", OcMissing, ENOTDIR},  // a file on the way
        {"/m/a.m3u/", OcMissing, ENOTDIR},   // a trailing slash asks for a folder
        {"/m/a.m3u/.", OcMissing, ENOTDIR},
        {"/m/a.m3u/..", OcMissing, ENOTDIR},
        {"/m/none/x", OcMissing, ENOENT},
        {"", OcMissing, ENOENT},
        {std::string("/m\0", 3), OcMissing, ENOENT},  // a NUL, even after a folder's name
        {"/m/" + std::string(255, 'n'), OcMissing, ENOENT},
        {"/m/" + std::string(256, 'n'), OcMissing, ENAMETOOLONG},  // beyond NAME_MAX: names nothing
        {"/" + std::string(4095, '/'), OcMissing, ENAMETOOLONG},   // beyond PATH_MAX
        {"/" + std::string(4094, '/'), OcOk, 0},
        {"/../m//sub///", OcOk, 0},        // the root's parent is the root
        {"/m/chain39", OcOk, 0},           // 40 links in one lookup
        {"/m/chain40", OcMissing, ELOOP},  // one more: no end, no object
        {"/m/loop/x", OcMissing, ELOOP},
    };
    for (const TCase& row : cases) {
        TNodeFacts facts;
        // Cut to 40 characters so that a failure does not print a path of 4096 slashes.
        ExpectStatus(Query(row.Name, facts), row.Outcome, row.Code, row.Name.substr(0, 40));
    }
    TNodeFacts sub, back;
    ASSERT_EQ(Query("/m/sub", sub).Outcome, OcOk);
    ASSERT_EQ(Query("/m/back/..", back).Outcome, OcOk);
    // /m/back leads to /m/sub/deep, whose parent is /m/sub. Striking out "back/.." in the text
    // would give /m instead, so the two Ids tell the ways apart.
    EXPECT_EQ(back.Id, sub.Id) << "'..' after a link is the target's parent";

    TFolderHandle folder = 0;
    TFileHandle file = 0;
    // There, but not a folder: this one ENOTDIR fails, unlike a file on the way.
    ExpectStatus(PlatformOpenFolder(FromWorkingFolder, "/m/a.m3u", folder), OcFailed, ENOTDIR, "file as folder");
    ExpectStatus(PlatformOpenFolder(FromWorkingFolder, "/m/pipe", folder), OcFailed, ENOTDIR, "pipe as folder");
    // The trailing slash changes the outcome, not the code: "a.m3u/" names nothing and is missing,
    // while "a.m3u" names something that is not a folder and fails.
    ExpectStatus(PlatformOpenFolder(FromWorkingFolder, "/m/a.m3u/", folder), OcMissing, ENOTDIR, "file/");
    ExpectStatus(PlatformOpenFile(FromWorkingFolder, "/m/sub", file), OcFailed, EISDIR, "folder as file");
    ExpectStatus(PlatformOpenFile(FromWorkingFolder, "/m/pipe", file), OcFailed, EINVAL, "pipe as file");
    ExpectStatus(PlatformOpenFile(FromWorkingFolder, "/m/back", file), OcFailed, EISDIR, "link to a folder");
    ExpectStatus(PlatformOpenFile(FromWorkingFolder, "", file), OcMissing, ENOENT, "empty");
    EXPECT_EQ(FakeOpenHandles(), 0);
}

TEST(FakePlatform, HandlesOfRemovedNodes) {
    MakeTree();
    TFolderHandle folder = 0;
    TFileHandle file = 0;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/m/sub", folder).Outcome, OcOk);
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/a.m3u", file).Outcome, OcOk);
    FakeRemove("/m");
    // Were handles looked up again by path, the folder handle would now find this new folder. The
    // checks below require that it stays bound to the removed one and answers missing.
    FakeFolder("/m/sub");  // the same path, another folder
    TNodeFacts facts;
    ExpectStatus(PlatformFolderFacts(folder, facts), OcMissing, ENOENT, "facts");
    std::vector<TEntry> entries;
    ExpectStatus(PlatformReadFolder(folder, "*", KeepEntry, &entries), OcMissing, ENOENT, "read");
    ExpectStatus(PlatformQueryName(folder, ".", facts), OcMissing, ENOENT, "relative name");
    // The base is not consulted for an absolute name, so even a handle to a removed folder will
    // do.
    ExpectStatus(PlatformQueryName(folder, "/m/sub", facts), OcOk, 0, "an absolute name needs no base");
    std::string bytes;
    EXPECT_EQ(ReadAll(file, bytes, 64).Outcome, OcOk);
    EXPECT_EQ(bytes, "0123456789") << "an open file keeps what it held";
    PlatformCloseFile(file);
    PlatformCloseFolder(folder);

    FakeSetWorkingFolder("/m/sub");
    FakeRemove("/m/sub");
    std::string working = "unchanged";
    ExpectStatus(PlatformWorkingFolder(working), OcMissing, ENOENT, "working folder removed");
    // A failed call leaves the caller's string alone.
    EXPECT_EQ(working, "unchanged");
    ExpectStatus(PlatformQueryName(FromWorkingFolder, ".", facts), OcMissing, ENOENT, "relative to it");
}

TEST(FakePlatform, WorkingFolder) {
    MakeTree();
    std::string folder;
    ASSERT_EQ(PlatformWorkingFolder(folder).Outcome, OcOk);
    EXPECT_EQ(folder, "/");
    // The trailing slash is dropped when the folder is reported back.
    FakeSetWorkingFolder("/m/sub/");
    ASSERT_EQ(PlatformWorkingFolder(folder).Outcome, OcOk);
    EXPECT_EQ(folder, "/m/sub");
    // The platform has no drives, so asking for the folder of a drive answers with the working
    // folder, and fails with the same code when that one is made to fail.
    ASSERT_EQ(PlatformDriveFolder('C', folder).Outcome, OcOk);
    EXPECT_EQ(folder, "/m/sub");
    FakeWorkingFolderFails(EACCES);
    folder = "unchanged";
    ExpectStatus(PlatformWorkingFolder(folder), OcFailed, EACCES, "working folder");
    ExpectStatus(PlatformDriveFolder('C', folder), OcFailed, EACCES, "drive folder");
    EXPECT_EQ(folder, "unchanged");
    TNodeFacts facts;
    EXPECT_EQ(Query("../a.m3u", facts).Outcome, OcOk) << "it still serves relative names";
}

TEST(FakePlatform, FolderEntriesInTheOrderOfTheirBytes) {
    FakeReset();
    // The names tell several orders apart. Bytes compare as unsigned, so 0xC3 comes after 0x7F.
    // "a" comes before "a!", being its start. Full paths would sort "/m/a/inner" between "/m/a!"
    // and "/m/a0", as "/" is 0x2F, so a listing must skip what lies deeper.
    for (const char* name : {"b", "B", "_", "\xC3\xA9", "A", "\x7F", "a!", "a0"})
        FakeFile(std::string("/m/") + name, "x");
    FakeFolder("/m/a/inner");  // a folder's own entries stay in it
    FakeOther("/m/fifo");
    FakeLink("/m/link", "a");
    FakeSizedFile("/m/sized", 12);
    std::vector<TEntry> entries;
    ASSERT_EQ(ReadEntries("/m", entries).Outcome, OcOk);
    const std::vector<std::string> order = {"A", "B",    "_",    "a",     "a!",   "a0",
                                            "b", "fifo", "link", "sized", "\x7F", "\xC3\xA9"};
    EXPECT_EQ(NamesOf(entries), order);
    for (const TEntry& entry : entries) {
        // Links are listed as unknown, like the FIFO, even when they lead to a folder as this one
        // does; a caller has to query the name to learn more.
        TEntryType expected = entry.Name == "a"                              ? EtFolder
                              : entry.Name == "fifo" || entry.Name == "link" ? EtUnknown
                                                                             : EtFile;
        EXPECT_EQ(entry.Type, expected) << entry.Name;
        // A listing gives -1 for every entry here, even for "sized", whose 12 bytes the tree
        // knows, so a caller needs a query for the size.
        EXPECT_EQ(entry.Size, -1) << entry.Name;
    }
    ASSERT_EQ(ReadEntries("/", entries).Outcome, OcOk);
    EXPECT_EQ(NamesOf(entries), std::vector<std::string>{"m"});
}

TEST(FakePlatform, SizedFilesReadAsSpaces) {
    FakeReset();
    FakeSizedFile("/big.pt3", 10);
    TFileHandle file = 0;
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/big.pt3", file).Outcome, OcOk);
    std::string bytes;
    // Ten bytes read in pieces of 4, the last one short, so the spaces must stop at the stated
    // size and not fill the buffer.
    EXPECT_EQ(ReadAll(file, bytes, 4).Outcome, OcOk);
    EXPECT_EQ(bytes, std::string(10, ' '));
    PlatformCloseFile(file);
}

TEST(FakePlatform, ErrorTextsAndAccess) {
    struct TCase {
        int Code;
        const char* Text;
        bool Denies;
    };
    // The texts end in a line feed, so whoever prints them adds none. Of these codes only EACCES
    // and EPERM count as a denial of access.
    const TCase cases[] = {
        {ENOENT, "No such file or directory\n", false},
        {EACCES, "Permission denied\n", true},
        {EPERM, "Operation not permitted\n", true},
        {EIO, "Input/output error\n", false},
        {EMFILE, "Too many open files\n", false},
        {ENOMEM, "Cannot allocate memory\n", false},
        {ENOTDIR, "Not a directory\n", false},
        {EISDIR, "Is a directory\n", false},
        {EINVAL, "Invalid argument\n", false},
        {ELOOP, "Too many levels of symbolic links\n", false},
        {ENAMETOOLONG, "File name too long\n", false},
        {9999, "Unknown error 9999\n", false},  // a code the fake never gives
    };
    for (const TCase& row : cases) {
        EXPECT_EQ(PlatformErrorText(row.Code), row.Text) << row.Code;
        EXPECT_EQ(PlatformDeniesAccess(row.Code), row.Denies) << row.Code;
    }
}

TEST(FakePlatform, CodePages1252And1251) {
    struct TCase {
        std::string Bytes;
        std::string Utf8;
    };
    const TCase cases[] = {
        {"plain", "plain"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        // the block Windows filled, the five bytes it left undefined replaced
        {"\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
         "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F",
         "€\uFFFD‚ƒ„…†‡ˆ‰Š‹Œ\uFFFDŽ\uFFFD\uFFFD‘’“”•–—˜™š›œ\uFFFDžŸ"},
        {"\xA0\xE9\xFF", "\xC2\xA0\xC3\xA9\xC3\xBF"},  // Latin-1 as it is
    };
    for (const TCase& row : cases) {
        // Filled beforehand to show that a successful decode replaces the string instead of
        // appending to it.
        std::string utf8 = "stale";
        ASSERT_TRUE(PlatformDecode(1252, row.Bytes, utf8));
        EXPECT_EQ(utf8, row.Utf8) << row.Bytes;
    }
    // The second page, so that a page asked for can be told from the locale's.
    const TCase cyrillic[] = {
        {"\xC0\xFF\xE6", "Аяж"}, {"\x80\x88\x98\xA8\xB9", "Ђ€\uFFFDЁ№"},  // 0x98 is the one byte left undefined
    };
    for (const TCase& row : cyrillic) {
        std::string utf8 = "stale";
        ASSERT_TRUE(PlatformDecode(1251, row.Bytes, utf8));
        EXPECT_EQ(utf8, row.Utf8) << row.Bytes;
    }
    for (int page : {1250, 866, 932, 0}) {
        // Filled beforehand for the opposite reason: a page that cannot be decoded must leave the
        // string alone. Page 0, which PlatformAnsiCodePage gives after a reset, is refused as
        // well.
        std::string utf8 = "untouched";
        EXPECT_FALSE(PlatformDecode(page, "\xC0", utf8)) << page;
        EXPECT_EQ(utf8, "untouched") << page;
    }
    FakeReset();
    EXPECT_EQ(PlatformAnsiCodePage(), 0);
    EXPECT_EQ(PlatformLocaleName(), "");
    FakeSetLocale("ru_RU.KOI8-R");
    EXPECT_EQ(PlatformLocaleName(), "ru_RU.KOI8-R");
    FakeReset();
    EXPECT_EQ(PlatformLocaleName(), "");
}

// Serves only as an address to compare and must not stay installed: operator new calls its handler
// again and again until memory is found, so one that returns without freeing any would loop for
// ever.
void NoMemory() {}

TEST(FakePlatform, ProcessCalls) {
    // Writable arrays, because argv holds char* and not const char*.
    char program[] = "qpxlint", first[] = "-s", second[] = "a b.m3u";
    char* argv[] = {program, first, second, nullptr};
    // The program's own name is left out, and an argument with a space in it stays whole.
    EXPECT_EQ(PlatformArguments(3, argv), (std::vector<std::string>{"-s", "a b.m3u"}));
    std::new_handler before = std::get_new_handler();
    PlatformSetOutOfMemoryHandler(NoMemory);
    EXPECT_EQ(std::get_new_handler(), &NoMemory);
    // The handler belongs to the whole process, so the earlier one is put back before other tests
    // run.
    std::set_new_handler(before);
}

// --- Writing ---

// Makes `path` with `bytes` as the run that fixes a playlist does, the handle closed.
TStatus CreateWith(const std::string& path, uint32_t permissions, const std::string& bytes) {
    // Goes through create, write, flush and close, and returns the first failure met. A failure
    // after the creation leaves the file behind with what was written so far.
    TFileHandle file = 0;
    TStatus status = PlatformCreateFile(path, permissions, file);
    if (status.Outcome != OcOk) return status;
    status = PlatformWriteFile(file, bytes.data(), bytes.size());
    // Flushed only after a complete write, so that a successful flush cannot hide the status of a
    // failed write.
    if (status.Outcome == OcOk) status = PlatformFlushFile(file);
    PlatformCloseFile(file);
    return status;
}

// Rights come with an open file and not with a query by name, so the file has to be opened first.
// FcOpenFile is therefore counted along with FcOpenFileFacts.
TStatus OpenFacts(const std::string& path, TNodeFacts& facts, TFileRights& rights) {
    TFileHandle file = 0;
    TStatus status = PlatformOpenFile(FromWorkingFolder, path, file);
    if (status.Outcome != OcOk) return status;
    status = PlatformOpenFileFacts(file, facts, rights);
    PlatformCloseFile(file);
    return status;
}

TEST(FakePlatform, ReplacementTakesTheNameInOneStep) {
    MakeTree();
    FakeSetClock(TNodeTime{1700000500, 7});
    TFileHandle reader = 0;
    // Opened before the replacement, so that this handle holds the old node while the name moves
    // on to the new one.
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/a.m3u", reader).Outcome, OcOk);
    TFileHandle file = 0;
    ASSERT_EQ(PlatformCreateFile("/m/a.m3u.new", 0640, file).Outcome, OcOk);
    // Two writes on one handle follow each other: 4 + 5 bytes make the 9 expected below.
    ASSERT_EQ(PlatformWriteFile(file, "new ", 4).Outcome, OcOk);
    ASSERT_EQ(PlatformWriteFile(file, "bytes", 5).Outcome, OcOk);
    ASSERT_EQ(PlatformFlushFile(file).Outcome, OcOk);
    TNodeFacts created;
    TFileRights rights;
    ASSERT_EQ(PlatformOpenFileFacts(file, created, rights).Outcome, OcOk);
    EXPECT_EQ(created.Size, 9);
    EXPECT_TRUE(SameTime(created.Modified, TNodeTime{1700000500, 7})) << "a write stamps the clock";
    EXPECT_EQ(rights.Permissions, 0640u) << "exactly as asked, no umask";
    PlatformCloseFile(file);

    ASSERT_EQ(PlatformReplaceFile("/m/a.m3u.new", "/m/a.m3u").Outcome, OcOk);
    EXPECT_EQ(FakeFileBytes("/m/a.m3u"), "new bytes");
    EXPECT_EQ(FakePermissionsOf("/m/a.m3u"), 0640u);
    EXPECT_EQ(FakePaths(), (std::vector<std::string>{"/m", "/m/a.m3u", "/m/b.m3u", "/m/pipe", "/m/sub"}));
    TNodeFacts now;
    ASSERT_EQ(Query("/m/a.m3u", now).Outcome, OcOk);
    // The rename moved the node itself and made no copy: the Id noted through the writing handle
    // is now found under /m/a.m3u.
    EXPECT_EQ(now.Id, created.Id) << "the name holds the new node";
    // The reader goes on with the old node, now without a name, as a descriptor does.
    TNodeFacts old;
    ASSERT_EQ(PlatformOpenFileFacts(reader, old, rights).Outcome, OcOk);
    EXPECT_NE(old.Id, created.Id);
    EXPECT_EQ(old.Size, 10);
    // Its only name was taken by the new file, so no link is left, yet size and bytes can still be
    // read through the handle.
    EXPECT_EQ(rights.Links, 0);
    std::string bytes;
    EXPECT_EQ(ReadAll(reader, bytes, 64).Outcome, OcOk);
    EXPECT_EQ(bytes, "0123456789");
    PlatformCloseFile(reader);
    EXPECT_EQ(FakeOpenHandles(), 0);
}

TEST(FakePlatform, WritesFailAfterTheirBytes) {
    struct TCase {
        int After;
        const char* Kept;
        TOutcome Second;  // of a second write of one byte
    };
    // `After` counts bytes over all writes of the handle, not calls. With 4, the first write keeps
    // "0123" and still answers failed, so a failure does not mean that nothing was written. With
    // 11, ten bytes and then the "x" both fit.
    const TCase cases[] = {
        {0, "", OcFailed},
        {4, "0123", OcFailed},
        {10, "0123456789", OcFailed},  // all of the first, none of the next
        {11, "0123456789x", OcOk},
    };
    for (const TCase& row : cases) {
        MakeTree();
        FakeFail(FcWriteFile, "/m/new", ENOSPC, row.After);
        TFileHandle file = 0;
        ASSERT_EQ(PlatformCreateFile("/m/new", 0644, file).Outcome, OcOk);
        // The first write is ten bytes long, so it succeeds just when the failure is set at 10 or
        // later.
        TOutcome first = row.After >= 10 ? OcOk : OcFailed;
        ExpectStatus(PlatformWriteFile(file, "0123456789", 10), first, first == OcOk ? 0 : ENOSPC,
                     std::to_string(row.After));
        TStatus second = PlatformWriteFile(file, "x", 1);
        EXPECT_EQ(second.Outcome, row.Second) << row.After;
        PlatformCloseFile(file);
        EXPECT_EQ(FakeFileBytes("/m/new"), row.Kept) << row.After;
    }
    // Other files are written whole; a file opened for reading is never written, nor one
    // created read.
    MakeTree();
    FakeFail(FcWriteFile, "/m/new", ENOSPC);
    EXPECT_EQ(CreateWith("/m/other", 0644, "all").Outcome, OcOk);
    EXPECT_EQ(FakeFileBytes("/m/other"), "all");
    TFileHandle file = 0;
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/b.m3u", file).Outcome, OcOk);
    // The file is writable by its permissions; it is the way the handle was opened that decides.
    ExpectStatus(PlatformWriteFile(file, "x", 1), OcFailed, EBADF, "a reader's handle");
    PlatformCloseFile(file);
    ASSERT_EQ(PlatformCreateFile("/m/created", 0644, file).Outcome, OcOk);
    char buffer[4];
    size_t got = 0;
    ExpectStatus(PlatformReadFile(file, buffer, sizeof buffer, got), OcFailed, EBADF, "a writer's handle");
    PlatformCloseFile(file);
    EXPECT_EQ(FakeFileBytes("/m/b.m3u"), "b");
}

// Creation never goes through what stands under the name, whatever it is.
TEST(FakePlatform, CreationIsExclusive) {
    struct TCase {
        const char* Path;
        TOutcome Outcome;
        int Code;
    };
    // The outcome depends on where the creation stops. Something under the last name, whatever its
    // kind, is EEXIST; a folder on the way that is not there is missing; a trailing slash asks for
    // a folder and gets EISDIR; a folder without its owner's write bit gives EACCES.
    const TCase cases[] = {
        {"/m/a.m3u", OcFailed, EEXIST},   {"/m/sub", OcFailed, EEXIST},
        {"/m/pipe", OcFailed, EEXIST},    {"/m/dangling", OcFailed, EEXIST},  // its target is not made
        {"/m/to-a", OcFailed, EEXIST},                                        // nor is its target written
        {"/m/none/x", OcMissing, ENOENT}, {"/m/a.m3u/x", OcMissing, ENOTDIR},
        {"/m/sub/", OcFailed, EISDIR},    {"/ro/x", OcFailed, EACCES},  // a folder without its owner's write bit
        {"/m/to-ro/x", OcFailed, EACCES},
    };
    for (const TCase& row : cases) {
        MakeTree();
        FakeLink("/m/dangling", "gone.m3u");
        FakeLink("/m/to-a", "a.m3u");
        FakeFolder("/ro");
        FakeSetPermissions("/ro", 0555);
        // Leads to the locked folder, so the permission that counts is that of the folder reached,
        // not that of the link.
        FakeLink("/m/to-ro", "/ro");
        const std::vector<std::string> before = FakePaths();
        TFileHandle file = 0;
        ExpectStatus(PlatformCreateFile(row.Path, 0644, file), row.Outcome, row.Code, row.Path);
        // A refused creation must add nothing; above all, the target of the dangling link must not
        // appear.
        EXPECT_EQ(FakePaths(), before) << row.Path;
        EXPECT_EQ(FakeFileBytes("/m/a.m3u"), "0123456789") << row.Path;
        EXPECT_EQ(FakeOpenHandles(), 0) << row.Path;
    }
    // Through a link to a folder, the name lands in the folder, and a failure injected under
    // either spelling is met.
    MakeTree();
    FakeLink("/m/to-sub", "sub");
    FakeFail(FcCreateFile, "/m/sub/y", EIO);
    // A sibling of the failing name: the injected failure is for y alone, so x is created, and it
    // appears under /m/sub.
    EXPECT_EQ(CreateWith("/m/to-sub/x", 0600, "x").Outcome, OcOk);
    EXPECT_EQ(FakePermissionsOf("/m/sub/x"), 0600u);
    TFileHandle file = 0;
    ExpectStatus(PlatformCreateFile("/m/to-sub/y", 0644, file), OcFailed, EIO, "the folder's link followed");
    // The trailing slash makes this a failure for any file created in the folder, matched here by
    // the spelling the caller uses.
    FakeFail(FcCreateFile, "/m/to-sub/", EIO);
    ExpectStatus(PlatformCreateFile("/m/to-sub/z", 0644, file), OcFailed, EIO, "the folder as given");
    FakeFail(FcCreateFile, "/m/sub/", EIO);
    ExpectStatus(PlatformCreateFile("/m/to-sub/w", 0644, file), OcFailed, EIO, "the folder's link followed");
    // /m is the parent of the failing folder, and the failure does not spread upwards.
    EXPECT_EQ(CreateWith("/m/z", 0644, "z").Outcome, OcOk) << "another folder";
}

TEST(FakePlatform, HardLinksShareTheirNode) {
    MakeTree();
    TFileHandle file = 0;
    ASSERT_EQ(PlatformCreateFile("/m/new", 0644, file).Outcome, OcOk);
    ASSERT_EQ(PlatformWriteFile(file, "one", 3).Outcome, OcOk);
    // The second name is added between two writes on an open handle. The bytes written before and
    // after it must both show under it, 3 + 4 = 7 in all.
    FakeHardLink("/m/sub/second", "/m/new");
    ASSERT_EQ(PlatformWriteFile(file, " two", 4).Outcome, OcOk);
    PlatformCloseFile(file);
    EXPECT_EQ(FakeFileBytes("/m/sub/second"), "one two") << "written through one, read through the other";
    TNodeFacts first, second;
    TFileRights firstRights, secondRights;
    ASSERT_EQ(OpenFacts("/m/new", first, firstRights).Outcome, OcOk);
    ASSERT_EQ(OpenFacts("/m/sub/second", second, secondRights).Outcome, OcOk);
    EXPECT_EQ(first.Id, second.Id);
    EXPECT_EQ(first.Size, 7);
    EXPECT_EQ(firstRights.Links, 2);
    EXPECT_EQ(secondRights.Links, 2);
    FakeSetPermissions("/m/new", 0600);
    EXPECT_EQ(FakePermissionsOf("/m/sub/second"), 0600u);

    // Renaming one name onto the other changes nothing, as rename does.
    ASSERT_EQ(PlatformReplaceFile("/m/new", "/m/sub/second").Outcome, OcOk);
    // Both names already stand for one node, so the rename answers ok and removes neither; the
    // link count of 2 shows that /m/new is still there.
    ASSERT_EQ(OpenFacts("/m/new", first, firstRights).Outcome, OcOk);
    EXPECT_EQ(firstRights.Links, 2);
    // Each name let go counts down, the other keeps the bytes.
    ASSERT_EQ(CreateWith("/m/other", 0644, "other").Outcome, OcOk);
    // /m/new now names the other file, so the shared node loses one of its two names and keeps its
    // bytes under /m/sub/second.
    ASSERT_EQ(PlatformReplaceFile("/m/other", "/m/new").Outcome, OcOk);
    ASSERT_EQ(OpenFacts("/m/sub/second", second, secondRights).Outcome, OcOk);
    EXPECT_EQ(secondRights.Links, 1);
    EXPECT_EQ(FakeFileBytes("/m/sub/second"), "one two");
    FakeHardLink("/m/third", "/m/sub/second");
    ASSERT_EQ(PlatformRemoveFile("/m/sub/second").Outcome, OcOk);
    ASSERT_EQ(OpenFacts("/m/third", second, secondRights).Outcome, OcOk);
    EXPECT_EQ(secondRights.Links, 1);
    FakeHardLink("/m/fourth", "/m/third");
    // Writing to /m/fourth in place would have changed /m/third too. The control puts a new node
    // under the name instead, which leaves the old one with a single link and its bytes.
    FakeFile("/m/fourth", "made again");  // a control that puts a new node there
    ASSERT_EQ(OpenFacts("/m/third", second, secondRights).Outcome, OcOk);
    EXPECT_EQ(secondRights.Links, 1);
    EXPECT_EQ(FakeFileBytes("/m/third"), "one two");
}

TEST(FakePlatform, PermissionsDecideWhatMayChange) {
    MakeTree();
    FakeLink("/m/to-a", "a.m3u");
    EXPECT_EQ(FakePermissionsOf("/m/a.m3u"), 0644u);
    EXPECT_EQ(FakePermissionsOf("/m/sub"), 0755u);
    EXPECT_EQ(FakePermissionsOf("/"), 0755u);
    EXPECT_EQ(FakePermissionsOf("/m/to-a"), 0644u) << "links followed";
    struct TCase {
        uint32_t Mode;
        bool Writable;
    };
    // One write bit is enough, whoever it is for: 0200 and 0002 both count as writable. 04555 has
    // none, and its bit above the usual nine must come back unchanged.
    const TCase cases[] = {{0644, true}, {0444, false}, {0200, true}, {0002, true}, {04555, false}};
    for (const TCase& row : cases) {
        // Set through the link and read back under the file's own name, since the control follows
        // links.
        FakeSetPermissions("/m/to-a", row.Mode);
        TNodeFacts facts;
        TFileRights rights;
        ASSERT_EQ(OpenFacts("/m/a.m3u", facts, rights).Outcome, OcOk);
        EXPECT_EQ(rights.Permissions, row.Mode) << row.Mode;
        EXPECT_EQ(rights.Writable, row.Writable) << row.Mode;
        EXPECT_EQ(rights.Links, 1) << row.Mode;
    }
    // A folder without its owner's write bit keeps its entries; reading them goes on.
    FakeFile("/m/sub/x.m3u", "x");
    FakeFile("/m/sub/y.m3u", "y");
    FakeFile("/m/new", "new");
    // Every permission bit but the owner's write bit. The write bits of group and others do not
    // help.
    FakeSetPermissions("/m/sub", 0577);
    const std::vector<std::string> before = FakePaths();
    TFileHandle file = 0;
    ExpectStatus(PlatformCreateFile("/m/sub/z", 0644, file), OcFailed, EACCES, "create");
    ExpectStatus(PlatformReplaceFile("/m/sub/x.m3u", "/m/sub/y.m3u"), OcFailed, EACCES, "rename within");
    // A rename changes the entries of two folders, so both need the bit. Here the target's folder
    // refuses; in the next line it is the source's.
    ExpectStatus(PlatformReplaceFile("/m/new", "/m/sub/x.m3u"), OcFailed, EACCES, "rename into");
    ExpectStatus(PlatformReplaceFile("/m/sub/x.m3u", "/m/b.m3u"), OcFailed, EACCES, "rename out of");
    ExpectStatus(PlatformRemoveFile("/m/sub/x.m3u"), OcFailed, EACCES, "remove");
    EXPECT_EQ(FakePaths(), before);
    EXPECT_EQ(FakeFileBytes("/m/sub/x.m3u"), "x");
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/sub/x.m3u", file).Outcome, OcOk);
    PlatformCloseFile(file);
    // The reverse of 0577: the owner's write bit alone lets an entry be removed.
    FakeSetPermissions("/m/sub", 0200);
    EXPECT_EQ(PlatformRemoveFile("/m/sub/x.m3u").Outcome, OcOk) << "the owner's write bit is enough";
}

TEST(FakePlatform, ReplaceAndRemoveTakeTheLastNameAsItStands) {
    MakeTree();
    FakeLink("/m/to-a", "a.m3u");
    FakeLink("/m/dangling", "gone");
    FakeFile("/m/new", "new");
    // A link at `to` is itself replaced; its target stays.
    ASSERT_EQ(PlatformReplaceFile("/m/new", "/m/to-a").Outcome, OcOk);
    std::string path;
    ASSERT_EQ(PlatformFinalPath(FromWorkingFolder, "/m/to-a", path).Outcome, OcOk);
    // A link would have led on to /m/a.m3u. That the path comes back as itself shows the link is
    // gone and a file stands in its place.
    EXPECT_EQ(path, "/m/to-a") << "a file now";
    EXPECT_EQ(FakeFileBytes("/m/a.m3u"), "0123456789");
    // A link removed, not what it names; a dangling one too.
    FakeLink("/m/to-b", "b.m3u");
    ASSERT_EQ(PlatformRemoveFile("/m/to-b").Outcome, OcOk);
    ASSERT_EQ(PlatformRemoveFile("/m/dangling").Outcome, OcOk);
    EXPECT_EQ(FakePaths(), (std::vector<std::string>{"/m", "/m/a.m3u", "/m/b.m3u", "/m/pipe", "/m/sub", "/m/to-a"}));
    struct TCase {
        const char* From;
        const char* To;
        TOutcome Outcome;
        int Code;
    };
    const TCase cases[] = {
        {"/m/none", "/m/b.m3u", OcMissing, ENOENT}, {"/m/b.m3u", "/m/none/x", OcMissing, ENOENT},
        {"/m/b.m3u", "/m/sub", OcFailed, EISDIR},   {"/m/sub", "/m/x", OcFailed, EISDIR},
        {"/m/b.m3u/", "/m/x", OcFailed, EISDIR},
    };
    // The rows share one tree without rebuilding it, which works because each of them must fail;
    // the path list after the loop confirms that nothing moved.
    for (const TCase& row : cases)
        ExpectStatus(PlatformReplaceFile(row.From, row.To), row.Outcome, row.Code,
                     row.From + std::string(" ") + row.To);
    ExpectStatus(PlatformRemoveFile("/m/none"), OcMissing, ENOENT, "remove nothing");
    ExpectStatus(PlatformRemoveFile("/m/sub"), OcFailed, EISDIR, "remove a folder");
    ExpectStatus(PlatformRemoveFile("/m/b.m3u/x"), OcMissing, ENOTDIR, "remove below a file");
    EXPECT_EQ(FakePaths(), (std::vector<std::string>{"/m", "/m/a.m3u", "/m/b.m3u", "/m/pipe", "/m/sub", "/m/to-a"}));
    EXPECT_EQ(FakeOpenHandles(), 0);
}

TEST(FakePlatform, FinalPathsFollowLinks) {
    MakeTree();
    FakeFolder("/m/sub/deep");
    FakeFile("/m/sub/deep/x.m3u", "x");
    FakeLink("/m/deep", "sub/deep");
    // Takes two links to resolve: x leads to deep/x.m3u, and deep leads to sub/deep, giving
    // /m/sub/deep/x.m3u.
    FakeLink("/m/x", "deep/x.m3u");  // a link through a link
    FakeLink("/m/dangling", "gone");
    FakeLink("/m/loop", "loop");
    FakeSetWorkingFolder("/m/sub");
    TFolderHandle sub = 0;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/m/sub", sub).Outcome, OcOk);
    struct TCase {
        TFolderHandle Base;
        const char* Name;
        TOutcome Outcome;
        int Code;
        const char* Path;
    };
    // In the row with "../deep/../../b.m3u", from /m/sub the link deep is followed to /m/sub/deep,
    // and two steps up reach /m, hence /m/b.m3u. Shortening the text alone would give /b.m3u.
    const TCase cases[] = {
        {FromWorkingFolder, "/m/x", OcOk, 0, "/m/sub/deep/x.m3u"},
        {FromWorkingFolder, "../x", OcOk, 0, "/m/sub/deep/x.m3u"},
        {sub, "../deep/../../b.m3u", OcOk, 0, "/m/b.m3u"},  // '..' after a link: the target's parent
        {sub, "deep", OcOk, 0, "/m/sub/deep"},
        {FromWorkingFolder, "/m/dangling", OcMissing, ENOENT, ""},
        {FromWorkingFolder, "/m/loop", OcMissing, ELOOP, ""},
        {FromWorkingFolder, "", OcMissing, ENOENT, ""},
    };
    for (const TCase& row : cases) {
        std::string path = "";
        TStatus status = PlatformFinalPath(row.Base, row.Name, path);
        ExpectStatus(status, row.Outcome, row.Code, row.Name);
        // The rows that fail expect the empty string set before the call: no partly resolved path
        // is handed out.
        EXPECT_EQ(path, row.Path) << row.Name;
    }
    PlatformCloseFolder(sub);
}

// A test's action waits for its call, runs once before it does anything, and is forgotten.
struct TAction {
    // What the action records for its test: how often it ran, and how many replacements had been
    // counted when it did.
    int Runs = 0;
    int64_t CallsSeen = 0;
};

// Plays the part of another program that takes the source away just before it is renamed. The
// context must be a TAction that is still alive when the awaited call comes.
void ChangeThePlaylist(void* context) {
    TAction& action = *static_cast<TAction*>(context);
    ++action.Runs;
    action.CallsSeen = FakeCalls(FcReplaceFile);
    FakeRemove("/m/new");
}

TEST(FakePlatform, ActionsRunBeforeTheirCall) {
    MakeTree();
    TAction action;
    FakeBeforeCall(FcReplaceFile, ChangeThePlaylist, &action);
    // The file is made after the action is set: controls do not set an action off, only the
    // awaited platform call does.
    FakeFile("/m/new", "new");
    TNodeFacts facts;
    EXPECT_EQ(Query("/m/new", facts).Outcome, OcOk) << "another call does not run it";
    EXPECT_EQ(action.Runs, 0);
    ExpectStatus(PlatformReplaceFile("/m/new", "/m/a.m3u"), OcMissing, ENOENT, "the source gone before the call");
    EXPECT_EQ(action.Runs, 1);
    // The count already includes the call that is about to run, so the first replacement sees 1
    // and not 0.
    EXPECT_EQ(action.CallsSeen, 1) << "counted before it";
    FakeFile("/m/new", "new");
    EXPECT_EQ(PlatformReplaceFile("/m/new", "/m/a.m3u").Outcome, OcOk) << "once only";
    EXPECT_EQ(action.Runs, 1);
    EXPECT_EQ(FakeFileBytes("/m/a.m3u"), "new");

    // Set for another call and then wiped by the reset. The facts call below would run it if it
    // were still waiting, and Runs would go from 1 to 2.
    FakeBeforeCall(FcOpenFileFacts, ChangeThePlaylist, &action);
    FakeReset();
    FakeFile("/m/new", "new");
    TFileHandle file = 0;
    TFileRights rights;
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/new", file).Outcome, OcOk);
    EXPECT_EQ(PlatformOpenFileFacts(file, facts, rights).Outcome, OcOk);
    PlatformCloseFile(file);
    EXPECT_EQ(action.Runs, 1) << "forgotten by FakeReset";
}

}  // namespace
