// Parameter blocks of QPX playlists: the global block after the header, and the blocks that
// follow an entry's file name, with the size rules they imply.
#pragma once

#include "context.h"
#include "errors.h"

#include <cstdint>
#include <string>

// The state of the entry being checked, shared between the entry loop and the block handler.
struct TEntryState {
    // The line under examination: an entry's file name, or a parameter line inside a block.
    std::string CurrentLine;
    // With "/x", for an M3U line: it was longer than the reader keeps, and a comma stood in
    // the part left out (see CommaLeftOutOfLastLine).
    bool CommaLeftOut = false;
    // The line that follows the current entry's file name opens a block, which is read where
    // it lies; another line there is the next entry's name.
    bool BlockFollows = false;
    int32_t TypeIndex = 0;     // the entry's row of the file type table; 0 until found
    int32_t BlockNumber = -1;  // -1 between entries, 0 for the first block, 1 for a second
    bool Done = false;         // the loop ends after the current iteration
    int64_t FirstOffset = 0;
    int64_t FirstLength = 0;  // meaningful once FirstLengthKnown
    // The first block's length is the file's size (less 6 for FXM) until a Length parameter
    // gives it. Asking the system for the size is put off until a rule needs it, since the
    // size rule with the default length holds exactly when the offset is 0.
    bool FirstLengthKnown = false;
    int64_t SecondOffset = 0;
    int64_t SecondLength = 0;
    // The entry's file name made absolute, once FullNameMade: made when first needed (a second
    // block, a report), since the rules of most entries need the name only as written.
    std::string FullName;
    bool FullNameMade = false;
    int64_t NameLine = 0;  // LineNumber when the entry's block began: its name's line + 1
    // The entry's name as the playlist wrote it, and where its line lies, for the findings
    // about its file after its block.
    std::string WrittenName;
    TLineSpan NameSpan;
    // In every-error mode, for the entry as a whole (both blocks of a TS-link): its file was
    // reported missing, and its size or TS-link rule is skipped, since a value it needs is
    // not known.
    bool Missing = false;
    bool RulesSkipped = false;
};

// Clears the per-entry offsets, lengths and marks when a new entry begins.
void ResetEntryValues(TEntryState& entry);

// Entered with CurrentLine "<" right after the header; leaves CurrentLine on the line that
// follows the block, the first entry's file name. Returns at once with a report's verdict
// other than VdContinue; in every-error mode a bad line is reported and the block read on.
[[nodiscard]] TVerdict ReadGlobalBlock(TPlaylistCheck& check, TEntryState& entry);

// One iteration of the entry loop for an entry a block follows (BlockFollows): reads its block,
// applies the size or TS-link rule, and leaves CurrentLine on the next entry's file name.
// Returns at once with a report's verdict other than VdContinue. In every-error mode a missing
// file or a bad line is reported and the block read on, and the entry's rule is then skipped;
// a missing file is not also reported as of an unsupported type, nor again for its second
// block.
[[nodiscard]] TVerdict HandleEntryBlock(TPlaylistCheck& check, TEntryState& entry);
