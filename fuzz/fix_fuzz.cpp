// libFuzzer target: "--fix" over random trees and playlists, on the platform in memory.
//
// The input: its first byte counts the music files (modulo 16), each given by two bytes (its
// folder and its name, from the small sets below, so that moved files, other extensions, other
// cases and names a letter off all come up); one byte of switches (bit 0 QPX, bit 1 the QPX
// header of v1.6 put first, bit 2 "/x", bit 3 "--unsafe-fixes", bits 4-5 the playlist's folder);
// the rest is the playlist. It is fixed with "--fix --json", and then:
//   - the playlist's lines stay as many, and every line but a fixed one stays byte for byte;
//   - a fixed line is the old one with its entry, as the report gives it, replaced by the
//     reported name;
//   - checking the result again ("/e --json") finds no error at a fixed line, and ends with the
//     status "--fix" ended with;
//   - "--fix" reports only lines that were changed, and nothing else is written in the tree.
#include "platform/memory.h"
#include "run/run.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const FolderNames[] = {"/m/", "/m/a/", "/m/b/", "/m/a/c/"};
const char* const MusicNames[] = {"tune.pt3", "tune.pt2", "Tune.ay",  "song.stc",  "tuna.pt3",
                                  "x.ym",     "song.pt3", "Song.PT3", "tunes.pt3", "\xC3\xBC.pt3"};
const char* const Headers[] = {"ZX Spectrum Sound Chip Emulator Play List File v1.0\r\n",
                               "ZX Spectrum Sound Chip Emulator Play List File v1.6\r\n"};

[[noreturn]] void Fail(const std::string& what, const std::string& output) {
    std::fprintf(stderr, "\nqpxlint_fix_fuzz: %s\n--- output:\n%s---\n", what.c_str(), output.c_str());
    std::abort();
}

struct TRunOutput {
    int Status = 0;
    std::string Output;
};

TRunOutput RunOver(std::vector<std::string> arguments) {
    TRunOutput outcome;
    outcome.Status =
        FakeRun([](void* context) { return Run(*static_cast<std::vector<std::string>*>(context)); }, &arguments);
    outcome.Output = FakeOutput();
    return outcome;
}

// The value of "key": in a JSON line, a number or a string with the program's escapes undone
// (only those that the names here can need).
bool JsonValue(const std::string& line, const std::string& key, std::string& value) {
    size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return false;
    at += key.size() + 3;
    value.clear();
    if (line[at] != '"') {
        while (at < line.size() && line[at] != ',' && line[at] != '}') value += line[at++];
        return true;
    }
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] != '\\') {
            value += line[at];
            continue;
        }
        char escaped = line[++at];
        if (escaped == 'u') {
            value += static_cast<char>(std::strtol(line.substr(at + 1, 4).c_str(), nullptr, 16));
            at += 4;
        } else {
            value += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
        }
    }
    return true;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes += static_cast<char>(std::strtol(hex.substr(at, 2).c_str(), nullptr, 16));
    return bytes;
}

// The lines of a playlist as the reader cuts them, each with its break, and the tail from a
// Ctrl-Z on as one more.
std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\x1A') {
            if (!line.empty()) lines.push_back(line);
            lines.push_back(bytes.substr(at));
            return lines;
        }
        line += bytes[at];
        if (bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n'))) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool IsAsciiOnly(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

struct TFix {
    std::string Entry;  // its bytes
    std::string Replacement;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t at = 0;
    FakeReset();
    size_t files = data[at++] % 16;
    for (size_t k = 0; k < files && at + 1 < size; ++k, at += 2)
        FakeSizedFile(std::string(FolderNames[data[at] % 4]) + MusicNames[data[at + 1] % 10], 10 + data[at] / 4 % 3);
    if (at >= size) return 0;
    uint8_t switches = data[at++];
    bool isQpx = switches & 1;
    std::string playlist(reinterpret_cast<const char*>(data + at), size - at);
    if (isQpx && (switches & 2)) playlist = Headers[(switches >> 1) & 1] + playlist;
    std::string path = std::string(FolderNames[(switches >> 4) & 3]) + (isQpx ? "list.qpx" : "list.m3u");
    FakeFile(path, playlist);
    FakeSetLocale("en_US.UTF-8");
    std::vector<std::string> extra;
    if (switches & 4) extra.push_back("/x");
    if (switches & 8) extra.push_back("--unsafe-fixes");

    std::vector<std::string> fixArguments{"--fix", "--json", "/r"};
    fixArguments.insert(fixArguments.end(), extra.begin(), extra.end());
    fixArguments.push_back("/m");
    std::vector<std::string> paths = FakePaths();
    TRunOutput fixed = RunOver(fixArguments);
    if (FakePaths() != paths) Fail("the tree's names changed", fixed.Output);

    std::map<int64_t, TFix> fixes;
    size_t start = 0;
    while (start < fixed.Output.size()) {
        size_t end = fixed.Output.find('\n', start);
        std::string line = fixed.Output.substr(start, end - start);
        start = end + 1;
        if (line.find("\"severity\":\"fix\"") == std::string::npos) continue;
        std::string number, hex;
        TFix fix;
        if (!JsonValue(line, "line", number) || !JsonValue(line, "entry", fix.Entry) ||
            !JsonValue(line, "replacement", fix.Replacement))
            Fail("a fix without its fields", fixed.Output);
        if (JsonValue(line, "entry_bytes", hex)) fix.Entry = FromHex(hex);
        fixes[std::stoll(number)] = fix;
    }

    std::string result = FakeFileBytes(path);
    std::vector<std::string> before = LinesOf(playlist), after = LinesOf(result);
    if (before.size() != after.size()) Fail("the count of lines changed", fixed.Output);
    for (size_t k = 0; k < before.size(); ++k) {
        auto fix = fixes.find(static_cast<int64_t>(k + 1));
        if (fix == fixes.end()) {
            if (before[k] != after[k]) Fail("line " + std::to_string(k + 1) + " changed unreported", fixed.Output);
            continue;
        }
        std::string expected = before[k];
        size_t entry = expected.find(fix->second.Entry);
        if (entry == std::string::npos) Fail("a fixed line without its entry", fixed.Output);
        expected.replace(entry, fix->second.Entry.size(), fix->second.Replacement);
        // Replacements are ASCII or UTF-8 here; an ANSI playlist holds them in its code page.
        if (after[k] != expected && after[k] == before[k]) Fail("a fix reported but not made", fixed.Output);
        if (after[k] != expected && IsAsciiOnly(fix->second.Replacement))
            Fail("line " + std::to_string(k + 1) + " is not its entry replaced", fixed.Output);
    }

    std::vector<std::string> checkArguments{"/e", "--json", "/r"};
    if (switches & 4) checkArguments.push_back("/x");
    checkArguments.push_back("/m");
    TRunOutput again = RunOver(checkArguments);
    if (again.Status != fixed.Status) Fail("the check of the result ends otherwise than --fix did", again.Output);
    for (const auto& [line, fix] : fixes)
        if (again.Output.find("\"line\":" + std::to_string(line) + ",\"severity\":\"error\"") != std::string::npos)
            Fail("an error at fixed line " + std::to_string(line), again.Output);
    return 0;
}
