// The contract of platform.h's writing calls, run against each layer as platform_test.cpp is:
// the platform in memory, and the build's own layer in a temporary folder (natively, and the
// Windows layer under Wine). What only POSIX has (permission bits, a folder that refuses
// changes) is tested where the layer says it is POSIX; the platform in memory behaves as POSIX.
#include "platform.h"
#include "test_tree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace {

// The separator settles at run time which rows and tests apply, so one test source serves every
// layer without conditional compilation.
const bool Posix = PlatformSeparator == '/';
const int ExistsCode = Posix ? EEXIST : 80;  // ERROR_FILE_EXISTS

std::string Shown(const TStatus& status) {
    // The outcome is used as the index, so the order here must follow the values of TOutcome: OcOk
    // 0, OcMissing 1, OcFailed 2. A further outcome would need its name here, or the lookup would
    // run past the array.
    const char* names[] = {"ok", "missing", "failed"};
    std::string text = names[status.Outcome];
    if (status.Outcome != OcOk) text += " (" + std::to_string(status.Code) + ")";
    return text;
}

// "<status>", for a file that cannot be read.
std::string Unread(const TStatus& status) {
    // The brackets tell a failure from content in a comparison: a missing file with code 2 reads
    // as '<missing (2)>', which no test here writes into a file.
    std::string text(1, '<');
    text += Shown(status);
    text += '>';
    return text;
}

// The bytes of the file, or Unread when it cannot be read.
std::string BytesOf(const std::string& path) {
    TFileHandle file = 0;
    TStatus status = PlatformOpenFile(FromWorkingFolder, path, file);
    if (status.Outcome != OcOk) return Unread(status);
    std::string bytes;
    char buffer[4096];
    size_t got = 0;
    // The loop ends in two ways, at the end of the file (OcOk with nothing got) or at a failed
    // read. `status` is declared outside so that the return can tell them apart; after a failure
    // the bytes gathered so far are dropped.
    while ((status = PlatformReadFile(file, buffer, sizeof buffer, got)).Outcome == OcOk && got > 0)
        bytes.append(buffer, got);
    PlatformCloseFile(file);
    return status.Outcome == OcOk ? bytes : Unread(status);
}

bool Exists(const std::string& path) {
    TNodeFacts facts;
    // Any outcome but OcOk counts as absent, a failed query as well as a missing name.
    return PlatformQueryName(FromWorkingFolder, path, facts).Outcome == OcOk;
}

// The callback for PlatformReadFolder; `context` is the set that RootNames passes in. Being a set,
// it hides the order of the listing and would also hide a name listed twice.
void KeepName(void* context, const char* name, size_t length, TEntryType, int64_t) {
    static_cast<std::set<std::string>*>(context)->insert(std::string(name, length));
}

// The names in the tree's root: what a replacement left behind shows here.
std::set<std::string> RootNames() {
    std::set<std::string> names;
    TFolderHandle folder = 0;
    EXPECT_EQ(PlatformOpenFolder(FromWorkingFolder, TreeRoot(), folder).Outcome, OcOk);
    EXPECT_EQ(PlatformReadFolder(folder, "*", KeepName, &names).Outcome, OcOk);
    PlatformCloseFolder(folder);
    return names;
}

// The facts of the file at `path`, through a handle of its own.
TStatus FactsOf(const std::string& path, TNodeFacts& facts, TFileRights& rights) {
    TFileHandle file = 0;
    TStatus status = PlatformOpenFile(FromWorkingFolder, path, file);
    // When the open fails, `facts` and `rights` keep what they held, so callers check the outcome
    // before they read either.
    if (status.Outcome != OcOk) return status;
    status = PlatformOpenFileFacts(file, facts, rights);
    PlatformCloseFile(file);
    return status;
}

// Creation goes through nothing that stands under the name: not a file, not a folder, not a
// link, whether or not the link leads anywhere.
TEST(WritingContract, CreationIsExclusive) {
    TScratch scratch;
    TreeFile("list.m3u", "old");
    TreeFolder("sub");
    // The rows about links are added below only when both links could be made; without them the
    // other rows still run.
    bool linked = TreeLink("dangling.m3u", "gone.m3u", false) && TreeLink("to-list.m3u", "list.m3u", false);
    struct TCase {
        std::string Name;
        TOutcome Outcome;
        int Code;  // 0: the system's choice
    };
    // 'sub' checks the outcome alone, since systems differ in the code for a folder in the way. A
    // missing parent folder must come out as OcMissing, apart from a name that is taken.
    std::vector<TCase> cases = {
        {"list.m3u", OcFailed, ExistsCode},
        {"sub", OcFailed, 0},
        {"none/x.m3u", OcMissing, 0},
    };
    if (linked) {
        cases.push_back({"dangling.m3u", OcFailed, ExistsCode});
        cases.push_back({"to-list.m3u", OcFailed, ExistsCode});
    }
    for (const TCase& row : cases) {
        TFileHandle file = 0;
        TStatus status = PlatformCreateFile(TreePath(row.Name), 0644, file);
        EXPECT_EQ(status.Outcome, row.Outcome) << row.Name << ": " << Shown(status);
        if (row.Code != 0) {
            EXPECT_EQ(status.Code, row.Code) << row.Name;
        }
        // No row expects OcOk, so this runs only after an expectation above has failed, and keeps
        // the handle from staying open.
        if (status.Outcome == OcOk) PlatformCloseFile(file);
    }
    // A refused creation must not have emptied the file on its way to failing.
    EXPECT_EQ(BytesOf(TreePath("list.m3u")), "old");
    EXPECT_FALSE(Exists(TreePath("gone.m3u"))) << "a link's target is never made";
    std::set<std::string> names = {"list.m3u", "sub"};
    if (linked) names.insert({"dangling.m3u", "to-list.m3u"});
    EXPECT_EQ(RootNames(), names);

    // After the refusals, the same call on a free name must succeed; otherwise a layer that
    // refuses everything would pass.
    TFileHandle file = 0;
    ASSERT_EQ(PlatformCreateFile(TreePath("new.m3u"), 0644, file).Outcome, OcOk);
    PlatformCloseFile(file);
    EXPECT_EQ(BytesOf(TreePath("new.m3u")), "") << "a new file is empty";
}

// The full course of a replacement: create beside the old file, write in pieces, flush, close,
// replace. The identity noted before the replacement is compared with the one found under the
// final name.
TEST(WritingContract, WrittenFlushedAndPutInPlace) {
    TScratch scratch;
    TreeFile("list.m3u", "old bytes\r\n");
    std::string bytes;
    // Lines are added until the text has at least 1048581 bytes, far more than the 4096 that
    // BytesOf reads at once. The running number makes a lost or repeated piece visible, and the CR
    // LF ends would show any translation of line ends.
    for (int i = 0; bytes.size() < (size_t{1} << 20) + 5; ++i) bytes += "tune" + std::to_string(i) + ".pt3\r\n";
    const std::string from = TreePath("list.m3u.new"), to = TreePath("list.m3u");
    TFileHandle file = 0;
    ASSERT_EQ(PlatformCreateFile(from, 0644, file).Outcome, OcOk);
    // Seven bytes end inside the first line, after 'tune0.p'. The empty write must succeed and
    // leave the position alone, so that the last write carries on at byte 7.
    ASSERT_EQ(PlatformWriteFile(file, bytes.data(), 7).Outcome, OcOk);
    ASSERT_EQ(PlatformWriteFile(file, bytes.data(), 0).Outcome, OcOk) << "nothing to write";
    ASSERT_EQ(PlatformWriteFile(file, bytes.data() + 7, bytes.size() - 7).Outcome, OcOk);
    ASSERT_EQ(PlatformFlushFile(file).Outcome, OcOk);
    TNodeFacts created;
    TFileRights rights;
    ASSERT_EQ(PlatformOpenFileFacts(file, created, rights).Outcome, OcOk);
    EXPECT_EQ(created.Size, static_cast<int64_t>(bytes.size()));
    // Closed before the replacement, because Windows can refuse to rename a file that is still
    // open.
    PlatformCloseFile(file);

    TStatus replaced = PlatformReplaceFile(from, to);
    ASSERT_EQ(replaced.Outcome, OcOk) << Shown(replaced);
    EXPECT_EQ(BytesOf(to), bytes);
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(RootNames(), std::set<std::string>{"list.m3u"}) << "nothing left behind";
    TNodeFacts now;
    ASSERT_EQ(FactsOf(to, now, rights).Outcome, OcOk);
    // Equal contents would also result from copying the bytes into the old file; the equal
    // identity shows that the new file itself now stands under the name.
    EXPECT_EQ(now.Id, created.Id) << "the name holds the file written";
    EXPECT_EQ(rights.Links, 1);
}

// POSIX: the replacement has the bits it was made with, not the umask's or the old file's.
TEST(WritingContract, PermissionsAreThoseGiven) {
    if (!Posix) GTEST_SKIP() << "no permission bits here";
    TScratch scratch;
    struct TCase {
        uint32_t Mode;
        bool Writable;
    };
    // 0444: the superuser may write it too, but a file made read-only is not Writable.
    const TCase cases[] = {{0600, true}, {0640, true}, {0666, true}, {0444, false}, {0750, true}};
    for (const TCase& row : cases) {
        TreeFile("list.m3u", "old");
        // No row uses 0604, so bits taken over from the old file cannot pass for the ones asked
        // for.
        TreeSetPermissions("list.m3u", 0604);
        const std::string from = TreePath("list.m3u.new"), to = TreePath("list.m3u");
        TFileHandle file = 0;
        ASSERT_EQ(PlatformCreateFile(from, row.Mode, file).Outcome, OcOk) << row.Mode;
        // POSIX checks permission when a file is opened, not at each write, so the handle from the
        // creation can write even a 0444 file.
        EXPECT_EQ(PlatformWriteFile(file, "new", 3).Outcome, OcOk) << row.Mode << ": written whatever its bits";
        TNodeFacts facts;
        TFileRights rights;
        ASSERT_EQ(PlatformOpenFileFacts(file, facts, rights).Outcome, OcOk);
        // With a umask of 022, a plain creation with 0666 would give 0644; equality here shows
        // that the mask did not cut the bits.
        EXPECT_EQ(rights.Permissions, row.Mode) << row.Mode;
        EXPECT_EQ(rights.Writable, row.Writable) << row.Mode;
        PlatformCloseFile(file);
        ASSERT_EQ(PlatformReplaceFile(from, to).Outcome, OcOk) << row.Mode;
        ASSERT_EQ(FactsOf(to, facts, rights).Outcome, OcOk);
        EXPECT_EQ(rights.Permissions, row.Mode) << row.Mode << ": the new file's, not the old one's";
        EXPECT_EQ(BytesOf(to), "new") << row.Mode;
        // The next row then starts from a newly made old file, not from this row's replacement and
        // its bits.
        TreeRemove("list.m3u");
    }
}

// Windows refuses to replace a read-only file (the attribute the replacement would keep):
// both files stay as they were, and no backup name is left behind.
TEST(WritingContract, ReadOnlyFileStaysOnWindows) {
    if (Posix) GTEST_SKIP() << "POSIX replaces a file whatever its own bits";
    TScratch scratch;
    TreeFile("list.m3u", "old");
    TreeSetPermissions("list.m3u", 0444);
    const std::string from = TreePath("list.m3u.new"), to = TreePath("list.m3u");
    TFileHandle file = 0;
    ASSERT_EQ(PlatformCreateFile(from, 0644, file).Outcome, OcOk);
    ASSERT_EQ(PlatformWriteFile(file, "new", 3).Outcome, OcOk);
    PlatformCloseFile(file);
    TStatus replaced = PlatformReplaceFile(from, to);
    EXPECT_EQ(replaced.Outcome, OcFailed);
    // The code is judged through PlatformDeniesAccess, so the test does not depend on one system's
    // number.
    EXPECT_TRUE(PlatformDeniesAccess(replaced.Code)) << Shown(replaced);
    TNodeFacts facts;
    TFileRights rights;
    ASSERT_EQ(FactsOf(to, facts, rights).Outcome, OcOk);
    EXPECT_FALSE(rights.Writable);
    EXPECT_EQ(BytesOf(to), "old");
    // The new bytes must survive the refusal too, which leaves it to the caller whether to try
    // again or remove them.
    EXPECT_EQ(BytesOf(from), "new");
    // The outer parentheses are needed: without them the preprocessor would take the comma between
    // the two names as one between macro arguments.
    EXPECT_EQ(RootNames(), (std::set<std::string>{"list.m3u", "list.m3u.new"}));
}

// Each FactsOf opens the file anew, so equal identities for 'a.m3u' show that the identity belongs
// to the file and not to the handle. 'b.m3u' shows that two files differ.
TEST(WritingContract, FactsOfAnOpenFile) {
    TScratch scratch;
    TreeFile("a.m3u", "12345");
    TreeFile("b.m3u", "");
    TreeFile("read-only.m3u", "x");
    TreeSetPermissions("read-only.m3u", 0444);
    TNodeFacts a, again, b, readOnly;
    TFileRights aRights, rights;
    ASSERT_EQ(FactsOf(TreePath("a.m3u"), a, aRights).Outcome, OcOk);
    ASSERT_EQ(FactsOf(TreePath("a.m3u"), again, rights).Outcome, OcOk);
    ASSERT_EQ(FactsOf(TreePath("b.m3u"), b, rights).Outcome, OcOk);
    EXPECT_EQ(a.Kind, NkFile);
    EXPECT_EQ(a.Size, 5);
    EXPECT_NE(a.Id, TNodeId{}) << "given for files too";
    EXPECT_EQ(a.Id, again.Id);
    EXPECT_NE(a.Id, b.Id);
    EXPECT_GT(a.Modified.Seconds, 0);
    EXPECT_GT(a.Changed.Seconds, 0);
    EXPECT_EQ(aRights.Links, 1);
    EXPECT_TRUE(aRights.Writable);
    if (Posix) {
        // 0200 is the owner's write bit; the other bits are left open, as this test did not set
        // them.
        EXPECT_EQ(aRights.Permissions & 0200, 0200u);
    }
    ASSERT_EQ(FactsOf(TreePath("read-only.m3u"), readOnly, rights).Outcome, OcOk);
    EXPECT_FALSE(rights.Writable) << "also for the superuser";

    // GTEST_SKIP leaves the test at once, so the part that needs hard links comes after all the
    // checks that do not.
    if (!TreeHardLink("second.m3u", "a.m3u")) GTEST_SKIP() << "no hard links here";
    TNodeFacts second;
    ASSERT_EQ(FactsOf(TreePath("second.m3u"), second, rights).Outcome, OcOk);
    EXPECT_EQ(rights.Links, 2);
    EXPECT_EQ(second.Id, a.Id);
    // Read again through the first name: the count belongs to the file, so it has gone from 1 to 2
    // here as well.
    ASSERT_EQ(FactsOf(TreePath("a.m3u"), a, aRights).Outcome, OcOk);
    EXPECT_EQ(aRights.Links, 2);
}

// Every row that succeeds must give the same string, `real`, whether the name was absolute,
// relative, taken against a folder handle or led through a link.
TEST(WritingContract, FinalPathNamesTheFileItself) {
    TScratch scratch;
    TreeFile("real/list.m3u", "x");
    // The rows with relative names need the tree's root as the working folder.
    TreeEnter("");
    const std::string real = TreePath("real/list.m3u");
    const std::string local = std::string("real") + PlatformSeparator + "list.m3u";
    bool linked = TreeLink("alias", "real", true) && TreeLink("link.m3u", "real/list.m3u", false) &&
                  TreeLink("dangling.m3u", "gone.m3u", false);
    TFolderHandle folder = 0;
    // With links, the handle is opened through 'alias', so the row against it shows that the path
    // names the real folder and not the way in.
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, linked ? "alias" : "real", folder).Outcome, OcOk);
    struct TCase {
        TFolderHandle Base;
        std::string Name;
        TOutcome Outcome;
    };
    std::vector<TCase> cases = {
        {FromWorkingFolder, real, OcOk},
        {FromWorkingFolder, local, OcOk},
        {folder, "list.m3u", OcOk},
        {FromWorkingFolder, TreePath("real/none.m3u"), OcMissing},
        {FromWorkingFolder, TreePath("none/list.m3u"), OcMissing},
    };
    if (linked) {
        cases.push_back({FromWorkingFolder, TreePath("link.m3u"), OcOk});
        cases.push_back({FromWorkingFolder, TreePath("alias/list.m3u"), OcOk});
        cases.push_back({FromWorkingFolder, "link.m3u", OcOk});
        // The link itself exists, but a final path is that of its target, and there is none.
        cases.push_back({FromWorkingFolder, TreePath("dangling.m3u"), OcMissing});
    }
    for (const TCase& row : cases) {
        // A value no layer would give, which shows that a failed call leaves the caller's string
        // as it was.
        std::string path = "untouched";
        TStatus status = PlatformFinalPath(row.Base, row.Name, path);
        EXPECT_EQ(status.Outcome, row.Outcome) << row.Name << ": " << Shown(status);
        EXPECT_EQ(path, row.Outcome == OcOk ? real : "untouched") << row.Name;
    }
    PlatformCloseFolder(folder);
}

TEST(WritingContract, RemovalTakesTheNameOnly) {
    TScratch scratch;
    TreeFile("list.m3u", "x");
    if (TreeLink("link.m3u", "list.m3u", false)) {
        ASSERT_EQ(PlatformRemoveFile(TreePath("link.m3u")).Outcome, OcOk);
        EXPECT_FALSE(Exists(TreePath("link.m3u")));
        EXPECT_EQ(BytesOf(TreePath("list.m3u")), "x") << "the link's target stays";
        // Removing a link must not depend on its target: a layer that looked the target up first
        // would report this one as missing.
        ASSERT_TRUE(TreeLink("dangling.m3u", "gone.m3u", false));
        EXPECT_EQ(PlatformRemoveFile(TreePath("dangling.m3u")).Outcome, OcOk);
    }
    ASSERT_EQ(PlatformRemoveFile(TreePath("list.m3u")).Outcome, OcOk);
    EXPECT_EQ(RootNames(), std::set<std::string>{});
    // A second removal must be told as OcMissing, so that a caller can tell a file already gone
    // from one it could not remove.
    EXPECT_EQ(PlatformRemoveFile(TreePath("list.m3u")).Outcome, OcMissing);
}

// A folder whose entries may not change keeps them all: no new file, no rename, no removal.
TEST(WritingContract, FolderWithoutRightsKeepsItsEntries) {
    TScratch scratch;
    TreeFile("list.m3u", "old");
    TreeFile("list.m3u.new", "new");
    // Both files are made before this call, since creating them afterwards would be refused.
    // Reading and listing must still work, as the last two checks rely on them.
    if (!TreeDenyWriting("")) GTEST_SKIP() << "refused rights have no effect here";
    TFileHandle file = 0;
    TStatus created = PlatformCreateFile(TreePath("other.m3u"), 0644, file);
    EXPECT_EQ(created.Outcome, OcFailed);
    EXPECT_TRUE(PlatformDeniesAccess(created.Code)) << Shown(created);
    if (created.Outcome == OcOk) PlatformCloseFile(file);
    // Both names lie in the refusing folder; the replacement must fail as a whole, with the old
    // bytes still under 'list.m3u' and the new file still beside it.
    TStatus replaced = PlatformReplaceFile(TreePath("list.m3u.new"), TreePath("list.m3u"));
    EXPECT_EQ(replaced.Outcome, OcFailed);
    EXPECT_TRUE(PlatformDeniesAccess(replaced.Code)) << Shown(replaced);
    TStatus removed = PlatformRemoveFile(TreePath("list.m3u.new"));
    EXPECT_EQ(removed.Outcome, OcFailed);
    EXPECT_TRUE(PlatformDeniesAccess(removed.Code)) << Shown(removed);
    EXPECT_EQ(BytesOf(TreePath("list.m3u")), "old");
    EXPECT_EQ(RootNames(), (std::set<std::string>{"list.m3u", "list.m3u.new"}));
}

}  // namespace

namespace {

// The new file takes the owner, group and permissions of the one it is to replace (here the
// process's own, which every layer may give).
TEST(WritingContract, NewFileKeepsTheOwnerOfTheOld) {
    TScratch scratch;
    TreeFile("list.m3u", "old");
    TNodeFacts facts;
    TFileRights old;
    ASSERT_EQ(FactsOf(TreePath("list.m3u"), facts, old).Outcome, OcOk);
    // The old file's own bits are set aside for a known value, so that creation and
    // PlatformKeepOwner are given the same mode and the last check has a fixed number to compare.
    old.Permissions = 0640;
    TFileHandle file = 0;
    ASSERT_EQ(PlatformCreateFile(TreePath("list.m3u.new"), old.Permissions, file).Outcome, OcOk);
    EXPECT_EQ(PlatformKeepOwner(file, old).Outcome, OcOk);
    TFileRights rights;
    // The facts are read after the owner was set, so a change of owner that disturbed the
    // permission bits would show below.
    EXPECT_EQ(PlatformOpenFileFacts(file, facts, rights).Outcome, OcOk);
    PlatformCloseFile(file);
    EXPECT_EQ(rights.Owner, old.Owner);
    EXPECT_EQ(rights.Group, old.Group);
    if (Posix) {
        EXPECT_EQ(rights.Permissions, 0640u);
    }
}

}  // namespace
