// Text for JSON: the one place where the program's byte strings become JSON strings.
#pragma once

#include <string>

// Appends `bytes` to `json` as a JSON string, quotes included. Valid UTF-8 is copied as it is,
// except that the C0 and C1 controls (U+0000-U+001F, U+007F-U+009F), '"' and '\' are escaped. A
// byte that is not part of a valid UTF-8 sequence (0x80-0xFF; overlong forms, encoded
// surrogates and anything above U+10FFFF included) is written as the lone surrogate \udc80 to
// \udcff, U+DC00 plus the byte: a name that is not UTF-8 keeps every byte, and a reader that
// knows the scheme gets the bytes back.
void AppendJsonString(std::string& json, const std::string& bytes);
