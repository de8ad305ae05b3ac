// Name masks: a table of the cases that decide a match, the step bound on masks that made the
// old recursive matcher take seconds, and agreement with the slow reference on random inputs.
#include "masks.h"

#include "../../fuzz/mask_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

std::string Shown(const std::string& text) {
    return testing::PrintToString(text);
}

std::string Letters(size_t count, const std::string& letter) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += letter;
    return text;
}

// Anything longer is left out of the reference: its time grows with the stars' product.
const size_t ReferenceLimit = 24;

struct TMaskCase {
    std::string Name;
    std::string Mask;
    bool Matches;
};

const TMaskCase MaskCases[] = {
    {"", "", true},
    {"a", "", false},  // an empty mask takes only the empty name
    {"", "*", true},
    {"", "***", true},
    {"", "?", false},  // '?' needs a character
    {"", "*.*", true},
    {"abc", "***", true},
    {"abc", "*.*", true},    // "*.*" is every name, a dotless one too
    {"abc", "*.**", false},  // ...but only exactly "*.*": here the dot is needed
    {"abc", "*.", false},
    {"name.", "*.", true},
    {"abc", "a?c", true},
    {"ac", "a?c", false},    // '?' is exactly one, never none
    {"abc", "abc?", false},  // a trailing '?' past the name's end
    {"abcd", "abc?", true},
    {"abc", "a**c", true},  // consecutive stars are one
    {"abc", "a***b***c", true},
    {"ab", "abc", false},  // the mask is longer than the name
    {"ab", "ab*", true},
    {"ab", "ab*?", false},
    {"a.b.m3u", "*.m3u", true},  // a dot inside the name is an ordinary byte
    {"a.b.m3u", "*.b.*", true},
    {"ab.m3u", "*.b.*", false},
    {"a.b.m3u", "?.?.m3u", true},
    // ASCII letters fold, nothing else does.
    {"ABC", "abc", true},
    {"abc", "A?C", true},
    {"{", "[", false},  // 0x7B and 0x5B differ by the case bit, but are no letters
    {"`", "@", false},
    {"\xC3\x89", "\xC3\xA9", false},  // 'É' is not 'é'
    {"\xC3\x89", "?", true},
    // '?' takes one whole UTF-8 character.
    {"\xC3\xA9", "?", true},  // 2 bytes
    {"\xC3\xA9", "??", false},
    {"\xE2\x82\xAC", "?", true},  // 3 bytes
    {"\xE2\x82\xAC", "??", false},
    {"\xF0\x9F\x98\x80", "?", true},  // 4 bytes
    {"x\xF0\x9F\x98\x80y", "x?y", true},
    {"x\xF0\x9F\x98\x80y", "x??y", false},
    {"\xC3\xA9\xE2\x82\xAC", "??", true},
    // Broken UTF-8: '?' still takes a byte and the continuation bytes after it.
    {"\xA9", "?", true},      // a stray continuation byte
    {"\xA9\xA9", "?", true},  // ...and a run of them is one character
    {"\xA9\xA9", "??", false},
    {"\xC3", "?", true},  // a lead byte with nothing after it
    {"\xC3"
     "a",
     "??", true},                 // a lead byte whose next byte is no continuation
    {"\xC3\xA9", "\xC3?", true},  // after a literal lead byte, '?' takes the rest
    // A star stops on any byte, also inside a character.
    {"\xC3\xA9", "*\xA9", true},
    {"\xC3\xA9", "*??", false},
    {"\xC3\xA9"
     "a",
     "*?a", true},
    // The masks that backtracked without end.
    {Letters(250, "a") + ".m3u", "*a*a*a*a*.m3u", true},
    {Letters(250, "a"), "*a*a*a*a*.m3u", false},
    {Letters(250, "a") + ".M3U", "*A*a*A*a*.m3u", true},
    {Letters(250, "a"), "*a*a*a*a*a*a*a*a*b", false},
    {Letters(250, "a"), "*aaaaaaaab", false},
    {Letters(120, "\xC3\xA9"), "*\xC3\xA9*?*\xC3\xA9*x", false},
    {Letters(120, "\xC3\xA9") + "x", "*\xC3\xA9*?*\xC3\xA9*x", true},
};

TEST(Masks, MatchTheWindowsWay) {
    for (const TMaskCase& c : MaskCases) {
        EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Matches) << Shown(c.Name) << " against " << Shown(c.Mask);
        // The table states today's results: the reference must agree with every short row.
        if (c.Name.size() <= ReferenceLimit) {
            EXPECT_EQ(ReferenceMatchesMask(c.Name, c.Mask), c.Matches)
                << "reference: " << Shown(c.Name) << " against " << Shown(c.Mask);
        }
    }
}

TEST(Masks, StepsStayWithinNameTimesMask) {
    struct TStepCase {
        std::string Name;
        std::string Mask;
    };
    const TStepCase cases[] = {
        {Letters(250, "a") + ".m3u", "*a*a*a*a*.m3u"},
        {Letters(250, "a"), "*a*a*a*a*.m3u"},
        {Letters(250, "a"), "*a*a*a*a*a*a*a*a*a*a*a*a*b"},
        {Letters(250, "a"), "*aaaaaaaaaaaaaaab"},  // the greedy matcher's own worst shape
        {Letters(250, "a"), "*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?x"},
        {Letters(120, "\xE2\x82\xAC"), "*\xE2\x82\xAC*?*?*\xE2\x82\xAC*x"},
        {Letters(20000, "a"), "*a*a*a*a*a*a*a*a*.m3u"},
    };
    for (const TStepCase& c : cases) {
        size_t steps = 0;
        MatchesMask(c.Name, c.Mask, steps);
        EXPECT_LE(steps, (c.Name.size() + 1) * (c.Mask.size() + 1)) << Shown(c.Mask);
    }
    // Where each star is followed by one letter, a failed place costs one step: linear.
    size_t steps = 0;
    EXPECT_FALSE(MatchesMask(Letters(20000, "a"), "*a*a*a*a*a*a*a*a*.m3u", steps));
    EXPECT_LE(steps, 3 * 20000u);
}

TEST(Masks, AgreeWithTheReferenceOnRandomInputs) {
    // Pieces rather than bytes, so that whole and broken characters both come up often.
    const char* const pieces[] = {"a", "A", "b", ".", "[", "{", "\xC3\xA9", "\xC3\x89", "\xC3", "\xA9", "\xE2\x82\xAC"};
    const uint32_t pieceCount = sizeof pieces / sizeof pieces[0];
    std::mt19937 random(20240611);
    int matches = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string name;
        std::string mask;
        const uint32_t length = random() % 13;
        // Half the masks are drawn freely; the others are the name with some pieces turned
        // into wildcards, stars put in or pieces left out, so that matches are common too.
        const bool derived = random() % 2 == 0;
        while (name.size() < length) {
            const char* piece = pieces[random() % pieceCount];
            name += piece;
            switch (derived ? random() % 8 : 8 + random() % 6) {
            case 0: mask += '?'; break;
            case 1: mask += '*'; break;
            case 2: mask += std::string("*") + piece; break;
            case 3: break;
            case 4:
                mask += piece;
                mask += piece;
                break;
            case 8: mask += '*'; break;
            case 9: mask += '?'; break;
            case 10:
                mask += pieces[random() % pieceCount];
                mask += '*';
                break;
            case 11:
            case 12:
            case 13: mask += pieces[random() % pieceCount]; break;
            default: mask += piece; break;
            }
        }
        if (mask.size() > 12) mask.resize(12);
        size_t steps = 0;
        const bool matched = MatchesMask(name, mask, steps);
        ASSERT_EQ(matched, ReferenceMatchesMask(name, mask)) << Shown(name) << " against " << Shown(mask);
        EXPECT_LE(steps, (name.size() + 1) * (mask.size() + 1)) << Shown(name) << " against " << Shown(mask);
        matches += matched;
    }
    // Both outcomes must come up often, or the comparison says little.
    EXPECT_GT(matches, 1000);
    EXPECT_LT(matches, 4000);
}

}  // namespace
