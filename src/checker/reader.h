// Reading a playlist's lines. A line ends at LF, CR or CR LF; the byte Ctrl-Z ends the
// playlist; a terminator at the very end makes no further line.
#pragma once

#include "../files/codepages.h"
#include "../platform/platform.h"

#include <cstdint>
#include <string>
#include <string_view>

enum TPlaylistEncoding {
    PeUtf8,
    PeAnsi,     // the ANSI code page, converted to UTF-8 line by line
    PeUtf16Le,  // decoded to UTF-8 as it is read
    PeUtf16Be,
};

// Where bytes lie in the playlist: Length bytes from Offset. Offset is -1 where that is not
// known: a UTF-16 playlist's lines are found in its text decoded to UTF-8.
struct TByteRange {
    int64_t Offset = -1;
    int64_t Length = 0;
};

// Where a line read lies in the playlist: the whole line, its break left out, and its text (the
// blanks around a trimmed line left out), as offsets in the file, for LineRange and TextRange.
// For a line converted from the ANSI code page, `Unconverted` holds the bytes it was converted
// from, as kept and trimmed as its text. Taken for every line, so kept to plain stores.
struct TLineSpan {
    int64_t LineStart = 0;
    int64_t LineEnd = 0;
    int64_t TextStart = 0;
    int64_t TextEnd = 0;
    bool Known = false;  // offsets in the file: not so for a UTF-16 playlist, or no line
    bool Converted = false;
    std::string Unconverted;
};

inline TByteRange LineRange(const TLineSpan& span) {
    return span.Known ? TByteRange{span.LineStart, span.LineEnd - span.LineStart} : TByteRange{};
}

inline TByteRange TextRange(const TLineSpan& span) {
    return span.Known ? TByteRange{span.TextStart, span.TextEnd - span.TextStart} : TByteRange{};
}

// Where the reading of a playlist stands: its open file, the buffer of what was read and the
// reader's place in it. The buffer is large: a run makes one reader and lends it to each
// playlist in turn.
struct TPlaylistReader {
    static constexpr size_t BufferSize = size_t{1} << 18;
    static constexpr size_t NotSearched = static_cast<size_t>(-1);

    std::string Path;
    TFileHandle Handle = 0;
    const std::string* Bytes = nullptr;  // a playlist read from memory (OpenPlaylistBytes), not from Handle
    TPlaylistEncoding Encoding = PeUtf8;
    // Past the bytes read, an LF and room for a word: a line near the end of the buffer is
    // scanned in whole words as well, and what lies behind the LF is never taken.
    char Buffer[BufferSize + 8];
    size_t Position = 0;
    size_t Filled = 0;
    int64_t Size = 0;  // as the open found it
    int64_t Read = 0;  // bytes read so far
    bool Exhausted = false;
    // A UTF-16 playlist is read into Undecoded and decoded into the buffer as UTF-8; the bytes
    // from UndecodedAt on are still to decode.
    std::string Undecoded;
    size_t UndecodedAt = 0;
    // Lines taken without the spaces and tabs around them; the last line read was longer than
    // LongestKeptLine, and a comma stood in the part left out.
    bool Trimmed = false;
    bool LineCut = false;
    bool CommaLeftOut = false;
    // Where the next LF, CR and Ctrl-Z of the buffer were found by the search for long lines
    // (Filled when there is none).
    size_t NextBreak[3] = {NotSearched, NotSearched, NotSearched};
    // A line that does not lie whole in the buffer; an ANSI line after its conversion.
    std::string CopiedLine;
    std::string ConvertedLine;
    TAnsiPage AnsiPage;  // chosen at the run's first ANSI line, kept for its other playlists
    // Where the last line read lies, as offsets in the file (see TLineSpan), and whether it was
    // converted from UnconvertedLine.
    int64_t LineStart = 0;
    int64_t LineEnd = 0;
    int64_t TextStart = 0;
    int64_t TextEnd = 0;
    bool LineConverted = false;
    std::string UnconvertedLine;
    // The offsets are the file's: its bytes are read into the buffer in order (not so for
    // UTF-16, whose text is decoded first).
    bool OffsetsKnown = true;
    // A read of the playlist failed: no byte is read after it, and the check ends at once.
    TStatus Failure;
};

// Opens the playlist `name` of the open folder `folder`, reading nothing yet; `size` receives
// its size in bytes as the open found it. A failure is returned, with nothing open; `path` is
// the playlist's absolute path. A later read that fails is kept in Failure, and the playlist
// reads as ended from there.
TStatus OpenPlaylist(TPlaylistReader& text, TFolderHandle folder, const std::string& name, const std::string& path,
                     int64_t& size);

// Reads the playlist from `bytes`, which must stay as they are until it is closed, as
// OpenPlaylist would read a file holding them: a fixer checks what it would write.
void OpenPlaylistBytes(TPlaylistReader& text, const std::string& bytes, const std::string& path);

void ClosePlaylist(TPlaylistReader& text);

// Lines after this call are converted from `encoding`. UTF-8 lines are kept as bytes. A UTF-16
// playlist is decoded from where the reader stands (past its mark), before lines are found in
// it: its line breaks, its Ctrl-Z and the bytes kept of a long line are those of its UTF-8.
void SetPlaylistEncoding(TPlaylistReader& text, TPlaylistEncoding encoding);

// For the encoding of a playlist from another player, asked before its first line is read.
// SkipByteOrderMark skips a byte-order mark at the start of the playlist (UTF-8, UTF-16 little
// or big endian) and gives its encoding in `marked`; false, with `marked` as it was, when
// there is none. FirstBlockLooksUtf8 applies LooksLikeUtf8 to the first UTF8SniffWindow bytes
// of the playlist (all of them when it is shorter), none from a Ctrl-Z on. Both read that far
// first, however few bytes each read gives, and neither moves past what it looks at otherwise.
bool SkipByteOrderMark(TPlaylistReader& text, TPlaylistEncoding& marked);
bool FirstBlockLooksUtf8(TPlaylistReader& text);

// Lines after this call, until the next OpenPlaylist, are taken without the spaces and tabs
// before and after them, as other players take them: a line of blanks is an empty one. The
// blanks before a line are skipped before its bytes are kept; a line cut at LongestKeptLine
// keeps its last bytes.
void SetTrimmedLines(TPlaylistReader& text);

// After a line is read with trimmed lines: whether it was cut at LongestKeptLine and a comma
// stood in the part left out (the title of a long "#EXTINF" line is past what is kept).
bool CommaLeftOutOfLastLine(TPlaylistReader& text);

// True when no byte is left or the next byte is Ctrl-Z.
bool AtEnd(TPlaylistReader& text);

// Empties `line` and reads the next line into it (the caller counts it). Only the first
// LongestKeptLine bytes of a longer line are kept (before an ANSI line is converted): no check
// can use more, and a name that long names no file. At the end of the playlist the line is
// empty.
void ReadPlaylistLine(TPlaylistReader& text, std::string& line);

// False, reading nothing, at the end of the playlist (see AtEnd). Otherwise reads the next line
// as ReadPlaylistLine does, but where it lies, in the reader's buffer or its own copy: `line`
// holds until the next call of a procedure of this file.
bool ReadNextLineInPlace(TPlaylistReader& text, std::string_view& line);

// Where the last line read lies.
inline void TakeLineSpan(const TPlaylistReader& text, TLineSpan& span) {
    span.LineStart = text.LineStart;
    span.LineEnd = text.LineEnd;
    span.TextStart = text.TextStart;
    span.TextEnd = text.TextEnd;
    span.Known = text.OffsetsKnown;
    span.Converted = text.LineConverted;
    if (text.LineConverted) span.Unconverted.assign(text.UnconvertedLine);
}

// Above the longest name any system takes (32,767 UTF-16 units on Windows, at most 98,301
// bytes of UTF-8; 4,096 bytes on Linux) and the longest value a rule reads (six volumes), so a
// kept line fails every check the whole line fails. It also bounds memory: an ANSI line can
// triple in UTF-8, and the entry loop holds two lines besides their copies.
const size_t LongestKeptLine = (size_t{1} << 17) + 1;
