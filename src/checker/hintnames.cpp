#include "hintnames.h"

#include "../platform/platform.h"
#include "filetypes.h"

#include <algorithm>
#include <cstring>
#include <string_view>

int CompareWalkOrder(const char* a, size_t lengthA, const char* b, size_t lengthB, bool* equalFolded) {
    size_t common = std::min(lengthA, lengthB);
    for (size_t at = 0; at < common; ++at) {
        unsigned char x = static_cast<unsigned char>(UpperAscii(a[at]));
        unsigned char y = static_cast<unsigned char>(UpperAscii(b[at]));
        if (x != y) {
            if (equalFolded != nullptr) *equalFolded = false;
            return x < y ? -1 : 1;
        }
    }
    if (equalFolded != nullptr) *equalFolded = lengthA == lengthB;
    if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
    int plain = std::memcmp(a, b, common);
    return plain < 0 ? -1 : plain > 0 ? 1 : 0;
}

size_t ExtensionStart(const char* name, size_t length) {
    for (size_t at = length; at > 1; --at)
        if (name[at - 1] == '.') return at - 1;
    return length;
}

bool IsMusicExtension(const char* extension, size_t length) {
    return LookupExtensionFolded(std::string_view(extension, length)) != 0;
}

bool IsWritable(const char* name) {
    return PlatformSeparator != '/' || std::strchr(name, '\\') == nullptr;
}
