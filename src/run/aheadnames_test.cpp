// The names whose sizes the read-ahead asks for, taken from a playlist's bytes. Every row is scanned whole and again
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

TEST(AheadNames, GivesTheEntriesASizeRuleJudges) {
    const struct {
        std::string_view Text;
        TNames Names;
    } cases[] = {
        // A Length in the entry's block; the header and a block without one are not given.
        {"Header v1.6\n<\nChipType=AY\n>\na.pt3\n<\nLength=9\n>\nb\\c.stc\n<\nLength=1\n>\nd.ay\n<\nOffset=2\n>\n",
         {"a.pt3", "b/c.stc"}},
        // M3U lines, CR LF, comments and empty lines: the listing answers for them.
        {"#EXTM3U\r\n#EXTINF:1,x\r\n..\\Artist\\tune.pt3\r\n\r\nnext.ay\r\n", {}},
        // A TS-link's two blocks give it once, Length or not; a block never closed hides what follows.
        {"a\n<\nOffset=1\n>\n<\nLength=1\n>\nb\n<\nc\nLength=2\n", {"a", "b"}},
        {"a\n<\nLength=1\n>\n<\nLength=1\n>\n", {"a"}},
        // CR LF around a block; the keyword is the format's spelling, nothing else.
        {"x.pt3\r\n<\r\nLength=5\r\n>\r\ny.pt3\r\n<\r\nlength=5\r\n>\r\n", {"x.pt3"}},
        // A block after a comment belongs to the name before it; one after an empty line too.
        {"a\n#c\n<\nLength=1\n>\n", {"a"}},
        // Nothing but structure.
        {"\n\r\n<\nLength=1\n>\n#\n", {}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(NamesOf(row.Text), row.Names) << testing::PrintToString(std::string(row.Text));
}

TEST(AheadNames, TurnsBackslashesIntoTheSeparatorGiven) {
    EXPECT_EQ(NamesOf("a\\b/c\n<\nLength=1\n", 3, '\\'), TNames{"a\\b/c"});
    EXPECT_EQ(NamesOf("a\\b/c\n<\nLength=1\n", 3, '/'), TNames{"a/b/c"});
}

TEST(AheadNames, PassesOverOverlongLines) {
    std::string longest(LongestAheadName, 'x');
    const std::string block = "\n<\nLength=1\n>\n";
    const struct {
        std::string Text;
        TNames Names;
    } cases[] = {
        {longest + block + "z" + block, {longest, "z"}},  // the longest name
        {longest + "\r" + block, {longest}},              // its CR is no part of it
        {longest + "x" + block + "z" + block, {"z"}},     // one byte too long
        {longest + longest + "\r" + block, {}},           // far too long
        {"z\n" + longest + "x" + block, {}},              // the block is the overlong name's
    };
    for (const auto& row : cases) EXPECT_EQ(NamesOf(row.Text), row.Names) << row.Text.size() << " bytes";
}

TEST(AheadNames, GivesABoundedNumberPerPlaylistWithoutAllocating) {
    std::string text;
    for (size_t i = 0; i < MostAheadNamesPerPlaylist + 50; ++i)
        text += "name" + std::to_string(i) + "\n<\nLength=1\n>\n";
    std::vector<std::string> names;
    TNameScan scan;
    for (int playlist = 0; playlist < 2; ++playlist) {
        names.clear();
        StartNameScan(scan, '/', Keep, &names);
        const char* rooms[2] = {scan.Line.data(), scan.Name.data()};
        ScanNames(scan, text.data(), text.size());
        EndNameScan(scan);
        for (const char* room : {scan.Line.data(), scan.Name.data()}) EXPECT_TRUE(room == rooms[0] || room == rooms[1]);
        ASSERT_EQ(names.size(), MostAheadNamesPerPlaylist);
        EXPECT_EQ(names.back(), "name" + std::to_string(MostAheadNamesPerPlaylist - 1));
    }
}

}  // namespace
