#include "jsontext.h"

#include <cstddef>
#include <cstdint>

namespace {

const char HexDigits[] = "0123456789abcdef";

void AppendEscape(std::string& json, uint32_t unit) {
    json += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) json += HexDigits[(unit >> shift) & 0xF];
}

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
size_t SequenceLength(const std::string& bytes, size_t at, uint32_t& code) {
    unsigned char lead = static_cast<unsigned char>(bytes[at]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || at + length > bytes.size()) return 0;
    code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past U+10FFFF decode to nothing.
    const uint32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

void AppendJsonString(std::string& json, const std::string& bytes) {
    json += '"';
    for (size_t at = 0; at < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[at]);
        if (c < 0x80) {
            switch (c) {
            case '"': json += "\\\""; break;
            case '\\': json += "\\\\"; break;
            case '\n': json += "\\n"; break;
            case '\r': json += "\\r"; break;
            case '\t': json += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) AppendEscape(json, c);
                else json += static_cast<char>(c);
            }
            ++at;
            continue;
        }
        uint32_t code = 0;
        size_t length = SequenceLength(bytes, at, code);
        if (length == 0) {
            AppendEscape(json, 0xDC00 + c);
            ++at;
        } else if (code <= 0x9F) {
            AppendEscape(json, code);  // a C1 control
            at += length;
        } else {
            json.append(bytes, at, length);
            at += length;
        }
    }
    json += '"';
}
