// The form in which the Windows layer hands a name to the system. Only windows.cpp and its
// test use it; the rest of the program knows names as UTF-8 strings only.
#pragma once

#include <string>

// `name` (UTF-8, as a playlist or the command line wrote it) as UTF-16 for a wide system
// call: absolute against the program's working folder, slashes made backslashes, '.' and
// '..' resolved. From MAX_PATH (260) characters on it carries the '\\?\' prefix ('\\?\UNC\'
// for a share), which lifts the length limit. The empty name stays empty, so that the system
// answers for it as for any bad name.
std::wstring SystemPathOf(const std::string& name);
