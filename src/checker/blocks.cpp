#include "blocks.h"

#include "../files/filefacts.h"
#include "../files/paths.h"
#include "errors.h"
#include "filetypes.h"
#include "parameters.h"
#include "reader.h"
#include "warnings.h"

namespace {

// An FXM file carries 6 bytes that no offset or length counts.
const int64_t FxmAllowance = 6;
// A TS-link's file ends with 16 bytes behind its two stretches of data.
const int64_t TsLinkTrailer = 16;

bool IsFxm(const std::string& name) {
    return HasExtension(name, ".FXM");
}

// Whether the value is a number, kept in `kept` (0 when it is not one).
bool TakeNumber(std::string_view value, int64_t& kept) {
    int32_t number = 0;
    const bool taken = CheckNumber(value, number);
    kept = number;
    return taken;
}

bool IsNumber(std::string_view value) {
    int32_t number = 0;
    return CheckNumber(value, number);
}

// Whether a global block's parameter line is taken: only the playlist-wide keywords are.
bool CheckGlobalParameter(const TParameter& parameter) {
    switch (parameter.KeywordIndex) {
    case KwChipType: return CheckChipType(parameter.Value);
    case KwChannels: return CheckChannels(parameter.Value);
    case KwChannelsAllocation: return CheckChannelsAllocation(parameter.Value);
    case KwChipFrequency:
    case KwPlayerFrequency: return IsNumber(parameter.Value);
    default: return false;
    }
}

// Whether an entry block's parameter line is taken; keeps what the size rules need.
bool CheckEntryParameter(const TParameter& parameter, TEntryState& entry) {
    bool first = entry.BlockNumber == 0;
    if (parameter.KeywordIndex >= KwName && parameter.KeywordIndex <= KwTracker) return true;
    switch (parameter.KeywordIndex) {
    case KwChipType: return CheckChipType(parameter.Value);
    case KwChannels: return CheckChannels(parameter.Value);
    case KwChannelsAllocation: return CheckChannelsAllocation(parameter.Value);
    case KwOffset: return TakeNumber(parameter.Value, first ? entry.FirstOffset : entry.SecondOffset);
    case KwLength:
        if (!first) return TakeNumber(parameter.Value, entry.SecondLength);
        entry.FirstLengthKnown = true;
        return TakeNumber(parameter.Value, entry.FirstLength);
    case KwType: entry.TypeIndex = LookupTypeCode(parameter.Value); return entry.TypeIndex != 0;
    default: return IsNumber(parameter.Value);  // the remaining integer keywords
    }
}

const std::string& FullNameOf(TPlaylistCheck& check, TEntryState& entry) {
    if (!entry.FullNameMade) {
        entry.FullName = AbsolutePath(check.Facts.Folder, entry.WrittenName);
        entry.FullNameMade = true;
    }
    return entry.FullName;
}

// The name this block's file was asked about by: a first block's as written, a second's made
// absolute. Its facts are those the existence test left.
const std::string& AskedNameOf(TPlaylistCheck& check, TEntryState& entry) {
    return entry.BlockNumber == 1 ? FullNameOf(check, entry) : entry.WrittenName;
}

// The name whose extension tells the file's type: the name as written where its absolute form
// ends alike.
const std::string& NameForExtension(TPlaylistCheck& check, TEntryState& entry) {
    if (entry.BlockNumber == 1 || !AbsolutePathEndsAsWritten(entry.WrittenName)) return FullNameOf(check, entry);
    return entry.WrittenName;
}

int64_t FxmAllowanceOf(TPlaylistCheck& check, TEntryState& entry) {
    return IsFxm(NameForExtension(check, entry)) ? FxmAllowance : 0;
}

// The size of the entry's file for a size rule; -1 when there is none. A file that was there
// for the existence test and is gone now is reported as not found, at the line of its name,
// with the report's verdict in `verdict`; one whose size the system could not tell is said as
// such, and no rule is judged on it.
int64_t SizeForRule(TPlaylistCheck& check, TEntryState& entry, TVerdict& verdict) {
    TStatus look;
    int64_t size = FileSizeOf(check.Facts, AskedNameOf(check, entry), look);
    if (look.Outcome == OcFailed) SayFailedLook(check, FullNameOf(check, entry), look);
    else if (size < 0) verdict = ReportErrorAt(check, ErFileNotFound, entry.NameLine - 1);
    return size;
}

TVerdict ApplyTsLinkRule(TPlaylistCheck& check, TEntryState& entry) {
    TVerdict verdict = VdContinue;
    int64_t size = SizeForRule(check, entry, verdict);
    if (size < 0) return verdict;
    if (!entry.FirstLengthKnown) {
        entry.FirstLength = size - FxmAllowanceOf(check, entry);
        entry.FirstLengthKnown = true;
    }
    bool agrees = size == entry.FirstLength + entry.SecondLength + TsLinkTrailer && entry.FirstOffset == 0 &&
                  entry.SecondOffset == entry.FirstLength;
    return agrees ? VdContinue : ReportError(check, ErBadTS);
}

TVerdict ApplySizeRule(TPlaylistCheck& check, TEntryState& entry) {
    if (IsSizeExempt(entry.TypeIndex)) return VdContinue;
    // With the default length, size == offset + (size - allowance) + allowance: offset 0.
    if (!entry.FirstLengthKnown) return entry.FirstOffset != 0 ? ReportError(check, ErBadFileSize) : VdContinue;
    TVerdict verdict = VdContinue;
    int64_t size = SizeForRule(check, entry, verdict);
    if (size < 0) return verdict;
    if (size != entry.FirstOffset + entry.FirstLength + FxmAllowanceOf(check, entry))
        return ReportError(check, ErBadFileSize);
    return VdContinue;
}

}  // namespace

void ResetEntryValues(TEntryState& entry) {
    entry.FirstOffset = entry.FirstLength = entry.SecondOffset = entry.SecondLength = 0;
    entry.FirstLengthKnown = false;
    entry.Missing = entry.RulesSkipped = false;
}

TVerdict ReadGlobalBlock(TPlaylistCheck& check, TEntryState& entry) {
    std::string& CurrentLine = entry.CurrentLine;
    while (!AtEnd(check.Reader)) {
        ReadLine(check, CurrentLine);
        if (CurrentLine == ">") {
            if (AtEnd(check.Reader)) return ReportError(check, ErNoRecords);
            ReadLine(check, CurrentLine);
            return VdContinue;
        }
        if (CurrentLine.empty()) continue;
        TParameter parameter = ParseParameter(CurrentLine);
        TVerdict verdict = VdContinue;
        if (parameter.KeywordIndex < 0) verdict = ReportError(check, ErUnrKWrd);
        else if (!CheckGlobalParameter(parameter)) verdict = ReportError(check, ErUnrParam);
        if (verdict != VdContinue) return verdict;
    }
    return VdContinue;
}

TVerdict HandleEntryBlock(TPlaylistCheck& check, TEntryState& entry) {
    std::string& CurrentLine = entry.CurrentLine;
    bool first = entry.BlockNumber == 0;
    if (first) {
        entry.NameLine = check.LineNumber;
        entry.WrittenName = CurrentLine;
        // The "<" line has been counted: the name stands on the line before.
        if (const TLineSpan* span = SpanOfLine(check, check.LineNumber - 1)) entry.NameSpan = *span;
        else entry.NameSpan = TLineSpan{};
        WarnOfNameForm(check, CurrentLine, check.LineNumber - 1);
    }
    TStatus look;
    bool exists = IsExistingFile(check.Facts, CurrentLine, look);
    if (look.Outcome == OcFailed) {
        // Nothing is known of the file: no finding, and no rule is judged on it.
        if (!entry.Missing) SayFailedLook(check, CurrentLine, look);
        entry.Missing = entry.RulesSkipped = true;
    } else if (!exists) {
        if (!entry.Missing) {
            const TVerdict verdict = ReportAboutEntry(check, ErFileNotFound, check.LineNumber - 1,
                                                      TWrittenEntry{entry.WrittenName, &entry.NameSpan}, CurrentLine);
            if (verdict != VdContinue) return verdict;
        }
        entry.Missing = entry.RulesSkipped = true;
    } else if (first && check.Options.PortabilityWarnings) {
        WarnOfLetterCase(check, CurrentLine, check.LineNumber - 1, TWrittenEntry{entry.WrittenName, &entry.NameSpan});
    }
    entry.TypeIndex = 0;
    if (first) {
        entry.FullNameMade = false;
        entry.FirstLengthKnown = false;
    }
    bool typeGiven = false;  // a Type line, good or bad: the extension does not count then
    // The block's lines are read where they lie: no rule keeps one beyond its own line.
    std::string_view line;
    while (ReadNextLine(check, line)) {
        if (line == ">") {
            if (entry.TypeIndex == 0 && !typeGiven && !entry.Missing) {
                entry.TypeIndex = LookupExtensionOf(NameForExtension(check, entry));
                if (entry.TypeIndex == 0) {
                    const TVerdict verdict =
                        ReportAboutEntry(check, ErUnkType, check.LineNumber,
                                         TWrittenEntry{entry.WrittenName, &entry.NameSpan}, FullNameOf(check, entry));
                    if (verdict != VdContinue) return verdict;
                    entry.RulesSkipped = true;
                }
            }
            break;
        }
        TParameter parameter = ParseParameter(line);
        TVerdict verdict = VdContinue;
        if (parameter.KeywordIndex < 0) {
            verdict = ReportError(check, ErUnrKWrd);
        } else {
            if (parameter.KeywordIndex == KwType) typeGiven = true;
            if (!CheckEntryParameter(parameter, entry)) verdict = ReportError(check, ErUnrParam);
            else continue;
        }
        if (verdict != VdContinue) return verdict;
        entry.RulesSkipped = true;
    }
    const bool atEnd = !ReadNextLine(check, line);
    if (!atEnd) CurrentLine.assign(line);
    if (entry.BlockNumber == 1) {
        if (!entry.RulesSkipped) {
            const TVerdict verdict = ApplyTsLinkRule(check, entry);
            if (verdict != VdContinue) return verdict;
        }
        entry.BlockNumber = -1;
    } else if (!atEnd && CurrentLine == "<") {
        // A second block follows for the same file: the next iteration handles it.
        CurrentLine = FullNameOf(check, entry);
        entry.BlockFollows = true;
    } else {
        entry.BlockNumber = -1;
        if (!entry.RulesSkipped) {
            const TVerdict verdict = ApplySizeRule(check, entry);
            if (verdict != VdContinue) return verdict;
        }
    }
    if (atEnd) entry.Done = true;
    return VdContinue;
}
