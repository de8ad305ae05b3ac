// What the checker is given for a run and keeps over it, and the state of the playlist it is
// checking. Each is an object the run or the check owns and hands down to the rules: nothing
// of it is program-wide.
#pragma once

#include "../files/filefacts.h"
#include "../files/listings.h"
#include "hints.h"
#include "place.h"
#include "reader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How findings are written: the two report lines; one "path:line: message" line (the form
// editors and CI annotations read) and no other output at all; or one JSON object per line
// and a closing summary object, nothing else (see findings.h).
enum TReportForm { RfPlain, RfGnu, RfJson };

// The switches that decide what the checker looks for and how it reports, fixed for the run.
struct TCheckOptions {
    TReportForm ReportForm = RfPlain;
    // A report ends only its playlist, and the walk goes on with the next one ("/a").
    bool KeepGoing = false;
    // Every-error mode ("/e", implies KeepGoing): a report ends neither the run nor, except for
    // "Not QPX-file" and "File has no records", the playlist. The plain form then writes no
    // "Analizing is stopped." and closes a playlist with errors by "Errors found: N".
    bool EveryError = false;
    // Playlists from other players ("/x", M3U only; see otherplayers.h).
    bool OtherPlayers = false;
    // Portability warnings ("/w", or "--strict"); without them no warning is looked for.
    bool PortabilityWarnings = false;
    // "--strict": a run whose only findings are warnings ends with WarningsOnlyStatus.
    bool StrictWarnings = false;
    // False for a check made again of bytes already checked (a fixer's): its failed looks were
    // said the first time, and are only counted.
    bool SayFailedLooks = true;
    // A letter-case warning carries the name as the disk spells it, for a fixer ("--fix /w").
    bool SpellingsOnDisk = false;
};

// What the run has found so far.
struct TRunTally {
    int32_t FoundCount = 0;   // playlists handed to the checker
    int32_t FailedCount = 0;  // playlists with errors
    // The status of the first failure (0 while none): a report's, or IoFailureStatus for a
    // failure of the walk said on the error stream, after which the run goes on but may not
    // end with status 0.
    int FirstFailureStatus = 0;
    int64_t ErrorCount = 0;
    int64_t WarningCount = 0;
    // A playlist could not be opened or read, or the output not written: that was said on the
    // error stream, the run ended there, and it ends with IoFailureStatus and nothing more.
    bool BrokenOff = false;
};

struct TFinding;

// Where the checker hands its findings: a caller that takes them as values, or, with none, the
// writer of the run's form (findings.h, WriteFinding).
struct TFindingTaker {
    void (*Take)(void* context, const TFinding& finding) = nullptr;
    void* Context = nullptr;
};

// What the checker keeps for the whole run: its options, the tally, and what it lends each
// playlist's check in turn.
struct TChecker {
    TChecker(TFileFacts& facts, TKeptListings& listings, THints& hints)
        : Facts(facts), Listings(listings), Hints(hints) {}
    TFileFacts& Facts;        // what is known of the names playlists give
    TKeptListings& Listings;  // the listings the run keeps, the walk's own among them
    THints& Hints;            // what every-error mode's hints are made from
    TCheckOptions Options;
    TFindingTaker TakeFinding;
    TRunTally Tally;
    std::unique_ptr<TPlaylistReader> Reader = std::make_unique<TPlaylistReader>();
};

// The state of one playlist's check, made for it when it is opened.
struct TPlaylistCheck {
    TPlaylistCheck(TChecker& checker, const TPlaylistPlace& place, bool isQpx, const std::string& path)
        : Options(checker.Options),
          TakeFinding(checker.TakeFinding),
          Tally(checker.Tally),
          Reader(*checker.Reader),
          Facts(checker.Facts),
          Listings(checker.Listings),
          Hints(checker.Hints),
          Place(place),
          IsQpx(isQpx),
          Path(path) {}

    const TCheckOptions& Options;
    const TFindingTaker& TakeFinding;
    TRunTally& Tally;
    TPlaylistReader& Reader;
    TFileFacts& Facts;
    TKeptListings& Listings;
    THints& Hints;
    const TPlaylistPlace& Place;
    const bool IsQpx;
    const std::string& Path;  // the playlist's absolute path, as the GNU and JSON forms name it
    // Lines read from the playlist, with the adjustments the entry loop makes. Counted in 64
    // bits: a file of line breaks passes 2^31 lines long before it passes any size limit.
    int64_t LineNumber = 0;
    int32_t PlaylistErrors = 0;  // errors reported for this playlist
    // Where lines LineNumber and LineNumber - 1 lie in the playlist, each at its number's
    // parity: findings name the bytes of their line, and the rules look back one line at most.
    TLineSpan Spans[2];
};

// The next line, counted; false at the end of the playlist (see ReadNextLineInPlace).
inline bool ReadNextLine(TPlaylistCheck& check, std::string_view& line) {
    if (!ReadNextLineInPlace(check.Reader, line)) return false;
    ++check.LineNumber;
    TakeLineSpan(check.Reader, check.Spans[check.LineNumber & 1]);
    return true;
}

// The next line into `line`, counted (see ReadPlaylistLine).
inline void ReadLine(TPlaylistCheck& check, std::string& line) {
    ++check.LineNumber;
    ReadPlaylistLine(check.Reader, line);
    TakeLineSpan(check.Reader, check.Spans[check.LineNumber & 1]);
}

// Counts the line after the last, which is not there: reports name the entry's line by it.
inline void CountLineAfterTheLast(TPlaylistCheck& check) {
    ++check.LineNumber;
    check.Spans[check.LineNumber & 1] = TLineSpan{};
}

// Where line `line` lies, when it is the current line or the one before; null otherwise.
inline const TLineSpan* SpanOfLine(const TPlaylistCheck& check, int64_t line) {
    if (line < 1 || (line != check.LineNumber && line != check.LineNumber - 1)) return nullptr;
    return &check.Spans[line & 1];
}
