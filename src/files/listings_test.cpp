// Lookups in folder listings over the platform in memory: a name is found as written, or under
// ASCII case folding as the first of its spellings in the walk's order, whichever way the
// listing is searched (by halves while few names have been asked, then through its table).
#include "listings.h"

#include "../platform/memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TListing> ListingOfFolder(TKeptListings& store, const std::string& path) {
    TFolderHandle folder = FromWorkingFolder;
    EXPECT_EQ(PlatformOpenFolder(FromWorkingFolder, path, folder).Outcome, OcOk);
    std::unique_ptr<TListing> listing;
    EXPECT_EQ(ReadListing(store, folder, "*", listing).Outcome, OcOk);
    PlatformCloseFolder(folder);
    return listing;
}

std::unique_ptr<TListing> ListingOfFolder(const std::string& path) {
    TKeptListings store;
    return ListingOfFolder(store, path);
}

// The spelling FindName gives, or "-" when it finds none.
std::string Found(TListing& listing, const std::string& name, bool folded) {
    int64_t at = FindName(listing, name.data(), name.size(), folded);
    return at < 0 ? std::string("-") : std::string(ListedName(listing, static_cast<size_t>(at)));
}

// Names of every length around the machine word, some equal under folding, some whose bytes
// differ only in the bit that folds ASCII letters but are no letters, bytes of 0x80 and above.
const char* const MixedNames[] = {
    "n",
    "nn",
    "nnn",
    "nnnn",
    "nnnnn",
    "nnnnnn",
    "nnnnnnn",
    "nnnnnnnn",
    "nnnnnnnnn",
    "nnnnnnnnnn",
    "nnnnnnnnnnn",
    "nnnnnnnnnnnn",
    "nnnnnnnnnnnnn",
    "nnnnnnnnnnnnnn",
    "nnnnnnnnnnnnnnn",
    "nnnnnnnnnnnnnnnn",
    "nnnnnnnnnnnnnnnnn",
    "NNNNNNNN",
    "NNNNNNNNNNNNNNNNN",
    "nnnnnnnN",
    "Nnnnnnnnn",
    "Tune.pt3",
    "TUNE.PT3",
    "tune.pt4",
    "@",
    "[x]",
    "^_^",
    "1-2",
    "a b",
    "\xC3\xA9t\xC3\xA9.pt3",  // UTF-8 e-acute: its capital differs in bit 5 of a byte
    "\xC3\x89T\xC3\x89-2.pt3",
    "\xC1",
    "\xE1z",  // Latin-1 A-acute and a-acute: no ASCII letters
    "sixteen bytes ab",
    "sixteen bytes abc",
    "sixteen bytes ABD",
    "sixteen bytes abe",
    "seventeen bytes.a",
    "seventeen bytes.b",
    "0123456789abcdefghij",
    "0123456789ABCDEFGHIk",
};

struct TFindCase {
    const char* Name;
    bool Folded;
    const char* Expected;  // the listed spelling, or "-" for none
};

const TFindCase MixedCases[] = {
    {"n", false, "n"},
    {"nnnnnnn", false, "nnnnnnn"},    // one byte short of a word
    {"nnnnnnnn", false, "nnnnnnnn"},  // one word, a spelling beside it
    {"NNNNNNNN", false, "NNNNNNNN"},
    {"nNnNnNnN", false, "-"},           // not as written
    {"nNnNnNnN", true, "NNNNNNNN"},     // first of three in the walk's order
    {"nnnnnnnnn", false, "nnnnnnnnn"},  // a word and a byte
    {"nnnnnnnnN", true, "Nnnnnnnnn"},
    {"nnnnnnnnnnnnnnnn", false, "nnnnnnnnnnnnnnnn"},    // two words
    {"NNNNNNNNNNNNNNNN", true, "nnnnnnnnnnnnnnnn"},     // its only spelling
    {"nnnnnnnnnnnnnnnnn", false, "nnnnnnnnnnnnnnnnn"},  // two words and a byte
    {"NNNNNNNNNNNNNNNNN", false, "NNNNNNNNNNNNNNNNN"},
    {"nnnnnnnnnnnnnnnnnn", true, "-"},  // longer than every listed one
    {"", false, "-"},                   // no name at all
    {"", true, "-"},
    {"nnnnnnnnnnnnnnn", false, "nnnnnnnnnnnnnnn"},
    {"tune.pt3", false, "-"},
    {"tune.pt3", true, "TUNE.PT3"},  // upper-cased first, then plain bytes
    {"Tune.pt3", false, "Tune.pt3"},
    {"tune.PT4", true, "tune.pt4"},
    {"tune.pt", true, "-"},  // a listed name is no prefix of it
    {"tune.pt33", true, "-"},
    {"`", true, "-"},  // '@' with its 0x20 bit: no letter
    {"@", false, "@"},
    {"{X}", true, "-"},  // '[x]' with the bit: no letters
    {"[X]", true, "[x]"},
    {"~\x7F~", true, "-"},  // '^_^' with the bit
    {"1-2", false, "1-2"},
    {"\x11\x0D\x12", true, "-"},  // '1-2' without it
    {"A B", true, "a b"},
    {"\xC3\xA9T\xC3\xA9.PT3", true, "\xC3\xA9t\xC3\xA9.pt3"},
    {"\xC3\x89t\xC3\x89.pt3", true, "-"},  // no ASCII folding for it
    {"\xC3\x89t\xC3\x89-2.PT3", true, "\xC3\x89T\xC3\x89-2.pt3"},
    {"\xC1", false, "\xC1"},
    {"\xE1", true, "-"},
    {"\xC1Z", true, "-"},
    {"\xE1Z", true, "\xE1z"},
    {"SIXTEEN BYTES ABC", true, "sixteen bytes abc"},  // equal first sixteen bytes
    {"sixteen bytes abd", true, "sixteen bytes ABD"},
    {"sixteen bytes abd", false, "-"},
    {"SEVENTEEN BYTES.B", true, "seventeen bytes.b"},
    {"0123456789abcdefghik", true, "0123456789ABCDEFGHIk"},
    {"0123456789abcdefghiJ", true, "0123456789abcdefghij"},
};

// Each case on a listing of its own, first asked (by halves), and again on one listing after
// many names have been asked (through its table).
void ExpectCases(const std::string& folder, const TFindCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const TFindCase& c = cases[i];
        std::unique_ptr<TListing> listing = ListingOfFolder(folder);
        EXPECT_EQ(Found(*listing, c.Name, c.Folded), c.Expected) << "by halves, row " << i;
        EXPECT_TRUE(listing->Slots.empty()) << "row " << i;
    }
    std::unique_ptr<TListing> listing = ListingOfFolder(folder);
    for (size_t round = 0; round < 2; ++round) {
        for (size_t i = 0; i < count; ++i) {
            const TFindCase& c = cases[i];
            EXPECT_EQ(Found(*listing, c.Name, c.Folded), c.Expected) << "round " << round << ", row " << i;
        }
    }
    EXPECT_FALSE(listing->Slots.empty());
}

TEST(Listings, NamesAreFoundAsWrittenOrFolded) {
    FakeReset();
    for (const char* name : MixedNames) FakeSizedFile(std::string("/f/") + name, 1);
    ExpectCases("/f", MixedCases, std::size(MixedCases));
}

// A listed name's length is kept with it, also where it needs more than its byte.
TEST(Listings, LengthsOfListedNames) {
    FakeReset();
    std::vector<std::string> names;
    for (const char* name : MixedNames) names.push_back(name);
    for (size_t length : {254, 255, 256, 300, 1000}) names.push_back(std::string(length, 'L'));
    for (const std::string& name : names) FakeSizedFile("/f/" + name, 1);
    std::unique_ptr<TListing> listing = ListingOfFolder("/f");
    ASSERT_EQ(ListingSize(*listing), names.size());
    for (size_t at = 0; at < ListingSize(*listing); ++at)
        EXPECT_EQ(ListedLength(*listing, at), std::string(ListedName(*listing, at)).size()) << ListedName(*listing, at);
    // The long ones are found as written through the table as well.
    for (size_t round = 0; round < 2; ++round)
        for (size_t length : {254, 255, 256, 300, 1000})
            EXPECT_EQ(Found(*listing, std::string(length, 'L'), false), std::string(length, 'L')) << length;
    EXPECT_FALSE(listing->Slots.empty());
}

// Every spelling of one name under folding has the same place in the table: 255 of the 256
// spellings of an eight-letter name stand in one long run of it.
TEST(Listings, ManySpellingsOfOneName) {
    FakeReset();
    const std::string lower = "abcdefgh";
    std::vector<std::string> spellings;
    for (unsigned bits = 0; bits < 256; ++bits) {
        std::string name = lower;
        for (size_t i = 0; i < 8; ++i)
            if (bits & (1u << i)) name[i] = static_cast<char>(name[i] - 32);
        spellings.push_back(name);
    }
    for (size_t i = 1; i < spellings.size(); ++i) FakeSizedFile("/v/" + spellings[i], 1);
    FakeSizedFile("/v/abcdefgi", 1);
    const TFindCase cases[] = {
        {"abcdefgh", false, "-"},        // the one spelling left out
        {"abcdefgh", true, "ABCDEFGH"},  // the first in the walk's order
        {"Abcdefgh", false, "Abcdefgh"}, {"ABCDEFGH", false, "ABCDEFGH"}, {"abcdEFGH", false, "abcdEFGH"},
        {"abcdefgI", true, "abcdefgi"},  {"abcdefgj", true, "-"},         {"abcdefghi", true, "-"},
    };
    ExpectCases("/v", cases, std::size(cases));
    // Each listed spelling is found as itself through the table.
    std::unique_ptr<TListing> listing = ListingOfFolder("/v");
    for (size_t i = 1; i < spellings.size(); ++i)
        ASSERT_EQ(Found(*listing, spellings[i], false), spellings[i]) << spellings[i];
    EXPECT_FALSE(listing->Slots.empty());
}

// The store's keys' buffer serves the sorts of small folders one after the other; a large
// folder's keys are given back after its sort.
TEST(Listings, TheKeysOfALargeFolderAreGivenBack) {
    FakeReset();
    for (int i = 0; i < 100; ++i) FakeSizedFile("/s/n" + std::to_string(i), 1);
    for (int i = 0; i < 5000; ++i) FakeSizedFile("/l/n" + std::to_string(i), 1);
    TKeptListings store;
    for (const char* folder : {"/s", "/l", "/s"}) {
        const size_t names = ListingSize(*ListingOfFolder(store, folder));
        if (names > 4096) EXPECT_EQ(store.SortKeys.capacity(), 0u) << folder;
        else EXPECT_GE(store.SortKeys.capacity(), names) << folder;
    }
}

// A folder's entries as a worker records them, in the system's order.
void Record(void* context, const char* name, size_t length, TEntryType type, int64_t size) {
    EXPECT_TRUE(RecordEntry(*static_cast<TFolderEntries*>(context), name, length, type, size, SIZE_MAX));
}

TFolderEntries EntriesOfFolder(const std::string& path) {
    TFolderEntries entries;
    TFolderHandle folder = FromWorkingFolder;
    EXPECT_EQ(PlatformOpenFolder(FromWorkingFolder, path, folder).Outcome, OcOk);
    EXPECT_EQ(PlatformFolderFacts(folder, entries.Facts).Outcome, OcOk);
    EXPECT_EQ(PlatformReadFolder(folder, "*", Record, &entries).Outcome, OcOk);
    entries.ReadAt = PlatformNow();
    PlatformCloseFolder(folder);
    return entries;
}

// The listing made of entries read elsewhere is the one the folder's own read makes: names,
// order, types, sizes and stamp, with or without a mask, and a kept listing answers as it does
// for ReadListingUnlessKept.
TEST(Listings, EntriesReadElsewhereMakeTheSameListing) {
    FakeReset();
    for (const char* name : MixedNames) FakeSizedFile(std::string("/f/") + name, 1);
    FakeFolder("/f/sub.m3u");
    FakeFile("/f/a.M3U", "x");
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 10, 0});
    const TFolderEntries entries = EntriesOfFolder("/f");
    for (const char* mask : {"*.*", "*.m3u"}) {
        TKeptListings store;
        TFolderHandle folder = FromWorkingFolder;
        ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/f", folder).Outcome, OcOk);
        std::unique_ptr<TListing> read, made;
        TListing* kept = nullptr;
        ASSERT_EQ(ReadListingUnlessKept(store, folder, mask, read, kept).Outcome, OcOk);
        PlatformCloseFolder(folder);
        ListingFromEntries(store, entries, mask, made, kept);
        ASSERT_TRUE(made != nullptr && kept == nullptr) << mask;
        EXPECT_EQ(made->Names, read->Names) << mask;
        EXPECT_EQ(made->Order, read->Order) << mask;
        EXPECT_EQ(made->Sizes, read->Sizes) << mask;
        EXPECT_TRUE(made->Id == read->Id && SameStamp(made->Stamp, read->Stamp)) << mask;
        EXPECT_EQ(made->Racy, read->Racy) << mask;
        EXPECT_GT(made->Serial, read->Serial) << mask;
        if (!IsAllMask(mask)) continue;
        EXPECT_EQ(ListingSize(*made), std::size(MixedNames) + 2);
        TListing* keptNow = KeepListing(store, read);
        ASSERT_NE(keptNow, nullptr);
        ListingFromEntries(store, entries, mask, made, kept);
        EXPECT_EQ(kept, keptNow);
        EXPECT_EQ(made, nullptr);
    }
}

// A folder changed in the tick of its read is racy however its entries came, and a record that
// would pass the bound is not made.
TEST(Listings, EntriesReadElsewhereKeepTheirTimeAndBound) {
    FakeReset();
    FakeSizedFile("/f/a.pt3", 1);
    TFolderEntries entries = EntriesOfFolder("/f");
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 10, 0});
    TKeptListings store;
    std::unique_ptr<TListing> made;
    TListing* kept = nullptr;
    ListingFromEntries(store, entries, "*.*", made, kept);
    EXPECT_TRUE(made->Racy);
    const size_t before = entries.Records.size();
    EXPECT_FALSE(RecordEntry(entries, "b.pt3", 5, EtFile, -1, before + 5));
    EXPECT_EQ(entries.Records.size(), before);
    EXPECT_TRUE(RecordEntry(entries, "b.pt3", 5, EtFile, -1, before + 32));
}

}  // namespace
