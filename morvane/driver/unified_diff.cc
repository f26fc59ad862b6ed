#include "morvane/driver/unified_diff.h"

#include <algorithm>

namespace morvane {

namespace {

using Op = DiffOp;

// Beyond kMostDiffDifferences the search for a shortest script would need too much memory
// (it keeps a row of 2d+1 entries for every difference d, about 8 MB at the bound) and time;
// the changed region is then replaced as a whole.
constexpr long kMostDifferences = kMostDiffDifferences;

// The edit script for a[0..n) -> b[0..m) by the greedy shortest-path search over the edit
// graph, appended to `script`; false (and `script` as it was) when more than kMostDifferences
// edits are needed. `snake(x, y)` is how far the lines from a[x] and b[y] on are equal: the
// first x' >= x where a[x'] and b[y + x' - x] differ or a text ends. Each run of lines the
// search found equal goes to `equal`, when given.
template <typename Snake>
bool ShortestScript(long n, long m, const Snake& snake, std::vector<Op>& script,
                    std::vector<DiffRun>* equal = nullptr) {
    const long most = std::min(n + m, kMostDifferences);
    const long offset = most + 1;
    std::vector<long> v(static_cast<std::size_t>(2 * offset + 1), 0);
    std::vector<std::vector<long>> trace;
    bool found = false;
    long d = 0;
    for (; d <= most; ++d) {
        // Only the diagonals -d..d can be reached in this step, so only they are kept.
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        for (long k = -d; k <= d; k += 2) {
            long x;
            if (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) {
                x = v[offset + k + 1];  // down: an added line
            } else {
                x = v[offset + k - 1] + 1;  // right: a removed line
            }
            const long from = x;
            if (x < n && x - k < m) x = snake(x, x - k);
            if (equal != nullptr && x > from) equal->push_back(DiffRun{k, from, x});
            v[offset + k] = x;
            if (x >= n && x - k >= m) {
                found = true;
                break;
            }
        }
        if (found) break;
    }
    if (!found) return false;
    // The script is (n + m + d) / 2 steps long; it is made from its end.
    const std::size_t start = script.size();
    script.reserve(start + static_cast<std::size_t>((n + m + d) / 2));
    long x = n;
    long y = m;
    for (; d > 0; --d) {
        // trace[d] holds the diagonals -d..d as they were before step d.
        const std::vector<long>& row = trace[static_cast<std::size_t>(d)];
        const auto before = [&](long diagonal) {
            return row[static_cast<std::size_t>(diagonal + d)];
        };
        const long k = x - y;
        const bool down = k == -d || (k != d && before(k - 1) < before(k + 1));
        const long previousK = down ? k + 1 : k - 1;
        const long previousX = before(previousK);
        const long previousY = previousX - previousK;
        while (x > previousX && y > previousY) {
            script.push_back(Op::kKeep);
            --x;
            --y;
        }
        script.push_back(down ? Op::kAdd : Op::kRemove);
        x = previousX;
        y = previousY;
    }
    while (x > 0 && y > 0) {
        script.push_back(Op::kKeep);
        --x;
        --y;
    }
    std::reverse(script.begin() + static_cast<std::ptrdiff_t>(start), script.end());
    return true;
}

// The snake of ShortestScript over lines that compare with ==.
template <typename Line>
auto SnakeOver(const Line* a, long n, const Line* b, long m) {
    return [a, n, b, m](long x, long y) {
        while (x < n && y < m && a[x] == b[y]) {
            ++x;
            ++y;
        }
        return x;
    };
}

}  // namespace

// The steps and the choice between the two ways into a diagonal are those of ShortestScript,
// so the answer is the one the search there comes to.
DiffSearch ProbeDiffSearch(const std::string_view* a, std::size_t knownA, std::size_t n,
                           const std::string_view* b, std::size_t knownB, std::size_t m) {
    const long na = static_cast<long>(n);
    const long mb = static_cast<long>(m);
    const long haveA = static_cast<long>(std::min(knownA, n));
    const long haveB = static_cast<long>(std::min(knownB, m));
    const long most = std::min(na + mb, kMostDifferences);
    const long offset = most + 1;
    std::vector<long> v(static_cast<std::size_t>(2 * offset + 1), 0);
    for (long d = 0; d <= most; ++d) {
        for (long k = -d; k <= d; k += 2) {
            long x;
            if (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) {
                x = v[offset + k + 1];
            } else {
                x = v[offset + k - 1] + 1;
            }
            long y = x - k;
            while (x < na && y < mb) {
                if (x >= haveA || y >= haveB) return DiffSearch::kUnknown;
                if (a[x] != b[y]) break;
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= na && y >= mb) return DiffSearch::kWithin;
        }
    }
    return DiffSearch::kBeyond;
}

std::string DiffRange(std::size_t start, std::size_t count) {
    // An empty range names the line before it, as unified diffs do.
    return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

void AppendLines(std::string_view text, std::vector<std::string_view>& lines) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    AppendLines(text, lines);
    return lines;
}

std::string UnifiedDiff(const std::vector<std::string_view>& oldLines,
                        const std::vector<std::string_view>& newLines, std::string_view oldName,
                        std::string_view newName, int context, std::size_t firstLine) {
    const std::size_t n = oldLines.size();
    const std::size_t m = newLines.size();
    std::size_t head = 0;
    while (head < n && head < m && oldLines[head] == newLines[head]) ++head;
    if (head == n && head == m) return std::string();
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && oldLines[n - 1 - tail] == newLines[m - 1 - tail]) {
        ++tail;
    }

    std::vector<Op> script(head, Op::kKeep);
    const long oldMiddle = static_cast<long>(n - head - tail);
    const long newMiddle = static_cast<long>(m - head - tail);
    if (!ShortestScript(
            oldMiddle, newMiddle,
            SnakeOver(oldLines.data() + head, oldMiddle, newLines.data() + head, newMiddle),
            script)) {
        script.insert(script.end(), n - head - tail, Op::kRemove);
        script.insert(script.end(), m - head - tail, Op::kAdd);
    }
    script.insert(script.end(), tail, Op::kKeep);

    return DiffOfScript(
        script, [&oldLines](std::size_t i) { return oldLines[i]; },
        [&newLines](std::size_t i) { return newLines[i]; }, oldName, newName, context, firstLine);
}

bool ScriptOfHashes(const std::uint64_t* a, std::size_t n, const std::uint64_t* b, std::size_t m,
                    std::vector<DiffOp>& script, std::vector<DiffRun>& equal) {
    const long na = static_cast<long>(n);
    const long mb = static_cast<long>(m);
    return ShortestScript(na, mb, SnakeOver(a, na, b, mb), script, &equal);
}

bool ScriptOfSnakes(std::size_t n, std::size_t m, const DiffSnake& snake,
                    std::vector<DiffOp>& script) {
    return ShortestScript(
        static_cast<long>(n), static_cast<long>(m),
        [&snake](long x, long y) {
            return static_cast<long>(
                snake(static_cast<std::size_t>(x), static_cast<std::size_t>(y)));
        },
        script);
}

std::string DiffOfScript(const std::vector<DiffOp>& script, const DiffLineAt& oldLine,
                         const DiffLineAt& newLine, std::string_view oldName,
                         std::string_view newName, int context, std::size_t firstLine) {
    std::string out = "\n--- ";
    out.append(oldName);
    out += "\n+++ ";
    out.append(newName);
    const std::size_t around = static_cast<std::size_t>(std::max(context, 0));
    std::size_t i = 0;
    std::size_t oldAt = 0;  // line numbers (0-based) at script position i
    std::size_t newAt = 0;
    while (i < script.size()) {
        if (script[i] == Op::kKeep) {
            ++i;
            ++oldAt;
            ++newAt;
            continue;
        }
        // A hunk: from `around` kept lines before this change to `around` after the last
        // change that is no more than 2 * around kept lines from the next.
        const std::size_t back = std::min(around, std::min(oldAt, newAt));
        std::size_t start = i - back;
        std::size_t end = i;
        for (;;) {
            while (end < script.size() && script[end] != Op::kKeep) ++end;
            std::size_t keep = end;
            while (keep < script.size() && script[keep] == Op::kKeep) ++keep;
            if (keep < script.size() && keep - end <= 2 * around) {
                end = keep;
                continue;
            }
            end = std::min(end + around, keep);
            break;
        }
        std::size_t oldCount = 0;
        std::size_t newCount = 0;
        for (std::size_t j = start; j < end; ++j) {
            if (script[j] != Op::kAdd) ++oldCount;
            if (script[j] != Op::kRemove) ++newCount;
        }
        out += "\n@@ -" + DiffRange(firstLine + oldAt - back, oldCount) + " +" +
               DiffRange(firstLine + newAt - back, newCount) + " @@";
        std::size_t o = oldAt - back;
        std::size_t w = newAt - back;
        for (std::size_t j = start; j < end; ++j) {
            switch (script[j]) {
                case Op::kKeep:
                    out += "\n ";
                    out.append(oldLine(o++));
                    ++w;
                    break;
                case Op::kRemove:
                    out += "\n-";
                    out.append(oldLine(o++));
                    break;
                case Op::kAdd:
                    out += "\n+";
                    out.append(newLine(w++));
                    break;
            }
        }
        oldAt = o;
        newAt = w;
        i = end;
    }
    return out;
}

}  // namespace morvane
