#include "filefacts.h"

#include "foldednames.h"
#include "paths.h"

#include <cstring>
#include <memory>

namespace {

// True when `name` cannot be another spelling of `last`: walking both from their ends, they
// differ before `last` shows a separator or a colon, so within its name part, which its
// absolute form ends with. This tells the common case, the next entry of a playlist, without
// making `last` absolute.
bool EndsDiffer(const std::string& name, const std::string& last) {
    size_t n = name.size(), l = last.size();
    while (l > 0) {
        char c = last[l - 1];
        if (c == '/' || c == '\\' || c == ':') return false;
        if (n == 0 || name[n - 1] != c) return true;
        --n;
        --l;
    }
    return false;
}

bool IsLastName(TFileFacts& facts, const std::string& name) {
    if (!facts.Last.Valid) return false;
    if (name == facts.Last.Name) return true;
    // An absolute form is an absolute path (its base is one): a name that is not, such as the
    // next entry of a playlist, can only be the last one as written.
    if (!IsAbsolutePath(name)) return false;
    if (facts.Last.HaveAbsolute) return name == facts.Last.Absolute;
    // Where the block reader has just made the last name absolute, its form is at hand.
    const std::string* known = KnownAbsolutePath(facts.Folder, facts.Last.Name);
    if (known == nullptr && EndsDiffer(name, facts.Last.Name)) return false;
    facts.Last.Absolute = known != nullptr ? *known : AbsolutePath(facts.Folder, facts.Last.Name);
    facts.Last.HaveAbsolute = true;
    return name == facts.Last.Absolute;
}

void Remember(TFileFacts& facts, const std::string& name) {
    facts.Last.Valid = true;
    facts.Last.Name = name;
    facts.Last.HaveAbsolute = false;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// A playlist's name in the system's form (the name itself or the facts' buffer, which the next
// call may change); null for a name that names no file: empty, holding a NUL byte the system
// would cut it at, or ending in a separator, which asks for a folder (some systems open
// 't.pt3\\' as the file 't.pt3').
const std::string* SystemNameOf(TFileFacts& facts, const std::string& name) {
    if (name.empty() || IsSeparator(name.back()) || name.find('\0') != std::string::npos) return nullptr;
    return &SystemFormOf(name, facts.SystemName);
}

// What a name in the system's form denotes, as written, else case-folded: found, or not, with
// `look` failed when the system could not tell.
bool Query(TFileFacts& facts, const std::string* systemName, TNodeFacts& found, TStatus& look) {
    look = TStatus{};
    if (systemName == nullptr) return false;
    if (facts.Ahead.Take != nullptr && !systemName->empty()) {
        std::string& path = facts.AheadPath;
        if (systemName->front() == PlatformSeparator) {
            path = *systemName;
        } else {
            path = CurrentFolder(facts.Folder);
            if (path.empty() || path.back() != PlatformSeparator) path += PlatformSeparator;
            path += *systemName;
        }
        if (facts.Ahead.Take(facts.Ahead.Context, path, found)) return true;
    }
    TStatus status = QueryFoldedName(facts.Names, *systemName, found);
    if (status.Outcome == OcFailed) look = status;
    return status.Outcome == OcOk;
}

struct TSpellingSearch {
    const std::string* Part = nullptr;
    bool Listed = false;
    bool Exact = false;
};

void VisitSpelling(void* context, const char* name, size_t length, TEntryType, int64_t) {
    TSpellingSearch& search = *static_cast<TSpellingSearch*>(context);
    search.Listed = true;
    if (length == search.Part->size() && std::memcmp(name, search.Part->data(), length) == 0) search.Exact = true;
}

// Where the system folds case itself: each part of the name searched for in its folder, which
// lists the part under the spelling it has there.
bool ListedUnderOtherSpelling(TFileFacts& facts, const std::string& name, TStatus& look) {
    size_t start = 0;
    if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
        // A share's server and name are no folder entries.
        size_t serverEnd = name.find_first_of("/\\", 2);
        if (serverEnd == std::string::npos) return false;
        start = name.find_first_of("/\\", serverEnd + 1);
        if (start == std::string::npos) return false;
    } else if (name.size() >= 2 && name[1] == ':') {
        start = 2;
    }
    while (start < name.size()) {
        if (IsSeparator(name[start])) {
            ++start;
            continue;
        }
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.find_first_of("*?") != std::string::npos) return false;
        if (part != "." && part != "..") {
            TFolderHandle folder = FromWorkingFolder;
            TStatus opened = PlatformOpenFolder(facts.Base, name.substr(0, start), folder);
            if (opened.Outcome != OcOk) {
                if (opened.Outcome == OcFailed) look = opened;
                return false;
            }
            TSpellingSearch search;
            search.Part = &part;
            TStatus read = PlatformReadFolder(folder, part, VisitSpelling, &search);
            PlatformCloseFolder(folder);
            if (read.Outcome != OcOk) {
                if (read.Outcome == OcFailed) look = read;
                return false;
            }
            if (search.Listed && !search.Exact) return true;
        }
        start = end;
    }
    return false;
}

}  // namespace

void SetFactsBase(TFileFacts& facts, TFolderHandle base, const std::string& path, TListing* listing,
                  const TFolderLineage& lineage) {
    facts.Base = base;
    SetCurrentFolder(facts.Folder, path);
    SetNameBase(facts.Names, base, listing, lineage);
    ForgetFileFacts(facts);
}

bool IsExistingFile(TFileFacts& facts, const std::string& name, TStatus& look) {
    if (!IsLastName(facts, name)) {
        Remember(facts, name);
        const std::string* systemName = SystemNameOf(facts, name);
        int64_t size = -1;
        int listed = systemName != nullptr ? ListedAnswer(facts.Names, *systemName, size) : -1;
        // Where the listing gives sizes (Windows) it answers for the size as well.
        facts.Last.HaveFacts = listed < 0 || (listed == 1 && size >= 0);
        facts.Last.Look = TStatus{};
        if (listed >= 0) {
            facts.Last.IsFile = listed == 1;
            facts.Last.Found = true;
            if (size >= 0) {
                facts.Last.Facts = TNodeFacts{};
                facts.Last.Facts.Size = size;
            }
        } else {
            facts.Last.Found = Query(facts, systemName, facts.Last.Facts, facts.Last.Look);
            facts.Last.IsFile = facts.Last.Found && facts.Last.Facts.Kind != NkFolder;
        }
    }
    look = facts.Last.Look;
    return facts.Last.IsFile;
}

int64_t FileSizeOf(TFileFacts& facts, const std::string& name, TStatus& look) {
    bool known = IsLastName(facts, name);
    if (!known) Remember(facts, name);
    if (!known || !facts.Last.HaveFacts) {
        // The playlist's spelling: it may resolve otherwise than its absolute form, through
        // a link followed by '..'.
        facts.Last.Found = Query(facts, SystemNameOf(facts, facts.Last.Name), facts.Last.Facts, facts.Last.Look);
        facts.Last.HaveFacts = true;
    }
    look = facts.Last.Look;
    if (!facts.Last.Found) return -1;
    return facts.Last.Facts.Kind == NkFile ? facts.Last.Facts.Size : 0;
}

bool FoundUnderOtherCase(TFileFacts& facts, const std::string& name, TStatus& look) {
    look = TStatus{};
    const std::string* systemForm = SystemNameOf(facts, name);
    if (systemForm == nullptr) return false;
    // Nothing below translates another name, so the translation's buffer stays as it is.
    const std::string& systemName = *systemForm;
    if (!PlatformNamesAreCaseSensitive) return ListedUnderOtherSpelling(facts, systemName, look);
    int64_t listedSize = -1;
    if (ListedAnswer(facts.Names, systemName, listedSize) == 1) return false;
    TNodeFacts asked;
    TStatus asWritten = PlatformQueryName(facts.Base, systemName, asked);
    if (asWritten.Outcome == OcFailed) look = asWritten;
    return asWritten.Outcome == OcMissing;
}

void ForgetFileFacts(TFileFacts& facts) {
    facts.Last.Valid = false;
}

bool SpelledOnDisk(TFileFacts& facts, TKeptListings& kept, const std::string& name, std::string& spelled) {
    spelled.clear();
    if (name.empty() || IsAbsolutePath(name) || name.find('\0') != std::string::npos) return false;
    TFolderHandle folder = facts.Base;
    bool own = false;  // whether `folder` was opened here
    bool found = true;
    size_t start = 0;
    while (found && start <= name.size()) {
        size_t end = start;
        while (end < name.size() && name[end] != '/' && name[end] != '\\') ++end;
        const std::string part = name.substr(start, end - start);
        const bool last = end == name.size();
        std::string listedPart = part;
        if (part.empty() || part == "." || part == "..") {
            found = !last && part != "";
        } else {
            std::unique_ptr<TListing> listing;
            found = ReadListing(kept, folder, "*", listing).Outcome == OcOk;
            int64_t at = found ? FindName(*listing, part.data(), part.size(), true) : -1;
            found = at >= 0;
            if (found) listedPart = ListedName(*listing, static_cast<size_t>(at));
        }
        spelled += listedPart;
        if (found && !last) {
            spelled += name[end];
            TFolderHandle next = FromWorkingFolder;
            found = PlatformOpenFolder(folder, listedPart, next).Outcome == OcOk;
            if (own) PlatformCloseFolder(folder);
            if (found) {
                folder = next;
                own = true;
            } else {
                own = false;
            }
        }
        if (last) break;
        start = end + 1;
    }
    if (own) PlatformCloseFolder(folder);
    return found && spelled != name;
}
