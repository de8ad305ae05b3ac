// The unified diff of a playlist's repair, in the form `git apply` and `patch -p1` take: a
// header naming the playlist by its path from the working folder with "a/" and "b/" before it,
// then hunks of its lines as they stand, split at LF as diff splits them (a CR stays in its
// line), three lines of context around each change.
#pragma once

#include <string>

// Appends to `patch` the diff from `before` to `after` of the playlist at `path` (relative, its
// parts split by '/'). Nothing when they are the same.
void AppendPatch(std::string& patch, const std::string& path, const std::string& before, const std::string& after);

// `path` as a diff's header writes it: in double quotes, with C escapes, where it holds a
// quote, a backslash, a control character or a byte past ASCII, as git writes such names.
std::string PatchPathOf(const std::string& prefix, const std::string& path);
