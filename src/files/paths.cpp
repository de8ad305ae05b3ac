#include "paths.h"

#include "../platform/platform.h"

#include <algorithm>
#include <vector>

namespace {

bool IsSlash(char c) {
    return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSplitColon(const std::string& path, size_t at) {
    if (path[at] != ':') return false;
    return PlatformColonSplits || (at == 1 && IsAsciiLetter(path[0]));
}

bool IsSplitPoint(const std::string& path, size_t at) {
    return IsSlash(path[at]) || IsSplitColon(path, at);
}

// The index just past the last separator or colon; 0 when there is none.
size_t NameStart(const std::string& path) {
    for (size_t at = path.size(); at > 0; --at)
        if (IsSplitPoint(path, at - 1)) return at;
    return 0;
}

// Splits the part after a root into segments, resolving '.' and '..' (which never climbs
// above the root) and dropping empty ones.
void AddSegments(const std::string& text, std::vector<std::string>& segments) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !IsSlash(text[end])) ++end;
        std::string segment = text.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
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

bool IsAbsolute(const std::string& path) {
    if (!PlatformHasDrives) return !path.empty() && IsSlash(path[0]);
    if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) return true;
    return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsSlash(path[2]);
}

std::string Joined(const std::string& root, const std::vector<std::string>& segments,
                   bool trailing) {
    std::string result = root;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) result += PlatformSeparator;
        result += segments[i];
    }
    if (trailing && !segments.empty()) result += PlatformSeparator;
    return result;
}

// True for a relative path without a drive that climbs no folder: against an absolute base
// it only appends its segments, which spares splitting the base for each playlist entry.
bool IsClimbFreeRelative(const std::string& path) {
    if (IsAbsolute(path) || IsSlash(path[0])) return false;
    if (PlatformHasDrives && path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') return false;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSlash(path[end])) ++end;
        if (end - start == 2 && path[start] == '.' && path[start + 1] == '.') return false;
        start = end + 1;
    }
    return true;
}

// True for an absolute path already in the form AbsolutePathFrom gives, where there are no
// drives: separators of the platform only, no empty, '.' or '..' segment. A block entry's
// name asks for it again in that form.
bool IsNormalAbsolute(const std::string& path) {
    if (PlatformHasDrives || path[0] != PlatformSeparator) return false;
    for (size_t start = 1; start < path.size();) {
        size_t end = start;
        while (end < path.size() && path[end] != PlatformSeparator) {
            if (IsSlash(path[end])) return false;
            ++end;
        }
        size_t length = end - start;
        if (length == 0 || (path[start] == '.' && (length == 1 || (length == 2 && path[start + 1] == '.'))))
            return false;
        start = end + 1;
    }
    return true;
}

// The working directory last used as a base, in the form AbsolutePathFrom gives it.
struct TNormalBase {
    std::string Given;
    std::string Normal;
    bool HasSegments = false;
    bool Valid = false;
};
TNormalBase NormalBase;

const TNormalBase& NormalBaseOf(const std::string& workingDirectory) {
    if (!NormalBase.Valid || NormalBase.Given != workingDirectory) {
        size_t rootLength = 0;
        std::string root = RootOf(workingDirectory, rootLength);
        std::vector<std::string> segments;
        AddSegments(workingDirectory.substr(std::min(rootLength, workingDirectory.size())), segments);
        NormalBase.Given = workingDirectory;
        NormalBase.Normal = Joined(root, segments, false);
        NormalBase.HasSegments = !segments.empty();
        NormalBase.Valid = true;
    }
    return NormalBase;
}

std::string ClimbFreeAbsolute(const std::string& path, const std::string& workingDirectory) {
    const TNormalBase& base = NormalBaseOf(workingDirectory);
    std::string result;
    result.reserve(base.Normal.size() + path.size() + 1);
    result = base.Normal;
    bool segments = base.HasSegments;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSlash(path[end])) ++end;
        size_t length = end - start;
        if (length > 0 && !(length == 1 && path[start] == '.')) {
            if (segments) result += PlatformSeparator;
            result.append(path, start, length);
            segments = true;
        }
        start = end + 1;
    }
    if (segments && IsSlash(path.back())) result += PlatformSeparator;
    return result;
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

std::string NameExtension(const std::string& path) {
    for (size_t at = path.size(); at > 0; --at) {
        size_t dot = at - 1;
        if (IsSplitPoint(path, dot)) return "";
        if (path[dot] != '.') continue;
        if (dot == 0 || IsSlash(path[dot - 1])) return "";
        return path.substr(dot);
    }
    return "";
}

std::string WithTrailingSeparator(const std::string& path) {
    if (!path.empty() && IsSlash(path.back())) return path;
    return path + PlatformSeparator;
}

namespace {

std::string CurrentFolderPath;
bool HaveCurrentFolder = false;

}  // namespace

void SetCurrentFolder(const std::string& absoluteFolder) {
    CurrentFolderPath = absoluteFolder;
    HaveCurrentFolder = true;
}

const std::string& CurrentFolder() {
    if (!HaveCurrentFolder) {
        // Until the run names one: the working folder, or the root where it has no name.
        std::string working;
        if (PlatformWorkingFolder(working).Outcome != OcOk) working = std::string(1, PlatformSeparator);
        SetCurrentFolder(working);
    }
    return CurrentFolderPath;
}

std::string AbsolutePath(const std::string& path) {
    // An entry with a parameter block is made absolute by the block reader and again by the
    // file facts, which compare it with the name asked about last.
    static std::string lastPath, lastBase, lastResult;
    const std::string& base = CurrentFolder();
    if (path != lastPath || base != lastBase || lastBase.empty()) {
        lastResult = AbsolutePathFrom(path, base);
        lastPath = path;
        lastBase = base;
    }
    return lastResult;
}

std::string AbsolutePathFrom(const std::string& path, const std::string& workingDirectory) {
    if (path.empty()) return WithTrailingSeparator(workingDirectory);
    if (IsClimbFreeRelative(path)) return ClimbFreeAbsolute(path, workingDirectory);
    if (IsNormalAbsolute(path)) return path;
    std::string base;
    std::string rest = path;
    if (!IsAbsolute(path)) {
        if (PlatformHasDrives && path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
            // The working directory serves its own drive; every other drive has its own.
            bool ownDrive = workingDirectory.size() >= 2 && workingDirectory[1] == ':' &&
                            AsciiUpper(workingDirectory.substr(0, 1)) == AsciiUpper(path.substr(0, 1));
            base = workingDirectory;
            if (!ownDrive && PlatformDriveFolder(path[0], base).Outcome != OcOk)
                base = std::string{path[0], ':', PlatformSeparator};
            rest = path.substr(2);
        } else if (PlatformHasDrives && IsSlash(path[0])) {
            size_t rootLength = 0;
            base = RootOf(workingDirectory, rootLength);
            rest = path.substr(1);
        } else {
            base = workingDirectory;
        }
    } else {
        base = path;
        rest.clear();
    }
    size_t rootLength = 0;
    std::string root = RootOf(base, rootLength);
    std::vector<std::string> segments;
    AddSegments(base.substr(std::min(rootLength, base.size())), segments);
    AddSegments(rest, segments);
    return Joined(root, segments, IsSlash(path.back()));
}

bool IsAbsolutePath(const std::string& path) {
    return IsAbsolute(path);
}

std::string AsciiUpper(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string AsciiLower(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

const std::string& SystemFormOf(const std::string& name) {
    if (PlatformSeparator != '/' || name.find('\\') == std::string::npos) return name;
    // One buffer for every name translated: an M3U entry is asked about on every line.
    static std::string translated;
    translated = name;
    std::replace(translated.begin(), translated.end(), '\\', '/');
    return translated;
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
