// The kinds of playlist error and their reports. By default the first report ends the run;
// in keep-going mode it ends only the playlist, and the walk goes on with the next one; in
// every-error mode the check of the playlist goes on where a reader would.
#pragma once

#include "place.h"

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

// The names of the kinds in JSON findings; stored by the tools that read them, so kept as
// they are.
extern const char* const ErrorKindNames[8];

// Lines read from the open playlist, with the adjustments the entry loop makes. Counted in 64
// bits: a file of line breaks passes 2^31 lines long before it passes any size limit.
extern int64_t LineNumber;

// Inline: every line read moves it.
inline void MoveLineNumber(int64_t delta) {
    LineNumber += delta;
}

// The exit status that stands for a kind of error.
int StatusOf(TErrors kind);

// How findings are written: the two report lines; one "path:line: message" line (the form
// editors and CI annotations read) and no other output at all; or one JSON object per line
// and a closing summary object, nothing else (see findings.h).
enum TReportForm { RfPlain, RfGnu, RfJson };

extern TReportForm ReportForm;

// When set, a report ends only its playlist: ReportError returns and sets PlaylistFailed.
extern bool KeepGoing;

// Every-error mode (implies KeepGoing): a report ends neither the run nor, except for "Not
// QPX-file" and "File has no records", the playlist. The plain form then writes no "Analizing
// is stopped." and closes a playlist with errors by "Errors found: N" (see ClosingLineOf).
extern bool EveryError;

// Set by ReportError when the playlist is not checked further: in keep-going mode after every
// report, in every-error mode after those that end a playlist. Every caller of ReportError, and
// every caller of a procedure that may report, tests it right after the call and returns at
// once; when it is not set, the caller goes on as a reader would.
extern bool PlaylistFailed;

// Errors reported for the playlist being checked.
extern int32_t PlaylistErrors;

// Playlists that failed in this run, and the status of the first failure (0 while none): a
// report's, or IoFailureStatus for a failure of the walk said on the error stream, after
// which the run goes on but may not end with status 0.
extern int32_t FailedCount;
extern int FirstFailureStatus;

// Errors reported in this run.
extern int64_t ErrorCount;

// Playlists handed to the checker in this run.
extern int32_t FoundCount;

// Records a failure that did not end the run: the first one decides the final status.
void NoteFailure(int status);

// An entry's file the system could not look at (`look` failed: an I/O error, no memory, no
// descriptor, no permission on the way): that is no finding about the playlist, so nothing is
// reported at its line. It is said on the error stream with the path looked for and the
// system's reason, and the run may not end with status 0 (NoteFailure of IoFailureStatus).
void SayFailedLook(const std::string& name, const TStatus& look);

// Starts the reports of the playlist at `place`, whose path the GNU and JSON forms print;
// `isQpx` for its hints. Clears PlaylistFailed and PlaylistErrors.
void StartPlaylistReports(const TPlaylistPlace& place, bool isQpx);

// The line that closes a playlist in every-error mode's plain form after `errors` errors.
std::string ClosingLineOf(int32_t errors);

// Clears the failure record and the modes, as at the start of a run.
void ResetReports();

// Reports an error at `line`. The plain form writes "Error in line N: <message>." and, unless
// in every-error mode, "Analizing is stopped."; the GNU form writes "<path>:N: <message>"; the
// JSON form one object. Without KeepGoing the process then ends with the status of the run's
// first failure (the kind's own unless the walk failed before); with it the failure is recorded
// and the call returns. LineNumber is left as it is.
void ReportErrorAt(TErrors kind, int64_t line);

// ReportErrorAt at LineNumber, or for ErFileNotFound at the line before it (the entry's name:
// LineNumber has counted the line after it).
void ReportError(TErrors kind);

// Reports ErFileNotFound for the entry `name` (as the playlist wrote it) on `line`; in
// every-error mode each hint for it follows as a note.
void ReportMissingFile(const std::string& name, int64_t line);
