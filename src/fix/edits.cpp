#include "edits.h"

#include "../checker/errors.h"

const char* const FixKindNames[5] = {"case", "extension", "moved", "typo", "spelling"};

namespace {

TFixKind FixKindOf(THintKind kind) {
    switch (kind) {
    case HkCase: return FkCase;
    case HkExtension: return FkExtension;
    case HkMoved: return FkMoved;
    case HkTypo: return FkTypo;
    case HkSpelling: return FkSpelling;
    }
    return FkTypo;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A name that, put in an entry's place, would read back as that entry and nothing else: no
// line break or end of the playlist in it, no blanks a reader trims, and not the form of a
// comment or of a block's bounds.
bool CanStandAsEntry(const std::string& name, bool isQpx) {
    if (name.empty() || IsBlank(name.front()) || IsBlank(name.back())) return false;
    for (char c : name)
        if (c == '\n' || c == '\r' || c == '\x1A' || c == '\0') return false;
    if (isQpx) return name != "<" && name != ">";
    return name.front() != '#';
}

}  // namespace

void ChooseEdits(const std::vector<TFinding>& findings, const TPlaylistText& text, bool unsafe, TAnsiPage& page,
                 TAnsiEncoder& encoder, std::vector<TEdit>& edits, std::vector<TRefusal>& refusals) {
    edits.clear();
    refusals.clear();
    int64_t editedUpTo = 0;
    for (const TFinding& finding : findings) {
        const TBestHint& best = finding.Best;
        // A missing file, or with /w one found only when letter case is ignored.
        bool missing = finding.Severity == SvError && finding.Kind == ErrorKindNames[ErFileNotFound];
        bool misspelt = finding.Severity == SvWarning && best.Kind == HkSpelling;
        if ((!missing && !misspelt) || best.Name.empty()) continue;
        bool sure = best.Alone && best.Kind != HkTypo;
        if (!sure && !(unsafe && best.Nearest)) continue;
        TEdit edit;
        edit.Line = finding.Line;
        edit.Range = finding.EntryRange;
        edit.OldText = finding.Entry;
        edit.OldBytes = finding.EntryBytes;
        edit.NewText = best.Name;
        edit.Kind = FixKindOf(best.Kind);
        edit.Unsafe = !sure;
        auto refuse = [&](const char* reason) { refusals.push_back(TRefusal{edit.Line, edit.NewText, reason}); };
        const TByteRange& range = edit.Range;
        if (range.Offset < 0) {
            refuse("a UTF-16 playlist is not edited");
            continue;
        }
        // The bytes the check read must be those that stand there; an entry cut short, being
        // longer than any line kept, is not.
        if (range.Offset < editedUpTo || static_cast<uint64_t>(range.Offset + range.Length) > text.Bytes.size() ||
            text.Bytes.compare(static_cast<size_t>(range.Offset), static_cast<size_t>(range.Length), edit.OldBytes) !=
                0)
            continue;
        if (!CanStandAsEntry(edit.NewText, text.IsQpx)) {
            refuse("the name cannot stand as an entry");
            continue;
        }
        if (text.Encoding == PeAnsi) {
            if (!Utf8ToAnsi(page, encoder, edit.NewText, edit.NewBytes)) {
                refuse("the playlist's code page cannot hold the name");
                continue;
            }
        } else {
            edit.NewBytes = edit.NewText;
        }
        editedUpTo = range.Offset + range.Length;
        edits.push_back(std::move(edit));
    }
}

std::string WithEdits(const std::string& bytes, const std::vector<TEdit>& edits) {
    std::string result;
    result.reserve(bytes.size());
    size_t at = 0;
    for (const TEdit& edit : edits) {
        auto start = static_cast<size_t>(edit.Range.Offset);
        result.append(bytes, at, start - at);
        result += edit.NewBytes;
        at = start + static_cast<size_t>(edit.Range.Length);
    }
    result.append(bytes, at, std::string::npos);
    return result;
}
