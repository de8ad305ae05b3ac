// Well-formed UTF-8: one reading of its characters for every room that decodes, validates or
// shows names (the terminal's view, JSON strings, the folded names of the hints, the sniff of a
// playlist's encoding).
#pragma once

#include <cstddef>
#include <cstdint>

// The length of the well-formed character at `at` of `size` bytes, and its code point in
// `codePoint`: 1 for ASCII; 0 for a byte that starts none, a character cut by the end, an
// overlong form, a surrogate or a value past U+10FFFF.
size_t Utf8CharacterAt(const char* bytes, size_t size, size_t at, uint32_t& codePoint);

// Whether `byte` continues a character, as no byte that starts one does: where a character's
// bytes end is told without decoding them.
constexpr bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Whether the bytes from `at` to the end begin a well-formed character that the end cuts.
bool IsCutUtf8Character(const char* bytes, size_t size, size_t at);
