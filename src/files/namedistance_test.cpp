// The edit distance of typing mistakes, and its bound.
#include "namedistance.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The whole table, without band or early end: what the bounded count must agree with.
int FullDistance(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

TEST(NameDistance, TheBandAgreesWithTheWholeTable) {
    // Names of three letters' alphabet, so that swaps and near misses are frequent.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint32_t> a(next(9)), b;
        for (uint32_t& c : a) c = 'a' + next(3);
        b = a;
        for (uint32_t edits = next(4); edits > 0; --edits) {
            size_t at = b.empty() ? 0 : next(static_cast<uint32_t>(b.size()));
            switch (next(4)) {
            case 0: b.insert(b.begin() + static_cast<long>(at), 'a' + next(3)); break;
            case 1: if (!b.empty()) b.erase(b.begin() + static_cast<long>(at)); break;
            case 2: if (!b.empty()) b[at] = 'a' + next(3); break;
            default: if (at + 1 < b.size()) std::swap(b[at], b[at + 1]); break;
            }
        }
        int most = static_cast<int>(next(4));
        int full = FullDistance(a, b);
        ASSERT_EQ(EditDistanceWithin(a, b, most), std::min(full, most + 1))
            << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end()) << " within " << most;
    }
}

}  // namespace
