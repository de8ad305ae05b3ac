// The folders a walk has entered, by identity: a link back to one of them is not followed
// again. A walk over 200,000 folders remembers them all, so they are kept compactly: about 8
// bytes a folder where the identity is a volume and a 64-bit node (POSIX, NTFS), 16 where it
// is wider (ReFS), sorted, with no block per folder.
#pragma once

#include "../platform/platform.h"

#include <memory>

struct TEnteredFolders {
    TEnteredFolders();
    ~TEnteredFolders();
    TEnteredFolders(const TEnteredFolders&) = delete;
    TEnteredFolders& operator=(const TEnteredFolders&) = delete;
    struct TState;
    std::unique_ptr<TState> State;
};

// Remembers `id`; false when it was entered before.
bool EnterFolderOnce(TEnteredFolders& entered, const TNodeId& id);
