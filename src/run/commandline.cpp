#include "commandline.h"

#include "../files/asciitext.h"
#include "../files/codepages.h"
#include "../files/output.h"
#include "../files/paths.h"

#include <algorithm>
#include <string_view>

namespace {

const char* const UsageLines[] = {
    "  Usage:",
    " qpxlint [/r] [foldername]",
    "  or",
    " qpxlint [/r] [filename]",
    "",
    "/r - recurse subfolders",
    "Wildcards are allowed in names.",
};

// The switches besides "/r", one line each. The usage text of a command line that names none
// of them is the seven lines above alone: scripts compare it.
const char* const NewSwitchLines[] = {
    "/a - keep going: check every playlist, count those with errors (-a, --all)",
    "/g - report errors as path:line: message, nothing else (-g, --gnu)",
    ("/x - playlists from other players: skip # lines but check #EXTINF, read .m3u8 and UTF-8, "
     "follow file: URLs, pass over network URLs (-x, --extended)"),
    "/e - every error of every playlist, with hints for files not found; implies /a (-e, --every)",
    ("/w - warn of entries found only when letter case is ignored, drive letters and absolute paths "
     "(-w, --warnings)"),
    "--strict - warnings as with /w, and a run with warnings but no errors ends with status 9",
    "--json - findings as JSON Lines on standard output, then a summary object, nothing else",
    "--jobs=N - read ahead of the check with N threads, 1 to 64; 1, the default, starts none (-jN, /j:N)",
    "--codepage=N - read M3U and QPX before v1.6 in code page N (1250-1258, 866, 932, ...), not the ANSI one",
    "--diff - write the repair of every fixable entry as a patch on standard output, change nothing; implies /e",
    "--fix - repair every fixable entry in place; implies /e",
    "--unsafe-fixes - with --diff or --fix, also take the nearest of several names, or a name a letter or two off",
    "/? - show this help (-h, --help)",
    "--version - show the version",
};

const int SwitchCount = SwVersion + 1;

struct TSwitchSpelling {
    const char* Text;
    TSwitch Switch;
};

// Each switch in its slash form and its POSIX dash form; the switches besides "/r" have a
// long POSIX form as well.
constexpr TSwitchSpelling SwitchSpellings[] = {
    {"/r", SwRecurse},
    {"-r", SwRecurse},
    {"/a", SwAll},
    {"-a", SwAll},
    {"--all", SwAll},
    {"/g", SwGnu},
    {"-g", SwGnu},
    {"--gnu", SwGnu},
    {"/x", SwExtended},
    {"-x", SwExtended},
    {"--extended", SwExtended},
    {"/e", SwEvery},
    {"-e", SwEvery},
    {"--every", SwEvery},
    {"/w", SwWarnings},
    {"-w", SwWarnings},
    {"--warnings", SwWarnings},
    {"--strict", SwStrict},
    {"--json", SwJson},
    {"--diff", SwDiff},
    {"--fix", SwFix},
    {"--unsafe-fixes", SwUnsafeFixes},
    {"/?", SwHelp},
    {"-h", SwHelp},
    {"--help", SwHelp},
    {"--version", SwVersion},
};

// "--jobs=N", "-jN" or "/j:N" (the short forms in either case, as the other one-letter
// switches), N from 1 to MostJobs written without a leading zero. False for anything else, a
// bad N included.
const size_t MostJobs = 64;

bool JobsOf(const std::string& argument, size_t& jobs) {
    std::string_view text = argument;
    std::string_view number;
    if (text.starts_with("--jobs=")) number = text.substr(7);
    else if (text.starts_with("-j") || text.starts_with("-J")) number = text.substr(2);
    else if (text.starts_with("/j:") || text.starts_with("/J:")) number = text.substr(3);
    else return false;
    if (number.empty() || number.size() > 2 || number[0] == '0') return false;
    size_t value = 0;
    for (char c : number) {
        if (!IsAsciiDigit(c)) return false;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    if (value > MostJobs) return false;
    jobs = value;
    return true;
}

// "--codepage=N", N a page CanReadCodePage takes, written without a leading zero. False for
// anything else: a bad N makes no switch, as a bad count of jobs does, though the run says why.
bool CodePageOf(const std::string& argument, int& page) {
    std::string_view text = argument;
    if (!text.starts_with("--codepage=")) return false;
    std::string_view number = text.substr(11);
    if (number.empty() || number.size() > 5 || number[0] == '0') return false;
    int value = 0;
    for (char c : number) {
        if (!IsAsciiDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    if (!CanReadCodePage(value)) return false;
    page = value;
    return true;
}

bool NamesCodePage(const std::string& argument) {
    return argument == "--codepage" || argument.starts_with("--codepage=");
}

// Two-character spellings match in any case ("/R" is "/r"); long ones only as written.
TSwitch SwitchOf(const std::string& argument) {
    size_t jobs = 0;
    if (JobsOf(argument, jobs)) return SwJobs;
    int page = 0;
    if (CodePageOf(argument, page)) return SwCodePage;
    std::string lower = AsciiLower(argument);
    for (const TSwitchSpelling& spelling : SwitchSpellings) {
        std::string_view text = spelling.Text;
        if (text.size() == 2 ? lower == text : argument == text) return spelling.Switch;
    }
    return SwNone;
}

// What reads as a switch before the target, known or not: a dash form, or a slash and one
// character (a slash and more is a path, on POSIX most likely a target the shell expanded).
bool LooksLikeSwitch(const std::string& argument) {
    if (argument.empty()) return false;
    if (argument[0] == '-') return true;
    return argument[0] == '/' && (argument.size() == 2 || argument.starts_with("/j:") || argument.starts_with("/J:"));
}

bool TriesJobs(const std::string& argument) {
    return argument.starts_with("--jobs") || argument.starts_with("-j") || argument.starts_with("-J") ||
           argument.starts_with("/j") || argument.starts_with("/J");
}

std::string Quoted(const std::string& argument) {
    return "'" + argument + "'";
}

// Why an argument before the target is no switch.
std::string NoSwitchReason(const std::string& argument) {
    if (argument.empty()) return "an empty argument before the target";
    if (TriesJobs(argument)) return "--jobs takes 1 to 64: " + Quoted(argument);
    if (NamesCodePage(argument))
        return std::string("--codepage takes a code page the system can convert from, one of ") + ReadableCodePages;
    return "unknown option " + Quoted(argument);
}

// What the switches before the targets showed, for the reasons of a line that is not valid.
struct TSwitchesSeen {
    bool Seen[SwitchCount] = {};
    const std::string* FirstSpelling[SwitchCount] = {};
    size_t LooseArguments = 0;  // neither a switch nor like one
    const std::string* FirstLoose = nullptr;
};

// Takes the switches among arguments[0, end) into `line`.
void TakeSwitches(TCommandLine& line, const std::vector<std::string>& arguments, size_t end, TSwitchesSeen& seen) {
    for (size_t i = 0; i < end; ++i) {
        TSwitch given = SwitchOf(arguments[i]);
        if (given != SwNone && given != SwRecurse) line.NamesNewSwitch = true;
        // A misspelt switch is no target; anything else before the target most likely is.
        if (given == SwNone && !LooksLikeSwitch(arguments[i]) && !arguments[i].empty()) {
            if (seen.LooseArguments++ == 0) seen.FirstLoose = &arguments[i];
        } else if (given == SwNone && line.Reason.empty()) {
            line.Reason = NoSwitchReason(arguments[i]);
        } else if (given != SwNone && seen.Seen[given] && line.Reason.empty()) {
            line.Reason =
                "one option given twice: " + Quoted(*seen.FirstSpelling[given]) + " and " + Quoted(arguments[i]);
        }
        if (given == SwNone || seen.Seen[given]) {
            line.Valid = false;
            continue;
        }
        seen.Seen[given] = true;
        seen.FirstSpelling[given] = &arguments[i];
        switch (given) {
        case SwNone: break;
        case SwRecurse: line.Recurse = true; break;
        case SwAll: line.KeepGoing = true; break;
        case SwGnu: line.Gnu = true; break;
        case SwExtended: line.Extended = true; break;
        case SwEvery: line.Every = line.KeepGoing = true; break;
        case SwWarnings: line.Warnings = true; break;
        case SwStrict: line.Strict = line.Warnings = true; break;
        case SwJson: line.Json = true; break;
        case SwDiff: line.Diff = line.Every = line.KeepGoing = true; break;
        case SwFix: line.Fix = line.Every = line.KeepGoing = true; break;
        case SwUnsafeFixes: line.UnsafeFixes = true; break;
        case SwJobs: JobsOf(arguments[i], line.Jobs); break;
        case SwCodePage: CodePageOf(arguments[i], line.CodePage); break;
        case SwHelp:
        case SwVersion:
            if (line.Info == SwNone) line.Info = given;
            break;
        }
    }
}

void Refuse(TCommandLine& line, const char* reason) {
    line.Valid = false;
    if (line.Reason.empty()) line.Reason = reason;
}

// Switches that cannot go together, each asking for the whole of standard output or needing
// another.
void RefuseCombinations(TCommandLine& line) {
    if (line.Gnu && line.Json) Refuse(line, "/g and --json cannot be combined");
    if (line.Diff && line.Fix) Refuse(line, "--diff and --fix cannot be combined");
    if (line.Diff && (line.Gnu || line.Json)) Refuse(line, "--diff writes the patch alone: not with /g or --json");
    if (line.UnsafeFixes && !line.Diff && !line.Fix) Refuse(line, "--unsafe-fixes needs --diff or --fix");
}

const char FilesFromSwitch[] = "--files-from=";

// Many targets, asked for by "--" or "--files-from=": every argument before "--" is a switch
// and every one after it a target, whatever it looks like.
TCommandLine ParseManyTargets(const std::vector<std::string>& arguments, size_t dashes) {
    TCommandLine line;
    line.Valid = true;
    line.ManyTargets = true;
    line.NamesNewSwitch = true;
    size_t end = std::min(dashes, arguments.size());
    // "--files-from=" is taken out first, so that the other switches are read as ever.
    std::vector<std::string> switches;
    for (size_t i = 0; i < end; ++i) {
        const std::string& argument = arguments[i];
        if (!argument.starts_with(FilesFromSwitch)) {
            switches.push_back(argument);
            continue;
        }
        line.NamesNewSwitch = true;
        if (line.HasFilesFrom && line.Reason.empty()) line.Reason = "--files-from given twice";
        if (argument.size() == sizeof FilesFromSwitch - 1 && line.Reason.empty())
            line.Reason = "--files-from takes a file, or - for standard input";
        if (line.HasFilesFrom || argument.size() == sizeof FilesFromSwitch - 1) line.Valid = false;
        line.HasFilesFrom = true;
        line.FilesFrom = argument.substr(sizeof FilesFromSwitch - 1);
    }
    TSwitchesSeen seen;
    TakeSwitches(line, switches, switches.size(), seen);
    if (seen.LooseArguments > 0) {
        line.Valid = false;
        if (line.Reason.empty()) line.Reason = "targets come after '--': " + Quoted(*seen.FirstLoose);
    }
    if (dashes < arguments.size()) line.Targets.assign(arguments.begin() + dashes + 1, arguments.end());
    if (line.Valid && line.Info == SwNone && line.Targets.empty() && !line.HasFilesFrom) {
        line.Valid = false;
        line.Reason = "no target given";
    }
    RefuseCombinations(line);
    if (line.Valid) line.Reason.clear();
    return line;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    size_t dashes = 0;
    bool filesFrom = false;
    for (; dashes < arguments.size() && arguments[dashes] != "--"; ++dashes)
        if (arguments[dashes].starts_with(FilesFromSwitch)) filesFrom = true;
    if (dashes < arguments.size() || filesFrom) return ParseManyTargets(arguments, dashes);
    TCommandLine line;
    if (arguments.empty()) {
        line.Reason = "no target given";
        return line;
    }
    line.Valid = true;
    line.Target = arguments.back();
    if (arguments.size() == 1) {
        TSwitch only = SwitchOf(arguments[0]);
        if (only == SwHelp || only == SwVersion) {
            line.Info = only;
            line.NamesNewSwitch = true;
        }
        return line;
    }
    TSwitchesSeen seen;
    TakeSwitches(line, arguments, arguments.size() - 1, seen);
    size_t looseArguments = seen.LooseArguments;
    // Names that the shell made of one pattern explain the rest; one name before a switch is a
    // target put first.
    bool lastIsLoose = !LooksLikeSwitch(arguments.back());
    if (looseArguments + (lastIsLoose ? 1 : 0) >= 2) {
        line.SeveralTargets = true;
        line.Reason = std::to_string(arguments.size()) +
                      " arguments given where one target is expected; quote a pattern, as in \"music/*.qpx\", so "
                      "that the shell does not expand it";
    } else if (looseArguments > 0) {
        line.Reason = "an option after the target: " + Quoted(arguments.back());
    }
    RefuseCombinations(line);
    if (line.Valid) line.Reason.clear();
    return line;
}

void WriteUsage(bool withNewSwitches) {
    for (const char* line : UsageLines) WriteLine(line);
    if (!withNewSwitches) return;
    for (const char* line : NewSwitchLines) WriteLine(line);
}
