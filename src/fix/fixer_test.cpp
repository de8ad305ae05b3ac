// "--diff" and "--fix" over the platform in memory: which entries are rewritten and how, that
// every other byte stays, and that no failure of the system leaves a playlist broken or a file
// behind.
#include "../platform/memory.h"
#include "../run/run_fake.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Compared byte for byte at the head of the plain report; the /g report is compared whole and has
// no banner.
const char Banner[] = "Playlist Files Checker\nSupported QPX (v1.0-1.6) and M3U (only filenames)\n\n";
// The v1.0 rows hold names in the ANSI page and the v1.6 row in UTF-8, so a non-ASCII letter is
// the single byte E9 under this header but the pair C3 BC under the next.
const char Qpx10[] = "ZX Spectrum Sound Chip Emulator Play List File v1.0";
const char Qpx16[] = "ZX Spectrum Sound Chip Emulator Play List File v1.6";

// One row serves both tests that loop over FixCases: --fix must turn Playlist into Fixed, while
// --diff must leave Playlist alone and write a patch just when the two differ.
struct TFixCase {
    const char* What;
    // Full paths under /m, while the playlist's entries are relative to /m.
    std::vector<std::string> Music;  // files of ten bytes
    std::string Playlist;            // /m/<Name>
    std::string Name;
    std::vector<std::string> Switches;
    // The same bytes as Playlist where no edit may be made; the --diff test takes its expectation
    // of an empty patch from that.
    std::string Fixed;  // the playlist after --fix
    // 0 when no error is left, 5 when an entry is still wrong. The --diff test doesn't use it,
    // since a patch mends nothing on disk and the status there must be that of a plain check.
    int Status;         // of --fix
};

// `end` closes the header line only; `lines` bring their own line ends. The std::string around
// `end` is needed because two character pointers cannot be added.
std::string Qpx(const char* header, const std::string& lines, const char* end = "\r\n") {
    return header + std::string(end) + lines;
}

// A path keeps the separator it was written with, and a bare name takes the one of its playlist's
// kind: "sub\" in a QPX, "new/" in an M3U. In the last row the edit would find song.pt3, but its
// ten bytes cannot hold Offset=0 with Length=100, so the edit would swap a missing file for a new
// error; it is dropped and the status stays 5. Rows whose What starts with "..." repeat the row
// above with other switches.
const TFixCase FixCases[] = {
    {"QPX v1.0, CR LF, a moved file written with backslashes",
     {"/m/new/song.pt3"},
     Qpx(Qpx10, "old\\song.pt3\r\n"),
     "a.qpx",
     {},
     Qpx(Qpx10, "new\\song.pt3\r\n"),
     0},
    {"QPX v1.6: UTF-8 names",
     {"/m/sub/\xC3\xBC.pt3"},
     Qpx(Qpx16, "\xC3\xBC.pt3\r\n"),
     "a.qpx",
     {},
     Qpx(Qpx16, "sub\\\xC3\xBC.pt3\r\n"),
     0},
    {"QPX v1.0 in the ANSI page: the name written in it",
     {"/m/sub/\xC3\xA9.pt3"},
     Qpx(Qpx10, "\xE9.pt3\r\n"),
     "a.qpx",
     {},
     Qpx(Qpx10, "sub\\\xE9.pt3\r\n"),
     0},
    {"M3U, LF, another extension beside it; the entry that stands is kept",
     {"/m/tune.pt2", "/m/ok.pt3"},
     "ok.pt3\ntune.pt3\n",
     "a.m3u",
     {},
     "ok.pt3\ntune.pt2\n",
     0},
    {"M3U, a slash entry keeps its separator; CR alone ends lines",
     {"/m/new/song.pt3"},
     "old/song.pt3\rnew/song.pt3\r",
     "a.m3u",
     {},
     "new/song.pt3\rnew/song.pt3\r",
     0},
    {"M3U, a Ctrl-Z tail stays as it was",
     {"/m/new/song.pt3"},
     "song.pt3\n\x1Aold/junk.pt3\n",
     "a.m3u",
     {},
     "new/song.pt3\n\x1Aold/junk.pt3\n",
     0},
    {"M3U with /x: a byte-order mark, #EXTINF and blanks stay",
     {"/m/new/\xC3\xBC.pt3"},
     "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:10,Song\r\n  \xC3\xBC.pt3 \r\n",
     "a.m3u",
     {"/x"},
     "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:10,Song\r\n  new/\xC3\xBC.pt3 \r\n",
     0},
    {"the same name in another case of its non-ASCII letters",
     {"/m/\xC3\xBC.pt3"},
     "\xC3\x9C.pt3\n",
     "a.m3u",
     {"/x"},
     "\xC3\xBC.pt3\n",
     0},
    {"a name the ANSI page cannot hold is not written",
     {"/m/\xD0\x96/song.pt3"},
     "song.pt3\n",
     "a.m3u",
     {},
     "song.pt3\n",
     5},
    {"a name a letter off is a guess: left without --unsafe-fixes",
     {"/m/tune.pt3"},
     "tuna.pt3\n",
     "a.m3u",
     {},
     "tuna.pt3\n",
     5},
    {"... and taken with it", {"/m/tune.pt3"}, "tuna.pt3\n", "a.m3u", {"--unsafe-fixes"}, "tune.pt3\n", 0},
    {"of two moved files the nearer is a guess too",
     {"/m/x/song.pt3", "/m/y/z/song.pt3"},
     "song.pt3\n",
     "a.m3u",
     {},
     "song.pt3\n",
     5},
    {"... taken with --unsafe-fixes",
     {"/m/x/song.pt3", "/m/y/z/song.pt3"},
     "song.pt3\n",
     "a.m3u",
     {"--unsafe-fixes"},
     "x/song.pt3\n",
     0},
    {"two as near are never chosen between",
     {"/m/x/song.pt3", "/m/y/song.pt3"},
     "song.pt3\n",
     "a.m3u",
     {"--unsafe-fixes"},
     "song.pt3\n",
     5},
    {"with /w an entry found only in another case is spelled as on disk",
     {"/m/Music/Song.pt3", "/m/ok.pt3"},
     "music/song.PT3\nOK.pt3\n",
     "a.m3u",
     {"/w"},
     "Music/Song.pt3\nok.pt3\n",
     0},
    {"... and left as it is without /w", {"/m/Music/Song.pt3"}, "music/song.PT3\n", "a.m3u", {}, "music/song.PT3\n", 0},
    {"an edit that would break a size rule is not made",
     {"/m/new/song.pt3"},
     Qpx(Qpx10, "song.pt3\r\n<\r\nOffset=0\r\nLength=100\r\n>\r\n"),
     "a.qpx",
     {},
     Qpx(Qpx10, "song.pt3\r\n<\r\nOffset=0\r\nLength=100\r\n>\r\n"),
     5},
};

// Starts from a reset so that music of the row before cannot serve as a candidate for this one.
// The tests set the locale after this call, not before.
void MakeTree(const TFixCase& c) {
    FakeReset();
    for (const std::string& music : c.Music) FakeSizedFile(music, 10);
    FakeFile("/m/" + c.Name, c.Playlist);
}

// Builds the command line for one row, for example {"--fix", "/r", "--unsafe-fixes", "/m"}. For
// "/e" the same row gives {"/e", "/r", "/m"}: the plain check fixes nothing, so the switch about
// guesses is left out and the others, which change what counts as an error, stay.
std::vector<std::string> Arguments(const TFixCase& c, const std::string& mode) {
    std::vector<std::string> arguments{mode, "/r"};
    for (const std::string& option : c.Switches)
        if (mode != "/e" || option != "--unsafe-fixes") arguments.push_back(option);
    arguments.push_back("/m");
    return arguments;
}

TEST(Fix, EntriesRewrittenAndEveryOtherByteKept) {
    for (const TFixCase& c : FixCases) {
        MakeTree(c);
        FakeSetLocale("en_US.UTF-8");
        TFakeResult run = RunFake(Arguments(c, "--fix"));
        // The whole file is compared, so a lost byte-order mark, a changed line end, a trimmed
        // blank or a touched Ctrl-Z tail fails here as much as a wrong name does.
        EXPECT_EQ(FakeFileBytes("/m/" + c.Name), c.Fixed) << c.What << "\n" << run.Output << run.Errors;
        EXPECT_EQ(run.Status, c.Status) << c.What;
        // What is left is checked again as a run without --fix would check it.
        TFakeResult again = RunFake(Arguments(c, "/e"));
        // The tree is not built again in between: "/e" reads the bytes that --fix left, so the two
        // runs have to agree on what is still wrong.
        EXPECT_EQ(again.Status, c.Status) << c.What << "\n" << again.Output;
    }
}

// Runs a plain check and then --diff on equal trees, so that the second can be measured against
// the first.
TEST(Fix, DiffWritesThePatchAloneAndChangesNothing) {
    for (const TFixCase& c : FixCases) {
        MakeTree(c);
        FakeSetLocale("en_US.UTF-8");
        TFakeResult check = RunFake(Arguments(c, "/e"));
        FakeReset();
        MakeTree(c);
        FakeSetLocale("en_US.UTF-8");
        TFakeResult run = RunFake(Arguments(c, "--diff"));
        EXPECT_EQ(FakeFileBytes("/m/" + c.Name), c.Playlist) << c.What;
        bool changes = c.Fixed != c.Playlist;
        // Comparing with `changes` tests both directions: a patch where one is due, none where it
        // isn't. The playlist /m/a.qpx appears as a/m/a.qpx, its path from the working folder
        // behind the prefix.
        EXPECT_EQ(run.Output.starts_with("diff --git a/m/" + c.Name + " b/m/" + c.Name + "\n"), changes)
            << c.What << "\n"
            << run.Output;
        // A row without an edit must leave standard output wholly empty, with no banner or report,
        // even when the check finds errors.
        EXPECT_EQ(run.Output.empty(), !changes) << c.What;
        // The status is the check's: a gate that runs --diff still fails.
        EXPECT_EQ(run.Status, check.Status) << c.What;
        // With changes just the tail of the count line is looked for, so the number of fixes is
        // left open (the /w row has two); without changes the full line is.
        EXPECT_NE(run.Errors.find(changes ? " in 1 playlist\n" : "qpxlint: 0 fixes in 0 playlists\n"),
                  std::string::npos)
            << c.What << "\n"
            << run.Errors;
        // Counts cannot be negative, so a sum of 0 means that none of the three calls was made.
        EXPECT_EQ(FakeCalls(FcCreateFile) + FakeCalls(FcReplaceFile) + FakeCalls(FcRemoveFile), 0) << c.What;
    }
}

void MakeReportTree() {
    FakeReset();
    FakeSizedFile("/m/new/song.pt3", 10);
    FakeFile("/m/a.m3u", "gone.pt3\nsong.pt3\n");
}

TEST(Fix, ReportsInEveryForm) {
    MakeReportTree();
    TFakeResult plain = RunFake({"--fix", "/r", "/m"});
    // A fixed entry is not counted as an error: two entries were wrong, yet the report says one
    // error and one fixed.
    EXPECT_EQ(plain.Output, Banner + std::string("Analizing /m/a.m3u...\n"
                                                 "Error in line 1: File not found.\n"
                                                 "Fixed in line 2 (moved): song.pt3 -> new/song.pt3\n"
                                                 "Errors found: 1\n"
                                                 "Checked 1 playlists: 1 with errors, 1 errors, 1 fixed\n"));
    EXPECT_EQ(plain.Status, 5);

    MakeReportTree();
    TFakeResult gnu = RunFake({"--fix", "/g", "/r", "/m"});
    // Compared whole, so this form may hold nothing beyond its one line per report.
    EXPECT_EQ(gnu.Output, "/m/a.m3u:1: File not found\n/m/a.m3u:2: fixed (moved): song.pt3 -> new/song.pt3\n");

    MakeReportTree();
    TFakeResult json = RunFake({"--fix", "--json", "/r", "/m"});
    // "unsafe" is false because a single file of the same name in another folder is no guess.
    EXPECT_NE(json.Output.find("{\"path\":\"/m/a.m3u\",\"line\":2,\"severity\":\"fix\",\"kind\":\"moved\",\"message\":"
                               "\"fixed: song.pt3 -> new/song.pt3\",\"entry\":\"song.pt3\",\"replacement\":"
                               "\"new/song.pt3\",\"unsafe\":false}\n"),
              std::string::npos)
        << json.Output;
    EXPECT_NE(json.Output.find("\"status\":5,"), std::string::npos) << json.Output;
    EXPECT_NE(json.Output.find(",\"fixed\":1}\n"), std::string::npos) << json.Output;
}

TEST(Fix, RefusalsAreSaidAfterTheirError) {
    FakeReset();
    FakeSetLocale("en_US.UTF-8");
    FakeSizedFile("/m/\xD0\x96/song.pt3", 10);
    FakeFile("/m/a.m3u", "song.pt3\n");
    TFakeResult run = RunFake({"--fix", "/r", "/m"});
    // The three lines are searched for as one string, so they must follow each other directly. The
    // hint still shows the Cyrillic name in UTF-8, since only the playlist's code page lacks the
    // letter.
    EXPECT_NE(run.Output.find("Error in line 1: File not found.\nDid you mean: \xD0\x96/song.pt3\nNot fixed: "
                              "\xD0\x96/song.pt3 (the playlist's code page cannot hold the name)\n"),
              std::string::npos)
        << run.Output;
}

// Without --diff or --fix nothing is ever written, renamed or removed.
TEST(Fix, NoOtherRunWrites) {
    // The last row is --diff, which does find an edit here but must not make any of the counted
    // calls either.
    const std::vector<std::vector<std::string>> runs = {{"/m"},
                                                        {"/r", "/m"},
                                                        {"/a", "/r", "/m"},
                                                        {"/e", "/r", "/m"},
                                                        {"/e", "/w", "/x", "/r", "/m"},
                                                        {"--json", "/e", "/r", "/m"},
                                                        {"/g", "/e", "/r", "/m"},
                                                        {"--diff", "/r", "/m"}};
    for (const std::vector<std::string>& arguments : runs) {
        FakeReset();
        // Gives every run an entry that could be fixed; without one the zero count below would
        // prove nothing.
        FakeSizedFile("/m/new/song.pt3", 10);
        FakeFile("/m/a.m3u", "song.pt3\n");
        RunFake(arguments);
        EXPECT_EQ(FakeCalls(FcCreateFile) + FakeCalls(FcWriteFile) + FakeCalls(FcFlushFile) + FakeCalls(FcReplaceFile) +
                      FakeCalls(FcRemoveFile),
                  0)
            << arguments.front();
    }
}

// Each failure on the way leaves the playlist's bytes and nothing beside them, is said on the
// error stream and ends the run with 217; the other playlists are still fixed.
struct TFault {
    const char* What;
    // Called once the tree stands and before the run. It is a plain function pointer, so the
    // lambdas in Faults cannot capture anything.
    void (*Make)();
    // What the error stream says after the playlist's name, up to the end of the line.
    const char* Said;
    const char* Left = "song.pt3\n";  // the playlist's bytes after the run
};

// Plays another program that writes the playlist during the run. The clock moves on 60 seconds
// before the write, and the file grows from 9 to 18 bytes.
void ChangeThePlaylist(void*) {
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
    FakeFile("/m/b.m3u", "song.pt3\nsong.pt3\n");
}

// The first four rows break the steps of a replacement in turn: make a new file, write it, flush
// it, rename it over the playlist. They name "/m/", so the playlist in /n is not hit. The row with
// the changed playlist acts just before the new file is made, when the old bytes have been read,
// and it expects the other program's bytes to survive.
const TFault Faults[] = {
    {"the new file cannot be made", [] { FakeFail(FcCreateFile, "/m/", EACCES); }, "Permission denied"},
    {"a write fails part way", [] { FakeFail(FcWriteFile, "/m/", ENOSPC, 4); }, "No space left on device"},
    {"the flush fails", [] { FakeFail(FcFlushFile, "/m/", EIO); }, "Input/output error"},
    {"the rename fails", [] { FakeFail(FcReplaceFile, "/m/", EIO); }, "Input/output error"},
    {"the playlist changed since it was read", [] { FakeBeforeCall(FcCreateFile, ChangeThePlaylist, nullptr); },
     "not fixed: it changed since it was read", "song.pt3\nsong.pt3\n"},
    {"it has another name", [] { FakeHardLink("/m/other.txt", "/m/b.m3u"); },
     "not fixed: it has more than one name (hard links)"},
    {"it is read-only", [] { FakeSetPermissions("/m/b.m3u", 0444); }, "not fixed: it is read-only"},
    {"its folder is read-only", [] { FakeSetPermissions("/m", 0555); }, "Permission denied"},
};

TEST(Fix, FailuresLeaveThePlaylistWhole) {
    for (const TFault& fault : Faults) {
        FakeReset();
        FakeSizedFile("/m/new/song.pt3", 10);
        FakeFile("/m/b.m3u", "song.pt3\n");
        FakeFile("/n/c.m3u", "song.pt3\n");
        FakeSizedFile("/n/new/song.pt3", 10);
        // Comes after the files are made, since some rows link a playlist or change its
        // permissions.
        fault.Make();
        // Taken after the fault is set up, because the hard link row adds /m/other.txt itself;
        // taken earlier, that name would look like something the run left behind.
        std::vector<std::string> before = FakePaths();
        TFakeResult run = RunFake({"--fix", "/r", "--", "/m", "/n"});
        EXPECT_EQ(FakeFileBytes("/m/b.m3u"), fault.Left) << fault.What;
        // The same paths as before means that a half-made new file was removed again.
        EXPECT_EQ(FakePaths(), before) << fault.What;
        EXPECT_NE(run.Errors.find("qpxlint: /m/b.m3u: " + std::string(fault.Said) + "\n"), std::string::npos)
            << fault.What << "\n"
            << run.Errors;
        // The failure decides the status even though the other playlist was fixed.
        EXPECT_EQ(run.Status, 217) << fault.What;
        // /n comes after /m on the command line, so this shows that the run went on past the
        // failure.
        EXPECT_EQ(FakeFileBytes("/n/c.m3u"), "new/song.pt3\n") << fault.What;
    }
}

// The playlist keeps its owner, group and permissions: a fix run by root leaves it its owner's.
TEST(Fix, APlaylistKeepsItsOwnerAndPermissions) {
    FakeReset();
    FakeSizedFile("/m/new/song.pt3", 10);
    FakeFile("/m/a.m3u", "song.pt3\n");
    FakeSetOwner("/m/a.m3u", 1000, 100);
    FakeSetPermissions("/m/a.m3u", 0640);
    TFakeResult run = RunFake({"--fix", "/r", "/m"});
    // Proves that the file was rewritten; an untouched playlist would pass the two checks below
    // without showing anything.
    EXPECT_EQ(FakeFileBytes("/m/a.m3u"), "new/song.pt3\n") << run.Output << run.Errors;
    // A fix renames a new file over the old one, so owner, group and permissions stay only if they
    // are carried over to it.
    EXPECT_EQ(FakeOwnerOf("/m/a.m3u"), std::make_pair(1000u, 100u));
    EXPECT_EQ(FakePermissionsOf("/m/a.m3u"), 0640u);
}

// Through a link the file it names is fixed, and the link stays a link.
TEST(Fix, APlaylistReachedThroughALink) {
    FakeReset();
    FakeSizedFile("/m/new/song.pt3", 10);
    FakeFile("/store/real.m3u", "song.pt3\n");
    // The music lies beside the link and the real file in a folder not given to the run, so the
    // entry can be mended only if names are looked up from the link's folder.
    FakeLink("/m/a.m3u", "/store/real.m3u");
    TFakeResult run = RunFake({"--fix", "/r", "/m"});
    EXPECT_EQ(run.Status, 0) << run.Output << run.Errors;
    EXPECT_EQ(FakeFileBytes("/store/real.m3u"), "new/song.pt3\n");
    std::string final;
    // Had the rename hit the link itself, /m/a.m3u would now be a plain file and its final path
    // would be its own.
    EXPECT_EQ(PlatformFinalPath(FromWorkingFolder, "/m/a.m3u", final).Outcome, OcOk);
    EXPECT_EQ(final, "/store/real.m3u");
}

}  // namespace
