// How the hints read a listed name: its place in the walk's order, its extension, whether a
// playlist could write it. Shared by the hints of the entry's folder and those of the index.
#pragma once

#include "../files/asciitext.h"
#include "../files/listings.h"

#include <cstddef>

// Where a listed name's extension starts, at its last dot unless that is its first byte;
// its length when it has none. Listed names hold no separator that could end an extension.
size_t ExtensionStart(const char* name, size_t length);

// An extension of the file type table, ASCII case ignored: asked of every listed name, and
// answered from the table's constant slots.
bool IsMusicExtension(const char* extension, size_t length);

// Whether a listed name could be written in a playlist: where the system's separator is '/',
// a backslash in it would be read as one.
bool IsWritable(const char* name);
