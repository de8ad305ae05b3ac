#include "output.h"

#include "../platform/platform.h"
#include "codepages.h"

namespace {

const char StandardOutputName[] = "standard output";

// Lines wait here until the buffer is full, or, on a terminal, until their own end.
std::string OutputBuffer;
const size_t OutputBufferLimit = 1 << 16;
bool OutputToTerminal = false;
std::string Encoded;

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
        PlatformEncodeOutput(utf8, Encoded);
        bytes += Encoded;
    }
    bytes += PlatformLineEnding;
}

int Flush() {
    TStatus status = PlatformWrite(SmOutput, OutputBuffer.data(), OutputBuffer.size());
    OutputBuffer.clear();
    return status.Outcome == OcOk ? 0 : status.Code;
}

}  // namespace

void StartOutput() {
    PlatformStartStreams();
    OutputToTerminal = PlatformIsTerminal(SmOutput);
    OutputBuffer.clear();
    OutputBuffer.reserve(OutputBufferLimit);
}

void WriteLine(const std::string& text) {
    Append(OutputBuffer, text);
    if (!OutputToTerminal && OutputBuffer.size() < OutputBufferLimit) return;
    int code = Flush();
    if (code != 0) FailIo(StandardOutputName, code);
}

void WriteRawLine(const std::string& utf8) {
    OutputBuffer += utf8;
    OutputBuffer += '\n';
    if (!OutputToTerminal && OutputBuffer.size() < OutputBufferLimit) return;
    int code = Flush();
    if (code != 0) FailIo(StandardOutputName, code);
}

void WriteErrorLine(const std::string& text) {
    std::string line;
    Append(line, text);
    PlatformWrite(SmErrors, line.data(), line.size());
}

std::string FailureLine(const std::string& subject, int code) {
    return "qpxlint: " + subject + ": " + ReasonOf(code);
}

void FinishOutput() {
    int code = Flush();
    if (code != 0) FailIo(StandardOutputName, code);
}

void StopRun(int status) {
    FinishOutput();
    PlatformExit(status);
}

void FailIo(const std::string& subject, int code) {
    FailWithReason(subject, code, IoFailureStatus);
}

void FailWithReason(const std::string& subject, int code, int status) {
    Flush();
    WriteErrorLine(FailureLine(subject, code));
    PlatformExit(status);
}

void FailOutOfMemory() {
    Flush();
    static const char Message[] = "qpxlint: out of memory";
    PlatformWrite(SmErrors, Message, sizeof Message - 1);
    PlatformWrite(SmErrors, PlatformLineEnding, std::char_traits<char>::length(PlatformLineEnding));
    PlatformExit(IoFailureStatus);
}
