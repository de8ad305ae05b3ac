// "--codepage" over the platform in memory, which converts from 1252 and 1251 only: the page
// asked for replaces the locale's, and a page the platform cannot convert from is refused
// before anything is read, though the program knows its number.
#include "run_fake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char Banner[] = "Playlist Files Checker\nSupported QPX (v1.0-1.6) and M3U (only filenames)\n\n";
const char ShortUsage[] =
    "  Usage:\n qpxlint [/r] [foldername]\n  or\n qpxlint [/r] [filename]\n\n"
    "/r - recurse subfolders\nWildcards are allowed in names.\n";

TEST(CodePageOverFake, ThePageAskedForReplacesTheLocales) {
    struct TCase {
        const char* Locale;
        std::vector<std::string> Arguments;
        const char* Entry;  // 'é.pt3' and 'ж.pt3' exist: 0xE9 in 1252, 0xE6 in 1251
        bool Found;
    };
    const TCase cases[] = {
        {"", {"/m/a.m3u"}, "\xE6.pt3", false},
        {"", {"--codepage=1251", "/m/a.m3u"}, "\xE6.pt3", true},
        {"ru_RU.UTF-8", {"/m/a.m3u"}, "\xE6.pt3", true},
        {"ru_RU.UTF-8", {"--codepage=1252", "/m/a.m3u"}, "\xE9.pt3", true},
        {"ru_RU.UTF-8", {"--codepage=1252", "/m/a.m3u"}, "\xE6.pt3", false},
    };
    for (const TCase& c : cases) {
        FakeReset();
        FakeSetLocale(c.Locale);
        FakeSizedFile("/m/\xC3\xA9.pt3", 10);
        FakeSizedFile("/m/\xD0\xB6.pt3", 10);
        FakeFile("/m/a.m3u", std::string(c.Entry) + "\n");
        TFakeResult run = RunFake(c.Arguments);
        const std::string& playlist = c.Arguments.back();
        const std::string outcome =
            c.Found ? "No errors\n" : "Error in line 1: File not found.\nAnalizing is stopped.\n";
        EXPECT_EQ(run.Output, Banner + ("Analizing " + playlist + "...\n") + outcome) << c.Locale << c.Entry;
        EXPECT_EQ(run.Status, c.Found ? 0 : 5) << c.Locale << c.Entry;
    }
}

// The page is the run's: every playlist of a walk is read in it, not only the first.
TEST(CodePageOverFake, EveryPlaylistOfTheRunIsReadInThePage) {
    FakeReset();
    FakeSizedFile("/m/\xD0\xB6.pt3", 10);
    FakeFile("/m/a.m3u", "\xE6.pt3\n");
    FakeFile("/m/b.m3u", "\xE6.pt3\n");
    TFakeResult run = RunFake({"--codepage=1251", "/a", "/m"});
    EXPECT_EQ(run.Output, std::string(Banner) + "Analizing /m/a.m3u...\nNo errors\nAnalizing /m/b.m3u...\nNo errors\n" +
                              "Checked 2 playlists: 0 with errors\n");
    EXPECT_EQ(run.Status, 0);
}

TEST(CodePageOverFake, APageThePlatformCannotConvertFromIsRefused) {
    FakeReset();
    FakeFile("/m/a.m3u", "\xE6.pt3\n");
    TFakeResult run = RunFake({"--codepage=1250", "/m/a.m3u"});
    EXPECT_EQ(run.Output, std::string(Banner) + ShortUsage);
    EXPECT_EQ(run.Errors.substr(0, run.Errors.find(',')),
              "qpxlint: --codepage takes a code page the system can convert from");
    EXPECT_EQ(run.Status, 1);
}

}  // namespace
