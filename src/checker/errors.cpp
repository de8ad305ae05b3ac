#include "errors.h"

#include "../files/output.h"
#include "../files/paths.h"
#include "findings.h"
#include "hints.h"

#include <string>
#include <vector>

const char* const ErrorMessages[8] = {
    "Not QPX-file",
    "File has no records: nothing to check",
    "Unrecognized keyword",
    "Unrecognized parameter",
    "File not found",
    "Unsupported file type",
    "Strange TS-link (offsets and sizes)",
    "Strange offset+size",
};

const char* const ErrorKindNames[8] = {
    "not-qpx",        "no-records",       "unrecognized-keyword", "unrecognized-parameter",
    "file-not-found", "unsupported-type", "bad-ts-link",          "bad-size",
};

namespace {

// The kinds after which nothing of the playlist can be read as entries.
bool EndsPlaylist(TErrors kind) {
    switch (kind) {
    case ErNotQPX:
    case ErNoRecords: return true;
    case ErUnrKWrd:
    case ErUnrParam:
    case ErFileNotFound:
    case ErUnkType:
    case ErBadTS:
    case ErBadFileSize: return false;
    }
    return true;
}

}  // namespace

int StatusOf(TErrors kind) {
    return static_cast<int>(kind) + 1;
}

void NoteFailure(TRunTally& tally, int status) {
    if (tally.FirstFailureStatus == 0) tally.FirstFailureStatus = status;
}

void SayFailedLook(TPlaylistCheck& check, const std::string& name, const TStatus& look) {
    WriteErrorLine(FailureLine(AbsolutePath(check.Facts.Folder, name), look.Code));
    NoteFailure(check.Tally, IoFailureStatus);
}

std::string ClosingLineOf(int32_t errors) {
    return "Errors found: " + std::to_string(errors);
}

void ReportErrorAt(TPlaylistCheck& check, TErrors kind, int64_t line) {
    TFinding finding;
    finding.Severity = SvError;
    finding.Kind = ErrorKindNames[kind];
    finding.Status = StatusOf(kind);
    finding.Line = line;
    finding.Message = ErrorMessages[kind];
    WriteFinding(check.Options, check.Path, finding);
    TRunTally& tally = check.Tally;
    NoteFailure(tally, StatusOf(kind));
    ++tally.ErrorCount;
    if (check.PlaylistErrors++ == 0) ++tally.FailedCount;
    if (!check.Options.KeepGoing) tally.Ended = true;
    else if (check.Options.EveryError && !EndsPlaylist(kind)) return;
    check.PlaylistFailed = true;
}

void ReportError(TPlaylistCheck& check, TErrors kind) {
    ReportErrorAt(check, kind, kind == ErFileNotFound ? check.LineNumber - 1 : check.LineNumber);
}

void ReportMissingFile(TPlaylistCheck& check, const std::string& name, int64_t line) {
    std::vector<std::string>& hints = check.HintNames;
    if (check.Options.EveryError) HintsForMissing(check.Hints, check.Place, name, check.IsQpx, hints);
    else hints.clear();
    ReportErrorAt(check, ErFileNotFound, line);
    for (const std::string& hint : hints) {
        TFinding note;
        note.Severity = SvNote;
        note.Kind = "hint";
        note.Line = line;
        note.Message = "did you mean: " + hint;
        note.Hint = hint;
        WriteFinding(check.Options, check.Path, note);
    }
}
