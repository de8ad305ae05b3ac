#include "run.h"

#include "../checker/checker.h"
#include "../checker/errors.h"
#include "../checker/otherplayers.h"
#include "../files/codepages.h"
#include "../files/filefacts.h"
#include "../files/foldednames.h"
#include "../files/listings.h"
#include "../files/output.h"
#include "../files/paths.h"
#include "../platform/platform.h"
#include "commandline.h"
#include "walk.h"

namespace {

const char ProgramVersion[] = QPXLINT_VERSION;

void WriteBanner() {
    WriteLine("Playlist Files Checker");
    WriteLine("Supported QPX (v1.0-1.6) and M3U (only filenames)");
    WriteLine("");
}

[[noreturn]] void ShowUsage(bool withNewSwitches) {
    WriteUsage(withNewSwitches);
    StopRun(1);
}

// A target that cannot be tested, opened or read ends the run as the system says why.
[[noreturn]] void FailTarget(const std::string& target, int code, bool gnu) {
    if (gnu) FailWithReason(target, code, 1);
    WriteLine(SystemErrorText(code));
    StopRun(1);
}

void ResetRun() {
    ResetChecker();
    ResetWalk();
    ResetListings();
    ResetFoldedNames();
    ResetCodePages();
}

// A file target names exactly that file: it is checked by its own name, in its own folder,
// and needs no listing of that folder.
void CheckFileTarget(TFolderHandle folder, const std::string& folderPath, const std::string& name) {
    bool isQpx = false;
    if (!IsPlaylistName(name, isQpx)) return;
    TNodeFacts facts;
    TStatus status = PlatformQueryName(folder, name, facts);
    if (status.Outcome == OcFailed) {
        WriteErrorLine(FailureLine(folderPath + name, status.Code));
        NoteFailure(IoFailureStatus);
        return;
    }
    if (status.Outcome != OcOk || facts.Kind != NkFile || facts.Size <= 0) return;
    TPlaylistPlace place;
    place.Folder = folder;
    place.FolderPath = folderPath;
    place.Name = name;
    CheckPlaylist(place, isQpx);
}

}  // namespace

std::string SystemErrorText(int code) {
    return PlatformErrorText(code);
}

int Run(const std::vector<std::string>& arguments) {
    ResetRun();
    StartOutput();
    PlatformSetOutOfMemoryHandler(FailOutOfMemory);
    TCommandLine line = ParseCommandLine(arguments);
    if (line.Valid && line.Info == SwVersion) {
        WriteLine(std::string("qpxlint ") + ProgramVersion);
        FinishOutput();
        return 0;
    }
    // In the GNU form standard output carries reports only: a tool reads every line as one.
    bool gnu = line.Valid && line.Info == SwNone && line.Gnu;
    if (!gnu) WriteBanner();
    if (!line.Valid) {
        if (line.SeveralTargets)
            WriteErrorLine("qpxlint: " + std::to_string(arguments.size()) +
                           " arguments given where one target is expected; quote a pattern, as in "
                           "\"music/*.qpx\", so that the shell does not expand it");
        ShowUsage(line.NamesNewSwitch);
    }
    if (line.Info == SwHelp) {
        WriteUsage(true);
        FinishOutput();
        return 0;
    }
    Recurse = line.Recurse;
    const std::string& target = line.Target;

    // The target splits by one rule for its test and its walk; a wildcard name cannot be
    // tested as it stands, so its folder is tested instead.
    size_t nameStart = TargetNameStart(target);
    std::string folderPart = target.substr(0, nameStart);
    std::string namePart = target.substr(nameStart);
    bool wildcard = HasWildcard(target);

    std::string working;
    TStatus status = PlatformWorkingFolder(working);
    if (status.Outcome == OcOk) SetCurrentFolder(working);
    // A relative target is shown by its absolute form, which needs the working folder's name.
    if (status.Outcome != OcOk && !IsAbsolutePath(target)) FailTarget(target, status.Code, gnu);

    TNodeFacts facts;
    facts.Kind = NkFolder;
    if (!wildcard) {
        status = PlatformQueryName(FromWorkingFolder, SystemFormOf(target), facts);
        if (status.Outcome != OcOk) FailTarget(target, status.Code, gnu);
    }
    bool folderTarget = !wildcard && facts.Kind == NkFolder;
    std::string walked = folderTarget ? target : folderPart;
    TFolderHandle folder = FromWorkingFolder;
    status = PlatformOpenFolder(FromWorkingFolder, SystemFormOf(walked), folder);
    if (status.Outcome != OcOk) FailTarget(target, status.Code, gnu);

    KeepGoing = line.KeepGoing;
    OtherPlayers = line.Extended;
    ReportForm = gnu ? RfGnu : RfPlain;
    FileMask = folderTarget ? "*.*" : namePart;
    std::string folderPath = AbsolutePath(walked);
    // Where the system folds case (Windows), its own search finds the file under the spelling
    // it has on disk, which the progress line shows.
    if (wildcard || folderTarget || !PlatformNamesAreCaseSensitive) {
        status = ScanFolder(folder, folderPath);
        if (status.Outcome != OcOk) FailTarget(target, status.Code, gnu);
    } else {
        CheckFileTarget(folder, WithTrailingSeparator(folderPath), namePart);
        PlatformCloseFolder(folder);
    }
    if (!gnu && FoundCount == 0) WriteLine("No files are found");
    if (!gnu && KeepGoing)
        WriteLine("Checked " + std::to_string(FoundCount) + " playlists: " + std::to_string(FailedCount) +
                  " with errors");
    FinishOutput();
    return FirstFailureStatus;
}
