// What reaches a terminal: names from an archive may hold control sequences, which must not
// drive the terminal the report is read on; output that goes elsewhere stays byte for byte.
#include "output.h"

#include "../platform/memory.h"
#include "../run/run_fake.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

TEST(TerminalSafe, ControlsAndUndecodableBytesAreShownAsQuestionMarks) {
    struct TCase {
        const char* What;
        std::string Text;
        std::string Shown;
    };
    const TCase cases[] = {
        {"plain text", "Analizing /m/a.m3u...", "Analizing /m/a.m3u..."},
        {"valid UTF-8 of 2, 3 and 4 bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5",
         "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        {"clear screen, colour, title, bell", "\x1B[2J\x1B[31mred\x1B]0;title\x07.m3u", "?[2J?[31mred?]0;title?.m3u"},
        {"cursor up and erase line over an earlier report", "a\x1B[1A\x1B[2Kb", "a?[1A?[2Kb"},
        {"TAB, line breaks and NUL inside", std::string("a\tb\nc\rd\0e", 9), "a?b?c?d?e"},
        {"DEL",
         "a\x7F"
         "b",
         "a?b"},
        {"C1 controls in UTF-8: the 8-bit CSI and NEL",
         "a\xC2\x9B"
         "2Jb\xC2\x85",
         "a?2Jb?"},
        {"the first character after C1 stays", "\xC2\xA0", "\xC2\xA0"},
        {"bytes of Latin-1, not UTF-8: one mark per byte", "\xE9t\xE9", "?t?"},
        {"a lead byte without its continuation", "\xC3(", "?("},
        {"an overlong form of '/'", "\xC0\xAF", "??"},
        {"a surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"a character cut at the end", "ab\xE2\x82", "ab??"},
        {"a system message keeps its own line break", "No such file or directory\n", "No such file or directory\n"},
        {"and its CR LF", "Access is denied.\r\n", "Access is denied.\r\n"},
    };
    for (const TCase& c : cases) EXPECT_EQ(TerminalSafe(c.Text), c.Shown) << c.What;
}

// Each stream is tested for being a terminal by itself: a report piped to a file keeps the
// names' bytes while the error stream on the terminal is made safe, and the other way round.
TEST(TerminalSafe, EachStreamIsMadeSafeOnlyOnATerminal) {
    const std::string playlist =
        "\x1B[2J\xC2\x9B"
        "1A.m3u";
    const std::string folder = "\x1B]0;x\x07";
    const std::string rawOutput =
        "Playlist Files Checker\nSupported QPX (v1.0-1.6) and M3U (only filenames)\n\n"
        "Analizing /m/" +
        playlist + "...\nNo errors\n";
    const std::string safeOutput =
        "Playlist Files Checker\nSupported QPX (v1.0-1.6) and M3U (only filenames)\n\n"
        "Analizing /m/?[2J?1A.m3u...\nNo errors\n";
    const std::string rawErrors = "qpxlint: /m/" + folder + ": Input/output error\n";
    const std::string safeErrors = "qpxlint: /m/?]0;x?: Input/output error\n";
    struct TCase {
        bool OutputIsTerminal;
        bool ErrorsAreTerminal;
    };
    const TCase cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const TCase& c : cases) {
        FakeReset();
        FakeSizedFile("/m/t.pt3", 10);
        FakeFile("/m/" + playlist, "t.pt3\n");
        FakeFolder("/m/" + folder);
        FakeFail(FcOpenFolder, "/m/" + folder, EIO);
        FakeSetTerminal(SmOutput, c.OutputIsTerminal);
        FakeSetTerminal(SmErrors, c.ErrorsAreTerminal);
        TFakeResult run = RunFake({"/r", "/m"});
        EXPECT_EQ(run.Output, c.OutputIsTerminal ? safeOutput : rawOutput) << c.OutputIsTerminal << c.ErrorsAreTerminal;
        EXPECT_EQ(run.Errors, c.ErrorsAreTerminal ? safeErrors : rawErrors)
            << c.OutputIsTerminal << c.ErrorsAreTerminal;
        EXPECT_EQ(run.Status, 217);
    }
}

}  // namespace
