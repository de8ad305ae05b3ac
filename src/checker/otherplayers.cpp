/*
 * Sorts single M3U lines into kinds and judges whether bytes are UTF-8 by plain scans, keeping no
 * state between calls. EntryFormOf splits an entry at its scheme and passes the path of a local
 * file URL through PercentDecoded, which finds escapes by the same test as HoldsPercentEscape.
 * IsCommonExtinf does not look at the directive's name, so IsExtinfLine must have accepted the
 * line first.
 */
#include "otherplayers.h"

#include "../files/asciitext.h"
#include "../files/paths.h"
#include "../files/utf8text.h"
#include "../platform/platform.h"

namespace {

bool IsEscapeAt(const std::string& text, size_t at) {
    // The size test comes before the digits are read: a '%' among the last two bytes is no escape.
    return text[at] == '%' && at + 2 < text.size() && HexDigitValue(text[at + 1]) >= 0 &&
           HexDigitValue(text[at + 2]) >= 0;
}

const char ExtinfName[] = "#EXTINF";
const size_t ExtinfLength = sizeof ExtinfName - 1;

// The end of the digits from `at`.
size_t DigitsEnd(const std::string& line, size_t at) {
    while (at < line.size() && IsAsciiDigit(line[at])) ++at;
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
            decoded += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            // With the loop's own step this passes all three bytes. Decoded bytes are not scanned
            // again: "%2541" gives "%41", not "A".
            i += 2;
            continue;
        }
        decoded += text[i];
    }
    return decoded;
}

bool LooksLikeUtf8(const char* bytes, size_t size) {
    bool nonAscii = false;
    for (size_t at = 0; at < size;) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        nonAscii = true;
        uint32_t codePoint = 0;
        const size_t length = Utf8CharacterAt(bytes, size, at, codePoint);
        // A character cut by the window: what is there is valid.
        if (length == 0) return IsCutUtf8Character(bytes, size, at);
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
    // Past the colon, which stands here in any accepted line longer than the name.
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
    // Seconds that reach the end of what was kept fail even when commaLeftOut is set.
    if (at == line.size()) return false;
    if (line[at] == ',') return true;
    // Attributes follow a space and run up to a comma; they may hold anything else.
    return line[at] == ' ' && (line.find(',', at) != std::string::npos || commaLeftOut);
}

TEntryForm EntryFormOf(const std::string& line, std::string& localPath) {
    size_t scheme = 0;
    while (scheme < line.size() && IsAsciiLetter(line[scheme])) ++scheme;
    // `scheme` is at most the line's size, so compare cannot throw; a shorter remainder is simply
    // unequal.
    if (scheme < 2 || line.compare(scheme, 3, "://") != 0) return EfName;
    if (AsciiLower(line.substr(0, scheme)) != "file") return EfNetwork;
    std::string rest = line.substr(scheme + 3);
    const std::string localhost = "localhost/";
    // Erases one character less than the match to keep the slash: "localhost/a" becomes "/a".
    if (AsciiLower(rest.substr(0, localhost.size())) == localhost) rest.erase(0, localhost.size() - 1);
    // A host of its own: another machine's file. An empty rest names no file at all.
    if (!rest.empty() && rest[0] != '/') return EfNetwork;
    localPath = PercentDecoded(rest);
    // Tested after decoding, so "/C%3A/x" also becomes "C:/x".
    if (PlatformHasDrives && localPath.size() >= 3 && IsAsciiLetter(localPath[1]) && localPath[2] == ':')
        localPath.erase(0, 1);
    return EfFileUrl;
}
