/*
 * Mends one playlist at a time: reads it whole, checks the bytes, lets ChooseEdits pick new names,
 * and checks the edited bytes again in memory until no edit is blamed for an error. Then it either
 * writes a patch and leaves the playlist alone, or replaces the playlist and reports what stands
 * in it. Two checkers take part: the fixer's own, whose findings gather in `fixer.Findings`, and
 * the run's, whose tally takes just the check that describes the playlist in the end. StartFixer
 * must come before FixPlaylist, for it connects the first to the fixer.
 */
#include "fixer.h"

#include "../checker/errors.h"
#include "../files/asciitext.h"
#include "../files/output.h"
#include "edits.h"
#include "patch.h"
#include "replace.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

void TakeIntoFixer(void* context, const TFinding& finding) {
    static_cast<TFixer*>(context)->Findings.push_back(finding);
}

// A check of bytes by the fixer's checker: what it found and counted, with nothing written.
struct TBytesCheck {
    std::vector<TFinding> Findings;
    TRunTally Tally;
    TVerdict Verdict = VdContinue;
    TPlaylistEncoding Encoding = PeUtf8;
};

TBytesCheck CheckBytes(TFixer& fixer, const TPlaylistPlace& place, bool isQpx, const std::string& bytes, bool first) {
    TChecker& checker = fixer.Checker;
    // One checker serves the first check and the rechecks, so the tally starts anew; otherwise a
    // recheck would add its errors to those of the first.
    checker.Tally = TRunTally{};
    checker.Options.SayFailedLooks = first;
    fixer.Findings.clear();
    TBytesCheck result;
    result.Verdict = CheckPlaylistBytes(checker, place, isQpx, bytes, result.Encoding);
    result.Findings = std::move(fixer.Findings);
    result.Tally = checker.Tally;
    return result;
}

// Reads the playlist whole, with what tells later whether it is still the file read.
TStatus ReadWhole(const TPlaylistPlace& place, bool withFacts, std::string& bytes, int64_t& size, TReadFacts& read,
                  TStatus& failure) {
    TFileHandle file = 0;
    // The two failures stay apart: the open's is returned, for IsPassedOver to judge, while one of
    // the facts or of a read goes to `failure`, with the bytes then incomplete.
    TStatus opened = PlatformOpenFile(place.Folder, place.Name, file, &size);
    if (opened.Outcome != OcOk) return opened;
    if (withFacts) failure = PlatformOpenFileFacts(file, read.Facts, read.Rights);
    // Read straight into the string, a piece past what is there at a time, until a read gives
    // nothing: the size the open found may have changed since.
    const size_t Piece = size_t{1} << 16;
    size_t filled = 0;
    bytes.clear();
    while (failure.Outcome == OcOk) {
        // Room for the size the open found and one byte more, which tells the end at once;
        // a piece more when the file has grown since.
        auto expected = static_cast<size_t>(std::max<int64_t>(size, 0)) + 1;
        // For a size of 10 the first round asks for 11 bytes and gets 10, the second asks for the
        // 1 left and gets none. Had the file grown to fill all 11, the next round would ask for
        // 65536 more.
        bytes.resize(filled < expected ? expected : filled + Piece);
        size_t got = 0;
        failure = PlatformReadFile(file, bytes.data() + filled, bytes.size() - filled, got);
        if (failure.Outcome != OcOk || got == 0) break;
        filled += got;
    }
    bytes.resize(filled);
    PlatformCloseFile(file);
    return opened;
}

using TErrorsAtLines = std::multimap<int64_t, std::string>;

TErrorsAtLines ErrorsOf(const std::vector<TFinding>& findings) {
    TErrorsAtLines errors;
    // Warnings stay out, so a new warning costs no edit. A line with two errors of one kind keeps
    // two entries.
    for (const TFinding& finding : findings)
        if (finding.Severity == SvError) errors.emplace(finding.Line, finding.Kind);
    return errors;
}

// Drops every edit that brings an error `before` did not have: one at its own line, or the
// nearest before an error at a line of none (a rule looks back one entry at most). True when
// one was dropped.
bool DropEditsThatBringErrors(const TErrorsAtLines& before, const std::vector<TFinding>& after,
                              std::vector<TEdit>& edits, std::vector<TRefusal>& refusals) {
    TErrorsAtLines unmatched = before;
    std::vector<bool> drop(edits.size(), false);
    bool dropped = false;
    for (const TFinding& finding : after) {
        if (finding.Severity != SvError) continue;
        // An error at an edited line counts against its edit even when the same kind stood there
        // before: the edit was to mend that line.
        auto edited = std::find_if(edits.begin(), edits.end(), [&](const TEdit& e) { return e.Line == finding.Line; });
        if (edited == edits.end()) {
            auto same = unmatched.end();
            for (auto [at, end] = unmatched.equal_range(finding.Line); at != end; ++at)
                if (at->second == finding.Kind) same = at;
            if (same != unmatched.end()) {
                unmatched.erase(same);
                continue;
            }
            auto later =
                std::find_if(edits.begin(), edits.end(), [&](const TEdit& e) { return e.Line > finding.Line; });
            if (later == edits.begin()) continue;  // nothing edited before it could have brought it
            edited = std::prev(later);
        }
        // Marked and not erased yet: positions stay valid for the findings still to come, and an
        // edit blamed twice is refused once.
        drop[static_cast<size_t>(edited - edits.begin())] = true;
        dropped = true;
    }
    std::vector<TEdit> kept;
    for (size_t k = 0; k < edits.size(); ++k) {
        if (drop[k]) refusals.push_back(TRefusal{edits[k].Line, edits[k].NewText, "it would bring a new error"});
        else kept.push_back(std::move(edits[k]));
    }
    edits.swap(kept);
    return dropped;
}

TFinding FixFinding(const std::string& path, const TEdit& edit) {
    TFinding finding;
    finding.Severity = SvFix;
    finding.Kind = FixKindNames[edit.Kind];
    finding.Path = path;
    finding.Line = edit.Line;
    finding.Message = "fixed: " + edit.OldText + " -> " + edit.NewText;
    finding.Entry = edit.OldText;
    finding.EntryBytes = edit.OldBytes;
    // The range counts in the bytes as read, before any edit shifted what follows.
    finding.EntryRange = edit.Range;
    finding.Hint = edit.NewText;
    finding.Unsafe = edit.Unsafe;
    return finding;
}

TFinding RefusalNote(const std::string& path, const TRefusal& refusal) {
    TFinding note;
    note.Severity = SvNote;
    note.Kind = "not-fixed";
    note.Path = path;
    note.Line = refusal.Line;
    note.Message = "not fixed: " + refusal.NewText + " (" + refusal.Reason + ")";
    note.Hint = refusal.NewText;
    return note;
}

// The findings of the playlist as it stands, each fix at its line (after what stands there
// still, a warning say), each refusal after the error it leaves.
void WriteReports(const TCheckOptions& options, const std::string& path, const std::vector<TFinding>& findings,
                  const std::vector<TEdit>& edits, const std::vector<TRefusal>& refusals) {
    size_t nextEdit = 0;
    // Moves on through the edits and never back, so each is written once; both lists have to be in
    // line order.
    auto writeEditsUpTo = [&](int64_t line) {
        for (; nextEdit < edits.size() && edits[nextEdit].Line <= line; ++nextEdit)
            WriteFinding(options, FixFinding(path, edits[nextEdit]));
    };
    for (const TFinding& finding : findings) {
        // Stops one line short, so an edit comes after the findings of its own line: with edits at
        // 3 and 5 and findings at 3 and 8, the order is finding 3, edit 3, edit 5, finding 8.
        writeEditsUpTo(finding.Line - 1);
        WriteFinding(options, finding);
        if (finding.Severity != SvError) continue;
        for (const TRefusal& refusal : refusals)
            if (refusal.Line == finding.Line) WriteFinding(options, RefusalNote(path, refusal));
    }
    writeEditsUpTo(INT64_MAX);
}

// FoundCount is left out, as FixPlaylist has already counted the playlist in the run.
void AddToRun(TRunTally& run, const TRunTally& playlist) {
    run.ErrorCount += playlist.ErrorCount;
    run.WarningCount += playlist.WarningCount;
    run.FailedCount += playlist.FailedCount;
    if (playlist.FirstFailureStatus != 0) NoteFailure(run, playlist.FirstFailureStatus);
}

// The playlist's path from the working folder, its parts split by '/', for the patch.
std::string PathFromWorkingFolder(const std::string& working, const std::string& path) {
    auto partsOf = [](const std::string& text) {
        std::vector<std::string> parts;
        std::string part;
        for (char c : text) {
            if (c == PlatformSeparator || c == '/') {
                if (!part.empty()) parts.push_back(part);
                part.clear();
            } else {
                part += c;
            }
        }
        if (!part.empty()) parts.push_back(part);
        return parts;
    };
    auto samePart = [](const std::string& a, const std::string& b) {
        if (PlatformNamesAreCaseSensitive) return a == b;
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
    };
    std::vector<std::string> from = partsOf(working), to = partsOf(path);
    // The playlist's own name stays out of the common parts, so that it still ends the result.
    // From /a/b/c to /a/d/x.qpx one part is common, two are left to climb, and the path is
    // ../../d/x.qpx.
    size_t common = 0;
    while (common < from.size() && common + 1 < to.size() && samePart(from[common], to[common])) ++common;
    std::string relative;
    for (size_t k = common; k < from.size(); ++k) relative += "../";
    for (size_t k = common; k < to.size(); ++k) relative += to[k] + (k + 1 < to.size() ? "/" : "");
    return relative;
}

// Ends the run for a playlist that could not be opened or read, as CheckPlaylist does.
TVerdict BreakOff(TRunTally& tally, const std::string& path, const TStatus& failure) {
    WriteFailureLine(path, failure.Code);
    tally.BrokenOff = true;
    return VdQuit;
}

}  // namespace

void StartFixer(TFixer& fixer, const TChecker& checker) {
    fixer.Checker.Options = checker.Options;
    fixer.Checker.Options.SpellingsOnDisk = true;
    // The taker keeps the fixer's address, so the fixer must stay where it is from here on.
    fixer.Checker.TakeFinding = TFindingTaker{TakeIntoFixer, &fixer};
    fixer.Checker.Reader->AnsiPage = checker.Reader->AnsiPage;
}

TVerdict FixPlaylist(TFixer& fixer, TChecker& checker, const TPlaylistPlace& place, bool isQpx) {
    const std::string path = place.FolderPath + place.Name;
    const bool fixing = fixer.Mode == FmFix;
    const TCheckOptions& options = checker.Options;
    std::string bytes;
    int64_t size = 0;
    TReadFacts read;
    TStatus failure;
    TStatus opened = ReadWhole(place, fixing, bytes, size, read, failure);
    if (IsPassedOver(checker.Tally, place, path, opened, size)) return VdContinue;
    ++checker.Tally.FoundCount;
    const bool plain = fixing && options.ReportForm == RfPlain;
    if (plain) WriteLine("Analizing " + path + "...");
    if (opened.Outcome != OcOk) return BreakOff(checker.Tally, path, opened);
    if (failure.Outcome != OcOk) return BreakOff(checker.Tally, path, failure);

    TBytesCheck found = CheckBytes(fixer, place, isQpx, bytes, true);
    std::vector<TEdit> edits;
    std::vector<TRefusal> refusals;
    ChooseEdits(found.Findings, TPlaylistText{bytes, found.Encoding, isQpx}, fixer.Unsafe,
                fixer.Checker.Reader->AnsiPage, fixer.Encoder, edits, refusals);
    std::string fixed;
    TBytesCheck left;
    const TErrorsAtLines before = ErrorsOf(found.Findings);
    // Each round starts again from the bytes as read, where the edits' ranges hold. A round that
    // does not break has dropped at least one edit, so the loop ends, and after the break `fixed`
    // and `left` belong to just the edits kept. When the last edit is dropped both are stale,
    // hence the tests of `edits` before they are used below.
    while (!edits.empty()) {
        fixed = WithEdits(bytes, edits);
        left = CheckBytes(fixer, place, isQpx, fixed, false);
        if (!DropEditsThatBringErrors(before, left.Findings, edits, refusals)) break;
    }
    std::sort(refusals.begin(), refusals.end(), [](const TRefusal& a, const TRefusal& b) { return a.Line < b.Line; });

    if (!fixing) {
        for (const TRefusal& refusal : refusals)
            WriteErrorLine("qpxlint: " + path + ":" + std::to_string(refusal.Line) + ": " +
                           RefusalNote(path, refusal).Message);
        if (!edits.empty()) {
            std::string patch;
            AppendPatch(patch, PathFromWorkingFolder(fixer.WorkingFolder, path), bytes, fixed);
            WriteRawBytes(patch);
            fixer.Fixes += static_cast<int64_t>(edits.size());
            ++fixer.FixedPlaylists;
        }
        // The patch leaves the playlist as it was, so the first check's errors are the ones that
        // count.
        AddToRun(checker.Tally, found.Tally);
    } else {
        TReplaceFailure replaceFailure;
        if (!edits.empty() && !ReplacePlaylist(place.Folder, place.Name, read, fixed, replaceFailure)) {
            // Said of the playlist, whichever step failed: the new file's name means nothing to a user.
            WriteErrorLine(replaceFailure.Reason.empty() ? FailureLine(path, replaceFailure.Code)
                                                         : "qpxlint: " + path + ": " + replaceFailure.Reason);
            NoteFailure(checker.Tally, IoFailureStatus);
            fixer.ReplaceFailed = true;
            // With no edits left the reports below fall back to the first check, and neither a fix
            // line nor a count claims what was not written.
            edits.clear();
        }
        const TBytesCheck& stands = edits.empty() ? found : left;
        WriteReports(options, path, stands.Findings, edits, refusals);
        AddToRun(checker.Tally, stands.Tally);
        fixer.Fixes += static_cast<int64_t>(edits.size());
        if (!edits.empty()) ++fixer.FixedPlaylists;
        if (plain)
            WriteLine(stands.Tally.ErrorCount == 0 ? "No errors"
                                                   : ClosingLineOf(static_cast<int32_t>(stands.Tally.ErrorCount)));
    }
    // Tested once for all the writing above; a replacement made by then stands.
    if (OutputFailed()) {
        checker.Tally.BrokenOff = true;
        return VdQuit;
    }
    return VdContinue;
}

std::string PatchCountLine(const TFixer& fixer) {
    // The singular is for exactly one: "1 fix in 1 playlist", but "0 fixes in 0 playlists".
    return "qpxlint: " + std::to_string(fixer.Fixes) + (fixer.Fixes == 1 ? " fix" : " fixes") + " in " +
           std::to_string(fixer.FixedPlaylists) + (fixer.FixedPlaylists == 1 ? " playlist" : " playlists");
}
