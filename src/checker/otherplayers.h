// Playlists from other players, read only when the run asks for them ("/x"):
//
// - Other players take an M3U line without the spaces and tabs before and after it, and pass
//   over a line that is empty then; so does "/x" (such a line still counts as a line).
// - A line that starts with '#' (after those blanks) is a directive or a comment and names no
//   file; it still counts as a line. No player refuses an entry over its "#EXTINF" directive
//   (its name runs up to ':' or the end of the line), so no form of it is an error. Its common
//   form is "#EXTINF:<seconds>[ <attributes>],<title>": <seconds> an optional '-' and at least
//   one digit, then optionally '.' and at least one digit (-1 is usual for streams, fractions
//   for HLS lists), <attributes> free text after a space, <title> any text after the comma,
//   possibly empty. Any other form (a space after the colon, no comma, no seconds) is warned of
//   with "/w". A line longer than the reader keeps is judged whole: its comma may stand past
//   the part kept. Seconds that run past that part are no common form.
// - A name that names no file and holds %XX escapes (as players that write URI references save
//   their entries) is looked for again %-decoded; found so, it is warned of with "/w", as a
//   name found only under another letter case is.
// - An entry of the form "<scheme>://<rest>", the scheme two or more ASCII letters, is a URL
//   (a single letter is a drive, as in 'C://x'). "file:///<path>" and
//   "file://localhost/<path>" (the scheme and the host in any case) name the local absolute
//   path "/<path>" after %XX escapes are decoded; where names have drives, "file:///C:/x"
//   names 'C:/x'; "file://" alone names no file. Every other URL, a "file:" one with another host included, is a network URL:
//   no file, so it is passed over.
// - The encoding of an M3U playlist is decided once, before its first line: one that starts
//   with a UTF-16 byte-order mark (little or big endian) is read as UTF-16; a ".m3u8" playlist,
//   one that starts with a UTF-8 byte-order mark, and one whose first UTF8SniffWindow bytes (or
//   all, when it is shorter) are valid UTF-8 with at least one non-ASCII character are read as
//   UTF-8; any other as the ANSI code page, as without "/x". A mark is skipped. The bytes are
//   looked at as far as the window reaches however few each read of the file gives.
#pragma once

#include <cstddef>
#include <string>

// The bytes the UTF-8 sniff looks at, at most, from the start of the playlist.
const size_t UTF8SniffWindow = size_t{1} << 16;

// True when `bytes` (the first `size` bytes of a playlist) are valid UTF-8 and hold at least
// one non-ASCII character. Overlong forms, surrogates and values above U+10FFFF are invalid; a
// sequence cut by the end of `bytes` counts as valid.
bool LooksLikeUtf8(const char* bytes, size_t size);

// True for a line that starts with '#'.
bool IsDirectiveLine(const std::string& line);

// True for an "#EXTINF" directive line.
bool IsExtinfLine(const std::string& line);

// For an "#EXTINF" line (trimmed) as kept: true when it is of the common form. `commaLeftOut`:
// the line was longer than `line` and a comma stood in the part left out.
bool IsCommonExtinf(const std::string& line, bool commaLeftOut);

// True when `text` holds a '%' followed by two hexadecimal digits.
bool HoldsPercentEscape(const std::string& text);

// `text` with each %XX escape decoded; a '%' not followed by two hexadecimal digits stays as
// it is: a name may hold one.
std::string PercentDecoded(const std::string& text);

enum TEntryForm {
    EfName,     // a file name, as without "/x"
    EfFileUrl,  // a "file:" URL naming a local file
    EfNetwork,  // a URL of the network: no file
};

// What an M3U entry line is; for EfFileUrl, `localPath` is the file it names.
TEntryForm EntryFormOf(const std::string& line, std::string& localPath);
