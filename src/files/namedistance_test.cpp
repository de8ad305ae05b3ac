// The edit distance of typing mistakes, and its bound.
#include "namedistance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint32_t> Points(const std::string& text) {
    return std::vector<uint32_t>(text.begin(), text.end());
}

struct TDistanceCase {
    const char* A;
    const char* B;
    int Most;
    int Distance;  // Most + 1: further than Most
};

TEST(NameDistance, EditsAreCountedUpToTheBound) {
    const TDistanceCase cases[] = {
        {"flight", "flight", 2, 0},
        {"flight", "fligth", 2, 1},     // two neighbours swapped: one edit
        {"flight", "flihgt", 2, 1},
        {"flight", "flght", 2, 1},      // one left out
        {"flight", "fllight", 2, 1},    // one doubled
        {"flight", "flyght", 2, 1},     // one replaced
        {"flight", "lfihgt", 2, 2},     // two swaps
        {"flight", "fihglt", 2, 3},     // no swap of letters apart: more than two
        {"ca", "abc", 3, 3},            // restricted: the swapped pair is not edited again
        {"abc", "ca", 3, 3},
        {"flight", "fl", 2, 3},         // four left out: far by length alone
        {"", "ab", 2, 2},
        {"ab", "", 1, 2},
        {"", "", 0, 0},
        {"space_flight", "spaceflihgt", 2, 2},
        {"space_flight", "spaceflihgt", 1, 2},  // over the bound: Most + 1
        {"aaaaaaaaaa", "bbbbbbbbbb", 2, 3},     // stopped early, still Most + 1
    };
    for (const TDistanceCase& c : cases) {
        EXPECT_EQ(EditDistanceWithin(Points(c.A), Points(c.B), c.Most), c.Distance) << c.A << " / " << c.B;
        EXPECT_EQ(EditDistanceWithin(Points(c.B), Points(c.A), c.Most), c.Distance) << c.B << " / " << c.A;
    }
}

}  // namespace
