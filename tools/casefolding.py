#!/usr/bin/env python3
"""Writes src/files/casefoldingtable.inc, the simple case folding of Unicode's CaseFolding.txt
(its lines of status C and S), as the two-stage table FoldedCodePoint (foldedtext.cpp) reads.

    python3 tools/casefolding.py CASEFOLDING_TXT OUTPUT
    python3 tools/casefolding.py --check CASEFOLDING_TXT OUTPUT

Debian's package unicode-data ships the file as /usr/share/unicode/CaseFolding.txt. The output
depends on the file alone, and is laid out as the repository's .clang-format lays it out, so
that --check can compare it byte for byte: 0 when OUTPUT is what the file gives, 1 when it is
not, 77 when OUTPUT was made from another version of the file (nothing to compare).
Python 3 standard library only.
"""

import re
import sys

# Code points in blocks of 1 << BLOCK_SHIFT: 64 gives the smallest table for Unicode 15
# (5.9 KB: 32 gives 6.5 and 128 gives 6.3).
BLOCK_SHIFT = 6
BLOCK = 1 << BLOCK_SHIFT
# Items per row of the arrays, each row with its comment: the rows stay as written under
# clang-format, as every item has the same width.
ROW = 16
OUTPUT_NAME = "src/files/casefoldingtable.inc"


def fail(message):
    sys.stderr.write("casefolding.py: %s\n" % message)
    sys.exit(2)


def read_folding(path):
    """The file's name line (e.g. CaseFolding-15.0.0.txt) and its simple folds, code point to code point."""
    with open(path, encoding="utf-8") as source:
        lines = source.read().splitlines()
    title = lines[0].lstrip("# ").strip() if lines else ""
    if not re.fullmatch(r"CaseFolding-\d+\.\d+\.\d+\.txt", title):
        fail("%s does not start with the name line of CaseFolding.txt" % path)
    folds = {}
    for number, line in enumerate(lines, 1):
        data = line.split("#", 1)[0].strip()
        if not data:
            continue
        fields = [field.strip() for field in data.split(";")]
        if len(fields) < 3 or fields[1] not in ("C", "F", "S", "T"):
            fail("%s:%d: not a folding line" % (path, number))
        if fields[1] not in ("C", "S"):
            continue  # full folds (one letter to several) and Turkic ones are not simple folding
        target = fields[2].split()
        if len(target) != 1:
            fail("%s:%d: a simple fold to %d code points" % (path, number, len(target)))
        code = int(fields[0], 16)
        if code in folds:
            fail("%s:%d: U+%04X folded twice" % (path, number, code))
        folds[code] = int(target[0], 16)
    if not folds:
        fail("%s holds no simple folds" % path)
    for code, folded in folds.items():
        if folds.get(folded, folded) != folded:
            fail("U+%04X folds to U+%04X, which folds again" % (code, folded))
    return title, folds


def make_tables(folds):
    """Blocks of each row of ROW blocks, then delta places per block, then the deltas."""
    rows_of_blocks = (max(folds) // BLOCK) // ROW + 1
    end = rows_of_blocks * ROW * BLOCK
    deltas = [0]  # in order of first use; 0, the fold of most code points, first
    first_use = [0]
    place_of_delta = {0: 0}
    blocks = []  # each block's delta places
    first_block_use = []
    block_of_content = {}
    block_of = []
    for start in range(0, end, BLOCK):
        content = []
        for code in range(start, start + BLOCK):
            delta = folds.get(code, code) - code
            if delta not in place_of_delta:
                place_of_delta[delta] = len(deltas)
                deltas.append(delta)
                first_use.append(code)
            content.append(place_of_delta[delta])
        content = tuple(content)
        if content not in block_of_content:
            block_of_content[content] = len(blocks)
            blocks.append(content)
            first_block_use.append(start)
        block_of.append(block_of_content[content])
    if any(blocks[0]):
        fail("the first block has folds: block 0 must fold nothing")
    if len(blocks) > 256 or len(deltas) > 256:
        fail("%d blocks and %d deltas: more than a byte can tell" % (len(blocks), len(deltas)))
    return end, block_of, blocks, first_block_use, deltas, first_use


def rows(items, comments):
    """Rows of ROW two-digit hex items, each with its comment, as clang-format keeps them."""
    lines = []
    for at in range(0, len(items), ROW):
        text = ", ".join("0x%02X" % item for item in items[at : at + ROW]) + ","
        lines.append("    %s  // %s" % (text, comments[at // ROW]))
    return lines


def aligned(codes, comments):
    """One item a line, their comments aligned as clang-format aligns them."""
    width = max(len(code) for code in codes)
    return ["    %s  // %s" % (code.ljust(width), comment) for code, comment in zip(codes, comments)]


def render(title, folds):
    end, block_of, blocks, first_block_use, deltas, first_use = make_tables(folds)
    version = re.search(r"\d+\.\d+\.\d+", title).group(0)
    out = [
        "// Unicode's simple case folding (the lines of status C and S of %s, Unicode %s)," % (title, version),
        "// as a two-stage table over blocks of %d code points. Generated; do not edit. Made again with" % BLOCK,
        "//     python3 tools/casefolding.py /usr/share/unicode/CaseFolding.txt %s" % OUTPUT_NAME,
        "// (the file of Debian's package unicode-data). Included by foldedtext.cpp alone.",
        "",
        "// Code points from this one on fold to themselves.",
        "constexpr uint32_t FoldTableEnd = 0x%X;" % end,
        "constexpr uint32_t FoldBlockShift = %d;" % BLOCK_SHIFT,
        "",
        "// The block of FoldDeltaPlaces of each %d code points below FoldTableEnd; block 0 folds nothing." % BLOCK,
        "constexpr uint8_t FoldBlocks[] = {",
    ]
    out += rows(block_of, ["U+%04X" % (at * ROW * BLOCK) for at in range(len(block_of) // ROW)])
    out += [
        "};",
        "",
        "// Each block's place in FoldDeltas for each of its code points, commented with the code",
        "// points of the first block that is so.",
        "constexpr uint8_t FoldDeltaPlaces[] = {",
    ]
    places = [place for block in blocks for place in block]
    comments = []
    for block, start in enumerate(first_block_use):
        for row in range(BLOCK // ROW):
            comments.append("%d: U+%04X" % (block, start + row * ROW))
    out += rows(places, comments)
    out += [
        "};",
        "",
        "// What folding adds to a code point, commented with the first code point it folds.",
        "constexpr int32_t FoldDeltas[] = {",
    ]
    out += aligned(
        ["%d," % delta for delta in deltas],
        ["no fold"] + ["U+%04X to U+%04X" % (code, folds[code]) for code in first_use[1:]],
    )
    out += ["};", ""]
    return "\n".join(out)


def main(arguments):
    check = arguments[:1] == ["--check"]
    if check:
        arguments = arguments[1:]
    if len(arguments) != 2:
        sys.stderr.write(__doc__)
        return 2
    source, output = arguments
    title, folds = read_folding(source)
    text = render(title, folds)
    if not check:
        with open(output, "w", encoding="utf-8", newline="\n") as target:
            target.write(text)
        return 0
    with open(output, encoding="utf-8", newline="") as committed:
        present = committed.read()
    if present == text:
        return 0
    if ("of %s," % title) not in present.split("\n", 1)[0]:
        sys.stderr.write("%s was not made from %s: not compared\n" % (output, title))
        return 77
    sys.stderr.write("%s differs from what %s gives: run tools/casefolding.py\n" % (output, title))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
