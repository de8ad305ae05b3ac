// The ANSI code page, in which M3U playlists and QPX playlists before version 1.6 are written,
// and the conversion of their lines to UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <functional>
#include <map>
#include <vector>

// The ANSI code page a run converts from, chosen at its first use, and whether the platform
// converts from it. The run's playlist reader holds one (reader.h), so that every run starts
// with none chosen: the test of another run may have set another locale.
struct TAnsiPage {
    int Chosen = 0;       // 0 until chosen
    bool Decodes = true;  // false once the platform could not convert from it
};

// True when a run may be told to read in `page` (--codepage): one of the Windows ANSI pages or
// the DOS pages, and one the platform converts from. Every platform takes the same numbers, so
// a command line means one thing everywhere or is refused everywhere.
bool CanReadCodePage(int page);

// The pages CanReadCodePage may take, as the refusal of another one names them.
extern const char ReadableCodePages[];

// The platform's ANSI code page; where the platform has none (POSIX), the one Windows would
// choose for the user's locale: its language, and its territory where it matters. Chosen at
// the first call and kept in `page`.
int AnsiCodePage(TAnsiPage& page);

// The code page Windows would choose for a locale name such as "ru_RU.UTF-8" or "sr_RS@latin";
// 1252 for anything else, C, POSIX or empty.
int CodePageOfLocale(const std::string& locale);

// Converts a line from the ANSI code page of `page` to UTF-8. A byte the code page leaves
// undefined becomes U+FFFD; where the platform cannot convert from the page, Windows-1252
// stands in (for the rest of the run as well), and where it cannot convert at all the bytes
// stay as they are.
void AnsiToUtf8(TAnsiPage& page, std::string_view bytes, std::string& utf8);

// True when every byte of `text` is below 0x80: such text reads the same in every code page
// the program meets, and needs no conversion.
bool IsAscii(std::string_view text);

// What Utf8ToAnsi has learnt of a page: the text of each of its bytes from 0x80 on, and once a
// character is not among them, the characters of its two-byte pairs (a lead byte that is no
// character alone, then a trail byte from 0x40 on), each by its first pair.
struct TAnsiEncoder {
    int Page = 0;
    std::vector<std::string> ByteText;
    bool PairsMade = false;
    std::map<std::string, std::string, std::less<>> PairOf;
};

// Writes the UTF-8 text `utf8` in the ANSI code page of `page`, for a name put into a playlist:
// true when `bytes` read back by AnsiToUtf8 give exactly `utf8`; false when the page cannot
// hold one of its characters (then `bytes` means nothing). A character is written as a byte of
// the page where one reads as it, otherwise as a pair of a page of two-byte characters (932,
// 936, 949, 950).
bool Utf8ToAnsi(TAnsiPage& page, TAnsiEncoder& encoder, const std::string& utf8, std::string& bytes);
