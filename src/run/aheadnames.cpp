/*
 * Bytes may arrive in pieces cut anywhere: ScanNames gathers them into a line, EndLine sorts each
 * finished line and updates the flags, and Give hands out the remembered name. All state stays in
 * TNameScan between calls, so StartNameScan comes first and EndNameScan last.
 */
#include "aheadnames.h"

namespace {

void Give(TNameScan& scan) {
    if (!scan.HaveName || scan.Given >= MostAheadNamesPerPlaylist) return;
    ++scan.Given;
    // Later Length lines and blocks then find no name to give twice.
    scan.HaveName = false;
    scan.Visit(scan.Context, scan.Name);
}

void EndLine(TNameScan& scan) {
    std::string& line = scan.Line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Judged after the CR is gone: 4095 bytes plus CR pass, 4096 without one do not.
    bool overlong = scan.Overlong || line.size() > LongestAheadName;
    scan.Overlong = false;
    // AfterBlock survives an empty line between two blocks.
    if (line.empty()) return;
    bool afterBlock = scan.AfterBlock;
    scan.AfterBlock = false;
    char first = line.front();
    if (first == '<') {
        scan.InBlock = true;
        if (afterBlock) Give(scan);  // a TS-link's second block: both rules take the size
    } else if (first == '>') {
        scan.InBlock = false;
        scan.AfterBlock = scan.HaveName;
    } else if (scan.InBlock) {
        if (line.compare(0, 7, "Length=") == 0) Give(scan);
    } else if (first != '#') {
        // An overlong name still displaces the earlier one, which would otherwise be given for
        // this block.
        scan.HaveName = !overlong;
        // Swapping keeps both reserved rooms, so nothing is allocated.
        if (!overlong) scan.Name.swap(line);
    }
    line.clear();
}

}  // namespace

void StartNameScan(TNameScan& scan, char separator, TNameVisitor visit, void* context) {
    // One more than the longest name: the CR before an LF.
    if (scan.Line.capacity() < LongestAheadName + 1) scan.Line.reserve(LongestAheadName + 1);
    if (scan.Name.capacity() < LongestAheadName + 1) scan.Name.reserve(LongestAheadName + 1);
    scan.Line.clear();
    scan.Name.clear();
    scan.HaveName = scan.InBlock = scan.AfterBlock = scan.Overlong = false;
    scan.Given = 0;
    scan.Separator = separator;
    scan.Visit = visit;
    scan.Context = context;
}

void ScanNames(TNameScan& scan, const char* bytes, size_t count) {
    for (size_t i = 0; i < count && scan.Given < MostAheadNamesPerPlaylist; ++i) {
        char c = bytes[i];
        if (c == '\n') {
            EndLine(scan);
        } else if (scan.Line.size() > LongestAheadName) {
            scan.Overlong = true;
        } else {
            scan.Line.push_back(c == '\\' ? scan.Separator : c);
        }
    }
}

void EndNameScan(TNameScan& scan) {
    // Finishes a last line that has no LF.
    EndLine(scan);
}
