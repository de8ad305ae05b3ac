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

// Lines read from the open playlist, with the adjustments the entry loop makes.
extern int32_t LineNumber;

// Adds `delta` to LineNumber, wrapping as a 32-bit counter does.
void MoveLineNumber(int32_t delta);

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

// Playlists that failed in this run, and the status of the first report (0 while none).
extern int32_t FailedCount;
extern int FirstFailureStatus;

// Starts the reports of the playlist at `path`, the name the GNU form prints; clears
// PlaylistFailed.
void StartPlaylistReports(const std::string& path);

// Clears the failure record and the modes, as at the start of a run.
void ResetReports();

// Reports an error at LineNumber (for ErFileNotFound the line before it is named). The plain
// form writes "Error in line N: <message>." and "Analizing is stopped."; the GNU form writes
// "<path>:N: <message>". Without KeepGoing the process then ends with the kind's status; with
// it the failure is recorded and the call returns.
void ReportError(TErrors kind);
