// The walk over trees as they come out of archives and downloads: link cycles, dangling links,
// folders that cannot be read, huge and deep folders, odd name bytes and special files. Every
// run must end by itself, with the status its output tells, and never by a signal.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// These trees and faults are the POSIX system's own (permissions, links, FIFOs and devices,
// descriptors, path limits); under Wine they would test Wine's emulation of them rather than
// the program, so a Windows build skips them.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        if (TargetIsWindows()) GTEST_SKIP() << "POSIX trees and descriptors";
    }
};

const char NoErrors[] = "No errors";

// Long enough for a slow machine under a sanitizer; a hang takes longer than any of that.
const int TimeLimit = 120;

TRunConditions Bounded() {
    TRunConditions conditions;
    conditions.TimeLimitSeconds = TimeLimit;
    return conditions;
}

// A run that ended by itself, not by a signal or the time limit.
void ExpectEndedNormally(const TRun& run) {
    EXPECT_FALSE(run.TimedOut);
    EXPECT_FALSE(run.Signalled);
    EXPECT_EQ(run.Errors, "");
}

bool Link(const std::string& target, const std::string& link) {
    std::error_code error;
    fs::create_symlink(target, link, error);
    return !error;
}

std::string Passed(const TTempTree& tree, const std::string& relative) {
    return tree.Progress(relative) + Lines({NoErrors});
}

TEST_F(Hostile, LinkCyclesEnd) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("p.m3u", "t.pt3\n");
    tree.File("a/q.m3u", "../t.pt3\n");
    tree.File("b/r.m3u", "../t.pt3\n");
    tree.File("c/s.m3u", "../t.pt3\n");
    if (!Link("..", tree.Root + "/a/up") ||         // a folder linking to its parent
        !Link(".", tree.Root + "/a/self") ||        // and to itself
        !Link(tree.Root, tree.Root + "/a/root") ||  // an absolute link to the top
        !Link("../c", tree.Root + "/b/to_c") ||     // two folders linking to each other
        !Link("../b", tree.Root + "/c/to_b"))
        GTEST_SKIP() << "no symbolic links here";
    TRun run = RunQpxlintUnder({"/r", "."}, tree.Root, Bounded());
    ExpectEndedNormally(run);
    // c is first reached through b's link, and then not entered again under its own name.
    EXPECT_EQ(run.Output, Banner() + Passed(tree, "a/q.m3u") + Passed(tree, "b/r.m3u") + Passed(tree, "b/to_c/s.m3u") +
                              Passed(tree, "p.m3u"));
    EXPECT_EQ(run.Status, 0);
}

TEST_F(Hostile, DanglingLinksAreSkippedOrNotFound) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("list.m3u", "t.pt3\ngone.pt3\n");
    if (!Link("missing.m3u", tree.Root + "/a.m3u") ||                // a playlist name pointing nowhere
        !Link("missing/", tree.Root + "/a_folder") ||                // a folder name pointing nowhere
        !Link(tree.Root + "/missing.pt3", tree.Root + "/gone.pt3"))  // an entry pointing nowhere
        GTEST_SKIP() << "no symbolic links here";
    TRun run = RunQpxlintUnder({"/r", "."}, tree.Root, Bounded());
    ExpectEndedNormally(run);
    EXPECT_EQ(run.Output, Banner() + tree.Progress("list.m3u") + Report(2, "File not found"));
    EXPECT_EQ(run.Status, 5);
}

// A link whose chain never ends names nothing, as a dangling one: the walk passes over it
// wherever it stands, whatever its name, and an entry naming it is not found.
TEST_F(Hostile, LoopingLinksNameNothing) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("list.m3u", "t.pt3\nloop.pt3\n");
    tree.Folder("a_sub");                        // walked before the playlist, whose report ends the run
    if (!Link("a.m3u", tree.Root + "/a.m3u") ||  // a playlist name linking to itself
        !Link("c.qpx", tree.Root + "/b.qpx") ||  // two playlist names in a cycle
        !Link("b.qpx", tree.Root + "/c.qpx") ||
        !Link("a_loop", tree.Root + "/a_loop") ||  // a folder name, followed with /r
        !Link("n.pt3", tree.Root + "/m.pt3") ||    // music names in a cycle
        !Link("m.pt3", tree.Root + "/n.pt3") ||
        !Link("loop.pt3", tree.Root + "/loop.pt3") ||      // the one the playlist names
        !Link("self.m3u", tree.Root + "/a_sub/self.m3u"))  // in a subfolder
        GTEST_SKIP() << "no symbolic links here";
    TRun run = RunQpxlintUnder({"/r", "."}, tree.Root, Bounded());
    ExpectEndedNormally(run);
    EXPECT_EQ(run.Output, Banner() + tree.Progress("list.m3u") + Report(2, "File not found"));
    EXPECT_EQ(run.Status, 5);
}

TEST_F(Hostile, UnreadableSubfoldersAreSkipped) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("a/x.m3u", "../t.pt3\n");
    tree.File("b/y.m3u", "../t.pt3\n");
    tree.File("c/z.m3u", "../t.pt3\n");
    tree.File("d/w.m3u", "../t.pt3\n");
    tree.File("e/v.m3u", "../t.pt3\n");
    ShareWithEveryone(tree.Root);
    fs::permissions(tree.Root + "/b", fs::perms::none);  // no listing, no search
    fs::permissions(tree.Root + "/d", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TRunConditions conditions = Bounded();
    conditions.Unprivileged = true;
    if (CanRead(tree.Root + "/b/y.m3u", conditions) || CanRead(tree.Root + "/d/w.m3u", conditions))
        GTEST_SKIP() << "the tests' user reads the closed folders all the same";
    TRun run = RunQpxlintUnder({"/r", "."}, tree.Root, conditions);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_FALSE(run.Signalled);
    // Both are said. b is denied, which changes no status; d can be listed but its entries
    // cannot be looked at, so the size of w.m3u is unknown: that is a failure, not an empty
    // playlist, and the run may not end with 0.
    EXPECT_EQ(run.Output, Banner() + Passed(tree, "a/x.m3u") + Passed(tree, "c/z.m3u") + Passed(tree, "e/v.m3u"));
    EXPECT_EQ(run.Errors, "qpxlint: " + tree.Root + "/b: Permission denied\n" + "qpxlint: " + tree.Root +
                              "/d/w.m3u: Permission denied\n");
    EXPECT_EQ(run.Status, 217);
}

TEST_F(Hostile, FolderOfTwentyThousandEntries) {
    TTempTree tree;
    const int Count = 20000;
    tree.Sized("big/t.pt3", 10);
    std::string expected = Banner();
    for (int i = 0; i < Count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "big/p%05d.m3u", i);
        // The last one fails, so the run shows that the walk got to the end of the folder.
        tree.File(name, i + 1 < Count ? "t.pt3\n" : "t.pt3\nmissing.pt3\n");
        expected += tree.Progress(name) + (i + 1 < Count ? Lines({NoErrors}) : Report(2, "File not found"));
    }
    TRun run = RunQpxlintUnder({"big"}, tree.Root, Bounded());
    ExpectEndedNormally(run);
    EXPECT_TRUE(run.Output == expected) << "output of " << run.Output.size() << " bytes, expected " << expected.size();
    EXPECT_EQ(run.Status, 5);
}

// A chain of folders 'd/d/d/...' far longer than any path the system takes. The walk names each
// folder relative to the one above it, so it reaches the bottom; the progress lines show the
// whole path, whatever its length.
struct TDeepChain {
    std::string Root;
    explicit TDeepChain(const std::string& root) : Root(root) {}
    TDeepChain(const TDeepChain&) = delete;
    TDeepChain& operator=(const TDeepChain&) = delete;

    // Builds `depth` levels by relative names, `playlists` holding a playlist at those levels.
    void Build(int depth, const std::vector<int>& playlists) {
        fs::path start = fs::current_path();
        fs::current_path(Root);
        for (int level = 1; level <= depth; ++level) {
            fs::create_directory("d");
            fs::current_path("d");
            for (int at : playlists)
                if (at == level) {
                    std::string name = std::to_string(level);
                    WriteFile(".", name.insert(0, 1, 'l').append(".m3u"), "t.pt3\n");
                    WriteSized(".", "t.pt3", 10);
                }
        }
        fs::current_path(start);
    }

    // Takes the chain down by short names only: the level below the top moves up, and the top
    // goes, until one level is left, which RemoveTree can take.
    ~TDeepChain() {
        std::error_code error;
        const fs::path top = fs::path(Root) / "d";
        const fs::path lifted = fs::path(Root) / "lifted";
        while (fs::exists(top / "d", error)) {
            fs::rename(top / "d", lifted, error);
            if (error) break;
            fs::remove_all(top, error);
            fs::rename(lifted, top, error);
            if (error) break;
        }
    }
};

TEST_F(Hostile, NestingDeeperThanThePathLimit) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("top.m3u", "t.pt3\n");
    TDeepChain chain(tree.Root);
    // 6000 levels make a path of 12000 bytes below the root; no system takes that as one name.
    chain.Build(6000, {1, 100, 6000});
    std::string deep, deepest;
    for (int level = 1; level <= 100; ++level) deep += "d/";
    for (int level = 1; level <= 6000; ++level) deepest += "d/";
    // The walk keeps its folders on a stack of its own: a small system stack bears any depth.
    TRunConditions conditions = Bounded();
    conditions.StackLimitKiB = 512;
    TRun run = RunQpxlintUnder({"/r", "."}, tree.Root, conditions);
    ExpectEndedNormally(run);
    EXPECT_TRUE(run.Output == Banner() + Passed(tree, deepest + "l6000.m3u") + Passed(tree, deep + "l100.m3u") +
                                  Passed(tree, "d/l1.m3u") + Passed(tree, "top.m3u"))
        << run.Output.size() << " bytes of output";
    EXPECT_EQ(run.Status, 0);
}

// Started 2,100 levels down, where the working folder's name is longer than any path the
// system takes at once, a relative target is still checked and shown by its whole path.
TEST_F(Hostile, WorkingFolderDeeperThanThePathLimit) {
    TTempTree tree;
    TDeepChain chain(tree.Root);
    chain.Build(2100, {2100});
    std::string deepest;
    for (int level = 1; level <= 2100; ++level) deepest += "d/";
    TRun run = RunQpxlintUnder({"l2100.m3u"}, tree.Root + "/" + deepest, Bounded());
    ExpectEndedNormally(run);
    EXPECT_TRUE(run.Output == Banner() + Passed(tree, deepest + "l2100.m3u")) << run.Output.substr(0, 200);
    EXPECT_EQ(run.Status, 0);
}

// A relative target needs the working folder's name, and a folder removed after the program
// was started in it has none: the run must not take the root for it.
TEST_F(Hostile, StartedInARemovedFolder) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("list.m3u", "t.pt3\n");
    const std::vector<std::string> relative[] = {{"."}, {"*.m3u"}, {"list.m3u"}};
    for (const auto& arguments : relative) {
        tree.Folder("gone");
        TRunConditions conditions = Bounded();
        conditions.WorkingFolderRemoved = true;
        TRun run = RunQpxlintUnder(arguments, tree.Root + "/gone", conditions);
        EXPECT_FALSE(run.TimedOut);
        EXPECT_FALSE(run.Signalled);
        EXPECT_EQ(run.Output, Banner() + "No such file or directory\n" + Lines({""})) << arguments[0];
        EXPECT_EQ(run.Errors, "qpxlint: " + arguments[0] + ": No such file or directory\n");
        EXPECT_EQ(run.Status, 1) << arguments[0];
    }
    tree.Folder("gone");
    TRunConditions conditions = Bounded();
    conditions.WorkingFolderRemoved = true;
    TRun run = RunQpxlintUnder({tree.Root + "/list.m3u"}, tree.Root + "/gone", conditions);
    ExpectEndedNormally(run);
    EXPECT_EQ(run.Output, Banner() + Passed(tree, "list.m3u"));
    EXPECT_EQ(run.Status, 0);
}

// Names are bytes: a folder and a playlist whose names are not UTF-8 are found, checked and
// shown byte for byte, and a UTF-8 playlist finds a music file by a name that is not UTF-8.
TEST_F(Hostile, NamesThatAreNotUtf8) {
    TTempTree tree;
    const std::string folder = "\xC3(";         // a lead byte without its continuation
    const std::string music = "\xE9t\xE9.pt3";  // Latin-1 bytes
    tree.Sized(folder + "/" + music, 10);
    tree.File(folder + "/\xFF\xFE.m3u", "t.pt3\n");
    tree.Sized(folder + "/t.pt3", 10);
    tree.File(folder + "/ok.qpx", QpxHeader('6') + "\r\n" + music + "\r\n");
    TRun run = RunQpxlintUnder({"/r", "."}, tree.Root, Bounded());
    ExpectEndedNormally(run);
    EXPECT_EQ(run.Output, Banner() + Passed(tree, folder + "/ok.qpx") + Passed(tree, folder + "/\xFF\xFE.m3u"))
        << Printable(run.Output);
    EXPECT_EQ(run.Status, 0);
}

// A line break inside a name is printed as it is; entries cannot hold one, since it would end
// their line.
TEST_F(Hostile, NamesHoldingLineBreaks) {
    TTempTree tree;
    tree.Sized("new\nfolder/t.pt3", 10);
    tree.Sized("new\nfolder/a\nb.pt3", 10);
    tree.File("new\nfolder/two\nlines.m3u", "t.pt3\n");
    tree.File("new\nfolder/z\r.m3u", "t.pt3\na\nb.pt3\n");
    TRun run = RunQpxlintUnder({"/r", "."}, tree.Root, Bounded());
    ExpectEndedNormally(run);
    EXPECT_EQ(run.Output, Banner() + Passed(tree, "new\nfolder/two\nlines.m3u") + tree.Progress("new\nfolder/z\r.m3u") +
                              Report(2, "File not found"))
        << Printable(run.Output);
    EXPECT_EQ(run.Status, 5);
}

TEST_F(Hostile, PlaylistsThatAreFolders) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("dir.m3u/inner.m3u", "../t.pt3\n");
    tree.File("dir.qpx/inner.qpx", QpxHeader() + "\n../t.pt3\n");
    tree.File("names.m3u", "t.pt3\ndir.m3u\n");  // an entry naming a folder is not a file
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Output;
        int Status;
    };
    const TCase cases[] = {
        // Without /r the folders are passed over; the first real playlist fails on its entry.
        {{"."}, tree.Progress("names.m3u") + Report(2, "File not found"), 5},
        // With /r they are walked as the folders they are.
        {{"/r", "."},
         Passed(tree, "dir.m3u/inner.m3u") + Passed(tree, "dir.qpx/inner.qpx") + tree.Progress("names.m3u") +
             Report(2, "File not found"),
         5},
        // Named on the command line, such a folder is the folder to walk.
        {{"dir.qpx"}, Passed(tree, "dir.qpx/inner.qpx"), 0},
        {{"*.qpx"}, Lines({"No files are found"}), 0},
    };
    for (const TCase& c : cases) {
        TRun run = RunQpxlintUnder(c.Arguments, tree.Root, Bounded());
        ExpectEndedNormally(run);
        EXPECT_EQ(run.Output, Banner() + c.Output) << c.Arguments.back();
        EXPECT_EQ(run.Status, c.Status) << c.Arguments.back();
    }
}

// Special files are never opened, neither as playlists nor as entries, so nothing waits on a
// FIFO that no one writes or reads endless bytes from a device.
TEST_F(Hostile, FifosAndDevicesNamedLikePlaylists) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("list.m3u", "t.pt3\nsong.pt3\n");
    if (!MakeFifo(tree.Root, "fifo.m3u") || !MakeFifo(tree.Root, "song.pt3")) GTEST_SKIP() << "no FIFOs here";
    for (const char* device : {"null", "zero", "urandom"})
        if (!Link(std::string("/dev/") + device, tree.Root + "/" + device + ".qpx"))
            GTEST_SKIP() << "no symbolic links here";
    MakeCharacterDevice(tree.Root, "device.m3u");  // only with the rights to make one
    const std::vector<std::string> cases[] = {{"/r", "."}, {"*.*"}};
    for (const auto& arguments : cases) {
        TRun run = RunQpxlintUnder(arguments, tree.Root, Bounded());
        ExpectEndedNormally(run);
        EXPECT_EQ(run.Output, Banner() + Passed(tree, "list.m3u")) << arguments.back();
        EXPECT_EQ(run.Status, 0) << arguments.back();
    }
    for (const char* target : {"fifo.m3u", "zero.qpx", "device.m3u"}) {
        if (!fs::exists(fs::symlink_status(tree.Root + "/" + target))) continue;
        TRun run = RunQpxlintUnder({target}, tree.Root, Bounded());
        ExpectEndedNormally(run);
        EXPECT_EQ(run.Output, Banner() + Lines({"No files are found"})) << target;
        EXPECT_EQ(run.Status, 0) << target;
    }
}

}  // namespace

namespace {

// Lines far longer than any name or value a check can use are not held whole; each verdict and
// line number is still the one the whole line gives.
TEST(HostilePlaylist, LinesLongerThanAnyCheckUses) {
    TTempTree tree;
    tree.Sized("tune.pt3", 100);
    const size_t Long = 200000;
    const std::string text(Long, 'c');
    struct TCase {
        const char* What;
        const char* Name;
        std::string Bytes;
        std::string Outcome;
        int Status;
    };
    const TCase cases[] = {
        {"a name", "list.m3u", std::string(Long, 'a') + "\ntune.pt3\n", Report(1, "File not found"), 5},
        {"an ANSI name that triples in UTF-8", "list.qpx", QpxHeader('5') + "\n" + std::string(Long, '\x80') + "\n",
         Report(2, "File not found"), 5},
        {"a text value, lines counted on", "list.qpx",
         QpxHeader() + "\ntune.pt3\n<\nName=" + text + "\n>\nmissing.pt3\n", Report(6, "File not found"), 5},
        {"six volumes, then anything", "list.qpx",
         QpxHeader() + "\n<\nChannelsAllocation=1,2,3,4,5,6," + text + "\n>\nmissing.pt3\n",
         Report(5, "File not found"), 5},
        {"a number behind many spaces", "list.qpx",
         QpxHeader() + "\ntune.pt3\n<\nOffset=" + std::string(Long, ' ') + "16\n>\n",
         Report(4, "Unrecognized parameter"), 4},
        // The longest line kept whole is 131,073 bytes; the lines after it are read all the same.
        {"a text value as long as a line is kept", "list.qpx",
         QpxHeader() + "\r\ntune.pt3\r\n<\r\nComment=" + std::string(131073 - 8, 'c') + "\r\n>\r\nmissing.pt3\r\n",
         Report(6, "File not found"), 5},
        {"a text value one byte longer", "list.qpx",
         QpxHeader() + "\rtune.pt3\r<\rComment=" + std::string(131074 - 8, 'c') + "\r>\rmissing.pt3\r",
         Report(6, "File not found"), 5},
        {"a name one byte longer than kept", "list.m3u", "tune.pt3\n" + std::string(131074, 'a') + "\nb\n",
         Report(2, "File not found"), 5},
        {"Ctrl-Z far into a line ends the playlist", "list.qpx",
         QpxHeader() + "\ntune.pt3\n<\nComment=" + text + "\x1A\nmissing.pt3\n", Lines({NoErrors}), 0},
    };
    for (const TCase& c : cases) {
        tree.File(c.Name, c.Bytes);
        TRun run = RunQpxlintUnder({c.Name}, tree.Root, Bounded());
        ExpectEndedNormally(run);
        EXPECT_EQ(run.Output, Banner() + tree.Progress(c.Name) + c.Outcome) << c.What;
        EXPECT_EQ(run.Status, c.Status) << c.What;
        fs::remove(tree.Root + "/" + c.Name);
    }
}

// Appends entries naming 'tune.pt3' so that the last one's terminating CR lands at index `cr`.
void EntriesUpTo(std::string& bytes, size_t cr) {
    while (cr - bytes.size() >= 20) bytes += "tune.pt3\r\n";
    const size_t slashes = cr - bytes.size() - 9;  // './/tune.pt3' and longer
    bytes += '.';
    bytes.append(slashes, '/');
    bytes += "tune.pt3\r";
}

// A playlist is read in pieces; wherever a piece ends (any power of two from 4 KiB to 1 MiB),
// a CR LF split between two pieces is one terminator, a CR as the last byte makes no further
// line, and a Ctrl-Z that starts a piece ends the playlist.
TEST(HostilePlaylist, LineEndsWhereTheReadsEnd) {
    TTempTree tree;
    tree.Sized("tune.pt3", 100);
    std::string split;
    int lines = 0;
    for (size_t piece = 4096; piece <= (size_t{1} << 20); piece *= 2) {
        EntriesUpTo(split, piece - 1);
        split += "\n";
    }
    for (char c : split) lines += c == '\n';
    tree.File("split.m3u", split + "missing.pt3\n");
    TRun run = RunQpxlintUnder({"split.m3u"}, tree.Root, Bounded());
    EXPECT_EQ(run.Output, Banner() + tree.Progress("split.m3u") + Report(lines + 1, "File not found"));
    EXPECT_EQ(run.Status, 5);

    for (size_t piece = 4096; piece <= (size_t{1} << 20); piece *= 2) {
        std::string last;
        EntriesUpTo(last, piece - 1);
        std::string stop;
        EntriesUpTo(stop, piece - 2);
        stop +=
            "\n\x1A"
            "missing.pt3\n";
        for (const std::string& bytes : {last, stop}) {
            tree.File("piece.m3u", bytes);
            TRun run = RunQpxlintUnder({"piece.m3u"}, tree.Root, Bounded());
            EXPECT_EQ(run.Output, Banner() + tree.Progress("piece.m3u") + Lines({NoErrors}))
                << piece << (&bytes == &last ? ": CR last" : ": Ctrl-Z first");
            EXPECT_EQ(run.Status, 0);
        }
    }
}

}  // namespace
