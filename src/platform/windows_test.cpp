// The form in which the Windows layer hands names to the system: absolute, normalised, and
// with the '\\?\' prefix from MAX_PATH characters on, while the program keeps showing names
// as they were written.
#include "platform/platform.h"
#include "platform/windows_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

std::string Printable(const std::wstring& text) {
    std::u8string utf8 = fs::path(text).u8string();
    return std::string(utf8.begin(), utf8.end());
}

const size_t ClassicLimit = 260;

TEST(WindowsLayer, SystemFormsOfNames) {
    const std::string before = PlatformWorkingDirectory();
    const std::string base = Printable(fs::temp_directory_path().wstring());
    ASSERT_EQ(PlatformChangeDirectory(base), 0);
    const std::wstring working = Wide(PlatformWorkingDirectory());
    ASSERT_LT(working.size(), 100u) << "the rows below need a short working folder";
    const std::wstring root = working.substr(0, 3);

    // Names that fill the classic limit exactly, and one character more.
    const std::string filler(ClassicLimit - 1 - working.size() - 1, 'n');
    const std::string longer = filler + "m";
    const std::string deep = std::string(200, 'a') + "/" + std::string(120, 'b') + "/../" + std::string(100, 'c');
    const std::string share = "\\\\server\\share\\" + std::string(250, 's');

    struct TCase {
        std::string Name;
        std::wstring Expected;
    };
    const TCase cases[] = {
        {"", L""},
        {"a.pt3", working + L"\\a.pt3"},
        {"sub/x/../b.pt3", working + L"\\sub\\b.pt3"},
        {".\\a.pt3", working + L"\\a.pt3"},
        {"\\top\\a.pt3", root + L"top\\a.pt3"},
        {"C:\\music\\..\\a.pt3", L"C:\\a.pt3"},
        {"\\\\server\\share\\a\\..\\b.pt3", L"\\\\server\\share\\b.pt3"},
        {filler, working + L"\\" + Wide(filler)},  // 259 characters: as they are
        {longer, L"\\\\?\\" + working + L"\\" + Wide(longer)},
        {deep, L"\\\\?\\" + working + L"\\" + Wide(std::string(200, 'a') + "\\" + std::string(100, 'c'))},
        {share, L"\\\\?\\UNC\\server\\share\\" + Wide(std::string(250, 's'))},
        {"\\\\?\\C:\\" + std::string(300, 'p'), L"\\\\?\\C:\\" + Wide(std::string(300, 'p'))},
    };
    for (const TCase& row : cases) EXPECT_EQ(Printable(SystemPathOf(row.Name)), Printable(row.Expected)) << row.Name;
    EXPECT_EQ((working + L"\\" + Wide(filler)).size(), ClassicLimit - 1);
    PlatformChangeDirectory(before);
}

}  // namespace
