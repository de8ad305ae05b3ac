// Which findings a fixer mends, and how: the entries whose file is missing where the hints
// name what the playlist meant, each rewritten in place to that name, every other byte of the
// playlist kept.
#pragma once

#include "../checker/findings.h"
#include "../checker/reader.h"
#include "../files/codepages.h"

#include <cstdint>
#include <string>
#include <vector>

// How the new name was found (see ../checker/hints.h); the names are those of the reports.
enum TFixKind { FkCase, FkExtension, FkMoved, FkTypo, FkSpelling };

extern const char* const FixKindNames[5];

// One entry rewritten: where its bytes lie in the playlist, its text as written and its new
// name, as UTF-8 and as the bytes written in their place.
struct TEdit {
    int64_t Line = 0;
    TByteRange Range;
    std::string OldText;
    std::string OldBytes;
    std::string NewText;
    std::string NewBytes;
    TFixKind Kind = FkCase;
    bool Unsafe = false;  // a guess: made only when asked for
};

// An entry that had a name to take and was not rewritten, and why.
struct TRefusal {
    int64_t Line = 0;
    std::string NewText;
    std::string Reason;
};

// What a playlist's fixing knows of it: its bytes and how its lines were read.
struct TPlaylistText {
    const std::string& Bytes;
    TPlaylistEncoding Encoding;
    bool IsQpx;
};

// The edits for `findings`, of a check of `text`, in the order of their lines: for every
// missing file whose best hint stands alone and is no guess (the same name in another case,
// with another extension, or in another folder), and with `unsafe` also for one that is only
// nearest, or a name a letter or two away. A name the playlist cannot hold (its code page, a
// UTF-16 playlist, a line break in it, a form that would read as no entry) is refused.
void ChooseEdits(const std::vector<TFinding>& findings, const TPlaylistText& text, bool unsafe, TAnsiPage& page,
                 TAnsiEncoder& encoder, std::vector<TEdit>& edits, std::vector<TRefusal>& refusals);

// `bytes` with every edit made; the edits lie apart, in order.
std::string WithEdits(const std::string& bytes, const std::vector<TEdit>& edits);
