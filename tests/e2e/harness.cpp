/*
 * Supplies the file trees and the expected text that the tests compare with a run of the program.
 * The target and the emulator, each a compile-time default that an environment variable may
 * override, decide line endings, separators, path form, system messages and sort order. Expected
 * text is joined by Lines, which also converts it to the target's bytes, so the banner, progress
 * and report builders all pass through it. Trees are made under a fresh folder from
 * MakeTempFolder, filled by WriteFile and its relatives, and taken down by RemoveTree.
 */
#include "harness.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A compile definition, overridden by the environment variable of the same name.
std::string Setting(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A variable set to an empty string counts as unset and takes the fallback.
    return value != nullptr && *value != '\0' ? value : fallback;
}

bool UnderWine() {
    std::string emulator = Setting("QPXLINT_EMULATOR", QPXLINT_EMULATOR);
    return emulator.find("wine") != std::string::npos;
}

const char* LineEnding() {
    return TargetIsWindows() ? "\r\n" : "\n";
}

char Separator() {
    return TargetIsWindows() ? '\\' : '/';
}

// The code points of a UTF-8 string; a byte that starts no valid sequence stands for U+FFFD.
std::vector<char32_t> CodePoints(const std::string& text) {
    std::vector<char32_t> points;
    for (size_t at = 0; at < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[at]);
        // Bytes 0x80 to 0xC1 get length 0: they are continuation bytes, or leads that could only
        // begin an overlong form.
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && at + length <= text.size();
        for (size_t i = 1; valid && i < length; ++i) {
            unsigned char next = static_cast<unsigned char>(text[at + i]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(valid ? point : U'\uFFFD');
        // After a bad sequence only the lead is passed over, so the bytes behind it are decoded
        // afresh: "\xC3(" gives U+FFFD and then '('.
        at += valid ? length : 1;
    }
    return points;
}

// Windows-1252 for what it can show, '?' for the rest.
std::string Windows1252(const std::string& utf8) {
    // The characters of the bytes 0x80 to 0x9F; 0 where the code page has none.
    static const char16_t High[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    std::string bytes;
    for (char32_t point : CodePoints(utf8)) {
        // In these two ranges the code page's byte equals the code point.
        if (point < 0x80 || (point >= 0xA0 && point <= 0xFF)) {
            bytes += static_cast<char>(point);
            continue;
        }
        const char16_t* found = std::find(std::begin(High), std::end(High), static_cast<char16_t>(point));
        // The table index gives the byte: U+0160 stands at index 10 and becomes 0x8A. The search
        // used a value cut to 16 bits, so the upper bound is needed: U+120AC would otherwise match
        // the entry of U+20AC.
        bytes +=
            point > 0 && point <= 0xFFFF && found != std::end(High) ? static_cast<char>(0x80 + (found - High)) : '?';
    }
    return bytes;
}

// Simple upper-casing of the letters the tests use in names: ASCII, Latin-1 and Cyrillic.
char32_t UpperCased(char32_t c) {
    // Upper case lies 0x20 below in all three ranges; 0xF7 is the division sign, which has no
    // case.
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    // The capital of U+00FF lies outside Latin-1, so no fixed distance serves it.
    if (c == 0xFF) return 0x178;
    return c;
}

char AsciiUpperByte(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Orders by upper-cased bytes, then by length, then by the raw bytes, so "A" comes before "a" and
// names differing only in case still have a fixed order. Bytes compare as unsigned, which puts
// non-ASCII names after ASCII ones.
bool PosixWalkBefore(const std::string& a, const std::string& b) {
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = static_cast<unsigned char>(AsciiUpperByte(a[i]));
        unsigned char y = static_cast<unsigned char>(AsciiUpperByte(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool WindowsWalkBefore(const std::string& a, const std::string& b) {
    std::vector<char32_t> x = CodePoints(a);
    std::vector<char32_t> y = CodePoints(b);
    for (char32_t& c : x) c = UpperCased(c);
    for (char32_t& c : y) c = UpperCased(c);
    return x < y;
}

}  // namespace

bool TargetIsWindows() {
    // Read once, at the first call; changing the variable later in the same process has no effect.
    static const bool windows = Setting("QPXLINT_TARGET", QPXLINT_TARGET) == "windows";
    return windows;
}

std::string TargetPath(const std::string& hostPath) {
    if (!TargetIsWindows()) return hostPath;
    std::string path = hostPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    // Only an absolute path gets the drive: "/tmp/x" becomes "Z:\tmp\x", while "a/b" becomes just
    // "a\b".
    return !path.empty() && path[0] == '\\' ? "Z:" + path : path;
}

std::string MissingText(TMissing kind) {
    if (!TargetIsWindows()) return "No such file or directory\n";
    bool name = kind == MsName;
    if (UnderWine()) return name ? "File not found.\r\n" : "Path not found.\r\n";
    return name ? "The system cannot find the file specified.\r\n" : "The system cannot find the path specified.\r\n";
}

std::vector<std::string> InWalkOrder(std::vector<std::string> names) {
    // On Windows names differing only in case compare equal, and the stable sort leaves them in
    // the order given.
    std::stable_sort(names.begin(), names.end(), TargetIsWindows() ? WindowsWalkBefore : PosixWalkBefore);
    return names;
}

std::string MakeTempFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("qpxlint-test-" + std::to_string(random()));
        std::error_code error;
        // create_directory returns true only for a folder it has just made, so a name already
        // taken leads to another attempt. The canonical form resolves links in the temporary path,
        // so expected paths are built from the real one.
        if (fs::create_directory(candidate, error)) return fs::canonical(candidate).string();
    }
    throw std::runtime_error("cannot make a temporary folder");
}

// Errors from the file system calls go into error codes rather than exceptions, since TTempTree's
// destructor calls this.
void RemoveTree(const std::string& root) {
    std::error_code error;
    // Tests may leave folders without permissions; give them back so the tree can go.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        // Rights are restored while the iterator stands on a folder, before the increment tries to
        // enter it. Links are left out because fs::permissions follows them and would change a
        // target that may lie outside the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // The iterator yields only what is below the root, so the root is handled separately.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(root, error);
}

void MakeFolder(const std::string& root, const std::string& relative) {
    fs::create_directories(fs::path(root) / relative);
}

void WriteFile(const std::string& root, const std::string& relative, const std::string& bytes) {
    fs::path path = fs::path(root) / relative;
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    // Binary mode keeps "\r\n" and Ctrl-Z exactly as given; truncation lets a test reuse a name
    // for new content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, as the stream stays in its failed state through the write.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteSized(const std::string& root, const std::string& relative, size_t size) {
    WriteFile(root, relative, std::string(size, '\x55'));
}

std::string Lines(std::initializer_list<std::string> lines) {
    // The explicit vector selects the other overload; passing `lines` itself would call this
    // function again without end.
    return Lines(std::vector<std::string>(lines));
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + LineEnding();
    // Conversion comes last, over the joined text; line endings are ASCII and pass unchanged.
    return TargetIsWindows() ? Windows1252(text) : text;
}

std::string Banner() {
    return Lines({"Playlist Files Checker", "Supported QPX (v1.0-1.6) and M3U (only filenames)", ""});
}

std::string Shown(const std::string& root, const std::string& relative) {
    std::string path = TargetPath(root) + Separator() + relative;
    for (char& c : path)
        if (c == '/' || c == '\\') c = Separator();
    return path;
}

std::string Progress(const std::string& root, const std::string& relative) {
    return Lines({"Analizing " + Shown(root, relative) + "..."});
}

std::string Report(int line, const std::string& message) {
    // The full stop is added here, so messages are given without one.
    return Lines({"Error in line " + std::to_string(line) + ": " + message + ".", "Analizing is stopped."});
}

std::string QpxHeader(char version) {
    // The std::string makes `+` append the character; on a bare literal it would move the pointer.
    return std::string("ZX Spectrum Sound Chip Emulator Play List File v1.") + version;
}

const TErrorKind NotQpx{"Not QPX-file", 1};
const TErrorKind NoRecords{"File has no records: nothing to check", 2};
const TErrorKind UnknownKeyword{"Unrecognized keyword", 3};
const TErrorKind BadParameter{"Unrecognized parameter", 4};
const TErrorKind FileNotFound{"File not found", 5};
const TErrorKind UnsupportedType{"Unsupported file type", 6};
const TErrorKind BadTsLink{"Strange TS-link (offsets and sizes)", 7};
const TErrorKind BadSize{"Strange offset+size", 8};

std::string Outcome(int line, const TErrorKind* kind) {
    // With a null kind, `line` is ignored.
    return kind == nullptr ? Lines({"No errors"}) : Report(line, kind->Message);
}

std::string Printable(const std::string& bytes, size_t limit) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped too, as \x5C, so a \x in the result always marks an escaped
        // byte.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += Hex[c >> 4];
            text += Hex[c & 15];
        }
    }
    // The limit counts input bytes, not the longer escaped text, and the figure shown is the whole
    // size: 130 bytes at limit 120 end in "... (130 bytes)".
    if (bytes.size() > limit) text += "... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

void ShareWithEveryone(const std::string& root) {
    const fs::perms reading = fs::perms::group_read | fs::perms::others_read;
    const fs::perms searching = fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(root, reading | searching, fs::perm_options::add);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // Changing a link's permissions would reach through to its target, perhaps outside the
        // tree.
        if (entry.is_symlink()) continue;
        // Rights are only added, so those already there remain; plain files get no execute right.
        fs::permissions(entry.path(), entry.is_directory() ? reading | searching : reading, fs::perm_options::add);
    }
}
