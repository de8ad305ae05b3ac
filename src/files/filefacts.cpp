#include "filefacts.h"

#include "../platform/platform.h"
#include "paths.h"

namespace {

// The facts of the last name asked about. An entry with a parameter block asks about the
// same file by its playlist spelling and then by its absolute form, so both spellings are
// answered from one system query.
struct TLastQuery {
    bool Valid = false;
    std::string Name;
    std::string Absolute;  // AbsolutePath(Name), made when first needed
    TFileFacts Facts{};
};
TLastQuery Last;

const TFileFacts& FactsOf(const std::string& name) {
    if (Last.Valid) {
        if (name == Last.Name) return Last.Facts;
        if (NamePartOf(name) == NamePartOf(Last.Name)) {
            if (Last.Absolute.empty()) Last.Absolute = AbsolutePath(Last.Name);
            if (name == Last.Absolute) return Last.Facts;
        }
    }
    Last.Valid = true;
    Last.Name = name;
    Last.Absolute.clear();
    Last.Facts = PlatformFileFacts(name);
    return Last.Facts;
}

}  // namespace

bool IsExistingFile(const std::string& name) {
    const TFileFacts& facts = FactsOf(name);
    return facts.Exists && !facts.IsFolder;
}

int64_t FileSizeOf(const std::string& name) {
    const TFileFacts& facts = FactsOf(name);
    return facts.Exists ? facts.Size : -1;
}

void ForgetFileFacts() {
    Last.Valid = false;
}
