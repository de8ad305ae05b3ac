// Reading a playlist's lines. A line ends at LF, CR or CR LF; the byte Ctrl-Z ends the
// playlist; a terminator at the very end makes no further line.
#pragma once

#include <string>

enum TPlaylistEncoding { PeUtf8, PeAnsi };

// Opens the playlist; a failure ends the run as an input failure.
void OpenPlaylist(const std::string& path);

void ClosePlaylist();

// Lines after this call are converted from `encoding`. UTF-8 lines are kept as bytes.
void SetPlaylistEncoding(TPlaylistEncoding encoding);

// True when no byte is left or the next byte is Ctrl-Z.
bool AtEnd();

// Empties `line`, reads the next line into it and adds 1 to LineNumber. Only the first
// LongestKeptLine bytes of a longer line are kept: no check can use more, and a name that
// long names no file.
void ReadPlaylistLine(std::string& line);

const size_t LongestKeptLine = (size_t{1} << 20) + 1;
