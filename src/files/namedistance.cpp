#include "namedistance.h"

#include <algorithm>
#include <cstdlib>

int EditDistanceWithin(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int most) {
    const int far = most + 1;
    int lengthA = static_cast<int>(a.size()), lengthB = static_cast<int>(b.size());
    if (std::abs(lengthA - lengthB) > most) return far;
    // Three rows of the table: the one before the previous is what a swap looks back to. Only
    // the band of cells within `most` of the diagonal can stay within `most`. The band moves
    // right row by row, so the cells right of it are still `far`; the one left of it, which
    // holds an older row's value, is set again.
    static std::vector<int> before, previous, current;
    before.assign(lengthB + 2, far);
    previous.assign(lengthB + 2, far);
    current.assign(lengthB + 2, far);
    for (int j = 0; j <= std::min(lengthB, most); ++j) previous[j] = j;
    for (int i = 1; i <= lengthA; ++i) {
        int low = std::max(1, i - most), high = std::min(lengthB, i + most);
        current[low - 1] = low == 1 ? std::min(i, far) : far;
        int rowLeast = current[low - 1];
        for (int j = low; j <= high; ++j) {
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
