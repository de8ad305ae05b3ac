// The read-ahead's budget: what the workers may take of the process's limits, which leave the
// check its share first, so that no call of the check fails for what a worker holds.
#include "readahead.h"

#include <gtest/gtest.h>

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
