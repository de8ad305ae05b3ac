// Name masks, matched the way a Windows directory search matches them.
#pragma once

#include <string>

// '*' any run of characters (also none), '?' exactly one UTF-8 character, letters compared under
// ASCII case folding, "*.*" and "*" every name.
bool MatchesMask(const std::string& name, const std::string& mask);
