#include "namedistance.h"

#include <algorithm>
#include <cstdlib>

int EditDistanceWithin(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int most) {
    const int far = most + 1;
    int lengthA = static_cast<int>(a.size()), lengthB = static_cast<int>(b.size());
    if (std::abs(lengthA - lengthB) > most) return far;
    // Three rows of the table: the one before the previous is what a swap looks back to.
    static std::vector<int> before, previous, current;
    before.assign(lengthB + 1, far);
    previous.resize(lengthB + 1);
    current.resize(lengthB + 1);
    for (int j = 0; j <= lengthB; ++j) previous[j] = std::min(j, far);
    for (int i = 1; i <= lengthA; ++i) {
        current[0] = std::min(i, far);
        int rowLeast = current[0];
        for (int j = 1; j <= lengthB; ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) best = std::min(best, before[j - 2] + 1);
            current[j] = std::min(best, far);
            rowLeast = std::min(rowLeast, current[j]);
        }
        // Every later cell grows from this row: once all of it is past `most`, so is the end.
        if (rowLeast > most) return far;
        before.swap(previous);
        previous.swap(current);
    }
    return previous[lengthB];
}
