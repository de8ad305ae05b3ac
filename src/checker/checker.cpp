#include "checker.h"

#include "../files/filefacts.h"
#include "../files/output.h"
#include "../files/paths.h"
#include "blocks.h"
#include "errors.h"
#include "filetypes.h"
#include "otherplayers.h"
#include "reader.h"
#include "warnings.h"

namespace {

const char QpxHeader[] = "ZX Spectrum Sound Chip Emulator Play List File v1.";
const size_t QpxHeaderLength = sizeof QpxHeader - 1;

// The header and a version digit from 0 to 6, nothing more; returns the digit or -1.
int QpxVersionOf(const std::string& line) {
    if (line.size() != QpxHeaderLength + 1 || line.compare(0, QpxHeaderLength, QpxHeader) != 0) return -1;
    char digit = line[QpxHeaderLength];
    return digit >= '0' && digit <= '6' ? digit - '0' : -1;
}

enum TM3uLine { MlName, MlFileUrl, MlPassOver };

// What the current M3U line is to a run with "/x", warning of an uncommon "#EXTINF" form; for
// a name or a "file:" URL, `name` becomes the file it names.
TM3uLine OtherPlayersLine(TPlaylistCheck& check, const TEntryState& entry, std::string& name) {
    const std::string& line = entry.CurrentLine;
    if (line.empty()) return MlPassOver;  // blank: players pass over it
    if (IsDirectiveLine(line)) {
        if (IsExtinfLine(line)) WarnOfExtinfForm(check, line, entry.CommaLeftOut, check.LineNumber - 1);
        return MlPassOver;
    }
    switch (EntryFormOf(line, name)) {
    case EfName: name = line; return MlName;
    case EfFileUrl: return MlFileUrl;
    case EfNetwork: return MlPassOver;  // no file to check; a warning for it would go here
    }
    return MlName;
}

// Whether the entry names a file. A name written by a player that escapes names as URIs do
// (`mayBeEscaped`) and that names nothing as written is looked for again with its %XX escapes
// decoded; `name` then points at `decoded`. `look` is failed when the system could not tell.
bool LookAtEntryFile(TPlaylistCheck& check, const std::string*& name, bool mayBeEscaped, std::string& decoded,
                     TStatus& look) {
    bool exists = IsExistingFile(check.Facts, *name, look);
    if (exists || look.Outcome == OcFailed || !mayBeEscaped || !HoldsPercentEscape(*name)) return exists;
    decoded = PercentDecoded(*name);
    TStatus decodedLook;
    exists = IsExistingFile(check.Facts, decoded, decodedLook);
    if (exists) WarnOfPercentEscape(check, check.LineNumber - 1);
    if (exists || decodedLook.Outcome == OcFailed) {
        name = &decoded;
        look = decodedLook;
    }
    return exists;
}

// The entry `text` as written on `line`, for a finding about its file.
TWrittenEntry WrittenAt(const TPlaylistCheck& check, const std::string& text, int64_t line) {
    return TWrittenEntry{text, SpanOfLine(check, line)};
}

TVerdict RunEntryLoop(TPlaylistCheck& check, TEntryState& entry) {
    const bool isQpx = check.IsQpx;
    std::string& CurrentLine = entry.CurrentLine;
    // The line after the entry's name, where the reader holds it: nothing reads the playlist
    // until the name is done with, and then it becomes the next entry's name.
    std::string_view next;
    bool nextCommaLeftOut = false;
    while (!entry.Done) {
        if (entry.BlockNumber < 0) ResetEntryValues(entry);
        ++entry.BlockNumber;
        if (entry.BlockNumber == 0) {
            if (!ReadNextLine(check, next)) {
                // The line that is not there is counted, so that reports name the entry's line.
                next = {};
                CountLineAfterTheLast(check);
                entry.Done = true;
            }
            nextCommaLeftOut = !entry.Done && CommaLeftOutOfLastLine(check.Reader);
            entry.BlockFollows = isQpx && next == "<";
        }
        if (entry.BlockFollows) {
            const TVerdict verdict = HandleEntryBlock(check, entry);
            if (verdict != VdContinue) return verdict;
            continue;
        }
        const std::string* name = &CurrentLine;
        std::string localName;
        std::string decodedName;
        bool mayBeEscaped = false;  // a name as another player may write it, not a URL
        if (check.Options.OtherPlayers && !isQpx) {
            TM3uLine kind = OtherPlayersLine(check, entry, localName);
            if (kind == MlPassOver) {
                CurrentLine.assign(next);
                entry.CommaLeftOut = nextCommaLeftOut;
                entry.BlockNumber = -1;
                continue;
            }
            name = &localName;
            mayBeEscaped = kind == MlName;
        }
        // LineNumber has counted the lookahead: the entry's name stands on the line before.
        WarnOfNameForm(check, *name, check.LineNumber - 1);
        TStatus look;
        bool exists = LookAtEntryFile(check, name, mayBeEscaped, decodedName, look);
        const int64_t nameLine = check.LineNumber - 1;
        TVerdict verdict = VdContinue;
        if (look.Outcome == OcFailed) {
            SayFailedLook(check, *name, look);  // nothing is known of the entry: no finding
        } else if (!exists) {
            // A name that names nothing has no type to tell.
            verdict = ReportAboutEntry(check, ErFileNotFound, nameLine, WrittenAt(check, CurrentLine, nameLine), *name);
        } else {
            if (check.Options.PortabilityWarnings)
                WarnOfLetterCase(check, *name, nameLine, WrittenAt(check, CurrentLine, nameLine));
            entry.TypeIndex = LookupExtensionOf(*name);
            if (entry.TypeIndex == 0)
                verdict = ReportAboutEntry(check, ErUnkType, nameLine, WrittenAt(check, CurrentLine, nameLine), *name);
        }
        if (verdict != VdContinue) return verdict;
        CurrentLine.assign(next);
        entry.CommaLeftOut = nextCommaLeftOut;
        entry.BlockNumber = -1;
    }
    return VdContinue;
}

// Everything between opening and closing the playlist; returns early with a report's verdict.
// `utf8Name`: an M3U playlist whose name says it is UTF-8 (".m3u8", read only with "/x").
TVerdict CheckOpenPlaylist(TPlaylistCheck& check, bool utf8Name) {
    const bool isQpx = check.IsQpx;
    TPlaylistReader& reader = check.Reader;
    TEntryState entry;
    std::string& CurrentLine = entry.CurrentLine;
    TPlaylistEncoding encoding = PeAnsi;
    if (isQpx) {
        if (AtEnd(reader)) return ReportError(check, ErNotQPX);
        ReadLine(check, CurrentLine);
        int version = QpxVersionOf(CurrentLine);
        if (version < 0) return ReportError(check, ErNotQPX);
        encoding = version == 6 ? PeUtf8 : PeAnsi;
    } else if (check.Options.OtherPlayers) {
        // Decided once, before the first line: the mark, the name, then the first bytes.
        SetTrimmedLines(reader);
        if (!SkipByteOrderMark(reader, encoding) && (utf8Name || FirstBlockLooksUtf8(reader))) encoding = PeUtf8;
    }
    SetPlaylistEncoding(reader, encoding);
    if (AtEnd(reader)) return ReportError(check, ErNoRecords);
    ReadLine(check, CurrentLine);
    entry.CommaLeftOut = CommaLeftOutOfLastLine(reader);
    if (isQpx && CurrentLine == "<") {
        const TVerdict verdict = ReadGlobalBlock(check, entry);
        if (verdict != VdContinue) return verdict;
    }
    return RunEntryLoop(check, entry);
}

// Whether a playlist whose size the walk did not learn is passed over: empty as opened, or,
// where it cannot be opened, empty as the system describes it (a file without read permission
// that holds nothing). One the system cannot even describe (its folder listed but not
// searched) is passed over too, said as a failure of the walk: no empty playlist is made of
// it, and the run goes on.
bool PassedOver(TRunTally& tally, const TPlaylistPlace& place, const std::string& path, const TStatus& opened,
                int64_t size) {
    if (opened.Outcome == OcOk) return size == 0;
    TNodeFacts facts;
    TStatus looked = PlatformQueryName(place.Folder, place.Name, facts);
    if (looked.Outcome == OcFailed) {
        WriteErrorLine(FailureLine(path, looked.Code));
        NoteFailure(tally, IoFailureStatus);
        return true;
    }
    return looked.Outcome == OcOk && facts.Kind == NkFile && facts.Size == 0;
}

// Ends the run for a playlist that could not be opened or read (`failure`; none where the
// output failed, which has been said): said after what was written, with nothing after it.
TVerdict BreakOff(TRunTally& tally, const std::string& path, const TStatus& failure) {
    if (failure.Outcome != OcOk) WriteFailureLine(path, failure.Code);
    tally.BrokenOff = true;
    return VdQuit;
}

}  // namespace

namespace {

// Names resolve against the playlist's folder, as the walk names it: its listed name may hold
// what a path would split at.
void SetPlaylistFolder(TChecker& checker, const TPlaylistPlace& place) {
    std::string folder = place.FolderPath;
    if (folder.size() > 1 && folder.back() == PlatformSeparator && folder[folder.size() - 2] != ':') folder.pop_back();
    SetFactsBase(checker.Facts, place.Folder, folder, place.Listing, place.Lineage);
}

}  // namespace

bool IsPassedOver(TRunTally& tally, const TPlaylistPlace& place, const std::string& path, const TStatus& opened,
                  int64_t size) {
    return place.MayBeEmpty && PassedOver(tally, place, path, opened, size);
}

TVerdict CheckPlaylistBytes(TChecker& checker, const TPlaylistPlace& place, bool isQpx, const std::string& bytes,
                            TPlaylistEncoding& encoding) {
    const std::string path = place.FolderPath + place.Name;
    TPlaylistReader& reader = *checker.Reader;
    OpenPlaylistBytes(reader, bytes, path);
    ++checker.Tally.FoundCount;
    SetPlaylistFolder(checker, place);
    TPlaylistCheck check(checker, place, isQpx, path);
    TVerdict verdict =
        CheckOpenPlaylist(check, checker.Options.OtherPlayers && !isQpx && HasExtension(place.Name, ".M3U8"));
    encoding = reader.Encoding;
    ClosePlaylist(reader);
    return verdict;
}

TVerdict CheckPlaylist(TChecker& checker, const TPlaylistPlace& place, bool isQpx, const std::string* readAhead) {
    const std::string path = place.FolderPath + place.Name;
    TPlaylistReader& reader = *checker.Reader;
    int64_t size = 0;
    TStatus opened;
    if (readAhead != nullptr) {
        OpenPlaylistBytes(reader, *readAhead, path);
        size = static_cast<int64_t>(readAhead->size());
    } else {
        opened = OpenPlaylist(reader, place.Folder, place.Name, path, size);
    }
    if (IsPassedOver(checker.Tally, place, path, opened, size)) {
        if (opened.Outcome == OcOk) ClosePlaylist(reader);
        return VdContinue;
    }
    ++checker.Tally.FoundCount;
    SetPlaylistFolder(checker, place);
    const TCheckOptions& options = checker.Options;
    TPlaylistCheck check(checker, place, isQpx, path);
    // The progress line's spelling is the output format's: scripts and stored logs match it.
    if (options.ReportForm == RfPlain) WriteLine("Analizing " + path + "...");
    if (opened.Outcome != OcOk) return BreakOff(checker.Tally, path, opened);
    TVerdict verdict = CheckOpenPlaylist(check, options.OtherPlayers && !isQpx && HasExtension(place.Name, ".M3U8"));
    // A failed playlist is closed as well: in keep-going mode the walk goes on after it.
    ClosePlaylist(reader);
    if (reader.Failure.Outcome != OcOk) return BreakOff(checker.Tally, path, reader.Failure);
    if (options.ReportForm == RfPlain) {
        if (check.PlaylistErrors == 0) WriteLine("No errors");
        else if (options.EveryError) WriteLine(ClosingLineOf(check.PlaylistErrors));
    }
    if (OutputFailed()) return BreakOff(checker.Tally, "", TStatus{});
    return verdict == VdQuit ? VdQuit : VdContinue;
}
