// Names from playlists, looked up relative to the playlist's folder. Playlists are written
// where names are case-insensitive: where the system compares names byte for byte, a name that
// is not there as written is looked up again one component at a time, each matching a folder
// entry under ASCII case folding (the exact spelling wins; among several folded matches the
// first in the walk's order). Folders asked about often are answered from their listings.
#pragma once

#include "../platform/platform.h"
#include "listings.h"

#include <memory>
#include <string>

// The folder names are taken against and the folders above it, as the walk came down to them:
// Ids[0] is the base itself, Ids[k] the folder k steps up, each the one that holds the folder
// before it, for as far as the walk entered each by its own entry in the one above (never
// through a link, after which '..' leads elsewhere). Count 0 where nothing is known of it.
// `Below` is the walk's path from the last of them down to the base, the names it entered
// separated by PlatformSeparator; the path to Ids[k] is its first Ends[k] bytes (Ends[0] all
// of it, Ends[Count - 1] none).
struct TFolderLineage {
    const TNodeId* Ids = nullptr;
    size_t Count = 0;
    const char* Below = nullptr;
    const size_t* Ends = nullptr;
    bool WalkedBelow = false;  // the walk lists every folder below the last of them as well
};

// What the lookups of one run know of folders: memos of the folder parts asked about from the
// base, the looks the bases of one lineage share, the names asked per folder. The run makes
// one with its kept listings, whose dropped listings it then forgets.
struct TFoldedNames {
    explicit TFoldedNames(TKeptListings& kept);
    ~TFoldedNames();
    TFoldedNames(const TFoldedNames&) = delete;
    TFoldedNames& operator=(const TFoldedNames&) = delete;
    struct TState;
    std::unique_ptr<TState> State;
};

// The folder relative names are taken against from now on; `listing`, when not null, is that
// folder's kept listing as the walk read it just now, which spares asking about the folder.
// What was remembered of folder parts relative to the previous base is forgotten, except what
// `lineage` shows to be the same folder from here: a folder part such as '../Artist' names
// the same folder from every base below the same folder, so it is looked at once in a run,
// and a listing kept of it answers for it from then on. A folder the walk lists anyway is
// listed at the first name asked in it, and the walk takes that listing when it gets there.
void SetNameBase(TFoldedNames& names, TFolderHandle base, TListing* listing, const TFolderLineage& lineage = {});

// The facts of `name` (in the system's form, no NUL byte, not empty): as written, else
// case-folded where names are case-sensitive. Missing when neither names anything; failed
// when the system could not tell (no permission on the way, an I/O error, no memory or
// descriptor), as written or at a folder the folded lookup had to look at or list.
TStatus QueryFoldedName(TFoldedNames& names, const std::string& name, TNodeFacts& facts);

// Whether a listing already read shows `name` as written: 1 as a plain file, 0 as a folder,
// -1 when the system must be asked (not listed as written, a link or another type, no listing
// that may answer for the folder). A folder whose names are asked about often enough gets its
// listing read. `size` is the listed size of a plain file where the listing gives sizes
// (Windows), else -1. Where the system folds case and shapes names itself (Windows), only a
// name listed byte for byte answers; names with a colon, and names ending in a dot or a space,
// which the system would trim, are left to it.
int ListedAnswer(TFoldedNames& names, const std::string& name, int64_t& size);
