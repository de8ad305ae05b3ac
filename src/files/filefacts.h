// File facts by name: existence and size of the files playlists name, relative to the folder
// of the playlist being checked. Music files are never opened.
#pragma once

#include "../platform/platform.h"
#include "foldednames.h"
#include "listings.h"
#include "paths.h"

#include <cstdint>
#include <string>

// Facts that another thread asked the system for ahead of the check, by the absolute path in
// the system's form of a name found as written: the read-ahead's workers hand them over so.
// `Take` gives the facts of `path` and forgets them; false when it holds none.
struct TFactsAhead {
    bool (*Take)(void* context, const std::string& path, TNodeFacts& facts) = nullptr;
    void* Context = nullptr;
};

// What the run knows of the names playlists give: the folded lookups (foldednames.h), the base
// they are taken against, and the facts of the last name asked about. The run makes one with
// its kept listings.
struct TFileFacts {
    explicit TFileFacts(TKeptListings& kept) : Names(kept) {}
    TFoldedNames Names;
    TCurrentFolder Folder;  // the base's path, which AbsolutePath makes names absolute against
    TFolderHandle Base = FromWorkingFolder;
    // The facts of the last name asked about. An entry with a parameter block asks about the
    // same file by its playlist spelling and then by its absolute form, so both spellings are
    // answered from one system query. (The absolute form names the same file: where the two could
    // part, through a link followed by '..', the playlist's spelling is what the system resolves.)
    //
    // An existence test alone may be answered from a folder listing, without the size; the size
    // is then asked of the system when first wanted. So a name costs one system query at most.
    struct TLastQuery {
        bool Valid = false;
        std::string Name;
        bool HaveAbsolute = false;
        std::string Absolute;  // AbsolutePath(Name)
        bool IsFile = false;
        bool HaveFacts = false;  // false when a listing answered the existence test alone
        bool Found = false;
        TStatus Look;  // failed when the system could not tell
        TNodeFacts Facts{};
    };
    TLastQuery Last;
    // A name translated to the system's form (SystemFormOf): an M3U entry is asked about on
    // every line, so one buffer serves them all.
    std::string SystemName;
    // Facts read ahead, asked for before the system is (a name's facts as written are what
    // the system would answer first), and the buffer of the paths they are asked by.
    TFactsAhead Ahead;
    std::string AheadPath;
};

// Names are taken relative to the open folder `base`, whose absolute path is `path` (also the
// base of AbsolutePath); `listing`, when not null, is the folder's listing as the walk read it,
// and `lineage` the folders above it as the walk came down (SetNameBase). Forgets the facts
// remembered of the previous base.
void SetFactsBase(TFileFacts& facts, TFolderHandle base, const std::string& path, TListing* listing,
                  const TFolderLineage& lineage = {});

// Each of the three below sets `look` to the system's failure when it could not tell (an
// I/O error, no memory, no descriptor, no permission on the way): that is no fact about the
// name, and its caller must say so rather than report the name missing. `look` is ok
// otherwise, a missing name included. A name that ends in a separator names a folder, and
// one holding a NUL byte names nothing: neither is a file, whatever the system would open.

// True when the name denotes an existing file system object that is not a directory.
bool IsExistingFile(TFileFacts& facts, const std::string& name, TStatus& look);

// The size in bytes of the named file; -1 when it is missing or its facts could not be read,
// which callers must never take for a size.
int64_t FileSizeOf(TFileFacts& facts, const std::string& name, TStatus& look);

// For a name IsExistingFile found: true when the file is there only under another letter case,
// so that the playlist breaks where names are compared byte for byte. Where the system compares
// them so (POSIX), the name as written is missing; elsewhere (Windows) a part of it is listed
// under another spelling (also the short 8.3 form of a long name). False for a name with
// wildcards, and when the system could not tell.
bool FoundUnderOtherCase(TFileFacts& facts, const std::string& name, TStatus& look);

// For a relative name FoundUnderOtherCase found: the name with each part spelled as its folder
// lists it, its separators and "." and ".." parts as written, for a playlist to be rewritten
// so. Listings are read through `kept`. False when a part is not listed under a spelling that
// differs in ASCII case only, or cannot be listed (then `spelled` means nothing).
bool SpelledOnDisk(TFileFacts& facts, TKeptListings& kept, const std::string& name, std::string& spelled);

// Forgets the facts remembered from the last query.
void ForgetFileFacts(TFileFacts& facts);
