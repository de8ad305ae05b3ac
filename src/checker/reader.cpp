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
    char Buffer[BufferSize];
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
std::string RawLine;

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

// The first LF, CR or Ctrl-Z at or after Position in the buffer; Filled when there is none.
size_t NextLineBreak() {
    TPlaylistText& text = PlaylistText;
    const uint64_t Ones = 0x0101010101010101ull;
    const uint64_t High = 0x8080808080808080ull;
    size_t at = text.Position;
    size_t near = std::min(text.Filled, at + ShortLine);
    while (at < near) {
        if (at + 8 <= near) {
            uint64_t word;
            std::memcpy(&word, text.Buffer + at, 8);
            // Marks the bytes below 0x1B, the highest line break, among these eight; the
            // lowest mark is exact (a wrong one only follows a right one).
            uint64_t below = (word - 0x1B * Ones) & ~word & High;
            if (below == 0) {
                at += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little) at += std::countr_zero(below) / 8;
        }
        if (IsLineBreak(text.Buffer[at])) return at;
        ++at;
    }
    if (at >= text.Filled) return text.Filled;
    // A long line: each break byte is searched for once per buffer, not once per line.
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

void ReadPlaylistLine(std::string& line) {
    TPlaylistText& text = PlaylistText;
    line.clear();
    while (HaveByte()) {
        const char* start = text.Buffer + text.Position;
        const char* end = text.Buffer + text.Filled;
        const char* stop = text.Buffer + NextLineBreak();
        size_t room = line.size() < LongestKeptLine ? LongestKeptLine - line.size() : 0;
        line.append(start, std::min(room, static_cast<size_t>(stop - start)));
        text.Position += static_cast<size_t>(stop - start);
        if (stop == end) continue;
        if (*stop == CtrlZ) break;  // left in place: the playlist is at its end
        ++text.Position;
        if (*stop == '\r' && HaveByte() && text.Buffer[text.Position] == '\n') ++text.Position;
        break;
    }
    // ASCII reads the same in every code page: most lines are not copied to be converted.
    if (text.Encoding == PeAnsi && !IsAscii(line)) {
        RawLine.swap(line);
        AnsiToUtf8(RawLine, line);
    }
    MoveLineNumber(1);
}
