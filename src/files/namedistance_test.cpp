// The edit distance of typing mistakes, and its bound.
#include "namedistance.h"

#include "foldedtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
        {"flight", "fligth", 2, 1},  // two neighbours swapped: one edit
        {"flight", "flihgt", 2, 1},
        {"flight", "flght", 2, 1},    // one left out
        {"flight", "fllight", 2, 1},  // one doubled
        {"flight", "flyght", 2, 1},   // one replaced
        {"flight", "lfihgt", 2, 2},   // two swaps
        {"flight", "fihglt", 2, 3},   // no swap of letters apart: more than two
        {"ca", "abc", 3, 3},          // restricted: the swapped pair is not edited again
        {"abc", "ca", 3, 3},
        {"flight", "fl", 2, 3},  // four left out: far by length alone
        {"", "ab", 2, 2},
        {"ab", "", 1, 2},
        {"", "", 0, 0},
        {"space_flight", "spaceflihgt", 2, 2},
        {"space_flight", "spaceflihgt", 1, 2},  // over the bound: Most + 1
        {"aaaaaaaaaa", "bbbbbbbbbb", 2, 3},     // stopped early, still Most + 1
    };
    TEditRows rows;  // one for every count, as a search keeps it
    for (const TDistanceCase& c : cases) {
        EXPECT_EQ(EditDistanceWithin(rows, Points(c.A), Points(c.B), c.Most), c.Distance) << c.A << " / " << c.B;
        EXPECT_EQ(EditDistanceWithin(rows, Points(c.B), Points(c.A), c.Most), c.Distance) << c.B << " / " << c.A;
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
    TEditRows rows;
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint32_t> a(next(9)), b;
        for (uint32_t& c : a) c = 'a' + next(3);
        b = a;
        for (uint32_t edits = next(4); edits > 0; --edits) {
            size_t at = b.empty() ? 0 : next(static_cast<uint32_t>(b.size()));
            switch (next(4)) {
            case 0: b.insert(b.begin() + static_cast<long>(at), 'a' + next(3)); break;
            case 1:
                if (!b.empty()) b.erase(b.begin() + static_cast<long>(at));
                break;
            case 2:
                if (!b.empty()) b[at] = 'a' + next(3);
                break;
            default:
                if (at + 1 < b.size()) std::swap(b[at], b[at + 1]);
                break;
            }
        }
        int most = static_cast<int>(next(4));
        int full = FullDistance(a, b);
        ASSERT_EQ(EditDistanceWithin(rows, a, b, most), std::min(full, most + 1))
            << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end()) << " within " << most;
    }
}

// The outline rules names out before the count: it must never rule out a name within the
// bound, whatever the letters' case and script, and it must rule out the plainly far ones.
TEST(NameDistance, TheOutlineRulesOutOnlyNamesBeyondTheBound) {
    struct TOutlineCase {
        const char* A;
        const char* B;
        int Most;
        bool Ruled;  // ruled out by the outlines alone
    };
    const TOutlineCase cases[] = {
        {"Space_Flight.pt3", "space_fligth.PT3", 2, false},  // case and a swap: no class differs
        {"Space_Flight.pt3", "Space_Fight.pt3", 1, false},   // one left out
        {"Space_Flight.pt3", "Space_Flight_2.pt3", 2, false},
        {"Space_Flight.pt3", "Space_Flight_12.pt3", 2, true},  // three longer: the count tells
        {"\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.pt3", "\xD0\xBF\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.pt3", 1, false},
        {"Pixel Pulse_3.fxm", "Ninja Tango_3.fxm", 2, true},    // same length, letters far apart
        {"Space_Flight.pt3", "Space_Flight_123.pt3", 2, true},  // four more code points
        {"abcd.pt3", "wxyz.pt3", 2, true},
        {"\xFF\xFE.ay", "\xFF\xFD.ay", 1, false},  // undecodable bytes count one each
    };
    std::vector<uint32_t> a, b;
    TEditRows rows;
    for (const TOutlineCase& c : cases) {
        FoldedCodePoints(c.A, std::strlen(c.A), a);
        FoldedCodePoints(c.B, std::strlen(c.B), b);
        bool may = MayBeWithin(FoldedOutline(c.A, std::strlen(c.A)), FoldedOutline(c.B, std::strlen(c.B)), c.Most);
        EXPECT_EQ(may, !c.Ruled) << c.A << " / " << c.B;
        EXPECT_EQ(MayBeWithinText(FoldedOutline(c.A, std::strlen(c.A)), c.B, std::strlen(c.B), c.Most), may) << c.A;
        if (!may) {
            EXPECT_GT(EditDistanceWithin(rows, a, b, c.Most), c.Most) << c.A << " / " << c.B;
        }
    }
    // Random names over letters of both cases, digits, punctuation and two-byte letters.
    const char* const pieces[] = {"a", "B", "b",        "A",        "7",        "_",
                                  " ", ".", "\xD0\x9F", "\xD0\xBF", "\xC3\xA9", "\xC3\x89"};
    uint32_t seed = 777;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    int ruled = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<size_t> x(next(10));
        for (size_t& piece : x) piece = next(12);
        std::vector<size_t> y = x;
        for (uint32_t edits = next(5); edits > 0; --edits) {
            size_t at = y.empty() ? 0 : next(static_cast<uint32_t>(y.size()));
            switch (next(4)) {
            case 0: y.insert(y.begin() + static_cast<long>(at), next(12)); break;
            case 1:
                if (!y.empty()) y.erase(y.begin() + static_cast<long>(at));
                break;
            case 2:
                if (!y.empty()) y[at] = next(12);
                break;
            default:
                if (at + 1 < y.size()) std::swap(y[at], y[at + 1]);
                break;
            }
        }
        std::string textX, textY;
        for (size_t piece : x) textX += pieces[piece];
        for (size_t piece : y) textY += pieces[piece];
        int most = static_cast<int>(next(3));
        FoldedCodePoints(textX.data(), textX.size(), a);
        FoldedCodePoints(textY.data(), textY.size(), b);
        TNameOutline outlineX = FoldedOutline(textX.data(), textX.size());
        bool may = MayBeWithin(outlineX, FoldedOutline(textY.data(), textY.size()), most);
        ASSERT_EQ(MayBeWithinText(outlineX, textY.data(), textY.size(), most), may) << textX << " / " << textY;
        if (!may) ++ruled;
        ASSERT_TRUE(may || EditDistanceWithin(rows, a, b, most) > most)
            << textX << " / " << textY << " within " << most;
    }
    EXPECT_GT(ruled, 1000);  // the filter does rule names out
}

}  // namespace
