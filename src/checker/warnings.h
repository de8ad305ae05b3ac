// Portability warnings ("/w"): entries that work here but break where a playlist is most often
// played elsewhere, and, with "/x", lines other players read in more than one way. They never
// change which entry is an error, and never the exit status, except with "--strict".
#pragma once

#include "context.h"
#include "errors.h"

#include <cstdint>
#include <string>

// The order is the order of the kinds' names below.
enum TWarnings {
    WnDriveLetter,    // 'C:\music\a.pt3', 'C:a.pt3': a drive only one machine has
    WnAbsolutePath,   // '\music\a.pt3', '/music/a.pt3': a place only one machine has
    WnLetterCase,     // the file is there only under another letter case
    WnExtinfForm,     // "/x": '#EXTINF: 5,a', '#EXTINF:5': not of the common form
    WnPercentEscape,  // "/x": 'a%20b.pt3' names nothing, 'a b.pt3' is there
};

extern const char* const WarningMessages[5];
// The names of the kinds in JSON findings, kept as they are.
extern const char* const WarningKindNames[5];

// The status of a run with "--strict" whose only findings are warnings.
const int WarningsOnlyStatus = 9;

// A warning ends nothing: one whose writing fails the output ends the check at the next report,
// or at the playlist's end (IsBrokenOff).

// With PortabilityWarnings, warns of the form of the entry `name` (as the playlist wrote it,
// on `line`): a drive letter, else an absolute path.
void WarnOfNameForm(TPlaylistCheck& check, const std::string& name, int64_t line);

// With PortabilityWarnings, for the existing entry `name` on `line`, written as `entry`: warns
// when the file is there only under another letter case (see FoundUnderOtherCase,
// ../files/filefacts.h). With SpellingsOnDisk the warning carries the entry and, as its best
// hint, the name spelled as on disk.
void WarnOfLetterCase(TPlaylistCheck& check, const std::string& name, int64_t line, const TWrittenEntry& entry);

// With PortabilityWarnings, for the "#EXTINF" line `text` (see IsCommonExtinf, otherplayers.h)
// on `line`: warns when it is not of the common form.
void WarnOfExtinfForm(TPlaylistCheck& check, const std::string& text, bool commaLeftOut, int64_t line);

// With PortabilityWarnings: the entry on `line` was found only once its %XX escapes were
// decoded.
void WarnOfPercentEscape(TPlaylistCheck& check, int64_t line);

// The status a run ends with when it has come to its end with `status`: WarningsOnlyStatus in
// place of 0 when strict and warned.
int StatusWithWarnings(const TCheckOptions& options, const TRunTally& tally, int status);
