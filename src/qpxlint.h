// The run: command line, target and the walk over folders.
#pragma once

#include <string>
#include <vector>

// The "/r" switch was given.
extern bool Recurse;

// The folder or file named on the command line; after resolution the absolute folder walked.
extern std::string Target;

// The name mask of the walk: "*.*" for a folder target, otherwise the file target's name.
extern std::string FileMask;

// Writes the usage text and ends the process with status 1. The lines of the switches added
// after "/r" follow the original seven only `withNewSwitches`.
[[noreturn]] void ShowUsage(bool withNewSwitches);

// The system's message for an error code, with the system's own line break at its end.
std::string SystemErrorText(int code);

// Walks one folder, and with Recurse its subfolders, checking every playlist found.
void ScanFolder(const std::string& folderPath);

// The whole run. Returns 0 when it reaches its end, or in keep-going mode the status of the
// first report (0 when no playlist failed); help and version return 0. Every other outcome
// ends the process.
int Run(const std::vector<std::string>& arguments);
