/*
 * Turns a finding into output lines in the run's plain, GNU or JSON form, and closes a JSON stream
 * with its summary. WriteFinding passes the finding, then a note built from each of its hints, to
 * WriteOne, which picks the writer for the form. The writers compose whole lines and keep no state
 * between findings, so the order of calls is the order of the output: a note follows the finding
 * it belongs to, and the summary has to be called last.
 */
#include "findings.h"

#include "../files/asciitext.h"
#include "../files/jsontext.h"
#include "../files/output.h"
#include "../files/utf8text.h"

#include <string_view>

namespace {

// Steps through the text a character at a time. A length of 0 means no character could be read at
// that place; returning there also keeps the loop from standing still. Empty text counts as UTF-8.
bool IsUtf8(const std::string& text) {
    uint32_t codePoint = 0;
    for (size_t at = 0; at < text.size();) {
        size_t length = Utf8CharacterAt(text.data(), text.size(), at, codePoint);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// A JSON reader may turn the escapes of undecodable bytes into U+FFFD (jq does), and an entry
// read in a code page cannot be told from its UTF-8 text: a fixer that edits the playlist
// needs its bytes as they stand.
bool NeedsEntryBytes(const TFinding& finding) {
    // An entry read from the bytes "g\xE9n\xE9.pt3" differs from its UTF-8 text, so its bytes go
    // out as 67e96ee92e707433; a plain ASCII name equals its bytes and gets no such field.
    return !finding.EntryBytes.empty() && (finding.EntryBytes != finding.Entry || !IsUtf8(finding.Entry));
}

std::string Hex(const std::string& bytes) {
    static const char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Where char is signed, 0xE9 would be negative and index before Digits; as an unsigned
        // byte it gives 14 and 9, so "e9".
        auto byte = static_cast<unsigned char>(c);
        hex += Digits[byte >> 4];
        hex += Digits[byte & 15];
    }
    return hex;
}

const char* SeverityName(TSeverity severity) {
    switch (severity) {
    case SvError: return "error";
    case SvWarning: return "warning";
    case SvNote: return "note";
    case SvFix: return "fix";
    }
    return "error";
}

bool IsHint(const TFinding& finding) {
    // Kind is a bare pointer, so it is compared as text; == on the pointers would compare
    // addresses.
    return std::string_view(finding.Kind) == "hint";
}

std::string Capitalized(const std::string& text) {
    std::string result = text;
    if (!result.empty()) result[0] = UpperAscii(result[0]);
    return result;
}

std::string FixKindText(const TFinding& finding) {
    return std::string(finding.Kind) + (finding.Unsafe ? ", unsafe" : "");
}

// A fix keeps its new name in Hint, the field where a note keeps its suggestion.
std::string FixText(const TFinding& finding) {
    return finding.Entry + " -> " + finding.Hint;
}

void WritePlain(const TCheckOptions& options, const TFinding& finding, const std::string& line) {
    switch (finding.Severity) {
    case SvError:
        WriteLine("Error in line " + line + ": " + finding.Message + ".");
        // In every-error mode the check may go on after this error, so the line about stopping is
        // left out.
        if (!options.EveryError) WriteLine("Analizing is stopped.");
        break;
    case SvWarning: WriteLine("Warning in line " + line + ": " + finding.Message + "."); break;
    case SvNote:
        // The name comes from Hint because a hint's Message already holds "did you mean: " in
        // lower case, as the GNU and JSON forms write it. Other notes show their Message.
        if (IsHint(finding)) WriteLine("Did you mean: " + finding.Hint);
        else WriteLine(Capitalized(finding.Message));
        break;
    case SvFix: WriteLine("Fixed in line " + line + " (" + FixKindText(finding) + "): " + FixText(finding)); break;
    }
}

void WriteGnu(const std::string& path, const TFinding& finding, const std::string& line) {
    std::string head = path + ":" + line + ": ";
    switch (finding.Severity) {
    // An error carries no severity word, unlike warnings and notes: "/t/list.m3u:2: " is followed
    // directly by the message.
    case SvError: WriteLine(head + finding.Message); break;
    case SvWarning:
    case SvNote: WriteLine(head + SeverityName(finding.Severity) + ": " + finding.Message); break;
    case SvFix: WriteLine(head + "fixed (" + FixKindText(finding) + "): " + FixText(finding)); break;
    }
}

void WriteJson(const std::string& path, const TFinding& finding, const std::string& line) {
    std::string json = "{\"path\":";
    AppendJsonString(json, path);
    json += ",\"line\":" + line + ",\"severity\":\"" + SeverityName(finding.Severity) + "\",\"kind\":";
    AppendJsonString(json, finding.Kind);
    if (finding.Severity == SvError) json += ",\"status\":" + std::to_string(finding.Status);
    json += ",\"message\":";
    AppendJsonString(json, finding.Message);
    if (finding.Severity == SvNote) {
        json += ",\"hint\":";
        AppendJsonString(json, finding.Hint);
    }
    // Fields added since the first schema come after the first ones, so that their order holds.
    if (!finding.Entry.empty()) {
        json += ",\"entry\":";
        AppendJsonString(json, finding.Entry);
        // The hex digits need no escaping, so they are appended between plain quotes.
        if (NeedsEntryBytes(finding)) json += ",\"entry_bytes\":\"" + Hex(finding.EntryBytes) + '"';
    }
    if (!finding.LookedFor.empty()) {
        json += ",\"resolved\":";
        AppendJsonString(json, finding.LookedFor);
    }
    if (finding.Severity == SvFix) {
        json += ",\"replacement\":";
        AppendJsonString(json, finding.Hint);
        json += finding.Unsafe ? ",\"unsafe\":true" : ",\"unsafe\":false";
    }
    json += '}';
    // Written raw because this form stays UTF-8 whatever the locale.
    WriteRawLine(json);
}

void WriteOne(const TCheckOptions& options, const TFinding& finding) {
    std::string line = std::to_string(finding.Line);
    switch (options.ReportForm) {
    case RfPlain: WritePlain(options, finding, line); break;
    case RfGnu: WriteGnu(finding.Path, finding, line); break;
    case RfJson: WriteJson(finding.Path, finding, line); break;
    }
}

}  // namespace

void WriteFinding(const TCheckOptions& options, const TFinding& finding) {
    WriteOne(options, finding);
    for (const std::string& hint : finding.Hints) {
        TFinding note;
        note.Severity = SvNote;
        note.Kind = "hint";
        // The note repeats its finding's path and line, since its GNU or JSON line is read by
        // itself.
        note.Path = finding.Path;
        note.Line = finding.Line;
        note.Message = "did you mean: " + hint;
        note.Hint = hint;
        WriteOne(options, note);
    }
}

void WriteJsonSummary(const TRunTally& tally, int status, const std::string& version, int64_t fixed) {
    std::string json = "{\"kind\":\"summary\",\"playlists\":" + std::to_string(tally.FoundCount) +
                       ",\"with_errors\":" + std::to_string(tally.FailedCount) +
                       ",\"errors\":" + std::to_string(tally.ErrorCount) +
                       ",\"warnings\":" + std::to_string(tally.WarningCount) + ",\"status\":" + std::to_string(status);
    json += ",\"version\":";
    AppendJsonString(json, version);
    json += ",\"schema\":" + std::to_string(JsonSchema);
    // 0 is still written, for a run that fixes but changed nothing; the default of -1 leaves the
    // field out.
    if (fixed >= 0) json += ",\"fixed\":" + std::to_string(fixed);
    json += "}";
    WriteRawLine(json);
}
