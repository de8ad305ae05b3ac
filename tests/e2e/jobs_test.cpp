// Read-ahead threads ("--jobs") change nothing a run writes: over trees of every kind, with
// the switches that change what is read and written, a run with workers gives the output, the
// error stream and the status of the run without them, byte for byte, however the workers'
// timing falls.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += "[" + argument + "]";
    return text;
}

std::vector<std::string> With(const std::string& jobs, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {jobs};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

// Runs `arguments` without workers and with each of `jobs`, and expects the same of all.
void ExpectSameRuns(const std::string& root, const std::vector<std::string>& arguments,
                    std::initializer_list<const char*> jobs, const std::string& trace) {
    TRun alone = RunQpxlint(With("--jobs=1", arguments), root);
    // The tree must have been walked, or the comparison shows nothing.
    EXPECT_NE(alone.Output.find(TargetIsWindows() ? "\\" : "/"), std::string::npos) << trace << Joined(arguments);
    for (const char* spelling : jobs) {
        TRun ahead = RunQpxlint(With(spelling, arguments), root);
        EXPECT_EQ(ahead.Output, alone.Output) << trace << spelling << Joined(arguments);
        EXPECT_EQ(ahead.Errors, alone.Errors) << trace << spelling << Joined(arguments);
        EXPECT_EQ(ahead.Status, alone.Status) << trace << spelling << Joined(arguments);
        EXPECT_FALSE(ahead.Signalled) << trace << spelling << Joined(arguments);
    }
}

// The switches that change what the walk reads, what it reports and in which form.
const std::vector<std::vector<std::string>> Options = {
    {"."},                        // the target folder alone: subfolders are not entered
    {"/r", "."},                  // the first error ends the run
    {"/r", "/a", "."},            // every playlist
    {"/r", "/e", "/w", "."},      // every error, hints, warnings
    {"/r", "/g", "/a", "."},      // the GNU form
    {"/r", "--json", "/e", "."},  // JSON Lines
    {"/r", "/x", "/a", "."},      // other players' playlists, .m3u8 too
    {"/r", "/a", "*.m3u"},        // a mask: the walk lists with it
};

void CopyCollection(const std::string& root, const std::string& collection, const std::string& to) {
    fs::create_directories(fs::path(root) / to);
    fs::copy(fs::path(QPXLINT_SOURCE_DIR) / collection, fs::path(root) / to / fs::path(collection).filename(),
             fs::copy_options::recursive);
}

// A tree deeper than the walk keeps folders open, each level naming files above and below it.
void MakeDeepTree(TTempTree& tree) {
    std::string path;
    for (int level = 0; level < 24; ++level) {
        path += "level" + std::to_string(level) + "/";
        tree.Sized(path + "tune.pt3", 100);
        tree.File(path + "list.m3u", "tune.pt3\n../tune.pt3\nmissing" + std::to_string(level) + ".pt3\n");
        if (level % 3 == 0) tree.File(path + "A" + std::to_string(level) + ".qpx", QpxHeader() + "\r\ntune.pt3\r\n");
    }
}

// Many playlists in one folder, more than any window of read-ahead, every third broken.
void MakeWideTree(TTempTree& tree) {
    tree.Sized("wide/tune.pt3", 10);
    for (int i = 0; i < 150; ++i) {
        std::string name = "wide/p" + std::to_string(1000 + i) + (i % 2 == 0 ? ".m3u" : ".QPX");
        std::string entry = i % 3 == 0 ? "gone.pt3" : "tune.pt3";
        tree.File(name, i % 2 == 0 ? entry + "\n" : QpxHeader() + "\r\n" + entry + "\r\n");
    }
}

// Playlists naming tunes in sibling and cousin folders, which the walk lists before it gets
// to them.
void MakeNeighbourTree(TTempTree& tree) {
    std::string best;
    for (char artist = 'a'; artist <= 'f'; ++artist) {
        std::string folder = std::string("artists/") + artist;
        for (int tune = 0; tune < 5; ++tune) tree.Sized(folder + "/t" + std::to_string(tune) + ".pt3", 50 + tune);
        tree.File(folder + "/own.m3u", "t0.pt3\nt1.pt3\n");
        best += std::string("..\\artists\\") + artist + "\\t2.pt3\n";
        std::string cousin = std::string(1, artist == 'f' ? 'a' : static_cast<char>(artist + 1));
        tree.File(folder + "/mix/cousins.m3u", "../../" + cousin + "/t3.pt3\n../../" + cousin + "/T4.pt3\n");
    }
    tree.File("best/best.m3u", best + "..\\artists\\z\\none.pt3\n");
}

// What is no playlist, or no readable one, in a playlist's place.
void MakeOddities(TTempTree& tree) {
    tree.File("odd/empty.m3u", "");
    tree.File("odd/header.qpx", QpxHeader() + "\r\n");
    tree.File("odd/bad.qpx", "not a playlist\r\n");
    tree.Folder("odd/folder.m3u");
    MakeFifo(tree.Root, "odd/fifo.m3u");
    fs::create_symlink("bad.qpx", fs::path(tree.Root) / "odd/link.qpx");
    fs::create_symlink("nothing.m3u", fs::path(tree.Root) / "odd/dangling.m3u");
    fs::create_directory_symlink("..", fs::path(tree.Root) / "odd/loop");
}

TEST(Jobs, SameRunOverEveryKindOfTree) {
    if (TargetIsWindows()) GTEST_SKIP() << "links and FIFOs are POSIX trees";
    TTempTree tree;
    for (const char* collection : {"examples", "samples"}) CopyCollection(tree.Root, collection, "");
    MakeDeepTree(tree);
    MakeWideTree(tree);
    MakeNeighbourTree(tree);
    MakeOddities(tree);
    tree.File("top.m3u", "examples/ay/Tetris.AY\nsamples/none.pt3\n");
    tree.File("top.qpx", QpxHeader() + "\r\nexamples\\ym\\Intro.ym\r\n");
    for (const std::vector<std::string>& arguments : Options) ExpectSameRuns(tree.Root, arguments, {"--jobs=8"}, "");
}

TEST(Jobs, EverySpellingAndCountIsTheDefaultRun) {
    TTempTree tree;
    CopyCollection(tree.Root, "samples", "");
    MakeWideTree(tree);
    ExpectSameRuns(tree.Root, {"/r", "/e", "."}, {"-j8", "-J5", "/j:2", "/J:3", "--jobs=64"}, "");
    TRun plain = tree.Run({"/r", "/e", "."});
    TRun one = tree.Run({"--jobs=1", "/r", "/e", "."});
    EXPECT_EQ(one.Output, plain.Output);
    EXPECT_EQ(one.Status, plain.Status);
}

// A playlist the workers may have read before it went is reported as the run without them
// reports it: the check opens it itself, and meets what is there by then.
TEST(Jobs, PlaylistRemovedAtItsOpening) {
    if (TargetIsWindows() || !CanMakeVanish())
        GTEST_SKIP() << "no way to remove a file at the moment it is opened here";
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("a.m3u", "t.pt3\n");
    tree.File("c.m3u", "t.pt3\n");
    tree.Folder("folder");
    MakeFifo(tree.Root, "fifo");
    for (const std::string& replacement : {std::string(), tree.Root + "/fifo", tree.Root + "/folder"}) {
        SCOPED_TRACE(replacement.empty() ? "removed" : "replaced by " + replacement);
        std::vector<TRun> runs;
        for (const char* jobs : {"--jobs=1", "--jobs=8"}) {
            fs::remove(tree.Root + "/b.m3u");
            tree.File("b.m3u", "t.pt3\n");
            TRunConditions conditions;
            conditions.VanishingPlaylist = tree.Root + "/b.m3u";
            conditions.ReplacedBy = replacement;
            conditions.TimeLimitSeconds = 120;
            runs.push_back(RunQpxlintUnder({jobs, "/a", "."}, tree.Root, conditions));
            EXPECT_FALSE(fs::is_regular_file(tree.Root + "/b.m3u")) << jobs << ": the playlist was never opened";
        }
        EXPECT_EQ(runs[1].Output, runs[0].Output);
        EXPECT_EQ(runs[1].Errors, runs[0].Errors);
        EXPECT_EQ(runs[1].Status, runs[0].Status);
        EXPECT_EQ(runs[0].Status, 217);
    }
}

// A system that starts only some of the threads asked for, or none: the run goes on with the
// workers it has and is the run without them.
TEST(Jobs, ThreadsTheSystemRefuses) {
    if (TargetIsWindows() || !CanMakeVanish()) GTEST_SKIP() << "no way to refuse threads here";
    TTempTree tree;
    CopyCollection(tree.Root, "samples", "");
    MakeWideTree(tree);
    MakeNeighbourTree(tree);
    const std::vector<std::string> arguments = {"/r", "/e", "."};
    TRun alone = RunQpxlint(With("--jobs=1", arguments), tree.Root);
    TTempTree logs;
    for (int started : {0, 3}) {
        SCOPED_TRACE(std::to_string(started) + " threads started");
        TRunConditions conditions;
        conditions.ThreadsStarted = started;
        conditions.ThreadsRefusedLog = logs.Root + "/refused-" + std::to_string(started);
        conditions.TimeLimitSeconds = 120;
        TRun ahead = RunQpxlintUnder(With("--jobs=8", arguments), tree.Root, conditions);
        EXPECT_EQ(ahead.Output, alone.Output);
        EXPECT_EQ(ahead.Errors, alone.Errors);
        EXPECT_EQ(ahead.Status, alone.Status);
        EXPECT_FALSE(ahead.TimedOut);
        EXPECT_FALSE(ahead.Signalled);
        // The workers are started one after another until the system refuses one (a
        // sanitizer's runtime may ask for a thread of its own as well).
        std::error_code error;
        EXPECT_GE(fs::file_size(conditions.ThreadsRefusedLog, error), 1u);
        EXPECT_FALSE(error);
    }
}

// Address space so short that the workers cannot all get what they need, at every limit in a
// range where the run without them still ends as it does: the workers keep within what the
// limit leaves the check, so that the run ends as the one without them, every time.
// Whether this suite, and so the program beside it, was built with a sanitizer, whose runtime
// reserves far more address space than the program and reports its own failure to get it.
bool BuiltWithSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

TEST(Jobs, WorkersShortOfMemory) {
    if (TargetIsWindows()) GTEST_SKIP() << "address-space limits are POSIX";
    if (BuiltWithSanitizer()) GTEST_SKIP() << "a sanitizer's runtime cannot start in so little address space";
    TTempTree tree;
    for (int i = 0; i < 60; ++i) {
        std::string folder = "d";  // built in steps: GCC 12 warns of a false overlap in "d" + ...
        folder += std::to_string(i) + "/";
        tree.Sized(folder + "t.pt3", 10);
        tree.File(folder + "a.m3u", "t.pt3\n");
        tree.File(folder + "s/b.m3u", "../t.pt3\nmissing.pt3\n");
    }
    const std::vector<std::string> arguments = {"/r", "/a", "."};
    const TRun alone = RunQpxlint(With("--jobs=1", arguments), tree.Root);
    int limitsTried = 0;
    for (int kib = 14336; kib <= 34816; kib += 1024) {
        TRunConditions conditions;
        conditions.AddressSpaceKiB = kib;
        // Below what the program needs to start, no run can show anything.
        const TRun shortAlone = RunQpxlintUnder(With("--jobs=1", arguments), tree.Root, conditions);
        if (shortAlone.Status != alone.Status || shortAlone.Output != alone.Output) continue;
        ++limitsTried;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const TRun ahead = RunQpxlintUnder(With("--jobs=64", arguments), tree.Root, conditions);
            const std::string where = std::to_string(kib) + " KiB, attempt " + std::to_string(attempt);
            EXPECT_FALSE(ahead.Signalled) << where << ": " << ahead.Errors;
            EXPECT_EQ(ahead.Status, alone.Status) << where;
            EXPECT_EQ(ahead.Output, alone.Output) << where;
            EXPECT_EQ(ahead.Errors, alone.Errors) << where;
        }
    }
    if (limitsTried == 0) GTEST_SKIP() << "the program cannot run in so little address space here";
}

// Descriptors so few that the check's own walk fills them: the workers take none of those it
// needs, whatever their number, and the run ends as the one without them, every time. The
// tree is deeper than the walk holds open, and its playlists name files in other folders.
TEST(Jobs, WorkersShortOfDescriptors) {
    if (TargetIsWindows()) GTEST_SKIP() << "descriptor limits are POSIX";
    TTempTree tree;
    MakeDeepTree(tree);
    MakeNeighbourTree(tree);
    MakeWideTree(tree);
    const std::vector<std::string> arguments = {"/r", "/e", "."};
    for (int most : {8, 12, 20, 40, 64}) {
        TRunConditions conditions;
        conditions.Descriptors = most;
        const TRun alone = RunQpxlintUnder(With("--jobs=1", arguments), tree.Root, conditions);
        for (const char* jobs : {"--jobs=8", "--jobs=64"})
            for (int attempt = 0; attempt < 3; ++attempt) {
                const TRun ahead = RunQpxlintUnder(With(jobs, arguments), tree.Root, conditions);
                const std::string where =
                    std::to_string(most) + " descriptors, " + jobs + ", attempt " + std::to_string(attempt);
                EXPECT_EQ(ahead.Status, alone.Status) << where;
                EXPECT_EQ(ahead.Output, alone.Output) << where;
                EXPECT_EQ(ahead.Errors, alone.Errors) << where;
            }
    }
}

std::string ReadSource(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A tree made from the fuzz seeds and the example collection by a seeded generator: folders at
// random depths under names in mixed case, the seeds as playlists of every extension, copies of
// the collection for their entries to find, tunes of the collection's names loose.
void MakeGeneratedTree(const std::string& root, unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&random](size_t count) { return static_cast<size_t>(random() % count); };
    std::vector<std::string> seeds;
    for (const auto& entry : fs::directory_iterator(fs::path(QPXLINT_SOURCE_DIR) / "fuzz/seeds"))
        seeds.push_back(ReadSource(entry.path()));
    std::sort(seeds.begin(), seeds.end());
    const char* const tunes[] = {"Crystal.fxm", "Night_Drive.PT3", "Intro.ym", "Tetris.AY", "Dizzy_Dance.psg"};
    const char* const extensions[] = {".qpx", ".m3u", ".QPX", ".M3u", ".m3u8", ".txt"};
    std::vector<std::string> folders = {""};
    size_t count = 8 + pick(30);
    for (size_t i = 0; i < count; ++i) {
        std::string name = std::string(1, static_cast<char>((pick(2) == 0 ? 'a' : 'A') + pick(26))) + std::to_string(i);
        folders.push_back(folders[pick(folders.size())] + name + "/");
        MakeFolder(root, folders.back());
    }
    for (size_t i = 0, copies = 1 + pick(3); i < copies; ++i)
        CopyCollection(root, "examples", folders[pick(folders.size())]);
    for (size_t i = 0, playlists = 10 + pick(40); i < playlists; ++i) {
        std::string name = folders[pick(folders.size())] + "list" + std::to_string(i) + extensions[pick(6)];
        WriteFile(root, name, seeds[pick(seeds.size())]);
    }
    for (size_t i = 0, loose = pick(20); i < loose; ++i)
        WriteSized(root, folders[pick(folders.size())] + tunes[pick(5)], pick(3) == 0 ? 0 : 1 + pick(5000));
}

TEST(Jobs, SameRunOverGeneratedTrees) {
    const std::vector<std::vector<std::string>> options = {
        {"/r", "/e", "/w", "."}, {"/r", "/a", "/x", "."}, {"/r", "--json", "/e", "."}};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        TTempTree tree;
        MakeGeneratedTree(tree.Root, seed);
        for (const std::vector<std::string>& arguments : options)
            ExpectSameRuns(tree.Root, arguments, {"--jobs=8", "--jobs=64"}, "seed " + std::to_string(seed) + ": ");
    }
}

}  // namespace
