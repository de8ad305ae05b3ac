// File facts by name: existence and size. Music files are never opened.
#pragma once

#include <cstdint>
#include <string>

// True when the name denotes an existing file system object that is not a directory.
bool IsExistingFile(const std::string& name);

// The size in bytes of the named file; -1 when it cannot be found.
int64_t FileSizeOf(const std::string& name);

// Forgets the facts remembered from the last query. Called whenever the working directory
// changes, since relative names then denote other files.
void ForgetFileFacts();
