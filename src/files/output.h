// Standard output, the error stream and the end of the run. Every failure to write, and every
// failure to read a playlist, ends the run with status 217 and one line on the error stream.
#pragma once

#include <string>

// Status of a run ended by an input or output failure.
const int IoFailureStatus = 217;

// Prepares both streams. Called once, before the first line.
void StartOutput();

// Writes one whole line to standard output; the platform adds its line ending. Lines are
// buffered, and on a terminal written at once.
void WriteLine(const std::string& text);

// Writes `utf8` and a line feed to standard output exactly as they are, in the same buffer as
// WriteLine: for JSON Lines, which are UTF-8 on every platform and escaped already, so they take
// neither the output conversion nor the platform's line ending.
void WriteRawLine(const std::string& utf8);

// Writes one line to the error stream at once; a failure to do so is ignored, since there is
// nowhere left to say it.
void WriteErrorLine(const std::string& text);

// "qpxlint: <subject>: <system's reason>", the form of every line on the error stream.
std::string FailureLine(const std::string& subject, int code);

// Flushes standard output and ends the process with `status`.
[[noreturn]] void StopRun(int status);

// Flushes what it can, writes FailureLine(subject, code) to the error stream and ends the
// process with IoFailureStatus.
[[noreturn]] void FailIo(const std::string& subject, int code);

// The same line on the error stream, ending the process with `status`: for failures that
// must stay off standard output, where only reports may stand.
[[noreturn]] void FailWithReason(const std::string& subject, int code, int status);

// The new-handler: an allocation that failed ends the run as an output failure does. What is
// buffered is written and "qpxlint: out of memory" said, with no further allocation.
[[noreturn]] void FailOutOfMemory();

// Flushes standard output at the normal end of the run; a failed flush ends it with
// IoFailureStatus.
void FinishOutput();
