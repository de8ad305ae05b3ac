// The real platform layer against a temporary folder: the same tests natively and, for the
// Windows layer, under Wine.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Windows refuses names from MAX_PATH characters on unless they carry the '\\?\' prefix; the
// test builds its deep trees with it. POSIX has no such limit.
fs::path SystemForm(const fs::path& path) {
#ifdef _WIN32
    fs::path absolute = fs::absolute(path);
    std::wstring text = absolute.make_preferred().wstring();
    if (text.size() >= 260 && text.rfind(L"\\\\?\\", 0) != 0) return fs::path(L"\\\\?\\" + text);
#endif
    return path;
}

// A fresh folder, left again as the working directory was before.
struct TScratch {
    std::string Before = PlatformWorkingDirectory();
    fs::path Root;
    TScratch() {
        std::random_device seed;
        Root = fs::temp_directory_path() / ("qpxlint-platform-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(Root);
        Root = fs::canonical(Root);
    }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    ~TScratch() {
        PlatformChangeDirectory(Before);
        std::error_code ignored;
#ifdef _WIN32
        fs::remove_all(fs::path(L"\\\\?\\" + Root.wstring()), ignored);  // deep trees included
#else
        fs::remove_all(Root, ignored);
#endif
    }
    std::string Text() const { return Utf8(Root); }
    std::string At(const std::string& relative) const {
        return Utf8((Root / fs::path(std::u8string(relative.begin(), relative.end()))).make_preferred());
    }
    void File(const fs::path& relative, const std::string& bytes) const {
        fs::path path = SystemForm(Root / relative);
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        ASSERT_TRUE(out.good()) << Utf8(relative);
    }
    void Folder(const fs::path& relative) const { fs::create_directories(SystemForm(Root / relative)); }
};

std::string LineBreak() {
    return PlatformSeparator == '\\' ? "\r\n" : "\n";
}

std::string ReadAll(const std::string& path, int& code) {
    TFileHandle handle = 0;
    code = PlatformOpenFile(path, handle);
    if (code != 0) return "";
    std::string text;
    char buffer[7];  // small, so that the reads go on across several calls
    size_t got = 0;
    while ((code = PlatformReadFile(handle, buffer, sizeof buffer, got)) == 0 && got > 0) text.append(buffer, got);
    PlatformCloseFile(handle);
    return text;
}

// The entries of a listing, completed the way the walk completes them.
std::set<std::string> Listed(const std::string& folder, const std::string& mask, bool& searched) {
    std::vector<TFolderEntry> entries;
    TFolderId id{};
    searched = PlatformListFolder(folder, mask, entries, id);
    std::set<std::string> names;
    for (TFolderEntry& entry : entries) {
        if (entry.Kind == EkUnresolved || entry.Size < 0) PlatformResolveEntry(folder, entry);
        std::string shown = entry.Name;
        if (entry.Kind == EkFolder) {
            shown += '/';
        } else {
            shown += ':';
            shown += std::to_string(entry.Size);
        }
        names.insert(shown);
    }
    return names;
}

TEST(PlatformLayer, FactsOfNames) {
    TScratch scratch;
    scratch.File("tune.pt3", std::string(10, 'x'));
    scratch.File("empty.pt3", "");
    scratch.File("sub/inner.stc", std::string(3, 'x'));
    ASSERT_EQ(PlatformChangeDirectory(scratch.Text()), 0);
    struct TCase {
        std::string Name;
        bool Exists;
        bool IsFolder;
        int64_t Size;
    };
    const TCase cases[] = {
        {"tune.pt3", true, false, 10},
        {"TUNE.PT3", true, false, 10},                // names match under ASCII case folding
        {"Sub\\Inner.STC", true, false, 3},
        {"empty.pt3", true, false, 0},
        {"sub", true, true, 0},
        {"sub/../tune.pt3", true, false, 10},
        {"sub\\..\\tune.pt3", true, false, 10},
        {scratch.At("tune.pt3"), true, false, 10},    // absolute
        {"missing.pt3", false, false, -1},
        {"sub\\missing\\x.pt3", false, false, -1},
        {"tun?.pt3", false, false, -1},                // a mask names no file
        {"*.pt3", false, false, -1},
        {"", false, false, -1},
        {std::string("tune.pt3\0.x", 11), false, false, -1},  // the system would see 'tune.pt3'
    };
    for (const TCase& row : cases) {
        TFileFacts facts = PlatformFileFacts(row.Name);
        EXPECT_EQ(facts.Exists, row.Exists) << row.Name;
        if (!row.Exists) continue;
        EXPECT_EQ(facts.IsFolder, row.IsFolder) << row.Name;
        EXPECT_EQ(facts.Size, row.Size) << row.Name;
    }
}

TEST(PlatformLayer, TargetQueryAndSystemText) {
    TScratch scratch;
    scratch.File("list.m3u", "x\n");
    ASSERT_EQ(PlatformChangeDirectory(scratch.Text()), 0);
    EXPECT_EQ(PlatformQueryPath(".").Kind, PkFolder);
    EXPECT_EQ(PlatformQueryPath(scratch.Text()).Kind, PkFolder);
    EXPECT_EQ(PlatformQueryPath("list.m3u").Kind, PkOther);
    for (const char* missing : {"nothere", "nothere/list.m3u", ""}) {
        TPathQuery query = PlatformQueryPath(missing);
        EXPECT_EQ(query.Kind, PkMissing) << missing;
        EXPECT_NE(query.Code, 0) << missing;
        std::string text = PlatformErrorText(query.Code);
        ASSERT_GT(text.size(), LineBreak().size()) << missing;
        EXPECT_EQ(text.substr(text.size() - LineBreak().size()), LineBreak()) << missing;
        EXPECT_EQ(text.find(LineBreak()), text.size() - LineBreak().size()) << "one line: " << text;
    }
}

TEST(PlatformLayer, ListingsMatchMasksTheWindowsWay) {
    TScratch scratch;
    scratch.File("a.m3u", std::string(5, 'x'));
    scratch.File("B.QPX", std::string(3, 'x'));
    scratch.File("list.txt", "x");
    scratch.File("noext", "xx");
    scratch.Folder("sub.m3u");
    const std::string folder = scratch.Text() + PlatformSeparator;
    struct TCase {
        const char* Mask;
        std::set<std::string> Expected;
    };
    const TCase cases[] = {
        {"*.*", {"a.m3u:5", "B.QPX:3", "list.txt:1", "noext:2", "sub.m3u/"}},
        {"*", {"a.m3u:5", "B.QPX:3", "list.txt:1", "noext:2", "sub.m3u/"}},
        {"*.m3u", {"a.m3u:5", "sub.m3u/"}},
        {"b.qpx", {"B.QPX:3"}},                         // letters match in either case
        {"?.M3U", {"a.m3u:5"}},
        {"l?st.*", {"list.txt:1"}},
        {"*ext", {"noext:2"}},
    };
    for (const TCase& row : cases) {
        bool searched = false;
        std::set<std::string> names = Listed(folder, row.Mask, searched);
        EXPECT_TRUE(searched) << row.Mask;
        EXPECT_EQ(names, row.Expected) << row.Mask;
    }
    bool searched = true;
    EXPECT_TRUE(Listed(folder, "nothing*", searched).empty());
    EXPECT_TRUE(Listed(scratch.At("missing") + PlatformSeparator, "*.*", searched).empty());
    EXPECT_FALSE(searched);
}

TEST(PlatformLayer, FolderIdsTellFoldersApart) {
    TScratch scratch;
    scratch.Folder("one");
    scratch.Folder("two");
    auto idOf = [&](const std::string& relative) {
        std::vector<TFolderEntry> entries;
        TFolderId id{};
        EXPECT_TRUE(PlatformListFolder(scratch.At(relative) + PlatformSeparator, "*.*", entries, id)) << relative;
        return id;
    };
    TFolderId one = idOf("one");
    TFolderId again = idOf("one");
    TFolderId two = idOf("two");
    EXPECT_FALSE(one < again || again < one);
    EXPECT_TRUE(one < two || two < one);
}

TEST(PlatformLayer, WorkingDirectoryChanges) {
    TScratch scratch;
    scratch.File("sub/inner.pt3", "abc");
    scratch.File("file.pt3", "x");
    ASSERT_EQ(PlatformChangeDirectory(scratch.Text()), 0);
    EXPECT_EQ(PlatformWorkingDirectory(), scratch.Text());
    ASSERT_EQ(PlatformChangeDirectory("sub"), 0);
    EXPECT_EQ(PlatformWorkingDirectory(), scratch.At("sub"));
    EXPECT_EQ(PlatformFileFacts("inner.pt3").Size, 3);
    EXPECT_NE(PlatformChangeDirectory("missing"), 0);
    EXPECT_NE(PlatformChangeDirectory(scratch.At("file.pt3")), 0);
    EXPECT_EQ(PlatformWorkingDirectory(), scratch.At("sub")) << "a failed change leaves it";
    ASSERT_EQ(PlatformChangeDirectory(scratch.At("sub") + PlatformSeparator), 0);
    EXPECT_EQ(PlatformWorkingDirectory(), scratch.At("sub")) << "no trailing separator";
}

TEST(PlatformLayer, ReadingFiles) {
    TScratch scratch;
    const std::string bytes = std::string("line one\r\nline two\n\x1A tail", 25) + std::string(1, '\0') + "end";
    scratch.File("list.m3u", bytes);
    scratch.File("empty.m3u", "");
    int code = -1;
    EXPECT_EQ(ReadAll(scratch.At("list.m3u"), code), bytes);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadAll(scratch.At("empty.m3u"), code), "");
    EXPECT_EQ(code, 0);
    ReadAll(scratch.At("missing.m3u"), code);
    EXPECT_NE(code, 0);
    EXPECT_FALSE(PlatformErrorText(code).empty());
}

// Deep archives: every call works below a folder whose absolute path is far beyond the
// 260 characters of the classic Windows limit, and the working directory is shown as it is.
TEST(PlatformLayer, TreeDeeperThanTheClassicPathLimit) {
    TScratch scratch;
    std::string relative;
    for (int level = 0; level < 6; ++level) relative += "folder_" + std::to_string(level) + std::string(50, 'x') + "/";
    scratch.File(relative + "deep.m3u", "tune.pt3\n");
    scratch.File(relative + "tune.pt3", std::string(12, 'x'));
    std::string deep = scratch.At(relative.substr(0, relative.size() - 1));
    ASSERT_GT(deep.size(), 300u);

    EXPECT_EQ(PlatformQueryPath(deep).Kind, PkFolder);
    EXPECT_EQ(PlatformFileFacts(deep + PlatformSeparator + "tune.pt3").Size, 12);
    ASSERT_EQ(PlatformChangeDirectory(scratch.Text()), 0);
    EXPECT_EQ(PlatformFileFacts(relative + "TUNE.pt3").Size, 12) << "a long relative name";
    ASSERT_EQ(PlatformChangeDirectory(deep), 0);
    EXPECT_EQ(PlatformWorkingDirectory(), deep);
    EXPECT_EQ(PlatformFileFacts("tune.pt3").Size, 12);
    EXPECT_TRUE(PlatformFileFacts("..").IsFolder);
    bool searched = false;
    EXPECT_EQ(Listed(deep + PlatformSeparator, "*.*", searched), (std::set<std::string>{"deep.m3u:9", "tune.pt3:12"}));
    EXPECT_TRUE(searched);
    int code = -1;
    EXPECT_EQ(ReadAll("deep.m3u", code), "tune.pt3\n");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadAll(deep + PlatformSeparator + "deep.m3u", code), "tune.pt3\n");
}

// A search gives the entries a listing gives, in the same order and with the same kinds and
// sizes, one at a time; searches of a folder and its subfolder can be open together.
TEST(PlatformLayer, SearchesGiveTheListing) {
    TScratch scratch;
    scratch.File("b.m3u", std::string(5, 'x'));
    scratch.File("A.qpx", std::string(3, 'x'));
    scratch.File("sub/inner.pt3", "x");
    scratch.Folder("sub/deeper");
    const std::string folder = scratch.Text() + PlatformSeparator;
    auto shown = [](const TFolderEntry& entry) {
        return entry.Name + (entry.Kind == EkFolder ? "/" : entry.Kind == EkFile ? ":" : "?") + std::to_string(entry.Size);
    };
    for (const char* mask : {"*.*", "*", "*.m3u", "sub", "nothing*"}) {
        std::vector<TFolderEntry> listed;
        TFolderId listedId{};
        bool listing = PlatformListFolder(folder, mask, listed, listedId);
        TSearchHandle search = 0;
        TFolderId id{};
        // A Windows search for a mask that matches nothing cannot be started at all.
        ASSERT_EQ(PlatformStartSearch(folder, mask, search, id), listing) << mask;
        if (!listing) continue;
        EXPECT_FALSE(id < listedId || listedId < id) << mask;
        std::vector<std::string> found, expected;
        for (const TFolderEntry& entry : listed) expected.push_back(shown(entry));
        TFolderEntry entry;
        while (PlatformNextEntry(search, entry)) {
            found.push_back(shown(entry));
            if (entry.Name != "sub") continue;
            TSearchHandle inner = 0;
            TFolderId innerId{};
            ASSERT_TRUE(PlatformStartSearch(folder + "sub" + PlatformSeparator, "*.*", inner, innerId));
            std::set<std::string> names;
            TFolderEntry innerEntry;
            while (PlatformNextEntry(inner, innerEntry)) names.insert(innerEntry.Name);
            PlatformEndSearch(inner);
            EXPECT_EQ(names, (std::set<std::string>{"deeper", "inner.pt3"})) << mask;
        }
        EXPECT_FALSE(PlatformNextEntry(search, entry)) << "the end stays the end";
        PlatformEndSearch(search);
        EXPECT_EQ(found, expected) << mask;
    }
    TSearchHandle search = 0;
    TFolderId id{};
    EXPECT_FALSE(PlatformStartSearch(scratch.At("missing") + PlatformSeparator, "*.*", search, id));
}

// The existence test agrees with the facts of every name, whether or not a search of the
// folder is open (whose listing may answer on some platforms), and brings the facts along
// whenever it had to ask for them.
TEST(PlatformLayer, ExistenceAgreesWithFacts) {
    TScratch scratch;
    scratch.File("tune.pt3", std::string(10, 'x'));
    scratch.File("sub/inner.stc", std::string(3, 'x'));
    scratch.Folder("folder.pt3");
    ASSERT_EQ(PlatformChangeDirectory(scratch.Text()), 0);
    const std::string names[] = {
        "tune.pt3", "TUNE.PT3", "sub/inner.stc", "Sub\\INNER.stc", "sub/../tune.pt3", "folder.pt3", "sub",
        "sub/", ".", "missing.pt3", "sub/missing.stc", "tun?.pt3", "", std::string("tune.pt3\0.x", 11),
        scratch.At("tune.pt3"), scratch.At("sub") + PlatformSeparator + "inner.stc",
    };
    for (bool searching : {false, true}) {
        TSearchHandle search = 0;
        TFolderId id{};
        if (searching) {
            ASSERT_TRUE(PlatformStartSearch(scratch.Text() + PlatformSeparator, "*.*", search, id));
        }
        for (const std::string& name : names) {
            TFileFacts facts = PlatformFileFacts(name);
            TFileExistence existence = PlatformFileExistence(name);
            EXPECT_EQ(existence.IsFile, facts.Exists && !facts.IsFolder) << name << (searching ? ", searching" : "");
            if (!existence.HaveFacts) continue;
            EXPECT_EQ(existence.Facts.Exists, facts.Exists) << name;
            EXPECT_EQ(existence.Facts.IsFolder, facts.IsFolder) << name;
            EXPECT_EQ(existence.Facts.Size, facts.Size) << name;
        }
        if (searching) PlatformEndSearch(search);
    }
}

}  // namespace
