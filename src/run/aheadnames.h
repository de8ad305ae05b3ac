// The names a playlist's entries give, picked out roughly from its bytes for the read-ahead's
// workers, which ask the system about them so that their records are in its cache when the
// walk asks. A guess only: a line taken wrongly costs the worker one needless question, and a
// name left out costs the walk a wait, never a changed result. Nothing here allocates after
// StartNameScan, so that a worker can scan any number of playlists with what it holds.
#pragma once

#include <cstddef>
#include <string>

// Names longer than this are left out: no system takes them in one call.
const size_t LongestAheadName = 4095;

// The names given at most per playlist: a huge list would keep a worker from the next ones.
const size_t MostAheadNamesPerPlaylist = 256;

using TNameVisitor = void (*)(void* context, const std::string& name);

// One playlist's scan. Line holds the line under way, its room reserved once.
struct TNameScan {
    std::string Line;
    bool InBlock = false;   // between a line starting with '<' and one starting with '>'
    bool Overlong = false;  // the line under way has passed LongestAheadName
    size_t Given = 0;
    char Separator = '/';
    TNameVisitor Visit = nullptr;
    void* Context = nullptr;
};

// Prepares `scan` for a new playlist: its names go to `visit`, with every backslash turned
// into `separator`. Reserves the line's room the first time.
void StartNameScan(TNameScan& scan, char separator, TNameVisitor visit, void* context);

// Takes the next `count` bytes of the playlist. A line is a name unless it is empty (a CR
// before its LF aside), starts with '<', '>' or '#', or lies inside a block; lines past the
// bound of names, and overlong lines, are passed over.
void ScanNames(TNameScan& scan, const char* bytes, size_t count);

// Ends the playlist: its last line, when it has no line end, is given too.
void EndNameScan(TNameScan& scan);
