// The run over the platform in memory, where every failure of the system can be made to
// happen: each must reach the error stream and a status that does not claim success.
#include "run_fake.h"

#include "../files/filefacts.h"
#include "../files/listings.h"
#include "../platform/memory.h"
#include "folderwalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char Banner[] = "Playlist Files Checker\nSupported QPX (v1.0-1.6) and M3U (only filenames)\n\n";

std::string Checked(const std::string& path, const std::string& outcome = "No errors") {
    return "Analizing " + path + "...\n" + outcome + "\n";
}

std::string NotFound(int line) {
    return "Error in line " + std::to_string(line) + ": File not found.\nAnalizing is stopped.\n";
}

// Empty playlists are passed over unseen, told by their opening where the listing gives no
// size, or by a look at them where they cannot be opened.
TEST(RunOverFake, EmptyPlaylistsArePassedOver) {
    for (bool readable : {true, false}) {
        FakeReset();
        FakeSizedFile("/m/t.pt3", 10);
        FakeFile("/m/a.m3u", "t.pt3\n");
        FakeFile("/m/b.m3u", "");
        if (!readable) FakeFail(FcOpenFile, "/m/b.m3u", EACCES);
        TFakeResult run = RunFake({"/a", "/m"});
        EXPECT_EQ(run.Output, Banner + Checked("/m/a.m3u") + "Checked 1 playlists: 0 with errors\n") << readable;
        EXPECT_EQ(run.Errors, "") << readable;
        EXPECT_EQ(run.Status, 0) << readable;
    }
}

// Hints look inside their own target: with several targets, a file under one is no hint for a
// playlist of another, however its name matches.
TEST(RunOverFake, HintsOfOneTargetStayInIt) {
    FakeReset();
    FakeSizedFile("/a/sub/song.pt3", 10);
    FakeFile("/a/list.m3u", "sub/song.pt3\n");
    FakeFile("/b/list.m3u", "song.pt3\n");
    FakeSizedFile("/b/other/tune.pt3", 10);
    FakeFile("/c/list.m3u", "tune.pt3\n");
    FakeSizedFile("/c/deep/tune.pt3", 10);
    TFakeResult run = RunFake({"/e", "/r", "--", "/a", "/b", "/c"});
    EXPECT_EQ(
        run.Output,
        Banner + Checked("/a/list.m3u") + Checked("/b/list.m3u", "Error in line 1: File not found.\nErrors found: 1") +
            Checked("/c/list.m3u", "Error in line 1: File not found.\nDid you mean: deep/tune.pt3\nErrors found: 1") +
            "Checked 3 playlists: 2 with errors, 2 errors\n");
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(run.Status, 5);
}

// A collection whose listings are trusted: its folders last changed well before the run.
void Collection() {
    FakeReset();
    FakeSizedFile("/m/t.pt3", 10);
    FakeFile("/m/a.m3u", "t.pt3\n");
    FakeFile("/m/b.m3u", "t.pt3\n");
    FakeFile("/m/c.m3u", "t.pt3\n");
    FakeFile("/m/sub/d.m3u", "../t.pt3\n");
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
}

// Each row: a failure made at one call for one name, and the whole outcome of '/r /m'.
struct TFailureCase {
    const char* Why;
    TFakeCall Call;
    const char* Path;
    int Code;
    int After;
    std::string Output;
    std::string Errors;
    int Status;
    bool OpenFailsToo = false;  // PlatformOpenFile fails for the path as well
};

TEST(RunOverFake, FailuresOfTheWalkAreSaidAndNeverEndInSuccess) {
    const std::string all = Checked("/m/a.m3u") + Checked("/m/b.m3u") + Checked("/m/c.m3u") + Checked("/m/sub/d.m3u");
    const TFailureCase cases[] = {
        {"a folder read that fails part way: what was read is walked, the rest is not, and it is said", FcReadFolder,
         "/m", EIO, 2, Checked("/m/a.m3u") + Checked("/m/b.m3u"), "qpxlint: /m: Input/output error\n", 217},
        {"a subfolder the system denies is skipped, said, and changes no status", FcOpenFolder, "/m/sub", EACCES, 0,
         Checked("/m/a.m3u") + Checked("/m/b.m3u") + Checked("/m/c.m3u"), "qpxlint: /m/sub: Permission denied\n", 0},
        {"running out of descriptors is a failure, not an unreadable folder", FcOpenFolder, "/m/sub", EMFILE, 0,
         Checked("/m/a.m3u") + Checked("/m/b.m3u") + Checked("/m/c.m3u"), "qpxlint: /m/sub: Too many open files\n",
         217},
        {"a subfolder whose entries cannot be read", FcReadFolder, "/m/sub", ENOMEM, 0,
         Checked("/m/a.m3u") + Checked("/m/b.m3u") + Checked("/m/c.m3u"), "qpxlint: /m/sub: Cannot allocate memory\n",
         217},
        {"a playlist that can be neither opened nor looked at is no empty playlist", FcQueryName, "/m/b.m3u", EACCES, 0,
         Checked("/m/a.m3u") + Checked("/m/c.m3u") + Checked("/m/sub/d.m3u"), "qpxlint: /m/b.m3u: Permission denied\n",
         217, true},
        {"a read that fails after a short one, before the size the open found, is no end of the playlist", FcReadFile,
         "/m/b.m3u", EIO, 3, Checked("/m/a.m3u") + "Analizing /m/b.m3u...\n", "qpxlint: /m/b.m3u: Input/output error\n",
         217},
        {"a playlist that cannot be opened ends the run after its progress line", FcOpenFile, "/m/b.m3u", EACCES, 0,
         Checked("/m/a.m3u") + "Analizing /m/b.m3u...\n", "qpxlint: /m/b.m3u: Permission denied\n", 217},
        {"a link the walk cannot follow may be a folder: its failure is said", FcQueryName, "/x/linked", EIO, 0, all,
         "qpxlint: /m/zlink: Input/output error\n", 217},
        {"a link into a folder the system denies: said, no change of status", FcQueryName, "/x/linked", EACCES, 0, all,
         "qpxlint: /m/zlink: Permission denied\n", 0},
        {"the target cannot be listed: the system's message, as for a target that is not there, and the target",
         FcReadFolder, "/m", EACCES, 0, "Permission denied\n\n", "qpxlint: /m: Permission denied\n", 1},
        {"no failure", FcWrite, "/nothing", EIO, 0, all, "", 0},
    };
    for (const TFailureCase& c : cases) {
        Collection();
        FakeFolder("/x/linked");
        FakeLink("/m/zlink", "/x/linked");
        FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
        FakeFail(c.Call, c.Path, c.Code, c.After);
        if (c.OpenFailsToo) FakeFail(FcOpenFile, c.Path, c.Code);
        TFakeResult run = RunFake({"/r", "/m"});
        EXPECT_EQ(run.Output, Banner + c.Output) << c.Why;
        EXPECT_EQ(run.Errors, c.Errors) << c.Why;
        EXPECT_EQ(run.Status, c.Status) << c.Why;
    }
}

// JSON's summary with its version's value as V: the version is the build's.
std::string WithoutVersion(const std::string& output) {
    const std::string key = "\"version\":";
    size_t at = output.find(key);
    if (at == std::string::npos) return output;
    size_t value = at + key.size();
    size_t end = output.find('"', value + 1);
    return output.substr(0, value) + "V" + output.substr(end + 1);
}

// A playlist that cannot be read ends every kind of run where it stands, with status 217 and
// its one line on the error stream: findings made before the failure stand, but none from the
// bytes read before it is judged after it, and no closing line follows, whatever keep-going
// and every-error mode would do next; JSON's summary alone closes the stream, with the status.
TEST(RunOverFake, UnreadablePlaylistEndsEveryKindOfRun) {
    // The first 20 bytes are read, the next read fails: the lines up to the second are whole,
    // and the second is judged only once the third, cut by the failure, is read.
    const std::string reported = "gone.pt3\nt.pt3\n" + std::string(300, '/') + "gone.pt3\n";
    const std::string clean = "t.pt3\ngone.pt3\n" + std::string(300, '/') + "gone.pt3\n";
    const std::string progress = Banner + Checked("/m/a.m3u") + "Analizing /m/b.m3u...\n";
    const struct {
        std::vector<std::string> Arguments;
        std::string Playlist;
        std::string Output;
    } cases[] = {
        {{"/m"}, clean, progress},
        {{"/a", "/m"}, clean, progress},
        {{"/e", "/w", "/m"}, reported, progress + "Error in line 1: File not found.\n"},
        {{"/g", "/e", "/m"}, reported, "/m/b.m3u:1: File not found\n"},
        {{"--json", "/e", "/m"},
         reported,
         "{\"path\":\"/m/b.m3u\",\"line\":1,\"severity\":\"error\",\"kind\":\"file-not-found\",\"status\":5,"
         "\"message\":\"File not found\",\"entry\":\"gone.pt3\",\"resolved\":\"/m/gone.pt3\"}\n"
         "{\"kind\":\"summary\",\"playlists\":2,\"with_errors\":1,\"errors\":1,\"warnings\":0,\"status\":217,"
         "\"version\":V,\"schema\":2}\n"},
    };
    for (const auto& c : cases) {
        FakeReset();
        FakeSizedFile("/m/t.pt3", 10);
        FakeFile("/m/a.m3u", "t.pt3\n");
        FakeFile("/m/b.m3u", c.Playlist);
        FakeFile("/m/c.m3u", "t.pt3\n");
        FakeFail(FcReadFile, "/m/b.m3u", EIO, 20);
        TFakeResult run = RunFake(c.Arguments);
        const std::string what = c.Arguments[0];
        EXPECT_EQ(WithoutVersion(run.Output), c.Output) << what;
        EXPECT_EQ(run.Errors, "qpxlint: /m/b.m3u: Input/output error\n") << what;
        EXPECT_EQ(run.Status, 217) << what;
    }
}

// Output that cannot be written ends the run at once: its failure is the one line on the error
// stream, and nothing after it is checked or said (here a failed look in the next playlist).
TEST(RunOverFake, OutputThatFailsEndsTheRunAtOnce) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"/m"}, {"/a", "/e", "/m"}}) {
        FakeReset();
        FakeSizedFile("/m/t.pt3", 10);
        FakeFile("/m/a.m3u", "t.pt3\n");
        FakeFile("/m/b.m3u", "t.pt3\nx.pt3\n");
        FakeSizedFile("/m/x.pt3", 10);
        FakeFail(FcQueryName, "/m/x.pt3", EIO);
        // On a terminal every line is written at once: the banner's three lines and the first
        // progress line go out, "No errors" does not.
        FakeSetTerminal(SmOutput, true);
        FakeFail(FcWrite, "stdout", EIO, 4);
        TFakeResult run = RunFake(arguments);
        EXPECT_EQ(run.Output, Banner + std::string("Analizing /m/a.m3u...\n")) << arguments[0];
        EXPECT_EQ(run.Errors, "qpxlint: standard output: Input/output error\n") << arguments[0];
        EXPECT_EQ(run.Status, 217) << arguments[0];
    }
}

// A look at an entry's file that the system cannot answer, whichever call makes it and for
// whichever spelling, is no finding about the playlist: it is said, the playlist goes on, and
// the run does not end with status 0 (nor with the warnings' status it could not establish).
TEST(RunOverFake, FailedLooksAtEntriesAreSaidNotReported) {
    const std::string qpx = "ZX Spectrum Sound Chip Emulator Play List File v1.6\n";
    const struct {
        const char* Why;
        std::vector<std::string> Arguments;
        std::string Playlist;  // /m/a.m3u, or /m/a.qpx when it has a QPX header
        TFakeCall Call;
        const char* Path;
        int Code;
        int After;
        std::string Output;
        std::string Errors;
        int Status;
    } cases[] = {
        {"the existence test of an entry in a folder beside",
         {"/m"},
         "sub/u.pt3\nmissing.pt3\n",
         FcQueryName,
         "/m/sub/u.pt3",
         EIO,
         0,
         "Analizing /m/a.m3u...\n" + NotFound(2),
         "qpxlint: /m/sub/u.pt3: Input/output error\n",
         217},
        {"keep-going: the failure still decides the status",
         {"/a", "/m"},
         "sub/u.pt3\nmissing.pt3\n",
         FcQueryName,
         "/m/sub/u.pt3",
         EIO,
         0,
         "Analizing /m/a.m3u...\n" + NotFound(2) + "Checked 1 playlists: 1 with errors\n",
         "qpxlint: /m/sub/u.pt3: Input/output error\n",
         217},
        {"no finding for an entry that could not be looked at",
         {"/m"},
         "sub/u.pt3\nt.pt3\n",
         FcQueryName,
         "/m/sub/u.pt3",
         ENOMEM,
         0,
         Checked("/m/a.m3u"),
         "qpxlint: /m/sub/u.pt3: Cannot allocate memory\n",
         217},
        {"the listing a case-folded lookup needs",
         {"/m"},
         "SUB/U.PT3\n",
         FcReadFolder,
         "/m/sub",
         EMFILE,
         0,
         Checked("/m/a.m3u"),
         "qpxlint: /m/SUB/U.PT3: Too many open files\n",
         217},
        {"the look at a folder a case-folded lookup needs",
         {"/m"},
         "SUB/U.PT3\n",
         FcQueryName,
         "/m/sub",
         EIO,
         0,
         Checked("/m/a.m3u"),
         "qpxlint: /m/SUB/U.PT3: Input/output error\n",
         217},
        {"the size a Length rule needs",
         {"/m"},
         qpx + "t.pt3\n<\nLength=10\n>\nmissing.pt3\n",
         FcQueryName,
         "/m/t.pt3",
         EIO,
         0,
         "Analizing /m/a.qpx...\n" + NotFound(6),
         "qpxlint: /m/t.pt3: Input/output error\n",
         217},
        {"an entry with a block whose existence test fails",
         {"/a", "/m"},
         qpx + "sub/u.pt3\n<\nLength=10\n>\n<\n>\n",
         FcQueryName,
         "/m/sub/u.pt3",
         EIO,
         0,
         Checked("/m/a.qpx") + "Checked 1 playlists: 0 with errors\n",
         "qpxlint: /m/sub/u.pt3: Input/output error\n",
         217},
        {"the look behind a letter-case warning",
         {"--strict", "/m"},
         "T.PT3\n",
         FcQueryName,
         "/m/T.PT3",
         EIO,
         1,
         Checked("/m/a.m3u"),
         "qpxlint: /m/T.PT3: Input/output error\n",
         217},
        {"no failure: the warning stands",
         {"--strict", "/m"},
         "T.PT3\n",
         FcWrite,
         "/nothing",
         EIO,
         0,
         "Analizing /m/a.m3u...\nWarning in line 1: File found only when letter case is ignored.\nNo errors\n",
         "",
         9},
    };
    for (const auto& c : cases) {
        FakeReset();
        FakeSizedFile("/m/t.pt3", 10);
        FakeSizedFile("/m/sub/u.pt3", 10);
        FakeFile(c.Playlist.compare(0, 3, "ZX ") == 0 ? "/m/a.qpx" : "/m/a.m3u", c.Playlist);
        FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
        FakeFail(c.Call, c.Path, c.Code, c.After);
        TFakeResult run = RunFake(c.Arguments);
        EXPECT_EQ(run.Output, Banner + c.Output) << c.Why;
        EXPECT_EQ(run.Errors, c.Errors) << c.Why;
        EXPECT_EQ(run.Status, c.Status) << c.Why;
    }
}

TEST(RunOverFake, AFailureOfTheWalkDoesNotHideAPlaylistError) {
    Collection();
    FakeFile("/m/c.m3u", "t.pt3\nmissing.pt3\n");
    FakeFail(FcOpenFolder, "/m/sub", EIO);
    TFakeResult run = RunFake({"/a", "/r", "/m"});
    EXPECT_EQ(run.Output, std::string(Banner) + Checked("/m/a.m3u") + Checked("/m/b.m3u") + "Analizing /m/c.m3u...\n" +
                              NotFound(2) + "Checked 3 playlists: 1 with errors\n");
    EXPECT_EQ(run.Errors, "qpxlint: /m/sub: Input/output error\n");
    EXPECT_EQ(run.Status, 5);  // the report came first
}

TEST(RunOverFake, TargetsThatCannotBeRead) {
    // With the GNU form the reason goes to the error stream, and standard output stays empty.
    Collection();
    FakeFail(FcReadFolder, "/m", EACCES);
    TFakeResult run = RunFake({"/g", "/m"});
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.Errors, "qpxlint: /m: Permission denied\n");
    EXPECT_EQ(run.Status, 1);

    // A file target is checked by its own name: its folder need not be listed.
    Collection();
    FakeFail(FcReadFolder, "/m", EACCES);
    run = RunFake({"/m/a.m3u"});
    EXPECT_EQ(run.Output, Banner + Checked("/m/a.m3u"));
    EXPECT_EQ(run.Status, 0);

    // A relative target needs the working folder's name for its progress line.
    Collection();
    FakeSetWorkingFolder("/m");
    FakeWorkingFolderFails(ENAMETOOLONG);
    run = RunFake({"a.m3u"});
    EXPECT_EQ(run.Output, std::string(Banner) + "File name too long\n\n");
    EXPECT_EQ(run.Status, 1);
}

TEST(RunOverFake, TargetsNameExactlyTheirFile) {
    struct TCase {
        const char* Why;
        const char* Target;
        std::string Output;
    };
    const TCase cases[] = {
        {"no wildcard: not A.M3U as well", "/m/a.m3u", Checked("/m/a.m3u")},
        {"a wildcard matches either case", "/m/a.M3?", Checked("/m/A.M3U") + Checked("/m/a.m3u")},
        {"a colon is an ordinary character of a POSIX target", "/m/C:x.m3u", Checked("/m/C:x.m3u")},
        {"relative, with a colon", "C:x.m3u", Checked("/m/C:x.m3u")},
        {"the filters still apply", "/m/notes.txt", "No files are found\n"},
    };
    for (const TCase& c : cases) {
        Collection();
        FakeFile("/m/A.M3U", "t.pt3\n");
        FakeFile("/m/C:x.m3u", "t.pt3\n");
        FakeFile("/m/notes.txt", "t.pt3\n");
        FakeSetWorkingFolder("/m");
        TFakeResult run = RunFake({c.Target});
        EXPECT_EQ(run.Output, Banner + c.Output) << c.Why;
        EXPECT_EQ(run.Status, 0) << c.Why;
    }
}

TEST(RunOverFake, NamesTheSystemListsAreUsedAsTheyAre) {
    // A backslash is an ordinary byte of a POSIX name: the walk neither splits nor rewrites it.
    Collection();
    FakeFile("/m/x\\y.m3u", "t.pt3\n");
    FakeFile("/m/x/y.m3u", "missing.pt3\n");
    FakeSizedFile("/m/a\\b/t.pt3", 10);
    FakeFile("/m/a\\b/z.m3u", "t.pt3\n");
    FakeRemove("/m/sub");
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
    TFakeResult run = RunFake({"/a", "/r", "/m"});
    EXPECT_EQ(run.Output, Banner + Checked("/m/a.m3u") + Checked("/m/a\\b/z.m3u") + Checked("/m/b.m3u") +
                              Checked("/m/c.m3u") + "Analizing /m/x/y.m3u...\n" + NotFound(1) + Checked("/m/x\\y.m3u") +
                              "Checked 6 playlists: 1 with errors\n");
    EXPECT_EQ(run.Status, 5);
}

TEST(RunOverFake, EntriesResolveAgainstTheirPlaylistsFolder) {
    // No change of working folder: entries of each playlist resolve in its own folder, also
    // where the working folder has no name at all.
    Collection();
    FakeSizedFile("/m/sub/only-here.pt3", 10);
    FakeFile("/m/sub/e.m3u", "only-here.pt3\n");
    FakeWorkingFolderFails(ENOENT);
    TFakeResult run = RunFake({"/r", "/m"});
    EXPECT_EQ(run.Output, Banner + Checked("/m/a.m3u") + Checked("/m/b.m3u") + Checked("/m/c.m3u") +
                              Checked("/m/sub/d.m3u") + Checked("/m/sub/e.m3u"));
    EXPECT_EQ(run.Status, 0);
}

TEST(RunOverFake, AFileGoneBeforeItsSizeIsAskedIsNotFound) {
    // The listing says the file is there; it is gone when its size is wanted. "Missing" is no
    // size: a block giving Length=-1 must not pass.
    Collection();
    FakeSizedFile("/m/t.pt3", 10);
    FakeFile("/m/l.qpx",
             std::string("ZX Spectrum Sound Chip Emulator Play List File v1.6\n") + "t.pt3\n<\nLength=-1\n>\n");
    FakeRemove("/m/a.m3u");
    FakeRemove("/m/b.m3u");
    FakeRemove("/m/c.m3u");
    FakeRemove("/m/sub");
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
    FakeFail(FcQueryName, "/m/t.pt3", ENOENT);
    TFakeResult run = RunFake({"/m"});
    EXPECT_EQ(run.Output, Banner + Checked("/m/l.qpx", "Error in line 2: File not found.\nAnalizing is stopped."));
    EXPECT_EQ(run.Status, 5);
}

TEST(RunOverFake, DeepTreesHoldFewFoldersOpen) {
    FakeReset();
    std::string folder = "/m";
    for (int level = 0; level < 60; ++level) {
        folder += "/d";
        FakeSizedFile(folder + "/t.pt3", 10);
        FakeFile(folder + "/z.m3u", "t.pt3\n");
    }
    FakeLimitHandles(16);
    TFakeResult run = RunFake({"/a", "/r", "/m"});
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Output.find("Checked 60 playlists: 0 with errors"), std::string::npos);
    EXPECT_LE(FakePeakOpenHandles(), 12);
    EXPECT_EQ(FakeOpenHandles(), 0);
}

// A chain of `levels` folders below /m, each named `name` and holding a tune and a playlist
// that names it; the playlist comes after the subfolder in the walk's order, so that each
// folder is needed again on the way back up. Returns the deepest folder's path.
std::string Chain(int levels, const std::string& name = "d") {
    FakeReset();
    std::string folder = "/m";
    for (int level = 0; level < levels; ++level) {
        folder += "/" + name;
        FakeSizedFile(folder + "/t.pt3", 10);
        FakeFile(folder + "/z.m3u", "t.pt3\n");
    }
    return folder;
}

// Down a chain deeper than the folders the walk holds open and back up, every folder is opened
// a few times at most, the hints' index pass before the walk included, within the bound of
// handles: coming back up never opens the chain again from the top. Long names make the paths
// by which folders are opened again longer than one call takes.
TEST(RunOverFake, DeepChainsCostAFewOpeningsPerFolder) {
    struct TCase {
        int Levels;
        const char* Mode;
        std::string Name;
    };
    const TCase cases[] = {
        {40, "/a", "d"},  {40, "/e", "d"},  {100, "/a", "d"},
        {100, "/e", "d"}, {300, "/e", "d"}, {150, "/e", std::string(120, 'n')},
    };
    for (const TCase& c : cases) {
        const std::string why = std::to_string(c.Levels) + " levels " + c.Mode + " " + c.Name.substr(0, 3);
        Chain(c.Levels, c.Name);
        TFakeResult run = RunFake({c.Mode, "/r", "/m"});
        EXPECT_EQ(run.Errors, "") << why;
        EXPECT_EQ(run.Status, 0) << why;
        const std::string checked = "Checked " + std::to_string(c.Levels) + " playlists: 0 with errors";
        EXPECT_NE(run.Output.find(checked), std::string::npos) << why;
        const int64_t folders = c.Levels + 1;
        EXPECT_LE(FakeCalls(FcOpenFolder), 4 * folders) << why;
        // The folders held, one more for a moment, the target, a playlist and one more.
        EXPECT_LE(FakePeakOpenHandles(), static_cast<int>(MostOpenFolders) + 4) << why;
        EXPECT_EQ(FakeOpenHandles(), 0) << why;
    }
}

// A folder that cannot be opened again on the way back up is said, as often as the walk needs
// it, and the walk goes on above it; nothing is left open.
TEST(RunOverFake, AFolderThatCannotBeOpenedAgainIsSaid) {
    const std::string deepest = Chain(40);
    const std::string failing = deepest.substr(0, 2 + 2 * 20);
    FakeFail(FcOpenFolder, failing, EIO, 1);  // its opening on the way down goes through
    TFakeResult run = RunFake({"/r", "/m"});
    const std::string line = "qpxlint: " + failing + ": Input/output error\n";
    EXPECT_FALSE(run.Errors.empty());
    for (size_t at = 0; at < run.Errors.size(); at += line.size()) EXPECT_EQ(run.Errors.substr(at, line.size()), line);
    EXPECT_EQ(run.Status, 217);
    for (std::string folder = failing.substr(0, failing.size() - 2); folder != "/m"; folder.resize(folder.size() - 2))
        EXPECT_NE(run.Output.find(Checked(folder + "/z.m3u")), std::string::npos) << folder;
    EXPECT_EQ(run.Output.find("Analizing " + failing + "/z.m3u"), std::string::npos);
    EXPECT_EQ(FakeOpenHandles(), 0);
}

// Five neighbouring folders of ten files, walked after a playlist at the top that names five
// files in each; each folder's playlist names its own files, three in every sibling and one
// with a case slip. A playlist's entries, as the playlists write them, for folder `at` (0 for
// the top).
std::string NeighbourPlaylist(int at) {
    std::string text;
    for (int folder = 1; folder <= 5; ++folder) {
        std::string part = at == 0        ? "f" + std::to_string(folder) + "\\"
                           : folder == at ? ""
                                          : "..\\f" + std::to_string(folder) + "\\";
        int names = at == 0 ? 5 : folder == at ? 10 : 3;
        for (int n = 0; n < names; ++n) text += part + "t" + std::to_string(n) + ".pt3\r\n";
    }
    if (at > 0) text += "..\\f" + std::to_string(at % 5 + 1) + "\\T9.PT3\r\n";
    return text;
}

void Neighbours() {
    FakeReset();
    FakeFile("/n/00 all.m3u", NeighbourPlaylist(0));
    for (int folder = 1; folder <= 5; ++folder) {
        std::string path = "/n/f" + std::to_string(folder);
        for (int n = 0; n < 10; ++n) FakeSizedFile(path + "/t" + std::to_string(n) + ".pt3", 100);
        FakeFile(path + "/list.m3u", NeighbourPlaylist(folder));
    }
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
}

TEST(RunOverFake, NeighbouringFoldersCostAboutOneListingEach) {
    Neighbours();
    TFakeResult run = RunFake({"/r", "/n"});
    std::string expected = Banner + Checked("/n/00 all.m3u");
    for (int folder = 1; folder <= 5; ++folder) expected += Checked("/n/f" + std::to_string(folder) + "/list.m3u");
    EXPECT_EQ(run.Output, expected);
    EXPECT_EQ(run.Status, 0);
    // Every folder is read once, the top's by the walk, the others at the first name the top
    // playlist asks about in them, since the walk would read them anyway; the walk takes
    // those listings as they are.
    EXPECT_EQ(FakeCalls(FcReadFolder), 6);
    EXPECT_EQ(FakeCalls(FcOpenFile), 6);
    // The rest within budgets, not to the call: opening each folder for the walk and once for
    // its listing; asking about the target and each case slip as written and as stored, but no
    // entry one by one and no playlist (its opening tells its size); one read per playlist, as
    // a read short of what was asked that brings the size the open found has met the end.
    const int64_t target = 1, slips = 5 * 2;
    EXPECT_LE(FakeCalls(FcOpenFolder), 6 + 5);
    EXPECT_LE(FakeCalls(FcQueryName), target + slips);
    EXPECT_LE(FakeCalls(FcReadFile), 6);
}

// A folder is looked at once in a run, whatever level of the walk names it and however: from
// above, from a sibling, from inside; a folder the walk has been in is not looked at again.
TEST(RunOverFake, AFolderIsLookedAtOnceFromEveryLevel) {
    struct TCase {
        const char* Why;
        std::vector<std::pair<const char*, const char*>> Playlists;  // path, text, in the walk's order
        int64_t Asked;  // names asked about and folders opened: the target, the walk's four
    };
    const TCase cases[] = {
        {"named from the top, from its parent and from a sibling: one look, which lists it",
         {{"/t/0.m3u", "g\\a\\x.pt3\r\n"}, {"/t/g/0.m3u", "a\\x.pt3\r\n"}, {"/t/g/b/sib.m3u", "..\\a\\x.pt3\r\n"}},
         1 + 4 + 1},
        {"named from a sibling, twice over, after the walk's playlist in it: no look",
         {{"/t/g/a/own.m3u", "x.pt3\r\n"}, {"/t/g/b/sib.m3u", "..\\a\\x.pt3\r\n..\\..\\g\\a\\x.pt3\r\n"}},
         1 + 4},
    };
    for (const TCase& c : cases) {
        FakeReset();
        FakeSizedFile("/t/g/a/x.pt3", 10);
        std::string expected = Banner;
        for (const auto& [path, text] : c.Playlists) {
            FakeFile(path, text);
            expected += Checked(path);
        }
        FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
        TFakeResult run = RunFake({"/r", "/t"});
        EXPECT_EQ(run.Output, expected) << c.Why;
        EXPECT_EQ(FakeCalls(FcQueryName) + FakeCalls(FcOpenFolder), c.Asked) << c.Why;
    }
}

// '..' from a folder entered through a link leads to the link's target's parent: what a
// sibling learnt of '..\\a' does not answer there.
TEST(RunOverFake, FoldersAboveALinkAreNotTheWalksOwn) {
    FakeReset();
    FakeSizedFile("/n/a/x.pt3", 10);
    FakeFile("/n/b/list.m3u", "..\\a\\x.pt3\r\n");
    FakeSizedFile("/other/a/y.pt3", 10);
    FakeFile("/other/c/list.m3u", "..\\a\\x.pt3\r\n");
    FakeLink("/n/c", "/other/c");
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
    TFakeResult run = RunFake({"/a", "/r", "/n"});
    EXPECT_EQ(run.Output, Banner + Checked("/n/b/list.m3u") + "Analizing /n/c/list.m3u...\n" + NotFound(1) +
                              "Checked 2 playlists: 1 with errors\n");
    EXPECT_EQ(run.Status, 5);
}

// With every error and /r, the hints' index lists the whole target before the walk checks
// anything; the walk takes the listings it kept below the target instead of reading those
// folders again.
TEST(RunOverFake, TheHintsIndexListsEachFolderOnceForTheWalk) {
    struct TCase {
        const char* Why;
        const char* Mode;
        bool Trusted;   // the folders last changed well before the run
        int64_t Reads;  // of folders
    };
    const TCase cases[] = {
        {"first errors: the walk alone reads /m, sub and sub/deep", "/a", true, 3},
        {"every error: the pass reads all three, the walk only /m again", "/e", true, 4},
        {"listings that may have missed a change are not kept: all read twice", "/e", false, 6},
        {"and the walk alone reads them once", "/a", false, 3},
    };
    for (const TCase& c : cases) {
        FakeReset();
        FakeSizedFile("/m/t.pt3", 10);
        FakeFile("/m/a.m3u", "t.pt3\n");
        FakeSizedFile("/m/sub/u.pt3", 10);
        FakeFile("/m/sub/b.m3u", "u.pt3\n../t.pt3\n");
        FakeSizedFile("/m/sub/deep/v.pt3", 10);
        FakeFile("/m/sub/deep/c.m3u", "v.pt3\n");
        if (c.Trusted) FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
        TFakeResult run = RunFake({c.Mode, "/r", "/m"});
        EXPECT_EQ(run.Status, 0) << c.Why;
        EXPECT_EQ(run.Errors, "") << c.Why;
        EXPECT_EQ(FakeCalls(FcReadFolder), c.Reads) << c.Why;
    }
}

// Seven playlists in one folder, one more in a subfolder; `second` is what p2.m3u holds.
void HintedFolder(const std::string& second) {
    FakeReset();
    FakeSizedFile("/w/t.pt3", 10);
    for (char p = '1'; p <= '7'; ++p) FakeFile(std::string("/w/p") + p + ".m3u", p == '2' ? second : "t.pt3\n");
    FakeFile("/w/notes.txt", "t.pt3\n");  // no playlist
    FakeFile("/w/sub/q.m3u", "../t.pt3\n");
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
}

TEST(RunOverFake, TheNextPlaylistsOfAFolderAreHintedAFewAhead) {
    HintedFolder("t.pt3\n");
    const TFakeResult all = RunFake({"/r", "/w"});
    std::string expected = Banner;
    for (char p = '1'; p <= '7'; ++p) expected += Checked(std::string("/w/p") + p + ".m3u");
    EXPECT_EQ(all.Output, expected + Checked("/w/sub/q.m3u"));
    EXPECT_EQ(all.Status, 0);
    // Each playlist after the first of its folder once, in the walk's order.
    const std::vector<std::string> hinted = {"/w/p2.m3u", "/w/p3.m3u", "/w/p4.m3u",
                                             "/w/p5.m3u", "/w/p6.m3u", "/w/p7.m3u"};
    EXPECT_EQ(FakeWillReads(), hinted);
    EXPECT_EQ(FakeOpenHandles(), 0);

    // A run that ends at the second playlist has hinted no further than four ahead of it.
    HintedFolder("missing.pt3\n");
    const TFakeResult stopped = RunFake({"/r", "/w"});
    EXPECT_EQ(stopped.Output, Banner + Checked("/w/p1.m3u") + "Analizing /w/p2.m3u...\n" + NotFound(1));
    EXPECT_EQ(stopped.Status, 5);
    EXPECT_EQ(FakeWillReads(), std::vector<std::string>(hinted.begin(), hinted.begin() + 5));
}

// A run asked to read ahead on a system that starts no thread goes on without workers: the
// same outcome, the same hints, the same handles left open.
TEST(RunOverFake, ReadAheadWithoutThreadsIsTheDefaultRun) {
    for (const char* entry : {"t.pt3\n", "missing.pt3\n"}) {
        HintedFolder(entry);
        const TFakeResult alone = RunFake({"/r", "/w"});
        const std::vector<std::string> hinted = FakeWillReads();
        const int open = FakeOpenHandles();
        HintedFolder(entry);
        const TFakeResult ahead = RunFake({"--jobs=8", "/r", "/w"});
        EXPECT_EQ(ahead.Output, alone.Output) << entry;
        EXPECT_EQ(ahead.Errors, alone.Errors) << entry;
        EXPECT_EQ(ahead.Status, alone.Status) << entry;
        EXPECT_EQ(FakeWillReads(), hinted) << entry;
        EXPECT_EQ(FakeOpenHandles(), open) << entry;
    }
}

// The walk's order over names that agree far into their upper-cased forms or part just at
// their end, with bytes on both sides of the letters ('_', digits, UTF-8), against a plain
// comparison: upper-cased ASCII bytes, a name ending first coming first, ties by plain bytes.
TEST(Listings, NamesAreSortedInTheWalksOrder) {
    const std::string alphabet[] = {"a", "A", "b", "Z", "z", "_",        "0",       "9",
                                    " ", ".", "[", "`", "{", "\xC3\xA9", "\xC3\x89"};
    FakeReset();
    std::vector<std::string> names;
    uint32_t random = 12345;
    for (int i = 0; i < 3000; ++i) {
        // Common beginnings of 0 to 20 bytes make the first sixteen bytes agree often.
        random = random * 1103515245u + 12345u;
        std::string name = std::string((random >> 16) % 21, 'q');
        size_t rest = 1 + (random >> 8) % 6;
        for (size_t k = 0; k < rest; ++k) {
            random = random * 1103515245u + 12345u;
            name += alphabet[(random >> 16) % std::size(alphabet)];
        }
        if (name == "." || name == ".." || std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(name);
        FakeSizedFile("/o/" + name, 1);
    }
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            unsigned char x = static_cast<unsigned char>(upper(a[i])), y = static_cast<unsigned char>(upper(b[i]));
            if (x != y) return x < y;
        }
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    });
    TFolderHandle folder = FromWorkingFolder;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/o", folder).Outcome, OcOk);
    TKeptListings store;
    std::unique_ptr<TListing> listing;
    ASSERT_EQ(ReadListing(store, folder, "*", listing).Outcome, OcOk);
    PlatformCloseFolder(folder);
    ASSERT_EQ(ListingSize(*listing), names.size());
    for (size_t i = 0; i < names.size(); ++i) ASSERT_EQ(ListedName(*listing, i), names[i]) << i;
}

// A listing read in the same tick as a change of its folder may have missed the change, and
// the folder's stamp would not show it: such a listing answers for no later lookup.
TEST(Listings, ARacyListingIsNotTrusted) {
    for (bool racy : {true, false}) {
        FakeReset();
        FakeSizedFile("/m/t.pt3", 10);
        if (!racy) FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
        TKeptListings store;
        TFolderHandle folder = FromWorkingFolder;
        ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/m", folder).Outcome, OcOk);
        std::unique_ptr<TListing> listing;
        ASSERT_EQ(ReadListing(store, folder, "*.*", listing).Outcome, OcOk);
        EXPECT_EQ(listing->Racy, racy);
        TListing* kept = KeepListing(store, listing);
        EXPECT_EQ(kept == nullptr, racy);
        if (racy) continue;
        // Removed in the read's tick on a file system with two-second times: the stamp holds.
        FakeSetClock(FakeStartTime);
        FakeRemove("/m/t.pt3");
        TNodeFacts facts;
        ASSERT_EQ(PlatformFolderFacts(folder, facts).Outcome, OcOk);
        EXPECT_TRUE(SameStamp(kept->Stamp, TFolderStamp{facts.Modified, facts.Changed}));
        PlatformCloseFolder(folder);
    }
    // Read in the tick of the folder's last change, the listing is never kept, so a removal in
    // that tick is seen.
    FakeReset();
    FakeSizedFile("/m/t.pt3", 10);
    FakeSizedFile("/m/u.pt3", 10);
    TKeptListings store;
    TFileFacts facts(store);
    TFolderHandle folder = FromWorkingFolder;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/m", folder).Outcome, OcOk);
    SetFactsBase(facts, folder, "/m", nullptr);
    TStatus look;
    EXPECT_TRUE(IsExistingFile(facts, "t.pt3", look));
    FakeRemove("/m/t.pt3");
    SetFactsBase(facts, folder, "/m", nullptr);
    EXPECT_FALSE(IsExistingFile(facts, "t.pt3", look));
    EXPECT_TRUE(IsExistingFile(facts, "u.pt3", look));
    PlatformCloseFolder(folder);
}

}  // namespace
