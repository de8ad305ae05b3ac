#include "paths.h"

#include "../platform/platform.h"
#include "asciitext.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsSlash(char c) {
    return c == '\\' || c == '/';
}

bool IsSplitColon(const char* path, size_t at) {
    if (path[at] != ':') return false;
    return PlatformColonSplits || (at == 1 && IsAsciiLetter(path[0]));
}

bool IsSplitPoint(const char* path, size_t at) {
    return IsSlash(path[at]) || IsSplitColon(path, at);
}

bool IsSplitPoint(const std::string& path, size_t at) {
    return IsSplitPoint(path.data(), at);
}

// The index just past the last separator or colon; 0 when there is none.
size_t NameStart(const std::string& path) {
    for (size_t at = path.size(); at > 0; --at)
        if (IsSplitPoint(path, at - 1)) return at;
    return 0;
}

// The end of the segment at `start`: the next separator of either kind, or the end of `text`.
// Left to the library's byte search, which takes many bytes at a time: most names of a
// playlist hold no separator at all.
size_t SegmentEnd(const std::string& text, size_t start) {
    const char* begin = text.data() + start;
    size_t length = text.size() - start;
    for (char separator : {'/', '\\'}) {
        const void* found = std::memchr(begin, separator, length);
        if (found != nullptr) length = static_cast<size_t>(static_cast<const char*>(found) - begin);
    }
    return start + length;
}

// Appends the segments of `text` from `start` on to `result`, an absolute path whose root
// takes its first `rootLength` bytes, resolving '.' and '..' (which never climbs above the root)
// and dropping empty ones. Segments hold no separator, so the last one ends at the last
// separator past the root.
void AppendSegments(const std::string& text, size_t start, size_t rootLength, std::string& result) {
    while (start < text.size()) {
        size_t end = SegmentEnd(text, start);
        size_t length = end - start;
        if (length == 2 && text[start] == '.' && text[start + 1] == '.') {
            size_t last = result.size() > rootLength ? result.rfind(PlatformSeparator) : std::string::npos;
            if (last != std::string::npos) result.resize(std::max(last, rootLength));
        } else if (length > 0 && !(length == 1 && text[start] == '.')) {
            if (result.size() > rootLength) result += PlatformSeparator;
            result.append(text, start, length);
        }
        start = end + 1;
    }
}

// The root of an absolute path and the length of `path` it takes: '/' on POSIX; 'C:\',
// '\\server\share\' on Windows.
std::string RootOf(const std::string& path, size_t& length) {
    const char separator = PlatformSeparator;
    if (!PlatformHasDrives) {
        length = path.empty() ? 0 : 1;
        return std::string(1, separator);
    }
    if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) {
        size_t at = 2;
        for (int parts = 0; parts < 2 && at <= path.size(); ++parts) {
            while (at < path.size() && !IsSlash(path[at])) ++at;
            if (parts == 0) ++at;
        }
        std::string root = path.substr(0, std::min(at, path.size()));
        for (char& c : root)
            if (IsSlash(c)) c = separator;
        length = std::min(at + 1, path.size());
        return root.back() == separator ? root : root + separator;
    }
    length = 3;
    return path.substr(0, 2) + separator;
}

// Inline, as IsNormalFrom: both are asked of every entry made absolute.
inline bool IsAbsolute(const std::string& path) {
    if (!PlatformHasDrives) return !path.empty() && IsSlash(path[0]);
    if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) return true;
    return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsSlash(path[2]);
}

// True for a relative path without a drive: against an absolute base it only appends its
// segments, which spares splitting the base for each playlist entry.
bool IsPlainRelative(const std::string& path) {
    if (IsAbsolute(path) || IsSlash(path[0])) return false;
    return !(PlatformHasDrives && path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':');
}

// True when the segments of `path` from `start` on need no resolving: separators of the
// platform only, no empty, '.' or '..' segment, at most one separator at the end.
inline bool IsNormalFrom(const std::string& path, size_t start) {
    const char* at = path.data() + start;
    const char* end = path.data() + path.size();
    const char other = PlatformSeparator == '/' ? '\\' : '/';
    if (std::memchr(at, other, static_cast<size_t>(end - at)) != nullptr) return false;
    while (at < end) {
        const char* found = static_cast<const char*>(std::memchr(at, PlatformSeparator, static_cast<size_t>(end - at)));
        size_t length = static_cast<size_t>((found != nullptr ? found : end) - at);
        if (length == 0 || (at[0] == '.' && (length == 1 || (length == 2 && at[1] == '.')))) return false;
        if (found == nullptr) break;
        at = found + 1;
    }
    return true;
}

// True for an absolute path already in the form AbsolutePathFrom gives, where there are no
// drives. A block entry's name asks for it again in that form.
bool IsNormalAbsolute(const std::string& path) {
    return !PlatformHasDrives && path[0] == PlatformSeparator && IsNormalFrom(path, 1);
}

// The working directory last used as a base, in the form AbsolutePathFrom gives it. `Sets`
// tells the current folder as it was when it became the base, 0 any other folder.
struct TNormalBase {
    std::string Given;
    std::string Normal;
    std::string Prefix;  // Normal as names follow it: with a separator unless it is the root
    size_t RootLength = 0;
    bool Valid = false;
    uint64_t Sets = 0;
};

// `sets` is the current folder's count of sets when `workingDirectory` is the current folder,
// which spares comparing it for every entry; 0 otherwise.
const TNormalBase& NormalBaseOf(TNormalBase& NormalBase, const std::string& workingDirectory, uint64_t sets) {
    bool same = NormalBase.Valid && ((sets != 0 && NormalBase.Sets == sets) || NormalBase.Given == workingDirectory);
    if (!same) {
        size_t taken = 0;
        NormalBase.Normal = RootOf(workingDirectory, taken);
        NormalBase.RootLength = NormalBase.Normal.size();
        AppendSegments(workingDirectory, std::min(taken, workingDirectory.size()), NormalBase.RootLength,
                       NormalBase.Normal);
        NormalBase.Prefix = NormalBase.Normal;
        if (NormalBase.Prefix.size() > NormalBase.RootLength) NormalBase.Prefix += PlatformSeparator;
        NormalBase.Given = workingDirectory;
        NormalBase.Valid = true;
    }
    NormalBase.Sets = sets;
    return NormalBase;
}

// AbsolutePathFrom into `result`, whose buffer is reused: every entry with a parameter block
// is made absolute. `normal` and `sets` as for NormalBaseOf.
void AbsolutePathInto(TNormalBase& normal, const std::string& path, const std::string& workingDirectory, uint64_t sets,
                      std::string& result) {
    if (path.empty()) {
        result = WithTrailingSeparator(workingDirectory);
        return;
    }
    size_t rootLength = 0;
    if (IsPlainRelative(path)) {
        const TNormalBase& base = NormalBaseOf(normal, workingDirectory, sets);
        if (IsNormalFrom(path, 0)) {
            // Most names of a playlist: nothing to resolve, the name goes after the base as it is.
            result = base.Prefix;
            result += path;
            return;
        }
        result = base.Normal;
        rootLength = base.RootLength;
        AppendSegments(path, 0, rootLength, result);
    } else if (IsNormalAbsolute(path)) {
        result = path;
        return;
    } else {
        std::string base;
        size_t restStart = 0;
        if (IsAbsolute(path)) {
            base = path;
            restStart = path.size();
        } else if (IsSlash(path[0])) {
            // Where there are drives: the root of the working directory's drive.
            size_t taken = 0;
            base = RootOf(workingDirectory, taken);
            restStart = 1;
        } else {
            // The working directory serves its own drive; every other drive has its own.
            bool ownDrive = workingDirectory.size() >= 2 && workingDirectory[1] == ':' &&
                            AsciiUpper(workingDirectory.substr(0, 1)) == AsciiUpper(path.substr(0, 1));
            base = workingDirectory;
            if (!ownDrive && PlatformDriveFolder(path[0], base).Outcome != OcOk)
                base = std::string{path[0], ':', PlatformSeparator};
            restStart = 2;
        }
        size_t taken = 0;
        result = RootOf(base, taken);
        rootLength = result.size();
        AppendSegments(base, std::min(taken, base.size()), rootLength, result);
        AppendSegments(path, restStart, rootLength, result);
    }
    if (IsSlash(path.back()) && result.size() > rootLength) result += PlatformSeparator;
}

}  // namespace

std::string PathPrefixOf(const std::string& path) {
    return path.substr(0, NameStart(path));
}

std::string FolderOf(const std::string& path) {
    size_t length = NameStart(path);
    if (length >= 2 && IsSlash(path[length - 1]) && !IsSplitPoint(path, length - 2)) --length;
    return path.substr(0, length);
}

std::string NamePartOf(const std::string& path) {
    return path.substr(NameStart(path));
}

size_t NameExtensionStart(const char* path, size_t length) {
    // Asked of every entry: the dot is looked for first, as most bytes are none of these.
    for (size_t at = length; at > 0; --at) {
        char c = path[at - 1];
        if (c == '.') return at == 1 || IsSlash(path[at - 2]) ? length : at - 1;
        if (IsSlash(c) || (c == ':' && IsSplitColon(path, at - 1))) return length;
    }
    return length;
}

std::string NameExtension(const std::string& path) {
    return path.substr(NameExtensionStart(path.data(), path.size()));
}

bool HasExtension(const char* path, size_t length, std::string_view extension) {
    // The last bytes first: most names end otherwise.
    size_t size = extension.size();
    if (size == 0 || size > length) return false;
    size_t start = length - size;
    for (size_t at = 0; at < size; ++at) {
        if (UpperAscii(path[start + at]) != extension[at]) return false;
    }
    return NameExtensionStart(path, length) == start;
}

bool HasExtension(const std::string& path, std::string_view extension) {
    return HasExtension(path.data(), path.size(), extension);
}

std::string WithTrailingSeparator(const std::string& path) {
    if (!path.empty() && IsSlash(path.back())) return path;
    return path + PlatformSeparator;
}

// The last absolute form made, of `Path` against the current folder as set `Sets` times: an
// entry with a parameter block is made absolute by the block reader, and the file facts ask
// whether a name is that form of the name asked about last.
struct TMadeAbsolute {
    std::string Path;
    std::string Result;
    std::string Spare;  // for a result made of the last result itself
    uint64_t Sets = 0;
};

struct TCurrentFolder::TState {
    std::string Path;
    bool Have = false;
    uint64_t Sets = 0;  // how often it was set: a new count, a new base
    TNormalBase NormalBase;
    TMadeAbsolute Made;
};

TCurrentFolder::TCurrentFolder() : State(std::make_unique<TState>()) {}

TCurrentFolder::~TCurrentFolder() = default;

void SetCurrentFolder(TCurrentFolder& current, const std::string& absoluteFolder) {
    TCurrentFolder::TState& s = *current.State;
    s.Path = absoluteFolder;
    s.Have = true;
    ++s.Sets;
}

const std::string& CurrentFolder(TCurrentFolder& current) {
    TCurrentFolder::TState& s = *current.State;
    if (!s.Have) {
        // Until the run names one: the working folder, or the root where it has no name.
        std::string working;
        if (PlatformWorkingFolder(working).Outcome != OcOk) working = std::string(1, PlatformSeparator);
        SetCurrentFolder(current, working);
    }
    return s.Path;
}

const std::string& AbsolutePath(TCurrentFolder& current, const std::string& path) {
    const std::string& base = CurrentFolder(current);
    TCurrentFolder::TState& s = *current.State;
    TMadeAbsolute& Made = s.Made;
    std::string &lastPath = Made.Path, &lastResult = Made.Result, &made = Made.Spare;
    uint64_t& lastSets = Made.Sets;
    if (path != lastPath || lastSets != s.Sets || base.empty()) {
        lastSets = s.Sets;
        if (&path != &lastResult) {
            AbsolutePathInto(s.NormalBase, path, base, s.Sets, lastResult);
            lastPath = path;
        } else {
            // Given the last result itself, which must stay as it is until it has been read.
            AbsolutePathInto(s.NormalBase, path, base, s.Sets, made);
            lastPath = path;
            lastResult.swap(made);
        }
    }
    return lastResult;
}

const std::string* KnownAbsolutePath(TCurrentFolder& current, const std::string& path) {
    const std::string& base = CurrentFolder(current);
    TCurrentFolder::TState& s = *current.State;
    if (s.Made.Sets != s.Sets || base.empty() || path != s.Made.Path) return nullptr;
    return &s.Made.Result;
}

std::string AbsolutePathFrom(const std::string& path, const std::string& workingDirectory) {
    TNormalBase normal;
    std::string result;
    AbsolutePathInto(normal, path, workingDirectory, 0, result);
    return result;
}

bool IsAbsolutePath(const std::string& path) {
    return IsAbsolute(path);
}

bool AbsolutePathEndsAsWritten(const std::string& path) {
    const size_t size = path.size();
    if (size == 0 || IsSlash(path.back()) || std::memchr(path.data(), ':', size) != nullptr) return false;
    if (path.back() != '.') return true;
    const size_t dots = size >= 2 && path[size - 2] == '.' ? 2 : 1;
    return size > dots && !IsSlash(path[size - dots - 1]);
}

std::string AsciiUpper(const std::string& text) {
    std::string result = text;
    for (char& c : result) c = UpperAscii(c);
    return result;
}

std::string AsciiLower(const std::string& text) {
    std::string result = text;
    for (char& c : result) c = LowerAscii(c);
    return result;
}

const std::string& SystemFormOf(const std::string& name, std::string& scratch) {
    if (PlatformSeparator != '/' || name.find('\\') == std::string::npos) return name;
    scratch = name;
    // Every byte written, so that the loop goes many bytes at a time.
    for (char& c : scratch) c = c == '\\' ? '/' : c;
    return scratch;
}

size_t TargetNameStart(const std::string& target) {
    for (size_t at = target.size(); at > 0; --at) {
        char c = target[at - 1];
        if (IsSlash(c) || (c == ':' && PlatformColonSplits)) return at;
    }
    return 0;
}

bool HasWildcard(const std::string& target) {
    return target.find_first_of("*?", TargetNameStart(target)) != std::string::npos;
}

std::string SpelledTarget(const std::string& target) {
    if (!PlatformDropsTrailingDotsAndSpaces) return target;
    if (target.starts_with("\\\\?\\") || target.starts_with("\\\\.\\")) return target;
    size_t start = TargetNameStart(target);
    size_t end = target.size();
    while (end > start && (target[end - 1] == '.' || target[end - 1] == ' ')) --end;
    if (end == target.size()) return target;
    if (end == start) {
        std::string_view part = std::string_view(target).substr(start);
        if (start == 0 || part == "." || part == "..") return target;
        return target.substr(0, start);
    }
    std::string spelled = target.substr(0, end);
    if (target.back() == '.' && spelled.find_first_of("*?", start) != std::string::npos) spelled += '.';
    return spelled;
}
