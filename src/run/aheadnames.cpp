/*
 * Splits a playlist's bytes into lines and gives the likely names to the visitor. The unfinished
 * line and block state stay in the scan between calls, so a piece may end anywhere; EndNameScan
 * must follow the last piece.
 */
#include "aheadnames.h"

namespace {

void EndLine(TNameScan& scan) {
    std::string& line = scan.Line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line of 4096 bytes without a CR never sets the flag; only its size shows it is too long.
    bool overlong = scan.Overlong || line.size() > LongestAheadName;
    scan.Overlong = false;
    if (line.empty()) return;
    char first = line.front();
    // Markers count even on overlong lines, so blocks still open and close.
    if (first == '<') {
        scan.InBlock = true;
    } else if (first == '>') {
        scan.InBlock = false;
    } else if (first != '#' && !scan.InBlock && !overlong && scan.Given < MostAheadNamesPerPlaylist) {
        ++scan.Given;
        scan.Visit(scan.Context, line);
    }
    line.clear();
}

}  // namespace

void StartNameScan(TNameScan& scan, char separator, TNameVisitor visit, void* context) {
    // One more than the longest name: the CR before an LF.
    if (scan.Line.capacity() < LongestAheadName + 1) scan.Line.reserve(LongestAheadName + 1);
    scan.Line.clear();
    scan.InBlock = false;
    scan.Overlong = false;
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
    // After a final LF the line is empty and nothing more is given.
    EndLine(scan);
}
