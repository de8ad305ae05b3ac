// The names whose sizes a playlist's check will ask the system for, picked out roughly from its
// bytes for the read-ahead's workers, which ask about them first, so that the answers are in
// the system's cache when the check asks. Only the entries that a size rule judges are given:
// a QPX entry whose block gives a Length, or that a second block follows (a TS-link); every
// other name is answered from a folder listing, and asking about it would cost the system a
// call the check never makes. A guess only: a name taken wrongly costs the worker one needless
// question, and a name left out costs the check a wait, never a changed result. Nothing here
// allocates after StartNameScan, so that a worker can scan any number of playlists with what
// it holds.
#pragma once

#include <cstddef>
#include <string>

// Names longer than this are left out: no system takes them in one call.
const size_t LongestAheadName = 4095;

// The names given at most per playlist: a huge list would keep a worker from the next ones.
const size_t MostAheadNamesPerPlaylist = 256;

using TNameVisitor = void (*)(void* context, const std::string& name);

// One playlist's scan. Line holds the line under way and Name the last name outside a block,
// their room reserved once.
struct TNameScan {
    std::string Line;
    std::string Name;
    bool HaveName = false;    // Name is the entry the blocks after it belong to
    bool InBlock = false;     // between a line starting with '<' and one starting with '>'
    bool AfterBlock = false;  // the line before was the end of Name's block
    bool Overlong = false;    // the line under way has passed LongestAheadName
    size_t Given = 0;
    char Separator = '/';
    TNameVisitor Visit = nullptr;
    void* Context = nullptr;
};

// Prepares `scan` for a new playlist: its names go to `visit`, with every backslash turned
// into `separator`. Reserves the rooms the first time.
void StartNameScan(TNameScan& scan, char separator, TNameVisitor visit, void* context);

// Takes the next `count` bytes of the playlist. A line is a name unless it is empty (a CR
// before its LF aside), starts with '<', '>' or '#', or lies inside a block; a name is given,
// once, at a "Length=" line of its block or at the start of a second block. Lines past the
// bound of names, and overlong lines, are passed over.
void ScanNames(TNameScan& scan, const char* bytes, size_t count);

// Ends the playlist.
void EndNameScan(TNameScan& scan);
