// The platform layer on POSIX systems (Linux first; macOS builds it too).
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

const char PlatformSeparator = '/';
const bool PlatformColonSplits = false;
const bool PlatformHasDrives = false;

namespace {

// Playlists are written where '\' separates folders; POSIX only knows '/'.
std::string SystemName(const std::string& name) {
    std::string result = name;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

bool HoldsNul(const std::string& name) {
    return name.find('\0') != std::string::npos;
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

// The walk's order: ASCII upper-cased names byte by byte, ties by the plain bytes.
bool ComesBefore(const std::string& a, const std::string& b) {
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = static_cast<unsigned char>(UpperAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(UpperAscii(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// One UTF-8 character, so that '?' takes a whole letter as a Windows search does.
size_t CharacterLength(const std::string& s, size_t at) {
    size_t length = 1;
    while (at + length < s.size() && (static_cast<unsigned char>(s[at + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

bool MatchesMask(const std::string& name, size_t n, const std::string& mask, size_t m) {
    while (m < mask.size()) {
        char c = mask[m];
        if (c == '*') {
            while (m < mask.size() && mask[m] == '*') ++m;
            if (m == mask.size()) return true;
            for (size_t at = n; at <= name.size(); ++at)
                if (MatchesMask(name, at, mask, m)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        if (c == '?') {
            n += CharacterLength(name, n);
        } else {
            if (UpperAscii(c) != UpperAscii(name[n])) return false;
            ++n;
        }
        ++m;
    }
    return n == name.size();
}

bool MatchesMask(const std::string& name, const std::string& mask) {
    return mask == "*.*" || mask == "*" || MatchesMask(name, 0, mask, 0);
}

// --- Case-folded lookup ---

// The last folder read for a folded lookup: names of one folder are usually asked together.
struct TListingCache {
    std::string Folder;
    std::vector<std::string> Names;
    bool Valid = false;
};
TListingCache FoldedListing;

const std::vector<std::string>* NamesOf(const std::string& folder) {
    if (FoldedListing.Valid && FoldedListing.Folder == folder) return &FoldedListing.Names;
    FoldedListing.Valid = false;
    FoldedListing.Names.clear();
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return nullptr;
    while (dirent* entry = readdir(dir)) FoldedListing.Names.emplace_back(entry->d_name);
    closedir(dir);
    FoldedListing.Folder = folder;
    FoldedListing.Valid = true;
    return &FoldedListing.Names;
}

// Resolves `name` component by component, each matching a directory entry under ASCII case
// folding: the exact spelling when it exists, else the first folded match in the walk's order.
bool FoldedPath(const std::string& name, std::string& resolved) {
    if (name.size() > PATH_MAX) return false;
    resolved = name[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (!part.empty()) {
            if (part != "." && part != "..") {
                const std::vector<std::string>* names = NamesOf(resolved.empty() ? "." : resolved);
                if (names == nullptr) return false;
                const std::string* best = nullptr;
                for (const std::string& candidate : *names) {
                    if (!EqualFolded(candidate, part)) continue;
                    if (candidate == part) {
                        best = &candidate;
                        break;
                    }
                    if (best == nullptr || ComesBefore(candidate, *best)) best = &candidate;
                }
                if (best == nullptr) return false;
                part = *best;
            }
            if (!resolved.empty() && resolved.back() != '/') resolved += '/';
            resolved += part;
        }
        start = end + 1;
    }
    if (!resolved.empty() && resolved.back() != '/' && name.back() == '/') resolved += '/';
    return !resolved.empty();
}

TFileFacts FactsOf(const struct stat& info) {
    bool isFolder = S_ISDIR(info.st_mode);
    return TFileFacts{true, isFolder, isFolder ? 0 : static_cast<int64_t>(info.st_size)};
}

const TFileFacts NoFile{false, false, -1};

// --- Code pages ---

// The ANSI code page Windows would pick for the locale's language (and territory).
const char* AnsiCodePageName() {
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale == nullptr) return "CP1252";
    std::string text = locale;
    std::string language = text.substr(0, text.find_first_of("_.@"));
    std::string territory;
    size_t underscore = text.find('_');
    if (underscore != std::string::npos && underscore == language.size())
        territory = text.substr(underscore + 1, text.find_first_of(".@", underscore) - underscore - 1);
    bool latinScript = text.find("@latin") != std::string::npos;

    struct TLanguagePage {
        const char* Language;
        const char* Page;
    };
    static const TLanguagePage Pages[] = {
        {"ru", "CP1251"}, {"uk", "CP1251"}, {"be", "CP1251"}, {"bg", "CP1251"}, {"mk", "CP1251"},
        {"kk", "CP1251"}, {"ky", "CP1251"}, {"tt", "CP1251"}, {"mn", "CP1251"},
        {"pl", "CP1250"}, {"cs", "CP1250"}, {"sk", "CP1250"}, {"hu", "CP1250"}, {"sl", "CP1250"},
        {"hr", "CP1250"}, {"ro", "CP1250"}, {"sq", "CP1250"}, {"bs", "CP1250"},
        {"el", "CP1253"}, {"tr", "CP1254"}, {"az", "CP1254"}, {"he", "CP1255"},
        {"ar", "CP1256"}, {"fa", "CP1256"}, {"ur", "CP1256"},
        {"lt", "CP1257"}, {"lv", "CP1257"}, {"et", "CP1257"}, {"vi", "CP1258"},
        {"th", "CP874"}, {"ja", "CP932"}, {"ko", "CP949"},
    };
    if (language == "sr") return latinScript ? "CP1250" : "CP1251";
    if (language == "zh") {
        if (territory == "CN" || territory == "SG") return "CP936";
        if (territory == "TW" || territory == "HK") return "CP950";
        return "CP1252";
    }
    for (const TLanguagePage& row : Pages)
        if (language == row.Language) return row.Page;
    return "CP1252";
}

iconv_t AnsiDecoder = reinterpret_cast<iconv_t>(-1);
bool AnsiDecoderTried = false;

const char ReplacementCharacter[] = "\xEF\xBF\xBD";

// Runs `converter` over `input`; an input sequence it cannot take is replaced by
// `replacement`, skipping `skipOf(input, at)` bytes of it.
template <typename TSkip>
void Convert(iconv_t converter, const std::string& input, std::string& output,
             const char* replacement, TSkip skipOf) {
    output.clear();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char chunk[4096];
    size_t at = 0;
    while (at < input.size()) {
        char* in = const_cast<char*>(input.data() + at);
        size_t inLeft = input.size() - at;
        char* out = chunk;
        size_t outLeft = sizeof chunk;
        size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        int failure = result == static_cast<size_t>(-1) ? errno : 0;
        output.append(chunk, out - chunk);
        at = input.size() - inLeft;
        if (failure == EILSEQ || failure == EINVAL) {
            output += replacement;
            at += skipOf(input, at);
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        } else if (failure != 0 && failure != E2BIG) {
            break;
        }
    }
}

bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// --- Output ---

iconv_t OutputEncoder = reinterpret_cast<iconv_t>(-1);
bool OutputToTerminal = false;
std::string OutputBuffer;
const size_t OutputBufferLimit = 1 << 16;

int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            // Output shared with a parent that made it non-blocking: a full pipe is only slow.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd, POLLOUT, 0};
                if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return errno;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace

std::vector<std::string> PlatformArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

void EndProcess(int status) {
    std::exit(status);
}

std::string PlatformErrorText(int code) {
    const char* text = std::strerror(code);
    if (text == nullptr || *text == '\0') return "";
    return std::string(text) + "\n";
}

namespace {
std::string WorkingDirectory;
int WorkingDirectoryFailure = 0;  // why the system could not name the working directory
}

const std::string& PlatformWorkingDirectory() {
    if (WorkingDirectory.empty()) {
        std::vector<char> buffer(PATH_MAX + 1);
        const char* name = nullptr;
        while ((name = getcwd(buffer.data(), buffer.size())) == nullptr && errno == ERANGE)
            buffer.resize(buffer.size() * 2);
        WorkingDirectoryFailure = name == nullptr ? errno : 0;
        WorkingDirectory = name != nullptr && *name != '\0' ? name : "/";
    }
    return WorkingDirectory;
}

int PlatformChangeDirectory(const std::string& path) {
    if (HoldsNul(path)) return ENOENT;
    std::string name = SystemName(path);
    if (chdir(name.c_str()) != 0) return errno;
    FoldedListing.Valid = false;  // its relative folder names now mean other folders
    // The path the program asked for, as a Windows working directory keeps it; a relative
    // one is read back from the system.
    if (name.empty() || name[0] != '/') {
        WorkingDirectory.clear();
    } else {
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        WorkingDirectory = name;
    }
    return 0;
}

std::string PlatformDriveDirectory(char) {
    return PlatformWorkingDirectory();
}

TPathQuery PlatformQueryPath(const std::string& path) {
    const std::string name = SystemName(path);
    // A relative target is walked by its absolute form. A working directory removed after the
    // program started in it has no name: the root must not stand in for it.
    if (!name.empty() && name[0] != '/') {
        PlatformWorkingDirectory();
        if (WorkingDirectoryFailure != 0) return TPathQuery{PkMissing, WorkingDirectoryFailure};
    }
    struct stat info;
    if (stat(name.c_str(), &info) != 0) return TPathQuery{PkMissing, errno};
    return TPathQuery{S_ISDIR(info.st_mode) ? PkFolder : PkOther, 0};
}

TFileFacts PlatformFileFacts(const std::string& name) {
    if (name.empty() || HoldsNul(name)) return NoFile;
    std::string systemName = SystemName(name);
    struct stat info;
    if (stat(systemName.c_str(), &info) == 0) return FactsOf(info);
    if (errno != ENOENT && errno != ENOTDIR) return NoFile;
    std::string resolved;
    if (!FoldedPath(systemName, resolved) || resolved == systemName) return NoFile;
    if (stat(resolved.c_str(), &info) != 0) return NoFile;
    return FactsOf(info);
}

bool PlatformListFolder(const std::string& folder, const std::string& mask,
                        std::vector<TFolderEntry>& entries, TFolderId& id) {
    entries.clear();
    DIR* dir = opendir(SystemName(folder).c_str());
    if (dir == nullptr) return false;
    struct stat info;
    if (fstat(dirfd(dir), &info) != 0) {
        closedir(dir);
        return false;
    }
    id = TFolderId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (!MatchesMask(name, mask)) continue;
        TEntryKind kind = EkUnresolved;
#ifdef DT_DIR
        if (entry->d_type == DT_DIR) kind = EkFolder;
        if (entry->d_type == DT_REG) kind = EkFile;
#endif
        entries.push_back(TFolderEntry{name, kind, -1});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const TFolderEntry& a, const TFolderEntry& b) {
        return ComesBefore(a.Name, b.Name);
    });
    return true;
}

void PlatformResolveEntry(const std::string& folder, TFolderEntry& entry) {
    struct stat info;
    if (stat(SystemName(folder + entry.Name).c_str(), &info) != 0) {
        entry.Kind = EkFile;
        entry.Size = -1;
        return;
    }
    entry.Kind = S_ISDIR(info.st_mode) ? EkFolder : EkFile;
    entry.Size = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
}

int PlatformOpenFile(const std::string& path, TFileHandle& handle) {
    if (HoldsNul(path)) return ENOENT;
    // O_NONBLOCK: a FIFO put in a playlist's place must not make the open wait.
    int fd = open(SystemName(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    // The walk saw a regular file; what is there by the time of the open may be a FIFO that
    // reads as empty or a device that never ends (a link to /dev/zero put in its place).
    struct stat info;
    int code = fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (code != 0) {
        close(fd);
        return code;
    }
    handle = fd;
    return 0;
}

int PlatformReadFile(TFileHandle handle, char* buffer, size_t size, size_t& got) {
    for (;;) {
        ssize_t count = read(static_cast<int>(handle), buffer, size);
        if (count >= 0) {
            got = static_cast<size_t>(count);
            return 0;
        }
        if (errno != EINTR) {
            got = 0;
            return errno == EAGAIN ? EIO : errno;
        }
    }
}

void PlatformCloseFile(TFileHandle handle) {
    close(static_cast<int>(handle));
}

void PlatformAnsiToUtf8(const std::string& bytes, std::string& utf8) {
    if (IsAscii(bytes)) {
        utf8 = bytes;
        return;
    }
    if (!AnsiDecoderTried) {
        AnsiDecoderTried = true;
        AnsiDecoder = iconv_open("UTF-8", AnsiCodePageName());
        if (AnsiDecoder == reinterpret_cast<iconv_t>(-1)) AnsiDecoder = iconv_open("UTF-8", "CP1252");
    }
    if (AnsiDecoder == reinterpret_cast<iconv_t>(-1)) {
        utf8 = bytes;
        return;
    }
    Convert(AnsiDecoder, bytes, utf8, ReplacementCharacter,
            [](const std::string&, size_t) { return size_t{1}; });
}

void PlatformOutputStart() {
    std::signal(SIGPIPE, SIG_IGN);
    OutputToTerminal = isatty(STDOUT_FILENO) == 1;
    OutputBuffer.reserve(OutputBufferLimit);
    const char* locale = std::setlocale(LC_CTYPE, "");
    bool plainLocale = locale == nullptr || std::strcmp(locale, "C") == 0 ||
                       std::strcmp(locale, "POSIX") == 0;
    const char* codeset = nl_langinfo(CODESET);
    if (!plainLocale && codeset != nullptr && std::strcmp(codeset, "UTF-8") != 0 &&
        std::strcmp(codeset, "utf8") != 0)
        OutputEncoder = iconv_open(codeset, "UTF-8");
    std::setlocale(LC_CTYPE, "C");
}

int PlatformOutputLine(const std::string& utf8) {
    if (OutputEncoder == reinterpret_cast<iconv_t>(-1) || IsAscii(utf8)) {
        OutputBuffer += utf8;
    } else {
        std::string encoded;
        Convert(OutputEncoder, utf8, encoded, "?", CharacterLength);
        OutputBuffer += encoded;
    }
    OutputBuffer += '\n';
    if (OutputToTerminal || OutputBuffer.size() >= OutputBufferLimit) return PlatformOutputFlush();
    return 0;
}

int PlatformOutputFlush() {
    int code = WriteAll(STDOUT_FILENO, OutputBuffer.data(), OutputBuffer.size());
    OutputBuffer.clear();
    return code;
}

void PlatformErrorLine(const std::string& utf8) {
    std::string line = utf8 + "\n";
    WriteAll(STDERR_FILENO, line.data(), line.size());
}
