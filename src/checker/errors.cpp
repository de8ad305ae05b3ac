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

int64_t LineNumber = 0;

TReportForm ReportForm = RfPlain;
bool KeepGoing = false;
bool EveryError = false;
bool PlaylistFailed = false;
int32_t PlaylistErrors = 0;
int32_t FailedCount = 0;
int FirstFailureStatus = 0;
int64_t ErrorCount = 0;

namespace {

const TPlaylistPlace* ReportedPlace = nullptr;
bool ReportedIsQpx = false;
std::vector<std::string> Hints;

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

void NoteFailure(int status) {
    if (FirstFailureStatus == 0) FirstFailureStatus = status;
}

void SayFailedLook(const std::string& name, const TStatus& look) {
    WriteErrorLine(FailureLine(AbsolutePath(name), look.Code));
    NoteFailure(IoFailureStatus);
}

void StartPlaylistReports(const TPlaylistPlace& place, bool isQpx) {
    ReportedPlace = &place;
    ReportedIsQpx = isQpx;
    SetFindingsPath(place.FolderPath + place.Name);
    PlaylistFailed = false;
    PlaylistErrors = 0;
}

std::string ClosingLineOf(int32_t errors) {
    return "Errors found: " + std::to_string(errors);
}

void ResetReports() {
    ReportForm = RfPlain;
    KeepGoing = false;
    EveryError = false;
    PlaylistFailed = false;
    PlaylistErrors = 0;
    FailedCount = 0;
    FirstFailureStatus = 0;
    ErrorCount = 0;
    ReportedPlace = nullptr;
    SetFindingsPath("");
}

void ReportErrorAt(TErrors kind, int64_t line) {
    TFinding finding;
    finding.Severity = SvError;
    finding.Kind = ErrorKindNames[kind];
    finding.Status = StatusOf(kind);
    finding.Line = line;
    finding.Message = ErrorMessages[kind];
    WriteFinding(finding);
    NoteFailure(StatusOf(kind));
    ++ErrorCount;
    if (PlaylistErrors++ == 0) ++FailedCount;
    if (!KeepGoing) {
        if (ReportForm == RfJson) WriteJsonSummary(FirstFailureStatus);
        StopRun(FirstFailureStatus);
    }
    if (EveryError && !EndsPlaylist(kind)) return;
    PlaylistFailed = true;
}

void ReportError(TErrors kind) {
    ReportErrorAt(kind, kind == ErFileNotFound ? LineNumber - 1 : LineNumber);
}

void ReportMissingFile(const std::string& name, int64_t line) {
    if (EveryError && ReportedPlace != nullptr) {
        // Asked before the report: without KeepGoing the report would not return.
        HintsForMissing(*ReportedPlace, name, ReportedIsQpx, Hints);
    } else {
        Hints.clear();
    }
    ReportErrorAt(ErFileNotFound, line);
    for (const std::string& hint : Hints) {
        TFinding note;
        note.Severity = SvNote;
        note.Kind = "hint";
        note.Line = line;
        note.Message = "did you mean: " + hint;
        note.Hint = hint;
        WriteFinding(note);
    }
}
