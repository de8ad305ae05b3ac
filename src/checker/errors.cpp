#include "errors.h"

#include "../files/output.h"

#include <string>

const char* const ErrorMessages[8] = {
    "Not QPX-file",
    "File has no records: nothing to check",
    "Unrecognized keyword",
    "Unrecognized parameter",
    "File not found",
    "Unsupported file type",
    "Strange TS-link (offsets and sizes)",
    "Strange offset+size",
};

bool ErrorFlag = false;
int64_t LineNumber = 0;

void MoveLineNumber(int64_t delta) {
    LineNumber += delta;
}

TReportForm ReportForm = RfPlain;
bool KeepGoing = false;
bool PlaylistFailed = false;
int32_t FailedCount = 0;
int FirstFailureStatus = 0;

namespace {

std::string ReportedPath;

}  // namespace

int StatusOf(TErrors kind) {
    return static_cast<int>(kind) + 1;
}

void NoteFailure(int status) {
    if (FirstFailureStatus == 0) FirstFailureStatus = status;
}

void StartPlaylistReports(const std::string& path) {
    ReportedPath = path;
    PlaylistFailed = false;
}

void ResetReports() {
    ReportForm = RfPlain;
    KeepGoing = false;
    PlaylistFailed = false;
    FailedCount = 0;
    FirstFailureStatus = 0;
    ReportedPath.clear();
}

void ReportError(TErrors kind) {
    if (kind == ErFileNotFound) MoveLineNumber(-1);
    std::string line = std::to_string(LineNumber);
    switch (ReportForm) {
    case RfPlain:
        WriteLine("Error in line " + line + ": " + ErrorMessages[kind] + ".");
        WriteLine("Analizing is stopped.");
        break;
    case RfGnu:
        WriteLine(ReportedPath + ":" + line + ": " + ErrorMessages[kind]);
        break;
    }
    NoteFailure(StatusOf(kind));
    if (!KeepGoing) StopRun(FirstFailureStatus);
    PlaylistFailed = true;
    ++FailedCount;
}
