/*
 * Turns what is noticed about an entry or line into warning findings, kept apart from errors by
 * their severity and their own count. Each WarnOf procedure does nothing without
 * PortabilityWarnings; otherwise its finding goes through HandWarning, the one place that hands it
 * on and counts it. StatusWithWarnings later reads that count to choose the run's exit status.
 */
#include "warnings.h"

#include "../files/asciitext.h"
#include "../files/filefacts.h"
#include "errors.h"
#include "findings.h"
#include "otherplayers.h"

// Indexed by TWarnings, like WarningKindNames: a new kind needs its entry at the same place in
// both.
const char* const WarningMessages[5] = {
    "Name holds a drive letter",
    "Name is an absolute path",
    "File found only when letter case is ignored",
    "#EXTINF is not of the common form",
    "File found only when %XX escapes are decoded",
};

const char* const WarningKindNames[5] = {
    "drive-letter", "absolute-path", "letter-case", "extinf-form", "percent-escape",
};

namespace {

TFinding WarningFinding(TPlaylistCheck& check, TWarnings kind, int64_t line) {
    TFinding finding;
    finding.Severity = SvWarning;
    finding.Kind = WarningKindNames[kind];
    finding.Path = check.Path;
    finding.Line = line;
    finding.Message = WarningMessages[kind];
    if (const TLineSpan* span = SpanOfLine(check, line)) finding.LineBytes = LineRange(*span);
    return finding;
}

void HandWarning(TPlaylistCheck& check, const TFinding& finding) {
    // A warning dropped here is not counted either, so it cannot change the status under strict
    // warnings.
    if (IsBrokenOff(check)) return;
    HandFinding(check, finding);
    ++check.Tally.WarningCount;
}

void Warn(TPlaylistCheck& check, TWarnings kind, int64_t line) {
    HandWarning(check, WarningFinding(check, kind, line));
}

}  // namespace

void WarnOfNameForm(TPlaylistCheck& check, const std::string& name, int64_t line) {
    // At most one warning per name: 'C:\a.pt3' is told of its drive letter only.
    if (!check.Options.PortabilityWarnings) return;
    // Read the same way on every platform: the playlist is meant for all of them.
    if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') Warn(check, WnDriveLetter, line);
    else if (!name.empty() && (name[0] == '/' || name[0] == '\\')) Warn(check, WnAbsolutePath, line);
}

void WarnOfLetterCase(TPlaylistCheck& check, const std::string& name, int64_t line, const TWrittenEntry& entry) {
    if (!check.Options.PortabilityWarnings) return;
    TStatus look;
    if (!FoundUnderOtherCase(check.Facts, name, look)) {
        // False can also mean that the look itself failed; that is reported instead of passing for
        // a matching case.
        if (look.Outcome == OcFailed) SayFailedLook(check, name, look);
        return;
    }
    TFinding finding = WarningFinding(check, WnLetterCase, line);
    // Only an entry that is its own name can be rewritten to the spelling on disk.
    if (check.Options.SpellingsOnDisk && entry.Text == name && entry.Span != nullptr && entry.Span->Known &&
        SpelledOnDisk(check.Facts, check.Listings, name, finding.Best.Name)) {
        finding.Entry = entry.Text;
        finding.EntryRange = TextRange(*entry.Span);
        // The bytes as the playlist holds them: an ANSI E9 is C3 A9 in entry.Text.
        finding.EntryBytes = entry.Span->Converted ? entry.Span->Unconverted : entry.Text;
        finding.Best.Kind = HkSpelling;
        finding.Best.Alone = finding.Best.Nearest = true;
    } else {
        // SpelledOnDisk is given this name to fill, so anything left by an unsuccessful call must
        // not go out as a hint.
        finding.Best.Name.clear();
    }
    HandWarning(check, finding);
}

void WarnOfExtinfForm(TPlaylistCheck& check, const std::string& text, bool commaLeftOut, int64_t line) {
    if (check.Options.PortabilityWarnings && !IsCommonExtinf(text, commaLeftOut)) Warn(check, WnExtinfForm, line);
}

void WarnOfPercentEscape(TPlaylistCheck& check, int64_t line) {
    if (check.Options.PortabilityWarnings) Warn(check, WnPercentEscape, line);
}

int StatusWithWarnings(const TCheckOptions& options, const TRunTally& tally, int status) {
    // Only 0 is replaced: with strict warnings and two counted, 0 becomes 9, while 5 stays 5.
    return status == 0 && options.StrictWarnings && tally.WarningCount > 0 ? WarningsOnlyStatus : status;
}
