// The run: banner, command line, target, the walk, the final line and the exit status.
#pragma once

#include <string>
#include <vector>

// The whole run over `arguments` (the program's own name not among them). Returns 0 when it
// reaches its end, or in keep-going mode the status of the first failure (0 when nothing
// failed; with "--strict", WarningsOnlyStatus when only warnings were found); help and version
// return 0. Every other outcome ends the process through
// PlatformExit. Each call starts from a clean state, so that tests may call it again.
int Run(const std::vector<std::string>& arguments);

// The system's message for an error code, with the system's own line break at its end.
std::string SystemErrorText(int code);
