// Path strings: splitting, extensions, case folding and absolute forms. Pure string
// operations; only AbsolutePath asks the platform, for the working directory.
//
// Backslash and slash both separate folders. A colon ends a drive prefix such as 'C:' and
// splits like a separator; on platforms whose names may hold colons it does so only as the
// second character after an ASCII letter.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The path up to and including its last separator or colon; empty when it has none.
std::string PathPrefixOf(const std::string& path);

// The path up to its last separator or colon, without that separator unless it is the
// path's first character or follows another separator or a splitting colon (a root's):
// 'C:\a\b.m3u' gives 'C:\a', 'C:\b.m3u' gives 'C:\', '\b.m3u' gives '\', 'b.m3u' gives ''.
std::string FolderOf(const std::string& path);

// Everything after the last separator or colon (the whole path when there is none).
std::string NamePartOf(const std::string& path);

// The extension with its dot, or empty: 'a.b.m3u' gives '.m3u', 'name.' gives '.', and a
// name that starts with its only dot ('.qpx') has none.
std::string NameExtension(const std::string& path);

// Where NameExtension's result starts in the `length` bytes at `path`: its dot, or `length`
// when there is none.
size_t NameExtensionStart(const char* path, size_t length);

// True when NameExtension of the path, upper-cased, is `extension` (upper case, dot included,
// not empty). Looked at in place: the walk asks it of every name it lists.
bool HasExtension(const char* path, size_t length, std::string_view extension);
bool HasExtension(const std::string& path, std::string_view extension);

// The path with the platform separator appended, unless it already ends with one.
std::string WithTrailingSeparator(const std::string& path);

// The folder relative names are taken against by AbsolutePath, with the absolute form made
// last: until it is set, the working folder (the root where the system cannot name one); the
// run sets it to the working folder, then to the folder of each playlist being checked, as if
// it were the working folder.
struct TCurrentFolder {
    TCurrentFolder();
    ~TCurrentFolder();
    TCurrentFolder(const TCurrentFolder&) = delete;
    TCurrentFolder& operator=(const TCurrentFolder&) = delete;
    struct TState;
    std::unique_ptr<TState> State;
};
void SetCurrentFolder(TCurrentFolder& current, const std::string& absoluteFolder);
const std::string& CurrentFolder(TCurrentFolder& current);

// The absolute form of `path` against the current folder, in the platform's separators, with
// '.' and '..' segments resolved. A trailing separator stays only when `path` had one; the
// empty path gives the current folder with a trailing separator. The result is a buffer that
// the next call may change.
const std::string& AbsolutePath(TCurrentFolder& current, const std::string& path);

// AbsolutePath's result for `path` when its last call was for `path` against the current
// folder as it is now, so that asking costs no making; null otherwise. The result is the
// buffer the next call of AbsolutePath may change.
const std::string* KnownAbsolutePath(TCurrentFolder& current, const std::string& path);

// The same against an explicit working directory, which must be absolute.
std::string AbsolutePathFrom(const std::string& path, const std::string& workingDirectory);

// True when every absolute form of `path` ends with the last part of `path` as written: a part
// that is not empty, '.' or '..', which the absolute form resolves, in a path without a colon,
// which may make a part a drive's. Then whatever the absolute form tells of that part (its
// extension, say) the path as written tells alike.
bool AbsolutePathEndsAsWritten(const std::string& path);

// True for a path that names the same whatever the working folder: '/x' on POSIX; 'C:\x' and
// '\\server\share' on Windows, where '\x' and 'C:x' still depend on it.
bool IsAbsolutePath(const std::string& path);

// The string with only the ASCII letters mapped to the other case.
std::string AsciiUpper(const std::string& text);
std::string AsciiLower(const std::string& text);

// A name from a playlist or the command line in the system's form: where the platform's only
// separator is '/', every backslash becomes one. Names the system lists are never translated.
// The result is `name` itself or `scratch`, the caller's buffer, which holds the translation
// until the caller changes it: a caller that asks often keeps one, so that a name costs no
// allocation.
const std::string& SystemFormOf(const std::string& name, std::string& scratch);

// Where the name part of a command-line target starts: after its last separator, or, where
// colons split (Windows), its last colon. On POSIX a colon is an ordinary character of a target
// ('C:x.m3u' names that file), so the target's test and its walk split it by this one rule.
size_t TargetNameStart(const std::string& target);

// True when the target's name part (after TargetNameStart) holds the wildcards '*' or '?'.
bool HasWildcard(const std::string& target);

// The target in the one spelling its test, its walk and every path printed from it take. Where
// the system drops the trailing dots and spaces of a name's last part
// (PlatformDropsTrailingDotsAndSpaces), so does this: 'm\sub ', 'm.' and 'm..' are 'm\sub', 'm'
// and 'm'. A last part of dots and spaces only names the folder before it ('m\. ' is 'm\'),
// but '.' and '..' stay, and so does a target that is nothing else; the names the system takes
// literally ('\\?\', '\\.\') are left as they are. A last part with wildcards is a mask, which
// keeps one dot where it ended in one: the system's search reads it as "or no extension"
// ('*.' stays, '*.m3u ' is '*.m3u'). Elsewhere (POSIX) the target is as it was typed.
std::string SpelledTarget(const std::string& target);
