#include "patch.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace {

const size_t ContextLines = 3;

// The lines of `text`, each with its LF; the last may have none.
std::vector<std::string_view> LinesOf(const std::string& text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.emplace_back(text.data() + start, end - start);
        start = end;
    }
    return lines;
}

void AppendLine(std::string& patch, char mark, std::string_view line) {
    patch += mark;
    patch.append(line);
    if (line.empty() || line.back() != '\n') patch += "\n\\ No newline at end of file\n";
}

// "start,count" of a hunk's range; a range of no lines starts at the line before it.
std::string RangeOf(size_t start, size_t count) {
    return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

}  // namespace

std::string PatchPathOf(const std::string& prefix, const std::string& path) {
    std::string whole = prefix + path;
    bool quote = false;
    for (char c : whole) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') quote = true;
    }
    if (!quote) return whole;
    std::string quoted = "\"";
    for (char c : whole) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\t': quoted += "\\t"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        default:
            if (byte < 0x20 || byte >= 0x7F) {
                const char digits[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                       static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7))};
                quoted.append(digits, 4);
            } else {
                quoted += c;
            }
        }
    }
    return quoted + '"';
}

void AppendPatch(std::string& patch, const std::string& path, const std::string& before, const std::string& after) {
    if (before == after) return;
    // An edit never adds or removes a line feed: the lines pair up one for one.
    std::vector<std::string_view> old = LinesOf(before), now = LinesOf(after);
    if (old.size() != now.size()) return;
    std::vector<size_t> changed;
    for (size_t line = 0; line < old.size(); ++line)
        if (old[line] != now[line]) changed.push_back(line);
    if (changed.empty()) return;
    patch += "diff --git " + PatchPathOf("a/", path) + " " + PatchPathOf("b/", path) + "\n";
    // A tab ends a name that holds a space, as diff writes it, for patch to read it whole.
    const char* end = path.find(' ') != std::string::npos ? "\t\n" : "\n";
    patch += "--- " + PatchPathOf("a/", path) + end;
    patch += "+++ " + PatchPathOf("b/", path) + end;
    for (size_t first = 0; first < changed.size();) {
        // Changes whose contexts meet or overlap share a hunk.
        size_t last = first;
        while (last + 1 < changed.size() && changed[last + 1] - changed[last] <= 2 * ContextLines + 1) ++last;
        size_t start = changed[first] >= ContextLines ? changed[first] - ContextLines : 0;
        size_t end = std::min(old.size(), changed[last] + ContextLines + 1);
        size_t count = end - start;
        patch += "@@ -" + RangeOf(start, count) + " +" + RangeOf(start, count) + " @@\n";
        size_t next = first;
        for (size_t line = start; line < end; ++line) {
            if (next <= last && changed[next] == line) {
                AppendLine(patch, '-', old[line]);
                AppendLine(patch, '+', now[line]);
                ++next;
            } else {
                AppendLine(patch, ' ', old[line]);
            }
        }
        first = last + 1;
    }
}
