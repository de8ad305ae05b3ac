// Wildcard matching with one backtrack point. Between two stars the mask is deterministic: a
// letter takes one byte, '?' takes a byte with its continuation bytes. Where such a run ends
// never moves back when it starts later (the end of a character only grows with its start),
// and everything after a star can absorb any amount, so the earliest place a run fits is as
// good as any later one: once the next star is reached, earlier stars are never retried.
#include "masks.h"

#include "asciitext.h"
#include "utf8text.h"

namespace {

// Where the character at `at` ends: past the byte and the continuation bytes after it, even
// when the byte itself is one (a star may stop inside a character).
size_t CharacterEnd(const std::string& s, size_t at) {
    size_t end = at + 1;
    while (end < s.size() && IsUtf8Continuation(s[end])) ++end;
    return end;
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask, size_t& steps) {
    steps = 0;
    if (mask == "*" || mask == "*.*") return true;
    size_t n = 0;
    size_t m = 0;
    bool starred = false;
    size_t retryMask = 0;  // the mask just after the last star
    size_t retryName = 0;  // where that star's run last stopped
    for (;;) {
        ++steps;
        if (m < mask.size() && mask[m] == '*') {
            while (m < mask.size() && mask[m] == '*') ++m;
            if (m == mask.size()) return true;
            starred = true;
            retryMask = m;
            retryName = n;
            continue;
        }
        if (m == mask.size()) {
            if (n == name.size()) return true;
        } else if (n < name.size()) {
            if (mask[m] == '?') {
                n = CharacterEnd(name, n);
                ++m;
                continue;
            }
            if (UpperAscii(mask[m]) == UpperAscii(name[n])) {
                ++n;
                ++m;
                continue;
            }
        } else {
            // The name ran out before the mask: starting the run later only ends it later.
            return false;
        }
        if (!starred || retryName == name.size()) return false;
        ++retryName;
        n = retryName;
        m = retryMask;
    }
}

bool MatchesMask(const std::string& name, const std::string& mask) {
    size_t steps = 0;
    return MatchesMask(name, mask, steps);
}
