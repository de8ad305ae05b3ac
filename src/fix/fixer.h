// A run that mends what it finds: "--diff" writes the repair of every playlist as one patch on
// standard output and changes nothing; "--fix" makes it in place. Either checks every playlist
// to its end with hints, reads it whole, chooses its edits (edits.h), and checks the edited
// bytes again before it keeps an edit: one that would bring an error the playlist did not have
// is dropped.
#pragma once

#include "../checker/checker.h"
#include "../checker/context.h"
#include "../checker/findings.h"
#include "../files/codepages.h"

#include <cstdint>
#include <string>
#include <vector>

enum TFixMode { FmNone, FmDiff, FmFix };

// What a run that fixes keeps: its mode, its own checker, whose checks are counted apart from
// the run's until their outcome is known, and its counts.
struct TFixer {
    TFixer(TFileFacts& facts, TKeptListings& listings, THints& hints) : Checker(facts, listings, hints) {}
    TFixMode Mode = FmNone;
    bool Unsafe = false;             // guesses are fixed too ("--unsafe-fixes")
    std::string WorkingFolder;       // the patch names playlists from here
    TChecker Checker;                // options as the run's; findings go to Findings
    std::vector<TFinding> Findings;  // of the check under way
    TAnsiEncoder Encoder;
    int64_t Fixes = 0;           // entries fixed, or in the patch
    int64_t FixedPlaylists = 0;  // playlists with one at least
    bool ReplaceFailed = false;  // a playlist could not be replaced: the run ends with IoFailureStatus
};

// Makes the fixer's checker like the run's `checker` (its options, its code page); called once
// the run's options are set.
void StartFixer(TFixer& fixer, const TChecker& checker);

// Checks and fixes the playlist at `place`, in place of CheckPlaylist, with the run's `checker`
// taking the counts of what is left (for "--diff", of what was found) and the fixes counted in
// `fixer`. "--fix" writes the reports of the playlist as it now stands, each fix at its line;
// "--diff" writes its part of the patch only. The verdict is CheckPlaylist's.
[[nodiscard]] TVerdict FixPlaylist(TFixer& fixer, TChecker& checker, const TPlaylistPlace& place, bool isQpx);

// The line the error stream gets at the end of a "--diff" run: how many fixes the patch holds.
std::string PatchCountLine(const TFixer& fixer);
