// The platform layer on Windows: wide-character Win32 calls only, UTF-16 only inside this file.
#include "platform.h"

#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
// Its calls in kernel32 (K32GetProcessMemoryInfo), which every supported Windows has.
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2
#endif
#include <psapi.h>

const char PlatformSeparator = '\\';
const bool PlatformColonSplits = true;
const bool PlatformHasDrives = true;
const char* const PlatformLineEnding = "\r\n";
const bool PlatformNamesAreCaseSensitive = false;
const bool PlatformDropsTrailingDotsAndSpaces = true;
const bool PlatformReadMatchesMask = true;

namespace {

// --- UTF-8 and UTF-16 ---

// Bytes that are no UTF-8 become U+FFFD, and so name no file.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int size = static_cast<int>(utf8.size());
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring result(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, result.data(), length);
    return result;
}

std::string Narrow(const wchar_t* text, size_t count) {
    if (count == 0) return std::string();
    int size = static_cast<int>(count);
    int length = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text, size, result.data(), length, nullptr, nullptr);
    return result;
}

std::string Narrow(const std::wstring& text) {
    return Narrow(text.data(), text.size());
}

bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// --- Results ---

TStatus Ok() {
    return TStatus{};
}

TStatus Failed(DWORD code) {
    return TStatus{OcFailed, static_cast<int>(code)};
}

// One mapping for every call. Besides the two "not found" codes, a name the system calls
// invalid (a '|' or '*' in it, a colon inside it) or too long, a server or share that is not
// there, a drive letter with no drive behind it, and a link whose chain never ends all name
// nothing, as a name holding a NUL does.
bool MeansMissing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
           code == ERROR_FILENAME_EXCED_RANGE || code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME ||
           code == ERROR_INVALID_DRIVE || code == ERROR_CANT_RESOLVE_FILENAME;
}

TStatus Failure(DWORD code) {
    return TStatus{MeansMissing(code) ? OcMissing : OcFailed, static_cast<int>(code)};
}

// --- Path forms ---
//
// The program keeps its folders as absolute wide paths of its own: 'C:\x\y', '\\server\share\y',
// or a device-namespace path ('\\.\pipe\x', '\\?\Volume{...}\y') kept as it was given, with no
// separator at the end except a root's. The system's current directory cannot hold the deep
// folders a walk reaches, and the system's reading of a name would strip or reinterpret the
// listed names a walk meets (a folder 'aux', 'dot.' or 'm ' made by Linux or through a share):
// every path reaches the system in its '\\?\' form, which it takes literally and without
// MAX_PATH's limit. The normalisation Win32 would have made is therefore made here, on the
// part of a name that comes from a playlist or the command line only; the folder it is taken
// against is never re-read.

bool IsSlash(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

wchar_t UpperLetter(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, wcslen(prefix), prefix) == 0;
}

bool IsDeviceNamespace(const std::wstring& path) {
    return StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\");
}

// '\\?\C:\x' is 'C:\x' and '\\?\UNC\s\h\x' is '\\s\h\x', taken literally: the program's own
// form of them, since every path gets the prefix back on its way to the system.
std::wstring Plain(const std::wstring& path) {
    if (!StartsWith(path, L"\\\\?\\")) return path;
    if (path.size() >= 7 && IsLetter(path[4]) && path[5] == L':' && path[6] == L'\\') return path.substr(4);
    if (path.size() >= 8 && (path.compare(4, 4, L"UNC\\") == 0 || path.compare(4, 4, L"unc\\") == 0))
        return L"\\" + path.substr(7);
    return path;
}

// The length of the root of an absolute path, separator included: 'C:\', '\\server\share\'
// (also '\\.\pipe\', '\\?\Volume{...}\'). 0 for a relative path.
size_t RootLength(const std::wstring& path) {
    if (path.size() >= 3 && IsLetter(path[0]) && path[1] == L':' && IsSlash(path[2])) return 3;
    if (path.size() < 2 || !IsSlash(path[0]) || !IsSlash(path[1])) return 0;
    size_t server = path.find_first_of(L"\\/", 2);
    if (server == std::wstring::npos) return path.size();
    size_t share = path.find_first_of(L"\\/", server + 1);
    return share == std::wstring::npos ? path.size() : share + 1;
}

std::wstring WithoutTrailingSeparator(std::wstring path) {
    size_t root = RootLength(path);
    while (path.size() > root && IsSlash(path.back())) path.pop_back();
    return path;
}

// The program's form of an absolute path the system gave.
std::wstring Kept(const std::wstring& path) {
    std::wstring plain = Plain(path);
    if (IsDeviceNamespace(plain)) return WithoutTrailingSeparator(plain);
    std::wstring kept = WithoutTrailingSeparator(plain);
    for (wchar_t& c : kept)
        if (c == L'/') c = L'\\';
    size_t root = RootLength(kept);
    if (root == kept.size() && !kept.empty() && !IsSlash(kept.back())) kept += L'\\';  // '\\s\h' is a root too
    return kept;
}

// The form a path reaches the system in.
std::wstring SystemForm(const std::wstring& path) {
    if (IsDeviceNamespace(path)) return path;
    if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

void Append(std::wstring& path, const std::wstring& segment) {
    if (!path.empty() && !IsSlash(path.back())) path += L'\\';
    path += segment;
}

bool IsDotName(const std::wstring& name) {
    return name == L"." || name == L"..";
}

bool IsAllDots(const std::wstring& segment) {
    return segment.find_first_not_of(L'.') == std::wstring::npos;
}

// Takes `rest` (a name's part after its root, slashes of either kind) against the absolute
// `path` as Win32 takes a name against its current directory: runs of separators count once,
// '.' is dropped, '..' drops the segment before it but never the root, a segment followed by
// a separator loses one trailing dot, and the last segment every trailing dot and space.
void Normalise(std::wstring& path, const std::wstring& rest) {
    size_t root = RootLength(path);
    size_t at = 0;
    while (at < rest.size()) {
        size_t end = rest.find_first_of(L"\\/", at);
        bool last = end == std::wstring::npos;
        std::wstring segment = rest.substr(at, last ? std::wstring::npos : end - at);
        at = last ? rest.size() : end + 1;
        if (segment.empty() || segment == L".") continue;
        if (segment == L"..") {
            size_t separator = path.find_last_of(L'\\');
            size_t cut = separator == std::wstring::npos || separator < root ? root : separator;
            if (path.size() > root) path.erase(cut);
            continue;
        }
        if (last) {
            while (!segment.empty() && (segment.back() == L'.' || segment.back() == L' ')) segment.pop_back();
        } else if (segment.back() == L'.' && !IsAllDots(segment)) {
            segment.pop_back();
        }
        if (!segment.empty()) Append(path, segment);
    }
}

// --- Folders ---

struct TOpenFolder {
    bool Open = false;
    std::wstring Path;
};
// Shared by the threads of the read-ahead: made once and never destroyed, so that an exit
// while one of them works finds it still there.
std::vector<TOpenFolder>& Folders = *new std::vector<TOpenFolder>;
std::mutex FoldersLock;

// The system's current directory, read at each call that needs it (the program itself never
// changes it, and asks for it once or twice a run). Kept by no thread: a thread-local string
// would have the C library register its destructor at a worker's first call, which can fail
// for want of memory and end the process. 0, or the system's code.
DWORD ReadWorkingFolder(std::wstring& path) {
    path.clear();
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) {
            DWORD code = GetLastError();
            return code != 0 ? code : ERROR_PATH_NOT_FOUND;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(length);
    }
    path = Kept(buffer);
    return 0;
}

// The path of an open folder is copied out: another thread may open a folder meanwhile and
// move the table.
TStatus FolderPath(TFolderHandle handle, std::wstring& path) {
    if (handle == FromWorkingFolder) {
        DWORD code = ReadWorkingFolder(path);
        return code != 0 ? Failed(code) : Ok();
    }
    std::lock_guard<std::mutex> hold(FoldersLock);
    if (handle < 0 || static_cast<size_t>(handle) >= Folders.size() || !Folders[static_cast<size_t>(handle)].Open)
        return Failed(ERROR_INVALID_HANDLE);
    path = Folders[static_cast<size_t>(handle)].Path;
    return Ok();
}

bool OnDrive(const std::wstring& path, wchar_t drive) {
    return path.size() >= 2 && path[1] == L':' && UpperLetter(path[0]) == UpperLetter(drive);
}

TStatus DriveFolder(wchar_t drive, std::wstring& folder) {
    if (!IsLetter(drive)) return Failed(ERROR_INVALID_DRIVE);
    std::wstring working;
    ReadWorkingFolder(working);
    if (OnDrive(working, drive)) {
        folder = working;
        return Ok();
    }
    // The drive's current directory, as the environment keeps it ('=D:'), or its root.
    const wchar_t name[] = {UpperLetter(drive), L':', L'\0'};
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFullPathNameW(name, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0) return Failed(GetLastError());
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(length);
    }
    folder = Kept(buffer);
    return Ok();
}

// Where a name leads, as one or two paths in the program's form: the second, when there is
// one, is tried when the first is missing.
//
// A name with neither separator nor colon, '.' and '..' aside, is joined to its folder
// literally: it may be an entry the system listed ('aux', 'nul.x', 'm ', 'dot.'), which only
// the literal form reaches. The same name may come from a playlist or the command line, where
// Windows drops a trailing dot or space: when it has one and the literal name is missing, the
// name without it is tried. Either way a folder is opened under one spelling, and read and
// used as a base under that spelling. Every other name goes through Normalise: 'a/b' and
// 'a\..\b' against the folder, '\x' against its root, 'C:x' against the folder when it is on
// drive C and otherwise against drive C's current folder, 'C:\x' and '\\server\share\x' on
// their own; '\\?\' and '\\.\' names are the system's own and are used as they are. A
// device name ('nul', 'con.txt') is thus a name like any other: a device is reached only by
// its '\\.\' name.
struct TTarget {
    std::wstring First;
    std::wstring Second;
};

TStatus Resolve(TFolderHandle base, const std::string& name, TTarget& target) {
    target = TTarget{};
    if (name.find('\0') != std::string::npos) return TStatus{OcMissing, ERROR_INVALID_NAME};
    std::wstring wide = Wide(name);
    if (IsDeviceNamespace(wide)) {
        target.First = Kept(wide);
        return Ok();
    }
    if (wide.size() >= 2 && IsSlash(wide[0]) && IsSlash(wide[1])) {
        size_t root = RootLength(wide);
        target.First = Kept(wide.substr(0, root));
        Normalise(target.First, wide.substr(root));
        return Ok();
    }
    if (wide.size() >= 2 && IsLetter(wide[0]) && wide[1] == L':') {
        if (wide.size() >= 3 && IsSlash(wide[2])) {
            target.First = std::wstring{UpperLetter(wide[0]), L':', L'\\'};
        } else {
            std::wstring folder;
            TStatus found = FolderPath(base, folder);
            if (found.Outcome == OcOk && OnDrive(folder, wide[0])) {
                target.First = folder;
            } else {
                TStatus drive = DriveFolder(wide[0], target.First);
                if (drive.Outcome != OcOk) return drive;
            }
        }
        Normalise(target.First, wide.substr(2));
        return Ok();
    }
    std::wstring folder;
    TStatus found = FolderPath(base, folder);
    if (found.Outcome != OcOk) return found;
    if (!wide.empty() && IsSlash(wide[0])) {
        target.First = folder.substr(0, RootLength(folder));
        Normalise(target.First, wide.substr(1));
        return Ok();
    }
    target.First = folder;
    if (wide.find_first_of(L"\\/:") != std::wstring::npos || IsDotName(wide)) {
        Normalise(target.First, wide);
        return Ok();
    }
    Append(target.First, wide);
    size_t kept = wide.find_last_not_of(L". ");
    if (kept != std::wstring::npos && kept + 1 < wide.size()) {
        target.Second = folder;
        Append(target.Second, wide.substr(0, kept + 1));
    }
    return Ok();
}

// --- Facts ---

int64_t SizeOf(DWORD high, DWORD low) {
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// FILETIME counts 100 ns from 1601.
TNodeTime TimeOf(int64_t ticks) {
    const int64_t UnixEpoch = 116444736000000000;
    const int64_t PerSecond = 10000000;
    int64_t since = ticks - UnixEpoch;
    int64_t seconds = since / PerSecond;
    int64_t rest = since % PerSecond;
    if (rest < 0) {
        rest += PerSecond;
        --seconds;
    }
    return TNodeTime{seconds, static_cast<int32_t>(rest * 100)};
}

int64_t TicksOf(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

HANDLE OpenForAttributes(const std::wstring& path) {
    return CreateFileW(SystemForm(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The identity of an open object. ReFS needs the 128-bit id; where FileIdInfo is not known
// (older systems, some file systems) the 64-bit index stands in.
TStatus ReadId(HANDLE handle, TNodeId& node) {
    FILE_ID_INFO id;
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        uint64_t low = 0;
        uint64_t high = 0;
        std::memcpy(&low, id.FileId.Identifier, sizeof low);
        std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
        node = TNodeId{id.VolumeSerialNumber, high, low};
        return Ok();
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return Failed(GetLastError());
    node = TNodeId{information.dwVolumeSerialNumber, 0,
                   static_cast<uint64_t>(SizeOf(information.nFileIndexHigh, information.nFileIndexLow))};
    return Ok();
}

// The identity and times of an open object.
TStatus ReadIdentity(HANDLE handle, TNodeFacts& facts) {
    TStatus status = ReadId(handle, facts.Id);
    if (status.Outcome != OcOk) return status;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return Failed(GetLastError());
    facts.Modified = TimeOf(basic.LastWriteTime.QuadPart);
    // FAT keeps no change time.
    facts.Changed = TimeOf(basic.ChangeTime.QuadPart != 0 ? basic.ChangeTime.QuadPart : basic.LastWriteTime.QuadPart);
    return Ok();
}

// The facts of the object at `path`, links followed. The attribute data of a link are the
// link's own: a reparse point is opened, which follows it, and one the system cannot follow
// (an application alias) is NkOther. Only folders get their identity and times, and only when
// `identity` asks: files keep Id and times zero.
TStatus Probe(const std::wstring& path, bool identity, TNodeFacts& facts) {
    facts = TNodeFacts{};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(SystemForm(path).c_str(), GetFileExInfoStandard, &data)) return Failure(GetLastError());
    bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.Kind = folder ? NkFolder : NkFile;
    facts.Size = folder ? 0 : SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
    if (!link && !(folder && identity)) return Ok();
    HANDLE handle = OpenForAttributes(path);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code != ERROR_CANT_ACCESS_FILE) return Failure(code);
        facts.Kind = NkOther;
        facts.Size = 0;
        return Ok();
    }
    TStatus status = Ok();
    if (link) {
        BY_HANDLE_FILE_INFORMATION information;
        if (GetFileInformationByHandle(handle, &information)) {
            folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            facts.Kind = folder ? NkFolder : NkFile;
            facts.Size = folder ? 0 : SizeOf(information.nFileSizeHigh, information.nFileSizeLow);
        } else {
            status = Failed(GetLastError());
        }
    }
    if (status.Outcome == OcOk && folder && identity) status = ReadIdentity(handle, facts);
    CloseHandle(handle);
    return status;
}

// Tries the target's first path and, when that is missing, its second.
template <typename TAttempt>
TStatus OnTarget(const TTarget& target, TAttempt attempt) {
    TStatus status = attempt(target.First);
    if (status.Outcome == OcMissing && !target.Second.empty()) status = attempt(target.Second);
    return status;
}

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// --- Code pages ---

// Code pages that take no WC_NO_BEST_FIT_CHARS, no MB_ERR_INVALID_CHARS and no default
// character.
bool IsFlaglessCodePage(UINT page) {
    return page == CP_UTF7 || page == CP_UTF8 || page == 42 || page == 52936 || page == 54936 ||
           (page >= 50220 && page <= 50229) || (page >= 57002 && page <= 57011);
}

// The Windows ANSI code pages, and UTF-8, keep ASCII as it is.
bool KeepsAscii(UINT page) {
    return page == CP_UTF8 || page == 874 || page == 932 || page == 936 || page == 949 || page == 950 ||
           (page >= 1250 && page <= 1258);
}

const wchar_t ReplacementCharacter = 0xFFFD;

std::wstring DecodedWhole(UINT page, DWORD flags, const std::string& bytes) {
    int size = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(page, flags, bytes.data(), size, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(page, flags, bytes.data(), size, wide.data(), length);
    return wide;
}

// Character by character, so that only what the code page leaves undefined is lost.
std::wstring DecodedByCharacter(UINT page, const std::string& bytes) {
    std::wstring wide;
    wchar_t unit[2];
    for (size_t at = 0; at < bytes.size();) {
        int width = IsDBCSLeadByteEx(page, static_cast<BYTE>(bytes[at])) && at + 1 < bytes.size() ? 2 : 1;
        int units = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data() + at, width, unit, 2);
        if (units > 0) {
            wide.append(unit, static_cast<size_t>(units));
            at += static_cast<size_t>(width);
        } else {
            wide += ReplacementCharacter;
            ++at;
        }
    }
    return wide;
}

// UTF-8 to a code page. Characters it cannot show become '?': best-fit mappings would print
// look-alikes ('/' for a fraction slash) that name other files.
std::string Encoded(const std::string& utf8, UINT page) {
    if (page == CP_UTF8 || IsAscii(utf8)) return utf8;
    std::wstring wide = Wide(utf8);
    int size = static_cast<int>(wide.size());
    bool flagless = IsFlaglessCodePage(page);
    DWORD flags = flagless ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* fallback = flagless ? nullptr : "?";
    int length = WideCharToMultiByte(page, flags, wide.data(), size, nullptr, 0, fallback, nullptr);
    if (length <= 0) return utf8;
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(page, flags, wide.data(), size, result.data(), length, fallback, nullptr);
    return result;
}

// --- Output ---

struct TOutputStream {
    HANDLE Handle = nullptr;
    bool Console = false;
};
bool StreamsStarted = false;
TOutputStream Streams[2];
UINT OutputCodePage = CP_UTF8;

void StartStreams() {
    if (StreamsStarted) return;
    StreamsStarted = true;
    const DWORD kinds[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int at = 0; at < 2; ++at) {
        Streams[at].Handle = GetStdHandle(kinds[at]);
        DWORD mode = 0;
        Streams[at].Console = GetConsoleMode(Streams[at].Handle, &mode) != 0;
    }
    UINT page = GetConsoleOutputCP();
    OutputCodePage = page != 0 ? page : GetACP();
}

TOutputStream& StreamOf(TStream stream) {
    StartStreams();
    switch (stream) {
    case SmOutput: return Streams[0];
    case SmErrors: return Streams[1];
    }
    return Streams[1];
}

}  // namespace

// --- Results ---

bool PlatformMeansExists(int code) {
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

bool PlatformDeniesAccess(int code) {
    return code == ERROR_ACCESS_DENIED;
}

std::string PlatformErrorText(int code) {
    // At most 254 units of text: a longer message is not shown at all.
    wchar_t buffer[255] = {};
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code),
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer / sizeof buffer[0], nullptr);
    if (length == 0) return std::string();
    buffer[254] = L'\0';
    return Narrow(buffer, wcslen(buffer));
}

// --- Process ---

std::vector<std::string> PlatformArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Narrow(words[i], wcslen(words[i])));
    LocalFree(words);
    return arguments;
}

void PlatformQuickExit(int status) {
    // The other threads end before anything of the process is let go; the program's own
    // destructors and atexit handlers do not run.
    ExitProcess(static_cast<UINT>(status));
}

void PlatformSetOutOfMemoryHandler(void (*handler)()) {
    std::set_new_handler(handler);
}

// --- Time ---

TNodeTime PlatformNow() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return TimeOf(TicksOf(now));
}

// --- Folders and names ---

TStatus PlatformWorkingFolder(std::string& folder) {
    std::wstring path;
    DWORD code = ReadWorkingFolder(path);
    if (code != 0) return Failed(code);
    folder = Narrow(path);
    return Ok();
}

TStatus PlatformDriveFolder(char drive, std::string& folder) {
    std::wstring path;
    TStatus status = DriveFolder(static_cast<wchar_t>(static_cast<unsigned char>(drive)), path);
    if (status.Outcome == OcOk) folder = Narrow(path);
    return status;
}

// Files get their kind and size only; Id and times are zero for them (the listing of a folder
// already gives sizes, and only folders are told apart by identity).
TStatus PlatformQueryName(TFolderHandle base, const std::string& name, TNodeFacts& facts) {
    facts = TNodeFacts{};
    if (name.empty()) return TStatus{OcMissing, ERROR_PATH_NOT_FOUND};
    TTarget target;
    TStatus status = Resolve(base, name, target);
    if (status.Outcome != OcOk) return status;
    return OnTarget(target, [&](const std::wstring& path) { return Probe(path, true, facts); });
}

TStatus PlatformOpenFolder(TFolderHandle base, const std::string& name, TFolderHandle& folder) {
    TTarget target;
    if (name.empty()) {
        TStatus status = FolderPath(base, target.First);
        if (status.Outcome != OcOk) return status;
    } else {
        TStatus status = Resolve(base, name, target);
        if (status.Outcome != OcOk) return status;
    }
    std::wstring opened;
    TStatus status = OnTarget(target, [&](const std::wstring& path) {
        TNodeFacts facts;
        TStatus probed = Probe(path, false, facts);
        if (probed.Outcome != OcOk) return probed;
        if (facts.Kind != NkFolder) return Failed(ERROR_DIRECTORY);
        opened = path;
        return Ok();
    });
    if (status.Outcome != OcOk) return status;
    std::lock_guard<std::mutex> hold(FoldersLock);
    size_t slot = 0;
    while (slot < Folders.size() && Folders[slot].Open) ++slot;
    if (slot == Folders.size()) Folders.emplace_back();
    Folders[slot].Open = true;
    Folders[slot].Path = std::move(opened);
    folder = static_cast<TFolderHandle>(slot);
    return Ok();
}

TStatus PlatformFolderFacts(TFolderHandle folder, TNodeFacts& facts) {
    facts = TNodeFacts{};
    std::wstring path;
    TStatus status = FolderPath(folder, path);
    if (status.Outcome != OcOk) return status;
    HANDLE handle = OpenForAttributes(path);
    if (handle == INVALID_HANDLE_VALUE) return Failure(GetLastError());
    facts.Kind = NkFolder;
    status = ReadIdentity(handle, facts);
    CloseHandle(handle);
    return status;
}

void PlatformCloseFolder(TFolderHandle folder) {
    std::lock_guard<std::mutex> hold(FoldersLock);
    if (folder < 0 || static_cast<size_t>(folder) >= Folders.size()) return;
    Folders[static_cast<size_t>(folder)].Open = false;
    Folders[static_cast<size_t>(folder)].Path.clear();
}

// The search runs on the '\\?\' form with the mask appended as it is, so that the trailing
// dot of '*.' is kept. A mask that could not stand in a name (a separator, a colon, a NUL)
// matches nothing. The listing's size of a link is the link's own: links (name surrogates)
// are EtUnknown with no size, for the caller to ask about what they point to.
TStatus PlatformReadFolder(TFolderHandle folder, const std::string& mask, TEntryVisitor visit, void* context) {
    std::wstring path;
    TStatus status = FolderPath(folder, path);
    if (status.Outcome != OcOk) return status;
    if (mask.find_first_of(std::string("\\/:\0", 4)) != std::string::npos) return Ok();
    std::wstring pattern = SystemForm(path);
    Append(pattern, mask.empty() ? std::wstring(L"*") : Wide(mask));
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // Nothing matches the mask, or the mask is no possible name.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES || code == ERROR_INVALID_NAME) return Ok();
        return Failure(code);
    }
    std::string name;
    do {
        if (IsDotEntry(data.cFileName)) continue;
        bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        bool isLink =
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(data.dwReserved0);
        TEntryType type = isLink ? EtUnknown : isFolder ? EtFolder : EtFile;
        int64_t size = isLink ? -1 : isFolder ? 0 : SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
        name = Narrow(data.cFileName, wcslen(data.cFileName));
        visit(context, name.c_str(), name.size(), type, size);
    } while (FindNextFileW(search, &data));
    DWORD code = GetLastError();
    FindClose(search);
    return code == ERROR_NO_MORE_FILES ? Ok() : Failed(code);
}

// --- Files ---

// What is no file on a disk (a pipe, a console, a device) is closed unread and fails with
// ERROR_INVALID_FUNCTION, a folder with ERROR_DIRECTORY. A pipe named here is never allowed
// to act for the program (SECURITY_IDENTIFICATION).
TStatus PlatformOpenFile(TFolderHandle base, const std::string& name, TFileHandle& file, int64_t* size) {
    if (name.empty()) return TStatus{OcMissing, ERROR_PATH_NOT_FOUND};
    TTarget target;
    TStatus status = Resolve(base, name, target);
    if (status.Outcome != OcOk) return status;
    return OnTarget(target, [&](const std::wstring& path) {
        std::wstring system = SystemForm(path);
        HANDLE handle =
            CreateFileW(system.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            DWORD code = GetLastError();
            // Windows refuses to open a folder without backup semantics as if access were denied.
            if (code == ERROR_ACCESS_DENIED) {
                DWORD attributes = GetFileAttributesW(system.c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                    return Failed(ERROR_DIRECTORY);
            }
            return Failure(code);
        }
        DWORD refusal = 0;
        FILE_STANDARD_INFO standard{};
        if (GetFileType(handle) != FILE_TYPE_DISK) {
            refusal = ERROR_INVALID_FUNCTION;
        } else {
            if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
                refusal = GetLastError();
            else if (standard.Directory) refusal = ERROR_DIRECTORY;
        }
        if (refusal != 0) {
            CloseHandle(handle);
            return Failed(refusal);
        }
        if (size != nullptr) *size = static_cast<int64_t>(standard.EndOfFile.QuadPart);
        file = reinterpret_cast<TFileHandle>(handle);
        return Ok();
    });
}

TStatus PlatformReadFile(TFileHandle file, char* buffer, size_t size, size_t& got) {
    DWORD chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD count = 0;
    got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, chunk, &count, nullptr)) {
        DWORD code = GetLastError();
        // A pipe whose writer has gone has simply ended.
        return code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF ? Ok() : Failed(code);
    }
    got = count;
    return Ok();
}

void PlatformCloseFile(TFileHandle file) {
    CloseHandle(reinterpret_cast<HANDLE>(file));
}

TFileHandle PlatformStandardInput() {
    return reinterpret_cast<TFileHandle>(GetStdHandle(STD_INPUT_HANDLE));
}

// The cache manager reads ahead of a file opened with FILE_FLAG_SEQUENTIAL_SCAN; a hint of its
// own would cost an opening for nothing more.
void PlatformWillRead(TFolderHandle, const std::string&) {}

bool PlatformReadThrough(TFolderHandle base, const std::string& name, char* buffer, size_t size, int64_t limit,
                         TPieceVisitor seen, void* context, bool* whole, TNodeFacts* facts) {
    if (whole != nullptr) *whole = false;
    if (name.empty()) return false;
    TTarget target;
    if (Resolve(base, name, target).Outcome != OcOk) return false;
    OnTarget(target, [&](const std::wstring& path) {
        HANDLE handle = CreateFileW(
            SystemForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
            FILE_FLAG_SEQUENTIAL_SCAN | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return Failure(GetLastError());
        // Only a file on a disk is read: a pipe put in the playlist's place would give its
        // bytes to this read instead of the checker's.
        FILE_STANDARD_INFO standard;
        if (GetFileType(handle) == FILE_TYPE_DISK &&
            GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) && !standard.Directory) {
            int64_t left = limit;
            DWORD chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
            while (left > 0) {
                DWORD wanted = static_cast<int64_t>(chunk) < left ? chunk : static_cast<DWORD>(left);
                DWORD count = 0;
                if (!ReadFile(handle, buffer, wanted, &count, nullptr)) break;
                if (count == 0) {
                    TNodeFacts found;
                    TFileRights rights;
                    bool known =
                        PlatformOpenFileFacts(reinterpret_cast<TFileHandle>(handle), found, rights).Outcome == OcOk;
                    if (whole != nullptr) *whole = known;
                    if (known && facts != nullptr) *facts = found;
                    break;
                }
                left -= count;
                if (seen != nullptr) seen(context, buffer, count);
            }
        }
        CloseHandle(handle);
        return Ok();
    });
    return false;
}

// --- Writing ---

namespace {

// The one path a writing call's absolute name stands for, in the program's form.
TStatus WritingTarget(const std::string& name, std::wstring& path) {
    if (name.empty()) return TStatus{OcMissing, ERROR_PATH_NOT_FOUND};
    TTarget target;
    TStatus status = Resolve(FromWorkingFolder, name, target);
    if (status.Outcome == OcOk) path = target.First;
    return status;
}

// The system's final path of an open object, in its '\\?\' form.
TStatus FinalPathOf(HANDLE handle, std::wstring& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return Failure(GetLastError());
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(length);
    }
    path = buffer;
    return Ok();
}

// A name beside `path` that nothing stands under, for the old file while it is replaced;
// empty when every one tried is taken.
std::wstring BackupBeside(const std::wstring& path) {
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
    const wchar_t digits[] = L"0123456789abcdef";
    uint64_t tag = GetTickCount64() ^ (uint64_t{GetCurrentProcessId()} << 32);
    for (int tries = 0; tries < 64; ++tries, ++tag) {
        std::wstring backup = folder + L"~qpxlint-";
        for (int shift = 60; shift >= 0; shift -= 4) backup += digits[(tag >> shift) & 0xF];
        if (GetFileAttributesW(SystemForm(backup).c_str()) == INVALID_FILE_ATTRIBUTES) return backup;
    }
    return std::wstring();
}

bool IsThere(const std::wstring& path) {
    return GetFileAttributesW(SystemForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

TStatus PlatformOpenFileFacts(TFileHandle file, TNodeFacts& facts, TFileRights& rights) {
    HANDLE handle = reinterpret_cast<HANDLE>(file);
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return Failed(GetLastError());
    TNodeFacts found;
    found.Kind = NkFile;
    found.Size = SizeOf(information.nFileSizeHigh, information.nFileSizeLow);
    // The identity a folder gets, so that one object has one Id whichever call gives it.
    TStatus status = ReadId(handle, found.Id);
    if (status.Outcome != OcOk) return status;
    found.Modified = TimeOf(TicksOf(information.ftLastWriteTime));
    FILE_BASIC_INFO basic;
    bool changeKnown =
        GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) && basic.ChangeTime.QuadPart != 0;
    found.Changed = changeKnown ? TimeOf(basic.ChangeTime.QuadPart) : found.Modified;
    facts = found;
    rights.Permissions = 0;
    rights.Links = static_cast<int64_t>(information.nNumberOfLinks);
    rights.Writable = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    rights.Owner = rights.Group = 0;
    return Ok();
}

// The path is given without the '\\?\' prefix when Win32 would read it back as the same path;
// a name that it would change (a trailing dot or space) keeps the prefix that reaches it.
TStatus PlatformFinalPath(TFolderHandle base, const std::string& name, std::string& path) {
    if (name.empty()) return TStatus{OcMissing, ERROR_PATH_NOT_FOUND};
    TTarget target;
    TStatus status = Resolve(base, name, target);
    if (status.Outcome != OcOk) return status;
    std::wstring final;
    TNodeId id;
    status = OnTarget(target, [&](const std::wstring& candidate) {
        HANDLE handle = OpenForAttributes(candidate);
        if (handle == INVALID_HANDLE_VALUE) return Failure(GetLastError());
        TStatus found = FinalPathOf(handle, final);
        if (found.Outcome == OcOk) found = ReadId(handle, id);
        CloseHandle(handle);
        return found;
    });
    if (status.Outcome != OcOk) return status;
    // The path given must name the object itself: a file put there in its place under it, or
    // a system whose answer lost part of a name (Wine drops a trailing dot), would have the
    // program replace another file.
    std::wstring kept = Kept(final);
    HANDLE named = OpenForAttributes(kept);
    if (named == INVALID_HANDLE_VALUE) return Failed(ERROR_BAD_PATHNAME);
    TNodeId found;
    status = ReadId(named, found);
    CloseHandle(named);
    if (status.Outcome != OcOk) return status;
    if (!(found == id)) return Failed(ERROR_BAD_PATHNAME);
    TTarget again;
    bool plain = !IsDeviceNamespace(kept) && Resolve(FromWorkingFolder, Narrow(kept), again).Outcome == OcOk &&
                 again.First == kept;
    path = Narrow(plain ? kept : WithoutTrailingSeparator(final));
    return Ok();
}

// Opened for writing and for its facts; others may read it meanwhile, nobody else write it.
// A link standing under the name is never followed (FILE_FLAG_OPEN_REPARSE_POINT): CREATE_NEW
// finds the name taken.
TStatus PlatformCreateFile(const std::string& path, uint32_t, TFileHandle& file) {
    std::wstring target;
    TStatus status = WritingTarget(path, target);
    if (status.Outcome != OcOk) return status;
    HANDLE handle = CreateFileW(SystemForm(target).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Failure(GetLastError());
    file = reinterpret_cast<TFileHandle>(handle);
    return Ok();
}

TStatus PlatformKeepOwner(TFileHandle, const TFileRights&) {
    return Ok();
}

TStatus PlatformWriteFile(TFileHandle file, const char* data, size_t size) {
    HANDLE handle = reinterpret_cast<HANDLE>(file);
    while (size > 0) {
        DWORD chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr)) return Failed(GetLastError());
        if (written == 0) return Failed(ERROR_DISK_FULL);
        data += written;
        size -= written;
    }
    return Ok();
}

TStatus PlatformFlushFile(TFileHandle file) {
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(file))) return Failed(GetLastError());
    return Ok();
}

// The old file passes through a backup name beside it: without one, ReplaceFileW may fail
// after the old file is gone (ERROR_UNABLE_TO_MOVE_REPLACEMENT). With one, a failure leaves
// both files under their names, or the old one under the backup name
// (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2), whence it goes back. The backup is removed once the
// new file stands.
TStatus PlatformReplaceFile(const std::string& from, const std::string& to) {
    std::wstring source, target;
    TStatus status = WritingTarget(from, source);
    if (status.Outcome == OcOk) status = WritingTarget(to, target);
    if (status.Outcome != OcOk) return status;
    std::wstring backup = BackupBeside(target);
    if (backup.empty()) return Failed(ERROR_FILE_EXISTS);
    const std::wstring backupForm = SystemForm(backup);
    if (!ReplaceFileW(SystemForm(target).c_str(), SystemForm(source).c_str(), backupForm.c_str(), 0, nullptr,
                      nullptr)) {
        DWORD code = GetLastError();
        if (IsThere(backup) && !IsThere(target)) MoveFileExW(backupForm.c_str(), SystemForm(target).c_str(), 0);
        return Failure(code);
    }
    if (!DeleteFileW(backupForm.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return Failed(GetLastError());
    return Ok();
}

TStatus PlatformRemoveFile(const std::string& path) {
    std::wstring target;
    TStatus status = WritingTarget(path, target);
    if (status.Outcome != OcOk) return status;
    if (!DeleteFileW(SystemForm(target).c_str())) return Failure(GetLastError());
    return Ok();
}

namespace {

struct TThreadStart {
    void (*Body)(void*);
    void* Context;
};

DWORD WINAPI RunThread(LPVOID start) {
    TThreadStart begun = *static_cast<TThreadStart*>(start);
    delete static_cast<TThreadStart*>(start);
    begun.Body(begun.Context);
    return 0;
}

}  // namespace

bool PlatformStartThread(void (*body)(void*), void* context, TThreadHandle& thread) {
    const SIZE_T StackSize = SIZE_T{1} << 18;
    TThreadStart* start = new (std::nothrow) TThreadStart{body, context};
    if (start == nullptr) return false;
    HANDLE handle = CreateThread(nullptr, StackSize, RunThread, start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == nullptr) {
        delete start;
        return false;
    }
    thread = reinterpret_cast<TThreadHandle>(handle);
    return true;
}

void PlatformJoinThread(TThreadHandle thread) {
    HANDLE handle = reinterpret_cast<HANDLE>(thread);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
}

// --- Text ---

int PlatformAnsiCodePage() {
    return static_cast<int>(GetACP());
}

std::string PlatformLocaleName() {
    return std::string();
}

bool PlatformDecode(int codePage, const std::string& bytes, std::string& utf8) {
    // 0 to 3 are the stand-ins for the process's pages (CP_ACP, CP_OEMCP, ...), no page.
    if (codePage < 4 || !IsValidCodePage(static_cast<UINT>(codePage))) return false;
    UINT page = static_cast<UINT>(codePage);
    if (bytes.empty() || (KeepsAscii(page) && IsAscii(bytes))) {
        utf8 = bytes;
        return true;
    }
    std::wstring wide;
    if (page == CP_UTF8) {
        wide = DecodedWhole(page, 0, bytes);  // invalid sequences become U+FFFD
    } else if (IsFlaglessCodePage(page)) {
        wide = DecodedWhole(page, 0, bytes);
    } else {
        wide = DecodedWhole(page, MB_ERR_INVALID_CHARS, bytes);
        if (wide.empty()) wide = DecodedByCharacter(page, bytes);
    }
    // Windows fills the holes of its ANSI code pages with the C1 controls (0x81 becomes
    // U+0081); none of those pages defines a C1 control as a character of its own.
    if (page != CP_UTF8 && page != CP_UTF7)
        for (wchar_t& unit : wide)
            if (unit >= 0x80 && unit <= 0x9F) unit = ReplacementCharacter;
    utf8 = Narrow(wide);
    return true;
}

// --- Output ---

void PlatformStartStreams() {
    StartStreams();
}

bool PlatformIsTerminal(TStream stream) {
    return StreamOf(stream).Console;
}

void PlatformEncodeOutput(const std::string& utf8, std::string& bytes) {
    StartStreams();
    bytes = Encoded(utf8, OutputCodePage);
}

TStatus PlatformWrite(TStream stream, const char* data, size_t size) {
    HANDLE handle = StreamOf(stream).Handle;
    while (size > 0) {
        DWORD chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr)) return Failed(GetLastError());
        if (written == 0) return Failed(ERROR_WRITE_FAULT);
        data += written;
        size -= written;
    }
    return Ok();
}

// --- Limits ---

void PlatformProcessLimits(TProcessLimits& limits) {
    // Handles are bounded by the system's memory only. Memory is bounded by the job the process
    // runs in, if any: committed memory per process, or for the whole job. The job's use now is
    // not told, only its peak, which is no less: the tighter of the two limits counts.
    limits = TProcessLimits{};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job, nullptr)) return;
    const DWORD flags = job.BasicLimitInformation.LimitFlags;
    if ((flags & (JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_JOB_MEMORY)) == 0) return;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    const bool known = GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) != 0;
    uint64_t room = UINT64_MAX;
    auto take = [&](uint64_t limit, uint64_t used, bool usedKnown) {
        uint64_t left = usedKnown && limit > used ? limit - used : 0;
        if (limits.AddressSpace != 0 && left >= room) return;
        room = left;
        limits.AddressSpace = limit;
        limits.AddressSpaceInUse = usedKnown ? used : 0;
    };
    if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0 && job.ProcessMemoryLimit != 0)
        take(job.ProcessMemoryLimit, counters.PagefileUsage, known);
    if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0 && job.JobMemoryLimit != 0) {
        uint64_t used = job.PeakJobMemoryUsed > counters.PagefileUsage ? job.PeakJobMemoryUsed : counters.PagefileUsage;
        take(job.JobMemoryLimit, used, known || job.PeakJobMemoryUsed != 0);
    }
}

bool PlatformIsShortage(int code) {
    return code == ERROR_TOO_MANY_OPEN_FILES || code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY;
}

void PlatformShareOneHeap() {}
