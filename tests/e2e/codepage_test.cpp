// "--codepage=N": ANSI lines read in the page asked for, in place of the one the locale or the
// system gives, while UTF-8 playlists stay UTF-8.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

// 'ж.pt3', 'é.pt3' and '曲.pt3' exist, in UTF-8 as names are on disk. 'ж' is 0xE6 in
// Windows-1251 and 0xA6 in DOS 866; 'é' is 0xE9 in Windows-1252; '曲' is 0x8B 0xC8 in 932.
const char Zhe[] = "\xD0\xB6.pt3";

// The C locale, whose page is Windows-1252, on POSIX. A Windows build takes its page from the
// system, and under Wine the locale also gives the encoding of the host's file names, which
// the C locale would leave no way to spell 'ж.pt3' in: there the harness's own locale stays.
TEnvironment CLocale() {
    return TargetIsWindows() ? TEnvironment{} : TEnvironment{{"LC_ALL", "C"}};
}

struct TCase {
    const char* What;
    std::vector<std::string> Switches;
    const char* Playlist;  // its extension picks QPX or M3U
    std::string Bytes;
    bool Found;
    TEnvironment Environment = CLocale();
};

TEST(CodePage, AnsiLinesAreReadInThePageAskedFor) {
    const std::string v15 = QpxHeader('5') + "\n";
    const std::string v16 = QpxHeader('6') + "\n";
    const TCase cases[] = {
        {"1251 without the switch is read as 1252", {}, "a.m3u", "\xE6.pt3\n", false},
        {"1251", {"--codepage=1251"}, "a.m3u", "\xE6.pt3\n", true},
        {"1251 read as 866", {"--codepage=866"}, "a.m3u", "\xE6.pt3\n", false},
        {"866", {"--codepage=866"}, "a.m3u", "\xA6.pt3\n", true},
        {"866 read as 1251", {"--codepage=1251"}, "a.m3u", "\xA6.pt3\n", false},
        {"866 in QPX v1.5", {"--codepage=866"}, "a.qpx", v15 + "\xA6.pt3\n", true},
        {"932, two bytes a character", {"--codepage=932"}, "a.m3u", "\x8B\xC8.pt3\n", true},
        {"932 without the switch", {}, "a.m3u", "\x8B\xC8.pt3\n", false},
        {"the page asked for wins over the locale's",
         {"--codepage=1252"},
         "a.m3u",
         "\xE9.pt3\n",
         true,
         {{"LANG", "ru_RU.UTF-8"}}},
        {"the locale's page is not used beside it",
         {"--codepage=1252"},
         "a.m3u",
         "\xE6.pt3\n",
         false,
         {{"LANG", "ru_RU.UTF-8"}}},
        {"QPX v1.6 stays UTF-8", {"--codepage=866"}, "a.qpx", v16 + Zhe + "\n", true},
        {"an M3U in UTF-8 is read in the page without /x",
         {"--codepage=1251"},
         "a.m3u",
         Zhe + std::string("\n"),
         false},
        {"/x: an M3U sniffed as UTF-8 stays UTF-8", {"/x", "--codepage=1251"}, "a.m3u", Zhe + std::string("\n"), true},
        {"/x: an ANSI M3U is read in the page", {"--codepage=866", "/x"}, "a.m3u", "#EXTM3U\n\xA6.pt3\n", true},
        {"/x: .m3u8 stays UTF-8", {"/x", "--codepage=866"}, "a.m3u8", Zhe + std::string("\n"), true},
    };
    for (const TCase& c : cases) {
        TTempTree tree;
        tree.Sized(Zhe, 10);
        tree.Sized("\xC3\xA9.pt3", 10);
        tree.Sized("\xE6\x9B\xB2.pt3", 10);
        tree.File(c.Playlist, c.Bytes);
        std::vector<std::string> arguments = c.Switches;
        arguments.push_back(c.Playlist);
        TRun run = tree.Run(arguments, c.Environment);
        const std::string where = std::string(c.What) + " [" + Printable(c.Bytes) + "]";
        const int line = c.Bytes.starts_with("#EXTM3U") || c.Bytes.starts_with("ZX") ? 2 : 1;
        EXPECT_EQ(run.Output, Banner() + tree.Progress(c.Playlist) + Outcome(line, c.Found ? nullptr : &FileNotFound))
            << where;
        EXPECT_EQ(run.Status, c.Found ? 0 : FileNotFound.Status) << where;
        EXPECT_EQ(run.Errors, "") << where;
    }
}

}  // namespace
