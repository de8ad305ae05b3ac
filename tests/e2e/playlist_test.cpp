// Reading playlists end to end: line terminators, Ctrl-Z, the QPX header, encodings, plain
// entries and the reports that name their lines.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// ExpectCase writes a row's bytes under this name in the root of the tree, next to the music, so
// an entry such as `tune.pt3` or `sub\tune.pt3` resolves against the files AddMusic makes.
const char Qpx[] = "a.qpx";
const char M3u[] = "a.m3u";

// The header line of a version-1.6 playlist with its LF.
std::string H() {
    return QpxHeader('6') + "\n";
}

// Pads a playlist with good entries until an interesting byte falls at a chosen offset. The counts
// passed in depend on the exact length of `text`, so changing the text means working the count out
// again.
std::string Repeated(const std::string& text, size_t count) {
    std::string result;
    for (size_t i = 0; i < count; ++i) result += text;
    return result;
}

// The files the playlists of these tests name. Every name here exists; "missing.pt3" never does.
void AddMusic(TTempTree& tree) {
    // Sizes matter where a block states a `Length`: 100 here lets `Length=100` agree with the
    // file, so that a row about the name cannot fail on the size instead.
    tree.Sized("tune.pt3", 100);
    tree.Sized("b.pt3", 100);
    tree.Sized("a.pt3", 100);
    // Must exist although its type is unsupported: a name that is not found is reported as
    // FileNotFound before its extension counts, and the UnsupportedType rows would then see the
    // wrong report.
    tree.Sized("song.xyz", 100);
    tree.Sized("sub/tune.pt3", 100);
    // A folder with a supported extension. Rows naming it expect FileNotFound, so neither the
    // extension nor the mere existence of the path is enough for an entry to pass.
    tree.Folder("dir.pt3");
    // This file and the next three exist but have no supported extension: no dot at all, a dot
    // only at the start, a dot only in the folder's name, and one letter too many after `.pt3`.
    tree.Sized("noext", 10);
    tree.Sized(".pt3", 10);
    tree.Sized("my.dir/tune", 10);
    tree.Sized("a.pt31", 10);
    // All of these are expected to pass. They vary the letter case, and `a.b.stc` has two dots, of
    // which the last one starts the extension.
    for (const char* name :
         {"Upper.PT3", "mixed.Pt3", "a.psg", "a.ASC", "a.ym", "a.Ay", "a.b.stc", "a.out", "a.xmi", "a.zxay"})
        tree.Sized(name, 10);
    // Names on disk are UTF-8, so this one is the two bytes C3 A9. A cp1252 playlist holds the
    // single byte E9 and finds the file only after conversion.
    tree.Sized("\xC3\xA9.pt3", 10);  // 'é.pt3': cp1252 byte 0xE9
    tree.Sized("\xD0\xB6.pt3", 10);  // 'ж.pt3': cp1251 byte 0xE6
    // 'é' after 7, 8, 15, 63, 64 and 70 letters: the byte a line is scanned in falls at each
    // edge of an 8-byte word and of the stretch scanned before a line counts as long.
    for (size_t letters : {7, 8, 15, 63, 64, 70}) tree.Sized(std::string(letters, 'a') + "\xC3\xA9.pt3", 10);
    // Two spellings of one name: only a size rule can tell which one was found.
    tree.Sized("dup/tune.pt3", 100);
    tree.Sized("dup/TUNE.PT3", 50);
}

// One row of a table. Rows are filled by position, so the order of the fields must stay in step
// with every table below.
struct TCase {
    const char* What;
    const char* Playlist;  // its extension picks QPX or M3U
    // A std::string carries its own length, so a row can hold NUL bytes; a `const char*` would end
    // at the first of them.
    std::string Bytes;
    // Counted from 1, the QPX header included. It is 0 when there is no error, and also when
    // Ctrl-Z is the very first byte, since no line comes before it.
    int Line;
    const TErrorKind* Kind;  // null: "No errors"
};

// Runs the program on one playlist in a new tree and compares everything it prints. The checks are
// EXPECT and not ASSERT, so one failing row does not keep the rest of its table from running.
void ExpectCase(const TCase& c, const TEnvironment& environment = {}) {
    TTempTree tree;
    AddMusic(tree);
    tree.File(c.Playlist, c.Bytes);
    TRun run = tree.Run({c.Playlist}, environment);
    // All rows fail at the same source lines, so the message has to say which row it was and show
    // its bytes in printable form.
    std::string where = std::string(c.What) + " [" + c.Playlist + ": " + Printable(c.Bytes) + "]";
    EXPECT_EQ(run.Output, Banner() + tree.Progress(c.Playlist) + Outcome(c.Line, c.Kind)) << where;
    EXPECT_EQ(run.Status, c.Kind == nullptr ? 0 : c.Kind->Status) << where;
    EXPECT_EQ(run.Errors, "") << where;
}

TEST(Playlist, LineTerminatorsAndCtrlZ) {
    // In the Ctrl-Z rows, `missing.pt3` after the byte 1A would be reported if it were read, so
    // "No errors" shows that reading stopped. The text before the byte still counts as an entry:
    // `miss` is looked up as it stands and is not found.
    const TCase cases[] = {
        {"LF", Qpx, H() + "tune.pt3\nb.pt3\nmissing.pt3\n", 4, &FileNotFound},
        {"CR", Qpx, QpxHeader() + "\rtune.pt3\rb.pt3\rmissing.pt3\r", 4, &FileNotFound},
        {"CR LF", Qpx, QpxHeader() + "\r\ntune.pt3\r\nb.pt3\r\nmissing.pt3\r\n", 4, &FileNotFound},
        {"mixed", Qpx, QpxHeader() + "\r\ntune.pt3\rb.pt3\nmissing.pt3", 4, &FileNotFound},
        {"LF then CR is two terminators", Qpx, H() + "tune.pt3\n\rb.pt3\n", 3, &FileNotFound},
        {"CR CR is two terminators", Qpx, QpxHeader() + "\rtune.pt3\r\rb.pt3", 3, &FileNotFound},
        {"one final LF", Qpx, H() + "tune.pt3\nb.pt3\n", 0, nullptr},
        {"one final CR", Qpx, QpxHeader() + "\rtune.pt3\r", 0, nullptr},
        {"one final CR LF", M3u, "tune.pt3\r\nb.pt3\r\n", 0, nullptr},
        {"no final terminator", M3u, "tune.pt3\nb.pt3", 0, nullptr},
        {"two final LF: empty last entry", Qpx, H() + "tune.pt3\n\n", 3, &FileNotFound},
        {"two final CR LF: empty last entry", Qpx, QpxHeader() + "\r\ntune.pt3\r\n\r\n", 3, &FileNotFound},
        {"CR LF then LF: empty last entry", Qpx, QpxHeader() + "\r\ntune.pt3\r\n\n", 3, &FileNotFound},
        {"two final terminators in M3U", M3u, "tune.pt3\n\n", 2, &FileNotFound},
        {"Ctrl-Z after the last entry", Qpx, H() + "tune.pt3\n\x1Amissing.pt3\n", 0, nullptr},
        {"Ctrl-Z inside a line ends it and the playlist", Qpx, H() + "tune.pt3\x1Amissing.pt3\n", 0, nullptr},
        {"Ctrl-Z cuts a name short", Qpx,
         H() + "miss\x1A"
               "ing.pt3\n",
         2, &FileNotFound},
        {"Ctrl-Z after CR", M3u, "tune.pt3\r\x1A\nmissing.pt3", 0, nullptr},
        {"Ctrl-Z after an empty line", Qpx, H() + "tune.pt3\n\n\x1A", 3, &FileNotFound},
        {"Ctrl-Z right after the header", Qpx, QpxHeader() + "\x1A\ntune.pt3\n", 1, &NoRecords},
        {"Ctrl-Z after the header's LF", Qpx, H() + "\x1Atune.pt3\n", 1, &NoRecords},
        {"Ctrl-Z first in an M3U", M3u, "\x1Atune.pt3\n", 0, &NoRecords},
        // A terminator split across the first 64 KiB of the file, where a reader's buffer
        // may end: CR LF still counts once, and Ctrl-Z there still ends the playlist.
        {"CR LF across 64 KiB", M3u, Repeated("tune.pt3\r\n", 6553) + "a.pt3\r\ntune.pt3\nmissing.pt3", 6556,
         &FileNotFound},
        {"Ctrl-Z at 64 KiB", M3u, Repeated("tune.pt3\r\n", 6553) + "a.pt3\r\x1Amissing.pt3", 0, nullptr},
    };
    for (const TCase& c : cases) ExpectCase(c);
}

TEST(Playlist, HeaderAndEmptyPlaylists) {
    // Starts with the LF that ends the header, so a row can put extra bytes between the two. The
    // entry exists, which leaves the header as the only possible fault.
    const std::string body = "\ntune.pt3\n";
    const TCase cases[] = {
        {"only Ctrl-Z: an empty QPX", Qpx, "\x1A", 0, &NotQpx},
        {"only Ctrl-Z: an empty M3U", M3u, "\x1A", 0, &NoRecords},
        {"header only", Qpx, QpxHeader(), 1, &NoRecords},
        {"header and LF only", Qpx, H(), 1, &NoRecords},
        {"header and CR LF only", Qpx, QpxHeader() + "\r\n", 1, &NoRecords},
        {"version 1.0 header only", Qpx, QpxHeader('0') + "\n", 1, &NoRecords},
        {"version 1.0", Qpx, QpxHeader('0') + body, 0, nullptr},
        {"version 1.5", Qpx, QpxHeader('5') + body, 0, nullptr},
        {"digit 7", Qpx, QpxHeader('7') + body, 1, &NotQpx},
        {"'/' just below '0'", Qpx, QpxHeader('/') + body, 1, &NotQpx},
        {"no digit: 50 bytes", Qpx, QpxHeader().substr(0, 50) + body, 1, &NotQpx},
        {"two digits", Qpx, QpxHeader() + "6" + body, 1, &NotQpx},
        {"trailing space", Qpx, QpxHeader() + " " + body, 1, &NotQpx},
        {"trailing tab", Qpx, QpxHeader() + "\t" + body, 1, &NotQpx},
        {"leading space", Qpx, std::string(" ").append(QpxHeader()) + body, 1, &NotQpx},
        {"byte-order mark", Qpx, "\xEF\xBB\xBF" + QpxHeader() + body, 1, &NotQpx},
        {"lower case", Qpx, "zx spectrum sound chip emulator play list file v1.6" + body, 1, &NotQpx},
        {"version 2.6", Qpx, "ZX Spectrum Sound Chip Emulator Play List File v2.6" + body, 1, &NotQpx},
        {"NUL for the digit", Qpx, QpxHeader('\0') + body, 1, &NotQpx},
        {"empty line before the header", Qpx, std::string("\n").append(QpxHeader()) + body, 1, &NotQpx},
        {"a 1-byte QPX", Qpx, "x", 1, &NotQpx},
        {"binary garbage as a QPX", Qpx, "\x00\x01\xFF\xFE\x80garbage\x7F\x1B"s, 1, &NotQpx},
        {"an M3U has no header: the header line is a file name", M3u, QpxHeader() + body, 1, &FileNotFound},
        {"'#EXTM3U' is a file name", M3u, "#EXTM3U\ntune.pt3\n", 1, &FileNotFound},
    };
    for (const TCase& c : cases) ExpectCase(c);
}

// The walk skips empty files, so a playlist of no bytes at all is never checked.
TEST(Playlist, ZeroBytePlaylistsAreNotChecked) {
    TTempTree tree;
    tree.File("a.qpx", "");
    tree.File("b.m3u", "");
    // The folder is passed and not the two names, so it is the walk that meets the files.
    TRun run = tree.Run({"."});
    // Compare the rows with only Ctrl-Z above: those playlists have one byte, so they are checked
    // and fail, while zero bytes count as no file and give status 0.
    EXPECT_EQ(run.Output, Banner() + Lines({"No files are found"}));
    EXPECT_EQ(run.Status, 0);
}

TEST(Playlist, PlainEntries) {
    // Literals with a NUL inside need the `s` suffix. Without it `H() + "tune.pt3\0\n"` would stop
    // at the NUL and leave a good playlist, and the expected error would never come.
    const TCase cases[] = {
        {"all found", Qpx, H() + "tune.pt3\nb.pt3\nsub\\tune.pt3\n", 0, nullptr},
        {"'<' and '>' are blocks in a QPX", Qpx, H() + "tune.pt3\n<\n>\n", 0, nullptr},
        {"'<' is a file name in an M3U", M3u, "tune.pt3\n<\n>\n", 2, &FileNotFound},
        {"'<' first in an M3U", M3u, "<\ntune.pt3\n", 1, &FileNotFound},
        {"unsupported type, last line", Qpx, H() + "tune.pt3\nsong.xyz", 3, &UnsupportedType},
        {"unsupported type, last line with LF", Qpx, H() + "tune.pt3\nsong.xyz\n", 3, &UnsupportedType},
        {"unsupported type, lines follow", Qpx, H() + "tune.pt3\nsong.xyz\nb.pt3\n", 3, &UnsupportedType},
        {"unsupported type before a missing file", Qpx, H() + "tune.pt3\nsong.xyz\nmissing.pt3\n", 3, &UnsupportedType},
        {"unsupported type in an M3U", M3u, "tune.pt3\nb.pt3\nsong.xyz\nb.pt3", 3, &UnsupportedType},
        {"unsupported type in an M3U before '<'", M3u, "tune.pt3\nb.pt3\nsong.xyz\n<\n>\n", 3, &UnsupportedType},
        {"missing before an unsupported type", Qpx, H() + "missing.pt3\nsong.xyz\n", 2, &FileNotFound},
        {"a folder named like a tune", Qpx, H() + "tune.pt3\ndir.pt3\n", 3, &FileNotFound},
        {"a folder", Qpx, H() + "sub\n", 2, &FileNotFound},
        {"a folder with a trailing backslash", M3u, "sub\\\n", 1, &FileNotFound},
        // A trailing separator asks for a folder, whatever a system would open for it.
        {"a tune with a trailing backslash", M3u, "tune.pt3\\\n", 1, &FileNotFound},
        {"a tune with a trailing slash", Qpx, H() + "tune.pt3/\n", 2, &FileNotFound},
        {"a tune in a folder with a trailing backslash", Qpx, H() + "tune.pt3\nsub\\tune.pt3\\\n", 3, &FileNotFound},
        {"a tune with a block and a trailing backslash", Qpx, H() + "tune.pt3\\\n<\nLength=100\n>\n", 2, &FileNotFound},
        {"extensions in any case, first and last rows", Qpx,
         H() + "Upper.PT3\nmixed.Pt3\na.psg\na.ASC\na.ym\na.Ay\na.b.stc\na.out\na.xmi\na.zxay\n", 0, nullptr},
        {"no extension", Qpx, H() + "tune.pt3\nnoext\n", 3, &UnsupportedType},
        {"a leading dot is no extension", Qpx, H() + ".pt3\n", 2, &UnsupportedType},
        {"a dot in the folder is no extension", Qpx, H() + "my.dir\\tune\n", 2, &UnsupportedType},
        {"an extension one letter too long", M3u, "a.pt31\n", 1, &UnsupportedType},
        {"a 1-byte M3U", M3u, "x", 1, &FileNotFound},
        {"a 1-byte M3U of LF: one empty entry", M3u, "\n", 1, &FileNotFound},
        {"a 1-byte M3U of CR", M3u, "\r", 1, &FileNotFound},
        {"a line of spaces", Qpx, H() + "tune.pt3\n   \nb.pt3\n", 3, &FileNotFound},
        {"an M3U of spaces", M3u, "   ", 1, &FileNotFound},
        {"a tab belongs to the name", Qpx, H() + "tune.pt3\t\n", 2, &FileNotFound},
        {"binary garbage as an M3U", M3u, "\x00\x01\xFF\xFE\x80garbage\x7F\x1B"s, 1, &FileNotFound},
        {"binary garbage as an entry", Qpx, H() + "tune.pt3\n\xFF\xFE\x00\x01\x02\n"s, 3, &FileNotFound},
        {"NUL after a name that exists", Qpx, H() + "tune.pt3\0\n"s, 2, &FileNotFound},
        {"NUL inside a name", Qpx, H() + "tune.pt3\0.pt3\n"s, 2, &FileNotFound},
        {"NUL in an M3U", M3u, "b.pt3\ntune.pt3\0\n"s, 2, &FileNotFound},
        {"NUL in a version-1.5 playlist", Qpx, QpxHeader('5') + "\ntune.pt3\0\n"s, 2, &FileNotFound},
        {"a 10,000-character name", Qpx, H() + std::string(9996, 'a') + ".pt3\ntune.pt3\n", 2, &FileNotFound},
        {"a 10,000-character name after a good one", Qpx, H() + "tune.pt3\n" + std::string(9996, 'a') + ".pt3", 3,
         &FileNotFound},
        {"a 100,000-byte line", M3u, std::string(100000, 'a') + "\ntune.pt3\n", 1, &FileNotFound},
    };
    for (const TCase& c : cases) ExpectCase(c);
}

TEST(Playlist, NamesFoundRegardlessOfCaseAndSeparator) {
    const TCase cases[] = {
        {"backslash", Qpx, H() + "sub\\tune.pt3\n", 0, nullptr},
        {"slash", Qpx, H() + "sub/tune.pt3\n", 0, nullptr},
        {"dot and dot-dot segments", Qpx, H() + ".\\sub\\..\\tune.pt3\n", 0, nullptr},
        {"other case", Qpx, H() + "SUB\\Tune.PT3\n", 0, nullptr},
        {"other case, slash", M3u, "SUB/TUNE.PT3\n", 0, nullptr},
        {"other case through dot-dot", Qpx, H() + "Sub\\..\\TUNE.PT3\n", 0, nullptr},
        {"other case, dot first", M3u, ".\\Tune.Pt3\n", 0, nullptr},
        {"other case, missing in a found folder", Qpx, H() + "SUB\\Missing.pt3\n", 2, &FileNotFound},
        {"other case of a folder is still a folder", Qpx, H() + "DIR.PT3\n", 2, &FileNotFound},
        // 'dup' holds 'tune.pt3' (100 bytes) and 'TUNE.PT3' (50 bytes).
        {"exact spelling wins: upper", Qpx, H() + "dup\\TUNE.PT3\n<\nLength=50\n>\n", 0, nullptr},
        {"exact spelling wins: lower", Qpx, H() + "dup\\tune.pt3\n<\nLength=100\n>\n", 0, nullptr},
        {"exact spelling wins: not the other one", Qpx, H() + "dup\\TUNE.PT3\n<\nLength=100\n>\n", 5, &BadSize},
        {"the playlist's own spelling is shown", "Mixed.Qpx", H() + "SUB\\TUNE.pt3\n", 0, nullptr},
    };
    for (const TCase& c : cases) ExpectCase(c);
}

// Version 1.6 playlists are UTF-8; older ones and M3U are in the ANSI code page, which
// follows the locale (cp1252 by default, cp1251 for Russian). 'é.pt3' and 'ж.pt3' exist.
TEST(Playlist, Encodings) {
    const TEnvironment russian = {{"LANG", "ru_RU.UTF-8"}};
    // The two variables disagree on purpose. If LANG won, byte E6 would be read as cp1252 'æ', and
    // no file has that name.
    const TEnvironment russianAll = {{"LANG", "C.UTF-8"}, {"LC_ALL", "ru_RU.UTF-8"}};
    const TEnvironment plain = {};
    struct TEncodingCase {
        // Points at one of the locals above, which therefore have to be declared before the table
        // and outlive it.
        const TEnvironment* Environment;
        TCase Case;
    };
    // A wrong code page shows up as a missing file: C3 A9 read as cp1252 becomes the two letters
    // 'Ã©', which no file is called. In the rows with runs of 'a', the number of letters is also
    // the offset of E9 in its line, so 7 puts it last in the first 8-byte word and 8 puts it first
    // in the second.
    const TEncodingCase cases[] = {
        {&plain, {"v1.6, UTF-8 name", Qpx, H() + "\xC3\xA9.pt3\n", 0, nullptr}},
        {&plain, {"v1.6 keeps a cp1252 byte as it is", Qpx, H() + "\xE9.pt3\n", 2, &FileNotFound}},
        {&plain, {"v1.5, cp1252 byte", Qpx, QpxHeader('5') + "\n\xE9.pt3\n", 0, nullptr}},
        {&plain, {"v1.0, cp1252 byte", Qpx, QpxHeader('0') + "\n\xE9.pt3\n", 0, nullptr}},
        {&plain, {"M3U, cp1252 byte", M3u, "\xE9.pt3\n", 0, nullptr}},
        {&plain, {"v1.5, UTF-8 name read as cp1252", Qpx, QpxHeader('5') + "\n\xC3\xA9.pt3\n", 2, &FileNotFound}},
        {&plain, {"M3U, UTF-8 name read as cp1252", M3u, "tune.pt3\n\xC3\xA9.pt3\n", 2, &FileNotFound}},
        {&plain, {"cp1252: 0xE6 is not 'ж'", M3u, "\xE6.pt3\n", 1, &FileNotFound}},
        {&russian, {"cp1251: 0xE9 is not 'é'", Qpx, QpxHeader('5') + "\n\xE9.pt3\n", 2, &FileNotFound}},
        {&russian, {"cp1251: 0xE6 is 'ж' in v1.5", Qpx, QpxHeader('5') + "\n\xE6.pt3\n", 0, nullptr}},
        {&russian, {"cp1251: 0xE6 is 'ж' in M3U", M3u, "\xE6.pt3\n", 0, nullptr}},
        {&russian, {"cp1251 does not touch v1.6", Qpx, H() + "\xD0\xB6.pt3\n\xC3\xA9.pt3\n", 0, nullptr}},
        {&russianAll, {"LC_ALL before LANG", M3u, "\xE6.pt3\n", 0, nullptr}},
        // Where a high byte stands in the line decides nothing; ASCII lines around it stay ASCII.
        {&plain, {"cp1252 byte at the end of a word", M3u, std::string(7, 'a') + "\xE9.pt3\n", 0, nullptr}},
        {&plain, {"cp1252 byte starting a word", M3u, std::string(8, 'a') + "\xE9.pt3\r\n", 0, nullptr}},
        {&plain, {"cp1252 byte ending a second word", M3u, std::string(15, 'a') + "\xE9.pt3\r", 0, nullptr}},
        {&plain, {"cp1252 byte last of 64", M3u, std::string(63, 'a') + "\xE9.pt3\n", 0, nullptr}},
        {&plain, {"cp1252 byte first after 64", M3u, std::string(64, 'a') + "\xE9.pt3\n", 0, nullptr}},
        {&plain, {"cp1252 byte in a long line", M3u, std::string(70, 'a') + "\xE9.pt3\n", 0, nullptr}},
        {&plain,
         {"cp1252 byte before Ctrl-Z", M3u,
          "tune.pt3\n\xE9.pt3\x1A"
          "missing.pt3\n",
          0, nullptr}},
        {&plain,
         {"ASCII lines around a cp1252 one", Qpx, QpxHeader('5') + "\ntune.pt3\n\xE9.pt3\na.pt3\nmissing.pt3\n", 5,
          &FileNotFound}},
        {&plain, {"a cp1252 byte after the line break is the next line's", M3u, "b.pt3\n\xE9\n", 2, &FileNotFound}},
        // The byte 0xE9 is the last one of the first read and '.pt3' comes with the second.
        {&plain,
         {"cp1252 line split between reads", M3u, Repeated("tune.pt3\n", 29127) + "\xE9.pt3\nmissing.pt3\n", 29129,
          &FileNotFound}},
    };
    for (const TEncodingCase& c : cases) ExpectCase(c.Case, *c.Environment);
}

}  // namespace
