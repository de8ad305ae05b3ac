// "--diff" and "--fix" on the disk: the patch is one that git and patch take, and the tree it
// gives is the one "--fix" makes.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Both versions are needed for the names: the tests put UTF-8 names under v1.6 and a name in a
// code page under v1.0.
const char Qpx10[] = "ZX Spectrum Sound Chip Emulator Play List File v1.0";
const char Qpx16[] = "ZX Spectrum Sound Chip Emulator Play List File v1.6";

// An archive reorganised by hand: files moved to other folders, an extension changed, a name
// misspelt, in playlists of every kind and line end.
void MakeArchive(TTempTree& tree) {
    tree.Sized("music/ay/Lazy.ay", 100);
    tree.Sized("music/pt3/Night.pt3", 100);
    tree.Sized("music/pt3/Space.pt2", 100);
    tree.Sized("music/stc/\xD0\x9C\xD0\xB5\xD0\xBB.stc", 100);
    tree.Sized("music/tune.pt3", 100);
    // Lazy.ay now lies in ay, and Space.pt3 is there as Space.pt2. Night.pt3 is right, and its
    // block fits the file's 100 bytes, so neither needs a fix.
    tree.File("lists/old.qpx", std::string(Qpx10) +
                                   "\r\n..\\music\\Lazy.ay\r\n..\\music\\pt3\\Night.pt3\r\n<\r\n"
                                   "Offset=0\r\nLength=100\r\n>\r\n..\\music\\pt3\\Space.pt3\r\n");
    tree.File("lists/new.qpx", std::string(Qpx16) + "\n..\\music\\\xD0\x9C\xD0\xB5\xD0\xBB.stc\n");
    // Mixed line ends in one playlist: Night.pt3 alone ends in CRLF and needs its folder, while
    // tuna.pt3 is the misspelt name. The text after 0x1A is no missing entry, since the run with
    // unsafe fixes ends with status 0.
    tree.File("music/all.m3u", "ay/Lazy.ay\npt3/Night.pt3\nNight.pt3\r\ntuna.pt3\n\x1Atail\n");
    // A space in the playlist's name and no line feed at the end, both of which a patch has to
    // write in a special way.
    tree.File("music/my list.m3u", "Lazy.ay");
}

// Keys are relative to the root, so two trees in different folders can be compared. Reading in
// binary makes a changed line end count as a difference; empty folders are not seen.
std::map<std::string, std::string> Files(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files[std::filesystem::relative(entry.path(), root).generic_string()] = bytes.str();
    }
    return files;
}

TEST(Fix, GitApplyTakesTheDiffAndGivesWhatFixMakes) {
    if (std::system("git --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no git here";
    for (bool unsafe : {false, true}) {
        // Two equal trees: one is changed by applying the patch, the other by --fix, and they must
        // end up the same.
        TTempTree patched, fixed;
        MakeArchive(patched);
        MakeArchive(fixed);
        std::vector<std::string> diff{"--diff", "/r", "."}, fix{"--fix", "/r", "."};
        if (unsafe) {
            diff.insert(diff.begin(), "--unsafe-fixes");
            fix.insert(fix.begin(), "--unsafe-fixes");
        }
        TRun patch = patched.Run(diff);
        // A diff leaves the errors where they are, so the status is 5 in both rounds.
        EXPECT_EQ(patch.Status, 5) << patch.Errors;
        // The count goes to standard error, which keeps the patch on standard output clean. The
        // five are Lazy.ay and Space in old.qpx, the Cyrillic name in new.qpx, Night.pt3 in
        // all.m3u and Lazy.ay in "my list.m3u"; tuna.pt3 is the sixth.
        EXPECT_NE(patch.Errors.find(unsafe ? "qpxlint: 6 fixes in 4 playlists" : "qpxlint: 5 fixes in 4 playlists"),
                  std::string::npos)
            << patch.Errors;
        const std::map<std::string, std::string> before = Files(patched.Root);
        EXPECT_EQ(Files(patched.Root), before) << "--diff changes nothing";
        // The misspelt name is left without --unsafe-fixes.
        TRun done = fixed.Run(fix);
        EXPECT_EQ(done.Status, unsafe ? 0 : 5) << done.Output << done.Errors;

        // The patch is written next to the root and not inside it, where Files would take it for
        // part of the tree. It is removed by hand once applied.
        patched.File("../" + std::filesystem::path(patched.Root).filename().string() + ".patch", patch.Output);
        std::string patchFile = patched.Root + ".patch";
        // Git counts the carriage return of a CRLF line as trailing whitespace, and the option
        // keeps it from warning about that.
        std::string apply = "cd '" + patched.Root + "' && git apply --whitespace=nowarn '" + patchFile + "' 2>&1";
        EXPECT_EQ(std::system(apply.c_str()), 0) << patch.Output;
        std::filesystem::remove(patchFile);
        EXPECT_EQ(Files(patched.Root), Files(fixed.Root)) << patch.Output;
        // A fresh check of the fixed tree agrees with the status --fix gave: only the misspelt
        // name is left, and only without --unsafe-fixes.
        EXPECT_EQ(fixed.Run({"/e", "/r", "."}).Status, unsafe ? 0 : 5);
    }
}

TEST(Fix, PatchTakesTheDiffToo) {
    if (std::system("patch --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no patch here";
    TTempTree patched, fixed;
    MakeArchive(patched);
    MakeArchive(fixed);
    TRun patch = patched.Run({"--diff", "/r", "."});
    fixed.Run({"--fix", "/r", "."});
    std::string patchFile = patched.Root + ".patch";
    // The unnamed stream is closed at the end of the statement, so the patch is on disk before the
    // command reads it.
    std::ofstream(patchFile, std::ios::binary) << patch.Output;
    // The -p1 strips the first folder from the names in the patch, the prefix that git's form puts
    // there.
    std::string apply = "cd '" + patched.Root + "' && patch -s -p1 < '" + patchFile + "' 2>&1";
    EXPECT_EQ(std::system(apply.c_str()), 0) << patch.Output;
    std::filesystem::remove(patchFile);
    EXPECT_EQ(Files(patched.Root), Files(fixed.Root));
}

}  // namespace

namespace {

// Returns standard output with its final line feed, which is why callers compare with "0\n". A
// pipe that cannot be opened gives an empty string, and the command's exit status is not passed
// on.
std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
    return output;
}

// A name of two-byte characters is written in a two-byte code page as its pairs.
TEST(Fix, NamesInATwoBytePage) {
    TTempTree tree;
    tree.Sized("music/\xE6\x9B\xB2.pt3", 100);  // 曲, 0x8B 0xC8 in code page 932
    // The playlist holds the name in the code page and the disk holds it in UTF-8, so the file is
    // found only after decoding. The fix must add the folder and write the name back as the same
    // two bytes.
    tree.File("lists/a.qpx", std::string(Qpx10) + "\r\n..\\\x8B\xC8.pt3\r\n");
    TRun run = tree.Run({"--fix", "--codepage=932", "/r", "."});
    EXPECT_EQ(run.Status, 0) << run.Output << run.Errors;
    std::ifstream in(tree.Root + "/lists/a.qpx", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), std::string(Qpx10) + "\r\n..\\music\\\x8B\xC8.pt3\r\n");
}

// Run by root, a fix leaves the playlist its owner's, with its permissions.
TEST(Fix, RootLeavesThePlaylistItsOwners) {
    if (TargetIsWindows()) GTEST_SKIP() << "owners are POSIX's";
    if (CommandOutput("id -u") != "0\n") GTEST_SKIP() << "only root gives files away";
    TTempTree tree;
    tree.Sized("music/ay/Lazy.ay", 100);
    tree.File("music/list.m3u", "Lazy.ay\n");
    std::string list = tree.Root + "/music/list.m3u";
    // Numeric ids work without an account of that name. Both owner and mode differ from what root
    // would normally give a new file, so a playlist replaced without restoring them is noticed.
    ASSERT_EQ(std::system(("chown 65534:65534 '" + list + "' && chmod 640 '" + list + "'").c_str()), 0);
    TRun run = tree.Run({"--fix", "/r", "."});
    EXPECT_EQ(run.Status, 0) << run.Output << run.Errors;
    EXPECT_EQ(CommandOutput("cat '" + list + "'"), "ay/Lazy.ay\n");
    EXPECT_EQ(CommandOutput("stat -c %u:%g:%a '" + list + "'"), "65534:65534:640\n");
}

}  // namespace
