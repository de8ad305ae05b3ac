/*
 * Reads one UTF-8 character from what its lead byte allows: both public functions take the length
 * and the second byte's range from LeadOf and test the later bytes with FollowsAt, and both read
 * the first byte unasked, so `at` must be below `size`.
 */
#include "utf8text.h"

namespace {

// How many bytes a character that `lead` starts takes (0: it starts none), and the range of its
// second byte, narrower after some leads: no overlong form, no surrogate, nothing past U+10FFFF.
struct TLead {
    size_t Length;
    unsigned Low;
    unsigned High;
};

TLead LeadOf(unsigned char lead) {
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead >= 0xE0 && lead <= 0xEF) return {3, lead == 0xE0 ? 0xA0u : 0x80u, lead == 0xED ? 0x9Fu : 0xBFu};
    if (lead >= 0xF0 && lead <= 0xF4) return {4, lead == 0xF0 ? 0x90u : 0x80u, lead == 0xF4 ? 0x8Fu : 0xBFu};
    return {0, 0, 0};
}

bool FollowsAt(const unsigned char* at, size_t index, const TLead& lead) {
    const unsigned next = at[index];
    return index == 1 ? next >= lead.Low && next <= lead.High : (next & 0xC0) == 0x80;
}

}  // namespace

size_t Utf8CharacterAt(const char* bytes, size_t size, size_t at, uint32_t& codePoint) {
    const unsigned char* start = reinterpret_cast<const unsigned char*>(bytes) + at;
    const TLead lead = LeadOf(start[0]);
    if (lead.Length == 0 || lead.Length > size - at) return 0;
    // Keeps the lead's payload bits: 7 for one byte, then 5, 4 and 3. For E2 82 AC, 0xE2 & 0x0F is
    // 2, and the loop makes 0x82, then 0x20AC.
    uint32_t point = start[0] & (0xFFu >> (lead.Length == 1 ? 1 : lead.Length + 1));
    for (size_t i = 1; i < lead.Length; ++i) {
        if (!FollowsAt(start, i, lead)) return 0;
        point = point << 6 | (start[i] & 0x3Fu);
    }
    codePoint = point;
    return lead.Length;
}

bool IsCutUtf8Character(const char* bytes, size_t size, size_t at) {
    const unsigned char* start = reinterpret_cast<const unsigned char*>(bytes) + at;
    const TLead lead = LeadOf(start[0]);
    const size_t left = size - at;
    // A length below 2 leaves out ASCII and bytes that start nothing. A lead that is the last byte
    // counts as cut, the loop having nothing to test.
    if (lead.Length < 2 || left >= lead.Length) return false;
    for (size_t i = 1; i < left; ++i)
        if (!FollowsAt(start, i, lead)) return false;
    return true;
}
