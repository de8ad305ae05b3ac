// The run: banner, command line, target, the walk, the final line and the exit status.
#pragma once

#include <string>
#include <vector>

// The whole run over `arguments` (the program's own name not among them). Returns the status
// the process ends with: that of the first failure (0 when nothing failed; with "--strict",
// WarningsOnlyStatus when only warnings were found), 1 for a command line that is no check or
// a target that cannot be read, 0 for help and version, IoFailureStatus when a playlist could
// not be read or the output not written. Only memory that runs out ends the process from
// inside the run (the out-of-memory handler, which cannot return). Each call starts from a
// clean state, so that tests may call it again.
int Run(const std::vector<std::string>& arguments);

// The system's message for an error code, with the system's own line break at its end.
std::string SystemErrorText(int code);
