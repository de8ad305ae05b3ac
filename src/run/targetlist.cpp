/*
 * Reads the input in blocks and cuts it at line feeds, one unfinished line carried from block to
 * block so that a name split between two reads stays whole.
 */
#include "targetlist.h"

#include "../files/paths.h"

namespace {

void TakeLine(std::string& line, std::vector<std::string>& targets) {
    // Only one goes: "a\r\r\n" gives "a\r", and "\r\n" alone gives nothing.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) targets.push_back(line);
    line.clear();
}

}  // namespace

TStatus ReadTargetList(const std::string& name, std::vector<std::string>& targets) {
    const bool standardInput = name == "-";
    TFileHandle file = 0;
    if (standardInput) {
        file = PlatformStandardInput();
    } else {
        std::string systemForm;
        TStatus opened = PlatformOpenFile(FromWorkingFolder, SystemFormOf(SpelledTarget(name), systemForm), file);
        if (opened.Outcome != OcOk) return opened;
    }
    TStatus status;
    std::string line;
    char buffer[16384];
    for (;;) {
        size_t got = 0;
        status = PlatformReadFile(file, buffer, sizeof buffer, got);
        if (status.Outcome != OcOk || got == 0) break;
        for (size_t at = 0; at < got; ++at) {
            if (buffer[at] == '\n') TakeLine(line, targets);
            else line += buffer[at];
        }
    }
    // After a failed read the unfinished line is dropped, since it may be only part of a name.
    if (status.Outcome == OcOk) TakeLine(line, targets);  // a last line without its line feed
    // Standard input was not opened here, so it stays open.
    if (!standardInput) PlatformCloseFile(file);
    return status;
}
