#include "output.h"

#include "../platform/platform.h"
#include "codepages.h"
#include "utf8text.h"

namespace {

const char StandardOutputName[] = "standard output";

const size_t OutputBufferLimit = 1 << 16;

struct TStandardStreams {
    // Lines wait here until the buffer is full, or, on a terminal, until their own end.
    std::string OutputBuffer;
    bool OutputToTerminal = false;
    bool ErrorsToTerminal = false;
    std::string Encoded;
    int OutputFailure = 0;  // the system's code for the write of standard output that failed
};

// The process's own two streams, and the one state of the program that is no object a run
// owns: the out-of-memory handler, which is handed nothing, writes out what they hold.
TStandardStreams Streams;

// `length` must be a nonzero result of CharacterAt for the same `at`. C2 9F is the last C1
// control; C2 A0 is printable and passes.
bool IsControlCharacter(const std::string& text, size_t at, size_t length) {
    unsigned lead = static_cast<unsigned char>(text[at]);
    if (length == 1) return lead < 0x20 || lead == 0x7F;
    return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

bool IsPlainPrintable(const std::string& text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) return false;
    }
    return true;
}

// The system's reason as one line: its texts end with a line break of their own.
std::string ReasonOf(int code) {
    std::string text = PlatformErrorText(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}

void Append(std::string& bytes, const std::string& utf8) {
    if (IsAscii(utf8)) {
        bytes += utf8;
    } else {
        PlatformEncodeOutput(utf8, Streams.Encoded);
        bytes += Streams.Encoded;
    }
    bytes += PlatformLineEnding;
}

int Flush() {
    TStatus status = PlatformWrite(SmOutput, Streams.OutputBuffer.data(), Streams.OutputBuffer.size());
    Streams.OutputBuffer.clear();
    return status.Outcome == OcOk ? 0 : status.Code;
}

void WriteErrorBytes(const std::string& text) {
    std::string line;
    if (Streams.ErrorsToTerminal && !IsPlainPrintable(text)) Append(line, TerminalSafe(text));
    else Append(line, text);
    PlatformWrite(SmErrors, line.data(), line.size());
}

// Writes out the buffer, on a terminal at every line; a failure is said once, and after it
// nothing more is kept.
void FlushWhenDue(bool due) {
    if (!due && !Streams.OutputToTerminal && Streams.OutputBuffer.size() < OutputBufferLimit) return;
    int code = Flush();
    if (code == 0) return;
    Streams.OutputFailure = code;
    WriteErrorBytes(FailureLine(StandardOutputName, code));
}

}  // namespace

std::string TerminalSafe(const std::string& utf8) {
    size_t end = utf8.size();
    if (end > 0 && utf8[end - 1] == '\n') --end;
    if (end > 0 && utf8[end - 1] == '\r') --end;
    std::string shown;
    shown.reserve(utf8.size());
    for (size_t at = 0; at < end;) {
        uint32_t codePoint = 0;
        size_t length = Utf8CharacterAt(utf8.data(), utf8.size(), at, codePoint);
        if (length == 0 || at + length > end) {
            shown += '?';  // each byte that starts no character is one mark
            ++at;
            continue;
        }
        if (IsControlCharacter(utf8, at, length)) shown += '?';
        else shown.append(utf8, at, length);
        at += length;
    }
    shown.append(utf8, end, std::string::npos);
    return shown;
}

void StartOutput() {
    PlatformStartStreams();
    Streams.OutputToTerminal = PlatformIsTerminal(SmOutput);
    Streams.ErrorsToTerminal = PlatformIsTerminal(SmErrors);
    Streams.OutputFailure = 0;
    Streams.OutputBuffer.clear();
    Streams.OutputBuffer.reserve(OutputBufferLimit);
}

void WriteLine(const std::string& text) {
    if (Streams.OutputFailure != 0) return;
    if (Streams.OutputToTerminal && !IsPlainPrintable(text)) Append(Streams.OutputBuffer, TerminalSafe(text));
    else Append(Streams.OutputBuffer, text);
    FlushWhenDue(false);
}

void WriteRawLine(const std::string& utf8) {
    if (Streams.OutputFailure != 0) return;
    Streams.OutputBuffer += utf8;
    Streams.OutputBuffer += '\n';
    FlushWhenDue(false);
}

void WriteRawBytes(const std::string& bytes) {
    if (Streams.OutputFailure != 0) return;
    Streams.OutputBuffer += bytes;
    FlushWhenDue(false);
}

void WriteErrorLine(const std::string& text) {
    if (Streams.OutputFailure == 0) WriteErrorBytes(text);
}

bool OutputFailed() {
    return Streams.OutputFailure != 0;
}

std::string FailureLine(const std::string& subject, int code) {
    return "qpxlint: " + subject + ": " + ReasonOf(code);
}

void FinishOutput() {
    if (Streams.OutputFailure == 0) FlushWhenDue(true);
}

void WriteFailureLine(const std::string& subject, int code) {
    FinishOutput();
    WriteErrorLine(FailureLine(subject, code));
}

void FailOutOfMemory() {
    Flush();
    static const char Message[] = "qpxlint: out of memory";
    PlatformWrite(SmErrors, Message, sizeof Message - 1);
    PlatformWrite(SmErrors, PlatformLineEnding, std::char_traits<char>::length(PlatformLineEnding));
    PlatformQuickExit(IoFailureStatus);
}
