// The kinds of playlist error and their reports. By default the first report ends the run;
// in keep-going mode it ends only the playlist, and the walk goes on with the next one; in
// every-error mode the check of the playlist goes on where a reader would.
#pragma once

#include "context.h"
#include "findings.h"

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

// The exit status that stands for a kind of error.
int StatusOf(TErrors kind);

// Records a failure that did not end the run: the first one decides the final status.
void NoteFailure(TRunTally& tally, int status);

// An entry's file the system could not look at (`look` failed: an I/O error, no memory, no
// descriptor, no permission on the way): that is no finding about the playlist, so nothing is
// reported at its line. It is said on the error stream with the path looked for and the
// system's reason, and the run may not end with status 0 (NoteFailure of IoFailureStatus).
void SayFailedLook(TPlaylistCheck& check, const std::string& name, const TStatus& look);

// Hands `finding` to the checker's taker, or has it written in the run's form.
void HandFinding(const TPlaylistCheck& check, const TFinding& finding);

// The line that closes a playlist in every-error mode's plain form after `errors` errors.
std::string ClosingLineOf(int32_t errors);

// Reports an error at `line`. The plain form writes "Error in line N: <message>." and, unless
// in every-error mode, "Analizing is stopped."; the GNU form writes "<path>:N: <message>"; the
// JSON form one object. The failure is recorded. Without KeepGoing the report ends the run:
// the tally is marked Ended and PlaylistFailed set, so that the check and the walk return and
// the run ends with the status of its first failure (the kind's own unless the walk failed
// before). LineNumber is left as it is.
void ReportErrorAt(TPlaylistCheck& check, TErrors kind, int64_t line);

// ReportErrorAt at LineNumber, or for ErFileNotFound at the line before it (the entry's name:
// LineNumber has counted the line after it).
void ReportError(TPlaylistCheck& check, TErrors kind);

// Reports ErFileNotFound for the entry `name` (as the playlist wrote it) on `line`, with the
// path looked for; in every-error mode with its hints, each written after it as a note.
void ReportMissingFile(TPlaylistCheck& check, const std::string& name, int64_t line);
