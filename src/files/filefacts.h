// File facts by name: existence and size of the files playlists name, relative to the folder
// of the playlist being checked. Music files are never opened.
#pragma once

#include "../platform/platform.h"
#include "foldednames.h"
#include "listings.h"

#include <cstdint>
#include <string>

// Names are taken relative to the open folder `base`, whose absolute path is `path` (also the
// base of AbsolutePath); `listing`, when not null, is the folder's listing as the walk read it,
// and `lineage` the folders above it as the walk came down (SetNameBase). Forgets the facts
// remembered of the previous base.
void SetFactsBase(TFolderHandle base, const std::string& path, TListing* listing, const TFolderLineage& lineage = {});

// True when the name denotes an existing file system object that is not a directory. A name
// whose facts the system could not give counts as not existing.
bool IsExistingFile(const std::string& name);

// The size in bytes of the named file; -1 when it is missing or its facts could not be read,
// which callers must never take for a size.
int64_t FileSizeOf(const std::string& name);

// For a name IsExistingFile found: true when the file is there only under another letter case,
// so that the playlist breaks where names are compared byte for byte. Where the system compares
// them so (POSIX), the name as written is missing; elsewhere (Windows) a part of it is listed
// under another spelling (also the short 8.3 form of a long name). False when the system could
// not tell, and for a name with wildcards.
bool FoundUnderOtherCase(const std::string& name);

// Forgets the facts remembered from the last query.
void ForgetFileFacts();
