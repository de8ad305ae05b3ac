#include "run.h"

#include "../checker/checker.h"
#include "../checker/errors.h"
#include "../checker/findings.h"
#include "../checker/hints.h"
#include "../checker/otherplayers.h"
#include "../checker/warnings.h"
#include "../files/filefacts.h"
#include "../files/foldednames.h"
#include "../files/listings.h"
#include "../files/output.h"
#include "../files/paths.h"
#include "../fix/fixer.h"
#include "../platform/platform.h"
#include "commandline.h"
#include "hintindex.h"
#include "readahead.h"
#include "targetlist.h"
#include "walk.h"

#include <memory>

namespace {

const char ProgramVersion[] = QPXLINT_VERSION;

void WriteBanner() {
    WriteLine("Playlist Files Checker");
    WriteLine("Supported QPX (v1.0-1.6) and M3U (only filenames)");
    WriteLine("");
}

// A command line that is no check: the usage text, and status 1; then why, after it, also
// where both streams go to one file.
int ShowUsage(bool withNewSwitches, const std::string& reason) {
    WriteUsage(withNewSwitches);
    FinishOutput();
    WriteErrorLine("qpxlint: " + reason);
    return 1;
}

// A target that cannot be tested, opened or read ends the run as the system says why: on
// standard output, as scripts know it, unless only findings may stand there; and always on the
// error stream, with the target as typed, for whoever reads only that.
int FailTarget(const std::string& target, int code, bool quiet, bool json, const TRunTally& tally) {
    if (!quiet) WriteLine(SystemErrorText(code));
    WriteFailureLine(target, code);
    if (json) WriteJsonSummary(tally, 1, ProgramVersion);
    return 1;
}

// The closing line of a keep-going run: what was checked and found, and fixed.
std::string SummaryLine(const TCheckOptions& options, const TRunTally& tally, const TFixer* fixer) {
    std::string line = "Checked " + std::to_string(tally.FoundCount) +
                       " playlists: " + std::to_string(tally.FailedCount) + " with errors";
    if (options.EveryError) line += ", " + std::to_string(tally.ErrorCount) + " errors";
    if (options.PortabilityWarnings) line += ", " + std::to_string(tally.WarningCount) + " warnings";
    if (fixer != nullptr && fixer->Mode == FmFix) line += ", " + std::to_string(fixer->Fixes) + " fixed";
    return line;
}

// A file target names exactly that file: it is checked by its own name, in its own folder,
// and needs no listing of that folder.
void CheckFileTarget(TChecker& checker, TFixer* fixer, TFolderHandle folder, const std::string& folderPath,
                     const std::string& name) {
    bool isQpx = false;
    if (!IsPlaylistName(name, checker.Options.OtherPlayers, isQpx)) return;
    TNodeFacts facts;
    TStatus status = PlatformQueryName(folder, name, facts);
    if (status.Outcome == OcFailed) {
        WriteErrorLine(FailureLine(folderPath + name, status.Code));
        NoteFailure(checker.Tally, IoFailureStatus);
        return;
    }
    if (status.Outcome != OcOk || facts.Kind != NkFile || facts.Size <= 0) return;
    TPlaylistPlace place;
    place.Folder = folder;
    place.FolderPath = folderPath;
    place.Name = name;
    static_cast<void>(CheckOrFixPlaylist(checker, fixer, place, isQpx));  // the last check: nothing is left to stop
}

}  // namespace

std::string SystemErrorText(int code) {
    return PlatformErrorText(code);
}

namespace {

// What the run knows and keeps, made once and shared by its every target.
struct TRunObjects {
    TKeptListings Listings;
    TFileFacts FileFacts{Listings};
    THints Hints{Listings};
    TChecker Checker{FileFacts, Listings, Hints};
    std::unique_ptr<TFixer> Fixer;  // only for "--diff" and "--fix"
    TStatus WorkingFolder;          // how the query of the working folder went
    std::string Working;            // its name, when known
};

// Checks one target with the run's objects. Ok once it was checked, whatever was found; the
// system's failure when the target could not be tested, opened or listed.
TStatus CheckTarget(TRunObjects& run, const TCommandLine& line, const std::string& typed) {
    // Tested, walked and shown in one spelling, the one that names what is found.
    const std::string target = SpelledTarget(typed);

    // The target splits by one rule for its test and its walk; a wildcard name cannot be
    // tested as it stands, so its folder is tested instead.
    size_t nameStart = TargetNameStart(target);
    std::string folderPart = target.substr(0, nameStart);
    std::string namePart = target.substr(nameStart);
    bool wildcard = HasWildcard(target);

    // A relative target is shown by its absolute form, which needs the working folder's name.
    if (run.WorkingFolder.Outcome != OcOk && !IsAbsolutePath(target)) return run.WorkingFolder;
    // The walk of an earlier target moved the current folder along.
    if (run.WorkingFolder.Outcome == OcOk) SetCurrentFolder(run.FileFacts.Folder, run.Working);

    TNodeFacts facts;
    facts.Kind = NkFolder;
    std::string systemForm;  // SystemFormOf's buffer
    TStatus status;
    if (!wildcard) {
        status = PlatformQueryName(FromWorkingFolder, SystemFormOf(target, systemForm), facts);
        if (status.Outcome != OcOk) return status;
    }
    bool folderTarget = !wildcard && facts.Kind == NkFolder;
    std::string walked = folderTarget ? target : folderPart;
    TFolderHandle folder = FromWorkingFolder;
    status = PlatformOpenFolder(FromWorkingFolder, SystemFormOf(walked, systemForm), folder);
    if (status.Outcome != OcOk) return status;

    TChecker& checker = run.Checker;
    const TCheckOptions& options = checker.Options;
    TWalkOptions walkOptions;
    walkOptions.Recurse = line.Recurse;
    walkOptions.FileMask = folderTarget ? "*.*" : namePart;
    TFixer* fixer = run.Fixer.get();
    walkOptions.Fixer = fixer;
    std::string folderPath = AbsolutePath(run.FileFacts.Folder, walked);
    // Hints look only inside the target; those for moved files may point anywhere under it,
    // the walk's later folders too. A single file target needs no index.
    if (options.EveryError) {
        std::string hintTarget = WithTrailingSeparator(folderPath);
        SetHintTarget(run.Hints, hintTarget);
        if (line.Recurse && (wildcard || folderTarget || !PlatformNamesAreCaseSensitive))
            IndexTargetForHints(run.Listings, run.Hints, folder, hintTarget);
    }
    // Where the system folds case (Windows), its own search finds the file under the spelling
    // it has on disk, which the progress line shows.
    if (wildcard || folderTarget || !PlatformNamesAreCaseSensitive) {
        // Workers only for a walk: a single playlist has nothing to read ahead of. They list
        // folders with the target's own mask, so each walk has its own.
        TReadAhead ahead;
        if (line.Jobs > 1) StartReadAhead(ahead, line.Jobs, walkOptions.FileMask, IsPlaylistName, options.OtherPlayers);
        status = ScanFolder(checker, walkOptions, ahead, folder, folderPath);
        StopReadAhead(ahead);
        if (status.Outcome != OcOk) return status;
    } else {
        CheckFileTarget(checker, fixer, folder, WithTrailingSeparator(folderPath), namePart);
        PlatformCloseFolder(folder);
    }
    return TStatus{};
}

// The targets of a run that asked for many, in turn: the first error or target that fails
// ends the run unless it keeps going. False when the run ended before the last target.
bool CheckEveryTarget(TRunObjects& run, const TCommandLine& line, const std::vector<std::string>& targets) {
    TRunTally& tally = run.Checker.Tally;
    for (const std::string& typed : targets) {
        TStatus status = CheckTarget(run, line, typed);
        if (status.Outcome != OcOk) {
            WriteFailureLine(typed, status.Code);
            NoteFailure(tally, 1);
        }
        if (tally.BrokenOff) return false;
        if (!line.KeepGoing && (status.Outcome != OcOk || tally.FailedCount > 0)) return false;
    }
    return true;
}

// The run up to its status; Run writes out what is left after it.
int RunOver(const std::vector<std::string>& arguments) {
    TCommandLine line = ParseCommandLine(arguments);
    if (line.Valid && line.Info == SwVersion) {
        WriteLine(std::string("qpxlint ") + ProgramVersion);
        return 0;
    }
    // In the GNU and JSON forms standard output carries findings only: a tool reads every line
    // as one.
    bool gnu = line.Valid && line.Info == SwNone && line.Gnu;
    bool json = line.Valid && line.Info == SwNone && line.Json;
    // With --diff standard output carries the patch alone.
    bool diff = line.Valid && line.Info == SwNone && line.Diff;
    bool quiet = gnu || json || diff;
    if (!quiet) WriteBanner();
    if (!line.Valid) {
        return ShowUsage(line.NamesNewSwitch, line.Reason);
    }
    if (line.Info == SwHelp) {
        WriteUsage(true);
        return 0;
    }

    TRunObjects run;
    TChecker& checker = run.Checker;
    // A page asked for stands in for the one the locale (or Windows) would give, from the first
    // ANSI line on; UTF-8 playlists are read as before.
    if (line.CodePage != 0) checker.Reader->AnsiPage.Chosen = line.CodePage;
    TCheckOptions& options = checker.Options;
    options.KeepGoing = line.KeepGoing;
    options.EveryError = line.Every;
    options.OtherPlayers = line.Extended;
    options.PortabilityWarnings = line.Warnings;
    options.StrictWarnings = line.Strict;
    options.ReportForm = json ? RfJson : gnu ? RfGnu : RfPlain;
    run.WorkingFolder = PlatformWorkingFolder(run.Working);
    if (line.Diff || line.Fix) {
        run.Fixer = std::make_unique<TFixer>(run.FileFacts, run.Listings, run.Hints);
        TFixer& fixer = *run.Fixer;
        fixer.Mode = line.Diff ? FmDiff : FmFix;
        fixer.Unsafe = line.UnsafeFixes;
        fixer.WorkingFolder = run.Working;
        StartFixer(fixer, checker);
    }
    const TFixer* fixer = run.Fixer.get();

    const TRunTally& tally = checker.Tally;
    bool throughEveryTarget = true;
    if (!line.ManyTargets) {
        // A target that fails is named as it was typed.
        TStatus status = CheckTarget(run, line, line.Target);
        if (status.Outcome != OcOk) return FailTarget(line.Target, status.Code, quiet, json, tally);
    } else {
        std::vector<std::string> targets = line.Targets;
        // A list that cannot be read leaves the run without its targets: nothing is checked.
        if (line.HasFilesFrom) {
            TStatus status = ReadTargetList(line.FilesFrom, targets);
            if (status.Outcome != OcOk) return FailTarget(line.FilesFrom, status.Code, quiet, json, tally);
        }
        throughEveryTarget = CheckEveryTarget(run, line, targets);
    }
    if (fixer != nullptr && fixer->Mode == FmDiff && !OutputFailed()) {
        FinishOutput();  // the patch stands whole before its count
        WriteErrorLine(PatchCountLine(*fixer));
    }
    if (tally.BrokenOff) {
        // After a failed write nothing more reaches standard output; after a playlist that
        // could not be read the stream still ends as a consumer expects.
        if (json && !OutputFailed()) WriteJsonSummary(tally, IoFailureStatus, ProgramVersion);
        return IoFailureStatus;
    }
    if (!quiet && tally.FoundCount == 0 && throughEveryTarget) WriteLine("No files are found");
    if (!quiet && options.KeepGoing) WriteLine(SummaryLine(options, tally, fixer));
    int finalStatus = StatusWithWarnings(options, tally, tally.FirstFailureStatus);
    // A playlist that could not be replaced was not fixed as asked: no other status may hide it.
    if (fixer != nullptr && fixer->ReplaceFailed) finalStatus = IoFailureStatus;
    if (json) WriteJsonSummary(tally, finalStatus, ProgramVersion, fixer != nullptr ? fixer->Fixes : -1);
    return finalStatus;
}

}  // namespace

int Run(const std::vector<std::string>& arguments) {
    StartOutput();
    PlatformSetOutOfMemoryHandler(FailOutOfMemory);
    const int status = RunOver(arguments);
    FinishOutput();
    return OutputFailed() ? IoFailureStatus : status;
}
