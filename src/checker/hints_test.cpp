// Hints for entries that name no file, over the platform in memory: what each kind of mistake
// is told, in which order, and what is never looked at.
#include "hints.h"

#include "../files/listings.h"
#include "../platform/memory.h"
#include "../run/hintindex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace {

using TNames = std::vector<std::string>;

// The listings and hints of a run, made anew with each collection.
struct TRunHints {
    // Declared before Hints, which takes a reference to it: members are built in this order and
    // destroyed in reverse, so the listings are there for the whole life of the hints that read
    // them.
    TKeptListings Kept;
    THints Hints{Kept};
};
// Shared by the helpers below, which use it without a check: a test calls Collection before
// IndexTarget or Hints.
std::unique_ptr<TRunHints> Made;

// A target /t with the usual mistakes around it, and a folder outside it.
void Collection() {
    FakeReset();
    // Replacing the run drops whatever the last case left in it, such as its target, its index and
    // the folder asked about last, so no case is answered from another's state.
    Made = std::make_unique<TRunHints>();
    // The names are picked to compete. Combo exists as another extension, as a moved file and one
    // letter away, so a single entry meets three kinds of hint. The .txt files sit beside near
    // matches to show that the extension filter holds, and /elsewhere repeats names that must not
    // be found.
    for (const char* file : {
             "/t/tracker/Dizzy.psg",
             "/t/tracker/Space_Flight.pt3",
             "/t/tracker/Space_Flight.txt",
             "/t/tracker/Space_Flyer.txt",
             "/t/tracker/\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.pt3",  // Песня
             "/t/tracker/Rainbow_0.pt3",
             "/t/tracker/Rainbow_1.pt3",
             "/t/tracker/Rainbow_2.pt3",
             "/t/tracker/Rainbow_21.pt3",
             "/t/tracker/Rainbow_3.pt3",
             "/t/tracker/Zip.pt3",
             "/t/tracker/Combo.psg",
             "/t/tracker/Combo1.pt3",
             "/t/tracker/back\\slash.pt2",
             "/t/albums/Moved.pt3",
             "/t/albums/Combo.pt3",
             "/t/albums/deep/Moved.pt3",
             "/t/sub/x/moved.PT3",
             "/t/sub/x/Moved.txt",
             "/t/locked/Tune.pt2",
             "/t/cut/Tune.pt2",
             "/elsewhere/Thing.pt2",
             "/elsewhere/Moved.pt3",
         })
        FakeSizedFile(file, 100);
    FakeFolder("/t/tracker/Folder.pt3");  // a folder is never proposed
    FakeFile("/t/list.m3u", "x\n");
    FakeFile("/t/sub/list.qpx", "x\n");
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
}

// Fills the index of the current run from /t. It is void because ASSERT_EQ returns from the
// function it stands in; a failure here ends this helper but not the calling test. Tests set the
// target after it with the same path, and the index filled here still answers then.
void IndexTarget() {
    TFolderHandle target = FromWorkingFolder;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/t", target).Outcome, OcOk);
    IndexTargetForHints(Made->Kept, Made->Hints, target, "/t/");
    PlatformCloseFolder(target);
}

// The hints for `entry` of the playlist `name` in the folder `folder` (with its separator).
TNames Hints(const std::string& folder, const std::string& name, const std::string& entry, bool isQpx) {
    TPlaylistPlace place;
    // EXPECT and not ASSERT, since a function that returns a value cannot use the latter.
    EXPECT_EQ(PlatformOpenFolder(FromWorkingFolder, folder, place.Folder).Outcome, OcOk);
    place.FolderPath = folder;
    place.Name = name;
    // Starts with a stale name, so that every case also checks that HintsForMissing empties the
    // list, even when it finds nothing or gives up early.
    TNames hints{"left over"};
    HintsForMissing(Made->Hints, place, entry, isQpx, hints);
    PlatformCloseFolder(place.Folder);
    return hints;
}

struct THintCase {
    const char* Why;
    const char* Folder;  // the playlist's
    // A std::string rather than a C string, because one case holds a NUL byte in the middle: 17
    // bytes of name, the NUL and one more letter make the 19 passed to its constructor.
    std::string Entry;
    bool IsQpx;
    TNames Expected;
};

// Distance counts folders up and down from the playlist. From /t/sub/, x is 1 away, ..\albums is 2
// (one up, one down) and ..\albums\deep is 3. From /t/, albums is 1 away while albums/deep and
// sub/x are both 2, so the walk's order decides between them and albums comes first.
TEST(Hints, EachMistakeIsToldBestFirst) {
    // Rainbow_12 has ten letters, so two edits are allowed. Dropping a digit gives Rainbow_1 or
    // Rainbow_2 and swapping the digits gives Rainbow_21, one edit each; these fill the three
    // places and push out Rainbow_0 and Rainbow_3. The entry back_slash is also one edit from a
    // real file, so only the backslash in that file's name keeps it from being proposed.
    const THintCase cases[] = {
        {"another music extension, the folder part kept as written",
         "/t/",
         "tracker\\Dizzy.pt3",
         false,
         {"tracker\\Dizzy.psg"}},
        {"another extension and ASCII case at once", "/t/", "tracker/dizzy.PT3", false, {"tracker/Dizzy.psg"}},
        {"a folder part that matches only under ASCII folding",
         "/t/",
         "TRACKER\\Dizzy.pt3",
         false,
         {"TRACKER\\Dizzy.psg"}},
        {"non-ASCII letters in the other case (ПЕСНЯ for Песня)",
         "/t/",
         "tracker\\\xD0\x9F\xD0\x95\xD0\xA1\xD0\x9D\xD0\xAF.pt3",
         false,
         {"tracker\\\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.pt3"}},
        {"two letters swapped; names of other types are not proposed",
         "/t/",
         "tracker\\Space_Fligth.pt3",
         false,
         {"tracker\\Space_Flight.pt3"}},
        {"typos nearest first, then in the walk's order, at most three: Rainbow_0 and _3 are two edits away",
         "/t/",
         "tracker\\Rainbow_12.pt3",
         false,
         {"tracker\\Rainbow_1.pt3", "tracker\\Rainbow_2.pt3", "tracker\\Rainbow_21.pt3"}},
        {"a short name gets no typo hint", "/t/", "tracker\\Zap.pt3", false, {}},
        {"same folder's extension, then the moved file, then a typo",
         "/t/",
         "tracker\\Combo.pt3",
         false,
         {"tracker\\Combo.psg", "albums\\Combo.pt3", "tracker\\Combo1.pt3"}},
        {"moved, in a QPX: the nearest first, '..' as needed, backslashes",
         "/t/sub/",
         "Moved.pt3",
         true,
         {"x\\moved.PT3", "..\\albums\\Moved.pt3", "..\\albums\\deep\\Moved.pt3"}},
        {"moved, in a QPX whose entry used slashes: still backslashes",
         "/t/sub/",
         "old/Moved.pt3",
         true,
         {"x\\moved.PT3", "..\\albums\\Moved.pt3", "..\\albums\\deep\\Moved.pt3"}},
        {"moved, in an M3U: the entry's own separator",
         "/t/",
         "old/Moved.pt3",
         false,
         {"albums/Moved.pt3", "albums/deep/Moved.pt3", "sub/x/moved.PT3"}},  // ties in the walk's order
        {"moved, in an M3U whose entry has no separator: a slash",
         "/t/sub/x/",
         "Dizzy.psg",
         false,
         {"../../tracker/Dizzy.psg"}},
        {"'..' that stays inside the target", "/t/sub/", "..\\tracker\\Dizzy.pt3", true, {"..\\tracker\\Dizzy.psg"}},
        {"an absolute entry inside the target keeps its form",
         "/t/sub/",
         "/t/tracker/dizzy.pt3",
         false,
         {"/t/tracker/Dizzy.psg"}},
        {"nothing close", "/t/", "tracker\\Nothing.pt3", false, {}},
        {"a name that could not be written in a playlist is not proposed", "/t/", "tracker\\back_slash.pt2", false, {}},
        {"outside the target by '..': not read", "/t/", "..\\elsewhere\\Thing.pt3", false, {}},
        {"outside the target by an absolute name: not read", "/t/", "/elsewhere/Thing.pt3", false, {}},
        {"a moved file is looked for inside the target only", "/t/", "/elsewhere/Moved.pt1", false, {}},
        {"a folder entry's name", "/t/", "tracker\\", false, {}},
        {"a name holding a NUL byte names no file, and gets no hint",
         "/t/",
         std::string("tracker\\Dizzy.pt3\0x", 19),
         false,
         {}},
    };
    for (const THintCase& c : cases) {
        Collection();
        IndexTarget();
        SetHintTarget(Made->Hints, "/t/");
        // The playlist's name stays list.m3u even in the QPX cases: the flag passed beside it is
        // what selects backslashes in the expected hints.
        EXPECT_EQ(Hints(c.Folder, "list.m3u", c.Entry, c.IsQpx), c.Expected) << c.Why;
    }
}

TEST(Hints, NamesInTheOtherCaseBeyondEurope) {
    // Names of three letters: too short for a typo hint, so only case folding can find them.
    struct TCase {
        const char* Why;
        const char* File;  // in /t/tracker
        const char* Entry;
        TNames Expected;
    };
    const TCase cases[] = {
        {"Vietnamese: \xE1\xBA\xA1nh for \xE1\xBA\xA0nh",
         "\xE1\xBA\xA0nh.pt3",
         "tracker\\\xE1\xBA\xA1nh.pt3",
         {"tracker\\\xE1\xBA\xA0nh.pt3"}},
        {"Georgian Mtavruli for Mkhedruli",
         "\xE1\x83\x90\xE1\x83\x9C\xE1\x83\x90.pt3",
         "tracker\\\xE1\xB2\x90\xE1\xB2\x9C\xE1\xB2\x90.pt3",
         {"tracker\\\xE1\x83\x90\xE1\x83\x9C\xE1\x83\x90.pt3"}},
        {"Cherokee small letters for capitals",
         "\xE1\x8F\xA3\xE1\x8E\xB3\xE1\x8E\xA9.pt3",
         "tracker\\\xEA\xAE\xB3\xEA\xAE\x83\xEA\xAD\xB9.pt3",
         {"tracker\\\xE1\x8F\xA3\xE1\x8E\xB3\xE1\x8E\xA9.pt3"}},
        {"Turkish capital I with dot is not i", "\xC4\xB0z.pt3", "tracker\\iz.pt3", {}},
    };
    for (const TCase& c : cases) {
        Collection();
        // Added after Collection, which begins by resetting the platform. The index is not filled
        // in this test, so a hint can come only from the entry's own folder.
        FakeSizedFile(std::string("/t/tracker/") + c.File, 100);
        SetHintTarget(Made->Hints, "/t/");
        EXPECT_EQ(Hints("/t/", "list.m3u", c.Entry, false), c.Expected) << c.Why;
    }
}

TEST(Hints, AFolderThatCannotBeReadGivesNoHint) {
    struct TCase {
        const char* Why;
        const char* Folder;
        // How many reads of the folder succeed before the failure: with 1, Tune.pt2 has been read
        // and would answer for Tune.pt3 by its extension, yet a listing that is not complete must
        // give nothing.
        int After;
    };
    const TCase cases[] = {
        {"denied at once", "/t/locked", 0},
        {"a read that fails part way: the names read are not enough", "/t/cut", 1},
    };
    for (const TCase& c : cases) {
        Collection();
        FakeSizedFile(std::string(c.Folder) + "/Zzz.pt3", 100);  // read after Tune.pt2
        // Given without its trailing separator, which SetHintTarget adds.
        SetHintTarget(Made->Hints, "/t");
        FakeFail(FcReadFolder, c.Folder, EACCES, c.After);
        // Cuts off the three characters of "/t/", so "/t/locked" becomes "locked" and the entry is
        // relative to the playlist in /t/.
        std::string folder = std::string(c.Folder).substr(3);
        EXPECT_EQ(Hints("/t/", "list.m3u", folder + "/Tune.pt3", false), TNames{}) << c.Why;
    }
}

// The same entry gets tracker\Dizzy.psg once a target is set, so the empty result comes from the
// missing target alone.
TEST(Hints, NoTargetNoHint) {
    Collection();
    EXPECT_EQ(Hints("/t/", "list.m3u", "tracker\\Dizzy.pt3", false), TNames{});
}

TEST(Hints, WithoutTheIndexOnlyTheEntrysFolderIsRead) {
    Collection();
    SetHintTarget(Made->Hints, "/t/");
    // With the index filled, albums\Combo.pt3 stands between these two. Without it the extension
    // and typo hints remain, as both come from reading the entry's folder.
    EXPECT_EQ(Hints("/t/", "list.m3u", "tracker\\Combo.pt3", false),
              (TNames{"tracker\\Combo.psg", "tracker\\Combo1.pt3"}));
    EXPECT_EQ(Hints("/t/sub/", "list.qpx", "Moved.pt3", true), TNames{});
}

TEST(Hints, TheWalksListingAnswersForThePlaylistsFolder) {
    Collection();
    SetHintTarget(Made->Hints, "/t/");
    TPlaylistPlace place;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/t/tracker", place.Folder).Outcome, OcOk);
    std::unique_ptr<TListing> read;
    ASSERT_EQ(ReadListing(Made->Kept, place.Folder, "*.*", read).Outcome, OcOk);
    // Handing over a kept listing is what sets this test apart from the Hints helper, which leaves
    // Listing alone. The entry has no folder part, so its folder is the playlist's own and this
    // listing can answer for it.
    place.Listing = KeepListing(Made->Kept, read);
    ASSERT_NE(place.Listing, nullptr);
    place.FolderPath = "/t/tracker/";
    place.Name = "list.m3u";
    // Counted after the test's own ReadListing, so that an unchanged count means HintsForMissing
    // read no folder.
    int64_t reads = FakeCalls(FcReadFolder);
    TNames hints;
    HintsForMissing(Made->Hints, place, "dizzy.pt3", false, hints);
    EXPECT_EQ(hints, TNames{"Dizzy.psg"});
    EXPECT_EQ(FakeCalls(FcReadFolder), reads);
    PlatformCloseFolder(place.Folder);
}

TEST(HintIndex, EveryFolderIsListedOnceAndFewAreHeldOpen) {
    // A link back to the target and a link to the same folder twice: each folder is entered
    // once, so that a moved file is proposed at one place, by its first path.
    Collection();
    FakeLink("/t/albums/loop", "/t");
    FakeLink("/t/zz", "/t/albums/deep");
    std::string folder = "/t/d";
    // Makes 41 nested folders named d, more than the 16 handles allowed below, so a pass that kept
    // one handle open for each level could not reach the deepest file.
    for (int level = 0; level < 40; ++level) folder += "/d";
    FakeSizedFile(folder + "/Deepest.pt3", 100);
    FakeLimitHandles(16);
    IndexTarget();
    EXPECT_LE(FakePeakOpenHandles(), 12);
    EXPECT_EQ(FakeOpenHandles(), 0);
    EXPECT_EQ(FakeErrors(), "");
    SetHintTarget(Made->Hints, "/t/");
    // Through the link, zz/Moved.pt3 would be only one folder away and would come before
    // albums/deep/Moved.pt3 at two. Its absence shows that the folder counts under the first path
    // that reached it.
    EXPECT_EQ(Hints("/t/", "list.m3u", "Moved.pt3", false),
              (TNames{"albums/Moved.pt3", "albums/deep/Moved.pt3", "sub/x/moved.PT3"}));
    std::string expected = "d/";
    for (int level = 0; level < 40; ++level) expected += "d/";
    EXPECT_EQ(Hints("/t/", "list.m3u", "Deepest.pt3", false), TNames{expected + "Deepest.pt3"});
}

// The pass goes depth first, so a bound of 3 folders covers /t, albums and albums/deep and never
// reaches sub. With 0 bytes, /t still counts as listed because it has no music file to add; the
// first one in albums does not fit and ends the pass.
TEST(HintIndex, ABoundStopsThePassAndSaysSoOnce) {
    struct TCase {
        const char* Why;
        size_t MostFolders;
        size_t MostBytes;
        std::string Errors;
        TNames Expected;  // for Moved.pt3 asked from /t
    };
    const TCase cases[] = {
        {"within both bounds",
         100,
         MostIndexedBytes,
         "",
         {"albums/Moved.pt3", "albums/deep/Moved.pt3", "sub/x/moved.PT3"}},
        {"the folder bound: /t, albums and albums/deep are listed, the rest not",
         3,
         MostIndexedBytes,
         "qpxlint: hints limited to the first 3 folders\n",
         {"albums/Moved.pt3", "albums/deep/Moved.pt3"}},
        {"no room for a single music file: /t holds none and is listed whole",
         100,
         0,
         "qpxlint: hints limited to the first 1 folder\n",
         {}},
        {"no folder at all", 0, MostIndexedBytes, "qpxlint: hints limited to the first 0 folders\n", {}},
    };
    for (const TCase& c : cases) {
        Collection();
        // A fourth file of this name, two folders away like albums/deep and sub/x but later in the
        // walk. Within both bounds it is found too, and is left out only because three hints are
        // the most.
        FakeSizedFile("/t/sub/y/Moved.pt3", 100);
        TFolderHandle target = FromWorkingFolder;
        ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/t", target).Outcome, OcOk);
        IndexTargetForHints(Made->Kept, Made->Hints, target, "/t/", c.MostFolders, c.MostBytes);
        PlatformCloseFolder(target);
        EXPECT_EQ(FakeErrors(), c.Errors) << c.Why;
        SetHintTarget(Made->Hints, "/t/");
        EXPECT_EQ(Hints("/t/", "list.m3u", "Moved.pt3", false), c.Expected) << c.Why;
    }
}

TEST(HintIndex, ABoundOfBytesStopsAtTheFolderThatDoesNotFit) {
    // Three folders of 2,000 music files each; the index holds about two of them.
    Collection();
    // A name here averages about 24 bytes, so at some 11 bytes more for each file a folder takes
    // roughly 71,000 bytes. Two folders need about 142,000 and fit in the 200,000 given below;
    // three would need about 213,000.
    for (const char* folder : {"/t/big/a/", "/t/big/b/", "/t/big/c/"})
        for (int i = 0; i < 2000; ++i) FakeSizedFile(folder + std::to_string(i) + "-long-enough-name.pt3", 1);
    TFolderHandle target = FromWorkingFolder;
    ASSERT_EQ(PlatformOpenFolder(FromWorkingFolder, "/t", target).Outcome, OcOk);
    // The folder bound stays at its usual value, so that the bytes are what stops the pass.
    IndexTargetForHints(Made->Kept, Made->Hints, target, "/t/", MostIndexedFolders, 200000);
    PlatformCloseFolder(target);
    EXPECT_LE(HintIndexBytes(Made->Hints), 200000u);
    // Listed whole: /t, albums, albums/deep, big, big/a and big/b; big/c did not fit.
    EXPECT_EQ(FakeErrors(), "qpxlint: hints limited to the first 6 folders\n");
    SetHintTarget(Made->Hints, "/t/");
    // All three folders hold this name, each two folders away from the playlist. The walk's order
    // puts big/a first, and big/c is not proposed, as the pass stopped there.
    EXPECT_EQ(Hints("/t/", "list.m3u", "1999-long-enough-name.pt3", false),
              (TNames{"big/a/1999-long-enough-name.pt3", "big/b/1999-long-enough-name.pt3"}));
}

}  // namespace
