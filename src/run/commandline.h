// The command line: switches, each at most once, then exactly one target; or switches, then
// "--" and any number of targets, or a list of them named by "--files-from=".
#pragma once

#include <string>
#include <vector>

enum TSwitch {
    SwNone,
    SwRecurse,
    SwAll,
    SwGnu,
    SwExtended,
    SwEvery,
    SwWarnings,
    SwStrict,
    SwJson,
    SwJobs,
    SwCodePage,
    SwDiff,
    SwFix,
    SwUnsafeFixes,
    SwHelp,
    SwVersion,
};

struct TCommandLine {
    bool Valid = false;
    std::string Reason;           // why the line is not valid, one line for the error stream
    bool NamesNewSwitch = false;  // a switch other than "/r" stands before the target
    bool SeveralTargets = false;  // more than one argument that is no switch: a pattern the
                                  // shell expanded, most likely
    bool Recurse = false;
    bool KeepGoing = false;
    bool Gnu = false;
    bool Extended = false;  // playlists from other players (see ../checker/otherplayers.h)
    bool Every = false;     // every error (implies KeepGoing)
    bool Warnings = false;  // portability warnings (see ../checker/warnings.h)
    bool Strict = false;    // warnings change the status (implies Warnings)
    bool Json = false;      // findings as JSON Lines; not with Gnu
    // "--diff": the repair of every fixable entry as a patch on standard output, nothing
    // written; "--fix": made in place. Each implies Every; "--unsafe-fixes" needs one of them.
    bool Diff = false;
    bool Fix = false;
    bool UnsafeFixes = false;
    size_t Jobs = 1;        // threads reading ahead of the walk (see readahead.h); 1: none
    TSwitch Info = SwNone;  // SwHelp or SwVersion, whichever was given first
    // The ANSI code page to read in (see ../files/codepages.h); 0: the locale's, or the
    // system's. A "--codepage" with a page it cannot take makes the line not valid.
    int CodePage = 0;
    std::string Target;
    // After "--" every argument is a target, and "--files-from=FILE" names a list of them (one
    // a line; "-" for standard input): the run checks each in turn, with Target unused.
    bool ManyTargets = false;
    std::vector<std::string> Targets;
    bool HasFilesFrom = false;
    std::string FilesFrom;
};

// The last argument is the target whatever it looks like ("/r /r" tests a target named "/r");
// a lone argument is the target unless it asks for the help or the version. The
// GNU form and JSON together are misuse: each is the whole of standard output.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Writes the usage text: seven lines naming "/r" alone, which scripts compare, and with
// `withNewSwitches` a line for each other switch.
void WriteUsage(bool withNewSwitches);
