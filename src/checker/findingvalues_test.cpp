// Findings as values: a caller that takes them gets each with the entry, its bytes and where
// they lie, the path looked for and the hints, and nothing of them is written; the rest of the
// output stays as it is.
#include "checker.h"
#include "findings.h"

#include "../files/output.h"
#include "../platform/memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Take(void* context, const TFinding& finding) {
    static_cast<std::vector<TFinding>*>(context)->push_back(finding);
}

struct TTaken {
    std::vector<TFinding> Findings;
    TRunTally Tally;
};

// Checks `name` in the fake's folder `folder` ("/t") with `options`, the findings taken by a
// caller; with `hintTarget`, hints look under the folder.
TTaken CheckTaking(const std::string& folder, const std::string& name, const TCheckOptions& options, bool hintTarget) {
    StartOutput();
    TKeptListings listings;
    TFileFacts facts(listings);
    THints hints(listings);
    TChecker checker(facts, listings, hints);
    checker.Options = options;
    TTaken taken;
    checker.TakeFinding = TFindingTaker{Take, &taken.Findings};
    if (hintTarget) SetHintTarget(hints, folder + "/");
    TPlaylistPlace place;
    EXPECT_EQ(PlatformOpenFolder(FromWorkingFolder, folder, place.Folder).Outcome, OcOk);
    place.FolderPath = folder + "/";
    place.Name = name;
    EXPECT_EQ(CheckPlaylist(checker, place, name.ends_with(".qpx")), VdContinue);
    PlatformCloseFolder(place.Folder);
    FinishOutput();
    taken.Tally = checker.Tally;
    return taken;
}

// Checks /t/list.m3u holding `text` in every-error mode with warnings, the hints' target /t;
// the findings taken, and `output` what was written.
std::vector<TFinding> TakenFindings(const std::string& text, std::string& output) {
    FakeReset();
    FakeSizedFile("/t/tracker/Dizzy.psg", 100);
    FakeSizedFile("/t/tracker/Intro.pt3", 100);
    FakeFile("/t/list.m3u", text);
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
    TCheckOptions options;
    options.KeepGoing = options.EveryError = true;
    options.PortabilityWarnings = true;
    TTaken taken = CheckTaking("/t", "list.m3u", options, true);
    EXPECT_EQ(taken.Tally.ErrorCount, 2);
    output = FakeOutput();
    return taken.Findings;
}

TEST(FindingValues, TakenWithTheirEntryPathAndHints) {
    std::string output;
    const std::vector<TFinding> taken =
        TakenFindings("tracker/Intro.pt3\ntracker/dizzy.pt3\n/t/tracker/Intro.pt3\ntracker\\gone.pt3\n", output);
    EXPECT_EQ(output, "Analizing /t/list.m3u...\nErrors found: 2\n");
    ASSERT_EQ(taken.size(), 3u);

    const TFinding& hinted = taken[0];
    EXPECT_EQ(hinted.Severity, SvError);
    EXPECT_STREQ(hinted.Kind, "file-not-found");
    EXPECT_EQ(hinted.Status, 5);
    EXPECT_EQ(hinted.Path, "/t/list.m3u");
    EXPECT_EQ(hinted.Line, 2);
    EXPECT_EQ(hinted.Entry, "tracker/dizzy.pt3");
    EXPECT_EQ(hinted.LookedFor, "/t/tracker/dizzy.pt3");
    EXPECT_EQ(hinted.Hints, std::vector<std::string>{"tracker/Dizzy.psg"});

    // A warning is a finding too; the entry it is about is not missing, so it holds no path.
    const TFinding& warned = taken[1];
    EXPECT_EQ(warned.Severity, SvWarning);
    EXPECT_STREQ(warned.Kind, "absolute-path");
    EXPECT_EQ(warned.Line, 3);
    EXPECT_EQ(warned.LookedFor, "");

    // A playlist's backslash separates folders: the path looked for is the system's.
    const TFinding& plain = taken[2];
    EXPECT_EQ(plain.Line, 4);
    EXPECT_EQ(plain.Entry, "tracker\\gone.pt3");
    EXPECT_EQ(plain.LookedFor, "/t/tracker/gone.pt3");
    EXPECT_TRUE(plain.Hints.empty());
}

// Checks `name` in /p holding `bytes`, keep-going (with "/x" when `otherPlayers`); the
// findings taken.
std::vector<TFinding> FindingsOf(const std::string& name, const std::string& bytes, bool otherPlayers) {
    FakeReset();
    FakeSizedFile("/p/t.pt3", 100);
    FakeSizedFile("/p/song.xyz", 100);
    FakeFile("/p/" + name, bytes);
    TCheckOptions options;
    options.KeepGoing = true;
    options.OtherPlayers = otherPlayers;
    return CheckTaking("/p", name, options, false).Findings;
}

// Where a finding's line and entry lie is what a repair of the playlist needs: the bytes to
// replace, as they stand, whatever the line breaks, the blanks around a name "/x" leaves out,
// or the code page the name was converted from.
TEST(FindingValues, BytesAndWhereTheyLie) {
    const std::string qpx = "ZX Spectrum Sound Chip Emulator Play List File v1.5\r\n";
    struct TCase {
        const char* What;
        std::string Name;
        std::string Bytes;
        bool OtherPlayers;
        const char* Kind;
        int64_t Line;
        TByteRange LineBytes;
        std::string Entry;
        std::string EntryBytes;
        TByteRange EntryRange;
    };
    // 43,690 lines of six bytes fill all but four bytes of the reader's buffer: the next name
    // lies across the end of one read and the start of the next.
    std::string across;
    for (int i = 0; i < 43690; ++i) across += "t.pt3\n";
    across += "gone.pt3\r\n";
    const TCase cases[] = {
        {"CR LF breaks",
         "a.m3u",
         "t.pt3\r\ngone.pt3\r\nt.pt3\r\n",
         false,
         "file-not-found",
         2,
         {7, 8},
         "gone.pt3",
         "gone.pt3",
         {7, 8}},
        {"a last line without its break",
         "a.m3u",
         "t.pt3\ngone.pt3",
         false,
         "file-not-found",
         2,
         {6, 8},
         "gone.pt3",
         "gone.pt3",
         {6, 8}},
        {"blanks around a name, with /x",
         "a.m3u",
         "t.pt3\n \tgone.pt3  \n",
         true,
         "file-not-found",
         2,
         {6, 12},
         "gone.pt3",
         "gone.pt3",
         {8, 8}},
        {"a name in the ANSI code page",
         "a.m3u",
         "t.pt3\r\ng\xE9n\xE9.pt3\n",
         false,
         "file-not-found",
         2,
         {7, 8},
         "g\xC3\xA9n\xC3\xA9.pt3",
         "g\xE9n\xE9.pt3",
         {7, 8}},
        {"a QPX entry's type, found at its block's end",
         "a.qpx",
         qpx + "song.xyz\r\n<\r\nChipType=AY\r\n>\r\n",
         false,
         "unsupported-type",
         5,
         {79, 1},
         "song.xyz",
         "song.xyz",
         {53, 8}},
        {"a name across two reads",
         "a.m3u",
         across,
         false,
         "file-not-found",
         43691,
         {262140, 8},
         "gone.pt3",
         "gone.pt3",
         {262140, 8}},
        {"a line after a CR alone",
         "a.m3u",
         "t.pt3\rgone.pt3\r",
         false,
         "file-not-found",
         2,
         {6, 8},
         "gone.pt3",
         "gone.pt3",
         {6, 8}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::vector<TFinding> taken = FindingsOf(c.Name, c.Bytes, c.OtherPlayers);
        ASSERT_EQ(taken.size(), 1u);
        const TFinding& finding = taken[0];
        EXPECT_STREQ(finding.Kind, c.Kind);
        EXPECT_EQ(finding.Line, c.Line);
        EXPECT_EQ(finding.LineBytes.Offset, c.LineBytes.Offset);
        EXPECT_EQ(finding.LineBytes.Length, c.LineBytes.Length);
        EXPECT_EQ(finding.Entry, c.Entry);
        EXPECT_EQ(finding.EntryBytes, c.EntryBytes);
        EXPECT_EQ(finding.EntryRange.Offset, c.EntryRange.Offset);
        EXPECT_EQ(finding.EntryRange.Length, c.EntryRange.Length);
        // The bytes named are those of the playlist.
        const size_t at = static_cast<size_t>(c.EntryRange.Offset), length = static_cast<size_t>(c.EntryRange.Length);
        EXPECT_EQ(c.Bytes.substr(at, length), finding.EntryBytes);
    }
}

// A UTF-16 playlist's lines are found in its decoded text: where its bytes lie is not known,
// and no finding claims to know it; its entry is still given as text.
TEST(FindingValues, Utf16EntriesAreTextWithNoPlace) {
    const std::string bytes("\xFF\xFEg\0o\0n\0e\0.\0p\0t\0\x33\0\n\0", 20);
    const std::vector<TFinding> taken = FindingsOf("a.m3u", bytes, true);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].Line, 1);
    EXPECT_EQ(taken[0].Entry, "gone.pt3");
    EXPECT_EQ(taken[0].EntryBytes, "");
    EXPECT_EQ(taken[0].EntryRange.Offset, -1);
    EXPECT_EQ(taken[0].LineBytes.Offset, -1);
}

}  // namespace
