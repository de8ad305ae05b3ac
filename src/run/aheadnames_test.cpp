// The names the read-ahead takes from a playlist's bytes. Every row is scanned whole and again
// byte by byte, since the workers hand the bytes over in pieces that split lines anywhere.
#include "aheadnames.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::literals;

void Keep(void* context, const std::string& name) {
    static_cast<std::vector<std::string>*>(context)->push_back(name);
}

std::vector<std::string> NamesOf(std::string_view text, size_t piece, char separator = '/') {
    std::vector<std::string> names;
    TNameScan scan;
    StartNameScan(scan, separator, Keep, &names);
    for (size_t at = 0; at < text.size(); at += piece)
        ScanNames(scan, text.data() + at, std::min(piece, text.size() - at));
    EndNameScan(scan);
    return names;
}

std::vector<std::string> NamesOf(std::string_view text) {
    std::vector<std::string> whole = NamesOf(text, text.size() + 1);
    EXPECT_EQ(NamesOf(text, 1), whole) << testing::PrintToString(std::string(text));
    return whole;
}

using TNames = std::vector<std::string>;

TEST(AheadNames, TakesTheLinesThatLookLikeNames) {
    const struct {
        std::string_view Text;
        TNames Names;
    } cases[] = {
        // A header line is taken too: the guess costs one question.
        {"Header v1.6\n<\nChipType=AY\n>\na.pt3\n<\nLength=9\n>\nb\\c.stc\n", {"Header v1.6", "a.pt3", "b/c.stc"}},
        // CR LF lines, comments and empty lines.
        {"#EXTM3U\r\n#EXTINF:1,x\r\n..\\Artist\\tune.pt3\r\n\r\n\r\nnext.ay\r\n", {"../Artist/tune.pt3", "next.ay"}},
        // The last line without a line end.
        {"one\ntwo", {"one", "two"}},
        // A TS-link's two blocks, and a block never closed hides what follows.
        {"a\n<\nLength=1\n>\n<\nOffset=1\n>\nb\n<\nc\n", {"a", "b"}},
        // A '=' outside a block is a name like any other; nothing is trimmed.
        {" x=y \n", {" x=y "}},
        // Nothing but structure.
        {"\n\r\n<\n>\n#\n", {}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(NamesOf(row.Text), row.Names) << testing::PrintToString(std::string(row.Text));
}

TEST(AheadNames, TurnsBackslashesIntoTheSeparatorGiven) {
    EXPECT_EQ(NamesOf("a\\b/c\n", 3, '\\'), TNames{"a\\b/c"});
    EXPECT_EQ(NamesOf("a\\b/c\n", 3, '/'), TNames{"a/b/c"});
}

TEST(AheadNames, PassesOverOverlongLines) {
    std::string longest(LongestAheadName, 'x');
    const struct {
        std::string Text;
        TNames Names;
    } cases[] = {
        {longest + "\nz\n", {longest, "z"}},     // the longest name
        {longest + "\r\nz\n", {longest, "z"}},   // its CR is no part of it
        {longest + "x\nz\n", {"z"}},             // one byte too long
        {longest + longest + "\r\nz\n", {"z"}},  // far too long
        {longest + "x", {}},                     // too long, without a line end
    };
    for (const auto& row : cases) EXPECT_EQ(NamesOf(row.Text), row.Names) << row.Text.size() << " bytes";
}

TEST(AheadNames, GivesABoundedNumberPerPlaylistWithoutAllocating) {
    std::string text;
    for (size_t i = 0; i < MostAheadNamesPerPlaylist + 50; ++i) text += "name" + std::to_string(i) + "\n";
    std::vector<std::string> names;
    TNameScan scan;
    for (int playlist = 0; playlist < 2; ++playlist) {
        names.clear();
        StartNameScan(scan, '/', Keep, &names);
        const char* room = scan.Line.data();
        ScanNames(scan, text.data(), text.size());
        EndNameScan(scan);
        EXPECT_EQ(scan.Line.data(), room);
        ASSERT_EQ(names.size(), MostAheadNamesPerPlaylist);
        EXPECT_EQ(names.back(), "name" + std::to_string(MostAheadNamesPerPlaylist - 1));
    }
}

}  // namespace
