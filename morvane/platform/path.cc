/*
 * Works on path texts by cutting them into a root and a list of steps and writing them out again.
 * Split drops empty and "." steps and resolves "..", Join puts the pieces together with the
 * style's separator, and CanonicalPath is the two in a row. CombinePath, SamePath and PathKey
 * build on CanonicalPath, while RelativePath compares the split steps directly. IsFullPath,
 * DirectoryPart and FileNamePart scan the raw text.
 */
#include "morvane/platform/path.h"

#include <vector>

#include "morvane/platform/cp1251.h"

namespace morvane {
namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

bool BeginsWithTwoSeparators(std::string_view path) {
    return path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
}

// A path cut into its root (written in the style's form) and its steps.
struct SplitPath {
    std::string root;
    // Views into the path given to Split, whose text must outlive them.
    std::vector<std::string_view> steps;
};

// Adjacent and trailing separators produce empty steps, which Split skips: "a//b/" gives "a", "",
// "b" and "".
void AppendSteps(std::string_view text, std::vector<std::string_view>& steps) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !IsPathSeparator(text[end])) ++end;
        steps.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

SplitPath Split(std::string_view path, PathStyle style) {
    SplitPath split;
    const char sep = PreferredSeparator(style);
    std::size_t rest = 0;
    // Tested before the single separator, which would match here too and leave the server as an
    // ordinary step that ".." could remove.
    if (style == PathStyle::kWindows && BeginsWithTwoSeparators(path)) {
        // "\\server\share\": the server and the share belong to the root.
        split.root = std::string(2, sep);
        std::size_t pos = 2;
        for (int part = 0; part < 2 && pos < path.size(); ++part) {
            std::size_t end = pos;
            while (end < path.size() && !IsPathSeparator(path[end])) ++end;
            split.root.append(path.substr(pos, end - pos));
            if (end < path.size()) split.root += sep;
            // Steps over the separator even where the text has ended: for "\\srv\share", 11
            // characters long, pos finishes at 12.
            pos = end + 1;
        }
        rest = pos;
    } else if (style == PathStyle::kWindows && HasDrive(path)) {
        split.root = std::string(path.substr(0, 2));
        rest = 2;
        if (path.size() > 2 && IsPathSeparator(path[2])) {
            split.root += sep;
            rest = 3;
        }
    } else if (!path.empty() && IsPathSeparator(path[0])) {
        split.root = std::string(1, sep);
        rest = 1;
    }

    std::vector<std::string_view> raw;
    // rest can lie one past the end, where substr would throw.
    if (rest < path.size()) AppendSteps(path.substr(rest), raw);
    for (std::string_view step : raw) {
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            // A ".." that was kept cannot be cancelled by the next one: "a/../../../b" loses "a",
            // keeps two ".." steps and ends as "../../b".
            if (!split.steps.empty() && split.steps.back() != "..") {
                split.steps.pop_back();
                continue;
            }
            if (!split.root.empty()) continue;  // nothing above the root
        }
        split.steps.push_back(step);
    }
    return split;
}

std::string Join(const std::string& root, const std::vector<std::string_view>& steps,
                 std::size_t from, char sep) {
    std::string result = root;
    for (std::size_t i = from; i < steps.size(); ++i) {
        // No separator goes between the root and the first step: "C:\" brings its own, and the
        // "C:" of "C:a" must stay without one, since "C:\a" is another place.
        if (i > from) result += sep;
        result.append(steps[i]);
    }
    return result;
}

bool SameStep(std::string_view a, std::string_view b, PathStyle style) {
    return style == PathStyle::kWindows ? EqualsIgnoreCase1251(a, b) : a == b;
}

}  // namespace

bool IsFullPath(std::string_view path, PathStyle style) {
    if (path.find("\\\\") != std::string_view::npos || path.find("//") != std::string_view::npos ||
        path.find(':') != std::string_view::npos) {
        return true;
    }
    return style == PathStyle::kPosix && !path.empty() && path[0] == '/';
}

std::string CanonicalPath(std::string_view path, PathStyle style) {
    if (path.empty()) return std::string();
    const SplitPath split = Split(path, style);
    std::string result = Join(split.root, split.steps, 0, PreferredSeparator(style));
    return result.empty() ? std::string(".") : result;
}

std::string CombinePath(std::string_view dir, std::string_view name, PathStyle style) {
    if (name.empty()) return CanonicalPath(dir, style);
    if (dir.empty()) return CanonicalPath(name, style);
    if (style == PathStyle::kWindows) {
        if (HasDrive(name) || BeginsWithTwoSeparators(name)) return CanonicalPath(name, style);
        if (IsPathSeparator(name[0])) {
            // The root of "C:\base" is "C:\", so "\x.ini" makes a doubled separator, and Split
            // drops the empty step between the two.
            const std::string root = Split(dir, style).root;
            return CanonicalPath(root.empty() ? std::string(name) : root + std::string(name),
                                 style);
        }
    } else if (IsPathSeparator(name[0])) {
        return CanonicalPath(name, style);
    }
    std::string joined(dir);
    joined += PreferredSeparator(style);
    joined.append(name);
    return CanonicalPath(joined, style);
}

std::optional<std::string> RelativePath(std::string_view base, std::string_view dir,
                                        PathStyle style) {
    const SplitPath from = Split(base, style);
    const SplitPath to = Split(dir, style);
    // Roots compare like steps, so "D:\" matches "d:\" for kWindows. No chain of ".." leads from
    // one root to another.
    if (!SameStep(from.root, to.root, style)) return std::nullopt;
    std::size_t common = 0;
    while (common < from.steps.size() && common < to.steps.size() &&
           SameStep(from.steps[common], to.steps[common], style)) {
        ++common;
    }
    const char sep = PreferredSeparator(style);
    std::string result;
    if (common < from.steps.size()) {
        // One ".." for each step of base that dir does not share: from "D:\base\x\y" to
        // "D:\base\z" common is 1, which gives "..\..\z".
        for (std::size_t i = common; i < from.steps.size(); ++i) {
            if (!result.empty()) result += sep;
            result += "..";
        }
    } else {
        result = ".";
    }
    if (common < to.steps.size()) {
        result += sep;
        result += Join(std::string(), to.steps, common, sep);
    }
    return result;
}

std::string DirectoryPart(std::string_view path) {
    // A path whose only separator comes first, such as "/a.ini", gives an empty text, just like a
    // path without a separator.
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last));
}

std::string FileNamePart(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

bool SamePath(std::string_view a, std::string_view b, PathStyle style) {
    const std::string x = CanonicalPath(a, style);
    const std::string y = CanonicalPath(b, style);
    return style == PathStyle::kWindows ? EqualsIgnoreCase1251(x, y) : x == y;
}

std::string PathKey(std::string_view path, PathStyle style) {
    std::string key = CanonicalPath(path, style);
    // Upper-casing stands in for the case-blind comparison in SamePath, so both must follow the
    // same letter table.
    return style == PathStyle::kWindows ? ToUpper1251(key) : key;
}

}  // namespace morvane
