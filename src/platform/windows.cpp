// The platform layer on Windows: wide-character Win32 calls only, UTF-16 only inside this file.
#include "platform.h"

#include "windows_paths.h"

#include <cwchar>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

const char PlatformSeparator = '\\';
const bool PlatformColonSplits = true;
const bool PlatformHasDrives = true;

namespace {

// --- UTF-8 and UTF-16 ---

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int size = static_cast<int>(utf8.size());
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring result(static_cast<size_t>(length), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, result.data(), length);
    return result;
}

std::string Narrow(const wchar_t* text, size_t count) {
    if (count == 0) return std::string();
    int size = static_cast<int>(count);
    int length = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(length), '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text, size, result.data(), length, nullptr, nullptr);
    return result;
}

std::string Narrow(const std::wstring& text) {
    return Narrow(text.data(), text.size());
}

bool HoldsNul(const std::string& name) {
    return name.find('\0') != std::string::npos;
}

bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// --- Path forms ---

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

// 'C:\' or '\\server\share\': the separator at the end belongs to the root.
bool IsRoot(const std::wstring& path) {
    if (path.size() == 3 && IsLetter(path[0]) && path[1] == L':' && IsSlash(path[2])) return true;
    if (path.size() < 3 || !IsSlash(path[0]) || !IsSlash(path[1])) return false;
    size_t separators = 0;
    for (size_t at = 2; at + 1 < path.size(); ++at)
        if (IsSlash(path[at])) ++separators;
    return separators <= 1;
}

std::wstring WithoutTrailingSeparator(std::wstring path) {
    while (!path.empty() && IsSlash(path.back()) && !IsRoot(path)) path.pop_back();
    return path;
}

// The root of an absolute path: 'C:\' or '\\server\share\'.
std::wstring RootOf(const std::wstring& path) {
    if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) {
        size_t server = path.find_first_of(L"\\/", 2);
        if (server == std::wstring::npos) return path + L'\\';
        size_t share = path.find_first_of(L"\\/", server + 1);
        if (share == std::wstring::npos) return path + L'\\';
        return path.substr(0, share + 1);
    }
    return path.substr(0, 2) + L'\\';
}

// The system's current directory can hold at most MAX_PATH characters, but playlists sit in
// deeper folders: the program keeps its own working folder and makes every relative name
// absolute against it before the system sees it.
std::wstring WorkingFolder;
std::string WorkingFolderText;

const std::wstring& Working() {
    if (WorkingFolder.empty()) {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
            if (length == 0) {
                buffer = L"C:\\";
                break;
            }
            if (length < buffer.size()) {
                buffer.resize(length);
                break;
            }
            buffer.resize(length);
        }
        WorkingFolder = WithoutTrailingSeparator(buffer);
        WorkingFolderText = Narrow(WorkingFolder);
    }
    return WorkingFolder;
}

bool OnWorkingDrive(wchar_t drive) {
    const std::wstring& working = Working();
    return working.size() >= 2 && working[1] == L':' && UpperLetter(working[0]) == UpperLetter(drive);
}

std::wstring Joined(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && IsSlash(folder.back())) return folder + name;
    return folder + L'\\' + name;
}

std::wstring SystemFullPath(const std::wstring& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0) return path;
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

// The absolute, normalised form of a name: slashes become backslashes, '.' and '..' are
// resolved, relative names are taken against the working folder.
std::wstring FullPath(const std::wstring& name) {
    std::wstring joined;
    if (name.size() >= 2 && IsSlash(name[0]) && IsSlash(name[1])) {
        joined = name;
    } else if (name.size() >= 2 && IsLetter(name[0]) && name[1] == L':') {
        if ((name.size() == 2 || !IsSlash(name[2])) && OnWorkingDrive(name[0]))
            joined = Joined(Working(), name.substr(2));
        else
            joined = name;  // absolute, or relative to another drive's current directory
    } else if (!name.empty() && IsSlash(name[0])) {
        joined = RootOf(Working()) + name.substr(1);
    } else {
        joined = Joined(Working(), name);
    }
    return SystemFullPath(joined);
}

// Names from MAX_PATH characters on reach the system in their '\\?\' form, which has no
// length limit but is taken literally: it must already be absolute and normalised.
std::wstring LongForm(const std::wstring& full) {
    if (full.size() < MAX_PATH) return full;
    if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
    if (full.size() >= 2 && IsSlash(full[0]) && IsSlash(full[1])) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// --- Facts ---

const TFileFacts NoFile{false, false, -1};

int64_t SizeOf(DWORD high, DWORD low) {
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// A folder whose identity cannot be read still gets one of its own, so that it is walked.
uint64_t UnknownFolders = 0;

TFolderId FolderIdOf(const std::wstring& folder) {
    HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information;
    bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!known) return TFolderId{~uint64_t{0}, UnknownFolders++};
    return TFolderId{information.dwVolumeSerialNumber,
                     static_cast<uint64_t>(SizeOf(information.nFileIndexHigh, information.nFileIndexLow))};
}

// --- Code pages ---

// Code pages that take no WC_NO_BEST_FIT_CHARS and no default character.
bool IsFlaglessCodePage(UINT page) {
    return page == CP_UTF7 || page == CP_UTF8 || page == 42 || page == 52936 || page == 54936 ||
           (page >= 50220 && page <= 50229) || (page >= 57002 && page <= 57011);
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

const wchar_t ReplacementCharacter = 0xFFFD;

// --- Output ---

HANDLE OutputHandle = nullptr;
bool OutputToConsole = false;
UINT OutputCodePage = CP_UTF8;
std::string OutputBuffer;
const size_t OutputBufferLimit = 1 << 16;

int WriteAll(HANDLE handle, const char* data, size_t size) {
    while (size > 0) {
        DWORD chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr)) return static_cast<int>(GetLastError());
        if (written == 0) return ERROR_WRITE_FAULT;
        data += written;
        size -= written;
    }
    return 0;
}

}  // namespace

std::wstring SystemPathOf(const std::string& name) {
    if (name.empty()) return std::wstring();  // the system gives its own answer for no name
    return LongForm(FullPath(Wide(name)));
}

std::vector<std::string> PlatformArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Narrow(words[i], wcslen(words[i])));
    LocalFree(words);
    return arguments;
}

void EndProcess(int status) {
    ExitProcess(static_cast<UINT>(status));
}

std::string PlatformErrorText(int code) {
    // At most 254 units of text: a longer message is not shown at all.
    wchar_t buffer[255] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer,
                                  sizeof buffer / sizeof buffer[0], nullptr);
    if (length == 0) return std::string();
    buffer[254] = L'\0';
    return Narrow(buffer, wcslen(buffer));
}

const std::string& PlatformWorkingDirectory() {
    Working();
    return WorkingFolderText;
}

int PlatformChangeDirectory(const std::string& path) {
    if (path.empty() || HoldsNul(path)) return ERROR_PATH_NOT_FOUND;
    std::wstring full = WithoutTrailingSeparator(FullPath(Wide(path)));
    DWORD attributes = GetFileAttributesW(LongForm(full).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return static_cast<int>(GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
    WorkingFolder = full;
    WorkingFolderText = Narrow(full);
    // Kept in step where the system can follow: other drives' current directories hang on it.
    if (full.size() < MAX_PATH - 2) SetCurrentDirectoryW(full.c_str());
    return 0;
}

std::string PlatformDriveDirectory(char drive) {
    if (OnWorkingDrive(static_cast<wchar_t>(drive))) return PlatformWorkingDirectory();
    const wchar_t name[] = {static_cast<wchar_t>(drive), L':', L'\0'};
    std::wstring full = SystemFullPath(name);
    if (full.size() < 3 || full[1] != L':') return std::string{drive, ':', '\\'};
    return Narrow(WithoutTrailingSeparator(full));
}

TPathQuery PlatformQueryPath(const std::string& path) {
    if (HoldsNul(path)) return TPathQuery{PkMissing, ERROR_INVALID_NAME};
    DWORD attributes = GetFileAttributesW(SystemPathOf(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return TPathQuery{PkMissing, static_cast<int>(GetLastError())};
    return TPathQuery{(attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PkFolder : PkOther, 0};
}

TFileFacts PlatformFileFacts(const std::string& name) {
    // A directory search would take '*' and '?' for a mask and report some other file.
    size_t namePart = name.find_last_of("\\/:");
    namePart = namePart == std::string::npos ? 0 : namePart + 1;
    if (name.empty() || HoldsNul(name) || name.find_first_of("*?", namePart) != std::string::npos) return NoFile;
    std::wstring system = SystemPathOf(name);
    DWORD attributes = GetFileAttributesW(system.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return NoFile;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return TFileFacts{true, true, 0};
    // The size recorded in the folder's listing; the file itself is not opened.
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(system.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return TFileFacts{true, false, -1};
    FindClose(search);
    return TFileFacts{true, false, SizeOf(data.nFileSizeHigh, data.nFileSizeLow)};
}

bool PlatformListFolder(const std::string& folder, const std::string& mask,
                        std::vector<TFolderEntry>& entries, TFolderId& id) {
    entries.clear();
    if (HoldsNul(folder) || HoldsNul(mask)) return false;
    std::wstring full = FullPath(Wide(folder));
    // The mask is appended after normalisation, which would drop a trailing dot ('*.').
    std::wstring pattern = Joined(full, Wide(mask));
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(LongForm(pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    id = FolderIdOf(LongForm(full));
    do {
        if (IsDotEntry(data.cFileName)) continue;
        bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back(TFolderEntry{Narrow(data.cFileName, wcslen(data.cFileName)), isFolder ? EkFolder : EkFile,
                                       isFolder ? 0 : SizeOf(data.nFileSizeHigh, data.nFileSizeLow)});
    } while (FindNextFileW(search, &data));
    // ERROR_NO_MORE_FILES is the normal end; any other failure ends this folder's listing too.
    FindClose(search);
    return true;
}

TFileExistence PlatformFileExistence(const std::string& name) {
    TFileFacts facts = PlatformFileFacts(name);
    return TFileExistence{facts.Exists && !facts.IsFolder, true, facts};
}

namespace {

// The searches of the walk: each holds its folder's listing, taken at its start.
struct TSearch {
    bool Open = false;
    std::vector<TFolderEntry> Entries;
    size_t Next = 0;
};
std::vector<TSearch> Searches;

}  // namespace

bool PlatformStartSearch(const std::string& folder, const std::string& mask, TSearchHandle& search,
                         TFolderId& id) {
    size_t slot = 0;
    while (slot < Searches.size() && Searches[slot].Open) ++slot;
    if (slot == Searches.size()) Searches.emplace_back();
    if (!PlatformListFolder(folder, mask, Searches[slot].Entries, id)) return false;
    Searches[slot].Open = true;
    Searches[slot].Next = 0;
    search = static_cast<TSearchHandle>(slot);
    return true;
}

bool PlatformNextEntry(TSearchHandle search, TFolderEntry& entry) {
    TSearch& found = Searches[static_cast<size_t>(search)];
    if (found.Next >= found.Entries.size()) return false;
    entry = found.Entries[found.Next++];
    return true;
}

void PlatformEndSearch(TSearchHandle search) {
    TSearch& found = Searches[static_cast<size_t>(search)];
    found.Open = false;
    found.Entries.clear();
}

void PlatformResolveEntry(const std::string& folder, TFolderEntry& entry) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(SystemPathOf(folder + entry.Name).c_str(), GetFileExInfoStandard, &data)) {
        entry.Kind = EkFile;
        entry.Size = -1;
        return;
    }
    bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.Kind = isFolder ? EkFolder : EkFile;
    entry.Size = isFolder ? 0 : SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
}

int PlatformOpenFile(const std::string& path, TFileHandle& handle) {
    if (path.empty() || HoldsNul(path)) return ERROR_FILE_NOT_FOUND;
    HANDLE file = CreateFileW(SystemPathOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    handle = reinterpret_cast<TFileHandle>(file);
    return 0;
}

int PlatformReadFile(TFileHandle handle, char* buffer, size_t size, size_t& got) {
    DWORD chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD count = 0;
    got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle), buffer, chunk, &count, nullptr)) {
        DWORD code = GetLastError();
        // A pipe whose writer has gone has simply ended.
        return code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF ? 0 : static_cast<int>(code);
    }
    got = count;
    return 0;
}

void PlatformCloseFile(TFileHandle handle) {
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

void PlatformAnsiToUtf8(const std::string& bytes, std::string& utf8) {
    if (IsAscii(bytes)) {
        utf8 = bytes;
        return;
    }
    static const UINT page = GetACP();
    int size = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    std::wstring wide;
    if (length > 0) {
        wide.resize(static_cast<size_t>(length));
        MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    } else {
        // Character by character, so that only what the code page leaves undefined is lost.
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
    }
    // Windows fills the holes of its ANSI code pages with the C1 controls (0x81 becomes
    // U+0081); none of those pages defines a C1 control as a character of its own.
    for (wchar_t& unit : wide)
        if (unit >= 0x80 && unit <= 0x9F) unit = ReplacementCharacter;
    utf8 = Narrow(wide);
}

void PlatformOutputStart() {
    OutputHandle = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    OutputToConsole = GetConsoleMode(OutputHandle, &mode) != 0;
    UINT page = GetConsoleOutputCP();
    OutputCodePage = page != 0 ? page : GetACP();
    OutputBuffer.reserve(OutputBufferLimit);
}

int PlatformOutputLine(const std::string& utf8) {
    OutputBuffer += Encoded(utf8, OutputCodePage);
    OutputBuffer += "\r\n";
    if (OutputToConsole || OutputBuffer.size() >= OutputBufferLimit) return PlatformOutputFlush();
    return 0;
}

int PlatformOutputFlush() {
    int code = WriteAll(OutputHandle, OutputBuffer.data(), OutputBuffer.size());
    OutputBuffer.clear();
    return code;
}

void PlatformErrorLine(const std::string& utf8) {
    std::string line = Encoded(utf8, OutputCodePage) + "\r\n";
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), line.data(), line.size());
}
