// The command line, the target test and the folder walk.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

std::string Usage() {
    return Lines({"  Usage:", " qpxlint [/r] [foldername]", "  or", " qpxlint [/r] [filename]", "",
                  "/r - recurse subfolders", "Wildcards are allowed in names."});
}

const char NoErrors[] = "No errors";

TEST(CommandLine, WrongArgumentsShowTheUsage) {
    TTempTree tree;
    const std::vector<std::vector<std::string>> cases = {
        {},                // none
        {"a", "b"},        // two, the first not the switch
        {"/r", "a", "b"},  // three
        {"/z", "."},       // an unknown switch ("/x" is one now)
    };
    for (const auto& arguments : cases) {
        TRun run = tree.Run(arguments);
        EXPECT_EQ(run.Output, Banner() + Usage()) << arguments.size() << " arguments";
        EXPECT_EQ(run.Status, 1);
    }
}

TEST(CommandLine, MissingTargetGivesTheSystemText) {
    TTempTree tree;
    struct TCase {
        std::vector<std::string> Arguments;
        TMissing Kind;
    };
    const TCase cases[] = {
        {{"nothere"}, MsName},
        {{"/r"}, MsName},
        {{"-R", "nothere"}, MsName},
        {{""}, MsFolder},  // no name at all
        {{"nothere/list.m3u"}, MsFolder},
    };
    for (const TCase& row : cases) {
        TRun run = tree.Run(row.Arguments);
        EXPECT_EQ(run.Output, Banner() + MissingText(row.Kind) + Lines({""})) << row.Arguments.back();
        EXPECT_EQ(run.Status, 1);
    }
}

TEST(Target, FileWithAnotherExtensionFindsNothing) {
    TTempTree tree;
    tree.File("notes.txt", "a.pt3\n");
    TRun run = tree.Run({"notes.txt"});
    EXPECT_EQ(run.Output, Banner() + Lines({"No files are found"}));
    EXPECT_EQ(run.Status, 0);
}

TEST(Target, EmptyFolderFindsNothing) {
    TTempTree tree;
    TRun run = tree.Run({"/r", "."});
    EXPECT_EQ(run.Output, Banner() + Lines({"No files are found"}));
    EXPECT_EQ(run.Status, 0);
}

// Each target names the same playlist in another way; the progress line always shows its
// absolute path.
TEST(Target, FormsOfTheSameTarget) {
    TTempTree tree;
    tree.Sized("sub/tune.pt3", 10);
    tree.File("sub/list.m3u", "tune.pt3\n");
    const std::vector<std::vector<std::string>> cases = {
        {"sub"},       {"sub/"},       {"./sub/../sub"}, {"sub/list.m3u"},  {"/r", "sub/list.m3u"},
        {"sub/*.m3u"}, {"sub/l?st.*"}, {"sub/*.*"},      {"sub\\list.m3u"}, {tree.Root + "/sub"},
    };
    for (const auto& arguments : cases) {
        TRun run = tree.Run(arguments);
        EXPECT_EQ(run.Output, Banner() + tree.Progress("sub/list.m3u") + Lines({NoErrors})) << arguments.back();
        EXPECT_EQ(run.Status, 0) << arguments.back();
    }
}

TEST(Target, WildcardInTheWorkingFolder) {
    TTempTree tree;
    tree.Sized("tune.pt3", 10);
    tree.File("a.m3u", "tune.pt3\n");
    tree.File("b.qpx", QpxHeader() + "\ntune.pt3\n");
    TRun run = tree.Run({"*.M3U"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("a.m3u") + Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);
}

TEST(Walk, OnlyNonEmptyPlaylistsByExtensionInAnyCase) {
    TTempTree tree;
    tree.Sized("tune.pt3", 10);
    tree.File("LIST.Qpx", QpxHeader() + "\ntune.pt3\n");
    tree.File("b.M3u", "tune.pt3\n");
    tree.File("empty.m3u", "");
    tree.File(".qpx", "garbage\n");  // no extension
    tree.File("c.m3u.txt", "garbage\n");
    tree.File("d.m3", "garbage\n");
    tree.Folder("folder.qpx");  // a folder is never a playlist
    TRun run = tree.Run({"."});
    EXPECT_EQ(run.Output,
              Banner() + tree.Progress("b.M3u") + Lines({NoErrors}) + tree.Progress("LIST.Qpx") + Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);
}

// Names are visited in the order of their upper-cased forms; with /r a subfolder is finished
// before the next entry of its parent.
TEST(Walk, RecursionIsDepthFirstInNameOrder) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    for (const char* name : {"b.m3u", "A/z.m3u", "A/a.m3u", "a.m3u", "C/D/x.m3u", "C/c.m3u", "_.m3u"})
        tree.File(name, std::string(name).find('/') == std::string::npos ? "t.pt3\n" : "../t.pt3\n");
    tree.File("C/D/x.m3u", "../../t.pt3\n");
    std::string progress;
    // "A" sorts before "A.M3U", and "_" after every letter.
    for (const char* name : {"A/a.m3u", "A/z.m3u", "a.m3u", "b.m3u", "C/c.m3u", "C/D/x.m3u", "_.m3u"})
        progress += tree.Progress(name) + Lines({NoErrors});
    TRun run = tree.Run({"/r", "."});
    EXPECT_EQ(run.Output, Banner() + progress);
    EXPECT_EQ(run.Status, 0);

    TRun flat = tree.Run({"."});
    EXPECT_EQ(flat.Output, Banner() + tree.Progress("a.m3u") + Lines({NoErrors}) + tree.Progress("b.m3u") +
                               Lines({NoErrors}) + tree.Progress("_.m3u") + Lines({NoErrors}));
}

TEST(Walk, FirstFailingPlaylistEndsTheRun) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("a.m3u", "t.pt3\n");
    tree.File("b.m3u", "t.pt3\nmissing.pt3\n");
    tree.File("c.m3u", "t.pt3\n");
    TRun run = tree.Run({"."});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("a.m3u") + Lines({NoErrors}) + tree.Progress("b.m3u") +
                              Report(2, "File not found"));
    EXPECT_EQ(run.Status, 5);
}

// Entries resolve against the playlist's own folder, not the folder the run started in.
TEST(Walk, EntriesResolveAgainstThePlaylistsFolder) {
    TTempTree tree;
    tree.Sized("music/deep/t.pt3", 10);
    tree.File("music/deep/list.m3u", "t.pt3\n");
    tree.File("music/up.m3u", "deep/t.pt3\n");
    tree.File("music/Best of 1986.m3u", "deep\\t.pt3\n");
    TRun run = tree.Run({"-r", "music"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("music/Best of 1986.m3u") + Lines({NoErrors}) +
                              tree.Progress("music/deep/list.m3u") + Lines({NoErrors}) + tree.Progress("music/up.m3u") +
                              Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);
}

// A colon inside a POSIX name is an ordinary character: the playlist is checked from its own
// folder. Windows names cannot hold one.
TEST(Walk, ColonInsideAPlaylistNameIsPartOfTheName) {
    if (TargetIsWindows()) GTEST_SKIP() << "Windows names cannot hold a colon";
    TTempTree tree;
    tree.Sized("music/deep/t.pt3", 10);
    tree.File("music/Best of: 1986.m3u", "deep\\t.pt3\n");
    TRun run = tree.Run({"music"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("music/Best of: 1986.m3u") + Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);
}

TEST(Walk, SubfolderNamedLikeTheMaskIsEnteredWithAFileTarget) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("x.m3u/x.m3u", "../t.pt3\n");
    TRun run = tree.Run({"/r", "*.m3u"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("x.m3u/x.m3u") + Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);
}

// A name spelled in another case is looked up in the listing of the playlist's own folder,
// also when the previous playlist, in another folder, needed the same lookup.
TEST(Walk, CaseFoldedNamesInSuccessivePlaylistFolders) {
    TTempTree tree;
    tree.Sized("a/tune.pt3", 10);
    tree.File("a/x.m3u", "TUNE.PT3\n");
    tree.Sized("b/other.pt3", 10);
    tree.File("b/y.m3u", "Other.Pt3\n");
    TRun run = tree.Run({"/r", "."});
    EXPECT_EQ(run.Output,
              Banner() + tree.Progress("a/x.m3u") + Lines({NoErrors}) + tree.Progress("b/y.m3u") + Lines({NoErrors}));
    EXPECT_EQ(run.Status, 0);
}

}  // namespace
