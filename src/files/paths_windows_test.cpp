// Path rules where names carry drive letters and server shares, and every colon splits.
#include "files/paths.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

struct TAbsoluteCase {
    const char* Path;
    const char* WorkingDirectory;
    const char* Expected;
};

// Q: stands for a drive that has no current directory of its own: the system takes its root.
const TAbsoluteCase AbsoluteCases[] = {
    {"", "C:\\work\\dir", "C:\\work\\dir\\"},
    {"", "C:\\", "C:\\"},
    {"a.m3u", "C:\\work\\dir", "C:\\work\\dir\\a.m3u"},
    {"a.m3u", "C:\\", "C:\\a.m3u"},
    {"a/b\\c", "C:\\work\\dir", "C:\\work\\dir\\a\\b\\c"},
    {".\\a\\.\\b", "C:\\work\\dir", "C:\\work\\dir\\a\\b"},
    {".", "C:\\work\\dir", "C:\\work\\dir"},
    {"sub\\", "C:\\work\\dir", "C:\\work\\dir\\sub\\"},
    {"..\\x", "C:\\work\\dir", "C:\\work\\x"},
    {"..\\..\\..\\..\\x", "C:\\work\\dir", "C:\\x"},  // '..' never climbs above the root
    {"\\x\\y", "C:\\work\\dir", "C:\\x\\y"},          // the working drive's root
    {"/x", "C:\\work\\dir", "C:\\x"},
    {"\\", "C:\\work\\dir", "C:\\"},
    {"C:x", "C:\\work\\dir", "C:\\work\\dir\\x"},  // drive-relative, the working drive
    {"c:x", "C:\\work\\dir", "C:\\work\\dir\\x"},
    {"C:", "C:\\work\\dir", "C:\\work\\dir"},
    {"C:..\\..\\y", "C:\\work\\dir", "C:\\y"},
    {"Q:x", "C:\\work\\dir", "Q:\\x"},  // drive-relative, another drive
    {"C:\\", "D:\\work", "C:\\"},
    {"C:\\..", "D:\\work", "C:\\"},
    {"d:/a/../b", "C:\\work", "d:\\b"},  // letter case stays as written
    {"D:\\Music\\A.pt3", "C:\\work", "D:\\Music\\A.pt3"},
    {"d:/a/", "C:\\work", "d:\\a\\"},
    {"\\\\server\\share\\a\\..\\b", "C:\\work", "\\\\server\\share\\b"},
    {"//server/share/x", "C:\\work", "\\\\server\\share\\x"},
    {"\\\\server\\share\\..\\..", "C:\\work", "\\\\server\\share\\"},
    {"\\\\server\\share", "C:\\work", "\\\\server\\share\\"},  // a root keeps its backslash
    {"\\\\server\\share\\", "C:\\work", "\\\\server\\share\\"},
    {"\\\\server\\", "C:\\work", "\\\\server\\"},
    {"x", "\\\\srv\\music", "\\\\srv\\music\\x"},  // a working directory on a share
    {"\\x", "\\\\srv\\music\\a", "\\\\srv\\music\\x"},
    {"..\\..", "\\\\srv\\music\\a", "\\\\srv\\music\\"},
};

TEST(WindowsPaths, AbsolutePathFrom) {
    if (!PlatformHasDrives) GTEST_SKIP() << "paths without drives";
    for (const TAbsoluteCase& row : AbsoluteCases)
        EXPECT_EQ(AbsolutePathFrom(row.Path, row.WorkingDirectory), row.Expected)
            << "'" << row.Path << "' from '" << row.WorkingDirectory << "'";
}

struct TSplitCase {
    const char* Path;
    const char* Prefix;
    const char* Folder;
    const char* Name;
    const char* Extension;
};

// Every colon splits on Windows, where no name can hold one.
const TSplitCase SplitCases[] = {
    {"C:\\a\\b.ext", "C:\\a\\", "C:\\a", "b.ext", ".ext"},
    {"C:\\b.ext", "C:\\", "C:\\", "b.ext", ".ext"},
    {"C:b.ext", "C:", "C:", "b.ext", ".ext"},
    {"C:.qpx", "C:", "C:", ".qpx", ".qpx"},
    {"music\\Best of: 1986.m3u", "music\\Best of:", "music\\Best of:", " 1986.m3u", ".m3u"},
    {"a:b:c.m3u", "a:b:", "a:b:", "c.m3u", ".m3u"},
    {"list:m3u", "list:", "list:", "m3u", ""},
    {"x.y:z", "x.y:", "x.y:", "z", ""},
    {"\\\\server\\share\\l.qpx", "\\\\server\\share\\", "\\\\server\\share", "l.qpx", ".qpx"},
};

TEST(WindowsPaths, ColonsSplitEverywhere) {
    if (!PlatformColonSplits) GTEST_SKIP() << "colons split only as drive prefixes";
    for (const TSplitCase& row : SplitCases) {
        EXPECT_EQ(PathPrefixOf(row.Path), row.Prefix) << row.Path;
        EXPECT_EQ(FolderOf(row.Path), row.Folder) << row.Path;
        EXPECT_EQ(NamePartOf(row.Path), row.Name) << row.Path;
        EXPECT_EQ(NameExtension(row.Path), row.Extension) << row.Path;
    }
}

TEST(WindowsPaths, TrailingSeparatorIsABackslash) {
    if (!PlatformHasDrives) GTEST_SKIP() << "paths without drives";
    EXPECT_EQ(WithTrailingSeparator(""), "\\");
    EXPECT_EQ(WithTrailingSeparator("C:\\a"), "C:\\a\\");
    EXPECT_EQ(WithTrailingSeparator("C:\\a/"), "C:\\a/");
    TCurrentFolder current;
    EXPECT_EQ(AbsolutePath(current, ""), WithTrailingSeparator(CurrentFolder(current)));
}

// Spelled as the system looks the name up: the trailing dots and spaces of the last part go,
// except where they are the part's whole meaning or the name is taken literally.
TEST(WindowsPaths, TargetsSpelledAsTheSystemReadsThem) {
    if (!PlatformDropsTrailingDotsAndSpaces) GTEST_SKIP() << "trailing dots and spaces are bytes of a name here";
    const struct {
        const char* Typed;
        const char* Spelled;
    } cases[] = {
        {"m\\e.m3u ", "m\\e.m3u"},
        {"m\\e.m3u. .", "m\\e.m3u"},
        {"m.", "m"},
        {"m..", "m"},
        {"m\\sub ", "m\\sub"},
        {"C:m ", "C:m"},
        {"m \\e.m3u", "m \\e.m3u"},  // only the last part
        {"m\\. ", "m\\"},
        {".", "."},
        {"..", ".."},
        {"m\\..", "m\\.."},
        {"  ", "  "},
        {"m\\*.m3u ", "m\\*.m3u"},
        {"m\\*.", "m\\*."},  // "or no extension" to the search
        {"\\\\?\\C:\\m. ", "\\\\?\\C:\\m. "},
        {"\\\\.\\C:\\m.", "\\\\.\\C:\\m."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SpelledTarget(c.Typed), c.Spelled) << "[" << c.Typed << "]";
}

}  // namespace
