// Playlists from other players, read only when the run asks for them ("/x"):
//
// - In an M3U playlist a line that starts with '#' is a directive or a comment and names no
//   file; it still counts as a line. A "#EXTINF" directive (its name runs up to ':' or the end
//   of the line) must have the form "#EXTINF:<seconds>[ <attributes>],<title>": <seconds> an
//   optional '-' and at least one digit (-1 is usual for streams), <attributes> free text after
//   a space, <title> any text after the comma, possibly empty. A "#EXTINF" line with no comma
//   after the seconds, or with anything but digits in them, is malformed.
// - An entry of the form "<scheme>://<rest>", the scheme two or more ASCII letters, is a URL
//   (a single letter is a drive, as in 'C://x'). "file:///<path>" and
//   "file://localhost/<path>" (the scheme and the host in any case) name the local absolute
//   path "/<path>" after %XX escapes are decoded; where names have drives, "file:///C:/x"
//   names 'C:/x'; "file://" alone names no file. Every other URL, a "file:" one with another host included, is a network URL:
//   no file, so it is passed over.
// - The encoding of an M3U playlist is decided once, before its first line: a ".m3u8" playlist,
//   one that starts with a UTF-8 byte-order mark (which is skipped), and one whose first block
//   read is valid UTF-8 over its first UTF8SniffWindow bytes with at least one non-ASCII
//   character are read as UTF-8; any other as the ANSI code page, as without "/x".
#pragma once

#include <cstddef>
#include <string>

// Set for a run with "/x"; without it none of the rules above applies.
extern bool OtherPlayers;

// The bytes the UTF-8 sniff looks at, at most, from the start of the playlist's first block.
const size_t UTF8SniffWindow = size_t{1} << 16;

// True when `bytes` (the first `size` bytes of a playlist) are valid UTF-8 and hold at least
// one non-ASCII character. Overlong forms, surrogates and values above U+10FFFF are invalid; a
// sequence cut by the end of `bytes` counts as valid.
bool LooksLikeUtf8(const char* bytes, size_t size);

// True for a line that starts with '#'.
bool IsDirectiveLine(const std::string& line);

// True for a directive line that is no "#EXTINF" one, or a well-formed "#EXTINF" one.
bool IsWellFormedDirective(const std::string& line);

enum TEntryForm {
    EfName,     // a file name, as without "/x"
    EfFileUrl,  // a "file:" URL naming a local file
    EfNetwork,  // a URL of the network: no file
};

// What an M3U entry line is; for EfFileUrl, `localPath` is the file it names.
TEntryForm EntryFormOf(const std::string& line, std::string& localPath);
