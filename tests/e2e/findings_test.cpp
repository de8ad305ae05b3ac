// Every error (/e), portability warnings (/w, --strict) and JSON Lines (--json) over the built
// program. The default run is pinned down by the other suites; here each new mode is compared
// with it where they must agree: the first error of a playlist is the default run's report.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace {

// Ends the lines that Qpx and M3u build. Playlists that need bare line feeds or a cut-off last
// line are written out by hand in the tests.
const std::string Crlf = "\r\n";

std::string Qpx(const std::vector<std::string>& lines, char version = '6') {
    std::string text = QpxHeader(version) + Crlf;
    for (const std::string& line : lines) text += line + Crlf;
    return text;
}

std::string M3u(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + Crlf;
    return text;
}

// One expected error. Kind points at one of the harness's error constants and is not owned;
// message and exit status are both read through it, so a test names the kind and never repeats its
// text.
struct TFound {
    int Line;
    const TErrorKind* Kind;
};

// The plain lines of every-error mode after a playlist's progress line.
std::string EveryOutcome(const std::vector<TFound>& errors) {
    // A clean playlist gets "No errors" and no count line. Otherwise the errors come in the order
    // given, two of them on the same line included, and the count closes the block.
    if (errors.empty()) return Lines({"No errors"});
    std::vector<std::string> lines;
    for (const TFound& error : errors)
        lines.push_back("Error in line " + std::to_string(error.Line) + ": " + error.Kind->Message + ".");
    lines.push_back("Errors found: " + std::to_string(errors.size()));
    return Lines(lines);
}

// The files the playlists below name: t.pt3 and x.xyz of 100 bytes, an FXM and a YM file.
struct TMusicTree : TTempTree {
    // The sizes matter: against 100 bytes, Length=50 breaks the size rule and Length=100 passes.
    // The file x.xyz has to exist, or it would be reported as missing instead of as an unsupported
    // type.
    TMusicTree() {
        Sized("t.pt3", 100);
        Sized("x.xyz", 100);
        Sized("a.fxm", 100);
        Sized("tune.ym", 100);
    }
};

// Why is printed when a check fails, and IsQpx picks the playlist's extension. Errors holds what
// is expected in reporting order; its first item is also what the default run must show, and an
// empty list means a clean playlist.
struct TEveryCase {
    const char* Why;
    bool IsQpx;
    std::string Playlist;
    std::vector<TFound> Errors;
};

TEST(EveryError, EachPlaylistIsReadToItsEndAndItsFirstErrorIsTheDefaultReport) {
    const TEveryCase cases[] = {
        {"a missing file's block is still read and its bad line reported; its size rule is skipped",
         true,
         Qpx({"gone.pt3", "<", "Offset=16", "Bogus=1", ">", "t.pt3", "nope.pt3"}),
         {{2, &FileNotFound}, {5, &UnknownKeyword}, {8, &FileNotFound}}},
        {"bad values mid-block: the block is read on and the entry's size rule skipped; the next entry's applies",
         true,
         Qpx({"t.pt3", "<", "Loop=x", "Offset=16", "Type=PT9", ">", "t.pt3", "<", "Offset=16", ">"}),
         {{4, &BadParameter}, {6, &BadParameter}, {11, &BadSize}}},
        {"a size rule is reported on the line after the block, then the next entry is checked",
         true,
         Qpx({"t.pt3", "<", "Length=50", ">", "missing.pt3"}),
         {{6, &BadSize}, {6, &FileNotFound}}},
        {"an FXM file's size rule, then more entries",
         true,
         Qpx({"a.fxm", "<", "Length=90", ">", "tune.ym", "<", "Offset=7", ">", "gone.ay"}),
         {{6, &BadSize}, {10, &FileNotFound}}},
        {"a TS-link rule is reported, then the next entry",
         true,
         Qpx({"t.pt3", "<", "Length=50", ">", "<", "Offset=0", "Length=34", ">", "x.xyz"}),
         {{10, &BadTsLink}, {10, &UnsupportedType}}},
        {"a TS-link whose file is missing is reported once, not again for its second block",
         true,
         Qpx({"gone.pt3", "<", "Length=50", ">", "<", "Offset=50", ">", "t.pt3", "lost.pt3"}),
         {{2, &FileNotFound}, {10, &FileNotFound}}},
        {"a bad line in a TS-link's first block skips the TS-link rule",
         true,
         Qpx({"t.pt3", "<", "Length=x", ">", "<", "Offset=0", ">", "t.pt3"}),
         {{4, &BadParameter}}},
        {"a missing file is not also of an unsupported type; a bad Type line leaves the extension aside",
         true,
         Qpx({"gone.xyz", "<", ">", "x.xyz", "<", "Type=Bogus", ">", "x.xyz", "<", ">"}),
         {{2, &FileNotFound}, {7, &BadParameter}, {11, &UnsupportedType}}},
        {"the global block is read on after a bad line; '>' as the last line ends the playlist",
         true,
         Qpx({"<", "Bogus", "Offset=0", "ChipType=ay", ">"}),
         {{3, &UnknownKeyword}, {4, &BadParameter}, {5, &BadParameter}, {6, &NoRecords}}},
        {"'Not QPX-file' ends the playlist", true, "not a header\r\nmissing.pt3\r\n<\r\nBogus\r\n", {{1, &NotQpx}}},
        {"'File has no records' ends the playlist", true, Qpx({}), {{1, &NoRecords}}},
        {"an M3U playlist: every missing entry and unsupported type, in line order",
         false,
         M3u({"gone1.pt3", "x.xyz", "t.pt3", "", "gone2.ay"}),
         {{1, &FileNotFound}, {2, &UnsupportedType}, {4, &FileNotFound}, {5, &FileNotFound}}},
        {"an M3U playlist: a '<' line is an entry, and an empty last entry is missing",
         false,
         M3u({"<", "t.pt3", ""}),
         {{1, &FileNotFound}, {3, &FileNotFound}}},
        {"an entry block cut off by the end: its rule still applies on its last line",
         true,
         Qpx({"x.xyz", "<", "Type=Bogus", "t.pt3", "<", "Offset=16"}),
         {{4, &BadParameter}, {5, &UnknownKeyword}, {6, &UnknownKeyword}}},
        {"a playlist without errors", true, Qpx({"t.pt3", "<", "Length=100", ">", "tune.ym"}), {}},
    };
    // The music files are made once for the whole table; each case then writes its own p.qpx or
    // p.m3u before it runs the program.
    TMusicTree tree;
    for (const TEveryCase& c : cases) {
        // The extension decides how the same text is read: a "<" as the first line after the
        // header opens the global block of a QPX playlist, while in an M3U playlist it is the name
        // of an entry.
        const std::string name = c.IsQpx ? "p.qpx" : "p.m3u";
        tree.File(name, c.Playlist);
        TRun every = tree.Run({"/e", name});
        // With a single playlist the "with errors" figure can be 0 or 1, while the last figure
        // counts errors: three in one playlist give "Checked 1 playlists: 1 with errors, 3
        // errors". The wording does not change for the singular.
        EXPECT_EQ(every.Output, Banner() + tree.Progress(name) + EveryOutcome(c.Errors) +
                                    Lines({"Checked 1 playlists: " + std::to_string(c.Errors.empty() ? 0 : 1) +
                                           " with errors, " + std::to_string(c.Errors.size()) + " errors"}))
            << c.Why;
        // The exit status is that of the first error and later kinds do not replace it. The first
        // case finds a missing file, an unknown keyword and another missing file, and ends with
        // the missing file's status.
        int status = c.Errors.empty() ? 0 : c.Errors[0].Kind->Status;
        EXPECT_EQ(every.Status, status) << c.Why;

        // The same playlist without /e must stop at Errors[0] with the same line, kind and status.
        // This ties the two modes together: a change to the order in which /e reports shows up
        // here as a difference from the default run.
        TRun plain = tree.Run({name});
        EXPECT_EQ(plain.Output,
                  Banner() + tree.Progress(name) +
                      (c.Errors.empty() ? Outcome(0, nullptr) : Outcome(c.Errors[0].Line, c.Errors[0].Kind)))
            << c.Why;
        EXPECT_EQ(plain.Status, status) << c.Why;
    }
}

TEST(EveryError, CountsErrorsAcrossPlaylistsAndKeepsTheFirstStatus) {
    TMusicTree tree;
    tree.File("a.m3u", M3u({"t.pt3", "x.xyz", "gone.pt3"}));
    tree.File("b.qpx", Qpx({"t.pt3"}));
    tree.File("sub/c.qpx", Qpx({"../t.pt3", "<", "Bogus", "Offset=1", ">"}));
    std::string expected = Banner() + tree.Progress("a.m3u") +
                           EveryOutcome({{2, &UnsupportedType}, {3, &FileNotFound}}) + tree.Progress("b.qpx") +
                           EveryOutcome({}) + tree.Progress("sub/c.qpx") + EveryOutcome({{4, &UnknownKeyword}}) +
                           Lines({"Checked 3 playlists: 2 with errors, 3 errors"});
    // Three spellings of one request, with a slash, a dash in either case, and the long name. Only
    // the second adds -a, and the output is the same, because with /e an error in a.m3u does not
    // keep the later playlists from being read.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"/e", "/r", "."}, {"-E", "-a", "-r", "."}, {"--every", "-r", "."}}) {
        TRun run = tree.Run(arguments);
        EXPECT_EQ(run.Output, expected);
        EXPECT_EQ(run.Status, 6);
    }

    // The GNU form: every error, and nothing else.
    TRun gnu = tree.Run({"-g", "-e", "-r", "."});
    // No banner, progress or totals, and the clean b.qpx leaves no trace. A tool reading this form
    // can treat each line as a finding.
    EXPECT_EQ(gnu.Output, Lines({Shown(tree.Root, "a.m3u") + ":2: Unsupported file type",
                                 Shown(tree.Root, "a.m3u") + ":3: File not found",
                                 Shown(tree.Root, "sub/c.qpx") + ":4: Unrecognized keyword"}));
    EXPECT_EQ(gnu.Status, 6);
}

// The plain form of a warning. The full stop is added here, so messages are passed without one, as
// the GNU and JSON forms show them.
std::string Warning(int line, const std::string& message) {
    return Lines({"Warning in line " + std::to_string(line) + ": " + message + "."});
}

// The texts are kept apart from any one output form, since LetterCase is looked for in the plain,
// GNU and JSON output alike.
const char LetterCase[] = "File found only when letter case is ignored";
const char DriveLetter[] = "Name holds a drive letter";
const char AbsolutePath[] = "Name is an absolute path";

// Entries that work here only because of where and how this machine names its files.
struct TPortabilityTree : TTempTree {
    TPortabilityTree() {
        Sized("Tune.PT3", 100);
        Sized("sub/t.pt3", 100);
        // Both names match the disk letter for letter. The backslash in the second shows that a
        // backslash as separator is not itself warned of.
        File("exact.m3u", M3u({"Tune.PT3", "sub\\t.pt3"}));
        File("odd.qpx", Qpx({"tune.pt3", "SUB\\t.pt3", "<", ">", "C:\\music\\a.pt3", "\\nowhere\\t.pt3"}));
    }
};

TEST(Warnings, EntriesThatWorkOnlyHereAreWarnedOfAndChangeNoStatus) {
    TPortabilityTree tree;
    std::string warned =
        tree.Progress("odd.qpx") + Warning(2, LetterCase) + Warning(3, LetterCase) + Warning(6, DriveLetter);
    // Without warnings the case-folded entries pass and the drive's entry is missing.
    TRun plain = tree.Run({"odd.qpx"});
    EXPECT_EQ(plain.Output, Banner() + tree.Progress("odd.qpx") + Report(6, "File not found"));
    EXPECT_EQ(plain.Status, 5);
    // The strict spelling belongs in this list too: its own status is for runs with warnings and
    // no error, so here the missing file's 5 stands.
    for (const char* warnings : {"/w", "-W", "--warnings", "--strict"}) {
        TRun run = tree.Run({warnings, "odd.qpx"});
        EXPECT_EQ(run.Output, Banner() + warned + Report(6, "File not found")) << warnings;
        EXPECT_EQ(run.Status, 5) << warnings << ": an error keeps its status";
    }
    TRun every = tree.Run({"/w", "/e", "odd.qpx"});
    EXPECT_EQ(every.Output, Banner() + warned + Lines({"Error in line 6: File not found."}) + Warning(7, AbsolutePath) +
                                Lines({"Error in line 7: File not found.", "Errors found: 2",
                                       "Checked 1 playlists: 1 with errors, 2 errors, 4 warnings"}));
    EXPECT_EQ(every.Status, 5);

    // Strict mode without a warning is an ordinary clean run: status 0, and no warning count, as a
    // single playlist without /e gets no totals line.
    TRun exact = tree.Run({"--strict", "exact.m3u"});
    EXPECT_EQ(exact.Output, Banner() + tree.Progress("exact.m3u") + Lines({"No errors"}));
    EXPECT_EQ(exact.Status, 0);

    tree.File("odd.qpx", Qpx({"tune.pt3", "Tune.PT3"}));
    struct TCase {
        std::vector<std::string> Arguments;
        int Status;
    };
    const TCase cases[] = {
        {{"/w", "odd.qpx"}, 0},        // warnings alone change no status
        {{"--strict", "odd.qpx"}, 9},  // unless strict
        {{"--strict", "/a", "."}, 9},
        {{"--strict", "-g", "odd.qpx"}, 9},
    };
    for (const TCase& c : cases) EXPECT_EQ(tree.Run(c.Arguments).Status, c.Status) << c.Arguments[0];
    // In the GNU form a warning is marked by the word after the line number; an error has no such
    // word, as the lines expected for a.m3u above show.
    TRun gnu = tree.Run({"-g", "-w", "odd.qpx"});
    EXPECT_EQ(gnu.Output, Lines({Shown(tree.Root, "odd.qpx") + ":2: warning: " + LetterCase}));
    // A warning does not make a playlist one "with errors": odd.qpx still ends in "No errors", and
    // its warning is counted apart at the end of the totals.
    TRun all = tree.Run({"-a", "-w", "."});
    EXPECT_EQ(all.Output, Banner() + tree.Progress("exact.m3u") + Lines({"No errors"}) + tree.Progress("odd.qpx") +
                              Warning(2, LetterCase) +
                              Lines({"No errors", "Checked 2 playlists: 0 with errors, 1 warnings"}));
}

// --- JSON, read back by a small parser of the objects the program writes ---

struct TJsonValue {
    // Text looks the same for the number 5 and the string "5". This flag keeps them apart, so that
    // a test can insist that "line" and "schema" are written as numbers.
    bool IsString = false;
    std::string Text;  // a string's bytes, undecodable bytes given back; a number's digits
};
using TJsonObject = std::map<std::string, TJsonValue>;

// Reads a JSON string at `at` into UTF-8 bytes; \udc80-\udcff give back the byte they stand
// for, as the program documents. False on anything malformed.
bool ReadString(const std::string& text, size_t& at, std::string& bytes) {
    // The position must be on the opening quote. On success it is left just past the closing one,
    // and the decoded bytes have been added to the end of `bytes`. On false both may have moved
    // part of the way, so callers give up on the line.
    if (at >= text.size() || text[at] != '"') return false;
    ++at;
    while (at < text.size() && text[at] != '"') {
        unsigned char c = static_cast<unsigned char>(text[at]);
        // JSON allows no raw control characters inside a string. Accepting them would hide an
        // escape the program failed to write.
        if (c < 0x20) return false;
        // Bytes from 0x80 up are copied as they are, so UTF-8 letters pass through unescaped and
        // without being checked.
        if (c != '\\') {
            bytes += text[at++];
            continue;
        }
        if (++at >= text.size()) return false;
        char e = text[at++];
        // The two strings run in parallel: the place of the letter after the backslash in the
        // first picks the byte in the second. For \n the letter n is at index 5, and index 5 of
        // the second is a line feed.
        const std::string simple = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
        if (simple.find(e) != std::string::npos) {
            bytes += meant[simple.find(e)];
            continue;
        }
        // Four characters must be left for the code unit. Without the length check a cut-off
        // escape would be parsed from fewer digits.
        if (e != 'u' || at + 4 > text.size()) return false;
        uint32_t unit = static_cast<uint32_t>(std::stoul(text.substr(at, 4), nullptr, 16));
        at += 4;
        if (unit >= 0xDC80 && unit <= 0xDCFF) {
            bytes += static_cast<char>(unit - 0xDC00);
        } else if (unit < 0x80) {
            bytes += static_cast<char>(unit);
        } else if (unit < 0x800) {
            // Two-byte UTF-8: the upper bits go into the first byte and the low six into the
            // second. For 0xE9, 0xE9 >> 6 is 3 and gives 0xC3, and the low bits 0x29 give 0xA9.
            // The shift binds tighter than the bitwise or, so no brackets are needed.
            bytes += static_cast<char>(0xC0 | unit >> 6);
            bytes += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            return false;  // the program escapes nothing else
        }
    }
    // The loop also ends when the text runs out, which means that the closing quote is missing.
    if (at >= text.size()) return false;
    ++at;
    return true;
}

// One line holding one flat object of strings and integers; false when it is anything else.
bool ParseObject(const std::string& line, TJsonObject& object) {
    // Stricter than JSON itself: spaces, nested values, true, false and null are all refused, and
    // so is an empty object, since a key must follow the brace. A change of layout in the
    // program's output therefore fails here.
    object.clear();
    size_t at = 0;
    if (line.empty() || line[at++] != '{') return false;
    while (true) {
        std::string key;
        if (!ReadString(line, at, key) || at >= line.size() || line[at++] != ':') return false;
        TJsonValue value;
        if (at < line.size() && line[at] == '"') {
            value.IsString = true;
            if (!ReadString(line, at, value.Text)) return false;
        } else {
            // Numbers stay text, so tests compare them with strings such as "5". Whatever starts
            // with neither a quote, a digit nor a minus leaves Text empty and is refused just
            // below.
            while (at < line.size() && (std::isdigit(static_cast<unsigned char>(line[at])) || line[at] == '-'))
                value.Text += line[at++];
            if (value.Text.empty()) return false;
        }
        // A key written twice makes emplace return false. General JSON readers often let the last
        // one win, which would hide the duplicate.
        if (!object.emplace(key, value).second) return false;
        if (at >= line.size()) return false;
        char c = line[at++];
        // The brace must be the last character of the line. After a comma the loop expects another
        // key, so a trailing comma fails in ReadString.
        if (c == '}') return at == line.size();
        if (c != ',') return false;
    }
}

// Empty output gives an empty vector and no failure, so callers assert the size, or that there is
// something, before they index it or call back().
std::vector<TJsonObject> JsonLines(const std::string& output) {
    std::vector<TJsonObject> objects;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // An EXPECT and not an ASSERT, because the fatal form returns without a value and cannot
        // be used in a function that returns one. The break then stops the loop by hand.
        EXPECT_NE(end, std::string::npos) << "a last line without its line feed";
        if (end == std::string::npos) break;
        TJsonObject object;
        EXPECT_TRUE(ParseObject(output.substr(start, end - start), object))
            << "not a JSON object: " << Printable(output.substr(start, end - start));
        // A malformed line still adds its partly read object, so that positions in the vector keep
        // matching the lines of the output.
        objects.push_back(object);
        start = end + 1;
    }
    return objects;
}

// Labels a failing case; the brackets show where each argument ends, as in [--json][/a][nothere].
std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += "[" + argument + "]";
    return text;
}

// A missing key gives "(none)", which tells it from a key with an empty value and lets tables of
// expected values state that a field must be absent. Whether the value was a string is lost, so
// tests check that on the object.
std::string Field(const TJsonObject& object, const std::string& key) {
    auto found = object.find(key);
    return found == object.end() ? "(none)" : found->second.Text;
}

// The fields of a finding in a fixed order, for comparing whole objects.
std::string Finding(const TJsonObject& object) {
    // The map is sorted by key, so the list sets the order. Absent fields are left out, and fields
    // outside the list, such as "entry" and "resolved", do not take part in the comparison.
    std::string text;
    for (const char* key : {"path", "line", "severity", "kind", "status", "message", "hint"})
        if (object.count(key) != 0) text += std::string(key) + "=" + Field(object, key) + ";";
    return text;
}

// Must keep the order and punctuation of Finding, as the two strings are compared whole. Status 0
// drops the field, because a warning carries no status, and no hint is ever expected here.
std::string Expected(const std::string& path, int line, const char* severity, const char* kind, int status,
                     const char* message) {
    return "path=" + path + ";line=" + std::to_string(line) + ";severity=" + severity + ";kind=" + kind + ";" +
           (status != 0 ? "status=" + std::to_string(status) + ";" : "") + "message=" + message + ";";
}

TEST(Json, FindingsAndASummaryAreJsonLinesAndNothingElse) {
    TPortabilityTree tree;
    tree.File("odd.qpx", Qpx({"tune.pt3", "gone.pt3", "<", "Bogus", ">"}));
    tree.File("not.qpx", "header\r\n");
    // Paths in JSON are expected in full, although the run is given just ".".
    const std::string odd = TargetPath(tree.Root + "/odd.qpx");
    const std::string notQpx = TargetPath(tree.Root + "/not.qpx");

    TRun run = tree.Run({"--json", "/e", "/w", "."});
    std::vector<TJsonObject> objects = JsonLines(run.Output);
    // Four findings and the summary. The size is asserted because the lines below index into the
    // vector.
    ASSERT_EQ(objects.size(), 5u) << run.Output;
    // The walk's order of the two playlists is the platform's: find each by its path.
    std::vector<std::string> findings;
    // Leaves out the last object, the summary. Adding to i instead of subtracting from size()
    // keeps the unsigned count from wrapping round.
    for (size_t i = 0; i + 1 < objects.size(); ++i) findings.push_back(Finding(objects[i]));
    std::vector<std::string> expected = {
        Expected(notQpx, 1, "error", "not-qpx", 1, "Not QPX-file"),
        Expected(odd, 2, "warning", "letter-case", 0, LetterCase),
        Expected(odd, 3, "error", "file-not-found", 5, "File not found"),
        Expected(odd, 5, "error", "unrecognized-keyword", 3, "Unrecognized keyword"),
    };
    std::vector<std::string> inWalkOrder = InWalkOrder({"not.qpx", "odd.qpx"});
    // The list starts with the one finding of not.qpx. If the walk meets odd.qpx first, rotating
    // by one moves that finding behind the three of odd.qpx, whose own order stays as it is.
    if (inWalkOrder[0] != "not.qpx") std::rotate(expected.begin(), expected.begin() + 1, expected.end());
    EXPECT_EQ(findings, expected);
    const TJsonObject& summary = objects.back();
    EXPECT_EQ(Field(summary, "kind"), "summary");
    EXPECT_EQ(Field(summary, "playlists"), "3");  // exact.m3u as well
    EXPECT_EQ(Field(summary, "with_errors"), "2");
    // One error from not.qpx and two from odd.qpx; the warning has its own count below.
    EXPECT_EQ(Field(summary, "errors"), "3");
    EXPECT_EQ(Field(summary, "warnings"), "1");
    EXPECT_EQ(Field(summary, "status"), std::to_string(run.Status));
    // The first error in walk order sets the status: 1 for the bad header or 5 for the missing
    // file.
    EXPECT_EQ(run.Status, inWalkOrder[0] == "not.qpx" ? 1 : 5);
    EXPECT_FALSE(objects[0].at("path").Text.empty());
    EXPECT_TRUE(objects[0].at("path").IsString);
    EXPECT_FALSE(objects[0].at("line").IsString);

    // Without /a the first error still ends the run, and the summary still closes the output.
    TRun first = tree.Run({"--json", "odd.qpx"});
    objects = JsonLines(first.Output);
    ASSERT_EQ(objects.size(), 2u) << first.Output;
    EXPECT_EQ(Finding(objects[0]), Expected(odd, 3, "error", "file-not-found", 5, "File not found"));
    EXPECT_EQ(Field(objects[1], "errors"), "1");
    EXPECT_EQ(Field(objects[1], "status"), "5");
    EXPECT_EQ(first.Status, 5);

    // Nothing found: the summary alone; --strict: status 9 in the summary and the exit.
    TRun none = tree.Run({"--json", "exact.m3u"});
    // The line is compared as raw text and not through the parser, which pins down the order of
    // the fields and the absence of spaces.
    EXPECT_EQ(none.Output,
              "{\"kind\":\"summary\",\"playlists\":1,\"with_errors\":0,\"errors\":0,\"warnings\":0,\"status\":0,"
              "\"version\":\"" QPXLINT_VERSION "\",\"schema\":2}\n");
    tree.File("odd.qpx", Qpx({"tune.pt3"}));
    TRun strict = tree.Run({"--json", "--strict", "odd.qpx"});
    objects = JsonLines(strict.Output);
    ASSERT_EQ(objects.size(), 2u) << strict.Output;
    EXPECT_EQ(Field(objects[1], "status"), "9");
    EXPECT_EQ(strict.Status, 9);

    // JSON and the GNU form each want the whole of standard output.
    TRun both = tree.Run({"--json", "-g", "odd.qpx"});
    // The pair is refused with status 1; the warning in odd.qpx under --json alone would leave 0.
    EXPECT_EQ(both.Status, 1);
}

// The fields a fixer needs: the entry as written and the path looked for, each only where the
// finding has one, after the first schema's fields so that their order holds.
TEST(Json, FindingsNameTheEntryAndThePathLookedFor) {
    TTempTree tree;
    tree.Sized("Tune.PT3", 100);
    tree.Sized("data.xyz", 100);
    tree.File("list.qpx", Qpx({"sub\\gone.pt3", "data.xyz", "tune.pt3", "<", "Loop=x", ">"}));
    TRun run = tree.Run({"--json", "/e", "/w", "list.qpx"});
    std::vector<TJsonObject> objects = JsonLines(run.Output);
    ASSERT_EQ(objects.size(), 5u) << run.Output;
    struct TExpected {
        const char* Kind;
        std::string Entry;
        std::string Resolved;
    };
    // An "(none)" means that the field must be absent. The entry keeps its backslash as written
    // while the resolved path is the full one, and a file that exists but has the wrong type gets
    // no resolved path.
    const TExpected expected[] = {
        {"file-not-found", "sub\\gone.pt3", TargetPath(tree.Root + "/sub/gone.pt3")},
        {"unsupported-type", "data.xyz", "(none)"},
        {"letter-case", "(none)", "(none)"},
        {"unrecognized-parameter", "(none)", "(none)"},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Field(objects[i], "kind"), expected[i].Kind) << i;
        EXPECT_EQ(Field(objects[i], "entry"), expected[i].Entry) << i;
        EXPECT_EQ(Field(objects[i], "resolved"), expected[i].Resolved) << i;
        EXPECT_EQ(Field(objects[i], "entry_bytes"), "(none)") << i;  // ASCII gives its bytes back
    }
    // The parsed map has lost the order of the fields, so that order is looked for in the raw
    // output. There the entry's single backslash is written as two.
    EXPECT_NE(run.Output.find("\"message\":\"File not found\",\"entry\":\"sub\\\\gone.pt3\",\"resolved\":"),
              std::string::npos)
        << run.Output;
}

// Where "entry" cannot give the playlist's bytes back, "entry_bytes" does: a code page's bytes,
// and bytes of a UTF-8 playlist that are no UTF-8.
TEST(Json, EntryBytesWhereTheTextDoesNotGiveThemBack) {
    TTempTree tree;
    tree.File("ansi.m3u", "caf\xE9.pt3\r\n");
    tree.File("utf8.qpx", Qpx({"bad\xFF.pt3"}));
    // The bytes are in hex, two digits each, so "caf" and 0xE9 begin 636166e9. In the first case
    // the entry was decoded to UTF-8, where that letter takes two bytes. In the second, ReadString
    // turns the escape for 0xFF back into the byte, so Entry looks like the original although the
    // JSON text is not.
    const struct {
        const char* Playlist;
        std::string Entry;
        const char* Bytes;
    } cases[] = {
        {"ansi.m3u", "caf\xC3\xA9.pt3", "636166e92e707433"},
        {"utf8.qpx", "bad\xFF.pt3", "626164ff2e707433"},
    };
    for (const auto& c : cases) {
        TRun run = tree.Run({"--json", c.Playlist});
        std::vector<TJsonObject> objects = JsonLines(run.Output);
        ASSERT_EQ(objects.size(), 2u) << Printable(run.Output);
        EXPECT_EQ(Field(objects[0], "entry"), c.Entry) << c.Playlist;
        EXPECT_EQ(Field(objects[0], "entry_bytes"), c.Bytes) << c.Playlist;
        EXPECT_EQ(run.Status, 5) << c.Playlist;
    }
}

// Every run whose command line was accepted ends with the summary, its status the exit's; a
// command line refused writes no JSON.
TEST(Json, TheSummaryClosesEveryAcceptedRun) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    tree.File("good.m3u", "t.pt3\n");
    tree.File("bad.m3u", "gone.pt3\n");
    const struct {
        std::vector<std::string> Arguments;
        int Status;
        const char* Playlists;
    } cases[] = {
        {{"--json", "good.m3u"}, 0, "1"},
        {{"--json", "bad.m3u"}, 5, "1"},
        {{"--json", "/a", "nothere"}, 1, "0"},
    };
    for (const auto& c : cases) {
        TRun run = tree.Run(c.Arguments);
        std::vector<TJsonObject> objects = JsonLines(run.Output);
        // Guards the call to back(), which must not be made on an empty vector.
        ASSERT_FALSE(objects.empty()) << Joined(c.Arguments);
        const TJsonObject& summary = objects.back();
        EXPECT_EQ(Field(summary, "kind"), "summary") << Joined(c.Arguments);
        EXPECT_EQ(Field(summary, "status"), std::to_string(c.Status)) << Joined(c.Arguments);
        EXPECT_EQ(Field(summary, "playlists"), c.Playlists) << Joined(c.Arguments);
        EXPECT_EQ(Field(summary, "version"), QPXLINT_VERSION) << Joined(c.Arguments);
        EXPECT_EQ(Field(summary, "schema"), "2") << Joined(c.Arguments);
        EXPECT_FALSE(summary.at("schema").IsString);
        EXPECT_EQ(run.Status, c.Status) << Joined(c.Arguments);
    }
    TRun missing = tree.Run({"--json", "nothere"});
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the given words. The next check finds the first line feed at the very
    // end, which makes the message a single line.
    EXPECT_EQ(missing.Errors.rfind("qpxlint: nothere: ", 0), 0u) << missing.Errors;
    EXPECT_EQ(missing.Errors.find('\n'), missing.Errors.size() - 1) << missing.Errors;
    TRun refused = tree.Run({"--json", "--bogus", "good.m3u"});
    // A status of 1 alone would not do, as the accepted run on a missing name ends with it too;
    // what marks a refusal is that no brace is written.
    EXPECT_EQ(refused.Output.find('{'), std::string::npos) << refused.Output;
    EXPECT_EQ(refused.Status, 1);

    // A playlist that cannot be read ends the run with 217, and the summary says so.
    // The layer that removes it is one for POSIX processes: a Windows build runs under Wine.
    if (TargetIsWindows() || !CanMakeVanish())
        GTEST_SKIP() << "no way to remove a file at the moment it is opened here";
    TRunConditions conditions;
    // The playlist is there when the folder is walked and gone when it is opened. The run may also
    // report the missing entry of bad.m3u, so only the last object is looked at, and 217 must win
    // over that entry's 5.
    conditions.VanishingPlaylist = tree.Root + "/good.m3u";
    TRun vanished = RunQpxlintUnder({"--json", "/a", "."}, tree.Root, conditions);
    std::vector<TJsonObject> objects = JsonLines(vanished.Output);
    ASSERT_FALSE(objects.empty()) << vanished.Output;
    EXPECT_EQ(Field(objects.back(), "kind"), "summary");
    EXPECT_EQ(Field(objects.back(), "status"), "217");
    EXPECT_EQ(vanished.Status, 217);
}

TEST(Json, IsUtf8WhateverTheLocaleAndKeepsUndecodableBytes) {
    if (TargetIsWindows()) GTEST_SKIP() << "Windows names are UTF-16: every one decodes";
    TTempTree tree;
    // A folder named in Windows-1251 (not UTF-8), a playlist name with a quote, a backslash, a
    // control character and a valid Cyrillic letter.
    const std::string folder = "\xCC\xF3\xE7\xFB\xEA\xE0";
    const std::string playlist = "a\"b\\c\x01\xD0\x9C.m3u";
    tree.File(folder + "/" + playlist, "gone.pt3\r\n");
    // The same bytes are expected under a UTF-8 locale, the plain C locale and one whose character
    // set is the folder name's own. The locale must not influence how names are written.
    for (const char* locale : {"C.UTF-8", "C", "ru_RU.CP1251"}) {
        TRun run = tree.Run({"--json", "-r", "."}, {{"LANG", locale}});
        std::vector<TJsonObject> objects = JsonLines(run.Output);
        ASSERT_EQ(objects.size(), 2u) << locale << ": " << Printable(run.Output);
        // ReadString turns the escapes back into bytes, so the path can be compared with the name
        // on disk.
        EXPECT_EQ(Field(objects[0], "path"), tree.Root + "/" + folder + "/" + playlist) << locale;
        EXPECT_EQ(Field(objects[0], "line"), "1") << locale;
        // The raw text is searched as well, since the parser would hide how it was written: bytes
        // that are not UTF-8 must be escaped, while the valid Cyrillic letter stays as its two
        // bytes next to the escaped quote, backslash and control character.
        EXPECT_NE(run.Output.find("\\udccc\\udcf3\\udce7"), std::string::npos) << Printable(run.Output);
        EXPECT_NE(run.Output.find("a\\\"b\\\\c\\u0001\xD0\x9C.m3u"), std::string::npos) << Printable(run.Output);
    }
}

}  // namespace

namespace {

// Each "File not found" of every-error mode is followed by its hints in the run's own form; a
// name that is close to nothing gets none, and hints change neither the errors nor the status.
TEST(Hints, FollowEachMissingEntryInEveryForm) {
    TTempTree tree;
    tree.Sized("tune.pt3", 100);
    tree.Sized("sub/moved.stc", 100);
    tree.File("list.qpx", Qpx({"tnue.pt3", "moved.stc", "zzz.pt3"}));
    const std::string path = TargetPath(tree.Root + "/list.qpx");

    TRun plain = tree.Run({"/e", "/r", "."});
    // Each hint follows its own error, uses the playlist's backslash, and is left out of "Errors
    // found".
    EXPECT_EQ(plain.Output, Banner() + tree.Progress("list.qpx") +
                                Lines({"Error in line 2: File not found.", "Did you mean: tune.pt3",
                                       "Error in line 3: File not found.", "Did you mean: sub\\moved.stc",
                                       "Error in line 4: File not found.", "Errors found: 3",
                                       "Checked 1 playlists: 1 with errors, 3 errors"}));
    EXPECT_EQ(plain.Status, 5);

    TRun gnu = tree.Run({"/e", "/g", "/r", "."});
    // A hint repeats the path and line of its error and is marked as a note, so a tool that reads
    // one line at a time can still place it.
    EXPECT_EQ(gnu.Output, Lines({path + ":2: File not found", path + ":2: note: did you mean: tune.pt3",
                                 path + ":3: File not found", path + ":3: note: did you mean: sub\\moved.stc",
                                 path + ":4: File not found"}));
    EXPECT_EQ(gnu.Status, 5);

    TRun json = tree.Run({"--json", "/e", "/r", "."});
    std::vector<TJsonObject> objects = JsonLines(json.Output);
    // Three errors, two hints and the summary. Each hint follows its error, which puts the hints
    // at 1 and 3, the error without a hint at 4 and the summary at 5.
    ASSERT_EQ(objects.size(), 6u) << json.Output;
    EXPECT_EQ(Field(objects[1], "severity"), "note");
    EXPECT_EQ(Field(objects[1], "kind"), "hint");
    EXPECT_EQ(Field(objects[1], "line"), "2");
    EXPECT_EQ(Field(objects[1], "hint"), "tune.pt3");
    EXPECT_EQ(Field(objects[3], "hint"), "sub\\moved.stc");
    EXPECT_EQ(Field(objects[4], "kind"), "file-not-found");
    EXPECT_EQ(Field(objects[5], "errors"), "3");
    EXPECT_EQ(json.Status, 5);

    // Without /e the GNU form is what it has always been: the first error and nothing more.
    TRun first = tree.Run({"/g", "/r", "."});
    EXPECT_EQ(first.Output, Lines({path + ":2: File not found"}));
    EXPECT_EQ(first.Status, 5);
}

}  // namespace
