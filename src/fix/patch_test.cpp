/*
 * Compares the text of AppendPatch and PatchPathOf with expected strings, byte for byte and
 * without touching a disk. AppendPatch adds to the string it is given, so each case begins with an
 * empty one. The expected hunks depend on three lines of context, and change with that number.
 */
#include "patch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TPatchCase {
    const char* What;
    std::string Before;
    std::string After;
    std::string Hunks;  // the patch past its three header lines
};

TEST(Patch, HunksAsDiffWritesThem) {
    const TPatchCase cases[] = {
        {"one line in the middle, three lines of context each side", "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
         "1\n2\n3\n4\nX\n6\n7\n8\n9\n", "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+X\n 6\n 7\n 8\n"},
        {"the first line", "a\nb\n", "A\nb\n", "@@ -1,2 +1,2 @@\n-a\n+A\n b\n"},
        {"a last line without its line feed", "a\nb", "a\nB",
         "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+B\n\\ No newline at end of file\n"},
        {"CR LF kept in the lines", "a\r\nb\r\n", "a\r\nB\r\n", "@@ -1,2 +1,2 @@\n a\r\n-b\r\n+B\r\n"},
        {"CR alone splits no line", "a\rb\rc\r", "a\rB\rc\r",
         "@@ -1,1 +1,1 @@\n-a\rb\rc\r\n\\ No newline at end of file\n+a\rB\rc\r\n\\ No newline at end of file\n"},
        {"changes seven lines apart share a hunk", "1\n2\n3\n4\n5\n6\n7\n8\n", "X\n2\n3\n4\n5\n6\n7\nY\n",
         "@@ -1,8 +1,8 @@\n-1\n+X\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+Y\n"},
        {"changes eight lines apart do not", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "X\n2\n3\n4\n5\n6\n7\n8\nY\n",
         "@@ -1,4 +1,4 @@\n-1\n+X\n 2\n 3\n 4\n@@ -6,4 +6,4 @@\n 6\n 7\n 8\n-9\n+Y\n"},
        {"a byte-order mark and a Ctrl-Z tail stay in their lines", "\xEF\xBB\xBFh\na\n\x1Atail\n",
         "\xEF\xBB\xBFh\nb\n\x1Atail\n", "@@ -1,3 +1,3 @@\n \xEF\xBB\xBFh\n-a\n+b\n \x1Atail\n"},
    };
    for (const TPatchCase& c : cases) {
        std::string patch;
        AppendPatch(patch, "music/list.qpx", c.Before, c.After);
        // The same for each case, so the table needs to hold hunks only.
        const std::string header =
            "diff --git a/music/list.qpx b/music/list.qpx\n--- a/music/list.qpx\n+++ b/music/list.qpx\n";
        EXPECT_EQ(patch, header + c.Hunks) << c.What;
    }
}

TEST(Patch, ANameWithASpaceEndsInATab) {
    std::string patch;
    AppendPatch(patch, "my list.m3u", "a\n", "b\n");
    // The tab ends the "---" and "+++" lines but not the "diff --git" line.
    EXPECT_EQ(patch,
              "diff --git a/my list.m3u b/my list.m3u\n--- a/my list.m3u\t\n+++ b/my list.m3u\t\n"
              "@@ -1,1 +1,1 @@\n-a\n+b\n");
}

TEST(Patch, NothingForTheSameBytes) {
    std::string patch;
    AppendPatch(patch, "list.m3u", "a\n", "a\n");
    // Not even a header may be written.
    EXPECT_EQ(patch, "");
}

TEST(Patch, PathsQuotedAsGitQuotesThem) {
    // A space alone brings no quotes.
    EXPECT_EQ(PatchPathOf("a/", "my list.m3u"), "a/my list.m3u");
    // Each byte past ASCII becomes three octal digits: C3 is 303 and A9 is 251.
    EXPECT_EQ(PatchPathOf("a/", "caf\xC3\xA9.m3u"), "\"a/caf\\303\\251.m3u\"");
    EXPECT_EQ(PatchPathOf("b/", "say \"hi\"\t.m3u"), "\"b/say \\\"hi\\\"\\t.m3u\"");
    EXPECT_EQ(PatchPathOf("a/", "back\\slash.m3u"), "\"a/back\\\\slash.m3u\"");
}

}  // namespace
