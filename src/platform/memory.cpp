// The platform in memory for the unit tests: a map from normalised absolute path to node,
// resolved as POSIX resolves names, with failures injected by call and path. Standard C++
// only, so that the Windows build's unit tests link it too; its codes are the <cerrno> names
// on every build.
#include "memory.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

const char PlatformSeparator = '/';
const bool PlatformColonSplits = false;
const bool PlatformHasDrives = false;
const char* const PlatformLineEnding = "\n";
const bool PlatformNamesAreCaseSensitive = true;
const bool PlatformDropsTrailingDotsAndSpaces = false;
const bool PlatformReadMatchesMask = false;

namespace {

enum TFakeNodeKind { FnFolder, FnFile, FnOther, FnLink };

// A node is shared by its names: a file's hard links are one node under several paths.
struct TFakeNode {
    TFakeNodeKind Kind = FnFolder;
    std::shared_ptr<std::string> Bytes;  // a file's content; null for a sized file
    int64_t Size = 0;                    // a file's size in bytes
    std::string Target;                  // a link's
    uint64_t Id = 0;
    TNodeTime Modified;
    TNodeTime Changed;
    uint32_t Permissions = 0644;
    uint32_t Owner = 0;  // the fake's process may give a file to anyone, as root may
    uint32_t Group = 0;
    int64_t Links = 1;  // the paths naming it; 0 once unlinked while a handle holds it
};

using TNodeRef = std::shared_ptr<TFakeNode>;

// A handle names the node it was opened on by path and id: a node removed since (even one
// made again under the same path) answers ENOENT, as a folder unlinked under an open
// descriptor finds no names. An open file reads what the file held at its opening, and holds
// its node, whose facts it gives and to which a file created for writing writes, as a
// descriptor does.
struct THandle {
    bool Open = false;
    bool IsFolder = false;
    bool Writing = false;  // made by PlatformCreateFile: written, never read
    std::string Path;
    uint64_t Id = 0;
    std::shared_ptr<const std::string> Bytes;
    int64_t Size = 0;
    int64_t Position = 0;  // of a file created, the bytes written through it
    TNodeRef Node;
};

struct TFailure {
    TFakeCall Call;
    std::string Path;
    int Code;
    int After;
    int Passed;  // calls that went through, a missing name's too; for reads the count is per read instead
};

struct TBeforeCall {
    void (*Action)(void* context) = nullptr;
    void* Context = nullptr;
};

const int CallKinds = FcRemoveFile + 1;
const uint64_t FakeVolume = 1;
const int LinksMost = 40;           // Linux's MAXSYMLINKS
const size_t NameBytesMost = 255;   // NAME_MAX
const size_t PathBytesMost = 4095;  // PATH_MAX, its NUL left out
// Handles are numbered as descriptors are, after the three standard streams.
const TFolderHandle FirstHandle = 3;

std::map<std::string, TNodeRef> Nodes;
std::vector<std::string> WillReads;
uint64_t NextId = 1;
TNodeTime Clock = FakeStartTime;
std::string WorkingPath = "/";
uint64_t WorkingId = 0;
int WorkingFailure = 0;
std::vector<THandle> Handles;
int OpenHandles = 0;
int PeakOpenHandles = 0;
int HandlesMost = 0;
std::vector<TFailure> Failures;
std::map<std::string, size_t> ReadsAtMost;
int64_t Calls[CallKinds] = {};
TBeforeCall BeforeCalls[CallKinds];
std::string Output;
std::string Errors;
bool Terminal[2] = {false, false};
std::string Locale;

// A control used against its contract is a fault of the test itself, never a result.
[[noreturn]] void Misuse(const char* what, const std::string& path) {
    std::fprintf(stderr, "fake platform: %s: '%s'\n", what, path.c_str());
    std::abort();
}

TStatus StatusOf(int code) {
    if (code == 0) return TStatus{};
    bool missing = code == ENOENT || code == ENOTDIR || code == ELOOP || code == ENAMETOOLONG;
    return TStatus{missing ? OcMissing : OcFailed, code};
}

std::string Parent(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// `name`'s parts, the first at the back, for a lookup that takes them one by one and puts a
// link's target in front of the rest. A trailing slash leaves an empty last part, which asks
// for a folder.
void PushParts(std::vector<std::string>& rest, const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    for (size_t i = parts.size(); i-- > 0;) rest.push_back(parts[i]);
}

// `rest` taken in words alone, for the path a failed lookup would have reached.
std::string Lexical(std::string path, std::vector<std::string> rest) {
    while (!rest.empty()) {
        std::string part = rest.back();
        rest.pop_back();
        if (part.empty() || part == ".") continue;
        path = part == ".." ? Parent(path) : Join(path, part);
    }
    return path;
}

// A control's path, absolute and normalised without following links.
std::string ControlPath(const std::string& path) {
    std::vector<std::string> rest;
    PushParts(rest, path);
    return Lexical(!path.empty() && path[0] == '/' ? "/" : WorkingPath, rest);
}

TNodeRef NodeRefAt(const std::string& path) {
    auto found = Nodes.find(path);
    return found == Nodes.end() ? nullptr : found->second;
}

TFakeNode* NodeAt(const std::string& path) {
    auto found = Nodes.find(path);
    return found == Nodes.end() ? nullptr : found->second.get();
}

TFakeNode* LiveFolder(const std::string& path, uint64_t id) {
    TFakeNode* node = NodeAt(path);
    return node != nullptr && node->Id == id && node->Kind == FnFolder ? node : nullptr;
}

struct TResolved {
    TStatus Status;
    std::string Path;  // where a lookup that fails stops: what it reached, the rest in words
    TFakeNode* Node = nullptr;
};

TResolved Failed(int code, const std::string& path) {
    return TResolved{StatusOf(code), path, nullptr};
}

// Looks `name` up from the folder `start` as the system does, following every link.
TResolved Resolve(const std::string& start, const std::string& name) {
    if (name.find('\0') != std::string::npos) return Failed(ENOENT, start);
    if (name.size() > PathBytesMost) return Failed(ENAMETOOLONG, start);
    std::vector<std::string> rest;
    PushParts(rest, name);
    std::string at = !name.empty() && name[0] == '/' ? "/" : start;
    int links = 0;
    while (!rest.empty()) {
        std::string part = rest.back();
        rest.pop_back();
        if (part.empty() || part == ".") continue;
        // The folder reached is a real one, links resolved, so its parent is the physical one.
        if (part == "..") {
            at = Parent(at);
            continue;
        }
        if (part.size() > NameBytesMost) return Failed(ENAMETOOLONG, Lexical(Join(at, part), rest));
        std::string next = Join(at, part);
        TFakeNode* node = NodeAt(next);
        if (node == nullptr) return Failed(ENOENT, Lexical(next, rest));
        if (node->Kind == FnLink) {
            if (++links > LinksMost) return Failed(ELOOP, Lexical(next, rest));
            if (node->Target.empty()) return Failed(ENOENT, Lexical(next, rest));
            PushParts(rest, node->Target);
            if (node->Target[0] == '/') at.assign(1, '/');
            continue;
        }
        // Anything after a file, even "." or a trailing slash, asks for a folder it is not.
        if (node->Kind != FnFolder && !rest.empty()) return Failed(ENOTDIR, Lexical(next, rest));
        at = next;
    }
    return TResolved{TStatus{}, at, NodeAt(at)};
}

THandle* HandleOf(intptr_t handle, bool folder) {
    if (handle < FirstHandle || static_cast<size_t>(handle - FirstHandle) >= Handles.size()) return nullptr;
    THandle& found = Handles[static_cast<size_t>(handle - FirstHandle)];
    return found.Open && found.IsFolder == folder ? &found : nullptr;
}

// The folder relative names start from: the working folder or an open folder, while it is
// still there.
TStatus BaseFolder(TFolderHandle base, std::string& path) {
    if (base == FromWorkingFolder) {
        if (LiveFolder(WorkingPath, WorkingId) == nullptr) return StatusOf(ENOENT);
        path = WorkingPath;
        return TStatus{};
    }
    const THandle* handle = HandleOf(base, true);
    if (handle == nullptr) return StatusOf(EBADF);
    if (LiveFolder(handle->Path, handle->Id) == nullptr) return StatusOf(ENOENT);
    path = handle->Path;
    return TStatus{};
}

TResolved ResolveFrom(TFolderHandle base, const std::string& name) {
    std::string start = "/";
    if (name.empty() || name[0] != '/') {
        TStatus status = BaseFolder(base, start);
        if (status.Outcome != OcOk) return TResolved{status, "", nullptr};
    }
    return Resolve(start, name);
}

// Where a name is reached by the calls that take its last part as it stands (open with
// O_CREAT|O_EXCL|O_NOFOLLOW, rename, unlink): its folder looked up following links, the last
// part never.
struct TLeaf {
    TStatus Status;
    std::string Given;  // the name normalised as given, links not followed
    std::string Path;   // the folder's links followed, where the folder was found
};

TLeaf ResolveLeaf(const std::string& name) {
    TLeaf leaf;
    leaf.Given = name.find('\0') == std::string::npos ? ControlPath(name) : name;
    leaf.Path = leaf.Given;
    size_t slash = name.rfind('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string folderPart = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    if (name.find('\0') != std::string::npos) leaf.Status = StatusOf(ENOENT);
    else if (name.size() > PathBytesMost || last.size() > NameBytesMost) leaf.Status = StatusOf(ENAMETOOLONG);
    else if (last.empty() || last == "." || last == "..") leaf.Status = StatusOf(EISDIR);  // a folder's own name
    if (leaf.Status.Outcome != OcOk) return leaf;
    TResolved folder = ResolveFrom(FromWorkingFolder, folderPart);
    if (folder.Status.Outcome != OcOk) {
        leaf.Status = folder.Status;
        return leaf;
    }
    if (folder.Node->Kind != FnFolder) {
        leaf.Status = StatusOf(ENOTDIR);
        return leaf;
    }
    leaf.Path = Join(folder.Path, last);
    return leaf;
}

// A folder of `path` with a slash after it, as FakeFail keeps a failure for every file created there.
std::string FolderKey(const std::string& path) {
    std::string folder = Parent(path);
    return folder == "/" ? folder : folder + "/";
}

bool MayChangeEntriesOf(const std::string& path) {
    const TFakeNode* folder = NodeAt(Parent(path));
    return folder != nullptr && (folder->Permissions & 0200) != 0;
}

bool WritesFiles(TFakeCall call) {
    return call == FcCreateFile || call == FcWriteFile || call == FcFlushFile || call == FcReplaceFile ||
           call == FcRemoveFile;
}

TFailure* FailureFor(TFakeCall call, const std::string& path) {
    for (TFailure& failure : Failures)
        if (failure.Call == call && failure.Path == path) return &failure;
    // A failure injected for a folder holds for the files a writing call makes in it, whose
    // names a test cannot know.
    if (WritesFiles(call) && !path.empty() && path.back() != '/')
        for (TFailure& failure : Failures)
            if (failure.Call == call && failure.Path == FolderKey(path)) return &failure;
    return nullptr;
}

// The outcome of a call counted by calls: the injected failure once its `after` calls have
// gone through, the call's own outcome before.
TStatus CountedBy(TFailure* failure, TStatus natural) {
    if (failure == nullptr) return natural;
    if (failure->Passed >= failure->After) return StatusOf(failure->Code);
    if (natural.Outcome != OcFailed) ++failure->Passed;
    return natural;
}

TStatus Counted(TFakeCall call, const std::string& path, TStatus natural) {
    return CountedBy(FailureFor(call, path), natural);
}

// Every call starts here: counted, then the test's action for it, if one waits.
void Enter(TFakeCall call) {
    ++Calls[call];
    TBeforeCall before = BeforeCalls[call];
    BeforeCalls[call] = TBeforeCall{};
    if (before.Action != nullptr) before.Action(before.Context);
}

intptr_t AddHandle(const THandle& handle) {
    size_t slot = 0;
    while (slot < Handles.size() && Handles[slot].Open) ++slot;
    if (slot == Handles.size()) Handles.emplace_back();
    Handles[slot] = handle;
    Handles[slot].Open = true;
    if (++OpenHandles > PeakOpenHandles) PeakOpenHandles = OpenHandles;
    return FirstHandle + static_cast<intptr_t>(slot);
}

void DropHandle(intptr_t value, bool folder) {
    THandle* handle = HandleOf(value, folder);
    if (handle == nullptr) Misuse(folder ? "closing no open folder" : "closing no open file", std::to_string(value));
    *handle = THandle{};
    --OpenHandles;
}

bool HandlesExhausted() {
    return HandlesMost > 0 && OpenHandles >= HandlesMost;
}

TNodeFacts FactsOf(const TFakeNode& node) {
    TNodeFacts facts;
    switch (node.Kind) {
    case FnFolder: facts.Kind = NkFolder; break;
    case FnFile: facts.Kind = NkFile; break;
    case FnOther: facts.Kind = NkOther; break;
    case FnLink: assert(false); break;  // lookups follow every link
    }
    facts.Size = node.Kind == FnFile ? node.Size : 0;
    facts.Id = TNodeId{FakeVolume, 0, node.Id};
    facts.Modified = node.Modified;
    facts.Changed = node.Changed;
    return facts;
}

// An entry added or removed: its folder's times become the clock's, as a directory's mtime
// and ctime do.
void StampFolderOf(const std::string& path) {
    TFakeNode* folder = NodeAt(Parent(path));
    if (folder == nullptr) return;
    folder->Modified = Clock;
    folder->Changed = Clock;
}

void MakeFolders(const std::string& path) {
    if (path == "/") return;
    TFakeNode* node = NodeAt(path);
    if (node != nullptr) {
        if (node->Kind != FnFolder) Misuse("not a folder", path);
        return;
    }
    MakeFolders(Parent(path));
    TFakeNode folder;
    folder.Kind = FnFolder;
    folder.Id = NextId++;
    folder.Modified = Clock;
    folder.Changed = Clock;
    folder.Permissions = 0755;
    Nodes[path] = std::make_shared<TFakeNode>(folder);
    StampFolderOf(path);
}

// Puts `node` at `path` in place of whatever stood there but a folder.
void Place(const std::string& given, TFakeNode node) {
    std::string path = ControlPath(given);
    if (path == "/") Misuse("the root is a folder", given);
    MakeFolders(Parent(path));
    TFakeNode* old = NodeAt(path);
    if (old != nullptr && old->Kind == FnFolder) Misuse("a folder stands there", given);
    if (old != nullptr) --old->Links;  // another name of it keeps it
    node.Id = NextId++;
    node.Modified = Clock;
    node.Changed = Clock;
    Nodes[path] = std::make_shared<TFakeNode>(std::move(node));
    StampFolderOf(path);
}

const char Replacement[] = "\xEF\xBF\xBD";

// Code page 1252's bytes 0x80 to 0x9F; 0 for the five it leaves undefined. The others are
// their own code points.
const uint16_t Windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Code page 1251's bytes 0x80 to 0xBF; 0 for the one it leaves undefined. From 0xC0 on come
// the 64 letters from U+0410 in order. A second page lets the tests tell a page that was asked
// for from the one the locale gives.
const uint16_t Windows1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The code point of a high byte in the fake's pages; 0 where the page leaves it undefined.
uint16_t HighPoint(int codePage, unsigned char byte) {
    if (codePage == 1251)
        return byte < 0xC0 ? Windows1251High[byte - 0x80] : static_cast<uint16_t>(0x0410 + byte - 0xC0);
    return byte < 0xA0 ? Windows1252High[byte - 0x80] : byte;
}

void AppendUtf8(std::string& text, uint32_t point) {
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        text += static_cast<char>(0xC0 | (point >> 6));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// glibc's wordings, so that every build's tests see the same text.
struct TErrorText {
    int Code;
    const char* Text;
};
const TErrorText ErrorTexts[] = {
    {EPERM, "Operation not permitted"},   {ENOENT, "No such file or directory"},
    {EIO, "Input/output error"},          {EBADF, "Bad file descriptor"},
    {ENOMEM, "Cannot allocate memory"},   {EACCES, "Permission denied"},
    {ENOTDIR, "Not a directory"},         {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},         {EMFILE, "Too many open files"},
    {ENAMETOOLONG, "File name too long"}, {ELOOP, "Too many levels of symbolic links"},
    {ENOTSUP, "Operation not supported"}, {EEXIST, "File exists"},
    {ENOSPC, "No space left on device"},  {EROFS, "Read-only file system"},
    {EXDEV, "Invalid cross-device link"},
};

}  // namespace

// --- Controls ---

void FakeReset() {
    Nodes.clear();
    NextId = 1;
    Clock = FakeStartTime;
    TFakeNode root;
    root.Kind = FnFolder;
    root.Id = NextId++;
    root.Modified = Clock;
    root.Changed = Clock;
    root.Permissions = 0755;
    Nodes["/"] = std::make_shared<TFakeNode>(root);
    WorkingPath.assign(1, '/');
    WorkingId = root.Id;
    WorkingFailure = 0;
    Handles.clear();
    OpenHandles = 0;
    PeakOpenHandles = 0;
    HandlesMost = 0;
    Failures.clear();
    ReadsAtMost.clear();
    for (int64_t& count : Calls) count = 0;
    for (TBeforeCall& before : BeforeCalls) before = TBeforeCall{};
    WillReads.clear();
    Output.clear();
    Errors.clear();
    Terminal[SmOutput] = false;
    Terminal[SmErrors] = false;
    Locale.clear();
}

void FakeFolder(const std::string& path) {
    MakeFolders(ControlPath(path));
}

void FakeFile(const std::string& path, const std::string& bytes) {
    TFakeNode node;
    node.Kind = FnFile;
    node.Bytes = std::make_shared<std::string>(bytes);
    node.Size = static_cast<int64_t>(bytes.size());
    Place(path, std::move(node));
}

void FakeSizedFile(const std::string& path, int64_t size) {
    TFakeNode node;
    node.Kind = FnFile;
    node.Size = size;
    Place(path, std::move(node));
}

void FakeOther(const std::string& path) {
    TFakeNode node;
    node.Kind = FnOther;
    Place(path, std::move(node));
}

void FakeLink(const std::string& path, const std::string& target) {
    TFakeNode node;
    node.Kind = FnLink;
    node.Target = target;
    node.Permissions = 0777;
    Place(path, std::move(node));
}

void FakeRemove(const std::string& given) {
    std::string path = ControlPath(given);
    std::string below = path == "/" ? "/" : path + "/";
    for (auto at = Nodes.lower_bound(below); at != Nodes.end() && at->first.compare(0, below.size(), below) == 0;) {
        if (at->first == "/") {
            ++at;
            continue;
        }
        --at->second->Links;
        at = Nodes.erase(at);
    }
    if (path == "/") return;
    auto found = Nodes.find(path);
    if (found == Nodes.end()) Misuse("nothing to remove", given);
    --found->second->Links;
    Nodes.erase(found);
    StampFolderOf(path);
}

void FakeSetTimes(const std::string& path, TNodeTime modified, TNodeTime changed) {
    TFakeNode* node = NodeAt(ControlPath(path));
    if (node == nullptr) Misuse("no node to set the times of", path);
    node->Modified = modified;
    node->Changed = changed;
}

void FakeSetWorkingFolder(const std::string& given) {
    std::string path = ControlPath(given);
    MakeFolders(path);
    WorkingPath = path;
    WorkingId = NodeAt(path)->Id;
}

void FakeWorkingFolderFails(int code) {
    WorkingFailure = code;
}

void FakeSetClock(TNodeTime now) {
    Clock = now;
}

void FakeFail(TFakeCall call, const std::string& path, int code, int after) {
    std::string normalised = call == FcWrite ? path : ControlPath(path);
    if (WritesFiles(call) && !path.empty() && path.back() == '/' && normalised != "/") normalised += '/';
    TFailure* failure = FailureFor(call, normalised);
    if (failure == nullptr) {
        Failures.push_back(TFailure{call, normalised, code, after, 0});
    } else {
        *failure = TFailure{call, normalised, code, after, 0};
    }
}

void FakeBeforeCall(TFakeCall call, void (*action)(void* context), void* context) {
    BeforeCalls[call] = TBeforeCall{action, context};
}

void FakeHardLink(const std::string& given, const std::string& existingPath) {
    std::string path = ControlPath(given);
    TNodeRef existing = NodeRefAt(ControlPath(existingPath));
    if (existing == nullptr || existing->Kind != FnFile) Misuse("no file to link to", existingPath);
    if (NodeAt(path) != nullptr) Misuse("something stands there", given);
    MakeFolders(Parent(path));
    ++existing->Links;
    existing->Changed = Clock;
    Nodes[path] = existing;
    StampFolderOf(path);
}

namespace {

// The node a control's `path` names, links followed.
TFakeNode& ControlNode(const std::string& path, const char* misuse) {
    TResolved resolved = ResolveFrom(FromWorkingFolder, path);
    if (resolved.Status.Outcome != OcOk) Misuse(misuse, path);
    return *resolved.Node;
}

}  // namespace

void FakeSetPermissions(const std::string& path, uint32_t mode) {
    TFakeNode& node = ControlNode(path, "no node to set the permissions of");
    node.Permissions = mode & 07777;
    node.Changed = Clock;
}

void FakeSetOwner(const std::string& path, uint32_t owner, uint32_t group) {
    TFakeNode& node = ControlNode(path, "no node to set the owner of");
    node.Owner = owner;
    node.Group = group;
    node.Changed = Clock;
}

std::pair<uint32_t, uint32_t> FakeOwnerOf(const std::string& path) {
    const TFakeNode& node = ControlNode(path, "no node to tell the owner of");
    return {node.Owner, node.Group};
}

uint32_t FakePermissionsOf(const std::string& path) {
    return ControlNode(path, "no node to tell the permissions of").Permissions;
}

std::string FakeFileBytes(const std::string& path) {
    const TFakeNode& node = ControlNode(path, "no file to read");
    if (node.Kind != FnFile) Misuse("not a file", path);
    return node.Bytes != nullptr ? *node.Bytes : std::string(static_cast<size_t>(node.Size), ' ');
}

std::vector<std::string> FakePaths() {
    std::vector<std::string> paths;
    for (const auto& entry : Nodes)
        if (entry.first != "/") paths.push_back(entry.first);
    return paths;
}

void FakeReadAtMost(const std::string& path, size_t most) {
    if (most == 0) ReadsAtMost.erase(ControlPath(path));
    else ReadsAtMost[ControlPath(path)] = most;
}

void FakeLimitHandles(int most) {
    HandlesMost = most;
}

int FakeOpenHandles() {
    return OpenHandles;
}

int FakePeakOpenHandles() {
    return PeakOpenHandles;
}

const std::vector<std::string>& FakeWillReads() {
    return WillReads;
}

int64_t FakeCalls(TFakeCall call) {
    return Calls[call];
}

const std::string& FakeOutput() {
    return Output;
}

const std::string& FakeErrors() {
    return Errors;
}

void FakeSetTerminal(TStream stream, bool terminal) {
    Terminal[stream] = terminal;
}

void FakeSetLocale(const std::string& locale) {
    Locale = locale;
}

int FakeRun(int (*entry)(void* context), void* context) {
    try {
        return entry(context);
    } catch (const TFakeExit& exit) {
        return exit.Status;
    }
}

// --- The platform ---

bool PlatformMeansExists(int code) {
    return code == EEXIST;
}

bool PlatformDeniesAccess(int code) {
    return code == EACCES || code == EPERM;
}

std::string PlatformErrorText(int code) {
    for (const TErrorText& row : ErrorTexts)
        if (row.Code == code) return std::string(row.Text) + "\n";
    return "Unknown error " + std::to_string(code) + "\n";
}

std::vector<std::string> PlatformArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

void PlatformQuickExit(int status) {
    throw TFakeExit{status};
}

void PlatformSetOutOfMemoryHandler(void (*handler)()) {
    std::set_new_handler(handler);
}

TNodeTime PlatformNow() {
    return Clock;
}

TStatus PlatformWorkingFolder(std::string& folder) {
    if (WorkingFailure != 0) return StatusOf(WorkingFailure);
    // getcwd: a working folder removed has no name any more.
    if (LiveFolder(WorkingPath, WorkingId) == nullptr) return StatusOf(ENOENT);
    folder = WorkingPath;
    return TStatus{};
}

TStatus PlatformDriveFolder(char, std::string& folder) {
    return PlatformWorkingFolder(folder);
}

TStatus PlatformQueryName(TFolderHandle base, const std::string& name, TNodeFacts& facts) {
    Enter(FcQueryName);
    if (name.empty()) return StatusOf(ENOENT);
    TResolved resolved = ResolveFrom(base, name);
    TStatus status = Counted(FcQueryName, resolved.Path, resolved.Status);
    if (status.Outcome == OcOk) facts = FactsOf(*resolved.Node);
    return status;
}

TStatus PlatformOpenFolder(TFolderHandle base, const std::string& name, TFolderHandle& folder) {
    Enter(FcOpenFolder);
    if (HandlesExhausted()) return StatusOf(EMFILE);
    TResolved resolved;
    if (name.empty()) {
        std::string path;
        resolved.Status = BaseFolder(base, path);
        resolved.Path = path;
        resolved.Node = resolved.Status.Outcome == OcOk ? NodeAt(path) : nullptr;
    } else {
        resolved = ResolveFrom(base, name);
    }
    // Something that is there but no folder fails, unlike a file on the way to a name: ENOTDIR
    // is missing everywhere else.
    if (resolved.Status.Outcome == OcOk && resolved.Node->Kind != FnFolder)
        resolved.Status = TStatus{OcFailed, ENOTDIR};
    TStatus status = Counted(FcOpenFolder, resolved.Path, resolved.Status);
    if (status.Outcome != OcOk) return status;
    THandle handle;
    handle.IsFolder = true;
    handle.Path = resolved.Path;
    handle.Id = resolved.Node->Id;
    folder = AddHandle(handle);
    return status;
}

TStatus PlatformFolderFacts(TFolderHandle folder, TNodeFacts& facts) {
    Enter(FcFolderFacts);
    const THandle* handle = HandleOf(folder, true);
    if (handle == nullptr) return StatusOf(EBADF);
    const TFakeNode* node = LiveFolder(handle->Path, handle->Id);
    TStatus status = Counted(FcFolderFacts, handle->Path, node == nullptr ? StatusOf(ENOENT) : TStatus{});
    if (status.Outcome == OcOk) facts = FactsOf(*node);
    return status;
}

void PlatformCloseFolder(TFolderHandle folder) {
    DropHandle(folder, true);
}

TStatus PlatformReadFolder(TFolderHandle folder, const std::string&, TEntryVisitor visit, void* context) {
    Enter(FcReadFolder);
    const THandle* handle = HandleOf(folder, true);
    if (handle == nullptr) return StatusOf(EBADF);
    if (LiveFolder(handle->Path, handle->Id) == nullptr) return StatusOf(ENOENT);
    const std::string path = handle->Path;
    struct TEntry {
        std::string Name;
        TEntryType Type;
    };
    // Taken before the first visit, which may open or close handles. Sharing the folder's
    // part, the paths in the map stand in the order of the names' bytes.
    std::vector<TEntry> entries;
    const std::string below = path == "/" ? "/" : path + "/";
    for (auto at = Nodes.lower_bound(below); at != Nodes.end() && at->first.compare(0, below.size(), below) == 0;
         ++at) {
        std::string name = at->first.substr(below.size());
        if (name.empty() || name.find('/') != std::string::npos) continue;
        TEntryType type = EtUnknown;
        switch (at->second->Kind) {
        case FnFolder: type = EtFolder; break;
        case FnFile: type = EtFile; break;
        case FnOther: type = EtUnknown; break;
        case FnLink: type = EtUnknown; break;
        }
        entries.push_back(TEntry{name, type});
    }
    const TFailure* failure = FailureFor(FcReadFolder, path);
    size_t given = failure != nullptr ? std::min(entries.size(), static_cast<size_t>(failure->After)) : entries.size();
    int code = failure != nullptr ? failure->Code : 0;
    for (size_t i = 0; i < given; ++i)
        visit(context, entries[i].Name.c_str(), entries[i].Name.size(), entries[i].Type, -1);
    return StatusOf(code);
}

TStatus PlatformOpenFile(TFolderHandle base, const std::string& name, TFileHandle& file, int64_t* size) {
    Enter(FcOpenFile);
    if (HandlesExhausted()) return StatusOf(EMFILE);
    TResolved resolved = name.empty() ? Failed(ENOENT, "") : ResolveFrom(base, name);
    if (resolved.Status.Outcome == OcOk) {
        switch (resolved.Node->Kind) {
        case FnFile: break;
        case FnFolder: resolved.Status = StatusOf(EISDIR); break;
        case FnOther: resolved.Status = StatusOf(EINVAL); break;
        case FnLink: assert(false); break;
        }
    }
    TStatus status = Counted(FcOpenFile, resolved.Path, resolved.Status);
    if (status.Outcome != OcOk) return status;
    THandle handle;
    handle.Path = resolved.Path;
    handle.Id = resolved.Node->Id;
    handle.Bytes = resolved.Node->Bytes;
    handle.Size = resolved.Node->Size;
    handle.Node = NodeRefAt(resolved.Path);
    if (size != nullptr) *size = handle.Size;
    file = AddHandle(handle);
    return status;
}

void PlatformWillRead(TFolderHandle base, const std::string& name) {
    Enter(FcWillRead);
    TResolved resolved = name.empty() ? Failed(ENOENT, "") : ResolveFrom(base, name);
    WillReads.push_back(resolved.Status.Outcome == OcOk ? resolved.Path : name);
}

bool PlatformReadThrough(TFolderHandle, const std::string&, char*, size_t, int64_t, TPieceVisitor, void*, bool* whole,
                         TNodeFacts*) {
    if (whole != nullptr) *whole = false;
    return false;
}

bool PlatformStartThread(void (*)(void*), void*, TThreadHandle&) {
    return false;
}

void PlatformJoinThread(TThreadHandle) {}

TStatus PlatformReadFile(TFileHandle file, char* buffer, size_t size, size_t& got) {
    Enter(FcReadFile);
    got = 0;
    THandle* handle = HandleOf(file, false);
    if (handle == nullptr || handle->Writing) return StatusOf(EBADF);
    int64_t end = handle->Size;
    const TFailure* failure = FailureFor(FcReadFile, handle->Path);
    if (failure != nullptr) {
        if (handle->Position >= failure->After) return TStatus{OcFailed, failure->Code};
        end = std::min<int64_t>(end, failure->After);
    }
    auto limit = ReadsAtMost.find(handle->Path);
    if (limit != ReadsAtMost.end()) size = std::min(size, limit->second);
    int64_t left = std::max<int64_t>(0, end - handle->Position);
    size_t count = static_cast<uint64_t>(left) < size ? static_cast<size_t>(left) : size;
    for (size_t i = 0; i < count; ++i)
        buffer[i] = handle->Bytes != nullptr ? (*handle->Bytes)[static_cast<size_t>(handle->Position) + i] : ' ';
    handle->Position += static_cast<int64_t>(count);
    got = count;
    return TStatus{};
}

void PlatformCloseFile(TFileHandle file) {
    DropHandle(file, false);
}

TFileHandle PlatformStandardInput() {
    return -1;
}

int PlatformAnsiCodePage() {
    return 0;
}

std::string PlatformLocaleName() {
    return Locale;
}

bool PlatformDecode(int codePage, const std::string& bytes, std::string& utf8) {
    if (codePage != 1252 && codePage != 1251) return false;
    std::string text;
    for (char c : bytes) {
        unsigned char byte = static_cast<unsigned char>(c);
        uint16_t point = byte < 0x80 ? byte : HighPoint(codePage, byte);
        if (point == 0 && byte != 0) text += Replacement;
        else AppendUtf8(text, point);
    }
    utf8 = text;
    return true;
}

void PlatformStartStreams() {}

bool PlatformIsTerminal(TStream stream) {
    return Terminal[stream];
}

void PlatformEncodeOutput(const std::string& utf8, std::string& bytes) {
    bytes = utf8;
}

TStatus PlatformWrite(TStream stream, const char* data, size_t size) {
    Enter(FcWrite);
    TStatus status = Counted(FcWrite, stream == SmOutput ? "stdout" : "stderr", TStatus{});
    if (status.Outcome != OcOk) return status;
    (stream == SmOutput ? Output : Errors).append(data, size);
    return status;
}

TStatus PlatformOpenFileFacts(TFileHandle file, TNodeFacts& facts, TFileRights& rights) {
    Enter(FcOpenFileFacts);
    const THandle* handle = HandleOf(file, false);
    if (handle == nullptr) return StatusOf(EBADF);
    TStatus status = Counted(FcOpenFileFacts, handle->Path, TStatus{});
    if (status.Outcome != OcOk) return status;
    const TFakeNode& node = *handle->Node;
    facts = FactsOf(node);
    rights.Permissions = node.Permissions;
    rights.Links = node.Links;
    rights.Writable = (node.Permissions & 0222) != 0;
    rights.Owner = node.Owner;
    rights.Group = node.Group;
    return status;
}

TStatus PlatformFinalPath(TFolderHandle base, const std::string& name, std::string& path) {
    Enter(FcFinalPath);
    if (name.empty()) return StatusOf(ENOENT);
    TResolved resolved = ResolveFrom(base, name);
    TStatus status = Counted(FcFinalPath, resolved.Path, resolved.Status);
    if (status.Outcome == OcOk) path = resolved.Path;
    return status;
}

TStatus PlatformCreateFile(const std::string& path, uint32_t permissions, TFileHandle& file) {
    Enter(FcCreateFile);
    if (HandlesExhausted()) return StatusOf(EMFILE);
    TLeaf leaf = ResolveLeaf(path);
    if (leaf.Status.Outcome == OcOk) {
        if (NodeAt(leaf.Path) != nullptr) leaf.Status = StatusOf(EEXIST);
        else if (!MayChangeEntriesOf(leaf.Path)) leaf.Status = StatusOf(EACCES);
    }
    TFailure* failure = FailureFor(FcCreateFile, leaf.Given);
    if (failure == nullptr) failure = FailureFor(FcCreateFile, leaf.Path);
    if (failure == nullptr) failure = FailureFor(FcCreateFile, FolderKey(leaf.Given));
    if (failure == nullptr) failure = FailureFor(FcCreateFile, FolderKey(leaf.Path));
    TStatus status = CountedBy(failure, leaf.Status);
    if (status.Outcome != OcOk) return status;
    TFakeNode node;
    node.Kind = FnFile;
    node.Bytes = std::make_shared<std::string>();
    node.Id = NextId++;
    node.Modified = Clock;
    node.Changed = Clock;
    node.Permissions = permissions & 07777;
    THandle handle;
    handle.Writing = true;
    handle.Path = leaf.Path;
    handle.Id = node.Id;
    handle.Node = std::make_shared<TFakeNode>(std::move(node));
    Nodes[leaf.Path] = handle.Node;
    StampFolderOf(leaf.Path);
    file = AddHandle(handle);
    return status;
}

TStatus PlatformKeepOwner(TFileHandle file, const TFileRights& rights) {
    THandle* handle = HandleOf(file, false);
    if (handle == nullptr || !handle->Writing) return StatusOf(EBADF);
    handle->Node->Owner = rights.Owner;
    handle->Node->Group = rights.Group;
    return TStatus{};
}

TStatus PlatformWriteFile(TFileHandle file, const char* data, size_t size) {
    Enter(FcWriteFile);
    THandle* handle = HandleOf(file, false);
    if (handle == nullptr || !handle->Writing) return StatusOf(EBADF);
    size_t count = size;
    const TFailure* failure = FailureFor(FcWriteFile, handle->Path);
    if (failure != nullptr) {
        int64_t room = std::max<int64_t>(0, failure->After - handle->Position);
        if (static_cast<uint64_t>(room) < size) count = static_cast<size_t>(room);
    }
    TFakeNode& node = *handle->Node;
    if (count > 0) {
        // A reader's handle keeps the bytes it opened.
        if (node.Bytes == nullptr) node.Bytes = std::make_shared<std::string>(static_cast<size_t>(node.Size), ' ');
        else if (node.Bytes.use_count() > 1) node.Bytes = std::make_shared<std::string>(*node.Bytes);
        node.Bytes->append(data, count);
        node.Size = static_cast<int64_t>(node.Bytes->size());
        node.Modified = Clock;
        node.Changed = Clock;
        handle->Position += static_cast<int64_t>(count);
    }
    return count < size ? StatusOf(failure->Code) : TStatus{};
}

TStatus PlatformFlushFile(TFileHandle file) {
    Enter(FcFlushFile);
    const THandle* handle = HandleOf(file, false);
    if (handle == nullptr) return StatusOf(EBADF);
    return Counted(FcFlushFile, handle->Path, TStatus{});
}

namespace {

// The failure injected for a call that takes the last name as it stands.
TFailure* LeafFailure(TFakeCall call, const TLeaf& leaf) {
    TFailure* failure = FailureFor(call, leaf.Given);
    return failure != nullptr ? failure : FailureFor(call, leaf.Path);
}

// Why rename(from, to) would be refused; ok when it would not.
TStatus ReplaceRefusal(const TLeaf& source, const TLeaf& target, const TFakeNode* moved, const TFakeNode* replaced) {
    if (source.Status.Outcome != OcOk) return source.Status;
    if (target.Status.Outcome != OcOk) return target.Status;
    if (moved == nullptr) return StatusOf(ENOENT);
    // The fake moves no folders.
    if (moved->Kind == FnFolder || (replaced != nullptr && replaced->Kind == FnFolder)) return StatusOf(EISDIR);
    if (!MayChangeEntriesOf(source.Path) || !MayChangeEntriesOf(target.Path)) return StatusOf(EACCES);
    return TStatus{};
}

// Why unlink(path) would be refused; ok when it would not.
TStatus RemoveRefusal(const TLeaf& leaf, const TFakeNode* node) {
    if (leaf.Status.Outcome != OcOk) return leaf.Status;
    if (node == nullptr) return StatusOf(ENOENT);
    if (node->Kind == FnFolder) return StatusOf(EISDIR);
    if (!MayChangeEntriesOf(leaf.Path)) return StatusOf(EACCES);
    return TStatus{};
}

}  // namespace

TStatus PlatformReplaceFile(const std::string& from, const std::string& to) {
    Enter(FcReplaceFile);
    TLeaf source = ResolveLeaf(from), target = ResolveLeaf(to);
    TNodeRef moved = source.Status.Outcome == OcOk ? NodeRefAt(source.Path) : nullptr;
    TNodeRef replaced = target.Status.Outcome == OcOk ? NodeRefAt(target.Path) : nullptr;
    TStatus natural = ReplaceRefusal(source, target, moved.get(), replaced.get());
    TStatus status = CountedBy(LeafFailure(FcReplaceFile, source), natural);
    // Two names of one node: rename leaves both, as POSIX says.
    if (status.Outcome != OcOk || moved == replaced) return status;
    if (replaced != nullptr) {
        --replaced->Links;
        replaced->Changed = Clock;
    }
    Nodes[target.Path] = moved;
    Nodes.erase(source.Path);
    moved->Changed = Clock;
    StampFolderOf(source.Path);
    StampFolderOf(target.Path);
    return status;
}

TStatus PlatformRemoveFile(const std::string& path) {
    Enter(FcRemoveFile);
    TLeaf leaf = ResolveLeaf(path);
    TNodeRef node = leaf.Status.Outcome == OcOk ? NodeRefAt(leaf.Path) : nullptr;
    TStatus status = CountedBy(LeafFailure(FcRemoveFile, leaf), RemoveRefusal(leaf, node.get()));
    if (status.Outcome != OcOk) return status;
    --node->Links;
    node->Changed = Clock;
    Nodes.erase(leaf.Path);
    StampFolderOf(leaf.Path);
    return status;
}
// --- Limits ---

void PlatformProcessLimits(TProcessLimits& limits) {
    // The limit of FakeLimitHandles, counted as descriptors after the three standard streams.
    limits = TProcessLimits{};
    limits.DescriptorsInUse = static_cast<uint64_t>(FirstHandle + OpenHandles);
    if (HandlesMost > 0) limits.Descriptors = static_cast<uint64_t>(FirstHandle + HandlesMost);
}

bool PlatformIsShortage(int code) {
    return code == EMFILE || code == ENFILE || code == ENOMEM;
}

void PlatformShareOneHeap() {}
