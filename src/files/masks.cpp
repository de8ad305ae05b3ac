#include "masks.h"

namespace {

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

size_t CharacterLength(const std::string& s, size_t at) {
    size_t length = 1;
    while (at + length < s.size() && (static_cast<unsigned char>(s[at + length]) & 0xC0) == 0x80) ++length;
    return length;
}

bool MatchesFrom(const std::string& name, size_t n, const std::string& mask, size_t m) {
    while (m < mask.size()) {
        char c = mask[m];
        if (c == '*') {
            while (m < mask.size() && mask[m] == '*') ++m;
            if (m == mask.size()) return true;
            for (size_t at = n; at <= name.size(); ++at)
                if (MatchesFrom(name, at, mask, m)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        if (c == '?') {
            n += CharacterLength(name, n);
        } else {
            if (UpperAscii(c) != UpperAscii(name[n])) return false;
            ++n;
        }
        ++m;
    }
    return n == name.size();
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
    return mask == "*.*" || mask == "*" || MatchesFrom(name, 0, mask, 0);
}
