// File facts over the platform in memory: an entry asked about by its playlist spelling and
// then by another (the block reader asks for the size by the absolute form) gets the facts of
// the file the second spelling names, from one system query when both name the same file.
#include "filefacts.h"

#include "foldednames.h"
#include "listings.h"
#include "paths.h"
#include "../platform/memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The listings and facts of a run, made anew for each case.
struct TRunFacts {
    TKeptListings Kept;
    TFileFacts Facts{Kept};
};
std::unique_ptr<TRunFacts> Made;

// A fresh system in memory holding `/m/a.pt3` (10 bytes) and the folder `/m/sub`, with nothing
// remembered of names or listings, and the facts taken against `/m`; the caller closes it.
TFolderHandle FreshBaseM() {
    FakeReset();
    Made = std::make_unique<TRunFacts>();
    FakeSizedFile("/m/a.pt3", 10);
    FakeFolder("/m/sub");
    TFolderHandle folder = FromWorkingFolder;
    EXPECT_EQ(PlatformOpenFolder(FromWorkingFolder, "/m", folder).Outcome, OcOk);
    SetFactsBase(Made->Facts, folder, "/m", nullptr);
    return folder;
}

// The facts of a name the system can tell about.
bool Exists(const std::string& name) {
    TStatus look;
    bool exists = IsExistingFile(Made->Facts, name, look);
    EXPECT_EQ(look.Outcome, OcOk) << name;
    return exists;
}

int64_t SizeOf(const std::string& name) {
    TStatus look;
    int64_t size = FileSizeOf(Made->Facts, name, look);
    EXPECT_EQ(look.Outcome, OcOk) << name;
    return size;
}

struct TSpellingCase {
    const char* First;   // asked whether it exists
    const char* Second;  // asked for its size
    int64_t Size;
    int64_t FirstSize;  // asked again for the first spelling's size after that
    bool Same;          // both name one file: a single query answers both
};

const TSpellingCase SpellingCases[] = {
    {"a.pt3", "/m/a.pt3", 10, 10, true},
    {"a.pt3", "a.pt3", 10, 10, true},
    {"/m/a.pt3", "/m/a.pt3", 10, 10, true},
    {"./a.pt3", "/m/a.pt3", 10, 10, true},
    {"sub/../a.pt3", "/m/a.pt3", 10, 10, true},
    {"sub\\..\\a.pt3", "/m/a.pt3", 10, 10, true},  // backslashes separate as well
    {"x/a.pt3", "/m/x/a.pt3", 30, 30, true},
    {"a.pt3", "/m/b.pt3", 20, 10, false},  // the next entry of a playlist
    {"b.pt3", "/m/a.pt3", 10, 20, false},
    {"x/a.pt3", "/m/a.pt3", 10, 30, false},  // the same name part in another folder
    {"a.pt3", "/m/x/a.pt3", 30, 10, false},
    {"a.pt3", "/n/a.pt3", 40, 10, false},  // the same name in a folder beside
    {"/m/a.pt3", "a.pt3", 10, 10, false},  // asked absolute first: no second spelling
    {"a.pt3", "/m/a.pt", -1, 10, false},
    {"a.pt3", "/m/a.pt3x", -1, 10, false},
    {"a.pt3", "m/a.pt3", -1, 10, false},
    {"missing.pt3", "/m/missing.pt3", -1, -1, true},
    {"sub", "/m/sub", 0, 0, true},  // a folder has no size
};

TEST(FileFacts, TheSizeIsOfTheFileTheSecondSpellingNames) {
    for (size_t i = 0; i < std::size(SpellingCases); ++i) {
        const TSpellingCase& c = SpellingCases[i];
        TFolderHandle folder = FreshBaseM();
        FakeSizedFile("/m/b.pt3", 20);
        FakeSizedFile("/m/x/a.pt3", 30);
        FakeSizedFile("/n/a.pt3", 40);
        Exists(c.First);
        int64_t before = FakeCalls(FcQueryName);
        EXPECT_EQ(SizeOf(c.Second), c.Size) << "row " << i;
        if (c.Same) {
            EXPECT_LE(FakeCalls(FcQueryName) - before, 1) << "row " << i;
        }
        // The first spelling is asked again after the second: its own facts, not the second's.
        EXPECT_EQ(SizeOf(c.First), c.FirstSize) << "row " << i;
        PlatformCloseFolder(folder);
    }
}

// Existence answered as the next entry comes, also when it shares the end of the last one.
TEST(FileFacts, EachEntryIsAskedForItself) {
    TFolderHandle folder = FreshBaseM();
    FakeSizedFile("/m/ba.pt3", 10);
    const struct {
        const char* Name;
        bool Exists;
    } asked[] = {
        {"a.pt3", true},    {"ba.pt3", true},    {"cba.pt3", false},           {"a.pt3", true},
        {"/m/a.pt3", true}, {"/m/ba.pt3", true}, {"/m/sub/../cba.pt3", false}, {"sub", false},
        {"/m/sub", false},  {"", false},         {"sub/../a.pt3", true},       {"/m/b.pt3", false},
    };
    for (const auto& a : asked) EXPECT_EQ(Exists(a.Name), a.Exists) << a.Name;
    PlatformCloseFolder(folder);
}

// Facts handed over by another thread answer by the name's absolute path, each once, before
// the system is asked; a name they do not hold, or one handed over for another folder, is
// asked of the system.
struct THandedOver {
    std::string Path;
    int64_t Size = 0;
    std::vector<std::string> Asked;
};

bool TakeHandedOver(void* context, const std::string& path, TNodeFacts& facts) {
    THandedOver& handed = *static_cast<THandedOver*>(context);
    handed.Asked.push_back(path);
    if (path != handed.Path) return false;
    handed.Path.clear();
    facts = TNodeFacts{};
    facts.Size = handed.Size;
    return true;
}

TEST(FileFacts, FactsHandedOverAnswerFirstAndOnce) {
    TFolderHandle folder = FreshBaseM();
    THandedOver handed{"/m/a.pt3", 77, {}};
    Made->Facts.Ahead = TFactsAhead{TakeHandedOver, &handed};
    const int64_t queries = FakeCalls(FcQueryName);
    EXPECT_EQ(SizeOf("a.pt3"), 77);  // as handed over: no query
    EXPECT_EQ(FakeCalls(FcQueryName), queries);
    ForgetFileFacts(Made->Facts);
    EXPECT_EQ(SizeOf("a.pt3"), 10);  // taken once: asked of the system now
    EXPECT_EQ(FakeCalls(FcQueryName), queries + 1);
    ForgetFileFacts(Made->Facts);
    handed.Path = "/other/a.pt3";
    EXPECT_EQ(SizeOf("/m/a.pt3"), 10);
    EXPECT_EQ(SizeOf("sub/../a.pt3"), 10);
    const std::vector<std::string> asked = {"/m/a.pt3", "/m/a.pt3", "/m/a.pt3", "/m/sub/../a.pt3"};
    EXPECT_EQ(handed.Asked, asked);
    Made->Facts.Ahead = TFactsAhead{};
    PlatformCloseFolder(folder);
}

}  // namespace
