// Playlists from other players ("/x"): M3U directives and the #EXTINF form, the UTF-8 byte-order
// mark and the UTF-8 sniff, ".m3u8" playlists, "file:" and network URLs; and that without the
// switch the same trees give the reports they always gave.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

const char M3u[] = "a.m3u";
const char M3u8[] = "a.m3u8";
const char Bom[] = "\xEF\xBB\xBF";
const char Root[] = "@";  // stands for the tree's root in "file:" URLs, "file://@/x"

void AddMusic(TTempTree& tree) {
    tree.Sized("tune.pt3", 100);
    tree.Sized("song.xyz", 100);
    tree.Sized("sp ace.pt3", 10);
    tree.Sized("100%.pt3", 10);
    tree.Sized("\xC3\xA9.pt3", 10);  // 'é.pt3': cp1252 byte 0xE9
}

// The tree's root as the path part of a "file:" URL: '/tmp/x' on POSIX, '/Z:/tmp/x' for a
// Windows build, whose absolute paths start with a drive.
std::string UrlRoot(const std::string& root) {
    std::string path = TargetPath(root);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path[0] == '/' ? path : "/" + path;
}

std::string WithRoot(const std::string& bytes, const std::string& root) {
    std::string result;
    for (char c : bytes) result += c == Root[0] ? UrlRoot(root) : std::string(1, c);
    return result;
}

struct TCase {
    const char* What;
    const char* Playlist;
    std::string Bytes;  // '@' is the tree's root as a URL path
    int Line;
    const TErrorKind* Kind;  // null: "No errors"
    bool PosixOnly = false;
};

void ExpectCase(const TCase& c, const std::vector<std::string>& switches) {
    TTempTree tree;
    AddMusic(tree);
    tree.File(c.Playlist, WithRoot(c.Bytes, tree.Root));
    std::vector<std::string> arguments = switches;
    arguments.push_back(c.Playlist);
    TRun run = tree.Run(arguments);
    std::string where = std::string(c.What) + " [" + c.Playlist + ": " + Printable(c.Bytes) + "]";
    EXPECT_EQ(run.Output, Banner() + tree.Progress(c.Playlist) + Outcome(c.Line, c.Kind)) << where;
    EXPECT_EQ(run.Status, c.Kind == nullptr ? 0 : c.Kind->Status) << where;
    EXPECT_EQ(run.Errors, "") << where;
}

void ExpectCases(const TCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (cases[i].PosixOnly && TargetIsWindows()) continue;
        ExpectCase(cases[i], {"-x"});
    }
}

TEST(Extended, DirectivesAndExtinf) {
    const TCase cases[] = {
        {"#EXTM3U is passed over", M3u, "#EXTM3U\ntune.pt3\n", 0, nullptr},
        {"only a directive", M3u, "#EXTM3U\n", 0, nullptr},
        {"#EXTINF with a title", M3u, "#EXTM3U\n#EXTINF:123,Artist - Title\ntune.pt3\n", 0, nullptr},
        {"#EXTINF -1 with attributes", M3u, "#EXTINF:-1 tvg-id=\"a,b\" logo=x,Radio\ntune.pt3\n", 0, nullptr},
        {"#EXTINF with an empty title", M3u, "#EXTINF:0,\ntune.pt3", 0, nullptr},
        {"comments and other directives count as lines", M3u,
         "#EXTM3U\n# a comment\n#\n#EXTINFO:x\n#PLAYLIST:y\ntune.pt3\nmissing.pt3\n", 7, &FileNotFound},
        {"missing file after #EXTINF", M3u, "#EXTM3U\n#EXTINF:1,a\nmissing.pt3\n", 3, &FileNotFound},
        {"unsupported type after #EXTINF", M3u, "#EXTINF:1,a\r\nsong.xyz\r\n", 2, &UnsupportedType},
        {"an empty line is still an entry", M3u, "#EXTM3U\n\ntune.pt3\n", 2, &FileNotFound},
        {"no comma", M3u, "tune.pt3\n#EXTINF:12 Title\ntune.pt3\n", 2, &BadParameter},
        {"no comma, last line without terminator", M3u, "tune.pt3\n#EXTINF:12", 2, &BadParameter},
        {"letters for seconds", M3u, "#EXTINF:abc,Title\ntune.pt3\n", 1, &BadParameter},
        {"a decimal point in seconds", M3u, "#EXTINF:1.5,Title\n", 1, &BadParameter},
        {"no digits", M3u, "#EXTINF:,Title\n", 1, &BadParameter},
        {"a lone minus", M3u, "#EXTINF:-,Title\n", 1, &BadParameter},
        {"no colon", M3u, "#EXTINF\ntune.pt3\n", 1, &BadParameter},
        {"a space before the seconds", M3u, "#EXTINF: 5,Title\n", 1, &BadParameter},
        {"a tab instead of the space", M3u, "#EXTINF:5\tx,Title\n", 1, &BadParameter},
        {"the first bad #EXTINF is the one reported", M3u, "#EXTINF:1,a\ntune.pt3\n#EXTINF:x,b\n#EXTINF:y\n", 3,
         &BadParameter},
    };
    ExpectCases(cases, std::size(cases));
}

TEST(Extended, Encodings) {
    std::string comment = "#" + std::string(65533, 'a') + "\n";  // 65,535 bytes
    const TCase cases[] = {
        {"a mark, then ASCII", M3u, Bom + "tune.pt3\n"s, 0, nullptr},
        {"a mark, then UTF-8", M3u, Bom + "\xC3\xA9.pt3\n"s, 0, nullptr},
        {"a mark and a directive", M3u, Bom + "#EXTM3U\n#EXTINF:1,\xC3\xA9\n\xC3\xA9.pt3"s, 0, nullptr},
        {"only a mark", M3u, Bom, 0, &NoRecords},
        {"a mark then a missing file: line 1", M3u, Bom + "missing.pt3\n"s, 1, &FileNotFound},
        {"UTF-8 without a mark", M3u, "tune.pt3\n\xC3\xA9.pt3\n", 0, nullptr},
        {"ANSI bytes", M3u, "tune.pt3\n\xE9.pt3\n", 0, nullptr},
        {"UTF-8 then ANSI: not UTF-8, read as ANSI", M3u, "\xE9.pt3\n\xC3\xA9.pt3\n", 2, &FileNotFound},
        {"an overlong form is no UTF-8", M3u, "#\xC0\xAF\n\xE9.pt3\n", 0, nullptr},
        {"a surrogate is no UTF-8", M3u, "#\xED\xA0\x80\n\xE9.pt3\n", 0, nullptr},
        {"nothing after Ctrl-Z is sniffed", M3u, "\xC3\xA9.pt3\n\x1A\xE9x", 0, nullptr},
        {"UTF-8 after the window is not seen", M3u, comment + "#" + std::string(10, 'b') + "\n\xC3\xA9.pt3\n", 3,
         &FileNotFound},
        {"a sequence cut by the window counts as UTF-8", M3u, comment + "\xC3\xA9.pt3\n", 0, nullptr},
        {".m3u8 is UTF-8 by its name", M3u8, "#EXTM3U\n\xC3\xA9.pt3\n", 0, nullptr},
        {".m3u8 with a mark", M3u8, Bom + "tune.pt3\n"s, 0, nullptr},
        {".m3u8 keeps ANSI bytes as they are", M3u8, "\xE9.pt3\n", 1, &FileNotFound, true},
    };
    ExpectCases(cases, std::size(cases));
}

TEST(Extended, Urls) {
    const TCase cases[] = {
        {"file:///", M3u, "file://@/tune.pt3\n", 0, nullptr},
        {"file://localhost/", M3u, "file://localhost@/tune.pt3\n", 0, nullptr},
        {"scheme and host in any case", M3u, "FILE://LocalHost@/tune.pt3\n", 0, nullptr},
        {"%20 and %25 decoded", M3u, "file://@/sp%20ace.pt3\nfile://@/100%25.pt3\n", 0, nullptr},
        {"%-escaped UTF-8", M3u, "file://@/%C3%A9.pt3\nfile://@/%c3%a9.pt3\n", 0, nullptr},
        {"a '%' without two hex digits stays", M3u, "file://@/100%.pt3\n", 0, nullptr},
        {"a missing file: URL", M3u, "#EXTM3U\nfile://@/missing.pt3\n", 2, &FileNotFound},
        {"a file: URL of an unsupported type", M3u, "file://@/song.xyz\n", 1, &UnsupportedType},
        {"a file: URL names no relative file", M3u, "file://tune.pt3\n", 0, nullptr},
        {"file:// alone names no file", M3u, "file://\n", 1, &FileNotFound},
        {"network URLs are passed over", M3u,
         "http://example.org/a.mp3\nhttps://example.org/b\nrtsp://h/s\nmms://h/s\nfile://server/share/c.pt3\n", 0,
         nullptr},
        {"network URLs still count as lines", M3u, "http://example.org/a.mp3\nftp://h/x\nmissing.pt3\n", 3,
         &FileNotFound},
        {"a scheme without '//' is a name", M3u, "http:tune.pt3\n", 1, &FileNotFound},
    };
    ExpectCases(cases, std::size(cases));
}

// QPX playlists keep their exact header and their entries: "#" and URLs are file names there.
TEST(Extended, QpxUnchanged) {
    const TCase cases[] = {
        {"a mark before the header", "a.qpx", Bom + QpxHeader() + "\ntune.pt3\n", 1, &NotQpx},
        {"#EXTM3U for a header", "a.qpx", "#EXTM3U\ntune.pt3\n", 1, &NotQpx},
        {"a directive is a file name", "a.qpx", QpxHeader() + "\n#EXTINF:1,a\ntune.pt3\n", 2, &FileNotFound},
        {"a network URL is a file name", "a.qpx", QpxHeader() + "\nhttp://example.org/a.mp3\n", 2, &FileNotFound},
    };
    ExpectCases(cases, std::size(cases));
}

// The walk finds ".m3u8" playlists only with the switch, in its order, any case of the name.
TEST(Extended, WalkFindsM3u8) {
    TTempTree tree;
    AddMusic(tree);
    tree.File("b.m3u8", "tune.pt3\n");
    tree.File("c.M3U8", "tune.pt3\n");
    tree.File("a.m3u", "tune.pt3\n");
    tree.File("d.m3u88", "missing.pt3\n");
    tree.File("e.m3u8", "");  // empty: not a playlist to check, as ever
    std::vector<std::string> names = InWalkOrder({"a.m3u", "b.m3u8", "c.M3U8"});
    std::string expected = Banner();
    for (const std::string& name : names) expected += tree.Progress(name) + Lines({"No errors"});
    for (const char* x : {"/x", "-X", "--extended"}) {
        TRun run = tree.Run({x, "."});
        EXPECT_EQ(run.Output, expected) << x;
        EXPECT_EQ(run.Status, 0) << x;
    }
    TRun plain = tree.Run({"."});
    EXPECT_EQ(plain.Output, Banner() + tree.Progress("a.m3u") + Lines({"No errors"}));
    TRun target = tree.Run({"b.m3u8"});
    EXPECT_EQ(target.Output, Banner() + Lines({"No files are found"}));
    EXPECT_EQ(target.Status, 0);
}

// Without the switch every case above is what it always was: directives, marks and URLs are
// file names, and an M3U is ANSI text.
TEST(Extended, WithoutTheSwitchNothingChanges) {
    const TCase cases[] = {
        {"#EXTM3U is a file name", M3u, "#EXTM3U\ntune.pt3\n", 1, &FileNotFound},
        {"a mark belongs to the first name", M3u, Bom + "tune.pt3\n"s, 1, &FileNotFound},
        {"UTF-8 bytes are ANSI text", M3u, "tune.pt3\n\xC3\xA9.pt3\n", 2, &FileNotFound},
        {"ANSI bytes", M3u, "\xE9.pt3\n", 0, nullptr},
        {"a URL is a file name", M3u, "tune.pt3\nhttp://example.org/a.mp3\n", 2, &FileNotFound},
        {"a file: URL is a file name", M3u, "file://@/tune.pt3\n", 1, &FileNotFound},
        {"a malformed #EXTINF is a missing file", M3u, "#EXTINF:x\n", 1, &FileNotFound},
    };
    for (const TCase& c : cases) ExpectCase(c, {});
}

}  // namespace
