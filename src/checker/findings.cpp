#include "findings.h"

#include "../files/jsontext.h"
#include "../files/output.h"
namespace {

const char* SeverityName(TSeverity severity) {
    switch (severity) {
    case SvError: return "error";
    case SvWarning: return "warning";
    case SvNote: return "note";
    }
    return "error";
}

void WritePlain(const TCheckOptions& options, const TFinding& finding, const std::string& line) {
    switch (finding.Severity) {
    case SvError:
        WriteLine("Error in line " + line + ": " + finding.Message + ".");
        if (!options.EveryError) WriteLine("Analizing is stopped.");
        break;
    case SvWarning: WriteLine("Warning in line " + line + ": " + finding.Message + "."); break;
    case SvNote: WriteLine("Did you mean: " + finding.Hint); break;
    }
}

void WriteGnu(const std::string& path, const TFinding& finding, const std::string& line) {
    std::string head = path + ":" + line + ": ";
    switch (finding.Severity) {
    case SvError: WriteLine(head + finding.Message); break;
    case SvWarning:
    case SvNote: WriteLine(head + SeverityName(finding.Severity) + ": " + finding.Message); break;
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
    json += '}';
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
        note.Path = finding.Path;
        note.Line = finding.Line;
        note.Message = "did you mean: " + hint;
        note.Hint = hint;
        WriteOne(options, note);
    }
}

void WriteJsonSummary(const TRunTally& tally, int status) {
    WriteRawLine("{\"kind\":\"summary\",\"playlists\":" + std::to_string(tally.FoundCount) + ",\"with_errors\":" +
                 std::to_string(tally.FailedCount) + ",\"errors\":" + std::to_string(tally.ErrorCount) +
                 ",\"warnings\":" + std::to_string(tally.WarningCount) + ",\"status\":" + std::to_string(status) + "}");
}
