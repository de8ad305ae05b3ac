// Names at the platform's edges: deep trees, letter case, the walk's order of names beyond
// ASCII, and the forms a target can take.
#include "harness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const char NoErrors[] = "No errors";

// Deep archives: the playlists and the files they name lie below a folder whose absolute path
// is longer than the 260 characters of the classic Windows limit. Every path is printed as the
// walk built it, and relative names climb and descend through the deep folders.
TEST(Names, TreeDeeperThanTheClassicPathLimit) {
    TTempTree tree;
    std::string deep = "archive";
    for (int level = 0; level < 5; ++level) deep += "/level_" + std::to_string(level) + "_" + std::string(50, 'x');
    ASSERT_GT(Shown(tree.Root, deep).size(), 300u);
    tree.Sized(deep + "/tune.pt3", 100);
    tree.Sized(deep + "/more/song.stc", 10);
    tree.File(deep + "/deep.m3u", "tune.pt3\nmore\\song.stc\n");
    tree.File(deep + "/more/up.qpx", QpxHeader() + "\n..\\tune.pt3\n<\nOffset=16\nLength=84\n>\n");
    tree.File("top.m3u", deep + "/tune.pt3\n" + deep + "\\more\\SONG.STC\n");
    TRun run = tree.Run({"/r", "."});
    EXPECT_EQ(run.Output, Banner() + tree.Progress(deep + "/deep.m3u") + Lines({NoErrors}) +
                              tree.Progress(deep + "/more/up.qpx") + Lines({NoErrors}) + tree.Progress("top.m3u") +
                              Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);

    TRun direct = tree.Run({Shown(tree.Root, deep + "/more/up.qpx")});
    EXPECT_EQ(direct.Output, Banner() + tree.Progress(deep + "/more/up.qpx") + Lines({NoErrors}));
    EXPECT_EQ(direct.Status, 0);

    // The size rule reads the size of the deep file: 16 + 100 is not 100.
    tree.File(deep + "/more/up.qpx", QpxHeader() + "\n..\\tune.pt3\n<\nOffset=16\n>\n");
    TRun failing = tree.Run({Shown(tree.Root, deep + "/more")});
    EXPECT_EQ(failing.Output, Banner() + tree.Progress(deep + "/more/up.qpx") + Report(5, "Strange offset+size"));
    EXPECT_EQ(failing.Status, 8);
}

// Playlists are written where names match in any letter case.
TEST(Names, EntriesMatchInAnyLetterCase) {
    TTempTree tree;
    tree.Sized("tune.pt3", 10);
    tree.Sized("Sub/Song.stc", 20);
    tree.File("list.qpx", QpxHeader() + "\nTUNE.PT3\nsub\\SONG.STC\nSUB/song.STC\n<\nLength=20\n>\n");
    TRun run = tree.Run({"list.qpx"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("list.qpx") + Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);
}

// Two names that differ only in letter case are two files on POSIX; the exact spelling wins,
// and among folded matches the first in the walk's order.
TEST(Names, ExactSpellingWinsOverAFoldedMatch) {
    if (TargetIsWindows()) GTEST_SKIP() << "Windows names that differ only in case are one name";
    TTempTree tree;
    tree.Sized("Tune.pt3", 20);
    tree.Sized("tune.pt3", 10);
    tree.File("list.qpx", QpxHeader() +
                              "\ntune.pt3\n<\nLength=10\n>\nTune.pt3\n<\nLength=20\n>\n"
                              "TUNE.PT3\n<\nLength=20\n>\n");
    TRun run = tree.Run({"list.qpx"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("list.qpx") + Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);
}

// On Windows the target, too, is found in any letter case; the path is printed as typed, with
// the name the directory search gives.
TEST(Names, TargetInAnyLetterCaseOnWindows) {
    if (!TargetIsWindows()) GTEST_SKIP() << "POSIX takes the target exactly as typed";
    TTempTree tree;
    tree.Sized("sub/t.pt3", 10);
    tree.File("sub/list.m3u", "t.pt3\n");
    TRun folder = tree.Run({"SUB"});
    EXPECT_EQ(folder.Output, Banner() + tree.Progress("SUB/list.m3u") + Lines({NoErrors}));
    EXPECT_EQ(folder.Status, 0);
    TRun file = tree.Run({"sub/LIST.M3U"});
    EXPECT_EQ(file.Output, Banner() + tree.Progress("sub/list.m3u") + Lines({NoErrors}));
    EXPECT_EQ(file.Status, 0);
}

// Windows drops the trailing dots and spaces of a name's last part when it looks the name up:
// the target is tested, walked and printed in that one spelling, so that a file target is
// found by its search as by its test, and every printed path names its file when copied back.
TEST(Names, TargetWithTrailingDotsAndSpacesOnWindows) {
    if (!TargetIsWindows()) GTEST_SKIP() << "POSIX takes a trailing dot or space as a byte of the name";
    TTempTree tree;
    tree.File("m/e.m3u", "missing.pt3\n");
    tree.File("m/sub/f.m3u", "missing.pt3\n");
    const std::string missing = Outcome(1, &FileNotFound);
    const struct {
        const char* Target;
        const char* Checked;
    } cases[] = {
        {"m\\e.m3u ", "m/e.m3u"}, {"m\\e.m3u.", "m/e.m3u"},   {"m\\e.m3u . ", "m/e.m3u"},
        {"m\\*.m3u ", "m/e.m3u"}, {"m ", "m/e.m3u"},          {"m.", "m/e.m3u"},
        {"m..", "m/e.m3u"},       {"m\\sub ", "m/sub/f.m3u"}, {"m\\sub. .", "m/sub/f.m3u"},
    };
    for (const auto& c : cases) {
        TRun run = tree.Run({c.Target});
        EXPECT_EQ(run.Output, Banner() + tree.Progress(c.Checked) + missing) << "[" << c.Target << "]";
        EXPECT_EQ(run.Status, FileNotFound.Status) << "[" << c.Target << "]";
        EXPECT_EQ(run.Errors, "") << "[" << c.Target << "]";
    }
    // A folder named only by the dots after it: the folder before them.
    TRun dots = tree.Run({"m\\sub\\. "});
    EXPECT_EQ(dots.Output, Banner() + tree.Progress("m/sub/f.m3u") + missing);
}

// The walk's order for names beyond ASCII is the platform's: POSIX folds only ASCII letters
// and compares bytes; Windows folds every letter.
TEST(Names, WalkOrderOfNamesBeyondAscii) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    const std::vector<std::string> names = {"Бета.m3u", "альфа.m3u", "b.m3u", "Z.m3u", "ä.m3u", "Ä2.m3u", "_.m3u"};
    for (const std::string& name : names) tree.File(name, "t.pt3\n");
    std::string expected = Banner();
    for (const std::string& name : InWalkOrder(names)) expected += tree.Progress(name) + Lines({NoErrors});
    TRun run = tree.Run({"."});
    EXPECT_EQ(run.Output, expected);
    EXPECT_EQ(run.Status, 0);
}

// Names beyond ASCII reach the system intact from the command line and from the walk; the
// progress line shows them as the output's encoding can.
TEST(Names, TargetBeyondAscii) {
    TTempTree tree;
    tree.Sized("Сборник/Мелодия.pt3", 10);
    tree.File("Сборник/список.qpx", QpxHeader('6') + "\nМелодия.pt3\n");
    TRun run = tree.Run({"Сборник"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("Сборник/список.qpx") + Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);
}

// M3U playlists are in the ANSI code page, Windows-1252 for the harness's runs on both
// platforms. A byte the code page leaves undefined (0x81) becomes U+FFFD on both, although
// Windows itself would make it the control character U+0081.
TEST(Names, AnsiPlaylistInTheDefaultCodePage) {
    TTempTree tree;
    tree.Sized("café.pt3", 10);
    tree.Sized("x\xEF\xBF\xBD.pt3", 10);
    tree.File("list.m3u", "caf\xE9.pt3\nx\x81.pt3\n");
    TRun run = tree.Run({"list.m3u"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("list.m3u") + Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);
}

// A link back to a folder the walk is inside is not followed again, so the walk ends.
TEST(Names, LinkCycleEndsTheDescent) {
    TTempTree tree;
    tree.Sized("music/a/t.pt3", 10);
    tree.File("music/a/list.m3u", "t.pt3\n");
    std::filesystem::create_directory_symlink("..", tree.Root + "/music/a/loop");
    TRun run = tree.Run({"/r", "music"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("music/a/list.m3u") + Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);
}

// An absolute target in the form the program itself prints paths.
TEST(Names, AbsoluteTargetInTheProgramsOwnForm) {
    TTempTree tree;
    tree.Sized("sub/t.pt3", 10);
    tree.File("sub/list.m3u", "t.pt3\n");
    const std::string folder = Shown(tree.Root, "sub");
    const std::vector<std::vector<std::string>> cases = {
        {folder},
        {"/r", folder + Shown("", "")},
        {Shown(tree.Root, "sub/list.m3u")},
        {Shown(tree.Root, "sub/*.m3u")},
    };
    for (const auto& arguments : cases) {
        TRun run = tree.Run(arguments);
        EXPECT_EQ(run.Output, Banner() + tree.Progress("sub/list.m3u") + Lines({NoErrors})) << arguments.back();
        EXPECT_EQ(run.Status, 0) << arguments.back();
    }
}

// A drive-relative target ('Z:sub') is taken against the working directory of its drive, a
// target that starts with one backslash against the working drive's root.
TEST(Names, DriveRelativeTargetsOnWindows) {
    if (!TargetIsWindows()) GTEST_SKIP() << "POSIX has no drives";
    TTempTree tree;
    tree.Sized("sub/t.pt3", 10);
    tree.File("sub/list.m3u", "t.pt3\n");
    const std::string root = TargetPath(tree.Root);
    const std::string drive = root.substr(0, 2);
    const std::vector<std::string> cases = {drive + "sub", drive + "sub\\list.m3u", root.substr(2) + "\\sub",
                                            root.substr(2) + "\\sub\\l*.m3u"};
    for (const std::string& target : cases) {
        TRun run = tree.Run({target});
        EXPECT_EQ(run.Output, Banner() + tree.Progress("sub/list.m3u") + Lines({NoErrors})) << target;
        EXPECT_EQ(run.Status, 0) << target;
    }
}

}  // namespace
