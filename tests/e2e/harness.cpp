#include "harness.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const char LineEnding[] = "\n";
const char Separator = '/';

}  // namespace

std::string MakeTempFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("qpxlint-test-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(candidate, error)) return fs::canonical(candidate).string();
    }
    throw std::runtime_error("cannot make a temporary folder");
}

void RemoveTree(const std::string& root) {
    std::error_code error;
    // Tests may leave folders without permissions; give them back so the tree can go.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(root, error);
}

void MakeFolder(const std::string& root, const std::string& relative) {
    fs::create_directories(fs::path(root) / relative);
}

void WriteFile(const std::string& root, const std::string& relative, const std::string& bytes) {
    fs::path path = fs::path(root) / relative;
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteSized(const std::string& root, const std::string& relative, size_t size) {
    WriteFile(root, relative, std::string(size, '\x55'));
}

std::string Lines(std::initializer_list<std::string> lines) {
    return Lines(std::vector<std::string>(lines));
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + LineEnding;
    return text;
}

std::string Banner() {
    return Lines({"Playlist Files Checker", "Supported QPX (v1.0-1.6) and M3U (only filenames)", ""});
}

std::string Shown(const std::string& root, const std::string& relative) {
    std::string path = root + Separator + relative;
    for (char& c : path)
        if (c == '/' || c == '\\') c = Separator;
    return path;
}

std::string Progress(const std::string& root, const std::string& relative) {
    return Lines({"Analizing " + Shown(root, relative) + "..."});
}

std::string Report(int line, const std::string& message) {
    return Lines({"Error in line " + std::to_string(line) + ": " + message + ".", "Analizing is stopped."});
}

std::string QpxHeader(char version) {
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
    return kind == nullptr ? Lines({"No errors"}) : Report(line, kind->Message);
}

std::string Printable(const std::string& bytes, size_t limit) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += Hex[c >> 4];
            text += Hex[c & 15];
        }
    }
    if (bytes.size() > limit) text += "... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

void ShareWithEveryone(const std::string& root) {
    const fs::perms reading = fs::perms::group_read | fs::perms::others_read;
    const fs::perms searching = fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(root, reading | searching, fs::perm_options::add);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_symlink()) continue;
        fs::permissions(entry.path(), entry.is_directory() ? reading | searching : reading, fs::perm_options::add);
    }
}
