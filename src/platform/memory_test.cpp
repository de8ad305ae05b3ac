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

struct TEntry {
    std::string Name;
    TEntryType Type;
    int64_t Size;
};

void KeepEntry(void* context, const char* name, size_t length, TEntryType type, int64_t size) {
    static_cast<std::vector<TEntry>*>(context)->push_back(TEntry{std::string(name, length), type, size});
}

std::vector<std::string> NamesOf(const std::vector<TEntry>& entries) {
    std::vector<std::string> names;
    for (const TEntry& entry : entries) names.push_back(entry.Name);
    return names;
}

TStatus ReadEntries(const std::string& path, std::vector<TEntry>& entries) {
    entries.clear();
    TFolderHandle folder = 0;
    TStatus status = PlatformOpenFolder(FromWorkingFolder, path, folder);
    if (status.Outcome != OcOk) return status;
    status = PlatformReadFolder(folder, "*", KeepEntry, &entries);
    PlatformCloseFolder(folder);
    return status;
}

// Reads the open file in pieces of `piece` bytes until its end or a failure.
TStatus ReadAll(TFileHandle file, std::string& bytes, size_t piece) {
    bytes.clear();
    std::vector<char> buffer(piece);
    for (;;) {
        size_t got = 0;
        TStatus status = PlatformReadFile(file, buffer.data(), buffer.size(), got);
        if (status.Outcome != OcOk || got == 0) return status;
        bytes.append(buffer.data(), got);
    }
}

TStatus Query(const std::string& name, TNodeFacts& facts) {
    return PlatformQueryName(FromWorkingFolder, name, facts);
}

void ExpectStatus(const TStatus& status, TOutcome outcome, int code, const std::string& what) {
    EXPECT_EQ(status.Outcome, outcome) << what;
    EXPECT_EQ(status.Code, code) << what;
}

bool SameTime(const TNodeTime& a, const TNodeTime& b) {
    return a.Seconds == b.Seconds && a.Nanoseconds == b.Nanoseconds;
}

// A small tree most tests share.
void MakeTree() {
    FakeReset();
    FakeFile("/m/a.m3u", "0123456789");
    FakeFile("/m/b.m3u", "b");
    FakeFolder("/m/sub");
    FakeOther("/m/pipe");
}

// One call of `call` on the object the failure table injects into.
TStatus Attempt(TFakeCall call) {
    TNodeFacts facts;
    TFolderHandle folder = 0;
    TFileHandle file = 0;
    TStatus status;
    switch (call) {
    case FcQueryName: return PlatformQueryName(FromWorkingFolder, "/m/a.m3u", facts);
    case FcOpenFolder:
        status = PlatformOpenFolder(FromWorkingFolder, "/m/sub", folder);
        if (status.Outcome == OcOk) PlatformCloseFolder(folder);
        return status;
    case FcFolderFacts:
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
    case FcWrite: return PlatformWrite(SmErrors, "x", 1);
    case FcWillRead: break;  // a hint reports nothing
    }
    ADD_FAILURE() << "no attempt for call " << call;
    return TStatus{OcFailed, -1};
}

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
    };
    for (const TCase& row : cases) {
        MakeTree();
        FakeFail(row.Call, row.Path, row.Code, row.After);
        for (int attempt = 0; attempt < row.After + 2; ++attempt) {
            TStatus status = Attempt(row.Call);
            if (attempt < row.After) ExpectStatus(status, OcOk, 0, std::to_string(row.Call) + " before");
            else ExpectStatus(status, row.Outcome, row.Code, std::to_string(row.Call) + " after");
        }
        EXPECT_EQ(FakeCalls(row.Call), row.After + 2) << row.Call;
        EXPECT_EQ(FakeOpenHandles(), 0) << row.Call;
    }
    EXPECT_EQ(FakeErrors(), "xx") << "a failed write writes nothing";
}

TEST(FakePlatform, FailuresFollowTheResolvedPath) {
    MakeTree();
    FakeLink("/link.m3u", "m/a.m3u");
    FakeSetWorkingFolder("/m/sub");
    FakeFail(FcOpenFile, "/m/a.m3u", EIO);
    FakeFail(FcQueryName, "/m/none", EACCES);  // a failure needs no object
    TFolderHandle m = 0;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/m", m).Outcome, OcOk);
    TFileHandle file = 0;
    for (const char* name : {"/m/a.m3u", "../a.m3u", "/link.m3u", "/m/./sub/../a.m3u"})
        ExpectStatus(PlatformOpenFile(FromWorkingFolder, name, file), OcFailed, EIO, name);
    ExpectStatus(PlatformOpenFile(m, "a.m3u", file), OcFailed, EIO, "relative to a handle");
    ASSERT_EQ(PlatformOpenFile(m, "b.m3u", file).Outcome, OcOk) << "another file";
    PlatformCloseFile(file);
    TNodeFacts facts;
    EXPECT_EQ(PlatformQueryName(m, "a.m3u", facts).Outcome, OcOk) << "another call";
    ExpectStatus(PlatformQueryName(m, "none", facts), OcFailed, EACCES, "a name not there");
    PlatformCloseFolder(m);
}

TEST(FakePlatform, FolderReadsFailPartWay) {
    struct TCase {
        int After;
        std::vector<std::string> Given;
    };
    const TCase cases[] = {
        {0, {}}, {2, {"a.m3u", "b.m3u"}}, {9, {"a.m3u", "b.m3u", "pipe", "sub"}},  // every entry, and still no end
    };
    for (const TCase& row : cases) {
        MakeTree();
        FakeFail(FcReadFolder, "/m", EIO, row.After);
        for (int read = 0; read < 2; ++read) {  // every read of the folder fails alike
            std::vector<TEntry> entries;
            ExpectStatus(ReadEntries("/m", entries), OcFailed, EIO, std::to_string(row.After));
            EXPECT_EQ(NamesOf(entries), row.Given) << row.After;
        }
        std::vector<TEntry> entries;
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
        ExpectStatus(ReadAll(file, bytes, 3), OcFailed, EIO, std::to_string(row.After));
        EXPECT_EQ(bytes, row.Given) << row.After;
        PlatformCloseFile(file);
    }
    MakeTree();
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
    FakeReadAtMost("/m/../m/a.m3u", 4);
    TFileHandle file = 0;
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/a.m3u", file).Outcome, OcOk);
    char buffer[16];
    std::vector<size_t> gots;
    std::string bytes;
    for (size_t got = 1; got > 0;) {
        ASSERT_EQ(PlatformReadFile(file, buffer, sizeof buffer, got).Outcome, OcOk);
        gots.push_back(got);
        bytes.append(buffer, got);
    }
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
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, "/m/a.m3u", file).Outcome, OcOk);
    ASSERT_EQ(PlatformReadFile(file, buffer, sizeof buffer, got).Outcome, OcOk);
    EXPECT_EQ(got, 10u);
    PlatformCloseFile(file);
}

TEST(FakePlatform, HandleLimitAndCounts) {
    MakeTree();
    FakeLimitHandles(2);
    TFolderHandle folder = 0;
    TFileHandle file = 0, extra = 0;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/m", folder).Outcome, OcOk);
    ASSERT_EQ(PlatformOpenFile(folder, "a.m3u", file).Outcome, OcOk);
    EXPECT_EQ(FakeOpenHandles(), 2);
    TFolderHandle other = 0;
    ExpectStatus(PlatformOpenFolder(FromWorkingFolder, "/m/sub", other), OcFailed, EMFILE, "folder");
    ExpectStatus(PlatformOpenFile(folder, "b.m3u", extra), OcFailed, EMFILE, "file");
    ExpectStatus(PlatformOpenFile(folder, "none", extra), OcFailed, EMFILE, "before the name is looked up");
    TNodeFacts facts;
    EXPECT_EQ(PlatformQueryName(folder, "b.m3u", facts).Outcome, OcOk) << "a query takes no handle";
    PlatformCloseFile(file);
    EXPECT_EQ(PlatformOpenFile(folder, "none", extra).Outcome, OcMissing);
    EXPECT_EQ(PlatformOpenFile(folder, "sub", extra).Outcome, OcFailed);
    EXPECT_EQ(FakeOpenHandles(), 1) << "failed opens hold nothing";
    ASSERT_EQ(PlatformOpenFile(folder, "b.m3u", file).Outcome, OcOk) << "one let go";
    FakeLimitHandles(0);
    ASSERT_EQ(PlatformOpenFolder(folder, "sub", other).Outcome, OcOk) << "the limit lifted";
    EXPECT_EQ(FakePeakOpenHandles(), 3);
    PlatformCloseFolder(other);
    PlatformCloseFile(file);
    PlatformCloseFolder(folder);
    EXPECT_EQ(FakeOpenHandles(), 0);
    EXPECT_EQ(FakePeakOpenHandles(), 3);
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
    const TNodeTime first{1700000100, 5}, second{1700000200, 999999999}, third{1700000300, 0};
    FakeSetClock(first);
    FakeFolder("/m");
    FakeSetClock(second);
    FakeFile("/m/a.m3u", "x");
    TNodeFacts root, m, file;
    ASSERT_EQ(Query("/", root).Outcome, OcOk);
    ASSERT_EQ(Query("/m", m).Outcome, OcOk);
    ASSERT_EQ(Query("/m/a.m3u", file).Outcome, OcOk);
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
    FakeSetTimes("/m", first, second);
    ASSERT_EQ(Query("/m/link", file).Outcome, OcOk);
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
    const std::string binary("a\0b\r\n", 5);
    EXPECT_EQ(PlatformWrite(SmOutput, binary.data(), binary.size()).Outcome, OcOk);
    EXPECT_EQ(PlatformWrite(SmErrors, "oops\n", 5).Outcome, OcOk);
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
    FakeLink("/m/loop", "loop");
    FakeLink("/m/chain0", "a.m3u");
    for (int i = 1; i <= 40; ++i) FakeLink("/m/chain" + std::to_string(i), "chain" + std::to_string(i - 1));
    struct TCase {
        std::string Name;
        TOutcome Outcome;
        int Code;
    };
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
        ExpectStatus(Query(row.Name, facts), row.Outcome, row.Code, row.Name.substr(0, 40));
    }
    TNodeFacts sub, back;
    ASSERT_EQ(Query("/m/sub", sub).Outcome, OcOk);
    ASSERT_EQ(Query("/m/back/..", back).Outcome, OcOk);
    EXPECT_EQ(back.Id, sub.Id) << "'..' after a link is the target's parent";

    TFolderHandle folder = 0;
    TFileHandle file = 0;
    // There, but not a folder: this one ENOTDIR fails, unlike a file on the way.
    ExpectStatus(PlatformOpenFolder(FromWorkingFolder, "/m/a.m3u", folder), OcFailed, ENOTDIR, "file as folder");
    ExpectStatus(PlatformOpenFolder(FromWorkingFolder, "/m/pipe", folder), OcFailed, ENOTDIR, "pipe as folder");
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
    FakeFolder("/m/sub");  // the same path, another folder
    TNodeFacts facts;
    ExpectStatus(PlatformFolderFacts(folder, facts), OcMissing, ENOENT, "facts");
    std::vector<TEntry> entries;
    ExpectStatus(PlatformReadFolder(folder, "*", KeepEntry, &entries), OcMissing, ENOENT, "read");
    ExpectStatus(PlatformQueryName(folder, ".", facts), OcMissing, ENOENT, "relative name");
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
    EXPECT_EQ(working, "unchanged");
    ExpectStatus(PlatformQueryName(FromWorkingFolder, ".", facts), OcMissing, ENOENT, "relative to it");
}

TEST(FakePlatform, WorkingFolder) {
    MakeTree();
    std::string folder;
    ASSERT_EQ(PlatformWorkingFolder(folder).Outcome, OcOk);
    EXPECT_EQ(folder, "/");
    FakeSetWorkingFolder("/m/sub/");
    ASSERT_EQ(PlatformWorkingFolder(folder).Outcome, OcOk);
    EXPECT_EQ(folder, "/m/sub");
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
        TEntryType expected = entry.Name == "a"                              ? EtFolder
                              : entry.Name == "fifo" || entry.Name == "link" ? EtUnknown
                                                                             : EtFile;
        EXPECT_EQ(entry.Type, expected) << entry.Name;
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

void NoMemory() {}

TEST(FakePlatform, ProcessCalls) {
    char program[] = "qpxlint", first[] = "-s", second[] = "a b.m3u";
    char* argv[] = {program, first, second, nullptr};
    EXPECT_EQ(PlatformArguments(3, argv), (std::vector<std::string>{"-s", "a b.m3u"}));
    std::new_handler before = std::get_new_handler();
    PlatformSetOutOfMemoryHandler(NoMemory);
    EXPECT_EQ(std::get_new_handler(), &NoMemory);
    std::set_new_handler(before);
}

}  // namespace
