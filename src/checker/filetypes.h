// The music file types a playlist entry may name: a type code and its default extension.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TFileType {
    const char* Code;       // compared case-sensitively: "YM3b" ends in a lower-case letter
    const char* Extension;  // upper case, dot included
};

const int32_t FileTypeCount = 44;

// Rows 1 to 44; row 0 is unused, so that an index of 0 means "no type yet".
extern const TFileType FileTypeTable[FileTypeCount + 1];

// The first row whose extension equals `extension` (already upper-cased); 0 when none does.
int32_t LookupExtension(std::string_view extension);

// The same for an extension with its dot, ASCII case ignored: ".pt3" finds the row of ".PT3".
int32_t LookupExtensionFolded(std::string_view extension);

// The same for the extension of the path `name` (NameExtension), ASCII case ignored.
int32_t LookupExtensionOf(std::string_view name);

// The first row whose code equals `code`; 0 when none does.
int32_t LookupTypeCode(std::string_view code);

// True for the rows whose files have no size rule: AY and the YM types.
bool IsSizeExempt(int32_t typeIndex);
