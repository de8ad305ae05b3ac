// Standard output, the error stream and the end of the run. Every failure to write, and every
// failure to read a playlist, ends the run with status 217 and one line on the error stream.
#pragma once

#include <string>

// Status of a run ended by an input or output failure.
const int IoFailureStatus = 217;

// Prepares both streams. Called once, before the first line.
void StartOutput();

// Writes one whole line to standard output; the platform adds its line ending. Lines are
// buffered, and on a terminal written at once, as TerminalSafe shows them.
void WriteLine(const std::string& text);

// Writes `utf8` and a line feed to standard output exactly as they are, in the same buffer as
// WriteLine: for JSON Lines, which are UTF-8 on every platform and escaped already, so they take
// neither the output conversion, nor the platform's line ending, nor TerminalSafe.
void WriteRawLine(const std::string& utf8);

// Writes one line to the error stream at once (as TerminalSafe shows it when the stream is a
// terminal); a failure to do so is ignored, since there is nowhere left to say it.
void WriteErrorLine(const std::string& text);

// A line of UTF-8 text as a terminal may be given it: names come from archives, and a name's
// control characters would drive the terminal (clear it, move the cursor over earlier reports,
// set its title). Each C0 control, DEL, C1 control (U+0080 to U+009F) and byte that is not
// part of a valid UTF-8 character becomes '?', as on a terminal listing of names; a line
// break at the very end (a system message's own) stays. Output that goes elsewhere is written
// byte for byte.
std::string TerminalSafe(const std::string& utf8);

// "qpxlint: <subject>: <system's reason>", the form of every line on the error stream.
std::string FailureLine(const std::string& subject, int code);

// Flushes what it can, writes FailureLine(subject, code) to the error stream and ends the
// process with IoFailureStatus.
[[noreturn]] void FailIo(const std::string& subject, int code);

// The new-handler: an allocation that failed ends the run as an output failure does. What is
// buffered is written and "qpxlint: out of memory" said, with no further allocation.
[[noreturn]] void FailOutOfMemory();

// Flushes standard output at the normal end of the run; a failed flush ends it with
// IoFailureStatus.
void FinishOutput();
