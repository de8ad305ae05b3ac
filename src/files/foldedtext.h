// Names compared the way a reader compares them: letters of either case taken as one, also
// beyond ASCII, for the hints that tell a name written in another case. The lookups of the
// program itself fold ASCII only (paths.h); this is never used to decide whether a file exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The fold of a code point by Unicode's simple case folding (casefoldingtable.inc, made from
// CaseFolding.txt by tools/casefolding.py): one code point for one, the same for both cases of
// a letter in every script, mostly the small letter. Not always: Cherokee small letters fold
// to their capitals (U+AB70 to U+13A0), and signs that are letters of another alphabet fold to
// them (the Kelvin sign U+212A to k, the micro sign U+00B5 to Greek mu). A fold that would
// give several code points is not made: German sharp s (U+00DF) folds to itself, not to "ss",
// and the capital sharp s (U+1E9E) to it. Nor one that depends on the language: ASCII I folds
// to i, while the Turkish capital I with dot (U+0130) and small dotless i (U+0131) fold to
// themselves. Code points without case, and those that stand for bytes (below), are their own
// fold.
uint32_t FoldedCodePoint(uint32_t codePoint);

// The code points of `length` bytes of UTF-8, each folded. A byte that does not start or
// continue a well-formed sequence stands for itself as U+DC80 to U+DCFF, a code point UTF-8
// cannot carry, so that names in other encodings keep their bytes distinct.
void FoldedCodePoints(const char* text, size_t length, std::vector<uint32_t>& folded);

// The same one at a time: the folded code point at `at` (below `length`), and `at` moved past it.
uint32_t NextFoldedCodePoint(const char* text, size_t length, size_t& at);

// Whether two texts are equal once folded so, told at the first difference.
bool SameFoldedText(const char* a, size_t lengthA, const char* b, size_t lengthB);
