// The Windows layer's own ways, against a temporary folder: names past MAX_PATH, entries that
// Win32 would strip or take for devices, names taken against a folder handle the way Win32
// takes them against a current directory, and what is no file on a disk.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

std::string Utf8(const std::wstring& wide) {
    std::string utf8(wide.size() * 3, '\0');
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                                     static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<size_t>(length > 0 ? length : 0));
    return utf8;
}

// The test makes and removes its trees through the literal form, which takes every name.
std::wstring Literal(const std::wstring& path) {
    return L"\\\\?\\" + path;
}

void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(Literal(path + L"\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) RemoveTree(path + L"\\" + name);
            else DeleteFileW(Literal(path + L"\\" + name).c_str());
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }
    RemoveDirectoryW(Literal(path).c_str());
}

// A fresh folder under the temporary folder, removed with everything in it.
struct TScratch {
    std::wstring Path;
    TScratch() {
        static int made = 0;
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        Path = temp;
        while (!Path.empty() && Path.back() == L'\\') Path.pop_back();
        Path += L"\\qpxlint-windows-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(made++);
        CreateDirectoryW(Literal(Path).c_str(), nullptr);
    }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    ~TScratch() { RemoveTree(Path); }
    std::string Text() const { return Utf8(Path); }
    std::wstring At(const std::wstring& relative) const { return Path + L"\\" + relative; }
    void Folder(const std::wstring& relative) const {
        ASSERT_TRUE(CreateDirectoryW(Literal(At(relative)).c_str(), nullptr)) << Utf8(relative);
    }
    void File(const std::wstring& relative, size_t size) const {
        HANDLE file = CreateFileW(Literal(At(relative)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8(relative);
        std::string bytes(size, 'x');
        DWORD written = 0;
        bool wrote = size == 0 || WriteFile(file, bytes.data(), static_cast<DWORD>(size), &written, nullptr);
        CloseHandle(file);
        ASSERT_TRUE(wrote && written == size) << Utf8(relative);
    }
};

TFolderHandle Opened(TFolderHandle base, const std::string& name) {
    TFolderHandle folder = -2;
    TStatus status = PlatformOpenFolder(base, name, folder);
    EXPECT_EQ(status.Outcome, OcOk) << name << " (code " << status.Code << ")";
    return folder;
}

TNodeId IdOf(TFolderHandle folder) {
    TNodeFacts facts;
    EXPECT_EQ(PlatformFolderFacts(folder, facts).Outcome, OcOk);
    return facts.Id;
}

struct TListed {
    std::string Name;
    TEntryType Type;
    int64_t Size;
    bool operator<(const TListed& other) const { return Name < other.Name; }
};

void Collect(void* context, const char* name, size_t length, TEntryType type, int64_t size) {
    EXPECT_EQ(name[length], '\0');
    static_cast<std::vector<TListed>*>(context)->push_back(TListed{std::string(name, length), type, size});
}

TStatus Listing(TFolderHandle folder, const std::string& mask, std::vector<TListed>& entries) {
    entries.clear();
    return PlatformReadFolder(folder, mask, Collect, &entries);
}

std::set<std::string> NamesOf(const std::vector<TListed>& entries) {
    std::set<std::string> names;
    for (const TListed& entry : entries) names.insert(entry.Name);
    return names;
}

// The bytes of a file, read in small pieces; -1 when it does not open.
int64_t BytesIn(TFolderHandle base, const std::string& name) {
    TFileHandle file = 0;
    if (PlatformOpenFile(base, name, file).Outcome != OcOk) return -1;
    char buffer[7];
    size_t got = 0;
    int64_t total = 0;
    while (PlatformReadFile(file, buffer, sizeof buffer, got).Outcome == OcOk && got > 0)
        total += static_cast<int64_t>(got);
    PlatformCloseFile(file);
    return total;
}

// Every row names one of these, or nothing.
enum TReached { RdFileA, RdFileB, RdScratch, RdSub, RdNothing };

TEST(WindowsLayer, NamesAreTakenAgainstTheirFolderAsWin32TakesThem) {
    TScratch scratch;
    scratch.File(L"a.pt3", 1);
    scratch.Folder(L"sub");
    scratch.File(L"sub\\b.pt3", 2);
    const std::string path = scratch.Text();
    const std::string drive = path.substr(0, 2);  // 'C:'
    const std::string fromRoot = path.substr(2);  // '\users\...\qpxlint-...'
    const std::string last = path.substr(path.find_last_of('\\') + 1);
    TFolderHandle folder = Opened(FromWorkingFolder, path);
    TFolderHandle sub = Opened(folder, "sub");
    const TNodeId scratchId = IdOf(folder);
    const TNodeId subId = IdOf(sub);
    struct TCase {
        std::string Name;
        TReached Reached;
    };
    const TCase cases[] = {
        {"a.pt3", RdFileA},
        {"A.PT3", RdFileA},         // the system folds case
        {"sub/b.pt3", RdFileB},     // either slash
        {"sub\\\\b.pt3", RdFileB},  // a run of separators counts once
        {"sub\\..\\a.pt3", RdFileA},
        {".\\sub\\.\\b.pt3", RdFileB},
        {"sub\\b.pt3.", RdFileB},  // Win32 drops the last segment's dots and spaces
        {"sub\\b.pt3 ", RdFileB},
        {"sub.\\b.pt3", RdFileB},  // and one dot of a segment before a separator
        {"a.pt3. ", RdFileA},      // no separator: the literal name is missing
        {".", RdScratch},
        {"sub\\", RdSub},
        {"..\\" + last, RdScratch},
        {"..\\" + last + "\\sub", RdSub},
        {fromRoot + "\\a.pt3", RdFileA},                                   // the handle's root
        {"\\..\\..\\..\\..\\..\\..\\.." + fromRoot + "\\a.pt3", RdFileA},  // '..' stops at the root
        {drive + "a.pt3", RdFileA},                                        // drive-relative, on the handle's own drive
        {drive + "sub\\b.pt3", RdFileB},
        {drive, RdScratch},
        {path + "/sub/b.pt3", RdFileB},                // absolute
        {"\\\\?\\" + path + "\\sub\\b.pt3", RdFileB},  // the system's literal form
        {"\\\\?\\" + path + "\\a.pt3.", RdNothing},    // which keeps the dot
        {"missing.pt3", RdNothing},
        {"sub\\missing\\b.pt3", RdNothing},
        {"a.pt3\\b.pt3", RdNothing},               // a file on the way
        {"a|b.pt3", RdNothing},                    // no possible name
        {"nul", RdNothing},                        // a device name, which is no device here
        {std::string("a.pt3\0.x", 8), RdNothing},  // the system would see 'a.pt3'
        {"", RdNothing},
    };
    for (const TCase& row : cases) {
        TNodeFacts facts;
        TStatus status = PlatformQueryName(folder, row.Name, facts);
        switch (row.Reached) {
        case RdFileA:
        case RdFileB: {
            int64_t size = row.Reached == RdFileA ? 1 : 2;
            ASSERT_EQ(status.Outcome, OcOk) << row.Name << " (code " << status.Code << ")";
            EXPECT_EQ(facts.Kind, NkFile) << row.Name;
            EXPECT_EQ(facts.Size, size) << row.Name;
            EXPECT_EQ(BytesIn(folder, row.Name), size) << row.Name;
            break;
        }
        case RdScratch:
        case RdSub: {
            const TNodeId expected = row.Reached == RdScratch ? scratchId : subId;
            ASSERT_EQ(status.Outcome, OcOk) << row.Name << " (code " << status.Code << ")";
            EXPECT_EQ(facts.Kind, NkFolder) << row.Name;
            EXPECT_TRUE(facts.Id == expected) << row.Name;
            TFolderHandle opened = Opened(folder, row.Name);
            EXPECT_TRUE(IdOf(opened) == expected) << row.Name;
            PlatformCloseFolder(opened);
            break;
        }
        case RdNothing: {
            EXPECT_EQ(status.Outcome, OcMissing) << row.Name << " (code " << status.Code << ")";
            TFolderHandle opened = -2;
            if (!row.Name.empty()) {  // which opens the folder itself
                EXPECT_EQ(PlatformOpenFolder(folder, row.Name, opened).Outcome, OcMissing) << row.Name;
            }
            TFileHandle file = 0;
            EXPECT_EQ(PlatformOpenFile(folder, row.Name, file).Outcome, OcMissing) << row.Name;
            break;
        }
        }
    }
    // Folders get their identity from a query, and it is their own.
    EXPECT_FALSE(scratchId == subId);
    EXPECT_NE(scratchId, TNodeId{});
    PlatformCloseFolder(sub);
    PlatformCloseFolder(folder);
}

TEST(WindowsLayer, ListedNamesThatWin32WouldChangeAreWalkedAsListed) {
    TScratch scratch;
    struct TCase {
        std::wstring Folder;
        size_t Size;  // of the one file in it, which tells the folders apart
    };
    const TCase cases[] = {
        {L"aux", 1},    // a device name
        {L"nul.x", 2},  // a device name with an extension
        {L"m ", 3},     // Win32 drops a trailing space
        {L"dot.", 4},   // and a trailing dot
        {L"m", 5},      // what Win32 would have made of 'm '
    };
    std::set<std::string> made;
    for (const TCase& row : cases) {
        scratch.Folder(row.Folder);
        scratch.File(row.Folder + L"\\in.m3u", row.Size);
        made.insert(Utf8(row.Folder));
    }
    scratch.Folder(L"dot.\\sub");
    scratch.File(L"dot.\\sub\\deep.pt3", 6);
    TFolderHandle folder = Opened(FromWorkingFolder, scratch.Text());
    std::vector<TListed> entries;
    ASSERT_EQ(Listing(folder, "*", entries).Outcome, OcOk);
    EXPECT_EQ(NamesOf(entries), made);
    for (const TCase& row : cases) {
        const std::string name = Utf8(row.Folder);
        TNodeFacts facts;
        ASSERT_EQ(PlatformQueryName(folder, name, facts).Outcome, OcOk) << name;
        EXPECT_EQ(facts.Kind, NkFolder) << name;
        TFolderHandle opened = Opened(folder, name);
        EXPECT_TRUE(IdOf(opened) == facts.Id) << name;
        ASSERT_EQ(Listing(opened, "*.m3u", entries).Outcome, OcOk) << name;
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(entries[0].Name, "in.m3u") << name;
        EXPECT_EQ(entries[0].Type, EtFile) << name;
        EXPECT_EQ(entries[0].Size, static_cast<int64_t>(row.Size)) << name;
        EXPECT_EQ(BytesIn(opened, "in.m3u"), static_cast<int64_t>(row.Size)) << name;
        PlatformCloseFolder(opened);
    }
    // Names with separators are taken against the folder's own spelling, which keeps its dot.
    TFolderHandle dotted = Opened(folder, "dot.");
    EXPECT_EQ(BytesIn(dotted, "sub\\deep.pt3"), 6);
    EXPECT_EQ(BytesIn(dotted, "sub\\..\\in.m3u"), 4);
    PlatformCloseFolder(dotted);
    PlatformCloseFolder(folder);

    // A target typed 'm ' where only 'm' stands is Win32's 'm', opened and read as one folder.
    TScratch plain;
    plain.Folder(L"m");
    plain.File(L"m\\in.m3u", 5);
    TFolderHandle base = Opened(FromWorkingFolder, plain.Text());
    TNodeFacts facts;
    ASSERT_EQ(PlatformQueryName(base, "m ", facts).Outcome, OcOk);
    TFolderHandle typed = Opened(base, "m ");
    EXPECT_TRUE(IdOf(typed) == facts.Id);
    ASSERT_EQ(Listing(typed, "*.m3u", entries).Outcome, OcOk);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Size, 5);
    PlatformCloseFolder(typed);
    PlatformCloseFolder(base);
}

TEST(WindowsLayer, NamesBeyondMaxPath) {
    TScratch scratch;
    const std::wstring one(100, L'a');
    const std::wstring two(100, L'b');
    const std::wstring three(100, L'c');
    const std::wstring file = std::wstring(40, L'f') + L".pt3";
    scratch.Folder(one);
    scratch.Folder(one + L"\\" + two);
    scratch.Folder(one + L"\\" + two + L"\\" + three);
    scratch.File(one + L"\\" + two + L"\\" + three + L"\\" + file, 7);
    const std::wstring deep = scratch.At(one + L"\\" + two + L"\\" + three);
    ASSERT_GT(deep.size(), static_cast<size_t>(MAX_PATH));

    TNodeFacts facts;
    ASSERT_EQ(PlatformQueryName(FromWorkingFolder, Utf8(deep), facts).Outcome, OcOk);
    EXPECT_EQ(facts.Kind, NkFolder);
    ASSERT_EQ(PlatformQueryName(FromWorkingFolder, Utf8(deep + L"\\" + file), facts).Outcome, OcOk);
    EXPECT_EQ(facts.Size, 7);

    TFolderHandle folder = Opened(FromWorkingFolder, scratch.Text());
    const std::string relative = Utf8(one + L"\\" + two + L"\\..\\" + two + L"/" + three);
    ASSERT_EQ(PlatformQueryName(folder, relative + "\\" + Utf8(file), facts).Outcome, OcOk);
    EXPECT_EQ(facts.Size, 7);
    TFolderHandle inner = Opened(folder, relative);
    ASSERT_EQ(PlatformQueryName(folder, relative, facts).Outcome, OcOk);
    EXPECT_TRUE(IdOf(inner) == facts.Id);
    std::vector<TListed> entries;
    ASSERT_EQ(Listing(inner, "*.pt3", entries).Outcome, OcOk);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, Utf8(file));
    EXPECT_EQ(entries[0].Size, 7);
    EXPECT_EQ(BytesIn(inner, Utf8(file)), 7);
    // Reopened by its handle alone ('' names the folder itself), then climbed out of.
    TFolderHandle again = Opened(inner, "");
    EXPECT_TRUE(IdOf(again) == IdOf(inner));
    EXPECT_EQ(BytesIn(again, "..\\..\\..\\" + Utf8(one) + "\\" + Utf8(two) + "\\" + Utf8(three) + "\\" + Utf8(file)),
              7);
    PlatformCloseFolder(again);
    PlatformCloseFolder(inner);
    PlatformCloseFolder(folder);
}

TEST(WindowsLayer, ListingsEndWhereTheSearchEnds) {
    TScratch scratch;
    // Enough entries for several batches of a large fetch.
    const int count = 1500;
    for (int at = 0; at < count; ++at)
        scratch.File(L"entry-with-a-rather-long-name-" + std::to_wstring(at) + L".pt3", 1);
    scratch.File(L"noext", 2);
    scratch.Folder(L"folder");
    TFolderHandle folder = Opened(FromWorkingFolder, scratch.Text());
    std::vector<TListed> entries;
    ASSERT_EQ(Listing(folder, "*", entries).Outcome, OcOk);
    EXPECT_EQ(entries.size(), static_cast<size_t>(count + 2));
    EXPECT_EQ(NamesOf(entries).size(), entries.size());
    for (const TListed& entry : entries) {
        if (entry.Name == "folder") {
            EXPECT_EQ(entry.Type, EtFolder);
            EXPECT_EQ(entry.Size, 0);
        } else {
            EXPECT_EQ(entry.Type, EtFile) << entry.Name;
            EXPECT_EQ(entry.Size, entry.Name == "noext" ? 2 : 1) << entry.Name;
        }
    }
    struct TCase {
        const char* Mask;
        std::set<std::string> Expected;
    };
    const TCase cases[] = {
        {"NOEXT", {"noext"}},
        {"*-1499.pt3", {"entry-with-a-rather-long-name-1499.pt3"}},
        {"nothing*", {}},   // nothing matches: an empty listing, no failure
        {"folder\\*", {}},  // no mask reaches into another folder
    };
    for (const TCase& row : cases) {
        ASSERT_EQ(Listing(folder, row.Mask, entries).Outcome, OcOk) << row.Mask;
        EXPECT_EQ(NamesOf(entries), row.Expected) << row.Mask;
    }
    // The folder is gone under its handle.
    TFolderHandle gone = Opened(folder, "folder");
    ASSERT_TRUE(RemoveDirectoryW(Literal(scratch.At(L"folder")).c_str()));
    EXPECT_EQ(Listing(gone, "*", entries).Outcome, OcMissing);
    PlatformCloseFolder(gone);
    PlatformCloseFolder(folder);
}

TEST(WindowsLayer, WhatIsNoFileOnADiskIsNotOpened) {
    TScratch scratch;
    scratch.Folder(L"sub");
    scratch.File(L"a.pt3", 1);
    TFolderHandle folder = Opened(FromWorkingFolder, scratch.Text());
    const std::wstring pipeName = L"\\\\.\\pipe\\qpxlint-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe =
        CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 512, 512, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    struct TCase {
        std::string Name;
        int Code;
    };
    const TCase cases[] = {
        {Utf8(pipeName), ERROR_INVALID_FUNCTION},  // a pipe, named with separators
        {"\\\\.\\nul", ERROR_INVALID_FUNCTION},    // a device
        {"sub", ERROR_DIRECTORY},
        {".", ERROR_DIRECTORY},
    };
    for (const TCase& row : cases) {
        TFileHandle file = 0;
        TStatus status = PlatformOpenFile(folder, row.Name, file);
        EXPECT_EQ(status.Outcome, OcFailed) << row.Name;
        EXPECT_EQ(status.Code, row.Code) << row.Name;
    }
    CloseHandle(pipe);
    TFolderHandle notFolder = -2;
    TStatus status = PlatformOpenFolder(folder, "a.pt3", notFolder);
    EXPECT_EQ(status.Outcome, OcFailed);
    EXPECT_EQ(status.Code, ERROR_DIRECTORY);
    PlatformCloseFolder(folder);
}

TEST(WindowsLayer, DriveRelativeNamesOnAnotherDrive) {
    std::string working;
    ASSERT_EQ(PlatformWorkingFolder(working).Outcome, OcOk);
    std::string own;
    ASSERT_EQ(PlatformDriveFolder(working[0], own).Outcome, OcOk);
    EXPECT_EQ(own, working);
    TScratch scratch;
    const char scratchDrive = scratch.Text()[0];
    char other = 0;
    for (char letter = 'Z'; letter >= 'C' && other == 0; --letter) {
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        DWORD attributes = GetFileAttributesW(root);
        if (letter != scratchDrive && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            other = letter;
    }
    if (other == 0) GTEST_SKIP() << "no second drive";
    std::string otherFolder;
    ASSERT_EQ(PlatformDriveFolder(other, otherFolder).Outcome, OcOk);
    TNodeFacts expected;
    ASSERT_EQ(PlatformQueryName(FromWorkingFolder, otherFolder, expected).Outcome, OcOk);
    // 'Z:' against a folder on C: is Z:'s current folder, never the handle's.
    TFolderHandle folder = Opened(FromWorkingFolder, scratch.Text());
    TNodeFacts facts;
    ASSERT_EQ(PlatformQueryName(folder, std::string{other, ':'}, facts).Outcome, OcOk);
    EXPECT_EQ(facts.Kind, NkFolder);
    EXPECT_TRUE(facts.Id == expected.Id);
    PlatformCloseFolder(folder);
}

TEST(WindowsLayer, CodePagesAndOutput) {
    struct TCase {
        int Page;
        std::string Bytes;
        bool Decoded;
        std::string Utf8;
    };
    const TCase cases[] = {
        {1252, "abc", true, "abc"},
        {1252, "\x80", true, "\xE2\x82\xAC"},  // the euro sign
        {1252,
         "a\x81"
         "b",
         true,
         "a\xEF\xBF\xBD"
         "b"},  // a hole of the page
        {1251, "\xC0", true, "\xD0\x90"},
        {932, "\x82\xA0", true, "\xE3\x81\x82"},  // a double-byte character
        {932, "a\x82", true, "a\xEF\xBF\xBD"},    // a lead byte with nothing after it
        {65001,
         "a\xFF"
         "b",
         true,
         "a\xEF\xBF\xBD"
         "b"},
        {12345, "a", false, ""},  // no such code page
        {0, "a", false, ""},      // the stand-in for the ANSI page is none
    };
    for (const TCase& row : cases) {
        std::string utf8 = "untouched";
        EXPECT_EQ(PlatformDecode(row.Page, row.Bytes, utf8), row.Decoded) << row.Page << " " << row.Bytes;
        EXPECT_EQ(utf8, row.Decoded ? row.Utf8 : "untouched") << row.Page << " " << row.Bytes;
    }
    PlatformStartStreams();
    UINT page = GetConsoleOutputCP();
    if (page == 0) page = GetACP();
    if (page == CP_UTF8) GTEST_SKIP() << "the output code page is UTF-8";
    // A fraction slash has a best fit, '/', which would name another file.
    std::string bytes;
    PlatformEncodeOutput(
        "a\xE2\x81\x84"
        "b",
        bytes);
    EXPECT_EQ(bytes, "a?b");
}

// Wine's own answers where they fall short of Windows'.
bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// ReplaceFileW keeps the replaced file's attributes, and the old file's pass through a backup
// name leaves nothing behind. A final path is given as Win32 reads it back, with the literal
// prefix only where a name needs it, and never names another file.
TEST(WindowsLayer, ReplacementAndFinalPaths) {
    TScratch scratch;
    scratch.File(L"list.m3u", 3);
    ASSERT_TRUE(SetFileAttributesW(Literal(scratch.At(L"list.m3u")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    const std::string to = scratch.Text() + "\\list.m3u", from = to + ".new";
    TFileHandle file = 0;
    ASSERT_EQ(PlatformCreateFile(from, 0, file).Outcome, OcOk);
    ASSERT_EQ(PlatformWriteFile(file, "new!", 4).Outcome, OcOk);
    ASSERT_EQ(PlatformFlushFile(file).Outcome, OcOk);
    PlatformCloseFile(file);
    // Not while the old file is open: the reader's handle does not share its deletion.
    TFileHandle reader = 0;
    ASSERT_EQ(PlatformOpenFile(FromWorkingFolder, to, reader).Outcome, OcOk);
    TStatus refused = PlatformReplaceFile(from, to);
    EXPECT_EQ(refused.Outcome, OcFailed);
    EXPECT_EQ(refused.Code, static_cast<int>(ERROR_SHARING_VIOLATION));
    PlatformCloseFile(reader);
    TStatus replaced = PlatformReplaceFile(from, to);
    ASSERT_EQ(replaced.Outcome, OcOk) << "code " << replaced.Code;
    DWORD attributes = GetFileAttributesW(Literal(scratch.At(L"list.m3u")).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    if (!UnderWine()) {
        EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << "the replaced file's attribute";  // Wine's carries none
    }
    TFolderHandle folder = Opened(FromWorkingFolder, scratch.Text());
    EXPECT_EQ(BytesIn(folder, "list.m3u"), 4);
    std::vector<TListed> entries;
    ASSERT_EQ(Listing(folder, "*", entries).Outcome, OcOk);
    EXPECT_EQ(NamesOf(entries), std::set<std::string>{"list.m3u"}) << "nothing left behind";

    scratch.File(L"dot.", 1);
    std::wstring deep = L"d";
    for (int level = 0; level < 5; ++level) {
        deep += std::wstring(60, L'x');
        scratch.Folder(deep);
        deep += L"\\";
    }
    scratch.File(deep + L"deep.m3u", 1);
    // Wine gives no final path longer than MAX_PATH (ERROR_MORE_DATA), and loses the trailing
    // dot of 'dot.', which the layer tells: there a row may fail, never name another file.
    struct TCase {
        std::string Name;
        std::string Path;
        bool WineFails;
    };
    const TCase cases[] = {
        {"list.m3u", to, false},
        {"LIST.M3U", to, false},                                                // the name as the folder holds it
        {"dot.", "\\\\?\\" + scratch.Text() + "\\dot.", true},                  // Win32 would drop the dot
        {Utf8(deep + L"deep.m3u"), Utf8(scratch.At(deep)) + "deep.m3u", true},  // long, and still plain
    };
    for (const TCase& row : cases) {
        std::string path = "untouched";
        TStatus status = PlatformFinalPath(folder, row.Name, path);
        if (status.Outcome != OcOk && row.WineFails && UnderWine()) {
            EXPECT_EQ(status.Outcome, OcFailed) << row.Name;
            EXPECT_EQ(path, "untouched") << row.Name;
            continue;
        }
        ASSERT_EQ(status.Outcome, OcOk) << row.Name << " (code " << status.Code << ")";
        EXPECT_EQ(path, row.Path) << row.Name;
    }
    PlatformCloseFolder(folder);
}

// Memory is limited by the job the process runs in: outside any job there is no limit; in a job
// that limits each process's committed memory, that limit and the process's commit now.
TEST(WindowsLayer, MemoryLimitsOfTheJob) {
    BOOL inJob = TRUE;
    ASSERT_TRUE(IsProcessInJob(GetCurrentProcess(), nullptr, &inJob));
    TProcessLimits limits;
    if (!inJob) {
        PlatformProcessLimits(limits);
        EXPECT_EQ(limits.AddressSpace, 0u);
        EXPECT_EQ(limits.Descriptors, 0u);
    }
    // Large enough for the tests after this one: the process stays in the job.
    const uint64_t limit = uint64_t{8} << 30;
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    ASSERT_NE(job, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION set{};
    set.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    set.ProcessMemoryLimit = static_cast<SIZE_T>(limit);
    ASSERT_TRUE(SetInformationJobObject(job, JobObjectExtendedLimitInformation, &set, sizeof set));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION kept{};
    ASSERT_TRUE(QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &kept, sizeof kept, nullptr));
    if (kept.BasicLimitInformation.LimitFlags == 0) {
        CloseHandle(job);
        GTEST_SKIP() << "this system keeps no limits of jobs (Wine)";
    }
    if (!AssignProcessToJobObject(job, GetCurrentProcess())) {
        CloseHandle(job);
        GTEST_SKIP() << "the process may not join a job here (code " << GetLastError() << ")";
    }
    PlatformProcessLimits(limits);
    EXPECT_EQ(limits.AddressSpace, limit);
    EXPECT_GT(limits.AddressSpaceInUse, 0u);
    EXPECT_LT(limits.AddressSpaceInUse, limit);
    EXPECT_EQ(limits.Descriptors, 0u);
    CloseHandle(job);
}

}  // namespace
