// The switches added after "/r": help, version, keep-going and GNU-form reports, alone, combined
// and misused. A run without them is the default run, which the other suites pin down.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

std::string Usage() {
    return Lines({"  Usage:", " qpxlint [/r] [foldername]", "  or", " qpxlint [/r] [filename]", "",
                  "/r - recurse subfolders", "Wildcards are allowed in names."});
}

std::string FullUsage() {
    return Usage() + Lines({"/a - keep going: check every playlist, count those with errors (-a, --all)",
                            "/g - report errors as path:line: message, nothing else (-g, --gnu)",
                            "/x - playlists from other players: skip # lines but check #EXTINF, read .m3u8 and "
                            "UTF-8, follow file: URLs, pass over network URLs (-x, --extended)",
                            "/e - every error of every playlist, with hints for files not found; implies /a (-e, "
                            "--every)",
                            "/w - warn of entries found only when letter case is ignored, drive letters and "
                            "absolute paths (-w, --warnings)",
                            "--strict - warnings as with /w, and a run with warnings but no errors ends with "
                            "status 9",
                            "--json - findings as JSON Lines on standard output, then a summary object, nothing "
                            "else",
                            "--jobs=N - read ahead of the check with N threads, 1 to 64; 1, the default, starts "
                            "none (-jN, /j:N)",
                            "--codepage=N - read M3U and QPX before v1.6 in code page N (1250-1258, 866, 932, "
                            "...), not the ANSI one",
                            "--diff - write the repair of every fixable entry as a patch on standard output, "
                            "change nothing; implies /e",
                            "--fix - repair every fixable entry in place; implies /e",
                            "--unsafe-fixes - with --diff or --fix, also take the nearest of several names, or a "
                            "name a letter or two off",
                            "/? - show this help (-h, --help)", "--version - show the version"});
}

std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += "[" + argument + "]";
    return text;
}

std::string Summary(int checked, int failed) {
    return Lines({"Checked " + std::to_string(checked) + " playlists: " + std::to_string(failed) + " with errors"});
}

// A report in the GNU form, for the playlist `relative` below `root`.
std::string GnuLine(const std::string& root, const std::string& relative, int line, const std::string& message) {
    return Lines({Shown(root, relative) + ":" + std::to_string(line) + ": " + message});
}

const char NoErrors[] = "No errors";

TEST(Options, HelpShowsBannerAndEveryUsageLine) {
    TTempTree tree;
    tree.Folder("-h");  // a lone help switch is never the target
    const std::vector<std::vector<std::string>> cases = {
        {"/?"},
        {"-h"},
        {"-H"},
        {"--help"},
        {"-h", "x"},  // before a target: the target is not tested
        {"-a", "--help", "x"},
        {"-g", "/?", "x"},  // help has a banner even beside the GNU form
    };
    for (const auto& arguments : cases) {
        TRun run = tree.Run(arguments);
        EXPECT_EQ(run.Output, Banner() + FullUsage()) << Joined(arguments);
        EXPECT_EQ(run.Status, 0) << Joined(arguments);
    }
}

TEST(Options, VersionIsOneLine) {
    TTempTree tree;
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--version"}, {"--version", "x"}, {"-g", "--version", "x"}}) {
        TRun run = tree.Run(arguments);
        EXPECT_EQ(run.Output, Lines({std::string("qpxlint ") + QPXLINT_VERSION})) << Joined(arguments);
        EXPECT_EQ(run.Status, 0) << Joined(arguments);
    }
}

// Misuse that names none of the later switches keeps the seven lines scripts know; once a later
// switch stands before the target, the usage shows their lines too. Standard output is the same
// whatever was wrong; one line on the error stream says what.
TEST(Options, MisuseShowsTheUsageAndSaysWhy) {
    TTempTree tree;
    struct TCase {
        std::vector<std::string> Arguments;
        bool Full;
        std::string Reason;
    };
    const std::string several =
        " arguments given where one target is expected; quote a pattern, as in "
        "\"music/*.qpx\", so that the shell does not expand it";
    const TCase cases[] = {
        {{}, false, "no target given"},
        {{"-a", "-a", "x"}, true, "one option given twice: '-a' and '-a'"},
        {{"--ALL", "x"}, false, "unknown option '--ALL'"},  // long forms only as written
        {{"/a", "--ALL", "x"}, true, "unknown option '--ALL'"},
        {{"/A", "--all", "x"}, true, "one option given twice: '/A' and '--all'"},  // two spellings
        {{"-g", "/G", "x"}, true, "one option given twice: '-g' and '/G'"},
        {{"-h", "-h", "x"}, true, "one option given twice: '-h' and '-h'"},
        {{"--version", "--version", "x"}, true, "one option given twice: '--version' and '--version'"},
        {{"-a", "--bogus", "x"}, true, "unknown option '--bogus'"},  // beside a known one
        {{"--bogus", "x"}, false, "unknown option '--bogus'"},
        {{"/z", "examples"}, false, "unknown option '/z'"},  // a slash and one letter is a switch
        {{"-", "x"}, false, "unknown option '-'"},
        {{"", "x"}, false, "an empty argument before the target"},
        {{"-r", "/R", "x"}, false, "one option given twice: '-r' and '/R'"},  // as it always was
        {{"-a", "--bogus", "-a", "x"}, true, "unknown option '--bogus'"},     // the first fault is said
        {{"-a", "x", "y"}, true, "3" + several},
        {{"-a", "-g", "-r", "-a", "x"}, true, "one option given twice: '-a' and '-a'"},
        {{"x", "-a"}, false, "an option after the target: '-a'"},  // "-a" is the target; "x" is no switch
        {{"examples", "/r"}, false, "an option after the target: '/r'"},
        {{"--bogus", "x", "-a"}, false, "an option after the target: '-a'"},
        {{"a.qpx", "b.qpx", "c.qpx"}, false, "3" + several},  // "*.qpx" unquoted
        {{"/m/a.qpx", "/m/b.qpx"}, false, "2" + several},     // "/m/*.qpx" unquoted
        {{"a.qpx", "b.qpx", "-r"}, false, "3" + several},
        {{"--jobs=0", "x"}, false, "--jobs takes 1 to 64: '--jobs=0'"},  // out of range: no switch at all
        {{"--jobs=65", "x"}, false, "--jobs takes 1 to 64: '--jobs=65'"},
        {{"-j", "x"}, false, "--jobs takes 1 to 64: '-j'"},  // no count
        {{"--jobs=", "x"}, false, "--jobs takes 1 to 64: '--jobs='"},
        {{"-j08", "x"}, false, "--jobs takes 1 to 64: '-j08'"},  // a leading zero
        {{"-j+8", "x"}, false, "--jobs takes 1 to 64: '-j+8'"},
        {{"/j:8x", "x"}, false, "--jobs takes 1 to 64: '/j:8x'"},
        {{"-a", "--jobs=100", "x"}, true, "--jobs takes 1 to 64: '--jobs=100'"},
        {{"--jobs=8", "-j2", "x"}, true, "one option given twice: '--jobs=8' and '-j2'"},
        {{"/J:4", "/j:4", "x"}, true, "one option given twice: '/J:4' and '/j:4'"},
        {{"/g", "--json", "x"}, true, "/g and --json cannot be combined"},
        {{"--json", "-a", "-G", "x"}, true, "/g and --json cannot be combined"},
        {{"--"}, true, "no target given"},  // many targets asked for, none given
        {{"-a", "--"}, true, "no target given"},
        {{"-a", "x", "--", "y"}, true, "targets come after '--': 'x'"},
        {{"x", "--files-from=list"}, true, "targets come after '--': 'x'"},
        {{"--files-from=", "--", "x"}, true, "--files-from takes a file, or - for standard input"},
        {{"--files-from=a", "--files-from=b"}, true, "--files-from given twice"},
        {{"-a", "-a", "--", "x"}, true, "one option given twice: '-a' and '-a'"},
        {{"/g", "--json", "--", "x"}, true, "/g and --json cannot be combined"},
    };
    for (const TCase& test : cases) {
        TRun run = tree.Run(test.Arguments);
        EXPECT_EQ(run.Output, Banner() + (test.Full ? FullUsage() : Usage())) << Joined(test.Arguments);
        EXPECT_EQ(run.Status, 1) << Joined(test.Arguments);
        EXPECT_EQ(run.Errors, Lines({"qpxlint: " + test.Reason})) << Joined(test.Arguments);
    }
}

// A code page the program cannot read in is a bad command line as a misspelt switch is, and a
// line on the error stream says what it takes; the page given twice is the misuse of any switch
// given twice.
TEST(Options, CodePagesItCannotTakeAreMisuse) {
    TTempTree tree;
    const std::string end = TargetIsWindows() ? "\r\n" : "\n";
    const std::string why =
        "qpxlint: --codepage takes a code page the system can convert from, one of 874, 932, "
        "936, 949, 950, 1250-1258 or the DOS pages 437, 737, 775, 850, 852, 855, 857, 860-866, "
        "869" +
        end;
    struct TCase {
        std::vector<std::string> Arguments;
        bool Full;
        std::string Errors;  // empty: `why`
    };
    const TCase cases[] = {
        {{"--codepage=12345", "x"}, false, ""},  // no code page
        {{"--codepage=65001", "x"}, false, ""},  // UTF-8 is no ANSI page
        {{"--codepage=20866", "x"}, false, ""},  // a page Windows has, but no ANSI or DOS one
        {{"--codepage=abc", "x"}, false, ""},
        {{"--codepage=", "x"}, false, ""},
        {{"--codepage", "x"}, false, ""},
        {{"--codepage=01251", "x"}, false, ""},  // a leading zero
        {{"--codepage=+1251", "x"}, false, ""},
        {{"--codepage=1251 ", "x"}, false, ""},
        {{"--codepage=0", "x"}, false, ""},
        {{"--codepage=9999999999999999999999", "x"}, false, ""},
        {{"-a", "--codepage=12345", "x"}, true, ""},  // beside a switch that is one
        // Long forms only as written; a good page is taken once.
        {{"--CODEPAGE=1251", "x"}, false, "qpxlint: unknown option '--CODEPAGE=1251'" + end},
        {{"--codepage=1251", "--codepage=866", "x"},
         true,
         "qpxlint: one option given twice: '--codepage=1251' and '--codepage=866'" + end},
        {{"--codepage=1251", "--bogus", "x"}, true, "qpxlint: unknown option '--bogus'" + end},
    };
    for (const TCase& test : cases) {
        TRun run = tree.Run(test.Arguments);
        EXPECT_EQ(run.Output, Banner() + (test.Full ? FullUsage() : Usage())) << Joined(test.Arguments);
        EXPECT_EQ(run.Status, 1) << Joined(test.Arguments);
        EXPECT_EQ(run.Errors, test.Errors.empty() ? why : test.Errors) << Joined(test.Arguments);
    }
}

// The last argument is the target whatever it looks like, and a lone one too: a switch left
// without a target tests a target of that name.
TEST(Options, TargetsNamedLikeSwitches) {
    TTempTree tree;
    tree.Sized("t.pt3", 10);
    for (const char* folder : {"-a", "-G", "--all", "--gnu"})
        tree.File(std::string(folder) + "/list.m3u", "../t.pt3\n");
    tree.File("-h/list.m3u", "../missing.pt3\n");
    const std::pair<const char*, const char*> lone[] = {{"-a", "-a"},       {"-G", "-G"},   {"--all", "--all"},
                                                        {"--gnu", "--gnu"}, {"./-a", "-a"}, {"-a/../-G", "-G"}};
    for (const auto& [target, folder] : lone) {
        TRun run = tree.Run({target});
        EXPECT_EQ(run.Output, Banner() + tree.Progress(std::string(folder) + "/list.m3u") + Lines({NoErrors}))
            << target;
        EXPECT_EQ(run.Status, 0) << target;
    }
    // The slash spellings name a folder below the root here: missing like any other name.
    TRun missing = tree.Run({"nothere"});
    for (const char* target : {"/a", "/G", "/A"}) {
        TRun run = tree.Run({target});
        EXPECT_EQ(run.Output, missing.Output) << target;
        EXPECT_EQ(run.Status, 1) << target;
    }

    TRun recursed = tree.Run({"/r", "-a"});  // as it always was: recurse into the folder "-a"
    EXPECT_EQ(recursed.Output, Banner() + tree.Progress("-a/list.m3u") + Lines({NoErrors}));
    TRun twice = tree.Run({"-a", "-a"});  // keep going over the folder "-a"
    EXPECT_EQ(twice.Output, Banner() + tree.Progress("-a/list.m3u") + Lines({NoErrors}) + Summary(1, 0));
    EXPECT_EQ(twice.Status, 0);
    TRun gnu = tree.Run({"-g", "./-h"});
    EXPECT_EQ(gnu.Output, GnuLine(tree.Root, "-h/list.m3u", 1, "File not found"));
    EXPECT_EQ(gnu.Status, 5);
    TRun noTarget = tree.Run({"-a", "-r"});  // keep going over a target "-r", which is missing
    EXPECT_EQ(noTarget.Output, missing.Output);
    EXPECT_EQ(noTarget.Status, 1);
}

// A tree with three failing playlists, each with a second error after its first, and one good
// one; the first failure has neither the lowest nor the highest status.
struct TMixedTree : TTempTree {
    TMixedTree() {
        Sized("tune.pt3", 100);
        File("a.m3u", "tune.pt3\r\nmissing.pt3\r\nalso-missing.pt3\r\n");
        File("b.qpx", "ZX Spectrum Sound Chip Emulator Play List File v1.7\r\ntune.pt3\r\n");
        File("c.m3u", "tune.pt3\r\n");
        Sized("sub/song.xyz", 100);
        File("sub/d.qpx", QpxHeader() + "\r\nsong.xyz\r\nmissing.pt3\r\n");
    }
};

TEST(KeepGoing, EveryPlaylistIsCheckedAndCounted) {
    TMixedTree tree;
    std::string flat = Banner() + tree.Progress("a.m3u") + Report(2, "File not found") + tree.Progress("b.qpx") +
                       Report(1, "Not QPX-file") + tree.Progress("c.m3u") + Lines({NoErrors});
    std::string deep = tree.Progress("sub/d.qpx") + Report(2, "Unsupported file type");
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"-a", "-r", tree.Root}, {"/R", "/A", tree.Root}, {"-r", "--all", "."}}) {
        TRun run = tree.Run(arguments);
        EXPECT_EQ(run.Output, flat + deep + Summary(4, 3)) << Joined(arguments);
        EXPECT_EQ(run.Status, 5) << Joined(arguments);
    }
    TRun run = tree.Run({"/a", "."});
    EXPECT_EQ(run.Output, flat + Summary(3, 2));
    EXPECT_EQ(run.Status, 5);

    // Without the switch the first failure still ends the run.
    TRun plain = tree.Run({"/r", "."});
    EXPECT_EQ(plain.Output, Banner() + tree.Progress("a.m3u") + Report(2, "File not found"));
    EXPECT_EQ(plain.Status, 5);
}

TEST(GnuForm, ReportsOnlyInEveryCombination) {
    TMixedTree tree;
    std::string first = GnuLine(tree.Root, "a.m3u", 2, "File not found");
    std::string all = first + GnuLine(tree.Root, "b.qpx", 1, "Not QPX-file") +
                      GnuLine(tree.Root, "sub/d.qpx", 2, "Unsupported file type");
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Output;
    };
    const TCase cases[] = {
        {{"-g", "."}, first},
        {{"/G", "-r", "."}, first},
        {{"--gnu", "-a", "-r", "."}, all},
        {{"-r", "/a", "/g", tree.Root}, all},
        {{"-a", "--gnu", "-r", "a.m3u"}, first},
        {{"-g", "c.m3u"}, ""},
        {{"-g", "-a", "c.m3u"}, ""},
        {{"-g", "-a", "sub/*.m3u"}, ""},  // nothing found: no line either
    };
    for (const TCase& test : cases) {
        TRun run = tree.Run(test.Arguments);
        EXPECT_EQ(run.Output, test.Output) << Joined(test.Arguments);
        EXPECT_EQ(run.Status, test.Output.empty() ? 0 : 5) << Joined(test.Arguments);
        EXPECT_EQ(run.Errors, "") << Joined(test.Arguments);
    }
}

TEST(KeepGoing, RunsWithoutFailures) {
    TTempTree tree;
    tree.Sized("tune.pt3", 10);
    tree.File("a.m3u", "tune.pt3\n");
    tree.Folder("empty");
    TRun passed = tree.Run({"-a", "a.m3u"});
    EXPECT_EQ(passed.Output, Banner() + tree.Progress("a.m3u") + Lines({NoErrors}) + Summary(1, 0));
    EXPECT_EQ(passed.Status, 0);
    TRun none = tree.Run({"-a", "empty"});
    EXPECT_EQ(none.Output, Banner() + Lines({"No files are found"}) + Summary(0, 0));
    EXPECT_EQ(none.Status, 0);
}

TEST(Options, MissingTarget) {
    TTempTree tree;
    TRun plain = tree.Run({"nothere"});
    EXPECT_EQ(plain.Output, Banner() + MissingText(MsName) + Lines({""}));
    EXPECT_EQ(plain.Status, 1);
    TRun keepGoing = tree.Run({"-a", "-r", "nothere"});
    EXPECT_EQ(keepGoing.Output, plain.Output);
    EXPECT_EQ(keepGoing.Status, 1);
    // The error stream names the target as typed in every form; the GNU form says nothing else.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"nothere"}, {"-a", "-r", "nothere"}, {"-g", "nothere"}, {"-a", "-g", "nothere"}}) {
        TRun run = tree.Run(arguments);
        EXPECT_EQ(run.Errors.rfind("qpxlint: nothere: ", 0), 0u) << run.Errors;
        EXPECT_EQ(run.Errors.find('\n'), run.Errors.size() - 1) << run.Errors;  // one line
    }
    TRun below = tree.Run({"gone/../x.qpx"});
    EXPECT_EQ(below.Errors.rfind("qpxlint: gone/../x.qpx: ", 0), 0u) << below.Errors;
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"-g", "nothere"}, {"-a", "-g", "nothere"}}) {
        TRun gnu = tree.Run(arguments);
        EXPECT_EQ(gnu.Output, "") << Joined(arguments);
        EXPECT_EQ(gnu.Status, 1) << Joined(arguments);
        EXPECT_EQ(gnu.Errors.rfind("qpxlint: nothere: ", 0), 0u) << gnu.Errors;
        EXPECT_GT(gnu.Errors.size(), std::string("qpxlint: nothere: \n").size()) << gnu.Errors;
    }
}

// Every place a playlist can fail, in keep-going mode: the playlist ends at its first report
// (each holds a second error behind the first), is closed, and the next one is checked.
TEST(KeepGoing, EveryReportEndsOnlyItsPlaylist) {
    const std::string H = QpxHeader() + "\r\n";
    struct TCase {
        const char* Name;
        std::string Bytes;
        int Line;
        const char* Message;
        int Status;
    };
    const TCase cases[] = {
        {"a.qpx",
         "\x1A"
         "garbage\r\n",
         0, "Not QPX-file", 1},  // Ctrl-Z first
        {"a.qpx", QpxHeader('7') + "\r\nmissing.pt3\r\n", 1, "Not QPX-file", 1},
        {"a.qpx", H, 1, "File has no records: nothing to check", 2},
        {"a.qpx", H + "<\r\nChipType=AY\r\n>", 4, "File has no records: nothing to check", 2},
        {"a.qpx", H + "<\r\nchiptype=AY\r\nChannels=Bad\r\n>\r\ntune.pt3\r\n", 3, "Unrecognized keyword", 3},
        {"a.qpx", H + "<\r\nChipType=ay\r\nChannels=Bad\r\n>\r\ntune.pt3\r\n", 3, "Unrecognized parameter", 4},
        {"a.m3u", "tune.pt3\r\nmissing.pt3\r\ndata.xyz\r\n", 2, "File not found", 5},
        {"a.m3u", "data.xyz\r\nmissing.pt3\r\n", 1, "Unsupported file type", 6},
        {"a.qpx", H + "missing.pt3\r\n<\r\nLoop=x\r\n>\r\nmissing2.pt3\r\n", 2, "File not found", 5},
        {"a.qpx", H + "data.xyz\r\n<\r\nOffset=16\r\n>\r\nmissing.pt3\r\n", 5, "Unsupported file type", 6},
        {"a.qpx", H + "tune.pt3\r\n<\r\n\r\nName=x\r\n>\r\n", 4, "Unrecognized keyword", 3},  // empty line
        {"a.qpx", H + "tune.pt3\r\n<\r\nOffset=x1G\r\nLength=1.5\r\n>\r\n", 4, "Unrecognized parameter", 4},
        {"a.qpx", H + "ts.pt3\r\n<\r\nLength=500\r\n>\r\n<\r\nOffset=0\r\nLength=484\r\n>\r\nmissing.pt3\r\n", 10,
         "Strange TS-link (offsets and sizes)", 7},
        {"a.qpx", H + "tune.pt3\r\n<\r\nOffset=16\r\n>\r\nmissing.pt3\r\n", 6, "Strange offset+size", 8},
    };
    for (const TCase& test : cases) {
        TTempTree tree;
        tree.Sized("tune.pt3", 100);
        tree.Sized("ts.pt3", 1000);
        tree.Sized("data.xyz", 100);
        tree.File(test.Name, test.Bytes);
        tree.File("b.m3u", "tune.pt3\r\n");
        std::string row = std::string(test.Name) + " " + test.Message + " line " + std::to_string(test.Line);

        TRun plain = tree.Run({"-a", "."});
        EXPECT_EQ(plain.Output, Banner() + tree.Progress(test.Name) + Report(test.Line, test.Message) +
                                    tree.Progress("b.m3u") + Lines({NoErrors}) + Summary(2, 1))
            << row;
        EXPECT_EQ(plain.Status, test.Status) << row;

        TRun gnu = tree.Run({"-a", "-g", "."});
        EXPECT_EQ(gnu.Output, GnuLine(tree.Root, test.Name, test.Line, test.Message)) << row;
        EXPECT_EQ(gnu.Status, test.Status) << row;
    }
}

// Many targets, after "--" or in a list: checked in turn as one run, under one banner, with one
// closing line and one status, the first failure's.
struct TTargetsTree : TTempTree {
    TTargetsTree() {
        Sized("t.pt3", 10);
        File("good.m3u", "t.pt3\n");
        File("bad.m3u", "gone.pt3\n");
        File("sub/s.m3u", "../t.pt3\n");
        File("-a/list.m3u", "../t.pt3\n");
        Folder("empty");
    }
    std::string Passed(const std::string& relative) const { return Progress(relative) + Lines({NoErrors}); }
    std::string Failed(const std::string& relative) const { return Progress(relative) + Report(1, "File not found"); }
};

std::string NotThere(const std::string& typed) {
    return "qpxlint: " + typed + ": " + MissingText(MsName);
}

TEST(ManyTargets, EachInTurnAsOneRun) {
    TTargetsTree tree;
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Output;
        std::string Errors;
        int Status;
    };
    const TCase cases[] = {
        // Files, a folder and a mask; the mask's first playlist fails and ends the run.
        {{"--", "good.m3u", "sub", "*.m3u"},
         Banner() + tree.Passed("good.m3u") + tree.Passed("sub/s.m3u") + tree.Failed("bad.m3u"),
         "",
         5},
        // A target not there ends the run as a first error does, said on the error stream only.
        {{"--", "good.m3u", "nothere", "sub"}, Banner() + tree.Passed("good.m3u"), NotThere("nothere"), 1},
        {{"/a", "--", "good.m3u", "nothere", "bad.m3u", "sub"},
         Banner() + tree.Passed("good.m3u") + tree.Failed("bad.m3u") + tree.Passed("sub/s.m3u") + Summary(3, 1),
         NotThere("nothere"),
         1},
        {{"/a", "--", "bad.m3u", "nothere"}, Banner() + tree.Failed("bad.m3u") + Summary(1, 1), NotThere("nothere"), 5},
        {{"-g", "--", "nothere", "bad.m3u"}, "", NotThere("nothere"), 1},
        {{"-g", "-a", "--", "nothere", "bad.m3u"},
         GnuLine(tree.Root, "bad.m3u", 1, "File not found"),
         NotThere("nothere"),
         1},
        // Nothing found in all of them: said once, at the end.
        {{"/a", "--", "empty", "sub/*.qpx"}, Banner() + Lines({"No files are found"}) + Summary(0, 0), "", 0},
        {{"--", "empty", "-a"}, Banner() + tree.Passed("-a/list.m3u"), "", 0},  // after "--", "-a" is a target
        {{"--", "good.m3u"}, Banner() + tree.Passed("good.m3u"), "", 0},
    };
    for (const TCase& test : cases) {
        TRun run = tree.Run(test.Arguments);
        EXPECT_EQ(run.Output, test.Output) << Joined(test.Arguments);
        EXPECT_EQ(run.Errors, test.Errors) << Joined(test.Arguments);
        EXPECT_EQ(run.Status, test.Status) << Joined(test.Arguments);
    }
    // One target after "--" is the run of that target alone.
    for (const char* target : {".", "sub", "*.M3U"}) {
        TRun alone = tree.Run({"/r", "/a", target});
        TRun many = tree.Run({"/r", "/a", "--", target});
        EXPECT_EQ(many.Output, alone.Output) << target;
        EXPECT_EQ(many.Status, alone.Status) << target;
    }
}

TEST(ManyTargets, FromAList) {
    TTargetsTree tree;
    const std::string expected = Banner() + tree.Passed("good.m3u") + tree.Passed("sub/s.m3u") + Summary(2, 0);
    const std::pair<const char*, const char*> lists[] = {
        {"lf", "good.m3u\nsub\n"},
        {"crlf", "good.m3u\r\nsub\r\n"},
        {"empty lines", "\ngood.m3u\n\r\n\nsub"},  // and no line feed at the end
    };
    for (const auto& [name, bytes] : lists) {
        tree.File("list.txt", bytes);
        TRun run = tree.Run({"/a", "--files-from=list.txt"});
        EXPECT_EQ(run.Output, expected) << name;
        EXPECT_EQ(run.Errors, "") << name;
        EXPECT_EQ(run.Status, 0) << name;

        TRunConditions conditions;
        conditions.Input = bytes;
        TRun piped = RunQpxlintUnder({"/a", "--files-from=-"}, tree.Root, conditions);
        EXPECT_EQ(piped.Output, expected) << name;
        EXPECT_EQ(piped.Status, 0) << name;
    }
    // The targets after "--" come first, then the list's; a name in the list is a target
    // whatever it looks like.
    tree.File("list.txt", "-a\nnothere\n");
    TRun both = tree.Run({"/a", "--files-from=list.txt", "--", "bad.m3u"});
    EXPECT_EQ(both.Output, Banner() + tree.Failed("bad.m3u") + tree.Passed("-a/list.m3u") + Summary(2, 1));
    EXPECT_EQ(both.Errors, NotThere("nothere"));
    EXPECT_EQ(both.Status, 5);

    // A list that cannot be read fails the run as a target that is not there does, and nothing
    // is checked.
    TRun missing = tree.Run({"/a", "--files-from=nolist.txt", "--", "good.m3u"});
    EXPECT_EQ(missing.Output, Banner() + MissingText(MsName) + Lines({""}));
    EXPECT_EQ(missing.Errors, NotThere("nolist.txt"));
    EXPECT_EQ(missing.Status, 1);
    TRun json = tree.Run({"--json", "--files-from=nolist.txt"});
    EXPECT_EQ(json.Output.rfind("{\"kind\":\"summary\"", 0), 0u) << json.Output;
    EXPECT_NE(json.Output.find("\"status\":1,"), std::string::npos) << json.Output;
    EXPECT_EQ(json.Status, 1);
}

}  // namespace
