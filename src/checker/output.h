// Standard output and the end of the run. Every failure to write, and every failure to read
// a playlist, ends the run with status 217 and one line on the error stream.
#pragma once

#include <string>

// Status of a run ended by an input or output failure.
const int IoFailureStatus = 217;

// Prepares standard output. Called once, before the first line.
void StartOutput();

// Writes one whole line; the platform adds its line ending.
void WriteLine(const std::string& text);

// Flushes standard output and ends the process with `status`.
[[noreturn]] void StopRun(int status);

// Flushes what it can, writes "qpxlint: <subject>: <system's reason>" to the error stream
// and ends the process with IoFailureStatus.
[[noreturn]] void FailIo(const std::string& subject, int code);

// The same line on the error stream, ending the process with `status`: for failures that
// must stay off standard output, where only reports may stand.
[[noreturn]] void FailWithReason(const std::string& subject, int code, int status);

// Flushes standard output at the normal end of the run; a failed flush ends it with
// IoFailureStatus.
void FinishOutput();
