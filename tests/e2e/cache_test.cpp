// Existence and sizes answered from folder listings must be what the system says of each
// name: links, folders, unreadable and unsearchable folders, backslashes, '..', case
// folding and NUL bytes, in folders the walk has listed and in folders it has not.
#include "harness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char NoErrors[] = "No errors";

// The listings these tests put to the test are the POSIX layer's; on Windows every name is
// asked of the system, and names that differ only in case are one name.
const char PosixOnly[] = "names are answered from folder listings on POSIX only";

// A version 1.6 playlist: its lines reach the file system as bytes, unconverted.
std::string Qpx(const std::string& lines) {
    return QpxHeader() + "\n" + lines;
}

// '|' in a table's entry stands for a NUL byte.
std::string WithNuls(const char* text) {
    std::string result = text;
    for (char& c : result)
        if (c == '|') c = '\0';
    return result;
}

std::string Printable(const std::string& text) {
    std::string result;
    for (char c : text) result += c == '\0' ? std::string("\\0") : std::string(1, c);
    return result;
}

// What the system can say of an entry: there, not there, or nothing (no right to look).
enum TLook { LkFound, LkMissing, LkFailed };

// Runs "/r ." over `tree`, in which the playlist zz.qpx comes after every folder, so that the
// walk has listed them all when it asks about `entry`; expects it found, missing, or a look
// that failed: said on the error stream with the reason, no finding, status 217.
void ExpectLook(const TTempTree& tree, const std::string& entry, TLook look, const std::string& why) {
    WriteFile(tree.Root, "zz.qpx", Qpx(entry + "\n"));
    TRun run = tree.Run({"/r", "."});
    std::string expected =
        Banner() + tree.Progress("zz.qpx") + (look == LkMissing ? Report(2, "File not found") : Lines({NoErrors}));
    const std::string where = "entry '" + Printable(entry) + "': " + why;
    EXPECT_EQ(run.Output, expected) << where;
    EXPECT_EQ(run.Status, look == LkFound ? 0 : look == LkMissing ? 5 : 217) << where;
    // The walk says too that it could not list a folder it skips; the entry is said, by its
    // absolute path with '..' resolved as every printed path is, only when its look failed.
    const std::string said = (fs::path(tree.Root) / entry).lexically_normal().string() + ": Permission denied";
    EXPECT_EQ(run.Errors.find(said) != std::string::npos, look == LkFailed) << where << "\n" << run.Errors;
}

void ExpectEntry(const TTempTree& tree, const std::string& entry, bool found, const std::string& why) {
    ExpectLook(tree, entry, found ? LkFound : LkMissing, why);
}

struct TEntryCase {
    const char* Entry;
    bool Found;
    const char* Why;
};

const TEntryCase NameCases[] = {
    {"t.pt3", true, "a plain file"},
    {"sub/tune.pt3", true, "in a subfolder"},
    {"sub\\tune.pt3", true, "a backslash separates folders"},
    {"sub\\inner\\deep.pt3", true, "two backslashes"},
    {"lit\\only.pt3", false, "a name holding a backslash is read as a folder and a name"},
    {"sub", false, "a folder"},
    {"sub/", false, "a folder with a separator"},
    {"t.pt3/", false, "a file cannot be a folder"},
    {"folder.pt3", false, "a folder named like a file"},
    {".", false, "the folder itself"},
    {"..", false, "the parent folder"},
    {"sub/.", false, "a folder through '.'"},
    {"sub/..", false, "a folder through '..'"},
    {"./t.pt3", true, "through '.'"},
    {"sub/./tune.pt3", true, "through '.' in a subfolder"},
    {"sub//tune.pt3", true, "an empty segment"},
    {"sub/../t.pt3", true, "out and back through '..'"},
    {"sub/inner/../tune.pt3", true, "up one folder"},
    {"nothere/../t.pt3", false, "'..' after a folder that does not exist"},
    {"t.pt3/../t.pt3", false, "'..' after a file"},
    {"uplink/../tune.pt3", true, "'..' after a link leaves the folder it points to"},
    {"uplink/../t.pt3", false, "so not the folder the link stands in"},
    {"dirlink/tune.pt3", true, "through a link to a folder"},
    {"file-link.pt3", true, "a link to a file"},
    {"folder-link.pt3", false, "a link to a folder"},
    {"dangling.pt3", false, "a link to nothing"},
    {"T.PT3", true, "another case"},
    {"SUB/TUNE.PT3", true, "another case in both parts"},
    {"Sub\\Inner\\DEEP.pt3", true, "another case, backslashes"},
    {"DIRLINK/Tune.Pt3", true, "another case through a link"},
    {"mixed/case.PT3", true, "another case, folder and file"},
    {"same.pt3", false, "exactly a folder, though a file differs only in case"},
    {"Same.pt3", true, "no exact name: the first match in walk order is the file SAME.pt3"},
    {"t.pt3 ", false, "a trailing space"},
    {"T.PT", false, "a prefix"},
    {"\xC3\x84pfel.pt3", true, "UTF-8 bytes as written"},
    {"\xC3\x84PFEL.PT3", true, "only ASCII letters fold"},
    {"\xC3\xA4pfel.pt3", false, "a non-ASCII letter does not fold"},
    {"t.pt3|", false, "a NUL byte at the end"},
    {"t.pt3|.pt3", false, "a NUL byte inside"},
    {"sub/|tune.pt3", false, "a NUL byte after a separator"},
};

TEST(Cache, NamesAnsweredAsTheSystemAnswers) {
    if (TargetIsWindows()) GTEST_SKIP() << PosixOnly;
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.Sized("sub/tune.pt3", 20);
    tree.Sized("sub/inner/deep.pt3", 30);
    tree.Sized("Mixed/Case.pt3", 40);
    tree.Sized("lit\\only.pt3", 50);
    tree.Sized("\xC3\x84pfel.pt3", 60);
    tree.Sized("SAME.pt3", 70);
    tree.Folder("same.pt3");
    tree.Folder("folder.pt3");
    fs::path root = tree.Root;
    fs::create_symlink("t.pt3", root / "file-link.pt3");
    fs::create_directory_symlink("sub", root / "folder-link.pt3");
    fs::create_symlink("nothing.pt3", root / "dangling.pt3");
    fs::create_directory_symlink("sub", root / "dirlink");
    fs::create_directory_symlink("sub/inner", root / "uplink");
    for (const TEntryCase& c : NameCases) ExpectEntry(tree, WithNuls(c.Entry), c.Found, c.Why);
    ExpectEntry(tree, tree.Root + "/t.pt3", true, "an absolute name");
    ExpectEntry(tree, tree.Root + "/sub/../T.pt3", true, "an absolute name, '..' and another case");
    ExpectEntry(tree, "../" + root.filename().string() + "/sub/tune.pt3", true, "out of the tree and back");
}

// Without search permission a folder's names cannot be looked up, though it can be listed;
// without read permission they can be looked up, though not listed, and a name in another
// case needs the listing of every folder on its way. What cannot be looked at is no finding:
// the run says so and ends 217. Whoever may do both anyway (root) finds every name.
TEST(Cache, FoldersWithoutPermissions) {
    if (TargetIsWindows()) GTEST_SKIP() << PosixOnly;
    TTempTree tree;
    tree.Sized("noread/t.pt3", 10);
    tree.Sized("nosearch/t.pt3", 10);
    fs::path root = tree.Root;
    fs::permissions(root / "noread", fs::perms::owner_write | fs::perms::owner_exec);
    fs::permissions(root / "nosearch", fs::perms::owner_read | fs::perms::owner_write);
    std::error_code error;
    bool noreadLooksUp = fs::exists(root / "noread" / "t.pt3", error);
    fs::directory_iterator listing(root / "noread", error);
    bool noreadLists = !error;
    bool nosearchLooksUp = fs::exists(root / "nosearch" / "t.pt3", error);
    const TLook listedLook = noreadLooksUp && noreadLists ? LkFound : LkFailed;
    const TLook searchedLook = nosearchLooksUp ? LkFound : LkFailed;
    ExpectLook(tree, "noread/t.pt3", noreadLooksUp ? LkFound : LkFailed, "an unreadable folder, exact name");
    ExpectLook(tree, "noread/T.pt3", listedLook, "an unreadable folder, another case");
    ExpectLook(tree, "NOREAD/t.pt3", listedLook, "another case of the folder: both are listed");
    ExpectLook(tree, "nosearch/t.pt3", searchedLook, "an unsearchable folder, which the walk has listed");
    ExpectLook(tree, "nosearch/T.pt3", searchedLook, "an unsearchable folder, another case");
    ExpectLook(tree, "nosearch/../t.pt3", nosearchLooksUp ? LkMissing : LkFailed, "no t.pt3 beside the folder");
}

struct TSizeCase {
    const char* Entry;
    int Length;
    bool Passes;
    const char* Why;
};

// The size rule sees the size of the file the name resolves to, as the system resolves it.
const TSizeCase SizeCases[] = {
    {"tune.pt3", 100, true, "the exact name"},
    {"TUNE.pt3", 200, true, "the exact name in upper case"},
    {"tUNE.pt3", 200, true, "no exact name: TUNE.pt3 comes first in walk order"},
    {"tUNE.pt3", 300, false, "not Tune.pt3"},
    {"link.pt3", 100, true, "a link: the size of its file"},
    {"LINK.PT3", 100, true, "a link in another case"},
    {"uplink/../x.pt3", 50, true, "'..' after a link: the file beside the folder it points to"},
    {"uplink/../x.pt3", 70, false, "not the file beside the link"},
    {"SUB\\X.PT3", 50, true, "another case and a backslash"},
    {"sub/x.pt3", 50, true, "the same file plainly"},
};

TEST(Cache, SizesOfTheFilesNamesResolveTo) {
    if (TargetIsWindows()) GTEST_SKIP() << PosixOnly;
    TTempTree tree;
    tree.Sized("tune.pt3", 100);
    tree.Sized("TUNE.pt3", 200);
    tree.Sized("Tune.pt3", 300);
    tree.Sized("x.pt3", 70);
    tree.Sized("sub/x.pt3", 50);
    tree.Folder("sub/inner");
    fs::create_symlink("tune.pt3", fs::path(tree.Root) / "link.pt3");
    fs::create_directory_symlink("sub/inner", fs::path(tree.Root) / "uplink");
    for (const TSizeCase& c : SizeCases) {
        tree.File("zz.qpx", Qpx(std::string(c.Entry) + "\n<\nLength=" + std::to_string(c.Length) + "\n>\n"));
        TRun run = tree.Run({"/r", "."});
        EXPECT_EQ(run.Output, Banner() + tree.Progress("zz.qpx") +
                                  (c.Passes ? Lines({NoErrors}) : Report(5, "Strange offset+size")))
            << c.Entry << " with Length=" << c.Length << ": " << c.Why;
    }
}

// Sizes where the listing gives them (Windows) and where it does not: a name listed as it is
// written takes its size from the listing, every other spelling from the system, and the two
// must agree with what the system says of the file.
struct TListedSizeCase {
    const char* Entry;
    int64_t Length;
    bool Passes;
    const char* Why;
};

const TListedSizeCase ListedSizeCases[] = {
    {"tune.pt3", 100, true, "listed as written, in the playlist's folder"},
    {"tune.pt3", 101, false, "the size is the file's own"},
    {"TUNE.PT3", 100, true, "another case: folded, or asked of a system that folds"},
    {"other\\x.pt3", 50, true, "in a folder the walk has not reached"},
    {"other/x.pt3", 51, false, "and no other size there"},
    {"./tune.pt3", 100, true, "a dot segment"},
    {"other\\..\\tune.pt3", 100, true, "a folder and back"},
    {"empty.pt3", 0, true, "an empty file is no missing one"},
};

TEST(Cache, SizesFromTheListingsOrTheSystemAgree) {
    TTempTree tree;
    tree.Sized("tune.pt3", 100);
    tree.Sized("empty.pt3", 0);
    tree.Sized("other/x.pt3", 50);
    for (const TListedSizeCase& c : ListedSizeCases) {
        tree.File("a.qpx", Qpx(std::string(c.Entry) + "\n<\nLength=" + std::to_string(c.Length) + "\n>\n"));
        TRun run = tree.Run({"."});
        std::string verdict = c.Passes ? Lines({NoErrors}) : Report(5, "Strange offset+size");
        EXPECT_EQ(run.Output, Banner() + tree.Progress("a.qpx") + verdict) << c.Entry << ": " << c.Why;
    }
}

// The same relative names mean other files once the working directory moves to the next
// playlist's folder.
TEST(Cache, RelativeNamesInSuccessivePlaylistFolders) {
    if (TargetIsWindows()) GTEST_SKIP() << PosixOnly;
    TTempTree tree;
    tree.Sized("a/sub/t.pt3", 10);
    tree.Sized("a/sub/only-a.pt3", 10);
    tree.Sized("b/sub/T.pt3", 10);
    tree.File("a/a.qpx", Qpx("sub/t.pt3\nsub/only-a.pt3\n"));
    tree.File("b/b.qpx", Qpx("sub/t.pt3\nsub/only-a.pt3\n"));
    TRun run = tree.Run({"/r", "."});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("a/a.qpx") + Lines({NoErrors}) + tree.Progress("b/b.qpx") +
                              Report(3, "File not found"));
    EXPECT_EQ(run.Status, 5);
}

// A folder that the walk has not listed is listed once enough of its names are asked about;
// the answers before and after must agree, misses and other cases included.
TEST(Cache, ManyNamesOfAnUnwalkedFolder) {
    if (TargetIsWindows()) GTEST_SKIP() << PosixOnly;
    TTempTree tree;
    std::string lines;
    for (int i = 0; i < 60; ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'f').append(".pt3");
        tree.Sized("big/" + name, 10);
        lines +=
            (i % 3 == 0 ? "..\\big\\" : "../big/") + (i % 7 == 0 ? std::string("F") + name.substr(1) : name) + "\n";
    }
    tree.Folder("big/folder.pt3");
    tree.File("lists/ok.qpx", Qpx(lines));
    TRun run = tree.Run({"lists"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("lists/ok.qpx") + Lines({NoErrors}));
    const char* const endings[] = {"../big/missing.pt3", "../big/folder.pt3", "../big/F1.PT3/", "../big/f1.pt3|"};
    for (const char* ending : endings) {
        tree.File("lists/ok.qpx", Qpx(lines + WithNuls(ending) + "\n"));
        run = tree.Run({"lists"});
        EXPECT_EQ(run.Output, Banner() + tree.Progress("lists/ok.qpx") + Report(62, "File not found")) << ending;
    }
}

// More folders than the listings kept at once: the oldest are let go while playlists still
// ask about their names.
TEST(Cache, MoreFoldersThanListingsKept) {
    if (TargetIsWindows()) GTEST_SKIP() << PosixOnly;
    TTempTree tree;
    std::string progress;
    const int Folders = 1100;
    for (int i = 0; i < Folders; ++i) {
        std::string folder = std::to_string(1000 + i);
        folder.insert(0, 1, 'f');
        tree.Sized(folder + "/t.pt3", 10);
        tree.File(folder + "/list.qpx", Qpx("t.pt3\n..\\f1000\\t.pt3\n../f" + std::to_string(1000 + (i * 7) % Folders) +
                                            "/T.PT3\n../f1299/t.pt3\n"));
        progress += tree.Progress(folder + "/list.qpx") + Lines({NoErrors});
    }
    TRun run = tree.Run({"/r", "."});
    EXPECT_EQ(run.Output, Banner() + progress);
    EXPECT_EQ(run.Status, 0);
}

// A file target's search lists only the names matching it, which cannot answer for others.
TEST(Cache, FileTargetListsOnlyItsName) {
    if (TargetIsWindows()) GTEST_SKIP() << PosixOnly;
    TTempTree tree;
    tree.Sized("sub/tune.pt3", 10);
    tree.File("sub/list.qpx", Qpx("tune.pt3\nTUNE.PT3\nlist.qpx\n"));
    TRun run = tree.Run({"sub/list.qpx"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("sub/list.qpx") + Report(4, "Unsupported file type"));
    EXPECT_EQ(run.Status, 6);
}

}  // namespace
