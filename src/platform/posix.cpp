// The platform on POSIX systems (Linux first; macOS builds it too): system calls only.
#include "platform.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

const char PlatformSeparator = '/';
const bool PlatformColonSplits = false;
const bool PlatformHasDrives = false;
const char* const PlatformLineEnding = "\n";
const bool PlatformNamesAreCaseSensitive = true;
const bool PlatformDropsTrailingDotsAndSpaces = false;
const bool PlatformReadMatchesMask = false;

namespace {

bool HoldsNul(const std::string& name) {
    return name.find('\0') != std::string::npos;
}

int FolderOf(TFolderHandle base) {
    return base == FromWorkingFolder ? AT_FDCWD : static_cast<int>(base);
}

// Besides what is not there, two kinds of name name nothing: a link whose chain never ends
// (a link to itself, a cycle: ELOOP), as a dangling one; and a name longer than the system
// takes (ENAMETOOLONG), as a name the system calls invalid does on Windows.
bool MeansMissing(int code) {
    return code == ENOENT || code == ENOTDIR || code == ELOOP || code == ENAMETOOLONG;
}

TStatus Failure(int code) {
    return TStatus{MeansMissing(code) ? OcMissing : OcFailed, code};
}

// Folders that could be opened for looking names up in, but not for reading their entries
// (search permission without read permission): reading them fails as the opening did.
// Shared by the threads of the read-ahead; made once and never destroyed, so that an exit
// while one of them works finds it still there.
std::vector<int>& SearchOnlyFolders = *new std::vector<int>;
std::mutex SearchOnlyLock;

bool IsSearchOnly(int fd) {
    std::lock_guard<std::mutex> hold(SearchOnlyLock);
    for (int other : SearchOnlyFolders)
        if (other == fd) return true;
    return false;
}

void NoteSearchOnly(int fd) {
    std::lock_guard<std::mutex> hold(SearchOnlyLock);
    SearchOnlyFolders.push_back(fd);
}

void ForgetSearchOnly(int fd) {
    std::lock_guard<std::mutex> hold(SearchOnlyLock);
    for (size_t i = 0; i < SearchOnlyFolders.size(); ++i)
        if (SearchOnlyFolders[i] == fd) {
            SearchOnlyFolders[i] = SearchOnlyFolders.back();
            SearchOnlyFolders.pop_back();
            break;
        }
}

TNodeTime TimeOf(const timespec& time) {
    return TNodeTime{static_cast<int64_t>(time.tv_sec), static_cast<int32_t>(time.tv_nsec)};
}

TNodeFacts FactsOf(const struct stat& info) {
    TNodeFacts facts;
    facts.Kind = S_ISREG(info.st_mode) ? NkFile : S_ISDIR(info.st_mode) ? NkFolder : NkOther;
    facts.Size = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
    facts.Id = TNodeId{static_cast<uint64_t>(info.st_dev), 0, static_cast<uint64_t>(info.st_ino)};
#if defined(__APPLE__)
    facts.Modified = TimeOf(info.st_mtimespec);
    facts.Changed = TimeOf(info.st_ctimespec);
#else
    facts.Modified = TimeOf(info.st_mtim);
    facts.Changed = TimeOf(info.st_ctim);
#endif
    return facts;
}

TEntryType EntryTypeOf([[maybe_unused]] unsigned char type) {
#if defined(DT_DIR) && defined(DT_REG)
    if (type == DT_DIR) return EtFolder;
    if (type == DT_REG) return EtFile;
#endif
    return EtUnknown;
}

// --- Code pages ---

struct TDecoder {
    int Page;
    iconv_t Converter;
};
TDecoder Decoders[4];
int DecoderCount = 0;

const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

iconv_t DecoderOf(int page) {
    for (int i = 0; i < DecoderCount; ++i)
        if (Decoders[i].Page == page) return Decoders[i].Converter;
    std::string name = "CP" + std::to_string(page);
    iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (DecoderCount < 4) Decoders[DecoderCount++] = TDecoder{page, converter};
    return converter;
}

// One UTF-8 character, so that a character the output cannot show becomes one '?'.
size_t CharacterLength(const std::string& s, size_t at) {
    size_t length = 1;
    while (at + length < s.size() && (static_cast<unsigned char>(s[at + length]) & 0xC0) == 0x80) ++length;
    return length;
}

// Runs `converter` over `input`; an input sequence it cannot take is replaced by
// `replacement`, skipping `skipOf(input, at)` bytes of it.
template <typename TSkip>
void Convert(iconv_t converter, const std::string& input, std::string& output, const char* replacement, TSkip skipOf) {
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
        output.append(chunk, static_cast<size_t>(out - chunk));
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

// --- Streams ---

iconv_t OutputEncoder = NoConverter;
bool Terminal[2] = {false, false};

int DescriptorOf(TStream stream) {
    return stream == SmOutput ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

bool PlatformMeansExists(int code) {
    return code == EEXIST;
}

bool PlatformDeniesAccess(int code) {
    return code == EACCES || code == EPERM;
}

std::string PlatformErrorText(int code) {
    const char* text = std::strerror(code);
    if (text == nullptr || *text == '\0') return "";
    return std::string(text) + "\n";
}

std::vector<std::string> PlatformArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

void PlatformQuickExit(int status) {
    std::_Exit(status);
}

void PlatformSetOutOfMemoryHandler(void (*handler)()) {
    std::set_new_handler(handler);
}

TNodeTime PlatformNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return TimeOf(now);
}

TStatus PlatformWorkingFolder(std::string& folder) {
    std::string buffer(PATH_MAX + 1, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (size_t{1} << 24)) return TStatus{OcFailed, errno};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    // Linux names a working folder removed while the program ran in it "(unreachable)/...".
    if (buffer.empty() || buffer[0] != '/') return TStatus{OcFailed, ENOENT};
    folder = buffer;
    return TStatus{};
}

TStatus PlatformDriveFolder(char, std::string& folder) {
    return PlatformWorkingFolder(folder);
}

TStatus PlatformQueryName(TFolderHandle base, const std::string& name, TNodeFacts& facts) {
    if (name.empty() || HoldsNul(name)) return TStatus{OcMissing, ENOENT};
    struct stat info;
    if (fstatat(FolderOf(base), name.c_str(), &info, 0) != 0) return Failure(errno);
    facts = FactsOf(info);
    return TStatus{};
}

TStatus PlatformOpenFolder(TFolderHandle base, const std::string& name, TFolderHandle& folder) {
    if (HoldsNul(name)) return TStatus{OcMissing, ENOENT};
    const char* path = name.empty() ? "." : name.c_str();
    int fd = openat(FolderOf(base), path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    int code = fd < 0 ? errno : 0;
#if defined(O_PATH)
    if (fd < 0 && code == EACCES) {
        // A folder that may be searched but not read is still a base for names; one that may
        // be neither is refused here, as the system refuses to read it.
        fd = openat(FolderOf(base), path, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0) NoteSearchOnly(fd);
    }
#endif
    if (fd < 0 && code == ENOTDIR) {
        // O_DIRECTORY says so for a name that is there but is no folder, and for a file on the
        // way to the name, which is missing as it is to a query.
        struct stat info;
        if (fstatat(FolderOf(base), path, &info, 0) == 0) return TStatus{OcFailed, ENOTDIR};
    }
    if (fd < 0) return Failure(code);
    folder = fd;
    return TStatus{};
}

TStatus PlatformFolderFacts(TFolderHandle folder, TNodeFacts& facts) {
    struct stat info;
    if (fstat(FolderOf(folder), &info) != 0) return TStatus{OcFailed, errno};
    facts = FactsOf(info);
    return TStatus{};
}

void PlatformCloseFolder(TFolderHandle folder) {
    if (folder == FromWorkingFolder) return;
    int fd = static_cast<int>(folder);
    ForgetSearchOnly(fd);
    close(fd);
}

#if defined(__linux__)
namespace {

// Folders are read through a buffer of this size. A thread started by PlatformStartThread has
// its own, made with the thread and freed when its body returns; the program's own thread has
// one made at its first listing. Plain pointers: a thread_local with a destructor has the C
// library register it at the thread's first use, and that ends the process by abort when the
// registration finds no memory.
const size_t FolderBufferSize = size_t{1} << 16;
thread_local char* ThreadFolderBuffer = nullptr;
char* MainFolderBuffer = nullptr;

// The length of a listed record's name, from the record. The system ends each record at the
// next multiple of eight bytes after the name's NUL, leaving what stands in between as it was:
// the NUL is the first zero among the record's last eight bytes, which are all the name's up
// to it. A record too short for eight bytes of name is measured.
size_t RecordNameLength(const struct dirent64* entry) {
    const size_t NameOffset = offsetof(struct dirent64, d_name);
    size_t record = entry->d_reclen;
    if (record < NameOffset + 8) return std::strlen(entry->d_name);
    uint64_t word;
    std::memcpy(&word, reinterpret_cast<const char*>(entry) + record - 8, 8);
    // A high bit for each zero byte, exactly: no carry crosses from one byte to the next.
    const uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t zeros = ~(((word & Low7) + Low7) | word | Low7);
    if (zeros == 0) return std::strlen(entry->d_name);
    int bit = std::endian::native == std::endian::little ? std::countr_zero(zeros) : std::countl_zero(zeros);
    return record - NameOffset - 8 + static_cast<size_t>(bit) / 8;
}

}  // namespace
#endif

TStatus PlatformReadFolder(TFolderHandle folder, const std::string&, TEntryVisitor visit, void* context) {
    int fd = FolderOf(folder);
    if (IsSearchOnly(fd)) return TStatus{OcFailed, EACCES};
#if defined(__linux__)
    // Straight from the system in large pieces: opendir and fdopendir add a stat of their own.
    char* buffer = ThreadFolderBuffer;
    if (buffer == nullptr) {
        if (MainFolderBuffer == nullptr) MainFolderBuffer = new char[FolderBufferSize];
        buffer = MainFolderBuffer;
    }
    // A folder just opened is read from its start. One read before leaves the handle at its
    // end, which the first piece shows as empty (a folder holds "." and ".." at least): only
    // then is the handle rewound, so that each folder costs no call for it.
    bool first = true;
    for (;;) {
        ssize_t got = getdents64(fd, buffer, FolderBufferSize);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int code = errno;
            // A later read of the handle starts over rather than where this one broke off.
            lseek(fd, 0, SEEK_SET);
            return TStatus{OcFailed, code};
        }
        if (got == 0 && first) {
            first = false;
            if (lseek(fd, 0, SEEK_SET) < 0) return TStatus{OcFailed, errno};
            continue;
        }
        first = false;
        if (got == 0) return TStatus{};
        for (ssize_t at = 0; at < got;) {
            const struct dirent64* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            visit(context, name, RecordNameLength(entry), EntryTypeOf(entry->d_type), -1);
        }
    }
#else
    int copy = dup(fd);
    DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
    if (dir == nullptr) {
        int code = errno;
        if (copy >= 0) close(copy);
        return TStatus{OcFailed, code};
    }
    rewinddir(dir);
    TStatus status;
    for (;;) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) status = TStatus{OcFailed, errno};
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
#if defined(DT_DIR)
        visit(context, name, std::strlen(name), EntryTypeOf(entry->d_type), -1);
#else
        visit(context, name, std::strlen(name), EtUnknown, -1);
#endif
    }
    closedir(dir);
    return status;
#endif
}

TStatus PlatformOpenFile(TFolderHandle base, const std::string& name, TFileHandle& file, int64_t* size) {
    if (name.empty() || HoldsNul(name)) return TStatus{OcMissing, ENOENT};
    // O_NONBLOCK: a FIFO put in a playlist's place must not make the open wait.
    int fd = openat(FolderOf(base), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Failure(errno);
    // The walk saw a regular file; what is there by the time of the open may be a FIFO that
    // reads as empty or a device that never ends (a link to /dev/zero put in its place).
    struct stat info;
    int code = fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (code != 0) {
        close(fd);
        return TStatus{OcFailed, code};
    }
    if (size != nullptr) *size = static_cast<int64_t>(info.st_size);
    file = fd;
    return TStatus{};
}

TStatus PlatformReadFile(TFileHandle file, char* buffer, size_t size, size_t& got) {
    for (;;) {
        ssize_t count = read(static_cast<int>(file), buffer, size);
        if (count >= 0) {
            got = static_cast<size_t>(count);
            return TStatus{};
        }
        if (errno != EINTR) {
            got = 0;
            return TStatus{OcFailed, errno == EAGAIN ? EIO : errno};
        }
    }
}

void PlatformCloseFile(TFileHandle file) {
    close(static_cast<int>(file));
}

namespace {

// The folder part of an absolute path, its root kept.
std::string FolderPartOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool InGroup(gid_t group) {
    if (group == getegid()) return true;
    int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    count = getgroups(count, groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<size_t>(i)] == group) return true;
    return false;
}

// Whether this process may write the open file. No write bit at all says no, also for the
// superuser, whom the system would let through: a file made read-only is left so on purpose.
bool MayWrite(int fd, const struct stat& info) {
    if ((info.st_mode & 0222) == 0) return false;
#if defined(AT_EMPTY_PATH)
    // The system's own answer, which knows of ACLs and read-only mounts too.
    if (faccessat(fd, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) return true;
    if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY) return false;
#else
    static_cast<void>(fd);
#endif
    // A system that cannot be asked about a descriptor: the bits for this process's user.
    if (geteuid() == 0) return true;
    if (info.st_uid == geteuid()) return (info.st_mode & S_IWUSR) != 0;
    if (InGroup(info.st_gid)) return (info.st_mode & S_IWGRP) != 0;
    return (info.st_mode & S_IWOTH) != 0;
}

// The absolute path `name` names, with every link followed; missing as a query.
TStatus RealPathOf(const std::string& name, std::string& path) {
    char* real = realpath(name.c_str(), nullptr);
    if (real == nullptr) return Failure(errno);
    path = real;
    std::free(real);
    return TStatus{};
}

}  // namespace

TStatus PlatformOpenFileFacts(TFileHandle file, TNodeFacts& facts, TFileRights& rights) {
    int fd = static_cast<int>(file);
    struct stat info;
    if (fstat(fd, &info) != 0) return TStatus{OcFailed, errno};
    facts = FactsOf(info);
    rights.Permissions = static_cast<uint32_t>(info.st_mode & 07777);
    rights.Links = static_cast<int64_t>(info.st_nlink);
    rights.Writable = MayWrite(fd, info);
    rights.Owner = static_cast<uint32_t>(info.st_uid);
    rights.Group = static_cast<uint32_t>(info.st_gid);
    return TStatus{};
}

TStatus PlatformFinalPath(TFolderHandle base, const std::string& name, std::string& path) {
    if (name.empty() || HoldsNul(name)) return TStatus{OcMissing, ENOENT};
    if (name[0] == '/' || base == FromWorkingFolder) return RealPathOf(name, path);
#if defined(F_GETPATH)
    // macOS names an open folder itself.
    std::string folder(PATH_MAX + 1, '\0');
    if (fcntl(static_cast<int>(base), F_GETPATH, folder.data()) != 0) return TStatus{OcFailed, errno};
    folder.resize(std::strlen(folder.c_str()));
    return RealPathOf(folder + "/" + name, path);
#else
    // Linux: the folder's descriptor is a link to it, which realpath follows like any other.
    return RealPathOf("/proc/self/fd/" + std::to_string(base) + "/" + name, path);
#endif
}

TStatus PlatformCreateFile(const std::string& path, uint32_t permissions, TFileHandle& file) {
    if (path.empty() || HoldsNul(path)) return TStatus{OcMissing, ENOENT};
    // Only the owner may open it until it has its permissions.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return Failure(errno);
    if (fchmod(fd, static_cast<mode_t>(permissions & 07777)) != 0) {
        int code = errno;
        close(fd);
        unlink(path.c_str());
        return TStatus{OcFailed, code};
    }
    file = fd;
    return TStatus{};
}

TStatus PlatformKeepOwner(TFileHandle file, const TFileRights& rights) {
    int fd = static_cast<int>(file);
    struct stat info;
    if (fstat(fd, &info) != 0) return TStatus{OcFailed, errno};
    auto owner = static_cast<uid_t>(rights.Owner);
    auto group = static_cast<gid_t>(rights.Group);
    if (info.st_uid == owner && info.st_gid == group) return TStatus{};
    if (fchown(fd, owner, group) != 0 && info.st_gid != group && fchown(fd, static_cast<uid_t>(-1), group) != 0) {
        // Neither root nor of the group: the file stays the process's own, as any it makes.
    }
    if (fchmod(fd, static_cast<mode_t>(rights.Permissions & 07777)) != 0) return TStatus{OcFailed, errno};
    return TStatus{};
}

TStatus PlatformWriteFile(TFileHandle file, const char* data, size_t size) {
    int fd = static_cast<int>(file);
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return TStatus{OcFailed, errno};
        if (written == 0) return TStatus{OcFailed, ENOSPC};
        data += written;
        size -= static_cast<size_t>(written);
    }
    return TStatus{};
}

namespace {

int FlushDescriptor(int fd) {
#if defined(F_FULLFSYNC)
    // macOS's fsync leaves the bytes in the drive's cache.
    if (fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
    while (fsync(fd) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

}  // namespace

TStatus PlatformFlushFile(TFileHandle file) {
    int code = FlushDescriptor(static_cast<int>(file));
    return code == 0 ? TStatus{} : TStatus{OcFailed, code};
}

TStatus PlatformReplaceFile(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || HoldsNul(from) || HoldsNul(to)) return TStatus{OcMissing, ENOENT};
    if (rename(from.c_str(), to.c_str()) != 0) return Failure(errno);
    // The new name is lasting only once the folder is on the disk too.
    int folder = open(FolderPartOf(to).c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    if (folder < 0) return TStatus{OcFailed, errno};
    int code = FlushDescriptor(folder);
    close(folder);
    return code == 0 || code == EINVAL ? TStatus{} : TStatus{OcFailed, code};
}

TStatus PlatformRemoveFile(const std::string& path) {
    if (path.empty() || HoldsNul(path)) return TStatus{OcMissing, ENOENT};
    if (unlink(path.c_str()) != 0) return Failure(errno);
    return TStatus{};
}

TFileHandle PlatformStandardInput() {
    return STDIN_FILENO;
}

void PlatformWillRead(TFolderHandle base, const std::string& name) {
#if defined(POSIX_FADV_WILLNEED)
    if (name.empty() || HoldsNul(name)) return;
    // O_NOCTTY: a terminal put in a playlist's place never becomes the process's own.
    int fd = openat(FolderOf(base), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    // What stands there by now may be no regular file: it is left alone, never read.
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    close(fd);
#else
    static_cast<void>(base);
    static_cast<void>(name);
#endif
}

namespace {

// Whether the start of the open file is in the system's cache already (a warm archive): then
// reading it through would cost as much as the checker's own read, for nothing. Linux tells
// without waiting; elsewhere the file is read through.
bool StartsInCache(int fd, char* buffer, size_t size) {
#if defined(RWF_NOWAIT)
    struct iovec piece = {buffer, size};
    return preadv2(fd, &piece, 1, 0, RWF_NOWAIT) >= 0;
#else
    static_cast<void>(fd);
    static_cast<void>(buffer);
    static_cast<void>(size);
    return false;
#endif
}

}  // namespace

bool PlatformReadThrough(TFolderHandle base, const std::string& name, char* buffer, size_t size, int64_t limit,
                         TPieceVisitor seen, void* context, bool* whole, TNodeFacts* facts) {
    if (whole != nullptr) *whole = false;
    if (name.empty() || HoldsNul(name)) return false;
    int fd = openat(FolderOf(base), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info;
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    bool cached = regular && StartsInCache(fd, buffer, size);
    if (regular && !cached) {
        int64_t left = limit;
        while (left > 0) {
            size_t wanted = static_cast<int64_t>(size) < left ? size : static_cast<size_t>(left);
            ssize_t count = read(fd, buffer, wanted);
            if (count < 0 && errno == EINTR) continue;
            if (count == 0 && whole != nullptr) {
                *whole = true;
                if (facts != nullptr) *facts = FactsOf(info);
            }
            if (count <= 0) break;
            left -= count;
            if (seen != nullptr) seen(context, buffer, static_cast<size_t>(count));
        }
    }
    close(fd);
    return cached;
}

namespace {

struct TThreadStart {
    void (*Body)(void*);
    void* Context;
    char* FolderBuffer;  // null where folders are read without one
};

void* RunThread(void* start) {
    TThreadStart begun = *static_cast<TThreadStart*>(start);
    delete static_cast<TThreadStart*>(start);
#if defined(__linux__)
    ThreadFolderBuffer = begun.FolderBuffer;
#endif
    begun.Body(begun.Context);
#if defined(__linux__)
    ThreadFolderBuffer = nullptr;
#endif
    delete[] begun.FolderBuffer;
    return nullptr;
}

}  // namespace

bool PlatformStartThread(void (*body)(void*), void* context, TThreadHandle& thread) {
    // What the body needs is a few frames; the default stack would be megabytes of address
    // space per thread.
    const size_t StackSize = size_t{1} << 18;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    size_t least = static_cast<size_t>(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attributes, StackSize > least ? StackSize : least);
    // Whatever the thread needs here is made before it starts: a thread short of memory is
    // not started, rather than failing later.
    char* folderBuffer = nullptr;
    bool ready = true;
#if defined(__linux__)
    folderBuffer = new (std::nothrow) char[FolderBufferSize];
    ready = folderBuffer != nullptr;
#endif
    TThreadStart* start = new (std::nothrow) TThreadStart{body, context, folderBuffer};
    pthread_t* handle = new (std::nothrow) pthread_t;
    bool started =
        ready && start != nullptr && handle != nullptr && pthread_create(handle, &attributes, RunThread, start) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        delete start;
        delete handle;
        delete[] folderBuffer;
        return false;
    }
    thread = reinterpret_cast<TThreadHandle>(handle);
    return true;
}

void PlatformJoinThread(TThreadHandle thread) {
    pthread_t* handle = reinterpret_cast<pthread_t*>(thread);
    pthread_join(*handle, nullptr);
    delete handle;
}

int PlatformAnsiCodePage() {
    return 0;
}

std::string PlatformLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "";
}

bool PlatformDecode(int codePage, const std::string& bytes, std::string& utf8) {
    iconv_t decoder = DecoderOf(codePage);
    if (decoder == NoConverter) return false;
    Convert(decoder, bytes, utf8, "\xEF\xBF\xBD", [](const std::string&, size_t) { return size_t{1}; });
    return true;
}

namespace {

// True when the locale's name alone tells that output needs no conversion: none set, C or
// POSIX, or a UTF-8 codeset ("en_US.UTF-8", "C.utf8", "de_DE.UTF-8@euro"), which either is the
// codeset or, the locale not being installed, leaves the C locale. Loading a locale reads its
// files, a cold start's largest reads after the program itself.
bool LocaleNameNeedsNoEncoder(const std::string& name) {
    if (name.empty() || name == "C" || name == "POSIX") return true;
    size_t dot = name.find('.');
    // A name with a slash may be a path to locale files, which say their own codeset.
    if (dot == std::string::npos || name.find('/') != std::string::npos) return false;
    std::string codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    for (char& c : codeset) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return codeset == "utf-8" || codeset == "utf8";
}

}  // namespace

void PlatformStartStreams() {
    std::signal(SIGPIPE, SIG_IGN);
    Terminal[SmOutput] = isatty(STDOUT_FILENO) == 1;
    Terminal[SmErrors] = isatty(STDERR_FILENO) == 1;
    if (LocaleNameNeedsNoEncoder(PlatformLocaleName())) return;
    const char* locale = std::setlocale(LC_CTYPE, "");
    bool plainLocale = locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
    const char* codeset = nl_langinfo(CODESET);
    if (!plainLocale && codeset != nullptr && std::strcmp(codeset, "UTF-8") != 0 && std::strcmp(codeset, "utf8") != 0)
        OutputEncoder = iconv_open(codeset, "UTF-8");
    std::setlocale(LC_CTYPE, "C");
}

bool PlatformIsTerminal(TStream stream) {
    return Terminal[stream];
}

void PlatformEncodeOutput(const std::string& utf8, std::string& bytes) {
    if (OutputEncoder == NoConverter) {
        bytes = utf8;
        return;
    }
    Convert(OutputEncoder, utf8, bytes, "?", CharacterLength);
}

TStatus PlatformWrite(TStream stream, const char* data, size_t size) {
    int fd = DescriptorOf(stream);
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            // Output shared with a parent that made it non-blocking: a full pipe is only slow.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd, POLLOUT, 0};
                if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return TStatus{OcFailed, errno};
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return TStatus{};
}

// --- Limits ---

#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A soft limit as a count, 0 for none.
uint64_t SoftLimit(int resource) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return static_cast<uint64_t>(limit.rlim_cur);
}

// The pages of the process's address space and of its data, from /proc/self/statm (Linux);
// false where there is no such file.
bool ReadMemoryInUse(uint64_t& pages, uint64_t& dataPages) {
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[256];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    uint64_t fields[6] = {};
    const char* at = text;
    for (uint64_t& field : fields) {
        while (*at == ' ') ++at;
        if (*at < '0' || *at > '9') return false;
        while (*at >= '0' && *at <= '9') field = field * 10 + static_cast<uint64_t>(*at++ - '0');
    }
    pages = fields[0];
    dataPages = fields[5];
    return true;
}

const uint64_t DescriptorsProbedMost = 1024;

// One poll answers for every descriptor at once: a closed one is marked invalid, an open one
// is never, whatever it is. Where poll cannot take them all, each is asked on its own.
uint64_t DescriptorsInUseBelow(uint64_t count) {
    pollfd all[DescriptorsProbedMost];
    for (uint64_t fd = 0; fd < count; ++fd) all[fd] = pollfd{static_cast<int>(fd), 0, 0};
    uint64_t inUse = 0;
    if (poll(all, static_cast<nfds_t>(count), 0) >= 0) {
        for (uint64_t fd = 0; fd < count; ++fd)
            if ((all[fd].revents & POLLNVAL) == 0) ++inUse;
        return inUse;
    }
    for (uint64_t fd = 0; fd < count; ++fd)
        if (fcntl(static_cast<int>(fd), F_GETFD) != -1) ++inUse;
    return inUse;
}

}  // namespace

void PlatformProcessLimits(TProcessLimits& limits) {
    limits = TProcessLimits{};
    limits.Descriptors = SoftLimit(RLIMIT_NOFILE);
    const bool many = limits.Descriptors == 0 || limits.Descriptors > DescriptorsProbedMost;
    limits.DescriptorsInUse = DescriptorsInUseBelow(many ? DescriptorsProbedMost : limits.Descriptors);
    uint64_t space = SoftLimit(RLIMIT_AS), data = SoftLimit(RLIMIT_DATA);
    if (space == 0 && data == 0) return;
    uint64_t pages = 0, dataPages = 0;
    bool known = ReadMemoryInUse(pages, dataPages);
    uint64_t pageSize = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // The tighter of the two, as room left: data counts the heap and private mappings only.
    uint64_t spaceLeft = space == 0 ? UINT64_MAX : (space > pages * pageSize ? space - pages * pageSize : 0);
    uint64_t dataLeft = data == 0 ? UINT64_MAX : (data > dataPages * pageSize ? data - dataPages * pageSize : 0);
    if (spaceLeft <= dataLeft) {
        limits.AddressSpace = space;
        limits.AddressSpaceInUse = known ? pages * pageSize : 0;
    } else {
        limits.AddressSpace = data;
        limits.AddressSpaceInUse = known ? dataPages * pageSize : 0;
    }
}

bool PlatformIsShortage(int code) {
    return code == EMFILE || code == ENFILE || code == ENOMEM;
}

void PlatformShareOneHeap() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}
