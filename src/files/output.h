// Standard output and the error stream. A failure to write standard output is said at once on
// the error stream; nothing is written to either stream after it, and the run, which asks
// OutputFailed, ends with IoFailureStatus.
#pragma once

#include <string>

// Status of a run ended by an input or output failure: a playlist that could not be read, or
// output that could not be written.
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

// Writes `bytes` to standard output exactly as they are, in the same buffer: a patch, whose
// lines are a playlist's own bytes and end as they end there.
void WriteRawBytes(const std::string& bytes);

// Writes one line to the error stream at once (as TerminalSafe shows it when the stream is a
// terminal); a failure to do so is ignored, since there is nowhere left to say it. Nothing is
// written once standard output has failed: the run is ending, and its one line is out.
void WriteErrorLine(const std::string& text);

// True once a write of standard output has failed.
bool OutputFailed();

// A line of UTF-8 text as a terminal may be given it: names come from archives, and a name's
// control characters would drive the terminal (clear it, move the cursor over earlier reports,
// set its title). Each C0 control, DEL, C1 control (U+0080 to U+009F) and byte that is not
// part of a valid UTF-8 character becomes '?', as on a terminal listing of names; a line
// break at the very end (a system message's own) stays. Output that goes elsewhere is written
// byte for byte.
std::string TerminalSafe(const std::string& utf8);

// "qpxlint: <subject>: <system's reason>", the form of every line on the error stream.
std::string FailureLine(const std::string& subject, int code);

// Writes what standard output holds, then FailureLine(subject, code) on the error stream: the
// failure that ends the run stands after everything written before it, also where both
// streams go to one file.
void WriteFailureLine(const std::string& subject, int code);

// The new-handler: an allocation that failed ends the run as an output failure does. What is
// buffered is written and "qpxlint: out of memory" said, with no further allocation.
[[noreturn]] void FailOutOfMemory();

// Flushes standard output at the end of the run (a failure as any write's).
void FinishOutput();
