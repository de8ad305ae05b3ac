// libFuzzer target: arbitrary bytes as one playlist, checked by the real CheckPlaylist over the
// real platform layer, in a private copy of the example collection.
//
// The first byte chooses the case, the rest is the playlist:
//   byte % 9 == 0      an M3U playlist
//   byte % 9 == 1      a QPX playlist, header and all taken from the bytes
//   byte % 9 == 2..8   a QPX playlist whose valid header, version digit 0 to 6, comes first
//   byte / 9           the folder of the collection the playlist lies in (modulo their number)
//
// An input or output failure ends the check with the run's status for it (217). Each input is
// checked twice, and everything the run shows is checked against what a run may show:
//   - the status is 0 or a report's 1 to 8, never 217 (the playlist is readable, the output
//     goes to a file);
//   - the output is the progress line, then exactly "No errors" for 0, or exactly the report
//     of that status, whose line number lies within the playlist;
//   - an M3U playlist has no header and no blocks, so only statuses 2, 5 and 6 can end it;
//   - a line reported as "File not found" names no existing file as written, an M3U line
//     reported as "Unsupported file type" is an entry;
//   - both runs agree, so no state of one run leaks into the next;
//   - a third run in every-error mode finds the same first error, on the same line, with the
//     same status, and its further errors follow in line order, counted by its closing line;
//   - the music files stay as they were.
#include "checker/checker.h"
#include "checker/errors.h"
#include "checker/reader.h"
#include "files/filefacts.h"
#include "files/output.h"
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folders of the example collection, by the index the first byte gives.
const char* const Folders[] = {"", "ay", "tracker", "tracker/pt3", "tracker/stc", "ym"};
const size_t FolderCount = sizeof Folders / sizeof Folders[0];

const char QpxHeaderText[] = "ZX Spectrum Sound Chip Emulator Play List File v1.";
const char CtrlZ = 0x1A;

struct TSetting {
    std::string Tree;                        // the private copy of the collection
    std::string OutputFile;                  // standard output, read back after each run
    fs::path Start;                          // the fuzzer's working directory, which reads its corpus by
                                             // relative names: the checker moves to the playlist's folder
    std::map<std::string, uintmax_t> Sizes;  // the music files and their sizes
    uint64_t Runs = 0;
    ~TSetting() {
        std::error_code error;
        if (!Tree.empty()) fs::remove_all(Tree, error);
        if (!OutputFile.empty()) fs::remove(OutputFile, error);
    }
};
TSetting Setting;

[[noreturn]] void Fail(const std::string& what, const std::string& output) {
    std::fprintf(stderr, "\nqpxlint_fuzz: %s\n--- output:\n%s---\n", what.c_str(), output.c_str());
    std::abort();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write " + path, "");
}

std::map<std::string, uintmax_t> MusicSizes() {
    std::map<std::string, uintmax_t> sizes;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Setting.Tree)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind("fuzz.", 0) != 0) sizes[entry.path().string()] = entry.file_size();
    }
    return sizes;
}

// The lines of the playlist as the reader's rules cut them: LF, CR or CR LF ends a line,
// Ctrl-Z ends the playlist, a terminator at the very end makes no further line.
std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t at = 0; at < bytes.size() && bytes[at] != CtrlZ; ++at) {
        char c = bytes[at];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
            lines.push_back(line);
            line.clear();
            open = false;
        } else {
            line += c;
            open = true;
        }
    }
    if (open) lines.push_back(line);
    return lines;
}

bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') return false;
    return true;
}

// True when the line, as written, names an existing object that is not a folder.
bool NamesFileAsWritten(const std::string& line, const std::string& folder) {
    if (line.empty()) return false;
    std::string name = line;
    for (char& c : name)
        if (c == '\\') c = '/';
    fs::path path = name[0] == '/' ? fs::path(name) : fs::path(folder) / name;
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    return !error && fs::exists(status) && !fs::is_directory(status);
}

struct TRunOutcome {
    int Status;
    std::string Output;
};

TRunOutcome RunCheck(const std::string& path, bool isQpx, bool every = false) {
    // Made anew for each input, as each run makes them.
    TKeptListings listings;
    TFileFacts facts(listings);
    THints hints(listings);
    TChecker checker(facts, listings, hints);
    checker.Options.EveryError = checker.Options.KeepGoing = every;
    fs::resize_file(Setting.OutputFile, 0);
    TRunOutcome outcome{0, ""};
    const size_t slash = path.rfind('/');
    TPlaylistPlace place;
    place.FolderPath = path.substr(0, slash + 1);
    place.Name = path.substr(slash + 1);
    if (PlatformOpenFolder(FromWorkingFolder, place.FolderPath, place.Folder).Outcome != OcOk)
        Fail("cannot open " + place.FolderPath, "");
    static_cast<void>(CheckPlaylist(checker, place, isQpx));
    FinishOutput();
    // A playlist that could not be read, or output not written, ends the run with its own status.
    outcome.Status = checker.Tally.BrokenOff || OutputFailed() ? IoFailureStatus : checker.Tally.FirstFailureStatus;
    PlatformCloseFolder(place.Folder);
    outcome.Output = ReadAll(Setting.OutputFile);
    fs::current_path(Setting.Start);
    return outcome;
}

void CheckOutcome(const TRunOutcome& outcome, const std::string& path, bool isQpx, bool validHeader,
                  const std::string& playlist, const std::string& folder) {
    const std::string& output = outcome.Output;
    const std::string progress = "Analizing " + path + "...\n";
    if (output.compare(0, progress.size(), progress) != 0) Fail("no progress line first", output);
    const std::string rest = output.substr(progress.size());
    const int status = outcome.Status;
    if (status == 0) {
        if (rest != "No errors\n") Fail("status 0 without exactly \"No errors\"", output);
        return;
    }
    if (status < 1 || status > 8) Fail("status " + std::to_string(status), output);

    const std::string head = "Error in line ";
    const std::string tail = std::string(": ") + ErrorMessages[status - 1] + ".\nAnalizing is stopped.\n";
    if (rest.size() < head.size() + tail.size() + 1 || rest.compare(0, head.size(), head) != 0 ||
        rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0)
        Fail("not the report of status " + std::to_string(status), output);
    const std::string number = rest.substr(head.size(), rest.size() - head.size() - tail.size());
    if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos ||
        (number.size() > 1 && number[0] == '0'))
        Fail("line number \"" + number + "\"", output);
    const long long line = std::stoll(number);
    const std::vector<std::string> lines = LinesOf(playlist);
    if (line > static_cast<long long>(lines.size()) + 1) Fail("line beyond the playlist", output);

    if (!isQpx && status != 2 && status != 5 && status != 6) Fail("an M3U playlist with a QPX error", output);
    if (status == 2) {
        // Nothing after the header, after a global block's closing line, or at all (M3U).
        const bool lastLine = line == static_cast<long long>(lines.size());
        const bool fits = isQpx ? lastLine && line >= 1 && (line == 1 || lines[static_cast<size_t>(line - 1)] == ">")
                                : line == 0 && lines.empty();
        if (!fits) Fail("\"File has no records\" where records follow", output);
    }
    if (status == 1 && (validHeader || line > 1)) Fail("\"Not QPX-file\" after the header", output);
    if (status == 1 && (line == 0) != lines.empty()) Fail("\"Not QPX-file\" on the wrong line", output);
    if (status == 6 && !isQpx &&
        (line < 1 || line > static_cast<long long>(lines.size()) || lines[static_cast<size_t>(line - 1)].empty()))
        Fail("\"Unsupported file type\" for no entry", output);
    if (status == 5) {
        if (line < 1 || line > static_cast<long long>(lines.size()))
            Fail("\"File not found\" outside the playlist", output);
        const std::string& named = lines[static_cast<size_t>(line - 1)];
        // ANSI lines are converted before the lookup, so only ASCII lines compare as written.
        if (IsAscii(named) && NamesFileAsWritten(named, folder))
            Fail("\"File not found\" for an existing file: " + named, output);
    }
}

std::vector<std::string> OutputLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

// The line number of an every-error line "Error in line N: ..."; -1 for another line.
long long ErrorLineOf(const std::string& line) {
    const std::string head = "Error in line ";
    if (line.compare(0, head.size(), head) != 0) return -1;
    size_t colon = line.find(':', head.size());
    if (colon == std::string::npos) return -1;
    return std::stoll(line.substr(head.size(), colon - head.size()));
}

// The every-error run against the default run of the same playlist.
void CheckEveryOutcome(const TRunOutcome& every, const TRunOutcome& first) {
    const std::string& output = every.Output;
    if (every.Status != first.Status)
        Fail("every-error mode ends with status " + std::to_string(every.Status) + ", the default run with " +
                 std::to_string(first.Status),
             output);
    const std::vector<std::string> lines = OutputLines(output);
    const std::vector<std::string> firstLines = OutputLines(first.Output);
    if (first.Status == 0) {
        if (output != first.Output) Fail("every-error mode differs from a default run without errors", output);
        return;
    }
    if (lines.size() < 3 || firstLines.size() != 3 || lines[0] != firstLines[0] || lines[1] != firstLines[1])
        Fail("every-error mode's first error is not the default report:\n" + first.Output, output);
    long long previous = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        long long line = ErrorLineOf(lines[i]);
        if (line < 0) Fail("not an error line in every-error mode: " + lines[i], output);
        if (line < previous) Fail("every-error mode's errors out of line order", output);
        previous = line;
    }
    if (lines.back() != "Errors found: " + std::to_string(lines.size() - 2))
        Fail("every-error mode's closing line does not count its errors", output);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setting.Start = fs::current_path();
    const char* examples = std::getenv("QPXLINT_FUZZ_EXAMPLES");
    fs::path source = examples != nullptr && *examples != '\0' ? examples : QPXLINT_EXAMPLES;
    std::random_device seed;
    fs::path tree = fs::temp_directory_path() / ("qpxlint-fuzz-" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(tree);
    fs::copy(source, tree, fs::copy_options::recursive);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree))
        if (entry.is_regular_file()) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".qpx" || extension == ".m3u" || extension == ".M3U") fs::remove(entry.path());
        }
    // A few more kinds of entry than the collection has.
    Setting.Tree = fs::canonical(tree).string();
    WriteAll(Setting.Tree + "/notes.txt", "not music\n");
    WriteAll(Setting.Tree + "/empty.pt3", "");
    WriteAll(Setting.Tree + "/\xE9t\xE9.pt3", std::string(300, 'x'));
    WriteAll(Setting.Tree + "/tracker/Mixed.Case.Pt3", std::string(77, 'x'));
    fs::create_directories(Setting.Tree + "/folder.pt3");
    Setting.Sizes = MusicSizes();

    Setting.OutputFile = Setting.Tree + ".out";
    WriteAll(Setting.OutputFile, "");
    if (std::freopen(Setting.OutputFile.c_str(), "a", stdout) == nullptr) Fail("cannot redirect the output", "");
    StartOutput();
    WriteLine("probe");
    FinishOutput();
    if (ReadAll(Setting.OutputFile) != "probe\n") Fail("the output does not reach the output file", "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return -1;
    const unsigned selector = data[0];
    const unsigned kind = selector % 9;
    const std::string folder =
        Setting.Tree + (*Folders[selector / 9 % FolderCount] ? "/" : "") + Folders[selector / 9 % FolderCount];
    const bool isQpx = kind != 0;
    const bool validHeader = kind >= 2;
    std::string playlist;
    if (validHeader) playlist = QpxHeaderText + std::string(1, static_cast<char>('0' + kind - 2)) + "\r\n";
    playlist.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path = folder + (isQpx ? "/fuzz.qpx" : "/fuzz.m3u");
    WriteAll(path, playlist);

    TRunOutcome first = RunCheck(path, isQpx);
    CheckOutcome(first, path, isQpx, validHeader, playlist, folder);
    TRunOutcome second = RunCheck(path, isQpx);
    if (second.Status != first.Status || second.Output != first.Output)
        Fail("a second run differs (status " + std::to_string(second.Status) + "):\n" + second.Output, first.Output);
    CheckEveryOutcome(RunCheck(path, isQpx, true), first);
    fs::remove(path);

    if (++Setting.Runs % 64 == 0 && MusicSizes() != Setting.Sizes) Fail("a music file changed", "");
    return 0;
}
