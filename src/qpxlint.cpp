// qpxlint: checks the QPX and M3U playlists of a folder, its subfolders, or one playlist.
#include "checker/checker.h"
#include "checker/output.h"
#include "files/paths.h"
#include "platform/platform.h"
#include "qpxlint.h"

#include <set>

bool Recurse = false;
std::string Target;
std::string FileMask;

namespace {

// Folders already entered in this run: a link back to one of them is not followed again.
std::set<TFolderId> EnteredFolders;

const char* const UsageLines[] = {
    "  Usage:",
    " qpxlint [/r] [foldername]",
    "  or",
    " qpxlint [/r] [filename]",
    "",
    "/r - recurse subfolders",
    "Wildcards are allowed in names.",
};

// "/r" as the program has always spelled it; "-r" is its POSIX spelling.
bool IsRecurseSwitch(const std::string& argument) {
    std::string lower = AsciiLower(argument);
    return lower == "/r" || lower == "-r";
}

bool IsPlaylistExtension(const std::string& extension) {
    return extension == ".QPX" || extension == ".M3U";
}

}  // namespace

void ShowUsage() {
    for (const char* line : UsageLines) WriteLine(line);
    StopRun(1);
}

std::string SystemErrorText(int code) {
    return PlatformErrorText(code);
}

void ScanFolder(const std::string& folderPath) {
    const std::string folder = WithTrailingSeparator(folderPath);
    TSearchHandle search = 0;
    TFolderId id{};
    if (!PlatformStartSearch(folder, FileMask, search, id)) return;
    if (!EnteredFolders.insert(id).second) {
        PlatformEndSearch(search);
        return;
    }
    TFolderEntry entry;
    while (PlatformNextEntry(search, entry)) {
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
    PlatformEndSearch(search);
}

int Run(const std::vector<std::string>& arguments) {
    StartOutput();
    WriteLine("Playlist Files Checker");
    WriteLine("Supported QPX (v1.0-1.6) and M3U (only filenames)");
    WriteLine("");
    Recurse = false;
    if (arguments.size() == 1) {
        Target = arguments[0];
    } else if (arguments.size() == 2 && IsRecurseSwitch(arguments[0])) {
        Recurse = true;
        Target = arguments[1];
    } else {
        ShowUsage();
    }

    // A wildcard name cannot be queried as it stands: its folder is tested instead.
    bool wildcard = HasWildcard(Target);
    std::string tested = wildcard ? PathPrefixOf(Target) : Target;
    TPathQuery query = PlatformQueryPath(wildcard && tested.empty() ? "." : tested);
    if (query.Kind == PkMissing) {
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
    EnteredFolders.clear();
    Target = AbsolutePath(Target);
    ScanFolder(Target);
    if (FoundCount == 0) WriteLine("No files are found");
    FinishOutput();
    return 0;
}

int main(int argc, char** argv) {
    return Run(PlatformArguments(argc, argv));
}
