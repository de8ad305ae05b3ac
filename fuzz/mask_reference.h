// The slow, obvious mask matcher that MatchesMask (src/files/masks.h) must agree with, for the
// unit tests and the mask fuzz target only: every star tries every later byte in turn, by
// recursion. Exponential in the number of stars; keep its inputs small.
#pragma once

#include <cstddef>
#include <string>

inline char ReferenceUpper(char c) {
    return static_cast<char>(c - ((static_cast<unsigned char>(c - 'a') < 26) << 5));
}

// The byte at `at` and the UTF-8 continuation bytes after it.
inline size_t ReferenceCharacterLength(const std::string& s, size_t at) {
    size_t length = 1;
    while (at + length < s.size() && (static_cast<unsigned char>(s[at + length]) & 0xC0) == 0x80) ++length;
    return length;
}

inline bool ReferenceMatchesFrom(const std::string& name, size_t n, const std::string& mask, size_t m) {
    while (m < mask.size()) {
        char c = mask[m];
        if (c == '*') {
            while (m < mask.size() && mask[m] == '*') ++m;
            if (m == mask.size()) return true;
            for (size_t at = n; at <= name.size(); ++at)
                if (ReferenceMatchesFrom(name, at, mask, m)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        if (c == '?') {
            n += ReferenceCharacterLength(name, n);
        } else {
            if (ReferenceUpper(c) != ReferenceUpper(name[n])) return false;
            ++n;
        }
        ++m;
    }
    return n == name.size();
}

inline bool ReferenceMatchesMask(const std::string& name, const std::string& mask) {
    return mask == "*.*" || mask == "*" || ReferenceMatchesFrom(name, 0, mask, 0);
}
