// The kinds of playlist error and the report that ends the run.
#pragma once

#include <cstdint>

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

// Set by a lookup or value rule that fails; tested by the caller right after the call.
extern bool ErrorFlag;

// Lines read from the open playlist, with the adjustments the entry loop makes.
extern int32_t LineNumber;

// Adds `delta` to LineNumber, wrapping as a 32-bit counter does.
void MoveLineNumber(int32_t delta);

// Writes "Error in line N: <message>." and "Analizing is stopped.", then ends the process
// with the kind's status. For ErFileNotFound the line before LineNumber is named.
[[noreturn]] void ReportError(TErrors kind);
