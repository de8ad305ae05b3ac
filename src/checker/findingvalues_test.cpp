// Findings as values: a caller that takes them gets each with the entry, the path looked for
// and the hints, and nothing of them is written; the rest of the output stays as it is.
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

// Checks /t/list.m3u holding `text` in every-error mode with warnings, the hints' target /t;
// the findings taken, and `output` what was written.
std::vector<TFinding> TakenFindings(const std::string& text, std::string& output) {
    FakeReset();
    FakeSizedFile("/t/tracker/Dizzy.psg", 100);
    FakeSizedFile("/t/tracker/Intro.pt3", 100);
    FakeFile("/t/list.m3u", text);
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
    StartOutput();
    TKeptListings listings;
    TFileFacts facts(listings);
    THints hints(listings);
    TChecker checker(facts, listings, hints);
    checker.Options.KeepGoing = checker.Options.EveryError = true;
    checker.Options.PortabilityWarnings = true;
    std::vector<TFinding> taken;
    checker.TakeFinding = TFindingTaker{Take, &taken};
    SetHintTarget(hints, "/t/");
    TPlaylistPlace place;
    EXPECT_EQ(PlatformOpenFolder(FromWorkingFolder, "/t", place.Folder).Outcome, OcOk);
    place.FolderPath = "/t/";
    place.Name = "list.m3u";
    EXPECT_EQ(CheckPlaylist(checker, place, false), VdContinue);
    PlatformCloseFolder(place.Folder);
    FinishOutput();
    EXPECT_EQ(checker.Tally.ErrorCount, 2);
    output = FakeOutput();
    return taken;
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

}  // namespace
