// How far one name is from another, for the hints that tell a typing mistake.
#pragma once

#include <cstdint>
#include <vector>

// The fewest edits that turn `a` into `b`: inserting, deleting or replacing one code point, or
// swapping two neighbours, each one edit, and no part edited twice (the restricted
// Damerau-Levenshtein distance). `most + 1` when it is more than `most`, told without finishing
// the count: most names of a folder are far from the one looked for.
int EditDistanceWithin(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int most);
