#include "reader.h"

#include "../files/codepages.h"
#include "otherplayers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

const char CtrlZ = 0x1A;
const size_t BufferSize = TPlaylistReader::BufferSize;
const size_t NotSearched = TPlaylistReader::NotSearched;
// The bytes of a UTF-16 playlist decoded at a time: as UTF-8 they take at most half as much
// again, which the buffer holds.
const size_t Utf16Block = BufferSize / 2;

// Reads up to `size` bytes of the file into `into`; the count read.
size_t ReadFileInto(TPlaylistReader& text, char* into, size_t size) {
    size_t got = 0;
    TStatus status;
    if (text.Bytes != nullptr) {
        got = std::min(size, text.Bytes->size() - static_cast<size_t>(text.Read));
        std::memcpy(into, text.Bytes->data() + text.Read, got);
    } else {
        status = PlatformReadFile(text.Handle, into, size, got);
    }
    if (status.Outcome != OcOk) {
        text.Failure = status;
        text.Exhausted = true;
        return 0;
    }
    text.Read += static_cast<int64_t>(got);
    // A read of a regular file that gives less than asked, and all of the size the open
    // found, has met the end: asking again would only say so. Less than asked before that is
    // no end (a network file system, a file being written).
    if (got == 0 || (got < size && text.Read >= text.Size)) text.Exhausted = true;
    return got;
}

// The offset in the file of the buffer's byte at `at` (UTF-8 and ANSI playlists: their bytes
// are read into the buffer in order).
int64_t OffsetOf(const TPlaylistReader& text, size_t at) {
    return text.Read - static_cast<int64_t>(text.Filled) + static_cast<int64_t>(at);
}

// Marks the end of the bytes in the buffer after they changed.
void EndBuffer(TPlaylistReader& text) {
    text.Buffer[text.Filled] = '\n';  // see ReadLineAtPosition
    for (size_t& next : text.NextBreak) next = NotSearched;
}

// The UTF-16 code unit at `at`.
unsigned UnitAt(const unsigned char* at, bool bigEndian) {
    return bigEndian ? (unsigned{at[0]} << 8) | at[1] : (unsigned{at[1]} << 8) | at[0];
}

// Appends the code point `point` as UTF-8 at `out`; returns the end.
char* PutUtf8(char* out, unsigned point) {
    if (point < 0x80) {
        *out++ = static_cast<char>(point);
    } else if (point < 0x800) {
        *out++ = static_cast<char>(0xC0 | (point >> 6));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (point >> 12));
        *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (point >> 18));
        *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

// Decodes up to Utf16Block undecoded bytes into the empty buffer. A unit cut by the end of
// the bytes read, or a high surrogate whose partner is not read yet, waits for the next read,
// unless the file is exhausted; a surrogate without its partner, and a last odd byte, become
// U+FFFD.
void DecodeUtf16(TPlaylistReader& text) {
    const bool bigEndian = text.Encoding == PeUtf16Be;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text.Undecoded.data()) + text.UndecodedAt;
    const unsigned char* const end = at + std::min(text.Undecoded.size() - text.UndecodedAt, Utf16Block);
    const bool last =
        text.Exhausted && end == reinterpret_cast<const unsigned char*>(text.Undecoded.data()) + text.Undecoded.size();
    char* out = text.Buffer + text.Filled;
    const unsigned Replacement = 0xFFFD;
    while (at < end) {
        if (end - at < 2) {
            if (!last) break;
            out = PutUtf8(out, Replacement);
            ++at;
            continue;
        }
        unsigned unit = UnitAt(at, bigEndian);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (end - at < 4) {
                if (!last) break;
                out = PutUtf8(out, Replacement);
                at += 2;
                continue;
            }
            unsigned low = UnitAt(at + 2, bigEndian);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out = PutUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                at += 4;
                continue;
            }
            unit = Replacement;  // its partner is read as a unit of its own
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            unit = Replacement;
        }
        out = PutUtf8(out, unit);
        at += 2;
    }
    text.UndecodedAt = static_cast<size_t>(at - reinterpret_cast<const unsigned char*>(text.Undecoded.data()));
    text.Filled = static_cast<size_t>(out - text.Buffer);
}

// For a UTF-16 playlist: the next bytes decoded into the buffer, read as they run short.
bool HaveDecodedByte(TPlaylistReader& text) {
    text.Position = text.Filled = 0;
    while (text.Filled == 0) {
        const size_t left = text.Undecoded.size() - text.UndecodedAt;
        if (left < 4 && !text.Exhausted) {
            text.Undecoded.erase(0, text.UndecodedAt);
            text.UndecodedAt = 0;
            text.Undecoded.resize(left + Utf16Block);
            text.Undecoded.resize(left + ReadFileInto(text, text.Undecoded.data() + left, Utf16Block));
        }
        if (text.UndecodedAt == text.Undecoded.size() && text.Exhausted) break;
        DecodeUtf16(text);
    }
    EndBuffer(text);
    return text.Filled > 0;
}

// HaveByte's refill, once the buffer is used up.
bool Refill(TPlaylistReader& text) {
    if (text.Encoding == PeUtf16Le || text.Encoding == PeUtf16Be) return HaveDecodedByte(text);
    if (text.Exhausted) return false;
    text.Position = text.Filled = 0;
    text.Filled = ReadFileInto(text, text.Buffer, BufferSize);
    EndBuffer(text);
    return text.Filled > 0;
}

// Makes sure a byte is buffered unless the file is exhausted; false at the end of the file.
// Asked several times a line: the test of the buffer is kept apart from the refill.
inline bool HaveByte(TPlaylistReader& text) {
    return text.Position < text.Filled || Refill(text);
}

// Before the first line: reads on until the buffer holds UTF8SniffWindow bytes from Position
// or the whole file, whatever size each read gives.
void FillWindow(TPlaylistReader& text) {
    if (!HaveByte(text)) return;
    while (!text.Exhausted && text.Filled - text.Position < UTF8SniffWindow && text.Filled < BufferSize) {
        text.Filled += ReadFileInto(text, text.Buffer + text.Filled, BufferSize - text.Filled);
        EndBuffer(text);
    }
}

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r' || c == CtrlZ;
}

// Bytes looked at eight at a time before a line counts as long.
const size_t ShortLine = 64;

// The first LF, CR or Ctrl-Z at or after `at`, past the bytes looked at for a short line, in
// the buffer; Filled when there is none. Each break byte is searched for once per buffer, not
// once per line.
size_t LongLineBreak(TPlaylistReader& text, size_t at) {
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
std::string_view Converted(TPlaylistReader& text, std::string_view line) {
    // ASCII reads the same in every code page: most lines are not copied to be converted.
    if (text.Encoding != PeAnsi || IsAscii(line)) return line;
    text.LineConverted = true;
    text.UnconvertedLine.assign(line);
    AnsiToUtf8(text.AnsiPage, line, text.ConvertedLine);
    return text.ConvertedLine;
}

// The line from Position whose first piece in the buffer ends at `stop`, for a line that does
// not lie whole in the buffer with its terminator: the next read takes the bytes away, so it is
// copied first.
std::string_view ReadLineInPieces(TPlaylistReader& text, size_t stop) {
    text.CopiedLine.clear();
    while (true) {
        text.LineEnd = OffsetOf(text, stop);
        const size_t piece = stop - text.Position;
        const size_t kept = std::min(LongestKeptLine - text.CopiedLine.size(), piece);
        text.CopiedLine.append(text.Buffer + text.Position, kept);
        if (kept < piece) {
            text.LineCut = true;
            if (text.Trimmed && !text.CommaLeftOut)
                text.CommaLeftOut = std::memchr(text.Buffer + text.Position + kept, ',', piece - kept) != nullptr;
        }
        text.Position = stop;
        if (stop < text.Filled) {
            const char end = text.Buffer[stop];
            if (end == CtrlZ) break;  // left in place: the playlist is at its end
            ++text.Position;
            if (end == '\r' && HaveByte(text) && text.Buffer[text.Position] == '\n') ++text.Position;
            break;
        }
        if (!HaveByte(text)) break;
        stop = LongLineBreak(text, text.Position);
    }
    return Converted(text, text.CopiedLine);
}

}  // namespace

namespace {

void StartReading(TPlaylistReader& text, const std::string& path) {
    text.Path = path;
    text.Position = text.Filled = 0;
    text.Read = 0;
    text.Exhausted = false;
    for (size_t& next : text.NextBreak) next = NotSearched;
    text.Encoding = PeUtf8;
    text.Undecoded.clear();
    text.UndecodedAt = 0;
    text.Trimmed = text.LineCut = text.CommaLeftOut = false;
    text.LineStart = text.LineEnd = text.TextStart = text.TextEnd = 0;
    text.Failure = TStatus{};
    text.OffsetsKnown = true;
    text.Size = 0;
    text.Bytes = nullptr;
}

}  // namespace

TStatus OpenPlaylist(TPlaylistReader& text, TFolderHandle folder, const std::string& name, const std::string& path,
                     int64_t& size) {
    StartReading(text, path);
    TStatus status = PlatformOpenFile(folder, name, text.Handle, &text.Size);
    size = text.Size;
    return status;
}

void OpenPlaylistBytes(TPlaylistReader& text, const std::string& bytes, const std::string& path) {
    StartReading(text, path);
    text.Bytes = &bytes;
    text.Size = static_cast<int64_t>(bytes.size());
}

void ClosePlaylist(TPlaylistReader& text) {
    if (text.Bytes == nullptr) PlatformCloseFile(text.Handle);
    text.Bytes = nullptr;
}

void SetPlaylistEncoding(TPlaylistReader& text, TPlaylistEncoding encoding) {
    text.Encoding = encoding;
    text.OffsetsKnown = encoding != PeUtf16Le && encoding != PeUtf16Be;
    if (encoding != PeUtf16Le && encoding != PeUtf16Be) return;
    // What is buffered is not read yet as text: it is decoded from where the reader stands.
    text.Undecoded.assign(text.Buffer + text.Position, text.Filled - text.Position);
    text.UndecodedAt = 0;
    text.Position = text.Filled = 0;
}

void SetTrimmedLines(TPlaylistReader& text) {
    text.Trimmed = true;
}

bool CommaLeftOutOfLastLine(TPlaylistReader& text) {
    return text.CommaLeftOut;
}

bool SkipByteOrderMark(TPlaylistReader& text, TPlaylistEncoding& marked) {
    FillWindow(text);
    if (text.Position != 0) return false;
    struct TMark {
        const char* Bytes;
        size_t Size;
        TPlaylistEncoding Encoding;
    };
    const TMark marks[] = {
        {"\xEF\xBB\xBF", 3, PeUtf8},
        {"\xFF\xFE", 2, PeUtf16Le},
        {"\xFE\xFF", 2, PeUtf16Be},
    };
    for (const TMark& mark : marks) {
        if (text.Filled < mark.Size || std::memcmp(text.Buffer, mark.Bytes, mark.Size) != 0) continue;
        text.Position = mark.Size;
        marked = mark.Encoding;
        return true;
    }
    return false;
}

bool FirstBlockLooksUtf8(TPlaylistReader& text) {
    FillWindow(text);
    if (!HaveByte(text)) return false;
    size_t size = std::min(text.Filled - text.Position, UTF8SniffWindow);
    const char* start = text.Buffer + text.Position;
    const void* stop = std::memchr(start, CtrlZ, size);
    if (stop != nullptr) size = static_cast<size_t>(static_cast<const char*>(stop) - start);
    return LooksLikeUtf8(start, size);
}

bool AtEnd(TPlaylistReader& text) {
    return !HaveByte(text) || text.Buffer[text.Position] == CtrlZ;
}

namespace {

// The line at Position, a byte being there. Most lines are short and lie whole in the buffer:
// they are found by looking at a word at a time, their bytes told ASCII or not on the way, and
// read where they are.
std::string_view ReadLineAtPosition(TPlaylistReader& text) {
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
        if (!IsLineBreak(end)) return ReadLineInPieces(text, LongLineBreak(text, stop));
        if (stop + 1 >= text.Filled && (stop == text.Filled || end == '\r')) return ReadLineInPieces(text, stop);
        text.LineEnd = OffsetOf(text, stop);
        text.Position = end == CtrlZ ? stop : stop + 1;  // Ctrl-Z is left: the playlist is at its end
        if (end == '\r' && at[lane + 1] == '\n') ++text.Position;
        const std::string_view line(start, static_cast<size_t>(at + lane - start));
        return ((passed | before) & High) == 0 ? line : Converted(text, line);
    }
    return ReadLineInPieces(text, LongLineBreak(text, text.Position + ShortLine));
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The next line as kept, the spaces and tabs around it left out when lines are trimmed; empty
// at the end of the playlist.
std::string_view ReadLine(TPlaylistReader& text) {
    text.LineCut = text.CommaLeftOut = text.LineConverted = false;
    if (text.Trimmed) {
        HaveByte(text);
        text.LineStart = OffsetOf(text, text.Position);
        while (HaveByte(text) && IsBlank(text.Buffer[text.Position])) ++text.Position;
    }
    const bool any = HaveByte(text);
    if (!text.Trimmed) text.LineStart = OffsetOf(text, text.Position);
    if (!any) {
        text.TextStart = text.LineEnd = text.TextEnd = text.Read;
        return {};
    }
    text.TextStart = OffsetOf(text, text.Position);
    std::string_view line = ReadLineAtPosition(text);
    text.TextEnd = text.LineEnd;
    // The end of a cut line is not in what is kept: its last bytes are no trailing blanks.
    if (text.Trimmed && !text.LineCut) {
        while (!line.empty() && IsBlank(line.back())) {
            line.remove_suffix(1);
            --text.TextEnd;
            if (text.LineConverted) text.UnconvertedLine.pop_back();
        }
    }
    return line;
}

}  // namespace

bool ReadNextLineInPlace(TPlaylistReader& text, std::string_view& line) {
    if (AtEnd(text)) return false;
    line = ReadLine(text);
    return true;
}

void ReadPlaylistLine(TPlaylistReader& text, std::string& line) {
    const std::string_view read = ReadLine(text);
    line.assign(read.data(), read.size());
}
