// The scratch tree of the platform tests in the platform in memory.
#include "test_tree.h"

#include "memory.h"

namespace {

// Not the root: the tests also look at what lies above the tree.
const char TreeRootPath[] = "/tmp/qpxlint-scratch";

}  // namespace

// The reset comes before FakeFolder, so that the root is made in the state the reset leaves. The
// path is the same for each tree, unlike the random one on disk.
std::string TreeMake() {
    FakeReset();
    FakeFolder(TreeRootPath);
    return TreeRootPath;
}

void TreeDrop() {
    FakeReset();
}

std::string TreeRoot() {
    return TreeRootPath;
}

std::string TreePath(const std::string& relative) {
    // "a/b" gives "/tmp/qpxlint-scratch/a/b"; "" gives the root without a trailing slash.
    return relative.empty() ? TreeRoot() : TreeRoot() + "/" + relative;
}

void TreeFolder(const std::string& relative) {
    FakeFolder(TreePath(relative));
}

void TreeFile(const std::string& relative, const std::string& bytes) {
    FakeFile(TreePath(relative), bytes);
}

void TreeSizedFile(const std::string& relative, int64_t size) {
    FakeSizedFile(TreePath(relative), size);
}

bool TreeLink(const std::string& relative, const std::string& target, bool) {
    // Only the link's own name goes through TreePath. The target is passed as written, so that a
    // relative one is not turned into a path from the root.
    FakeLink(TreePath(relative), target);
    return true;
}

bool TreeFifo(const std::string& relative) {
    FakeOther(TreePath(relative));
    return true;
}

bool TreeHardLink(const std::string& relative, const std::string& existing) {
    // The new name comes first here and the existing file second, the opposite of
    // fs::create_hard_link in the disk tree.
    FakeHardLink(TreePath(relative), TreePath(existing));
    return true;
}

void TreeSetPermissions(const std::string& relative, uint32_t mode) {
    FakeSetPermissions(TreePath(relative), mode);
}

bool TreeDenyWriting(const std::string& relative) {
    // The same mode as on disk, but answered with true without a probe file.
    FakeSetPermissions(TreePath(relative), 0555);
    return true;
}

bool TreeDenyAccess(const std::string&) {
    return false;
}

void TreeRemove(const std::string& relative) {
    FakeRemove(TreePath(relative));
}

void TreeEnter(const std::string& relative) {
    FakeSetWorkingFolder(TreePath(relative));
}
