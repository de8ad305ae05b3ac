// The hints of the entry's folder through the typo index, against every name of the folder
// judged one by one: generated folders whose names lie close together, and entries a few
// mistakes of each kind away from them.
#include "folderhints.h"

#include "../files/foldedtext.h"
#include "../files/listings.h"
#include "../files/namedistance.h"
#include "../files/typoindex.h"
#include "../platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// splitmix64: the same names on every compiler and library.
struct TRandom {
    uint64_t State;
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t Below(size_t bound) { return static_cast<size_t>(Next() % bound); }
};

// Code points, and bytes that are not UTF-8, from a few letters, so that a folder's names lie
// within an edit or two of each other: letters of either case in and beyond ASCII, the long s
// and the micro sign (which fold to other letters), final sigma, and two bytes that are not
// UTF-8.
const char* const Units[] = {"a",        "b",        "c",        "A",        "B",        "1",        "_",
                             " ",        "\xC3\xA9", "\xC3\x89", "\xD0\xB6", "\xD0\x96", "\xCF\x83", "\xCF\x82",
                             "\xCE\xA3", "\xC5\xBF", "s",        "\xC2\xB5", "\xCE\xBC", "\xFF",     "\xC3"};
const size_t UnitCount = sizeof Units / sizeof Units[0];

// The other case of a unit, where it has one.
std::string OtherCase(const std::string& unit) {
    const std::pair<const char*, const char*> pairs[] = {{"a", "A"},
                                                         {"b", "B"},
                                                         {"c", "C"},
                                                         {"s", "S"},
                                                         {"\xC3\xA9", "\xC3\x89"},
                                                         {"\xD0\xB6", "\xD0\x96"},
                                                         {"\xCF\x83", "\xCE\xA3"}};
    for (const auto& [small, capital] : pairs) {
        if (unit == small) return capital;
        if (unit == capital) return small;
    }
    return unit;
}

const char* const Extensions[] = {".pt3", ".PT3", ".ay", ".psg", ".Stc", ".txt", "", ".", ".x.pt3"};
const size_t ExtensionCount = sizeof Extensions / sizeof Extensions[0];

struct TName {
    std::vector<std::string> Stem;  // units
    std::string Extension;
};

std::string Text(const TName& name) {
    std::string text;
    for (const std::string& unit : name.Stem) text += unit;
    return text + name.Extension;
}

TName RandomName(TRandom& random) {
    TName name;
    // Stems of 2 to 11 units: no typo below four letters, one edit to seven, two from eight.
    size_t units = 2 + random.Below(10);
    for (size_t k = 0; k < units; ++k) name.Stem.push_back(Units[random.Below(UnitCount)]);
    name.Extension = Extensions[random.Below(ExtensionCount)];
    return name;
}

// One mistake of each kind: a unit added, dropped, replaced, two swapped, one in the other
// case, another extension.
void Mistype(TRandom& random, TName& name) {
    std::vector<std::string>& stem = name.Stem;
    size_t at = random.Below(stem.size());
    switch (random.Below(6)) {
    case 0: stem.insert(stem.begin() + static_cast<std::ptrdiff_t>(at), Units[random.Below(UnitCount)]); break;
    case 1:
        if (stem.size() > 1) stem.erase(stem.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    case 2: stem[at] = Units[random.Below(UnitCount)]; break;
    case 3:
        if (at + 1 < stem.size()) std::swap(stem[at], stem[at + 1]);
        break;
    case 4: stem[at] = OtherCase(stem[at]); break;
    default: name.Extension = Extensions[random.Below(ExtensionCount)]; break;
    }
}

// A folder /f of about `count` generated names; some of them folders, some holding a
// backslash, which a playlist could not write.
std::vector<TName> MakeFolder(TRandom& random, size_t count) {
    FakeReset();
    FakeFolder("/f");
    std::vector<TName> names;
    std::set<std::string> taken;
    while (names.size() < count) {
        TName name = RandomName(random);
        // Neighbours of a name made before: names close to each other, as in a real folder.
        if (!names.empty() && random.Below(2) == 0) {
            name = names[random.Below(names.size())];
            for (size_t edits = 1 + random.Below(2); edits > 0; --edits) Mistype(random, name);
        }
        if (random.Below(40) == 0) name.Stem.insert(name.Stem.begin() + 1, "\\");
        std::string text = Text(name);
        if (!taken.insert(text).second) continue;
        if (random.Below(30) == 0) FakeFolder("/f/" + text);
        else FakeSizedFile("/f/" + text, 100);
        names.push_back(name);
    }
    return names;
}

std::unique_ptr<TListing> ListingOfF(TKeptListings& kept) {
    TFolderHandle folder = FromWorkingFolder;
    EXPECT_EQ(PlatformOpenFolder(FromWorkingFolder, "/f", folder).Outcome, OcOk);
    std::unique_ptr<TListing> listing;
    EXPECT_EQ(ReadListing(kept, folder, "*", listing).Outcome, OcOk);
    PlatformCloseFolder(folder);
    return listing;
}

using THintRow = std::tuple<size_t, int, int>;  // place, kind, edits

// The plain search: every name of the folder judged.
std::vector<THintRow> EveryNameJudged(const TListing& listing, const TFolderQuery& query) {
    TFolderHintWork work;
    std::vector<THintRow> rows;
    TFolderHint hint{};
    for (size_t at = 0; at < ListingSize(listing); ++at)
        if (JudgeListedName(query, work, listing, at, hint)) rows.emplace_back(hint.At, hint.Kind, hint.Distance);
    return rows;
}

std::vector<THintRow> Indexed(TFolderHintIndexes& indexes, const TListing& listing, const TFolderQuery& query) {
    std::vector<TFolderHint> hints;
    FindFolderHints(indexes, listing, query, hints);
    std::vector<THintRow> rows;
    for (const TFolderHint& hint : hints) rows.emplace_back(hint.At, hint.Kind, hint.Distance);
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(FolderHints, TheIndexFindsWhatJudgingEveryNameFinds) {
    const uint64_t seeds[] = {1, 2, 3, 17, 99, 2024, 65537, 123456789};
    // What the entries met over all seeds: every kind of hint, and typos of one and two edits.
    size_t found[3] = {}, byEdits[3] = {};
    for (uint64_t seed : seeds) {
        TRandom random{seed};
        std::vector<TName> names = MakeFolder(random, 400);
        TKeptListings kept;
        std::unique_ptr<TListing> listing = ListingOfF(kept);
        TFolderHintIndexes indexes;
        for (int entry = 0; entry < 300; ++entry) {
            TName name = entry % 5 == 0 ? RandomName(random) : names[random.Below(names.size())];
            for (size_t edits = random.Below(3); edits > 0; --edits) Mistype(random, name);
            std::string text = Text(name);
            TFolderQuery query;
            MakeFolderQuery(text, query);
            std::vector<THintRow> expected = EveryNameJudged(*listing, query);
            ASSERT_EQ(Indexed(indexes, *listing, query), expected) << "seed " << seed << ", entry " << text;
            for (const auto& [at, kind, edits] : expected) {
                ++found[kind];
                ++byEdits[edits];
            }
        }
        ASSERT_EQ(indexes.Kept.size(), 1u) << "one index per listing";
        EXPECT_TRUE(indexes.Kept[0]->Made) << "every search after the first goes through it";
    }
    EXPECT_GT(found[FhCase], 0u);
    EXPECT_GT(found[FhExtension], 0u);
    EXPECT_GT(byEdits[1], 0u);
    EXPECT_GT(byEdits[2], 0u);
}

// The index alone, over every name: exactly the names within the edits EditDistanceWithin
// counts, and those of the same stem.
TEST(TypoIndex, GivesExactlyTheNamesWithinTheBound) {
    const uint64_t seeds[] = {5, 6, 7, 8};
    for (uint64_t seed : seeds) {
        TRandom random{seed};
        std::vector<TName> names = MakeFolder(random, 300);
        TKeptListings kept;
        std::unique_ptr<TListing> listing = ListingOfF(kept);
        std::vector<uint32_t> all(ListingSize(*listing));
        for (size_t at = 0; at < all.size(); ++at) all[at] = static_cast<uint32_t>(at);
        TTypoIndex index;
        BuildTypoIndex(
            *listing, [](const TListing&, size_t) { return true; }, index);
        TTypoSearch search;
        TEditRows rows;
        std::vector<uint32_t> whole, stem, listed;
        for (int entry = 0; entry < 200; ++entry) {
            TName name = entry % 3 == 0 ? RandomName(random) : names[random.Below(names.size())];
            for (size_t edits = random.Below(3); edits > 0; --edits) Mistype(random, name);
            for (int most = 0; most <= 3; ++most) {
                FoldedCodePoints(Text(name).data(), Text(name).size(), whole);
                std::string stemText = Text(TName{name.Stem, ""});
                FoldedCodePoints(stemText.data(), stemText.size(), stem);
                std::vector<uint32_t> expected;
                for (uint32_t at : all) {
                    FoldedCodePoints(ListedName(*listing, at), ListedLength(*listing, at), listed);
                    bool sameStem = listed.size() >= stem.size() &&
                                    std::equal(stem.begin(), stem.end(), listed.begin()) &&
                                    (listed.size() == stem.size() ||
                                     (listed[stem.size()] == '.' &&
                                      std::find(listed.begin() + static_cast<std::ptrdiff_t>(stem.size()) + 1,
                                                listed.end(), uint32_t{'.'}) == listed.end()));
                    if (sameStem || EditDistanceWithin(rows, whole, listed, most) <= most) expected.push_back(at);
                }
                std::vector<uint32_t> places;
                FindTypoCandidates(index, search, whole, stem, most, places);
                std::sort(places.begin(), places.end());
                ASSERT_EQ(places, expected) << "seed " << seed << ", " << most << " edits, entry " << Text(name);
            }
        }
    }
}

// A folder /f of `count` names that are far from Rainbow_2.pt3, and `names`.
void FillerFolder(size_t count, const std::vector<std::string>& names) {
    for (size_t i = 0; i < count; ++i) FakeSizedFile("/f/Filler_" + std::to_string(1000 + i) + ".pt3", 100);
    for (const std::string& name : names) FakeSizedFile("/f/" + name, 100);
}

std::vector<std::string> HintNames(TFolderHintIndexes& indexes, const TListing& listing, const TFolderQuery& query) {
    std::vector<TFolderHint> hints;
    FindFolderHints(indexes, listing, query, hints);
    std::vector<std::string> names;
    for (const TFolderHint& hint : hints) names.push_back(ListedName(listing, hint.At));
    return names;
}

TEST(FolderHints, AnIndexAnswersOnlyForTheListingItWasMadeFrom) {
    // The folder changes and is read again, the old listing gone first: the new one may take
    // its place in memory, never its index, whose Rainbow_1 stands where the new listing has a
    // filler.
    FakeReset();
    FillerFolder(LeastIndexedNames, {"Rainbow_1.pt3"});
    TKeptListings kept;
    TFolderHintIndexes indexes;
    TFolderQuery query;
    MakeFolderQuery("Rainbow_2.pt3", query);
    std::unique_ptr<TListing> listing = ListingOfF(kept);
    for (int search = 0; search < 2; ++search)
        ASSERT_EQ(HintNames(indexes, *listing, query), std::vector<std::string>{"Rainbow_1.pt3"});
    ASSERT_TRUE(indexes.Kept.back()->Made);
    FakeRemove("/f/Rainbow_1.pt3");
    FillerFolder(0, {"Aaa.pt3", "Rainbow_3.pt3"});
    const TListing* old = listing.get();
    listing.reset();
    listing = ListingOfF(kept);
    for (int search = 0; search < 2; ++search)
        EXPECT_EQ(HintNames(indexes, *listing, query), std::vector<std::string>{"Rainbow_3.pt3"})
            << (listing.get() == old ? "in the old one's place" : "elsewhere");
}

TEST(FolderHints, TheKeptIndexesStayWithinTheirBounds) {
    // Folders of the least size indexed first, bound by count, then large ones until they
    // would hold twice the bound of memory; each searched twice, which makes its index.
    FakeReset();
    TKeptListings kept;
    TFolderHintIndexes indexes;
    TFolderQuery query;
    MakeFolderQuery("Rainbow_2.pt3", query);
    std::vector<std::unique_ptr<TListing>> listings;
    size_t largeBytes = 0;
    for (int folder = 0; largeBytes <= 2 * MostKeptFolderIndexBytes; ++folder) {
        std::string path = "/g" + std::to_string(folder);
        size_t files = folder < 20 ? LeastIndexedNames : 30000;
        for (size_t i = 0; i < files; ++i) FakeSizedFile(path + "/Rainbow_" + std::to_string(i * 7919) + ".pt3", 1);
        TFolderHandle handle = FromWorkingFolder;
        ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, path, handle).Outcome, OcOk);
        listings.emplace_back();
        ASSERT_EQ(ReadListing(kept, handle, "*", listings.back()).Outcome, OcOk);
        PlatformCloseFolder(handle);
        for (int search = 0; search < 2; ++search) {
            std::vector<TFolderHint> hints;
            FindFolderHints(indexes, *listings.back(), query, hints);
            EXPECT_FALSE(hints.empty());
        }
        ASSERT_TRUE(indexes.Kept.back()->Made);
        size_t newest = TypoIndexBytes(indexes.Kept.back()->Index);
        if (folder >= 20) largeBytes += newest;
        EXPECT_LE(indexes.Kept.size(), MostKeptFolderIndexes + 1);
        EXPECT_LE(FolderHintIndexBytes(indexes), MostKeptFolderIndexBytes + newest);
    }
    EXPECT_LT(indexes.Kept.size(), MostKeptFolderIndexes + 1) << "the large ones are bound by memory";
}

}  // namespace
