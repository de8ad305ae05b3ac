// qpxlint: checks the QPX and M3U playlists of a folder, its subfolders, or one playlist.
#include "checker/checker.h"
#include "checker/errors.h"
#include "checker/output.h"
#include "files/paths.h"
#include "platform/platform.h"
#include "qpxlint.h"

#include <set>
#include <string_view>

bool Recurse = false;
std::string Target;
std::string FileMask;

namespace {

// Folders already entered in this run: a link back to one of them is not followed again.
std::set<TFolderId> EnteredFolders;

const char ProgramVersion[] = QPXLINT_VERSION;

const char* const UsageLines[] = {
    "  Usage:",
    " qpxlint [/r] [foldername]",
    "  or",
    " qpxlint [/r] [filename]",
    "",
    "/r - recurse subfolders",
    "Wildcards are allowed in names.",
};

// The switches that came after "/r", one line each. Scripts compare the usage text of a
// command line that names none of them, so that text stays the seven lines above.
const char* const NewSwitchLines[] = {
    "/a - keep going: check every playlist, count those with errors (-a, --all)",
    "/g - report errors as path:line: message, nothing else (-g, --gnu)",
    "/? - show this help (-h, --help)",
    "--version - show the version",
};

enum TSwitch { SwNone, SwRecurse, SwAll, SwGnu, SwHelp, SwVersion };
const int SwitchCount = SwVersion + 1;

struct TSwitchSpelling {
    const char* Text;
    TSwitch Switch;
};

// "/r" as the program has always spelled it, "-r" its POSIX spelling; the later switches the
// same way, with a long POSIX form as well.
constexpr TSwitchSpelling SwitchSpellings[] = {
    {"/r", SwRecurse}, {"-r", SwRecurse},
    {"/a", SwAll},     {"-a", SwAll},     {"--all", SwAll},
    {"/g", SwGnu},     {"-g", SwGnu},     {"--gnu", SwGnu},
    {"/?", SwHelp},    {"-h", SwHelp},    {"--help", SwHelp},
    {"--version", SwVersion},
};

// Two-character spellings match in any case, as "/r" always has; long ones only as written.
TSwitch SwitchOf(const std::string& argument) {
    std::string lower = AsciiLower(argument);
    for (const TSwitchSpelling& spelling : SwitchSpellings) {
        std::string_view text = spelling.Text;
        if (text.size() == 2 ? lower == text : argument == text) return spelling.Switch;
    }
    return SwNone;
}

struct TCommandLine {
    bool Valid = false;
    bool NamesNewSwitch = false;  // a switch other than "/r" stands before the target
    bool Recurse = false;
    bool KeepGoing = false;
    bool Gnu = false;
    TSwitch Info = SwNone;        // SwHelp or SwVersion, whichever was given first
    std::string Target;
};

// Switches, each at most once, then exactly one target. The last argument is the target
// whatever it looks like ("/r /r" has always tested a target named "/r"); a lone argument
// is the target unless it asks for the help or the version.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    TCommandLine line;
    if (arguments.empty()) return line;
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
    bool seen[SwitchCount] = {};
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        TSwitch given = SwitchOf(arguments[i]);
        if (given != SwNone && given != SwRecurse) line.NamesNewSwitch = true;
        if (given == SwNone || seen[given]) {
            line.Valid = false;
            continue;
        }
        seen[given] = true;
        switch (given) {
        case SwNone: break;
        case SwRecurse: line.Recurse = true; break;
        case SwAll: line.KeepGoing = true; break;
        case SwGnu: line.Gnu = true; break;
        case SwHelp:
        case SwVersion:
            if (line.Info == SwNone) line.Info = given;
            break;
        }
    }
    return line;
}

void WriteBanner() {
    WriteLine("Playlist Files Checker");
    WriteLine("Supported QPX (v1.0-1.6) and M3U (only filenames)");
    WriteLine("");
}

void WriteUsage(bool withNewSwitches) {
    for (const char* line : UsageLines) WriteLine(line);
    if (!withNewSwitches) return;
    for (const char* line : NewSwitchLines) WriteLine(line);
}

bool IsPlaylistExtension(const std::string& extension) {
    return extension == ".QPX" || extension == ".M3U";
}

}  // namespace

void ShowUsage(bool withNewSwitches) {
    WriteUsage(withNewSwitches);
    StopRun(1);
}

std::string SystemErrorText(int code) {
    return PlatformErrorText(code);
}

void ScanFolder(const std::string& folderPath) {
    const std::string folder = WithTrailingSeparator(folderPath);
    std::vector<TFolderEntry> entries;
    TFolderId id{};
    if (!PlatformListFolder(folder, FileMask, entries, id)) return;
    if (!EnteredFolders.insert(id).second) return;
    for (TFolderEntry& entry : entries) {
        if (entry.Name == "." || entry.Name == "..") continue;
        std::string extension = AsciiUpper(NameExtension(entry.Name));
        bool isPlaylist = IsPlaylistExtension(extension);
        bool resolved = false;
        if (entry.Kind == EkUnresolved && (Recurse || isPlaylist)) {
            PlatformResolveEntry(folder, entry);
            resolved = true;
        }
        if (entry.Kind == EkFolder) {
            if (Recurse) ScanFolder(folder + entry.Name);
            continue;
        }
        if (!isPlaylist) continue;
        if (entry.Size < 0 && !resolved) PlatformResolveEntry(folder, entry);
        if (entry.Kind == EkFile && entry.Size > 0) CheckPlaylist(folder + entry.Name, extension == ".QPX");
    }
}

int Run(const std::vector<std::string>& arguments) {
    StartOutput();
    TCommandLine line = ParseCommandLine(arguments);
    if (line.Valid && line.Info == SwVersion) {
        WriteLine(std::string("qpxlint ") + ProgramVersion);
        FinishOutput();
        return 0;
    }
    // In the GNU form standard output carries reports only: a tool reads every line as one.
    bool gnu = line.Valid && line.Info == SwNone && line.Gnu;
    if (!gnu) WriteBanner();
    if (!line.Valid) ShowUsage(line.NamesNewSwitch);
    if (line.Info == SwHelp) {
        WriteUsage(true);
        FinishOutput();
        return 0;
    }
    Recurse = line.Recurse;
    Target = line.Target;

    // A wildcard name cannot be queried as it stands: its folder is tested instead.
    bool wildcard = HasWildcard(Target);
    std::string tested = wildcard ? PathPrefixOf(Target) : Target;
    TPathQuery query = PlatformQueryPath(wildcard && tested.empty() ? "." : tested);
    if (query.Kind == PkMissing) {
        if (gnu) FailWithReason(Target, query.Code, 1);
        WriteLine(SystemErrorText(query.Code));
        StopRun(1);
    }
    if (query.Kind == PkFolder && !wildcard) {
        FileMask = "*.*";
    } else {
        FileMask = NamePartOf(Target);
        Target = PathPrefixOf(Target);
    }
    ResetChecker();
    KeepGoing = line.KeepGoing;
    ReportForm = gnu ? RfGnu : RfPlain;
    EnteredFolders.clear();
    Target = AbsolutePath(Target);
    ScanFolder(Target);
    if (!gnu && FoundCount == 0) WriteLine("No files are found");
    if (!gnu && KeepGoing)
        WriteLine("Checked " + std::to_string(FoundCount) + " playlists: " + std::to_string(FailedCount) +
                  " with errors");
    FinishOutput();
    return FirstFailureStatus;
}

int main(int argc, char** argv) {
    return Run(PlatformArguments(argc, argv));
}
