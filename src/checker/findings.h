// One finding of a playlist check, a value its caller hands on (TChecker::TakeFinding) or has
// written in the run's form (context.h, TReportForm): an error, a portability warning, or a
// note that goes with the finding before it.
//
// The JSON form writes one object per line, UTF-8 whatever the locale, and after the last
// finding one summary object. Its names are kept as they are, for the tools that read them:
//   {"path":P,"line":N,"severity":"error","kind":K,"status":S,"message":M[,"entry":E[,"entry_bytes":B]][,"resolved":R]}
//   {"path":P,"line":N,"severity":"warning","kind":K,"message":M}
//   {"path":P,"line":N,"severity":"note","kind":"hint","message":M,"hint":H}
//   {"path":P,"line":N,"severity":"note","kind":"not-fixed","message":M,"hint":H}
//   {"path":P,"line":N,"severity":"fix","kind":F,"message":M,"entry":E[,"entry_bytes":B],"replacement":H,"unsafe":U}
//   {"kind":"summary","playlists":N,"with_errors":N,"errors":N,"warnings":N,"status":S,"version":V,"schema":J[,"fixed":X]}
// P is the playlist's path, N its line, K the kind's name (ErrorKindNames, WarningKindNames),
// S an exit status, M the message without its final period, H a name to put in place of the
// entry; E the entry as written (Entry), B its bytes in lowercase hex where E does not give
// them back (EntryBytes: a code page's bytes, or bytes that are not UTF-8), R the path looked
// for (LookedFor); V the program's version and J JsonSchema. Only a run that fixes (--fix) writes
// fixes, F the kind of the fix (case, extension, moved, typo), U true for a guess, and X the
// entries fixed. Strings go through
// AppendJsonString (../files/jsontext.h).
#pragma once

#include "context.h"

#include <cstdint>
#include <string>
#include <vector>

// SvFix: an entry a fixer rewrote (--fix), at the line of the error it mended.
enum TSeverity { SvError, SvWarning, SvNote, SvFix };

struct TFinding {
    TSeverity Severity = SvError;
    const char* Kind = "";
    int Status = 0;    // an error's exit status
    std::string Path;  // the playlist's absolute path
    int64_t Line = 0;
    std::string Message;
    std::string Hint;      // a note's name to put in place of the entry; a fix's new name
    TByteRange LineBytes;  // where the finding's line lies in the playlist, when known
    // For a finding about an entry's file (not found, of an unsupported type): the entry as
    // the playlist wrote it, as UTF-8 (Entry) and as its bytes stand in the playlist
    // (EntryBytes: the first LongestKeptLine of a longer line; empty where EntryRange is not
    // known), and where those bytes lie.
    std::string Entry;
    std::string EntryBytes;
    TByteRange EntryRange;
    // For a file not found: the absolute path looked for, and in every-error mode the names
    // the entry most likely meant, best first, each of which is written after it as a note.
    std::string LookedFor;
    std::vector<std::string> Hints;
    // The best of the hints, for a fixer; none where the entry is not its name as written.
    TBestHint Best;
    bool Unsafe = false;  // a fix that was a guess (--unsafe-fixes)
};

// Writes `finding` in the form `options` give, then a note for each of its hints. Plain form:
// "Error in line N: M." (and "Analizing is stopped." unless in every-error mode), "Warning in
// line N: M.", "Did you mean: H". GNU form: "P:N: M", "P:N: warning: M", "P:N: note: M". JSON
// form: one object each, as above.
void WriteFinding(const TCheckOptions& options, const TFinding& finding);

// The JSON form's version: raised when a field is removed or its meaning changes, never for a
// field added. 1 was the stream before "entry", "resolved", "version" and "schema".
const int JsonSchema = 2;

// The JSON form's last line: the run's counts, its exit status `status` and the program's
// `version`.
// `fixed` is written only when not negative: by a run that fixes.
void WriteJsonSummary(const TRunTally& tally, int status, const std::string& version, int64_t fixed = -1);
