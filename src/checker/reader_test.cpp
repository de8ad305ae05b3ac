// Reading a playlist whatever size each read of the file gives: a read may give less than asked
// anywhere in a file (a network or FUSE file system, a file being written), and the outcome
// of a check may never depend on it, the choices made before the first line included.
#include "../platform/memory.h"
#include "../run/run_fake.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

const char Banner[] = "Playlist Files Checker\nSupported QPX (v1.0-1.6) and M3U (only filenames)\n\n";

struct TCase {
    const char* What;
    std::string Bytes;
    std::string Outcome;  // after the progress line
    int Status;
};

TEST(ShortReads, TheOutcomeIsThatOfWholeReads) {
    const std::string longLine = "#EXTINF:-1 logo=" + std::string(300000, 'x') + ",T\r\n";
    const TCase cases[] = {
        // The first read holds only ASCII: the UTF-8 after it decides all the same.
        {"UTF-8 past the first read", "tune.pt3\n\xC3\xA9.pt3\n", "No errors\n", 0},
        {"ANSI past the first read", "tune.pt3\n\xE9.pt3\n", "No errors\n", 0},
        {"a UTF-8 mark", "\xEF\xBB\xBFtune.pt3\n", "No errors\n", 0},
        {"a UTF-16 mark", "\xFF\xFEt\0u\0n\0e\0.\0p\0t\0\x33\0\r\0\n\0\xE9\0.\0p\0t\0\x33\0"s, "No errors\n", 0},
        {"a UTF-16 pair", "\xFE\xFF\0#\xD8\x3D\xDE\x00\0\n\0x"s,
         "Error in line 2: File not found.\nAnalizing is stopped.\n", 5},
        {"lines longer than a read", longLine + "tune.pt3\r\n" + longLine + "gone.pt3\r\n",
         "Error in line 4: File not found.\nAnalizing is stopped.\n", 5},
        {"blanks across reads", "      \t\t  tune.pt3    \r\n      \r\n", "No errors\n", 0},
    };
    for (const TCase& c : cases) {
        for (size_t most : {0, 1, 2, 3, 5, 10, 4096, 65535}) {
            FakeReset();
            FakeSizedFile("/m/tune.pt3", 10);
            FakeSizedFile("/m/\xC3\xA9.pt3", 10);
            FakeFile("/m/a.m3u", c.Bytes);
            FakeReadAtMost("/m/a.m3u", most);
            TFakeResult run = RunFake({"-x", "-w", "/m/a.m3u"});
            std::string where = std::string(c.What) + ", reads of at most " + std::to_string(most);
            EXPECT_EQ(run.Output, Banner + "Analizing /m/a.m3u...\n"s + c.Outcome) << where;
            EXPECT_EQ(run.Status, c.Status) << where;
            EXPECT_EQ(run.Errors, "") << where;
        }
    }
}

}  // namespace
