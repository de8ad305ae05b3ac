#include "warnings.h"

#include "../files/filefacts.h"
#include "errors.h"
#include "findings.h"
#include "otherplayers.h"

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

bool PortabilityWarnings = false;
bool StrictWarnings = false;
int64_t WarningCount = 0;

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void Warn(TWarnings kind, int64_t line) {
    TFinding finding;
    finding.Severity = SvWarning;
    finding.Kind = WarningKindNames[kind];
    finding.Line = line;
    finding.Message = WarningMessages[kind];
    WriteFinding(finding);
    ++WarningCount;
}

}  // namespace

void WarnOfNameForm(const std::string& name, int64_t line) {
    if (!PortabilityWarnings) return;
    // Read the same way on every platform: the playlist is meant for all of them.
    if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') Warn(WnDriveLetter, line);
    else if (!name.empty() && (name[0] == '/' || name[0] == '\\')) Warn(WnAbsolutePath, line);
}

void WarnOfLetterCase(const std::string& name, int64_t line) {
    if (!PortabilityWarnings) return;
    TStatus look;
    if (FoundUnderOtherCase(name, look)) Warn(WnLetterCase, line);
    else if (look.Outcome == OcFailed) SayFailedLook(name, look);
}

void WarnOfExtinfForm(const std::string& text, bool commaLeftOut, int64_t line) {
    if (PortabilityWarnings && !IsCommonExtinf(text, commaLeftOut)) Warn(WnExtinfForm, line);
}

void WarnOfPercentEscape(int64_t line) {
    if (PortabilityWarnings) Warn(WnPercentEscape, line);
}

int StatusWithWarnings(int status) {
    return status == 0 && StrictWarnings && WarningCount > 0 ? WarningsOnlyStatus : status;
}

void ResetWarnings() {
    PortabilityWarnings = false;
    StrictWarnings = false;
    WarningCount = 0;
}
