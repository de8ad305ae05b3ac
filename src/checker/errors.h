// The kinds of playlist error and their reports, each a finding handed on and a verdict
// returned to the rule's caller. By default the first report ends the run; in keep-going mode
// it ends only the playlist, and the walk goes on with the next one; in every-error mode the
// check of the playlist goes on where a reader would.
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

// What a check does after a rule has reported: go on as a reader would, end the playlist (the
// walk goes on with the next one), or end the run.
enum TVerdict { VdContinue, VdSkip, VdQuit };

// The verdict on a report of `kind`: without KeepGoing the run ends; in every-error mode only
// the kinds after which nothing can be read as entries end the playlist; otherwise every
// report ends it.
TVerdict VerdictOn(const TCheckOptions& options, TErrors kind);

// True once the check cannot go on whatever the rules say, a read of the playlist or a write
// of the output having failed: nothing more is reported or said, and every report's verdict
// is VdQuit.
bool IsBrokenOff(const TPlaylistCheck& check);

// An entry as the playlist wrote it, for a finding about its file: its text as UTF-8 and
// where its line lies (null when not known).
struct TWrittenEntry {
    const std::string& Text;
    const TLineSpan* Span;
};

// Reports an error at `line`. The plain form writes "Error in line N: <message>." and, unless
// in every-error mode, "Analizing is stopped."; the GNU form writes "<path>:N: <message>"; the
// JSON form one object. The failure is recorded, and the verdict returned is VerdictOn's.
[[nodiscard]] TVerdict ReportErrorAt(TPlaylistCheck& check, TErrors kind, int64_t line);

// ReportErrorAt at LineNumber.
[[nodiscard]] TVerdict ReportError(TPlaylistCheck& check, TErrors kind);

// Reports `kind` at `line` about the file of `entry`, which stands for the file `name`: for
// ErFileNotFound with the path looked for, and in every-error mode with its hints, each
// written after it as a note.
[[nodiscard]] TVerdict ReportAboutEntry(TPlaylistCheck& check, TErrors kind, int64_t line, const TWrittenEntry& entry,
                                        const std::string& name);
