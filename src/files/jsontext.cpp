/*
 * Walks the input once from front to back, one ASCII byte or one UTF-8 sequence a step, and
 * appends the quoted result straight to the caller's string.
 */
#include "jsontext.h"

#include "utf8text.h"

#include <cstddef>
#include <cstdint>

namespace {

const char HexDigits[] = "0123456789abcdef";

void AppendEscape(std::string& json, uint32_t unit) {
    json += "\\u";
    // Takes four bits a step from the highest down, so 0x1B gives 001b. Four digits are enough:
    // the largest unit passed is 0xDC00 + 0xFF.
    for (int shift = 12; shift >= 0; shift -= 4) json += HexDigits[(unit >> shift) & 0xF];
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
        size_t length = Utf8CharacterAt(bytes.data(), bytes.size(), at, code);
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
