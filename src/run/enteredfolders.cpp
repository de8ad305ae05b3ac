#include "enteredfolders.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A sorted vector and a short sorted tail merged into it now and then: a lookup is two
// searches by halves, an insertion moves at most the tail.
template <typename T>
struct TSortedSet {
    std::vector<T> Merged;
    std::vector<T> Pending;
};

const size_t MostPending = 256;

template <typename T>
bool InsertOnce(TSortedSet<T>& set, const T& value) {
    if (std::binary_search(set.Merged.begin(), set.Merged.end(), value)) return false;
    auto at = std::lower_bound(set.Pending.begin(), set.Pending.end(), value);
    if (at != set.Pending.end() && *at == value) return false;
    set.Pending.insert(at, value);
    if (set.Pending.size() >= MostPending) {
        size_t before = set.Merged.size();
        set.Merged.insert(set.Merged.end(), set.Pending.begin(), set.Pending.end());
        std::inplace_merge(set.Merged.begin(), set.Merged.begin() + static_cast<std::ptrdiff_t>(before),
                           set.Merged.end());
        set.Pending.clear();
    }
    return true;
}

struct TVolumeFolders {
    uint64_t Volume = 0;
    TSortedSet<uint64_t> Narrow;                     // identities whose high half is 0
    TSortedSet<std::pair<uint64_t, uint64_t>> Wide;  // the others, high half first
};

}  // namespace

struct TEnteredFolders::TState {
    std::vector<TVolumeFolders> Volumes;  // one per volume met: a walk crosses few of them
};

TEnteredFolders::TEnteredFolders() : State(std::make_unique<TState>()) {}

TEnteredFolders::~TEnteredFolders() = default;

bool EnterFolderOnce(TEnteredFolders& entered, const TNodeId& id) {
    std::vector<TVolumeFolders>& Volumes = entered.State->Volumes;
    auto volume = std::find_if(Volumes.begin(), Volumes.end(),
                               [&](const TVolumeFolders& known) { return known.Volume == id.Volume; });
    if (volume == Volumes.end()) {
        Volumes.emplace_back();
        volume = Volumes.end() - 1;
        volume->Volume = id.Volume;
    }
    if (id.NodeHigh == 0) return InsertOnce(volume->Narrow, id.Node);
    return InsertOnce(volume->Wide, std::make_pair(id.NodeHigh, id.Node));
}
