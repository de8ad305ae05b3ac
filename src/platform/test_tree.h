// A scratch tree for the platform tests, which are written once against platform.h and run
// against each layer: test_tree_memory.cpp makes it in the platform in memory,
// test_tree_disk.cpp in a fresh temporary folder on disk. One tree at a time.
//
// Relative names below are relative to the tree's root and use '/' whatever the platform;
// the tree turns them into the system's form. A control that cannot do its work fails the
// test with a message; those that answer false cannot be done on this layer here
// (no right to make links, no FIFOs on Windows, permissions not enforced for the superuser).
#pragma once

#include <cstdint>
#include <string>

// Makes a fresh, empty tree and returns its root as an absolute path in the system's form
// (what PlatformWorkingFolder would give for it), without a trailing separator.
std::string TreeMake();

// Removes the tree, the working folder set back to what it was before TreeMake.
void TreeDrop();

// A fresh tree for one test, removed at its end.
struct TScratch {
    std::string Root = TreeMake();
    TScratch() = default;
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    ~TScratch() { TreeDrop(); }
};

// The root TreeMake gave, and `relative` below it in the system's form.
std::string TreeRoot();
std::string TreePath(const std::string& relative);

// Makes the folder, or the file with exactly `bytes`, and the folders on its way.
void TreeFolder(const std::string& relative);
void TreeFile(const std::string& relative, const std::string& bytes);

// Makes a file of `size` bytes without writing them (sparse where the file system can).
void TreeSizedFile(const std::string& relative, int64_t size);

// Makes `relative` a symbolic link to `target` (relative to the link's folder unless
// absolute; '/' separates, as in `relative`). `toFolder` says what the target is meant to be,
// which Windows must know when it makes the link. False when this layer cannot make links.
bool TreeLink(const std::string& relative, const std::string& target, bool toFolder);

// Makes a FIFO at `relative`. False where the system has none.
bool TreeFifo(const std::string& relative);

// Makes `relative` a second name (a hard link) of the file `existing`. False where the file
// system has none.
bool TreeHardLink(const std::string& relative, const std::string& existing);

// Sets the permission bits of the file `relative` (on Windows a mode without a write bit
// makes it read-only), until TreeDrop.
void TreeSetPermissions(const std::string& relative, uint32_t mode);

// Takes the right to add, rename and remove the entries of the folder `relative` away (its
// write bits), until TreeDrop. False when that has no effect here (the superuser; Windows,
// whose read-only attribute of a folder refuses nothing).
bool TreeDenyWriting(const std::string& relative);

// Takes every right on the folder `relative` away, until TreeDrop. False when refusing has
// no effect here (the superuser; the layer in memory, whose failures are injected instead).
bool TreeDenyAccess(const std::string& relative);

// Removes `relative` and everything below it; a link is removed, not what it points to.
void TreeRemove(const std::string& relative);

// Makes `relative` the working folder ("" for the root).
void TreeEnter(const std::string& relative);
