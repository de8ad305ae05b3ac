// Names compared the way a reader compares them: letters of either case taken as one, also
// beyond ASCII, for the hints that tell a name written in another case. The lookups of the
// program itself fold ASCII only (paths.h); this is never used to decide whether a file exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The lower-case form of a code point, by simple case folding, for ASCII, the Latin-1
// Supplement, Latin Extended-A, the modern Greek alphabet and Cyrillic (U+0400 to U+052F).
// Every other code point is its own fold: letters of other scripts, and the folds that turn
// one letter into two (German sharp s to "ss") or depend on the language (Turkish dotted and
// dotless i), are not told.
uint32_t FoldedCodePoint(uint32_t codePoint);

// The code points of `length` bytes of UTF-8, each folded. A byte that does not start or
// continue a well-formed sequence stands for itself as U+DC80 to U+DCFF, a code point UTF-8
// cannot carry, so that names in other encodings keep their bytes distinct.
void FoldedCodePoints(const char* text, size_t length, std::vector<uint32_t>& folded);

// The same one at a time: the folded code point at `at` (below `length`), and `at` moved past it.
uint32_t NextFoldedCodePoint(const char* text, size_t length, size_t& at);

// Whether two texts are equal once folded so, told at the first difference.
bool SameFoldedText(const char* a, size_t lengthA, const char* b, size_t lengthB);
