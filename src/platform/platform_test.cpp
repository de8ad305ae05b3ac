// The contract of platform.h, written once and run against each layer: the platform in
// memory (fake_platform_tests) and the build's real one in a temporary folder
// (platform_tests, natively and under Wine). The tree is made through test_tree.h.
#include "platform.h"
#include "test_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// A relative name written with '/' in the system's form.
std::string Local(std::string name) {
    std::replace(name.begin(), name.end(), '/', PlatformSeparator);
    return name;
}

const char* OutcomeName(TOutcome outcome) {
    switch (outcome) {
    case OcOk: return "ok";
    case OcMissing: return "missing";
    case OcFailed: return "failed";
    }
    return "?";
}

// A status shown in a failure message, and checked to carry a code when it is not ok.
std::string Shown(const TStatus& status) {
    std::string text = OutcomeName(status.Outcome);
    if (status.Outcome != OcOk) text += " (" + std::to_string(status.Code) + ")";
    return text;
}

void ExpectCode(const TStatus& status, const std::string& name) {
    if (status.Outcome != OcOk) {
        EXPECT_NE(status.Code, 0) << name;
    }
}

TStatus Query(TFolderHandle base, const std::string& name, TNodeFacts& facts) {
    TStatus status = PlatformQueryName(base, name, facts);
    ExpectCode(status, name);
    return status;
}

// Opens the folder, hands back its facts, and lets it go.
TStatus OpenFolderFacts(TFolderHandle base, const std::string& name, TNodeFacts& facts) {
    TFolderHandle folder = 0;
    TStatus status = PlatformOpenFolder(base, name, folder);
    ExpectCode(status, name);
    if (status.Outcome != OcOk) return status;
    status = PlatformFolderFacts(folder, facts);
    PlatformCloseFolder(folder);
    EXPECT_EQ(status.Outcome, OcOk) << name << ": " << Shown(status);
    return status;
}

// Reads the whole file in pieces of `piece` bytes, so that small ones go on across calls.
TStatus ReadWhole(TFolderHandle base, const std::string& name, std::string& bytes, size_t piece = 7) {
    bytes.clear();
    TFileHandle file = 0;
    TStatus status = PlatformOpenFile(base, name, file);
    ExpectCode(status, name);
    if (status.Outcome != OcOk) return status;
    std::vector<char> buffer(piece);
    size_t got = 0;
    while ((status = PlatformReadFile(file, buffer.data(), buffer.size(), got)).Outcome == OcOk && got > 0)
        bytes.append(buffer.data(), got);
    EXPECT_EQ(got, 0u) << name;
    // The end stays the end.
    if (status.Outcome == OcOk) {
        status = PlatformReadFile(file, buffer.data(), buffer.size(), got);
        EXPECT_EQ(got, 0u) << name;
    }
    PlatformCloseFile(file);
    return status;
}

struct TEntry {
    std::string Name;
    TEntryType Type;
    int64_t Size;
};

void KeepEntry(void* context, const char* name, size_t length, TEntryType type, int64_t size) {
    EXPECT_EQ(name[length], '\0');
    static_cast<std::vector<TEntry>*>(context)->push_back(TEntry{std::string(name, length), type, size});
}

TStatus ReadEntries(TFolderHandle base, const std::string& name, std::vector<TEntry>& entries) {
    entries.clear();
    TFolderHandle folder = 0;
    TStatus status = PlatformOpenFolder(base, name, folder);
    if (status.Outcome != OcOk) return status;
    status = PlatformReadFolder(folder, "*", KeepEntry, &entries);
    PlatformCloseFolder(folder);
    return status;
}

std::set<std::string> NamesOf(const std::vector<TEntry>& entries) {
    std::set<std::string> names;
    for (const TEntry& entry : entries) EXPECT_TRUE(names.insert(entry.Name).second) << "twice: " << entry.Name;
    return names;
}

TEST(PlatformContract, FactsOfNames) {
    TScratch scratch;
    TreeFile("tune.pt3", std::string(10, 'x'));
    TreeFile("empty.pt3", "");
    TreeFile("sub/inner.stc", "abc");
    TreeFolder("sub/deeper");
    TreeEnter("");
    struct TCase {
        std::string Name;
        TOutcome Outcome;
        TNodeKind Kind;
        int64_t Size;
    };
    const TCase cases[] = {
        {"tune.pt3", OcOk, NkFile, 10},
        {"empty.pt3", OcOk, NkFile, 0},
        {"sub", OcOk, NkFolder, 0},
        {Local("sub/inner.stc"), OcOk, NkFile, 3},
        {Local("./sub/./inner.stc"), OcOk, NkFile, 3},
        {Local("sub/deeper/../inner.stc"), OcOk, NkFile, 3},
        {Local("sub/"), OcOk, NkFolder, 0},            // a separator after a folder
        {TreePath("sub/inner.stc"), OcOk, NkFile, 3},  // absolute
        {"missing.pt3", OcMissing, NkFile, 0},
        {Local("sub/missing/x.pt3"), OcMissing, NkFile, 0},  // a folder on the way is not there
        {"", OcMissing, NkFile, 0},
        {std::string("tune.pt3\0.x", 11), OcMissing, NkFile, 0},  // never cut short at the NUL
    };
    for (const TCase& row : cases) {
        TNodeFacts facts;
        TStatus status = Query(FromWorkingFolder, row.Name, facts);
        ASSERT_EQ(status.Outcome, row.Outcome) << row.Name << ": " << Shown(status);
        if (status.Outcome != OcOk) continue;
        EXPECT_EQ(facts.Kind, row.Kind) << row.Name;
        EXPECT_EQ(facts.Size, row.Size) << row.Name;
        // Identity and times are the walk's, for folders; a layer may leave them out for files.
        if (facts.Kind != NkFolder) continue;
        EXPECT_GT(facts.Changed.Seconds, 0) << row.Name;
        EXPECT_GT(facts.Modified.Seconds, 0) << row.Name;
        EXPECT_LT(facts.Modified.Nanoseconds, 1000000000) << row.Name;
    }

    TNodeFacts one, other, again;
    ASSERT_EQ(Query(FromWorkingFolder, "sub", one).Outcome, OcOk);
    ASSERT_EQ(Query(FromWorkingFolder, Local("sub/deeper"), other).Outcome, OcOk);
    ASSERT_EQ(Query(FromWorkingFolder, TreePath("sub"), again).Outcome, OcOk);
    EXPECT_EQ(one.Id, again.Id);
    EXPECT_NE(one.Id, other.Id);
}

// Each name asked of the three calls that take one: what is not there is missing for all,
// what is there but of the wrong kind fails the call that wants the other kind.
TEST(PlatformContract, MissingAndFailedAcrossCalls) {
    TScratch scratch;
    TreeFile("tune.pt3", "x");
    TreeFolder("sub");
    TreeEnter("");
    struct TCase {
        std::string Name;
        TOutcome Query;
        TOutcome Folder;
        TOutcome File;
    };
    const TCase cases[] = {
        {"missing", OcMissing, OcMissing, OcMissing},
        {Local("sub/missing/x"), OcMissing, OcMissing, OcMissing},   // a folder on the way is not there
        {Local("tune.pt3/x"), OcMissing, OcMissing, OcMissing},      // a file used as a folder on the way
        {std::string("sub\0", 4), OcMissing, OcMissing, OcMissing},  // a NUL
        {"tune.pt3", OcOk, OcFailed, OcOk},                          // a file is no folder
        {"sub", OcOk, OcOk, OcFailed},                               // a folder is not read as a file
        {".", OcOk, OcOk, OcFailed},
        {"", OcMissing, OcOk, OcMissing},  // the empty name opens the base again
    };
    for (const TCase& row : cases) {
        TNodeFacts facts;
        TStatus query = Query(FromWorkingFolder, row.Name, facts);
        EXPECT_EQ(query.Outcome, row.Query) << "query " << row.Name << ": " << Shown(query);
        TFolderHandle folder = 0;
        TStatus opened = PlatformOpenFolder(FromWorkingFolder, row.Name, folder);
        ExpectCode(opened, row.Name);
        EXPECT_EQ(opened.Outcome, row.Folder) << "folder " << row.Name << ": " << Shown(opened);
        if (opened.Outcome == OcOk) PlatformCloseFolder(folder);
        TFileHandle file = 0;
        TStatus read = PlatformOpenFile(FromWorkingFolder, row.Name, file);
        ExpectCode(read, row.Name);
        EXPECT_EQ(read.Outcome, row.File) << "file " << row.Name << ": " << Shown(read);
        if (read.Outcome == OcOk) PlatformCloseFile(file);
    }
    // A trailing separator asks for a folder; Windows has its own view of such names.
    if (PlatformSeparator == '/') {
        TNodeFacts facts;
        EXPECT_EQ(Query(FromWorkingFolder, "tune.pt3/", facts).Outcome, OcMissing);
        std::string bytes;
        EXPECT_EQ(ReadWhole(FromWorkingFolder, "tune.pt3/", bytes).Outcome, OcMissing);
    }
}

TEST(PlatformContract, NamesRelativeToAnOpenFolder) {
    TScratch scratch;
    TreeFile("tune.pt3", "top");
    TreeFile("sub/inner.stc", "inner");
    TreeFile("sub/deeper/deep.pt3", "deep");
    TreeEnter("");
    TFolderHandle sub = 0;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "sub", sub).Outcome, OcOk);
    TFolderHandle deeper = 0;
    ASSERT_EQ(PlatformOpenFolder(sub, "deeper", deeper).Outcome, OcOk);

    std::string bytes;
    EXPECT_EQ(ReadWhole(sub, "inner.stc", bytes).Outcome, OcOk);
    EXPECT_EQ(bytes, "inner");
    EXPECT_EQ(ReadWhole(deeper, "deep.pt3", bytes).Outcome, OcOk);
    EXPECT_EQ(bytes, "deep");
    EXPECT_EQ(ReadWhole(deeper, Local("../../tune.pt3"), bytes).Outcome, OcOk);
    EXPECT_EQ(bytes, "top");
    EXPECT_EQ(ReadWhole(deeper, TreePath("sub/inner.stc"), bytes).Outcome, OcOk) << "an absolute name";
    EXPECT_EQ(bytes, "inner");
    TNodeFacts facts;
    EXPECT_EQ(Query(sub, "tune.pt3", facts).Outcome, OcMissing) << "not looked up in the working folder";

    TNodeFacts subFacts, parent, reopened;
    ASSERT_EQ(PlatformFolderFacts(sub, subFacts).Outcome, OcOk);
    EXPECT_EQ(subFacts.Kind, NkFolder);
    ASSERT_EQ(Query(deeper, "..", parent).Outcome, OcOk);
    EXPECT_EQ(parent.Id, subFacts.Id);
    ASSERT_EQ(OpenFolderFacts(sub, "", reopened).Outcome, OcOk);
    EXPECT_EQ(reopened.Id, subFacts.Id) << "the empty name opens the base again";

    // A new working folder changes what relative names of the working folder mean, not what
    // an open folder means.
    TreeEnter(Local("sub/deeper"));
    std::string working;
    ASSERT_EQ(PlatformWorkingFolder(working).Outcome, OcOk);
    EXPECT_EQ(working, TreePath("sub/deeper"));
    EXPECT_EQ(ReadWhole(FromWorkingFolder, "deep.pt3", bytes).Outcome, OcOk);
    EXPECT_EQ(ReadWhole(sub, "inner.stc", bytes).Outcome, OcOk);
    EXPECT_EQ(bytes, "inner");
    PlatformCloseFolder(deeper);
    PlatformCloseFolder(sub);
}

TEST(PlatformContract, ReadFolderGivesEveryEntryOnce) {
    TScratch scratch;
    std::vector<std::string> names = {
        "tune.pt3",
        "EMPTY.PT3",
        "with space.m3u",
        "#;,=+[]{}'!~.qpx",
        "-dash",
        ".hidden",
        "\xC3\xBC"
        "ber-\xE2\x82\xAC.pt3",  // UTF-8
        std::string(200, 'n'),
    };
    // Every length around the machine word, where a record of the system's listing may end
    // just after the name or leave bytes after its NUL.
    for (size_t length = 1; length <= 25; ++length) {
        names.push_back(std::string(length, 'l'));
        if (length >= 2) names.push_back(std::string(length - 2, 'u') + "\xC3\xBC");
    }
    // Bytes only POSIX keeps in a name: no UTF-8, a line break, a backslash, a colon.
    if (PlatformSeparator == '/')
        names.insert(names.end(), {"\xFF\xFE raw", "line\nbreak", "back\\slash", "c:colon", "star*?", "dot.",
                                   std::string(255, 'L'), std::string(254, 'L'), std::string(248, 'L')});
    std::set<std::string> expected;
    for (const std::string& name : names) {
        TreeFile(name, std::string(name.size(), 'x'));
        expected.insert(name);
    }
    TreeFolder("folder");
    expected.insert("folder");
    bool linked = TreeLink("link", "tune.pt3", false);
    if (linked) expected.insert("link");

    std::vector<TEntry> entries;
    TStatus status = ReadEntries(FromWorkingFolder, TreeRoot(), entries);
    ASSERT_EQ(status.Outcome, OcOk) << Shown(status);
    EXPECT_EQ(NamesOf(entries), expected);
    for (const TEntry& entry : entries) {
        // The type is right, or not given; a size where the listing gives one, the file's.
        if (entry.Name == "folder") {
            EXPECT_TRUE(entry.Type == EtFolder || entry.Type == EtUnknown) << entry.Name;
        } else if (entry.Name == "link") {
            EXPECT_EQ(entry.Type, EtUnknown) << entry.Name;
        } else {
            EXPECT_TRUE(entry.Type == EtFile || entry.Type == EtUnknown) << entry.Name;
            EXPECT_TRUE(entry.Size == -1 || entry.Size == static_cast<int64_t>(entry.Name.size())) << entry.Name;
        }
    }

    ASSERT_EQ(ReadEntries(FromWorkingFolder, TreePath("folder"), entries).Outcome, OcOk);
    EXPECT_TRUE(entries.empty()) << "an empty folder, '.' and '..' left out";

    // More names than one piece of a system listing holds.
    std::set<std::string> many;
    for (int i = 0; i < 400; ++i) {
        std::string name = std::to_string(i) + std::string(150, 'm');
        TreeFile("many/" + name, "");
        many.insert(name);
    }
    ASSERT_EQ(ReadEntries(FromWorkingFolder, TreePath("many"), entries).Outcome, OcOk);
    EXPECT_EQ(entries.size(), many.size());
    EXPECT_EQ(NamesOf(entries), many);

    // A folder read again through the same handle gives every entry again, the empty one none.
    for (const char* name : {"many", "folder"}) {
        TFolderHandle folder = 0;
        ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, TreePath(name), folder).Outcome, OcOk);
        std::vector<TEntry> first, second;
        EXPECT_EQ(PlatformReadFolder(folder, "*", KeepEntry, &first).Outcome, OcOk);
        EXPECT_EQ(PlatformReadFolder(folder, "*", KeepEntry, &second).Outcome, OcOk);
        PlatformCloseFolder(folder);
        EXPECT_EQ(NamesOf(second), NamesOf(first)) << name;
        EXPECT_EQ(second.size(), std::string(name) == "many" ? many.size() : 0) << name;
    }
}

TEST(PlatformContract, FolderIdentity) {
    TScratch scratch;
    TreeFolder("one/inner");
    TreeFolder("two");
    TreeEnter("");
    TNodeFacts one, oneAgain, two, queried, inner, up;
    ASSERT_EQ(OpenFolderFacts(FromWorkingFolder, "one", one).Outcome, OcOk);
    ASSERT_EQ(OpenFolderFacts(FromWorkingFolder, TreePath("one"), oneAgain).Outcome, OcOk) << "reopened";
    ASSERT_EQ(OpenFolderFacts(FromWorkingFolder, "two", two).Outcome, OcOk);
    ASSERT_EQ(Query(FromWorkingFolder, "one", queried).Outcome, OcOk);
    ASSERT_EQ(OpenFolderFacts(FromWorkingFolder, Local("one/inner"), inner).Outcome, OcOk);
    ASSERT_EQ(OpenFolderFacts(FromWorkingFolder, Local("one/inner/.."), up).Outcome, OcOk);
    EXPECT_EQ(one.Kind, NkFolder);
    EXPECT_EQ(one.Id, oneAgain.Id);
    EXPECT_EQ(one.Id, queried.Id);
    EXPECT_EQ(one.Id, up.Id);
    EXPECT_NE(one.Id, two.Id);
    EXPECT_NE(one.Id, inner.Id);
    EXPECT_TRUE(one.Id < two.Id || two.Id < one.Id);
}

TEST(PlatformContract, LinksAreFollowed) {
    TScratch scratch;
    TreeFile("real/tune.pt3", "tune");
    TreeFolder("other");
    if (!TreeLink("alias", "real", true)) GTEST_SKIP() << "no right to make symbolic links here";
    ASSERT_TRUE(TreeLink("other/up", "../real", true));
    ASSERT_TRUE(TreeLink("file", Local("real/tune.pt3"), false));
    ASSERT_TRUE(TreeLink("absolute", TreePath("real/tune.pt3"), false));
    ASSERT_TRUE(TreeLink("dangling", "nothing", false));
    ASSERT_TRUE(TreeLink("loop", "loop", false));
    ASSERT_TRUE(TreeLink("cycle", "cycled", false));
    ASSERT_TRUE(TreeLink("cycled", "cycle", false));
    TreeEnter("");

    TNodeFacts real, alias, up;
    ASSERT_EQ(OpenFolderFacts(FromWorkingFolder, "real", real).Outcome, OcOk);
    ASSERT_EQ(OpenFolderFacts(FromWorkingFolder, "alias", alias).Outcome, OcOk);
    ASSERT_EQ(OpenFolderFacts(FromWorkingFolder, Local("other/up"), up).Outcome, OcOk);
    EXPECT_EQ(alias.Id, real.Id) << "a folder met again through a link";
    EXPECT_EQ(up.Id, real.Id) << "a relative target, from the link's folder";

    struct TCase {
        std::string Name;
        TOutcome Outcome;
    };
    const TCase cases[] = {
        {"file", OcOk},
        {"absolute", OcOk},
        {Local("alias/tune.pt3"), OcOk},  // a link on the way
        {Local("other/up/tune.pt3"), OcOk},
        {"dangling", OcMissing},
        {Local("dangling/x"), OcMissing},
        {"loop", OcMissing},   // a link to itself never ends: it names nothing
        {"cycle", OcMissing},  // nor does a cycle of links
        {Local("loop/x"), OcMissing},
    };
    for (const TCase& row : cases) {
        TNodeFacts facts;
        TStatus query = Query(FromWorkingFolder, row.Name, facts);
        EXPECT_EQ(query.Outcome, row.Outcome) << row.Name << ": " << Shown(query);
        std::string bytes;
        TStatus read = ReadWhole(FromWorkingFolder, row.Name, bytes);
        EXPECT_EQ(read.Outcome, row.Outcome) << row.Name << ": " << Shown(read);
        if (row.Outcome != OcOk) continue;
        EXPECT_EQ(facts.Kind, NkFile) << row.Name;
        EXPECT_EQ(facts.Size, 4) << row.Name;
        EXPECT_EQ(bytes, "tune") << row.Name;
    }
}

TEST(PlatformContract, OpenFileGivesItsBytes) {
    TScratch scratch;
    const std::string odd = std::string("line one\r\nline two\n\x1A tail", 25) + std::string(1, '\0') + "\xFF\x80 end";
    std::string large;
    for (int i = 0; large.size() < (size_t{1} << 20) + 3; ++i) large += std::to_string(i) + ",";
    TreeFile("odd.m3u", odd);
    TreeFile("empty.m3u", "");
    TreeFile("large.qpx", large);
    std::string bytes;
    EXPECT_EQ(ReadWhole(FromWorkingFolder, TreePath("odd.m3u"), bytes).Outcome, OcOk);
    EXPECT_EQ(bytes, odd);
    EXPECT_EQ(ReadWhole(FromWorkingFolder, TreePath("empty.m3u"), bytes).Outcome, OcOk);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(ReadWhole(FromWorkingFolder, TreePath("large.qpx"), bytes, 1 << 16).Outcome, OcOk);
    EXPECT_EQ(bytes, large);
}

TEST(PlatformContract, SizesBeyondFourGigabytes) {
    // Under Wine the cross-built test writes the 5 GiB in full, then faults in the system's
    // own code; over the platform in memory the same test runs on every build.
    if (PlatformHasDrives) GTEST_SKIP() << "no sparse 5 GiB file under Wine";
    TScratch scratch;
    const int64_t size = int64_t{5} << 30;
    TreeSizedFile("big.pt3", size);
    TNodeFacts facts;
    ASSERT_EQ(Query(FromWorkingFolder, TreePath("big.pt3"), facts).Outcome, OcOk);
    EXPECT_EQ(facts.Size, size);
    TFileHandle file = 0;
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, TreePath("big.pt3"), file).Outcome, OcOk);
    char buffer[4096];
    size_t got = 0;
    EXPECT_EQ(PlatformReadFile(file, buffer, sizeof buffer, got).Outcome, OcOk);
    EXPECT_EQ(got, sizeof buffer);
    PlatformCloseFile(file);
}

TEST(PlatformContract, FifoIsNeverOpenedAsFile) {
    TScratch scratch;
    if (!TreeFifo("pipe.m3u")) GTEST_SKIP() << "no FIFOs on this system";
    TNodeFacts facts;
    ASSERT_EQ(Query(FromWorkingFolder, TreePath("pipe.m3u"), facts).Outcome, OcOk);
    EXPECT_EQ(facts.Kind, NkOther);
    EXPECT_EQ(facts.Size, 0);
    // Opening must not wait for a writer that never comes.
    TFileHandle file = 0;
    TStatus status = PlatformOpenFile(FromWorkingFolder, TreePath("pipe.m3u"), file);
    EXPECT_EQ(status.Outcome, OcFailed) << Shown(status);
    if (status.Outcome == OcOk) PlatformCloseFile(file);
    std::vector<TEntry> entries;
    ASSERT_EQ(ReadEntries(FromWorkingFolder, TreeRoot(), entries).Outcome, OcOk);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Type, EtUnknown) << "neither file nor folder";
}

// A hint never fails, waits or leaves anything open, whatever stands under the name; the file
// it names reads as before.
TEST(PlatformContract, ReadAheadHintsChangeNothing) {
    TScratch scratch;
    TreeFile("list.m3u", "t.pt3\r\n");
    TreeFolder("folder.m3u");
    const bool fifo = TreeFifo("pipe.m3u");
    for (const char* name : {"list.m3u", "folder.m3u", "pipe.m3u", "missing.m3u", "missing/list.m3u"}) {
        if (std::string(name) == "pipe.m3u" && !fifo) continue;
        PlatformWillRead(FromWorkingFolder, TreePath(name));
    }
    PlatformWillRead(FromWorkingFolder, "");
    PlatformWillRead(FromWorkingFolder, std::string("list.m3u\0x", 10));
    std::string bytes;
    EXPECT_EQ(ReadWhole(FromWorkingFolder, TreePath("list.m3u"), bytes).Outcome, OcOk);
    EXPECT_EQ(bytes, "t.pt3\r\n");
    std::vector<TEntry> entries;
    ASSERT_EQ(ReadEntries(FromWorkingFolder, TreeRoot(), entries).Outcome, OcOk);
    EXPECT_EQ(entries.size(), fifo ? 3u : 2u);
}

// Deep archives: every call works below a folder whose path is far beyond the 260 characters
// of the classic Windows limit.
TEST(PlatformContract, TreeDeeperThanTheClassicPathLimit) {
    TScratch scratch;
    std::string relative;
    for (int level = 0; level < 6; ++level) relative += "folder_" + std::to_string(level) + std::string(50, 'x') + "/";
    relative.pop_back();
    TreeFile(relative + "/deep.m3u", "tune.pt3\n");
    TreeFile(relative + "/tune.pt3", std::string(12, 'x'));
    const std::string deep = TreePath(relative);
    ASSERT_GT(deep.size(), 300u);

    TNodeFacts facts;
    ASSERT_EQ(Query(FromWorkingFolder, deep, facts).Outcome, OcOk);
    EXPECT_EQ(facts.Kind, NkFolder);
    TreeEnter("");
    ASSERT_EQ(Query(FromWorkingFolder, Local(relative + "/tune.pt3"), facts).Outcome, OcOk) << "a long relative name";
    EXPECT_EQ(facts.Size, 12);
    std::vector<TEntry> entries;
    ASSERT_EQ(ReadEntries(FromWorkingFolder, deep, entries).Outcome, OcOk);
    EXPECT_EQ(NamesOf(entries), (std::set<std::string>{"deep.m3u", "tune.pt3"}));
    TFolderHandle folder = 0;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, deep, folder).Outcome, OcOk);
    std::string bytes;
    EXPECT_EQ(ReadWhole(folder, "deep.m3u", bytes).Outcome, OcOk);
    EXPECT_EQ(bytes, "tune.pt3\n");
    PlatformCloseFolder(folder);

    TreeEnter(relative);
    std::string working;
    ASSERT_EQ(PlatformWorkingFolder(working).Outcome, OcOk);
    EXPECT_EQ(working, deep);
    ASSERT_EQ(Query(FromWorkingFolder, "tune.pt3", facts).Outcome, OcOk);
    EXPECT_EQ(facts.Size, 12);
    ASSERT_EQ(Query(FromWorkingFolder, "..", facts).Outcome, OcOk);
    EXPECT_EQ(facts.Kind, NkFolder);
}

TEST(PlatformContract, FolderWithoutRights) {
    TScratch scratch;
    TreeFile("locked/tune.pt3", "x");
    if (!TreeDenyAccess("locked")) GTEST_SKIP() << "refused rights have no effect here";
    TNodeFacts facts;
    TStatus query = PlatformQueryName(FromWorkingFolder, TreePath("locked/tune.pt3"), facts);
    EXPECT_EQ(query.Outcome, OcFailed) << "a folder on the way that may not be looked in";
    EXPECT_TRUE(PlatformDeniesAccess(query.Code)) << Shown(query);
    TFolderHandle folder = 0;
    TStatus opened = PlatformOpenFolder(FromWorkingFolder, TreePath("locked"), folder);
    EXPECT_EQ(opened.Outcome, OcFailed);
    EXPECT_TRUE(PlatformDeniesAccess(opened.Code)) << Shown(opened);
    if (opened.Outcome == OcOk) PlatformCloseFolder(folder);
}

TEST(PlatformContract, DescriptorsInUseFollowWhatIsOpen) {
    TScratch scratch;
    TreeFolder("a");
    TreeFolder("b");
    TProcessLimits before;
    PlatformProcessLimits(before);
    // Windows bounds no handles and tells no count of them.
    if (before.DescriptorsInUse == 0) GTEST_SKIP() << "no count of descriptors here";
    TFolderHandle a = 0, b = 0;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, TreePath("a"), a).Outcome, OcOk);
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, TreePath("b"), b).Outcome, OcOk);
    TProcessLimits open;
    PlatformProcessLimits(open);
    EXPECT_EQ(open.DescriptorsInUse, before.DescriptorsInUse + 2);
    PlatformCloseFolder(a);
    TProcessLimits closedOne;
    PlatformProcessLimits(closedOne);
    EXPECT_EQ(closedOne.DescriptorsInUse, before.DescriptorsInUse + 1);
    PlatformCloseFolder(b);
}

TEST(PlatformContract, TextOfACode) {
    TScratch scratch;
    TNodeFacts facts;
    TStatus status = PlatformQueryName(FromWorkingFolder, TreePath("missing"), facts);
    ASSERT_EQ(status.Outcome, OcMissing);
    EXPECT_FALSE(PlatformDeniesAccess(status.Code));
    const std::string end = PlatformLineEnding;
    std::string text = PlatformErrorText(status.Code);
    ASSERT_GT(text.size(), end.size());
    EXPECT_EQ(text.find(end), text.size() - end.size()) << "one line with the system's end: " << text;
}

}  // namespace
