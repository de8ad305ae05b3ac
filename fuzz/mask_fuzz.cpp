// libFuzzer target: MatchesMask against the slow recursive reference on small inputs (run it
// with -max_len=64; longer inputs are refused). The first byte is the name's length (modulo
// what is left), the name follows, and the rest is the mask. Any difference, or a run past the
// step bound the header promises, aborts.
#include "files/masks.h"
#include "mask_reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The reference's time grows with the product of the stars' choices; small inputs keep it quick.
const size_t LargestInput = 64;
// ...and so does the number of ways k runs of stars can split n bytes, C(n + k, k), which
// bounds the reference's calls: a mask of many stars over a long name is left out.
const uint64_t LargestSplitCount = 200000;

uint64_t SplitCount(const std::string& name, const std::string& mask) {
    uint64_t runs = 0;
    for (size_t at = 0; at < mask.size(); ++at)
        if (mask[at] == '*' && (at == 0 || mask[at - 1] != '*')) ++runs;
    uint64_t count = 1;
    for (uint64_t i = 1; i <= runs; ++i) {
        count = count * (name.size() + i) / i;  // exact: a product of i consecutive numbers
        if (count > LargestSplitCount) break;
    }
    return count;
}

std::string Escaped(const std::string& text) {
    std::string shown;
    char hex[8];
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    return shown;
}

[[noreturn]] void Fail(const char* what, const std::string& name, const std::string& mask) {
    std::fprintf(stderr, "\nqpxlint_mask_fuzz: %s\n  name \"%s\"\n  mask \"%s\"\n", what, Escaped(name).c_str(),
                 Escaped(mask).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > LargestInput) return -1;
    const char* bytes = reinterpret_cast<const char*>(data);
    const size_t nameLength = data[0] % size;
    const std::string name(bytes + 1, nameLength);
    const std::string mask(bytes + 1 + nameLength, size - 1 - nameLength);
    if (SplitCount(name, mask) > LargestSplitCount) return -1;

    size_t steps = 0;
    const bool matched = MatchesMask(name, mask, steps);
    if (matched != ReferenceMatchesMask(name, mask))
        Fail(matched ? "matches, the reference does not" : "does not match, the reference does", name, mask);
    if (MatchesMask(name, mask) != matched) Fail("the two forms differ", name, mask);
    if (steps > (name.size() + 1) * (mask.size() + 1)) Fail("more steps than name times mask", name, mask);
    return 0;
}
