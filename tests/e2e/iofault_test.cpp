// Input and output failures: a playlist that cannot be read, or output that cannot be written,
// ends the run with status 217 and one line on the error stream, never with a signal, never
// with a report of success; output that is only slow to be taken arrives whole.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// These trees and faults are the POSIX system's own (permissions, links, FIFOs and devices,
// descriptors, path limits); under Wine they would test Wine's emulation of them rather than
// the program, so a Windows build skips them.
class IoFault : public ::testing::Test {
protected:
    void SetUp() override {
        if (TargetIsWindows()) GTEST_SKIP() << "POSIX trees and descriptors";
    }
};

const char NoErrors[] = "No errors";
const int TimeLimit = 120;

void ExpectIoFailure(const TRun& run, const std::string& subject, const std::string& reason) {
    EXPECT_FALSE(run.Signalled);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Status, 217);
    EXPECT_EQ(run.Errors, "qpxlint: " + subject + ": " + reason + "\n");
}

// The tests run as root here, who reads any file; the run drops to an ordinary user, so that
// the playlist without read permission is what it is for everyone else.
TEST_F(IoFault, PlaylistWithoutReadPermission) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("a.m3u", "t.pt3\n");
    tree.File("b.m3u", "t.pt3\n");
    tree.File("c.m3u", "t.pt3\n");
    ShareWithEveryone(tree.Root);
    fs::permissions(tree.Root + "/b.m3u", fs::perms::owner_write);
    TRunConditions conditions;
    conditions.Unprivileged = true;
    conditions.TimeLimitSeconds = TimeLimit;
    if (CanRead(tree.Root + "/b.m3u", conditions)) GTEST_SKIP() << "the tests' user reads it all the same";
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"."}, {"b.m3u"}}) {
        TRun run = RunQpxlintUnder(arguments, tree.Root, conditions);
        std::string checkedBefore = arguments[0] == "." ? tree.Progress("a.m3u") + Lines({NoErrors}) : "";
        EXPECT_EQ(run.Output, Banner() + checkedBefore + tree.Progress("b.m3u")) << arguments[0];
        ExpectIoFailure(run, tree.Root + "/b.m3u", "Permission denied");
    }
}

// The walk has seen the playlist (its progress line is out) when it disappears; the system
// layer of the test removes it at the very moment the program opens it, and may put something
// else in its place that must not be read: a FIFO that would read as an empty playlist, a
// device that would never end, a folder.
TEST_F(IoFault, PlaylistRemovedBetweenTheWalkAndTheOpen) {
    if (!CanMakeVanish()) GTEST_SKIP() << "no way to remove a file at the moment it is opened here";
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("a.m3u", "t.pt3\n");
    tree.File("c.m3u", "t.pt3\n");
    tree.Folder("folder");
    const bool fifo = MakeFifo(tree.Root, "fifo");
    struct TCase {
        std::string ReplacedBy;
        const char* Reason;
    };
    const TCase cases[] = {
        {"", "No such file or directory"},
        {tree.Root + "/fifo", "Invalid argument"},
        {"/dev/zero", "Invalid argument"},
        {tree.Root + "/folder", "Is a directory"},
    };
    for (const TCase& c : cases) {
        if (c.ReplacedBy == tree.Root + "/fifo" && !fifo) continue;
        SCOPED_TRACE(c.ReplacedBy.empty() ? "removed" : "replaced by " + c.ReplacedBy);
        fs::remove(tree.Root + "/b.m3u");
        tree.File("b.m3u", "t.pt3\n");
        TRunConditions conditions;
        conditions.VanishingPlaylist = tree.Root + "/b.m3u";
        conditions.ReplacedBy = c.ReplacedBy;
        conditions.TimeLimitSeconds = TimeLimit;
        TRun run = RunQpxlintUnder({"."}, tree.Root, conditions);
        EXPECT_FALSE(fs::is_regular_file(tree.Root + "/b.m3u")) << "the playlist was never opened";
        EXPECT_EQ(run.Output, Banner() + tree.Progress("a.m3u") + Lines({NoErrors}) + tree.Progress("b.m3u"));
        ExpectIoFailure(run, tree.Root + "/b.m3u", c.Reason);
    }
}

// Each way of losing the output ends every kind of run with 217: one that would pass, one
// that would report an error, and the usage text.
TEST_F(IoFault, OutputThatCannotBeWritten) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("good/a.m3u", "t.pt3\n");
    tree.File("bad/a.m3u", "t.pt3\nmissing.pt3\n");
    tree.Sized("bad/t.pt3", 10);
    tree.Sized("good/t.pt3", 10);
    struct TCase {
        TOutputMode Mode;
        const char* Device;
        const char* Reason;
    };
    const TCase cases[] = {
        {OmClosed, "", "Bad file descriptor"},
        {OmBrokenPipe, "", "Broken pipe"},  // and no death by SIGPIPE
        {OmDevice, "/dev/full", "No space left on device"},
    };
    const std::vector<std::string> runs[] = {{"good"}, {"bad"}, {}};
    for (const TCase& c : cases) {
        if (c.Mode == OmDevice && !fs::exists(c.Device)) continue;
        for (const auto& arguments : runs) {
            TRunConditions conditions;
            conditions.Output = c.Mode;
            conditions.Device = c.Device;
            conditions.TimeLimitSeconds = TimeLimit;
            TRun run = RunQpxlintUnder(arguments, tree.Root, conditions);
            SCOPED_TRACE(std::string(c.Reason) + (arguments.empty() ? ", usage" : ", " + arguments[0]));
            ExpectIoFailure(run, "standard output", c.Reason);
        }
    }
}

// Far more output than a pipe holds, taken a few bytes at a time: nothing is lost or doubled,
// and the run still ends with the status of its last playlist. So too when the pipe is
// non-blocking, where a full pipe makes a write fail for the moment.
TEST_F(IoFault, SlowlyReadPipeGetsTheWholeReport) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    const std::string padding(150, 'x');
    std::string expected = Banner();
    const int Count = 1500;
    for (int i = 0; i < Count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        std::string name = std::string("p") + number + padding + ".m3u";
        tree.File(name, i + 1 < Count ? "t.pt3\n" : "t.pt3\nt.pt3\nmissing.pt3\n");
        expected += tree.Progress(name) + (i + 1 < Count ? Lines({NoErrors}) : Report(3, "File not found"));
    }
    for (bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking pipe" : "pipe");
        TRunConditions conditions;
        conditions.Output = OmSlowPipe;
        conditions.NonBlocking = nonBlocking;
        conditions.TimeLimitSeconds = TimeLimit;
        TRun run = RunQpxlintUnder({"."}, tree.Root, conditions);
        EXPECT_FALSE(run.Signalled);
        EXPECT_FALSE(run.TimedOut);
        EXPECT_TRUE(run.Output == expected) << run.Output.size() << " bytes arrived of " << expected.size();
        EXPECT_EQ(run.Status, 5);
        EXPECT_EQ(run.Errors, "");
    }
}

}  // namespace
