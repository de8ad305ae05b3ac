// Name masks as a Windows directory search reads them: the name part of a command-line target
// such as 'm/*a*a*.m3u' is matched against each name of a folder.
//
//   '*'    any run of bytes, also none;
//   '?'    exactly one character: the byte at that point and every UTF-8 continuation byte
//          (10xxxxxx) that follows it. So '?' takes a whole multi-byte letter, and a stray
//          continuation byte together with those after it; at the end of the name it fails;
//   other  one byte, equal under ASCII case folding only ('a' matches 'A', 'é' never 'É').
//
// A star ends on any byte, also inside a multi-byte character, so that '?' right after it may
// take the rest of that character alone: '*?' matches every non-empty name.
// "*" and "*.*" match every name, also one without a dot and the empty one.
//
// Pure string procedures, no failure: a name or mask holding any bytes (NUL included) is
// simply matched or not.
#pragma once

#include <cstddef>
#include <string>

// True when `name` matches `mask`.
//
// The time is bounded by (name.size() + 1) * (mask.size() + 1) steps, whatever the stars:
// only the last star seen is ever retried, one byte further each time. For a fixed mask the
// time is therefore linear in the name.
bool MatchesMask(const std::string& name, const std::string& mask);

// The same, also giving in `steps` how many times the matcher's loop ran, so that tests can
// hold it to the bound above. `steps` is set, not added to.
bool MatchesMask(const std::string& name, const std::string& mask, size_t& steps);
