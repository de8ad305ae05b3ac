#include "codepages.h"

#include "../platform/platform.h"
#include "utf8text.h"

#include <cstdint>
#include <cstring>

namespace {

struct TLanguagePage {
    const char* Language;
    int Page;
};

const TLanguagePage LanguagePages[] = {
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"kk", 1251}, {"ky", 1251}, {"tt", 1251},
    {"mn", 1251}, {"pl", 1250}, {"cs", 1250}, {"sk", 1250}, {"hu", 1250}, {"sl", 1250}, {"hr", 1250}, {"ro", 1250},
    {"sq", 1250}, {"bs", 1250}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"he", 1255}, {"ar", 1256}, {"fa", 1256},
    {"ur", 1256}, {"lt", 1257}, {"lv", 1257}, {"et", 1257}, {"vi", 1258}, {"th", 874},  {"ja", 932},  {"ko", 949},
};

const int FallbackPage = 1252;

// Windows's single- and double-byte ANSI pages, then the DOS pages of the same languages, as
// playlists written by Windows and DOS programs hold them. glibc's iconv knows every one by
// the name "CP" and the number, as Windows does by the number.
const int ReadablePages[] = {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 437,
                             737, 775, 850, 852, 855, 857,  860,  861,  862,  863,  864,  865,  866,  869};

// Windows fills the holes of its ANSI code pages with the C1 controls (0x81 becomes U+0081);
// none of those pages defines a C1 control as a character of its own, so one in the result
// stands for a byte the page leaves undefined.
void ReplaceC1Controls(std::string& utf8) {
    for (size_t at = 0; at + 1 < utf8.size(); ++at) {
        unsigned char lead = static_cast<unsigned char>(utf8[at]);
        unsigned char next = static_cast<unsigned char>(utf8[at + 1]);
        // UTF-8 writes U+0080 to U+009F as C2 80 to C2 9F, and C2 is never a continuation byte, so
        // a match starts a character.
        if (lead == 0xC2 && next >= 0x80 && next <= 0x9F) {
            utf8.replace(at, 2, "\xEF\xBF\xBD");
            // The replacement has three bytes: this and the loop's own step pass all of it.
            at += 2;
        }
    }
}

}  // namespace

// Eight bytes at a time: every line of an M3U playlist is asked about.
bool IsAscii(std::string_view text) {
    const uint64_t High = 0x8080808080808080ull;
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        // Copied because the text may start at an unaligned address.
        std::memcpy(&word, text.data() + at, 8);
        if ((word & High) != 0) return false;
    }
    for (; at < text.size(); ++at)
        if (static_cast<unsigned char>(text[at]) >= 0x80) return false;
    return true;
}

const char ReadableCodePages[] =
    "874, 932, 936, 949, 950, 1250-1258 or the DOS pages 437, 737, 775, 850, 852, 855, 857, 860-866, 869";

bool CanReadCodePage(int page) {
    bool listed = false;
    for (int readable : ReadablePages) listed = listed || readable == page;
    std::string unused;
    return listed && PlatformDecode(page, std::string(), unused);
}

int CodePageOfLocale(const std::string& locale) {
    if (locale.empty()) return FallbackPage;
    std::string language = locale.substr(0, locale.find_first_of("_.@"));
    std::string territory;
    size_t underscore = locale.find('_');
    // For "zh_TW.UTF-8" the underscore is at 2 and the dot at 5, which leaves two characters,
    // "TW". With no dot or modifier the huge length is cut at the string's end.
    if (underscore != std::string::npos && underscore == language.size())
        territory = locale.substr(underscore + 1, locale.find_first_of(".@", underscore) - underscore - 1);
    if (language == "sr") return locale.find("@latin") != std::string::npos ? 1250 : 1251;
    if (language == "zh") {
        if (territory == "CN" || territory == "SG") return 936;
        if (territory == "TW" || territory == "HK") return 950;
        return FallbackPage;
    }
    for (const TLanguagePage& row : LanguagePages)
        if (language == row.Language) return row.Page;
    return FallbackPage;
}

int AnsiCodePage(TAnsiPage& page) {
    if (page.Chosen == 0) {
        page.Chosen = PlatformAnsiCodePage();
        if (page.Chosen == 0) page.Chosen = CodePageOfLocale(PlatformLocaleName());
    }
    return page.Chosen;
}

void AnsiToUtf8(TAnsiPage& page, std::string_view bytes, std::string& utf8) {
    if (IsAscii(bytes)) {
        utf8.assign(bytes);
        return;
    }
    const std::string text(bytes);
    int chosen = AnsiCodePage(page);
    if (!page.Decodes || !PlatformDecode(chosen, text, utf8)) {
        page.Decodes = false;
        if (!PlatformDecode(FallbackPage, text, utf8)) {
            utf8 = text;
            return;
        }
    }
    ReplaceC1Controls(utf8);
}

namespace {

// One character of UTF-8, nothing more, and none that stands for bytes the page left undefined.
bool IsOneCharacter(const std::string& text) {
    uint32_t point = 0;
    size_t length = Utf8CharacterAt(text.data(), text.size(), 0, point);
    return length > 0 && length == text.size() && point != 0xFFFD;
}

void MakePairs(TAnsiPage& page, TAnsiEncoder& encoder) {
    encoder.PairsMade = true;
    std::string pair(2, '\0'), text;
    for (size_t lead = 0x81; lead <= 0xFE; ++lead) {
        if (IsOneCharacter(encoder.ByteText[lead - 0x80])) continue;
        pair[0] = static_cast<char>(lead);
        for (size_t trail = 0x40; trail <= 0xFE; ++trail) {
            pair[1] = static_cast<char>(trail);
            AnsiToUtf8(page, pair, text);
            if (IsOneCharacter(text)) encoder.PairOf.emplace(text, pair);
        }
    }
}

}  // namespace

bool Utf8ToAnsi(TAnsiPage& page, TAnsiEncoder& encoder, const std::string& utf8, std::string& bytes) {
    if (IsAscii(utf8)) {
        bytes = utf8;
        return true;
    }
    int chosen = AnsiCodePage(page);
    if (encoder.Page != chosen || encoder.ByteText.empty()) {
        encoder = TAnsiEncoder{};
        encoder.Page = chosen;
        encoder.ByteText.assign(128, std::string());
        for (size_t byte = 0; byte < 128; ++byte)
            AnsiToUtf8(page, std::string(1, static_cast<char>(0x80 + byte)), encoder.ByteText[byte]);
    }
    bytes.clear();
    for (size_t at = 0; at < utf8.size();) {
        uint32_t point = 0;
        size_t length = Utf8CharacterAt(utf8.data(), utf8.size(), at, point);
        if (length == 0 || point == 0xFFFD) return false;
        if (length == 1) {
            bytes += utf8[at];
        } else {
            std::string_view character(utf8.data() + at, length);
            size_t byte = 0;
            while (byte < 128 && encoder.ByteText[byte] != character) ++byte;
            if (byte < 128) {
                bytes += static_cast<char>(0x80 + byte);
            } else {
                if (!encoder.PairsMade) MakePairs(page, encoder);
                auto pair = encoder.PairOf.find(character);
                if (pair == encoder.PairOf.end()) return false;
                bytes += pair->second;
            }
        }
        at += length;
    }
    // A page of two-byte characters reads a lone byte otherwise than in a pair: what counts is
    // that the bytes read back as the name.
    std::string check;
    AnsiToUtf8(page, bytes, check);
    return check == utf8;
}
