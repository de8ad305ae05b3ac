// Path strings. Rows in the shared tables hold on every platform; rows that depend on how a
// platform treats colons, drives or separators sit in their own tables, each run only where
// the platform constants say the rows apply.
#include "paths.h"

#include "../platform/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Shown(const std::string& text) {
    return testing::PrintToString(text);
}

// --- Splitting: PathPrefixOf, FolderOf, NamePartOf ---

struct TSplitCase {
    const char* Path;
    const char* Prefix;
    const char* Folder;
    const char* Name;
};

void ExpectSplits(const TSplitCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const TSplitCase& c = cases[i];
        EXPECT_EQ(PathPrefixOf(c.Path), c.Prefix) << "PathPrefixOf " << Shown(c.Path);
        EXPECT_EQ(FolderOf(c.Path), c.Folder) << "FolderOf " << Shown(c.Path);
        EXPECT_EQ(NamePartOf(c.Path), c.Name) << "NamePartOf " << Shown(c.Path);
    }
}

const TSplitCase SharedSplitCases[] = {
    {"C:\\a\\b.ext", "C:\\a\\", "C:\\a", "b.ext"},
    {"C:\\b.ext", "C:\\", "C:\\", "b.ext"},  // a drive root keeps its separator
    {"b.ext", "", "", "b.ext"},
    {"\\b.m3u", "\\", "\\", "b.m3u"},  // so does a root of its own
    {"/b.m3u", "/", "/", "b.m3u"},
    {"C:b.ext", "C:", "C:", "b.ext"},  // a drive prefix splits without a separator
    {"c:/b.ext", "c:/", "c:/", "b.ext"},
    {"C:", "C:", "C:", ""},
    {"C:\\", "C:\\", "C:\\", ""},
    {"a\\b", "a\\", "a", "b"},  // a separator at position 2 is dropped
    {"a/b/c.qpx", "a/b/", "a/b", "c.qpx"},
    {"a\\b/c", "a\\b/", "a\\b", "c"},  // both separators split, mixed too
    {"a/b\\c", "a/b\\", "a/b", "c"},
    {"music/", "music/", "music", ""},
    {"/", "/", "/", ""},
    {"//x", "//", "//", "x"},  // kept: the character before is a separator
    {"\\\\server\\share\\x", "\\\\server\\share\\", "\\\\server\\share", "x"},
    {"", "", "", ""},
    {"dir.v2\\tune", "dir.v2\\", "dir.v2", "tune"},
};

TEST(Paths, SplitsAtSeparatorsAndDrivePrefixes) {
    ExpectSplits(SharedSplitCases, std::size(SharedSplitCases));
}

// Where a colon may stand inside a name it splits only as a drive prefix: the second
// character after an ASCII letter at the start of the path.
const TSplitCase ColonInNameSplitCases[] = {
    {"Best of: 1986.m3u", "", "", "Best of: 1986.m3u"},
    {"music/Best of: 1986.m3u", "music/", "music", "Best of: 1986.m3u"},
    {"Best of:/x.m3u", "Best of:/", "Best of:", "x.m3u"},  // the colon is a name's, so '/' goes
    {"ab:c", "", "", "ab:c"},
    {"1:x", "", "", "1:x"},  // a digit is no drive letter
    {":x", "", "", ":x"},
    {"a/C:x", "a/", "a", "C:x"},   // not at the start of the path
    {"C:x:y", "C:", "C:", "x:y"},  // only the drive colon splits
    {"C:/x", "C:/", "C:/", "x"},
};

TEST(Paths, ColonInsideANameDoesNotSplit) {
    if (PlatformColonSplits) GTEST_SKIP() << "every colon splits on this platform";
    ExpectSplits(ColonInNameSplitCases, std::size(ColonInNameSplitCases));
}

const TSplitCase EveryColonSplitCases[] = {
    {"Best of: 1986.m3u", "Best of:", "Best of:", " 1986.m3u"},
    {"a/C:x", "a/C:", "a/C:", "x"},
    {"ab:/c", "ab:/", "ab:/", "c"},  // kept: the character before is a colon
    {"C:x:y", "C:x:", "C:x:", "y"},
};

TEST(Paths, EveryColonSplits) {
    if (!PlatformColonSplits) GTEST_SKIP() << "a colon may stand inside a name on this platform";
    ExpectSplits(EveryColonSplitCases, std::size(EveryColonSplitCases));
}

// --- NameExtension ---

struct TExtensionCase {
    const char* Path;
    const char* Extension;
};

void ExpectExtensions(const TExtensionCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const TExtensionCase& c = cases[i];
        EXPECT_EQ(NameExtension(c.Path), c.Extension) << Shown(c.Path);
        // The test in place finds the same extension, and only that one.
        const std::string upper = AsciiUpper(c.Extension);
        if (!upper.empty()) {
            EXPECT_TRUE(HasExtension(c.Path, upper)) << Shown(c.Path);
        }
        EXPECT_EQ(HasExtension(c.Path, ".QPX"), upper == ".QPX") << Shown(c.Path);
        EXPECT_EQ(HasExtension(c.Path, ".M3U"), upper == ".M3U") << Shown(c.Path);
    }
}

const TExtensionCase SharedExtensionCases[] = {
    {"list.qpx", ".qpx"},
    {"a.b.m3u", ".m3u"},  // the last dot
    {"name.", "."},
    {".qpx", ""},             // a leading dot starts no extension
    {"C:\\music\\.m3u", ""},  // nor one right after a separator
    {"music/.m3u", ""},
    {"C:\\my.dir\\list", ""},  // the dot lies in a folder name
    {"my.dir/list", ""},
    {"C:.qpx", ".qpx"},  // but a dot right after a drive colon does
    {"C:\\music\\Tune.PT3", ".PT3"},
    {"noext", ""},
    {"", ""},
    {"a..pt3", ".pt3"},
};

TEST(Paths, NameExtension) {
    ExpectExtensions(SharedExtensionCases, std::size(SharedExtensionCases));
}

// The extension compared in place with an upper-case one: the walk's test of every name.
TEST(Paths, HasExtensionFoldsOnlyTheNamesAsciiCase) {
    const struct {
        const char* Path;
        const char* Extension;
        bool Has;
    } cases[] = {
        {"list.QpX", ".QPX", true},
        {"LIST.M3U8", ".M3U8", true},
        {"list.qpx", ".qpx", false},   // only the name is folded
        {"list.m3u8", ".M3U", false},  // its last bytes are not enough
        {"list.m3u", ".M3U8", false},
        {"list.xqpx", ".QPX", false},
        {"listqpx", ".QPX", false},
        {"qpx", ".QPX", false},   // shorter than the extension
        {".qpx", ".QPX", false},  // the tail matches, but a leading dot starts none
        {"music/.qpx", ".QPX", false},
        {"music\\.qpx", ".QPX", false},
        {"a.b.qpx", ".QPX", true},
        {"list.qpx ", ".QPX", false},
        {"\xD0\x92\xD0\xB5\xD1\x81\xD0\xBD\xD0\xB0.Qpx", ".QPX", true},  // a name in Cyrillic
        {"name.", ".", true},
        {"list.qpx", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasExtension(c.Path, c.Extension), c.Has) << Shown(c.Path) << " " << c.Extension;
}

const TExtensionCase ColonInNameExtensionCases[] = {
    {"Best of: 1986.m3u", ".m3u"},
    {"a.b:c", ".b:c"},  // the colon belongs to the extension
    {"ab:.m3u", ".m3u"},
};

TEST(Paths, NameExtensionWithColonInsideAName) {
    if (PlatformColonSplits) GTEST_SKIP() << "every colon splits on this platform";
    ExpectExtensions(ColonInNameExtensionCases, std::size(ColonInNameExtensionCases));
}

const TExtensionCase EveryColonExtensionCases[] = {
    {"a.b:c", ""},  // the colon ends the search
    {"ab:.m3u", ".m3u"},
};

TEST(Paths, NameExtensionWhereEveryColonSplits) {
    if (!PlatformColonSplits) GTEST_SKIP() << "a colon may stand inside a name on this platform";
    ExpectExtensions(EveryColonExtensionCases, std::size(EveryColonExtensionCases));
}

// --- WithTrailingSeparator ---

TEST(Paths, WithTrailingSeparator) {
    const struct {
        const char* Path;
        bool Appends;
    } cases[] = {
        {"music", true}, {"", true},                             // the empty path too
        {"C:", true},    {"music/", false}, {"music\\", false},  // either separator counts as already there
        {"/", false},    {"music/.", true},
    };
    for (const auto& c : cases) {
        const std::string expected = c.Appends ? c.Path + std::string(1, PlatformSeparator) : c.Path;
        EXPECT_EQ(WithTrailingSeparator(c.Path), expected) << Shown(c.Path);
    }
}

// --- AbsolutePathFrom, AbsolutePath ---

// A path written with '/' and rooted at '/' in the platform's own form: on a platform with
// drives the root is that of drive C:.
std::string Native(const std::string& path) {
    std::string result = PlatformHasDrives ? "C:" + path : path;
    for (char& c : result)
        if (c == '/') c = PlatformSeparator;
    return result;
}

struct TAbsoluteCase {
    const char* Path;
    const char* WorkingDirectory;  // in the form Native takes
    const char* Absolute;          // the same
};

const TAbsoluteCase SharedAbsoluteCases[] = {
    {"", "/srv/tunes", "/srv/tunes/"},  // the working directory with a separator
    {"", "/", "/"},
    {"a.pt3", "/srv/tunes", "/srv/tunes/a.pt3"},
    {"a.pt3", "/", "/a.pt3"},
    {"Sub/Tune.PT3", "/srv/tunes", "/srv/tunes/Sub/Tune.PT3"},  // case preserved
    {"sub\\a.pt3", "/srv/tunes", "/srv/tunes/sub/a.pt3"},       // backslashes become separators
    {"sub\\", "/srv/tunes", "/srv/tunes/sub/"},                 // a trailing separator stays
    {"sub/", "/srv/tunes", "/srv/tunes/sub/"},
    {"./a", "/srv/tunes", "/srv/tunes/a"},
    {"sub/./a", "/srv/tunes", "/srv/tunes/sub/a"},
    {".", "/srv/tunes", "/srv/tunes"},  // no separator added
    {"./", "/srv/tunes", "/srv/tunes/"},
    {"..", "/srv/tunes", "/srv"},
    {"../", "/srv/tunes", "/srv/"},
    {"../a", "/srv/tunes", "/srv/a"},
    {"sub/../a", "/srv/tunes", "/srv/tunes/a"},
    {"a/b/../../c", "/srv/tunes", "/srv/tunes/c"},
    {"../../..", "/srv/tunes", "/"},  // '..' above the root is dropped
    {"../../../../a", "/srv/tunes", "/a"},
    {"..", "/", "/"},
    {"a//b", "/srv/tunes", "/srv/tunes/a/b"},  // an empty segment is dropped
    {"/", "/srv/tunes", "/"},                  // a root keeps its separator
    {"/music/a.pt3", "/srv/tunes", "/music/a.pt3"},
    {"\\music\\a.pt3", "/srv/tunes", "/music/a.pt3"},
    {"/../a", "/srv/tunes", "/a"},
    {"/music/../", "/srv/tunes", "/"},
    {"a/..", "/srv/tunes", "/srv/tunes"},
    {"a/../", "/srv/tunes", "/srv/tunes/"},
    {"../a", "/srv/./tunes/x/..", "/srv/a"},  // the base's own dots resolve first
    {"a/../../..", "/srv//tunes/", "/"},
    {"a", "/srv/tunes/", "/srv/tunes/a"},        // a base with a trailing separator
    {"sub//", "/srv/tunes", "/srv/tunes/sub/"},  // one trailing separator of two
    {"sub/a.pt3/", "/", "/sub/a.pt3/"},
    {".hidden", "/srv/tunes", "/srv/tunes/.hidden"},  // names that start with dots are names
    {"..a", "/srv/tunes", "/srv/tunes/..a"},
    {"...", "/srv/tunes", "/srv/tunes/..."},
    {"a/.b/c.", "/srv/tunes", "/srv/tunes/a/.b/c."},
    {"a/b/c.pt3", "/", "/a/b/c.pt3"},
    {"a/b\\c.pt3", "/srv/tunes", "/srv/tunes/a/b/c.pt3"},  // either separator in one name
};

TEST(Paths, AbsolutePathFrom) {
    for (const TAbsoluteCase& c : SharedAbsoluteCases)
        EXPECT_EQ(AbsolutePathFrom(c.Path, Native(c.WorkingDirectory)), Native(c.Absolute))
            << Shown(c.Path) << " from " << Shown(c.WorkingDirectory);
}

// Where names have no drives a drive prefix means nothing: the name is relative.
const TAbsoluteCase NoDriveAbsoluteCases[] = {
    {"C:\\music\\a.pt3", "/srv/tunes", "/srv/tunes/C:/music/a.pt3"},
    {"C:x", "/srv/tunes", "/srv/tunes/C:x"},
    {"C:..", "/srv/tunes", "/srv/tunes/C:.."},                  // 'C:..' is a name, not '..'
    {"\\\\server\\share\\a", "/srv/tunes", "/server/share/a"},  // no shares either
    {"Best of: 1986.m3u", "/srv/tunes", "/srv/tunes/Best of: 1986.m3u"},
    {"a/.../b", "/srv/tunes", "/srv/tunes/a/.../b"},  // three dots are an ordinary name
};

TEST(Paths, AbsolutePathFromWithoutDrives) {
    if (PlatformHasDrives) GTEST_SKIP() << "this platform has drives";
    for (const TAbsoluteCase& c : NoDriveAbsoluteCases)
        EXPECT_EQ(AbsolutePathFrom(c.Path, c.WorkingDirectory), c.Absolute) << Shown(c.Path);
}

// Drive-relative names ('D:x') use the drive's own current directory and are left out here.
const TAbsoluteCase DriveAbsoluteCases[] = {
    {"D:\\x\\..\\y", "C:\\srv\\tunes", "D:\\y"},
    {"d:/X/", "C:\\srv\\tunes", "d:\\X\\"},
    {"D:\\..", "C:\\srv\\tunes", "D:\\"},
    {"\\music", "D:\\srv\\tunes", "D:\\music"},  // against the working directory's drive
    {"\\\\server\\share\\a\\..\\..\\b", "C:\\srv\\tunes", "\\\\server\\share\\b"},
    {"//server/share/", "C:\\srv\\tunes", "\\\\server\\share\\"},
    {"a\\..\\..", "\\\\server\\share\\dir", "\\\\server\\share\\"},  // a share is a root
};

TEST(Paths, AbsolutePathFromWithDrives) {
    if (!PlatformHasDrives) GTEST_SKIP() << "this platform has no drives";
    for (const TAbsoluteCase& c : DriveAbsoluteCases)
        EXPECT_EQ(AbsolutePathFrom(c.Path, c.WorkingDirectory), c.Absolute)
            << Shown(c.Path) << " from " << Shown(c.WorkingDirectory);
}

// Where it says so, the absolute form ends with the path's last part as written, over every
// table's paths; and it says so for the plain names entries mostly are.
TEST(Paths, AbsolutePathEndsAsWritten) {
    const auto lastPart = [](const std::string& path) {
        const size_t start = path.find_last_of("/\\");
        return start == std::string::npos ? path : path.substr(start + 1);
    };
    const auto expectEnd = [&](const std::string& path, const std::string& absolute) {
        if (!AbsolutePathEndsAsWritten(path)) return;
        const std::string last = lastPart(path);
        EXPECT_TRUE(absolute.ends_with(last)) << Shown(path) << " as " << Shown(absolute);
    };
    for (const TAbsoluteCase& c : SharedAbsoluteCases)
        expectEnd(c.Path, AbsolutePathFrom(c.Path, Native(c.WorkingDirectory)));
    for (const TAbsoluteCase& c : DriveAbsoluteCases)
        if (PlatformHasDrives) expectEnd(c.Path, AbsolutePathFrom(c.Path, c.WorkingDirectory));
    for (const TAbsoluteCase& c : NoDriveAbsoluteCases)
        if (!PlatformHasDrives) expectEnd(c.Path, AbsolutePathFrom(c.Path, c.WorkingDirectory));
    const struct {
        const char* Path;
        bool EndsAsWritten;
    } cases[] = {
        {"a.pt3", true},    {"..\\..\\Genre\\a.pt3", true},
        {"sub/a..", true},  {"...", true},
        {".hidden", true},  {"", false},
        {"sub/", false},    {"sub\\", false},
        {".", false},       {"..", false},
        {"sub/.", false},   {"sub\\..", false},
        {"C:a.pt3", false}, {"a:b.pt3", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AbsolutePathEndsAsWritten(c.Path), c.EndsAsWritten) << Shown(c.Path);
}

TEST(Paths, AbsolutePathUsesTheWorkingDirectory) {
    TCurrentFolder current;
    const std::string& working = CurrentFolder(current);
    ASSERT_FALSE(working.empty());
    EXPECT_EQ(AbsolutePath(current, ""), WithTrailingSeparator(working));
    EXPECT_EQ(AbsolutePath(current, "."), working);
    EXPECT_EQ(AbsolutePath(current, "a/../tune.pt3"), WithTrailingSeparator(working) + "tune.pt3");
    // Its result is a buffer it reuses: given back to it, it is read before it changes.
    const std::string absolute = AbsolutePath(current, "sub/tune.pt3");
    EXPECT_EQ(AbsolutePath(current, AbsolutePath(current, "sub/tune.pt3")), absolute);
    EXPECT_EQ(AbsolutePath(current, AbsolutePath(current, "sub/../tune.pt3")),
              WithTrailingSeparator(working) + "tune.pt3");
}

// The folder set last is the base, whatever was asked against the one before.
TEST(Paths, AbsolutePathFollowsTheCurrentFolder) {
    TCurrentFolder current;
    const struct {
        const char* Folder;  // in the form Native takes
        const char* Path;
        const char* Absolute;
    } cases[] = {
        {"/srv/tunes", "a.pt3", "/srv/tunes/a.pt3"},
        {"/srv/other", "a.pt3", "/srv/other/a.pt3"},  // the same name in another folder
        {"/srv/other", "a.pt3", "/srv/other/a.pt3"},
        {"/srv/tunes", "a.pt3", "/srv/tunes/a.pt3"},  // back to the first
        {"/srv/tunes", "../a.pt3", "/srv/a.pt3"},
        {"/", "a.pt3", "/a.pt3"},
        {"/", "", "/"},
        {"/srv/tunes/", "a.pt3", "/srv/tunes/a.pt3"},
        {"/srv//tunes", "a.pt3", "/srv/tunes/a.pt3"},
    };
    for (const auto& c : cases) {
        SetCurrentFolder(current, Native(c.Folder));
        EXPECT_EQ(AbsolutePath(current, c.Path), Native(c.Absolute)) << Shown(c.Path) << " in " << Shown(c.Folder);
    }
}

// The form made last is known without making it again, only for the name and folder it was
// made of.
TEST(Paths, KnownAbsolutePathIsTheLastOneMade) {
    TCurrentFolder current;
    SetCurrentFolder(current, Native("/srv/tunes"));
    EXPECT_EQ(KnownAbsolutePath(current, "a.pt3"), nullptr) << "nothing made of it yet";
    const std::string made = AbsolutePath(current, "a.pt3");
    const std::string* known = KnownAbsolutePath(current, "a.pt3");
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(*known, made);
    EXPECT_EQ(KnownAbsolutePath(current, "b.pt3"), nullptr);    // another name
    EXPECT_EQ(KnownAbsolutePath(current, "./a.pt3"), nullptr);  // another spelling is another name
    SetCurrentFolder(current, Native("/srv/tunes"));
    EXPECT_EQ(KnownAbsolutePath(current, "a.pt3"), nullptr) << "the folder set again";
    SetCurrentFolder(current, Native("/srv/other"));
    AbsolutePath(current, "a.pt3");
    ASSERT_NE(KnownAbsolutePath(current, "a.pt3"), nullptr);
    EXPECT_EQ(*KnownAbsolutePath(current, "a.pt3"), Native("/srv/other/a.pt3"));
}

// --- AsciiUpper, AsciiLower ---

TEST(Paths, AsciiCaseFoldingTouchesOnlyAsciiLetters) {
    using namespace std::literals;
    const struct {
        std::string_view Text;
        std::string_view Upper;
        std::string_view Lower;
    } cases[] = {
        {".qpx", ".QPX", ".qpx"},
        {"Tune.Pt3", "TUNE.PT3", "tune.pt3"},
        {"azAZ", "AZAZ", "azaz"},
        {"@[`{09_", "@[`{09_", "@[`{09_"},  // the neighbours of the letters
        {"\xD0\x9C\xD0\xB5\xD0\xBB", "\xD0\x9C\xD0\xB5\xD0\xBB", "\xD0\x9C\xD0\xB5\xD0\xBB"},  // UTF-8
        {"caf\xC3\xA9", "CAF\xC3\xA9", "caf\xC3\xA9"},     // an accented letter stays as it is
        {"\xC0\xE0\xFF", "\xC0\xE0\xFF", "\xC0\xE0\xFF"},  // so do single high bytes
        {"a\0b"sv, "A\0B"sv, "a\0b"sv},                    // a NUL byte is kept, with what follows
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const std::string text(c.Text);
        EXPECT_EQ(AsciiUpper(text), c.Upper) << Shown(text);
        EXPECT_EQ(AsciiLower(text), c.Lower) << Shown(text);
    }
}

// --- HasWildcard ---

struct TWildcardCase {
    const char* Path;
    bool Wildcard;
};

const TWildcardCase SharedWildcardCases[] = {
    {"*.pt3", true},          {"music/*.qpx", true}, {"music\\list?.m3u", true}, {"C:*", true},
    {"music", false},         {"", false},           {"dir*/list.qpx", false},  // only the name part counts
    {"d?r\\list.qpx", false},
};

TEST(Paths, HasWildcard) {
    for (const TWildcardCase& c : SharedWildcardCases) EXPECT_EQ(HasWildcard(c.Path), c.Wildcard) << Shown(c.Path);
}

TEST(Paths, HasWildcardWithColonInsideAName) {
    if (PlatformColonSplits) GTEST_SKIP() << "every colon splits on this platform";
    const TWildcardCase cases[] = {
        {"*:list.qpx", true},  // the colon is part of the name
        {"ab:*", true},
    };
    for (const TWildcardCase& c : cases) EXPECT_EQ(HasWildcard(c.Path), c.Wildcard) << Shown(c.Path);
}

}  // namespace
