/*
 * Turns an error kind into a finding, hands it to the caller's taker or the run's writer, and
 * answers with the verdict that steers the check. Reports first make sure that neither the reading
 * nor the output has failed, then build the finding, count it in the tally and derive the verdict
 * from the options. Looks the system could not answer go to the error stream instead and leave the
 * error counts alone.
 */
#include "errors.h"

#include "../files/output.h"
#include "../files/paths.h"
#include "findings.h"
#include "hints.h"

#include <string>
#include <vector>

// Indexed by TErrors, as is ErrorKindNames below: the order of both tables must follow the enum.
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
    // There is no default case, so that a compiler can warn when a new kind is not sorted here.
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
    // One is added to keep 0 for a run without failures: an unrecognized keyword, at index 2,
    // gives status 3.
    return static_cast<int>(kind) + 1;
}

void NoteFailure(TRunTally& tally, int status) {
    // The first failure wins: status 3 followed by 4 leaves 3.
    if (tally.FirstFailureStatus == 0) tally.FirstFailureStatus = status;
}

bool IsBrokenOff(const TPlaylistCheck& check) {
    return check.Reader.Failure.Outcome != OcOk || OutputFailed();
}

void SayFailedLook(TPlaylistCheck& check, const std::string& name, const TStatus& look) {
    if (IsBrokenOff(check)) return;
    if (check.Options.SayFailedLooks) WriteErrorLine(FailureLine(AbsolutePath(check.Facts.Folder, name), look.Code));
    // Noted even when the message is held back, so the run cannot end with status 0 although the
    // playlist may still close with "No errors".
    NoteFailure(check.Tally, IoFailureStatus);
}

std::string ClosingLineOf(int32_t errors) {
    return "Errors found: " + std::to_string(errors);
}

void HandFinding(const TPlaylistCheck& check, const TFinding& finding) {
    if (check.TakeFinding.Take != nullptr) check.TakeFinding.Take(check.TakeFinding.Context, finding);
    else WriteFinding(check.Options, finding);
}

TVerdict VerdictOn(const TCheckOptions& options, TErrors kind) {
    // KeepGoing is tested first, so EveryError has no effect without it.
    if (!options.KeepGoing) return VdQuit;
    return options.EveryError && !EndsPlaylist(kind) ? VdContinue : VdSkip;
}

namespace {

TFinding ErrorFinding(const TPlaylistCheck& check, TErrors kind, int64_t line) {
    TFinding finding;
    finding.Severity = SvError;
    finding.Kind = ErrorKindNames[kind];
    finding.Status = StatusOf(kind);
    finding.Path = check.Path;
    finding.Line = line;
    finding.Message = ErrorMessages[kind];
    if (const TLineSpan* span = SpanOfLine(check, line)) finding.LineBytes = LineRange(*span);
    return finding;
}

// Hands the error on and records it.
TVerdict Report(TPlaylistCheck& check, const TFinding& finding, TErrors kind) {
    HandFinding(check, finding);
    TRunTally& tally = check.Tally;
    NoteFailure(tally, StatusOf(kind));
    // Three errors in one playlist add 3 to ErrorCount but 1 to FailedCount, which grows only
    // while PlaylistErrors is still 0.
    ++tally.ErrorCount;
    if (check.PlaylistErrors++ == 0) ++tally.FailedCount;
    // The output may have failed while the finding was written.
    return IsBrokenOff(check) ? VdQuit : VerdictOn(check.Options, kind);
}

}  // namespace

TVerdict ReportErrorAt(TPlaylistCheck& check, TErrors kind, int64_t line) {
    if (IsBrokenOff(check)) return VdQuit;
    return Report(check, ErrorFinding(check, kind, line), kind);
}

TVerdict ReportError(TPlaylistCheck& check, TErrors kind) {
    // LineNumber is the last line counted; the entry loop reads one line ahead, so it passes
    // LineNumber - 1 for a name.
    return ReportErrorAt(check, kind, check.LineNumber);
}

TVerdict ReportAboutEntry(TPlaylistCheck& check, TErrors kind, int64_t line, const TWrittenEntry& entry,
                          const std::string& name) {
    if (IsBrokenOff(check)) return VdQuit;
    TFinding finding = ErrorFinding(check, kind, line);
    finding.Entry = entry.Text;
    if (entry.Span != nullptr && entry.Span->Known) {
        finding.EntryRange = TextRange(*entry.Span);
        // A converted line's text differs from the bytes in the playlist, so the unconverted bytes
        // are given.
        finding.EntryBytes = entry.Span->Converted ? entry.Span->Unconverted : entry.Text;
    }
    if (kind == ErFileNotFound) {
        finding.LookedFor = AbsolutePath(check.Facts.Folder, name);
        // Only an entry that is its own name, not a URL or escaped form of it, can take a hint in its place.
        TBestHint* best = entry.Text == name ? &finding.Best : nullptr;
        if (check.Options.EveryError) HintsForMissing(check.Hints, check.Place, name, check.IsQpx, finding.Hints, best);
    }
    return Report(check, finding, kind);
}
