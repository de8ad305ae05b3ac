// The scratch tree of the platform tests on disk: a fresh temporary folder, made and removed
// with std::filesystem, natively and under Wine.
#include "test_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// These three carry one tree from TreeMake to TreeDrop. TreeMake fills Before and Root, the other
// controls build their paths from Root through At, and those that change permissions add to Denied
// what TreeDrop must open up again before it can remove the tree.
fs::path Before;
fs::path Root;
std::vector<fs::path> Denied;

// In C++20 u8string holds char8_t, so its units are copied into a plain string. path.string()
// would give the narrow code page on Windows instead of UTF-8.
std::string Utf8(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path FromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end())).make_preferred();
}

// Windows refuses names from MAX_PATH characters on unless they carry the '\\?\' prefix; the
// deep trees are made with it. POSIX has no such limit.
fs::path SystemForm(const fs::path& path) {
#ifdef _WIN32
    // Made absolute and given backslashes first, because Windows takes a prefixed path literally:
    // a '/' in it would no longer separate.
    std::wstring text = fs::absolute(path).make_preferred().wstring();
    if (text.size() >= 260 && text.rfind(L"\\\\?\\", 0) != 0) return fs::path(L"\\\\?\\" + text);
#endif
    return path;
}

fs::path At(const std::string& relative) {
    // Root / "" would end in a separator, so the empty name is answered with Root itself. An
    // absolute `relative` would replace Root altogether.
    return relative.empty() ? Root : Root / FromUtf8(relative);
}

}  // namespace

std::string TreeMake() {
    // Read before a test can call TreeEnter, so that TreeDrop has a folder outside the tree to go
    // back to.
    Before = fs::current_path();
    std::random_device seed;
    // create_directories accepts a folder that is already there, so a fresh tree rests on the two
    // random numbers in its name.
    fs::path root = fs::temp_directory_path() / ("qpxlint-platform-" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root);
    // The path the system gives for it, links such as macOS's /tmp resolved.
    Root = fs::canonical(root);
    return Utf8(Root);
}

void TreeDrop() {
    std::error_code ignored;
    // The tree is left first, since Windows does not remove a process's current folder. Errors are
    // dropped throughout: this runs in the destructor of TScratch, where an exception would end
    // the program.
    fs::current_path(Before, ignored);
    for (const fs::path& path : Denied) fs::permissions(path, fs::perms::owner_all, ignored);
    Denied.clear();
#ifdef _WIN32
    fs::remove_all(fs::path(L"\\\\?\\" + Root.wstring()), ignored);  // deep trees included
#else
    fs::remove_all(Root, ignored);
#endif
}

std::string TreeRoot() {
    return Utf8(Root);
}

std::string TreePath(const std::string& relative) {
    return Utf8(At(relative));
}

void TreeFolder(const std::string& relative) {
    std::error_code error;
    fs::create_directories(SystemForm(At(relative)), error);
    // ASSERT_ returns from this function only; the calling test runs on after the failure is
    // recorded.
    ASSERT_FALSE(error) << relative << ": " << error.message();
}

void TreeFile(const std::string& relative, const std::string& bytes) {
    fs::path path = SystemForm(At(relative));
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    ASSERT_FALSE(error) << relative << ": " << error.message();
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closed before the check, because buffered bytes may reach the disk only now and a failed
    // flush shows in the stream's state.
    out.close();
    ASSERT_TRUE(out.good()) << relative;
}

void TreeSizedFile(const std::string& relative, int64_t size) {
    TreeFile(relative, "");
    std::error_code error;
    fs::resize_file(SystemForm(At(relative)), static_cast<uintmax_t>(size), error);
    ASSERT_FALSE(error) << relative << ": " << error.message();
}

bool TreeLink(const std::string& relative, const std::string& target, bool toFolder) {
    fs::path link = SystemForm(At(relative));
    std::error_code error;
    fs::create_directories(link.parent_path(), error);
    // Windows lets only administrators and developer mode make links.
    if (toFolder) fs::create_directory_symlink(FromUtf8(target), link, error);
    else fs::create_symlink(FromUtf8(target), link, error);
    return !error;
}

bool TreeFifo(const std::string& relative) {
#ifdef _WIN32
    (void)relative;
    return false;
#else
    // Unlike TreeFile, this makes no folders on the way: the parent must exist, and a name already
    // taken gives false.
    return mkfifo(At(relative).c_str(), 0600) == 0;
#endif
}

bool TreeHardLink(const std::string& relative, const std::string& existing) {
    std::error_code error;
    // The standard call takes the existing file first and the new name second, the reverse of this
    // function's parameters.
    fs::create_hard_link(SystemForm(At(existing)), SystemForm(At(relative)), error);
    return !error;
}

void TreeSetPermissions(const std::string& relative, uint32_t mode) {
    fs::path path = At(relative);
    std::error_code error;
    fs::permissions(SystemForm(path), static_cast<fs::perms>(mode), error);
    ASSERT_FALSE(error) << relative << ": " << error.message();
    Denied.push_back(path);  // made writable again, so that it can be removed
}

bool TreeDenyWriting(const std::string& relative) {
#ifdef _WIN32
    (void)relative;
    return false;
#else
    fs::path path = At(relative);
    std::error_code error;
    // 0555 leaves reading and entering to everyone, so the folder can still be listed.
    fs::permissions(path, static_cast<fs::perms>(0555), error);
    if (error) return false;
    Denied.push_back(path);
    // The superuser writes there all the same.
    fs::path probe = path / "qpxlint-probe";
    std::ofstream out(probe, std::ios::binary);
    // The denial is tested by trying it: a file that cannot be created means it works. Otherwise
    // the probe is removed again, so the test finds the folder's entries unchanged.
    if (!out.is_open()) return true;
    out.close();
    fs::remove(probe, error);
    return false;
#endif
}

bool TreeDenyAccess(const std::string& relative) {
    fs::path path = At(relative);
    std::error_code error;
    fs::permissions(path, fs::perms::none, error);
    if (error) return false;
    Denied.push_back(path);
    // The superuser reads it all the same.
    fs::directory_iterator listing(path, error);
    // Opening the listing needs the read right just taken away, so its error is the proof that the
    // denial works.
    return static_cast<bool>(error);
}

void TreeRemove(const std::string& relative) {
    std::error_code error;
    // A name that does not exist is no error for remove_all.
    fs::remove_all(SystemForm(At(relative)), error);
    ASSERT_FALSE(error) << relative << ": " << error.message();
}

void TreeEnter(const std::string& relative) {
    std::error_code error;
    fs::current_path(SystemForm(At(relative)), error);
    ASSERT_FALSE(error) << relative << ": " << error.message();
}
