// Playlists from other players ("/x"): M3U directives and the #EXTINF forms, blank and indented
// lines, the byte-order marks (UTF-8, UTF-16) and the UTF-8 sniff, ".m3u8" playlists, "file:"
// and network URLs, %XX-escaped names; and that without the switch the same trees give the
// reports they always gave.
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
    tree.Sized("\xC3\xA9.pt3", 10);                           // 'é.pt3': cp1252 byte 0xE9
    tree.Sized("a%20b.pt3", 10);                              // a name that holds an escape as it is
    tree.Sized("Aimer/\xE6\x98\xA5/01 - Tune.flac.pt3", 10);  // 'Aimer/春/01 - Tune.flac.pt3'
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
    };
    ExpectCases(cases, std::size(cases));
}

std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) bytes += bigEndian ? "\0"s + c : c + "\0"s;
    return bytes;
}

const char ExtinfForm[] = "#EXTINF is not of the common form";
const char PercentEscape[] = "File found only when %XX escapes are decoded";

// A line as players write it: the warnings "/w" gives for it (line and message), and the
// outcome, which warnings never change.
struct TPlayersCase {
    const char* What;
    std::string Bytes;
    std::vector<std::pair<int, const char*>> Warnings;
    int Line = 0;
    const TErrorKind* Kind = nullptr;
    bool PosixOnly = false;
};

// Each case with "/x" alone, with "/w" and with "--strict" (status 9 for warnings alone).
void ExpectPlayersCase(const TPlayersCase& c) {
    TTempTree tree;
    AddMusic(tree);
    tree.File(M3u, WithRoot(c.Bytes, tree.Root));
    std::string where = std::string(c.What) + " [" + Printable(c.Bytes) + "]";
    std::string warned;
    for (const auto& [line, message] : c.Warnings)
        warned += Lines({"Warning in line " + std::to_string(line) + ": " + message + "."});
    const int status = c.Kind == nullptr ? 0 : c.Kind->Status;
    struct TMode {
        std::vector<std::string> Switches;
        bool Warns;
        int Status;
    };
    const TMode modes[] = {
        {{"-x"}, false, status},
        {{"-x", "-w"}, true, status},
        {{"-x", "--strict"}, true, status == 0 && !c.Warnings.empty() ? 9 : status},
    };
    for (const TMode& mode : modes) {
        std::vector<std::string> arguments = mode.Switches;
        arguments.push_back(M3u);
        TRun run = tree.Run(arguments);
        std::string expected = Banner() + tree.Progress(M3u) + (mode.Warns ? warned : "") + Outcome(c.Line, c.Kind);
        EXPECT_EQ(run.Output, expected) << where << " " << mode.Switches.back();
        EXPECT_EQ(run.Status, mode.Status) << where << " " << mode.Switches.back();
        EXPECT_EQ(run.Errors, "") << where;
    }
}

TEST(Extended, LinesAsPlayersWriteThem) {
    // A file: URL names a path with a drive letter on Windows.
    const char* const AbsoluteName = TargetIsWindows() ? "Name holds a drive letter" : "Name is an absolute path";
    const std::string longTitle = "#EXTINF:-1 tvg-logo=\"" + std::string(200000, 'x') + "\"";
    const std::string blanks(200000, ' ');
    const TPlayersCase cases[] = {
        // Blank lines, passed over but counted.
        {"a trailing empty line", "tune.pt3\n\n", {}},
        {"empty lines around entries", "\n\ntune.pt3\r\n\r\n\r\ntune.pt3\n\n", {}},
        {"lines of blanks", " \t \ntune.pt3\n  \n\t", {}},
        {"only blank lines", "\n \n\t\n", {}},
        {"blank lines count", "\n  \n\tmissing.pt3\n", {}, 3, &FileNotFound},
        // Blanks around a line, trimmed before it is told a directive, a URL or a name.
        {"an indented #EXTINF", "\t\t#EXTINF:-1,Radio\n  tune.pt3  \n", {}},
        {"an indented directive", "    #EXTGRP:Group\n tune.pt3\t\n", {}},
        {"an indented network URL", " https://example.org/a.mp3\n", {}},
        {"an indented file: URL", "\t file://@/tune.pt3 \r\n", {{1, AbsoluteName}}},
        {"blanks inside a name stay", " sp ace.pt3 \n", {}},
        {"a trimmed name is looked for", "  missing.pt3\t\n", {}, 1, &FileNotFound},
        {"blanks before a long line are not kept", blanks + "tune.pt3\n", {}},
        {"an indented malformed #EXTINF", "\t#EXTINF:x\ntune.pt3\n", {{1, ExtinfForm}}},
        // #EXTINF forms: never an error; the uncommon ones warned of.
        {"a space after the colon", "#EXTINF: -1, name\ntune.pt3\n", {{1, ExtinfForm}}},
        {"decimal seconds", "#EXTINF:9.7,\ntune.pt3\n#EXTINF:-0.25 a=b,T\n", {}},
        {"no comma", "#EXTINF:10\ntune.pt3\n", {{1, ExtinfForm}}},
        {"no comma after attributes", "tune.pt3\n#EXTINF:12 Title\ntune.pt3", {{2, ExtinfForm}}},
        {"no comma, last line", "tune.pt3\n#EXTINF:12", {{2, ExtinfForm}}},
        {"letters for seconds", "#EXTINF:abc,Title\n", {{1, ExtinfForm}}},
        {"no digits", "#EXTINF:,Title\n", {{1, ExtinfForm}}},
        {"a lone minus", "#EXTINF:-,Title\n", {{1, ExtinfForm}}},
        {"a point without a fraction",
         "#EXTINF:1.,T\n#EXTINF:.5,T\n#EXTINF:1.5.5,T\n",
         {{1, ExtinfForm}, {2, ExtinfForm}, {3, ExtinfForm}}},
        {"no colon", "#EXTINF\ntune.pt3\n", {{1, ExtinfForm}}},
        {"a tab instead of the space", "#EXTINF:5\tx,Title\n", {{1, ExtinfForm}}},
        {"another directive", "#EXTINFO:x\n#EXTINF-X\n", {}},
        {"every uncommon #EXTINF, then the error",
         "#EXTINF:x,a\ntune.pt3\n#EXTINF:y\nmissing.pt3\n",
         {{1, ExtinfForm}, {3, ExtinfForm}},
         4,
         &FileNotFound},
        {"a long #EXTINF's comma past the kept part", longTitle + ",Title\ntune.pt3\n", {}},
        {"a long #EXTINF without a comma", longTitle + "\ntune.pt3\n", {{1, ExtinfForm}}},
        // Its blanks are kept too, which Windows drops from the end of a name it looks up.
        {"a cut line keeps its last bytes",
         "tune.pt3" + blanks + "x\n",
         {},
         1,
         TargetIsWindows() ? &UnsupportedType : &FileNotFound},
        // UTF-16 with a byte-order mark, decoded before lines are found.
        {"UTF-16 LE", Utf16("#EXTM3U\r\n#EXTINF:1,a\r\ntune.pt3\r\n", false), {}},
        {"UTF-16 BE", Utf16("#EXTM3U\r\n#EXTINF:1,a\r\ntune.pt3\r\n", true), {}},
        {"UTF-16 LE, a missing file", Utf16("tune.pt3\nmissing.pt3\n", false), {}, 2, &FileNotFound},
        {"UTF-16 BE, a warning", Utf16("#EXTINF:x\ntune.pt3", true), {{1, ExtinfForm}}},
        {"UTF-16 LE, non-ASCII", "\xFF\xFE\xE9\0.\0p\0t\0\x33\0\n\0"s, {}},
        {"UTF-16 BE, non-ASCII", "\xFE\xFF\0\xE9\0.\0p\0t\0\x33\0\n"s, {}},
        // U+010A and U+0A0D hold the bytes of LF and CR: no line ends inside them.
        {"UTF-16 LE, units that hold break bytes", "\xFF\xFE#\0\x0A\x01\x0D\x0A\n\0t\0u\0n\0e\0.\0p\0t\0\x33\0"s, {}},
        {"UTF-16 BE, a pair and a lone surrogate",
         "\xFE\xFF\0#\xD8\x3D\xDE\x00\xDC\x00\0\n\0\x78"s,
         {},
         2,
         &FileNotFound},
        {"UTF-16, only a mark", "\xFF\xFE", {}, 0, &NoRecords},
        {"UTF-16, an odd last byte", "\xFF\xFEt\0u\0n\0e\0.\0p\0t\0\x33\0\n\0x"s, {}, 2, &FileNotFound},
        // %XX-escaped names: as written first, decoded when that names nothing.
        {"a URI reference", "Aimer/%E6%98%A5/01%20-%20Tune.flac.pt3\n", {{1, PercentEscape}}},
        {"%20 and %25", "sp%20ace.pt3\n100%25.pt3\n", {{1, PercentEscape}, {2, PercentEscape}}},
        {"the name as written comes first", "a%20b.pt3\n100%.pt3\n", {}},
        {"decoded and still missing", "tune.pt3\nno%20such.pt3\n", {}, 2, &FileNotFound},
        {"decoded, then in another letter case",
         "SP%20ACE.pt3\n",
         {{1, PercentEscape}, {1, "File found only when letter case is ignored"}},
         0,
         nullptr,
         true},
        {"decoded to an unsupported type", "song%2Exyz\n", {{1, PercentEscape}}, 1, &UnsupportedType},
    };
    for (const TPlayersCase& c : cases)
        if (!c.PosixOnly || !TargetIsWindows()) ExpectPlayersCase(c);
}

// A warning of "/x" has a kind of its own in the JSON form.
TEST(Extended, WarningKindsInJson) {
    TTempTree tree;
    AddMusic(tree);
    tree.File(M3u, "#EXTINF:5\nsp%20ace.pt3\n");
    TRun run = tree.Run({"--json", "-x", "-w", M3u});
    EXPECT_NE(run.Output.find("\"line\":1,\"severity\":\"warning\",\"kind\":\"extinf-form\",\"message\":\"" +
                              std::string(ExtinfForm) + "\"}"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("\"line\":2,\"severity\":\"warning\",\"kind\":\"percent-escape\",\"message\":\"" +
                              std::string(PercentEscape) + "\"}"),
              std::string::npos)
        << run.Output;
    EXPECT_EQ(run.Status, 0);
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
        {"blanks belong to the name", "a.qpx", QpxHeader() + "\n tune.pt3\n", 2, &FileNotFound},
        {"an empty line is an entry", "a.qpx", QpxHeader() + "\ntune.pt3\n\n", 3, &FileNotFound},
        {"%XX escapes are not decoded", "a.qpx", QpxHeader() + "\nsp%20ace.pt3\n", 2, &FileNotFound},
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
        {"#EXTINF with decimal seconds is a missing file", M3u, "#EXTINF:9.7,\n", 1, &FileNotFound},
        {"an empty line is an entry", M3u, "tune.pt3\n\n", 2, &FileNotFound},
        {"a line of blanks is an entry", M3u, "tune.pt3\n \t\n", 2, &FileNotFound},
        {"blanks belong to the name", M3u, " tune.pt3\n", 1, &FileNotFound},
        {"a UTF-16 playlist is bytes", M3u, Utf16("tune.pt3\n", false), 1, &FileNotFound},
        {"%XX escapes are not decoded", M3u, "sp%20ace.pt3\n", 1, &FileNotFound},
    };
    for (const TCase& c : cases) ExpectCase(c, {});
}

}  // namespace
