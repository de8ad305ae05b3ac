// The kinds of playlist error and their reports. By default the first report ends the run;
// in keep-going mode it ends only the playlist, and the walk goes on with the next one.
#pragma once

#include <cstdint>
#include <string>

// The order is stored in scripts as exit statuses: a member's status is its ordinal + 1.
enum TErrors {
    ErNotQPX,
    ErNoRecords,
    ErUnrKWrd,
    ErUnrParam,
    ErFileNotFound,
    ErUnkType,
    ErBadTS,
    ErBadFileSize,
};

extern const char* const ErrorMessages[8];

// Set by a lookup or value rule that fails; tested by the caller right after the call.
extern bool ErrorFlag;

// Lines read from the open playlist, with the adjustments the entry loop makes. Counted in 64
// bits: a file of line breaks passes 2^31 lines long before it passes any size limit.
extern int64_t LineNumber;

void MoveLineNumber(int64_t delta);

// The exit status that stands for a kind of error.
int StatusOf(TErrors kind);

// How reports are written: the two report lines, or one "path:line: message" line (the form
// editors and CI annotations read) and no other output at all.
enum TReportForm { RfPlain, RfGnu };

extern TReportForm ReportForm;

// When set, a report ends only its playlist: ReportError returns and sets PlaylistFailed.
extern bool KeepGoing;

// Set by ReportError in keep-going mode. Every caller of ReportError, and every caller of a
// procedure that may report, tests it right after the call and returns at once, so that the
// playlist is abandoned after its first report.
extern bool PlaylistFailed;

// Playlists that failed in this run, and the status of the first failure (0 while none): a
// report's, or IoFailureStatus for a failure of the walk said on the error stream, after
// which the run goes on but may not end with status 0.
extern int32_t FailedCount;
extern int FirstFailureStatus;

// Records a failure that did not end the run: the first one decides the final status.
void NoteFailure(int status);

// Starts the reports of the playlist at `path`, the name the GNU form prints; clears
// PlaylistFailed.
void StartPlaylistReports(const std::string& path);

// Clears the failure record and the modes, as at the start of a run.
void ResetReports();

// Reports an error at LineNumber (for ErFileNotFound the line before it is named). The plain
// form writes "Error in line N: <message>." and "Analizing is stopped."; the GNU form writes
// "<path>:N: <message>". Without KeepGoing the process then ends with the status of the run's
// first failure (the kind's own unless the walk failed before); with it the failure is
// recorded and the call returns.
void ReportError(TErrors kind);
