// The read-ahead: its budget, what the workers may take of the process's limits, which leave
// the check its share first, so that no call of the check fails for what a worker holds; and
// the folders its workers list on the disk and hand over.
#include "readahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const uint64_t MiB = uint64_t{1} << 20;

TEST(ReadAheadBudget, LeavesTheCheckItsShareOfTheLimits) {
    const size_t unbounded = 8 + MostFoldersAhead;  // a descriptor each, and the folders ahead
    const struct {
        TProcessLimits Limits;
        size_t Workers;  // asked for
        TAheadBudget Budget;
    } cases[] = {
        // No limit: every worker, the descriptors they can use, the bytes ahead at most.
        {{0, 3, 0, 0}, 8, {8, unbounded, MostBytesAhead}},
        {{1024, 3, 0, 0}, 8, {8, unbounded, MostBytesAhead}},
        // "ulimit -n 8": nothing beside the check's share, so no worker at all.
        {{8, 3, 0, 0}, 64, {}},
        {{3 + DescriptorsForTheCheck, 3, 0, 0}, 8, {}},
        // A few descriptors beside it: no more workers than descriptors.
        {{3 + DescriptorsForTheCheck + 3, 3, 0, 0}, 8, {3, 3, MostBytesAhead}},
        {{64, 10, 0, 0}, 64, {22, 22, MostBytesAhead}},
        // "ulimit -v 24576" with 8 MiB in use: the check keeps 16 MiB, the workers the rest,
        // half of it for themselves and half for what they read.
        {{0, 3, 24 * MiB, 8 * MiB}, 64, {}},
        {{0, 3, 26 * MiB, 8 * MiB}, 64, {2, 64 + MostFoldersAhead, MiB}},
        // Half of what is free stays the check's once that is more than 16 MiB.
        {{0, 3, 72 * MiB, 8 * MiB}, 8, {8, unbounded, MostBytesAhead}},
        {{0, 3, 48 * MiB, 8 * MiB}, 64, {20, 64 + MostFoldersAhead, MostBytesAhead}},
        // Where the use is unknown, the check's share is too: no worker.
        {{0, 3, 1024 * MiB, 0}, 8, {}},
        // Both limits: the tighter decides.
        {{8, 3, 1024 * MiB, 8 * MiB}, 8, {}},
    };
    for (size_t row = 0; row < std::size(cases); ++row) {
        const TAheadBudget budget = AheadBudgetOf(cases[row].Limits, cases[row].Workers);
        EXPECT_EQ(budget.Workers, cases[row].Budget.Workers) << "row " << row;
        EXPECT_EQ(budget.Descriptors, cases[row].Budget.Descriptors) << "row " << row;
        EXPECT_EQ(budget.Bytes, cases[row].Budget.Bytes) << "row " << row;
    }
}

}  // namespace

// Folders listed by the workers on the disk: handed over open, with their entries, kept ahead
// of the walk, and every descriptor let go once the walk has left them or the read-ahead stops.
bool IsM3u(const std::string& name, bool) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".m3u") == 0;
}

std::string MakeTree() {
    std::string root =
        (std::filesystem::temp_directory_path() /
         ("qpxlint-ahead-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
            .string();
    for (const char* folder : {"/a", "/b", "/c/d/e"}) std::filesystem::create_directories(root + folder);
    for (const char* file : {"/a/x.m3u", "/a/t.pt3", "/c/d/y.m3u"}) std::ofstream(root + file) << "t.pt3\n";
    // A folder listed in the tick it changed is never kept: the ticks of a fine clock pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return root;
}

// Polls until the folder at `path` is among the kept listings, at most a few seconds.
TListing* WaitUntilKept(TReadAhead& ahead, TKeptListings& store, const std::string& path) {
    TFolderHandle folder = FromWorkingFolder;
    TNodeFacts facts;
    if (PlatformOpenFolder(FromWorkingFolder, path, folder).Outcome != OcOk) return nullptr;
    TStatus status = PlatformFolderFacts(folder, facts);
    PlatformCloseFolder(folder);
    if (status.Outcome != OcOk) return nullptr;
    for (int wait = 0; wait < 5000; ++wait) {
        KeepFoldersAhead(ahead, store);
        if (TListing* kept = KeptListing(store, facts.Id, TFolderStamp{facts.Modified, facts.Changed})) return kept;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

TEST(ReadAhead, HandsOverWhatItListsAndLetsGoOfTheRest) {
    const std::string root = MakeTree();
    TProcessLimits before;
    PlatformProcessLimits(before);
    {
        TReadAhead ahead;
        if (StartReadAhead(ahead, 4, "*.*", IsM3u, false) == 0) GTEST_SKIP() << "no thread starts here";
        std::vector<TAheadWork> work;
        for (const char* folder : {"/a", "/b", "/c"}) work.push_back(TAheadWork{AkFolder, 2, root + folder});
        ReadAhead(ahead, work);
        EXPECT_TRUE(work.empty());
        TKeptListings store;
        // Listed and kept ahead, "c/d" too, which the walk never asked for.
        TListing* a = WaitUntilKept(ahead, store, root + "/a");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(ListingSize(*a), 2u);
        EXPECT_STREQ(ListedName(*a, 0), "t.pt3");
        EXPECT_STREQ(ListedName(*a, 1), "x.m3u");
        EXPECT_NE(WaitUntilKept(ahead, store, root + "/c/d"), nullptr);
        // Taken once, open, with the first playlist it reads through.
        TFolderAhead taken;
        ASSERT_TRUE(TakeFolderAhead(ahead, root + "/a", taken));
        TNodeFacts facts;
        EXPECT_EQ(PlatformFolderFacts(taken.Handle, facts).Outcome, OcOk);
        EXPECT_TRUE(facts.Id == a->Id);
        EXPECT_TRUE(taken.Kept);
        ASSERT_EQ(taken.ReadWithItCount, 1u);
        EXPECT_EQ(taken.ReadWithIt[0], "x.m3u");
        TFolderAhead again;
        EXPECT_FALSE(TakeFolderAhead(ahead, root + "/a", again));
        PlatformCloseFolder(taken.Handle);
        // The walk leaves "c": what was listed under it goes, "b" stays until the end.
        DropReadAheadUnder(ahead, root + "/c/");
        TFolderAhead dropped;
        EXPECT_FALSE(TakeFolderAhead(ahead, root + "/c/d", dropped));
    }
    TProcessLimits after;
    PlatformProcessLimits(after);
    EXPECT_EQ(after.DescriptorsInUse, before.DescriptorsInUse);
    std::filesystem::remove_all(root);
}
