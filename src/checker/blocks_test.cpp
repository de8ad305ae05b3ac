// Parameter lines as the block reader wires them: every keyword, in the global block and in an
// entry's block, with a value its rule takes and one it refuses, checked through the whole run
// over the platform in memory, so that a keyword sent to the wrong rule or allowed in the wrong
// block fails here.
#include "../run/run_fake.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

const char Banner[] = "Playlist Files Checker\nSupported QPX (v1.0-1.6) and M3U (only filenames)\n\n";
const char Header[] = "ZX Spectrum Sound Chip Emulator Play List File v1.6\n";

struct TKeywordCase {
    const char* Keyword;
    const char* Takes;    // a value its rule takes (for Length: the size of tune.pt3)
    const char* Refuses;  // one it refuses; null where any text is taken
    bool Global;          // allowed in the global block too
};

const TKeywordCase Keywords[] = {
    {"ChipType", "AY", "ay", true},
    {"Channels", "Stereo", "stereo", true},
    {"ChannelsAllocation", "ABC", "AAB", true},
    {"ChipFrequency", "1773400", "1.7", true},
    {"PlayerFrequency", "50000", "5e4", true},
    {"Offset", "0", "x", false},
    {"Length", "1000", "1000 ", false},
    {"Address", "$C000", "C000", false},
    {"Loop", "0", "1e3", false},
    {"Time", "100", "-", false},
    {"Original", "1", "yes", false},
    {"Name", "any text=1.7", nullptr, false},
    {"Author", "", nullptr, false},
    {"Program", "x", nullptr, false},
    {"Computer", "ZX", nullptr, false},
    {"Date", "1.1.1990", nullptr, false},
    {"Comment", "a=b", nullptr, false},
    {"Tracker", "Vortex", nullptr, false},
    {"Type", "PT3", "pt3", false},
    {"ams_andsix", "1", "a", false},
    {"FormatSpec", "3", "x", false},
};

// The playlist's outcome after its progress line: no errors, or the report at `line`.
std::string Outcome(int line, const char* message) {
    if (message == nullptr) return "No errors\n";
    return "Error in line " + std::to_string(line) + ": " + message + ".\nAnalizing is stopped.\n";
}

void ExpectPlaylist(const std::string& text, int line, const char* message, int status, const std::string& what) {
    FakeReset();
    FakeSizedFile("/m/tune.pt3", 1000);
    FakeFile("/m/a.qpx", text);
    TFakeResult run = RunFake({"/m/a.qpx"});
    EXPECT_EQ(run.Output, Banner + "Analizing /m/a.qpx...\n"s + Outcome(line, message)) << what;
    EXPECT_EQ(run.Status, status) << what;
    EXPECT_EQ(run.Errors, "") << what;
}

const char BadKeyword[] = "Unrecognized keyword";
const char BadParameter[] = "Unrecognized parameter";

TEST(BlockParameters, EveryKeywordInEachBlock) {
    for (const TKeywordCase& c : Keywords) {
        const std::string takes = std::string(c.Keyword) + "=" + c.Takes;
        // The global block: line 3, after the header and "<".
        const std::string global = Header + "<\n"s;
        if (c.Global) ExpectPlaylist(global + takes + "\n>\ntune.pt3\n", 0, nullptr, 0, "global " + takes);
        else ExpectPlaylist(global + takes + "\n>\ntune.pt3\n", 3, BadParameter, 4, "global " + takes);
        // An entry's block: line 4, after the header, the name and "<".
        const std::string entry = Header + "tune.pt3\n<\n"s;
        ExpectPlaylist(entry + takes + "\n>\n", 0, nullptr, 0, "entry " + takes);
        if (c.Refuses == nullptr) continue;
        const std::string refuses = std::string(c.Keyword) + "=" + c.Refuses;
        ExpectPlaylist(global + refuses + "\n>\ntune.pt3\n", 3, BadParameter, 4, "global " + refuses);
        ExpectPlaylist(entry + refuses + "\n>\n", 4, BadParameter, 4, "entry " + refuses);
    }
}

TEST(BlockParameters, LinesWithoutAKeyword) {
    for (const char* line : {"chiptype=AY", "ChipType =AY", "Typ=PT3", "Comment", "=AY", "Length"}) {
        ExpectPlaylist(Header + "<\n"s + line + "\n>\ntune.pt3\n", 3, BadKeyword, 3, "global "s + line);
        ExpectPlaylist(Header + "tune.pt3\n<\n"s + line + "\n>\n", 4, BadKeyword, 3, "entry "s + line);
    }
    // An empty line in the global block is passed over; in an entry's block it has no keyword.
    ExpectPlaylist(Header + "<\n\n>\ntune.pt3\n"s, 0, nullptr, 0, "an empty global line");
    ExpectPlaylist(Header + "tune.pt3\n<\n\n>\n"s, 4, BadKeyword, 3, "an empty entry line");
}

enum TOutcome { OcPasses, OcBadKeyword, OcBadValue };

// Whole lines in an entry's block: the split at '=', then the value's rule.
TEST(BlockParameters, LinesAsWritten) {
    const struct {
        const char* Line;
        TOutcome Outcome;
    } cases[] = {
        {"ChipType=AY", OcPasses},
        {"ChipType=YM", OcPasses},
        {"ChipType=ay", OcBadValue},
        {"chiptype=AY", OcBadKeyword},
        {"ChipType =AY", OcBadKeyword},
        {"ChipType= AY", OcBadValue},
        {"Channels=Stereo", OcPasses},
        {"Channels=stereo", OcBadValue},
        {"Name=", OcPasses},
        {"ChipFrequency=", OcBadValue},  // nothing to parse
        {"ChipFrequency=123", OcPasses},
        {"ChipFrequency= 123", OcPasses},    // leading blanks are skipped
        {"ChipFrequency=123 ", OcBadValue},  // a trailing one is not
        {"ChipFrequency=1.7", OcBadValue},
        {"ChipFrequency=2147483648", OcBadValue},
        {"Address=-2147483648", OcPasses},
        {"Loop=1e3", OcBadValue},
        {"Comment=a=b", OcPasses},
        {"Comment", OcBadKeyword},
        {"=AY", OcBadKeyword},
        {"", OcBadKeyword},
        {"Type=YM3b", OcPasses},
        {"Type=ym3b", OcBadValue},
        {"Type=.AY", OcBadValue},
        {"ChannelsAllocation=", OcBadValue},
        {"FormatSpec=x", OcBadValue},  // a hexadecimal prefix and no digits
        {"Tracker=1.7", OcPasses},     // any text
    };
    for (const auto& c : cases) {
        const std::string text = Header + "tune.pt3\n<\n"s + c.Line + "\n>\n";
        if (c.Outcome == OcPasses) ExpectPlaylist(text, 0, nullptr, 0, c.Line);
        if (c.Outcome == OcBadKeyword) ExpectPlaylist(text, 4, BadKeyword, 3, c.Line);
        if (c.Outcome == OcBadValue) ExpectPlaylist(text, 4, BadParameter, 4, c.Line);
    }
}

}  // namespace
