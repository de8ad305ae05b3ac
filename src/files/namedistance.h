// How far one name is from another, for the hints that tell a typing mistake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The fewest edits that turn `a` into `b`: inserting, deleting or replacing one code point, or
// swapping two neighbours, each one edit, and no part edited twice (the restricted
// Damerau-Levenshtein distance). `most + 1` when it is more than `most`, told without finishing
// the count: most names of a folder are far from the one looked for. It counts in `rows`,
// which the caller keeps: a search over the names of a folder allocates none per name.
struct TEditRows {
    std::vector<int> Before, Previous, Current;
};
int EditDistanceWithin(TEditRows& rows, const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int most);

// What a name is made of, for ruling names out before their edits are counted: its number of
// code points and which of 64 classes they fall in. ASCII letters, digits and the usual
// punctuation of file names each have a class of their own; other code points share them.
struct TNameOutline {
    size_t Length = 0;
    uint64_t Classes = 0;
};

// The outline of the code points FoldedCodePoints (foldedtext.h) gives for `length` bytes of
// UTF-8, made without them.
TNameOutline FoldedOutline(const char* text, size_t length);

// False when names of these outlines are more than `most` edits apart, told without counting:
// each edit changes the length by one at most, and adds one class and takes one away at most.
// True says nothing: EditDistanceWithin tells.
bool MayBeWithin(const TNameOutline& a, const TNameOutline& b, int most);

// The same as MayBeWithin(a, FoldedOutline(text, length), most), told faster for a text of
// ASCII alone: every name of a folder may be asked.
bool MayBeWithinText(const TNameOutline& a, const char* text, size_t length, int most);
