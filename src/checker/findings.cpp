#include "findings.h"

#include "../files/jsontext.h"
#include "../files/output.h"
#include "errors.h"
#include "warnings.h"

namespace {

std::string FindingsPath;

const char* SeverityName(TSeverity severity) {
    switch (severity) {
    case SvError: return "error";
    case SvWarning: return "warning";
    case SvNote: return "note";
    }
    return "error";
}

void WritePlain(const TFinding& finding, const std::string& line) {
    switch (finding.Severity) {
    case SvError:
        WriteLine("Error in line " + line + ": " + finding.Message + ".");
        if (!EveryError) WriteLine("Analizing is stopped.");
        break;
    case SvWarning: WriteLine("Warning in line " + line + ": " + finding.Message + "."); break;
    case SvNote: WriteLine("Did you mean: " + finding.Hint); break;
    }
}

void WriteGnu(const TFinding& finding, const std::string& line) {
    std::string head = FindingsPath + ":" + line + ": ";
    switch (finding.Severity) {
    case SvError: WriteLine(head + finding.Message); break;
    case SvWarning:
    case SvNote: WriteLine(head + SeverityName(finding.Severity) + ": " + finding.Message); break;
    }
}

void WriteJson(const TFinding& finding, const std::string& line) {
    std::string json = "{\"path\":";
    AppendJsonString(json, FindingsPath);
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

}  // namespace

void SetFindingsPath(const std::string& path) {
    FindingsPath = path;
}

void WriteFinding(const TFinding& finding) {
    std::string line = std::to_string(finding.Line);
    switch (ReportForm) {
    case RfPlain: WritePlain(finding, line); break;
    case RfGnu: WriteGnu(finding, line); break;
    case RfJson: WriteJson(finding, line); break;
    }
}

void WriteJsonSummary(int status) {
    WriteRawLine("{\"kind\":\"summary\",\"playlists\":" + std::to_string(FoundCount) +
                 ",\"with_errors\":" + std::to_string(FailedCount) + ",\"errors\":" + std::to_string(ErrorCount) +
                 ",\"warnings\":" + std::to_string(WarningCount) + ",\"status\":" + std::to_string(status) + "}");
}
