#include "checker.h"

#include "../files/filefacts.h"
#include "../files/output.h"
#include "../files/paths.h"
#include "blocks.h"
#include "errors.h"
#include "filetypes.h"
#include "reader.h"

int32_t FoundCount = 0;

namespace {

const char QpxHeader[] = "ZX Spectrum Sound Chip Emulator Play List File v1.";
const size_t QpxHeaderLength = sizeof QpxHeader - 1;

// The header and a version digit from 0 to 6, nothing more; returns the digit or -1.
int QpxVersionOf(const std::string& line) {
    if (line.size() != QpxHeaderLength + 1 || line.compare(0, QpxHeaderLength, QpxHeader) != 0)
        return -1;
    char digit = line[QpxHeaderLength];
    return digit >= '0' && digit <= '6' ? digit - '0' : -1;
}

void RunEntryLoop(TEntryState& entry, bool isQpx) {
    std::string& CurrentLine = entry.CurrentLine;
    std::string& LookaheadLine = entry.LookaheadLine;
    while (!entry.Done) {
        if (entry.BlockNumber < 0) ResetEntryValues(entry);
        ++entry.BlockNumber;
        if (entry.BlockNumber == 0) {
            if (AtEnd()) {
                // The line that is not there is counted, so that reports name the entry's line.
                LookaheadLine.clear();
                MoveLineNumber(1);
                entry.Done = true;
            } else {
                ReadPlaylistLine(LookaheadLine);
            }
        }
        if (isQpx && LookaheadLine == "<") {
            HandleEntryBlock(entry);
            if (PlaylistFailed) return;
            continue;
        }
        if (!IsExistingFile(CurrentLine)) {
            ReportError(ErFileNotFound);
            return;
        }
        entry.TypeIndex = LookupExtension(AsciiUpper(NameExtension(CurrentLine)));
        if (ErrorFlag) {
            MoveLineNumber(-1);
            ReportError(ErUnkType);
            return;
        }
        CurrentLine.swap(LookaheadLine);
        entry.BlockNumber = -1;
    }
}

// Everything between opening and closing the playlist; returns early when it has failed.
void CheckOpenPlaylist(bool isQpx) {
    LineNumber = 0;
    TEntryState entry;
    std::string& CurrentLine = entry.CurrentLine;
    TPlaylistEncoding encoding = PeAnsi;
    if (isQpx) {
        if (AtEnd()) {
            ReportError(ErNotQPX);
            return;
        }
        ReadPlaylistLine(CurrentLine);
        int version = QpxVersionOf(CurrentLine);
        if (version < 0) {
            ReportError(ErNotQPX);
            return;
        }
        encoding = version == 6 ? PeUtf8 : PeAnsi;
    }
    SetPlaylistEncoding(encoding);
    ErrorFlag = false;
    if (AtEnd()) {
        ReportError(ErNoRecords);
        return;
    }
    ReadPlaylistLine(CurrentLine);
    if (isQpx && CurrentLine == "<") {
        ReadGlobalBlock(entry);
        if (PlaylistFailed) return;
    }
    RunEntryLoop(entry, isQpx);
}

}  // namespace

void CheckPlaylist(const TPlaylistPlace& place, bool isQpx) {
    ++FoundCount;
    const std::string path = place.FolderPath + place.Name;
    // The folder as the walk names it: its listed name may hold what a path would split at.
    std::string folder = place.FolderPath;
    if (folder.size() > 1 && folder.back() == PlatformSeparator && folder[folder.size() - 2] != ':') folder.pop_back();
    SetFactsBase(place.Folder, folder, place.Listing);
    StartPlaylistReports(path);
    if (ReportForm == RfPlain) WriteLine("Analizing " + path + "...");
    OpenPlaylist(place.Folder, place.Name, path);
    CheckOpenPlaylist(isQpx);
    // A failed playlist is closed as well: in keep-going mode the walk goes on after it.
    ClosePlaylist();
    if (!PlaylistFailed && ReportForm == RfPlain) WriteLine("No errors");
}

void ResetChecker() {
    FoundCount = 0;
    ResetReports();
    LineNumber = 0;
    ErrorFlag = false;
    ForgetFileFacts();
}
