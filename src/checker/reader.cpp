#include "reader.h"

#include "../files/codepages.h"
#include "../files/output.h"
#include "errors.h"
#include "otherplayers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

const char CtrlZ = 0x1A;
const size_t BufferSize = 1 << 18;
const size_t NotSearched = static_cast<size_t>(-1);

struct TPlaylistText {
    std::string Path;
    TFileHandle Handle = 0;
    TPlaylistEncoding Encoding = PeUtf8;
    // Past the bytes read, an LF and room for a word: a line near the end of the buffer is
    // scanned in whole words as well, and what lies behind the LF is never taken.
    char Buffer[BufferSize + 8];
    size_t Position = 0;
    size_t Filled = 0;
    int64_t Size = 0;  // as the open found it
    int64_t Read = 0;  // bytes read so far
    bool Exhausted = false;
    // Where the next LF, CR and Ctrl-Z of the buffer were found by the search for long lines
    // (Filled when there is none).
    size_t NextBreak[3] = {NotSearched, NotSearched, NotSearched};
};
TPlaylistText PlaylistText;
// A line that does not lie whole in the buffer; an ANSI line after its conversion.
std::string CopiedLine;
std::string ConvertedLine;

// Makes sure a byte is buffered unless the file is exhausted; false at the end of the file.
bool HaveByte() {
    TPlaylistText& text = PlaylistText;
    if (text.Position < text.Filled) return true;
    if (text.Exhausted) return false;
    size_t got = 0;
    TStatus status = PlatformReadFile(text.Handle, text.Buffer, BufferSize, got);
    if (status.Outcome != OcOk) FailIo(text.Path, status.Code);
    text.Position = 0;
    text.Filled = got;
    text.Buffer[got] = '\n';  // see ReadLineAtPosition
    text.Read += static_cast<int64_t>(got);
    for (size_t& next : text.NextBreak) next = NotSearched;
    // A read of a regular file that gives less than asked, and all of the size the open
    // found, has met the end: asking again would only say so.
    if (got == 0 || (got < BufferSize && text.Read >= text.Size)) text.Exhausted = true;
    return got > 0;
}

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r' || c == CtrlZ;
}

// Bytes looked at eight at a time before a line counts as long.
const size_t ShortLine = 64;

// The first LF, CR or Ctrl-Z at or after `at`, past the bytes looked at for a short line, in
// the buffer; Filled when there is none. Each break byte is searched for once per buffer, not
// once per line.
size_t LongLineBreak(size_t at) {
    TPlaylistText& text = PlaylistText;
    if (at >= text.Filled) return text.Filled;
    const char breaks[3] = {'\n', '\r', CtrlZ};
    size_t first = text.Filled;
    for (int i = 0; i < 3; ++i) {
        size_t& next = text.NextBreak[i];
        if (next < at || next == NotSearched) {
            const void* found = std::memchr(text.Buffer + at, breaks[i], text.Filled - at);
            next = found == nullptr ? text.Filled : static_cast<size_t>(static_cast<const char*>(found) - text.Buffer);
        }
        first = std::min(first, next);
    }
    return first;
}

// An ANSI line as UTF-8; other lines, and ASCII ones, as they are.
std::string_view Converted(std::string_view line) {
    // ASCII reads the same in every code page: most lines are not copied to be converted.
    if (PlaylistText.Encoding != PeAnsi || IsAscii(line)) return line;
    AnsiToUtf8(line, ConvertedLine);
    return ConvertedLine;
}

// The line from Position whose first piece in the buffer ends at `stop`, for a line that does
// not lie whole in the buffer with its terminator: the next read takes the bytes away, so it is
// copied first.
std::string_view ReadLineInPieces(size_t stop) {
    TPlaylistText& text = PlaylistText;
    CopiedLine.clear();
    while (true) {
        CopiedLine.append(text.Buffer + text.Position, std::min(LongestKeptLine - CopiedLine.size(), stop - text.Position));
        text.Position = stop;
        if (stop < text.Filled) {
            const char end = text.Buffer[stop];
            if (end == CtrlZ) break;  // left in place: the playlist is at its end
            ++text.Position;
            if (end == '\r' && HaveByte() && text.Buffer[text.Position] == '\n') ++text.Position;
            break;
        }
        if (!HaveByte()) break;
        stop = LongLineBreak(text.Position);
    }
    return Converted(CopiedLine);
}

}  // namespace

TStatus OpenPlaylist(TFolderHandle folder, const std::string& name, const std::string& path, int64_t& size) {
    TPlaylistText& text = PlaylistText;
    text.Path = path;
    text.Position = text.Filled = 0;
    text.Read = 0;
    text.Exhausted = false;
    for (size_t& next : text.NextBreak) next = NotSearched;
    text.Encoding = PeUtf8;
    text.Size = 0;
    TStatus status = PlatformOpenFile(folder, name, text.Handle, &text.Size);
    size = text.Size;
    return status;
}

void ClosePlaylist() {
    PlatformCloseFile(PlaylistText.Handle);
}

void SetPlaylistEncoding(TPlaylistEncoding encoding) {
    PlaylistText.Encoding = encoding;
}

bool SkipByteOrderMark() {
    TPlaylistText& text = PlaylistText;
    if (!HaveByte() || text.Position != 0 || text.Filled < 3 ||
        std::memcmp(text.Buffer, "\xEF\xBB\xBF", 3) != 0)
        return false;
    text.Position = 3;
    return true;
}

bool FirstBlockLooksUtf8() {
    TPlaylistText& text = PlaylistText;
    if (!HaveByte()) return false;
    size_t size = std::min(text.Filled - text.Position, UTF8SniffWindow);
    const char* start = text.Buffer + text.Position;
    const void* stop = std::memchr(start, CtrlZ, size);
    if (stop != nullptr) size = static_cast<size_t>(static_cast<const char*>(stop) - start);
    return LooksLikeUtf8(start, size);
}

bool AtEnd() {
    return !HaveByte() || PlaylistText.Buffer[PlaylistText.Position] == CtrlZ;
}

namespace {

// The line at Position, a byte being there. Most lines are short and lie whole in the buffer:
// they are found by looking at a word at a time, their bytes told ASCII or not on the way, and
// read where they are.
std::string_view ReadLineAtPosition() {
    TPlaylistText& text = PlaylistText;
    const uint64_t Ones = 0x0101010101010101ull;
    const uint64_t High = 0x8080808080808080ull;
    const char* const start = text.Buffer + text.Position;
    uint64_t passed = 0;  // the words before the one holding the break, OR-ed
    for (size_t scanned = 0; scanned < ShortLine; scanned += 8) {
        // The LF behind the bytes read ends the scan at Filled, inside the buffer's spare word.
        const char* const at = start + scanned;
        uint64_t word;
        std::memcpy(&word, at, 8);
        // Marks the bytes below 0x1B, the highest line break, among these eight.
        uint64_t below = (word - 0x1B * Ones) & ~word & High;
        if (below == 0) {
            passed |= word;
            continue;
        }
        // Every byte below 0x1B is marked, and a wrong mark stands only on a 0x1B: the first
        // mark in the line's order is a line break only where the line ends.
        size_t lane = 0;
        uint64_t before = word;  // the bytes before the break, all eight where lanes are not told apart
        if constexpr (std::endian::native == std::endian::little) {
            lane = static_cast<size_t>(std::countr_zero(below)) / 8;
            before = word & ((below & (0 - below)) - 1);
        } else {
            lane = static_cast<size_t>(std::countl_zero(below)) / 8;
        }
        const size_t stop = static_cast<size_t>(at + lane - text.Buffer);
        const char end = at[lane];
        // Another control byte (a tab, say) is rare: the line's end is then searched for as a long
        // line's is.
        if (!IsLineBreak(end)) return ReadLineInPieces(LongLineBreak(stop));
        if (stop + 1 >= text.Filled && (stop == text.Filled || end == '\r')) return ReadLineInPieces(stop);
        text.Position = end == CtrlZ ? stop : stop + 1;  // Ctrl-Z is left: the playlist is at its end
        if (end == '\r' && at[lane + 1] == '\n') ++text.Position;
        const std::string_view line(start, static_cast<size_t>(at + lane - start));
        return ((passed | before) & High) == 0 ? line : Converted(line);
    }
    return ReadLineInPieces(LongLineBreak(text.Position + ShortLine));
}

}  // namespace

bool ReadNextLineInPlace(std::string_view& line) {
    if (AtEnd()) return false;
    MoveLineNumber(1);
    line = ReadLineAtPosition();
    return true;
}

void ReadPlaylistLine(std::string& line) {
    MoveLineNumber(1);
    const std::string_view read = HaveByte() ? ReadLineAtPosition() : std::string_view();
    line.assign(read.data(), read.size());
}
