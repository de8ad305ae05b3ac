#include "filefacts.h"

#include "../platform/platform.h"
#include "paths.h"

namespace {

// The facts of the last name asked about. An entry with a parameter block asks about the
// same file by its playlist spelling and then by its absolute form, so both spellings are
// answered from one system query: a name is the last one when it is the same string, or
// when it has the same name part and equals the last name's absolute form.
//
// An existence test alone may be answered from a folder listing, without the size; the size
// is asked of the system when first wanted.
struct TLastQuery {
    bool Valid = false;
    std::string Name;
    bool HaveNamePart = false;
    std::string NamePart;      // NamePartOf(Name)
    bool HaveAbsolute = false;
    std::string Absolute;      // AbsolutePath(Name)
    bool AbsoluteMatches = false;  // NamePartOf(Absolute) equals NamePart
    bool HaveSize = false;
    TFileFacts Facts{};
};
TLastQuery Last;

// False when `name` cannot have the name part of `last`: walking both from their ends, they
// differ before `last` shows a character that can split a path (a separator or a colon), so
// within its name part. The common case of the next entry of a playlist, told cheaply.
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

bool IsLastName(const std::string& name) {
    if (!Last.Valid) return false;
    if (name == Last.Name) return true;
    // Once the absolute form is made, no other string can pass both tests.
    if (Last.HaveAbsolute) return Last.AbsoluteMatches && name == Last.Absolute;
    if (EndsDiffer(name, Last.Name)) return false;
    if (!Last.HaveNamePart) {
        Last.NamePart = NamePartOf(Last.Name);
        Last.HaveNamePart = true;
    }
    if (NamePartOf(name) != Last.NamePart) return false;
    Last.Absolute = AbsolutePath(Last.Name);
    Last.HaveAbsolute = true;
    Last.AbsoluteMatches = NamePartOf(Last.Absolute) == Last.NamePart;
    return name == Last.Absolute;
}

void Remember(const std::string& name) {
    Last.Valid = true;
    Last.Name = name;
    Last.HaveNamePart = false;
    Last.HaveAbsolute = false;
}

}  // namespace

bool IsExistingFile(const std::string& name) {
    if (!IsLastName(name)) {
        Remember(name);
        Last.HaveSize = false;
        Last.Facts = TFileFacts{PlatformIsExistingFile(name), false, -1};
    }
    return Last.Facts.Exists && !Last.Facts.IsFolder;
}

int64_t FileSizeOf(const std::string& name) {
    bool known = IsLastName(name);
    if (!known) Remember(name);
    if (!known || !Last.HaveSize) {
        // The playlist's spelling: it may resolve otherwise than its absolute form, through
        // a link followed by '..'.
        Last.Facts = PlatformFileFacts(Last.Name);
        Last.HaveSize = true;
    }
    return Last.Facts.Exists ? Last.Facts.Size : -1;
}

void ForgetFileFacts() {
    Last.Valid = false;
}
