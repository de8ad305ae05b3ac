#include "errors.h"

#include "output.h"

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
int32_t LineNumber = 0;

void MoveLineNumber(int32_t delta) {
    LineNumber = static_cast<int32_t>(static_cast<uint32_t>(LineNumber) + static_cast<uint32_t>(delta));
}

void ReportError(TErrors kind) {
    if (kind == ErFileNotFound) MoveLineNumber(-1);
    WriteLine("Error in line " + std::to_string(LineNumber) + ": " + ErrorMessages[kind] + ".");
    WriteLine("Analizing is stopped.");
    StopRun(static_cast<int>(kind) + 1);
}
