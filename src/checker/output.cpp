/*
 * Passes lines to the platform's standard output; a failed write or flush ends the run through
 * FailIo and FailWithReason.
 */
#include "output.h"

#include "../platform/platform.h"

namespace {

const char StandardOutputName[] = "standard output";

// The system's reason as one line: its texts end with a line break of their own.
std::string ReasonOf(int code) {
    std::string text = PlatformErrorText(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // A text that is empty or only line breaks still gives a reason: code 5 becomes "error 5".
    return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace

void StartOutput() {
    PlatformOutputStart();
}

void WriteLine(const std::string& text) {
    int code = PlatformOutputLine(text);
    if (code != 0) FailIo(StandardOutputName, code);
}

void FinishOutput() {
    int code = PlatformOutputFlush();
    if (code != 0) FailIo(StandardOutputName, code);
}

void StopRun(int status) {
    // If this flush fails, the process ends here with IoFailureStatus, not `status`.
    FinishOutput();
    EndProcess(status);
}

void FailIo(const std::string& subject, int code) {
    FailWithReason(subject, code, IoFailureStatus);
}

void FailWithReason(const std::string& subject, int code, int status) {
    // The result is ignored: FinishOutput here would re-enter this function through FailIo when
    // output keeps failing.
    PlatformOutputFlush();
    PlatformErrorLine("qpxlint: " + subject + ": " + ReasonOf(code));
    EndProcess(status);
}
