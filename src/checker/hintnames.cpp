/*
 * Splits a listed name at its extension and tells whether it is music and can be written.
 */
#include "hintnames.h"

#include "../platform/platform.h"
#include "filetypes.h"

#include <algorithm>
#include <cstring>
#include <string_view>

size_t ExtensionStart(const char* name, size_t length) {
    // Stops before the first byte: .pt3 has no extension, a.x.pt3 splits at 3.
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
