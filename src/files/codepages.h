// The ANSI code page, in which M3U playlists and QPX playlists before version 1.6 are written,
// and the conversion of their lines to UTF-8.
#pragma once

#include <string>
#include <string_view>

// The platform's ANSI code page; where the platform has none (POSIX), the one Windows would
// choose for the user's locale: its language, and its territory where it matters.
int AnsiCodePage();

// The code page Windows would choose for a locale name such as "ru_RU.UTF-8" or "sr_RS@latin";
// 1252 for anything else, C, POSIX or empty.
int CodePageOfLocale(const std::string& locale);

// Converts a line from the ANSI code page to UTF-8. A byte the code page leaves undefined
// becomes U+FFFD; where the platform cannot convert from the page, Windows-1252 stands in,
// and where it cannot convert at all the bytes stay as they are.
void AnsiToUtf8(std::string_view bytes, std::string& utf8);

// True when every byte of `text` is below 0x80: such text reads the same in every code page
// the program meets, and needs no conversion.
bool IsAscii(std::string_view text);

// Forgets the code page chosen, as at the start of a run.
void ResetCodePages();
