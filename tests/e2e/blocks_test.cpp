// Parameter blocks end to end: the global block, entry blocks, TS-links and the size rules,
// with the parameter lines and values inside them.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// The files the playlists of these tests name; "missing.pt3" never exists.
void AddMusic(TTempTree& tree) {
    // The size rows hang on these being exactly 100 bytes: against tune.pt3, Offset=16 with
    // Length=84 adds up to 100 and passes, while Length=99 and Length=101 are refused. The
    // upper-case SONG2.FXM shows that the extension is matched without regard to case, and
    // song.xyz has an extension that is no known type.
    for (const char* name :
         {"tune.pt3", "b.pt3", "song.fxm", "SONG2.FXM", "song.ym", "tune.ay", "song.xyz", "sub/tune.pt3"})
        tree.Sized(name, 100);
    // The TS-link rows need 1000 bytes, so that 500 + 484 + 16 fills the file. big.ym shows that a
    // link loses the size exemption of its extension, and ts.xyz that each of the two blocks needs
    // a type of its own.
    for (const char* name : {"big.pt3", "big.ym", "ts.xyz"}) tree.Sized(name, 1000);
    // Asked for as SUB\BIG.PT3, so the size must come from the file the folded name resolves to.
    tree.Sized("sub/big.pt3", 1000);
    // Four bytes is less than the 6-byte FXM allowance, and it is also what the largest offset and
    // length would wrap to. Another size would let the wrap row pass even with 32-bit sums.
    tree.Sized("tiny.fxm", 4);
    // Chosen like tiny.fxm, for the 16 bytes of a TS-link: 4294967294 + 16 less 4294967296 leaves
    // 14.
    tree.Sized("wrap.pt3", 14);
    // A folder under a playable name: even with a valid Type its entry must be reported as not
    // found.
    tree.Folder("dir.pt3");
}

// The rows fill this by position, so a new field belongs at the end or every table has to change.
struct TCase {
    // Used in failure messages alone. It is a bare pointer and must outlive the case, which the
    // string literals of the tables do.
    const char* What;
    // A std::string, so that a row can hold NUL bytes. Such rows need the "s" suffix on their
    // literal, since a plain one would be cut at the first NUL.
    std::string Body;  // the playlist after its version-1.6 header line, which is line 1
    int Line;
    // The kind supplies the expected exit status as well as the expected report.
    const TErrorKind* Kind;  // null: "No errors"
};

// Each case gets a tree of its own, so no playlist or file of one case can change the outcome of
// another.
void ExpectCase(const TCase& c) {
    TTempTree tree;
    AddMusic(tree);
    // The line break after the header is a lone LF even where the body uses CR LF, so those rows
    // mix both endings in one playlist.
    tree.File("a.qpx", QpxHeader('6') + "\n" + c.Body);
    TRun run = tree.Run({"a.qpx"});
    // Bodies may hold control bytes and NUL, so the body goes through Printable before it joins
    // the failure message.
    std::string where = std::string(c.What) + " [" + Printable(c.Body) + "]";
    // The output is compared as a whole, so a second report after the expected one fails the case
    // just as a missing one does.
    EXPECT_EQ(run.Output, Banner() + tree.Progress("a.qpx") + Outcome(c.Line, c.Kind)) << where;
    // A clean playlist must end with 0; the null test has to come first, as there is no kind to
    // take a status from.
    EXPECT_EQ(run.Status, c.Kind == nullptr ? 0 : c.Kind->Status) << where;
}

// The expectations are non-fatal, so a failing row does not keep the rows after it from running.
void ExpectCases(const std::vector<TCase>& cases) {
    for (const TCase& c : cases) ExpectCase(c);
}

// Line 2 '<', line 3 the parameter, line 4 '>', line 5 the entry.
std::string InGlobalBlock(const std::string& parameter) {
    // The entry after the block is needed: a global block with nothing behind it ends in
    // NoRecords, which would hide whether the parameter was accepted.
    return "<\n" + parameter + "\n>\ntune.pt3\n";
}

// Line 2 the entry, line 3 '<', line 4 the parameter, line 5 '>'.
std::string InEntryBlock(const std::string& parameter) {
    return "tune.pt3\n<\n" + parameter + "\n>\n";
}

TEST(Blocks, GlobalBlock) {
    // UnknownKeyword means the key matched nothing, BadParameter that a known key has a refused
    // value or stands in the wrong block. The 18 to 20 character keys surround the longest
    // keyword, ChannelsAllocation, at 18: a reader that cut longer keys down to size would wrongly
    // accept ChannelsAllocationX. Empty lines are skipped here, whereas an entry block refuses
    // them as unknown keywords.
    ExpectCases({
        {"all five keywords",
         "<\nChipType=AY\nChannels=Stereo\nChannelsAllocation=ABC\nChipFrequency=1773400\n"
         "PlayerFrequency=50\n>\ntune.pt3\n",
         0, nullptr},
        {"empty lines between parameters", "<\nChipType=AY\n\nChannels=Mono\n\n>\ntune.pt3\n", 0, nullptr},
        {"empty block", "<\n>\ntune.pt3", 0, nullptr},
        {"CR LF lines", "<\r\nChipType=YM\r\n>\r\ntune.pt3\r\n", 0, nullptr},
        {"'Offset=0' is an entry's keyword", InGlobalBlock("Offset=0"), 3, &BadParameter},
        {"a line of spaces is not empty", "<\nChipType=AY\n   \n>\ntune.pt3\n", 4, &UnknownKeyword},
        {"'>' last", "<\nChipType=AY\n>", 4, &NoRecords},
        {"'>' last with LF", "<\nChipType=AY\n>\n", 4, &NoRecords},
        {"'>' last before Ctrl-Z", "<\n>\x1A\ntune.pt3\n", 3, &NoRecords},
        {"'>' then an empty last line", "<\n>\n\n", 4, &FileNotFound},
        {"'<' last: a file name", "<", 2, &FileNotFound},
        {"'<' last with LF", "<\n", 2, &FileNotFound},
        {"never closed: its last line is an entry", "<\nChipType=AY", 3, &FileNotFound},
        {"never closed: an entry is a parameter line", "<\nChipType=AY\ntune.pt3\n", 4, &UnknownKeyword},
        {"a second '<' inside", "<\n<\n>\ntune.pt3\n", 3, &UnknownKeyword},
        {"'>' without '<' is an entry", ">\ntune.pt3\n", 2, &FileNotFound},
        {"a second global block is an entry", "<\n>\n<\n>\ntune.pt3\n", 4, &FileNotFound},
        {"'< ' is not a block", "< \nChipType=AY\n>\n", 2, &FileNotFound},
        {"chip type in lower case", InGlobalBlock("ChipType=ay"), 3, &BadParameter},
        {"keyword in lower case", InGlobalBlock("chiptype=AY"), 3, &UnknownKeyword},
        {"space before '='", InGlobalBlock("ChipType =AY"), 3, &UnknownKeyword},
        {"space after '='", InGlobalBlock("ChipType= AY"), 3, &BadParameter},
        {"channels", InGlobalBlock("Channels=stereo"), 3, &BadParameter},
        {"no '='", InGlobalBlock("ChipType"), 3, &UnknownKeyword},
        {"empty key", InGlobalBlock("=AY"), 3, &UnknownKeyword},
        {"18-character key", InGlobalBlock("ChannelsAllocation=CBA"), 0, nullptr},
        {"19-character key", InGlobalBlock("ChannelsAllocationX=CBA"), 3, &UnknownKeyword},
        {"20-character key", InGlobalBlock("ChannelsAllocationXY=CBA"), 3, &UnknownKeyword},
        {"'=' past the 19th character", InGlobalBlock("ChannelsAllocation =CBA"), 3, &UnknownKeyword},
    });
}

// Only the first five keywords belong to the global block; every other one, with a value
// that would pass in an entry block, is refused there.
TEST(Blocks, GlobalBlockRefusesEntryKeywords) {
    std::vector<TCase> cases;
    // These sixteen and the five global keywords make up the 21 of the entry block table below.
    // Offset=0 and Length=100 are picked to fit the 100 bytes of tune.pt3, so the size rule stays
    // quiet.
    for (const char* parameter :
         {"Offset=0", "Length=100", "Address=0", "Loop=0", "Time=0", "Original=0", "Name=x", "Author=x", "Program=x",
          "Computer=x", "Date=x", "Comment=x", "Tracker=x", "Type=PT3", "ams_andsix=0", "FormatSpec=0"}) {
        // The keyword is known, so the refusal is BadParameter and not UnknownKeyword.
        cases.push_back({parameter, InGlobalBlock(parameter), 3, &BadParameter});
        // The counterpart with the same text: it proves that the line above was refused for its
        // place and not for its value.
        cases.push_back({parameter, InEntryBlock(parameter), 0, nullptr});
    }
    ExpectCases(cases);
}

// Each keyword of an entry block with a value its rule takes and one it refuses.
TEST(Blocks, EntryBlockValueRules) {
    struct TKeywordCase {
        // Has to satisfy the size rule too, because the row runs against a real 100-byte file.
        const char* Good;
        const char* Bad;  // null for the keywords that take any text
    };
    // Most number rows fail by a single character outside their base: G after '$', 2 after '%', 8
    // after '&'. The good values show the bases, such as &17 for 15 and %101 for 5. The key ends
    // at the first '=', so "Author=a=b" has the value "a=b" and "Date==" the value "=". A trailing
    // space spoils "Channels=Mono " but is plain text in "Tracker=123 ".
    const TKeywordCase keywords[] = {
        {"ChipType=YM", "ChipType=ym"},
        {"Channels=Mono", "Channels=Mono "},
        {"ChannelsAllocation=Mono", "ChannelsAllocation=mono"},
        {"ChipFrequency=1750000", "ChipFrequency="},
        {"PlayerFrequency=50", "PlayerFrequency=50Hz"},
        {"Offset=0", "Offset=zero"},
        {"Length=100", "Length=1.0"},
        {"Address=$C000", "Address=$C00G"},
        {"Loop=0x1F", "Loop=1e3"},
        {"Time=%101", "Time=%102"},
        {"Original=&17", "Original=&18"},
        {"Name=", nullptr},
        {"Author=a=b", nullptr},
        {"Program=\x01\xFF<>", nullptr},
        {"Computer= ", nullptr},
        {"Date==", nullptr},
        {"Comment=Comment", nullptr},
        {"Tracker=123 ", nullptr},
        {"Type=PT3", "Type=pt3"},
        {"ams_andsix=-1", "ams_andsix=-"},
        {"FormatSpec=+7", "FormatSpec=7+"},
    };
    std::vector<TCase> cases;
    for (const TKeywordCase& keyword : keywords) {
        cases.push_back({keyword.Good, InEntryBlock(keyword.Good), 0, nullptr});
        // The seven text keywords have no refusable value and add no second row. The test also
        // keeps a null pointer from being turned into a std::string, which is undefined.
        if (keyword.Bad != nullptr) cases.push_back({keyword.Bad, InEntryBlock(keyword.Bad), 4, &BadParameter});
    }
    ExpectCases(cases);
}

TEST(Blocks, ParameterLinesAndValues) {
    // Padding that changes a number's length but not its value: with "1" behind it the text is 255
    // bytes, with another "0" in front 256. Both mean 1, so the length alone decides between the
    // two rows.
    const std::string zeros254(254, '0');
    // Decimal numbers span the signed 32-bit range, from -2147483648 to 2147483647; the other
    // bases go up to 32 set bits, so &37777777777 fits and &40000000000, which is 4294967296, does
    // not. Leading spaces and tabs are skipped but count towards the 255 bytes, and a trailing one
    // is refused. A volume list needs six numbers from 0 to 255, in any base, and what follows the
    // sixth is ignored.
    ExpectCases({
        {"empty line in an entry block", "tune.pt3\n<\nName=x\n\n>\n", 5, &UnknownKeyword},
        {"empty first line in an entry block", "tune.pt3\n<\n\n>\n", 4, &UnknownKeyword},
        {"spaces only in an entry block", InEntryBlock("  "), 4, &UnknownKeyword},
        {"no '='", InEntryBlock("Comment"), 4, &UnknownKeyword},
        {"empty key", InEntryBlock("=AY"), 4, &UnknownKeyword},
        {"not a keyword", InEntryBlock("Title=x"), 4, &UnknownKeyword},
        {"keyword case", InEntryBlock("type=PT3"), 4, &UnknownKeyword},
        {"'=' in the value", InEntryBlock("Comment=a=b"), 0, nullptr},
        {"18-character key", InEntryBlock("ChannelsAllocation=ACB"), 0, nullptr},
        {"19-character key", InEntryBlock("ChannelsAllocation1=ACB"), 4, &UnknownKeyword},
        {"20-character key", InEntryBlock("ChannelsAllocation12=ACB"), 4, &UnknownKeyword},
        {"a second '<'", "tune.pt3\n<\n<\n>\n", 4, &UnknownKeyword},
        {"'>>'", "tune.pt3\n<\n>>\n", 4, &UnknownKeyword},
        {"'> ' does not close", "tune.pt3\n<\n> \n>\n", 4, &UnknownKeyword},
        {"'>' without '<' is an entry", "tune.pt3\n>\n", 3, &FileNotFound},
        {"a second '>' is an entry", "tune.pt3\n<\n>\n>\n", 5, &FileNotFound},
        {"' <' is an entry", "tune.pt3\n <\n>\n", 3, &FileNotFound},
        // Control bytes other than line breaks belong to the line, wherever they stand in it.
        {"a tab and other controls in values",
         "tune.pt3\n<\nComment=a\tb\nName=\x01\x1B\nDate=\x1B\x19\x1B\x1B\x1B\x1B\x1B\x1B\x1B\x1B\x1Bz\n>\nmissing."
         "pt3\n",
         8, &FileNotFound},
        {"controls before CR LF", "tune.pt3\r\n<\r\nComment=\x01\r\n>\r\nmissing.pt3\r\n", 6, &FileNotFound},
        {"Ctrl-Z after a tab ends the playlist", "tune.pt3\n<\nComment=\t\x1A>\nmissing.pt3\n", 0, nullptr},
        {"a tab in a number", InEntryBlock("Loop=1\t"), 4, &BadParameter},
        // Text values of any length; numbers up to 255 bytes.
        {"255-byte text", InEntryBlock("Name=" + std::string(255, 'n')), 0, nullptr},
        {"256-byte text", InEntryBlock("Name=" + std::string(256, 'n')), 0, nullptr},
        {"100,000-byte text", InEntryBlock("Comment=" + std::string(100000, 'c')), 0, nullptr},
        {"255-byte number", InGlobalBlock("ChipFrequency=" + zeros254 + "1"), 0, nullptr},
        {"256-byte number", InGlobalBlock("ChipFrequency=0" + zeros254 + "1"), 3, &BadParameter},
        {"255-byte number with spaces", InEntryBlock("Time=" + std::string(254, ' ') + "1"), 0, nullptr},
        {"256-byte number with spaces", InEntryBlock("Time=" + std::string(255, ' ') + "1"), 4, &BadParameter},
        {"100,000-byte number", InEntryBlock("Loop=" + std::string(100000, '1')), 4, &BadParameter},
        // Numbers at their bounds and one past.
        {"decimal maximum", InGlobalBlock("ChipFrequency=2147483647"), 0, nullptr},
        {"decimal maximum + 1", InGlobalBlock("ChipFrequency=2147483648"), 3, &BadParameter},
        {"decimal minimum", InGlobalBlock("PlayerFrequency=-2147483648"), 0, nullptr},
        {"decimal minimum - 1", InGlobalBlock("PlayerFrequency=-2147483649"), 3, &BadParameter},
        {"hexadecimal maximum", InEntryBlock("Address=$FFFFFFFF"), 0, nullptr},
        {"hexadecimal maximum + 1", InEntryBlock("Address=$100000000"), 4, &BadParameter},
        {"'0x' maximum", InEntryBlock("Address=0xFFFFFFFF"), 0, nullptr},
        {"'X' maximum + 1", InEntryBlock("Address=X100000000"), 4, &BadParameter},
        {"binary maximum", InEntryBlock("Loop=%" + std::string(32, '1')), 0, nullptr},
        {"binary maximum + 1", InEntryBlock("Loop=%1" + std::string(32, '0')), 4, &BadParameter},
        {"octal maximum", InEntryBlock("Time=&37777777777"), 0, nullptr},
        {"octal maximum + 1", InEntryBlock("Time=&40000000000"), 4, &BadParameter},
        {"trailing space", InEntryBlock("ChipFrequency=123 "), 4, &BadParameter},
        {"leading space and tab", InEntryBlock("ChipFrequency= \t123"), 0, nullptr},
        {"six volumes at 255", InGlobalBlock("ChannelsAllocation=255,255,255,255,255,255"), 0, nullptr},
        {"a volume of 256", InGlobalBlock("ChannelsAllocation=255,0,128,0,0,256"), 3, &BadParameter},
        {"a volume of -1", InGlobalBlock("ChannelsAllocation=-1,0,0,0,0,0"), 3, &BadParameter},
        {"five volumes", InGlobalBlock("ChannelsAllocation=1,2,3,4,5"), 3, &BadParameter},
        {"an empty first volume", InGlobalBlock("ChannelsAllocation=,1,2,3,4,5"), 3, &BadParameter},
        {"junk after six volumes", InEntryBlock("ChannelsAllocation=1,2,3,4,5,6,junk"), 0, nullptr},
        {"volumes in every base", InEntryBlock("ChannelsAllocation=$FF,%11111111,&377,0xFF,xff,255"), 0, nullptr},
        {"type codes are case-sensitive", InEntryBlock("Type=YM3b"), 0, nullptr},
        {"type code in the wrong case", InEntryBlock("Type=ym3b"), 4, &BadParameter},
        {"an extension is no type code", InEntryBlock("Type=.AY"), 4, &BadParameter},
    });
}

TEST(Blocks, EntryBlocksAndTheSizeRule) {
    // Offset plus Length must equal the file's size, and a Length left out counts as the whole
    // file: Offset=16 alone gives 116 against 100. Offsets are signed, so -16 + 116 and, with
    // $FFFFFFFF read as -1, -1 + 101 both pass. A block cut off by the end of the playlist skips
    // the extension lookup, so song.xyz passes there, but the size rule still runs. In the reset
    // rows a value left over from the first entry would break the second one's sum.
    ExpectCases({
        {"an empty block", "tune.pt3\n<\n>\n", 0, nullptr},
        {"'Type' makes any extension acceptable", "song.xyz\n<\nType=PT3\n>\n", 0, nullptr},
        {"unknown extension, no 'Type': on '>'", "song.xyz\n<\n>\n", 4, &UnsupportedType},
        {"unknown extension before the next entry", "song.xyz\n<\nName=x\n>\ntune.pt3\n", 5, &UnsupportedType},
        {"unknown extension, lone '<' last", "song.xyz\n<", 0, nullptr},
        {"unknown extension, lone '<' and LF last", "song.xyz\n<\n", 0, nullptr},
        {"missing file", "missing.pt3\n<\n>\n", 2, &FileNotFound},
        {"a folder", "tune.pt3\ndir.pt3\n<\nType=PT3\n>\n", 3, &FileNotFound},
        {"missing file, lone '<' last", "missing.pt3\n<", 2, &FileNotFound},
        {"Offset without Length: on '>'", "tune.pt3\n<\nOffset=16\n>", 5, &BadSize},
        {"Offset without Length: on '>' with LF", "tune.pt3\n<\nOffset=16\n>\n", 5, &BadSize},
        {"Offset without Length: on the next line", "tune.pt3\n<\nOffset=16\n>\nb.pt3\n", 6, &BadSize},
        {"the size rule before the next entry", "tune.pt3\n<\nOffset=16\n>\nmissing.pt3\n", 6, &BadSize},
        {"Offset and Length", "tune.pt3\n<\nOffset=16\nLength=84\n>\n", 0, nullptr},
        {"Offset and Length, then a missing file", "tune.pt3\n<\nOffset=16\nLength=84\n>\nmissing.pt3\n", 7,
         &FileNotFound},
        {"then an unsupported type", "tune.pt3\n<\n>\nsong.xyz", 5, &UnsupportedType},
        {"Length alone too short", "tune.pt3\n<\nLength=99\n>\n", 5, &BadSize},
        {"Length alone too long", "tune.pt3\n<\nLength=101\n>\n", 5, &BadSize},
        {"CR LF lines", "tune.pt3\r\n<\r\nOffset=16\r\n>\r\n", 5, &BadSize},
        {"a 2 MiB comment, then more lines",
         "tune.pt3\n<\nComment=" + std::string(size_t{2} << 20, 'c') + "\n>\nmissing.pt3\n", 6, &FileNotFound},
        {"NUL ends a number", "tune.pt3\n<\nOffset=16\0junk\nLength=84\n>\n"s, 0, nullptr},
        {"NUL ends a number, size wrong", "tune.pt3\n<\nOffset=16\0junk\n>\n"s, 5, &BadSize},
        {"a negative offset", "tune.pt3\n<\nOffset=-16\nLength=116\n>\n", 0, nullptr},
        {"'$FFFFFFFF' is -1", "tune.pt3\n<\nOffset=$FFFFFFFF\nLength=101\n>\n", 0, nullptr},
        {"'-$FFFFFFFF' is 1", "tune.pt3\n<\nOffset=-$FFFFFFFF\nLength=99\n>\n", 0, nullptr},
        {"offset and length as large as they go", "tune.pt3\n<\nOffset=2147483647\nLength=2147483647\n>\n", 6,
         &BadSize},
        // 2147483647 + 2147483647 + 6 is 4 in 32 bits: the sums are 64-bit.
        {"no 32-bit wrap", "tiny.fxm\n<\nOffset=2147483647\nLength=2147483647\n>\n", 6, &BadSize},
        {"a name through '..': its size", "sub\\..\\tune.pt3\n<\nOffset=16\n>\n", 5, &BadSize},
        {"a name through '..': its extension", "sub\\..\\song.xyz\n<\n>\n", 4, &UnsupportedType},
        {"a folded name's size", "SUB\\Tune.PT3\n<\nOffset=16\nLength=84\n>\n", 0, nullptr},
        {"a folded name's size, wrong", "SUB\\Tune.PT3\n<\nOffset=16\n>\n", 5, &BadSize},
        // Cut off by the end of the playlist: the rules run on what was read.
        {"never closed", "tune.pt3\n<\nName=x", 0, nullptr},
        {"never closed, unknown extension", "song.xyz\n<\nName=x\n", 0, nullptr},
        {"never closed after Offset", "tune.pt3\n<\nOffset=16", 4, &BadSize},
        {"never closed after Offset with LF", "tune.pt3\n<\nOffset=16\n", 4, &BadSize},
        {"cut off by Ctrl-Z", "tune.pt3\n<\nOffset=16\x1A\n>\n", 4, &BadSize},
        {"never closed: the next entry is a parameter line", "tune.pt3\n<\nName=x\nb.pt3\n", 5, &UnknownKeyword},
        // Values belong to one entry.
        {"offset reset for the next entry", "tune.pt3\n<\nOffset=16\nLength=84\n>\nb.pt3\n<\n>\n", 0, nullptr},
        {"length reset for the next entry", "tune.pt3\n<\nLength=50\nOffset=50\n>\nb.pt3\n<\nOffset=0\n>\n", 0,
         nullptr},
        {"type not kept for the next entry", "tune.pt3\n<\nType=AY\n>\nsong.xyz\n<\n>\n", 8, &UnsupportedType},
        {"exemption not kept for the next entry", "tune.ay\n<\n>\ntune.pt3\n<\nOffset=16\n>\n", 8, &BadSize},
        {"a global block, then entries with blocks",
         "<\nChipType=YM\n>\nbig.pt3\n<\nLength=500\n>\n<\nOffset=500\nLength=484\n>\ntune.pt3\n<\n>\nb.pt3\n", 0,
         nullptr},
    });
}

// AY (row 4) and the YM types (rows 21 to 25) have no size rule; their neighbours have.
TEST(Blocks, SizeRuleExemptions) {
    // Offset=16 without a Length breaks the size rule for a 100-byte file, so "No errors" means
    // the rule was not applied. An explicit Type takes precedence over the extension, in both
    // directions, and may stand before or after Offset because the rule waits for the whole block.
    // In a block that is cut off, a given Type still exempts, while the extension does not.
    ExpectCases({
        {".ym extension", "song.ym\n<\nOffset=16\n>\n", 0, nullptr},
        {".ay extension", "tune.ay\n<\nOffset=16\n>\n", 0, nullptr},
        {"Type=AY", "tune.pt3\n<\nType=AY\nOffset=16\n>\n", 0, nullptr},
        {"Type=YM2", "tune.pt3\n<\nType=YM2\nOffset=16\n>\n", 0, nullptr},
        {"Type=YM3", "tune.pt3\n<\nOffset=16\nType=YM3\n>\n", 0, nullptr},
        {"Type=YM3b", "tune.pt3\n<\nType=YM3b\nOffset=16\n>\n", 0, nullptr},
        {"Type=YM5", "tune.pt3\n<\nType=YM5\nOffset=16\n>\n", 0, nullptr},
        {"Type=YM6", "tune.pt3\n<\nType=YM6\nOffset=16\n>\n", 0, nullptr},
        {"Type=EPSG (row 3)", "tune.pt3\n<\nType=EPSG\nOffset=16\n>\n", 6, &BadSize},
        {"Type=AYM (row 5)", "tune.pt3\n<\nType=AYM\nOffset=16\n>\n", 6, &BadSize},
        {"Type=VTX (row 20)", "tune.pt3\n<\nType=VTX\nOffset=16\n>\n", 6, &BadSize},
        {"Type=PSG (row 26)", "tune.pt3\n<\nType=PSG\nOffset=16\n>\n", 6, &BadSize},
        {"Type wins over a .ym extension", "song.ym\n<\nType=PT3\nOffset=16\n>\n", 6, &BadSize},
        {".ym cut off: no extension lookup, so no exemption", "song.ym\n<\nOffset=16", 4, &BadSize},
        {".ym cut off with Type=YM3", "song.ym\n<\nType=YM3\nOffset=16", 0, nullptr},
        {"a TS-link over a .ym file has its rule", "big.ym\n<\nLength=500\n>\n<\nOffset=0\nLength=484\n>\n", 9,
         &BadTsLink},
        {"a TS-link with Type=AY has its rule",
         "big.pt3\n<\nType=AY\nLength=500\n>\n<\nType=AY\nOffset=0\nLength=484\n>\n", 11, &BadTsLink},
    });
}

// FXM files carry 6 bytes that no offset or length counts; the extension decides.
TEST(Blocks, FxmAllowance) {
    // Here Offset + Length + 6 must equal the size: 0 + 94 + 6 and 6 + 88 + 6 are both 100, while
    // Length=100 comes to 106. Type=FXM on a .pt3 name leaves 94 against 100 and fails. The 4-byte
    // file must pass with its defaults although 4 - 6 is below zero.
    ExpectCases({
        {"defaults", "song.fxm\n<\n>\n", 0, nullptr},
        {"Length 90 of 100", "song.fxm\n<\nLength=90\n>\n", 5, &BadSize},
        {"Length 94 of 100", "song.fxm\n<\nLength=94\n>\n", 0, nullptr},
        {"Length 100 of 100", "song.fxm\n<\nLength=100\n>\n", 5, &BadSize},
        {"Offset 6, Length 88", "song.fxm\n<\nOffset=6\nLength=88\n>\n", 0, nullptr},
        {"Offset 6, default Length", "song.fxm\n<\nOffset=6\n>\n", 5, &BadSize},
        {"upper-case extension", "SONG2.FXM\n<\nLength=94\n>\n", 0, nullptr},
        {"a name through '..'", "sub\\..\\song.fxm\n<\nLength=94\n>\n", 0, nullptr},
        {"Type=PT3 keeps the allowance", "song.fxm\n<\nType=PT3\nLength=94\n>\n", 0, nullptr},
        {"Type=FXM gives none", "tune.pt3\n<\nType=FXM\nLength=94\n>\n", 6, &BadSize},
        {"Type=FXM with defaults", "tune.pt3\n<\nType=FXM\n>\n", 0, nullptr},
        {"a file smaller than the allowance", "tiny.fxm\n<\n>\n", 0, nullptr},
    });
}

// A second block makes a TS-link: two stretches of the file, then 16 bytes.
TEST(Blocks, TsLinks) {
    const std::string first = "big.pt3\n<\nLength=500\n>\n";  // lines 2 to 5
    // Three things must hold: the first Offset is 0, the second equals the first Length, and the
    // second Offset + Length + 16 is the size. With defaults the first Length is 1000, so the
    // second block fits only as 1000 - 16 + 16. Even a lone '<' at the end makes a link, which
    // then fails on its default values. Once both blocks are read, a further '<' is looked up as a
    // file name.
    ExpectCases({
        {"500 + 484 + 16 = 1000", first + "<\nOffset=500\nLength=484\n>\n", 0, nullptr},
        {"a name in another case", "SUB\\BIG.PT3\n<\nLength=500\n>\n<\nOffset=500\nLength=484\n>\n", 0, nullptr},
        {"then more entries", first + "<\nOffset=500\nLength=484\n>\ntune.pt3\nb.pt3\n", 0, nullptr},
        {"second Offset 0: on '>'", first + "<\nOffset=0\nLength=484\n>", 9, &BadTsLink},
        {"second Offset 0: on the next line", first + "<\nOffset=0\nLength=484\n>\ntune.pt3\n", 10, &BadTsLink},
        {"no second Offset", first + "<\nLength=484\n>\n", 8, &BadTsLink},
        {"second Offset 501", first + "<\nOffset=501\nLength=484\n>\n", 9, &BadTsLink},
        {"second Length 483", first + "<\nOffset=500\nLength=483\n>\n", 9, &BadTsLink},
        {"second Length 485", first + "<\nOffset=500\nLength=485\n>\n", 9, &BadTsLink},
        {"first Offset 0 given", "big.pt3\n<\nOffset=0\nLength=500\n>\n<\nOffset=500\nLength=484\n>\n", 0, nullptr},
        {"first Offset 1", "big.pt3\n<\nOffset=1\nLength=500\n>\n<\nOffset=500\nLength=484\n>\n", 10, &BadTsLink},
        {"default first Length with a negative second", "big.pt3\n<\n>\n<\nOffset=1000\nLength=-16\n>\n", 0, nullptr},
        {"second block empty", first + "<\n>\n", 7, &BadTsLink},
        {"second block a lone '<' last", first + "<", 6, &BadTsLink},
        {"second block cut off, rule holds", first + "<\nOffset=500\nLength=484", 0, nullptr},
        {"second block cut off, rule fails", first + "<\nOffset=500", 7, &BadTsLink},
        // 2147483647 + 2147483647 + 16 is 14 in 32 bits: the sums are 64-bit.
        {"no 32-bit wrap", "wrap.pt3\n<\nLength=2147483647\n>\n<\nOffset=2147483647\nLength=2147483647\n>\n", 9,
         &BadTsLink},
        {"a third '<' is an entry", first + "<\nOffset=500\nLength=484\n>\n<\n", 10, &FileNotFound},
        {"a third '<' before '>'", first + "<\nOffset=500\nLength=484\n>\n<\n>\n", 10, &FileNotFound},
        {"a third and fourth '<'", first + "<\nOffset=500\nLength=484\n>\n<\n<\n>\n", 10, &FileNotFound},
        {"bad value in the second block", first + "<\nOffset=500\nLength=4.84\n>\n", 8, &BadParameter},
        {"unknown keyword in the second block", first + "<\nOffset=500\nSize=484\n>\n", 8, &UnknownKeyword},
        // A Type in the first block does not carry over to the second.
        {"unknown extension, Type in both",
         "ts.xyz\n<\nType=PT3\nLength=500\n>\n<\nType=PT3\nOffset=500\n"
         "Length=484\n>\n",
         0, nullptr},
        {"unknown extension, no Type in the second",
         "ts.xyz\n<\nType=PT3\nLength=500\n>\n<\nOffset=500\nLength=484\n>\n", 10, &UnsupportedType},
        {"unknown extension, no Type in the first",
         "ts.xyz\n<\nLength=500\n>\n<\nType=PT3\nOffset=500\nLength=484\n>\n", 5, &UnsupportedType},
    });
}

// Blocks read the same in a playlist of an older version, whose lines are in the ANSI code page.
TEST(Blocks, OlderVersion) {
    TTempTree tree;
    AddMusic(tree);
    // The byte E9 before a line break is not valid UTF-8, so this value passes only if the text is
    // not required to be UTF-8.
    tree.File("a.qpx",
              QpxHeader('0') + "\r\n<\r\nChipType=AY\r\n>\r\ntune.pt3\r\n<\r\nName=\xE9\r\nOffset=16\r\n>\r\n");
    TRun run = tree.Run({"a.qpx"});
    EXPECT_EQ(run.Output, Banner() + tree.Progress("a.qpx") + Report(9, "Strange offset+size"));
    // Written as a number, whereas ExpectCase takes the status from the kind itself and would
    // follow a change to it unnoticed.
    EXPECT_EQ(run.Status, 8);
}

}  // namespace
