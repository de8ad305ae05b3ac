#include "otherplayers.h"

#include "../files/paths.h"
#include "../platform/platform.h"

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsEscapeAt(const std::string& text, size_t at) {
    return text[at] == '%' && at + 2 < text.size() && HexValue(text[at + 1]) >= 0 && HexValue(text[at + 2]) >= 0;
}

const char ExtinfName[] = "#EXTINF";
const size_t ExtinfLength = sizeof ExtinfName - 1;

// The end of the digits from `at`.
size_t DigitsEnd(const std::string& line, size_t at) {
    while (at < line.size() && IsDigit(line[at])) ++at;
    return at;
}

}  // namespace

bool HoldsPercentEscape(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (IsEscapeAt(text, i)) return true;
    return false;
}

std::string PercentDecoded(const std::string& text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsEscapeAt(text, i)) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
            continue;
        }
        decoded += text[i];
    }
    return decoded;
}

bool LooksLikeUtf8(const char* bytes, size_t size) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = at + size;
    bool nonAscii = false;
    while (at < end) {
        unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        nonAscii = true;
        size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        if (length == 0) return false;
        // The second byte's range is narrower after some leads: no overlong form, no surrogate,
        // nothing above U+10FFFF.
        unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        for (size_t i = 1; i < length; ++i) {
            if (at + i == end) return true;  // cut by the window: what is there is valid
            unsigned char next = at[i];
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return false;
        }
        at += length;
    }
    return nonAscii;
}

bool IsDirectiveLine(const std::string& line) {
    return !line.empty() && line[0] == '#';
}

bool IsExtinfLine(const std::string& line) {
    // "#EXTINFO..." is another directive.
    return line.compare(0, ExtinfLength, ExtinfName) == 0 && (line.size() == ExtinfLength || line[ExtinfLength] == ':');
}

bool IsCommonExtinf(const std::string& line, bool commaLeftOut) {
    if (line.size() <= ExtinfLength) return false;
    size_t at = ExtinfLength + 1;
    if (at < line.size() && line[at] == '-') ++at;
    size_t digits = at;
    at = DigitsEnd(line, at);
    if (at == digits) return false;
    if (at < line.size() && line[at] == '.') {
        size_t fraction = at + 1;
        at = DigitsEnd(line, fraction);
        if (at == fraction) return false;
    }
    if (at == line.size()) return false;
    if (line[at] == ',') return true;
    // Attributes follow a space and run up to a comma; they may hold anything else.
    return line[at] == ' ' && (line.find(',', at) != std::string::npos || commaLeftOut);
}

TEntryForm EntryFormOf(const std::string& line, std::string& localPath) {
    size_t scheme = 0;
    while (scheme < line.size() && IsAsciiLetter(line[scheme])) ++scheme;
    if (scheme < 2 || line.compare(scheme, 3, "://") != 0) return EfName;
    if (AsciiLower(line.substr(0, scheme)) != "file") return EfNetwork;
    std::string rest = line.substr(scheme + 3);
    const std::string localhost = "localhost/";
    if (AsciiLower(rest.substr(0, localhost.size())) == localhost) rest.erase(0, localhost.size() - 1);
    // A host of its own: another machine's file. An empty rest names no file at all.
    if (!rest.empty() && rest[0] != '/') return EfNetwork;
    localPath = PercentDecoded(rest);
    if (PlatformHasDrives && localPath.size() >= 3 && IsAsciiLetter(localPath[1]) && localPath[2] == ':')
        localPath.erase(0, 1);
    return EfFileUrl;
}
